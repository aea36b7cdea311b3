// The sampler as a model: defaults, modes, messages and their notices,
// persistence through real XML files, and the exchange-library seam.
#include "SamplerTestSupport.h"

#include "OptionKeys.h"
#include "Options.h"
#include "StderrCapture.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace TorvaTest {
namespace {

using VFoundation::VValue;

using SamplerModel = SamplerTest;

// Drives the sampler as a state machine and checks its state, its notices, its stored XML and its
// behaviour without the exchange library. Commands go in through Send, audio through Feed, and
// notices come out through Collect, which hands over those posted since the last call. That is why
// tests call Collect once after their preparation and again after the step they check. Some tests
// call setters directly, and the last ones feed in made-up producers in place of the library.
TEST_F(SamplerModel, AFreshSamplerIsIdleRecordingMasterInStereoImmediateTimedOneBar)
{
    EXPECT_EQ(sampler->GetState(), Sampler::kIdle);
    EXPECT_EQ(sampler->GetRecordSource(), 1);
    EXPECT_EQ(sampler->GetRecordSourceType(), SD::kSourceOutputLocation);
    EXPECT_EQ(sampler->GetChannelMode(), SD::kChannelStereo);
    EXPECT_EQ(sampler->GetStartMode(), SD::kStartImmediate);
    EXPECT_EQ(sampler->GetTimedMode(), SD::kTimedTimed);
    EXPECT_TRUE(sampler->GetBeatsMode());
    // `beats` starts at 9 so that the expected 0 must have been written by the call.
    uint32_t bars = 0, beats = 9;
    sampler->GetRecordTimeBarsBeats(bars, beats);
    EXPECT_EQ(bars, 1u);
    EXPECT_EQ(beats, 0u);
    EXPECT_EQ(sampler->GetRecordTimeSecs(), 2.0f);
    EXPECT_EQ(sampler->GetStartThreshold02(), 0.1f);
    EXPECT_EQ(sampler->GetStopThreshold02(), 0.00562f);
    EXPECT_EQ(sampler->GetInputGain01(), 1.0f);
    // 5 ms at 44100 Hz are 220.5 frames, cut to 220; a later test expects 240 at 48000 Hz.
    EXPECT_EQ(sampler->GetNumFadeOutFrames(), 220u);
    EXPECT_EQ(sampler->GetAutoSamplerMode(), SD::Single);
    EXPECT_FALSE(sampler->GetThruMode());
    EXPECT_EQ(sampler->GetTakeCount(), 0u);
    EXPECT_STREQ(sampler->GetStartModeText(SD::kStartTimedMIDI), "Timed MIDI");
    EXPECT_STREQ(sampler->GetTimedModeText(SD::kTimedLoop), "Loop");
}

// The start mode decides first: Immediate gives Timed, while MIDI and Threshold give Free,
// whatever the auto mode is. Only Host and Timed MIDI look at the auto mode, and they give Loop
// for columns 2 to 4. So start mode 2 with auto mode 1 is Timed, and with auto mode 2 it is Loop.
TEST_F(SamplerModel, TheTimedModeFollowsTheStartAndAutoModesUntilSetDirectly)
{
    const SD::TimedMode F = SD::kTimedFree, T = SD::kTimedTimed, L = SD::kTimedLoop;
    // Rows: start mode; columns: auto-sampler mode Slice .. NoAutoAllocation.
    const SD::TimedMode expected[5][6] = {
        {T, T, T, T, T, T}, // Immediate
        {F, F, F, F, F, F}, // MIDI
        {T, T, L, L, L, T}, // Host
        {F, F, F, F, F, F}, // Threshold
        {T, T, L, L, L, T}, // Timed MIDI
    };
    for (int start = 0; start < 5; ++start)
        for (int autoMode = 0; autoMode < 6; ++autoMode)
        {
            // Through both roads: the auto mode after the start mode and before.
            Send(MT::e_samplerSetStartMode, {VValue(start)});
            Send(MT::e_samplerSetAutoMode, {VValue(autoMode)});
            EXPECT_EQ(sampler->GetTimedMode(), expected[start][autoMode]) << start << " " << autoMode;
            // Setting the start mode it already has is ignored, so the test first moves to the
            // next one, with 4 wrapping to 0. Coming back then forces a new computation with the
            // auto mode already set.
            Send(MT::e_samplerSetStartMode, {VValue((start + 1) % 5)});
            Send(MT::e_samplerSetStartMode, {VValue(start)});
            EXPECT_EQ(sampler->GetTimedMode(), expected[start][autoMode]) << start << " " << autoMode;
        }
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartThreshold)});
    // A direct choice is not remembered: the next start or auto mode change computes the mode
    // again, and Threshold gives Free.
    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedLoop)});
    EXPECT_EQ(sampler->GetTimedMode(), SD::kTimedLoop) << "the direct message overrides";
    Send(MT::e_samplerSetAutoMode, {VValue(SD::NextPad)});
    EXPECT_EQ(sampler->GetTimedMode(), SD::kTimedFree) << "until the next recomputation";
}

