/*
 * Filters stereo audio with a cutoff that follows the level of the input or of a side input. For
 * each block ProcessBuffer reads the controls, then Envelope fills m_modulation with one octave
 * offset per sample, then Filter consumes that buffer while ramping gains, mix and pitch to their
 * new targets. Both channels share one envelope but keep separate integrators. PrepareStream must
 * run before audio, since it sizes the modulation buffer that limits the block length and sets the
 * DC blocker coefficients.
 */
#include "VFilterAutoS.h"

#include "DSPUtility.h"
#include "SideInput.h"
#include "SongInfo.h"
#include "VAnalog.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VFilterAutoS, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterAutoS::ConvertMode, VConvertEnum, "VFilterAutoS::ConvertMode")

VFilterAutoS::ConvertMode* VFilterAutoS::ConvertMode::s_ConvertMode = nullptr;

VFilterAutoS::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The order must match the Mode enum, because ProcessBuffer rounds the port value straight to
    // a mode number: item 3 is Peak.
    for (const char* name : {"Low", "Band", "High", "Peak", "Notch"}) AppendItem(name);
}

VFilterAutoS::ConvertMode::~ConvertMode() = default;

VFilterAutoS::ConvertMode* VFilterAutoS::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

VFilterAutoS::~VFilterAutoS() = default;

