#pragma once
// The passes that move a bus on to its target: each sample's sum is the one
// the plain loop makes (target + bus, in that order), so the SSE and AVX
// kernels agree bit for bit, -0.0 and NaN included. The AVX kernel runs where
// the accelerated kernels' switch selects AVX. Audio thread.

namespace BusPasses {

// target += bus over both channels of a pair, then the bus cleared to +0.
// The four arrays never overlap. Audio thread.
void AddAndClearPair(float* targetLeft, float* targetRight, float* busLeft, float* busRight, unsigned n) noexcept;
// The kernels behind it, for the tests; the AVX one only where the processor
// has AVX. Audio thread.
void AddAndClearPairSSE(float* targetLeft, float* targetRight, float* busLeft, float* busRight, unsigned n) noexcept;
void AddAndClearPairAVX(float* targetLeft, float* targetRight, float* busLeft, float* busRight, unsigned n) noexcept;

// target = samples, in one pass with the samples' largest magnitude: the
// larger of |min| and |max| as VAccelerate::MinMax gives them. False, the
// copy made and the magnitude left for MinMax to find, where the order of
// MinMax's comparisons decides what it gives: for no samples, a NaN among
// them, or a largest magnitude below the smallest normal float (zeros and
// denormals, which the audio thread compares as zeros). Audio thread.
bool CopyWithPeak(float* target, const float* samples, unsigned n, float& magnitude) noexcept;

} // namespace BusPasses
