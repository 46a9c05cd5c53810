#include "editing/brackets.h"

#include "csource/csource.h"
#include "platform/ui/richtextbox.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

const QColor BracketMarks::kPair(40, 96, 184);    // a lighter blue, the yellow stays readable
const QColor BracketMarks::kMismatch(200, 24, 24);

namespace {

bool isOpener(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool isBracket(QChar c)
{
    return isOpener(c) || c == u')' || c == u']' || c == u'}';
}

QChar partnerOf(QChar c)
{
    switch (c.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u')': return u'(';
    case u']': return u'[';
    default: return u'{';
    }
}

} // namespace

BracketMarks::BracketMarks(RichTextBox *editor, QObject *parent)
    : QObject(parent), m_editor(editor)
{
    // Lines after an edit may have changed their comment state; those before have not.
    connect(editor->document(), &QTextDocument::contentsChange, this, [this](int position) {
        m_valid = std::min(m_valid, m_editor->document()->findBlock(position).blockNumber());
    });
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, &BracketMarks::refresh);
    // A selection dropped where its end was leaves the caret where it is.
    connect(editor, &QPlainTextEdit::selectionChanged, this, &BracketMarks::refresh);
    connect(editor, &QPlainTextEdit::textChanged, this, &BracketMarks::refresh);
}

// Reports the positions in text of brackets in code and returns the state at the line's end.
BracketMarks::State BracketMarks::lexLine(QStringView text, State state,
                                          std::vector<int> *brackets)
{
    return CSource::scanLine(text, state, [&](qsizetype i) {
        if (brackets && isBracket(text[i]))
            brackets->push_back(int(i));
    });
}

BracketMarks::State BracketMarks::stateAtStart(const QTextBlock &block)
{
    const int number = block.blockNumber();
    if (m_valid >= number) // the usual case: an edit at or below the caret's line
        return number > 0 ? m_endState[number - 1] : CSource::Code;
    if (int(m_endState.size()) < number)
        m_endState.resize(number);
    QTextBlock b = m_valid > 0 ? m_editor->document()->findBlockByNumber(m_valid - 1).next()
                               : m_editor->document()->firstBlock();
    for (; m_valid < number; b = b.next(), ++m_valid)
        m_endState[m_valid] = lexLine(
            b.text(), m_valid > 0 ? m_endState[m_valid - 1] : CSource::Code, nullptr);
    return number > 0 ? m_endState[number - 1] : CSource::Code;
}

BracketMarks::Match BracketMarks::matchAt(int docPos)
{
    Match match;
    const QTextBlock block = m_editor->document()->findBlock(docPos);
    if (!block.isValid())
        return match;
    std::vector<int> list;
    QString line = block.text();
    State end = lexLine(line, stateAtStart(block), &list);
    const int column = docPos - block.position();
    // The bracket after the caret comes first, as the one being typed over or before.
    auto at = std::find(list.begin(), list.end(), column);
    if (at == list.end())
        at = std::find(list.begin(), list.end(), column - 1);
    if (at == list.end())
        return match;
    const QChar mine = line.at(*at);
    match.bracket = block.position() + *at;

    // Walk outward bracket by bracket until the nesting depth comes back to zero.
    const bool forward = isOpener(mine);
    int depth = 0;
    qsizetype index = at - list.begin();
    QTextBlock b = block;
    for (int lines = 0; lines <= kSearchLines; ++lines) {
        for (qsizetype k = index; forward ? k < qsizetype(list.size()) : k >= 0;
             k += forward ? 1 : -1) {
            const QChar c = line.at(list[k]);
            depth += isOpener(c) == forward ? 1 : -1;
            if (depth == 0) {
                match.partner = b.position() + list[k];
                match.matched = c == partnerOf(mine);
                return match;
            }
        }
        b = forward ? b.next() : b.previous();
        if (!b.isValid()) {
            match.partner = -2; // the text ran out: the bracket has no partner
            return match;
        }
        list.clear();
        line = b.text();
        end = lexLine(line, forward ? end : stateAtStart(b), &list);
        index = forward ? 0 : qsizetype(list.size()) - 1;
    }
    return match; // too far to tell
}

void BracketMarks::refresh()
{
    const QTextCursor caret = m_editor->textCursor();
    // A keystroke both changes the text and moves the caret: one look is enough.
    const Seen seen{caret.position(), caret.anchor(), m_editor->document()->revision()};
    if (seen == m_seen)
        return;
    m_seen = seen;
    QList<QTextEdit::ExtraSelection> marks;
    const Match match = caret.hasSelection() ? Match() : matchAt(caret.position());
    // The marks ride along with edits elsewhere on the line: often they are already right.
    const Shown shown{match.bracket, match.partner < 0 ? -1 : match.partner, match.matched};
    if (match.partner != -1 && shown == currentlyShown())
        return;
    if (match.bracket >= 0 && match.partner != -1) {
        QTextCharFormat format;
        format.setBackground(match.matched ? kPair : kMismatch);
        for (int pos : {match.bracket, match.partner}) {
            if (pos < 0)
                continue;
            QTextCursor c(m_editor->document());
            c.setPosition(pos);
            c.setPosition(pos + 1, QTextCursor::KeepAnchor);
            marks.append({c, format});
        }
    }
    m_marks = marks;
    m_editor->setHighlights(RichTextBox::Highlight::Brackets, marks);
}

BracketMarks::Shown BracketMarks::currentlyShown() const
{
    Shown shown;
    if (m_marks.isEmpty())
        return shown;
    shown.bracket = m_marks[0].cursor.selectionStart();
    shown.partner = m_marks.size() > 1 ? m_marks[1].cursor.selectionStart() : -1;
    shown.matched = m_marks[0].format.background().color() == kPair;
    return shown;
}
