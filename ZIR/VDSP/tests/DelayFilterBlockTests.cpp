// The gliding filter blocks: the four-mode biquad against its analytic
// response, the cutoff law, the quantised glides of the stereo filter and
// the console-EQ band, saturation, mode changes and the Nyquist hold.

#include "DelayAnalyticDesigns.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "SoftSaturator.h"
#include "StereoIIRFilter.h"
#include "StereoSSLEQ.h"
#include "VSSLEqCommon.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr float kRate = 44100.0f;

// The glide of one value over one block, written from the law: the step is
// ceil(distance / fraction-denominator x 1000) thousandths, fixed per block.
float ReferenceGlide(float current, float target, double denominator, int samples)
{
    // Rounding up makes rises and falls differ. A rise of 3000 over 512 is 5.859375 and becomes
    // 5.86; a fall of 0.4 over 512 is -0.00078 and becomes zero.
    const double step = std::ceil((double(target) - double(current)) / denominator * 1000.0) * double(0.001f);
    // A zero step would never arrive, so the target is taken at once. This is also how a glide
    // that has already ended stays where it is.
    if (std::fabs(step) < 0.0001)
        return target;
    for (int i = 0; i < samples; ++i)
    {
        // Adds in float, one sample at a time, because the tests compare with the filter's value
        // exactly and a single multiplication would round differently.
        current += float(step);
        if ((step > 0 && current > target) || (step < 0 && current < target))
            current = target;
    }
    return current;
}

// Runs the whole signal as one block, in place, so a glide's step is worked out once per call. The
// signal must not be empty, since its length is divided by.
void ProcessBlock(StereoIIRFilter& f, Signal& l, Signal& r)
{
    ScopedRealtimeCheck check("StereoIIRFilter::Process");
    f.Process(l.data(), r.data(), l.data(), r.data(), unsigned(l.size()), 1.0f / float(l.size()));
}

// Same shape as the overload above, but this filter takes no inverse block length. Both overloads
// have to stand before Settle: argument-dependent lookup would not search this unnamed namespace
// for them.
void ProcessBlock(StereoSSLEQ& f, Signal& l, Signal& r)
{
    ScopedRealtimeCheck check("StereoSSLEQ::Process");
    f.Process(l.data(), r.data(), l.data(), r.data(), unsigned(l.size()));
}

// Settles a filter on its targets with silent blocks.
template <typename F>
void Settle(F& f, int blocks = 40)
{
    for (int b = 0; b < blocks; ++b)
    {
        Signal l(512, 0.0f), r(512, 0.0f);
        ProcessBlock(f, l, r);
    }
}

} // namespace

// Feeds sines through a settled filter and compares the measured gain with the design in double,
// at frequencies below, around and above the cutoffs.
TEST(DelayIIRFilter, MeasuredResponseOfEveryModeMatchesTheAnalyticDesign)
{
    const struct { IIRFilter::FilterMode mode; float cutoff, resonance; } cases[] = {
        {IIRFilter::LowPass, 1000.0f, 0.0f},     {IIRFilter::LowPass, 5000.0f, 0.8f},
        {IIRFilter::HighPass, 300.0f, 0.0f},     {IIRFilter::HighPass, 2000.0f, 0.5f},
        {IIRFilter::BandPass, 800.0f, 0.3f},     {IIRFilter::BandPass, 3000.0f, 1.0f},
        {IIRFilter::BandPassUnity, 800.0f, 0.0f}, {IIRFilter::BandPassUnity, 6000.0f, 0.9f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.cutoff << " Hz r " << c.resonance);
        const Design expected = Analytic(c.cutoff, c.resonance, c.mode, kRate);
        for (double f : {60.0, 250.0, 1000.0, 3000.0, 8000.0, 15000.0})
        {
            // A new filter for each frequency keeps the ringing of the previous sine out of the
            // measurement.
            StereoIIRFilter filter;
            filter.SetSampleRate(kRate, kRate, 1);
            filter.SetMode(c.mode);
            filter.InitializeInHertz(c.cutoff, c.resonance);
            Settle(filter);
            // The glide must have ended exactly on the cutoff, or the sine would measure a moving
            // filter.
            ASSERT_EQ(filter.m_currentCutoff, c.cutoff);
            // Small enough that the saturation curve is linear to 1e-4 dB.
            Signal l = Sine(44100, f, kRate, 0.01), r = l;
            ProcessBlock(filter, l, r);
            const double measured = SettledSineAmplitude(l, f, kRate, 22050) / 0.01;
            EXPECT_NEAR(DecibelsOf(measured), DecibelsOf(Magnitude(expected, f, kRate)), 0.05) << f << " Hz";
            // Both channels get the same sine, so a difference in a single bit would mean that
            // they do not run the same arithmetic.
            EXPECT_TRUE(BitExact(l, r));
        }
    }
}

