/*
 * Runs a feedback loop of two halves, each passing the signal through two delay stages, a high
 * shelf and a low shelf, and copies the signal out after each of the four stages. SetSampleRate
 * gives the stages their memory, Initialize turns control values into stage lengths and shelf
 * targets, and Process then runs the loop sample by sample. The last output of the second half is
 * kept in m_loopSample, so the tail carries on across block borders.
 */
#include "ThalverbCore.h"

#include <cmath>
#include <initializer_list>

namespace VDSP {

void ThalverbCore::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    for (AllPassDelay* stage : {&m_stageA1, &m_stageA2, &m_stageB1, &m_stageB2})
        stage->SetSampleRate(rate, baseRate, overSampleFactor);
    for (ShelvingFilter* shelf : {&m_lowShelfA, &m_lowShelfB, &m_highShelfA, &m_highShelfB})
        shelf->SetSampleRate(rate, baseRate, overSampleFactor);
    // The shelves have their rate by now, which the coefficient design depends on; forcing applies
    // these values without a glide.
    m_highShelfA.Initialize(1000.0f, -2.0f, true, true);
    m_highShelfB.Initialize(1000.0f, -2.0f, true, true);
    m_lowShelfA.Initialize(30.0f, -2.0f, false, true);
    m_lowShelfB.Initialize(30.0f, -2.0f, false, true);
    const int n = static_cast<int>(rate);
    for (AllPassDelay* stage : {&m_stageA1, &m_stageA2, &m_stageB1, &m_stageB2}) stage->SetMaxDelayTime(n, n, n);
}

// Unit 165 with multiplier 5.5 at 44100 Hz gives 908, 1180 and 1452 samples. The largest case,
// unit 300 with multiplier 8, gives a delay of 3840, well inside the one second reserved in
// SetSampleRate.
void ThalverbCore::StageLengths(float unit, float multiplier, float rate, int lengths[3]) noexcept
{
    const float r = rate / 44100.0f;
    lengths[0] = static_cast<int>(std::round(unit * multiplier * r));
    lengths[1] = static_cast<int>(std::round((1.3f * unit) * multiplier * r));
    lengths[2] = static_cast<int>(std::round((1.6f * unit) * multiplier * r));
}

void ThalverbCore::Initialize(float size, float decay, float dampingGain, float dampingFrequency,
                              float allPassGain) noexcept
{
    m_targetDecay = decay;
    const float unit = size * 270.0f + 30.0f;
    // The unit runs from 30 to 300 while m_sizeValue starts at 0, so the first call sets the
    // stages; later calls touch them after a real change.
    if (std::fabs(m_sizeValue - unit) >= 1e-6f || std::fabs(m_allPassGain - allPassGain) >= 1e-6f)
    {
        m_sizeValue = unit;
        m_allPassGain = allPassGain;
        AllPassDelay* stages[4] = {&m_stageA1, &m_stageA2, &m_stageB1, &m_stageB2};
        for (int s = 0; s < 4; ++s)
        {
            int lengths[3];
            StageLengths(unit, sc_stageMultiplier[s], m_sampleRate, lengths);
            stages[s]->Initialize(lengths[0], lengths[1], lengths[2], allPassGain);
        }
    }
    // The square gives low settings finer steps: 0 is 500 Hz, 0.5 is 5375 Hz and 1 is 20000 Hz.
    // The gain runs from -24 to -2 dB.
    const float frequency = dampingFrequency * dampingFrequency * 19500.0f + 500.0f;
    const float gain = dampingGain * 22.0f - 24.0f;
    m_highShelfA.Initialize(frequency, gain, true, false);
    m_highShelfB.Initialize(frequency, gain, true, false);
    m_lowShelfA.Initialize(30.0f, -2.0f, false, true);
    m_lowShelfB.Initialize(30.0f, -2.0f, false, true);
}

bool ThalverbCore::IsReady() const noexcept
{
    return m_stageA1.IsReady() && m_stageA2.IsReady() && m_stageB1.IsReady() && m_stageB2.IsReady();
}

void ThalverbCore::Process(const float* inL, const float* inR, float* out1, float* out2, float* out3, float* out4,
                           unsigned count, float rate) noexcept
{
    // With rate at 1 / count the decay moves in a straight line and meets its target on the
    // block's last sample.
    const float decayStep = (m_targetDecay - m_currentDecay) * rate;
    for (AllPassDelay* stage : {&m_stageA1, &m_stageA2, &m_stageB1, &m_stageB2}) stage->UpdateDelayTime(count);
    // Leaving here writes no output and keeps decay and loop sample as they were.
    if (count == 0 || !IsReady()) return;
    float decay = m_currentDecay;
    float loop = m_loopSample;
    for (unsigned i = 0; i < count; ++i)
    {
        decay += decayStep;
        const float u = (inL[i] + inR[i]) * 0.5f;
        float x = loop + u;
        x = m_stageA1.Tick(x);
        out1[i] = x;
        x = m_stageA2.Tick(x);
        out2[i] = x;
        m_highShelfA.Glide();
        x = m_highShelfA.Tick(x);
        m_lowShelfA.Glide();
        const float h = m_lowShelfA.Tick(x);

        // Decay scales the recirculated signal but not the fresh input. A full trip round both
        // halves meets it twice, so 0.5 leaves 0.25.
        x = u + h * decay;
        x = m_stageB1.Tick(x);
        out3[i] = x;
        x = m_stageB2.Tick(x);
        out4[i] = x;
        m_highShelfB.Glide();
        x = m_highShelfB.Tick(x);
        m_lowShelfB.Glide();
        const float e = m_lowShelfB.Tick(x);
        loop = e * decay;
    }
    m_currentDecay = decay;
    m_loopSample = loop;
}

} // namespace VDSP
