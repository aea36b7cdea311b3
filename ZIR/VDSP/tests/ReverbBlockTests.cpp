// The blocks of the in-house reverb: delay line, all-pass sections, the
// wobbled stage, the diffuser, the shelf with its glide, the early
// reflector and the late tank, each against references written here.

#include "AllPassDelay.h"
#include "EarlyReflector.h"
#include "EffectTestSupport.h"
#include "ShelvingFilter.h"
#include "ThalverbCore.h"
#include "VRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// The impulse response of (z^-L - g) / (1 - g z^-L), n samples.
std::vector<double> AllPassResponse(int L, double g, int n)
{
    std::vector<double> h(static_cast<size_t>(n), 0.0);
    // The response is -g at 0 and (1 - g^2) g^(k-1) at k x L. For L = 7 and g = 0.6 that is -0.6,
    // then 0.64 at 7, 0.384 at 14 and 0.2304 at 21. L has to be at least 1, or the loop would not
    // end, and n at least 1 for this first write.
    h[0] = -g;
    double a = 1 - g * g;
    for (int k = 1; k * L < n; ++k, a *= g) h[static_cast<size_t>(k * L)] += a;
    return h;
}

std::vector<double> Convolve(const std::vector<double>& a, const std::vector<double>& b)
{
    // The result is cut to the length of a, and b must be at least as long, since the inner loop
    // reads it up to that length. Zeros in a are skipped, which keeps a sparse first argument
    // cheap.
    std::vector<double> y(a.size(), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != 0.0)
            for (size_t j = 0; i + j < y.size(); ++j) y[i + j] += a[i] * b[j];
    return y;
}

// The cookbook shelf with the block's fixed Q, in double, at f / fs.
double ShelfMagnitude(bool high, double f0, double gainDB, double fs, double f)
{
    // A is the square root of the linear gain, hence the 40: for -12 dB it is about 0.50, and the
    // far side of the shelf reaches A squared, about 0.25.
    const double A = std::pow(10.0, gainDB / 40.0), w = 2 * M_PI * f0 / fs, cs = std::cos(w);
    const double alpha = std::sin(w) / (2 * 0.707213579), k = 2 * std::sqrt(A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (high)
        b0 = A * ((A + 1) + (A - 1) * cs + k), b1 = -2 * A * ((A - 1) + (A + 1) * cs),
        b2 = A * ((A + 1) + (A - 1) * cs - k), a0 = (A + 1) - (A - 1) * cs + k, a1 = 2 * ((A - 1) - (A + 1) * cs),
        a2 = (A + 1) - (A - 1) * cs - k;
    else
        b0 = A * ((A + 1) - (A - 1) * cs + k), b1 = 2 * A * ((A - 1) - (A + 1) * cs),
        b2 = A * ((A + 1) - (A - 1) * cs - k), a0 = (A + 1) + (A - 1) * cs + k, a1 = -2 * ((A - 1) + (A + 1) * cs),
        a2 = (A + 1) + (A - 1) * cs - k;
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
}

// Runs one second of sine and measures the amplitude with half a second given as the settling
// time, so the start-up of the filter does not count. The shelf keeps the state this leaves
// behind, so the next frequency needs a new one.
double ShelfMeasured(ShelvingFilter& shelf, double f, double fs)
{
    const Signal x = Sine(static_cast<int>(fs), f, fs);
    Signal y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = shelf.Tick(x[i]);
    return SettledSineAmplitude(y, f, fs, static_cast<int>(fs) / 2);
}

} // namespace

// --- delay line and all-pass blocks

