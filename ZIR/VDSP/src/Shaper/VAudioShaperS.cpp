/*
 * Splits each channel into a band and its exact remainder, bends only the band, and blends the two
 * again. ProcessBuffer reads the ports once per block, turns them into gains and filter
 * coefficients, and picks one instance of Run, so the per-sample loop holds no choice of curve.
 * Run glides the gains from the voice's stored values to the new targets and writes both the gains
 * and the filter states back for the next block. The coefficients do not glide; they change at the
 * block boundary.
 */
#include "VAudioShaperS.h"

#include "MultiModeDistortion.h"
#include "VAnalog.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VAudioShaperS, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VAudioShaperS::ConvertMode, VConvertEnum, "VAudioShaperS::ConvertMode")

VAudioShaperS::ConvertMode* VAudioShaperS::ConvertMode::s_convertor = nullptr;

VAudioShaperS::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The order must match the Curve enum, because the item's index is the port value: "OpAmp" is
    // item 2 and kOpAmp is 2.
    for (const char* name : {"Diode", "Ota", "OpAmp", "HalfRect"}) AppendItem(name);
}
VAudioShaperS::ConvertMode::~ConvertMode() = default;
VAudioShaperS::ConvertMode* VAudioShaperS::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_convertor); }

void VAudioShaperS::InitializePorts()
{
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0.0f, 0.0f, 3.0f, ConvertMode::GetConvertor(), nullptr, false));
    // The amplitude ports carry the cube root of a gain, which ProcessBuffer cubes again.
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", "0db", "0db", "50db", sc_amp.get(), nullptr, false));
    AddPort(kLPFreq, MakeRef<VDSPPortControlIn>("LPFreq", "18KHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kHPFreq, MakeRef<VDSPPortControlIn>("HPFreq", "20Hz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kDirty, MakeRef<VDSPPortControlIn>("Dirty", "0db", "-oodb", "0db", sc_amp.get(), nullptr, false));
    AddPort(kClean, MakeRef<VDSPPortControlIn>("Clean", "0db", "-oodb", "0db", sc_amp.get(), nullptr, false));
    AddPort(kTone, MakeRef<VDSPPortControlIn>("Tone", "18KHz", "20Hz", "18KHz", sc_frequency_log.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    // Control inputs, audio inputs and audio outputs are numbered separately, so index 0 is used
    // once in each group.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

// Run passes a template constant as the curve, so the compiler can drop the switch from the inner
// loop. Any value outside the first three falls to the half-rectifying clip.
float VAudioShaperS::Shape(int curve, float u) noexcept
{
    switch (curve)
    {
    case kDiode: return VAnalog::Lookup(VAnalog::ms_diodelim_tab, u);
    case kOta: return VAnalog::Lookup(VAnalog::ms_otalim1_tab, u);
    case kOpAmp: return MultiModeDistortion::HardLimit(u, 19.0f, 19.0f);
    default: return MultiModeDistortion::HardLimit(u, 1.0f, 19.0f);
    }
}

void VAudioShaperS::Voice::Reset() noexcept
{
    // With the drive at 0 the first block after a reset brings the shaped band up from nothing.
    m_drive = 0.0f;
    m_dirty = m_clean = m_wet = 1.0f;
    m_channel[0] = m_channel[1] = Channel{};
}

namespace {

// A NaN fails the first comparison and comes out as lo, so a bad control value cannot reach the
// filters.
inline float HeldTo(float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

// The one-pole coefficient of a corner stored as log2(hertz) - 1.
inline float Corner(float v, float invRate) noexcept
{
    // The limits are 20 Hz and 18 kHz: log2(20) - 1 = 3.321928. A corner of 1000 Hz at a rate of
    // 48000 gives a coefficient of about 0.123.
    const float hz = exp2f(HeldTo(v, 3.321928f, 13.13571f) + 1.0f);
    return 1.0f - std::exp(-6.2831855f * hz * invRate);
}

inline float Cube(float v) noexcept
{
    const float c = v * v * v;
    return c > 0.0f ? c : 0.0f;
}

template <int kCurve>
void Run(VAudioShaperS::Voice& v, const float* const in[2], float* const out[2], int n, float k, float cLP, float cHP,
         float cT, float k2, float drive, float dirty, float clean, float wet) noexcept
{
    // Locals throughout: the compiler cannot keep members in registers
    // across stores to the output buffers.
    const float dDrive = (drive - v.m_drive) * k, dDirty = (dirty - v.m_dirty) * k;
    // With k as one over the block length, a wet mix going from 1 to 0 over 64 samples falls by
    // 1/64 per sample.
    const float dClean = (clean - v.m_clean) * k, dWet = (wet - v.m_wet) * k;
    float gDrive = v.m_drive, gDirty = v.m_dirty, gClean = v.m_clean, gWet = v.m_wet;
    const float passLP = 1.0f - cLP, passHP = 1.0f - cHP;
    float g = v.m_antiDenormal;
    VAudioShaperS::Voice::Channel c[2] = {v.m_channel[0], v.m_channel[1]};
    const float* inL = in[0];
    const float* inR = in[1];
    float* outL = out[0];
    float* outR = out[1];
    const auto step = [&](VAudioShaperS::Voice::Channel& s, float x) noexcept {
        const float lp = s.m_lp + cLP * (x - s.m_lp);
        const float b = lp - s.m_hs;
        const float hs = s.m_hs + cHP * b;
        // b was taken against the old tracker; scaling it by 1 - cHP gives lp - hs with the new
        // one, the true high-passed band.
        const float w = VAudioShaperS::Shape(kCurve, b * passHP * gDrive);
        s.m_tn = s.m_tn + cT * (w - s.m_tn);
        // This equals x - lp + hs with the new states, so r plus the undriven band is exactly x.
        // It needs the old m_lp, which is why the states are stored only further down.
        const float r = (x - s.m_lp) * passLP + hs;
        const float m = gClean * r + gDirty * s.m_tn;
        // The tracker's previous value is subtracted before it moves on. Only the wet path passes
        // here; the dry x keeps its DC.
        const float d = m - s.m_dc;
        s.m_dc = s.m_dc + k2 * d;
        s.m_lp = lp;
        s.m_hs = hs;
        return (1.0f - gWet) * x + gWet * d;
    };
    for (int i = 0; i < n; ++i)
    {
        // Every sample, so long silences never reach subnormals.
        for (auto& s : c)
        {
            // The sign turns with every sample, so the offsets nearly cancel in the states and do
            // not pile up as DC.
            s.m_lp -= g;
            s.m_hs -= g;
            s.m_tn -= g;
            s.m_dc -= g;
        }
        g = -g;
        gDrive += dDrive;
        gDirty += dDirty;
        gClean += dClean;
        gWet += dWet;
        // Both inputs are read before either output is written, so processing in place works even
        // with the channels crossed.
        const float xL = inL[i], xR = inR[i];
        const float yL = step(c[0], xL);
        const float yR = step(c[1], xR);
        outL[i] = yL;
        outR[i] = yR;
    }
    v.m_antiDenormal = g;
    v.m_channel[0] = c[0];
    v.m_channel[1] = c[1];
    // Land exactly on the targets, so a wet mix of 0 gives the input bit for bit.
    v.m_drive = drive;
    v.m_dirty = dirty;
    v.m_clean = clean;
    v.m_wet = wet;
}

} // namespace

void VAudioShaperS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* in[2] = {GetAudioInPtr(0), GetAudioInPtr(1)};
    float* out[2] = {GetAudioOutPtr(0), GetAudioOutPtr(1)};
    // On this early return the gains and filter states also stay as they were.
    if (!info || !in[0] || !in[1] || !out[0] || !out[1] || info->overBlockLength <= 0) return;
    const int n = info->overBlockLength;
    const float k = info->invOverBlockLength;
    const float invRate = info->invOverSampleRate;

    const float k2 = 1.0f - std::exp(-12.566371f * invRate);
    // Held to 0..3 before rounding, so the cast is always in range; 1.7 selects curve 2.
    const int curve = static_cast<int>(std::nearbyint(HeldTo(*GetControlInPtr(kMode), 0.0f, 3.0f)));
    const float cLP = Corner(*GetControlInPtr(kLPFreq), invRate);
    const float cHP = Corner(*GetControlInPtr(kHPFreq), invRate);
    const float cT = Corner(*GetControlInPtr(kTone), invRate);
    // 6.8129206 cubed is about 316.2, which is 50 dB; the lower limit of 1 is 0 dB.
    const float drive = Cube(HeldTo(*GetControlInPtr(kDrive), 1.0f, 6.8129206f));
    const float dirty = Cube(HeldTo(*GetControlInPtr(kDirty), 0.0f, 1.0f));
    const float clean = Cube(HeldTo(*GetControlInPtr(kClean), 0.0f, 1.0f));
    const float wet = HeldTo(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    switch (curve)
    {
    case kDiode: Run<kDiode>(*this, in, out, n, k, cLP, cHP, cT, k2, drive, dirty, clean, wet); break;
    case kOta: Run<kOta>(*this, in, out, n, k, cLP, cHP, cT, k2, drive, dirty, clean, wet); break;
    case kOpAmp: Run<kOpAmp>(*this, in, out, n, k, cLP, cHP, cT, k2, drive, dirty, clean, wet); break;
    default: Run<kHalfRect>(*this, in, out, n, k, cLP, cHP, cT, k2, drive, dirty, clean, wet); break;
    }
}

} // namespace VDSP