// One row of the message table: an optional preparation, one message, the state expected after it
// and the full list of notices it posts.
struct MessageCase
{
    const char* name;
    MT type;
    // At most the first value is sent; a row without values sends 0.
    std::vector<double> values; // as ints or floats by the row
    std::function<void(SamplerTest&)> setUp;
    // May be null, in which case the row checks only its notices.
    std::function<bool(Sampler&)> check;
    std::vector<uint32_t> notices; // in order
};

TEST_F(SamplerModel, EveryMessageDrivesTheStateAndPostsItsNotices)
{
    // Returns its argument unchanged; it only marks the values in the table that are sent as
    // integers.
    const auto i = [](double v) { return v; };
    const auto arm = [](SamplerTest& t) { t.Send(MT::e_samplerSetArmed); };
    // Leaves the sampler inside a take that does not end by itself, so a row decides when it
    // stops.
    const auto record = [](SamplerTest& t) {
        t.Send(MT::e_samplerSetStartMode, {VValue(SD::kStartMIDI)}); // free length, waits for a note
        t.Send(MT::e_samplerSetArmed);
        t.Send(MT::e_samplerToggleRecord);
    };
    const uint32_t S = MT::e_updateSamplerState;
    // The two ways to arm differ: the toggle leaves auto-sampler recording off, while the set
    // message switches it on. Longer notice lists are sums of shorter ones. Starting a record
    // during a take gives "stopped" and one state notice for idle, one for armed, then one for
    // recording and "started". The mono mode row posts the notices of clearing all takes twice.
    const std::vector<MessageCase> cases = {
        {"toggle armed from idle", MT::e_samplerToggleArmed, {}, nullptr,
         [](Sampler& s) { return s.GetState() == Sampler::kArmed && !s.IsAutoSamplerRecording(); }, {S}},
        {"toggle armed from armed", MT::e_samplerToggleArmed, {}, arm,
         [](Sampler& s) { return s.GetState() == Sampler::kIdle && !s.IsAutoSamplerRecording(); }, {S}},
        {"toggle armed while recording keeps the take", MT::e_samplerToggleArmed, {}, record,
         [](Sampler& s) { return s.GetState() == Sampler::kIdle; }, {MT::e_samplerTakeStopped, S}},
        {"set armed", MT::e_samplerSetArmed, {}, nullptr,
         [](Sampler& s) { return s.GetState() == Sampler::kArmed && s.IsAutoSamplerRecording(); }, {S}},
        {"set armed while armed is ignored", MT::e_samplerSetArmed, {}, arm,
         [](Sampler& s) { return s.GetState() == Sampler::kArmed; }, {}},
        {"set not armed", MT::e_samplerSetNotArmed, {}, arm,
         [](Sampler& s) { return s.GetState() == Sampler::kIdle; }, {S}},
        {"set not armed while idle", MT::e_samplerSetNotArmed, {}, nullptr,
         [](Sampler& s) { return s.GetState() == Sampler::kIdle; }, {}},
        {"toggle record from armed", MT::e_samplerToggleRecord, {}, arm,
         [](Sampler& s) { return s.GetState() == Sampler::kRecording; }, {S, MT::e_samplerTakeStarted}},
        {"toggle record from idle", MT::e_samplerToggleRecord, {}, nullptr,
         [](Sampler& s) { return s.GetState() == Sampler::kIdle; }, {}},
        {"start record while recording starts the next take", MT::e_samplerStartRecord, {}, record,
         [](Sampler& s) { return s.GetState() == Sampler::kRecording; },
         {MT::e_samplerTakeStopped, S, S, S, MT::e_samplerTakeStarted}},
        {"stop record", MT::e_samplerStopRecord, {}, record,
         [](Sampler& s) { return s.GetState() == Sampler::kIdle; }, {MT::e_samplerTakeStopped, S}},
        {"stop record while armed", MT::e_samplerStopRecord, {}, arm,
         [](Sampler& s) { return s.GetState() == Sampler::kArmed; }, {}},
        {"start mode", MT::e_samplerSetStartMode, {i(3)}, nullptr,
         [](Sampler& s) { return s.GetStartMode() == SD::kStartThreshold; }, {S}},
        {"the same start mode", MT::e_samplerSetStartMode, {i(0)}, nullptr, nullptr, {}},
        {"timed mode", MT::e_samplerSetTimedMode, {i(2)}, nullptr,
         [](Sampler& s) { return s.GetTimedMode() == SD::kTimedLoop; }, {S}},
        {"the same timed mode", MT::e_samplerSetTimedMode, {i(1)}, nullptr, nullptr, {}},
        {"input gain", MT::e_samplerSetInputGain01, {0.25}, nullptr,
         [](Sampler& s) { return s.GetInputGain01() == 0.25f; }, {S}},
        {"output gain", MT::e_samplerSetOutputGain01, {0.5}, nullptr,
         [](Sampler& s) { return s.GetOutputGain01() == 0.5f; }, {S}},
        {"start threshold", MT::e_samplerSetStartThreshold02, {0.3}, nullptr,
         [](Sampler& s) { return s.GetStartThreshold02() == 0.3f; }, {S}},
        {"stop threshold", MT::e_samplerSetStopThreshold02, {0.01}, nullptr,
         [](Sampler& s) { return s.GetStopThreshold02() == 0.01f; }, {S}},
        {"record seconds", MT::e_samplerSetRecordTimeSecs, {7.5}, nullptr,
         [](Sampler& s) { return s.GetRecordTimeSecs() == 7.5f; }, {S}},
        {"beats mode", MT::e_samplerSetBeatsMode, {i(0)}, nullptr, [](Sampler& s) { return !s.GetBeatsMode(); }, {S}},
        {"clear all takes", MT::e_samplerClearAllTakes, {}, nullptr,
         [](Sampler& s) { return s.GetTakeCount() == 0; }, {MT::e_samplerTakesCleared, S, S}},
        {"record source", MT::e_samplerSetRecordSource, {i(38)}, nullptr,
         [](Sampler& s) { return s.GetRecordSource() == 38 && s.GetRecordSourceType() == SD::kSourceExternal; }, {S}},
        {"mono mode clears the takes and forces idle", MT::e_samplerSetMonoMode, {i(2)}, arm,
         [](Sampler& s) { return s.GetChannelMode() == SD::kChannelSecond && s.GetState() == Sampler::kIdle; },
         {MT::e_samplerTakesCleared, S, S, MT::e_samplerTakesCleared, S, S}},
        {"thru", MT::e_samplerSetThruMode, {i(1)}, nullptr, [](Sampler& s) { return s.GetThruMode(); }, {S}},
        {"auto mode", MT::e_samplerSetAutoMode, {i(4)}, nullptr,
         [](Sampler& s) { return s.GetAutoSamplerMode() == SD::NextLayerAndPad; }, {}},
        {"ignored types", MT::e_samplerCDVLProducersChanged, {}, nullptr, nullptr, {}},
    };
    for (const MessageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Back to a fresh sampler's state and settings that the rows touch.
        Send(MT::e_samplerStopRecord);
        // Stopping comes before disarming, so that a take left open by the last row is ended
        // first.
        Send(MT::e_samplerSetNotArmed);
        Send(MT::e_samplerSetMonoMode, {VValue(SD::kChannelStereo)});
        Send(MT::e_samplerSetStartMode, {VValue(SD::kStartImmediate)});
        Send(MT::e_samplerSetAutoMode, {VValue(SD::Single)});
        // The timed mode comes last because the start and auto mode messages above compute it
        // again.
        Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedTimed)});
        if (c.setUp) c.setUp(*this);
        // Drops the notices of the reset and the preparation, so the list below belongs to the
        // row's own message.
        Collect();
        // Float messages are recognised by their place between these two enum values, so a message
        // added within that range will be sent as a float here.
        const bool floats = c.type >= MT::e_samplerSetInputGain01 && c.type <= MT::e_samplerSetRecordTimeSecs;
        const VValue v0 = c.values.empty() ? VValue(0)
                          : floats         ? VValue(static_cast<float>(c.values[0]))
                                           : VValue(static_cast<int>(c.values[0]));
        Send(c.type, {v0});
        if (c.check)
        {
            EXPECT_TRUE(c.check(*sampler));
        }
        const MessageRecord& seen = Collect().notices;
        std::vector<uint32_t> types;
        for (int n = 0; n < seen.Count(); ++n) types.push_back(seen.At(n).type);
        // The whole list is compared, so a missing, extra or reordered notice fails the row.
        EXPECT_EQ(types, c.notices);
    }
}

