#pragma once

#include <QColor>

// Colours written as 0x00BBGGRR, blue in the third byte and red in the lowest.
inline QColor fromBgr(unsigned int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
