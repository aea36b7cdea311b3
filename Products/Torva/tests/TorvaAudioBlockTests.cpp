// The audio block through the test host: the block kinds, the sub-block
// cuts, time info and transport, in-place hosts, the global modulation
// sources, the aux buses and master, the export's saved state, the
// floating-point guard, and no allocation or lock over many varied blocks.
#include "SamplerTestSupport.h"
#include "TorvaAudioBlockFixture.h"

#include "FloatingPointRounding.h"
#include "MasterChannel.h"
#include "SimpleStepSequencer.h"
#include "SongInfo.h"
#include "SongSequencer.h"
#include "VoiceManager.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <xmmintrin.h>

namespace {

using namespace TorvaTest;
using Cuts = std::vector<std::pair<unsigned, unsigned>>;

// Runs the instrument one block at a time through the test host and compares what came out with
// worked-out numbers. A test sets the host's time, inputs, events or the model, calls Block, then
// reads the outputs, the probe's sub-block calls, the recorded messages and the notices to the
// editor. Host time and flags stay as set until a test changes them, so successive blocks build on
// each other. TakeSubBlocks empties the probe, so a test that also reads the calls directly must
// do that first. Realtime checks enclose just the calls under test, because the surrounding test
// code allocates.
class AudioBlock : public BlockTest
{
};

// --- block kinds

TEST_F(AudioBlock, ABypassedBlockCopiesTheFirstInputPairAndTouchesNothingElse)
{
    // The two sides differ in value and sign, so swapped or doubled channels would show.
    for (int i = 0; i < 64; ++i)
    {
        m_host.Input(0)[i] = 0.25f;
        m_host.Input(1)[i] = -0.5f;
    }
    // 9 marks samples that nobody wrote: a channel that still reads 9 afterwards was left alone,
    // while a cleared one reads 0.
    m_host.FillOutputs(9.0f);
    m_host.Dispatch(effSetBypass, 0, 1);
    ASSERT_TRUE(m_torva->GetMessagePort()->PostMessageToSynth(MT::e_setTempo, {-1}, {100.0}));
    {
        ScopedRealtimeCheck check("a bypassed block");
        Block(64);
    }
    EXPECT_EQ(m_host.Output(0)[63], 0.25f);
    EXPECT_EQ(m_host.Output(1)[0], -0.5f);
    EXPECT_EQ(m_host.Output(2)[0], 9.0f) << "the other outputs are not written";
    EXPECT_EQ(m_torva->handled.Count(), 0);
    EXPECT_TRUE(TakeSubBlocks().empty());
    // The export renders while bypassed, holding the audio side off as it does.
    float* outputs[Torva::kNumOutputs];
    for (int c = 0; c < Torva::kNumOutputs; ++c) outputs[c] = m_host.Output(c);
    // The flag that silences a block coming from the host does not stop a direct call to Process:
    // the 64 frames still run as two sub-blocks of 32, and the queued tempo is handled here.
    m_torva->SetSynthThreadLocked(true);
    m_torva->Process(nullptr, outputs, 64, false);
    m_torva->SetSynthThreadLocked(false);
    EXPECT_EQ(TakeSubBlocks().size(), 2u);
    EXPECT_EQ(m_host.Output(2)[0], 0.0f);
    EXPECT_EQ(m_torva->handled.CountOf(MT::e_setTempo), 1) << "the edit waited for a block that runs";
    m_host.Dispatch(effSetBypass, 0, 0);
    Block(64);
    EXPECT_EQ(TakeSubBlocks().size(), 2u);
    {
        ScopedRealtimeCheck check("the older entry");
        m_host.Process(64);
    }
    EXPECT_EQ(TakeSubBlocks().size(), 2u) << "the older entry runs the same block";
}

TEST_F(AudioBlock, ASilencedBlockIsQuietLeavesTheModelAndTheHostsChangesAndStillFeedsMeters)
{
    enum class Hold
    {
        kSynthLock,
        kLockedFlag
    };
    // Both ways of holding the audio side must give the same result: input meters move, while the
    // queue, MIDI, host parameters and song position stand until the hold ends.
    for (Hold hold : {Hold::kSynthLock, Hold::kLockedFlag})
    {
        SCOPED_TRACE(hold == Hold::kSynthLock ? "synth lock held" : "synth-thread-locked flag");
        m_torva->handled.Clear();
        int channel = 0;
        // Reading the controller details uses them up, so this call empties them and the -1
        // expected further down can only mean that the silenced block handled no controller.
        m_torva->GetLastMIDICCDetails(channel);
        m_torva->ClearAllMeters();
        // One negative sample on the right side is enough to show that the meter keeps the peak as
        // a magnitude: -0.75 reads as 0.75.
        for (int i = 0; i < 64; ++i) m_host.Input(1)[i] = i == 7 ? -0.75f : 0.0f;
        if (hold == Hold::kSynthLock)
            ASSERT_TRUE(m_torva->TryLockSynth());
        else
            m_torva->SetSynthThreadLocked(true);
        ASSERT_TRUE(m_torva->GetMessagePort()->PostMessageToSynth(MT::e_setTempo, {-1}, {100.0}));
        SendMidi({{3, 0xB0, 7, 64}});
        // Each pass uses its own value. With the same one twice, the binding map would already
        // hold it from the first pass and the later comparison would prove nothing.
        const float value = hold == Hold::kSynthLock ? 0.5f : 0.625f;
        m_host.Effect()->setParameter(m_host.Effect(), 5, value);
        m_host.FillOutputs(9.0f);
        const double position = m_torva->GetTimeInfo()->GetSongPosition();
        {
            ScopedRealtimeCheck check("a silenced block");
            Block(64);
        }
        EXPECT_TRUE(m_host.OutputsAreSilent(64, 64));
        EXPECT_EQ(m_torva->handled.Count(), 0) << "the to-synth queue waits";
        EXPECT_EQ(m_torva->GetStoredMIDIEventCount(), 1) << "the MIDI waits";
        EXPECT_TRUE(TakeSubBlocks().empty()) << "no model is run";
        EXPECT_EQ(m_torva->GetTimeInfo()->GetSongPosition(), position);
        // The host's parameter change waits as well: the thread that holds
        // the audio side may be using the bindings.
        EXPECT_TRUE(m_torva->IsHostParameterChanged(5));
        EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), -1);
        float left = 0.0f, right = 0.0f;
        m_torva->GetMasterInputLevels(left, right);
        EXPECT_EQ(right, 0.75f) << "the input meters move";

        if (hold == Hold::kSynthLock)
            m_torva->UnlockSynth();
        else
            m_torva->SetSynthThreadLocked(false);
        Block(64);
        EXPECT_EQ(m_torva->handled.CountOf(MT::e_setTempo), 1);
        EXPECT_FALSE(m_torva->IsHostParameterChanged(5)) << "the host's change reached the bindings";
        EXPECT_EQ(m_torva->GetBindingMap()->GetVSTParameter(5), value);
        // A host parameter change reports itself here too, as its index on channel 20. Reading 7
        // on channel 0 therefore shows that the stored MIDI ran after the change to parameter 5;
        // the other order would leave 5.
        EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), 7) << "the stored controller acts now, after it";
        EXPECT_EQ(channel, 0);
        EXPECT_EQ(m_torva->GetStoredMIDIEventCount(), 0);
        // The event at 3 ends the first sub-block, a full 32 samples run to 35, and the remaining
        // 29 fill the block.
        EXPECT_EQ(TakeSubBlocks(), (Cuts{{0, 3}, {3, 35}, {35, 64}}));
    }
}

