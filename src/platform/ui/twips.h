#pragma once

#include <cmath>

// Positions and sizes are kept in twips, 15 to a logical pixel.
namespace Twips {

constexpr int kPerPixel = 15;

inline int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / kPerPixel));
}

constexpr double fromPixels(int pixels)
{
    return static_cast<double>(pixels) * kPerPixel;
}

} // namespace Twips
