#include "platform/ui/richtextbox.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QString withCrLf(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_colouring)
            emit Change();
    });
}

QString RichTextBox::Text() const
{
    return withCrLf(document()->toRawText());
}

void RichTextBox::setText(const QString &text)
{
    setPlainText(text);
    // Replacing the text clears the modified flag without a signal; say so, so that what
    // follows the flag (Save's state) agrees with it.
    emit document()->modificationChanged(document()->isModified());
}

int RichTextBox::TextLength() const
{
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

int RichTextBox::toDocPos(int pos) const
{
    const QTextDocument *doc = document();
    pos = qBound(0, pos, TextLength());
    // The last block whose start, in the CR LF measure, is at or before pos.
    int lo = 0;
    int hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    const int blockEnd = block.position() + block.length() - 1;
    return qMin(pos - lo, blockEnd); // a position between CR and LF stays on its line
}

int RichTextBox::fromDocPos(int docPos) const
{
    return docPos + document()->findBlock(docPos).blockNumber();
}

int RichTextBox::SelStart() const
{
    return fromDocPos(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int pos)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocPos(pos));
    setTextCursor(cursor);
}

int RichTextBox::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return fromDocPos(cursor.selectionEnd()) - fromDocPos(cursor.selectionStart());
}

void RichTextBox::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(toDocPos(fromDocPos(start) + qMax(0, length)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString RichTextBox::SelText() const
{
    return withCrLf(textCursor().selectedText());
}

void RichTextBox::setSelText(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

QColor RichTextBox::SelColor() const
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format = currentCharFormat();
    if (cursor.hasSelection()) {
        cursor.setPosition(cursor.selectionStart() + 1);
        format = cursor.charFormat();
    }
    const QBrush brush = format.foreground();
    return brush.style() == Qt::NoBrush ? palette().color(QPalette::Text) : brush.color();
}

void RichTextBox::setSelColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    m_colouring = true;
    mergeCurrentCharFormat(format); // the selection, or the typing colour when none
    m_colouring = false;
}

void RichTextBox::setHighlights(Highlight kind, const QList<QTextEdit::ExtraSelection> &selections)
{
    m_highlights[kind] = selections;
    QList<QTextEdit::ExtraSelection> all;
    for (const auto &list : std::as_const(m_highlights))
        all += list;
    setExtraSelections(all);
}

QRectF RichTextBox::blockRect(const QTextBlock &block) const
{
    return blockBoundingGeometry(block).translated(contentOffset());
}

int RichTextBox::GetLineFromChar(int pos) const
{
    return document()->findBlock(toDocPos(pos)).blockNumber();
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter would insert a soft break, a new line on screen but U+2028 in Text and on
    // disk: it starts a line as Enter does.
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent enter(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    // Ctrl+Y and Ctrl+Shift+Z both redo, whatever the desktop's own key for it.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Y && mods == Qt::ControlModifier)
        || (event->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        if (!isReadOnly())
            redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    if (m_longestLine > 0 && source && source->hasText()) {
        const QString text = source->text();
        // The pasted lines, the first and last joined to what stays of the lines around the
        // selection.
        const QTextCursor cursor = textCursor();
        const QTextBlock startBlock = document()->findBlock(cursor.selectionStart());
        const QTextBlock endBlock = document()->findBlock(cursor.selectionEnd());
        const qsizetype before = cursor.selectionStart() - startBlock.position();
        const qsizetype after =
            endBlock.position() + endBlock.length() - 1 - cursor.selectionEnd();
        qsizetype first = -1, longest = 0, start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
                const qsizetype length = i - start;
                if (first < 0)
                    first = length;
                longest = std::max(longest, length);
                start = i + 1;
            }
        }
        const qsizetype last = text.size() - start;
        longest = first < 0 ? before + last + after
                            : std::max({longest, before + first, last + after});
        if (longest > m_longestLine) {
            emit pasteRefused(longest);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void RichTextBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    emit resized();
}

void RichTextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_manualDrop)
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void RichTextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_manualDrop)
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void RichTextBox::dropEvent(QDropEvent *event)
{
    if (!m_manualDrop) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Handled once the drag has finished, so a question the handler asks never holds up the
    // program the files were dragged from; the drag's own data is gone by then, so keep a copy.
    auto *dropped = new QMimeData;
    dropped->setParent(this);
    dropped->setUrls(event->mimeData()->urls());
    if (event->mimeData()->hasText())
        dropped->setText(event->mimeData()->text());
    QMetaObject::invokeMethod(
        this,
        [this, dropped] {
            emit OLEDragDrop(dropped);
            delete dropped;
        },
        Qt::QueuedConnection);
}
