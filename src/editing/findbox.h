#pragma once

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRegularExpression;
class RichTextBox;

// The find box: Ctrl+F finds, Ctrl+H finds and replaces in the editor. Enter finds the next
// match, Shift+Enter the previous one; Esc gives the editor back the focus with its selection.
class FindBox : public QDialog
{
    Q_OBJECT
public:
    explicit FindBox(RichTextBox *editor, QWidget *parent);

    void openFind();
    void openReplace();

    // Selects the next (or previous) match, going round the text's end; false when none.
    bool findNext(bool backward = false);
    // Replaces the selected match, then finds the next.
    void replaceOne();
    // Replaces every match as one undo step and returns how many there were.
    int replaceAll();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open(bool replacing);
    QRegularExpression pattern() const;
    QTextDocument::FindFlags flags() const;
    QTextCursor search(const QTextCursor &from, bool backward) const;

    RichTextBox *m_editor;
    QLineEdit *m_what;
    QLineEdit *m_with;
    QLabel *m_withCaption;
    QCheckBox *m_case;
    QCheckBox *m_word;
    QPushButton *m_next;
    QPushButton *m_replace;
    QPushButton *m_replaceAll;
    QLabel *m_status;
};