// The changed flags are kept as words of 64: parameters in both words are
// taken in one block, lowest first, and each one once.
TEST_F(AudioBlock, HostParameterChangesInBothWordsAreTakenInOneBlockLowestFirst)
{
    AEffect* effect = m_host.Effect();
    // The four indices are the first and last of each word: 0 and 63 in the first, 64 and 127 in
    // the second. They are set out of order, so taking them in the order of arrival would leave 63
    // as the last one.
    const std::vector<std::pair<int, float>> changes = {{127, 0.5f}, {0, 0.25f}, {64, 0.75f}, {63, 0.125f}};
    for (const auto& [index, value] : changes) effect->setParameter(effect, index, value);
    for (const auto& [index, value] : changes) EXPECT_TRUE(m_torva->IsHostParameterChanged(index)) << index;
    EXPECT_FALSE(m_torva->IsHostParameterChanged(65));
    int channel = 0;
    // Uses up any earlier controller details, so that what is read after the block comes from
    // these changes.
    m_torva->GetLastMIDICCDetails(channel);
    {
        ScopedRealtimeCheck check("host parameters taken");
        Block(64);
    }
    for (const auto& [index, value] : changes)
    {
        EXPECT_FALSE(m_torva->IsHostParameterChanged(index)) << index;
        EXPECT_EQ(m_torva->GetBindingMap()->GetVSTParameter(static_cast<unsigned>(index)), value) << index;
    }
    EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), 127) << "the highest is taken last";
    EXPECT_EQ(channel, 20);
    Block(64);
    EXPECT_EQ(m_torva->GetLastMIDICCDetails(channel), -1) << "and none again";
}

// --- sub-block cuts