TEST(ReverbBlocks, BufferSizesAreThePowersOfTwoAboveTheRequestAndTheDiffuserTakesOneAndAHalf)
{
    const int asked[] = {0, 1, 2, 3, 4097}, sizes[] = {1, 1, 2, 4, 8192};
    for (int k = 0; k < 5; ++k)
    {
        DelayLine line;
        AllPassFilter allPass;
        line.SetMaxDelayTime(asked[k]);
        allPass.SetMaxDelayTime(asked[k]);
        EXPECT_EQ(line.Buffer().Size(), static_cast<unsigned>(sizes[k])) << asked[k];
        EXPECT_EQ(allPass.Buffer().Size(), static_cast<unsigned>(sizes[k])) << asked[k];
    }
    DualAPFilter dual;
    dual.SetMaxDelayTime(125);
    EXPECT_EQ(dual.m_firstBuffer.Size(), 128u);
    EXPECT_EQ(dual.m_secondBuffer.Size(), 256u);
    // The second length is 1.5 times the first with halves rounded up: 187.5 gives 188 and 370.5
    // gives 371. Truncation would fail on both, rounding halves to even on the second.
    for (auto [n, second] : {std::pair{125, 188}, std::pair{247, 371}})
    {
        dual.Initialize(n, 0.4f);
        EXPECT_EQ(dual.m_firstLength, n);
        EXPECT_EQ(dual.m_secondLength, second);
    }
}

TEST(ReverbBlocks, DelayLineReadsBetweenSamplesLinearlyAndDelayZeroIsTheSampleJustWritten)
{
    DelayLine line;
    line.SetMaxDelayTime(64);
    line.Initialize(10.25f);
    Signal y;
    for (int i = 0; i < 20; ++i) y.push_back(line.Tick(i == 0 ? 1.0f : 0.0f));
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(y[static_cast<size_t>(i)], i == 10 ? 0.75f : i == 11 ? 0.25f : 0.0f) << i;
    line.Initialize(0.0f);
    EXPECT_EQ(line.Tick(0.375f), 0.375f);
}

TEST(ReverbBlocks, AllPassImpulseResponseIsTheAnalyticOne)
{
    for (auto [L, g] : {std::pair{7, 0.6f}, std::pair{1, 0.3f}, std::pair{31, -0.5f}})
    {
        AllPassFilter allPass;
        allPass.SetMaxDelayTime(64);
        allPass.Initialize(L, g);
        const std::vector<double> h = AllPassResponse(L, g, 300);
        for (int i = 0; i < 300; ++i)
            ASSERT_NEAR(allPass.Tick(i == 0 ? 1.0f : 0.0f), h[static_cast<size_t>(i)], 1e-6) << L << " " << i;
    }
}

TEST(ReverbBlocks, DiffuserIsHalfTheInputPlusTwoAllPassesInSeries)
{
    for (float g : {0.0f, 0.3f, 0.7f})
    {
        DualAPFilter dual;
        dual.SetMaxDelayTime(256);
        dual.Initialize(25, g);
        const int n = 2000;
        Signal x = Impulse(n), y(static_cast<size_t>(n));
        dual.Process(x.data(), y.data(), 700, 1.0f / 700);
        dual.Process(x.data() + 700, y.data() + 700, n - 700, 1.0f / (n - 700)); // positions carry over
        // The expected output is built from the paths: half the impulse goes through the delays of
        // 25 and 38, the other half is added directly. With g = 0.3 the first sample is 0.5 + 0.5
        // x 0.09 = 0.545; with g = 0 the stages are pure delays and the delayed half arrives at
        // 63.
        std::vector<double> half(static_cast<size_t>(n), 0.0);
        half[0] = 0.5;
        std::vector<double> ref = Convolve(Convolve(half, AllPassResponse(25, g, n)), AllPassResponse(38, g, n));
        ref[0] += 0.5;
        for (int i = 0; i < n; ++i) ASSERT_NEAR(y[static_cast<size_t>(i)], ref[static_cast<size_t>(i)], 1e-6) << g << " " << i;
        if (g == 0.0f)
        {
            EXPECT_FLOAT_EQ(y[25 + 38], 0.5f);
        }
    }
}

TEST(ReverbBlocks, SineLfoWrapsOnlyAboveOne)
{
    SinLFO lfo;
    lfo.m_phase = 0.995f;
    lfo.m_increment = 0.01f;
    lfo.Step();
    EXPECT_NEAR(lfo.m_phase, 0.005f, 1e-6f);
    lfo.m_phase = 0.5f;
    // 0.5 + 0.5 lands on exactly 1, which is left alone, so the phase may read 1 as well as 0.
    // Above it 1 is taken off: 0.995 + 0.01 gives 0.005.
    lfo.m_increment = 0.5f;
    lfo.Step();
    EXPECT_EQ(lfo.m_phase, 1.0f);
}

