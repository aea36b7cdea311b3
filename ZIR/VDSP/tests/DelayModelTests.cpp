// The delay characters over the shared line: the digital model's control
// law, its sample-and-hold with truncating quantisation, its glide and
// feedback low-pass settings, and its use with and without a line; the
// bucket brigade's hold period and staircase, its compander and bound; the
// tape's age settings, emphasis pair and darkening low-pass against their
// designs, and its wow.

#include "BBDDelay.h"
#include "DCFilter.h"
#include "DelayAnalyticDesigns.h"
#include "DelayBuffer.h"
#include "DelayProcessor.h"
#include "DigitalDelay.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "SoftSaturator.h"
#include "TapeDelay.h"
#include "VSSLEqCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace
{

constexpr float kRate = 44100.0f;
// The models take their input in blocks of this many samples. Test lengths are multiples of it
// where the tail matters, because the loops below either step by whole blocks or drop an
// incomplete last one.
constexpr unsigned kBlock = 128;

// Compares magnitudes, so a negative click counts as well as a positive one. The first of equal
// peaks wins, and an empty signal gives 0.
size_t PeakAt(const Signal& x)
{
    return size_t(std::max_element(x.begin(), x.end(),
                                   [](float a, float b)
                                   {
                                       return std::fabs(a) < std::fabs(b);
                                   }) -
                  x.begin());
}

} // namespace

TEST(DelayModel, ControlValueMapsToBitDepthAndRate)
{
    // The expected bits follow 8 + 16 * v^1.5: v = 0.25 gives 0.125 and so 10 bits, and 0.7937005
    // gives 0.7071068 and so 19.313709 bits. The last rate is written as a fraction of the way
    // from 44100 to the 96000 Hz stream.
    const struct
    {
        float v;
        float streamRate;
        float bits;
        float rate;
    } cases[] = {
        {0.0f, 48000.0f, 8.0f, 11025.0f},
        {1.0f, 48000.0f, 24.0f, 48000.0f},
        {0.5f, 44100.0f, 13.656854f, 33521.0f},
        {0.25f, 96000.0f, 10.0f, 18532.5f},
        {0.7937005f, 96000.0f, 19.313709f, 44100.0f + 51900.0f * 0.8284271f},
    };
    for (const auto& c : cases)
    {
        float bits = 0.0f;
        // The rate argument works both ways: it goes in as the stream's rate and comes back as the
        // reduced one, so it has to be set afresh for each case.
        float rate = c.streamRate;
        DigitalDelay::ConvertValue01ToBitDepthAndSampleRate(c.v, bits, rate);
        EXPECT_NEAR(bits, c.bits, 1e-3) << c.v;
        EXPECT_NEAR(rate, c.rate, 1.0) << c.v;
    }
    // The half sample is kept: 5 ms at 44.1 samples per millisecond is 220.5, not a whole number.
    EXPECT_FLOAT_EQ(DelayHelper::ConvertMsecToSamples(5.0f, 44100.0f), 220.5f);
}

