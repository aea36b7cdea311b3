/*
 * Mixes the dry stereo input with two or three modulated taps of one mono delay line. The node
 * owns the ports and the modulation tables; each voice owns its line, phases, filters and noise. A
 * block reads the controls, sets up the voicing if the mode has changed, fills the noise arrays
 * and then runs the sample loop, where phases give delays, delays give tap signals, and the taps
 * feed the outputs and, in some modes, the line again. The stream must be prepared first, or
 * blocks pass through dry.
 */
#include "VChorusOstra.h"

#include "ModulationPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VChorusOstra, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VChorusOstra::ConvertChorusMode, VConvertEnum, "VChorusOstra::ConvertChorusMode")

VChorusOstra::ConvertChorusMode* VChorusOstra::ConvertChorusMode::s_convertor = nullptr;

VChorusOstra::ConvertChorusMode::ConvertChorusMode(VClass* cls)
    : VConvertEnum(cls ? cls : ConvertChorusMode::TheClass())
{
    ClearItems();
    // The order must match the rows of kVoicings, which are picked by the mode number.
    for (const char* name : {"1975", "1977", "1981", "1984", "1985", "1986"}) AppendItem(name);
}
VChorusOstra::ConvertChorusMode::~ConvertChorusMode() = default;
VChorusOstra::ConvertChorusMode* VChorusOstra::ConvertChorusMode::GetConvertor()
{
    return MakeClassWideConvertor(s_convertor);
}

void VChorusOstra::InitializePorts()
{
    ConvertChorusMode* mode = ConvertChorusMode::GetConvertor();
    AddPort(kPower, MakeRef<VDSPPortControlIn>("Power", "On", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0, mode, nullptr, false));
    AddPort(kSpeed, MakeRef<VDSPPortControlIn>("Speed", "100%", "0%", "100%", sc_percentage.get(), nullptr, false));
    AddPort(kSpread, MakeRef<VDSPPortControlIn>("Spread", "0%", "0%", "100%", sc_percentage.get(), nullptr, false));
    AddPort(kBright, MakeRef<VDSPPortControlIn>("Bright", "On", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    // Audio ports count from 0 again: inputs, outputs and controls are numbered separately.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
    BuildChorusTables(m_tables);
}

namespace {

// One row of constants per mode. Times are in seconds and become samples in SetMode, so the table
// holds for any sample rate.
struct Voicing
{
    int taps;
    float smooth[3]; // corners in radians per second, negated
    float lp;
    // Zero means no second low-pass; mode 3 is the one row that sets it.
    float lp2;
    float base[3];
    // Scales the result of the mode's delay law. The rows near 10 belong to modes 2, 4 and 5,
    // whose laws yield values in the order of a millisecond or less.
    float depth[3];
    // Gain of the left plus right input into the line: 0.45 with both at 1 writes 0.9.
    float line;
    float feedback;
};

// 2 pi times 58.9, 23.4 and 23.9 Hz, negated for Pole.
constexpr float k589 = -370.07962f, k234 = -147.02654f, k239 = -150.16814f;

// Rows 0 and 1 differ only in feedback, and so do rows 4 and 5.
const Voicing kVoicings[VChorusOstra::kModes] = {
    {3, {k589, k234, k589}, -9424.778f, 0.0f, {0.00241f, 0.00479f, 0.00272f}, {0.00091f, 0.0005699997f, 0.0009900001f}, 0.45f, 0.0f},
    {3, {k589, k234, k589}, -9424.778f, 0.0f, {0.00241f, 0.00479f, 0.00272f}, {0.00091f, 0.0005699997f, 0.0009900001f}, 0.45f, 0.2f},
    {3, {k239, k239, k239}, -18849.557f, 0.0f, {0.00281f, 0.00279f, 0.00272f}, {10.001f, 10.0f, 10.002f}, 0.4f, 0.0f},
    {2, {k239, k239, 0.0f}, -31415.928f, -62203.535f, {0.00181954f, 0.00146959f, 0.0f}, {0.0036749f, 0.0036395302f, 0.0f}, 0.2885f, 0.0f},
    {3, {k589, k234, k589}, -9424.778f, 0.0f, {0.000281f, 0.000281f, 0.000281f}, {10.0f, 10.0f, 10.0f}, 0.4f, 0.15f},
    {3, {k589, k234, k589}, -9424.778f, 0.0f, {0.000281f, 0.000281f, 0.000281f}, {10.0f, 10.0f, 10.0f}, 0.4f, 0.3f},
};

// Rates in Hz at full Speed.
constexpr float kRates01[3] = {4.78f, 5.99f, 1.214f};
// Phase leads of the taps over tap 0, in cycles; the a arrays serve the slow oscillator, the b
// arrays the fast one. Entry 0 is not read.
constexpr float kOffsets2a[3] = {0.0f, 0.33333334f, 0.68333334f};
constexpr float kOffsets2b[3] = {0.0f, 0.33333334f, 0.69f};
constexpr float kOffsets4a[3] = {0.0f, 0.32333335f, 0.66f};
constexpr float kOffsets4b[3] = {0.0f, 0.33f, 0.65333337f};

// A NaN fails the first test and comes out as lo, so a NaN mode control selects mode 0.
inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }
// Into 0..1 for the small steps of a phase; cheaper than floorf without SSE4.1.
inline float Wrap(float x) noexcept
{
    // The cast truncates towards zero, so a negative remainder needs the added 1: 1.25 gives 0.25,
    // and -0.1 gives 0.9.
    x -= static_cast<float>(static_cast<int>(x));
    return x < 0.0f ? x + 1.0f : x;
}

// One-pole coefficient for a corner given as minus radians per second.
inline float Pole(float negOmega, float inv) noexcept { return 1.0f - std::exp(negOmega * inv); }

inline float Noise(std::uint32_t x) noexcept
{
    // The upper 23 bits become the mantissa of a float in 2..4, and subtracting 3 centres it: x =
    // 0 gives -1, x = 0x80000000 gives 0.
    const std::uint32_t bits = (x >> 9) | 0x40000000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 3.0f;
}

} // namespace

VChorusOstra::Voice::Voice()
{
    m_drift1Random.seed();
    m_drift2Random.seed();
    m_hissRandom.seed();
}

void VChorusOstra::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    // 15 ms at the highest rate, 661 samples at 44100 Hz, and at least 2.
    const float length = std::floor(std::max(0.015f * info->maxSampleRate, 2.0f));
    m_ready = m_line.SetSize(static_cast<std::uint32_t>(length));
    if (m_ready) m_line.Clear();
    // The noise arrays set the longest block that can be processed. A negative length is raised to
    // 0 first, since the cast would turn it into a huge size.
    const size_t n = static_cast<size_t>(std::max(info->maxBlockLength, 0));
    m_drift1.assign(n, 0.0f);
    m_drift2.assign(n, 0.0f);
    m_hiss.assign(n, 0.0f);
}

