#pragma once
// A stereo biquad over IIRFilter that glides its cutoff and resonance in
// quantised steps (1/512 of the distance per sample, rounded up to 0.001),
// recomputing the coefficients on every sample while they move, and that
// soft-saturates its input.

#include "IIRFilter.h"
#include "SampleRateUser.h"

namespace VDSP {

class StereoIIRFilter : public SampleRateUser
{
public:
    StereoIIRFilter() = default;
    ~StereoIIRFilter() override = default;

    // Audio thread: targets from a normalised cutoff (20 x 1000^v Hz) or in
    // hertz; nothing is recomputed until the next Process.
    void Initialize(float normalisedCutoff, float resonance) noexcept;
    void InitializeInHertz(float cutoff, float resonance) noexcept;
    // Audio thread: the new mode takes effect on the next non-empty block.
    void SetMode(IIRFilter::FilterMode mode) noexcept;

    // Audio thread: count samples of both channels; the outputs may be the
    // inputs. The trailing value belongs to the common stereo shape and is
    // not used.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                 float invCount = 0.0f) noexcept;

    IIRFilter::FilterMode m_mode = IIRFilter::LowPass;
    bool m_modeChanged = false;
    float m_currentCutoff = 0.0f;
    float m_targetCutoff = 0.0f;
    float m_currentResonance = 0.0f;
    float m_targetResonance = 0.0f;
    float m_coefficients[5] = {};
    float m_outputHistory[4] = {}; // y1 L, y1 R, y2 L, y2 R
    float m_inputHistory[4] = {};  // x1 L, x1 R, x2 L, x2 R, after saturation
};

// The quantised glide step of the filter blocks: `fraction` of the remaining
// distance per sample, rounded towards plus infinity to a multiple of 0.001;
// 0 when it comes out below 0.0001 in magnitude (the value then jumps).
double QuantisedGlideStep(float current, float target, double fraction) noexcept;

// Audio thread: sets a value whose step came out as 0 to its target; true
// when that changed it.
inline bool JumpToTarget(float& current, float target) noexcept
{
    const bool changed = current != target;
    current = target;
    return changed;
}

// Audio thread: one glide step of a value, held so it never passes its target.
inline float GlideTowards(float current, float target, double step) noexcept
{
    const float next = current + static_cast<float>(step);
    return step > 0.0 ? (next > target ? target : next) : (next < target ? target : next);
}

} // namespace VDSP
