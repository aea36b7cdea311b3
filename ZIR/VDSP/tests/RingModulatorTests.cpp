// The ring modulator block: its seven modes against references computed
// here, the glide, the restart rules, its block, frame and sample forms, and
// the calls the vintage sampler model makes.

#include "EffectTestSupport.h"
#include "RingModulator.h"
#include "ScopedRealtimeCheck.h"
#include "VRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace VDSP;
using namespace TorvaTest;
using Mode = RingModulator::OscillatorMode;

namespace {

constexpr float kRate = 44100.0f;

std::unique_ptr<RingModulator> Make(float frequency, Mode mode)
{
    auto ring = std::make_unique<RingModulator>();
    ring->SetSampleRate(kRate, kRate, 1);
    ring->Initialize(frequency, mode);
    return ring;
}

// Blocks of 512 with a glide reaching each block's target.
Signal ProcessMono(RingModulator& ring, const Signal& in)
{
    Signal out(in.size());
    ScopedRealtimeCheck check("RingModulator::Process");
    for (size_t at = 0; at < in.size(); at += 512)
    {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(512, in.size() - at));
        ring.Process(in.data() + at, out.data() + at, n, 1.0f / static_cast<float>(n));
    }
    return out;
}

// The 10 Hz blocker of the product, in double.
Signal DCBlocked(const std::vector<double>& x, double rate)
{
    const double k = 1.0 - std::exp(-2.0 * M_PI * 10.0 / rate);
    double s = 0.0;
    Signal y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double v = x[i] - s;
        s += k * v;
        y[i] = static_cast<float>(v);
    }
    return y;
}

} // namespace

TEST(RingModulator, SineModeProductTracksTheTableSine)
{
    // Entered from another mode the phase starts at 0: 0.5, 0, -0.5, 0, ...
    auto ring = Make(11025.0f, Mode::kSquare);
    ring->Initialize(11025.0f, Mode::kSine);
    const float expected[] = {0.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, -0.5f, 0.0f};
    for (float e : expected)
    {
        ScopedRealtimeCheck check("RingModulator::Process(float)");
        EXPECT_NEAR(ring->Process(1.0f), e, 2e-3f);
    }

    // A sine in, a sine modulator: two sidebands of a quarter of the input.
    auto sine = Make(700.0f, Mode::kSaw);
    sine->Initialize(700.0f, Mode::kSine);
    const Signal out = ProcessMono(*sine, Sine(44100, 3000.0, kRate));
    EXPECT_NEAR(SettledSineAmplitude(out, 2300.0, kRate, 4410), 0.25, 0.002);
    EXPECT_NEAR(SettledSineAmplitude(out, 3700.0, kRate, 4410), 0.25, 0.002);
    EXPECT_LT(SettledSineAmplitude(out, 3000.0, kRate, 4410), 1e-3);
}

TEST(RingModulator, BandLimitedModesGiveTheSidebandsOfTheirHarmonics)
{
    // Fourier amplitudes of the modulators (levels +-0.5): the k-th sideband
    // pair of a unit sine carries half of each.
    const double fi = 5000.0;
    const struct
    {
        Mode mode;
        double harmonic[4]; // k = 1..4
    } cases[] = {
        {Mode::kSaw, {1.0 / M_PI, 1.0 / (2 * M_PI), 1.0 / (3 * M_PI), 1.0 / (4 * M_PI)}},
        {Mode::kSquare, {2.0 / M_PI, 0.0, 2.0 / (3 * M_PI), 0.0}},
        {Mode::kTriangle, {4.0 / (M_PI * M_PI), 0.0, 4.0 / (9 * M_PI * M_PI), 0.0}},
    };
    for (const double fm : {441.3, 1234.5})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << fm);
            auto ring = Make(static_cast<float>(fm), c.mode);
            const Signal out = ProcessMono(*ring, Sine(88200, fi, kRate));
            for (int k = 1; k <= 4; ++k)
            {
                const double expected = c.harmonic[k - 1] / 2.0;
                EXPECT_NEAR(SettledSineAmplitude(out, fi - k * fm, kRate, 44100), expected, 0.003 + 0.02 * expected) << k;
                EXPECT_NEAR(SettledSineAmplitude(out, fi + k * fm, kRate, 44100), expected, 0.003 + 0.02 * expected) << k;
            }
        }
    }
    // The parabola has no DC either and its first pair dominates.
    const double fm = 441.3;
    auto parabola = Make(static_cast<float>(fm), Mode::kParabola);
    const Signal out = ProcessMono(*parabola, Sine(88200, fi, kRate));
    const double first = SettledSineAmplitude(out, fi - fm, kRate, 44100);
    EXPECT_GT(first, 0.05);
    EXPECT_NEAR(SettledSineAmplitude(out, fi + fm, kRate, 44100), first, 0.01);
    EXPECT_LT(SettledSineAmplitude(out, fi, kRate, 44100), 0.02 * first);
}

