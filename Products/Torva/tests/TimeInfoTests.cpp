/*
 * Checks how TimeInfo turns tempo, signature and sample rate into bar, beat and step lengths, and
 * how its state is stored, copied, reset and shared between threads; the pre-roll names and their
 * map follow. The arithmetic runs from tables of inputs and expected results. The copy and reset
 * tests first fill objects through SetAll, so that a field that was taken, reset or left alone can
 * be told by its value. Settings written through Options reach a TimeInfo when it is constructed
 * or when Initialize or Reset runs, so the writes have to come first.
 */
#include "KitTestSupport.h"

#include "OptionKeys.h"
#include "Options.h"
#include "Preroll.h"
#include "ScopedRealtimeCheck.h"
#include "TimeInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// One row: four inputs, then the results expected from them. A beat here is a quarter note
// whatever the denominator, so 7/8 has 3.5 beats per bar and 3.5 * 22050 = 77175 samples.
struct ArithmeticCase
{
    const char* what;
    double tempo;
    float sampleRate;
    uint32_t numerator, denominator;
    double beatsPerBar, beatsPerDenominator, samplesPerBar, samplesPerBeat, beatsPerSample;
};

// 4/3 is rounded to float before it is widened, so it differs from the double 4.0 / 3.0. The 5/3
// row needs this value to match.
const double kThirdInSingle = static_cast<double>(4.0f / 3.0f);

// Unusable inputs are replaced, not refused: tempo 0 or below counts as 120, a rate of 0 or 1 as
// 44100. In the floor row a quarter note is 60 / 1e12 * 2 = 1.2e-10 samples; its reciprocal is not
// used and 1/22050 stands in, while the bar and beat lengths stay as computed. At tempo 6e6 the
// beat is 2e-5 samples and its reciprocal is used.
const ArithmeticCase kArithmetic[] = {
    {"4/4 at 120", 120, 44100, 4, 4, 4, 1, 88200, 22050, 1.0 / 22050},
    {"tempo 0 is a half-second quarter", 0, 48000, 4, 4, 4, 1, 96000, 24000, 1.0 / 24000},
    {"negative tempo likewise", -10, 48000, 4, 4, 4, 1, 96000, 24000, 1.0 / 24000},
    {"sample rate 0 is 44100", 120, 0, 4, 4, 4, 1, 88200, 22050, 1.0 / 22050},
    {"sample rate 1 is 44100", 120, 1, 4, 4, 4, 1, 88200, 22050, 1.0 / 22050},
    {"sample rate 1.5 is used", 120, 1.5f, 4, 4, 4, 1, 3, 0.75, 1.0 / 0.75},
    {"3/4 at 90", 90, 44100, 3, 4, 3, 1, 88200, 29400, 1.0 / 29400},
    {"7/8", 120, 44100, 7, 8, 3.5, 0.5, 77175, 22050, 1.0 / 22050},
    {"numerator 0 counts as 4", 120, 44100, 0, 4, 4, 1, 88200, 22050, 1.0 / 22050},
    {"denominator 0 counts quarter notes", 120, 44100, 4, 0, 4, 1, 88200, 22050, 1.0 / 22050},
    {"5/3 in single precision", 120, 44100, 5, 3, 5 * kThirdInSingle, kThirdInSingle,
     0.5 * 5 * kThirdInSingle * 44100, 22050, 1.0 / 22050},
    // A quarter note of 1.2e-10 samples: the floor.
    {"beats-per-sample floor", 1e12, 2, 4, 4, 4, 1, 4 * 6e-11 * 2, 6e-11 * 2, 1.0 / 22050},
    {"just above the floor", 6e6, 2, 4, 4, 4, 1, 4 * 2e-5, 2e-5, 1.0 / 2e-5},
};

} // namespace

