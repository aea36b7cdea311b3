// The six-slot chain: pass-through, buffer alternation over every occupancy,
// the chain mix, the skip test, slot replacement, tails, panic, song info,
// identity and preset names, the per-block update with a step, the audio
// thread's calls under the real-time guard, and the editor polling a running
// chain from another thread.

#include "Convertor.h"
#include "DSPLibraryOnce.h"
#include "EffectChain.h"
#include "EffectProbeNode.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "Step.h"
#include "TestEffectChains.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace TorvaTest;
using VFoundation::MakeRef;

namespace {
// Several tests index frame 7 and the delay test lists eight input values, so a smaller block
// would not compile or would read past its arrays.
constexpr int kFrames = 8;
// Only the first source is 1 and the rest are 0, so after an update a slot's value is its own
// setting with no modulation added.
const float kNoModulation[Defines::kNumberOfQuellixSources] = {1.0f};

// Stereo blocks: inputs, outputs and four scratch channels, each its own buffer.
struct Blocks
{
    // Outputs start at 99 and scratch at -5, so a channel left unwritten, or scratch mixed in by
    // mistake, shows up in the comparisons. The ramps differ in size and sign between left and
    // right, so swapped channels show too.
    explicit Blocks(int n = kFrames)
        : inL(n), inR(n), outL(n, 99.0f), outR(n, 99.0f), s(4, std::vector<float>(static_cast<size_t>(n), -5.0f))
    {
        for (int i = 0; i < n; ++i)
        {
            inL[i] = 0.1f * static_cast<float>(i + 1);
            inR[i] = -0.05f * static_cast<float>(i + 1);
        }
    }
    std::vector<float> inL, inR, outL, outR;
    std::vector<std::vector<float>> s;
    // These initialisers take addresses from the vectors above, and members are initialised in
    // declaration order, so the vectors must stay declared first. The pointers refer to this
    // object's own buffers, which is why a test builds its Blocks in place.
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    float* scratch[4] = {s[0].data(), s[1].data(), s[2].data(), s[3].data()};
};

// A probe slot of a type at a chain position, all wet unless told otherwise.
ProbeRef Install(EffectChain& chain, int position, int type, VDSP::SongInfo* info, float gain = 1.0f,
                 float mix = 1.0f)
{
    // The local slot goes away on return, but the chain holds the effect and the caller gets the
    // probe, so a test can read its counters or gain while the chain runs it. A slot previously at
    // the position lands in out and is released here, which is why the tests install outside the
    // real-time guard.
    ProbeSlot slot(type, info, gain);
    slot.effect->SetMix(mix, Defines::ActualParameter);
    EffectChain::EffectRef in = slot.effect, out;
    chain.SetEffect(position, in, out);
    return slot.first;
}

class EffectChainTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the stream exists first and the library is
    // initialised before a test body creates its first chain.
    EffectChainTest() { InitializeDSPLibraryOnce(); }
    // Chains, slots and Process calls share this stream's info by pointer. As a fixture member it
    // outlives the chains that are local to a test body. The 44100 rate also fixes the tail
    // lengths expected below.
    TestStream m_stream{kFrames, 44100.0f};
};

} // namespace

