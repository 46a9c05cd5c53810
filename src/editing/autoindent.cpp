#include "editing/autoindent.h"

#include "platform/ui/richtextbox.h"

#include <QKeyEvent>
#include <QTextBlock>

const QString AutoIndent::kStep = QStringLiteral("    ");

namespace {

QString leadingBlanks(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && (text.at(n) == u' ' || text.at(n) == u'\t'))
        ++n;
    return text.left(n);
}

} // namespace

AutoIndent::AutoIndent(RichTextBox *editor, QObject *parent)
    : QObject(parent), m_editor(editor)
{
    editor->installEventFilter(this);
}

bool AutoIndent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_editor->isReadOnly())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        newLine();
        return true;
    }
    if (key->text() == u"}")
        return closeBrace();
    return QObject::eventFilter(watched, event);
}

void AutoIndent::newLine()
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QString line = cursor.block().text();
    const int column = cursor.positionInBlock();
    const QString before = line.left(column);
    // A break inside the indentation itself carries only what lies before the caret.
    const QString indent = leadingBlanks(before);
    const QString after = line.mid(column).trimmed();
    if (before.trimmed().endsWith(u'{')) {
        cursor.insertText(u'\n' + indent + kStep);
        if (after.startsWith(u'}')) {
            // "{|}" opens up with the closing brace on a line of its own, under its opener.
            const int caret = cursor.position();
            cursor.insertText(u'\n' + indent);
            cursor.setPosition(caret);
        }
    } else {
        cursor.insertText(u'\n' + indent);
    }
    cursor.endEditBlock();
    m_editor->setTextCursor(cursor);
}

bool AutoIndent::closeBrace()
{
    QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasSelection())
        return false;
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    if (before.isEmpty() || leadingBlanks(before) != before)
        return false;
    // One step off: a tab, or up to four spaces.
    qsizetype remove = 0;
    if (before.endsWith(u'\t'))
        remove = 1;
    else
        while (remove < kStep.size() && remove < before.size()
               && before.at(before.size() - 1 - remove) == u' ')
            ++remove;
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(remove));
    cursor.insertText(QStringLiteral("}"));
    cursor.endEditBlock();
    m_editor->setTextCursor(cursor);
    return true;
}
