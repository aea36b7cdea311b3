// The single-band biquad: its coefficients against a cookbook design in
// double precision, its polynomial sine and cosine, clamps, cache, type
// changes, level compensation and measured responses.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VFilterEQCommonSingle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// Both sides are divided by a0, so the leading feedback coefficient is an implied 1. Cookbook
// fills the struct, the tests compare its fields with the filter's m_b0 to m_a2, and MagnitudeOf
// evaluates it as a response.
struct Coefficients
{
    double b0, b1, b2, a1, a2;
};

// The cookbook design with libm, the frequency and Q held as the filter holds them.
Coefficients Cookbook(int type, double f, double q, double gain)
{
    // The same limits must apply here as in the filter, or cases outside them would compare two
    // different designs: f = 0.6 is designed as 0.45 and q = 0.1 as 0.5.
    f = std::clamp(f, 0.001, 0.45);
    q = std::clamp(q, 0.5, 1000.0);
    const double w = 2.0 * M_PI * f, c = std::cos(w), s = std::sin(w), alpha = s / (2.0 * q);
    // A is the square root of the linear gain, since the peak and shelf formulas apply it twice. A
    // gain of 24 dB gives A = 3.98 and a plateau of A * A = 15.8.
    const double A = std::pow(10.0, gain / 40.0);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
    // At the centre frequency only the alpha terms remain, so the gain is (alpha * A) / (alpha /
    // A) = A * A: 6 dB gives about 1.995. Far from the centre it returns to 1.
    case 0: b0 = 1 + alpha * A; b1 = -2 * c; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * c; a2 = 1 - alpha / A; break;
    case 1:
    {
        const double k = 2 * std::sqrt(A) * alpha;
        // The boosted side is the low one: at zero frequency the sums reduce to 4 * A * A * (1 -
        // c) over 4 * (1 - c), a gain of A * A, while at half the rate the gain is 1.
        b0 = A * ((A + 1) - (A - 1) * c + k); b1 = 2 * A * ((A - 1) - (A + 1) * c); b2 = A * ((A + 1) - (A - 1) * c - k);
        a0 = (A + 1) + (A - 1) * c + k; a1 = -2 * ((A - 1) + (A + 1) * c); a2 = (A + 1) + (A - 1) * c - k;
        break;
    }
    case 2:
    {
        const double k = 2 * std::sqrt(A) * alpha;
        // The mirror of type 1, with the signs of the cosine terms turned: gain 1 at zero
        // frequency and A * A at half the rate.
        b0 = A * ((A + 1) + (A - 1) * c + k); b1 = -2 * A * ((A - 1) + (A + 1) * c); b2 = A * ((A + 1) + (A - 1) * c - k);
        a0 = (A + 1) - (A - 1) * c + k; a1 = 2 * ((A - 1) - (A + 1) * c); a2 = (A + 1) - (A - 1) * c - k;
        break;
    }
    case 3: b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
    // Differs from type 5 only in level. s / 2 equals q * alpha, so this band-pass peaks at q (q =
    // 3 gives about 9.5 dB), while type 5 peaks at 1.
    case 4: b0 = s / 2; b1 = 0; b2 = -s / 2; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
    case 5: b0 = alpha; b1 = 0; b2 = -alpha; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
    case 6: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
    case 7: b0 = 1; b1 = -2 * c; b2 = 1; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
    case 8: b0 = 1 - alpha; b1 = -2 * c; b2 = 1 + alpha; a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha; break;
    // An unknown type keeps the zero numerator and a0 = 1, so the division below is still defined
    // and the result is a silent section.
    default: break;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Evaluates the transfer function on the unit circle, with f as a fraction of the sample rate. At
// f = 0 both powers of z are 1 and the gain is (b0 + b1 + b2) / (1 + a1 + a2), which is 1 for the
// type 3 design.
double MagnitudeOf(const Coefficients& k, double f)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f), z2 = z1 * z1;
    return std::abs((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2));
}