TEST_F(SamplerModel, ArmingStopsThePreviewAndTheTargetSettersNotify)
{
    Send(MT::e_samplerSetArmed);
    EXPECT_EQ(synthSide.seen.CountOf(MT::e_stopPreview), 1) << "posted to the audio side";
    Collect();
    // The target travels in the third argument as engine, pad and layer; the value is only a
    // filler.
    Send(MT::e_samplerSetAutoTarget, {VValue(0)}, {3, 17, 5});
    const SD::Target target = sampler->GetAutoSamplerTarget();
    EXPECT_EQ(target.engine, 3u);
    EXPECT_EQ(target.pad, 17u);
    EXPECT_EQ(target.layer, 5u);
    EXPECT_EQ(sampler->GetAutoSamplerTargetEngine(), 3);
    EXPECT_EQ(Collect().notices.CountOf(MT::e_samplerAutoTargetChanged), 1);
}

// The rows build on each other and must run in this order: each expected target is the one before
// with a single part changed, from {3, 17, 5} to {6, 17, 5} and so on.
TEST_F(SamplerModel, EachSingleTargetSetterMovesOnlyItsOwnPartAndNotifiesOnce)
{
    sampler->SetAutoSamplerTarget({3, 17, 5});
    Collect();
    struct Row
    {
        const char* name;
        std::function<void()> set;
        SD::Target expected;
    };
    const Row rows[] = {
        {"engine", [&] { sampler->SetAutoSamplerTargetEngine(6); }, {6, 17, 5}},
        {"pad", [&] { sampler->SetAutoSamplerTargetPad(63); }, {6, 63, 5}},
        {"layer", [&] { sampler->SetAutoSamplerTargetLayer(0); }, {6, 63, 0}},
        {"engine again", [&] { sampler->SetAutoSamplerTargetEngine(0); }, {0, 63, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        {
            // The check covers the setter alone; collecting and comparing stay outside its scope.
            ScopedRealtimeCheck check("auto-target setter");
            row.set();
        }
        const SD::Target target = sampler->GetAutoSamplerTarget();
        EXPECT_EQ(target.engine, row.expected.engine);
        EXPECT_EQ(target.pad, row.expected.pad);
        EXPECT_EQ(target.layer, row.expected.layer);
        EXPECT_EQ(sampler->GetAutoSamplerTargetEngine(), static_cast<int>(row.expected.engine));
        EXPECT_EQ(Collect().notices.CountOf(MT::e_samplerAutoTargetChanged), 1);
    }
}

// Bars stop at 16, so 20 becomes 16. A beat count above the numerator becomes the numerator less
// one: 7 in 4 gives 3, and 5 in 3 gives 2. A count equal to the numerator stays, as 4 in 4 does,
// and a numerator of 0 sets no limit.
TEST_F(SamplerModel, BarsAndBeatsAreLimitedBySixteenBarsAndTheTimeSignature)
{
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    struct Case
    {
        uint32_t numerator;
        int bars, beats;
        uint32_t wantBars, wantBeats;
    } cases[] = {{4, 20, 2, 16, 2}, {4, 2, 7, 2, 3}, {3, 1, 5, 1, 2}, {4, 1, 4, 1, 4}, {0, 1, 9, 1, 9}};
    for (const Case& c : cases)
    {
        time.SetNumerator(c.numerator);
        Send(MT::e_samplerSetRecordTimeBarsBeats, {VValue(c.bars), VValue(c.beats)});
        uint32_t bars = 0, beats = 0;
        sampler->GetRecordTimeBarsBeats(bars, beats);
        EXPECT_EQ(bars, c.wantBars) << c.numerator << "/" << c.bars << "/" << c.beats;
        EXPECT_EQ(beats, c.wantBeats) << c.numerator << "/" << c.bars << "/" << c.beats;
    }
    time.SetNumerator(4);
}

// Takes of one frame each: seconds mode with a length of one sample.
void RecordOneFrameTakes(SamplerTest& t, Sampler& s, uint32_t count)
{
    t.Send(MT::e_samplerSetBeatsMode, {VValue(false)});
    // One and a half frames are cut to one, and the extra half guards against a rounding error
    // that would give none.
    t.Send(MT::e_samplerSetRecordTimeSecs, {VValue(1.5f / 44100.0f)});
    const std::vector<float> frame(1, 0.5f);
    for (uint32_t k = 0; k < count; ++k)
    {
        // Arming is needed before each take, because the sampler goes idle when the one frame is
        // recorded. The start mode must be Immediate for the first frame to start it.
        t.Send(MT::e_samplerSetArmed);
        t.Feed(frame);
        // Notices are taken out every 64 takes, so that a long run does not let them pile up.
        if (k % 64 == 0) t.Collect();
        // On a failure this leaves only the helper, so callers check the take count themselves.
        ASSERT_EQ(s.GetState(), Sampler::kIdle);
    }
}

TEST_F(SamplerModel, TakesAreClearedOnlyWhenNotRecordingAndInRange)
{
    RecordOneFrameTakes(*this, *sampler, 3);
    ASSERT_EQ(sampler->GetTakeCount(), 3u);
    Collect();
    {
        StderrCapture capture;
        // Index 5 is past the three takes: the request is traced to stderr and nothing is removed.
        Send(MT::e_samplerClearTake, {VValue(5)});
        EXPECT_NE(capture.Finish().find("Error: Attempt to clear take 5 of 3\n"), std::string::npos);
    }
    EXPECT_EQ(sampler->GetTakeCount(), 3u);
    Send(MT::e_samplerClearTake, {VValue(1)});
    EXPECT_EQ(sampler->GetTakeCount(), 2u);
    const MessageRecord& seen = Collect().notices;
    ASSERT_TRUE(seen.Find(MT::e_samplerTakeCleared));
    // The notice carries the index the take had before it was removed.
    EXPECT_EQ(seen.Find(MT::e_samplerTakeCleared)->value[0], 1.0);

    // A MIDI start gives a take of free length, so the sampler is still recording when the two
    // clear messages arrive.
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartMIDI)});
    Send(MT::e_samplerSetArmed);
    Send(MT::e_samplerToggleRecord);
    ASSERT_EQ(sampler->GetState(), Sampler::kRecording);
    Send(MT::e_samplerClearTake, {VValue(0)});
    Send(MT::e_samplerClearAllTakes);
    EXPECT_EQ(sampler->GetTakeCount(), 2u) << "nothing is cleared while recording";
}

