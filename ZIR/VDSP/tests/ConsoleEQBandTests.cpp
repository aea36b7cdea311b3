// The console EQ's band designs and converters: responses from the
// coefficients and from settled sines against the analytic values computed
// here, the identity sections, the bandwidth rule, the clamps, and the gain
// and Q texts.

#include "EffectTestSupport.h"
#include "VConvertSSL.h"
#include "VEQSSLESeriesS.h"
#include "VFilterEQCommon.h"
#include "VSSLEqCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// 2 pi rounded to single precision and widened again. The exact comparison of a direct peqx call
// with SSLpeak further down needs this same value in w0.
constexpr double kTwoPiF = 6.2831854820251465;

// A second-order section, b over a, all zero until a design fills it. At DC z1 is 1, so the gain
// is sum(b) / sum(a); at fs / 2 z1 is -1 and the middle terms change sign.
struct Coeffs
{
    double b[3] = {}, a[3] = {};
    double MagnitudeAt(double f, double fs) const
    {
        const std::complex<double> z1 = std::polar(1.0, -kTwoPiF * f / fs), z2 = z1 * z1;
        return std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
    }
};

// The gain of a settled sine through a section on these coefficients.
double MeasuredGain(const Coeffs& c, double f, double fs)
{
    VFilterEQCommon section;
    section.SetCoefficients(c.b, c.a);
    const int n = static_cast<int>(fs / 2);
    const Signal in = Sine(n, f, fs, 0.25);
    Signal out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = section.Tick(in[i]);
    return SettledSineAmplitude(out, f, fs, n / 2) / 0.25;
}

// The Nyquist gain of the peaking design from its analogue prototype.
double ExpectedNyquistGain(double f, double Q, double gainDB, double fs, bool bell)
{
    // Bandwidth in octaves. The bell's is fixed at 0.57 and never reads Q, which is why the bell
    // cases can pass Q = 0 without dividing by zero.
    const double bw = bell ? 0.57 : 2 * std::asinh(1 / (2 * Q)) / std::log(2.0);
    const double G = std::pow(10.0, gainDB / 20), GB = std::pow(10.0, gainDB / 40), w0 = kTwoPiF * f, Dw = bw * w0;
    // GB is the square root of G, so the ratio reduces to 1 / G and c is Dw / GB. For a cut both
    // differences are negative and the ratio stays positive; a gain of 0 dB would give 0 / 0, so
    // no case uses it.
    const double c = Dw * std::sqrt((GB * GB - 1) / (G * G - GB * GB));
    const double W = 0.99 * w0, X = std::pow(W * W - w0 * w0, 2);
    // Squared gain of the prototype 1% below the centre. It serves as the edge gain of the narrow
    // band D = 0.02 * w.
    const double GBn2 = (X + W * W * G * G * c * c) / (X + W * W * c * c);
    const double w = w0 / fs, D = 0.02 * w, Fa = std::fabs(GBn2 - 1), F = std::fabs(G * G - GBn2);
    const double p = std::pow(w * w - M_PI * M_PI, 2), q = Fa * M_PI * M_PI * D * D / F;
    // When w nears pi, p goes to 0 and the gain tends to G; for a low centre p outweighs q and it
    // tends to 1. The peaking test relies on the second limit for centres under 2000 Hz.
    return std::sqrt((p + G * G * q) / (p + q));
}

double Db(double x) { return 20 * std::log10(x); }

} // namespace

