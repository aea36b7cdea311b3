/*
 * Checks the value conversions of Convertor against fixed numbers, then its randomised graph
 * values and its behaviour on the real-time path. Pure formulas run from a table of cases, while
 * randomisation is tested first with the random number passed in, then through Track and Step
 * objects that hold the amount and the graph value. Convertor draws from a random source shared
 * between calls, so the test that compares sequences fixes the base seed and reseeds before each
 * run, and goes back to the clock at the end. The last test repeats conversions inside a scope
 * that watches for work unfit for an audio thread.
 */
#include "Convertor.h"
#include "ScopedRealtimeCheck.h"
#include "Step.h"
#include "Track.h"
#include "VRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

TEST(Convertor, FormulasAndTheirRounding)
{
    // The rows pin each formula by its end points and its rounding. Repeats, for instance, is 1
    // plus the whole part of 7 times the value: 0.14 gives 0.98 and so 1, 0.143 gives 1.001 and so
    // 2, and 1e6 is held at 8. A pad in a bank of 16 gives 8 x (pad + 1) - 1, so pad 0 is 7 and
    // pad 17 wraps to pad 1, which is 15.
    struct Case
    {
        const char* name;
        // The conversions return different number types; std::function turns each result into
        // double, so one table and one comparison serve them all.
        std::function<double()> convert;
        double expected;
    } cases[] = {
        {"pitch 0.5 whole", [] { return Convertor::ConvertNormalisedValueToPitch(0.5f, true); }, 0.0},
        {"pitch 0.52 whole", [] { return Convertor::ConvertNormalisedValueToPitch(0.52f, true); }, 0.0},
        {"pitch 0.52", [] { return Convertor::ConvertNormalisedValueToPitch(0.52f, false); }, 0.48},
        {"pitch 1 whole", [] { return Convertor::ConvertNormalisedValueToPitch(1.0f, true); }, 12.0},
        // 24 x 0.0625 = 1.5 rounds away from zero: -12 + 2.
        {"pitch half up", [] { return Convertor::ConvertNormalisedValueToPitch(0.0625f, true); }, -10.0},
        {"pitch back", [] { return Convertor::ConvertPitchToNormalisedValue(6.0); }, 0.75},
        {"cents", [] { return Convertor::ConvertNormalisedValueToPitchInCents(0.25f); }, -0.5},
        {"octave 0.3 whole", [] { return Convertor::ConvertNormalisedValueToOctave(0.3f, true); }, -2.0},
        {"octave 0.3", [] { return Convertor::ConvertNormalisedValueToOctave(0.3f, false); }, -1.6},
        {"octave back", [] { return Convertor::ConvertOctaveToNormalisedValue(2.0f); }, 0.75},
        {"velocity nearest", [] { return Convertor::ConvertNormalisedValueToVelocity(0.996f); }, 126.0},
        {"velocity nearest up", [] { return Convertor::ConvertNormalisedValueToVelocity(0.999f); }, 127.0},
        {"velocity 1", [] { return Convertor::ConvertNormalisedValueToVelocity(1.0f); }, 127.0},
        {"velocity below 0", [] { return Convertor::ConvertNormalisedValueToVelocity(-0.5f); }, 0.0},
        {"velocity back", [] { return Convertor::ConvertVelocityToNormalisedValue(127); }, 1.0},
        {"repeats 1", [] { return Convertor::ConvertNormalisedValueToRepeats(1.0f); }, 8.0},
        {"repeats 0.14", [] { return Convertor::ConvertNormalisedValueToRepeats(0.14f); }, 1.0},
        {"repeats 0.143", [] { return Convertor::ConvertNormalisedValueToRepeats(0.143f); }, 2.0},
        {"repeats 0", [] { return Convertor::ConvertNormalisedValueToRepeats(0.0f); }, 1.0},
        {"repeats 1e6", [] { return Convertor::ConvertNormalisedValueToRepeats(1e6f); }, 8.0},
        {"forced layer 7", [] { return Convertor::ConvertNormalisedValueToForcedLayer(Convertor::ConvertLayerIndexNormalisedValue(7)); }, 8.0},
        {"forced layer 0", [] { return Convertor::ConvertNormalisedValueToForcedLayer(Convertor::ConvertLayerIndexNormalisedValue(0)); }, 1.0},
        {"pre-delay truncated", [] { return Convertor::ConvertNormalisedValueToPreDelayInMsec(0.5f); }, 125.0},
        {"pre-delay 0.3", [] { return Convertor::ConvertNormalisedValueToPreDelayInMsec(0.3f); }, 27.0},
        {"gain 1", [] { return Convertor::ConvertGainToAmpScaling(1.0f); }, 2.0},
        {"gain 0.5", [] { return Convertor::ConvertGainToAmpScaling(0.5f); }, 0.25},
        {"modulate up", [] { return Convertor::ModulateValuePosNeg(0.4f, 0.75f); }, 0.7},
        {"modulate down", [] { return Convertor::ModulateValuePosNeg(0.4f, 0.25f); }, 0.2},
        {"modulate neutral", [] { return Convertor::ModulateValuePosNeg(0.4f, 0.5f); }, 0.4},
        {"cutoff up", [] { return Convertor::ConvertFilterCutoffUsingVelocity(0.5f, 1.0f, 0.5f); }, 0.75},
        {"cutoff down", [] { return Convertor::ConvertFilterCutoffUsingVelocity(0.5f, 0.0f, 0.5f); }, 0.25},
        {"cutoff neutral", [] { return Convertor::ConvertFilterCutoffUsingVelocity(1.5f, 0.5f, 1.0f); }, 1.0},
        {"filter type keeps", [] { return Convertor::ConvertFilterTypeFromStepValue(0.05f, 1.0f / 3.0f, 0.3f); }, 0.3},
        {"filter type top", [] { return Convertor::ConvertFilterTypeFromStepValue(1.0f, 1.0f / 3.0f, 0.3f); }, 1.0},
        {"filter type algo 3", [] { return Convertor::ConvertFilterTypeFromStepValue(0.5f, 1.0f, 0.3f); }, 0.0},
        {"filter type algo 0", [] { return Convertor::ConvertFilterTypeFromStepValue(0.5f, 0.0f, 0.3f); }, 10.0 / 21.0},
        {"filter type no algo", [] { return Convertor::ConvertFilterTypeFromStepValue(1.0f, 2.0f, 0.3f); }, 0.3},
        {"compress full", [] { return Convertor::ConvertNormalisedGraphValueToCompressedVariant(0.2f, 1.0f, 0.5f); }, 0.5},
        {"compress", [] { return Convertor::ConvertNormalisedGraphValueToCompressedVariant(0.2f, 0.75f, 0.5f); }, 0.35},
        {"expand bipolar", [] { return Convertor::ConvertNormalisedGraphValueToCompressedVariant(0.2f, 0.0f, 0.5f); }, 0.0},
        {"expand unipolar", [] { return Convertor::ConvertNormalisedGraphValueToCompressedVariant(0.6f, 0.25f, 1.0f); }, 0.3},
        {"pad 15 of 16", [] { return Convertor::ConvertPadToVelocity(15, 0); }, 127.0},
        {"pad 0 of 16", [] { return Convertor::ConvertPadToVelocity(0, 3); }, 7.0},
        {"pad 17 of 16", [] { return Convertor::ConvertPadToVelocity(17, 1); }, 15.0},
        {"pad 63 of 64", [] { return Convertor::ConvertPadToVelocity(63, 4); }, 127.0},
        {"pad 0 of 64", [] { return Convertor::ConvertPadToVelocity(0, 4); }, 1.0},
    };
    // The tolerance absorbs float error, as 0.3f and 0.52f have no exact binary form. It is far
    // smaller than a step of the whole-number results, so a wrong rounding still fails.
    for (const Case& c : cases) EXPECT_NEAR(c.convert(), c.expected, 1e-6) << c.name;
}

