// The song sequencer driven by the real instrument block by block through the
// test host: the part starts, stops and loop restarts it carries out, at the
// sample of each sub-block cut, with the pattern messages standing in for the
// handlers that set the engines' gates.

#include "Message.h"
#include "ScopedRealtimeCheck.h"
#include "SongSequencer.h"
#include "StderrCapture.h"
#include "TorvaAudioBlockFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using TorvaTest::MT;

// Tied to the 44100 passed to Start in SetUp and the tempo of 120 set in Play; change one and the
// others must follow. Two quarter notes are 44100 samples, the pass length that the loop tests
// write as a literal.
constexpr double kSamplesPerQN = 22050.0; // 120 bpm at 44100 Hz

// Carries out the song's pattern messages on the engine states, as the
// pattern handlers do, and notes each with the sample it came at.
class SongTorva : public Torva
{
public:
    using Torva::Torva;

    // One message as it reached a handler. The sample counts from the last Restart, not from the
    // block, so tests at different block sizes can expect the same numbers. The phase means
    // something for starts; other types carry 0.0.
    struct Change
    {
        uint32_t type;
        int engine;
        int pattern;
        double phase;
        int64_t sample;
    };
    // The room is reserved up front because Note runs inside the processed block, also under the
    // realtime check. clear() keeps the capacity, so tests can empty the list between runs without
    // a later allocation.
    std::vector<Change> changes = [] {
        std::vector<Change> v;
        v.reserve(8192);
        return v;
    }();
    // Play sets this to the host's running sample count before each block. A message handled
    // outside a block, by a direct ProcessMessages call, is noted against the last value set here.
    int64_t blockBase = 0;

    // Returns copies in order of arrival. It allocates, so call it between blocks and not from a
    // handler.
    std::vector<Change> Of(uint32_t type, int engine) const
    {
        std::vector<Change> out;
        for (const Change& c : changes)
            if (c.type == type && c.engine == engine) out.push_back(c);
        return out;
    }

    // Takes over the stop, start and power messages entirely, so the base handler does not see
    // them; other pattern messages pass through. The engine state changes before the note is made,
    // and an index without an engine state is neither applied nor noted.
    void HandlePatternMessage(VMessaging::Message* message) noexcept override
    {
        const uint32_t type = message->GetMessageType();
        if (type != MT::e_stopPattern && type != MT::e_startPattern && type != MT::e_setPatternPowerState)
        {
            Torva::HandlePatternMessage(message);
            return;
        }
        EngineState* state = GetEngineState(message->GetMessageIndex(0));
        if (!state) return;
        if (type == MT::e_stopPattern) state->SetGateEnabled(false);
        if (type == MT::e_setPatternPowerState) state->SetPatternPower(message->GetMessageValue(0).ValueAsBool());
        if (type == MT::e_startPattern)
        {
            state->SetGateEnabled(true);
            // Value 1 of a start is the phase to play from. It may also be kNoPhaseResync, which
            // the bypass test expects to find in the noted phase.
            state->SetPhaseResync(message->GetMessageValue(1).ValueAsDouble());
        }
        Note(*message);
    }
    // Selection has its own handler, so it needs its own override to land in the same list as the
    // starts. Index 0 is the engine and index 3 the pattern, as in the pattern messages.
    void HandleSelectionMessage(VMessaging::Message* message) noexcept override
    {
        if (message->GetMessageType() != MT::e_selectPattern)
        {
            Torva::HandleSelectionMessage(message);
            return;
        }
        if (EngineState* state = GetEngineState(message->GetMessageIndex(0)))
            state->SetCurrentPattern(message->GetMessageIndex(3));
        Note(*message);
    }

private:
    void Note(const VMessaging::Message& message) noexcept
    {
        // A full list drops the change, because growing it would allocate inside the block. A test
        // that expects more than 8192 notes would miss the later ones without a failure here.
        if (changes.size() == changes.capacity()) return;
        // The sub-block start is an offset into the current host block, so adding blockBase gives
        // the running sample: offset 68 in a block with base 44032 is noted as 44100.
        changes.push_back({message.GetMessageType(), message.GetMessageIndex(0), message.GetMessageIndex(3),
                           message.GetMessageType() == MT::e_startPattern ? message.GetMessageValue(1).ValueAsDouble()
                                                                          : 0.0,
                           blockBase + static_cast<int64_t>(GetTimeInfo()->GetSubBlockStart())});
    }
};