// The sampler holds 1023 takes. One more attempt is answered with a single "full" notice and ends
// in idle: no take is started, and no data notice is posted for the 32 frames fed in.
TEST_F(SamplerModel, The1023rdTakeRecordsAndTheNextIsRefusedAsFull)
{
    RecordOneFrameTakes(*this, *sampler, 1023);
    EXPECT_EQ(sampler->GetTakeCount(), 1023u);
    // Clears out the notices of the 1023 takes, so the counts below cover the refused one alone.
    Collect();
    Send(MT::e_samplerSetArmed);
    Feed(std::vector<float>(32, 0.5f));
    EXPECT_EQ(sampler->GetState(), Sampler::kIdle);
    EXPECT_EQ(sampler->GetTakeCount(), 1023u);
    const MessageRecord& seen = Collect().notices;
    EXPECT_EQ(seen.CountOf(MT::e_samplerFull), 1);
    EXPECT_EQ(seen.CountOf(MT::e_samplerTakeStarted), 0);
    EXPECT_EQ(seen.CountOf(MT::e_samplerDataRecorded), 0);
}

// A changed rate or channel layout drops every take. The rate setter ignores a value of 1 and the
// rate already in use, so neither costs the user any recording.
TEST_F(SamplerModel, ANewSampleRateOrChannelModeClearsTheTakes)
{
    RecordOneFrameTakes(*this, *sampler, 2);
    sampler->SetSampleRate(1.0f);
    sampler->SetSampleRate(44100.0f);
    EXPECT_EQ(sampler->GetTakeCount(), 2u) << "a rate of 1 or the same rate changes nothing";
    sampler->SetSampleRate(48000.0f);
    EXPECT_EQ(sampler->GetTakeCount(), 0u);
    EXPECT_EQ(sampler->GetSampleRate(), 48000.0f);
    EXPECT_EQ(sampler->GetNumFadeOutFrames(), 240u);
    // The helper's take length is worked out for 44100 Hz, so the rate must be set back before it
    // is used again.
    sampler->SetSampleRate(44100.0f);

    RecordOneFrameTakes(*this, *sampler, 2);
    // Armed on purpose, to show that the channel mode change also brings the sampler back to idle.
    Send(MT::e_samplerSetArmed);
    sampler->SetChannelMode(SD::kChannelFirst);
    EXPECT_EQ(sampler->GetTakeCount(), 0u);
    EXPECT_EQ(sampler->GetState(), Sampler::kIdle);
}

