#include "MS20Filter.h"

#include "VAnalog.h"
#include "VoiceFilterNames.h"

#include <cmath>

void MS20Filter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    const float b = std::exp(-62.831856f / rate);
    m_c10 = (2.0f - b - std::fabs(b)) * 0.5f;
}

void MS20Filter::Initialize(float cutoff, float resonance, float type) noexcept
{
    m_mode = static_cast<int>(std::round(3.0f * type));
    m_octaves = 12.0f * cutoff - 6.0f;
    m_resonance = 1.01f * resonance;
}

void MS20Filter::Reset() noexcept
{
    m_y1 = m_y2 = m_diodePrevious = 0.0f;
    m_mix = m_mixComplement = 0.0f;
    m_dc = 0.0f;
    m_w = 0.0f;
    m_mode = LPF;
}

void MS20Filter::Process(const float* in, float* out, int n, float step) noexcept
{
    const float f = 440.0f * std::exp2(m_octaves) * m_invSampleRate;
    const float g = 1.0f - std::exp(-6.2831855f * std::fmin(f, 1.0f));
    const float s = m_resonance > 0.0f ? std::sqrt(m_resonance) : 0.0f;
    const float k = std::fmin(2.0f * s, 16.0f);
    m_mix = std::fmin(0.5f * s, 1.0f);
    m_mixComplement = 1.0f - m_mix;

    const float guard = m_denormalGuard;
    m_denormalGuard = -guard;
    m_y1 -= guard;
    m_y2 -= guard;
    m_dc -= guard;
    if (m_mode < 0 || m_mode >= kNumberOfFilterModes) return;

    // The series of -ln(1 - g): about 2 pi f for low cutoffs.
    const float target = std::fmin(g + g * g * (0.5f + g * (0.33333334f + 0.25f * g)), 1.0f);
    const float dw = (target - m_w) * step;
    switch (m_mode)
    {
    case LPF: return Run<LPF>(in, out, n, k, dw);
    case BPF: return Run<BPF>(in, out, n, k, dw);
    case HPF: return Run<HPF>(in, out, n, k, dw);
    default: return Run<Notch>(in, out, n, k, dw);
    }
}

template <int Mode>
void MS20Filter::Run(const float* in, float* out, int n, float k, float dw) noexcept
{
    using VDSP::VAnalog;
    float y1 = m_y1, y2 = m_y2, diodePrevious = m_diodePrevious, dc = m_dc, w = m_w;
    const float mix = m_mix, mixComplement = m_mixComplement, c10 = m_c10;
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        w += dw;
        const float D = VAnalog::Lookup(VAnalog::ms_diodelim_tab, y2);
        const float fb = k * (mix * D + mixComplement * diodePrevious);
        diodePrevious = D;
        const float v1 = Mode == HPF ? -y1 - fb : x - y1 - fb;
        y1 += w * VAnalog::Lookup(VAnalog::ms_tanhlim_tab, v1);
        const float v2 = Mode == LPF ? y1 + k * D - y2 : y1 + k * D - y2 - x;
        y2 += w * VAnalog::Lookup(VAnalog::ms_tanhlim_tab, v2);
        const float tap = Mode == LPF || Mode == BPF ? D : D + x;
        const float o = VAnalog::Lookup(VAnalog::ms_otalim_tab, tap) - dc;
        dc += c10 * o;
        out[i] = o;
    }
    m_y1 = y1;
    m_y2 = y2;
    m_diodePrevious = diodePrevious;
    m_dc = dc;
    m_w = w;
}

EnumNames& MS20Filter::CreateFilterModeMap()
{
    static EnumNames names("LPF, BPF, HPF, Notch");
    return names;
}

const std::string& MS20Filter::ToString(FilterMode mode) { return VoiceFilterNames::Get(CreateFilterModeMap(), mode); }

void MS20Filter::ReplaceFilterMode(FilterMode mode, const std::string& text)
{
    VoiceFilterNames::Replace(CreateFilterModeMap(), mode, text);
}
