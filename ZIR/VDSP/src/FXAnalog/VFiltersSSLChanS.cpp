/*
 * Passes stereo audio through a switchable high-pass, then a switchable low-pass, and blends the
 * result with the dry input. ProcessBuffer refreshes coefficients through UpdateCoeffs, picks the
 * RunBlock variant that fits the two switches and stores the filter state back for the next block.
 * The high-pass is a one-pole stage feeding a state-variable loop, while the low-pass is a
 * VFilterEQCommon section. The editor curves are computed from port values with a section of their
 * own and do not touch the voice's state.
 */
#include "VFiltersSSLChanS.h"

#include "SongInfo.h"

#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VFiltersSSLChanS, VDSPNode)

namespace {

constexpr float kButterworthQ = 0.70710677f;

// Infinities land on the ends, but a NaN fails both comparisons and passes through.
inline double Limit01(double v) noexcept { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

} // namespace

VFiltersSSLChanS::~VFiltersSSLChanS() = default;

void VFiltersSSLChanS::InitializePorts()
{
    AddPort(kHPIn, MakeRef<VDSPPortControlIn>("HPIn", "Off", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(kHPFreq,
            MakeRef<VDSPPortControlIn>("HPFreq", "20hz", "20hz", "1Khz", sc_frequency_log.get(), nullptr, false));
    AddPort(kLPIn, MakeRef<VDSPPortControlIn>("LPIn", "Off", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(kLPFreq,
            MakeRef<VDSPPortControlIn>("LPFreq", "18Khz", "500hz", "18Khz", sc_frequency_log.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

double VFiltersSSLChanS::ConvertToUnitsFromVal01X(double x) const { return 20.0 * std::pow(10.0, 3.0 * x); }
double VFiltersSSLChanS::ConvertToUnitsFromVal01Y(double y) const { return 40.0 * y - 20.0; }
// Frequencies outside the plot stick to its edges: 10 Hz would give -0.1 and returns 0.
double VFiltersSSLChanS::ConvertToVal01FromUnitsX(double hertz) const { return Limit01(std::log10(hertz / 20.0) / 3.0); }
double VFiltersSSLChanS::ConvertToVal01FromUnitsY(double decibels) const
{
    // Holding the level first also catches the minus infinity that a response of zero produces.
    const double held = decibels < -20.0 ? -20.0 : (decibels > 20.0 ? 20.0 : decibels);
    return Limit01((held + 20.0) / 40.0);
}

// Takes the cutoff as a fraction of the sample rate: 1 kHz at 48 kHz is 0.0208 and gives about
// 0.131. The cap at 0.125 limits the result to about 0.765.
float VFiltersSSLChanS::StateVariableCoeff(float c) noexcept
{
    const float held = c < 0.125f ? c : 0.125f; // above an eighth of the rate the loop turns unstable
    return static_cast<float>(2.0 * std::sin(static_cast<double>(held * 3.1415927f)));
}

// The exact step of a one-pole low-pass at the same fraction c; 0.0208 gives about 0.123.
float VFiltersSSLChanS::OnePoleCoeff(float c) noexcept { return 1.0f - std::exp(-6.2831855f * c); }

void VFiltersSSLChanS::Voice::Reset() noexcept
{
    // The stored frequencies are reset to zero, which a port could also hold, so the flag is what
    // guarantees fresh coefficients.
    m_force = true;
    m_lpFreq = m_hpFreq = 0.0f;
    m_lpIn = m_hpIn = false;
    m_k1 = m_fs2 = 0.0f;
    for (HighPassState& h : m_hp) h = HighPassState();
    m_lowPass.Clear();
    m_displayHighPass.Clear();
}

void VFiltersSSLChanS::Voice::UpdateCoeffs(SongInfo* info) noexcept
{
    m_hpIn = *GetControlInPtr(kHPIn) >= 0.5f;
    const float hpFreq = *GetControlInPtr(kHPFreq);
    // Only the port value is compared, so a new sample rate reaches the coefficients through
    // m_force.
    if (m_force || hpFreq != m_hpFreq)
    {
        m_hpFreq = hpFreq;
        const float c = FrequencyOf(hpFreq) * info->invOverSampleRate;
        m_fs2 = StateVariableCoeff(c);
        m_k1 = OnePoleCoeff(c);
        m_displayHighPass.SetCoeffs(VFilterEQCommon::kHighPass, c, kButterworthQ, 0.0f);
    }
    m_lpIn = *GetControlInPtr(kLPIn) >= 0.5f;
    const float lpFreq = *GetControlInPtr(kLPFreq);
    // A forced pass cannot leave here, so both filters are designed before the flag is cleared.
    // Clearing it in the high-pass branch would leave the low-pass without its first design.
    if (!m_force && lpFreq == m_lpFreq) return;
    m_lpFreq = lpFreq;
    m_lowPass.SetCoeffs(VFilterEQCommon::kLowPass, FrequencyOf(lpFreq) * info->invOverSampleRate, kButterworthQ, 0.0f);
    m_force = false;
}

namespace {

struct Block
{
    const float* in[2];
    float* out[2];
    int n;
    float wet;
};

// One block with the switches fixed, so a filter switched out costs nothing.
template <bool kHighPass, bool kLowPass>
void RunBlock(const Block& b, VFiltersSSLChanS::Voice::HighPassState hp[2], float k1, float fs2,
              VFilterEQCommon& lowPass) noexcept
{
    const float dry = 1.0f - b.wet;
    for (int i = 0; i < b.n; ++i)
    {
        // Both inputs are read before either output is written, so the outputs may share the input
        // buffers.
        const float xL = b.in[0][i], xR = b.in[1][i];
        float y[2] = {xL, xR};
        if constexpr (kHighPass)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                VFiltersSSLChanS::Voice::HighPassState& h = hp[ch];
                // What the one-pole tracker has not yet followed is a first-order high-pass of the
                // input; it feeds the loop below.
                const float d = y[ch] - h.s;
                h.s = k1 * d + h.s;
                h.lp = h.lp + fs2 * h.bp;
                // The band state enters with weight 1, a Q of 1. Together with the one-pole stage
                // at the same corner this makes a third-order slope of about 18 dB per octave.
                const float high = d - h.lp - h.bp;
                h.bp = fs2 * high + h.bp;
                y[ch] = high;
            }
        }
        // Runs after the high-pass, on its output when both filters are in.
        if constexpr (kLowPass) lowPass.TickStereo(y[0], y[1]);
        b.out[0][i] = xL * dry + b.wet * y[0];
        b.out[1][i] = xR * dry + b.wet * y[1];
    }
}

} // namespace

void VFiltersSSLChanS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    UpdateCoeffs(info);
    // The offset flips sign with each block, so it keeps the states out of the denormal range on
    // silence without adding up to a drift.
    for (HighPassState& h : m_hp)
    {
        h.s -= m_offset;
        h.lp -= m_offset;
        h.bp -= m_offset;
    }
    m_offset = -m_offset;
    const int n = info->overBlockLength;
    if (n < 1) return;
    const float p = *GetControlInPtr(kWetMix);
    // The last member clamps the mix to 0..1 without a branch: 1.2 gives (1.2 + 1 - 0.2) / 2 = 1.
    const Block b{{GetAudioInPtr(0), GetAudioInPtr(1)},
                  {GetAudioOutPtr(0), GetAudioOutPtr(1)},
                  n,
                  (std::fabs(p) + 1.0f - std::fabs(p - 1.0f)) * 0.5f};
    // Local copies: the output stores could alias the members.
    HighPassState hp[2] = {m_hp[0], m_hp[1]};
    VFilterEQCommon lowPass = m_lowPass;
    if (m_hpIn && m_lpIn)
        RunBlock<true, true>(b, hp, m_k1, m_fs2, lowPass);
    else if (m_hpIn)
        RunBlock<true, false>(b, hp, m_k1, m_fs2, lowPass);
    else if (m_lpIn)
        RunBlock<false, true>(b, hp, m_k1, m_fs2, lowPass);
    else
        RunBlock<false, false>(b, hp, m_k1, m_fs2, lowPass);
    // Without this write-back each block would start from stale filter state.
    m_hp[0] = hp[0];
    m_hp[1] = hp[1];
    m_lowPass = lowPass;
}

// Part 0 is the low-pass and part 1 the high-pass. On false the curve is left untouched; the
// caller's vector length sets the number of points.
bool VFiltersSSLChanS::GetDisplayVisualisationPart(int part, std::vector<float>& curve) const
{
    if (part != 0 && part != 1) return false;
    const SongInfo* info = GetSongInfo();
    if (!info || !GetVoice(0) || !(info->overSampleRate > 0.0f)) return false;
    const float rate = info->overSampleRate;
    const bool in = GetControlIn(part == 0 ? kLPIn : kHPIn)->GetValue() >= 0.5f;
    VFilterEQCommon section;
    if (part == 0)
        section.SetCoeffs(VFilterEQCommon::kLowPass, FrequencyOf(GetControlIn(kLPFreq)->GetValue()) * info->invOverSampleRate,
                          kButterworthQ, 0.0f);
    else
        section.SetCoeffs(VFilterEQCommon::kHighPass,
                          FrequencyOf(GetControlIn(kHPFreq)->GetValue()) * info->invOverSampleRate, kButterworthQ, 0.0f);
    const double n = static_cast<double>(curve.size());
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // A filter that is switched out draws a flat line at 0 dB, which is 0.5 on the plot.
        if (!in)
        {
            curve[i] = static_cast<float>(ConvertToVal01FromUnitsY(0.0));
            continue;
        }
        const double f = ConvertToUnitsFromVal01X(static_cast<double>(i) / n);
        // Response takes the angle in radians per sample: 1 kHz at 48 kHz is about 0.131.
        const double w = static_cast<double>(6.2831855f) * f / rate;
        curve[i] = static_cast<float>(ConvertToVal01FromUnitsY(20.0 * std::log10(std::abs(section.Response(w)))));
    }
    return true;
}

} // namespace VDSP