// Plays a song through the real block path. Play writes the host's time info, runs
// ProcessReplacing, and the sequencer's messages come back through SongTorva into its list, which
// the tests then read with Of. The sample count runs on over successive Play calls until Restart
// sets it to 0.
class SongBlocks : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = new SongTorva(TorvaTest::VST2TestHost::Callback());
        m_torva->Retain();
        m_host.Adopt(m_torva->getAeffect());
        // The editor opens on the address of a plain int in place of a parent window, so these
        // tests need no display.
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        // 4096 is the largest block that any test here plays; a larger one needs a larger value
        // here.
        m_host.Start(44100.0f, 4096);
        // Messages still pending from opening and starting are handled before song mode goes on,
        // which keeps them out of the song's own changes.
        m_torva->ProcessMessages();
        Song().SetActive(true);
    }
    void TearDown() override
    {
        // Processing ends before the base class takes the rest down.
        m_host.Stop();
        InstrumentTest::TearDown();
    }

    SongSequencer& Song() { return *m_torva->GetSongEditorDelegate(); }
    EngineState& State(int e) { return m_torva->GetEngine(e)->GetEngineState(); }
    // A failed ASSERT in this helper leaves the helper alone; the calling test runs on and fails
    // again at its own checks.
    void AddPart(unsigned track, uint32_t pattern, double start, double length, double phase)
    {
        SongPart part;
        part.Init(pattern, start, length, phase);
        ASSERT_TRUE(Song().AddTrackPart(track, part));
    }
    // The host plays from `from` QN; `where` gives its position for a sample
    // count (its own cycle, a jump).
    template <class Where>
    void Play(int64_t samples, unsigned block, Where where, bool realtime = false)
    {
        // Flags are added, not assigned, so cycle flags that a test has set stay in force through
        // every block. The playing flag stays set too, until Restart clears it.
        VstTimeInfo& time = m_host.TimeInfo();
        time.flags |= kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
        time.tempo = 120.0;
        for (int64_t done = 0; done < samples; done += block)
        {
            // The last block is cut to what is left: 46000 samples in blocks of 4096 end with one
            // of 944.
            const unsigned n = static_cast<unsigned>(std::min<int64_t>(block, samples - done));
            // The position function gets the running count m_played, not the samples of this call.
            // A test that wants to jump must therefore subtract the count at which the jump
            // happens.
            time.ppqPos = where(m_played);
            m_torva->blockBase = m_played;
            if (realtime)
            {
                // The check spans the processing call alone, so whatever the test does around it
                // may allocate.
                TorvaTest::ScopedRealtimeCheck check("a song block");
                m_host.ProcessReplacing(static_cast<int32_t>(n));
            }
            else
            {
                m_host.ProcessReplacing(static_cast<int32_t>(n));
            }
            m_played += n;
        }
    }
    // The transport stops for a block, then plays again from 0.
    void Restart()
    {
        // The sequencer has to see one block with the transport stopped, or the next Play would
        // look like a jump back and not like a start. The list is cleared last, so changes made by
        // that block do not count.
        m_host.TimeInfo().flags &= ~kVstTransportPlaying;
        m_host.TimeInfo().ppqPos = 0.0;
        m_host.ProcessReplacing(64);
        m_played = 0;
        m_torva->changes.clear();
    }
    // A host that runs straight on from 0 at the fixed tempo: sample 22050 is position 1.0.
    void Play(int64_t samples, unsigned block)
    {
        Play(samples, block, [](int64_t s) { return static_cast<double>(s) / kSamplesPerQN; });
    }

    SongTorva* m_torva = nullptr;
    int64_t m_played = 0;
};

} // namespace