// A sine at frequency f (of the rate) through the filter; its settled gain.
double MeasuredGain(VFilterEQCommonSingle& filter, double f)
{
    // The rate is passed as 1.0, so f counts cycles per sample. The second half of the run is what
    // gets measured, which leaves 24000 samples for the filter's transient to die away.
    const int n = 48000;
    const Signal x = Sine(n, f, 1.0);
    Signal yL(x.size()), yR(x.size());
    // Both channels get the same input but only the left output is measured. The filter's history
    // runs on from whatever it held before, so callers pass a freshly built filter.
    for (size_t i = 0; i < x.size(); ++i) filter.Tick(x[i], x[i], yL[i], yR[i]);
    return SettledSineAmplitude(yL, f, 1.0, n / 2);
}

} // namespace

TEST(SingleBandBiquad, NineTypesMatchTheCookbookDesign)
{
    // Each type from 0 to 8 appears at least once. The shelves and the peak are tried with both
    // boost and cut, and no value lies outside the clamps.
    const struct
    {
        int type;
        float f, q, gain;
    } cases[] = {
        {0, 0.02f, 0.7f, 6.0f},    {0, 0.2f, 4.0f, -12.0f},  {1, 0.005f, 0.707f, 9.0f}, {1, 0.1f, 1.0f, -15.0f},
        {2, 0.03f, 0.75f, 24.0f},  {2, 0.3f, 0.75f, -24.0f}, {3, 0.1134f, 0.707f, 0.0f}, {3, 0.44f, 2.0f, 0.0f},
        {4, 0.05f, 3.0f, 0.0f},    {5, 0.25f, 0.9f, 0.0f},   {6, 0.0794f, 0.707f, 0.0f}, {6, 0.002f, 0.5f, 0.0f},
        {7, 0.15f, 5.0f, 0.0f},    {8, 0.07f, 0.8f, 0.0f},   {8, 0.4f, 12.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " f " << c.f << " q " << c.q << " gain " << c.gain);
        VFilterEQCommonSingle filter;
        {
            // The inner block ends the check before the expectations run, so it covers SetCoeffs
            // alone.
            ScopedRealtimeCheck check("SetCoeffs");
            filter.SetCoeffs(c.type, c.f, c.q, c.gain);
        }
        const Coefficients expected = Cookbook(c.type, c.f, c.q, c.gain);
        // 1e-4, relative for the large coefficients of strong shelves.
        auto tolerance = [](double v) { return 1e-4 * std::max(1.0, std::fabs(v)); };
        EXPECT_NEAR(filter.m_b0, expected.b0, tolerance(expected.b0));
        EXPECT_NEAR(filter.m_b1, expected.b1, tolerance(expected.b1));
        EXPECT_NEAR(filter.m_b2, expected.b2, tolerance(expected.b2));
        EXPECT_NEAR(filter.m_a1, expected.a1, tolerance(expected.a1));
        EXPECT_NEAR(filter.m_a2, expected.a2, tolerance(expected.a2));
    }
}

TEST(SingleBandBiquad, SineAndCosinePolynomialsFollowLibm)
{
    double worstSin = 0.0, worstCos = 0.0;
    for (int i = 0; i <= 44900; ++i)
    {
        const double f = 0.001 + i * 1e-5;
        // The polynomials take 0.5 - f but return the sine and cosine of 2 pi f itself. For f =
        // 0.1 the argument is 0.4 and the cosine expected is +0.809, not the -0.809 of cos(2 pi
        // 0.4). The loop covers f from 0.001 to 0.45, the whole range left by the clamp.
        const float x = 0.5f - static_cast<float>(f);
        worstSin = std::max(worstSin, std::fabs(VFilterEQCommonSingle::Sin2Pi(x) - std::sin(2.0 * M_PI * f)));
        worstCos = std::max(worstCos, std::fabs(VFilterEQCommonSingle::Cos2Pi(x) - std::cos(2.0 * M_PI * f)));
    }
    EXPECT_LT(worstSin, 2e-5);
    EXPECT_LT(worstCos, 2e-5);
}

