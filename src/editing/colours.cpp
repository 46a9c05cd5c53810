#include "editing/colours.h"

#include "csource/fullwidth.h"
#include "platform/ui/richtextbox.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <string_view>

namespace {

using State = CSource::State;

constexpr std::u16string_view kKeywords[] = {
    u"_Alignas", u"_Alignof", u"_Atomic", u"_Generic", u"_Noreturn", u"_Static_assert",
    u"_Thread_local", u"auto", u"break", u"case", u"const", u"continue", u"default", u"do",
    u"else", u"enum", u"extern", u"for", u"goto", u"if", u"inline", u"register", u"restrict",
    u"return", u"sizeof", u"static", u"struct", u"switch", u"typedef", u"union", u"volatile",
    u"while"};
constexpr std::u16string_view kTypes[] = {u"FILE",   u"_Bool",  u"_Complex", u"bool",
                                          u"char",   u"double", u"float",    u"int",
                                          u"long",   u"short",  u"signed",   u"size_t",
                                          u"unsigned", u"void"};

template <size_t N>
bool among(const std::u16string_view (&words)[N], QStringView word)
{
    return std::binary_search(std::begin(words), std::end(words),
                              std::u16string_view(word.utf16(), size_t(word.size())));
}

bool isWordStart(QChar c)
{
    return c == u'_' || (c.unicode() < 0x80 && c.isLetter());
}

bool isWordChar(QChar c)
{
    return c == u'_' || (c.unicode() < 0x80 && c.isLetterOrNumber());
}

// A property on the full-width mark's format, so a hover can tell it from a colour.
constexpr int kFullWidthProperty = QTextFormat::UserProperty + 1;

QTextCharFormat formatOf(Colours::Kind kind)
{
    QTextCharFormat format;
    format.setForeground(Colours::colour(kind));
    if (kind == Colours::FullWidthMark) {
        format.setBackground(QColor(200, 30, 30));
        format.setProperty(kFullWidthProperty, true);
    }
    return format;
}

QList<QTextLayout::FormatRange> rangesOf(const QList<Colours::Span> &spans)
{
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(spans.size());
    for (const Colours::Span &s : spans)
        ranges.append({s.start, s.length, formatOf(s.kind)});
    return ranges;
}

// In the lazy mode a coloured block remembers its text's revision and the state it started in,
// so it is coloured again only when either changes, and the state it ended in, so the lines
// after it need no second reading: revision << 2 | end << 1 | start.
int stamp(const QTextBlock &block, State start, State end)
{
    return ((block.revision() & 0x1fffffff) << 2) | (int(end) << 1) | int(start);
}

bool stampFits(int stored, const QTextBlock &block, State start)
{
    return stored >= 0 && (stored & ~2) == stamp(block, start, CSource::Code);
}

} // namespace

QColor Colours::colour(Kind kind)
{
    // Each readable on navy (0, 0, 128) and apart from the yellow of plain names.
    switch (kind) {
    case Keyword: return QColor(255, 255, 255);      // white
    case Type: return QColor(0, 230, 255);           // cyan
    case Number: return QColor(255, 150, 210);       // pink
    case String: return QColor(120, 255, 120);       // light green
    case Comment: return QColor(165, 175, 200);      // grey-blue
    case Preprocessor: return QColor(255, 165, 70);  // orange
    case FullWidthMark: return QColor(255, 255, 255); // white on red
    }
    return {};
}

