#pragma once
// The modelled chorus's modulation shapes: a solver for a resistive divider
// into two anti-parallel diodes, and the six periodic tables it builds.

#include "LinTableLoop.h"

namespace VDSP {

// Set-up only: the node voltage of the clipper for `input`, by Newton steps
// from the guess in `v`; the answer is left in `v`.
void SolveDiodeShaperOmni(float input, float& v);

constexpr int kChorusTableSize = 1024;
constexpr int kChorusTables = 6;
using ChorusTable = LinTableLoop<kChorusTableSize>;

// Set-up only: the clipped triangle twice, a sine, a triangle and a raised
// sine twice, each scaled by its extremes as the chorus voicings expect.
void BuildChorusTables(ChorusTable (&tables)[kChorusTables]);

} // namespace VDSP
