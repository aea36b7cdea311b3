// The mini step sequencer of the modulation slots: loop lengths, directions
// (reverse's one-sample first step, the drunk walk under a fixed seed), Trig
// mode, the stopped transport, the slew stage's time constants and the
// preview's points per step.

#include "ScopedRealtimeCheck.h"
#include "SimpleStepSequencer.h"
#include "VRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// At this rate a sample lasts one millisecond, so a time constant of 0.1 s is 100 samples.
constexpr float kRate = 1000.0f;

// The defaults play all sixteen steps forward without slew, and a case names only what differs.
// The field last is an index, not a count: 3 loops over four steps.
struct SeqRun
{
    bool drunk = false;
    bool reverse = false;
    bool trig = false;
    int last = 15;
    int samplesPerStep = 4;
    float slew = 0.0f;
};

// The step index of every sample (the values are k/16 by default).
std::vector<int> PlaySteps(SimpleStepSequencer& seq, const SeqRun& run, int samples)
{
    // The run is cut into blocks of at most 32 samples, so 40 samples are played as 32 and 8 and
    // the step position must carry over. Turning a value back into its index needs the default
    // step values and no slew: 0.1875 x 16 is step 3.
    std::vector<float> out(samples);
    for (int at = 0; at < samples; at += 32)
        seq.Process(out.data() + at, std::min(32, samples - at), run.samplesPerStep, run.drunk, run.reverse, run.trig,
                    run.last, run.slew);
    std::vector<int> steps;
    for (float v : out) steps.push_back(static_cast<int>(std::lround(v * 16.0f)));
    return steps;
}

// Returns the sequencer passed in, so that a reset can be chained to the call.
SimpleStepSequencer& Started(SimpleStepSequencer& seq)
{
    seq.SetSampleRate(kRate, kRate, 1);
    seq.Start();
    return seq;
}

} // namespace

TEST(ModulationSequencer, LoopLengthsAndDirections)
{
    struct Case
    {
        const char* what;
        SeqRun run;
        std::vector<int> steps; // one entry per sample
    };
    const Case cases[] = {
        {"one step", {.last = 0, .samplesPerStep = 2}, {0, 0, 0, 0, 0, 0}},
        {"four forward", {.last = 3, .samplesPerStep = 2}, {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1}},
        {"reverse: the first step lasts one sample",
         {.reverse = true, .last = 3, .samplesPerStep = 2},
         {0, 3, 3, 2, 2, 1, 1, 0, 0, 3, 3}},
        {"sixteen", {.last = 15, .samplesPerStep = 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
    };
    for (const Case& c : cases)
    {
        SimpleStepSequencer seq;
        Started(seq).Reset(0);
        EXPECT_EQ(PlaySteps(seq, c.run, static_cast<int>(c.steps.size())), c.steps) << c.what;
    }
}

// Equal walks need the seed fixed anew before each sequencer is built. The backwards walk is
// compared with no other, so it simply follows the second.
TEST(ModulationSequencer, DrunkWalkFollowsTheSeedAndLeansItsWay)
{
    SeqRun run{.drunk = true, .last = 15, .samplesPerStep = 1};
    auto walk = [&](bool reverse) {
        SimpleStepSequencer seq;
        Started(seq).Reset(0);
        run.reverse = reverse;
        return PlaySteps(seq, run, 4000);
    };
    VFoundation::VSeedSource::FixBaseSeed(77);
    const std::vector<int> first = walk(false);
    VFoundation::VSeedSource::FixBaseSeed(77);
    const std::vector<int> second = walk(false);
    const std::vector<int> backwards = walk(true);
    // Clock seeding comes back before the assertions, since a failed ASSERT leaves the test at
    // once and the seed source is shared.
    VFoundation::VSeedSource::UseClock();
    EXPECT_EQ(first, second);

    for (const auto* steps : {&first, &backwards})
    {
        int forward = 0;
        for (size_t i = 1; i < steps->size(); ++i)
        {
            // Adding 16 keeps the difference positive across the wrap: 15 to 0 gives 1, a forward
            // move, and 0 to 15 gives 15, a backward one.
            const int move = ((*steps)[i] - (*steps)[i - 1] + 16) % 16;
            ASSERT_TRUE(move == 1 || move == 15) << "one step either way, wrapping";
            if (move == 1) ++forward;
        }
        const double share = forward / double(steps->size() - 1);
        // With 3999 moves the share of forward steps strays by about 0.008, so 0.04 leaves some
        // five standard deviations.
        EXPECT_NEAR(share, steps == &first ? 0.6 : 0.4, 0.04);
    }
}

TEST(ModulationSequencer, TrigModeMovesOnlyOnTriggers)
{
    SimpleStepSequencer seq;
    Started(seq);
    seq.Reset(0);
    EXPECT_EQ(seq.GetCurrentStep(), 0) << "before any block a trigger goes to step 0";
    const SeqRun trig{.trig = true, .last = 3, .samplesPerStep = 2};
    // The mode arrives with a block, so this call must come before the triggers below. In free
    // running, 20 samples at 2 per step would have passed ten steps.
    EXPECT_EQ(PlaySteps(seq, trig, 20), std::vector<int>(20, 0));
    for (int expected : {1, 2, 3, 0, 1})
    {
        seq.Reset(0);
        EXPECT_EQ(seq.GetCurrentStep(), expected);
    }
    // Transport start with reset goes to step 0 in any mode.
    seq.ResetFromHostOrPattern(0);
    EXPECT_EQ(seq.GetCurrentStep(), 0);
}

TEST(ModulationSequencer, StoppedTransportHoldsTheCurrentStep)
{
    SimpleStepSequencer seq;
    Started(seq).Reset(0);
    const SeqRun run{.last = 7, .samplesPerStep = 3};
    // Seven samples at 3 per step end one sample into step 2. The stop also keeps the place within
    // the step: after the restart step 2 lasts its two remaining samples, then step 3 begins.
    PlaySteps(seq, run, 7); // into step 2
    seq.Stop();
    EXPECT_EQ(PlaySteps(seq, run, 40), std::vector<int>(40, 2));
    seq.Start();
    EXPECT_EQ(PlaySteps(seq, run, 3), (std::vector<int>{2, 2, 3}));
}

TEST(ModulationSequencer, SlewTimeConstants)
{
    struct Case
    {
        float slew;
        float seconds; // the time constant
    };
    // The time constant is twice the slew in seconds. After one of them a glide from 0 to 1 has
    // covered 1 - 1/e, about 0.632.
    const Case cases[] = {{0.5f, 1.0f}, {0.25f, 0.5f}, {0.05f, 0.1f}};
    for (const Case& c : cases)
    {
        SimpleStepSequencer seq;
        Started(seq);
        seq.SetStepValue(0, 1.0f);
        const int n = static_cast<int>(c.seconds * kRate);
        std::vector<float> out(n);
        // A held step of 1 from a state of 0.
        seq.Process(out.data(), n, n * 4, false, false, false, 0, c.slew);
        EXPECT_NEAR(out[n - 1], 1.0f - std::exp(-1.0f), 2e-3f) << c.slew;
    }
    // Slew below 0.0000005 leaves the steps sharp.
    SimpleStepSequencer sharp;
    Started(sharp).Reset(0);
    std::vector<float> out(4);
    sharp.Process(out.data(), 4, 1, false, false, false, 3, 0.0000004f);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0625f, 0.125f, 0.1875f}));

    // Separate rise and fall times.
    SlewGenertor slew;
    slew.SetSampleRate(kRate, kRate, 1);
    std::vector<float> up(1000, 1.0f), down(100, 0.0f);
    slew.Process(up.data(), up.data(), 1000, 1.0f, 0.1f);
    EXPECT_NEAR(up.back(), 1.0f - std::exp(-1.0f), 1e-3f);
    // The fall starts from where the rise ended, about 0.632, and not from 1. After its own
    // constant of 100 samples it is at 0.632 / e, about 0.233; the rise time would leave it near
    // 0.572.
    const float top = slew.GetState();
    slew.Process(down.data(), down.data(), 100, 1.0f, 0.1f);
    EXPECT_NEAR(down.back(), top * std::exp(-1.0f), 1e-3f);
}