void VChorusOstra::Voice::Reset() noexcept
{
    // Mode -1 makes the next SetMode run in full, which also recomputes the coefficients for the
    // current sample rate.
    m_mode = -1;
    m_powered = false;
    m_writeIndex = 0;
    if (m_ready) m_line.Clear();
    std::fill(std::begin(m_phase), std::end(m_phase), 0.0f);
    for (float* s : {m_delay, m_dc, m_lp, m_lp2, m_band, m_low}) std::fill(s, s + kMaxTaps, 0.0f);
}

// Inlined into the sample loop: a call per tap and sample costs a seventh of it.
[[gnu::always_inline]] inline float VChorusOstra::Voice::Target(int t) const noexcept
{
    // m_mode must be 0..5 here; SetMode checks it before calling, and ProcessBuffer clamps it. The
    // result is in samples.
    const ChorusTable& table = GetNode()->m_tables[m_mode];
    switch (m_mode)
    {
    case 2:
    {
        // Two oscillators are summed and cubed, which bends the sweep. With both lookups at 0, b
        // cubed is 0.000437, so tap 1 sits at 2.79 + 4.37 = 7.16 ms.
        const float b = 0.050896354f * table.Lookup(m_phase[t]) + 0.0045833117f * table.Lookup(m_phase[3 + t]) +
                        0.075858004f;
        return m_base[t] + m_depth[t] * b * b * b;
    }
    case 4:
    case 5:
        return m_base[t] + m_depth[t] * (0.0004f * table.Lookup(m_phase[t]) + 0.00015f * table.Lookup(m_phase[3 + t]));
    default:
        return m_base[t] + m_depth[t] * table.Lookup(m_phase[t]);
    }
}

