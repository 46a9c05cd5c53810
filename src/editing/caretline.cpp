#include "editing/caretline.h"

#include "editing/editmenu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/richtextbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace {

// A line number as typed: its value is the number at the start of the text (0 when there is
// none); whole says whether the text is that number and nothing else but blanks.
struct LineEntry
{
    double value = 0;
    bool whole = false;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

LineEntry readLineEntry(const QString &text)
{
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype i) { return i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; };
    qsizetype i = 0;
    while (i < n && isBlank(text.at(i)))
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; isDigit(i); ++i)
        ++digits;
    if (i < n && text.at(i) == u'.')
        for (++i; isDigit(i); ++i)
            ++digits;
    if (digits == 0)
        return {};
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype e = i + 1;
        if (e < n && (text.at(e) == u'+' || text.at(e) == u'-'))
            ++e;
        if (isDigit(e)) { // an exponent only when digits follow
            i = e;
            while (isDigit(i))
                ++i;
        }
    }
    LineEntry entry;
    // Out of range gives infinity or zero, which is what the comparisons below want.
    entry.value = QLocale::c().toDouble(QStringView(text).mid(start, i - start));
    while (i < n && isBlank(text.at(i)))
        ++i;
    entry.whole = i == n;
    return entry;
}

// Selects from the start of block up to docEnd in one step, as SelStart then SelLength would,
// with the block in the middle of the view: going upward would otherwise leave it just above.
void selectFrom(RichTextBox *editor, const QTextBlock &block, int docEnd)
{
    // The editor scrolls by whole lines, so the scroll bar's value is the top line's number.
    const int lineHeight = qMax(1, int(editor->blockRect(block).height()));
    const int linesShown = editor->viewport()->height() / lineHeight;
    editor->verticalScrollBar()->setValue(block.blockNumber() - linesShown / 2);
    QTextCursor cursor(block);
    cursor.setPosition(docEnd, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

} // namespace

CaretLine::CaretLine(RichTextBox *rt1, QLabel *Label2, QLineEdit *Text2, QPushButton *Command3,
                     EditMenu *editMenu, QObject *parent)
    : QObject(parent), m_rt1(rt1), m_Label2(Label2), m_Text2(Text2), m_editMenu(editMenu)
{
    // The Edit menu stands in for the editor's own context menu.
    rt1->setContextMenuPolicy(Qt::PreventContextMenu);
    rt1->viewport()->installEventFilter(this);
    connect(Command3, &QPushButton::clicked, this, &CaretLine::Command3_Click);
    connect(Text2, &QLineEdit::returnPressed, this, &CaretLine::Command3_Click);
    connect(rt1, &QPlainTextEdit::cursorPositionChanged, this, &CaretLine::showCaretLine);
}

void CaretLine::showCaretLine()
{
    const QTextCursor caret = m_rt1->textCursor();
    const int line = m_rt1->document()->findBlock(caret.selectionStart()).blockNumber() + 1;
    m_Label2->setText(QStringLiteral("光标位置：第  %1  行").arg(line));
}

bool CaretLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        rt1_MouseDown(mouse->button(), mouse->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Read the caret once the editor has handled the release itself.
        QMetaObject::invokeMethod(this, &CaretLine::rt1_MouseUp, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void CaretLine::rt1_MouseUp()
{
    const int line = m_rt1->GetLineFromChar(m_rt1->SelStart()) + 1;
    m_Label2->setText(QStringLiteral("光标位置：第  %1  行").arg(line));
}

void CaretLine::rt1_MouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button != Qt::RightButton)
        return;
    m_editMenu->menu()->popup(globalPos); // opening it runs the enabling rule
}

void CaretLine::Command3_Click()
{
    m_rt1->setFocus();
    const LineEntry entry = readLineEntry(m_Text2->text());
    const QTextDocument *doc = m_rt1->document();
    if (entry.value > 1 && entry.whole) {
        // Line breaks to pass, a half going to the even neighbour (2.5 and 3.5 both give 2).
        const double k = std::nearbyint(entry.value - 1);
        if (k >= doc->blockCount()) {
            MsgBox::show(m_rt1->window(), QStringLiteral("查找行已经超过文本尾"),
                         MsgBox::Buttons::OkOnly, QStringLiteral("提示"));
            const QTextBlock last = doc->lastBlock();
            selectFrom(m_rt1, last, last.position());
            return;
        }
        // Every CR of the text ends a block, so line k + 1 is block k. Its line break is
        // selected with it: a CR cannot be selected apart from its LF.
        const QTextBlock block = doc->findBlockByNumber(int(k));
        const QTextBlock next = block.next();
        const int end = next.isValid() ? next.position() : block.position() + block.length() - 1;
        selectFrom(m_rt1, block, end);
    } else if (entry.value == 1) {
        const QTextBlock first = doc->firstBlock();
        selectFrom(m_rt1, first, first.position() + first.length() - 1); // without its break
    }
}