TEST(DelayModel, DigitalReductionHoldsAndTruncates)
{
    DigitalDistortion d;
    d.SetSampleRate(kRate, kRate, 1);
    // A hold rate equal to the stream's gives a period of one sample, so the single sample
    // processed below is taken at once.
    d.Initialize(8.0f, kRate);
    const float in[2] = {0.3f, -0.3f};
    float out[2];
    d.Process(in, in + 1, out, out + 1, 1);
    // With 256 levels 0.3 becomes 76.8, floored to 76 / 256 = 0.296875. The right side's -76.8
    // goes down to -77, not towards zero, which gives -0.30078125; rounding towards zero would
    // make the two sides mirror images.
    EXPECT_FLOAT_EQ(d.m_heldLeft, 0.296875f);
    EXPECT_FLOAT_EQ(d.m_heldRight, -0.30078125f);

    // Bits and rates below their floors hold at 1 bit and 100 Hz.
    d.Initialize(0.2f, 10.0f);
    // One bit means 2^1 levels, and 100 Hz at this stream rate means a hold of 441 samples.
    EXPECT_FLOAT_EQ(d.m_levels, 2.0f);
    EXPECT_FLOAT_EQ(d.m_holdPeriod, kRate / 100.0f);

    // The held, quantised steps then the DC blocker, against the law here.
    const struct
    {
        float bits;
        float rate;
    } cases[] = {{8.0f, 11025.0f}, {12.0f, 30000.0f}, {4.0f, 44100.0f}, {16.0f, 7000.0f}};
    // The four hold periods are 4, 1.47, 1 and 6.3 samples, so whole, fractional and absent holds
    // are all covered.
    for (const auto& c : cases)
    {
        DigitalDistortion reducer;
        reducer.SetSampleRate(kRate, kRate, 1);
        const Signal x = Sine(2048, 441.0, kRate, 0.8);
        Signal left(x.size());
        Signal right(x.size());
        for (size_t at = 0; at < x.size(); at += kBlock)
        {
            ScopedRealtimeCheck check("DigitalDistortion::Initialize/Process");
            // Initialize runs again before every block with unchanged settings. The reference
            // below runs straight through, so a repeated call must leave the hold counter and the
            // held value alone.
            reducer.Initialize(c.bits, c.rate);
            reducer.Process(x.data() + at, x.data() + at, left.data() + at, right.data() + at, kBlock);
        }

        const float levels = std::exp2(c.bits);
        const float period = kRate / c.rate;
        Signal reference(x.size());
        float counter = 0.0f;
        float held = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            counter += 1.0f;
            if (counter >= period)
            {
                // The counter restarts at zero and drops the overshoot. A period of 1.47 therefore
                // takes every second sample and 6.3 every seventh; subtracting the period instead
                // would give a different pattern of holds.
                counter = 0.0f;
                held = std::floor(x[i] * levels) / levels;
            }
            reference[i] = held;
        }
        // Both sides were fed the same input, so one staircase serves for both. The DC filter is
        // stereo and works in place, so the right side needs its own copy.
        Signal referenceRight = reference;
        DCFilter dc;
        dc.SetSampleRate(kRate, kRate, 1);
        for (size_t at = 0; at < x.size(); at += kBlock)
            dc.Process(reference.data() + at, referenceRight.data() + at, reference.data() + at,
                       referenceRight.data() + at, kBlock);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Exact equality is asked for, so the reference has to do the same float operations in
            // the same order as the reducer.
            ASSERT_EQ(left[i], reference[i]) << c.bits << " bits at " << c.rate << ", sample " << i;
            ASSERT_EQ(right[i], referenceRight[i]);
        }
    }
}

TEST(DelayModel, DigitalDelaySetsTheLineAndDelaysOnlyWithOne)
{
    const struct
    {
        float smoothness;
        float glideMs;
    } cases[] = {{0.0f, 50.0f}, {1.0f, 3.0f}, {0.5f, 26.0f}};
    for (const auto& c : cases)
    {
        DelayBuffer line;
        line.SetBlockSize(kBlock);
        line.SetSampleRate(kRate, kRate, 1);
        DigitalDelay model;
        model.SetSampleRate(kRate, kRate, 1);
        model.SetBlockSize(kBlock);
        model.SetDelayBuffer(&line);
        {
            ScopedRealtimeCheck check("DigitalDelay::Initialize");
            model.Initialize(16.0f, 30000.0f, c.smoothness);
        }
        // A glide rate is the reciprocal of the glide's length in samples, with the length held to
        // at least 32. For 26 ms that is 1 / 1146.6; even the shortest case, 3 ms or 132.3
        // samples, stays above the floor.
        EXPECT_FLOAT_EQ(line.m_glideRateUp, 1.0f / std::max(c.glideMs * 0.001f * kRate, 32.0f)) << c.smoothness;
        EXPECT_FLOAT_EQ(line.m_glideRateDown, line.m_glideRateUp);
        // The low-pass in the feedback path is set to half the reduced rate passed in, here 30000
        // / 2.
        EXPECT_FLOAT_EQ(line.m_feedbackFilter.m_targetCutoff, 15000.0f);
    }

    // With a line an impulse comes back after the delay; without one it is
    // only coloured, in place.
    for (const bool withLine : {true, false})
    {
        DelayBuffer line;
        line.SetBlockSize(kBlock);
        line.SetSampleRate(kRate, kRate, 1);
        DigitalDelay model;
        model.SetSampleRate(kRate, kRate, 1);
        model.SetBlockSize(kBlock);
        model.SetDelayBuffer(withLine ? &line : nullptr);
        const int n = 16 * int(kBlock);
        // The click sits inside the third block, not on a block edge, and 2048 samples leave room
        // for its echo at 1182.
        Signal left = Impulse(n, 0.5f, 300);
        Signal right = left;
        for (int at = 0; at < n; at += int(kBlock))
        {
            ScopedRealtimeCheck check("DigitalDelay::Process");
            // Smoothness 1 picks the shortest glide. The line has to have finished moving to its
            // 20 ms by sample 1182, where the echo is read, or the peak would land elsewhere.
            model.Initialize(24.0f, kRate, 1.0f);
            line.Initialize(20.0f, 20.0f, false, false, 0.0f, true, 0.0f, false, 1.0f, DelayBuffer::kFeedbackOnly);
            model.Process(left.data() + at, right.data() + at, left.data() + at, right.data() + at, kBlock,
                          1.0f / float(kBlock));
        }
        // 20 ms is 882 samples at 44.1 kHz, so the peak moves from 300 to 1182. Finding it there
        // also shows that the dry click is not the louder one when a line is attached.
        EXPECT_EQ(PeakAt(left), withLine ? 300u + 882u : 300u) << withLine;
        EXPECT_EQ(PeakAt(right), PeakAt(left));
    }
}