TEST(DelayIIRFilter, ButterworthUnityAndQGainsAtTheCutoff)
{
    for (float r : {0.0f, 0.5f, 1.0f})
    {
        float k[5];
        // Resonance 0 gives q = 0.707, 0.5 gives 1.212 and 1 gives 4.242. The unity band-pass
        // peaks at 1 whatever q is, while the other one peaks at q itself.
        const double q = 1.0 / (2.0 * ((1.0 - r) * 0.5893446207046509 + 0.11786893010139465));
        IIRFilter::GetCoefficients(1000.0f, r, IIRFilter::BandPassUnity, k, 1.0f / kRate);
        const Design unity{k[0], k[1], k[2], k[3], k[4]};
        EXPECT_NEAR(Magnitude(unity, 1000.0, kRate), 1.0, 1e-4);
        IIRFilter::GetCoefficients(1000.0f, r, IIRFilter::BandPass, k, 1.0f / kRate);
        const Design skirt{k[0], k[1], k[2], k[3], k[4]};
        EXPECT_NEAR(Magnitude(skirt, 1000.0, kRate), q, 1e-3 * q);
    }
    float k[5];
    IIRFilter::GetCoefficients(1000.0f, 0.0f, IIRFilter::LowPass, k, 1.0f / kRate);
    // At its cutoff a low-pass has a gain of q, and 0.707 is -3.01 dB.
    EXPECT_NEAR(DecibelsOf(Magnitude({k[0], k[1], k[2], k[3], k[4]}, 1000.0, kRate)), -3.01, 0.01);
}

// The limit is 0.45 of the rate, 19845 Hz at 44100 Hz. Cutoffs above it must give the very
// coefficients of the limit.
TEST(DelayIIRFilter, DesignsAtOrPastNyquistAreHeldBelowIt)
{
    float held[5], limit[5];
    for (float cutoff : {22050.0f, 30000.0f})
    {
        IIRFilter::GetCoefficients(cutoff, 1.0f, IIRFilter::LowPass, held, 1.0f / kRate);
        IIRFilter::GetCoefficients(0.45f * kRate, 1.0f, IIRFilter::LowPass, limit, 1.0f / kRate);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(held[i], limit[i]);
    }
    // Below the limit nothing changes.
    IIRFilter::GetCoefficients(15000.0f, 0.2f, IIRFilter::HighPass, held, 1.0f / kRate);
    // 15000 Hz lies below the limit, so the design has to match the formula at the cutoff asked
    // for. Indices 0 and 3 hold b0 and a1.
    const Design d = Analytic(15000.0, 0.2, IIRFilter::HighPass, kRate);
    EXPECT_NEAR(held[0], d.b0, 1e-6);
    EXPECT_NEAR(held[3], d.a1, 1e-6);

    StereoIIRFilter filter;
    filter.SetSampleRate(kRate, kRate, 1);
    filter.InitializeInHertz(40000.0f, 1.0f);
    Signal l = SeededNoise(44100, 3), r = l;
    ProcessBlock(filter, l, r);
    // At full resonance and a target far past Nyquist, a second of noise must stay bounded instead
    // of growing.
    EXPECT_LT(Peak(l.data(), int(l.size())), 10.0);
}

TEST(DelayIIRFilter, NormalisedCutoffIsTwentyTimesAThousandToTheV)
{
    StereoIIRFilter filter;
    for (auto [v, hz] : {std::pair{0.0f, 20.0}, {0.5f, 632.456}, {1.0f, 20000.0}})
    {
        // The law is applied as the target is set, so no block has to run: 0.5 gives 20 x 31.623 =
        // 632.456 Hz. The resonance goes through unchanged.
        filter.Initialize(v, 0.25f);
        EXPECT_NEAR(filter.m_targetCutoff, hz, hz * 1e-5) << v;
        EXPECT_EQ(filter.m_targetResonance, 0.25f);
    }
}