TEST_F(SongBlocks, PartsStartAndStopOnTheirSampleAtEveryBlockSize)
{
    // [1, 2) on track 2 and a part off the sample grid on track 5.
    const int64_t start2 = 22050, stop2 = static_cast<int64_t>((2.0 - 1.0 / 1024.0) * kSamplesPerQN);
    // 0.3004 * 960 is 288.384, which rounds to 288, so the part starts at 0.3. Its end, 1.05, is
    // 1008 / 960 and already on the grid.
    const double s5 = 288.0 / 960.0; // 0.3004 rounded onto the grid
    const double e5 = SongPart::QuantizeTimeRound(s5 + 0.75);
    AddPart(2, 3, 1.0, 1.0, 0.5);
    AddPart(5, 7, 0.3004, 0.75, 0.25);
    // Sizes under, at and over 32 samples, some of them no multiple of it. The expected samples
    // below do not depend on the size, which proves that changes are placed by position and not by
    // block.
    for (unsigned block : {1u, 13u, 32u, 441u, 512u, 4096u})
    {
        SCOPED_TRACE(block);
        Restart();
        // Runs past both ends; the later stop is at sample 44078.
        Play(46000, block);

        const auto starts2 = m_torva->Of(MT::e_startPattern, 2);
        const auto stops2 = m_torva->Of(MT::e_stopPattern, 2);
        ASSERT_EQ(starts2.size(), 1u);
        EXPECT_EQ(starts2[0].sample, start2);
        EXPECT_EQ(starts2[0].pattern, 3);
        EXPECT_DOUBLE_EQ(starts2[0].phase, 0.5);
        ASSERT_EQ(stops2.size(), 1u);
        EXPECT_EQ(stops2[0].sample, stop2) << "just before the end, not raised";

        const auto starts5 = m_torva->Of(MT::e_startPattern, 5);
        const auto stops5 = m_torva->Of(MT::e_stopPattern, 5);
        ASSERT_EQ(starts5.size(), 1u);
        // A start is rounded up to the first sample at or after its position, here 0.3 * 22050 =
        // 6615. The stop below is cut down instead: (1.05 - 1/1024) * 22050 = 23130.97 gives
        // 23130.
        EXPECT_EQ(starts5[0].sample, static_cast<int64_t>(std::ceil(s5 * kSamplesPerQN)));
        // What rounding took off the start is added to the phase before that is rounded itself:
        // 0.25 + 0.0004 = 0.2504, or 240.384 steps, which gives 0.25 again.
        EXPECT_DOUBLE_EQ(starts5[0].phase, SongPart::QuantizeTimeRound(0.25 + 0.3004 - s5));
        ASSERT_EQ(stops5.size(), 1u);
        EXPECT_EQ(stops5[0].sample, static_cast<int64_t>((e5 - 1.0 / 1024.0) * kSamplesPerQN));

        // Power and selection come with the start, at its sample.
        for (uint32_t type : {MT::e_setPatternPowerState, MT::e_selectPattern})
        {
            // Exactly one of each: a second selection or power message for the same start would
            // fail here.
            const auto with = m_torva->Of(type, 2);
            ASSERT_EQ(with.size(), 1u);
            EXPECT_EQ(with[0].sample, start2);
        }
        EXPECT_EQ(State(2).GetCurrentPattern(), 3);
        EXPECT_TRUE(m_torva->Of(MT::e_startPattern, 0).empty()) << "tracks without parts are left alone";
    }
}

// The host's position runs straight on throughout; it is the sequencer that folds it into the
// loop. So the loop start recurs every 44100 samples although the host never goes back.
TEST_F(SongBlocks, EveryPassOfTheInternalLoopRestartsItsPartsAtTheLoopStart)
{
    Song().SetInternalLoopRange(0.0, 2.0, false);
    Song().SetInternalLoopActive(true);
    m_torva->ProcessMessages();
    AddPart(0, 1, 0.0, 1.0, 0.0);
    AddPart(1, 2, 1.5, 1.0, 0.0); // runs over the loop end
    for (unsigned block : {300u, 512u})
    {
        SCOPED_TRACE(block);
        m_torva->changes.clear();
        // The expectations count from here, so this must be a loop start. The closing Play of each
        // round sees to that: after 133300 samples it adds 43100, and the next round begins at
        // 176400, four whole passes.
        const int64_t from = m_played;
        // Three full passes and 1000 samples of a fourth, hence four pass starts in the expected
        // list.
        Play(3 * 44100 + 1000, block);
        const auto starts = m_torva->Of(MT::e_startPattern, 0);
        // Each pass starts at its loop start with phase 0; a start later in a
        // pass (the resync after a wrap) lands on the pattern's own place.
        std::vector<int64_t> passStarts;
        for (const auto& c : starts)
        {
            const int64_t inPass = (c.sample - from) % 44100;
            const double position = static_cast<double>(inPass) / kSamplesPerQN;
            if (inPass == 0)
            {
                passStarts.push_back(c.sample - from);
                EXPECT_EQ(c.phase, 0.0);
            }
            else
            {
                // Two grid steps, about 46 samples, are allowed, as the resync's phase is rounded
                // to the grid and its sample is not.
                EXPECT_NEAR(c.phase, position, 2.0 / 960.0) << c.sample;
            }
        }
        EXPECT_EQ(passStarts, (std::vector<int64_t>{0, 44100, 88200, 132300}));
        for (const auto& c : m_torva->Of(MT::e_stopPattern, 0))
            EXPECT_EQ((c.sample - from) % 44100, static_cast<int64_t>((1.0 - 1.0 / 1024.0) * kSamplesPerQN));
        // A start exactly on a pass boundary is left out of the check; the others must be at 1.5 *
        // 22050 = 33075.
        for (const auto& c : m_torva->Of(MT::e_startPattern, 1))
            if ((c.sample - from) % 44100 != 0)
            {
                EXPECT_EQ((c.sample - from) % 44100, 33075) << "track 1 starts at 1.5 in every pass";
            }
        // Keep the next pass aligned with this one's start.
        Play(44100 - (m_played - from) % 44100, block);
    }
}