TEST(DelayModel, ClearDelayEmptiesTheAttachedLine)
{
    DelayBuffer line;
    line.SetBlockSize(kBlock);
    line.SetSampleRate(kRate, kRate, 1);
    DigitalDelay model;
    model.SetSampleRate(kRate, kRate, 1);
    model.SetBlockSize(kBlock);
    model.ClearDelay(); // no line yet: nothing to do
    model.SetDelayBuffer(&line);
    Signal x = Constant(int(kBlock), 0.5f);
    // 50 ms is 2205 samples, far longer than the one block processed, so the input is still
    // waiting in the line when it is cleared.
    line.Initialize(50.0f, 50.0f, false, false, 0.0f, true, 0.0f, false, 1.0f, DelayBuffer::kFeedbackOnly);
    model.Process(x.data(), x.data(), x.data(), x.data(), kBlock, 1.0f / float(kBlock));
    {
        ScopedRealtimeCheck check("DigitalDelay::ClearDelay");
        model.ClearDelay();
    }
    for (std::uint32_t i = 0; i < line.m_ring[0].Size(); ++i)
        ASSERT_EQ(line.m_ring[0][i], 0.0f);
}

namespace
{

// A model, its line and their stream at a rate, prepared for kBlock.
template <class Model>
struct ModelOnLine
{
    explicit ModelOnLine(bool withLine, float rate = kRate)
    {
        line.SetBlockSize(kBlock);
        line.SetSampleRate(rate, rate, 1);
        model.SetSampleRate(rate, rate, 1);
        model.SetBlockSize(kBlock);
        model.SetDelayBuffer(withLine ? &line : nullptr);
    }

    // Blocks of kBlock in place, `initialize` run before each one.
    template <class Init>
    void Run(Signal& left, Signal& right, Init initialize)
    {
        // A remainder shorter than a block is not processed and keeps its input values, so callers
        // pass lengths that are multiples of kBlock.
        for (size_t at = 0; at + kBlock <= left.size(); at += kBlock)
        {
            ScopedRealtimeCheck check("delay model Initialize/Process");
            // The callback runs inside the realtime check and ahead of Process, so it must do
            // nothing there that would not be allowed on the audio thread.
            initialize();
            model.Process(left.data() + at, right.data() + at, left.data() + at, right.data() + at, kBlock,
                          1.0f / float(kBlock));
        }
    }

    DelayBuffer line;
    Model model;
};

// Filters in place, in the same block size as Run, and carries the filter's state from block to
// block. A part block at the end is left as it was.
void StereoDC(DCFilter& dc, Signal& l, Signal& r)
{
    for (size_t at = 0; at + kBlock <= l.size(); at += kBlock)
        dc.Process(l.data() + at, r.data() + at, l.data() + at, r.data() + at, kBlock);
}

} // namespace