TEST(SingleBandBiquad, FrequencyAndQAreHeldInSinglePrecision)
{
    // Equal up to the rounding of the clamp's arithmetic.
    auto same = [](float f1, float q1, float f2, float q2) {
        VFilterEQCommonSingle a, b;
        a.SetCoeffs(3, f1, q1, 0.0f);
        b.SetCoeffs(3, f2, q2, 0.0f);
        // The bound is under two single-precision steps at 1, and relative above that. b2 is not
        // compared; in the low-pass design it equals b0.
        auto near = [](float x, float y) { return std::fabs(x - y) <= 2e-7f * std::max(1.0f, std::fabs(x)); };
        return near(a.m_b0, b.m_b0) && near(a.m_b1, b.m_b1) && near(a.m_a1, b.m_a1) && near(a.m_a2, b.m_a2);
    };
    EXPECT_TRUE(same(0.6f, 0.707f, 0.45f, 0.707f));
    EXPECT_TRUE(same(0.0f, 0.707f, 0.001f, 0.707f));
    EXPECT_TRUE(same(0.1f, 0.1f, 0.1f, 0.5f));
    EXPECT_TRUE(same(0.1f, 5000.0f, 0.1f, 1000.0f));
    // 0.707 comes out of the clamp's arithmetic as 0.70697021484375; 0.75 stays.
    EXPECT_TRUE(same(0.1f, 0.707f, 0.1f, 0.70697021484375f));
    // Shows that the comparison can tell neighbouring values of Q apart: alpha moves from about
    // 0.4157 to 0.4151, far more than the bound allows.
    EXPECT_FALSE(same(0.1f, 0.707f, 0.1f, 0.708f));
    EXPECT_TRUE(same(0.1f, 0.75f, 0.1f, 0.75f));
}

