#pragma once
// The stereo delay line of the character delays: two power-of-two rings of a
// little over four seconds read with four-point Lagrange interpolation at
// gliding delay times, forwards, backwards or frozen into a loop, with a
// feedback path through a low-pass, a cross-feedback stage and a processor
// supplied by the owner, ping-pong feedback and an output width.

#include "SampleRateUser.h"
#include "StereoIIRFilter.h"
#include "VBufferPow2.h"

#include <vector>

namespace VDSP
{

class IDelayBufferFeedbackProcessor
{
public:
    virtual ~IDelayBufferFeedbackProcessor() = default;
    // Audio thread: processes the two feedback buffers in place.
    virtual void ProcessFeedbackModelling(float* left, float* right, int count, float invCount) noexcept = 0;
};

class DelayBuffer : public SampleRateUser
{
public:
    enum EFeedbackProcessorPosition : int
    {
        kFilterColoursOutput = 0,
        kFeedbackOnly = 1,
        kFeedbackOnlyLate = 2
    };

    DelayBuffer() = default;
    ~DelayBuffer() override = default;

    // Stream set-up, off the audio thread: sizes the four work buffers.
    void SetBlockSize(unsigned n);
    // Stream set-up, off the audio thread: sizes the rings (zeroed only when
    // their length changes; empty when the allocation fails, and the line
    // then plays silence), the 5 ms start delay and the feedback low-pass.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    // Audio thread: zeroes the rings and restarts the readers; a frozen loop
    // is kept.
    void ClearDelay() noexcept;
    // Audio thread: glide times of a rising and a falling delay and the
    // feedback low-pass cutoff in hertz.
    void SetModellingParameters(unsigned glideUpMs, unsigned glideDownMs, float cutoff) noexcept;
    // Audio thread, once per block before Process: the playing state.
    void Initialize(float timeLeftMs, float timeRightMs, bool freeze, bool backwards, float feedback,
                    bool feedbackPhase, float crossFeedback, bool pingPong, float width,
                    EFeedbackProcessorPosition position) noexcept;
    // Audio thread: one block; the outputs may be the inputs. A block longer
    // than the work buffers runs in pieces of their size.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float invCount) noexcept;

    // The four-point Lagrange read of a ring at position p.
    static float Interpolate(const VBufferPow2& ring, double p) noexcept;

    IDelayBufferFeedbackProcessor* m_feedbackProcessor = nullptr;
    EFeedbackProcessorPosition m_feedbackProcessorPosition = kFilterColoursOutput;
    StereoIIRFilter m_feedbackFilter;
    float m_feedbackGain = 1.0f;
    float m_targetFeedbackGain = 1.0f;
    float m_spacing = 0.0f;
    float m_targetSpacing = 0.0f;
    float m_polarity = 1.0f;
    float m_width = 0.0f;
    float m_targetWidth = 0.0f;
    std::vector<float> m_feedbackL;
    std::vector<float> m_feedbackR;
    std::vector<float> m_outputL;
    std::vector<float> m_outputR;
    VBufferPow2 m_ring[2];
    int m_writeIndex[2] = {0, 0};
    int m_readReference[2] = {0, 0};
    bool m_frozen = false;
    bool m_pingPong = false;
    bool m_backwards = false;
    int m_segmentCountdown[2] = {0, 0};
    float m_fadeGain[2] = {1.0f, 1.0f};
    bool m_fadingIn[2] = {false, false};
    int m_loopStart[2] = {0, 0};
    int m_loopEnd[2] = {0, 0};
    double m_targetDelay[2] = {0.0, 0.0};
    double m_currentDelay[2] = {0.0, 0.0};
    float m_glideRateUp = 0.03125f;
    float m_glideRateDown = 0.03125f;

private:
    void ProcessPiece(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float invCount,
                      const double delayStep[2], float gainStep, float spacingStep, float widthStep) noexcept;
    void ReadForwards(int c, float* out, unsigned count, double step) noexcept;
    void ReadBackwards(int c, float* out, unsigned count, double step) noexcept;
    void ReadFrozenForwards(int c, float* out, unsigned count, double step) noexcept;
    void ReadFrozenBackwards(int c, float* out, unsigned count, double step) noexcept;
    void Push(const float* inL, const float* inR, unsigned count, float invCount, float gainStep,
              float spacingStep) noexcept;
    void RestartReaders() noexcept;
    double MsToSamples(float ms) const noexcept;
};

} // namespace VDSP