void VChorusOstra::Voice::SetMode(int mode, SongInfo* info) noexcept
{
    // The coefficients depend on the sample rate too, but a new rate alone does not get past this
    // test; Reset must come first.
    if (mode == m_mode) return;
    m_mode = mode;
    if (mode < 0 || mode >= kModes) return;
    const Voicing& v = kVoicings[mode];
    const float sr = info->overSampleRate, inv = info->invOverSampleRate;
    for (int t = 0; t < kMaxTaps; ++t)
    {
        m_smooth[t] = t < v.taps ? Pole(v.smooth[t], inv) : 0.0f;
        m_base[t] = v.base[t] * sr;
        m_depth[t] = v.depth[t] * sr;
    }
    m_dcCoeff = Pole(-30.159292f, inv);
    m_lpCoeff = Pole(v.lp, inv);
    m_lp2Coeff = v.lp2 != 0.0f ? Pole(v.lp2, inv) : 0.0f;
    // 9000 Hz as a fraction of the rate, held at 0.25 for rates below 36000 Hz.
    const float x = std::min(0.25f, 9000.0f * inv);
    const float s = 2.0f * Modulation::SineReading(x * 0.5f);
    // The correction grows with the square of s. For low cutoffs it fades, leaving m_q near the
    // square root of 2, which is Butterworth damping.
    const float e = s * 1.41421f * s / 6.0f;
    m_f = s - e;
    m_q = 1.41421f - e;
    // A new voicing starts at its target, without a glide.
    for (int t = 0; t < v.taps; ++t) m_delay[t] = Target(t);
}

// Sums four uniform draws for a roughly bell-shaped value, adds the optional signal e, then scales
// by h, so h = 0 silences both. The state is written back so that the next block continues the
// sequence.
void VChorusOstra::Voice::FillNoise(std::uint32_t& state, float* into, int n, float c, const float* e, float h) noexcept
{
    std::uint32_t x = state;
    for (int i = 0; i < n; ++i)
    {
        float g = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            x = x * 196314163u + 907633515u;
            g += Noise(x);
        }
        into[i] = Clamp((g * c + (e ? e[i] : 0.0f)) * h, -1.0f, 1.0f);
    }
    state = x;
}