TEST(Convertor, EveryVelocityComesBackAsItself)
{
    // Both ways of making the normalised value must survive the trip for the full range 0 to 127.
    // A quotient such as v / 127 can land slightly below the exact fraction, so the conversion
    // back has to round to nearest; cutting off the decimals could return v - 1.
    for (unsigned v = 0; v <= 127; ++v)
    {
        EXPECT_EQ(Convertor::ConvertNormalisedValueToVelocity(Convertor::ConvertVelocityToNormalisedValue(v)), v);
        EXPECT_EQ(Convertor::ConvertNormalisedValueToVelocity(static_cast<float>(v) / 127.0f), v) << "as imported";
    }
}

TEST(Convertor, RandomisationRule)
{
    // The amount is first rounded to a whole percentage, then the value moves by 2 x (percentage -
    // 0.5) x r and is held in 0 to 1. For 0.26 and r = 0.5 that is 2 x -0.24 x 0.5 = -0.24, so 0.3
    // becomes 0.06. Passing r in makes the rule testable without a random source.
    struct Case
    {
        float value, amount, r, expected;
    } cases[] = {
        {0.3f, 0.504f, 1.0f, 0.3f},  // 50 percent: unchanged
        {0.8f, 0.125f, 1.0f, 0.06f}, // 12.5 rounds away from zero to 13: down by 0.74
        {0.3f, 0.75f, 1.0f, 0.8f},   // up by at most 0.5
        {0.3f, 0.75f, 0.5f, 0.55f},
        {0.9f, 1.0f, 1.0f, 1.0f},    // clamped
        {0.3f, 0.0f, 0.2f, 0.1f},    // down by at most 1
        {0.3f, 0.0f, 1.0f, 0.0f},
        {0.3f, 0.25f, 1.0f, 0.0f},
        {0.3f, 0.26f, 0.5f, 0.06f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Convertor::Randomise(c.value, c.amount, c.r), c.expected, 1e-6f) << c.value << " " << c.amount;

    // The same rule through the objects: the track supplies the amount for a graph, the step
    // supplies the value.
    Track track(4);
    Step& step = *track.GetStep(1);
    step.SetGraphStatus(Step::Pan, 0.3f);
    // A Step also serves as the holder of stored random numbers: its Pan value here is the r for
    // Pan, not a pan position.
    Step draws;
    draws.SetGraphStatus(Step::Pan, 0.5f);
    // Without a step the result for Pan is 0.5; without a track there is no amount, so the step's
    // own value comes back. The comparisons are exact because nothing is computed on these paths.
    EXPECT_EQ(Convertor::ConvertGraphValueToSynthesisVariant(nullptr, &track, Step::Pan, false), 0.5f);
    EXPECT_EQ(Convertor::ConvertGraphValueToSynthesisVariant(&step, nullptr, Step::Pan, false), 0.3f);
    EXPECT_EQ(Convertor::ConvertGraphValueToSynthesisVariant(&step, &track, Step::Pan, false), 0.3f); // amount 0.5
    EXPECT_EQ(Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(nullptr, &track, Step::Pan, &draws),
              0.5f);
    // From here the amount is off its neutral 0.5, so an unchanged 0.3 below is due to the missing
    // draws and not to the amount. With draws of 0.5 the result is 0.3 + 2 x 0.25 x 0.5 = 0.55.
    track.SetRandomisationAmount(0.75f, Step::Pan);
    EXPECT_EQ(Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(&step, &track, Step::Pan, nullptr),
              0.3f);
    // The stored draws, never fresh ones: the same answer every time.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(&step, &track, Step::Pan, &draws),
                    0.55f, 1e-6f);
    // Fresh draws are unknown here, so only the range can be checked: r from 0 to 1 moves 0.3 up
    // by 0 to 0.5.
    for (int i = 0; i < 100; ++i)
    {
        const float fresh = Convertor::ConvertGraphValueToSynthesisVariant(&step, &track, Step::Pan, false);
        EXPECT_TRUE(fresh >= 0.3f && fresh <= 0.8f) << fresh;
    }
}