void VFilterAutoS::InitializePorts()
{
    auto add = [this](int index, const char* name, const char* value, const char* lo, const char* hi,
                      VDSPPortConvert* convert) {
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, lo, hi, convert, nullptr, false));
    };
    add(kDrive, "Drive", "0db", "-oodb", "30db", sc_amp.get());
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0.0f, 0.0f, 4.0f, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -6.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.2f, sc_double.get(), nullptr, false));
    add(kOutDrive, "OutDrive", "0db", "0db", "30db", sc_amp.get());
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kIn, MakeRef<VDSPPortControlIn>("In", 1.0f, 0.0f, 1.0f, sc_switch.get(), nullptr, false));
    add(kExtSidechain, "ExtSidechain", "Off", "Off", "On", sc_switch.get());
    add(kAttack, "Attack", "1ms", "0.1ms", "1s", sc_time_log.get());
    add(kRelease, "Release", "0.1s", "1ms", "10s", sc_time_log.get());
    add(kEnvDepth, "EnvDepth", "50%", "-100%", "100%", sc_percentage.get());
    add(kFMDepth, "FMDepth", "0%", "0%", "100%", sc_percentage.get());
    // Control outputs are numbered apart from control inputs, so this does not collide with
    // kDrive.
    AddPort(0, MakeRef<VDSPPortControlOut>("EnvOut", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("SideIn1", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("SideIn2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

namespace {

// An odd curve with slope 1 at zero that flattens as it rises. At 6.6666665 its slope reaches zero
// and its value is 3.3333, so clamping the argument there leaves no corner. Past that point the
// polynomial would climb again, so callers must clamp first.
inline float Poly(float a) noexcept { return ((std::fabs(a) * 0.0016875f - 0.0225f) * a * a + 1.0f) * a; }

} // namespace

float VFilterAutoS::Saturate(float v) noexcept { return Poly(std::min(std::max(v, -6.6666665f), 6.6666665f)); }

// Each diode obeys 0.0475 * ln(i + 5.9e-9) + 0.90004486 + 820 * (iL + iR) = u. The constant
// cancels the logarithm at i = 0, so zero current means zero diode voltage. The 820 term is common
// to both, so current in one diode holds the other back.
void VFilterAutoS::SolveDiodes(float uL, float uR, float& iL, float& iR) noexcept
{
    if (uL <= 0.0f && uR <= 0.0f)
    {
        iL = iR = 0.0f;
        return;
    }
    // Starting from the previous sample's currents keeps the guess close, which is what makes
    // three steps enough to work with.
    float a = std::max(iL, 0.0f), b = std::max(iR, 0.0f);
    for (int step = 0; step < 3; ++step)
    {
        // Both updates use the sum from the previous step, so the result does not favour either
        // channel.
        const float sum = 820.0f * (a + b);
        const float fa = 0.0475f * std::log(a + 5.9e-9f) + 0.90004486f + sum - uL;
        const float fb = 0.0475f * std::log(b + 5.9e-9f) + 0.90004486f + sum - uR;
        // The derivative covers only the diode's own current. The floor at zero keeps the argument
        // of the next logarithm positive.
        const float na = std::max(0.0f, a - fa / (0.0475f / (a + 5.9e-9f) + 820.0f));
        const float nb = std::max(0.0f, b - fb / (0.0475f / (b + 5.9e-9f) + 820.0f));
        // Settled means a change below 0.1 percent in both. A diode resting at zero does not pass
        // the strict test, so the loop then runs all three steps.
        const bool settled = std::fabs(na - a) < 0.001f * na && std::fabs(nb - b) < 0.001f * nb;
        a = na;
        b = nb;
        if (step < 2 && settled) break;
    }
    iL = a;
    iR = b;
}

void VFilterAutoS::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    // Allocated here so that the audio thread need not; ProcessBuffer cuts its block to this size.
    m_modulation.assign(static_cast<size_t>(std::max(info->maxBlockLength, 1)), 0.0f);
    const float r = info->overSampleRate > 0.0f ? info->overSampleRate : 44100.0f;
    // One-pole trackers at 2.4 Hz for the detector and 10 Hz for the output (2 * pi * 2.4 and 2 *
    // pi * 10). Subtracting what they track removes DC.
    m_detCoeff = 1.0f - std::exp(-15.079646f / r);
    m_outCoeff = 1.0f - std::exp(-62.831856f / r);
    *GetControlOutPtr(0) = -4.0f;
}

void VFilterAutoS::Voice::Reset() noexcept
{
    std::fill(m_modulation.begin(), m_modulation.end(), 0.0f);
    m_current[0] = m_current[1] = 1e-12f;
    // Gains start from zero, so the first block after a reset fades in.
    m_inGain = m_outGain = 0.0f;
    m_wet = 1.0f;
    m_pitch = 1.0f;
    for (int c = 0; c < 2; ++c)
    {
        m_low[c] = 1e-8f;
        m_band[c] = m_high[c] = 0.0f;
        m_detDC[c] = m_outDC[c] = 0.0f;
    }
    m_capacitor = m_envelope = 0.0f;
}

float VFilterAutoS::Voice::Envelope(const float* detL, const float* detR, int n, float depth, float tr, float ta,
                                    float invRate) noexcept
{
    // A release of 0.1 s maps to 180 kOhm. In parallel with 3.3 MOhm that is about 170.7 kOhm, and
    // with 0.47 uF the capacitor decays with a time constant near 80 ms.
    const float rRel = (tr / 0.1f) * 180000.0f;
    const float leak = 1.0f / rRel + 1.0f / 3300000.0f;
    const float dtOverC = invRate / 4.7e-7f;
    // An attack of 1 ms gives 8200 * 4.7e-7, a time constant of about 3.9 ms.
    const float attack = 1.0f - std::exp(-invRate / ((ta / 0.001f) * 8200.0f * 4.7e-7f));
    const float cDet = m_detCoeff;
    float zL = m_detDC[0], zR = m_detDC[1], iL = m_current[0], iR = m_current[1];
    float V = m_capacitor, E = m_envelope, meter = 0.0f;
    float* M = m_modulation.data();
    for (int i = 0; i < n; ++i)
    {
        float xL = detL[i] - zL;
        zL += xL * cDet;
        float xR = detR[i] - zR;
        zR += xR * cDet;
        // Depth acts twice: here it drives the rectifier, where the absolute value drops its sign,
        // and below it scales the offset, where a negative depth turns the sweep around.
        xL *= depth;
        xR *= depth;
        // The source is the rectified input, held to 3.3333 at most, less the capacitor voltage. A
        // diode therefore conducts only while its input exceeds the stored charge.
        const float uL = Poly(std::min(std::fabs(2.0f * xL), 6.6666665f)) - V;
        const float uR = Poly(std::min(std::fabs(2.0f * xR), 6.6666665f)) - V;
        SolveDiodes(uL, uR, iL, iR);
        // Both currents charge the one capacitor while the leak drains it.
        V += ((iL + iR) - V * leak) * dtOverC;
        E += (V - E) * attack;
        // An envelope of 1 gives no offset, 0 gives -depth and 3 gives +depth. At EnvDepth 50%
        // depth is 5, so silence pulls the cutoff down five octaves.
        const float m = (std::log2(E + 1.0f) - 1.0f) * depth;
        M[i] = m;
        // Keeps the offset of largest magnitude in the block, with its sign, for "EnvOut".
        if (std::fabs(m) > std::fabs(meter)) meter = m;
    }
    m_detDC[0] = zL;
    m_detDC[1] = zR;
    m_current[0] = iL;
    m_current[1] = iR;
    m_capacitor = V;
    m_envelope = E;
    return meter;
}

// The mode is a template argument, so the choice of output costs nothing per sample.
template <int kMode>
void VFilterAutoS::Voice::Filter(const float* inL, const float* inR, const float* detL, float* outL, float* outR,
                                 int n, const Block& b) noexcept
{
    const float* T = VTrig::ms_sin_tab + 1024;
    const float* M = m_modulation.data();
    const float cOut = m_outCoeff;
    float gIn = m_inGain, gOut = m_outGain, wet = m_wet, pitch = m_pitch;
    float L[2] = {m_low[0], m_low[1]}, B[2] = {m_band[0], m_band[1]}, H[2] = {m_high[0], m_high[1]};
    float s[2] = {m_outDC[0], m_outDC[1]};
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    for (int i = 0; i < n; ++i)
    {
        // Stepping before use makes the last sample of the block reach the target.
        gIn += b.dIn;
        gOut += b.dOut;
        wet += b.dWet;
        pitch += b.dPitch;
        const float f = std::exp2(std::min(std::max(pitch + M[i], -10.0f), 10.0f)) * b.tune;
        // The left detector signal modulates both channels. The factor can go negative, which the
        // clamp below turns into a cutoff of zero.
        float w = b.halfInvRate * f * (1.0f + b.fm * detL[i]);
        // The upper limit also bounds the table index: 2048 * 0.24 = 491.52, so k0 + 1 is at most
        // 492.
        w = std::min(std::max(w, 0.0f), 0.24f);
        const float k = 2048.0f * w;
        const int k0 = static_cast<int>(k); // w >= 0, so truncation is the floor
        const float g = 4.0f * (T[k0] + (T[k0 + 1] - T[k0]) * (k - static_cast<float>(k0)));
        // Trims the integrator gain and the damping as the cutoff rises: with d = 1 and g = 0.3, c
        // is 0.015.
        const float c = b.d * g * g * (1.0f / 6.0f);
        const float gc = g - c, dc = b.d - c;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = in[ch][i];
            // The order matters: low takes the old band, high takes the new low and the old band,
            // and band takes the new high.
            L[ch] += gc * Saturate(B[ch]);
            // The last two terms add only the table's departure from a straight line, on top of
            // the linear damping.
            H[ch] = x * gIn - L[ch] - dc * B[ch] - B[ch] + VAnalog::Lookup(VAnalog::ms_diodelim_tab, B[ch]);
            B[ch] += gc * Saturate(H[ch]);
            float y;
            if constexpr (kMode == kLow)
                y = Saturate(L[ch]);
            else if constexpr (kMode == kBand)
                y = Saturate(B[ch]);
            else if constexpr (kMode == kHigh)
                y = Saturate(H[ch]);
            else if constexpr (kMode == kPeak)
                y = Saturate(L[ch] - H[ch]);
            else
                y = Saturate(H[ch] + L[ch]);
            const float z = y * gOut - s[ch];
            s[ch] += cOut * z;
            out[ch][i] = (1.0f - wet) * x + z * wet;
        }
    }
    // Land exactly on the targets whatever the rounding of the steps.
    m_inGain = b.tIn;
    m_outGain = b.tOut;
    m_wet = b.tWet;
    m_pitch = b.tPitch;
    for (int ch = 0; ch < 2; ++ch)
    {
        m_low[ch] = L[ch];
        m_band[ch] = B[ch];
        m_high[ch] = H[ch];
        m_outDC[ch] = s[ch];
    }
}

void VFilterAutoS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    // Caps the block at the modulation buffer, which Envelope writes without a bounds check of its
    // own.
    const int n = std::min(info->overBlockLength, static_cast<int>(m_modulation.size()));

    const float drive = *GetControlInPtr(kDrive);
    const int mode = static_cast<int>(std::nearbyint(std::min(std::max(*GetControlInPtr(kMode), 0.0f), 4.0f)));
    const float pitch = *GetControlInPtr(kPitch);
    const float res = *GetControlInPtr(kRes);
    const float outDrive = *GetControlInPtr(kOutDrive);
    const float wetMix = *GetControlInPtr(kWetMix);
    const bool on = *GetControlInPtr(kIn) >= 0.5f;
    const float* detL = inL;
    const float* detR = inR;
    if (*GetControlInPtr(kExtSidechain) >= 0.5f)
    {
        const float* sideL = GetAudioInPtr(2);
        const float* sideR = GetAudioInPtr(3);
        // Each side falls back to its main input separately, so a mono side input still drives one
        // detector.
        if (IsSideInputConnected(sideL, info)) detL = sideL;
        if (IsSideInputConnected(sideR, info)) detR = sideR;
    }

    // A tiny offset that changes sign from block to block keeps decaying states out of the
    // denormal range without building up. m_high needs none, since it is recomputed before it is
    // read.
    for (int c = 0; c < 2; ++c)
    {
        m_low[c] -= m_antiDenormal;
        m_band[c] -= m_antiDenormal;
        m_outDC[c] -= m_antiDenormal;
        // The detector's blockers decay on silence like the others.
        m_detDC[c] -= m_antiDenormal;
    }
    m_envelope -= m_antiDenormal;
    m_capacitor -= m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;

    // Bypass copies the input and leaves the smoothed gains where they were; the next active block
    // ramps from there.
    if (!on)
    {
        if (n > 0 && outL != inL) std::copy(inL, inL + n, outL);
        if (n > 0 && outR != inR) std::copy(inR, inR + n, outR);
        *GetControlOutPtr(0) = 0.0f;
        return;
    }
    // An empty block must stop here, since the ramp steps divide by n.
    if (n < 1) return;

    const float invRate = info->invOverSampleRate;
    const float depth = 10.0f * *GetControlInPtr(kEnvDepth);
    // Must run before Filter, which needs the modulation and may overwrite the input when the
    // buffers are shared.
    const float meter = Envelope(detL, detR, n, depth, std::exp2(*GetControlInPtr(kRelease) - 1.0f),
                                 std::exp2(*GetControlInPtr(kAttack) - 1.0f), invRate);

    Block b;
    const float fmDepth = std::max(*GetControlInPtr(kFMDepth), 0.0f);
    // Squaring gives finer control at small settings: 50% gives 1.25 and 100% gives 5.
    b.fm = 5.0f * fmDepth * fmDepth;
    // Damping falls as resonance rises: 0.5 gives about 0.59, 1 gives 0, and 1.2 gives about
    // -0.19, where the loop feeds itself.
    b.d = 2.0f - 2.0f * std::sqrt(std::max(res, 0.0f));
    b.tune = info->tuning;
    b.halfInvRate = 0.5f * invRate;
    // The factors 1/0.3 and 0.3 cancel for small signals, so the filter runs hotter inside without
    // a change in overall level.
    b.tIn = drive * drive * drive / 0.3f;
    b.tOut = outDrive * outDrive * outDrive * 0.3f;
    b.tWet = std::min(std::max(wetMix, 0.0f), 1.0f);
    b.tPitch = pitch;
    const float invN = 1.0f / static_cast<float>(n);
    b.dIn = (b.tIn - m_inGain) * invN;
    b.dOut = (b.tOut - m_outGain) * invN;
    b.dWet = (b.tWet - m_wet) * invN;
    b.dPitch = (b.tPitch - m_pitch) * invN;

    switch (mode)
    {
    case kLow: Filter<kLow>(inL, inR, detL, outL, outR, n, b); break;
    case kBand: Filter<kBand>(inL, inR, detL, outL, outR, n, b); break;
    case kHigh: Filter<kHigh>(inL, inR, detL, outL, outR, n, b); break;
    case kPeak: Filter<kPeak>(inL, inR, detL, outL, outR, n, b); break;
    default: Filter<kNotch>(inL, inR, detL, outL, outR, n, b); break;
    }
    *GetControlOutPtr(0) = meter;
}

} // namespace VDSP
