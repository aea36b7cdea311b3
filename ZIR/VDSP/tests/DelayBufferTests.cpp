// The stereo delay line: Lagrange reads against a reference written here, the
// delay glide's recurrence, reverse segments and frozen loops over a ramp,
// ping-pong order, cross-feedback, width and the feedback processor's call.

#include "DelayBuffer.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "SoftSaturator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace
{

constexpr float kRate = 44100.0f;
// Reads come before the block's writes, so blocks stay shorter than the
// shortest delay of a test (5 ms).
constexpr unsigned kBlock = 128;

// One value per argument that Run hands to DelayBuffer::Initialize. Tests change fields between
// runs, and the next Run passes the new values on with its first block. Delay times are in
// milliseconds, so 5 means 220.5 samples at 44100 Hz.
struct Settings
{
    float left = 5.0f;
    float right = 5.0f;
    bool freeze = false;
    bool backwards = false;
    float feedback = 0.0f;
    bool phase = true;
    float cross = 0.0f;
    bool pingPong = false;
    float width = 1.0f;
};

// Owns one prepared line. The line keeps its ring, glide and gains from one Run to the next, so a
// test can settle it on silence first and measure afterwards.
struct Fixture
{
    DelayBuffer line;
    Settings s;
    Fixture()
    {
        line.SetBlockSize(kBlock);
        line.SetSampleRate(kRate, kRate, 1);
        line.SetModellingParameters(0, 0, 20000.0f);
    }
    // Feeds the signals through in blocks of kBlock, the last one possibly shorter, and calls
    // Initialize before each Process as a host would. r is indexed by l's length, so both signals
    // must be equally long.
    StereoSignal Run(const Signal& l, const Signal& r)
    {
        StereoSignal out{Signal(l.size()), Signal(l.size())};
        for (size_t at = 0; at < l.size(); at += kBlock)
        {
            const unsigned n = unsigned(std::min<size_t>(kBlock, l.size() - at));
            // The output signals are allocated before the loop, so the check covers just the two
            // calls of each block.
            ScopedRealtimeCheck check("DelayBuffer::Initialize/Process");
            line.Initialize(s.left, s.right, s.freeze, s.backwards, s.feedback, s.phase, s.cross, s.pingPong, s.width,
                            DelayBuffer::kFeedbackOnly);
            line.Process(l.data() + at, r.data() + at, out.left.data() + at, out.right.data() + at, n, 1.0f / float(n));
        }
        return out;
    }
    StereoSignal Run(const Signal& x) { return Run(x, x); }
};

// Four-point Lagrange in double over x, zero outside.
double ReferenceRead(const Signal& x, double p)
{
    auto at = [&](long i)
    {
        return i < 0 || i >= long(x.size()) ? 0.0 : double(x[size_t(i)]);
    };
    // floor, not a cast, keeps f within 0 and 1 for negative positions too: p = -0.5 gives i = -1
    // and f = 0.5.
    const long i = long(std::floor(p));
    const double f = p - double(i);
    double sum = 0.0;
    for (int k = -1; k <= 2; ++k)
    {
        // The weight of point k is the product over the other three points. Halfway between
        // samples, f = 0.5, the weights are -1/16, 9/16, 9/16 and -1/16; at f = 0 the read is x[i]
        // itself.
        double w = 1.0;
        for (int j = -1; j <= 2; ++j)
            if (j != k)
                w *= (f - j) / double(k - j);
        sum += w * at(i + k);
    }
    return sum;
}

// The line saturates what it writes, so expected values are read from this curve of the input and
// not from the raw input.
Signal Saturated(Signal x)
{
    for (auto& v : x)
        v = SoftSaturator::Saturate(v);
    return x;
}

// A rising ramp makes each output value tell which input sample was read, and its slope tells the
// direction of the read.
Signal Ramp(int n, float step)
{
    Signal x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = step * float(i);
    return x;
}

} // namespace

// Four seconds are 176400 samples at 44100 Hz, which the next power of two, 262144, holds; at
// 88200 Hz they are 352800, which needs 524288.
TEST(DelayBuffer, RingsAreSizedToPowersOfTwoAboveFourSeconds)
{
    const struct
    {
        float rate;
        unsigned size;
    } cases[] = {{44100.0f, 262144u}, {48000.0f, 262144u}, {88200.0f, 524288u}, {96000.0f, 524288u}};
    for (const auto& c : cases)
    {
        DelayBuffer line;
        line.SetSampleRate(c.rate, c.rate, 1);
        EXPECT_EQ(line.m_ring[0].Size(), c.size) << c.rate;
        EXPECT_EQ(line.m_ring[1].Size(), c.size) << c.rate;
        // A freshly prepared line starts at 5 ms, the point from which the other tests glide away.
        EXPECT_NEAR(line.m_currentDelay[0], 0.005 * c.rate, 1e-3) << c.rate;
    }
}