void VChorusOstra::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const int len = info->overBlockLength;
    const float* inL = GetAudioInPtr(0);
    float* outL = GetAudioOutPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outR = GetAudioOutPtr(1);
    // Testing for a negative length first keeps the cast from wrapping.
    const bool fits = len >= 0 && static_cast<size_t>(len) <= m_hiss.size();
    if (*GetControlInPtr(kPower) < 0.5f || !m_ready || !fits)
    {
        // Clears the line once, on the first bypassed block, so old sound does not return when the
        // effect is switched on again.
        if (m_powered && m_ready) m_line.Clear();
        if (len > 0)
        {
            if (outL != inL) std::memmove(outL, inL, sizeof(float) * static_cast<size_t>(len));
            if (outR != inR) std::memmove(outR, inR, sizeof(float) * static_cast<size_t>(len));
        }
        m_powered = false;
        return;
    }
    m_powered = true;
    const int mode = static_cast<int>(std::lround(Clamp(*GetControlInPtr(kMode), 0.0f, 5.0f)));
    const float S = Clamp(*GetControlInPtr(kSpeed), 0.0f, 2.0f);
    const float bright = *GetControlInPtr(kBright) >= 0.5f ? 1.0f : 0.0f;
    const float spread = Clamp(*GetControlInPtr(kSpread), 0.0f, 1.0f);
    const float W = *GetControlInPtr(kWetMix);
    SetMode(mode, info);

    // Without a level array or a valid voice index h stays 0, which turns off both hiss and drift.
    float h = 0.0f;
    const float* levels = info->voiceValues[kVoiceLevelArray];
    const int index = GetVoiceIndex();
    if (levels && index >= 0 && index < info->maxVoiceCount) h = levels[index];
    const float c = 0.05f * info->rateScale;
    FillNoise(m_drift1Random.m_seed, m_drift1.data(), len, c, info->auxBuffer, h);
    FillNoise(m_drift2Random.m_seed, m_drift2.data(), len, c, info->auxBuffer, h);
    FillNoise(m_hissRandom.m_seed, m_hiss.data(), len, c, info->auxBuffer, h);

    Modulation::ApplyGuard(m_offset, m_delay[0], m_delay[1], m_delay[2], m_dc[0], m_dc[1], m_dc[2], m_lp[0], m_lp[1],
                           m_lp[2], m_lp2[0], m_lp2[1], m_lp2[2], m_band[0], m_band[1], m_band[2], m_low[0], m_low[1],
                           m_low[2]);

    const float k = 0.025f * info->rateRatio;
    // Each tap goes left with w and right with 1 - w. Spread 0 puts all taps at 0.5; Spread 1
    // sends the a tap fully right and the b tap fully left. As the two gains add up to 1, the
    // fed-back sum left + right does not depend on Spread.
    const float a = 0.5f - spread * 0.5f, b = 0.5f + spread * 0.5f;
    const float inv = info->invOverSampleRate;
    const Voicing& v = kVoicings[mode];
    const int taps = v.taps;
    float w[kMaxTaps];
    if (mode == 2 || mode >= 4)
        w[0] = a, w[1] = 0.5f, w[2] = b;
    else
        w[0] = a, w[1] = b, w[2] = 0.5f;
    float inc[3], inc2 = 0.0f;
    bool drift = mode <= 3;
    if (mode <= 1)
        for (int t = 0; t < 3; ++t) inc[t] = kRates01[t] * S * inv;
    else
    {
        const float r1 = mode == 2 ? 0.25f : mode == 3 ? 0.9547f : 0.6f;
        inc[0] = inc[1] = inc[2] = r1 * S * inv;
        inc2 = (mode == 2 ? 5.7f : 4.0f) * S * inv;
    }
    const float bk = 1.0f - bright;
    const int mask = static_cast<int>(m_line.Mask());
    float* line = m_line.Data();

    for (int n = 0; n < len; ++n)
    {
        // The index moves first and the cell is written at the end of the pass, so feedback
        // returns through the line on later samples.
        m_writeIndex = (m_writeIndex + 1) & mask;
        const float d1 = drift ? k * m_drift1[static_cast<size_t>(n)] : 0.0f;
        if (mode <= 1)
            for (int t = 0; t < 3; ++t) m_phase[t] = Wrap(m_phase[t] + inc[t] + d1);
        else if (mode == 3)
        {
            m_phase[0] = Wrap(m_phase[0] + inc[0] + d1);
            // The second tap runs half a cycle from the first, so their sweeps oppose each other.
            m_phase[1] = Wrap(m_phase[0] + 0.5f);
        }
        else
        {
            const float d2 = drift ? k * m_drift2[static_cast<size_t>(n)] : 0.0f;
            const float* oa = mode == 2 ? kOffsets2a : kOffsets4a;
            const float* ob = mode == 2 ? kOffsets2b : kOffsets4b;
            m_phase[0] = Wrap(m_phase[0] + inc[0] + d1);
            m_phase[3] = Wrap(m_phase[3] + inc2 + d2);
            for (int t = 1; t < 3; ++t)
            {
                // Derived from tap 0 on each sample, so rounding and drift cannot pull the taps
                // apart.
                m_phase[t] = Wrap(m_phase[0] + oa[t]);
                m_phase[3 + t] = Wrap(m_phase[3] + ob[t]);
            }
        }

        float left = 0.0f, right = 0.0f;
        const float wi = static_cast<float>(m_writeIndex);
        for (int t = 0; t < taps; ++t)
        {
            // Gliding towards the target smooths the jumps that noise in the phase would cause in
            // the read position.
            m_delay[t] += (Target(t) - m_delay[t]) * m_smooth[t];
            const float y = Modulation::FourPointRead(m_line, wi - m_delay[t]);
            const float x = y - m_dc[t];
            m_dc[t] += m_dcCoeff * x;
            m_lp[t] += (x - m_lp[t]) * m_lpCoeff;
            float l = m_lp[t];
            if (mode == 3)
            {
                m_lp2[t] += (l - m_lp2[t]) * m_lp2Coeff;
                l = m_lp2[t];
            }
            // Order matters: the low state takes the old band value, high uses the new low, and
            // the band is updated last.
            m_low[t] += m_f * m_band[t];
            const float high = (bk * l + bright * x) - m_low[t] - m_q * m_band[t];
            m_band[t] += m_f * high;
            left += w[t] * m_low[t];
            right += (1.0f - w[t]) * m_low[t];
        }
        // Both inputs are read before either output is written, so processing in place works.
        const float xL = inL[n], xR = inR[n];
        outL[n] = xL * (1.0f - W) + W * left;
        outR[n] = xR * (1.0f - W) + W * right;
        line[m_writeIndex] = 0.5f * m_hiss[static_cast<size_t>(n)] + v.line * (xL + xR) + v.feedback * (left + right);
    }
}

} // namespace VDSP
