#pragma once
// The common base of the three delay characters: two work buffers, an
// optional shared delay line and an output DC blocker. Without a line a model
// only colours the signal, which is how it serves as a feedback processor.

#include "DCFilter.h"
#include "DelayBuffer.h"
#include "SampleRateUser.h"

#include <vector>

namespace VDSP
{

struct DelayHelper
{
    static constexpr float kMinDelayTimeInMsec = 5.0f;
    static constexpr float kMaxDelayTimeInMsec = 4000.0f;

    static float ConvertMsecToSamples(float ms, float rate) noexcept { return ms * 0.001f * rate; }
};

class DelayProcessor : public SampleRateUser
{
public:
    ~DelayProcessor() override = default;

    // Stream set-up: the rates for the processor and its DC blocker.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up: the shared line (or none), not owned.
    virtual void SetDelayBuffer(DelayBuffer* buffer) noexcept { m_delayBuffer = buffer; }
    // Stream set-up, off the audio thread: sizes both work buffers, zeroed.
    virtual void SetBlockSize(unsigned n);
    // Audio thread: clears the attached line, if any.
    virtual void ClearDelay() noexcept;
    // Audio thread: one block; the outputs may be the inputs. invCount goes
    // on to the line.
    virtual void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                         float invCount) noexcept = 0;

    std::vector<float> m_workL;
    std::vector<float> m_workR;
    DelayBuffer* m_delayBuffer = nullptr;
    DCFilter m_outputDCFilter;

protected:
    DelayProcessor() = default;
};

} // namespace VDSP