TEST(SamplerNames, AutoSamplerModesHaveTheirNamesAndAnOutOfRangeValueIsAnError)
{
    using SD = ISamplerEditorDelegate;
    EXPECT_EQ(SD::ToString(SD::Slice), VFoundation::SString("Slice"));
    EXPECT_EQ(SD::ToString(SD::NextLayerAndPad), VFoundation::SString("NextLayerAndPad"));
    EXPECT_EQ(SD::ToString(SD::NoAutoAllocation), VFoundation::SString("NoAutoAllocation"));
    // NoAutoAllocation is 5, so 6 is the first value past the end, and -1 lies before the start.
    EXPECT_THROW(SD::ToString(static_cast<SD::AutoSamplerMode>(6)), std::out_of_range);
    EXPECT_THROW(SD::ToString(static_cast<SD::AutoSamplerMode>(-1)), std::out_of_range);
}

// --- persistence

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened yields an empty text, which then fails the searches of the
    // caller.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a minimal file with one Sampler element and returns its path. The attributes go in as
// they are given, so the caller must supply valid XML. Version 2 is the one a restore reads.
std::string WriteSamplerFile(const std::string& name, const std::string& attributes, int version = 2)
{
    const std::string path = TestTools::TempPath(name);
    // The stream is a temporary and is closed here, so the file is complete when the path is
    // returned.
    std::ofstream(path) << "<root><Sampler version=\"" << version << "\" " << attributes << "/></root>\n";
    return path;
}

