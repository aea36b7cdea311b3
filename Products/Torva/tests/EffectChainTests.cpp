#include "EffectChain.h"
#include "ScopedRealtimeCheck.h"
#include "Step.h"
#include "TestEffectChains.h"
#include "Track.h"

#include <gtest/gtest.h>

namespace {
constexpr int kFrames = 8;
} // namespace

TEST(EffectChain, EmptyChainPassesThroughWithoutTail)
{
    EffectChain chain;
    EXPECT_EQ(chain.GetLengthOfTail(), 0);
    EXPECT_FALSE(chain.NeedsToProcess());
    EXPECT_FALSE(chain.DoAnyEffectsParameterHaveModulationFromSource(Defines::Slot1));
    float inL[kFrames], inR[kFrames], outL[kFrames] = {}, outR[kFrames] = {}, s[4][kFrames];
    for (int i = 0; i < kFrames; ++i)
    {
        inL[i] = static_cast<float>(i);
        inR[i] = -static_cast<float>(i);
    }
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    float* scratch[4] = {s[0], s[1], s[2], s[3]};
    chain.Process(in, out, scratch, kFrames, nullptr);
    EXPECT_EQ(outL[7], 7.0f);
    EXPECT_EQ(outR[3], -3.0f);
    // In place is a pass-through too.
    float* inPlace[2] = {inL, inR};
    chain.Process(in, inPlace, scratch, kFrames, nullptr);
    EXPECT_EQ(inL[5], 5.0f);
}

TEST(EffectChain, StepSlotItemsThroughTheTracksRandomisation)
{
    EffectChain chain;
    Track track(1);
    Step& step = *track.GetStep(0);
    step.SetGraphStatus(Step::Fx1Active, 0.5f);   // floor(2 x 0.5 + 1) = 2: forced on
    step.SetGraphStatus(Step::Fx2Active, 1.0f);   // 3: forced off
    step.SetGraphStatus(Step::Fx3Mix, 0.25f);
    step.SetGraphStatus(Step::Fx6Param6, 0.5f);
    step.SetGraphStatus(Step::Fx6OutputLevel, 0.4f);
    track.SetRandomisationAmount(0.0f, Step::Fx6Param6); // down by up to 1 x the draw
    Step draws;
    draws.SetGraphStatus(Step::Fx6Param6, 0.25f);
    const float values[Defines::kNumberOfQuellixSources] = {1.0f};
    chain.Update(values, &step, &track, &draws);
    EXPECT_EQ(chain.GetSlotStepSettings(0).activity, 2);
    EXPECT_EQ(chain.GetSlotStepSettings(1).activity, 3);
    EXPECT_EQ(chain.GetSlotStepSettings(2).activity, 1);
    EXPECT_EQ(chain.GetSlotStepSettings(2).mix, 0.25f);
    EXPECT_EQ(chain.GetSlotStepSettings(5).outputLevel, 0.4f);
    EXPECT_EQ(chain.GetSlotStepSettings(5).params[5], 0.25f);
    EXPECT_EQ(chain.GetSlotStepSettings(4).params[0], 1.0f);
    // Without a step every slot keeps its own settings.
    chain.Update(values, nullptr, nullptr, nullptr);
    EXPECT_EQ(chain.GetSlotStepSettings(0).activity, 1);
    EXPECT_EQ(chain.GetSlotStepSettings(5).params[5], 1.0f);
}

TEST(EffectChain, TestChainDelaysByItsTailAndCountsCalls)
{
    TorvaTest::DelayEffectChain chain(3);
    EXPECT_EQ(chain.GetLengthOfTail(), 3);
    EXPECT_TRUE(chain.NeedsToProcess());
    float inL[kFrames] = {1, 2, 3, 4, 5, 6, 7, 8}, inR[kFrames] = {}, outL[kFrames], outR[kFrames], s[4][kFrames];
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    float* scratch[4] = {s[0], s[1], s[2], s[3]};
    EffectChain plain;
    Step step;
    {
        TorvaTest::ScopedRealtimeCheck check("effect chains on the audio thread");
        chain.Process(in, out, scratch, kFrames, nullptr);
        plain.Update(nullptr, &step, nullptr, nullptr);
        plain.Process(in, out, scratch, 0, nullptr);
    }
    EXPECT_EQ(outL[0], 0.0f);
    EXPECT_EQ(outL[2], 0.0f);
    EXPECT_EQ(outL[3], 1.0f);
    EXPECT_EQ(outL[7], 5.0f);
    // The delay carries across blocks: silence in, the tail out.
    for (float& x : inL) x = 0.0f;
    chain.Process(in, out, scratch, kFrames, nullptr);
    EXPECT_EQ(outL[0], 6.0f);
    EXPECT_EQ(outL[2], 8.0f);
    EXPECT_EQ(outL[3], 0.0f);
    EXPECT_EQ(chain.GetProcessCount(), 2);
}