TEST_F(AudioBlock, SubBlocksAreAtMost32SamplesAndEndAtEachQueuedEvent)
{
    struct Case
    {
        const char* name;
        int32_t frames;
        std::vector<std::array<int, 4>> midi;
        Cuts cuts;
    };
    // The longest block, 4096 frames, divides into 128 full sub-blocks with no remainder.
    Cuts whole;
    for (unsigned s = 0; s < 4096; s += 32) whole.emplace_back(s, s + 32);
    // After an event the count of 32 starts again from the event and not from a fixed grid: a cut
    // at 10 is followed by one at 42. Events at the same sample make a single cut, and an event
    // queued later with an earlier offset still cuts first, as 5 does before 10. Zero frames give
    // no sub-block at all.
    const Case cases[] = {
        {"100 frames", 100, {}, {{0, 32}, {32, 64}, {64, 96}, {96, 100}}},
        {"0 frames", 0, {}, {}},
        {"1 frame", 1, {}, {{0, 1}}},
        {"4096 frames", 4096, {}, whole},
        {"an event at 10", 64, {{10, 0xB0, 7, 1}}, {{0, 10}, {10, 42}, {42, 64}}},
        {"two at 10, one at 5", 64, {{10, 0xB0, 7, 1}, {10, 0xE0, 0, 64}, {5, 0xB0, 8, 1}},
         {{0, 5}, {5, 10}, {10, 42}, {42, 64}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_host.ClearEvents();
        for (const auto& e : c.midi)
            m_host.AddMidiEvent(e[0], static_cast<unsigned char>(e[1]), static_cast<unsigned char>(e[2]),
                                static_cast<unsigned char>(e[3]));
        m_host.SendEvents();
        {
            ScopedRealtimeCheck check("a block");
            Block(c.frames);
        }
        EXPECT_EQ(TakeSubBlocks(), c.cuts);
        // Nothing queued for the block may be left over, or it would cut the next case's block as
        // well.
        EXPECT_EQ(m_torva->GetAutomationManager().GetCount(), 0);
    }
}

TEST_F(AudioBlock, APreRollEndingInsideTheBlockStartsTheTransportAtZeroOnItsLastSample)
{
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    time.SetPrerolling(true);
    // The count-in ends at sample 40, so the block splits at 32 by length and at 40 by the
    // count-in, and the last 24 samples belong to the running transport.
    time.SetPrerollSamplesRemaining(40);
    time.SetSongPosition(-1.0);
    m_torva->GetSampler()->SetRecordSource(Sampler::kRecordSourceExternal);
    m_torva->GetSampler()->ArmRecord();
    Block(64);
    // Read before TakeSubBlocks below, which clears these calls. Fields a and b are the
    // sub-block's start and end, and c is the song position at which it plays.
    auto& calls = m_probe.SubBlocks();
    ASSERT_EQ(calls.Kept(), 3);
    EXPECT_EQ(calls.At(2).c, 0.0) << "the transport starts at 0 on sample 40";
    EXPECT_LT(calls.At(1).c, 0.0);
    EXPECT_EQ(TakeSubBlocks(), (Cuts{{0, 32}, {32, 40}, {40, 64}}));
    EXPECT_TRUE(time.IsPlaying());
    EXPECT_FALSE(time.IsPrerolling());
    EXPECT_EQ(time.GetPrerollSamplesRemaining(), -1);
    // At 120 BPM and 44100 Hz a quarter note lasts 22050 samples, so 24 samples move the position
    // by 24 / 22050, about 0.00109.
    EXPECT_NEAR(time.GetSongPosition(), 24.0 / 22050.0, 1e-9) << "the block's last 24 samples, not all 64";
    EXPECT_EQ(m_torva->GetSampler()->GetRecorded(), 24u) << "the sampler waits for the count-in";
}

TEST_F(AudioBlock, ACycleEndInsideASubBlockEndsItThereAndTheNextStartsAtTheCycleStart)
{
    HostTime().flags |= kVstTransportPlaying | kVstTransportCycleActive | kVstCyclePosValid;
    HostTime().cycleStartPos = 1.0;
    HostTime().cycleEndPos = 5.0;
    // The end falls between two samples. The cut goes to the whole sample before it, 10, and the
    // following sub-block starts at exactly 1.0, without carrying over the half sample; 32 samples
    // later it ends at 42.
    HostTime().ppqPos = 5.0 - 10.5 / 22050.0; // 10.5 samples before the cycle end at 120 BPM
    Block(64);
    auto& calls = m_probe.SubBlocks();
    ASSERT_GE(calls.Kept(), 3);
    EXPECT_EQ(calls.At(0).a, 0.0);
    EXPECT_EQ(calls.At(0).b, 10.0);
    EXPECT_EQ(calls.At(1).a, 10.0);
    EXPECT_EQ(calls.At(1).c, 1.0) << "the wrapped sub-block plays from the cycle start";
    EXPECT_EQ(calls.At(1).b, 42.0);
}

// --- time info and transport

TEST_F(AudioBlock, TheHostTempoCountsOnlyInRangeWithItsFlagAndIsAnnouncedOncePerChange)
{
    struct Case
    {
        double tempo;
        bool valid;
        double expected;
        int notices;
    };
    // The rows depend on their order, since a refused tempo is expected to leave the previous one
    // standing. 20 is accepted while 19.99 and 999 are refused, and a change of 0.0000005 is taken
    // over but is too small to be announced.
    const Case cases[] = {
        {140.0, true, 140.0, 1},       {140.0, true, 140.0, 0},  {140.0000005, true, 140.0000005, 0},
        {19.99, true, 140.0000005, 0}, {999.0, true, 140.0000005, 0}, {998.9, true, 998.9, 1},
        {20.0, true, 20.0, 1},         {150.0, false, 20.0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tempo);
        HostTime().tempo = c.tempo;
        // Sets or clears just the tempo flag; the last row offers 150, which is in range, and
        // still keeps 20 because the flag is off.
        HostTime().flags = c.valid ? (HostTime().flags | kVstTempoValid) : (HostTime().flags & ~kVstTempoValid);
        Block(32);
        EXPECT_DOUBLE_EQ(m_torva->GetTimeInfo()->GetTempo(), c.expected);
        const MessageRecord& notices = TakeNotices();
        // Must stop the test on a mismatch, because Find returns null when no such notice was
        // recorded and its result is read right below.
        ASSERT_EQ(notices.CountOf(MT::e_updateSetTempo), c.notices);
        if (c.notices)
        {
            EXPECT_FLOAT_EQ(static_cast<float>(notices.Find(MT::e_updateSetTempo)->value[0]), c.tempo);
        }
    }
}

TEST_F(AudioBlock, ThePositionFollowsTheHostOnlyWhereItShould)
{
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    // Stopped on both sides: the host's position is taken.
    HostTime().ppqPos = 8.0;
    // A block of 0 frames takes over the host's time without advancing, which is what allows exact
    // comparisons of the position here.
    Block(0);
    EXPECT_EQ(time.GetSongPosition(), 8.0);
    // Playing by its own request while the host stands: it runs on its own.
    time.SetStartRequested(true);
    // 441 samples are 441 / 22050 = 0.02 quarter notes at 120 BPM, so two such blocks lead from
    // 8.0 to 8.04.
    Block(441);
    EXPECT_TRUE(time.IsPlaying());
    EXPECT_NEAR(time.GetSongPosition(), 8.02, 1e-9);
    Block(441);
    EXPECT_NEAR(time.GetSongPosition(), 8.04, 1e-9) << "the host's stopped position is not taken";
    // A playing host sets it every block.
    HostTime().flags |= kVstTransportPlaying;
    HostTime().ppqPos = 3.0;
    Block(0);
    EXPECT_EQ(time.GetSongPosition(), 3.0);
    EXPECT_TRUE(m_torva->IsSlavedToHost());
    // Without a valid position the host's value is ignored.
    HostTime().flags &= ~kVstPpqPosValid;
    HostTime().ppqPos = 50.0;
    Block(0);
    EXPECT_EQ(time.GetSongPosition(), 3.0);
    EXPECT_FALSE(m_torva->IsSlavedToHost());
    // Pre-rolling and stopped: the count-in position stays.
    HostTime().flags = kVstTempoValid | kVstPpqPosValid;
    HostTime().ppqPos = 12.0;
    Block(0);
    EXPECT_FALSE(time.IsPlaying()) << "the host stopped";
    time.SetPrerolling(true);
    time.SetPrerollSamplesRemaining(100000);
    // The host still reports 12 with a valid position. That this value survives the next block
    // shows that a pre-roll keeps the host's position out.
    time.SetSongPosition(-4.0);
    Block(0);
    EXPECT_EQ(time.GetSongPosition(), -4.0);
}

TEST_F(AudioBlock, TheBarStartMovesBackByWholeBarsAndCountsTheSamplesToTheNextBar)
{
    struct Case
    {
        int32_t flags;
        double ppq, barStart;
        uint32_t numerator;
        double expectedBar;
        int32_t samplesToNext;
    };
    // With a quarter note of 22050 samples, the first row moves 8 back to 4, and the next bar at 8
    // is 3 quarter notes away, 66150 samples. In the second row 13 steps over 9 and 5 to 1: a bar
    // start that is moved ends before the position, not on it. In the third the floor of 6.5 is 6,
    // and with 3 beats the next bar at 9 is 2.5 quarter notes off, 55125 samples.
    const Case cases[] = {
        {kVstBarsValid, 5.0, 8.0, 4, 4.0, 66150},  // a bar start ahead of the position moves back
        {kVstBarsValid, 5.0, 13.0, 4, 1.0, 0},     // by as many bars as it takes
        {0, 6.5, 0.0, 3, 6.0, 55125},               // no bars: the position's floor
        {kVstBarsValid, 7.0, 4.0, 3, 4.0, 0},      // behind: kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ppq);
        HostTime().flags = kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid | c.flags;
        HostTime().ppqPos = c.ppq;
        HostTime().barStartPos = c.barStart;
        HostTime().timeSigNumerator = static_cast<int32_t>(c.numerator);
        Block(0);
        EXPECT_DOUBLE_EQ(m_torva->GetTimeInfo()->GetBarStart(), c.expectedBar);
        // A count of 0 in a row means that the distance to the next bar is not compared there.
        if (c.samplesToNext)
        {
            EXPECT_EQ(m_torva->GetTimeInfo()->GetSamplesToNextBar(), c.samplesToNext);
        }
    }
}

TEST_F(AudioBlock, AJumpOfThePositionIsSeenByTheSequencersAtTheBlockStart)
{
    // The song sequencer tells its editor when the position jumped.
    HostTime().flags |= kVstTransportPlaying;
    HostTime().ppqPos = 0.0;
    Block(64);
    // The host's position stays at 0 for this block, which may itself count as a jump; TakeNotices
    // then discards whatever was posted so far.
    Block(64); // running
    TakeNotices();
    // 64 samples at two quarter notes a second, about 0.0029, is exactly where the previous block
    // left off, so it must not count as a jump. The move to 16 further down must, once.
    HostTime().ppqPos = 64.0 * 2.0 / 44100.0; // where the host would be next
    Block(64);
    EXPECT_EQ(TakeNotices().CountOf(MT::e_songStateChanged), 0);
    HostTime().ppqPos = 16.0;
    Block(64);
    EXPECT_EQ(TakeNotices().CountOf(MT::e_songStateChanged), 1);
    EXPECT_NEAR(m_torva->GetTimeInfo()->GetExpectedNextPosition(), 16.0 + 64.0 * 2.0 / 44100.0, 1e-12);
}

namespace {

// A slot whose value is `value` x `gain`.
VFoundation::VObjectRef<Modulator> ConstantSlot(float value, float gain)
{
    auto slot = Modulator::AllocateModulator(Modulator::kConstant);
    slot->SetParameter(Modulator::kConstModConstant, 0, value);
    slot->SetParameter(Modulator::kConstModGain, 0, gain);
    return slot;
}

} // namespace

TEST_F(AudioBlock, HostStartAndStopEdgesDriveTheTransportAndAStartWhilePlayingRestarts)
{
    // Each transport start restarts the envelope's 5.5-second attack, whose
    // value then tells the samples since; the sequencer of four quarter-note
    // steps stands where the start position says and runs with the transport.
    auto envelope = Modulator::AllocateModulator(Modulator::kADEnvelope);
    envelope->SetParameter(Modulator::kADAttack, 0, 1.0f);
    auto sequencer = Modulator::AllocateModulator(Modulator::kMiniSequencer);
    sequencer->SetParameter(Modulator::kSequencerRate, 0, 0.61f);
    sequencer->SetParameter(Modulator::kSequencerNumberOfSteps, 0, 0.2f);
    m_torva->SetModulator(3, envelope);
    m_torva->SetModulator(4, sequencer);
    // Turns the attack's value back into samples: 5.5 seconds are 242550 samples, so 64 samples
    // after a start the envelope stands near 0.000264. The modulator set at index 3 is read as
    // Slot4, because the names count from one.
    auto samplesSinceStart = [&] { return m_torva->GetModulationValue(Defines::Slot4) * 5.5f * 44100.0f; };
    // Just engines 1 and 4 have pattern power, so two notices are expected, in ascending order of
    // engine.
    for (int e = 0; e < 8; ++e) State(e).SetPatternPower(e == 1 || e == 4);
    // Both steps are moved away from 0 beforehand; otherwise the resets checked later would pass
    // without anything having happened.
    State(4).SetCurrentStep(5);
    State(4).SetCurrentStep(3, 12);

    HostTime().flags |= kVstTransportPlaying;
    HostTime().ppqPos = 2.0;
    Block(64);
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsPlaying());
    ASSERT_EQ(m_torva->patternNotices.size(), 2u);
    EXPECT_TRUE(m_torva->patternNotices[0].started);
    EXPECT_EQ(m_torva->patternNotices[0].engine, 1u);
    EXPECT_EQ(m_torva->patternNotices[1].engine, 4u);
    EXPECT_EQ(State(4).GetCurrentStep(), 0);
    EXPECT_TRUE(State(4).IsGateEnabled());
    EXPECT_NEAR(samplesSinceStart(), 64.0f, 0.5f);
    // Four steps of a quarter note each, started at position 2.0, stand on the third step, index
    // 2.
    EXPECT_EQ(sequencer->GetVisualization(), 2) << "started at quarter note 2";
    // Source 28 reads 1 while the transport plays and falls back to 0 after the stop.
    EXPECT_EQ(m_torva->GetModulationValue(28), 1.0f);
    // This is a reference to the shared recorder, not a copy. The next TakeNotices clears and
    // refills it, so the checks on the start must be finished before the stop is read.
    const MessageRecord& started = TakeNotices();
    ASSERT_NE(started.Find(MT::e_updatePlayButtonState), nullptr);
    EXPECT_EQ(started.Find(MT::e_updatePlayButtonState)->value[0], 1.0);
    EXPECT_EQ(started.CountOf(MT::e_songStartNewRetroRecord), 1) << "the song sequencer saw the start";

    // Playing on: nothing starts again until the host starts again.
    Block(64);
    EXPECT_NEAR(samplesSinceStart(), 128.0f, 0.5f);
    HostTime().flags &= ~kVstTransportPlaying;
    // Clearing keeps the reserved capacity, which the recorder needs: it drops notices once the
    // size reaches the capacity.
    m_torva->patternNotices.clear();
    State(4).SetCurrentStep(7);
    Block(64);
    EXPECT_FALSE(m_torva->GetTimeInfo()->IsPlaying());
    ASSERT_EQ(m_torva->patternNotices.size(), 2u) << "one stop notice per gated engine";
    EXPECT_FALSE(m_torva->patternNotices[0].started);
    for (int e : {1, 4})
    {
        EXPECT_FALSE(State(e).IsGateEnabled());
        EXPECT_EQ(State(e).GetLastNumberOf16ths(), -1);
    }
    EXPECT_EQ(State(4).GetCurrentStep(), 0);
    EXPECT_EQ(State(4).GetCurrentStep(12), 0);
    EXPECT_EQ(m_torva->handled.CountOf(MT::e_samplerSetNotArmed), 1) << "the sampler disarms";
    const MessageRecord& stopped = TakeNotices();
    EXPECT_EQ(stopped.CountOf(MT::e_updatePlayButtonState), 1);
    EXPECT_EQ(stopped.CountOf(MT::e_updateRecordButtonState), 1);
    EXPECT_FALSE(sequencer->GetSequencer()->IsRunning());
    EXPECT_EQ(m_torva->GetModulationValue(28), 0.0f);

    // Playing by request, then the host starts: the start steps run again.
    m_torva->GetTransportTimeInfo().SetStartRequested(true);
    Block(64);
    EXPECT_NEAR(samplesSinceStart(), 64.0f, 0.5f);
    EXPECT_TRUE(sequencer->GetSequencer()->IsRunning());
    HostTime().flags |= kVstTransportPlaying;
    // The transport is already running from the request, yet the host's start edge restarts it.
    // The envelope therefore shows 64 samples again, where simply playing on would show 128.
    Block(64);
    EXPECT_NEAR(samplesSinceStart(), 64.0f, 0.5f) << "the host's start starts again";
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsPlaying());
}

