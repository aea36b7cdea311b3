// Sample paths on real folder trees with WAV files made by sox: the forms a
// saved file writes, the steps that find a stored path again, and the copies
// into the samples folder.
#include "TorvaTestSupport.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Engine.h"
#include "Layer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VXMLFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// Builds real folder trees and checks both directions of a sample path: the text a saved pad holds
// for it, and the file that text leads back to. Writing goes through SavePadWith, which saves the
// pad and reads the stored attribute out of the XML. Reading goes through LoadingFrom and then
// Resolve, in that order, because relative text is looked up from the folder of the file loaded
// last. SetOptions chooses the written form, and its choice holds until the next call. Each test
// works under a root folder with its own name, so it sees no files of another test.
class SamplePaths : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        // HOME is read after the base SetUp has run, so a change made there is honoured.
        m_root = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_root);
    }

    std::string At(const std::string& relative) const { return (m_root / relative).string(); }
    // A short WAV written by sox, its folders made first.
    std::string Wav(const std::string& relative) const
    {
        const std::string path = At(relative);
        fs::create_directories(fs::path(path).parent_path());
        // The test is on the exact extension, so other names get four bytes that are not audio.
        // That is enough where only the file's presence matters.
        if (fs::path(path).extension() != ".wav")
        {
            TestTools::WriteBytes(path, {1, 2, 3, 4}); // a REX loop stands in as bytes
            return path;
        }
        // For sox "100s" means 100 samples, not seconds: about 2.3 ms at 44100 Hz.
        EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", "1", "-n", "-b", "16", path, "synth", "100s",
                                  "sine", "440"}),
                  0);
        return path;
    }
    // The record as a load of the file at `relative` leaves it.
    void LoadingFrom(const std::string& relative)
    {
        const std::string path = At(relative);
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the load below reads it.
        std::ofstream(path) << "<root><Pad name=\"Pad\"/></root>";
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(m_torva->SerializePadFileToPad(SString(path), *m_torva->GetPadPtr(0, 0)));
    }
    // Passes false for the direction from stored text to a usable file. An empty result means that
    // no step found one.
    std::string Resolve(const std::string& stored) { return m_torva->ConvertSamplePath(SString(stored), false).StdString(); }
    // Layer 0 of the current pad plays the file; the pad file is saved and
    // its stored path read back.
    std::string SavePadWith(const std::string& sample, const std::string& padFile)
    {
        // With an empty name the pad is saved as it stands.
        if (!sample.empty())
        {
            auto file = VFoundation::MakeRef<AudioFile>();
            file->SetFileName(SString(sample));
            Pad& pad = *m_torva->GetPadPtr(0, 0);
            // Each call puts a new layer into slot 0, so a result does not depend on the sample of
            // the call before.
            auto layer = VFoundation::MakeRef<Layer>(0u, 0u, 0u, m_torva, m_torva->GetSongInfo());
            layer->SetAudioFile(file, false);
            VFoundation::VObjectRef<Layer> old;
            pad.SwapLayer(0, layer, old);
        }
        fs::create_directories(fs::path(At(padFile)).parent_path());
        // EXPECT is used because the fatal ASSERT forms need a function that returns void; after a
        // failure the search below still runs.
        EXPECT_TRUE(m_torva->SerializeCurrentPad(SString(At(padFile))));
        VFoundation::SerializationNode root;
        EXPECT_TRUE(VFoundation::VXMLFile::Load(SString(At(padFile)), root));
        return FindStored(root);
    }
    // Depth-first search that returns the first non-empty name. A node that carries the attribute
    // ends the search of its own branch, even when the text is empty. The caller therefore gets ""
    // both for an empty attribute and for none at all.
    static std::string FindStored(const VFoundation::SerializationNode& node)
    {
        SString stored;
        if (node.GetAttributeAsStringIfExists(SString("AudioFileName"), stored)) return stored.StdString();
        for (size_t i = 0; i < node.GetChildCount(); ++i)
        {
            const std::string found = FindStored(*node.GetChildAtIndex(i));
            if (!found.empty()) return found;
        }
        return std::string();
    }
    static void SetOptions(bool samples, bool relative)
    {
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySaveSamplesWithChunks), samples);
        // Both keys follow `relative`, so these tests never have one switched on without the
        // other.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAudioDeveloperMode), relative);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySaveRelativePathWithChunks), relative);
    }

    Torva* m_torva = nullptr;
    fs::path m_root;
};

} // namespace