TEST(ConsoleEQBands, PeakingAndBellResponsesMatchTheirAnalyticValues)
{
    const struct
    {
        bool bell;
        double f, Q, gain, fs;
    } cases[] = {{false, 1000, 1.0, 12, 44100},  {false, 200, 2.5, -15, 48000}, {false, 5000, 0.5, 8, 44100},
                 {false, 12000, 1.5, -20, 96000}, {true, 90, 0, 10, 44100},     {true, 6000, 0, -16.5, 48000},
                 {false, 14000, 0.7, 20, 44100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.bell ? "bell " : "peak ") << c.f << " Hz Q " << c.Q << " " << c.gain
                                          << " dB at " << c.fs);
        Coeffs k;
        double G1 = 0;
        const double G = std::pow(10.0, c.gain / 20), w0 = kTwoPiF * c.f;
        // The gain goes in twice, as G and as its square root: 12 dB gives 3.981 and 1.995. The
        // coefficients must then equal those of the band functions bit for bit.
        VSSLEqCommon::peqx(1, G, std::pow(10.0, c.gain / 40), w0,
                           (c.bell ? 0.57 : VSSLEqCommon::BandwidthOctaves(c.Q)) * w0, c.fs, k.b, k.a, G1);
        Coeffs viaBand;
        if (c.bell)
            VSSLEqCommon::SSLlowbell(c.f, c.gain, c.fs, viaBand.b, viaBand.a);
        else
            VSSLEqCommon::SSLpeak(c.f, c.Q, c.gain, c.fs, viaBand.b, viaBand.a);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(k.b[i], viaBand.b[i]); EXPECT_EQ(k.a[i], viaBand.a[i]);
        }
        EXPECT_EQ(k.a[0], 1.0);

        EXPECT_NEAR(G1, ExpectedNyquistGain(c.f, c.Q, c.gain, c.fs, c.bell), 1e-9 * G1);
        EXPECT_NEAR(Db(k.MagnitudeAt(0, c.fs)), 0.0, 0.05);
        EXPECT_NEAR(Db(k.MagnitudeAt(c.f, c.fs)), c.gain, 0.05);
        EXPECT_NEAR(Db(k.MagnitudeAt(c.fs / 2, c.fs)), Db(G1), 0.05);
        EXPECT_NEAR(Db(MeasuredGain(k, c.f, c.fs)), c.gain, 0.05);
        if (c.f >= 1000)
        {
            EXPECT_NEAR(Db(MeasuredGain(k, 20, c.fs)), 0.0, 0.05);
        }
        if (c.f < 2000)
        {
            EXPECT_NEAR(G1, 1.0, 1e-2);
        }
    }
    Coeffs low, high;
    VSSLEqCommon::SSLlowbell(700, 6, 44100, low.b, low.a);
    VSSLEqCommon::SSLhighbell(700, 6, 44100, high.b, high.a);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(low.b[i], high.b[i]); EXPECT_EQ(low.a[i], high.a[i]);
    }
}

TEST(ConsoleEQBands, ShelvesMatchTheirFormulasAtDCCornerAndFarEnd)
{
    const struct
    {
        bool high;
        double f, gain, fs;
    } cases[] = {{false, 90.13, 12, 44100}, {false, 300, -16.5, 48000}, {true, 6369.9, 9, 44100},
                 {true, 1500, -20, 96000}, {false, 600, 4, 22050}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.high ? "high " : "low ") << c.f << " Hz " << c.gain << " dB");
        Coeffs k;
        (c.high ? VSSLEqCommon::SSLhighshelf : VSSLEqCommon::SSLlowshelf)(c.f, c.gain, c.fs, k.b, k.a);
        // A low shelf has its full gain at DC and none at Nyquist, a high shelf the reverse; the
        // corner has half the decibels in both.
        const double near = c.high ? 0.0 : c.gain, far = c.high ? c.gain : 0.0;
        EXPECT_NEAR(Db(k.MagnitudeAt(0, c.fs)), near, 1e-9);
        EXPECT_NEAR(Db(k.MagnitudeAt(c.f, c.fs)), c.gain / 2, 1e-9); // A at the corner
        EXPECT_NEAR(Db(k.MagnitudeAt(c.fs / 2, c.fs)), far, 1e-9);
        EXPECT_NEAR(Db(MeasuredGain(k, c.f, c.fs)), c.gain / 2, 0.05);
        EXPECT_NEAR(Db(MeasuredGain(k, 3 * c.f, c.fs)), Db(k.MagnitudeAt(3 * c.f, c.fs)), 0.05);
    }
}

TEST(ConsoleEQBands, ZeroAndTinyGainsGiveTheIdentitySection)
{
    // Around 0 dB the peaking formula tends to 0 / 0, so gains this small must return an exact
    // pass-through instead of being designed.
    for (const double gain : {0.0, 1e-9, -1e-9})
    {
        SCOPED_TRACE(gain);
        Coeffs peak, bell;
        VSSLEqCommon::SSLpeak(800, 1.0, gain, 44100, peak.b, peak.a);
        VSSLEqCommon::SSLhighbell(4000, gain, 44100, bell.b, bell.a);
        for (const Coeffs* k : {&peak, &bell})
        {
            EXPECT_EQ(k->b[0], 1.0); EXPECT_EQ(k->b[1], 0.0); EXPECT_EQ(k->b[2], 0.0);
            EXPECT_EQ(k->a[0], 1.0); EXPECT_EQ(k->a[1], 0.0); EXPECT_EQ(k->a[2], 0.0);
        }
    }
    double G1 = -1;
    Coeffs k;
    VSSLEqCommon::peqx(1, 1, 1, 1000, 500, 44100, k.b, k.a, G1);
    EXPECT_EQ(G1, -1); // not written for the identity
    // Shelves are not required to return 1, 0, 0: at 0 dB b equals a, so numerator and denominator
    // cancel and the signal still passes unchanged.
    for (const bool high : {false, true})
    {
        Coeffs shelf;
        (high ? VSSLEqCommon::SSLhighshelf : VSSLEqCommon::SSLlowshelf)(250, 0.0, 48000, shelf.b, shelf.a);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(shelf.b[i], shelf.a[i]) << high << i;
    }
}