// The messages move several settings away from their defaults, so a value that was not stored
// could not come back by chance. The sampler that loads the file is a new one and shares nothing
// with the first but the file.
TEST_F(SamplerModel, TheStoredFormHoldsEveryAttributeAndComesBack)
{
    Send(MT::e_samplerSetRecordSource, {VValue(4)});
    Send(MT::e_samplerSetInputGain01, {VValue(0.75f)});
    Send(MT::e_samplerSetRecordTimeSecs, {VValue(12.25f)});
    Send(MT::e_samplerSetThruMode, {VValue(true)});
    Send(MT::e_samplerSetBeatsMode, {VValue(false)});
    Send(MT::e_samplerSetRecordTimeBarsBeats, {VValue(3), VValue(2)});
    const std::string path = TestTools::TempPath("stored.xml");
    ASSERT_TRUE(sampler->SaveToFile(VFoundation::SString(path.c_str())));
    const std::string text = ReadFile(path);
    // The two thresholds are searched without a closing quote, because the number of digits
    // written for a float is left open here. The exact value is checked after the restore.
    for (const char* expected :
         {"version=\"2\"", "recordsource=\"Sub output 3\"", "inputgain=\"0.75\"", "outputgain=\"1\"",
          "startthreshold=\"0.1", "stopthreshold=\"0.0056", "recsecs=\"12.25\"", "inputthru=\"true\"",
          "beatsmode=\"false\"", "recbars=\"3\"", "recbeats=\"2\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;

    auto restored = VFoundation::MakeRef<Sampler>();
    ASSERT_TRUE(restored->LoadFromFile(VFoundation::SString(path.c_str())));
    EXPECT_EQ(restored->GetRecordSource(), 4);
    EXPECT_EQ(restored->GetInputGain01(), 0.75f);
    EXPECT_EQ(restored->GetStopThreshold02(), 0.00562f) << "floats keep their digits";
    EXPECT_EQ(restored->GetRecordTimeSecs(), 12.25f);
    EXPECT_TRUE(restored->GetThruMode());
    EXPECT_FALSE(restored->GetBeatsMode());
    uint32_t bars = 0, beats = 0;
    restored->GetRecordTimeBarsBeats(bars, beats);
    EXPECT_EQ(bars, 3u);
    EXPECT_EQ(beats, 2u);
}

// The stored names follow the source numbers: 0 is Parent, 1 is Master, "Sub output 3" is 4 and
// "Aux 4" is 37. Case matters, so "sub output 3" counts as unknown. Unknown names, and "CDVL"
// without a producer name, end at 38, the external inputs.
TEST_F(SamplerModel, RecordSourcesComeBackByNameAndUnknownNamesRecordTheInputs)
{
    struct Case
    {
        const char* text;
        int32_t source;
    } cases[] = {{"Sub output 3", 4}, {"Parent", 0}, {"Master", 1}, {"Aux 4", 37}, {"External", 38},
                 {"CDVL", 38},        {"sub output 3", 38}, {"Nowhere", 38}};
    for (const Case& c : cases)
    {
        auto restored = VFoundation::MakeRef<Sampler>();
        // No row expects 5, so a restore that left the source alone would fail.
        restored->SetRecordSource(5);
        const std::string path = WriteSamplerFile("source.xml", std::string("recordsource=\"") + c.text + "\"");
        ASSERT_TRUE(restored->LoadFromFile(VFoundation::SString(path.c_str())));
        EXPECT_EQ(restored->GetRecordSource(), c.source) << c.text;
    }
    // Each location's stored name restores as that location.
    for (int32_t location = 0; location < 38; ++location)
    {
        auto a = VFoundation::MakeRef<Sampler>();
        a->SetRecordSource(location);
        const std::string path = TestTools::TempPath("round.xml");
        ASSERT_TRUE(a->SaveToFile(VFoundation::SString(path.c_str())));
        auto b = VFoundation::MakeRef<Sampler>();
        ASSERT_TRUE(b->LoadFromFile(VFoundation::SString(path.c_str())));
        EXPECT_EQ(b->GetRecordSource(), location);
    }
}

// Seconds are held between 0 and 3600 and bars to at most 16. Beats are not limited by the time
// signature on a restore, so 7 comes back as 7 although the message for the same setting would
// reduce it.
TEST_F(SamplerModel, ARestoreKeepsItsLimitsIgnoresOldVersionsAndWritesTheLastUsedPreferences)
{
    sampler->SetTorva(m_torva);
    Collect();
    const std::string path = WriteSamplerFile("limits.xml", "recsecs=\"5000\" recbars=\"40\" recbeats=\"7\"");
    ASSERT_TRUE(sampler->LoadFromFile(VFoundation::SString(path.c_str())));
    EXPECT_EQ(sampler->GetRecordTimeSecs(), 3600.0f);
    uint32_t bars = 0, beats = 0;
    sampler->GetRecordTimeBarsBeats(bars, beats);
    EXPECT_EQ(bars, 16u);
    EXPECT_EQ(beats, 7u);
    EXPECT_EQ(Collect().notices.CountOf(MT::e_samplerLoaded), 1);
    ASSERT_TRUE(sampler->LoadFromFile(VFoundation::SString(WriteSamplerFile("neg.xml", "recsecs=\"-3\"").c_str())));
    EXPECT_EQ(sampler->GetRecordTimeSecs(), 0.0f);

    // An unchanged state writes the nine preferences all the same.
    const std::string plain = WriteSamplerFile("plain.xml", "");
    // The file names no attributes, so the values of the earlier loads stay: 0 seconds, 16 bars
    // and 7 beats are what the preferences must show.
    ASSERT_TRUE(sampler->LoadFromFile(VFoundation::SString(plain.c_str())));
    using VFoundation::SString;
    // Each fallback differs from the expected value, so a preference that was never written cannot
    // pass.
    EXPECT_EQ(Options::ReadInteger(SString(OptionKeys::kOptionKeySamplerLastStartMode), -1), 0);
    EXPECT_EQ(Options::ReadInteger(SString(OptionKeys::kOptionKeySamplerLastTimedMode), -1), 1);
    EXPECT_TRUE(Options::ReadBoolean(SString(OptionKeys::kOptionKeySamplerLastSyncMode), false));
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeySamplerLastSeconds), ""), SString("0.000000"));
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeySamplerLastBars), ""), SString("16"));
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeySamplerLastBeats), ""), SString("7"));
    // The preference is read back from a float, so it is compared with a small tolerance.
    EXPECT_NEAR(Options::ReadFloat(SString(OptionKeys::kOptionKeySamplerLastStartThreshold), -1), 0.1, 1e-7);
    EXPECT_NEAR(Options::ReadFloat(SString(OptionKeys::kOptionKeySamplerLastStopThreshold), -1), 0.00562, 1e-8);
    EXPECT_FALSE(Options::ReadBoolean(SString(OptionKeys::kOptionKeySamplerLastThruMode), true));

    // Version 1 is read as nothing at all.
    ASSERT_TRUE(sampler->LoadFromFile(
        VFoundation::SString(WriteSamplerFile("old.xml", "recsecs=\"9\" recordsource=\"External\"", 1).c_str())));
    // The load reports success and still changes nothing: the seconds stay 0 and the source stays
    // Master, although the file names others.
    EXPECT_EQ(sampler->GetRecordTimeSecs(), 0.0f);
    EXPECT_EQ(sampler->GetRecordSource(), 1);
    // The notice of the first load was collected above; the two counted here come from the
    // negative seconds and the empty attribute list.
    EXPECT_EQ(Collect().notices.CountOf(MT::e_samplerLoaded), 2) << "the two restores of version 2 only";
}