TEST(ReverbBlocks, StageWobblesWithinOnePercentAtADrawnRateAndAdvancesByTheBlock)
{
    AllPassDelay stage, twin;
    stage.SetSampleRate(44100.0f, 44100.0f, 1);
    const float first = stage.m_lfo.m_increment * 44100.0f;
    EXPECT_GE(first, 0.9f);
    EXPECT_LT(first, 1.5f);
    bool redrawn = false;
    for (int k = 0; k < 8 && !redrawn; ++k)
    {
        stage.SetSampleRate(44100.0f, 44100.0f, 1);
        redrawn = stage.m_lfo.m_increment != first / 44100.0f;
    }
    EXPECT_TRUE(redrawn) << "every SetSampleRate draws a new rate";

    stage.SetMaxDelayTime(4096, 4096, 4096);
    stage.Initialize(1000, 1300, 2000, 0.6f);
    // Copied after the last SetSampleRate, as that call draws a new rate. The twin then takes 512
    // single steps for the stage's one update; the phases are compared exactly, so the stage must
    // reach its phase by the same float additions, not by one product of 512 and the increment.
    twin.m_lfo.m_increment = stage.m_lfo.m_increment;
    twin.m_lfo.m_phase = stage.m_lfo.m_phase;
    int lo1 = 1 << 30, hi1 = 0, lo2 = 1 << 30, hi2 = 0;
    for (int block = 0; block < 200; ++block)
    {
        stage.UpdateDelayTime(512);
        for (int i = 0; i < 512; ++i) twin.m_lfo.Step();
        ASSERT_EQ(stage.m_lfo.m_phase, twin.m_lfo.m_phase);
        const float phase = stage.m_lfo.m_phase;
        // The first length swings with the sine and the second with the cosine, a quarter cycle
        // apart, by 1% cut to whole samples: 1000 stays within 10 and 1300 within 13.
        const int e1 = 1000 + static_cast<int>(std::trunc(1000 * 0.01f * std::sin(2 * M_PI * phase)));
        const int e2 = 1300 + static_cast<int>(std::trunc(1300 * 0.01f * std::cos(2 * M_PI * phase)));
        EXPECT_NEAR(stage.m_first.Length(), e1, 1);
        EXPECT_NEAR(stage.m_second.Length(), e2, 1);
        EXPECT_EQ(stage.m_first.GainValue(), 0.6f);
        lo1 = std::min(lo1, stage.m_first.Length()), hi1 = std::max(hi1, stage.m_first.Length());
        lo2 = std::min(lo2, stage.m_second.Length()), hi2 = std::max(hi2, stage.m_second.Length());
    }
    EXPECT_GE(lo1, 990);
    EXPECT_LE(hi1, 1010);
    EXPECT_GE(lo2, 1287);
    EXPECT_LE(hi2, 1313);
    // 200 blocks of 512 are about 2.3 seconds, at least two cycles even at 0.9 Hz, so the swing is
    // bound to reach its low end.
    EXPECT_LT(lo1, 995) << "the wobble swings";
    EXPECT_EQ(stage.m_delay.m_targetDelay, 2000.0f);
}

// --- shelving filter

