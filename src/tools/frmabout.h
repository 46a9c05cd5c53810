#pragma once

#include <QRectF>
#include <QWidget>

class QIcon;

// The ASCII table window: codes 32 to 126 with their characters, drawn at run time.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    static const QString kCaption;
    static constexpr int kFirstCode = 32;
    static constexpr int kLastCode = 126;
    static constexpr int kColumns = 6;
    static constexpr int kRows = 16;

    // A top-level window of its own, deleted when closed.
    explicit frmAbout(const QIcon &icon);

    // The picture's area for one code's entry; the client area shows its left 408 columns.
    static QRectF cellRect(int code);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
};
