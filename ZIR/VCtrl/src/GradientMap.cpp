/*
 * Keeps a gradient's stops and its platform form in step: different stops mark the map stale, and
 * storing a new platform form clears the mark.
 */
#include "GradientMap.h"

namespace VCtrl {

namespace {

bool SameColour(const SColour& a, const SColour& b)
{
    return a.iRed() == b.iRed() && a.iGreen() == b.iGreen() && a.iBlue() == b.iBlue() && a.iAlpha() == b.iAlpha();
}

} // namespace

// A map without a platform form is stale even when the base flag is clear.
bool GradientMap::NeedsUpdate() const
{
    return CachedGraphicsPrimitive::NeedsUpdate() || !m_platformGradient;
}

void GradientMap::SetGradientStopPoints(const StopList& stops)
{
    if (stops.size() == m_stops.size())
    {
        bool equal = true;
        for (size_t i = 0; i < stops.size() && equal; ++i)
            equal = stops[i].first == m_stops[i].first && SameColour(stops[i].second, m_stops[i].second);
        if (equal) return;
    }
    m_stops = stops;
    SetNeedsUpdate(true);
}

void GradientMap::SetPlatformGradient(std::unique_ptr<PlatformGradient> gradient)
{
    m_platformGradient = std::move(gradient);
    if (m_platformGradient) SetNeedsUpdate(false);
}

} // namespace VCtrl
