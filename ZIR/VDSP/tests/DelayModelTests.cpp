// The delay characters over the shared line: the digital model's control
// law, its sample-and-hold with truncating quantisation, its glide and
// feedback low-pass settings, and its use with and without a line.

#include "DCFilter.h"
#include "DelayBuffer.h"
#include "DelayProcessor.h"
#include "DigitalDelay.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace
{

constexpr float kRate = 44100.0f;
constexpr unsigned kBlock = 128;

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
        float rate = c.streamRate;
        DigitalDelay::ConvertValue01ToBitDepthAndSampleRate(c.v, bits, rate);
        EXPECT_NEAR(bits, c.bits, 1e-3) << c.v;
        EXPECT_NEAR(rate, c.rate, 1.0) << c.v;
    }
    EXPECT_FLOAT_EQ(DelayHelper::ConvertMsecToSamples(5.0f, 44100.0f), 220.5f);
}

TEST(DelayModel, DigitalReductionHoldsAndTruncates)
{
    DigitalDistortion d;
    d.SetSampleRate(kRate, kRate, 1);
    d.Initialize(8.0f, kRate);
    const float in[2] = {0.3f, -0.3f};
    float out[2];
    d.Process(in, in + 1, out, out + 1, 1);
    EXPECT_FLOAT_EQ(d.m_heldLeft, 0.296875f);
    EXPECT_FLOAT_EQ(d.m_heldRight, -0.30078125f);

    // Bits and rates below their floors hold at 1 bit and 100 Hz.
    d.Initialize(0.2f, 10.0f);
    EXPECT_FLOAT_EQ(d.m_levels, 2.0f);
    EXPECT_FLOAT_EQ(d.m_holdPeriod, kRate / 100.0f);

    // The held, quantised steps then the DC blocker, against the law here.
    const struct
    {
        float bits;
        float rate;
    } cases[] = {{8.0f, 11025.0f}, {12.0f, 30000.0f}, {4.0f, 44100.0f}, {16.0f, 7000.0f}};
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
                counter = 0.0f;
                held = std::floor(x[i] * levels) / levels;
            }
            reference[i] = held;
        }
        Signal referenceRight = reference;
        DCFilter dc;
        dc.SetSampleRate(kRate, kRate, 1);
        for (size_t at = 0; at < x.size(); at += kBlock)
            dc.Process(reference.data() + at, referenceRight.data() + at, reference.data() + at,
                       referenceRight.data() + at, kBlock);
        for (size_t i = 0; i < x.size(); ++i)
        {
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
        EXPECT_FLOAT_EQ(line.m_glideRateUp, 1.0f / std::max(c.glideMs * 0.001f * kRate, 32.0f)) << c.smoothness;
        EXPECT_FLOAT_EQ(line.m_glideRateDown, line.m_glideRateUp);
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
        Signal left = Impulse(n, 0.5f, 300);
        Signal right = left;
        for (int at = 0; at < n; at += int(kBlock))
        {
            ScopedRealtimeCheck check("DigitalDelay::Process");
            model.Initialize(24.0f, kRate, 1.0f);
            line.Initialize(20.0f, 20.0f, false, false, 0.0f, true, 0.0f, false, 1.0f, DelayBuffer::kFeedbackOnly);
            model.Process(left.data() + at, right.data() + at, left.data() + at, right.data() + at, kBlock,
                          1.0f / float(kBlock));
        }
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
    line.Initialize(50.0f, 50.0f, false, false, 0.0f, true, 0.0f, false, 1.0f, DelayBuffer::kFeedbackOnly);
    model.Process(x.data(), x.data(), x.data(), x.data(), kBlock, 1.0f / float(kBlock));
    {
        ScopedRealtimeCheck check("DigitalDelay::ClearDelay");
        model.ClearDelay();
    }
    for (std::uint32_t i = 0; i < line.m_ring[0].Size(); ++i)
        ASSERT_EQ(line.m_ring[0][i], 0.0f);
}
