#pragma once

#include <QObject>

class ClangFormat;
class RichTextBox;

// 编辑 > 格式化代码: the whole text re-laid out by clang-format in the templates' style, as one
// undo step, the caret staying by the same character of code. The text never changes when
// formatting fails; the pane gets one line instead.
class FormatCode : public QObject
{
    Q_OBJECT
public:
    explicit FormatCode(RichTextBox *editor, QObject *parent = nullptr);

    void mnuEditFormat_Click();

signals:
    void note(const QString &text);
    // After a format was put in (or found nothing to change).
    void done();

private:
    void apply(const QString &original, const QString &result);

    RichTextBox *m_editor;
    ClangFormat *m_format;
};