TEST(DelayIIRFilter, GlidesFollowTheQuantisedRecurrenceBothWays)
{
    // Each row: start and target cutoff and resonance, and the block length.
    const struct { float c0, c1, r0, r1; int block; } cases[] = {
        {1000.0f, 1000.4f, 0.0f, 0.0f, 64},  // small rise creeps by 0.001 Hz
        {1000.4f, 1000.0f, 0.0f, 0.0f, 64},  // small fall is taken at once
        {1000.0f, 4000.0f, 0.4f, 0.7f, 128}, // rise
        {4000.0f, 200.0f, 0.7f, 0.4f, 32},   // fall: resonance jumps
        {500.0f, 500.0f, 0.0f, 1.0f, 100},   // 0.002 per sample
        {200.0f, 9000.0f, 0.1f, 0.9f, 2048}, // long block stops at its target
    };
    // Every row runs six blocks, and the step is worked out again at each one. In the row from 0
    // to 1 the resonance moves by 0.002 per sample until 0.6, where the remaining 0.4 rounds up to
    // just 0.001.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.c0 << " -> " << c.c1 << ", " << c.r0 << " -> " << c.r1);
        StereoIIRFilter filter;
        filter.SetSampleRate(kRate, kRate, 1);
        // The current values are written directly, so a row starts from its own point without a
        // glide to get there.
        filter.m_currentCutoff = c.c0;
        filter.m_currentResonance = c.r0;
        filter.InitializeInHertz(c.c1, c.r1);
        float cutoff = c.c0, resonance = c.r0;
        for (int b = 0; b < 6; ++b)
        {
            Signal l = SeededNoise(c.block, std::uint32_t(b), 0.5f), r = l;
            ProcessBlock(filter, l, r);
            cutoff = ReferenceGlide(cutoff, c.c1, 512.0, c.block);
            resonance = ReferenceGlide(resonance, c.r1, 512.0, c.block);
            ASSERT_EQ(filter.m_currentCutoff, cutoff) << b;
            ASSERT_EQ(filter.m_currentResonance, resonance) << b;
            float k[5];
            // After a block the filter must hold the design of its last sample, so the
            // coefficients are compared with one made from the values the glide ended on.
            IIRFilter::GetCoefficients(cutoff, resonance, IIRFilter::LowPass, k, 1.0f / kRate);
            for (int i = 0; i < 5; ++i)
                ASSERT_EQ(filter.m_coefficients[i], k[i]);
        }
    }
    // The laws the rows lean on, in plain numbers.
    EXPECT_EQ(ReferenceGlide(1000.4f, 1000.0f, 512.0, 1), 1000.0f);
    // The wide tolerance is for float: near 1000 neighbouring values are about 0.00006 apart, so a
    // hundred steps of 0.001 gather rounding error.
    EXPECT_NEAR(ReferenceGlide(1000.0f, 1000.4f, 512.0, 100), 1000.1f, 5e-3);
    // 0.3 over 512 rounds up to 0.001 per sample. After 299 samples the glide is one step short at
    // 0.699; with 301 it is held at 0.7.
    EXPECT_NEAR(ReferenceGlide(0.4f, 0.7f, 512.0, 299), 0.699f, 1e-5);
    EXPECT_EQ(ReferenceGlide(0.4f, 0.7f, 512.0, 301), 0.7f);
    EXPECT_NEAR(ReferenceGlide(0.0f, 1.0f, 512.0, 10), 0.02f, 1e-6);
}

