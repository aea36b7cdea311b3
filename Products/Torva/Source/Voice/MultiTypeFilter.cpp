/*
 * Puts four filter models behind one stereo interface. Initialize picks the model and hands its
 * settings to that one alone, and Process runs whichever model was picked last. SetSampleRate and
 * Reset reach all of them, so a model that is not in use still has the current rate when it is
 * chosen.
 */
#include "MultiTypeFilter.h"

#include "VoiceFilterNames.h"

#include <cmath>

void MultiTypeFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_svf.SetSampleRate(rate, baseRate, overSampleFactor);
    m_sh101.SetSampleRate(rate, baseRate, overSampleFactor);
    for (CombFilter& comb : m_comb) comb.SetSampleRate(rate, baseRate, overSampleFactor);
    for (MS20Filter& ms20 : m_ms20) ms20.SetSampleRate(rate, baseRate, overSampleFactor);
}

float MultiTypeFilter::ShapeResonance(float resonance) noexcept
{
    const float d = resonance - 0.5f;
    const float h = 4.0f * d;
    // The curve is nearly flat in the middle and steep at the ends: 0.5 stays 0.5 and 0.75 gives
    // about 0.54. Inputs 0 and 1 land about 0.007 outside the range, which the clamp below brings
    // back to 0 and 1.
    const float r = 0.1f * resonance + 0.45f + h * h * h * h * d * 0.057142857f;
    return std::fmin(std::fmax(r, 0.0f), 1.0f);
}

void MultiTypeFilter::Initialize(float cutoff, float resonance, float type, float algorithm) noexcept
{
    // Rounds 0..1 to the nearest of four models: 0.4 becomes 1.2 and selects 1.
    m_algorithm = static_cast<int>(std::round(algorithm * 3.0f));
    const float r = ShapeResonance(resonance);
    switch (m_algorithm)
    {
    case Japan: m_sh101.Initialize(cutoff, r, type); break;
    case SVF: m_svf.Initialize(cutoff, r, type); break;
    case MS20:
        for (MS20Filter& ms20 : m_ms20) ms20.Initialize(cutoff, r, type);
        break;
    case Comb:
        for (CombFilter& comb : m_comb) comb.Initialize(cutoff, r, type);
        break;
    default: break;
    }
}

void MultiTypeFilter::Reset() noexcept
{
    m_svf.Reset();
    m_sh101.Reset();
    for (CombFilter& comb : m_comb) comb.Reset();
    for (MS20Filter& ms20 : m_ms20) ms20.Reset();
    // Every model restarts from the same settings, with the resonance passed unshaped. The
    // selected algorithm stays as it was.
    m_sh101.Initialize(1.0f, 0.0f, 0.0f);
    m_svf.Initialize(1.0f, 0.0f, 0.0f);
    for (MS20Filter& ms20 : m_ms20) ms20.Initialize(1.0f, 0.0f, 0.0f);
    for (CombFilter& comb : m_comb) comb.Initialize(1.0f, 0.0f, 0.0f);
}

void MultiTypeFilter::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, unsigned n,
                              float step) noexcept
{
    const int frames = static_cast<int>(n);
    switch (m_algorithm)
    {
    case Japan: m_sh101.Process(inLeft, inRight, outLeft, outRight, frames, step); break;
    case SVF: m_svf.Process(inLeft, inRight, outLeft, outRight, frames, step); break;
    case MS20:
        // This model uses two objects in one call, whereas Japan and SVF handle both channels in a
        // single object.
        MS20Filter::ProcessPair(m_ms20[0], m_ms20[1], inLeft, inRight, outLeft, outRight, frames, step);
        break;
    case Comb:
        CombFilter::ProcessPair(m_comb[0], m_comb[1], inLeft, inRight, outLeft, outRight, frames, step);
        break;
    // An algorithm outside the four cases leaves the output buffers unwritten.
    default: break;
    }
}

EnumNames& MultiTypeFilter::CreateFilterTypeMap()
{
    static EnumNames names("Japan, SVF, MS20, Comb");
    return names;
}

const std::string& MultiTypeFilter::ToString(FilterType type) { return VoiceFilterNames::Get(CreateFilterTypeMap(), type); }