TEST_F(AudioBlock, StartRequestsToggleAndThePlaybackChangeIsHandedOnOnce)
{
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    // Without host time the transport depends on the instrument's own requests alone.
    m_host.SetTimeInfoAvailable(false);
    time.SetStartRequested(true);
    Block(64);
    EXPECT_TRUE(time.IsPlaying());
    time.SetStartRequested(true);
    Block(64);
    EXPECT_FALSE(time.IsPlaying()) << "a request while playing stops";
    EXPECT_FALSE(time.IsStartRequested());
    // Two blocks follow a single request, so one recorded entry shows that the first block used it
    // up.
    m_torva->SetPlaybackChangeRequest(true);
    Block(64);
    Block(64);
    EXPECT_EQ(m_torva->playbackChanges, std::vector<bool>{true});
}

TEST_F(AudioBlock, WithNoHostTimeThePositionRunsAtTheOwnTempoAndStartsFromZero)
{
    m_host.SetTimeInfoAvailable(false);
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    time.SetSongPosition(6.0);
    Block(441);
    EXPECT_EQ(time.GetTempo(), 120.0);
    EXPECT_NEAR(time.GetSongPosition(), 6.02, 1e-9) << "the position advances by itself, stopped too";
    EXPECT_FALSE(m_torva->IsSlavedToHost());
    time.SetStartRequested(true);
    Block(441);
    EXPECT_TRUE(time.IsPlaying());
    EXPECT_NEAR(time.GetSongPosition(), 0.02, 1e-9) << "a start without a host position plays from 0";
    // A song in charge keeps its position.
    time.SetStartRequested(true);
    Block(0);
    m_torva->GetSongEditorDelegate()->SetActive(true);
    time.SetSongPosition(9.0);
    time.SetStartRequested(true);
    Block(0);
    EXPECT_TRUE(time.IsPlaying());
    // Compare with the start above, which went back to 0. With the song active the position set
    // before the request stands, and the 0-frame block adds nothing to it.
    EXPECT_EQ(time.GetSongPosition(), 9.0);
}

// --- inputs and the sampler