TEST(ModulationSequencer, PreviewPointsPerStep)
{
    float steps[16];
    for (int k = 0; k < 16; ++k) steps[k] = k / 16.0f;
    std::vector<float> curve(100);
    SimpleStepSequencer::GetVisualization(curve.data(), 100, 3, steps, 0.0f);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(curve[i], steps[i / 25]) << i;
    // 100 points over 16 steps give 6 whole points each, which uses 96 and leaves four over.
    SimpleStepSequencer::GetVisualization(curve.data(), 100, 15, steps, 0.0f);
    for (int i = 0; i < 96; ++i) ASSERT_EQ(curve[i], steps[i / 6]) << i;
    for (int i = 96; i < 100; ++i) EXPECT_EQ(curve[i], steps[15]) << "the last points show the last step";
    // Smoothed from 0 with exp(-1 / (points per step x slew)).
    SimpleStepSequencer::GetVisualization(curve.data(), 100, 3, steps, 0.5f);
    // Four steps over 100 points have 25 points each, and 25 x 0.5 is 12.5. Step 0 is 0, so the
    // curve first moves at point 25, to 0.0625 x 0.077.
    const float a = std::exp(-1.0f / 12.5f);
    EXPECT_EQ(curve[0], 0.0f);
    EXPECT_NEAR(curve[25], steps[1] * (1.0f - a), 1e-6f);
    // More points than steps would need: at least one point per step.
    SimpleStepSequencer::GetVisualization(curve.data(), 4, 15, steps, 0.0f);
    EXPECT_EQ(curve[3], steps[3]);
}

TEST(ModulationGenerators, SequencerBlocksRunUnderTheRealtimeGuard)
{
    SimpleStepSequencer seq;
    Started(seq);
    float block[32];
    // The sequencer is built and started before the guard, so its scope holds the step edit, the
    // triggers, the stop and blocks in drunk, reverse Trig and stopped modes.
    TorvaTest::ScopedRealtimeCheck guard("mini sequencer");
    seq.SetStepValue(3, 0.5f);
    seq.Reset(0);
    seq.Process(block, 32, 5, true, false, false, 15, 0.2f);
    seq.Process(block, 32, 5, false, true, true, 7, 0.0f);
    seq.Reset(0);
    seq.Stop();
    seq.Process(block, 32, 5, false, false, false, 7, 0.1f);
}
