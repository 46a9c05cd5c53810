#pragma once

#include <QObject>

class RichTextBox;

// Enter keeps the line's indentation, one step more after "{"; a "}" typed first on a line
// takes one step off. Each is one undo step with the key itself.
class AutoIndent : public QObject
{
    Q_OBJECT
public:
    static const QString kStep;

    explicit AutoIndent(RichTextBox *editor, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void newLine();
    bool closeBrace();

    RichTextBox *m_editor;
};