// --- the exchange-library seam

TEST_F(SamplerModel, WithoutTheExchangeLibraryTheSamplerTracesAndCarriesOn)
{
    // The capture has to start before the sampler is built, since the constructor writes the
    // trace.
    StderrCapture capture;
    auto fresh = VFoundation::MakeRef<Sampler>();
    const std::string text = capture.Finish();
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(text.rfind("Cdv failed to connect - ", 0), 0u) << text;
    EXPECT_NE(text.find("Conduvel2.bundle"), std::string::npos) << text;
    EXPECT_TRUE(fresh->GetCDVLSources().empty());
    EXPECT_FALSE(fresh->ConnectToCDVLSource(0));
    EXPECT_TRUE(fresh->DisconnectFromCDVLSource()) << "not connected counts as done";
    EXPECT_TRUE(fresh->ConnectDeferredCDVLSource()) << "no name remembered: nothing to do";
    // With a name remembered the same call now fails, and the name is kept so that a later attempt
    // can still use it.
    fresh->SetDeferredProducerName("Kick");
    EXPECT_FALSE(fresh->ConnectDeferredCDVLSource());
    EXPECT_EQ(fresh->GetDeferredCDVLSourceConnectName(), "Kick");
    EXPECT_EQ(fresh->GetCDVLConnectedSource(), nullptr);
    float left[4] = {}, right[4] = {};
    // Pulling without a connection delivers no frames instead of failing.
    EXPECT_EQ(fresh->PullSamples(left, right, 4), 0u);

    // Recording from a producer that delivers nothing streams nothing.
    RecordFromInputs();
    Send(MT::e_samplerSetRecordSource, {VValue(Sampler::kRecordSourceFirstCDVL)});
    Send(MT::e_samplerSetArmed);
    Collect();
    // The inputs carry 0.5, yet no data notice follows: the sampler does not fall back to them
    // when a producer is silent.
    EXPECT_TRUE(Feed(Constant(64, 0.5f)));
    EXPECT_EQ(Collect().notices.CountOf(MT::e_samplerDataRecorded), 0);
}

