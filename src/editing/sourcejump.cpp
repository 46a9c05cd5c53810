#include "editing/sourcejump.h"

#include "csource/sourceposition.h"
#include "platform/ui/richtextbox.h"

#include <QTextBlock>

namespace {

// A band lighter than the navy editor, under which the yellow text stays readable.
const QColor kMarkedLine(0x1F, 0x3F, 0xA8);

} // namespace

SourceJump::SourceJump(RichTextBox *rt1, QObject *parent)
    : QObject(parent), m_rt1(rt1)
{
    connect(m_rt1, &RichTextBox::Change, this, &SourceJump::clearMark);
}

void SourceJump::go(const SourcePosition &at)
{
    const QTextDocument *doc = m_rt1->document();
    const QTextBlock block = doc->findBlockByNumber(qBound(1, at.line, doc->blockCount()) - 1);
    int column = at.column;
    if (at.screenColumns && column > 0)
        column = SourcePosition::characterColumn(block.text(), column);
    const int offset = qBound(0, column - 1, block.length() - 1);

    QTextCursor cursor(block);
    cursor.setPosition(block.position() + offset);
    m_rt1->setTextCursor(cursor);
    m_rt1->centerCursor();
    m_rt1->setFocus();

    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.format.setBackground(kMarkedLine);
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    m_rt1->setHighlights(RichTextBox::Highlight::Line, {mark});
    m_marked = true;
    emit moved();
}

void SourceJump::clearMark()
{
    if (!m_marked)
        return;
    m_marked = false;
    m_rt1->setHighlights(RichTextBox::Highlight::Line, {});
}