TEST(SingleBandBiquad, UnchangedArgumentsSkipTheComputationAndANewTypeClearsTheState)
{
    VFilterEQCommonSingle filter;
    filter.SetCoeffs(2, 0.05f, 0.75f, 6.0f);
    float l, r;
    // Ten samples with a different level on each side leave nonzero histories, so an unwanted
    // clearing would show in the comparisons with the copy taken next.
    for (int i = 0; i < 10; ++i) filter.Tick(0.3f, -0.2f, l, r);
    const VFilterEQCommonSingle before = filter;
    filter.m_b0 = 123.0f; // a recomputation would overwrite it
    filter.SetCoeffs(2, 0.05f, 0.75f, 6.0f);
    EXPECT_EQ(filter.m_b0, 123.0f);
    EXPECT_EQ(filter.m_y1L, before.m_y1L);
    EXPECT_EQ(filter.m_x2R, before.m_x2R);
    // A NaN never compares equal: recomputed every time.
    filter.SetCoeffs(2, 0.05f, NAN, 6.0f);
    EXPECT_NE(filter.m_b0, 123.0f);
    // The type is still 2, so even a forced recomputation must leave the running histories alone.
    // Clearing them on a parameter change would be heard as a click.
    EXPECT_EQ(filter.m_y1L, before.m_y1L);

    filter.SetCoeffs(3, 0.05f, 0.75f, 6.0f);
    for (float v : {filter.m_x1L, filter.m_x2L, filter.m_x1R, filter.m_x2R, filter.m_y1L, filter.m_y2L, filter.m_y1R,
                    filter.m_y2R})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(filter.m_type, 3);
    // The gain of 6 given to the filter is replaced by 0 here because the low-pass formulas do not
    // use A. The match also shows that nothing of the NaN design before it remains.
    const Coefficients lowPass = Cookbook(3, 0.05, 0.75, 0.0);
    EXPECT_NEAR(filter.m_b0, lowPass.b0, 1e-4);

    // A type above 8 keeps only its compensation: coming from another type
    // the section is silent.
    filter.SetCoeffs(9, 0.05f, 0.75f, -6.0f);
    EXPECT_EQ(filter.m_b0, 0.0f);
    EXPECT_EQ(filter.m_a1, 0.0f);
    EXPECT_EQ(filter.m_type, 9);
    // A cut of 6 gives G = 2^(-6/9) = 0.63, and 1 / sqrt(G) = 2^(6/18) = 1.26. The tolerance
    // leaves room for the estimate's error of up to 0.6 percent.
    EXPECT_NEAR(filter.m_compensation, std::pow(2.0, 6.0 / 18.0), 0.01);
    filter.Tick(1.0f, 1.0f, l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(SingleBandBiquad, CompensationFollowsTheInverseSquareRootEstimate)
{
    // These pin the estimate itself, not the ideal curve: a gain of 0 gives 0.99732 instead of 1,
    // and 24 gives 0.15728 where 1 / G is 0.15749. A more accurate square root would fail here.
    EXPECT_NEAR(VFilterEQCommonSingle::Compensation(0.0f), 0.99732f, 1e-5f);
    EXPECT_NEAR(VFilterEQCommonSingle::Compensation(24.0f), 0.15728f, 1e-5f);
    EXPECT_NEAR(VFilterEQCommonSingle::Compensation(-24.0f), 2.51835f, 1e-5f);
    // A step of 0.25 is exact in binary, so the sum does not drift and the loop visits both ends,
    // 241 gains in all.
    for (float g = -30.0f; g <= 30.0f; g += 0.25f)
    {
        // A boost is met by about 1/G, a cut by about 1/sqrt(G), G = 2^(g/9),
        // within the estimate's error.
        const double G = std::pow(2.0, g / 9.0);
        const double exact = G > 1.0 ? 1.0 / G : 1.0 / std::sqrt(G);
        EXPECT_NEAR(VFilterEQCommonSingle::Compensation(g) / exact, 1.0, 0.006) << g;
    }
    VFilterEQCommonSingle filter;
    filter.SetCoeffs(2, 0.1f, 0.75f, 24.0f);
    EXPECT_EQ(filter.m_compensation, VFilterEQCommonSingle::Compensation(24.0f));
}

TEST(SingleBandBiquad, MeasuredResponsesFollowTheAnalyticOnes)
{
    // Low- and high-pass are 3 dB down at the design frequency with Q 0.7071.
    for (int type : {3, 6})
    {
        VFilterEQCommonSingle filter;
        filter.SetCoeffs(type, 0.05f, 0.7071f, 0.0f);
        // At the design frequency the gain of these two types equals Q, and 20 * log10(0.7071) =
        // -3.01.
        EXPECT_NEAR(DecibelsOf(MeasuredGain(filter, 0.05)), -3.01, 0.02) << type;
    }
    const struct
    {
        int type;
        float f, q, gain;
    } cases[] = {{0, 0.05f, 2.0f, 9.0f}, {1, 0.02f, 0.75f, -12.0f}, {2, 0.1f, 0.75f, 24.0f}, {4, 0.08f, 4.0f, 0.0f},
                 {7, 0.1f, 1.0f, 0.0f},  {8, 0.1f, 1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        const Coefficients analytic = Cookbook(c.type, c.f, c.q, c.gain);
        // Multiplying by 1.0 turns the float into a double. The braced list needs one element
        // type, or the loop would not compile.
        for (const double probe : {0.003, 0.03, c.f * 1.0, 0.17, 0.31})
        {
            // A new filter for each probe: SetCoeffs with unchanged arguments would keep the
            // histories, and the last sine's tail would run into the next measurement.
            VFilterEQCommonSingle filter;
            filter.SetCoeffs(c.type, c.f, c.q, c.gain);
            const double expected = MagnitudeOf(analytic, probe);
            // At its own centre the type 7 design has its zeros on the unit circle, so the
            // expected gain is nearly 0 and a difference in decibels would mean nothing.
            if (expected < 1e-3) continue; // the notch's floor
            EXPECT_NEAR(DecibelsOf(MeasuredGain(filter, probe)), DecibelsOf(expected), 0.05)
                << "type " << c.type << " at " << probe;
        }
    }
}
