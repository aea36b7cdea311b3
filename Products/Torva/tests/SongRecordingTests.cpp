// Song-part recording through the instrument's real port: the live-pattern
// notices, the erase and arm switches and the record state go in as the main
// object and the editor send them, are handled on a drain under the
// real-time guard, and the part starts and stops the song editor builds its
// parts from come out of the editor queue.

#include "SongSequencer.h"
#include "StderrCapture.h"
#include "StepPattern.h"
#include "TorvaMessageRoad.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace TorvaTest;
using VFoundation::SValue;

// Held as int, so the table rows below can brace-initialize Heard without a narrowing conversion.
constexpr int kStarted = MT::e_songPatternStarted;
constexpr int kStopped = MT::e_songPatternStopped;
constexpr int kSilence = 25;

// One part start or stop as the song editor hears it.
struct Heard
{
    int type;
    int track;
    int pattern;
    double time;
    bool recording;
    // Rows that leave the phase out expect 0. PartNotices also writes 0 for every stop, so a stop
    // compares equal whatever its third value held.
    double phase = 0.0; // starts only

    // Times and phases are grid multiples: equal within rounding.
    bool operator==(const Heard& o) const
    {
        return type == o.type && track == o.track && pattern == o.pattern && std::fabs(time - o.time) < 1e-9 &&
               recording == o.recording && std::fabs(phase - o.phase) < 1e-9;
    }
};

std::ostream& operator<<(std::ostream& out, const Heard& h)
{
    return out << (h.type == kStarted ? "start" : "stop") << " track " << h.track << " pattern " << h.pattern << " at "
               << h.time << (h.recording ? " recording" : "") << " phase " << h.phase;
}

// The part notices among what the editor queue brought, in order.
std::vector<Heard> PartNotices(const RoadRecorder& taken)
{
    // Index 0 is the track and index 3 the pattern; values 0 to 2 are the time, the recording flag
    // and the phase. Other notices, such as state changes, are skipped here and counted by the
    // tests that care about them.
    std::vector<Heard> heard;
    for (int i = 0; i < taken.notices.Count(); ++i)
    {
        const SeenMessage& seen = taken.notices.At(i);
        if (seen.type != static_cast<uint32_t>(kStarted) && seen.type != static_cast<uint32_t>(kStopped)) continue;
        heard.push_back({static_cast<int>(seen.type), seen.index[0], seen.index[3], seen.value[0], seen.value[1] != 0.0,
                         seen.type == static_cast<uint32_t>(kStarted) ? seen.value[2] : 0.0});
    }
    return heard;
}

// Wraps the message road in one helper per notice: each sends its message through Apply and
// returns only the part starts and stops that came back. Tests set the transport through Time()
// and an engine's play position through State() before sending, because some notices carry no time
// or phase of their own.
class SongRecordingTest : public MessageRoadTest
{
protected:
    // The base set-up has to run first, since Fill works on the m_torva it provides.
    void SetUp() override
    {
        MessageRoadTest::SetUp();
        // Engine 1 has something in patterns 3 and 5, engine 2 in pattern 2;
        // pattern 7 of engine 1 stays empty.
        Fill(1, 3);
        Fill(1, 5);
        Fill(2, 2);
    }

    // One step switched on is enough to make the pattern count as not empty. The local `old` drops
    // whatever reference SwapPattern leaves in it when the function returns.
    void Fill(int engine, int slot)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(16);
        pattern->GetTrackPtr(0)->GetStep(0)->SetStepOn();
        VFoundation::VObjectRef<StepPattern> old;
        m_torva->GetEngine(engine)->SwapPattern(static_cast<unsigned>(slot), pattern, old);
    }
    SongSequencer& Song() { return *m_torva->GetSongEditorDelegate(); }

    // The main object's notices, as its pattern handlers send them.
    std::vector<Heard> Started(int engine, int pattern, double time, double phase, bool song = false)
    {
        // The engine goes in index 0 and the pattern in index 3, with -1 in the two between.
        // `song` marks a change the song itself made rather than the player.
        return PartNotices(Apply(MT::e_updatePatternStarted, {engine, -1, -1, pattern}, time, song, phase));
    }
    std::vector<Heard> Stopped(int engine, int pattern, double time, bool song = false)
    {
        return PartNotices(Apply(MT::e_updatePatternStopped, {engine, -1, -1, pattern}, time, song, 0));
    }
    std::vector<Heard> Power(int engine, bool on, double time, bool song = false)
    {
        // The values are ordered differently here: the switch comes first and the time second,
        // where starts and stops have the time first.
        return PartNotices(Apply(MT::e_updatePatternPower, {engine}, on, time, song));
    }
    // Carries no time: the resulting notices are stamped with the song position, so set Time()
    // before calling this.
    std::vector<Heard> Erase(int track, bool on) { return PartNotices(Apply(MT::e_songSetEraseState, {track}, on)); }
    // Taking a braced list matters: C++ evaluates its elements from left to right, so the notices
    // are sent in the order they are written. Ordinary function arguments would give no such
    // guarantee.
    static std::vector<Heard> Concat(std::initializer_list<std::vector<Heard>> lists)
    {
        std::vector<Heard> all;
        for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
        return all;
    }
};