TEST_F(SongBlocks, AHostCycleRestartsThePartsOnEachPassWhenSlaved)
{
    // Here the loop belongs to the host. Play only adds flags to this same time info, so the cycle
    // set here holds for the whole run.
    VstTimeInfo& time = m_host.TimeInfo();
    time.flags |= kVstCyclePosValid | kVstTransportCycleActive;
    time.cycleStartPos = 0.0;
    time.cycleEndPos = 2.0;
    AddPart(0, 4, 0.0, 1.0, 0.0);
    // The host itself wraps at its cycle end.
    Play(3 * 44100 + 100, 512, [](int64_t s) { return static_cast<double>(s % 44100) / kSamplesPerQN; });
    std::vector<int64_t> passStarts;
    // Starts in the last 512 samples of a pass are collected too, so that a restart made too
    // early, at the start of the block that holds the wrap, shows up as a wrong pass start and is
    // not taken for a resync.
    for (const auto& c : m_torva->Of(MT::e_startPattern, 0))
        if (c.sample % 44100 == 0 || c.sample % 44100 > 44100 - 512)
            passStarts.push_back(c.sample);
        else
            EXPECT_NEAR(c.phase, static_cast<double>(c.sample % 44100) / kSamplesPerQN, 2.0 / 960.0);
    ASSERT_GE(passStarts.size(), 3u);
    EXPECT_EQ(passStarts[0], 0);
    // 44100 is no multiple of 512: the wrap falls 68 samples into the block that starts at 44032,
    // so the block has to be cut there.
    EXPECT_EQ(passStarts[1], 44100) << "the restart is at the cycle end, not at a block start";
    EXPECT_EQ(passStarts[2], 88200);
}

// Two jumps back, one on each side of the half-beat limit. The small one must come first, because
// the large one ends the recording that both cases check.
TEST_F(SongBlocks, AJumpOverHalfAQuarterNoteResyncsAndEndsRecording)
{
    AddPart(0, 2, 0.0, 64.0, 0.0);
    // Starting inside a part plays it from its phase.
    Play(4410, 441, [](int64_t s) { return 1.5 + static_cast<double>(s) / kSamplesPerQN; });
    const auto first = m_torva->Of(MT::e_startPattern, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].sample, 0);
    EXPECT_DOUBLE_EQ(first[0].phase, 1.5);
    Song().StartRecording();
    ASSERT_EQ(Song().GetRecordState(), SongSequencer::kRecording);

    // 4410 samples are 0.2 QN, so the host would go on from 1.7. The first jump goes to 1.4 and
    // the song plays on from there.
    double next = 1.5 + 4410.0 / kSamplesPerQN; // where the host goes on from
    for (const auto& [back, resyncs] : {std::pair{0.3, false}, std::pair{0.6, true}})
    {
        SCOPED_TRACE(back);
        m_torva->changes.clear();
        const double at = next - back;
        const int64_t jumpedAt = m_played;
        // Subtracting the count at the jump makes the first block after it begin exactly at the
        // new place.
        const auto from = [&](int64_t s) { return at + static_cast<double>(s - jumpedAt) / kSamplesPerQN; };
        Play(441, 441, from);
        const auto restarts = m_torva->Of(MT::e_startPattern, 0);
        // Under the limit the part simply plays on with no new start; over it there is one start,
        // with the phase of the new position.
        EXPECT_EQ(restarts.size(), resyncs ? 1u : 0u);
        if (resyncs)
        {
            EXPECT_NEAR(restarts[0].phase, at, 1.0 / 960.0) << "the part plays on from the new place";
            EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordOff);
        }
        else
        {
            EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecording);
        }
        // On past where the song had been cued to.
        Play(441 * 20, 441, from);
        // The next jump is measured from the true end of this round: 1.4 plus 9261 samples is
        // 1.82, so the 0.6 jump lands at 1.22.
        next = from(m_played);
    }
}