TEST_F(AudioBlock, AnInPlaceHostStillDeliversItsInputToTheSamplerAndTheMeters)
{
    // The host's inputs and outputs now share memory, so clearing the outputs would wipe the input
    // unless the block copied it first. The second sub-block is the critical one, since it reads
    // after the first has been rendered.
    m_host.SetInPlace(true);
    for (int i = 0; i < 64; ++i)
    {
        m_host.Input(0)[i] = 0.5f;
        m_host.Input(1)[i] = -0.25f;
    }
    m_torva->ClearAllMeters();
    Sampler* sampler = m_torva->GetSampler();
    sampler->SetRecordSource(Sampler::kRecordSourceExternal);
    sampler->ArmRecord();
    TakeCollector collector(m_torva->GetMemoryManager());
    Torva::Port* port = m_torva->GetMessagePort();
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &collector, port->EditorHandlers());
    Block(64);
    port->FlushEditorMessagesToSpecificHandler(&collector);
    // The collector lives on this test's stack, so it has to leave the handler list before the
    // test ends, or the port would keep a pointer to a dead object.
    std::erase(*port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()),
               static_cast<VMessaging::IMessageHandler*>(&collector));
    ASSERT_EQ(collector.takes.size(), 1u);
    // Both sub-blocks read the copy of the inputs.
    EXPECT_EQ(collector.takes[0].left, std::vector<float>(64, 0.5f));
    EXPECT_EQ(collector.takes[0].right, std::vector<float>(64, -0.25f));
    float left = 0.0f, right = 0.0f;
    m_torva->GetMasterInputLevels(left, right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 0.25f);
    // The shared buffers held the input before the block, so silence here also shows that none of
    // it passes through to the output.
    EXPECT_TRUE(m_host.OutputsAreSilent(64, 64)) << "the outputs are the instrument's";
}

// A host may hand another table of outputs with any block: the block clears
// what the table it was given points at, in full, and leaves alone what only
// an earlier table did. Tables alike from block to block are taken once;
// one entry changed, a null table and the same table after it, a table laid
// end to end after one whose outputs share cache sets, each must be taken
// again.
TEST_F(AudioBlock, EachBlockClearsTheOutputsOfTheTableItIsGivenAndNoOthers)
{
    std::vector<float> endToEnd(static_cast<size_t>(Torva::kNumOutputs) * kBlockSize);
    std::vector<float> spare(kBlockSize);
    float* host[Torva::kNumOutputs];
    float* oneChanged[Torva::kNumOutputs];
    float* laidEndToEnd[Torva::kNumOutputs];
    for (int c = 0; c < Torva::kNumOutputs; ++c)
    {
        host[c] = oneChanged[c] = m_host.Output(c);
        laidEndToEnd[c] = endToEnd.data() + static_cast<size_t>(c) * kBlockSize;
    }
    // Output 37 of the host is now absent from this table. In that step it must keep its 0.5 while
    // the spare buffer is cleared in its place.
    oneChanged[37] = spare.data();
    struct Step
    {
        const char* name;
        float** table;
    };
    // The order of the steps is what is being tested: each table is judged against the one used
    // just before it, so moving a row changes which transition is covered.
    const Step steps[] = {{"the host's table", host},          {"again", host},
                          {"one entry changed", oneChanged},    {"the host's table back", host},
                          {"laid end to end", laidEndToEnd},    {"no table", nullptr},
                          {"laid end to end after none", laidEndToEnd}, {"the host's table last", host}};
    // 32 frames make one full sub-block, 47 add a partial one of 15, and 512 make sixteen.
    for (const int32_t frames : {32, 47, 512})
    {
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::string(step.name) + ", blocks of " + std::to_string(frames));
            // Each buffer is filled again before each step, including those outside the current
            // table, so any wrong write or missed clear shows against 0.5.
            m_host.FillOutputs(0.5f);
            std::fill(endToEnd.begin(), endToEnd.end(), 0.5f);
            std::fill(spare.begin(), spare.end(), 0.5f);
            {
                ScopedRealtimeCheck check("a block over another table");
                m_torva->processReplacing(nullptr, step.table, frames);
            }
            const auto given = [&](const float* buffer) {
                return step.table && std::find(step.table, step.table + Torva::kNumOutputs, buffer) !=
                                         step.table + Torva::kNumOutputs;
            };
            const auto check = [&](const float* buffer, const char* what, int c) {
                // Comparing bits makes the check strict: a negative zero equals 0 as a float but
                // would fail here.
                const uint32_t expected = given(buffer) ? 0u : std::bit_cast<uint32_t>(0.5f);
                for (int32_t i = 0; i < frames; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(buffer[i]), expected) << what << " " << c << " frame " << i;
            };
            for (int c = 0; c < Torva::kNumOutputs; ++c)
            {
                // An ASSERT inside the lambda leaves just the lambda. This wrapper passes the
                // failure on and ends the test, which would otherwise report it for each further
                // output.
                ASSERT_NO_FATAL_FAILURE(check(host[c], "host output", c));
                ASSERT_NO_FATAL_FAILURE(check(laidEndToEnd[c], "end-to-end output", c));
            }
            ASSERT_NO_FATAL_FAILURE(check(spare.data(), "the spare output", 37));
        }
    }
}

// --- global modulation, buses and master

TEST_F(AudioBlock, ModulationSlotsGiveUnipolarOrBipolarValuesAndTheComputedRow)
{
    auto unipolar = ConstantSlot(0.8f, 0.5f);
    auto bipolar = ConstantSlot(0.8f, 0.5f);
    // Slots 0 and 15 are read as sources 5 and 20, five places higher, because other sources come
    // first in the row.
    m_torva->SetModulator(0, unipolar);
    m_torva->SetModulator(15, bipolar);
    m_torva->SetModulationPolarity(20, false);
    {
        ScopedRealtimeCheck check("the modulation sources");
        Block(64);
    }
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(5), 0.4f);
    // With the same constant and gain the unipolar slot gives 0.8 x 0.5 = 0.4, while the bipolar
    // one gives 0.5 + (0.8 - 0.5) x 0.5 = 0.65.
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(20), 0.65f);
    EXPECT_EQ(m_torva->GetModulationValue(6), 0.0f) << "an empty slot gives 0";
    EXPECT_FLOAT_EQ(m_torva->GetModulationHeldValue(20), 0.65f);
    EXPECT_FLOAT_EQ(m_torva->GetModCompute()[5], 0.4f);
    EXPECT_FLOAT_EQ(m_torva->GetModCompute()[20], 0.65f);
    EXPECT_EQ(m_torva->GetModCompute()[0], 1.0f);
    unipolar->SetParameter(Modulator::kConstModConstant, 0, 0.2f);
    unipolar->SetParameter(Modulator::kConstModGain, 0, 1.0f);
    Block(64);
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(5), 0.2f);
    // The current value has fallen to 0.2 x 1.0, but the held one stays at the earlier peak of
    // 0.4.
    EXPECT_FLOAT_EQ(m_torva->GetModulationHeldValue(5), 0.4f) << "the peak holds";
}