TEST(ReverbBlocks, ShelfMagnitudeIsTheCookbookShelfAndHighDesignsStayBelowNyquist)
{
    struct Case
    {
        bool high;
        double f0, gain, fs;
    } cases[] = {{true, 1000, -12, 44100}, {true, 8000, -2, 48000}, {false, 30, -2, 44100}, {false, 400, 6, 96000}};
    for (const Case& c : cases)
    {
        for (double f : {50.0, 300.0, 1000.0, 3000.0, 12000.0})
        {
            ShelvingFilter shelf;
            shelf.SetSampleRate(static_cast<float>(c.fs), static_cast<float>(c.fs), 1);
            shelf.Initialize(static_cast<float>(c.f0), static_cast<float>(c.gain), c.high, true);
            EXPECT_NEAR(ShelfMeasured(shelf, f, c.fs), ShelfMagnitude(c.high, c.f0, c.gain, c.fs, f), 2e-3)
                << c.f0 << " Hz at " << f << " Hz";
        }
    }
    // 20 kHz at 32 kHz lies past Nyquist: the design is held to 0.45 of the
    // rate, so the shelf is that of 14.4 kHz and stays bounded.
    ShelvingFilter held, reference;
    for (ShelvingFilter* s : {&held, &reference}) s->SetSampleRate(32000, 32000, 1);
    held.Initialize(20000, -24, true, true);
    reference.Initialize(14400, -24, true, true);
    EXPECT_EQ(held.m_b0, reference.m_b0);
    EXPECT_EQ(held.m_a1, reference.m_a1);
    const Signal noise = SeededNoise(32000, 3);
    double peak = 0;
    for (float x : noise) peak = std::max(peak, std::fabs(static_cast<double>(held.Tick(x))));
    EXPECT_LT(peak, 2.0);
}

TEST(ReverbBlocks, ShelfGlidesByAThirtySecondPerSampleThenSnapsAndZeroDecibelsIsNotSet)
{
    ShelvingFilter shelf;
    shelf.SetSampleRate(44100, 44100, 1);
    shelf.Initialize(1000, -6, true, true);
    shelf.Initialize(20000, -20, true, false);
    EXPECT_EQ(shelf.m_currentFrequency, 1000.0f) << "a set shelf glides";
    float f = 1000, g = -6;
    int steps = 0;
    for (; steps < 2000 && (f != 20000.0f || g != -20.0f); ++steps)
    {
        // The first step moves 1/32 of the way: 1000 + 19000 / 32 = 1593.75 Hz and -6 - 14 / 32 =
        // -6.4375 dB. The sums are kept in float and in this order because the comparison below is
        // exact.
        const float sF = (20000.0f - f) * 0.03125f, sG = (-20.0f - g) * 0.03125f;
        f += sF, g += sG;
        ShelvingFilter at;
        at.SetSampleRate(44100, 44100, 1);
        at.Initialize(f, g, true, true);
        // A step below 0.01 means that less than 0.32 is left, and the value jumps to the target.
        // The snap comes after the design, as in the shelf, so the last coefficients belong to the
        // point just short of the target.
        if (std::fabs(sF) < 0.01f) f = 20000;
        if (std::fabs(sG) < 0.01f) g = -20;
        shelf.Glide();
        ASSERT_EQ(shelf.m_currentFrequency, f) << steps;
        ASSERT_EQ(shelf.m_currentGain, g) << steps;
        ASSERT_EQ(shelf.m_b0, at.m_b0) << "the coefficients of the step, before the snap";
    }
    EXPECT_GT(steps, 100);
    EXPECT_LT(steps, 2000);
    const float b0 = shelf.m_b0;
    shelf.Glide();
    EXPECT_EQ(shelf.m_b0, b0) << "no more moves at the target";

    ShelvingFilter flat;
    flat.SetSampleRate(44100, 44100, 1);
    flat.Initialize(1000, 0, false, false);
    flat.Initialize(5000, 3, false, false);
    EXPECT_EQ(flat.m_currentFrequency, 5000.0f) << "a 0 dB shelf counts as not set";
    EXPECT_EQ(flat.m_currentGain, 3.0f);
}

// --- early reflector