TEST(EffectChain, EmptyChainPassesThroughWithoutTail)
{
    // No song info and no slots: Process below also gets a null info and runs with no earlier
    // Update, so the pass-through path must depend on neither.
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

TEST(EffectChain, TestChainDelaysByItsTailAndCountsCalls)
{
    // Three frames of delay: the input 1 to 8 comes out as 0, 0, 0, 1, 2, 3, 4, 5 in the first
    // block, leaving 6, 7 and 8 for the next.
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
        // With no slots the update has no use for modulation values, so null is accepted here even
        // when a step is passed.
        plain.Update(nullptr, &step, nullptr, nullptr);
        // Zero frames must write nothing: this call shares the output buffers with the delay
        // chain, and the checks below still expect that chain's samples in them.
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
    // Two calls on this chain; the zero-frame call went to the other one and does not count.
    EXPECT_EQ(chain.GetProcessCount(), 2);
}

TEST_F(EffectChainTest, EveryOccupancyEndsInTheOutputs)
{
    // Position k multiplies by k + 2, so the output names the stages that ran.
    for (int pattern = 0; pattern < 64; ++pattern)
    {
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        EffectChain chain(&m_stream.info);
        float product = 1.0f;
        for (int position = 0; position < EffectChain::kNumberOfEffectSlots; ++position)
        {
            // Bit k of the pattern fills position k. Pattern 5 has bits 0 and 2 set, so it
            // installs gains 2 and 4 and expects the input times 8; pattern 63 expects 2 x 3 x 4 x
            // 5 x 6 x 7 = 5040.
            if (!(pattern & (1 << position))) continue;
            Install(chain, position, Effect::kGain, &m_stream.info, static_cast<float>(position + 2));
            product *= static_cast<float>(position + 2);
        }
        chain.Update(kNoModulation, nullptr, nullptr, nullptr);
        // The vectors allocate, so they are built before the guard begins.
        Blocks b;
        {
            ScopedRealtimeCheck check("the chain's block");
            chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
        }
        for (int i = 0; i < kFrames; ++i)
        {
            EXPECT_FLOAT_EQ(b.outL[i], b.inL[i] * product) << "frame " << i;
            EXPECT_FLOAT_EQ(b.outR[i], b.inR[i] * product) << "frame " << i;
        }
        // The input is never written.
        EXPECT_FLOAT_EQ(b.inL[kFrames - 1], 0.1f * kFrames);
        if (pattern) {
            EXPECT_EQ(m_stream.info.blockLength, kFrames);
        }
    }
}

TEST_F(EffectChainTest, ChainMixBlendsTheUntouchedInput)
{
    EffectChain chain(&m_stream.info);
    // Built by hand instead of through Install, because the test goes on to change both the effect
    // and its probe after the chain has taken the slot.
    ProbeSlot slot(Effect::kGain, &m_stream.info, 4.0f);
    slot.effect->SetMix(1.0f, Defines::ActualParameter);
    // An output level of 0 silences the wet path whatever the gain of 4 does. Half of the chain
    // mix is then silence and half the input, giving 0.5 x input; were the level ignored, the
    // result would be 0.5 + 0.5 x 4 = 2.5 times the input.
    slot.effect->SetOutputLevel(0.0f, Defines::ActualParameter);
    EffectChain::EffectRef in = slot.effect, out;
    chain.SetEffect(3, in, out);
    chain.SetChainMix(0.5f);
    chain.Update(kNoModulation, nullptr, nullptr, nullptr);
    Blocks b;
    chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
    for (int i = 0; i < kFrames; ++i) EXPECT_FLOAT_EQ(b.outL[i], 0.5f * b.inL[i]);

    // A wet chain mix of 0.25 over a slot that doubles.
    slot.effect->SetOutputLevel(1.0f, Defines::ActualParameter);
    slot.first->gain = 2.0f;
    chain.SetChainMix(0.25f);
    chain.Update(kNoModulation, nullptr, nullptr, nullptr);
    chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
    // The factor is 0.75 + 0.5 = 1.25, so the last right frame goes from -0.4 to -0.5.
    for (int i = 0; i < kFrames; ++i) EXPECT_FLOAT_EQ(b.outR[i], b.inR[i] * (0.75f + 0.25f * 2.0f));
}

TEST_F(EffectChainTest, SkipTestCopiesWhenNothingCanChangeTheInput)
{
    EffectChain chain(&m_stream.info);
    ProbeRef probe = Install(chain, 1, Effect::kGain, &m_stream.info, 3.0f);
    ASSERT_TRUE(chain.NeedsToProcess());

    // A case sets all three switches, so no case depends on what the one before it left behind.
    struct Case
    {
        const char* name;
        bool chainActive;
        float chainMix;
        bool slotActive;
        bool needs;
    } cases[] = {
        {"active slot", true, 1.0f, true, true},
        {"only slot inactive", true, 1.0f, false, false},
        {"chain inactive", false, 1.0f, true, false},
        {"chain mix 0", true, 0.0f, true, false},
        {"chain mix just above the threshold", true, 2e-6f, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        chain.SetActive(c.chainActive);
        chain.SetChainMix(c.chainMix);
        chain.GetEffect(1)->SetActive(c.slotActive);
        // Asked before the update on purpose: the answer has to follow the settings as soon as
        // they change.
        EXPECT_EQ(chain.NeedsToProcess(), c.needs);
        if (c.needs) continue;
        chain.Update(kNoModulation, nullptr, nullptr, nullptr);
        // The count shows that the probe did not run at all, which equal output alone would not
        // prove.
        const int blocks = probe->blocks;
        Blocks b;
        chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
        EXPECT_EQ(probe->blocks, blocks);
        // An exact comparison: skipping means a plain copy, not a mix whose rounding could alter a
        // sample. The outputs start at 99, so leaving them alone would fail as well.
        EXPECT_EQ(b.outL, b.inL);
        EXPECT_EQ(b.outR, b.inR);
    }

    // Slots of type 0 only: not empty, so the update still runs, but nothing to process.
    EffectChain typeless(&m_stream.info);
    EffectChain::EffectRef empty = MakeRef<Effect>(&m_stream.info), out;
    empty->SetMix(0.3f, Defines::ActualParameter);
    // Modulation adds depth times source value to the setting: with Velocity at 1 below, the mix
    // resolves to 0.3 + 0.5 x 1 = 0.8.
    empty->SetMix(0.5f, Defines::Velocity);
    typeless.SetEffect(4, empty, out);
    EXPECT_FALSE(typeless.NeedsToProcess());
    float values[Defines::kNumberOfQuellixSources] = {1.0f};
    values[Defines::Velocity] = 1.0f;
    typeless.Update(values, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(typeless.GetQuellixValue(4, Effect::kMixIndex), 0.8f);
    // Position 3 holds no slot, and asking for its value gives 0 instead of failing.
    EXPECT_EQ(typeless.GetQuellixValue(3, Effect::kMixIndex), 0.0f);
}

TEST_F(EffectChainTest, SetEffectHandsTheOldSlotBackAndIgnoresPositionsPastSix)
{
    EffectChain chain(&m_stream.info);
    EffectChain::EffectRef first = MakeRef<Effect>(&m_stream.info), second = MakeRef<Effect>(&m_stream.info);
    // Raw pointers record which object is which, so the checks compare identity and do not rely on
    // what SetEffect leaves in the references passed to it.
    Effect* firstPtr = first.get();
    Effect* secondPtr = second.get();
    EffectChain::EffectRef out;
    {
        // Both effects exist before the guard starts, and the replaced one stays alive in out, so
        // nothing is created or destroyed while the slots change.
        ScopedRealtimeCheck check("replacing a slot");
        chain.SetEffect(2, first, out);
        EXPECT_FALSE(out);
        EXPECT_FALSE(chain.IsInDefaultState());
        chain.SetEffect(2, second, out);
    }
    EXPECT_EQ(out.get(), firstPtr);
    EXPECT_EQ(chain.GetEffect(2), secondPtr);

    // The out reference starts filled here, so a refused position that still cleared or swapped it
    // would be noticed.
    EffectChain::EffectRef extra = MakeRef<Effect>(&m_stream.info), untouched = MakeRef<Effect>(&m_stream.info);
    Effect* untouchedPtr = untouched.get();
    // Valid positions are 0 to 5; 6 and -1 test one step beyond either end. A refused call leaves
    // both references with the caller.
    chain.SetEffect(6, extra, untouched);
    chain.SetEffect(-1, extra, untouched);
    EXPECT_EQ(untouched.get(), untouchedPtr);
    EXPECT_TRUE(extra);
    for (int position = 0; position < EffectChain::kNumberOfEffectSlots; ++position)
        EXPECT_EQ(chain.GetEffect(position) != nullptr, position == 2);

    // An empty slot empties the position.
    EffectChain::EffectRef none;
    // A null reference is a valid input: the old slot is handed back as usual, and the chain
    // counts as being in its default state again.
    chain.SetEffect(2, none, out);
    EXPECT_EQ(out.get(), secondPtr);
    EXPECT_TRUE(chain.IsInDefaultState());
}

TEST_F(EffectChainTest, TailPanicSongInfoIdentityAndPresetName)
{
    EffectChain chain(&m_stream.info);
    EXPECT_EQ(chain.GetEngineIndex(), -1);
    EXPECT_EQ(chain.GetPadIndex(), -1);
    EXPECT_EQ(chain.GetLayerIndex(), -1);
    // An index of -1 means unset, and the second argument is the pad.
    chain.SetIdentity(0, 3, -1);
    EXPECT_EQ(chain.GetPadIndex(), 3);

    ProbeRef chorus = Install(chain, 0, Effect::kChorus, &m_stream.info);
    ProbeRef flanger = Install(chain, 4, Effect::kFlanger, &m_stream.info);
    // The slots run in series, so their tails add up. At 44100 the chorus gives 661, which is
    // 0.015 x 44100 = 661.5 cut to whole frames, and the flanger 0.01 x 44100 = 441.
    EXPECT_EQ(chain.GetLengthOfTail(), 661 + 441);
    chain.GetEffect(4)->SetActive(false);
    // Switching a slot off takes its tail out of the sum at once, with no update in between.
    EXPECT_EQ(chain.GetLengthOfTail(), 661);
    chain.GetEffect(4)->SetActive(true);

    // Comparing with a snapshot keeps resets made during set-up from passing for the panic's own.
    const int resets = chorus->resets;
    chain.Panic();
    EXPECT_GT(chorus->resets, resets);
    EXPECT_GT(flanger->resets, 0);

    TestStream faster(kFrames, 96000.0f);
    // The new info has to travel from the chain to its slots and on to their nodes, as the pointer
    // checks show. The tails then follow the new rate: 0.015 x 96000 = 1440 and 0.01 x 96000 =
    // 960.
    chain.UpdateSongInfo(&faster.info);
    EXPECT_EQ(chain.GetSongInfo(), &faster.info);
    EXPECT_EQ(chain.GetEffect(0)->GetSongInfo(), &faster.info);
    EXPECT_EQ(chorus->GetSongInfo(), &faster.info);
    EXPECT_EQ(chain.GetLengthOfTail(), 1440 + 960);

    EXPECT_STREQ(chain.GetNameOfCurrentPreset().CString(), "Default");
    EffectChain::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>("Wide"), old;
    auto* namePtr = name.get();
    chain.SetNameOfCurrentPreset(name, old);
    // "Default" was not a string set by a caller, so the first naming has nothing to hand back.
    EXPECT_FALSE(old);
    EXPECT_STREQ(chain.GetNameOfCurrentPreset().CString(), "Wide");
    EffectChain::PresetNameRef next = MakeRef<VFoundation::VFixedString<260>>("Tight");
    {
        ScopedRealtimeCheck check("naming the chain");
        // The new string is built before the guard and the old one comes back in old, so its
        // release is left to the caller, outside the audio thread's work.
        chain.SetNameOfCurrentPreset(next, old);
    }
    EXPECT_EQ(old.get(), namePtr);
    EXPECT_STREQ(chain.GetNameOfCurrentPreset().CString(), "Tight");
}

TEST_F(EffectChainTest, StepGraphsReachEachSlotThroughTheTracksRandomisation)
{
    EffectChain chain(&m_stream.info);
    for (int position = 0; position < EffectChain::kNumberOfEffectSlots; ++position)
        Install(chain, position, Effect::kDelay, &m_stream.info);
    // The slot's own switch is off, so finding it active after the update proves that the step
    // overrode it.
    chain.GetEffect(0)->SetActive(false);
    Track track(1);
    Step& step = *track.GetStep(0);
    step.SetGraphStatus(Step::Fx1Active, 0.5f); // floor(2 x 0.5 + 1) = 2: forced on
    step.SetGraphStatus(Step::Fx2Active, 1.0f); // 3: forced off
    // Install left the mix at 1, so the resolved mix equals the graph value of 0.25.
    step.SetGraphStatus(Step::Fx3Mix, 0.25f);
    step.SetGraphStatus(Step::Fx6OutputLevel, 0.4f);
    // The graph names count from one while the chain counts from zero: Fx6Param6 drives parameter
    // 5 of the slot at position 5.
    step.SetGraphStatus(Step::Fx6Param6, 0.5f);
    track.SetRandomisationAmount(0.0f, Step::Fx6Param6); // down by up to 1 x the draw
    // This second step only stores the random draws, one per graph. Passing the draws in makes the
    // randomised result repeatable, so the expected value below can use the same one.
    Step draws;
    draws.SetGraphStatus(Step::Fx6Param6, 0.25f);
    chain.GetEffect(5)->SetParameter(0.8f, 5, Defines::ActualParameter);
    {
        ScopedRealtimeCheck check("the chain's update");
        chain.Update(kNoModulation, &step, &track, &draws);
    }
    EXPECT_TRUE(chain.GetEffect(0)->IsCurrentlyActive());
    EXPECT_FALSE(chain.GetEffect(1)->IsCurrentlyActive());
    EXPECT_TRUE(chain.GetEffect(2)->IsCurrentlyActive());
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(2, Effect::kMixIndex), 0.25f);
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(5, Effect::kOutputLevelIndex), 0.4f);
    // The expected scale comes from the same converter with the same step, track, graph and draws.
    // The check therefore covers the wiring and the multiplication by the slot's own 0.8, not the
    // converter's formula.
    const float scale =
        Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(&step, &track, Step::Fx6Param6, &draws);
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(5, 5), 0.8f * scale);
    // No graph was set for this slot, so its mix stays at its own 1.
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(4, Effect::kMixIndex), 1.0f);
    // Without a step every slot follows its own settings.
    chain.Update(kNoModulation, nullptr, nullptr, nullptr);
    // The step's overrides last for one update only: slot 0 is off and slot 1 on again, as their
    // own switches say.
    EXPECT_FALSE(chain.GetEffect(0)->IsCurrentlyActive());
    EXPECT_TRUE(chain.GetEffect(1)->IsCurrentlyActive());
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(5, 5), 0.8f);
}