QList<Colours::Span> Colours::spans(QStringView line, State state, State *end)
{
    QList<Span> out;
    const int n = int(line.size());
    // Code positions come from the C scanner; what lies between them is strings and comments.
    struct Segment
    {
        int from, to;
    };
    QVarLengthArray<Segment, 16> code;
    *end = CSource::scanLine(line, state, [&](qsizetype i) {
        if (!code.isEmpty() && code.back().to == i)
            ++code.back().to;
        else
            code.append({int(i), int(i) + 1});
    });

    // A gap between code holds strings and comments, one after another.
    auto gap = [&](int from, int to, bool inComment) {
        int i = from;
        while (i < to) {
            int stop;
            Kind kind;
            if (inComment || (line[i] == u'/' && i + 1 < n && line[i + 1] == u'*')) {
                const qsizetype close = line.indexOf(u"*/", inComment ? i : i + 2);
                stop = close < 0 || close + 2 > to ? to : int(close) + 2;
                kind = Comment;
            } else if (line[i] == u'/') {
                stop = to; // a line comment
                kind = Comment;
            } else {
                const QChar quote = line[i];
                stop = i + 1;
                while (stop < to && line[stop] != quote)
                    stop += line[stop] == u'\\' ? 2 : 1;
                stop = std::min(stop + 1, to);
                kind = String;
            }
            out.append({i, stop - i, kind});
            inComment = false;
            i = stop;
        }
    };

    int done = 0;
    bool preprocessor = false;
    bool first = true;
    for (const Segment &s : code) {
        if (s.from > done)
            gap(done, s.from, done == 0 && state == CSource::Comment);
        int i = s.from;
        while (i < s.to) {
            const QChar c = line[i];
            if (first && !c.isSpace()) {
                first = false;
                preprocessor = c == u'#';
            }
            if (preprocessor) {
                int stop = i;
                while (stop < s.to && FullWidth::find(line.mid(stop, 1)).isEmpty())
                    ++stop;
                if (stop > i) {
                    out.append({i, stop - i, Preprocessor});
                    i = stop;
                    continue;
                }
            }
            if (isWordStart(c)) {
                int stop = i + 1;
                while (stop < s.to && isWordChar(line[stop]))
                    ++stop;
                const QStringView word = line.mid(i, stop - i);
                if (among(kKeywords, word))
                    out.append({i, stop - i, Keyword});
                else if (among(kTypes, word))
                    out.append({i, stop - i, Type});
                i = stop;
            } else if (c.unicode() < 0x80 && (c.isDigit() || (c == u'.' && i + 1 < s.to && line[i + 1].isDigit()))) {
                int stop = i + 1;
                while (stop < s.to) {
                    const QChar d = line[stop];
                    const QChar before = line[stop - 1];
                    if (isWordChar(d) || d == u'.'
                        || ((d == u'+' || d == u'-') && (before == u'e' || before == u'E' || before == u'p' || before == u'P')))
                        ++stop;
                    else
                        break;
                }
                out.append({i, stop - i, Number});
                i = stop;
            } else if (c.unicode() >= 0x80 && !FullWidth::find(line.mid(i, 1)).isEmpty()) {
                out.append({i, 1, FullWidthMark});
                ++i;
            } else
                ++i;
        }
        done = s.to;
    }
    if (done < n)
        gap(done, n, done == 0 && state == CSource::Comment);
    return out;
}

// The whole text, block by block, the comment state carried in each block's state.
class Colours::Highlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override
    {
        const State start = previousBlockState() == CSource::Comment ? CSource::Comment : CSource::Code;
        State end = start;
        if (text.size() <= kLongestColoured) {
            for (const Span &s : spans(text, start, &end))
                setFormat(s.start, s.length, formatOf(s.kind));
        } else
            end = CSource::scanLine(text, start, [](qsizetype) {});
        setCurrentBlockState(end);
    }
};

Colours::Colours(RichTextBox *editor, QObject *parent)
    : QObject(parent), m_editor(editor), m_document(editor->document())
{
    // Connected before any highlighter, so a text that has just grown huge is seen first.
    connect(m_document, &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { changed(from, removed, added); });
    editor->viewport()->installEventFilter(this);
    follow();
}

Colours::~Colours() = default;

void Colours::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    follow();
    m_editor->viewport()->update();
}

void Colours::changed(int from, int removed, int added)
{
    if (from <= m_topPosition)
        m_topBlock = -1;
    follow();
    // A key in a huge text: its line is coloured now, before the editor lays it out, so it is
    // laid out once, as the whole-text highlighter does it; the rest waits for the paint.
    if (!m_lazy || !m_enabled || added + removed > 4096)
        return;
    QTextBlock block = m_document->findBlock(from);
    const QTextBlock previous = block.previous();
    State start = CSource::Code;
    if (previous.isValid()) {
        const int stored = previous.userState();
        if (stored < 0 || (stored >> 2) != (previous.revision() & 0x1fffffff))
            return; // the line above was never coloured for its present text
        start = State((stored >> 1) & 1);
    }
    for (const int end = from + added; block.isValid() && block.position() <= end; block = block.next())
        start = paintBlock(block, start, true);
}

