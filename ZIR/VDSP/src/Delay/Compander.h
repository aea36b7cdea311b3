#pragma once
// The mono compander in front of a bucket-brigade line: a high-passed side
// chain into a parabolic envelope, a block-wise gain computer with a knee
// that widens with the level (threshold -3 dB), and a per-sample gain ramp
// into soft saturation, so the output stays within +-1.

#include "EnvelopeFollower.h"
#include "SampleRateUser.h"
#include "SideChainFilter.h"

#include <vector>

namespace VDSP {

class Compander : public SampleRateUser
{
public:
    Compander() = default;
    ~Compander() override = default;

    // Stream set-up, off the audio thread: sizes the work buffer (zeroed).
    void SetBlockSize(unsigned n);
    // Audio thread at stream start: rates for the side chain and the
    // follower, the 75 Hz side-chain target and the follower's times.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    // Audio thread: compands count samples at ratio R; out may be in. A
    // block longer than the work buffer runs in pieces of its size.
    void Process(const float* in, float* out, float ratio, unsigned count, float invCount = 0.0f) noexcept;
    // Audio thread: Process at ratio 2.
    void Compress(const float* in, float* out, unsigned count, float invCount = 0.0f) noexcept
    {
        Process(in, out, 2.0f, count, invCount);
    }

    // The target gain (linear) of a detected level in dB at ratio R.
    static float TargetGain(float level, float ratio) noexcept;

    SideChainFilter m_sideChain;
    EnvelopeFollower m_follower;
    std::vector<float> m_work;
    float m_currentGain = 1.0f;

private:
    void ProcessPiece(const float* in, float* out, float ratio, unsigned count) noexcept;
};

} // namespace VDSP
