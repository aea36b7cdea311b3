#pragma once
// The in-house algorithmic stereo reverb engine: input gain and saturation,
// early reflections, two diffusers per channel, the late tank, ramped early
// and late levels, output gain and a second saturation.

#include "AllPassDelay.h"
#include "DSPUtility.h"
#include "EarlyReflector.h"
#include "SoftSaturator.h"
#include "ThalverbCore.h"

#include <vector>

namespace VDSP {

class VendrasilReverb
{
public:
    static constexpr float kGainScaling = 1.5835f;

    VendrasilReverb();
    VendrasilReverb(const VendrasilReverb&) = delete;
    VendrasilReverb& operator=(const VendrasilReverb&) = delete;
    virtual ~VendrasilReverb();

    // Set-up only: the level ramps and the twelve work buffers.
    void SetBlockSize(unsigned count);
    // Set-up only: the late core, the diffusers (one second each) and the
    // early reflector (ten seconds per channel), all cleared.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor);
    // Audio thread, every block; every value in 0..1.
    void Initialize(float roomSize, float decay, float density, float dampingGain, float dampingFrequency,
                    float inputGain, float outputGain, float predelay, float earlyLevel, float lateLevel) noexcept;
    // Audio thread: rate is 1 / count; count at most the block size.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float rate) noexcept;

    Gain m_inputGain{1.0f, 1.0f};
    Gain m_outputGain{1.0f, 1.0f};
    SoftSaturator m_saturator;
    EarlyReflector m_early;
    ThalverbCore m_late;
    DualAPFilter m_diffuserL1, m_diffuserL2, m_diffuserR1, m_diffuserR2;
    float m_allPassGain = 0.5f;
    // Input L, R; early L, R; the four late taps; the diffuser middles;
    // diffused L, R.
    enum Work
    {
        kInL,
        kInR,
        kEarlyL,
        kEarlyR,
        kT1,
        kT2,
        kT3,
        kT4,
        kMidL,
        kMidR,
        kDiffL,
        kDiffR,
        kWorkCount
    };
    std::vector<float> m_work[kWorkCount];
    InterpolatedParameter m_lateLevel;
    InterpolatedParameter m_earlyLevel;
    // Keeps every recursive state of the engine clear of subnormals in
    // silence; flips its sign every block.
    float m_antiDenormal = 1e-8f;
};

} // namespace VDSP