TEST(ReverbBlocks, EarlyTapsAndGainsFollowTheTablesForSizeRateAndPredelay)
{
    struct Case
    {
        float size, decay, predelayMs, fs;
    } cases[] = {{0, 0, 0, 44100}, {1, 0, 0, 44100}, {0.5f, 0.6f, 30, 48000}, {0.25f, 1, 120, 96000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EarlyReflector early;
        early.SetSampleRate(c.fs, c.fs, 1);
        early.Initialize(c.size, c.decay, 0.1f, c.predelayMs, 0.3f);
        const int block = 512;
        Signal zero(block, 0.0f), outL(block), outR(block);
        // A silent first block brings the taps from 0 to their targets, so the impulse that
        // follows meets taps that stand still. The last argument is one over the block length, the
        // share of the way covered per sample.
        early.Process(zero.data(), zero.data(), outL.data(), outR.data(), block, 1.0f / block);
        // The positions and gains after the block's glide from 0, as the
        // reflector adds its steps.
        const float v = c.size * 9.5f + 0.5f, p = c.predelayMs * 0.001f * c.fs;
        int position[16];
        float gain[16];
        for (int k = 0; k < 16; ++k)
        {
            const float target = EarlyReflector::sc_leftTaps[k] / 44100.0f * c.fs * v + p;
            // Later taps are quieter: one second costs half, decay adds up to a half back, and
            // 0.0625 shares the sum over 16 taps. A tap at 500 of 44100 with decay 0 gets (1 -
            // 0.0113) x 0.5 / 16, about 0.031. Without the clamp a tap past one second would turn
            // negative at decay 0.
            const float g = std::clamp((1 - target / c.fs) * 0.5f + c.decay * 0.5f, 0.0f, 1.0f) * 0.0625f;
            float t = 0, a = 0;
            // Adding the steps one by one gathers rounding error, and the floor can then land one
            // sample short of the target. The position is compared exactly with the reflector's,
            // so one multiplication would not do here.
            for (int i = 0; i < block; ++i) t += target * (1.0f / block), a += g * (1.0f / block);
            position[k] = static_cast<int>(std::floor(t));
            gain[k] = a;
            EXPECT_NEAR(position[k], target, 1.0);
            EXPECT_EQ(early.m_intLeft[k], position[k]);
        }
        if (c.size == 0 && c.fs == 44100)
        {
            EXPECT_NEAR(position[0], 500, 1);
            EXPECT_NEAR(position[15], 1216, 1);
        }
        if (c.size == 1 && c.fs == 44100)
        {
            EXPECT_NEAR(position[0], 10000, 1);
            EXPECT_NEAR(position[15], 24320, 1);
        }

        // An impulse on the left alone: 0.8 and 0.2 of each left tap's gain.
        const int n = position[15] + 2;
        Signal in = Impulse(n), silent(static_cast<size_t>(n), 0.0f), yL(static_cast<size_t>(n)), yR(static_cast<size_t>(n));
        early.Process(in.data(), silent.data(), yL.data(), yR.data(), static_cast<unsigned>(n), 1.0f / n);
        for (int k = 0; k < 16; ++k)
        {
            // With decay 0 nothing is fed back and the taps can be checked closely. Otherwise the
            // feedback, half the decay, mixes earlier sound into a tap, so the check is a lower
            // bound.
            if (c.decay == 0)
            {
                EXPECT_NEAR(yL[static_cast<size_t>(position[k])], 0.8 * gain[k], 1e-6) << k;
                EXPECT_NEAR(yR[static_cast<size_t>(position[k])], 0.2 * gain[k], 1e-6) << k;
            }
            else
                EXPECT_GT(yL[static_cast<size_t>(position[k])], 0.7 * gain[k]) << k;
        }
        EXPECT_LT(Peak(yL.data(), position[0]), 1e-9) << "nothing before the first tap";
    }
}

TEST(ReverbBlocks, EarlyMonoInputGivesDifferentChannelsAndChangesGlideWithinOneBlock)
{
    EarlyReflector early;
    early.SetSampleRate(44100, 44100, 1);
    early.Initialize(0.3f, 0.5f, 0, 10, 0);
    const int n = 4096;
    const Signal x = SeededNoise(n * 4, 5);
    Signal yL(x.size()), yR(x.size());
    for (int at = 0; at < n * 4; at += n)
        early.Process(x.data() + at, x.data() + at, yL.data() + at, yR.data() + at, n, 1.0f / n);
    EXPECT_GT(Rms(yL.data() + n, 3 * n), 1e-3);
    double diff = 0;
    for (size_t i = static_cast<size_t>(n); i < x.size(); ++i) diff += std::fabs(yL[i] - yR[i]);
    EXPECT_GT(diff / (3 * n), 1e-4);

    early.Initialize(0.8f, 0.2f, 0, 40, 0);
    // The change is spread over the 300 samples of this one block, so at its end the positions,
    // gains and feedback must stand at their targets, up to the rounding of 300 additions. The
    // feedback target is half the decay: 0.2 gives 0.1.
    early.Process(x.data(), x.data(), yL.data(), yR.data(), 300, 1.0f / 300);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_NEAR(early.m_currentLeft[k], early.m_targetLeft[k], 0.5f);
        EXPECT_NEAR(early.m_currentGain[k], early.m_targetGain[k], 1e-5f);
    }
    EXPECT_NEAR(early.m_currentFeedback, 0.1f, 1e-5f);
}

