/*
 * Runs stereo audio through four equaliser sections in series, lowest band first, and mixes the
 * result with the dry signal. DesignBand turns raw port values into section coefficients and
 * serves two paths: Voice::UpdateCoeffs, which ProcessBuffer calls before it touches audio, and
 * CurveBands, which designs from the current port values for the editor. The two paths share no
 * filter state, so drawing a curve leaves the audio sections alone. kFirstPort ties band order to
 * port order, four controls to a band, and both paths index through it.
 */
#include "VEQSSLESeriesS.h"

#include "FloatingPointRounding.h"
#include "SongInfo.h"
#include "VConvertSSL.h"
#include "VSSLEqCommon.h"

#include <cmath>
#include <cstring>

namespace VDSP {

V_IMPLEMENT_CLASS(VEQSSLESeriesS, VDSPNode)

VEQSSLESeriesS::~VEQSSLESeriesS() = default;

VConvertSSLDecibel* VEQSSLESeriesS::GetDecibelConvertor()
{
    static VConvertSSLDecibel* s_decibel = nullptr;
    return MakeClassWideConvertor(s_decibel);
}

VConvertSSLQ* VEQSSLESeriesS::GetQConvertor()
{
    static VConvertSSLQ* s_q = nullptr;
    return MakeClassWideConvertor(s_q);
}

void VEQSSLESeriesS::InitializePorts()
{
    VDSPPortConvert* dB = GetDecibelConvertor();
    VDSPPortConvert* q = GetQConvertor();
    // Default and limits are passed as text in the units of the converter that goes with them.
    auto text = [this](int index, const char* name, const char* value, const char* min, const char* max,
                       VDSPPortConvert* convert) {
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, min, max, convert, nullptr, false));
    };
    VDSPPortConvert* sw = sc_switch.get();
    VDSPPortConvert* hz = sc_frequency_log.get();
    text(kLFBell, "LF-Bell", "Off", "Off", "On", sw);
    text(kLFFreq, "LF-Freq", "200hz", "40hz", "600hz", hz);
    text(kLFGain, "LF-Gain", "0dB", "-16.5dB", "16.5dB", dB);
    text(kLFIn, "LF-In", "Off", "Off", "On", sw);
    // The limits run downwards because DesignBand reads Q as exp(-value): Q 2.5 is about -0.92 and
    // Q 0.5 about 0.69, so the port value itself still rises from minimum to maximum.
    text(kLMFQ, "LMF-Q", "1.0", "2.5", "0.5", q);
    text(kLMFFreq, "LMF-Freq", "0.8khz", "0.02khz", "8khz", hz);
    text(kLMFGain, "LMF-Gain", "0dB", "-20dB", "20dB", dB);
    text(kLMFIn, "LMF-In", "Off", "Off", "On", sw);
    text(kHMFQ, "HMF-Q", "1.0", "2.5", "0.5", q);
    text(kHMFFreq, "HMF-Freq", "2.5khz", "0.6khz", "14khz", hz);
    text(kHMFGain, "HMF-Gain", "0dB", "-20dB", "20dB", dB);
    text(kHMFIn, "HMF-In", "Off", "Off", "On", sw);
    text(kHFBell, "HF-Bell", "Off", "Off", "On", sw);
    text(kHFFreq, "HF-Freq", "4khz", "0.6khz", "14khz", hz);
    text(kHFGain, "HF-Gain", "0dB", "-20dB", "20dB", dB);
    text(kHFIn, "HF-In", "Off", "Off", "On", sw);
    text(kSidechain, "Sidechain", "Off", "Off", "On", sw);
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    // Control inputs, audio inputs and audio outputs are numbered separately, so index 0 recurs
    // here.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(2, MakeRef<VDSPPortAudioIn>("SideChain In1", false));
    AddPort(3, MakeRef<VDSPPortAudioIn>("SideChain In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

namespace {

// The first control input of each band: bell or Q, frequency, gain, in.
constexpr int kFirstPort[VEQSSLESeriesS::kBandCount] = {0, 4, 8, 12};

// Written so that a NaN counts as moved even against itself; a band with a NaN control is
// redesigned on each block.
inline bool Moved(float a, float b) noexcept { return !(a == b); }

} // namespace

void VEQSSLESeriesS::DesignBand(int band, const float* const* c, double fs, double b[3], double a[3]) noexcept
{
    const int p = kFirstPort[band];
    // The port holds log2(Hz) - 1, so a value of 8 gives 2^9 = 512 Hz.
    const double f = std::exp2(static_cast<double>(*c[p + 1]) + 1.0);
    const double gain = static_cast<float>(VConvertSSLDecibel::DecibelsOf(*c[p + 2]));
    switch (band)
    {
    case kLF:
        // In the outer bands the first control is a switch, read as on from 0.5 upwards. In the
        // mid bands the same slot holds Q.
        if (*c[p] >= 0.5f)
            VSSLEqCommon::SSLlowbell(f, gain, fs, b, a);
        else
            VSSLEqCommon::SSLlowshelf(f, gain, fs, b, a);
        break;
    case kHF:
        if (*c[p] >= 0.5f)
            VSSLEqCommon::SSLhighbell(f, gain, fs, b, a);
        else
            VSSLEqCommon::SSLhighshelf(f, gain, fs, b, a);
        break;
    default: VSSLEqCommon::SSLpeak(f, std::exp(-static_cast<double>(*c[p])), gain, fs, b, a); break;
    }
}

void VEQSSLESeriesS::Voice::Reset() noexcept
{
    // The remembered values below are zeros, which a real control could equal; the flag makes the
    // next UpdateCoeffs design all four bands regardless.
    m_force = true;
    for (int i = 0; i < kBandCount; ++i)
    {
        m_band[i].Clear();
        m_remembered[i] = Remembered{};
        m_in[i] = false;
    }
}

void VEQSSLESeriesS::Voice::UpdateCoeffs(SongInfo* info) noexcept
{
    // CurveBands takes the same rounding scope, so the audio and the drawn curve design under like
    // conditions.
    const ScopedRoundingToNearest nearest;
    const double fs = info->overSampleRate;
    const float* c[kWetMix + 1];
    for (int p = 0; p <= kWetMix; ++p) c[p] = GetControlInPtr(p);
    for (int band = 0; band < kBandCount; ++band)
    {
        const int p = kFirstPort[band];
        const bool outer = band == kLF || band == kHF;
        Remembered now;
        now.frequency = *c[p + 1];
        now.gain = *c[p + 2];
        // The field a band does not use keeps its default: q stays 0 in outer bands and bell stays
        // false in mid bands, so the bell comparison below cannot trigger for a mid band.
        if (outer)
            now.bell = *c[p] >= 0.5f;
        else
            now.q = *c[p];
        // Read on each block, apart from the redesign test. A band that is switched out still
        // follows its controls, so switching it in needs no new design.
        m_in[band] = *c[p + 3] >= 0.5f;
        Remembered& was = m_remembered[band];
        // The sample rate is not among the compared values, so after a change of rate the bands
        // need m_force, which Reset sets.
        const bool changed = m_force || now.bell != was.bell || Moved(now.frequency, was.frequency) ||
                             Moved(now.gain, was.gain) || (!outer && Moved(now.q, was.q));
        if (!changed) continue;
        was = now;
        double b[3], a[3];
        DesignBand(band, c, fs, b, a);
        m_band[band].SetCoefficients(b, a);
        ++m_designCount;
    }
    // Cleared only after the loop, so that one forced pass covers all the bands.
    m_force = false;
}

void VEQSSLESeriesS::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    // Must come first: it sets the m_in flags that choose between the copy and the filter loop
    // below.
    UpdateCoeffs(info);
    const bool sidechain = *GetControlInPtr(kSidechain) >= 0.5f;
    const float* main0 = GetAudioInPtr(0);
    const float* main1 = GetAudioInPtr(1);
    float* out0 = GetAudioOutPtr(0);
    float* out1 = GetAudioOutPtr(1);
    const float* src0 = sidechain ? GetAudioInPtr(2) : main0;
    const float* src1 = sidechain ? GetAudioInPtr(3) : main1;
    if (!src0) src0 = main0;
    if (!src1) src1 = main1;
    // Mono processing connects the left input alone: the right follows it.
    if (!src1) src1 = src0;
    // In sidechain mode the node equalises its sidechain buffers in place.
    float* dst0 = sidechain ? const_cast<float*>(GetAudioInPtr(2)) : out0;
    float* dst1 = sidechain ? const_cast<float*>(GetAudioInPtr(3)) : out1;
    if (!dst0) dst0 = out0;
    if (!dst1) dst1 = out1;
    const int n = info->overBlockLength;
    if (!src0 || !src1 || !dst0 || !dst1 || n < 1) return;

    const float p = *GetControlInPtr(kWetMix);
    // Clamps to 0..1 without a branch: 0.3 gives (0.3 + 1 - 0.7) / 2 = 0.3, 1.5 gives 1 and -0.5
    // gives 0.
    const float wet = (std::fabs(p) + 1.0f - std::fabs(p - 1.0f)) * 0.5f;
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    // With no band in, the wet and dry signals are equal, so the mix is skipped and at most a copy
    // is needed.
    if (!m_in[kLF] && !m_in[kLMF] && !m_in[kHMF] && !m_in[kHF])
    {
        if (src0 != dst0)
        {
            std::memmove(dst0, src0, bytes);
            std::memmove(dst1, src1, bytes);
        }
    }
    else
    {
        // Band by band over short runs: the same arithmetic in the same
        // order as sample by sample, with each band's state in registers.
        const float dry = 1.0f - wet;
        constexpr int kRun = 64;
        float l[kRun], r[kRun];
        for (int at = 0; at < n; at += kRun)
        {
            // The last run may be short: 100 samples go as 64 and then 36.
            const int m = n - at < kRun ? n - at : kRun;
            // The bands work on these copies, which leaves the source intact for the dry part even
            // when source and destination are the same buffer.
            std::memcpy(l, src0 + at, static_cast<size_t>(m) * sizeof(float));
            std::memcpy(r, src1 + at, static_cast<size_t>(m) * sizeof(float));
            for (int band = 0; band < kBandCount; ++band)
                if (m_in[band]) m_band[band].ProcessStereo(l, r, m);
            for (int i = 0; i < m; ++i)
            {
                dst0[at + i] = src0[at + i] * dry + l[i] * wet;
                dst1[at + i] = src1[at + i] * dry + r[i] * wet;
            }
        }
    }
    // The equalised signal now sits in the sidechain buffers, so the main input is passed on to
    // the outputs unchanged.
    if (sidechain)
    {
        if (main0 && out0 && main0 != out0) std::memmove(out0, main0, bytes);
        // When both outputs share one buffer, the left copy stays; copying the right one too would
        // overwrite it.
        if (main1 && out1 && main1 != out1 && out1 != out0) std::memmove(out1, main1, bytes);
    }
}

// --- curves

double VEQSSLESeriesS::ConvertToUnitsFromVal01X(double x) const { return 20.0 * std::pow(10.0, 3.0 * x); }
double VEQSSLESeriesS::ConvertToUnitsFromVal01Y(double y) const { return 40.0 * y - 20.0; }
double VEQSSLESeriesS::ConvertToVal01FromUnitsX(double hertz) const { return std::log10(hertz / 20.0) / 3.0; }
double VEQSSLESeriesS::ConvertToVal01FromUnitsY(double decibels) const { return (decibels + 20.0) / 40.0; }

bool VEQSSLESeriesS::CurveRate(double& fs) const
{
    const SongInfo* info = GetSongInfo();
    // Written as a negated test so that a NaN rate fails too.
    if (!info || !GetVoice(0) || !(info->overSampleRate > 0.0f)) return false;
    fs = info->overSampleRate;
    return true;
}

namespace {

// The bands a curve draws, designed from the current port values.
struct CurveBands
{
    double b[VEQSSLESeriesS::kBandCount][3] = {};
    double a[VEQSSLESeriesS::kBandCount][3] = {};
    bool drawn[VEQSSLESeriesS::kBandCount] = {};

    // DesignBand takes pointers, so the port values are first copied into an array. The pointers
    // are needed only inside this constructor; what lasts is b, a and drawn.
    CurveBands(const VEQSSLESeriesS& node, const bool mask[], double fs)
    {
        const ScopedRoundingToNearest nearest;
        const float* c[VEQSSLESeriesS::kWetMix + 1];
        float values[VEQSSLESeriesS::kWetMix + 1];
        for (int p = 0; p <= VEQSSLESeriesS::kWetMix; ++p)
        {
            values[p] = node.GetControlIn(p)->GetValue();
            c[p] = &values[p];
        }
        for (int band = 0; band < VEQSSLESeriesS::kBandCount; ++band)
        {
            // A band needs both the caller's mask and its own In switch, the fourth of its
            // controls. Any other band leaves the product in Decibels untouched.
            drawn[band] = mask[band] && values[kFirstPort[band] + 3] >= 0.5f;
            if (drawn[band]) VEQSSLESeriesS::DesignBand(band, c, fs, b[band], a[band]);
        }
    }

    double Decibels(double f, double fs) const
    {
        // Uses e^(+jw) where the transfer function has e^(-jw). With real coefficients the two
        // responses are conjugates, so the magnitude is the same. The leading denominator
        // coefficient is taken as 1.
        const std::complex<double> z = std::polar(1.0, static_cast<double>(6.2831855f) * f / fs), z2 = z * z;
        std::complex<double> h = 1.0;
        for (int band = 0; band < VEQSSLESeriesS::kBandCount; ++band)
            if (drawn[band]) h *= (b[band][0] + b[band][1] * z + b[band][2] * z2) / (1.0 + a[band][1] * z + a[band][2] * z2);
        return 20.0 * std::log10(std::abs(h));
    }
};

} // namespace

// The caller sizes the vector, and its length sets the number of points. On false the vector is
// left as it was.
bool VEQSSLESeriesS::GetDisplayVisualisation_Core(const bool mask[kBandCount], std::vector<float>& curve) const
{
    double fs = 0.0;
    if (!CurveRate(fs)) return false;
    const CurveBands bands(*this, mask, fs);
    const double n = static_cast<double>(curve.size());
    for (size_t i = 0; i < curve.size(); ++i)
    {
        // Dividing by the count keeps the last point just short of 20 kHz: with 256 points x ends
        // at 255/256.
        const double f = ConvertToUnitsFromVal01X(static_cast<double>(i) / n);
        curve[i] = static_cast<float>(ConvertToVal01FromUnitsY(bands.Decibels(f, fs)));
    }
    return true;
}

// Row 0 receives x and row 1 the height, hence the demand for two rows; further rows are not
// written.
bool VEQSSLESeriesS::GetDisplayVisualisation_Core(const bool mask[kBandCount], VArray2<float>& out) const
{
    double fs = 0.0;
    if (!CurveRate(fs) || out.Rows() < 2) return false;
    const CurveBands bands(*this, mask, fs);
    const double n = out.Columns();
    for (int i = 0; i < out.Columns(); ++i)
    {
        const double x = i / n;
        out(0, i) = static_cast<float>(x);
        out(1, i) = static_cast<float>(ConvertToVal01FromUnitsY(bands.Decibels(ConvertToUnitsFromVal01X(x), fs)));
    }
    return true;
}

bool VEQSSLESeriesS::GetDisplayVisualisationPart(int band, std::vector<float>& curve) const
{
    bool mask[kBandCount] = {};
    // A band number out of range leaves the mask empty, which draws a flat line at 0.5 and still
    // returns true.
    if (band >= 0 && band < kBandCount) mask[band] = true;
    return GetDisplayVisualisation_Core(mask, curve);
}

bool VEQSSLESeriesS::GetDisplayVisualisation(VArray2<float>& out)
{
    const bool mask[kBandCount] = {true, true, true, true};
    return GetDisplayVisualisation_Core(mask, out);
}

} // namespace VDSP
