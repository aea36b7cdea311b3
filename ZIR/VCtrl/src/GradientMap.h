#pragma once
// The stops of one gradient fill and the platform gradient built from them.
// The platform form is kept until the stops really change, so redrawing with
// the same stops never builds it again.

#include "CachedGraphicsPrimitive.h"
#include "SColour.h"

#include <memory>
#include <utility>
#include <vector>

namespace VCtrl {

// Owned by the map that holds it; the drawing back end derives from it.
class PlatformGradient
{
public:
    virtual ~PlatformGradient() = default;
};

class GradientMap : public CachedGraphicsPrimitive
{
public:
    using StopList = std::vector<std::pair<float, SColour>>;

    GradientMap() = default;
    ~GradientMap() override = default;

    bool NeedsUpdate() const override;

    // An equal list (same floats, NaN never equal; same four components)
    // keeps the platform gradient.
    void SetGradientStopPoints(const StopList& stops);
    const StopList& GetGradientStopPoints() const { return m_stops; }

    // Takes ownership; a null handle leaves the map needing an update.
    void SetPlatformGradient(std::unique_ptr<PlatformGradient> gradient);
    const std::unique_ptr<PlatformGradient>& GetPlatformGradient() const { return m_platformGradient; }

private:
    StopList m_stops;
    std::unique_ptr<PlatformGradient> m_platformGradient;
};

} // namespace VCtrl