// --- late core

TEST(ReverbBlocks, TankStageLengthsFollowSizeAndRate)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f})
        for (float size : {0.0f, 0.5f, 1.0f})
        {
            ThalverbCore core;
            core.SetSampleRate(fs, fs, 1);
            core.Initialize(size, 0.5f, 0.5f, 0.5f, 0.45f);
            // The base length runs from 30 to 300 samples at 44100. Size 0.5 gives 165, so stage
            // A1 with its factor 5.5 has 907.5, rounded to 908, then 1179.75 to 1180 and 1.6 x 165
            // x 5.5 = 1452.
            const float U = size * 270 + 30, r = fs / 44100.0f;
            const AllPassDelay* stages[4] = {&core.m_stageA1, &core.m_stageA2, &core.m_stageB1, &core.m_stageB2};
            const float m[4] = {5.5f, 8, 6, 7.5f};
            for (int s = 0; s < 4; ++s)
            {
                EXPECT_EQ(stages[s]->m_firstBase, static_cast<int>(std::round(U * m[s] * r))) << fs << " " << size;
                EXPECT_EQ(stages[s]->m_secondBase, static_cast<int>(std::round((1.3f * U) * m[s] * r)));
                EXPECT_EQ(stages[s]->m_delay.m_targetDelay, std::round((1.6f * U) * m[s] * r));
                EXPECT_EQ(stages[s]->m_gain, 0.45f);
                EXPECT_EQ(stages[s]->m_delay.Buffer().Size(), fs > 50000 ? 131072u : 65536u);
            }
            if (fs == 44100 && size == 0.5f)
            {
                EXPECT_EQ(core.m_stageA1.m_firstBase, 908);
                EXPECT_EQ(core.m_stageA1.m_secondBase, 1180);
                EXPECT_EQ(core.m_stageA1.m_delay.m_targetDelay, 1452.0f);
            }
            if (fs == 44100 && size == 1)
            {
                EXPECT_EQ(core.m_stageA2.m_firstBase, 2400);
                EXPECT_EQ(core.m_stageA2.m_secondBase, 3120);
                EXPECT_EQ(core.m_stageA2.m_delay.m_targetDelay, 3840.0f);
            }
        }
}