// The rule is 2 * asinh(1 / (2 * Q)) / ln 2. Q = sqrt(2) gives one octave and Q = 1 gives 1.3885;
// the tolerance is half a unit of the table's last decimal.
TEST(ConsoleEQBands, BandwidthInOctavesFollowsQ)
{
    const struct
    {
        double Q, octaves;
    } cases[] = {{1.0, 1.3885}, {2.5, 0.5733}, {0.5, 2.5431}, {std::sqrt(2.0), 1.0}};
    for (const auto& c : cases) EXPECT_NEAR(VSSLEqCommon::BandwidthOctaves(c.Q), c.octaves, 5e-5) << c.Q;
}

TEST(ConsoleEQBands, ShelvesHoldTheirFrequencyWithTheirOwnLimits)
{
    // The cookbook shelf at t = f / fs exactly, slope 0.5.
    auto reference = [](bool high, double t, double gain) {
        const double w = kTwoPiF * t, A = std::pow(10.0, gain / 40), cs = std::cos(w), sn = std::sin(w);
        // For slope S = 0.5 the cookbook's factor 1 / S - 1 is 1, which leaves A + 1 / A + 2 under
        // the root. sg flips the cosine terms, so one set of formulas serves both shelves.
        const double s2 = 2 * std::sqrt(A) * sn / 2 * std::sqrt(A + 1 / A + 2), sg = high ? -1 : 1;
        Coeffs k;
        const double den = (A + 1) + sg * (A - 1) * cs + s2;
        k.b[0] = A * ((A + 1) - sg * (A - 1) * cs + s2) / den;
        k.b[1] = sg * 2 * A * ((A - 1) - sg * (A + 1) * cs) / den;
        k.b[2] = A * ((A + 1) - sg * (A - 1) * cs - s2) / den;
        k.a[0] = 1, k.a[1] = -sg * 2 * ((A - 1) + sg * (A + 1) * cs) / den, k.a[2] = ((A + 1) + sg * (A - 1) * cs - s2) / den;
        return k;
    };
    // t is held to 0.001 at the bottom and 0.45 at the top: 0.0004 * 48000 is 19.2 Hz and designs
    // as 48 Hz. The low shelf's top limit is 0.45 in single precision, slightly lower, so even t =
    // 0.45 is moved.
    const struct
    {
        bool high;
        double t, heldT;
    } cases[] = {{true, 0.49, 0.45}, {true, 0.45, 0.45}, {false, 0.49, 0.44999998807907104},
                 {false, 0.45, 0.44999998807907104}, {false, 0.0004, 0.001}, {true, 0.0002, 0.001}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.high << " t " << c.t);
        Coeffs k;
        (c.high ? VSSLEqCommon::SSLhighshelf : VSSLEqCommon::SSLlowshelf)(c.t * 48000, 9, 48000, k.b, k.a);
        const Coeffs expected = reference(c.high, c.heldT, 9);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(k.b[i], expected.b[i], 1e-12); EXPECT_NEAR(k.a[i], expected.a[i], 1e-12);
        }
    }
    // The single-precision limit is seen: 0.45 in double designs otherwise.
    Coeffs low, atDouble = reference(false, 0.45, 9);
    VSSLEqCommon::SSLlowshelf(0.45 * 48000, 9, 48000, low.b, low.a);
    // The two limits differ by only about 1.2e-8 in t, yet that must move a[1] by more than 1e-9,
    // well above the 1e-12 allowed in the loop.
    EXPECT_GT(std::fabs(low.a[1] - atDouble.a[1]), 1e-9);
}