TEST(TimeInfo, BarBeatAndSampleArithmetic)
{
    // One object runs through all rows, so a value kept from the row before would show up as a
    // wrong result.
    TimeInfo time;
    for (const ArithmeticCase& c : kArithmetic)
    {
        SCOPED_TRACE(c.what);
        time.SetTempo(c.tempo);
        time.SetSampleRate(c.sampleRate);
        time.SetNumerator(c.numerator);
        time.SetDenominator(c.denominator);
        EXPECT_DOUBLE_EQ(time.BeatsPerBar(), c.beatsPerBar);
        EXPECT_DOUBLE_EQ(time.BeatsPerDenominator(), c.beatsPerDenominator);
        EXPECT_DOUBLE_EQ(time.SamplesPerBar(), c.samplesPerBar);
        // The static form gets the raw inputs, zeros included, and must make the same replacements
        // as the setters' path.
        EXPECT_DOUBLE_EQ(TimeInfo::SamplesPerBar(c.numerator, c.denominator, c.tempo, c.sampleRate), c.samplesPerBar);
        EXPECT_DOUBLE_EQ(time.SamplesPerBeat(), c.samplesPerBeat);
        EXPECT_DOUBLE_EQ(time.BeatsPerSample(), c.beatsPerSample);
    }
    // The beat ratio is the single-precision one, not the exact third.
    EXPECT_NE(kThirdInSingle, 4.0 / 3.0);

    // The last row left tempo 6e6 and rate 2 behind, so both are set again.
    time.SetTempo(120);
    time.SetSampleRate(44100);
    // 22050 samples are one quarter note at 120 and 44100. The last two arguments multiply the
    // result: 2 * 0.5 leaves 1.0, and 441 samples give 0.02 * 4 = 0.08.
    EXPECT_DOUBLE_EQ(time.SamplesToDeltaQuarterNotes(22050, 2, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(time.SamplesToDeltaQuarterNotes(441, 4, 1), 0.08);
    time.SetTempo(0);
    EXPECT_DOUBLE_EQ(time.SamplesToDeltaQuarterNotes(22050, 1, 1), 1.0);

    // A step is a quarter of a beat: 22050 / 4 = 5512.5. In the second call the beat is 24000
    // samples and the factors 2 and 0.5 cancel, which leaves 6000.
    EXPECT_DOUBLE_EQ(TimeInfo::SamplesPerStep(120, 1, 44100, 1), 5512.5);
    EXPECT_DOUBLE_EQ(TimeInfo::SamplesPerStep(120, 2, 48000, 0.5), 6000);
    // The first argument is a length in ticks, the second the ticks per quarter note. 7680 of
    // 15360 is half a beat, and a beat at 90 and 48000 is 32000 samples, so 16000.
    EXPECT_DOUBLE_EQ(TimeInfo::SamplesForTimeBase(15360, 15360, 120, 44100), 22050);
    EXPECT_DOUBLE_EQ(TimeInfo::SamplesForTimeBase(7680, 15360, 90, 48000), 16000);
}

// The quarter notes per sample are kept from the last tempo or rate set:
// each way either moves must leave them as the conversion gives them, bit
// for bit, since every block's position advances by them.
TEST(TimeInfo, EveryTempoOrRateChangeKeepsTheBeatsPerSampleExact)
{
    TimeInfo source;
    source.SetTempo(97.3);
    source.SetSampleRate(96000);
    SerializationNode ninety("TimeInfo", "TimeInfo", 1);
    ninety.SetAttribute(SString("Tempo"), "90");
    const struct
    {
        const char* what;
        std::function<void(TimeInfo&)> change;
        double samplesPerBeat;
        // Rows run under the realtime check unless they clear this. Restoring from a node does, as
        // it is not held to the audio thread's rules here.
        bool audioThread = true;
    } rows[] = {
        {"tempo alone", [](TimeInfo& time) { time.SetTempo(133.7); }, 60.0 / 133.7 * 48000},
        {"rate alone", [](TimeInfo& time) { time.SetSampleRate(44100); }, 60.0 / 117.1875 * 44100},
        {"rate below 1", [](TimeInfo& time) { time.SetSampleRate(0); }, 60.0 / 117.1875 * 44100},
        {"copied for an export", [&](TimeInfo& time) { time.CopyFrom(source); }, 60.0 / 97.3 * 96000},
        {"restored", [&](TimeInfo& time) { time.Serialize(ninety, VFoundation::ISerializable::kSerializeRestore); },
         60.0 / 90 * 48000, false},
        {"transport reset", [](TimeInfo& time) { time.ResetTransport(); }, 0.5 * 48000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        TimeInfo time;
        // The base that a row changes in part: setting the tempo alone must still use 48000, and
        // setting the rate alone must still use 117.1875.
        time.SetTempo(117.1875);
        time.SetSampleRate(48000);
        if (row.audioThread)
        {
            TorvaTest::ScopedRealtimeCheck check(row.what);
            row.change(time);
        }
        else
        {
            row.change(time);
        }
        // Exact comparison is meant here. The expected values are computed as 60 / tempo * rate in
        // that order; regrouping the formula, here or in TimeInfo, can change the last bit and
        // fail the test.
        EXPECT_EQ(time.SamplesPerBeat(), row.samplesPerBeat);
        EXPECT_EQ(time.BeatsPerSample(), 1.0 / row.samplesPerBeat);
    }
    // A tempo equal in value but not in bits still derives anew.
    TimeInfo time;
    time.SetTempo(0.0);
    // 0.0 == -0.0 is true, so a setter that skips equal values would keep the inverse at plus
    // infinity. 1 / -0.0 is minus infinity.
    time.SetTempo(-0.0);
    EXPECT_EQ(time.GetInverseTempo(), -std::numeric_limits<double>::infinity());
}

TEST(TimeInfo, StoresTempoSignatureAndSwitchesWithoutDefaults)
{
    TimeInfo time;
    auto defaults = KitTest::Store(time, "TimeInfo");
    EXPECT_TRUE(KitTest::Child(*defaults, "TimeInfo")->GetAttributes().empty());

    const double tempo = 97.123456789012345;
    time.SetTempo(tempo);
    time.SetNumerator(7);
    time.SetDenominator(8);
    time.SetMetronomeOn(true);
    time.SetQuantizeOn(true);
    time.SetSongPosition(12.5); // not stored
    auto root = KitTest::Store(time, "TimeInfo");
    SerializationNode& node = *KitTest::Child(*root, "TimeInfo");
    char digits[64];
    // Sixteen significant digits can lose the last bit of a double, which is why the restored
    // tempo is compared with EXPECT_DOUBLE_EQ and not exactly.
    std::snprintf(digits, sizeof digits, "%.16g", tempo);
    EXPECT_EQ(node.GetAttributeAsString(SString("Tempo")), SString(digits));
    EXPECT_EQ(node.GetAttributeAsString(SString("TSN")), SString("7"));
    EXPECT_EQ(node.GetAttributeAsString(SString("TSD")), SString("8"));
    EXPECT_EQ(node.GetAttributeAsString(SString("Metro")), SString("true"));
    EXPECT_EQ(node.GetAttributeAsString(SString("Quantize")), SString("true"));
    // Five attributes for five changed values: the song position must not add a sixth.
    EXPECT_EQ(node.GetAttributes().size(), 5u);

    TimeInfo restored;
    restored.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_DOUBLE_EQ(restored.GetTempo(), tempo);
    EXPECT_EQ(restored.GetNumerator(), 7u);
    EXPECT_EQ(restored.GetDenominator(), 8u);
    EXPECT_TRUE(restored.IsMetronomeOn());
    EXPECT_TRUE(restored.IsQuantizeOn());
    EXPECT_EQ(restored.GetSongPosition(), 0.0);

    // The notified and inverse tempo follow a restore.
    SerializationNode ninety("TimeInfo", "TimeInfo", 1);
    ninety.SetAttribute(SString("Tempo"), "90");
    // A value unlike both the old and the new tempo, so that 90 afterwards can only come from the
    // restore.
    restored.SetNotifiedTempo(133);
    restored.Serialize(ninety, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.GetTempo(), 90.0);
    EXPECT_EQ(restored.GetNotifiedTempo(), 90.0);
    EXPECT_DOUBLE_EQ(restored.GetInverseTempo(), 1.0 / 90);
    // What is absent goes back to its default.
    EXPECT_EQ(restored.GetNumerator(), 4u);
    EXPECT_EQ(restored.GetDenominator(), 4u);
    EXPECT_FALSE(restored.IsMetronomeOn());
    EXPECT_FALSE(restored.IsQuantizeOn());
}

namespace {

// Every field set to a value of its own, differing between seeds.
void SetAll(TimeInfo& t, double seed)
{
    // Numbers are a base plus the seed and flags are true for a seed above 0. Seed 1 thus gives
    // tempo 101 and a 4/9 signature, seed 0 gives 100 and 3/8. Integer fields truncate, so use
    // whole seeds. A new TimeInfo field belongs here too, or the tests below won't notice it.
    t.SetTempo(100 + seed);
    t.SetNotifiedTempo(50 + seed);
    t.SetSongPosition(1 + seed);
    t.SetSubBlockPosition(2 + seed);
    t.SetSubBlockStart(3 + seed);
    t.SetSubBlockLength(4 + seed);
    t.SetCycleActive(seed > 0);
    t.SetCycle(5 + seed, 6 + seed);
    t.SetCycleChanged(seed > 0);
    t.SetNumerator(static_cast<uint32_t>(3 + seed));
    t.SetDenominator(static_cast<uint32_t>(8 + seed));
    t.SetTimeSignatureChanged(seed > 0);
    t.SetBarStart(7 + seed);
    t.SetSamplesToNextBar(static_cast<int32_t>(8 + seed));
    t.SetBlockSize(static_cast<int32_t>(64 + seed));
    t.SetSampleRate(static_cast<float>(48000 + seed));
    t.SetRecording(seed > 0);
    t.SetPlaying(seed > 0);
    t.SetTransportChanged(seed > 0);
    t.SetMetronomeOn(seed > 0);
    t.SetMetronomeOnlyWhenRecording(seed > 0);
    t.SetQuantizeOn(seed > 0);
    t.SetPrerolling(seed > 0);
    t.SetPrerollSamplesRemaining(static_cast<int32_t>(9 + seed));
    t.SetExpectedNextPosition(10 + seed);
    t.SetPositionJumped(seed > 0);
    t.SetStartRequested(seed > 0);
    t.SetHostPlayingBefore(seed > 0 ? 2 : 0);
    t.SetPreroll(seed > 0 ? Defines::Preroll4Bars : Defines::Preroll1Bar);
    t.SetPrerollOnlyWhenRecording(seed > 0);
    t.SetRecordingWaitsForMIDI(seed > 0);
}

} // namespace

TEST(TimeInfo, CopyFromTakesTheExportFieldsAndLeavesTheRest)
{
    // The source has its flags true and the target has them false, so a true flag after the copy
    // was taken over and a false one was left.
    TimeInfo source, target;
    SetAll(source, 1);
    SetAll(target, 0);
    target.CopyFrom(source);

    EXPECT_EQ(target.GetTempo(), 101);
    EXPECT_EQ(target.GetNotifiedTempo(), 51);
    // The inverse has no setter in SetAll; it must match the copied tempo of 101.
    EXPECT_EQ(target.GetInverseTempo(), 1.0 / 101);
    EXPECT_EQ(target.GetSongPosition(), 2);
    EXPECT_EQ(target.GetSubBlockPosition(), 3);
    EXPECT_EQ(target.GetSubBlockStart(), 4);
    EXPECT_EQ(target.GetSubBlockLength(), 5);
    EXPECT_TRUE(target.IsCycleActive());
    EXPECT_EQ(target.GetCycleStart(), 6);
    EXPECT_EQ(target.GetCycleEnd(), 7);
    EXPECT_EQ(target.GetNumerator(), 4u);
    EXPECT_EQ(target.GetDenominator(), 9u);
    EXPECT_EQ(target.GetBlockSize(), 65);
    EXPECT_EQ(target.GetSampleRate(), 48001.0f);
    EXPECT_TRUE(target.IsRecording());
    EXPECT_TRUE(target.IsPlaying());
    EXPECT_TRUE(target.HasTransportChanged());
    EXPECT_TRUE(target.IsMetronomeOn());
    EXPECT_TRUE(target.IsMetronomeOnlyWhenRecording());
    EXPECT_TRUE(target.IsQuantizeOn());
    EXPECT_TRUE(target.IsStartRequested());
    EXPECT_EQ(target.GetHostPlayingBefore(), 2);
    EXPECT_EQ(target.GetPreroll(), Defines::Preroll4Bars);
    EXPECT_TRUE(target.IsPrerollOnlyWhenRecording());
    EXPECT_TRUE(target.DoesRecordingWaitForMIDI());

    // Left as they were.
    EXPECT_FALSE(target.HasCycleChanged());
    EXPECT_FALSE(target.HasTimeSignatureChanged());
    // Seed 0 values. Had these been copied, bar start would be 8 and the samples to the next bar
    // 9.
    EXPECT_EQ(target.GetBarStart(), 7);
    EXPECT_EQ(target.GetSamplesToNextBar(), 8);
    EXPECT_FALSE(target.IsPrerolling());
    EXPECT_EQ(target.GetPrerollSamplesRemaining(), 9);
    EXPECT_EQ(target.GetExpectedNextPosition(), 10);
    EXPECT_FALSE(target.HasPositionJumped());
}

TEST(TimeInfo, InitializeReadsTheFourSettingsFromThePreferenceFile)
{
    {
        // Expects none of the four keys to be in the preference file yet, so this must stay ahead
        // of the writes below.
        TimeInfo fresh;
        EXPECT_EQ(fresh.GetPreroll(), Defines::PrerollOff);
        EXPECT_TRUE(fresh.IsPrerollOnlyWhenRecording());
        EXPECT_FALSE(fresh.DoesRecordingWaitForMIDI());
        EXPECT_FALSE(fresh.IsMetronomeOnlyWhenRecording());
    }
    // One setting at a time: each field reads its own key.
    ASSERT_TRUE(Options::WriteBoolean(OptionKeys::kOptionKeyMetroOnWhenRecording, true));
    {
        TimeInfo time;
        EXPECT_TRUE(time.IsMetronomeOnlyWhenRecording());
        EXPECT_TRUE(time.IsPrerollOnlyWhenRecording());
    }
    // Put back to false before the next key is written, so that mixed-up keys can't go unnoticed.
    ASSERT_TRUE(Options::WriteBoolean(OptionKeys::kOptionKeyMetroOnWhenRecording, false));
    ASSERT_TRUE(Options::WriteBoolean(OptionKeys::kOptionKeyPrerollOnlyWhenRecording, false));
    {
        TimeInfo time;
        EXPECT_FALSE(time.IsPrerollOnlyWhenRecording());
        EXPECT_FALSE(time.IsMetronomeOnlyWhenRecording());
    }
    ASSERT_TRUE(Options::WriteString(OptionKeys::kOptionKeyPrerollTime, "Preroll4Bars"));
    ASSERT_TRUE(Options::WriteBoolean(OptionKeys::kOptionKeyRecordingWaitsForMIDI, true));
    TimeInfo time;
    EXPECT_EQ(time.GetPreroll(), Defines::Preroll4Bars);
    EXPECT_TRUE(time.DoesRecordingWaitForMIDI());

    // An unknown name gives the nameless value 4.
    ASSERT_TRUE(Options::WriteString(OptionKeys::kOptionKeyPrerollTime, "preroll4bars"));
    time.Initialize();
    EXPECT_EQ(time.GetPreroll(), Defines::kNumberOfPrerolls);

    // Initialize puts back the constructor's values.
    SetAll(time, 1);
    ASSERT_TRUE(Options::WriteString(OptionKeys::kOptionKeyPrerollTime, "Preroll1Bar"));
    time.Initialize();
    EXPECT_EQ(time.GetTempo(), 120);
    EXPECT_EQ(time.GetInverseTempo(), 1.0 / 120);
    EXPECT_EQ(time.GetNotifiedTempo(), 120);
    EXPECT_EQ(time.GetSongPosition(), 0);
    EXPECT_EQ(time.GetSubBlockStart(), 0);
    EXPECT_EQ(time.GetSubBlockLength(), 0);
    EXPECT_FALSE(time.IsCycleActive());
    EXPECT_EQ(time.GetCycleEnd(), 0);
    EXPECT_EQ(time.GetNumerator(), 4u);
    EXPECT_EQ(time.GetBlockSize(), 0);
    EXPECT_EQ(time.GetSampleRate(), 44100.0f);
    EXPECT_FALSE(time.IsPlaying());
    EXPECT_FALSE(time.IsPrerolling());
    EXPECT_EQ(time.GetPrerollSamplesRemaining(), 0);
    EXPECT_EQ(time.GetHostPlayingBefore(), 0);
    EXPECT_EQ(time.GetPreroll(), Defines::Preroll1Bar);
    // False comes from the file, where it was written further up: the default is true, and SetAll
    // had set true as well.
    EXPECT_FALSE(time.IsPrerollOnlyWhenRecording());
    EXPECT_TRUE(time.DoesRecordingWaitForMIDI());
}

// A whole-state load resets the transport but keeps the user's pre-roll
// settings: Reset reads them again.
TEST(TimeInfo, ResetReadsTheSettingsAgainAndKeepsTheBlockFields)
{
    ASSERT_TRUE(Options::WriteString(OptionKeys::kOptionKeyPrerollTime, "Preroll4Bars"));
    ASSERT_TRUE(Options::WriteBoolean(OptionKeys::kOptionKeyMetroOnWhenRecording, true));
    TimeInfo time;
    SetAll(time, 1);
    // Each of the three is set against what the settings give. Pre-roll and metronome were written
    // above; the third key was not, so its default of true must return.
    time.SetPreroll(Defines::PrerollOff);
    time.SetMetronomeOnlyWhenRecording(false);
    time.SetPrerollOnlyWhenRecording(false);
    time.Reset();

    EXPECT_EQ(time.GetTempo(), 120);
    EXPECT_EQ(time.GetInverseTempo(), 1.0 / 120);
    EXPECT_EQ(time.GetNotifiedTempo(), 120);
    EXPECT_EQ(time.GetSongPosition(), 0);
    EXPECT_EQ(time.GetSubBlockPosition(), 0);
    EXPECT_EQ(time.GetNumerator(), 4u);
    EXPECT_EQ(time.GetDenominator(), 4u);
    EXPECT_FALSE(time.HasTimeSignatureChanged());
    EXPECT_FALSE(time.IsRecording());
    EXPECT_FALSE(time.IsPlaying());
    EXPECT_FALSE(time.HasTransportChanged());
    EXPECT_FALSE(time.IsMetronomeOn());
    EXPECT_FALSE(time.IsQuantizeOn());
    EXPECT_FALSE(time.IsStartRequested());
    EXPECT_EQ(time.GetHostPlayingBefore(), 0);
    EXPECT_EQ(time.GetPreroll(), Defines::Preroll4Bars);
    EXPECT_TRUE(time.IsMetronomeOnlyWhenRecording());
    EXPECT_TRUE(time.IsPrerollOnlyWhenRecording());
    // SetAll made this true. Its key is not written in this test, so reading the settings again
    // gives false.
    EXPECT_FALSE(time.DoesRecordingWaitForMIDI());

    // Unchanged by a reset.
    EXPECT_EQ(time.GetSubBlockStart(), 4);
    EXPECT_EQ(time.GetSubBlockLength(), 5);
    EXPECT_TRUE(time.IsCycleActive());
    EXPECT_EQ(time.GetCycleStart(), 6);
    EXPECT_TRUE(time.HasCycleChanged());
    EXPECT_EQ(time.GetBarStart(), 8);
    EXPECT_EQ(time.GetSamplesToNextBar(), 9);
    EXPECT_EQ(time.GetBlockSize(), 65);
    EXPECT_EQ(time.GetSampleRate(), 48001.0f);
    EXPECT_TRUE(time.IsPrerolling());
    EXPECT_EQ(time.GetPrerollSamplesRemaining(), 10);
    EXPECT_EQ(time.GetExpectedNextPosition(), 11);
    EXPECT_TRUE(time.HasPositionJumped());

    // The audio thread's form resets the transport alike and leaves the four
    // settings fields as their messages set them.
    SetAll(time, 1);
    // The file says Preroll4Bars, so Preroll1Bar surviving the call shows that ResetTransport does
    // not read the settings.
    time.SetPreroll(Defines::Preroll1Bar);
    {
        TorvaTest::ScopedRealtimeCheck check("the reset message's transport reset");
        time.ResetTransport();
    }
    EXPECT_EQ(time.GetTempo(), 120);
    EXPECT_EQ(time.GetNumerator(), 4u);
    EXPECT_FALSE(time.IsPlaying());
    EXPECT_FALSE(time.IsMetronomeOn());
    EXPECT_EQ(time.GetSampleRate(), 48001.0f);
    EXPECT_EQ(time.GetPreroll(), Defines::Preroll1Bar);
    EXPECT_TRUE(time.IsMetronomeOnlyWhenRecording());
    EXPECT_TRUE(time.IsPrerollOnlyWhenRecording());
    EXPECT_TRUE(time.DoesRecordingWaitForMIDI());
}

TEST(TimeInfo, AudioThreadWritesWhileTheEditorReads)
{
    TimeInfo time;
    TimeInfo exportCopy;
    {
        TorvaTest::ScopedRealtimeCheck check("time info on the audio thread");
        time.SetTempo(133);
        time.SetSongPosition(4);
        time.SetPlaying(true);
        EXPECT_GT(time.SamplesPerBar() + time.BeatsPerSample() + time.SamplesToDeltaQuarterNotes(64, 1, 1), 0);
        EXPECT_GT(TimeInfo::SamplesPerStep(133, 1, 44100, 1), 0);
        exportCopy.CopyFrom(time);
        time.CopyFrom(exportCopy);
    }

    std::atomic<bool> stop{false};
    // Tempo stays within 60 to 179 and the numerator within 1 to 7 over the default denominator of
    // 4. The reader's lower bounds therefore hold for each value written, and for the 133 and 4/4
    // in place before the thread starts.
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            time.SetTempo(60 + i % 120);
            time.SetSongPosition(i * 0.25);
            time.SetPlaying(i % 2 == 0);
            time.SetNumerator(1 + i % 7);
        }
    });
    for (int i = 0; i < 20000; ++i)
    {
        // EXPECT, not ASSERT: an early return would destroy a thread that has not been joined,
        // which ends the process.
        EXPECT_GE(time.GetTempo(), 60);
        EXPECT_GE(time.BeatsPerBar(), 1);
        (void)time.GetSongPosition();
        (void)time.IsPlaying();
    }
    // Must come before the join, since the writer loops until it sees the flag.
    stop = true;
    audio.join();
}

