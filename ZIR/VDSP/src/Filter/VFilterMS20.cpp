/*
 * Runs a mono block through two nonlinear integrators in a feedback loop, reading its controls
 * once per block. ProcessBuffer turns the port values into loop constants and ramp targets, picks
 * the Run instantiation for the mode, then closes the ramps. Run keeps the integrators, the last
 * feedback value and the output's DC estimate in the voice, so consecutive blocks join up.
 */
#include "VFilterMS20.h"

namespace VDSP {

using namespace ModelledFilter;

V_IMPLEMENT_CLASS(VFilterMS20, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterMS20::ConvertMode, VConvertEnum, "VFilterMS20::ConvertMode")

VFilterMS20::ConvertMode* VFilterMS20::ConvertMode::s_ConvertMode = nullptr;

VFilterMS20::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The order must match enum Mode, because the port value is rounded to that index: 2.4 selects
    // B2.
    for (const char* name : {"L2", "H2", "B2", "N2"}) AppendItem(name);
}

VFilterMS20::ConvertMode::~ConvertMode() = default;

VFilterMS20::ConvertMode* VFilterMS20::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

void VFilterMS20::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.5f, 2.0f, sc_amp.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.2f, sc_double.get(), nullptr, false));
    AddPort(kOutDrive, MakeRef<VDSPPortControlIn>("OutDrive", 1.0f, 0.5f, 2.0f, sc_amp.get(), nullptr, false));
    AddPort(kPM, MakeRef<VDSPPortControlIn>("PM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFM, MakeRef<VDSPPortControlIn>("FM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    // Control inputs, audio inputs and audio outputs are numbered separately, so this 0 clashes
    // with neither kDrive nor "Out".
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

void VFilterMS20::Voice::Reset() noexcept
{
    m_u = m_v = m_fbPrev = m_d = m_e = m_oneMinusE = m_kdc = m_dOut = 0.0f;
    // The ramps restart from zero, so the first block after a reset fades in both gains and the
    // cutoff.
    m_g = m_gIn = m_gOut = Ramp();
}

template <bool A1, bool A2, bool A3> void VFilterMS20::Voice::Run(const float* in, float* out, int n) noexcept
{
    const float d = m_d, e = m_e, oneMinusE = m_oneMinusE, kdc = m_kdc;
    float u = m_u, v = m_v, fbPrev = m_fbPrev, dOut = m_dOut;
    for (int i = 0; i < n; ++i)
    {
        const float gIn = m_gIn.Advance(), gOut = m_gOut.Advance(), g = m_g.Advance();
        const float x = gIn * in[i];
        const float fb = VAnalog::Lookup(VAnalog::ms_diodelim_tab, v);
        // Blends current and previous feedback: Res 0.5 gives d = 1.414 and e = 0.354, so about
        // 35% is current. From d = 4 upwards only the current value counts.
        const float fm = d * (e * fb + oneMinusE * fbPrev);
        fbPrev = fb;
        u += g * VAnalog::Lookup(VAnalog::ms_tanhlim_tab, (A1 ? x : 0.0f) - fm - u);
        // Order matters: u is already this sample's value, while fb still comes from the old v.
        v += g * VAnalog::Lookup(VAnalog::ms_tanhlim_tab, u + d * fb - (A2 ? x : 0.0f) - v);
        const float o = VAnalog::Lookup(VAnalog::ms_otalim_tab, gOut * (fb + (A3 ? x : 0.0f)));
        out[i] = o - dOut;
        dOut += kdc * (o - dOut);
    }
    m_u = u, m_v = v, m_fbPrev = fbPrev, m_dOut = dOut;
}

void VFilterMS20::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    if (!info || !in || !out) return;
    const int n = info->overBlockLength;
    if (n <= 0) return;
    m_kdc = 1.0f - std::exp(-6.2831855f * 10.0f * info->invOverSampleRate);
    const int mode = ModeIndex(*GetControlInPtr(kMode), kModeCount);
    const float w = info->tuning * std::exp2(*GetControlInPtr(kPitch)) * info->invOverSampleRate;
    // For w = 0.01, B is 0.0609 and the integrator gain about 0.0628, close to 2 pi w.
    const float B = 1.0f - std::exp(-6.2831855f * Clamp(w, 0.0f, 1.0f));
    const float res = *GetControlInPtr(kRes);
    const float d = 2.0f * std::sqrt(res > 0.0f ? res : 0.0f);
    m_d = d < 16.0f ? d : 16.0f;
    m_e = m_d * 0.25f < 1.0f ? m_d * 0.25f : 1.0f;
    m_oneMinusE = 1.0f - m_e;

    // The sign flips every block, so the offsets cancel over two blocks instead of building up in
    // the states.
    m_u -= m_antiDenormal;
    m_v -= m_antiDenormal;
    m_dOut -= m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;

    const float drive = *GetControlInPtr(kDrive), outDrive = *GetControlInPtr(kOutDrive);
    const float dPlus = drive > 0.0f ? drive : 0.0f, oPlus = outDrive > 0.0f ? outDrive : 0.0f;
    const float invN = info->invOverBlockLength;
    // Cubic laws: Drive 1 gives 0.5 and Drive 2 gives 4, while OutDrive 1 gives 2, so both at 1
    // multiply to unity.
    m_gIn.Start(0.5f * dPlus * dPlus * dPlus, invN);
    m_gOut.Start(2.0f * oPlus * oPlus * oPlus, invN);
    m_g.Start(IntegratorGainMS20(B), invN);

    switch (mode)
    {
        case kL2:
            Run<true, false, false>(in, out, n);
            break;
        case kH2:
            Run<false, true, true>(in, out, n);
            break;
        case kB2:
            Run<true, true, false>(in, out, n);
            break;
        // ModeIndex limits the mode to 0..3, so only kN2 arrives here.
        default:
            Run<true, true, true>(in, out, n);
            break;
    }
    // Snaps each ramp to its target, dropping the rounding error of n additions before the next
    // block starts from it.
    m_gIn.Finish();
    m_gOut.Finish();
    m_g.Finish();
}

} // namespace VDSP