TEST(DelayIIRFilter, CoefficientsFollowEverySampleOfAGlide)
{
    // A direct-form-I recurrence written here, with the coefficients
    // designed afresh for every sample of the glide.
    StereoIIRFilter gliding;
    gliding.SetSampleRate(kRate, kRate, 1);
    gliding.m_currentCutoff = 300.0f;
    gliding.InitializeInHertz(5000.0f, 0.5f);
    gliding.SetMode(IIRFilter::HighPass);
    Signal l = SeededNoise(64, 9, 0.8f), r = SeededNoise(64, 10, 0.8f);
    // ProcessBlock overwrites its input, so the reference below needs this copy.
    const Signal sl = l;
    ProcessBlock(gliding, l, r);
    // 4700 over 512 rounds up to 9.18 Hz per sample. In 64 samples the cutoff reaches about 888
    // Hz, far from 5000, so the reference needs no stop at the target.
    const double step = QuantisedGlideStep(300.0f, 5000.0f, 1.0 / 512.0);
    const double rstep = QuantisedGlideStep(0.0f, 0.5f, 1.0 / 512.0);
    float cutoff = 300.0f, resonance = 0.0f;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < 64; ++i)
    {
        // The glide moves before the design is made, so the first sample already uses the second
        // point of the glide and not 300 Hz.
        cutoff += float(step);
        resonance += float(rstep);
        float k[5];
        IIRFilter::GetCoefficients(cutoff, resonance, IIRFilter::HighPass, k, 1.0f / kRate);
        const float x = SoftSaturator::Saturate(sl[size_t(i)]);
        // The order of the terms matters: the comparison is exact, and adding them in another
        // order could round differently.
        const float y = k[0] * x + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
        // The older values move first; setting x1 before x2 would lose the previous input.
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        ASSERT_EQ(l[size_t(i)], y) << i;
    }
    // The channels were given different noise, so equal outputs would mean that one has taken over
    // the other's signal or state.
    EXPECT_FALSE(BitExact(l, r));
}

TEST(DelayIIRFilter, SilentUntilGivenATargetAndSaturatesItsInput)
{
    StereoIIRFilter filter;
    filter.SetSampleRate(kRate, kRate, 1);
    Signal l = SeededNoise(512, 1), r = l;
    ProcessBlock(filter, l, r);
    // Without a target the filter gives silence and not its input, even for noise.
    EXPECT_EQ(Peak(l.data(), 512), 0.0);

    StereoIIRFilter a, b;
    for (StereoIIRFilter* f : {&a, &b})
    {
        f->SetSampleRate(kRate, kRate, 1);
        f->InitializeInHertz(2000.0f, 0.3f);
        Settle(*f);
    }
    // All values in both signals lie at or past 2 with matching signs, so the curve turns them
    // into the same row of 1 and -1.
    Signal big = {5.0f, -7.0f, 2.0f, -2.0f, 100.0f}, edge = {2.0f, -2.0f, 2.0f, -2.0f, 2.0f};
    Signal bigR = big, edgeR = edge;
    ProcessBlock(a, big, bigR);
    ProcessBlock(b, edge, edgeR);
    // Two filters prepared alike must then agree bit for bit, which shows that the curve comes
    // before the biquad.
    EXPECT_TRUE(BitExact(big, edge));
    EXPECT_EQ(SoftSaturator::Saturate(2.0f), 1.0f);
    EXPECT_EQ(SoftSaturator::Saturate(-3.0f), -1.0f);
}

TEST(DelayIIRFilter, ModeChangeTakesEffectOnTheNextNonEmptyBlock)
{
    StereoIIRFilter filter;
    filter.SetSampleRate(kRate, kRate, 1);
    filter.InitializeInHertz(1000.0f, 0.2f);
    Settle(filter);
    filter.SetMode(IIRFilter::HighPass);
    Signal none;
    // Called directly because ProcessBlock would divide by the length zero. An empty block must
    // not use up the pending mode change.
    filter.Process(none.data(), none.data(), none.data(), none.data(), 0, 0.0f);
    EXPECT_TRUE(filter.m_modeChanged);
    Signal l(8, 0.0f), r(8, 0.0f);
    ProcessBlock(filter, l, r);
    EXPECT_FALSE(filter.m_modeChanged);
    float k[5];
    IIRFilter::GetCoefficients(1000.0f, 0.2f, IIRFilter::HighPass, k, 1.0f / kRate);
    // Cutoff and resonance had already settled, so the new coefficients can come from nothing but
    // the mode change.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(filter.m_coefficients[i], k[i]);
}

