#pragma once

#include <QWidget>

#include <functional>

class QPainter;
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

    // Marks drawn in a strip left of the numbers.
    enum Mark { NoMark = 0, Breakpoint = 1, Current = 2 };
    static const QColor kBreakpoint;
    static const QColor kCurrent;

    explicit LineNumbers(RichTextBox *editor);

    // What to mark beside a line (1-based); asked only for the lines on screen.
    void setMarks(std::function<int(int line)> marks);

    // The checks while typing mark their lines apart from the debugger's marks: a bar beside
    // the text and the number in the message's colour; hovering it shows tip(line).
    enum CheckMark { NoCheck = 0, CheckWarning = 1, CheckError = 2 };
    static const QColor kCheckError;
    static const QColor kCheckWarning;
    void setCheckMarks(std::function<int(int line)> marks, std::function<QString(int line)> tip);

    // Wide enough for the largest line number, whatever its digit count.
    int gutterWidth() const;

    // The line number shown beside the block at viewport height y, 0 where there is none.
    int numberAt(int y) const;

signals:
    // A click in the gutter beside a line (1-based).
    void lineClicked(int line);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fitWidth();
    int markWidth() const;
    void paintMarks(QPainter &painter, int marks, const QRectF &box) const;
    void follow(const QRect &rect, int dy);

    RichTextBox *m_editor;
    int m_width = 0;
    int m_caretBlock = -1;
    std::function<int(int)> m_marks;
    std::function<int(int)> m_checkMarks;
    std::function<QString(int)> m_checkTip;
};