TEST(RingModulator, NoiseModesHoldAGeneratorValueForHalfAModulatorPeriod)
{
    for (const Mode mode : {Mode::kWhiteNoise, Mode::kPinkNoise})
    {
        SCOPED_TRACE(mode);
        auto ring = Make(11025.0f, mode);
        // The reference runs a copy of the generator as seeded by Initialize.
        VFoundation::VRand reference = const_cast<VOscSingle&>(ring->GetOscillator()).Noise();
        const int n = 4000;
        std::vector<double> product(static_cast<size_t>(n));
        const Signal in = SeededNoise(n, 11, 1.0f);
        double held = -0.5, phase = 0.0;
        for (int i = 0; i < n; ++i)
        {
            phase += 0.5; // twice the increment 0.25
            if (phase >= 1.0)
            {
                phase -= std::floor(phase);
                if (mode == Mode::kWhiteNoise)
                {
                    reference.m_seed = reference.m_seed * 196314163u + 907633515u;
                    held = (std::bit_cast<float>((reference.m_seed >> 9) | 0x40000000u) - 3.0f) * 0.5f;
                }
                else
                    held = reference.pink();
            }
            product[static_cast<size_t>(i)] = in[static_cast<size_t>(i)] * held;
        }
        const Signal expected = DCBlocked(product, kRate);
        Signal out(static_cast<size_t>(n));
        {
            ScopedRealtimeCheck check("RingModulator::Process(in, out)");
            for (int i = 0; i < n; ++i)
            {
                const float frame[2] = {in[static_cast<size_t>(i)], in[static_cast<size_t>(i)]};
                float result[2];
                ring->Process(frame, result);
                out[static_cast<size_t>(i)] = result[0];
                ASSERT_NEAR(result[1], result[0], 2e-5f); // the blocker's offsets, see below
            }
        }
        for (int i = 0; i < n; ++i) ASSERT_NEAR(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 2e-5f) << i;
    }
}

TEST(RingModulator, IncrementIsHeldToTheHalfRateAndGlidesLinearlyFromItsPresentValue)
{
    auto ring = Make(30000.0f, Mode::kSaw);
    ring->Process(1.0f);
    EXPECT_EQ(ring->GetCurrentIncrement(), 0.5f);
    ring->Initialize(-100.0f, Mode::kSaw);
    ring->Process(1.0f);
    EXPECT_EQ(ring->GetCurrentIncrement(), 0.0f);

    // After Reset, 64 samples with glide 1/64 towards 441 Hz: the sine phase
    // sums the increments 0.01 k/64, k = 1..64.
    auto sine = Make(441.0f, Mode::kTriangle);
    sine->Initialize(441.0f, Mode::kSine);
    sine->Reset();
    Signal in(64, 1.0f), out(64);
    sine->Process(in.data(), out.data(), 64, 1.0f / 64.0f);
    EXPECT_NEAR(sine->GetCurrentIncrement(), 0.01f, 1e-7f);
    EXPECT_NEAR(sine->GetOscillator().m_sawPhase, 0.01 * 65.0 / 2.0, 1e-5);
    // The first product is the sine of the first increment.
    EXPECT_NEAR(out[0] + 1e-8f, 0.5 * std::sin(2.0 * M_PI * 0.00015625), 1e-5);

    // A new frequency glides from the present one.
    sine->Initialize(882.0f, Mode::kSine);
    EXPECT_NEAR(sine->GetCurrentIncrement(), 0.01f, 1e-7f);
    sine->Process(in.data(), out.data(), 64, 1.0f / 64.0f);
    EXPECT_NEAR(sine->GetCurrentIncrement(), 0.02f, 1e-7f);
}

TEST(RingModulator, OnlyAChangedModeRestartsTheOscillator)
{
    // A first mode 0 starts nothing.
    auto fresh = std::make_unique<RingModulator>();
    fresh->SetSampleRate(kRate, kRate, 1);
    fresh->Initialize(1000.0f, Mode::kSine);
    EXPECT_EQ(fresh->GetOscillator().m_type, -1);

    auto square = Make(1000.0f, Mode::kSquare);
    EXPECT_EQ(square->GetOscillator().m_type, VOscSingle::kSquare);
    Signal in(300, 1.0f);
    ProcessMono(*square, in);
    const float phase = square->GetOscillator().m_squarePhase;
    const float polarity = square->GetOscillator().m_polarity;
    {
        ScopedRealtimeCheck check("RingModulator::Initialize, same mode");
        square->Initialize(1500.0f, Mode::kSquare);
    }
    EXPECT_EQ(square->GetOscillator().m_squarePhase, phase);
    EXPECT_EQ(square->GetOscillator().m_polarity, polarity);
    EXPECT_EQ(square->GetFrequency(), 1500.0f);

    // Stored modes are held to 0..6.
    {
        // A noise mode seeds the oscillator's generator: still real-time safe.
        ScopedRealtimeCheck check("RingModulator::Initialize, new mode");
        square->Initialize(1500.0f, static_cast<Mode>(9));
    }
    EXPECT_EQ(square->GetMode(), Mode::kPinkNoise);
    EXPECT_EQ(square->GetOscillator().m_type, VOscSingle::kPink);
}