TEST(ReverbBlocks, TankWithDecayZeroDoesNotRecirculate)
{
    // With decay 0 the first tap is stage A1 alone on the input; any decay
    // sends half B back into it.
    for (float decay : {0.0f, 0.5f})
    {
        ThalverbCore core;
        AllPassDelay alone;
        core.SetSampleRate(44100, 44100, 1);
        alone.SetSampleRate(44100, 44100, 1);
        alone.SetMaxDelayTime(44100, 44100, 44100);
        core.m_currentDecay = decay;
        core.Initialize(0.2f, decay, 0.5f, 0.5f, 0.5f);
        alone.Initialize(core.m_stageA1.m_firstBase, core.m_stageA1.m_secondBase,
                         static_cast<int>(core.m_stageA1.m_delay.m_targetDelay), 0.5f);
        // The two stages drew their wobble rates separately; without this copy their delay lengths
        // would drift apart and the exact zero below could not hold.
        alone.m_lfo.m_increment = core.m_stageA1.m_lfo.m_increment;
        alone.m_lfo.m_phase = core.m_stageA1.m_lfo.m_phase;
        const int block = 512, n = block * 60;
        const Signal x = Impulse(n);
        Signal t[4] = {Signal(n), Signal(n), Signal(n), Signal(n)};
        double difference = 0;
        for (int at = 0; at < n; at += block)
        {
            core.Process(x.data() + at, x.data() + at, t[0].data() + at, t[1].data() + at, t[2].data() + at,
                         t[3].data() + at, block, 1.0f / block);
            // The lone stage must be updated before its ticks, with the block size the core got,
            // so that both run the block with the same delay lengths.
            alone.UpdateDelayTime(block);
            for (int i = at; i < at + block; ++i) difference += std::fabs(alone.Tick(x[static_cast<size_t>(i)]) - t[0][static_cast<size_t>(i)]);
        }
        if (decay == 0)
        {
            EXPECT_EQ(difference, 0.0);
        }
        else
        {
            EXPECT_GT(difference, 1e-3);
        }
    }
    ThalverbCore empty;
    empty.SetSampleRate(44100, 44100, 1);
    empty.Initialize(0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    const float phase = empty.m_stageA1.m_lfo.m_phase;
    empty.Process(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1.0f);
    EXPECT_EQ(empty.m_stageA1.m_lfo.m_phase, phase);
    EXPECT_NE(empty.m_stageA1.m_first.Length(), 0) << "a count of 0 still sets the lengths";
}

namespace {

// The reverb time by backward integration: the fall from -5 to -25 dB
// extended to 60 dB.
double Rt60(const Signal& h, double fs)
{
    std::vector<double> energy(h.size() + 1, 0.0);
    for (size_t i = h.size(); i-- > 0;) energy[i] = energy[i + 1] + static_cast<double>(h[i]) * h[i];
    int t5 = -1, t25 = -1;
    for (size_t i = 0; i < h.size(); ++i)
    {
        // The tiny addend keeps the logarithm off zero. For a silent response the ratio is NaN,
        // the comparisons fail and the function ends with 1e9.
        const double db = 10 * std::log10(energy[i] / energy[0] + 1e-300);
        if (t5 < 0 && db <= -5) t5 = static_cast<int>(i);
        if (t25 < 0 && db <= -25) t25 = static_cast<int>(i);
    }
    // The fall of 20 dB is a third of 60, hence the 3: if it takes 44100 samples at 44100, the
    // result is 3 seconds. A fall that is not found gives 1e9, which the limit of 100 in the test
    // below turns into a failure.
    return t25 > t5 && t5 >= 0 ? 3.0 * (t25 - t5) / fs : 1e9;
}

} // namespace

TEST(ReverbBlocks, TankReverbTimeRisesWithDecay)
{
    // A fixed seed makes the drawn wobble rates the same on each run. The setting outlives this
    // test, so UseClock at the end has to be reached: the checks here are EXPECT, which carry on
    // after a failure, where an ASSERT would return and leave the seed fixed.
    VFoundation::VSeedSource::FixBaseSeed(11);
    double previous = 0;
    for (float decay : {0.3f, 0.5f, 0.7f, 0.85f, 0.95f})
    {
        ThalverbCore core;
        core.SetSampleRate(44100, 44100, 1);
        const int block = 512, n = 44100 * 4;
        const Signal x = Impulse(n);
        Signal t[4] = {Signal(n), Signal(n), Signal(n), Signal(n)};
        for (int at = 0; at + block <= n; at += block)
        {
            // Initialize runs before each block with unchanged values, so it must not clear the
            // tail, or the reverb time could not rise. The decay goes in squared: 0.3 as 0.09,
            // 0.95 as 0.9025.
            core.Initialize(0.5f, decay * decay, 0.8f, 0.7f, 0.5f);
            core.Process(x.data() + at, x.data() + at, t[0].data() + at, t[1].data() + at, t[2].data() + at,
                         t[3].data() + at, block, 1.0f / block);
        }
        Signal sum(static_cast<size_t>(n));
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = t[0][i] + t[1][i] + t[2][i] + t[3][i];
        const double rt = Rt60(sum, 44100);
        EXPECT_GT(rt, previous * 1.1) << decay;
        EXPECT_LT(rt, 100) << decay;
        previous = rt;
    }
    VFoundation::VSeedSource::UseClock();
}