// The computed row is kept while its rows stand; every road that writes them
// between blocks of an idle instance must make it again.
TEST_F(AudioBlock, EachWriteOfTheModulationRowsBetweenIdleBlocksRemakesTheComputedRow)
{
    Torva::Port* port = m_torva->GetMessagePort();
    // The rows build on each other: the last one expects 0 because the velocity of 0.5 from the
    // first still stands, and 2 x 0.5 - 1 is 0 once it is bipolar. The macro with index 2 lands in
    // column 21 + 2 = 23.
    const struct
    {
        const char* name;
        std::function<void()> write;
        int column;
        float computed;
    } writes[] = {
        {"a note's velocity", [&] { m_torva->SetNoteSources(0.5f, 0.25f); }, Defines::Velocity, 0.5f},
        {"a macro",
         [&] { ASSERT_TRUE(port->PostMessageToSynth(MT::e_setMacroValue, {2}, {0.75f})); }, 21 + 2, 0.75f},
        {"the velocity made bipolar",
         [&] {
             ASSERT_TRUE(port->PostMessageToSynth(MT::e_setModulationSourcePolarMode, {0},
                                                  {static_cast<int>(Defines::Velocity), false}));
         },
         Defines::Velocity, 0.0f},
    };
    // Lets the instance become idle with a computed row already made, so that each write below
    // meets a row that could wrongly be kept.
    Block(32);
    Block(32);
    for (const auto& write : writes)
    {
        SCOPED_TRACE(write.name);
        write.write();
        // The first block has to remake the row after the write, and the second has to keep the
        // new one.
        for (int b = 0; b < 2; ++b)
        {
            {
                ScopedRealtimeCheck check("an idle block after a write");
                Block(32);
            }
            EXPECT_EQ(m_torva->GetModCompute()[write.column], write.computed) << "block " << b;
        }
    }
}