TEST(ConsoleEQBands, PeakingAndBellBandsStayBelowNyquistAtLowRates)
{
    const double fs = 22050, held = 0.45 * fs;
    // The hold is at 0.45 * 22050 = 9922.5 Hz and these three lie above it, 11025 being Nyquist
    // itself. Bit-equal results require the bandwidth to follow the held frequency too, not the
    // requested one.
    for (const double f : {14000.0, 11025.0, 20000.0})
    {
        SCOPED_TRACE(f);
        Coeffs peak, atHeld, bell, bellHeld;
        VSSLEqCommon::SSLpeak(f, 1.0, 12, fs, peak.b, peak.a);
        VSSLEqCommon::SSLpeak(held, 1.0, 12, fs, atHeld.b, atHeld.a);
        VSSLEqCommon::SSLhighbell(f, -9, fs, bell.b, bell.a);
        VSSLEqCommon::SSLhighbell(held, -9, fs, bellHeld.b, bellHeld.a);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(peak.b[i], atHeld.b[i]); EXPECT_EQ(peak.a[i], atHeld.a[i]);
            EXPECT_EQ(bell.b[i], bellHeld.b[i]); EXPECT_EQ(bell.a[i], bellHeld.a[i]);
        }
        // Stable and finite, with the gain at the held centre.
        EXPECT_LT(std::fabs(peak.a[2]), 1.0);
        EXPECT_NEAR(Db(peak.MagnitudeAt(held, fs)), 12, 0.05);
        EXPECT_NEAR(Db(bell.MagnitudeAt(held, fs)), -9, 0.05);
    }
    // Below the limit nothing changes.
    Coeffs below, direct;
    VSSLEqCommon::SSLpeak(9000, 1.0, 12, fs, below.b, below.a);
    const double w0 = kTwoPiF * 9000;
    double G1 = 0;
    VSSLEqCommon::peqx(1, std::pow(10.0, 0.6), std::pow(10.0, 0.3), w0, VSSLEqCommon::BandwidthOctaves(1.0) * w0, fs,
                       direct.b, direct.a, G1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(below.b[i], direct.b[i]);
}

TEST(ConsoleEQConverters, TextsToValuesAndBack)
{
    const VConvertSSLDecibel& dB = *VEQSSLESeriesS::GetDecibelConvertor();
    const VConvertSSLQ& q = *VEQSSLESeriesS::GetQConvertor();
    // Parsing takes expressions, so 2*5+10 reads as 20 dB. The Q value is -ln(Q): 2.5 gives
    // -0.91629, while a Q of 0 gives 13.8155, which is -ln(1e-6). The -oo spellings, in either
    // case or as -00, give a finite value that prints as -143.9999 dB; the text -oo dB appears for
    // a lower value such as -1.3.
    const struct
    {
        const VDSPPortConvert* convert;
        const char* text;
        float value;
        const char* back; // the text of the value
    } cases[] = {
        {&dB, "20dB", 0.99999994f, "20.0000 dB"},
        {&dB, "-20 dB", -0.99999994f, "-20.0000 dB"},
        {&dB, "16.5dB", 0.94040f, nullptr},
        {&dB, "-16.5dB", -0.94040f, nullptr},
        {&dB, "0dB", 0.0f, "0 dB"},
        {&dB, "-oo", -1.2730492f, "-143.9999 dB"},
        {&dB, "  -OO dB", -1.2730492f, "-143.9999 dB"},
        {&dB, "\t-00", -1.2730492f, "-143.9999 dB"},
        {&dB, "2*5+10", 0.99999994f, "20.0000 dB"},
        {&q, "1.0", 0.0f, "1.0000"},
        {&q, " 2.5 ", -0.91629073f, "2.5000"},
        {&q, "0.5", 0.69314718f, "0.5000"},
        {&q, "0", 13.815511f, "0.0000"},
        {&q, "1/4", 1.3862944f, "0.2500"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const float value = Parse(*c.convert, c.text);
        EXPECT_NEAR(value, c.value, c.back ? 2e-6f : 1e-5f);
        if (c.back)
        {
            EXPECT_EQ(Text(*c.convert, value), c.back);
        }
    }
    EXPECT_EQ(Parse(dB, "20dB"), 0.99999994f);
    EXPECT_EQ(Text(dB, -1.3f), "-oo dB");
    EXPECT_EQ(Text(dB, 1e-12f), "0 dB");
    // The size passed includes the terminator: 5 leaves room for four characters of the text and 3
    // for two, so the output is cut short but still terminated.
    char small[5];
    dB.ConvertToText(0.99999994f, small, 5, 0.0f, VDSPPortConvert::kConvertPlain);
    EXPECT_STREQ(small, "20.0");
    q.ConvertToText(0.0f, small, 3, 0.0f, VDSPPortConvert::kConvertPlain);
    EXPECT_STREQ(small, "1.");
    EXPECT_STREQ(dB.GetTypeName(), "dB");
    EXPECT_STREQ(dB.GetTypeDescription(), "(gain)");
    EXPECT_STREQ(q.GetTypeName(), "Q");
    EXPECT_STREQ(q.GetTypeDescription(), "(quality)");
    EXPECT_STREQ(dB.ClassName(), "VConvertSSLDecibel");
    EXPECT_STREQ(q.ClassName(), "VConvertSSLQ");
    EXPECT_TRUE(q.Class()->IsSubClassOfClass(VDSPPortConvert::TheClass()));
}