// Follows the band from silence without a target, through a glide from zero, to the coefficients
// of the console designer.
TEST(DelaySSLEQ, GlideEndsOnTheConsoleDesignerAndFollowsTheRecurrence)
{
    StereoSSLEQ eq;
    eq.SetSampleRate(kRate, kRate, 1);
    eq.SetEQMode(SSLEQ::HighShelf);
    Signal l(512, 0.0f), r(512, 0.0f);
    ProcessBlock(eq, l, r);
    EXPECT_EQ(Peak(l.data(), 512), 0.0); // no target: silence

    eq.Initialize(500.0f, 0.0f, 6.0f);
    float frequency = 0.0f, gain = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        Signal bl = SeededNoise(256, std::uint32_t(b), 0.3f), br = bl;
        ProcessBlock(eq, bl, br);
        // This filter divides the distance by 128, not 512. 500 / 128 rounds up to 3.907 Hz per
        // sample, so the target is reached inside the first block of 256 and held from then on.
        frequency = ReferenceGlide(frequency, 500.0f, 128.0, 256);
        gain = ReferenceGlide(gain, 6.0f, 128.0, 256);
        ASSERT_EQ(eq.m_currentFrequency, frequency) << b;
        ASSERT_EQ(eq.m_currentGain, gain) << b;
    }
    ASSERT_EQ(eq.m_currentFrequency, 500.0f);
    ASSERT_EQ(eq.m_currentGain, 6.0f);
    double b[3], a[3];
    VSSLEqCommon::SSLhighshelf(500.0, 6.0, kRate, b, a);
    // The filter keeps five values without a[0]. They are designed in double and cast to float
    // last, so the comparison can be exact.
    const double expected[5] = {b[0], b[1], b[2], a[1], a[2]};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(eq.m_coefficients[i], float(expected[i])) << i;

    // A small fall is taken at once, a small rise creeps by 0.001 dB.
    eq.Initialize(500.0f, 0.0f, 5.9f);
    Signal sl(16, 0.0f), sr(16, 0.0f);
    ProcessBlock(eq, sl, sr);
    // A fall of 0.1 over 128 is -0.00078 and rounds up to zero, so the target is taken whole.
    EXPECT_EQ(eq.m_currentGain, 5.9f);
    eq.Initialize(500.0f, 0.0f, 6.0f);
    ProcessBlock(eq, sl, sr);
    // The same distance upwards rounds to 0.001 per sample, which makes 0.016 over these 16
    // samples.
    EXPECT_NEAR(eq.m_currentGain, 5.916f, 1e-4);
}

TEST(DelaySSLEQ, ShapesCallTheirDesignersAndUnknownModesGiveZeros)
{
    const float f = 1200.0f, q = 2.0f, g = -4.0f;
    float k[5];
    double b[3], a[3];
    // The four designers share one signature without q, so one loop can call them all. The peak
    // shape needs q and is checked on its own below.
    const struct { SSLEQ::ESSLEQMode mode; void (*design)(double, double, double, double*, double*) noexcept; } shapes[] = {
        {SSLEQ::LowShelf, VSSLEqCommon::SSLlowshelf},
        {SSLEQ::LowBell, VSSLEqCommon::SSLlowbell},
        {SSLEQ::HighBell, VSSLEqCommon::SSLhighbell},
        {SSLEQ::HighShelf, VSSLEqCommon::SSLhighshelf},
    };
    for (const auto& s : shapes)
    {
        SSLEQ::GetCoefficients(f, q, g, s.mode, k, kRate);
        s.design(f, g, kRate, b, a);
        EXPECT_EQ(k[0], float(b[0])) << s.mode;
        EXPECT_EQ(k[4], float(a[2])) << s.mode;
    }
    SSLEQ::GetCoefficients(f, q, g, SSLEQ::Peak, k, kRate);
    VSSLEqCommon::SSLpeak(f, q, g, kRate, b, a);
    EXPECT_EQ(k[1], float(b[1]));
    EXPECT_EQ(k[3], float(a[1]));
    // Filling with 7 first makes sure that the zeros are really written and not left over.
    for (float& x : k)
        x = 7.0f;
    SSLEQ::GetCoefficients(f, q, g, static_cast<SSLEQ::ESSLEQMode>(5), k, kRate);
    for (float x : k)
        EXPECT_EQ(x, 0.0f);
}