TEST_F(EffectChainTest, TheAudioThreadsCallsOnSixProbeSlotsAllocateNothing)
{
    EffectChain chain(&m_stream.info);
    const int types[EffectChain::kNumberOfEffectSlots] = {Effect::kDelay, Effect::kPhaser, Effect::kMaul,
                                                          Effect::kBloom, Effect::kTinCanVerb, Effect::kNoiseGate};
    for (int position = 0; position < EffectChain::kNumberOfEffectSlots; ++position)
    {
        Install(chain, position, types[position], &m_stream.info, 0.9f, 0.6f);
        chain.GetEffect(position)->SetParameter(0.3f, 0, Defines::Velocity);
        chain.GetEffect(position)->SetInputTrim(0.8f, Defines::ActualParameter);
    }
    // Whatever the guarded part hands over is created up here, and old and oldName take back what
    // it replaces.
    EffectChain::EffectRef spare = MakeRef<Effect>(&m_stream.info), old;
    Effect::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>("Spare"), oldName;
    float values[Defines::kNumberOfQuellixSources] = {1.0f};
    values[Defines::Velocity] = 0.7f;
    Step step;
    Blocks b;
    {
        ScopedRealtimeCheck check("six probe slots on the audio thread");
        for (int block = 0; block < 4; ++block)
        {
            ASSERT_TRUE(chain.NeedsToProcess());
            // Odd blocks pass a step and even blocks pass null, so both ways through the update
            // run under the guard.
            chain.Update(values, block % 2 ? &step : nullptr, nullptr, nullptr);
            chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
        }
        // This reference stays usable to the end of the guarded part because the only slot
        // replaced there is number 5.
        Effect& e = *chain.GetEffect(2);
        e.SetParameter(0.4f, 1, Defines::ActualParameter);
        e.PushParameterValue(0.4f, 1);
        e.PushAllParameterValues();
        e.SetMix(0.9f, Defines::ActualParameter);
        e.SetNameOfCurrentPreset(name, oldName);
        chain.Panic();
        EXPECT_GT(chain.GetLengthOfTail(), 0);
        EXPECT_TRUE(chain.DoAnyEffectsParameterHaveModulationFromSource(Defines::Velocity));
        chain.RemoveAllModulation(Defines::Velocity);
        // The removed slot is kept in old until the test ends, so its destruction falls outside
        // the guard.
        chain.SetEffect(5, spare, old);
        chain.Update(values, nullptr, nullptr, nullptr);
        chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
    }
    EXPECT_FALSE(chain.DoAnyEffectsParameterHaveModulationFromSource(Defines::Velocity));
    EXPECT_TRUE(old);
}

