#include "editing/formatcode.h"

#include "assist/clangformat.h"
#include "platform/ui/richtextbox.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// How many characters other than white space come before pos: the same count finds the same
// place of the code after only white space has changed.
int codeBefore(const QString &text, int pos)
{
    int count = 0;
    for (int i = 0; i < pos && i < text.size(); ++i)
        if (!text[i].isSpace())
            ++count;
    return count;
}

int positionAfter(const QString &text, int count)
{
    int i = 0;
    for (; i < text.size() && count > 0; ++i)
        if (!text[i].isSpace())
            --count;
    return i;
}

} // namespace

FormatCode::FormatCode(RichTextBox *editor, QObject *parent)
    : QObject(parent), m_editor(editor), m_format(new ClangFormat(this))
{
    connect(m_format, &ClangFormat::formatted, this, &FormatCode::apply);
    connect(m_format, &ClangFormat::failed, this, &FormatCode::note);
}

void FormatCode::mnuEditFormat_Click()
{
    if (m_editor->isReadOnly())
        return;
    m_format->format(m_editor->document()->toPlainText());
}

void FormatCode::apply(const QString &original, const QString &result)
{
    QTextDocument *document = m_editor->document();
    const QString now = document->toPlainText();
    if (now != original) {
        emit note(QStringLiteral("格式化代码：格式化期间代码又有改动，未应用，请再格式化一次"));
        return;
    }
    // clang-format ends the text with a line break it did not find; the text keeps its own end.
    QString formatted = result;
    if (!original.endsWith(u'\n') && formatted.endsWith(u'\n'))
        formatted.chop(1);
    if (formatted != original) {
        const int at = m_editor->textCursor().position();
        const int code = codeBefore(original, at);
        // A caret in a line's indentation stays on that line: by the code that follows it.
        int next = at;
        while (next < original.size() && (original[next] == u' ' || original[next] == u'\t'))
            ++next;
        const bool beforeCode = next < original.size() && !original[next].isSpace();
        QTextCursor all(document);
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.insertText(formatted);
        all.endEditBlock();
        QTextCursor caret(document);
        int place = positionAfter(formatted, code);
        if (beforeCode)
            while (place < formatted.size() && formatted[place].isSpace())
                ++place;
        caret.setPosition(place);
        m_editor->setTextCursor(caret);
        m_editor->ensureCursorVisible();
    }
    emit done();
}