// All cases save to Presets/A.torvapad, so the folder Presets is the base. Kick.wav lies below it
// and gets the [RELATIVE] form; Snare.wav lies beside it and needs one step up. A sample that does
// not exist is stored as empty text, with or without the samples option.
TEST_F(SamplePaths, EveryWriteForm)
{
    const std::string kick = Wav("Presets/Drums/Kick.wav");
    const std::string outside = Wav("Samples/Snare.wav");
    struct Case
    {
        const char* what;
        bool samples, relative;
        // `expected` is compared with the whole stored text, so the absolute case expects the very
        // path that was put in.
        std::string sample, expected;
    } cases[] = {
        {"absolute", false, false, kick, kick},
        {"relative inside", false, true, kick, "[RELATIVE]Drums/Kick.wav"},
        {"relative outside", false, true, outside, "../Samples/Snare.wav"},
        {"samples folder", true, false, outside, "Samples/Snare.wav"},
        {"missing file", false, false, At("Gone/Clap.wav"), ""},
        {"missing file with samples", true, false, At("Gone/Clap.wav"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetOptions(c.samples, c.relative);
        EXPECT_EQ(SavePadWith(c.sample, "Presets/A.torvapad"), c.expected);
    }
    // The copy keeps the last folder of its source: Samples/Snare.wav goes to
    // A.samples/Samples/Snare.wav, which is also why the stored text reads "Samples/Snare.wav".
    EXPECT_TRUE(fs::is_regular_file(At("Presets/A.samples/Samples/Snare.wav")));
    EXPECT_FALSE(fs::exists(At("Presets/A.samples/Gone"))) << "a missing file is not copied";
    SetOptions(false, false);
    EXPECT_EQ(m_torva->ConvertSamplePath(SString(), true).StdString(), "") << "empty";
}

// A row with one file shows that a step finds it; a row with two shows which step comes first. The
// file beside the preset wins over the samples folder, and the samples folder itself wins over its
// sub-folders. Sub-folder a wins over b although b is created first, so creation order does not
// decide.
TEST_F(SamplePaths, ResolveStepsInOrder)
{
    std::string climb128, climb129;
    for (int i = 0; i < 128; ++i) climb128 += "../";
    climb129 = climb128 + "../";
    // The preset lies 130 folders below the case folder: "deep" and 129 times "d". Climbing 128
    // leaves two, deep/d, where x.wav is found. Climbing 129 would reach deep, where an x.wav also
    // waits, yet the result must be empty: 128 steps are the limit. The "old/" in front names no
    // real folder, so the system cannot resolve the path beside the preset first.
    std::string deep = "deep";
    for (int i = 0; i < 129; ++i) deep += "/d";

    struct Case
    {
        const char* what;
        std::vector<std::string> wavs; // made before resolving
        // For "../ inside", Drums does not exist, so the lookup beside the file fails. Dropping
        // "Drums/" and climbing once leads to the case folder, not to Presets, and finds nothing.
        // For the truncated REX only Loop.rx2 exists on disk, and the result still carries the
        // ".truncated" ending.
        std::string file, stored, expected; // expected relative to the case's folder; "" empty
    } cases[] = {
        {"as stored", {"Elsewhere/Kick.wav"}, "Presets/A.torvakit", "@Elsewhere/Kick.wav", "Elsewhere/Kick.wav"},
        {"beside the file", {"Presets/Drums/Kick.wav", "Presets/A.samples/Drums/Kick.wav"}, "Presets/A.torvakit",
         "Drums/Kick.wav", "Presets/Drums/Kick.wav"},
        {"in the samples folder", {"Presets/A.samples/Drums/Kick.wav", "Presets/A.samples/a/Drums/Kick.wav"},
         "Presets/A.torvakit", "Drums/Kick.wav", "Presets/A.samples/Drums/Kick.wav"},
        {"first sub-folder", {"Presets/A.samples/b/Drums/Kick.wav", "Presets/A.samples/a/Drums/Kick.wav"},
         "Presets/A.torvakit", "Drums/Kick.wav", "Presets/A.samples/a/Drums/Kick.wav"},
        {"hidden sub-folder skipped", {"Presets/A.samples/.x/Drums/Kick.wav"}, "Presets/A.torvakit", "Drums/Kick.wav",
         ""},
        {"[RELATIVE]", {"Presets/Drums/Kick.wav"}, "Presets/A.torvakit", "[RELATIVE]Drums/Kick.wav",
         "Presets/Drums/Kick.wav"},
        // Beside the file, the system resolves the "../" itself.
        {"climbing beside", {"Samples/Kick.wav"}, "Presets/A.torvakit", "../Samples/Kick.wav",
         "Presets/../Samples/Kick.wav"},
        // What stands before the first "../" is dropped; then each step climbs.
        {"climbing", {"Samples/Kick.wav"}, "Presets/A.torvakit", "Old/Path/../Samples/Kick.wav", "Samples/Kick.wav"},
        {"128 steps", {"deep/d/x.wav"}, deep + "/A.torvakit", "old/" + climb128 + "x.wav", "deep/d/x.wav"},
        {"129 steps", {"deep/x.wav", "x.wav"}, deep + "/A.torvakit", "old/" + climb129 + "x.wav", ""},
        {"../ inside", {"Presets/Kick.wav"}, "Presets/A.torvakit", "Drums/../Kick.wav", ""},
        {"truncated REX", {"Presets/A.samples/Loops/Loop.rx2"}, "Presets/A.torvakit", "Loops/Loop.rx2.truncated",
         "Presets/A.samples/Loops/Loop.rx2.truncated"},
        {"nothing", {}, "Presets/A.torvakit", "Drums/Kick.wav", ""},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A numbered folder for each row keeps files of earlier rows from satisfying a later one.
        const std::string folder = "case" + std::to_string(n++) + "/";
        for (const std::string& wav : c.wavs) Wav(folder + wav);
        LoadingFrom(folder + c.file);
        // "@" marks a path to be stored as absolute; the table cannot hold it because the row's
        // folder is only named here.
        const std::string stored = c.stored[0] == '@' ? At(folder + c.stored.substr(1)) : c.stored;
        EXPECT_EQ(Resolve(stored), c.expected.empty() ? "" : At(folder + c.expected));
    }
}

TEST_F(SamplePaths, OnlyRegularFilesAndFoldersCount)
{
    LoadingFrom("Presets/A.torvakit");
    fs::create_directories(At("Presets/A.samples/Drums"));
    // Opening a FIFO to read blocks until a writer comes, so the type has to be checked before a
    // path is accepted.
    ASSERT_EQ(::mkfifo(At("Presets/Drums.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(At("Presets/A.samples/Drums/Kick.wav").c_str(), 0600), 0);
    // The same refusal is checked for three steps: the absolute path, the place beside the file,
    // and the samples folder.
    EXPECT_EQ(Resolve(At("Presets/Drums.wav")), "") << "a FIFO never counts";
    EXPECT_EQ(Resolve("Drums.wav"), "");
    EXPECT_EQ(Resolve("Drums/Kick.wav"), "");
    EXPECT_EQ(Resolve("Drums"), "") << "a folder is no sample";
    // A regular file in a sub-folder is now found, so the FIFO at the nearer place is passed over
    // and does not end the search.
    Wav("Presets/A.samples/Zed/Drums/Kick.wav");
    EXPECT_EQ(Resolve("Drums/Kick.wav"), At("Presets/A.samples/Zed/Drums/Kick.wav"));
}

TEST_F(SamplePaths, SavingSamplesCopiesEachFileOnceWithoutOverwriting)
{
    const std::string kick = Wav("Library/Drums/Kick.wav");
    SetOptions(true, false);
    EXPECT_EQ(SavePadWith(kick, "Presets/A.torvapad"), "Drums/Kick.wav");
    const std::string copy = At("Presets/A.samples/Drums/Kick.wav");
    ASSERT_TRUE(fs::is_regular_file(copy));
    EXPECT_EQ(TestTools::ReadBytes(copy), TestTools::ReadBytes(kick));
    // Three other bytes stand in the copy now, so a second copy over it would show.
    TestTools::WriteBytes(copy, {1, 2, 3});
    EXPECT_EQ(SavePadWith(kick, "Presets/A.torvapad"), "Drums/Kick.wav");
    EXPECT_EQ(TestTools::ReadBytes(copy), (std::vector<uint8_t>{1, 2, 3})) << "the first copy stays";
    // The count covers all sub-folders and so also catches a second copy under another name. Each
    // true adds 1.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(At("Presets/A.samples"))) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);

    // The saved form resolves back to the copy once the pad file is loaded.
    LoadingFrom("Presets/B.torvapad");
    // A.samples still exists, so the result below shows that the samples folder is taken from the
    // name of the loaded file, B.
    fs::copy(At("Presets/A.samples"), At("Presets/B.samples"), fs::copy_options::recursive);
    EXPECT_EQ(Resolve("Drums/Kick.wav"), At("Presets/B.samples/Drums/Kick.wav"));

    // No copy for an empty reference; true when samples are not saved.
    EXPECT_FALSE(m_torva->SaveAudioFile(VFoundation::VObjectRef<AudioFile>()));
    SetOptions(false, false);
    // This save also gives the instrument a new target file, so a copy made in spite of the option
    // would be looked for under C.samples.
    ASSERT_TRUE(m_torva->SerializeCurrentPad(SString(At("Presets/C.torvapad"))));
    EXPECT_TRUE(m_torva->SaveAudioFile(VFoundation::VObjectRef<AudioFile>()));
    EXPECT_FALSE(fs::exists(At("Presets/C.samples")));
}
