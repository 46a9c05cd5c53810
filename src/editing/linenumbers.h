#pragma once

#include <QWidget>

class RichTextBox;

// The line-number gutter inside the editor's rectangle, on its left: one number per line, as
// the caret-line label and go-to-line count them, the caret's line brighter.
class LineNumbers : public QWidget
{
    Q_OBJECT
public:
    static const QColor kBackground;
    static const QColor kNumber;
    static const QColor kCaretNumber;

    explicit LineNumbers(RichTextBox *editor);

    // Wide enough for the largest line number, whatever its digit count.
    int gutterWidth() const;

    // The line number shown beside the block at viewport height y, 0 where there is none.
    int numberAt(int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitWidth();
    void follow(const QRect &rect, int dy);

    RichTextBox *m_editor;
    int m_width = 0;
    int m_caretBlock = -1;
};