// Declared ahead because Sequence names it in its function pointer, while the class itself needs
// Sequence as its parameter type.
class SongRecordingSequences;

// One sequence of notices and what the editor hears of it.
struct Sequence
{
    // Also becomes the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; all they need comes
    // through the fixture argument.
    std::vector<Heard> (*run)(SongRecordingSequences&);
    std::vector<Heard> expected;
};

// Lets GoogleTest show the name of a failing sequence instead of the raw bytes of the struct.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

// The using declarations make the fixture's protected helpers public, because the table's lambdas
// are not members and could not call them otherwise.
class SongRecordingSequences : public SongRecordingTest, public ::testing::WithParamInterface<Sequence>
{
public:
    using SongRecordingTest::Concat;
    using SongRecordingTest::Erase;
    using SongRecordingTest::Power;
    using SongRecordingTest::Song;
    using SongRecordingTest::Started;
    using SongRecordingTest::Stopped;
    using SongRecordingTest::Time;
    using SongRecordingTest::State;
    using SongRecordingTest::Apply;
};

TEST_P(SongRecordingSequences, TheEditorHearsThePartsInOrder)
{
    EXPECT_EQ(GetParam().run(*this), GetParam().expected);
}

using S = SongRecordingSequences;

// Each row runs on a fresh fixture, so nothing carries over between rows. Times are heard on a
// grid of 960 ticks to the quarter: 2.0006 * 960 = 1920.576 comes out as 1921 / 960, and 1.0004 *
// 960 = 960.384 as exactly 1.0.
const Sequence kSequences[] = {
    {"LiveStartAndStopWhileNotRecording",
     [](S& t) { return t.Concat({t.Started(1, 3, 4.0, 0.5), t.Stopped(1, 3, 6.0)}); },
     // Silence follows a live stop, from the same time.
     {{kStarted, 1, 3, 4.0, false, 0.5}, {kStopped, 1, 3, 6.0, false}, {kStarted, 1, kSilence, 6.0, false}}},
    {"StopThenStartAtTheSameTime",
     [](S& t) { return t.Concat({t.Started(1, 3, 2.0, 0.0), t.Stopped(1, 3, 4.0), t.Started(1, 5, 4.0, 0.25)}); },
     {{kStarted, 1, 3, 2.0, false},
      {kStopped, 1, 3, 4.0, false},
      {kStarted, 1, kSilence, 4.0, false},
      {kStopped, 1, kSilence, 4.0, false},
      {kStarted, 1, 5, 4.0, false, 0.25}}},
    {"AStartAtTimeZeroOrBeforeTakesTheEnginesPhase",
     [](S& t) {
         // Six sixteenths into a pattern of sixteen: 1.5 quarter notes.
         t.State(1).SetLastPlayPosition(6.0);
         // The start at -0.25 is heard at 0, and the 3.0 sent as its phase gives way to the
         // engine's own 6 / 4 = 1.5.
         t.State(1).SetProcessOffset(0.0);
         return t.Started(1, 3, -0.25, 3.0);
     },
     {{kStarted, 1, 3, 0.0, false, 1.5}}},
    {"TimesAreRoundedToTheGridAndNegativePhasesRaised",
     [](S& t) { return t.Concat({t.Started(1, 3, 1.0004, -2.0), t.Stopped(1, 3, 2.0006)}); },
     {{kStarted, 1, 3, 1.0, false, 0.0}, {kStopped, 1, 3, 1921.0 / 960.0, false},
      {kStarted, 1, kSilence, 1921.0 / 960.0, false}}},
    {"SongTriggeredStartsAndStopsAreNeverRecorded",
     [](S& t) {
         auto heard = t.Concat({t.Started(1, 3, 4.0, 0.0, true), t.Stopped(1, 3, 6.0, true),
                                t.Power(1, true, 6.0, true)});
         EXPECT_FALSE(t.Song().IsTrackArmed(1)) << "the song's own changes arm nothing";
         return heard;
     },
     {}},
    {"AnEmptyPatternIsRecordedOnlyOnAnArmedTrack",
     [](S& t) {
         // Pattern 7 holds nothing, so this first start is dropped. The same start after arming is
         // recorded, which leaves only the one at 2.0 in the expected list.
         auto heard = t.Started(1, 7, 1.0, 0.0);
         EXPECT_FALSE(t.Song().IsTrackArmed(1));
         t.Apply(MT::e_songArmRecord, {1}, true);
         return t.Concat({heard, t.Started(1, 7, 2.0, 0.0)});
     },
     {{kStarted, 1, 7, 2.0, false}}},
    {"StartingWhatTheTrackRecordsChangesNothing",
     [](S& t) { return t.Concat({t.Started(2, 2, 1.0, 0.0), t.Started(2, 2, 3.0, 0.0)}); },
     {{kStarted, 2, 2, 1.0, false}}},
    {"PowerOnInSongModeEndsTheSilence",
     [](S& t) {
         // Power off at 2.5 brings no notice. Power on at 3.0 ends the silence begun at 2.0, and
         // the second power on at 3.5 finds nothing left to end.
         t.Apply(MT::e_songSetActive, {}, true);
         return t.Concat({t.Started(1, 3, 1.0, 0.0), t.Stopped(1, 3, 2.0), t.Power(1, false, 2.5),
                          t.Power(1, true, 3.0), t.Power(1, true, 3.5)});
     },
     {{kStarted, 1, 3, 1.0, false},
      {kStopped, 1, 3, 2.0, false},
      {kStarted, 1, kSilence, 2.0, false},
      {kStopped, 1, kSilence, 3.0, false}}},
    {"PowerOnOutsideSongModeKeepsTheSilence",
     [](S& t) { return t.Concat({t.Stopped(1, 3, 2.0), t.Power(1, true, 3.0)}); },
     {{kStarted, 1, kSilence, 2.0, false}}},
    {"TimesBeyondTheSongsLoopAreFolded",
     [](S& t) {
         // With the loop over 0 to 8, a start at 10 is heard at 10 - 8 = 2 and a stop at 13 at 5.
         t.Apply(MT::e_songSetActive, {}, true);
         t.Apply(MT::e_songSetInternalLoopRange, {}, 0.0, 8.0);
         t.Apply(MT::e_songSetInternalLoopActive, {}, true);
         return t.Concat({t.Started(1, 3, 10.0, 0.0), t.Stopped(1, 3, 13.0)});
     },
     {{kStarted, 1, 3, 2.0, false}, {kStopped, 1, 3, 5.0, false}, {kStarted, 1, kSilence, 5.0, false}}},
    {"EraseOnWhilePatternTwoRecordsThenOffInSongMode",
     [](S& t) {
         // Song mode decides what follows the erase: switching it off at 5.0 ends the silence and
         // starts nothing in its place, unlike the next row.
         t.Apply(MT::e_songSetActive, {}, true);
         auto heard = t.Started(2, 2, 1.0, 0.0);
         t.Time().SetSongPosition(3.0);
         heard = t.Concat({heard, t.Erase(2, true)});
         EXPECT_TRUE(t.Song().IsErasing(2));
         t.Time().SetSongPosition(5.0);
         heard = t.Concat({heard, t.Erase(2, false)});
         EXPECT_FALSE(t.Song().IsErasing(2));
         return heard;
     },
     {{kStarted, 2, 2, 1.0, false},
      {kStopped, 2, 2, 3.0, false},
      {kStarted, 2, kSilence, 3.0, false},
      {kStopped, 2, kSilence, 5.0, false}}},
    {"EraseOffOutsideSongModeResumesTheEnginesPattern",
     [](S& t) {
         // Nothing was recorded on track 2, so erase on brings only the start of silence, without
         // a stop before it. Erase off then starts the engine's current pattern at phase 4 / 4 =
         // 1.0.
         t.State(2).SetCurrentPattern(2);
         t.State(2).SetLastPlayPosition(4.0); // one quarter note in
         t.State(2).SetProcessOffset(0.0);
         t.Time().SetSongPosition(3.0);
         auto heard = t.Erase(2, true);
         t.Time().SetSongPosition(5.0);
         return t.Concat({heard, t.Erase(2, false)});
     },
     {{kStarted, 2, kSilence, 3.0, false}, {kStopped, 2, kSilence, 5.0, false}, {kStarted, 2, 2, 5.0, false, 1.0}}},
};

