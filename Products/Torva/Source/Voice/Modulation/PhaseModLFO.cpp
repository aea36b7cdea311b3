#include "PhaseModLFO.h"

#include "DSPUtility.h"
#include "LFO.h"

#include <cmath>

namespace {

constexpr double kNoSwing = 0.000001;

// One phase step with the swing rule: the first half of the cycle runs
// 1 + s times as long, the second 1 - s times; only a phase above 1 wraps.
double Step(double phase, double increment, double s) noexcept
{
    if (std::fabs(s) < kNoSwing)
        phase += increment;
    else
        phase += phase < 0.5 ? increment / (1.0 + s) : increment / (1.0 - s);
    if (phase > 1.0) phase -= 1.0;
    // Only a rate near the sample rate steps past a whole cycle.
    if (phase > 1.0) phase = std::fmod(phase, 1.0);
    return phase;
}

double Blend(const PhaseModLFO::Weights& weights, double p) noexcept
{
    using VDSP::VTrig;
    // At most two weights are not 0: only their shapes are computed.
    const double* w = weights.w;
    double out = 0.5;
    if (w[1] != 0.0) out += w[1] * (p < 0.5 ? 0.5 : -0.5);
    if (w[2] != 0.0) out += w[2] * LFOTables::Read(VTrig::ms_sin_tab, p, 1024);
    if (w[3] != 0.0) out += w[3] * LFOTables::Read(VTrig::ms_asin_tab, p, 1024);
    if (w[4] != 0.0) out += w[4] * LFOTables::Triangle(p);
    if (w[0] != 0.0) out += w[0] * (0.5 - p);
    return out;
}

} // namespace

PhaseModLFO::Weights PhaseModLFO::MorphWeights(double asymmetry) noexcept
{
    Weights weights{};
    double* w = weights.w;
    const double m = 4.0 * asymmetry;
    if (m < 1.0)
    {
        w[0] = 1.0 - m;
        w[1] = m;
    }
    else if (m < 2.0)
    {
        w[1] = 2.0 - m;
        w[2] = m - 1.0;
    }
    else if (m < 3.0)
    {
        w[2] = 3.0 - m;
        w[4] = m - 2.0;
    }
    else
    {
        w[4] = 4.0 - m;
        w[3] = m - 3.0;
    }
    return weights;
}

void PhaseModLFO::Process(float* block, int length, float frequency, float asymmetry, float swing) noexcept
{
    m_weights = MorphWeights(asymmetry);
    const double increment = static_cast<double>(m_invSampleRate) * static_cast<double>(frequency);
    const double s = 1.5 * static_cast<double>(swing) - 0.75;
    for (int i = 0; i < length; ++i)
    {
        m_phase = Step(m_phase, increment, s);
        const float value = static_cast<float>(Blend(m_weights, m_phase));
        block[i] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    }
}

void PhaseModLFO::GetVisualization(float* curve, int count, double phase, float asymmetry, float swing)
{
    if (count <= 0) return;
    const Weights weights = MorphWeights(asymmetry);
    const float step = 2.0f / static_cast<float>(count);
    const float s = 1.5f * swing - 0.75f;
    for (int i = 0; i < count; ++i)
    {
        phase = Step(phase, step, s);
        curve[i] = static_cast<float>(Blend(weights, phase));
    }
}