TEST_F(SongBlocks, TheBypassTrackIsLeftToItselfAndSongModeOffOpensEveryGate)
{
    AddPart(3, 5, 0.0, 1.0, 0.0);
    AddPart(4, 6, 0.0, 1.0, 0.0);
    // Different from the part's pattern 5, so the noted pattern tells whether the live one or the
    // song's was started.
    State(3).SetCurrentPattern(2);
    Song().SetBypassTrack(3);
    Play(2 * 22050 + 100, 512);
    const auto starts3 = m_torva->Of(MT::e_startPattern, 3);
    // The bypass's own start, then the song's at the transport start (which
    // closed the gate): the live pattern both times, never the part's.
    ASSERT_EQ(starts3.size(), 2u);
    EXPECT_EQ(starts3[0].phase, EngineState::kNoPhaseResync);
    for (const auto& c : starts3)
    {
        EXPECT_EQ(c.pattern, 2);
        EXPECT_EQ(c.sample, 0);
    }
    EXPECT_TRUE(m_torva->Of(MT::e_stopPattern, 3).empty()) << "the part's end stops nothing";
    // Track 4 has the same part length without the bypass; its one stop shows that the run did go
    // past the parts' end.
    EXPECT_EQ(m_torva->Of(MT::e_stopPattern, 4).size(), 1u);

    // Moving the bypass: the new track's live pattern starts, the old one stops.
    m_torva->changes.clear();
    // The song left pattern 6 selected on this track. Choosing another by hand shows that the move
    // starts what is live at that moment.
    State(4).SetCurrentPattern(1);
    Song().SetBypassTrack(4);
    m_torva->ProcessMessages();
    const auto started = m_torva->Of(MT::e_startPattern, 4);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].pattern, 1);
    EXPECT_EQ(started[0].phase, EngineState::kNoPhaseResync);
    EXPECT_EQ(m_torva->Of(MT::e_stopPattern, 3).size(), 1u);

    // All gates are closed first, otherwise those already open would pass the check below without
    // song mode having done anything.
    for (int e = 0; e < 8; ++e) State(e).SetGateEnabled(false);
    Song().SetActive(false);
    for (int e = 0; e < 8; ++e)
    {
        EXPECT_TRUE(State(e).IsGateEnabled()) << e;
        EXPECT_TRUE(State(e).NeedsResync()) << e;
    }
}

TEST_F(SongBlocks, TheBlockEntriesAllocateNothingWithFullTracksAndALoopWrap)
{
    for (unsigned t = 0; t < 8; ++t)
    {
        // Each track is filled to its reserved room with quarter-beat parts laid end to end, so a
        // part boundary comes on all eight tracks at once. The allocations for this happen before
        // the checked blocks.
        std::vector<SongPart> parts(SongTrack::kReservedParts);
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i].Init(static_cast<uint32_t>(i % 24), 0.25 * static_cast<double>(i), 0.25, 0.0);
        Song().GetSong().GetTrack(t)->CopyPartsFrom(parts);
    }
    Song().SetInternalLoopRange(0.0, 4.0, false);
    Song().SetInternalLoopActive(true);
    m_torva->ProcessMessages();
    const auto at = [](int64_t s) { return 3.5 + static_cast<double>(s) / kSamplesPerQN; };
    // Eight blocks run unchecked first, so the work of the transport start is not part of what is
    // measured. They end at about 3.69 QN.
    Play(512 * 8, 512, at);
    // Emptied between the runs so the checks at the end see the checked blocks alone. The wrap
    // comes at sample 11025, which is 273 samples into its block of 512.
    m_torva->changes.clear();
    // 3.69 to 4.3 QN: the wrap at 4.0 falls inside one of these blocks.
    Play(512 * 26, 512, at, true);
    // Whole passes of the loop in host blocks of 256.
    Play(256 * 1400, 256, at, true);
    EXPECT_FALSE(m_torva->Of(MT::e_startPattern, 0).empty());
    bool restartedAtZero = false;
    // Inside the four-beat loop lie parts 0 to 15 with patterns 0 to 15, so pattern 0 at phase 0
    // can come from nothing but the part at the loop start.
    for (const auto& c : m_torva->Of(MT::e_startPattern, 7)) restartedAtZero |= c.pattern == 0 && c.phase == 0.0;
    EXPECT_TRUE(restartedAtZero) << "the wrap restarted the first part";
}