namespace {
// Collects 500 pairs of results from two randomising entry points in a fixed order. The track and
// step are built anew on each call, so two runs can differ only through the random source.
std::vector<float> ThousandConversions()
{
    Track track(1);
    Step& step = *track.GetStep(0);
    step.SetGraphStatus(Step::Volume, 0.5f);
    // An amount away from 0.5 is needed, as at 0.5 the step conversion would return 0.5 whatever
    // was drawn, and the comparison of sequences would say nothing about it.
    track.SetRandomisationAmount(0.8f, Step::Volume);
    std::vector<float> values;
    for (int i = 0; i < 500; ++i)
    {
        values.push_back(Convertor::ConvertGraphValueToSynthesisVariant(&step, &track, Step::Volume, false));
        values.push_back(Convertor::ConvertNormalisedGraphValueToRandomisedVariant(0.5f, 0.2f));
    }
    return values;
}
} // namespace

TEST(Convertor, FixedBaseSeedRepeatsTheDraws)
{
    // The base seed must be fixed before SeedRandomSource, which takes its seed from it. Both
    // calls are repeated before the second run so that it starts from the same state instead of
    // continuing the first sequence.
    VFoundation::VSeedSource::FixBaseSeed(1234);
    Convertor::SeedRandomSource();
    const std::vector<float> first = ThousandConversions();
    VFoundation::VSeedSource::FixBaseSeed(1234);
    Convertor::SeedRandomSource();
    EXPECT_EQ(ThousandConversions(), first);
    // Going back to the clock shows that the equality above came from the fixed seed, and leaves
    // later tests in this process without it.
    VFoundation::VSeedSource::UseClock();
    Convertor::SeedRandomSource();
    EXPECT_NE(ThousandConversions(), first);
}

TEST(Convertor, AudioThreadConversionsAllocateNothing)
{
    // The track, its steps and the draws are built before the check begins, since their
    // construction may allocate. The amount of 0.9 makes the step conversions take the randomising
    // path.
    Track track(2);
    track.SetRandomisationAmount(0.9f, Step::Pan);
    Step draws;
    float sum = 0.0f;
    {
        // The check lasts until the end of this block, so only the conversions fall under it and
        // the gtest assertion stays outside.
        TorvaTest::ScopedRealtimeCheck check("step value conversions");
        for (int i = 0; i < 64; ++i)
        {
            sum += Convertor::ConvertGraphValueToSynthesisVariant(track.GetStep(0), &track, Step::Pan, false);
            sum += Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(track.GetStep(1), &track,
                                                                                       Step::Pan, &draws);
            sum += static_cast<float>(Convertor::ConvertNormalisedValueToPitch(0.3f, true));
            sum += Convertor::ModulateValuePosNeg(0.2f, 0.9f) + Convertor::ConvertFilterTypeFromStepValue(0.4f, 0.3f, 0.1f);
        }
    }
    // Using the sum keeps the calls from being optimised away, and one NaN or infinity among the
    // results would carry through to it.
    EXPECT_TRUE(std::isfinite(sum));
}