TEST_F(AudioBlock, AuxBusesFollowMuteAndSoloAndTheirRoutingAndMasterReplacesTheFirstPair)
{
    VoiceProbe* voices = &m_probe;
    GlobalAux* bus0 = m_torva->GetGlobalAux(0);
    struct Case
    {
        const char* name;
        bool mute0, solo1;
        AudioOutputs::EAudioOutputs location;
        float out0, out2;
    };
    // Each row differs from the first in one respect. Sub output 1 is the second stereo pair, so
    // its left side appears in output 2 and the master pair stays at 0.
    const Case cases[] = {
        {"to master", false, false, AudioOutputs::kMaster, 0.25f, 0.0f},
        {"muted", true, false, AudioOutputs::kMaster, 0.0f, 0.0f},
        {"another bus soloed", false, true, AudioOutputs::kMaster, 0.0f, 0.0f},
        {"to sub output 1", false, false, AudioOutputs::kSubOutput1, 0.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Indices from kNumOutputs upward address the bus channels behind the real outputs. The
        // probe sounds one channel at a time: a later call with another index replaces this one.
        voices->SetTestOutput(Torva::kNumOutputs, 0.25f); // bus 0's left channel
        bus0->SetMuteStatus(c.mute0);
        m_torva->GetGlobalAux(1)->SetSoloStatus(c.solo1);
        bus0->SetOutputLocation(c.location);
        // The meters hold their peak, so without this the 0.25 of the first row would still show
        // in the muted one.
        m_torva->ClearAllMeters();
        {
            ScopedRealtimeCheck check("the buses");
            Block(64);
        }
        // Frame 40 lies in the second sub-block, so the routing has to hold beyond the first 32
        // samples.
        EXPECT_EQ(m_host.Output(0)[40], c.out0);
        EXPECT_EQ(m_host.Output(2)[40], c.out2);
        float left = 0.0f, right = 0.0f;
        m_torva->GetAuxOutputLevels(0, left, right);
        // At most one of the two outputs sounds in each row, so their sum is the level of the bus
        // wherever it is routed.
        EXPECT_EQ(left, c.out0 + c.out2) << "a bus not processed shows nothing";
        m_torva->GetMasterOutputLevels(left, right);
        EXPECT_EQ(left, c.out0);
    }
    // What reaches the first pair directly is replaced by the master's output.
    bus0->SetOutputLocation(AudioOutputs::kMaster);
    m_torva->GetGlobalAux(1)->SetSoloStatus(false);
    bus0->SetMuteStatus(false);
    voices->SetTestOutput(0, 0.7f);
    Block(64);
    EXPECT_TRUE(m_host.OutputsAreSilent(64, 64));
    // Meters hold until cleared.
    voices->SetTestOutput(Torva::kNumOutputs, 0.5f);
    Block(64);
    voices->SetTestOutput(Torva::kNumOutputs, 0.1f);
    Block(64);
    float left = 0.0f, right = 0.0f;
    m_torva->GetMasterOutputLevels(left, right);
    EXPECT_EQ(left, 0.5f);
    m_torva->ClearAllMeters();
    m_torva->GetMasterOutputLevels(left, right);
    EXPECT_EQ(left, 0.0f);
    // The editor's master meter shows each side's own peak, as magnitudes.
    IEditorDelegate* editor = m_torva;
    voices->SetTestOutput(Torva::kNumOutputs + 1, -0.375f); // bus 0's right channel
    Block(64);
    // 9 marks both values, so the 0 expected on the left must have been written by the call.
    left = right = 9.0f;
    editor->GetMasterChannelOutputLevels(left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.375f);
    voices->SetTestOutput(Torva::kNumOutputs, 0.125f);
    Block(64);
    editor->GetMasterChannelOutputLevels(left, right);
    EXPECT_EQ(left, 0.125f);
    EXPECT_EQ(right, 0.375f) << "held";
    m_torva->ClearAllMeters();
    editor->GetMasterChannelOutputLevels(left, right);
    EXPECT_EQ(left + right, 0.0f);
    voices->SetTestOutput(-1, 0.0f);
}

// --- export

TEST_F(AudioBlock, ExportSavesAndPutsBackRuntimeStateMixAndTimeExactly)
{
    // 2 exports a single engine, while 8, one past the last engine index, stands for all of them.
    for (int chosen : {2, 8})
    {
        SCOPED_TRACE(chosen);
        TimeInfo& time = m_torva->GetTransportTimeInfo();
        time.SetSongPosition(7.25);
        time.SetPlaying(false);
        time.SetMetronomeOn(true);
        time.SetTempo(97.0);
        m_torva->GetMetronome().SetMuteStatus(false);
        m_torva->GetSongEditorDelegate()->SetActive(true);
        State(2).SetNeedsResync(false); // song mode asked for it; the export must put back what stands
        State(2).SetCurrentStep(9);
        State(2).SetCurrentPattern(5);
        State(2).SetPatternPower(true);
        // Engine 3 has its gate open without being the chosen one. The single export has to close
        // it and the restore has to open it again; engine 2 is the opposite case.
        State(3).SetGateEnabled(true);
        m_torva->GetEngine(1)->SetMuteStatus(true);
        m_torva->GetEngine(5)->SetSoloStatus(true);

        m_torva->PreExportSaveState(false, chosen);
        EXPECT_TRUE(time.IsPlaying());
        EXPECT_EQ(time.GetSongPosition(), 0.0);
        EXPECT_FALSE(time.IsMetronomeOn());
        EXPECT_TRUE(m_torva->GetMetronome().IsMuted());
        EXPECT_FALSE(m_torva->GetSongEditorDelegate()->IsActive());
        EXPECT_EQ(State(2).GetCurrentStep(), 0);
        EXPECT_EQ(State(2).GetCurrentPattern(), 5);
        EXPECT_TRUE(State(2).IsPatternPowerOn());
        EXPECT_TRUE(State(2).NeedsResync());
        for (int e = 0; e < 8; ++e)
        {
            // With 8 all gates open. With 2 just that engine's does, and the mix is replaced as
            // well: the others are muted, and the solo on engine 5 is lifted because it would
            // compete with the chosen engine.
            EXPECT_EQ(State(e).IsGateEnabled(), chosen == 8 || e == chosen) << e;
            if (chosen != 8)
            {
                EXPECT_EQ(m_torva->GetEngine(e)->IsMuted(), e != chosen) << e;
                EXPECT_FALSE(m_torva->GetEngine(e)->IsSoloed()) << e;
            }
        }
        EXPECT_EQ(m_torva->GetModulationValue(28), 1.0f);

        m_torva->PostExportRestoreState();
        EXPECT_FALSE(time.IsPlaying());
        EXPECT_EQ(time.GetSongPosition(), 7.25);
        EXPECT_EQ(time.GetTempo(), 97.0);
        EXPECT_TRUE(time.IsMetronomeOn());
        EXPECT_FALSE(m_torva->GetMetronome().IsMuted());
        EXPECT_TRUE(m_torva->GetSongEditorDelegate()->IsActive());
        EXPECT_EQ(State(2).GetCurrentStep(), 9);
        EXPECT_FALSE(State(2).NeedsResync());
        EXPECT_TRUE(State(3).IsGateEnabled());
        EXPECT_FALSE(State(2).IsGateEnabled());
        for (int e = 0; e < 8; ++e)
        {
            EXPECT_EQ(m_torva->GetEngine(e)->IsMuted(), e == 1) << e;
            EXPECT_EQ(m_torva->GetEngine(e)->IsSoloed(), e == 5) << e;
        }
        EXPECT_EQ(m_torva->GetModulationValue(28), 0.0f);
        // Clears by hand what the restore correctly put back, so the second pass starts from the
        // same mix as the first.
        m_torva->GetEngine(1)->SetMuteStatus(false);
        m_torva->GetEngine(5)->SetSoloStatus(false);
        State(3).SetGateEnabled(false);
    }
}

// --- the floating-point guard

TEST_F(AudioBlock, TheBlockRunsFlushedAndRoundingDownAndGivesTheCallersEnvironmentBack)
{
    const int rounding = std::fegetround();
    const unsigned control = _mm_getcsr();
    std::fesetround(FE_UPWARD);
    // The two bits are flush to zero, 0x8000, and denormals are zero, 0x0040. Clearing them and
    // rounding upward gives the caller an environment opposite to the block's, so both the change
    // and the return are visible.
    _mm_setcsr(control & ~0x8040u);
    Block(64);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
    // The test's own environment is put back before the assertion below, which could leave the
    // function early and pass the altered state on to later tests.
    std::fesetround(rounding);
    _mm_setcsr(control);
    auto& calls = m_probe.SubBlocks();
    ASSERT_EQ(calls.Kept(), 2);
    for (int i = 0; i < calls.Kept(); ++i)
    {
        // The probe packs two things into kind: the rounding mode in the low 16 bits and the flush
        // bits above them.
        EXPECT_EQ(calls.At(i).kind & 0xFFFF, FE_DOWNWARD);
        EXPECT_EQ(static_cast<unsigned>(calls.At(i).kind) >> 16, 0x8040u) << "flush to zero, denormals are zero";
    }
}

// Each row moves one input of the song info's tempo and metre, or only the
// caller's rounding: the block's values must be what a fresh setter makes
// under that rounding, never the last block's kept over.
TEST_F(AudioBlock, TheSongTempoAndMetreFollowTheHostAndTheCallersRounding)
{
    struct Case
    {
        double tempo;
        int32_t numerator, denominator;
        int rounding;
    };
    // Rows two and three, and rows five and six, differ in the rounding alone. Values kept because
    // tempo and metre are unchanged would still carry the previous row's rounding.
    const Case cases[] = {
        {120.0, 4, 4, FE_TONEAREST}, {133.0, 3, 4, FE_UPWARD}, {133.0, 3, 4, FE_DOWNWARD}, // the rounding alone
        {133.0, 7, 8, FE_DOWNWARD},  {97.0, 7, 8, FE_DOWNWARD}, {97.0, 7, 8, FE_UPWARD},
    };
    const int rounding = std::fegetround();
    float lastInvTempo = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tempo << " " << c.numerator << "/" << c.denominator << " " << c.rounding);
        HostTime().tempo = c.tempo;
        HostTime().timeSigNumerator = c.numerator;
        HostTime().timeSigDenominator = c.denominator;
        std::fesetround(c.rounding);
        Block(32);
        // The reference is computed while the row's rounding is still in force, and the old mode
        // returns before the comparisons. The bits are compared because the modes differ just in
        // the last place.
        VDSP::SongInfo fresh;
        VDSP::SongInfoSetter setter;
        setter.SetSongInfo(&fresh);
        setter.SetTimeSig(c.numerator, c.denominator);
        setter.SetBpm(static_cast<float>(c.tempo));
        std::fesetround(rounding);
        const VDSP::SongInfo& info = *m_torva->GetSongInfo();
        EXPECT_EQ(std::bit_cast<uint32_t>(info.invTempo), std::bit_cast<uint32_t>(fresh.invTempo));
        EXPECT_EQ(std::bit_cast<uint32_t>(info.secondsPerBeat), std::bit_cast<uint32_t>(fresh.secondsPerBeat));
        EXPECT_EQ(info.timeSigNumerator, c.numerator);
        EXPECT_EQ(std::bit_cast<uint32_t>(info.invTimeSigNumerator), std::bit_cast<uint32_t>(fresh.invTimeSigNumerator));
        EXPECT_EQ(std::bit_cast<uint32_t>(info.invBarLength), std::bit_cast<uint32_t>(fresh.invBarLength));
        lastInvTempo = fresh.invTempo;
    }
    // If 1 / 97 rounded up were the same float as the nearest one, the last row could not tell the
    // two roundings apart.
    EXPECT_NE(lastInvTempo, 1.0f / 97.0f) << "the last row must round away from the nearest";
}