// The editor reads and saves the chain while the audio thread runs it: a
// save that wrote what the block reads would race (the thread sanitizer).
TEST_F(EffectChainTest, TheEditorReadsAndSavesARunningChainFromAnotherThread)
{
    EffectChain chain(&m_stream.info);
    for (int position = 0; position < EffectChain::kNumberOfEffectSlots; ++position)
        Install(chain, position, Effect::kFlanger, &m_stream.info, 1.0f, 0.5f);
    // The slots are installed before the thread starts and are not replaced while it runs, so the
    // effect pointers both threads fetch stay valid. Only values inside the slots and the chain
    // change.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Blocks b;
        float values[Defines::kNumberOfQuellixSources] = {1.0f};
        for (int block = 0; block < 2000; ++block)
        {
            // The source cycles through 0 to 0.9, so the modulated parameter keeps changing while
            // the other thread reads it.
            values[Defines::Random] = static_cast<float>(block % 10) * 0.1f;
            Effect& e = *chain.GetEffect(block % EffectChain::kNumberOfEffectSlots);
            // The edits that messages bring.
            e.SetParameter(0.5f, 1, Defines::Random);
            e.SetMix(0.4f, Defines::ActualParameter);
            // Every seventh block switches its slot off. As 7 and 6 share no factor, the slot
            // affected moves along: block 0 hits slot 0, block 7 slot 1, block 14 slot 2.
            e.SetActive(block % 7 != 0);
            chain.SetChainMix(block % 3 ? 1.0f : 0.5f);
            chain.Update(values, nullptr, nullptr, nullptr);
            chain.Process(b.in, b.out, b.scratch, kFrames, &m_stream.info);
        }
        done = true;
    });
    double seen = 0.0;
    while (!done)
    {
        // A fresh node per pass, so a save writes into storage that only this thread uses and
        // merely reads the chain.
        VFoundation::SerializationNode saved(VFoundation::SString("EffectChain"), VFoundation::SString("Chain"), 1);
        chain.Serialize(saved, VFoundation::ISerializable::kSerializeStore);
        for (int position = 0; position < EffectChain::kNumberOfEffectSlots; ++position)
        {
            const Effect& e = *chain.GetEffect(position);
            // Adding the values up puts every read to use; the total itself has no meaning.
            seen += chain.GetQuellixValue(position, 1) + e.GetCurrentMix() + e.GetParameter(1, Defines::Random) +
                    static_cast<double>(e.GetParameterModulationBitField(1)) + (e.IsActive() ? 1 : 0) +
                    (e.IsCurrentlyActive() ? 1 : 0) + chain.GetChainMix();
        }
    }
    // The thread works on this function's locals by reference, so it has to finish before they go
    // out of scope.
    audio.join();
    // This also holds if the audio thread finishes before the first pass, when the sum is still 0.
    EXPECT_GE(seen, 0.0);
}

