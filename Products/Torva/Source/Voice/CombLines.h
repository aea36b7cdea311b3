#pragma once
// Whether a kit filters with the comb, so the loading road can have every
// voice's comb line backed before the kit plays (CombFilter::BackAllLines).

class Engine;
class Layer;
class Pad;

namespace CombLines {

bool UsedBy(const Layer& layer) noexcept;
bool UsedBy(const Pad& pad) noexcept;
bool UsedBy(const Engine& engine) noexcept;

// Loading road: CombFilter::BackAllLines.
void BackAll();

// Loading road, before what was made is posted to the audio thread.
template <class Made>
void PrepareFor(const Made& made)
{
    if (UsedBy(made)) BackAll();
}

} // namespace CombLines