TEST(DelayModel, BBDHoldPeriodFollowsStagesAndTimeButNotTheRate)
{
    // The rows fit 16384 * seconds / stages, rounded down: 2176 stages at 1000 ms give 7.53 and so
    // 7, 1000 stages at 100 ms give 1.64 and so 1, and 4096 stages at 5 ms give 0, meaning no
    // hold. The period counts samples and is expected to be the same at both stream rates.
    const struct
    {
        float stages, ms;
        unsigned period;
    } cases[] = {{256, 500, 32}, {4096, 500, 2}, {4096, 5, 0}, {256, 4000, 256}, {2176, 1000, 7}, {1000, 100, 1}};
    for (float rate : {44100.0f, 96000.0f})
    {
        for (const auto& c : cases)
        {
            ModelOnLine<BBDDelay> m(true, rate);
            {
                ScopedRealtimeCheck check("BBDDelay::Initialize");
                // The right side gets twice the time, so a period taken from the wrong side's time
                // would show.
                m.model.Initialize(c.ms, c.ms * 2.0f, c.stages, 0.5f);
            }
            EXPECT_EQ(m.model.m_holdPeriod[0], c.period) << c.stages << " stages, " << c.ms << " ms at " << rate;
            EXPECT_EQ(m.model.m_holdPeriod[1], BBDDelay::HoldPeriod(c.ms * 2.0f, c.stages));
        }
    }
    // The smoothness sets the line's glides; the feedback low-pass sits at 10 kHz.
    const struct
    {
        // Up and down start from different times but meet at 3 ms. As in the digital model the
        // halfway values, 106 and 96, point to lines that run down to 2 ms and are held at 3.
        float smoothness, upMs, downMs;
    } glides[] = {{0.0f, 210.0f, 190.0f}, {1.0f, 3.0f, 3.0f}, {0.5f, 106.0f, 96.0f}};
    for (const auto& g : glides)
    {
        ModelOnLine<BBDDelay> m(true);
        m.model.Initialize(100.0f, 100.0f, 1024.0f, g.smoothness);
        EXPECT_FLOAT_EQ(m.line.m_glideRateUp, 1.0f / std::max(g.upMs * 0.001f * kRate, 32.0f)) << g.smoothness;
        EXPECT_FLOAT_EQ(m.line.m_glideRateDown, 1.0f / std::max(g.downMs * 0.001f * kRate, 32.0f));
        EXPECT_EQ(m.line.m_feedbackFilter.m_targetCutoff, 10000.0f);
    }
}

TEST(DelayModel, BBDStaircaseIsHalfHeldHalfInterpolatedThenSaturated)
{
    // Periods 4, 7 and none (a short time over many stages).
    const struct
    {
        float stages, ms;
    } cases[] = {{2048, 500}, {2176, 1000}, {4096, 5}};
    for (const auto& c : cases)
    {
        ModelOnLine<BBDDelay> m(false);
        const Signal x = Sine(8 * int(kBlock), 300.0, kRate, 0.7);
        Signal left = x;
        // The two sides carry different tones and levels, so crossed or shared channel state
        // cannot pass unnoticed.
        Signal right = Sine(8 * int(kBlock), 170.0, kRate, 0.4);
        const Signal xr = right;
        m.Run(left, right, [&] { m.model.Initialize(c.ms, c.ms, c.stages, 0.0f); });

        // The hold written from the law, then the blocks the model names.
        const unsigned period = BBDDelay::HoldPeriod(c.ms, c.stages);
        Signal refL = x, refR = xr;
        for (Signal* s : {&refL, &refR})
        {
            if (period == 0)
                break;
            // Each side starts with a fresh counter and empty steps, so the output is zero until
            // the first sample is taken.
            unsigned counter = 0;
            float previous = 0.0f, current = 0.0f;
            for (float& v : *s)
            {
                if (++counter >= period)
                {
                    previous = current;
                    current = v;
                    counter = 0;
                }
                const float f = float(counter) / float(period);
                // With period 4 and a first taken value c, the four outputs are 0.5 c, 0.625 c,
                // 0.75 c and 0.875 c. Half of the step is jumped at once and the other half is
                // ramped in from the previous value.
                v = 0.5f * current + 0.5f * (f * current + (1.0f - f) * previous);
            }
        }
        // Two separate filters, one ahead of the saturation and one behind it. The saturation is
        // not linear, so neither can be moved across it or merged with the other, and each needs
        // its own state.
        DCFilter dc, out;
        dc.SetSampleRate(kRate, kRate, 1);
        out.SetSampleRate(kRate, kRate, 1);
        StereoDC(dc, refL, refR);
        for (Signal* s : {&refL, &refR})
            for (float& v : *s)
                v = SoftSaturator::Saturate(v);
        StereoDC(out, refL, refR);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR(left[i], refL[i], 1e-6f) << "period " << period << " at " << i;
            ASSERT_NEAR(right[i], refR[i], 1e-6f) << "period " << period << " at " << i;
        }
        // Without a line the compander is not used.
        EXPECT_EQ(m.model.m_compander[0].m_currentGain, 1.0f);
    }
}