TEST_F(SamplerModel, ExchangeCallbacksPostTheirNoticesAndFollowTheConnectedProducer)
{
    // The variables serve only as three distinct addresses that stand for producers.
    int a = 0, b = 0, c = 0;
    sampler->SetProducersForTesting({&a, &b, &c}, {"Drums", "Bass", "Vox"});
    sampler->Callback(0);
    const MessageRecord& first = Collect().notices;
    ASSERT_TRUE(first.Find(MT::e_samplerCDVLProducersChanged));
    // The value 1.0 comes with the notice for code 0.
    EXPECT_EQ(first.Find(MT::e_samplerCDVLProducersChanged)->value[0], 1.0);

    sampler->SetConnectedProducerForTesting(&c);
    sampler->Callback(2);
    // Producers are numbered from 39, after the external inputs at 38, so the third one, at index
    // 2, becomes 41.
    EXPECT_EQ(sampler->GetRecordSource(), 41);
    EXPECT_EQ(sampler->GetRecordSourceType(), SD::kSourceCDVL);
    const MessageRecord& second = Collect().notices;
    // The state notice comes before the connection notice, so a listener that reacts to the second
    // already knows of the new state.
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.At(0).type, MT::e_updateSamplerState);
    EXPECT_EQ(second.At(1).type, MT::e_samplerCDVLConnectionChanged);

    // Connected but not in the list, so no source number can be worked out for it.
    int stranger = 0;
    sampler->SetConnectedProducerForTesting(&stranger);
    sampler->Callback(2);
    EXPECT_EQ(sampler->GetRecordSource(), 41) << "a producer outside the list leaves the source";
    const MessageRecord& third = Collect().notices;
    // One notice instead of two, as the record source did not change this time.
    EXPECT_EQ(third.Count(), 1);
    sampler->Callback(1);
    EXPECT_EQ(Collect().notices.Count(), 0) << "other codes are ignored";

    // A stored producer source is written as "CDVL".
    const std::string path = TestTools::TempPath("cdvl.xml");
    // The source is still 41, and the file holds the general word instead of that number, which
    // depends on the order of the list.
    ASSERT_TRUE(sampler->SaveToFile(VFoundation::SString(path.c_str())));
    EXPECT_NE(ReadFile(path).find("recordsource=\"CDVL\""), std::string::npos);
}

} // namespace
} // namespace TorvaTest
