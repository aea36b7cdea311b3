// The blocks around the distortion curves: the stereo limiter's envelope and
// its rule at full scale, the wet/dry mixer's glides, the pole-switching
// filter pair's cutoffs and shapes, the companding distortion with and
// without its transient shaper, and the distortion channel's filter modes.

#include "DistortionChannel.h"
#include "EffectTestSupport.h"
#include "PoleSwitchingIIRFilter.h"
#include "ScopedRealtimeCheck.h"
#include "SoftSaturator.h"
#include "StereoCompandingDistortion.h"
#include "StereoLimiter.h"
#include "WetDryMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// The release coefficient 0.99982597 and the gap of 3983 samples pinned below hold for this rate,
// so changing it means working both out again.
constexpr float kRate = 44100.0f;

// The limiter law of one channel, a block at a time.
struct LimiterModel
{
    float envelope = 0.0f, offset = 1e-8f;
    // 600 ms is 26460 samples at 44.1 kHz, and 0.01^(1/26460) = 0.99982597. After that long the
    // envelope's distance from a steady lower level has shrunk to a hundredth.
    float r = std::pow(0.01f, 1.0f / (600.0f * kRate * 0.001f));
    // The offset changes sign once per call, so the model has to be fed with the same block
    // boundaries as the limiter for a bit-exact match.
    void Block(const float* in, float* out, int n)
    {
        // The offset is applied before it is negated: the first block lowers the envelope by 1e-8,
        // the second raises it by the same amount, and so on in turn.
        envelope -= offset;
        offset = -offset;
        for (int i = 0; i < n; ++i)
        {
            const float a = std::fabs(in[i]);
            // A louder sample takes the envelope over at once. Otherwise the gap to the current
            // level shrinks by r, so 2 over silence becomes 1.99965 after one sample.
            envelope = a > envelope ? a : a + (envelope - a) * r;
            // After the update the envelope is at least |in|, which keeps the quotient within +-1.
            // On a rising peak the quotient is exactly +-1 and the output 1 - 1/4 + 1/16 = 0.8125.
            out[i] = envelope >= 1.0f ? SoftSaturator::Saturate(in[i] / envelope) : in[i];
        }
    }
};

// Runs the limiter in place on copies of the signals. The length comes from l alone, so r must be
// at least as long; the last block may be shorter than the others.
StereoSignal Limit(StereoLimiter& limiter, const Signal& l, const Signal& r, int block = 512)
{
    StereoSignal out{l, r};
    ScopedRealtimeCheck check("StereoLimiter::Process");
    for (size_t at = 0; at < l.size(); at += size_t(block))
    {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(size_t(block), l.size() - at));
        limiter.Process(out.left.data() + at, out.right.data() + at, out.left.data() + at, out.right.data() + at, n);
    }
    return out;
}

// A new limiter per signal starts from a resting envelope and a known offset sign, which the exact
// comparisons below depend on.
std::unique_ptr<StereoLimiter> MakeLimiter()
{
    auto limiter = std::make_unique<StereoLimiter>();
    limiter->SetSampleRate(kRate, kRate, 1);
    return limiter;
}

// The magnitude of a cookbook biquad at f, in double.
double Biquad(IIRFilter::FilterMode mode, double f0, double resonance, double f, double fs)
{
    // The cutoff is capped at 0.45 of the rate: 20 kHz at 44.1 kHz would be designed as 19845 Hz.
    // The cutoffs asked for here reach about 3557 Hz and stay clear of it.
    const double w0 = 2.0 * M_PI * std::min(f0, 0.45 * fs) / fs;
    // This is sin(w0) / (2Q). Resonance 0 gives a factor of 0.7072 and so Q of about 0.707, the
    // flattest response; resonance 1 gives 0.1179 and Q of about 4.24.
    const double alpha = ((1.0 - resonance) * 0.5893446 + 0.11786893) * std::sin(w0), c = std::cos(w0);
    const double b0 = mode == IIRFilter::LowPass ? (1 - c) / 2 : (1 + c) / 2;
    const double b1 = mode == IIRFilter::LowPass ? 1 - c : -(1 + c);
    // z stands for a delay of one sample, so the quotient below is the transfer function on the
    // unit circle. The first and last numerator coefficients are equal in both modes, hence b0
    // twice.
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / fs);
    const std::complex<double> h = (b0 + b1 * z + b0 * z * z) / ((1 + alpha) - 2 * c * z + (1 - alpha) * z * z);
    return std::abs(h);
}