TEST(DelayModel, BBDOnALineCompandsDelaysAndStaysBounded)
{
    ModelOnLine<BBDDelay> m(true);
    const int n = 100 * int(kBlock);
    const auto initialize = [&]
    {
        // By the hold law this many stages at 100 ms gives a period of 0, so no staircase gets
        // mixed into the levels measured below.
        m.model.Initialize(100.0f, 100.0f, 4096.0f, 1.0f);
        m.line.Initialize(100.0f, 100.0f, false, false, 0.0f, true, 0.0f, false, 1.0f, DelayBuffer::kFeedbackOnly);
    };
    // The line first glides from its 5 ms start to the 100 ms.
    Signal settleL(20 * kBlock, 0.0f), settleR = settleL;
    m.Run(settleL, settleR, initialize);
    // A loud burst of 50 ms: the compander pulls its gain down while it plays.
    Signal burstL = Concatenate(Sine(2205, 1000.0, kRate, 0.9), Signal(2560 - 2205, 0.0f)), burstR = burstL;
    m.Run(burstL, burstR, initialize);
    // The gain is read after the burst's 355 samples of trailing silence, so it must not have
    // recovered fully by then.
    EXPECT_LT(m.model.m_compander[0].m_currentGain, 0.999f);
    EXPECT_LT(Peak(burstL.data(), 2560), 1e-3);
    // It comes back 100 ms after it went in.
    Signal left(size_t(n - 2560), 0.0f), right = left;
    m.Run(left, right, initialize);
    // The echo is due 4410 samples after the burst began and 2560 of those have passed, so it
    // starts at index 1850 of this stretch.
    const int echo = 4410 - 2560;
    EXPECT_LT(Peak(left.data(), echo), 1e-3);
    EXPECT_GT(Rms(left.data() + echo + 200, 1800), 0.3);
    // The input's own RMS is 0.9 / sqrt(2), about 0.64. The echo has to come back below that but
    // still clearly audible.
    EXPECT_LT(Rms(left.data() + echo + 200, 1800), 0.9 / std::sqrt(2.0));
    // The burst is 2205 samples long, so this window opens 195 samples after the echo has ended.
    EXPECT_LT(Peak(left.data() + echo + 2400, 2000), 2e-2);

    // Loud noise at full feedback stays within the saturation's bound.
    Signal loudL = SeededNoise(n, 11, 4.0f), loudR = SeededNoise(n, 12, 4.0f);
    // The same line is reused, so it is still gliding down from 100 ms when the noise starts. The
    // bound of 2 has to hold during that glide as well, with noise of level 4 going in.
    m.Run(loudL, loudR,
          [&]
          {
              m.model.Initialize(20.0f, 30.0f, 256.0f, 1.0f);
              m.line.Initialize(20.0f, 30.0f, false, false, 1.0f, true, 0.5f, false, 1.0f, DelayBuffer::kFeedbackOnly);
          });
    EXPECT_LE(Peak(loudL.data(), n), 2.0);
    EXPECT_LE(Peak(loudR.data(), n), 2.0);
}