TEST(DelayBuffer, FractionalDelaysReadTheLagrangeValue)
{
    for (const float ms : {5.0f, 100.3f, 1234.567f})
    {
        Fixture f;
        f.s.left = f.s.right = ms;
        f.Run(Signal(4 * kBlock, 0.0f)); // settle the glide from 5 ms
        const double delay = f.line.m_currentDelay[0];
        ASSERT_NEAR(delay, double(ms * 0.001f * kRate), 1e-9) << ms;
        // Adds 4000 samples after the first echo, so the comparison has a long stretch even at
        // 1234.567 ms, about 54444 samples.
        const int n = int(delay) + 4000;
        const Signal x = SeededNoise(n, 7, 0.5f);
        const Signal left = f.Run(x, Signal(size_t(n), 0.0f)).left;
        const Signal ring = Saturated(x);
        // Starts two samples before the echo, where the read touches the silence ahead of x[0].
        // With 5 ms, output 221 reads position 0.5, between the first two samples.
        for (int i = int(delay) - 2; i < n; ++i)
            ASSERT_NEAR(left[size_t(i)], ReferenceRead(ring, double(i) - delay), 2e-6) << ms << " at " << i;
    }
}

TEST(DelayBuffer, DelayGlideFollowsItsQuantisedRecurrenceWithoutPassingTheTarget)
{
    Fixture f;
    f.line.SetModellingParameters(50, 50, 20000.0f);
    f.s.left = f.s.right = 500.0f;
    f.line.SetModellingParameters(0, 0, 20000.0f);
    // The shortest glide brings the line from 5 ms to 500 ms, 22050 samples, within these four
    // blocks, so the slow glide below has an exact starting point.
    f.Run(Signal(4 * kBlock, 0.0f));
    ASSERT_DOUBLE_EQ(f.line.m_currentDelay[0], 22050.0);

    f.line.SetModellingParameters(50, 50, 20000.0f);
    f.s.left = f.s.right = 250.0f;
    // A glide of 50 ms is 2205 samples long: each sample covers 1/2205 of the distance measured at
    // the start of the block.
    const float rate = 1.0f / 2205.0f;
    double reference = 22050.0;
    for (int block = 0; block < 160; ++block)
    {
        // The step is rounded up to thousandths of a sample. From 22050 to 11025 it is -11025 /
        // 2205 = -5, so the first block of 128 samples takes the delay down to 21410.
        double step = std::ceil(double(rate) * (11025.0 - reference) * 1000.0) * 0.0010000000474974513;
        if (block == 0)
        {
            EXPECT_NEAR(step, -5.0, 1e-6); // the echoes first play five times faster
        }
        // Rounding up turns a fall of less than 2.205 samples into a step of zero. The reference
        // then has to jump to the target, or it would stop short of it forever.
        if (std::fabs(step) < 1e-6)
            reference = 11025.0;
        for (unsigned i = 0; i < kBlock; ++i)
            reference = std::max(reference + step, 11025.0);
        f.Run(Signal(kBlock, 0.0f));
        ASSERT_NEAR(f.line.m_currentDelay[0], reference, 1e-6) << block;
    }

    // The shortest glide (32 samples) inside a longer block lands on the
    // target instead of swinging round it.
    f.line.SetModellingParameters(0, 0, 20000.0f);
    // 800 ms is 35280 samples. From about 11025 that is some 758 per sample, so the target is
    // reached within 32 samples and the other 96 of the block must hold it.
    f.s.left = f.s.right = 800.0f;
    f.Run(Signal(kBlock, 0.0f));
    EXPECT_DOUBLE_EQ(f.line.m_currentDelay[0], double(800.0f * 0.001f * kRate));
}

