/*
 * Filters a mono block through a biased four-stage ladder whose cutoff can be modulated at audio
 * rate. ProcessBuffer prepares coefficients and ramps, dithers the states, then for each sample
 * derives the pole, calls process_prodigy_asym and mixes the taps that call leaves in the voice.
 * The ladder, the DC and 65 Hz averages, the phase term and the random seed all carry over between
 * blocks.
 */
#include "VFilterMoogProdigy.h"

namespace VDSP {

using namespace ModelledFilter;

V_IMPLEMENT_CLASS(VFilterMoogProdigy, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterMoogProdigy::ConvertMode, VConvertEnum, "VFilterMoogProdigy::ConvertMode")

VFilterMoogProdigy::ConvertMode* VFilterMoogProdigy::ConvertMode::s_ConvertMode = nullptr;

VFilterMoogProdigy::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    for (const char* name : sc_modeNames24) AppendItem(name);
}

VFilterMoogProdigy::ConvertMode::~ConvertMode() = default;

VFilterMoogProdigy::ConvertMode* VFilterMoogProdigy::ConvertMode::GetConvertor()
{
    return MakeClassWideConvertor(s_ConvertMode);
}

void VFilterMoogProdigy::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.5f, 2.0f, sc_amp.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 3, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.2f, sc_double.get(), nullptr, false));
    AddPort(kOutDrive, MakeRef<VDSPPortControlIn>("OutDrive", 1.0f, 0.5f, 2.0f, sc_amp.get(), nullptr, false));
    AddPort(kPM, MakeRef<VDSPPortControlIn>("PM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFM, MakeRef<VDSPPortControlIn>("FM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

// The random generator is left alone, so the dither sequence continues across a reset.
void VFilterMoogProdigy::Voice::Reset() noexcept
{
    for (float& c : m_c) c = 0.0f;
    m_k = m_kdc = m_k65 = m_dIn = m_dOut = m_lp = m_u = m_T0 = m_qPrev = 0.0f;
    for (int j = 0; j < 4; ++j) m_s[j] = m_y[j] = 0.0f;
    m_w = m_gIn = m_gOut = Ramp();
}

void VFilterMoogProdigy::Voice::set_mode_prodigy(float* c, int index) noexcept
{
    SetModeRow(c, sc_modeTable24, kModes24, index);
}

void VFilterMoogProdigy::Voice::process_prodigy_asym(float x, float g, float kc) noexcept
{
    const float xi = x - m_dIn;
    m_dIn += m_kdc * xi;
    const float lpOld = m_lp;
    m_lp = lpOld + m_k65 * (m_s[3] - lpOld);
    // For slow signals lpOld approaches m_s[3] and the feedback is 0.5 * kc * m_s[3]; well above
    // 65 Hz lpOld is near zero and it doubles to kc * m_s[3]. Both values come from the previous
    // sample.
    m_u = xi - 0.5f * kc * (2.0f * m_s[3] - lpOld);
    // Keeps the old input tap before it is overwritten; the first stage blends 0.26 of it with
    // 0.74 of the new one.
    float feedOld = m_T0;
    m_T0 = VAnalog::Lookup(VAnalog::ms_otalim_tab, m_u + 0.02f);
    float feedNew = m_T0;
    for (int j = 0; j < 4; ++j)
    {
        const float old = m_y[j];
        m_s[j] += g * (0.74f * feedNew + 0.26f * feedOld - old);
        // The first three stages use the ladder curve and the last the OTA curve. The 0.02 bias
        // can leave a steady offset, which the output's DC removal takes out.
        m_y[j] = VAnalog::Lookup(j < 3 ? VAnalog::ms_mooglim_tab : VAnalog::ms_otalim_tab, m_s[j] + 0.02f);
        feedNew = m_y[j];
        feedOld = old;
    }
}

void VFilterMoogProdigy::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    if (!info || !in || !out) return;
    const int n = info->overBlockLength;
    if (n <= 0) return;
    m_kdc = 1.0f - std::exp(-6.2831855f * 10.0f * info->invOverSampleRate);
    m_k65 = 1.0f - std::exp(-6.2831855f * 65.0f * info->invOverSampleRate);
    set_mode_prodigy(m_c, ModeIndex(*GetControlInPtr(kMode), kModes24));
    // Stepped per block, not ramped: Res 0.5 gives 2.04 and the port's maximum of 1.2 gives 4.896.
    m_k = Clamp(4.08f * *GetControlInPtr(kRes), 0.0f, 32.0f);

    // Dither in place of the alternating offset.
    std::uint32_t x = m_random.m_seed;
    for (float* state : {&m_s[0], &m_s[1], &m_s[2], &m_s[3], &m_dIn, &m_lp, &m_dOut}) *state += 1e-8f * NoiseStep(x);
    // Storing the seed lets the next block continue the sequence; otherwise each block would add
    // the same seven values and they would accumulate.
    m_random.m_seed = x;

    const float drive = *GetControlInPtr(kDrive), outDrive = *GetControlInPtr(kOutDrive);
    const float dPlus = drive > 0.0f ? drive : 0.0f, oPlus = outDrive > 0.0f ? outDrive : 0.0f;
    const float invN = info->invOverBlockLength;
    const float wTarget = info->tuning * std::exp2(*GetControlInPtr(kPitch)) * info->invOverSampleRate;
    m_gIn.Start(2.0f * dPlus * dPlus * dPlus, invN);
    m_gOut.Start(0.5f * oPlus * oPlus * oPlus, invN);
    // Pole limits the cutoff to 0.25 only after modulation, so a target between 0.25 and 0.5
    // sounds like 0.25 until modulation pulls it lower.
    m_w.Start(wTarget < 0.5f ? wTarget : 0.5f, invN);

    const Modulation mod(*GetControlInPtr(kPM), *GetControlInPtr(kFM));
    // A null pointer doubles as the switch for skipping modulation. PM 0.5 gives dp = 1.571 and FM
    // 0.5 gives df = 9.87.
    const float* modIn = mod.Active() ? GetAudioInPtr(1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float gIn = m_gIn.Advance(), gOut = m_gOut.Advance();
        float w = m_w.Advance();
        if (modIn) w = mod.Apply(w, modIn[i], m_qPrev);
        // A cutoff modulated below zero is held at zero by Pole, which makes E and the integrator
        // gain zero, so the stages hold their values.
        const float E = 1.0f - Pole(w);
        process_prodigy_asym(gIn * in[i], IntegratorGain(E), m_k * Compensation(E));
        // Must follow process_prodigy_asym, so that the input tap and all four stage outputs
        // belong to this sample.
        const float mix = m_c[0] * m_T0 + m_c[1] * m_y[0] + m_c[2] * m_y[1] + m_c[3] * m_y[2] + m_c[4] * m_y[3];
        const float v = VAnalog::Lookup(VAnalog::ms_otalim_tab, gOut * mix + 0.02f);
        out[i] = v - m_dOut;
        m_dOut += m_kdc * (v - m_dOut);
    }
    // Ending exactly on the targets keeps rounding from carrying into the next block's step.
    m_gIn.Finish();
    m_gOut.Finish();
    m_w.Finish();
}

} // namespace VDSP
