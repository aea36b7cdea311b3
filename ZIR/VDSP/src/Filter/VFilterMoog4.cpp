/*
 * Filters a mono block through a four-stage ladder with resonance fed back from the last stage.
 * ProcessBuffer converts the controls once per block, ramps resonance, cutoff and both gains
 * across it, and for each sample removes DC, closes the loop, steps the ladder, mixes the taps and
 * saturates the result. The ladder, the previous input tap and two DC estimates persist in the
 * voice between blocks.
 */
#include "VFilterMoog4.h"

#include "VAmpS.h"

namespace VDSP {

using namespace ModelledFilter;

V_IMPLEMENT_CLASS(VFilterMoog4, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterMoog4::ConvertMode, VConvertEnum, "VFilterMoog4::ConvertMode")

VFilterMoog4::ConvertMode* VFilterMoog4::ConvertMode::s_ConvertMode = nullptr;

VFilterMoog4::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    for (const char* name : sc_modeNames22) AppendItem(name);
}

VFilterMoog4::ConvertMode::~ConvertMode() = default;

VFilterMoog4::ConvertMode* VFilterMoog4::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

// Drive, OutDrive and Freq hold logarithmic values, which ProcessBuffer turns back into linear
// ones with AmpLogGain and exp2.
void VFilterMoog4::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", "-6dB", "-oodB", "24dB", sc_amp_log.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 1, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", "40Hz", "40Hz", "16kHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.2f, sc_double.get(), nullptr, false));
    AddPort(kOutDrive,
            MakeRef<VDSPPortControlIn>("OutDrive", "-6dB", "-oodB", "24dB", sc_amp_log.get(), nullptr, false));
    AddPort(kPM, MakeRef<VDSPPortControlIn>("PM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFM, MakeRef<VDSPPortControlIn>("FM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

void VFilterMoog4::Voice::Reset() noexcept
{
    for (float& c : m_c) c = 0.0f;
    m_kdc = m_dIn = m_dOut = m_T0 = 0.0f;
    m_k = m_H = m_gIn = m_gOut = Ramp();
    m_ladder.Clear();
}

void VFilterMoog4::Voice::SetModeMoog4(float* c, int index) noexcept { SetModeRow(c, sc_modeTable22, kModes22, index); }

void VFilterMoog4::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    if (!info || !in || !out) return;
    const int n = info->overBlockLength;
    if (n <= 0) return;
    m_kdc = info->smoothingCoeff[2];
    const float drive = AmpLogGain(*GetControlInPtr(kDrive)), outDrive = AmpLogGain(*GetControlInPtr(kOutDrive));
    // The mixing row is replaced at once at the block's start; unlike the gains, it is not ramped.
    SetModeMoog4(m_c, ModeIndex(*GetControlInPtr(kMode), kModes22));
    // The port value is one octave below log2 of the frequency: 9 gives 1024 Hz.
    const float f = std::exp2(*GetControlInPtr(kFreq) + 1.0f);
    const float p = Pole(Clamp(f * info->invOverSampleRate, 0.0f, 1.0f));

    m_ladder.Offset(m_antiDenormal);
    m_dIn -= m_antiDenormal;
    m_dOut -= m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;

    const float invN = info->invOverBlockLength;
    // Res 0.5 gives kt = 2.01, so the input gain below becomes 3.01 times the drive.
    const float kt = Clamp(4.02f * *GetControlInPtr(kRes), 0.0f, 32.0f);
    m_k.Start(kt, invN);
    m_H.Start(1.0f - p, invN);
    m_gIn.Start((kt + 1.0f) * drive, invN);
    m_gOut.Start(outDrive, invN);

    for (int i = 0; i < n; ++i)
    {
        const float k = m_k.Advance(), H = m_H.Advance(), gIn = m_gIn.Advance(), gOut = m_gOut.Advance();
        // The ramp runs on H, and the polynomial is evaluated per sample. Pole stops at a quarter
        // of the rate, so H stays below about 0.792 and this gain below about 0.945.
        const float O = IntegratorGain(H);
        const float x = gIn * in[i] - m_dIn;
        m_dIn += m_kdc * x;
        // Saved before the next line overwrites it, since StepLinear needs the previous tap as the
        // first stage's old feed.
        const float uPrev = m_T0;
        // y[3] is still the previous sample's output, which gives the loop its one-sample delay.
        // Compensation falls from about 1.00 at H = 0 to 0.82 at the highest cutoff.
        m_T0 = VAnalog::Lookup(VAnalog::ms_otalim_tab, x - Compensation(H) * k * m_ladder.y[3]);
        m_ladder.StepLinear(m_T0, uPrev, O);
        const float v = VAnalog::Lookup(VAnalog::ms_otalim_tab, gOut * m_ladder.Mix(m_c, m_T0));
        // m_dOut is a slow average of v; subtracting it before updating it removes DC from the
        // output.
        out[i] = v - m_dOut;
        m_dOut += m_kdc * (v - m_dOut);
    }
    m_k.Finish();
    m_H.Finish();
    m_gIn.Finish();
    m_gOut.Finish();
}

} // namespace VDSP