// Maps 0..1 to 20 Hz..20 kHz on an exponential scale: 0.25 gives 112.5 Hz, 0.5 gives 632 Hz and
// 0.75 gives 3557 Hz.
double NormalisedHz(float v) { return 20.0 * std::pow(1000.0, double(v)); }

// The gain a filter pair gives a small sine once its cutoffs have glided in.
double PairGain(DualPoleSwitchingIIRFilter& pair, double f, float rate)
{
    const Signal x = Sine(24576, f, rate, 0.01);
    Signal l = x, r = x;
    for (size_t at = 0; at < x.size(); at += 512)
        pair.Process(l.data() + at, r.data() + at, l.data() + at, r.data() + at, 512, 1.0f / 512.0f);
    // Dividing by the input amplitude of 0.01 turns the measured level into a gain. Both channels
    // carry the same sine, so measuring the left one is enough.
    return SettledSineAmplitude(l, f, rate, 16384) / 0.01;
}

} // namespace

// --- limiter

TEST(DistortionLimiter, PeaksBelowFullScalePassBitForBit)
{
    auto limiter = MakeLimiter();
    EXPECT_NEAR(limiter->m_left.m_releaseCoefficient, 0.99982597f, 1e-7);
    // Both signals stay under 1, so the envelope does too, and the 1e-8 offset is far too small to
    // lift 0.999 to the threshold.
    const Signal l = SeededNoise(8192, 1, 0.999f), r = Sine(8192, 100.0, kRate, 0.9);
    const StereoSignal out = Limit(*limiter, l, r);
    EXPECT_TRUE(BitExact(out.left, l));
    EXPECT_TRUE(BitExact(out.right, r));
}

TEST(DistortionLimiter, FollowsThePeakInstantlyAndReleasesOver600ms)
{
    // A spike of 2 in silence, then a quiet sample at a growing distance.
    EXPECT_EQ(Limit(*MakeLimiter(), Impulse(8, 2.0f), Signal(8)).left[0], 0.8125f);
    // -1 means that no gap has passed the sample unchanged yet. If none in the range does, it
    // stays at -1 and the check after the loop fails.
    int firstUnchanged = -1;
    for (int gap = 3975; gap <= 3990 && firstUnchanged < 0; ++gap)
    {
        Signal x(size_t(gap) + 2, 0.0f);
        x[0] = 2.0f;
        x.back() = 0.5f;
        // A block of 8192 holds the whole signal, so the offset acts once, before the spike
        // overwrites the envelope, and cannot disturb the count.
        const StereoSignal out = Limit(*MakeLimiter(), x, x, 8192);
        for (int i = 1; i <= gap; ++i) ASSERT_EQ(out.left[size_t(i)], 0.0f);
        // While the envelope is still 1 or more, 0.5 goes through the curve and comes out lower,
        // near S(0.5) = 0.4727. An untouched 0.5 therefore shows that the envelope has fallen
        // below 1.
        if (out.left.back() == 0.5f) firstUnchanged = gap;
    }
    // The envelope falls from 2 to 1 after ln 2 / 1.7404e-4 = 3983 samples. One sample either way
    // is allowed for rounding in the repeated multiplication.
    EXPECT_NEAR(firstUnchanged, 3983, 1); // about 90 ms of silence
    // Any signal against the law, in blocks that flip the offset.
    auto limiter = MakeLimiter();
    // The noise reaches up to 3 and exercises the saturating branch; the long sine at 0.8 gives
    // the envelope time to fall below 1 and return to passing samples through.
    const Signal x = Concatenate(SeededNoise(6000, 2, 3.0f), Sine(20000, 300.0, kRate, 0.8));
    const StereoSignal got = Limit(*limiter, x, Signal(x.size(), 0.0f));
    LimiterModel model;
    Signal want(x.size());
    for (size_t at = 0; at < x.size(); at += 512)
        model.Block(x.data() + at, want.data() + at, int(std::min<size_t>(512, x.size() - at)));
    EXPECT_TRUE(BitExact(got.left, want));
}