// --- the queue, straight

namespace {

// Calls the queue's own functions without playing blocks, so the test decides each delta and
// sub-block itself.
class SongQueue : public SongBlocks
{
protected:
    using Change = SongSequencer::TrackChange;
    // Lists the queue in its stored order as track and pattern pairs, which lets one comparison
    // check the whole sorting.
    std::vector<std::pair<int, int>> Queued()
    {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < Song().GetNumberOfQueuedChanges(); ++i)
            out.emplace_back(static_cast<int>(Song().GetQueuedChange(i).track),
                             static_cast<int>(Song().GetQueuedChange(i).pattern));
        return out;
    }
};

} // namespace

TEST_F(SongQueue, ChangesAreOrderedCutTheBlockAndCarryOver)
{
    SongSequencer& song = Song();
    // The arguments end with the delta in samples and the block length. The changes go in out of
    // order on purpose; the queue sorts them by delta, then track, then pattern.
    ASSERT_TRUE(song.AddTrackChange(Change::Start, 4, 2, 0.0, 100, 512));
    ASSERT_TRUE(song.AddTrackChange(Change::Start, 1, 9, 0.0, 100, 512));
    ASSERT_TRUE(song.AddTrackChange(Change::Stop, 1, 3, 0.0, 100, 512));
    ASSERT_TRUE(song.AddTrackChange(Change::Start, 0, 0, 0.0, 300, 512));
    ASSERT_TRUE(song.AddTrackChange(Change::Stop, 6, 1, 0.0, -5, 512)) << "a negative delta is 0";
    ASSERT_TRUE(song.AddTrackChange(Change::Stop, 7, 1, 0.0, 5000, 512)) << "far out: the block length";
    EXPECT_EQ(Queued(), (std::vector<std::pair<int, int>>{{6, 1}, {1, 3}, {1, 9}, {4, 2}, {0, 0}, {7, 1}}));
    EXPECT_EQ(song.GetQueuedChange(5).delta, 512);
    EXPECT_EQ(song.ComputeBlockEnd(0, 32), 32u);
    EXPECT_EQ(song.ComputeBlockEnd(96, 128), 100u) << "the block is cut at the change";
    // The change at 300 lies on the sub-block's start and does not cut it; one has to lie after
    // the start to do so.
    EXPECT_EQ(song.ComputeBlockEnd(300, 332), 332u);
    EXPECT_EQ(song.ComputeBlockEnd(400, 1000), 512u);

    // Equal deltas activate by track, then pattern.
    song.Process(0, 32);
    song.Process(100, 132);
    // A stop sends one message and a start three: power, selection and start. That makes one for
    // track 6, one and three for track 1, and three for track 4.
    ASSERT_EQ(m_torva->changes.size(), 1u + 1u + 3u + 3u);
    EXPECT_EQ(m_torva->changes[1].engine, 1);
    EXPECT_EQ(m_torva->changes[1].type, MT::e_stopPattern);
    EXPECT_EQ(m_torva->changes[2].pattern, 9);
    EXPECT_EQ(m_torva->changes.back().engine, 4);
    song.Process(300, 332);
    // Deltas at or past the block's end move into the next block's count: 512 - 400 = 112.
    song.ProcessEndOfBlock(400);
    ASSERT_EQ(song.GetNumberOfQueuedChanges(), 1);
    EXPECT_EQ(song.GetQueuedChange(0).delta, 112) << "due in the next block";

    // The 129th is lost; the others stay.
    while (song.GetNumberOfQueuedChanges() < SongSequencer::kQueueRoom)
        song.AddTrackChange(Change::Stop, 2, 2, 0.0, 200, 512);
    // The delta of 1 would have put this change in front of all the others, yet a full queue
    // refuses it and keeps its order.
    EXPECT_FALSE(song.AddTrackChange(Change::Stop, 3, 3, 0.0, 1, 512));
    EXPECT_EQ(song.GetNumberOfQueuedChanges(), SongSequencer::kQueueRoom);
    EXPECT_EQ(Queued().front(), (std::pair<int, int>{7, 1}));
}