INSTANTIATE_TEST_SUITE_P(Notices, SongRecordingSequences, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST_F(SongRecordingTest, TheEraseSwitchTellsTheEditorToRefreshAndArmsTheTrack)
{
    Apply(MT::e_songSetActive, {}, true);
    // The result is bound by reference and checked before the next Apply, so the checks do not
    // depend on whether that call reuses the recorder.
    const RoadRecorder& on = Apply(MT::e_songSetEraseState, {4}, true);
    EXPECT_EQ(on.notices.CountOf(MT::e_songStateChanged), 1);
    EXPECT_TRUE(Song().IsTrackArmed(4)) << "the song leaves an erasing track alone";
    EXPECT_EQ(Apply(MT::e_songSetEraseState, {4}, false).notices.CountOf(MT::e_songStateChanged), 1);
}

TEST_F(SongRecordingTest, ArmingAndDisarmingFollowTheTransport)
{
    Apply(MT::e_songSetActive, {}, true);
    Started(1, 3, 1.0, 0.0); // a part the player began before recording

    // Standing still, the record switch only arms.
    const RoadRecorder& armed = Apply(MT::e_toggleRecord, {}, true);
    EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordArmed);
    EXPECT_EQ(armed.notices.CountOf(MT::e_songRecordStateChanged), 1);
    EXPECT_TRUE(PartNotices(armed).empty());
    const RoadRecorder& disarmed = Apply(MT::e_toggleRecord, {}, false);
    EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordOff);
    EXPECT_EQ(disarmed.notices.CountOf(MT::e_songRecordStateChanged), 1);

    // Playing, arming starts recording at once and restarts the patterns:
    // the part begun before ends where recording begins.
    Time().SetPlaying(true);
    // The position at which the earlier part of pattern 3 is cut off below.
    Time().SetSongPosition(2.0);
    // Any position other than -1 will do: it makes the restart visible when the test reads -1
    // after the drain.
    State(0).SetLastPlayPosition(5.0);
    const RoadRecorder& recording = Apply(MT::e_toggleRecord, {}, true);
    EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecording);
    // Two state notices come from this one switch, against one while the transport stood still.
    EXPECT_EQ(recording.notices.CountOf(MT::e_songRecordStateChanged), 2);
    // The recording flag is false although recording has just begun, because the part it ends was
    // started before.
    EXPECT_EQ(PartNotices(recording), (std::vector<Heard>{{kStopped, 1, 3, 2.0, false}}));
    Drain(); // the restart the arming queued
    EXPECT_EQ(State(0).GetLastPlaybackPosition(), -1.0) << "the engines' patterns restarted";

    EXPECT_EQ(Started(2, 2, 3.0, 0.0), (std::vector<Heard>{{kStarted, 2, 2, 3.0, true}}));
    Time().SetSongPosition(4.0);
    const RoadRecorder& stopped = Apply(MT::e_toggleRecord, {}, false);
    EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordOff);
    // The stop takes its time from the song position and still carries the recording flag, though
    // the state is already off. No silence follows, unlike after a live stop.
    EXPECT_EQ(PartNotices(stopped), (std::vector<Heard>{{kStopped, 2, 2, 4.0, true}}));
    EXPECT_EQ(stopped.notices.CountOf(MT::e_songRecordStateChanged), 1);
}