TEST_F(EffectChainTest, OwnersCallsCopySwapMoveResetAndClear)
{
    // Built directly with a song info: the class factories give nothing.
    EXPECT_FALSE(Effect::New());
    EXPECT_FALSE(EffectChain::New());
    EXPECT_STREQ(Effect::TheClass()->Name(), "Effect");
    EXPECT_EQ(Effect::TheClass()->Parent(), SelfSerializableObject::TheClass());
    EXPECT_EQ(EffectChain::TheClass()->Parent(), SelfSerializableObject::TheClass());
    EffectChain a(&m_stream.info), b(&m_stream.info);
    EXPECT_TRUE(a.IsKindOfClass(SelfSerializableObject::TheClass()));
    EXPECT_TRUE(MakeRef<Effect>(&m_stream.info)->IsKindOfClass(SelfSerializableObject::TheClass()));
    Install(a, 1, Effect::kDelay, &m_stream.info);
    a.GetEffect(1)->SetParameter(0.6f, 0, Defines::ActualParameter);
    a.GetEffect(1)->SetParameter(0.2f, 0, Defines::Slot3);
    a.SetChainMix(0.7f);
    EXPECT_TRUE(a.DoAnyEffectsParameterHaveModulationFromSource(Defines::Slot3));

    b.CopyFrom(a, true);
    ASSERT_NE(b.GetEffect(1), nullptr);
    // The copy owns an effect of its own, so later moves and resets on the source do not reach it.
    EXPECT_NE(b.GetEffect(1), a.GetEffect(1));
    EXPECT_EQ(b.GetEffect(1)->GetEffectType(), Effect::kDelay);
    EXPECT_EQ(b.GetEffect(1)->GetParameter(0, Defines::ActualParameter), 0.6f);
    EXPECT_EQ(b.GetChainMix(), 0.7f);
    // A copy across types builds the type's own nodes and runs.
    EXPECT_TRUE(b.NeedsToProcess() && b.GetEffect(1)->GetNode(0));

    int layout[EffectChain::kNumberOfEffectSlots];
    // Entry i holds the old position of the slot that ends up at i. Moving 1 to 4 slides old
    // positions 2, 3 and 4 down by one, giving 0, 2, 3, 4, 1, 5.
    EffectChain::GetLayoutWhenEffectIsMoved(1, 4, layout);
    EXPECT_EQ(std::vector<int>(layout, layout + 6), (std::vector<int>{0, 2, 3, 4, 1, 5}));
    Effect* moved = a.GetEffect(1);
    a.MoveEffect(1, 4, layout);
    // The move shifts the same object instead of copying it. Position 1 takes what was at position
    // 2, which was empty, so it reads null.
    EXPECT_EQ(a.GetEffect(4), moved);
    EXPECT_EQ(a.GetEffect(1), nullptr);
    // This layout is computed but not applied, so the slot is still at position 4 for the swap
    // below.
    EffectChain::GetLayoutWhenEffectIsMoved(4, 0, layout);
    EXPECT_EQ(std::vector<int>(layout, layout + 6), (std::vector<int>{4, 0, 1, 2, 3, 5}));

    EffectChain c(&m_stream.info);
    // The swap exchanges the whole contents: the slot object arrives here unchanged, and the other
    // chain receives this one's untouched default state.
    c.SwapWith(a, false);
    EXPECT_EQ(c.GetEffect(4), moved);
    EXPECT_TRUE(a.IsInDefaultState());
    c.Update(kNoModulation, nullptr, nullptr, nullptr); // the swapped-in slots are seen

    c.ResetState(false);
    EXPECT_EQ(c.GetChainMix(), 1.0f);
    // A reset keeps the slot object in place and sets its type to none; clearing the chain
    // afterwards is what removes the slot and restores the default state.
    EXPECT_EQ(c.GetEffect(4)->GetEffectType(), Effect::kNoEffect);
    EXPECT_FALSE(c.NeedsToProcess());
    c.ClearEffectChain();
    EXPECT_TRUE(c.IsInDefaultState());

    // The values-only copy of the undo records.
    auto record = MakeRef<Effect>(&m_stream.info);
    // Type, settings and modulation depths come across but no node does, so the record can restore
    // values but has nothing to run. The 0.2 read back has passed through two copies, from the
    // first chain to the second and then to here.
    record->CopyFromNoNodes(*b.GetEffect(1));
    EXPECT_EQ(record->GetEffectType(), Effect::kDelay);
    EXPECT_EQ(record->GetParameter(0, Defines::Slot3), 0.2f);
    EXPECT_FALSE(record->GetNode(0));
}
