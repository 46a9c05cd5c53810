#pragma once

#include <QMap>
#include <QPlainTextEdit>
#include <QTextBlock>

class QMimeData;

// A plain-text box whose text and positions use the CR LF measure: every line break counts
// two characters, as in Text, and SelStart/SelLength always agree with Text.
class RichTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);

    QString Text() const;
    void setText(const QString &text);
    int TextLength() const;

    int SelStart() const;
    void setSelStart(int pos);
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    void setSelText(const QString &text);
    QColor SelColor() const;
    void setSelColor(const QColor &color);

    // Extra highlights drawn over the text, one list per kind, so that features that mark
    // text (a line jumped to, a bracket pair, a found match) never clear each other's marks.
    enum class Highlight { Line, Brackets, Search, Debug, Check };
    void setHighlights(Highlight kind, const QList<QTextEdit::ExtraSelection> &selections);

    // Zero-based line of a character position.
    int GetLineFromChar(int pos) const;

    // A paste that would make a line longer than this is refused with pasteRefused: laying
    // out such a line holds the window for minutes. 0: no limit.
    void setLongestLine(qsizetype longest) { m_longestLine = longest; }

    // Drops go to OLEDragDrop instead of into the text.
    void setManualDrop(bool manual) { m_manualDrop = manual; }

    // Converts between the CR LF measure and the document's own positions.
    int toDocPos(int pos) const;
    int fromDocPos(int docPos) const;

    // Room left of the text for a margin drawn beside the lines (the line numbers), and where
    // those lines are: the first one showing and a block's rectangle in viewport coordinates.
    void setLeftMargin(int width)
    {
        m_leftMargin = width;
        setViewportMargins(m_leftMargin, 0, m_rightMargin, 0);
    }
    // Room right of the text for a panel inside the editor's rectangle (the debugger's).
    void setRightMargin(int width)
    {
        m_rightMargin = width;
        setViewportMargins(m_leftMargin, 0, m_rightMargin, 0);
    }
    int rightMargin() const { return m_rightMargin; }
    QTextBlock topVisibleBlock() const { return firstVisibleBlock(); }
    QRectF blockRect(const QTextBlock &block) const;

signals:
    // After every change of the box's size, for what sits in its margin.
    void resized();
    // Raised inside every change of the text, the program's own included; not by colouring.
    void Change();
    void OLEDragDrop(const QMimeData *data);
    // A paste refused for the line it would make, of that many characters.
    void pasteRefused(qsizetype longest);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_manualDrop = false;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    QMap<Highlight, QList<QTextEdit::ExtraSelection>> m_highlights;
    bool m_colouring = false;
    qsizetype m_longestLine = 0;
};
