// The musical record of a sample: its stored form, copying with and without
// the file tempo, and the tempo arithmetic as one table of the cases that
// decide each rule.
#include "AudioFileMarkers.h"
#include "AudioFileMetaData.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VAudioBuffer.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// A silent mono buffer of the given length; only its rate and length count.
VFoundation::VObjectRef<VAudio::VAudioBuffer> Buffer(double seconds, float rate = 44100.0f)
{
    auto buffer = VAudio::VAudioBuffer::NewTyped();
    // Rounds instead of truncating, so a length that is not a whole number of frames goes to the
    // nearest one: 2.6667 s at 44100 is 117601.47 and gives 117601.
    const auto frames = static_cast<unsigned>(std::lround(seconds * rate));
    (void)buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, frames, rate, 32, false, 0, true);
    return buffer;
}

// No two numbers here are equal, so a field stored or copied into the wrong place shows up in the
// comparisons. The two tempos, 136 and 137.5, matter most, because the tests below expect them to
// be treated differently.
AudioFileMetaData Filled()
{
    AudioFileMetaData data;
    data.m_name = "Amen break";
    // Longer than the record keeps, so the round trip starts from a text that has already been
    // cut.
    data.m_author = std::string(80, 'a').c_str();
    data.m_description = "four bars";
    data.m_fileTempo = 136.0f;
    data.m_tempo = 137.5f;
    data.m_pitch = 261.6256f;
    data.m_beats = 3.0f;
    data.m_bars = 4.0f;
    return data;
}

} // namespace

TEST(AudioFileMetaDataRecord, StoresEveryFieldButTheFileTempoAndRestoresWhatIsThere)
{
    AudioFileMetaData source = Filled();
    EXPECT_EQ(source.m_author.GetLength(), 63u) << "texts are cut to 63 characters";
    SerializationNode root(SString("root"), SString(""), 1);
    root.AddChildNode(SString("MetaData"), source);
    const std::string path = TestTools::TempPath("metadata.xml");
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path), root));
    const std::string text = TestTools::ReadText(path);
    // A literal match on the file's text, which fixes the order of the attributes as well as their
    // values.
    EXPECT_NE(text.find("<AudioFileMetaData name=\"MetaData\" version=\"2100\""), std::string::npos) << text;
    EXPECT_NE(text.find("BPM=\"137.5\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"Desc\" string=\"four bars\""), std::string::npos) << text;
    // This searches the whole text for the bare digits, so no other stored value may contain 136.
    // The values 137.5, 261.6256, 3 and 4 do not; keep that in mind when changing Filled().
    EXPECT_EQ(text.find("136"), std::string::npos) << "the file tempo is not stored";

    // A new tree, filled from disk, so the values checked below cannot come from the nodes built
    // for saving.
    SerializationNode loaded(SString("root"), SString(""), 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path), loaded));
    AudioFileMetaData back;
    ASSERT_TRUE(loaded.RestoreChildNode(SString("MetaData"), back));
    EXPECT_STREQ(back.m_name.CString(), "Amen break");
    // Compared with the cut text in the source, not with the 80 characters that were assigned.
    EXPECT_STREQ(back.m_author.CString(), source.m_author.CString());
    EXPECT_STREQ(back.m_description.CString(), "four bars");
    EXPECT_EQ(back.m_tempo, 137.5f);
    EXPECT_EQ(back.m_pitch, 261.6256f);
    EXPECT_EQ(back.m_beats, 3.0f);
    EXPECT_EQ(back.m_bars, 4.0f);
    // The source had 136. With nothing stored for it, a fresh record ends the restore at -1.
    EXPECT_EQ(back.m_fileTempo, -1.0f);

    // Absent attributes and children keep what the record held.
    SerializationNode partial(SString("AudioFileMetaData"), SString("MetaData"), 2100);
    // The only value in the node, and different from the 137.5 of the filled record, so a restored
    // tempo and a kept one can be told apart.
    partial.SetAttribute(SString("BPM"), 90.0f);
    AudioFileMetaData kept = Filled();
    kept.Serialize(partial, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(kept.m_tempo, 90.0f);
    EXPECT_EQ(kept.m_pitch, 261.6256f);
    EXPECT_EQ(kept.m_bars, 4.0f);
    EXPECT_STREQ(kept.m_name.CString(), "Amen break");
}