// On a rising ramp a reversed read gives falling values, so segment borders, read positions and
// fades can all be worked out from the output.
TEST(DelayBuffer, ReversePlaysDescendingSegmentsWithSixteenSampleFades)
{
    Fixture f;
    f.s.left = f.s.right = 100.0f;
    f.s.backwards = true;
    const int delay = 4410;
    const float step = 1e-5f;
    const Signal x = Ramp(6 * delay, step);
    const Signal y = f.Run(x).left;

    // The gain is exactly zero at a segment border, so a zero after a non-zero sample marks a
    // start. The search begins after two delays, when the segments read ramp that has been fully
    // written.
    std::vector<int> starts;
    for (int i = 2 * delay; i < int(y.size()); ++i)
        if (y[size_t(i)] == 0.0f && y[size_t(i - 1)] != 0.0f)
            starts.push_back(i);
    ASSERT_GE(starts.size(), 3u);
    for (size_t k = 1; k < starts.size(); ++k)
        EXPECT_EQ(starts[k] - starts[k - 1], delay);

    const Signal ring = Saturated(x);
    for (size_t k = 0; k + 1 < starts.size(); ++k)
    {
        const int z = starts[k];
        const int next = starts[k + 1];
        // The 17 samples at either end are left out because the fades bend the ramp there.
        for (int i = z + 17; i < next - 17; ++i)
            ASSERT_LT(y[size_t(i + 1)], y[size_t(i)]) << i;
        // Each segment plays what was written one to two delays before it.
        EXPECT_NEAR(y[size_t(z + 17)], ring[size_t(z - delay)], 20 * step);
        // The read walks back a whole delay while the output moves on by one, so the end of a
        // segment lies two delays behind its start. The tolerance allows 20 samples of position.
        EXPECT_NEAR(y[size_t(next - 18)], ring[size_t(z - 2 * delay)], 20 * step);
        // Fades: the gain is j/16 j samples inside either end.
        const double slope = double(y[size_t(z + 17)]) - double(y[size_t(z + 18)]);
        // The unfaded value is extended along the segment's slope from the nearest sample at full
        // gain, then scaled. At j = 8 the gain is one half, at j = 16 it is 1.
        for (int j = 1; j <= 16; ++j)
        {
            const double inAfter = double(y[size_t(z + 17)]) + slope * (17 - j);
            EXPECT_NEAR(y[size_t(z + j)], inAfter * j / 16.0, 1e-5) << j;
            const double inBefore = double(y[size_t(next - 18)]) - slope * (18 - j);
            EXPECT_NEAR(y[size_t(next - j)], inBefore * j / 16.0, 1e-5) << j;
        }
    }
}

// The ramp is recorded first and the line then frozen, so noise leaking into the loop would break
// the exact repeats.
TEST(DelayBuffer, FrozenLoopsRepeatIgnoreTheInputAndSurviveClearing)
{
    for (const bool backwards : {false, true})
    {
        Fixture f;
        f.s.left = f.s.right = 50.0f;
        f.s.backwards = backwards;
        const int loop = int(50.0f * 0.001f * kRate);
        f.Run(Ramp(4 * loop, 1e-5f));
        f.s.freeze = true;
        const StereoSignal a = f.Run(SeededNoise(4 * loop, 3));
        {
            ScopedRealtimeCheck check("DelayBuffer::ClearDelay/SetModellingParameters");
            // Clearing, new modelling values and preparing again at the same rate all happen while
            // frozen, and none of them may erase or shift the loop.
            f.line.ClearDelay();
            f.line.SetModellingParameters(10, 10, 5000.0f);
        }
        f.line.SetSampleRate(kRate, kRate, 1);
        const StereoSignal b = f.Run(SeededNoise(4 * loop, 4));
        // Each run lasts exactly four loops of 2205 samples, so sample i of b falls on the same
        // place in the loop as sample i of a. The first loop is skipped, and i + loop stays inside
        // the signal.
        for (int i = loop + 1; i < 3 * loop; ++i)
        {
            ASSERT_EQ(a.left[size_t(i + loop)], a.left[size_t(i)]) << backwards << " at " << i;
            ASSERT_EQ(b.left[size_t(i)], a.left[size_t(i)]) << backwards << " at " << i;
        }
        // Walked up or down through the ramp, away from the fades.
        int rising = 0;
        int falling = 0;
        for (int i = loop; i < 2 * loop; ++i)
            (a.left[size_t(i + 1)] > a.left[size_t(i)] ? rising : falling) += 1;
        // More than 2165 of the 2205 steps must go the expected way; the 40 spared cover the
        // fades.
        EXPECT_GT(backwards ? falling : rising, loop - 40) << backwards;
    }
}

// A click on either input must give the same path: half of it enters the left line, reaches the
// right one a delay later and returns to the left through the feedback.
TEST(DelayBuffer, PingPongTravelsLeftThenRightThenLeft)
{
    for (const bool clickRight : {false, true})
    {
        Fixture f;
        f.s.left = f.s.right = 10.0f;
        f.s.pingPong = true;
        f.s.feedback = 0.8f;
        const int d = 441;
        const float click = 0.1f;
        Signal l(size_t(4 * d), 0.0f);
        Signal r = l;
        (clickRight ? r : l)[0] = click;
        const StereoSignal y = f.Run(l, r);
        const float first = SoftSaturator::Saturate(click * 0.5f);
        EXPECT_NEAR(y.left[size_t(d)], first, 1e-5) << clickRight;
        EXPECT_FLOAT_EQ(y.right[size_t(d)], 0.0f);
        // The hop from left to right has no feedback gain, just one more pass through the
        // saturation curve.
        EXPECT_NEAR(y.right[size_t(2 * d)], SoftSaturator::Saturate(first), 1e-5);
        EXPECT_FLOAT_EQ(y.left[size_t(2 * d)], 0.0f);
        double third = 0.0;
        // The returning echo may be spread over several samples, so its sum is compared and not a
        // single peak.
        for (int i = 3 * d - 4; i < 3 * d + 40; ++i)
            third += y.left[size_t(i)];
        // g is 0.96 at feedback 0.8, so the third echo should sum to 0.768 of the second, within
        // five percent.
        const double g = 0.8 * 0.8 * 1.5;
        EXPECT_NEAR(third, 0.8 * g * SoftSaturator::Saturate(first), 0.05 * 0.8 * g * first) << clickRight;
    }
}

