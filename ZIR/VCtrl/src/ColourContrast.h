#pragma once
// Legibility: relative luminance and contrast as the web's accessibility
// guidelines define them, and a colour laid over another, as a translucent
// fill shows on its ground. Controls that pick an ink for their ground use
// it, and so do the drawing tests that check what they drew.

#include "SColour.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

// Text that reads at this contrast or better counts as legible.
constexpr double kLegibleContrast = 4.5;

inline double Luminance(const SColour& c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.iRed()) + 0.7152 * channel(c.iGreen()) + 0.0722 * channel(c.iBlue());
}

inline double Contrast(const SColour& a, const SColour& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `alpha` over an opaque `under`.
inline SColour Over(const SColour& top, float alpha, const SColour& under)
{
    const auto mix = [alpha](int t, int u) {
        return static_cast<int>(std::lround(static_cast<float>(t) * alpha + static_cast<float>(u) * (1.0f - alpha)));
    };
    return SColour(mix(top.iRed(), under.iRed()), mix(top.iGreen(), under.iGreen()), mix(top.iBlue(), under.iBlue()),
                   255);
}

// `top` at its own alpha over an opaque `under`.
inline SColour Over(const SColour& top, const SColour& under)
{
    return Over(top, top.fAlpha(), under);
}

} // namespace VCtrl
