/*
 * Shapes one mono block by soft-clipping the input, running it through a resonant ladder and
 * saturating the mixed taps. ProcessBuffer sets the block's constants and ramps, then for each
 * sample computes the cutoff, calls process_tb303 and mixes the taps it leaves in the voice. The
 * ladder, both DC trackers and the ramps persist between blocks, so output depends on the blocks
 * before it until Reset.
 */
#include "VFilterTB303.h"

namespace VDSP {

using namespace ModelledFilter;

V_IMPLEMENT_CLASS(VFilterTB303, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterTB303::ConvertMode, VConvertEnum, "VFilterTB303::ConvertMode")

VFilterTB303::ConvertMode* VFilterTB303::ConvertMode::s_ConvertMode = nullptr;

VFilterTB303::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    for (const char* name : sc_modeNames24) AppendItem(name);
}

VFilterTB303::ConvertMode::~ConvertMode() = default;

VFilterTB303::ConvertMode* VFilterTB303::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

void VFilterTB303::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.0f, 3.0f, sc_amp.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 3, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.2f, sc_double.get(), nullptr, false));
    AddPort(kOutDrive, MakeRef<VDSPPortControlIn>("OutDrive", 1.0f, 0.0f, 3.0f, sc_amp.get(), nullptr, false));
    AddPort(kPM, MakeRef<VDSPPortControlIn>("PM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFM, MakeRef<VDSPPortControlIn>("FM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

void VFilterTB303::Voice::Reset() noexcept
{
    for (float& c : m_c) c = 0.0f;
    m_k = m_dIn = m_dOut = m_kdc = m_T0 = m_qPrev = 0.0f;
    m_ladder.Clear();
    m_w = Ramp();
    m_gIn = Ramp();
    m_gOut = Ramp();
}

void VFilterTB303::Voice::set_mode(float* c, int index) noexcept { SetModeRow(c, sc_modeTable24, kModes24, index); }

// The feedback reads y[3] before Step replaces it, so it lags by one sample. m_T0 keeps the
// limited ladder input as the extra tap that the caller's Mix needs, so Mix must come after this
// call.
void VFilterTB303::Voice::process_tb303(float x, float g, float k) noexcept
{
    const float u = (x - m_dIn) - VAnalog::Lookup(VAnalog::ms_otalim1_tab, k * m_ladder.y[3]);
    m_dIn += m_kdc * (x - m_dIn);
    m_T0 = VAnalog::Lookup(VAnalog::ms_otalim1_tab, u);
    m_ladder.Step(u, g);
}

void VFilterTB303::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    if (!info || !in || !out) return;
    const int n = info->overBlockLength;
    if (n <= 0) return;
    // One-pole coefficient for a 10 Hz corner, about 0.0013 at a rate of 48000; both the input and
    // the output DC trackers use it.
    m_kdc = 1.0f - std::exp(-6.2831855f * 10.0f * info->invOverSampleRate);
    const float drive = *GetControlInPtr(kDrive), outDrive = *GetControlInPtr(kOutDrive);
    const float dPlus = drive > 0.0f ? drive : 0.0f, oPlus = outDrive > 0.0f ? outDrive : 0.0f;
    const Modulation mod(*GetControlInPtr(kPM), *GetControlInPtr(kFM));
    set_mode(m_c, ModeIndex(*GetControlInPtr(kMode), kModes24));
    m_k = Clamp(4.02f * *GetControlInPtr(kRes), 0.0f, 32.0f);

    m_ladder.Offset(m_antiDenormal);
    m_dIn -= m_antiDenormal;
    m_dOut -= m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;

    const float invN = info->invOverBlockLength;
    const float f = info->tuning * std::exp2(*GetControlInPtr(kPitch));
    const float wTarget = f * info->invOverSampleRate;
    // The cubes spread the controls over a wide range: Drive 1 gives 2 and 3 gives 54, while
    // OutDrive 1 gives 0.5 and 3 gives 13.5. Negative settings were already turned into 0, which
    // silences the path.
    m_gIn.Start(2.0f * dPlus * dPlus * dPlus, invN);
    m_gOut.Start(0.5f * oPlus * oPlus * oPlus, invN);
    // The target stops at half the sample rate; modulation is applied later, per sample, and is
    // not covered by this limit.
    m_w.Start(wTarget < 0.5f ? wTarget : 0.5f, invN);

    const float* modIn = mod.Active() ? GetAudioInPtr(1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float gIn = m_gIn.Advance(), gOut = m_gOut.Advance();
        float w = m_w.Advance();
        if (modIn) w = mod.Apply(w, modIn[i], m_qPrev);
        const float g = IntegratorGain(1.0f - Pole(w));
        float x = Clamp(gIn * in[i], -2.0f, 2.0f);
        // Odd-symmetric soft clip that depends on the clamp before it. An input of 1 gives 0.8125
        // and 2 gives 1, where the slope is zero and meets the clamp smoothly; past 2 the
        // polynomial would rise again.
        x = x * (1.0f - 0.25f * x * x + 0.0625f * std::fabs(x) * x * x);
        process_tb303(x, g, m_k);
        const float v = VAnalog::Lookup(VAnalog::ms_otalim_tab, gOut * m_ladder.Mix(m_c, m_T0));
        // DC is removed after the saturator, because limiting a lopsided wave creates a new
        // offset.
        out[i] = v - m_dOut;
        m_dOut += m_kdc * (v - m_dOut);
    }
    m_gIn.Finish();
    m_gOut.Finish();
    m_w.Finish();
}

} // namespace VDSP