TEST(DelayModel, TapeAgeSetsHissWowAndBothLowPasses)
{
    for (float age : {0.0f, 0.5f, 1.0f})
    {
        ModelOnLine<TapeDelay> m(true);
        Signal l(kBlock, 0.0f), r(kBlock, 0.0f);
        m.Run(l, r, [&] { m.model.Initialize(age, 0.0f); });
        const float a3 = age * age * age;
        // At age 0.5 the cube is 0.125: hiss 0.0125, wow 0.125, output low-pass 6250 Hz. The
        // feedback low-pass falls in a straight line instead, to 4250 Hz. The hiss depth is read
        // as its current value, so one block must be enough for it to arrive.
        EXPECT_FLOAT_EQ(m.model.m_noiseDepth.GetCurrent(), 0.1f * a3) << age;
        EXPECT_FLOAT_EQ(m.model.m_wowDepth, a3);
        EXPECT_FLOAT_EQ(m.model.m_outputFilter.m_targetCutoff, std::pow(1.0f - age, 3.0f) * 10000.0f + 5000.0f);
        EXPECT_FLOAT_EQ(m.line.m_feedbackFilter.m_targetCutoff, 6500.0f * (1.0f - age) + 1000.0f);
        // At smoothness 0 the line takes one second as its glide time upwards and two seconds
        // downwards. At smoothness 1 both shrink to 3 ms, as checked below.
        EXPECT_FLOAT_EQ(m.line.m_glideRateUp, 1.0f / (1.0f * kRate));
        EXPECT_FLOAT_EQ(m.line.m_glideRateDown, 1.0f / (2.0f * kRate));
    }
    ModelOnLine<TapeDelay> m(true);
    m.model.Initialize(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(m.line.m_glideRateUp, 1.0f / (0.003f * kRate));
    EXPECT_FLOAT_EQ(m.line.m_glideRateDown, m.line.m_glideRateUp);

    // Age 0 adds no hiss: silence stays silent.
    Signal l(16 * kBlock, 0.0f), r = l;
    m.Run(l, r, [&] { m.model.Initialize(0.0f, 1.0f); });
    EXPECT_LT(Peak(l.data(), int(l.size())), 1e-6);
}

TEST(DelayModel, TapeEmphasisPairAndDarkeningMatchTheirDesigns)
{
    // At 22.05 kHz the 15 kHz low-pass is held to 0.45 x the rate.
    for (float rate : {44100.0f, 22050.0f})
    {
        for (float age : {0.0f, 1.0f})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, age " << age);
            ModelOnLine<TapeDelay> m(false, rate);
            Signal quiet(100 * kBlock, 0.0f), quietR = quiet;
            m.Run(quiet, quietR, [&] { m.model.Initialize(age, 1.0f); });
            // The cutoff moves towards its target, so 100 silent blocks are run first. Measuring
            // while it still moved would compare a changing filter with a fixed design.
            ASSERT_EQ(m.model.m_outputFilter.m_currentCutoff, m.model.m_outputFilter.m_targetCutoff);

            double b[3], a[3];
            VSSLEqCommon::SSLhighshelf(500.0, 6.0, rate, b, a);
            const Design pre = FromArrays(b, a);
            VSSLEqCommon::SSLhighshelf(500.0, -6.0, rate, b, a);
            const Design de = FromArrays(b, a);
            // 0.45 * 22050 is 9922.5 Hz, which limits the 15 kHz of age 0. At age 1 the cutoff is
            // 5 kHz and at 44.1 kHz the limit is 19845 Hz, so neither is affected.
            const double cutoff = std::min(std::pow(1.0 - age, 3.0) * 10000.0 + 5000.0, 0.45 * rate);
            const Design dark = Analytic(cutoff, 0.0, IIRFilter::LowPass, rate);
            for (double f : {1000.0, 3000.0, 6000.0, 9000.0})
            {
                // The shelves alone, from the model's own members.
                for (auto [eq, design] : {std::pair{&m.model.m_preEmphasis, pre}, {&m.model.m_deEmphasis, de}})
                {
                    // Works on a copy, so the test tone does not disturb the state of the model's
                    // own filter, which is used again just below.
                    StereoSSLEQ band = *eq;
                    Signal l = Sine(int(rate) / 2, f, rate, 0.01), r = l;
                    band.Process(l.data(), r.data(), l.data(), r.data(), unsigned(l.size()));
                    EXPECT_NEAR(DecibelsOf(SettledSineAmplitude(l, f, rate, int(rate) / 4) / 0.01),
                                DecibelsOf(Magnitude(design, f, rate)), 0.05)
                        << f << " Hz shelf";
                }
                // The whole colour: the shelves cancel and the low-pass remains.
                // Loud enough to stand over the worn tape's hiss, still linear.
                Signal l = Sine(int(rate) / int(kBlock) * int(kBlock), f, rate, 0.03), r = l;
                m.Run(l, r, [&] { m.model.Initialize(age, 1.0f); });
                const double expected = Magnitude(pre, f, rate) * Magnitude(dark, f, rate) * Magnitude(de, f, rate);
                EXPECT_NEAR(DecibelsOf(SettledSineAmplitude(l, f, rate, int(rate) / 2) / 0.03), DecibelsOf(expected),
                            0.1)
                    << f << " Hz";
            }
        }
    }
}