TEST_F(SongQueue, StrayChangesAndBadNumbersEmptyOrSkipWithTheirTrace)
{
    SongSequencer& song = Song();
    // Must begin before the first bad call, as the traces are read from stderr in one go at the
    // end.
    TorvaTest::StderrCapture capture;
    // Tracks run from 0 to 7 and patterns from 0 to 23, so 8 and 24 are the first values refused.
    // Neither call queues anything.
    EXPECT_FALSE(song.AddTrackChange(Change::Start, 8, 0, 0.0, 0, 512));
    EXPECT_FALSE(song.AddTrackChange(Change::Start, 0, 24, 0.0, 0, 512));
    // A change inside a sub-block that began at another one.
    song.AddTrackChange(Change::Stop, 0, 0, 0.0, 0, 512);
    // ComputeBlockEnd would have cut the sub-block at 10. Calling Process for 0 to 32 directly
    // skips that cut, and the error then empties the queue, the proper change at 100 included.
    song.AddTrackChange(Change::Stop, 1, 0, 0.0, 10, 512);
    song.AddTrackChange(Change::Stop, 2, 0, 0.0, 100, 512);
    song.Process(0, 32);
    EXPECT_EQ(song.GetNumberOfQueuedChanges(), 0) << "the whole queue goes";
    // A change never activated in its block.
    song.AddTrackChange(Change::Stop, 1, 0, 0.0, 100, 512);
    // A delta of 100 is before the block's end and so is overdue, not early: it is dropped with a
    // trace, where one of 512 or more would have been carried over.
    song.ProcessEndOfBlock(512);
    EXPECT_EQ(song.GetNumberOfQueuedChanges(), 0);
    const std::string traces = capture.Finish();
    for (const char* line : {"Error: unexpected track in track change 8", "Error: unexpected pattern in track change 24",
                             "Error: song change at delta 10 inside the sub-block 0 to 32",
                             "Error: Process end of block bad delta 100 for block ending 512"})
        EXPECT_NE(traces.find(line), std::string::npos) << line << "\n" << traces;
}

// The song editor's timers read the sequencer while the audio side plays it,
// loops and edits it: every read is lock-free and TSan sees no race.
TEST_F(SongBlocks, TheEditorReadsWhileTheSongPlaysAndChanges)
{
    Song().SetInternalLoopRange(0.0, 2.0, false);
    Song().SetInternalLoopActive(true);
    m_torva->ProcessMessages();
    std::atomic<bool> stop{false};
    double sink = 0.0;
    std::thread editor([&] {
        const ISongEditorDelegate& face = Song();
        // The flag carries no data, it just ends the loop, so relaxed order is enough; join does
        // the synchronising.
        while (!stop.load(std::memory_order_relaxed))
        {
            // Adding every result to a sum that is checked later keeps the compiler from dropping
            // the reads.
            sink += face.GetEffectivePpqPos() + face.GetSongLengthQN() + face.GetCurrentLoopEndQN() +
                    face.GetEditorPixelsPerQN() + static_cast<double>(face.GetRecordState()) +
                    (face.IsLoopActive() ? 1.0 : 0.0) + (face.IsErasing(3) ? 1.0 : 0.0) +
                    (face.IsActive() ? 1.0 : 0.0);
        }
    });
    for (int i = 0; i < 40; ++i)
    {
        // Added from the thread that also plays. The start depends on i % 8 just as the track
        // does, so from the ninth round on parts arrive where the track already has one.
        m_torva->SendMessageToSynth(MT::e_songAddPart, i % 8, -1, -1, i % 24, -1, -1, 0.25 * (i % 8), 0.25, 0.0);
        Play(2205, 441);
    }
    // Has to be set before join, or the reader would never end.
    stop = true;
    editor.join();
    // The sum is a plain double, readable here because the thread has been joined.
    EXPECT_TRUE(std::isfinite(sink));
    EXPECT_GT(Song().GetSongLengthQN(), 0.0);
}