TEST(AudioFileMetaDataRecord, AssignmentTakesTheFileTempoAndCopyFromKeepsItsOwn)
{
    const AudioFileMetaData source = Filled();
    AudioFileMetaData assigned, copied;
    // Both targets start at 99, which is neither the source's 136 nor the -1 seen in a restored
    // record. Assignment must replace it and CopyFrom must leave it.
    assigned.m_fileTempo = copied.m_fileTempo = 99.0f;
    assigned = source;
    copied.CopyFrom(source);
    for (const AudioFileMetaData* each : {&assigned, &copied})
    {
        EXPECT_STREQ(each->m_name.CString(), "Amen break");
        EXPECT_EQ(each->m_tempo, 137.5f);
        EXPECT_EQ(each->m_bars, 4.0f);
        EXPECT_EQ(each->m_beats, 3.0f);
        EXPECT_EQ(each->m_pitch, 261.6256f);
    }
    EXPECT_EQ(assigned.m_fileTempo, 136.0f);
    EXPECT_EQ(copied.m_fileTempo, 99.0f);
}

// The rows show three steps in order: a tempo from the length, then one from the file name, then a
// fixed fallback. At 2 s, 120 BPM gives 4 beats, one bar; at 4.8 s, 100 BPM gives 8 beats, two
// bars. A 0.5 s buffer gets no tempo from its length, so its name decides, with 85 to 180
// accepted.
TEST(AudioFileMetaDataGuesses, TempoBarsAndBeatsFromLengthAndName)
{
    struct Case
    {
        const char* what;
        double seconds;
        const char* path;
        float tempo, bars, beats, pitch;
    } cases[] = {
        {"2 s: one bar at 120", 2.0, "/l/Loop.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        {"4.8 s: two bars at 100", 4.8, "/l/Loop.wav", 100.0f, 2.0f, 0.0f, 440.0f},
        {"a one-shot named by its digits", 0.5, "/l/Hit 125 Snare.wav", 125.0f, 0.0f, 2.0f, 440.0f},
        {"no digits", 0.5, "/l/Snare.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        {"84 is below the name's range", 0.5, "/l/Loop 84.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        {"181 is above it", 0.5, "/l/Loop 181.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        {"85 is inside it", 0.5, "/l/Loop 85.wav", 85.0f, 0.0f, 1.0f, 440.0f},
        {"the first run of digits only", 0.5, "/l/Kit2 Loop 120.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        {"digits of the folder do not count", 0.5, "/120/Snare.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        {"a huge run is out of range", 0.5, "/l/Hit 99999999999999999999.wav", 120.0f, 1.0f, 0.0f, 440.0f},
        // 1.3 s at 180 BPM is 0.975 bars: 1 bar, and the negative rest is 0 beats.
        {"slightly short of its bar", 1.3, "/l/Groove 180.wav", 180.0f, 1.0f, 0.0f, 440.0f},
    };
    // Beats after a tempo from the name are rounded up: 0.5 s at 125 BPM is 1.04 beats and gives
    // 2, at 85 BPM it is 0.71 and gives 1. The fallback is not computed this way: 0.5 s at 120 BPM
    // would be one beat, yet the rows expect 1 bar and 0 beats.
    for (const Case& c : cases)
    {
        AudioFileMetaData data;
        // Neither value can come from a guess, so any change to the pitch or the name is visible.
        data.m_pitch = 300.0f;
        data.m_name = "kept";
        data.GuessKeyData(*Buffer(c.seconds), SString(c.path));
        EXPECT_EQ(data.m_tempo, c.tempo) << c.what;
        // Bars and beats also tell a fallback from a name that was wrongly accepted. Taking 120
        // from "Kit2 Loop 120" or from the folder would give 0 bars and 1 beat instead of 1 and 0.
        EXPECT_EQ(data.m_bars, c.bars) << c.what;
        EXPECT_EQ(data.m_beats, c.beats) << c.what;
        // The pitch goes back to 440 only in the last fallback.
        const bool fellBack = c.tempo == 120.0f && c.seconds < 1.0;
        // A tempo of 120 alone does not mean the fallback ran: the 2 s row reaches 120 through its
        // length and keeps its pitch of 300.
        EXPECT_EQ(data.m_pitch, fellBack ? 440.0f : 300.0f) << c.what;
        EXPECT_STREQ(data.m_name.CString(), "kept");
    }

    AudioFileMetaData unchanged;
    unchanged.m_tempo = 77.0f;
    EXPECT_FALSE(unchanged.GuessKeyDataFromFilename(*Buffer(0.5), SString("/l/Loop 84.wav")));
    EXPECT_EQ(unchanged.m_tempo, 77.0f) << "a failed name step changes nothing";
}

TEST(AudioFileMetaDataGuesses, PlainTempoAndTheTwoConversions)
{
    struct Bpm
    {
        double seconds;
        float rate, bpm;
    } bpms[] = {
        {8.0, 44100.0f, 120.0f}, {8.0, 96000.0f, 120.0f}, {2.0, 44100.0f, 120.0f}, {2.6667, 44100.0f, 90.0f},
        {0.5, 44100.0f, 0.0f},   {10.0, 44100.0f, 96.0f}, {0.0, 44100.0f, 0.0f},
    };
    // The guess depends on time, not on frames: 8 s gives 120 at either rate. It is also rounded:
    // one bar in 2.6667 s is about 89.999 BPM, and exactly 90 is expected. At 10 s, 96 BPM is 16
    // beats, four bars. Lengths of 0.5 s and of zero give 0, meaning no guess.
    for (const Bpm& c : bpms)
    {
        const auto buffer = Buffer(c.seconds, c.rate);
        EXPECT_EQ(AudioFileMetaData::GuessBPMFromAudioBuffer(
                      buffer.get(), AudioFileMarkers(0, static_cast<uint32_t>(std::lround(c.seconds * c.rate)))),
                  c.bpm)
            << c.seconds << " s at " << c.rate;
    }
    EXPECT_EQ(AudioFileMetaData::GuessBPMFromAudioBuffer(nullptr, AudioFileMarkers(0, 88200)), 0.0f);

    // Just 441 frames long, while the markers below span up to 348390. The calculations take only
    // the rate from the buffer and the length from the markers.
    const auto rate = Buffer(0.01);
    float tempo = -1.0f;
    // Two bars are 8 beats, and 8 beats in 4 s make 120 BPM.
    AudioFileMetaData::DoDetermineTempoFromBarsAndBeats(*rate, AudioFileMarkers(0, 4 * 44100), tempo, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(tempo, 120.0f);
    // The variable still holds 120 from the call above, so the zero shows that the result is
    // written even when there is nothing to count.
    AudioFileMetaData::DoDetermineTempoFromBarsAndBeats(*rate, AudioFileMarkers(0, 4 * 44100), tempo, 0.0f, 0.0f);
    EXPECT_EQ(tempo, 0.0f) << "no bars and no beats";

    struct Length
    {
        double seconds;
        float tempo, bars, beats;
    } lengths[] = {
        {7.9, 120.0f, 4.0f, 0.0f}, // 15.8 beats: the rest rounds up to a full bar
        {7.0, 120.0f, 3.0f, 2.0f}, // 14 beats
        {1.0, 120.0f, 0.0f, 2.0f},
        {2.0, 1.0e38f, 0.0f, 0.0f}, // an endless count would never finish
    };
    for (const Length& c : lengths)
    {
        // Negative starting values make a result that was never written fail the checks.
        float bars = -1.0f, beats = -1.0f;
        AudioFileMetaData::DoDetermineBarsAndBeatsFromTempo(
            *rate, AudioFileMarkers(0, static_cast<uint32_t>(std::lround(c.seconds * 44100))), c.tempo, bars, beats);
        // For the huge tempo the bars and beats in the row are not compared. Reaching this line
        // shows that the call returned, and the count only has to be finite.
        if (c.tempo > 1000.0f)
        {
            EXPECT_TRUE(std::isfinite(bars)) << "a huge tempo still gives a count";
            continue;
        }
        EXPECT_EQ(bars, c.bars) << c.seconds;
        EXPECT_EQ(beats, c.beats) << c.seconds;
    }
}