TEST(DelayModel, TapeWowIsASlowSawtoothTakenOncePerBlock)
{
    // Two instances draw their own rates between 0.0625 and 2 Hz.
    TapeDelay one, two;
    one.SetSampleRate(kRate, kRate, 1);
    two.SetSampleRate(kRate, kRate, 1);
    for (const TapeDelay* t : {&one, &two})
    {
        // The increment is in cycles per sample, so multiplying by the rate gives Hz. The small
        // factors allow for float rounding at the ends of the range.
        EXPECT_GE(t->m_wowIncrement * kRate, 0.0625f * 0.9999f);
        EXPECT_LE(t->m_wowIncrement * kRate, 2.0f * 1.0001f);
    }
    EXPECT_NE(one.m_wowIncrement, two.m_wowIncrement);

    for (unsigned block : {64u, 512u})
    {
        TapeDelay tape;
        tape.SetSampleRate(kRate, kRate, 1);
        // Replaces the randomly drawn rate, so it must come after SetSampleRate. One second then
        // holds exactly two cycles.
        tape.m_wowIncrement = 2.0f / kRate; // 2 Hz
        tape.Initialize(1.0f, 1.0f);
        // The cycle: a rise of 1.2 x phase to 1 at five sixths, then a fall.
        const auto shape = [](double p) { return p < 5.0 / 6.0 ? 1.2 * p : (1.0 - p) * 4.15 * 1.2; };
        double lowest = 10.0, highest = 0.0;
        int rising = 0, blocks = 0;
        double previous = 0.0;
        for (unsigned at = 0; at + block <= 44100; at += block, ++blocks)
        {
            float w;
            {
                ScopedRealtimeCheck check("TapeDelay::GenerateWow");
                w = tape.GenerateWow(block);
            }
            double peak = 0.0;
            // Counts from 1 because the phase is advanced before it is read. The highest value in
            // the block is kept, so a peak inside a long block is not missed.
            for (unsigned i = 1; i <= block; ++i)
            {
                const double p = double(at + i) * 2.0 / 44100.0;
                peak = std::max(peak, shape(p - std::floor(p)));
            }
            // At full depth the result runs from 1 to 5. The first block of 64 ends at phase
            // 0.0029, where the shape is 0.0035 and the result about 1.014.
            ASSERT_NEAR(w, std::min(peak, 1.0) * 4.0 + 1.0, 0.02) << block << " at " << at;
            lowest = std::min(lowest, double(w));
            highest = std::max(highest, double(w));
            rising += w > previous ? 1 : 0;
            previous = w;
        }
        EXPECT_GE(lowest, 1.0);
        EXPECT_NEAR(highest, 5.0, 1e-3);
        // The share of blocks that rise mirrors the five sixths of the cycle spent rising. The
        // tolerance covers blocks that straddle a turn, which weigh more when only 86 blocks fit
        // in the second.
        EXPECT_NEAR(double(rising) / blocks, 5.0 / 6.0, 0.08) << block;
    }
    TapeDelay clean;
    clean.SetSampleRate(kRate, kRate, 1);
    clean.Initialize(0.0f, 1.0f);
    // At age 0 the offset of 1 goes too, so the result is exactly 0 and not 1.
    EXPECT_EQ(clean.GenerateWow(512), 0.0f);
    EXPECT_EQ(clean.GenerateWow(0), 0.0f);
}