TEST_F(SongRecordingTest, BadNumbersAndMismatchedStopsWriteTheirTraces)
{
    // Gives track 1 a current pattern 3, which the first case needs for its mismatched stop of 5.
    Started(1, 3, 1.0, 0.0);
    // Traces are system calls: these run outside the real-time guard.
    auto heardOf = [this](uint32_t type, std::initializer_list<int32_t> indices, const SValue& v0, const SValue& v1,
                          const SValue& v2) {
        // Sends, handles and collects by hand what the other tests leave to Apply, so that a trace
        // may be written on the way.
        EXPECT_TRUE(Send(type, indices, v0, v1, v2));
        m_torva->ProcessMessages();
        return PartNotices(Take());
    };
    struct Case
    {
        const char* trace;
        std::function<std::vector<Heard>()> run;
        std::vector<Heard> expected;
    };
    // The cases share one fixture and run in order. The first leaves track 1 in silence, and the
    // bad ids after it must not change that, as the check after the loop confirms. Erase on and
    // off stand in for a start and a stop because they begin and end a silence on the given track.
    const Case cases[] = {
        {"Error: mismatch id 5 (vs current id 3) in record pattern stop",
         [&] { return heardOf(MT::e_updatePatternStopped, {1, -1, -1, 5}, 2.0, false, 0); },
         {{kStopped, 1, 3, 2.0, false}, {kStarted, 1, kSilence, 2.0, false}}},
        {"Error: bad pattern id 24 in record pattern start",
         [&] {
             // An unarmed track ignores a start of a pattern with nothing in it, so the track is
             // armed to let id 24 get as far as the trace.
             Apply(MT::e_songArmRecord, {1}, true);
             return heardOf(MT::e_updatePatternStarted, {1, -1, -1, 24}, 3.0, false, 0.0);
         },
         {}},
        {"Error: bad pattern id 30 in record pattern stop",
         [&] { return heardOf(MT::e_updatePatternStopped, {1, -1, -1, 30}, 3.0, false, 0); }, {}},
        {"Error: bad track id 9 in record pattern start", [&] { return heardOf(MT::e_songSetEraseState, {9}, true, {}, {}); },
         {}},
        {"Error: bad track id 8 in record pattern stop",
         [&] { return heardOf(MT::e_songSetEraseState, {8}, false, {}, {}); }, {}},
        {"Error: bad trackID 9 in IsErasing",
         [&] {
             // A direct query, not a message: a track out of range must answer false as well as
             // write its trace.
             EXPECT_FALSE(Song().IsErasing(9));
             return std::vector<Heard>{};
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        StderrCapture capture;
        // The capture has to be open before the case runs and is finished before the checks, so
        // traces holds what that case wrote. Searching for the text allows other output around it.
        const std::vector<Heard> heard = c.run();
        const std::string traces = capture.Finish();
        EXPECT_EQ(heard, c.expected);
        EXPECT_NE(traces.find(c.trace), std::string::npos) << traces;
    }
    EXPECT_EQ(Song().GetRecordingPattern(1), kSilence) << "the mismatched stop still ended the part";
    // A notice for a track above 7 arms nothing and records nothing.
    EXPECT_TRUE(Stopped(8, 3, 1.0).empty());
}

TEST_F(SongRecordingTest, TheEditorReadsTheRecordStateWhileTheAudioThreadRecords)
{
    // In song mode switching erase off starts no pattern afterwards, so each on gives one start,
    // each off one stop, and both carry the silence pattern.
    Apply(MT::e_songSetActive, {}, true);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // Built inside the thread, so the check covers the message handling there and not the
        // editor's side of the test.
        ScopedRealtimeCheck check("song recording beside the editor");
        while (!done.load(std::memory_order_acquire)) m_torva->ProcessMessages();
        // The loop may see the flag after a pass that missed the last message; this extra pass
        // handles whatever was sent before the flag was set.
        m_torva->ProcessMessages();
    });
    int started = 0;
    int stopped = 0;
    // Few enough that the notices in flight never empty the message pool.
    for (int i = 0; i < 100; ++i)
    {
        // Even rounds switch erase on and odd ones off, so 100 rounds make 50 of each and the
        // last, 99, leaves it off.
        const bool on = i % 2 == 0;
        while (!Send(MT::e_songSetEraseState, {3}, on)) std::this_thread::yield();
        (void)Song().IsErasing(3);
        // The audio thread may or may not have handled the message yet, so both no pattern (-1)
        // and silence are right; another value would mean a broken read.
        const int pattern = Song().GetRecordingPattern(3);
        EXPECT_TRUE(pattern == -1 || pattern == kSilence) << pattern;
        EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordOff);
        // Taken in every round, so notices do not pile up while the loop keeps sending.
        const RoadRecorder& taken = Take();
        for (const Heard& h : PartNotices(taken))
        {
            EXPECT_EQ(h.pattern, kSilence);
            (h.type == kStarted ? started : stopped) += 1;
        }
    }
    done.store(true, std::memory_order_release);
    // Joining first guarantees that the final pass is over, so the Take below collects the last
    // notices and the totals are exact.
    audio.join();
    for (const Heard& h : PartNotices(Take())) (h.type == kStarted ? started : stopped) += 1;
    EXPECT_FALSE(Song().IsErasing(3));
    EXPECT_EQ(started, 50);
    EXPECT_EQ(stopped, 50);
}

} // namespace