// A click on the left alone separates the settings: the first echo shows the width, the second
// shows gain, sign and crossing.
TEST(DelayBuffer, FeedbackGainPolarityCrossFeedbackAndWidth)
{
    const int d = 441;
    const struct
    {
        bool phase;
        float cross;
        float width;
    } cases[] = {{true, 0.0f, 1.0f}, {false, 0.0f, 1.0f}, {true, 1.0f, 1.0f}, {true, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        Fixture f;
        f.s.left = f.s.right = 10.0f;
        f.s.feedback = 0.5f;
        f.s.phase = c.phase;
        f.s.cross = c.cross;
        f.s.width = c.width;
        f.Run(Signal(kBlock, 0.0f)); // let the gains settle
        const Signal l = Impulse(3 * d, 0.1f);
        const StereoSignal y = f.Run(l, Signal(l.size(), 0.0f));
        auto sum = [&](const Signal& s, int from)
        {
            double v = 0.0;
            for (int i = from - 4; i < from + 40; ++i)
                v += s[size_t(i)];
            return v;
        };
        const double first = SoftSaturator::Saturate(0.1f);
        // Feedback 0.5 gives 0.5 x 0.5 x 1.5 = 0.375, and phase = false turns it negative.
        const double g = 0.5 * 0.5 * 1.5 * (c.phase ? 1.0 : -1.0);
        if (c.width == 0.0f)
        {
            // Width 0 leaves the mid in both outputs: half the left echo, as the right line is
            // silent. The checks further down expect full width, so this case ends here.
            for (size_t i = 0; i < y.left.size(); ++i)
                ASSERT_EQ(y.left[i], y.right[i]);
            EXPECT_NEAR(y.left[size_t(d)], first / 2, 1e-5);
            continue;
        }
        EXPECT_NEAR(y.left[size_t(d)], first, 1e-5);
        EXPECT_NEAR(y.right[size_t(d)], 0.0f, 1e-7);
        // Cross-feedback 1 sends the mid of the echo into both lines.
        const double second = c.cross == 1.0f ? g * first / 2 : g * first;
        // With cross-feedback 1 each side gets 0.1875 of the first echo. Without it the left gets
        // 0.375 and the right nothing.
        EXPECT_NEAR(sum(y.left, 2 * d), second, 0.02 * std::fabs(second));
        EXPECT_NEAR(sum(y.right, 2 * d), c.cross == 1.0f ? second : 0.0, 0.02 * std::fabs(second));
    }
}

namespace
{

// Records the last call and wipes the feedback in place, so its effect on the line can be heard as
// well as counted.
struct CountingProcessor : IDelayBufferFeedbackProcessor
{
    const float* left = nullptr;
    int calls = 0;
    int count = 0;
    float invCount = 0.0f;
    void ProcessFeedbackModelling(float* l, float* r, int n, float k) noexcept override
    {
        ++calls;
        left = l;
        count = n;
        invCount = k;
        std::fill_n(l, n, 0.0f);
        std::fill_n(r, n, 0.0f);
    }
};

} // namespace

TEST(DelayBuffer, FeedbackProcessorRunsInPlaceOncePerPush)
{
    Fixture f;
    CountingProcessor processor;
    f.line.m_feedbackProcessor = &processor;
    f.s.left = f.s.right = 10.0f;
    f.s.feedback = 1.0f;
    const StereoSignal y = f.Run(Impulse(3 * kBlock, 0.1f), Signal(3 * kBlock, 0.0f));
    EXPECT_EQ(processor.calls, 3);
    // The processor must be given the line's own feedback buffer and not a copy, as its result is
    // written back into the same memory.
    EXPECT_EQ(processor.left, f.line.m_feedbackL.data());
    EXPECT_EQ(processor.count, int(kBlock));
    EXPECT_FLOAT_EQ(processor.invCount, 1.0f / float(kBlock));
    // The processor silenced the feedback: only the first echo is heard.
    for (size_t i = 2 * 441 - 10; i < y.left.size(); ++i)
        ASSERT_EQ(y.left[i], 0.0f);

    f.s.freeze = true;
    f.Run(Signal(kBlock, 0.0f));
    EXPECT_EQ(processor.calls, 3); // nothing is pushed while frozen
}
