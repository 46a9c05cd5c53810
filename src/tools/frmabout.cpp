#include "tools/frmabout.h"

#include "platform/ui/windowdecor.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>

const QString frmAbout::kCaption = QStringLiteral("ASCII码对照表");

namespace {

// The picture is three pixels wider than the client area, which cuts off its right edge.
constexpr QSize kClient(408, 256);
constexpr qreal kPictureWidth = 411;
constexpr qreal kTitleHeight = 24;
constexpr qreal kBottomMargin = 2; // the last row's lowest strokes stay inside the window
constexpr qreal kRowHeight = (256 - kTitleHeight - kBottomMargin) / frmAbout::kRows;

const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

} // namespace

frmAbout::frmAbout(const QIcon &icon)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    WindowDecor::closeButtonOnly(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(kCaption);
    setWindowIcon(icon);
    setFixedSize(kClient);

    // Crisp single-colour glyphs, the same on every machine whatever its DPI.
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPixelSize(13);
    m_font.setStyleStrategy(QFont::NoAntialias);
    // A fixed face with a taller line than a row would have its last row cut at the bottom.
    while (m_font.pixelSize() > 8 && QFontMetricsF(m_font).height() > kRowHeight)
        m_font.setPixelSize(m_font.pixelSize() - 1);
}

QRectF frmAbout::cellRect(int code)
{
    const int index = code - kFirstCode;
    const qreal width = kPictureWidth / kColumns;
    return QRectF((index % kColumns) * width, kTitleHeight + (index / kColumns) * kRowHeight,
                  width, kRowHeight);
}

void frmAbout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setFont(m_font);

    painter.setPen(kGreen);
    painter.drawText(QRectF(0, 0, kPictureWidth, kTitleHeight), Qt::AlignCenter, kCaption);

    // Each entry reads "A= 65", centred in its cell as a block six characters wide.
    const qreal advance = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('0'));
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const QRectF cell = cellRect(code);
        const qreal x = cell.left() + (cell.width() - 6 * advance) / 2;
        auto draw = [&](qreal at, const QColor &colour, const QString &text) {
            painter.setPen(colour);
            painter.drawText(QRectF(at, cell.top(), cell.right() - at, cell.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        draw(x, kYellow, QString(QChar(code)));
        draw(x + advance, kWhite, QStringLiteral("="));
        draw(x + 3 * advance, kGreen, QString::number(code));
    }
}
