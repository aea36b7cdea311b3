#pragma once
// A stereo console-EQ band: glides frequency, Q and gain in quantised steps
// (1/128 of the distance per sample, rounded up to 0.001), recomputing the
// coefficients on every sample while any of them moves, and soft-saturates
// its input.

#include "SSLEQ.h"
#include "SampleRateUser.h"

namespace VDSP {

class StereoSSLEQ : public SampleRateUser
{
public:
    StereoSSLEQ() = default;
    ~StereoSSLEQ() override = default;

    // Audio thread: the targets (Hz, Q, dB); nothing is recomputed until
    // the next Process.
    void Initialize(float frequency, float Q, float gain) noexcept;
    // Audio thread: the shape takes effect when a parameter next moves.
    void SetEQMode(SSLEQ::ESSLEQMode mode) noexcept { m_eqMode = mode; }

    // Audio thread: count samples of both channels; the outputs may be the
    // inputs. The trailing value belongs to the common stereo shape and is
    // not used.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                 float invCount = 0.0f) noexcept;

    SSLEQ::ESSLEQMode m_eqMode = SSLEQ::Peak;
    float m_targetFrequency = 0.0f, m_currentFrequency = 0.0f;
    float m_targetQ = 0.0f, m_currentQ = 0.0f;
    float m_targetGain = 0.0f, m_currentGain = 0.0f;
    float m_coefficients[5] = {};
    float m_outputHistory[4] = {}; // y1 L, y1 R, y2 L, y2 R
    float m_inputHistory[4] = {};  // x1 L, x1 R, x2 L, x2 R, after saturation
};

} // namespace VDSP
