/*
 * Finds out whether anything in an engine, pad or layer filters with the comb, asking downwards
 * and stopping at the first layer that does; empty slots count as no.
 */
#include "CombLines.h"

#include "CombFilter.h"
#include "Engine.h"
#include "Layer.h"
#include "MultiTypeFilter.h"
#include "Pad.h"

#include <cmath>

namespace CombLines {

bool UsedBy(const Layer& layer) noexcept
{
    // As the voice picks its filter: active, and the algorithm rounded.
    const float active = layer.GetLayerParameter(Layer::FilterActive, Defines::ActualParameter);
    const float algorithm = layer.GetLayerParameter(Layer::FilterAlgorithm, Defines::ActualParameter);
    // The parameter spreads over 0 to 3, so 0.5 gives round(1.5) = 2. Rounding differently from
    // the voice could leave a playing comb's line unbacked.
    return active >= 0.5f && static_cast<int>(std::round(algorithm * 3.0f)) == MultiTypeFilter::Comb;
}

bool UsedBy(const Pad& pad) noexcept
{
    for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot)
        if (const Layer* layer = pad.GetLayerPtr(slot); layer && UsedBy(*layer)) return true;
    return false;
}

bool UsedBy(const Engine& engine) noexcept
{
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
        if (const Pad* pad = engine.GetPadPtr(i); pad && UsedBy(*pad)) return true;
    return false;
}

void BackAll()
{
    CombFilter::BackAllLines();
}

} // namespace CombLines