TEST(DistortionLimiter, LoudSineIsHeldAtTheCurvesTopAndChannelsAreIndependent)
{
    auto limiter = MakeLimiter();
    const Signal loud = Sine(44100, 441.0, kRate, 1.5), quiet = Sine(44100, 441.0, kRate, 0.5);
    // The peak check skips the first 25 samples because the climb may exceed 0.8125: sample 11 is
    // 1.5 * sin(0.691) = 0.956, still below the threshold, and passes unchanged.
    const StereoSignal out = Limit(*limiter, loud, quiet);
    // From the first peak on the envelope stays above 1: x / envelope within
    // +-1, so the output within +-S(1).
    EXPECT_NEAR(Peak(out.left.data() + 25, 44000), 0.8125, 1e-4);
    EXPECT_TRUE(BitExact(out.right, quiet)); // the loud left does not touch the right

    // At exactly full scale the envelope reaches 1 on the peak sample only:
    // the release moves it towards the falling level at once, below 1.
    auto edge = MakeLimiter();
    const Signal unit = Sine(200, 441.0, kRate, 1.0);
    // The expectations on samples 25 and 26 mean nothing unless the sine hits 1 exactly, a quarter
    // of its 100-sample period in, so this stops the test otherwise.
    ASSERT_EQ(unit[25], 1.0f);
    const StereoSignal e = Limit(*edge, unit, unit);
    EXPECT_EQ(e.left[25], 0.8125f);
    // Sample 26 is 0.99803, and the envelope moves to 0.99803 + 0.00197 * 0.99982597 = 0.9999997,
    // just under 1.
    EXPECT_EQ(e.left[26], unit[26]);
}

// --- mixer

TEST(DistortionMixer, CrossfadesAndGainsGlideLinearly)
{
    const Signal dry = SeededNoise(512, 3), wet = SeededNoise(512, 4);
    {
        WetDryMixer mixer; // never initialised: three quarters wet at unity
        Signal out(512), outR(512);
        mixer.Process(dry.data(), dry.data(), wet.data(), wet.data(), out.data(), outR.data(), 512, 1.0f / 512.0f);
        for (int i = 0; i < 512; ++i) ASSERT_EQ(out[size_t(i)], dry[size_t(i)] * 0.25f + wet[size_t(i)] * 0.75f);
    }
    {
        WetDryMixer mixer;
        Signal l(dry), r(dry);
        ScopedRealtimeCheck check("WetDryMixer::Process");
        // The first pass glides the mix from its initial 0.75 to 1, and the second runs with it
        // settled. The buffers are refilled each time because the mixer overwrites them.
        for (int b = 0; b < 2; ++b)
        {
            l = dry;
            r = dry;
            mixer.Initialize(1.0f, 0.7937005f);
            mixer.Process(l.data(), r.data(), wet.data(), wet.data(), l.data(), r.data(), 512, 1.0f / 512.0f); // in place
        }
        EXPECT_EQ(mixer.m_targetGain, 1.0f);
        EXPECT_TRUE(BitExact(l, wet));
    }
    {
        WetDryMixer mixer;
        mixer.Initialize(1.0f, 0.0f);
        // Starting the mix at its target leaves the gain as the one thing that moves. With dry and
        // wet both 1, the output then is the gain itself.
        mixer.m_currentMix = 1.0f;
        const Signal ones = Constant(512, 1.0f);
        Signal out(512), outR(512);
        mixer.Process(ones.data(), ones.data(), ones.data(), ones.data(), out.data(), outR.data(), 512, 1.0f / 512.0f);
        // The gain moves before it is applied: the first sample is already 511/512 and the last
        // one reaches 0.
        for (int i = 0; i < 512; ++i) EXPECT_NEAR(out[size_t(i)], 1.0 - (i + 1) / 512.0, 1e-5) << i;
        EXPECT_NEAR(out.back(), 0.0f, 1e-6);
    }
}