struct PrerollNameCase
{
    const char* name;
    int value;
};

TEST(Preroll, NamesMatchExactBytesOnly)
{
    // 4 stands for no match. The whole string has to agree: other case, a missing or extra letter
    // and spaces at either end all fail, and so does a null pointer.
    const PrerollNameCase cases[] = {
        {"PrerollOff", 0},    {"Preroll1Bar", 1},    {"Preroll2Bars", 2}, {"Preroll4Bars", 3},
        {"preroll2bars", 4},  {"PREROLL2BARS", 4},   {"Preroll2Bar", 4},  {"Preroll2Barss", 4},
        {" Preroll2Bars", 4}, {"Preroll2Bars ", 4}, {"", 4},
    };
    for (const PrerollNameCase& c : cases) EXPECT_EQ(Defines::StringToPreroll(c.name), c.value) << '"' << c.name << '"';
    EXPECT_EQ(Defines::StringToPreroll(nullptr), 4);

    const char* names[] = {"PrerollOff", "Preroll1Bar", "Preroll2Bars", "Preroll4Bars"};
    for (int value = 0; value < 4; ++value)
        EXPECT_STREQ(Defines::ToString(static_cast<Defines::Preroll>(value)), names[value]);
    EXPECT_STREQ(Defines::ToString(Defines::kNumberOfPrerolls), "");

    // CreatePrerollMap builds a separate map, PrerollMap hands out the shared one; their contents
    // must agree.
    const Defines::PrerollNameMap fresh = Defines::CreatePrerollMap();
    EXPECT_EQ(fresh.size(), 4u);
    EXPECT_EQ(fresh, Defines::PrerollMap());
}

// Each test case runs in a process of its own, so these two threads are the
// first to ask for the map.
TEST(Preroll, OneMapBuiltOnceWhenTwoThreadsAskFirst)
{
    std::atomic<int> ready{0};
    // Each thread writes its own slot and the slots are read after both joins, so plain pointers
    // are enough.
    const Defines::PrerollNameMap* seen[2] = {};
    auto ask = [&](int i) {
        ready.fetch_add(1);
        // Each thread spins until the other has arrived, which brings the two first calls as close
        // together as possible.
        while (ready.load() < 2) {}
        seen[i] = &Defines::PrerollMap();
    };
    std::thread a(ask, 0), b(ask, 1);
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->size(), 4u);
    // A later call from the main thread must return the same object too.
    EXPECT_EQ(seen[0], &Defines::PrerollMap());
}