// Picks the whole-text highlighter or the lazy colouring for the text's present size.
void Colours::follow()
{
    // Letting a highlighter go clears its formats, which the document reports as a change.
    if (m_following)
        return;
    QScopedValueRollback<bool> following(m_following, true);
    const bool huge = m_document->characterCount() > kWholeLimit;
    const bool whole = m_enabled && !huge;
    m_lazy = huge;
    if (m_highlighter && !whole) {
        if (huge) {
            // Letting it go now would visit every line of the huge text: it stays with the
            // document, deaf to its changes, until the text is short again.
            disconnect(m_document, nullptr, m_highlighter, nullptr);
            m_highlighter->setParent(m_document);
            m_idle = m_highlighter;
            m_highlighter = nullptr;
        } else
            delete m_highlighter.data(); // clears its formats: a short text
    }
    if (!huge && m_idle)
        delete m_idle.data();
    if (!m_highlighter && whole) {
        m_highlighter = new Highlighter(this);
        m_highlighter->setDocument(m_document);
        // Its own first pass waits for the event loop, when a huge text may have come in:
        // done now, before the next paint, and not again.
        if (!QMetaObject::invokeMethod(m_highlighter, "_q_delayedRehighlight", Qt::DirectConnection))
            m_highlighter->rehighlight();
    }
}

CSource::State Colours::paintBlock(const QTextBlock &block, State start, bool on)
{
    QTextLayout *layout = block.layout();
    if (!on) {
        if (block.userState() != -1) {
            QTextBlock b = block;
            b.setUserState(-1);
            layout->clearFormats();
            m_document->markContentsDirty(block.position(), block.length());
        }
        return start;
    }
    const int stored = block.userState();
    if (stampFits(stored, block, start))
        return State((stored >> 1) & 1);
    State end = start;
    const QString text = block.text();
    QList<QTextLayout::FormatRange> ranges;
    if (text.size() <= kLongestColoured)
        ranges = rangesOf(spans(text, start, &end));
    else
        end = CSource::scanLine(text, start, [](qsizetype) {});
    layout->setFormats(ranges);
    QTextBlock b = block;
    b.setUserState(stamp(block, start, end));
    m_document->markContentsDirty(block.position(), block.length());
    return end;
}

// Colours the lines on screen of a huge text, the comment state found by looking back.
void Colours::colourShown()
{
    QTextBlock top = m_editor->topVisibleBlock();
    if (!top.isValid())
        return;
    State state = CSource::Code;
    if (m_enabled && top.blockNumber() == m_topBlock && top.position() == m_topPosition) {
        state = m_topState; // a key on screen leaves the lines above as they were
    } else if (m_enabled) {
        QTextBlock back = top;
        for (int i = 0; i < kLookBack && back.previous().isValid(); ++i)
            back = back.previous();
        for (; back != top; back = back.next())
            state = CSource::scanLine(back.text(), state, [](qsizetype) {});
        m_topBlock = top.blockNumber();
        m_topPosition = top.position();
        m_topState = state;
    }
    const int bottom = m_editor->viewport()->height();
    for (QTextBlock block = top; block.isValid(); block = block.next()) {
        if (m_editor->blockRect(block).top() > bottom)
            break;
        state = paintBlock(block, state, m_enabled);
    }
}

bool Colours::eventFilter(QObject *watched, QEvent *event)
{
    if (m_lazy && event->type() == QEvent::Paint && watched == m_editor->viewport())
        colourShown();
    return false;
}

QString Colours::toolTipAt(int docPos) const
{
    const QTextBlock block = m_document->findBlock(docPos);
    if (!block.isValid() || !block.layout())
        return {};
    const int at = docPos - block.position();
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        if (at < r.start || at >= r.start + r.length || !r.format.hasProperty(kFullWidthProperty))
            continue;
        QList<FullWidth::Finding> found = FullWidth::find(block.text().mid(at, 1));
        if (found.isEmpty())
            return {};
        found[0].line = block.blockNumber() + 1;
        found[0].column = at + 1;
        return found[0].describe();
    }
    return {};
}