// --- filter pair

TEST(DistortionFilterPair, SingleModeRunsTheUpperFilterAlone)
{
    DualPoleSwitchingIIRFilter pair;
    pair.m_dual = false;
    pair.SetSampleRate(kRate, kRate, 1);
    // The lower filter gets the opposite type, so if it ran in single mode the output would differ
    // plainly from the lone filter.
    pair.SetMode(IIRFilter::LowPass, IIRFilter::HighPass);
    StereoIIRFilter lone;
    lone.SetSampleRate(kRate, kRate, 1);
    const Signal x = SeededNoise(4096, 5, 0.8f);
    Signal a = x, b = x, al = x, bl = x;
    {
        ScopedRealtimeCheck check("DualPoleSwitchingIIRFilter");
        for (size_t at = 0; at < x.size(); at += 512)
        {
            // The spread of 0.5 must have no effect in single mode, since the reference is set
            // straight to 0.4. The last argument, false, keeps the second stage out as well.
            pair.Initialize(0.4f, 0.3f, 0.5f, false);
            pair.Process(a.data() + at, al.data() + at, a.data() + at, al.data() + at, 512, 1.0f / 512.0f);
        }
    }
    for (size_t at = 0; at < x.size(); at += 512)
    {
        lone.Initialize(0.4f, 0.3f);
        lone.Process(b.data() + at, bl.data() + at, b.data() + at, bl.data() + at, 512);
    }
    // The same filter, up to the pair's anti-denormal offset.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 5e-6) << i;
    // The sum has no negative terms, so it is 0 only when both histories are 0 and neither is
    // subnormal. This proves that the unused stages never saw a sample, nor the offset.
    for (const StereoIIRFilter* untouched : {&pair.m_upper.m_second, &pair.m_lower.m_first, &pair.m_lower.m_second})
        EXPECT_EQ(CountSubnormals({untouched->m_inputHistory[0], untouched->m_outputHistory[0]}) +
                      std::fabs(untouched->m_inputHistory[0]) + std::fabs(untouched->m_outputHistory[0]),
                  0.0f);
}

TEST(DistortionFilterPair, DualCutoffsSpreadAroundTheCentre)
{
    // Half the spread goes to each side of the centre, and the results are clamped to 0..1: 0.9 +
    // 0.25 becomes 1. The cases also pin limits on the half spread, 0.0125 for a spread of 0 and
    // 0.375 for a spread of 2.
    const struct { float centre, spread, upper, lower; } cases[] = {
        {0.9f, 0.5f, 1.0f, 0.65f}, {0.5f, 0.0f, 0.5125f, 0.4875f}, {0.5f, 2.0f, 0.875f, 0.125f}, {0.1f, 0.5f, 0.35f, 0.0f}};
    for (const auto& c : cases)
    {
        DualPoleSwitchingIIRFilter pair;
        pair.SetSampleRate(kRate, kRate, 1);
        pair.Initialize(c.centre, 1.0f, c.spread, true);
        // The targets are read straight after Initialize, with no audio run, so no glide is
        // involved. The tolerance is relative because the cutoffs span 20 Hz to 20 kHz.
        EXPECT_NEAR(pair.m_upper.m_first.m_targetCutoff, NormalisedHz(c.upper), NormalisedHz(c.upper) * 1e-5) << c.centre;
        EXPECT_NEAR(pair.m_lower.m_second.m_targetCutoff, NormalisedHz(c.lower), NormalisedHz(c.lower) * 1e-5) << c.centre;
        // Two cascaded stages share the resonance at four fifths.
        EXPECT_FLOAT_EQ(pair.m_upper.m_second.m_targetResonance, 0.8f);
        EXPECT_TRUE(pair.m_upper.m_fourPole && pair.m_lower.m_fourPole);
    }
}