TEST(AudioFloatingPoint, AnExceptionLeavingTheBlocksGuardsGivesTheEnvironmentBack)
{
    const int rounding = std::fegetround();
    const unsigned control = _mm_getcsr();
    try
    {
        // Unwinding destroys the guards in reverse order, first the rounding and then the outer
        // one, so each gives back what it found on entry.
        VDSP::ScopedAudioFloatingPoint block(std::fegetround());
        VDSP::ScopedRoundingDownward downward;
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(std::fegetround(), rounding);
    EXPECT_EQ(_mm_getcsr(), control);
}

// --- no allocation, lock or free over varied blocks

TEST_F(AudioBlock, TenThousandVariedBlocksNeitherAllocateNorLock)
{
    // The fixed seed repeats the same sequence of draws on each run, so a failing block can be
    // reached again.
    std::mt19937 random(17);
    auto modulator = ConstantSlot(0.3f, 1.0f);
    m_torva->SetModulator(2, modulator);
    Block(64); // warm-up
    Torva::Port* port = m_torva->GetMessagePort();
    ScopedRealtimeCheck check("10,000 blocks");
    // Ends at the first violation. The check spans the whole loop, so anything added to its body
    // must not allocate or lock either.
    for (int b = 0; b < 10000 && check.Clean(); ++b)
    {
        const int32_t frames = static_cast<int32_t>(random() % 4097);
        m_host.ClearEvents();
        const int events = static_cast<int>(random() % 512);
        for (int i = 0; i < events; ++i)
        {
            const unsigned char statuses[] = {0x90, 0x80, 0xB0, 0xE0, 0xD0, 0xB0};
            // The offsets run from -1 to frames, one before the block and one past its last
            // sample, to include events that lie outside it.
            m_host.AddMidiEvent(static_cast<int32_t>(random() % static_cast<unsigned>(frames + 2)) - 1,
                                statuses[random() % 6], static_cast<unsigned char>(random() % 128),
                                static_cast<unsigned char>(random() % 128));
        }
        m_host.SendEvents();
        HostTime().tempo = 60.0 + static_cast<double>(random() % 200);
        // The step is fixed while the block length varies, so the host's position rarely matches
        // where the last block ended, and the jump handling is exercised too.
        HostTime().ppqPos += 0.1;
        if (random() % 50 == 0) HostTime().flags ^= kVstTransportPlaying;
        if (random() % 70 == 0) m_torva->GetTransportTimeInfo().SetStartRequested(true);
        if (random() % 10 == 0) port->PostMessageToSynth(MT::e_setTempo, {-1}, {100.0});
        m_torva->SendVoiceMIDINote(random() % 64, 0, 3, 100, 0, true);
        m_host.ProcessReplacing(frames);
        // Drains the editor queue from time to time, as no editor does it here. The recorder stops
        // at its fixed 512 entries, so it does not allocate under the check.
        if (b % 64 == 0) port->FlushEditorMessagesToSpecificHandler(&m_notices);
    }
    EXPECT_TRUE(check.Clean());
}

TEST_F(AudioBlock, BlocksOnTheirOwnThreadRunBesideTheEditorsReadsAndClears)
{
    std::atomic<bool> stop{false};
    AEffect* effect = m_host.Effect();
    // Bus 0's left channel sounds, so every block raises its peak.
    m_probe.SetTestOutput(Torva::kNumOutputs, 0.25f);
    // The thread uses locals of this test by reference, so it has to be joined before they go out
    // of scope.
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            m_host.ClearEvents();
            m_host.AddMidiEvent(i % 64, 0xB0, 1, static_cast<unsigned char>(i % 128));
            m_host.SendEvents();
            effect->setParameter(effect, i % 128, static_cast<float>(i % 100) / 100.0f);
            m_host.ProcessReplacing(64);
        }
    });
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The values read in this loop are not compared, since they depend on timing. The loop is
        // there to let reads and clears overlap with running blocks.
        m_torva->GetMasterOutputLevels(left, right);
        m_torva->GetMasterInputLevels(left, right);
        m_torva->GetAuxOutputLevels(i % 4, left, right);
        m_torva->GetGlobalAuxOutputLevels(i % 4, left, right);
        if (i % 30 == 0) m_torva->ClearAllMeters();
        int channel = 0;
        m_torva->GetLastMIDICCDetails(channel);
        m_torva->WasMidiMessageRecieved();
        m_torva->SetMIDIMonitorRequest(i % 2 == 0);
        (void)m_torva->GetTimeInfo()->GetSongPosition();
        (void)m_torva->GetLastProcessTime();
        m_host.Dispatch(effEditIdle);
    }
    stop.store(true);
    audio.join();
    m_torva->SetMIDIMonitorRequest(false);
    // What the editor's strips read is the peak the block raised.
    m_torva->ClearAllMeters();
    m_host.ProcessReplacing(64);
    float busLeft = 0.0f, busRight = 0.0f;
    m_torva->GetAuxOutputLevels(0, busLeft, busRight);
    m_torva->GetGlobalAuxOutputLevels(0, left, right);
    EXPECT_GT(busLeft, 0.0f);
    EXPECT_EQ(left, busLeft);
    EXPECT_EQ(right, busRight);
}

// --- the engines' meters

TEST_F(AudioBlock, TheEditorsMeterClearLeavesTheEnginesToTheNextBlockOrTheFallbackDrain)
{
    Block(64);
    // The level read back is 0.5, the magnitude of the first pair, and it stays until something on
    // the audio side clears it.
    State(2).UpdateLevels(-0.5f, 0.5f, -0.25f, 0.25f);
    m_torva->ClearAllMeters();
    EXPECT_EQ(State(2).GetLevel(0), 0.5f) << "the engines are the audio side's";
    {
        ScopedRealtimeCheck check("the block's clear");
        Block(64);
    }
    EXPECT_EQ(State(2).GetLevel(0), 0.0f);
    EXPECT_EQ(State(2).GetLevel(1), 0.0f);

    State(2).UpdateLevels(-0.5f, 0.5f, -0.25f, 0.25f);
    m_torva->ClearAllMeters();
    // Holding the synth lock stands for another thread using the audio side: the drain must then
    // leave the pending clear alone, and carry it out once the lock is free.
    ASSERT_TRUE(m_torva->TryLockSynth());
    m_torva->RunFallbackDrain();
    EXPECT_EQ(State(2).GetLevel(0), 0.5f) << "never beside a holder of the synth lock";
    m_torva->UnlockSynth();
    m_torva->RunFallbackDrain();
    EXPECT_EQ(State(2).GetLevel(0), 0.0f) << "no block runs: the fallback drain";
}

// The editor's tick clears meters while the audio thread swaps engines in:
// the thread sanitizer sees whether the tick touches the engine slots.
TEST_F(AudioBlock, TheEditorsTickStaysOffTheEngineSlotsWhileBlocksSwapEnginesIn)
{
    StartAudio(256, std::chrono::microseconds(300));
    Torva::Port* port = m_torva->GetMessagePort();
    int swapped = 0;
    for (int i = 0; i < 60; ++i)
    {
        auto incoming = VFoundation::MakeRef<Engine>(3u, m_torva, m_torva->GetSongInfo());
        // A post that does not succeed is merely not counted, since how many get through depends
        // on timing; one is enough for the check at the end.
        if (port->PostAllocatableMessageToSynth(MessageType::e_loadKit, {3}, {VFoundation::VValue(incoming.get())},
                                                VMessaging::TMessage<6, 3>::TheClass()))
            ++swapped;
        // The test drops its own reference at once, so a posted engine has to live on what the
        // post itself keeps.
        incoming.reset();
        m_torva->RunEditorTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopAudio();
    // With the audio thread stopped, loads still in the queue are taken here, so the slot is
    // settled before its index is read.
    m_torva->ProcessMessages();
    m_torva->RunEditorTick();
    EXPECT_GT(swapped, 0);
    EXPECT_EQ(m_torva->GetEngine(3)->GetIndex(), 3u);
}

} // namespace
