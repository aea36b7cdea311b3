#pragma once
// The bucket-brigade character: a compander ahead of a clocked
// sample-and-hold whose period follows the delay time over the number of
// stages (not the stream's rate), soft saturation around the line and DC
// blockers. Without a line it only holds and saturates, as a feedback
// processor.

#include "Compander.h"
#include "DCFilter.h"
#include "DelayProcessor.h"

namespace VDSP
{

class BBDDelay : public DelayProcessor
{
public:
    BBDDelay() = default;
    ~BBDDelay() override = default;

    // The hold period in samples of a delay time over a number of stages; 0
    // holds nothing.
    static unsigned HoldPeriod(float timeMs, float stages) noexcept;

    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Stream set-up, off the audio thread: the work buffers and both companders'.
    void SetBlockSize(unsigned n) override;
    // Audio thread: the hold periods, and with a line its glides (3 to 210 ms
    // up, 3 to 190 ms down by the smoothness) and a 10 kHz feedback low-pass.
    void Initialize(float timeLeftMs, float timeRightMs, float stages, float smoothness) noexcept;
    // Audio thread: see DelayProcessor::Process.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                 float invCount) noexcept override;

    Compander m_compander[2];
    DCFilter m_dcFilter;
    float m_previousHeld[2] = {0.0f, 0.0f};
    float m_currentHeld[2] = {0.0f, 0.0f};
    unsigned m_holdCounter[2] = {0, 0};
    unsigned m_holdPeriod[2] = {0, 0};

private:
    void Hold(int c, float* x, unsigned count) noexcept;
};

} // namespace VDSP