TEST(DistortionFilterPair, ShapesFollowTheAnalyticResponse)
{
    const float centre = 0.5f; // 632 Hz
    const double fc = NormalisedHz(centre), up = NormalisedHz(0.75f), down = NormalisedHz(0.25f);
    for (bool fourPole : {false, true})
        for (double f : {fc / 4, fc / 2, fc, fc * 2, fc * 4})
        {
            // Four poles are the same biquad run twice, so the magnitude is squared: at the cutoff
            // about -3 dB becomes -6 dB. Resonance 0 stays 0 when it is shared between the stages,
            // so the reference needs no correction.
            const int order = fourPole ? 2 : 1;
            DualPoleSwitchingIIRFilter single;
            single.m_dual = false;
            single.SetSampleRate(kRate, kRate, 1);
            single.SetMode(IIRFilter::LowPass, IIRFilter::HighPass);
            single.Initialize(centre, 0.0f, 0.5f, fourPole);
            const double lp = std::pow(Biquad(IIRFilter::LowPass, fc, 0.0, f, kRate), order);
            EXPECT_NEAR(DecibelsOf(PairGain(single, f, kRate)), DecibelsOf(lp), 0.1) << f << " " << fourPole;

            // The dual flag keeps its default here, so the spread of 0.5 places the cutoffs at
            // 0.75 and 0.25. The two filters run in series, and their magnitudes multiply.
            DualPoleSwitchingIIRFilter band;
            band.SetSampleRate(kRate, kRate, 1);
            band.SetMode(IIRFilter::LowPass, IIRFilter::HighPass);
            band.Initialize(centre, 0.0f, 0.5f, fourPole);
            const double bp = std::pow(Biquad(IIRFilter::LowPass, up, 0.0, f, kRate) *
                                           Biquad(IIRFilter::HighPass, down, 0.0, f, kRate),
                                       order);
            EXPECT_NEAR(DecibelsOf(PairGain(band, f, kRate)), DecibelsOf(bp), 0.1) << f << " band " << fourPole;
        }
}

TEST(DistortionFilterPair, TwentyKilohertzStaysStableBelowFortyKilohertz)
{
    // The top cutoff passes the half rate at 32 kHz; the design is held to
    // 0.45 of the rate.
    DualPoleSwitchingIIRFilter pair;
    pair.SetSampleRate(32000.0f, 32000.0f, 1);
    // With the centre at 1 the upper cutoff asks for 20 kHz, above the 16 kHz half rate, and is
    // held to 14.4 kHz. Two low-passes keep that stage in the path of the noise.
    pair.SetMode(IIRFilter::LowPass, IIRFilter::LowPass);
    Signal l = SeededNoise(32000, 6, 0.5f), r = l;
    for (size_t at = 0; at < l.size(); at += 500)
    {
        pair.Initialize(1.0f, 1.0f, 0.5f, true);
        pair.Process(l.data() + at, r.data() + at, l.data() + at, r.data() + at, 500, 1.0f / 500.0f);
    }
    EXPECT_LT(Peak(l.data(), 32000), 10.0);
    // The upper bound alone would also accept a filter that has gone silent, so the second half
    // must still carry signal.
    EXPECT_GT(Rms(l.data() + 16000, 16000), 0.1);
}

// --- companding distortion

TEST(DistortionCompanding, NeutralSettingsPassTheInput)
{
    StereoCompandingDistortion stage;
    stage.SetSampleRate(kRate, kRate, 1);
    stage.SetBlockSize(512);
    stage.SetMode(1);
    const Signal x = SeededNoise(2048, 7), y = SeededNoise(2048, 8);
    Signal l = x, r = y;
    ScopedRealtimeCheck check("StereoCompandingDistortion");
    for (size_t at = 0; at < x.size(); at += 512)
    {
        // A compand value of 0.5 leaves the shaper off, the two gain values give unity, and curve
        // value 0 selects the pass-through curve, which makes the drive of 0.7 irrelevant.
        stage.Initialize(0.5f, 0.7f, 0.7937005f, 0.7937005f, 0.0f);
        stage.Process(l.data() + at, r.data() + at, l.data() + at, nullptr, l.data() + at, r.data() + at, 512,
                      1.0f / 512.0f);
    }
    EXPECT_TRUE(BitExact(l, x));
    EXPECT_TRUE(BitExact(r, y));
}