TEST(RingModulator, BlockFrameAndSampleFormsGiveTheSameOutput)
{
    for (int m = 0; m < RingModulator::kModeCount; ++m)
    {
        SCOPED_TRACE(m);
        // Fixed seeds make the noise modes of the three instances alike.
        std::unique_ptr<RingModulator> block, frame, sample;
        VFoundation::VSeedSource::FixBaseSeed(77);
        block = Make(1234.0f, Mode::kSine);
        block->Initialize(1234.0f, static_cast<Mode>(m == 0 ? 1 : 0));
        block->Initialize(1234.0f, static_cast<Mode>(m));
        VFoundation::VSeedSource::FixBaseSeed(77);
        frame = Make(1234.0f, Mode::kSine);
        frame->Initialize(1234.0f, static_cast<Mode>(m == 0 ? 1 : 0));
        frame->Initialize(1234.0f, static_cast<Mode>(m));
        VFoundation::VSeedSource::FixBaseSeed(77);
        sample = Make(1234.0f, Mode::kSine);
        sample->Initialize(1234.0f, static_cast<Mode>(m == 0 ? 1 : 0));
        sample->Initialize(1234.0f, static_cast<Mode>(m));
        VFoundation::VSeedSource::UseClock();

        const Signal left = SeededNoise(2000, 5, 0.8f), right = SeededNoise(2000, 6, 0.8f);
        Signal blockL(left.size()), blockR(left.size()), frameL(left.size()), frameR(left.size()), mono(left.size());
        ScopedRealtimeCheck check("RingModulator forms");
        // One-sample blocks with glide 1 are what the frame form is.
        for (size_t i = 0; i < left.size(); ++i)
        {
            block->Process(&left[i], &right[i], &blockL[i], &blockR[i], 1, 1.0f);
            const float in[2] = {left[i], right[i]};
            float out[2];
            frame->Process(in, out);
            frameL[i] = out[0];
            frameR[i] = out[1];
            mono[i] = sample->Process(left[i]);
        }
        EXPECT_TRUE(BitExact(blockL, frameL));
        EXPECT_TRUE(BitExact(blockR, frameR));
        // The mono blocker alternates its offset where the stereo one keeps
        // pushing the state: one-sample calls leave them 1e-5 apart.
        for (size_t i = 0; i < left.size(); ++i) ASSERT_NEAR(mono[i], frameL[i], 2e-5f) << i;
    }
}

TEST(RingModulator, VintageSamplerCallsWorkAsItUsesThem)
{
    // Construct, set the rate, a square at a frequency, Reset, then one
    // sample or one frame at a time: each step jumps to the target and
    // multiplies by one oscillator value.
    RingModulator ring, stereo;
    for (RingModulator* r : {&ring, &stereo})
    {
        r->SetSampleRate(kRate, kRate, 1);
        r->Initialize(882.0f, RingModulator::kSquare);
        r->Reset();
        EXPECT_EQ(r->GetCurrentIncrement(), 0.0f);
    }
    Signal mono(4410), left(4410), right(4410);
    {
        ScopedRealtimeCheck check("vintage sampler steps");
        for (size_t i = 0; i < mono.size(); ++i)
        {
            mono[i] = ring.Process(1.0f);
            const float in[2] = {0.5f, -0.25f};
            float out[2];
            stereo.Process(in, out);
            left[i] = out[0];
            right[i] = out[1];
        }
    }
    EXPECT_NEAR(ring.GetCurrentIncrement(), 882.0f / kRate, 1e-9f);
    EXPECT_NEAR(stereo.GetCurrentIncrement(), 882.0f / kRate, 1e-9f);
    EXPECT_NEAR(Period(mono, 500), kRate / 882.0, 0.05);
    EXPECT_NEAR(Period(left, 500), kRate / 882.0, 0.05);
    EXPECT_NEAR(Rms(mono.data() + 500, 3000), 0.5, 0.02);
    for (size_t i = 500; i < left.size(); ++i) ASSERT_NEAR(right[i], -0.5f * left[i], 2e-5f) << i;
}