TEST(DistortionCompanding, TransientShaperRunsOffCentreAndMatchesItsChain)
{
    StereoCompandingDistortion stage;
    // The centre has a small dead zone: 0.5000005 still counts as 0.5, while 0.502 switches the
    // shaper on.
    for (const auto& c : {std::pair{0.5f, false}, {0.5000005f, false}, {0.502f, true}, {0.1f, true}})
    {
        stage.Initialize(c.first, 0.5f, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ(stage.m_dynamicsOn, c.second) << c.first;
    }
    for (const auto& m : {std::pair{0u, 0.75f}, {2u, 0.25f}, {5u, 0.25f}, {1u, 0.5f}, {3u, 0.5f}})
    {
        stage.SetMode(m.first);
        EXPECT_EQ(stage.m_releaseValue, m.second) << m.first;
    }

    // A burst against the same chain built here: gain, shaper on the left
    // after the gain, curve, gain.
    for (float compand : {0.2f, 0.5f, 0.85f})
    {
        StereoCompandingDistortion dut;
        dut.SetSampleRate(kRate, kRate, 1);
        dut.SetBlockSize(256);
        // Mode 1 gives a release value of 0.5, the third value handed to the reference shaper
        // below; another mode would break the match.
        dut.SetMode(1);
        Gain in{1.0f, 1.0f}, out{1.0f, 1.0f};
        DrumDynamics shaper;
        shaper.SetSampleRate(kRate, kRate, 1);
        shaper.SetBlockSize(256);
        StereoMultiModeDistortion curve;
        curve.SetSampleRate(kRate, kRate, 1);
        Signal x = Concatenate(Constant(300, 0.0f), SeededNoise(3000, 9, 0.8f));
        // The burst starts abruptly after 300 silent samples and decays by e every 600, which
        // gives the shaper both an onset and a tail to act on.
        for (size_t i = 300; i < x.size(); ++i) x[i] *= std::exp(-float(i - 300) / 600.0f);
        Signal gotL = x, gotR = x, wantL = x, wantR = x;
        // Whole blocks only: 12 of them cover 3072 of the 3300 samples. The rest stays as input in
        // both the result and the reference, so the full-length comparison still holds.
        for (size_t at = 0; at + 256 <= x.size(); at += 256)
        {
            const float k = 1.0f / 256.0f;
            {
                ScopedRealtimeCheck check("StereoCompandingDistortion");
                dut.Initialize(compand, 0.4f, 0.6f, 0.7f, 1.0f / 32.0f);
                dut.Process(gotL.data() + at, gotR.data() + at, gotL.data() + at, nullptr, gotL.data() + at,
                            gotR.data() + at, 256, k);
            }
            float* l = wantL.data() + at;
            float* r = wantR.data() + at;
            in.Initialize(0.6f);
            out.Initialize(0.7f);
            curve.Initialize(0.4f, 1.0f / 32.0f);
            in.Process(l, r, l, r, 256, k);
            // At the centre the shaper is skipped altogether, not run with neutral values.
            if (compand != 0.5f)
            {
                // The first two values mirror each other about 0.5: a compand of 0.2 gives 0.8 and
                // 0.2, and 0.85 gives 0.15 and 0.85.
                shaper.Initialize(1.0f - compand, compand, 0.5f);
                shaper.Process(l, r, l, l, r, 256, k);
            }
            curve.Process(l, r, l, r, 256, k);
            out.Process(l, r, l, r, 256, k);
        }
        EXPECT_TRUE(BitExact(gotL, wantL)) << compand;
        EXPECT_TRUE(BitExact(gotR, wantR)) << compand;
    }
}

// --- distortion channel

TEST(DistortionChannelBlock, FilterModeSelectsOffLowBandAndHighPass)
{
    using M = IIRFilter::FilterMode;
    // The borders lie at 1/6 and 5/6 and belong to the upper range: 0.16 is off but 1/6 is
    // low-pass, and 0.83 is band-pass but 5/6 is high-pass.
    const struct { float mode; bool on, dual; M upper, lower; } cases[] = {
        {0.0f, false, false, M::LowPass, M::HighPass},  {0.16f, false, false, M::LowPass, M::HighPass},
        {1.0f / 6.0f, true, false, M::LowPass, M::LowPass}, {0.17f, true, false, M::LowPass, M::LowPass},
        {0.5f, true, true, M::LowPass, M::HighPass},    {0.83f, true, true, M::LowPass, M::HighPass},
        {5.0f / 6.0f, true, false, M::HighPass, M::HighPass}, {1.0f, true, false, M::HighPass, M::HighPass},
    };
    for (const auto& c : cases)
    {
        // A new channel for each case keeps the modes of one case from passing for those of the
        // next.
        DistortionChannel channel;
        channel.SetSampleRate(kRate, kRate, 1);
        channel.Initialize(0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 1.0f, false, c.mode, 0.5f, 0.0f);
        EXPECT_EQ(channel.m_filterOn, c.on) << c.mode;
        EXPECT_EQ(channel.m_toneFilter.m_dual, c.dual) << c.mode;
        EXPECT_EQ(channel.m_toneFilter.m_upper.m_first.m_mode, c.upper) << c.mode;
        EXPECT_EQ(channel.m_toneFilter.m_lower.m_second.m_mode, c.lower) << c.mode;
    }
}

TEST(DistortionChannelBlock, BandPassSpreadsFromTheBlockAfterTheSwitch)
{
    DistortionChannel channel;
    channel.SetSampleRate(kRate, kRate, 1);
    channel.SetBlockSize(512);
    Signal l = SeededNoise(512, 10), r = l, wl(512), wr(512);
    // Runs one block as a host would, Initialize and then Process. The audio is processed in
    // place, so each call works on the output of the one before.
    const auto block = [&](float mode, float tone) {
        ScopedRealtimeCheck check("DistortionChannel");
        channel.Initialize(0.5f, 0.3f, 0.5012318f, 0.5012318f, 1.0f / 32.0f, tone, 1.0f, true, mode, 0.5012318f, 0.0f);
        channel.Process(l.data(), r.data(), wl.data(), wr.data(), l.data(), r.data(), 512, 1.0f / 512.0f);
    };
    // These references look into the live channel, so the checks below see its state after the
    // latest block.
    const auto& upper = channel.m_toneFilter.m_upper.m_first;
    const auto& lower = channel.m_toneFilter.m_lower.m_first;
    block(0.0f, 0.5f);
    EXPECT_EQ(upper.m_currentCutoff, 0.0f); // off: the filter does not run
    EXPECT_EQ(upper.m_inputHistory[0], 0.0f);
    block(0.3f, 0.5f);
    EXPECT_NEAR(upper.m_targetCutoff, NormalisedHz(0.5f), 0.01);
    block(0.5f, 0.5f); // band-pass, but initialised while single
    EXPECT_NEAR(upper.m_targetCutoff, NormalisedHz(0.5f), 0.01);
    // The same arguments now give spread cutoffs, because the dual flag set during the previous
    // block is in force when the filter is initialised.
    block(0.5f, 0.5f);
    EXPECT_NEAR(upper.m_targetCutoff, NormalisedHz(0.75f), 0.05);
    EXPECT_NEAR(lower.m_targetCutoff, NormalisedHz(0.25f), 0.01);
    // With the centre at 0.9 the upper cutoff would be 1.15 and is clamped to 1, or 20 kHz, while
    // the lower one sits at 0.65, about 1783 Hz.
    block(0.5f, 0.9f);
    EXPECT_NEAR(upper.m_targetCutoff, 20000.0, 0.5);
    EXPECT_NEAR(lower.m_targetCutoff, NormalisedHz(0.65f), 0.05);
    // Gains at 0.5012318: an amplitude of 1.0000001.
    EXPECT_FLOAT_EQ(channel.m_driveStage.m_inputGain.GetTarget(), 1.0000001f);
    EXPECT_FLOAT_EQ(channel.m_mixer.m_targetGain, 1.0000001f);
}
