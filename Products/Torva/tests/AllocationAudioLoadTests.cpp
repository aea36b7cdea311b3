// Audio files dropped on pads: the road to the slicer or to one layer, the
// single load with its notices, failure alert and wait dialog, and the
// multiple-file load, through the real "Alloc server".
#include "AllocationTestSupport.h"

#include "EngineState.h"
#include "FileDialog.h"
#include "ImportPanel.h"
#include "REXTestSupport.h"
#include "PlatformREX.h"
#include "ScriptedDialogs.h"
#include "SynthEditorBase.h"

#include <fstream>

namespace AllocTest {
namespace {

namespace fs = std::filesystem;

// Loads run as jobs on the hub's server and report back by messages, so a test starts the audio,
// asks for the load and waits with Settle or WaitForSynth before it looks at layers, notices or
// alerts.
class AudioLoads : public HubTest
{
protected:
    // A drop on a pad button: no layer, no preview, kill, no slicing flags.
    void Drop(const std::string& path, int engine, int pad)
    {
        Hub().DoLoadFile(VString(path.c_str()), engine, pad, -1, -1, false, true, false, false);
    }
    // The file is empty because its presence is what counts: it keeps a dropped loop from going to
    // the slicer on its own.
    void MarkNoSlice(const std::string& folder)
    {
        TestTools::WriteText(TestTools::TempPath(folder + "/Torva.noslice"), "");
    }
    std::vector<VCtrl::ScriptedDialogs::Call> Alerts() const
    {
        return m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    }
    SynthEditorBase& EditorBase() { return *m_torva->GetSynthEditorBase(); }
    // A silent 16-bit mono WAV of exactly `bytes` bytes, 44 of them the
    // header; an odd size gets one byte after the data.
    std::string SizedSound(const std::string& name, uint64_t bytes)
    {
        // Rounds the audio down to whole 16-bit samples. For 10000001 bytes, 9999957 becomes
        // 9999956, and one byte is left over after the data; 10000000 bytes give the same 9999956.
        // The size must be above 44, or the unsigned subtraction wraps.
        const uint32_t data = static_cast<uint32_t>((bytes - 44) & ~uint64_t{1});
        const std::string path = TestTools::TempPath("Drops/" + name);
        std::ofstream out(path, std::ios::binary);
        const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        // The RIFF size leaves out its own eight-byte chunk header: 44 - 8 = 36 bytes of header,
        // plus the data.
        u32(36 + data);
        out.write("WAVEfmt ", 8);
        u32(16);
        // Format tag 1 is plain PCM, followed by one channel. The byte rate below follows from the
        // rest: 44100 samples x 2 bytes = 88200.
        u16(1);
        u16(1);
        u32(44100);
        u32(88200);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(data);
        // Seeking past the end and writing one byte gives the file its full length; the gap reads
        // back as zeros, which is the silence. Even tens of megabytes take no buffer this way.
        out.seekp(static_cast<std::streamoff>(bytes - 1));
        out.put('\0');
        out.close();
        EXPECT_EQ(fs::file_size(path), bytes);
        return path;
    }

    // Answers and records the alerts in place of real ones, so a failing load does not stop the
    // test at a dialog.
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(AudioLoads, ADroppedFileBecomesTheLayerOfItsPadOffTheAudioThread)
{
    // A layer without audio but with its own pan, to show below that the drop puts a new layer in
    // its place and carries the setting over.
    Layer* before = PutLayer(0, 4, 0, {});
    before->SetLayerParameter(Layer::Pan, 0.3f, Defines::QuellixSources(0));
    const std::string path = Sound("Kick.wav", 1500, "Kit");
    // Without the marker the drop could go to the slicer instead of to a layer.
    MarkNoSlice("Kit");
    StartAudio();
    Drop(path, 0, 4);
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 1));
    ASSERT_TRUE(Settle());

    const Layer* layer = m_torva->GetLayerPtr(0, 4, 0);
    ASSERT_NE(layer, before);
    ASSERT_TRUE(layer->GetAudioFilePtr());
    EXPECT_EQ(layer->GetAudioFilePtr()->GetPath().StdString(), path);
    // The markers span the whole sound, all 1500 frames that were written.
    EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(0, 1500));
    EXPECT_FLOAT_EQ(layer->GetLayerParameter(Layer::Pan, Defines::QuellixSources(0)), 0.3f) << "the old settings";
    // The name shows the pad counted from 1, so pad index 4 reads P5.
    EXPECT_EQ(PadName(0, 4), "P5 Kick");
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Kick"), std::string("Pad")));
    // The new layer and the new pad name are undone together, in one step.
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_EQ(m_torva->GetEngineState(0)->GetPadState(4).GetBrowserLocation().StdString(),
              TestTools::TempPath("Kit"));
    EXPECT_EQ(m_editor.Count(MT::e_closeSlicingPanel), 1);
    EXPECT_EQ(m_editor.Count(MT::e_switchToSlicerPanel), 0);
    const std::vector<float> progress = m_editor.Progress();
    ASSERT_FALSE(progress.empty());
    // The last progress value is 1.5, above a full 1. An exact comparison is fine because 1.5 has
    // no rounding in a float.
    EXPECT_EQ(progress.back(), 1.5f);
    for (const Notice& notice : m_editor.notices)
        EXPECT_TRUE(notice.type != MT::e_notifyFileLoadProgress || notice.path == path) << notice.path;
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioLoads, AutoSliceSendsLoopsToTheSlicerUnlessTheFolderSaysNo)
{
    const std::string loose = Sound("Loop.wav", 800, "Loops");
    // Same name and length as the loose loop, so between the first two rows only the marker file
    // differs.
    const std::string marked = Sound("Loop.wav", 800, "Marked");
    MarkNoSlice("Marked");
    StartAudio();
    // The rows show which setting wins. The marker and the as-one-sample flag each override auto
    // slice, while an explicit request to slice overrides all of them: the last row has auto slice
    // off, as-one-sample set and the marker present, and still reaches the slicer.
    const struct
    {
        const char* name;
        const std::string& path;
        bool autoSlice, asOneSample, slice;
        bool toSlicer;
    } rows[] = {
        {"auto slice", loose, true, false, false, true},
        {"marker file beside it", marked, true, false, false, false},
        {"as one sample", loose, true, true, false, false},
        {"auto slice off", loose, false, false, false, false},
        {"slice asked for", marked, false, true, true, true},
    };
    for (const auto& row : rows)
    {
        Hub().SetAutoSliceMode(row.autoSlice);
        // The counts below are per row, so the notices of the row before must go.
        m_editor.notices.clear();
        Hub().DoLoadFile(VString(row.path.c_str()), 0, 0, 0, -1, false, false, row.asOneSample, row.slice);
        ASSERT_TRUE(Settle()) << row.name;
        EXPECT_EQ(m_editor.Count(MT::e_notifySlicePanelLoadingComplete), row.toSlicer ? 1 : 0) << row.name;
        EXPECT_EQ(m_editor.Count(MT::e_closeSlicingPanel), row.toSlicer ? 0 : 1) << row.name;
        // The editor handles the slicer page's notices: each single load closes the run.
        EXPECT_EQ(m_torva->IsSlicerOpen(), row.toSlicer) << row.name;
    }
}

TEST_F(AudioLoads, ALockedPadKeepsItsLayerAndTheLoadStillCompletes)
{
    // The reference is held to the end of the test, so the pointer comparison at the end is with a
    // living file.
    VObjectRef<AudioFile> snare = Loaded(Sound("Snare.wav", 700));
    PutLayer(0, 9, 0, snare);
    PadAt(0, 9).Lock();
    const std::string path = Sound("Kick.wav", 900);
    StartAudio();
    // The load is asked for as usual; the lock has to show in its outcome, where completion is
    // reported but no layer is sent to the synth.
    Hub().DoLoadFile(VString(path.c_str()), 0, 9, 0, -1, false, true, true, false);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SawComplete());
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 0);
    EXPECT_EQ(m_torva->GetLayerPtr(0, 9, 0)->GetAudioFilePtr(), snare.get());
}

TEST_F(AudioLoads, FailuresShowTheirReasonAndNamesTheFile)
{
    const std::string broken = TestTools::TempPath("Drops/Broken.wav");
    TestTools::WriteText(broken, "RIFF....WAVEnot really");
    StartAudio();
    // Both loads are asked for before the wait, on two pads. The alerts must then come in the
    // order of the requests.
    Hub().DoLoadFile(VString(TestTools::TempPath("Drops/Missing.wav").c_str()), 0, 0, 0, -1, false, false, true,
                     false);
    Hub().DoLoadFile(VString(broken.c_str()), 0, 1, 0, -1, false, false, true, false);
    ASSERT_TRUE(Settle());
    const auto alerts = Alerts();
    // Fatal, because the lines below index both alerts.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "ALERT!");
    EXPECT_EQ(alerts[0].text,
              "Failed to load Missing.wav\nThe reason for the failure was:\nFile specified does not exist\n");
    // rfind with position 0 can match only at the start, so this is a prefix test. The length
    // check after it makes sure that some reason follows the prefix.
    EXPECT_EQ(alerts[1].text.rfind("Failed to load Broken.wav\nThe reason for the failure was:\n", 0), 0u)
        << alerts[1].text;
    EXPECT_GT(alerts[1].text.size(), std::string("Failed to load Broken.wav\nThe reason for the failure was:\n").size());
    EXPECT_TRUE(SawComplete()) << "a failed or stopped load still ends its row";
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 0);
}

// What a musician reads when a sound is damaged: the loader's own reason,
// not only that the sound reader failed. The files are sox's, then cut short
// or patched the way a broken copy or download leaves them.
TEST_F(AudioLoads, ADamagedSoundsAlertSaysWhatTheLoaderFoundInIt)
{
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // The null input -n carries no format of its own, hence the explicit rate, channel count and
    // sample size. The effect that follows decides how much audio comes out.
    const auto sox = [](const std::string& name, const std::vector<std::string>& effect) {
        const std::string path = TestTools::TempPath("Drops/" + name);
        std::vector<std::string> arguments = {"/usr/bin/sox", "-r", "44100", "-c", "1", "-n", "-b", "16", path};
        arguments.insert(arguments.end(), effect.begin(), effect.end());
        EXPECT_EQ(TestTools::Run(arguments), 0) << path;
        return path;
    };
    const std::vector<std::string> tone = {"synth", "4000s", "sine", "440"};
    // Keeps the first half of the bytes. The header survives whole and still announces all 4000
    // samples, about twice what the file now holds.
    const auto cutCopy = [&](const std::string& source, const std::string& name) {
        const std::string bytes = bytesOf(source);
        const std::string path = TestTools::TempPath("Drops/" + name);
        write(path, bytes.substr(0, bytes.size() / 2));
        return path;
    };
    // The first of those bytes given others.
    const auto patchedCopy = [&](const std::string& source, const std::string& name, const std::string& from,
                                 const std::string& to) {
        // Both patterns must have the same length, so that the file keeps its size and only the
        // named bytes change. If the pattern is not found the expectation fails, and the copy is
        // written unpatched.
        std::string bytes = bytesOf(source);
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) bytes.replace(at, to.size(), to);
        const std::string path = TestTools::TempPath("Drops/" + name);
        write(path, bytes);
        return path;
    };
    const std::string wav = sox("Whole.wav", tone);
    const std::string aiff = sox("Whole.aif", tone);
    // Two seconds at 44100 samples of 2 bytes are 176400 bytes of audio, well over the limit of
    // 65536 set below; the 4000-sample tones stay under it at about 8000.
    const std::string big = sox("Big.wav", {"synth", "2", "sine", "440"});
    // A folder with a sound's name, so the extension alone cannot pass for a file.
    std::filesystem::create_directories(TestTools::TempPath("Drops/Folder.wav"));
    const std::string cut = "The file is cut short: it ends before its audio does";
    const std::string notSound = "It is not a WAV or AIFF file this can read";
    // The format patterns are built with an explicit length of 10 because they contain zero bytes,
    // at which a plain C string would end.
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {cutCopy(wav, "CutShort.wav"), cut},
        {cutCopy(aiff, "CutShort.aif"), cut},
        // A WAV whose format tag names a coding nothing here decodes.
        {patchedCopy(wav, "Coded.wav", std::string("fmt \x10\0\0\0\x01\0", 10),
                     std::string("fmt \x10\0\0\0\x34\x12", 10)),
         notSound},
        {patchedCopy(wav, "NotRiff.wav", "RIFF", "RIFX"), notSound},
        {sox("Empty.wav", {"trim", "0", "0"}), "The file holds no audio"},
        {TestTools::TempPath("Drops/Folder.wav"), "It is not a regular file (a folder, a pipe or a device)"},
        {big, "The file is larger than the largest sample allowed (65536 bytes)"},
    };
    Files().SetMaximumFileSize(65536);
    StartAudio();
    int pad = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        m_dialogs.ClearCalls();
        // A new pad for each case, so no case meets what an earlier one left on its pad.
        Hub().DoLoadFile(VString(c.path.c_str()), 0, pad++, 0, -1, false, false, true, false);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(Alerts().size(), 1u);
        // The alert names the file without its folders.
        const std::string name = c.path.substr(c.path.find_last_of('/') + 1);
        EXPECT_EQ(Alerts()[0].text, "Failed to load " + name + "\nThe reason for the failure was:\n" + c.reason);
        // A failed load must not stay in the cache, where a later load of the same path could find
        // it.
        EXPECT_EQ(Files().GetNumberOfCachedFiles(), 0u);
    }
    // The whole files load: the damage is in the copies.
    for (const std::string& whole : {wav, aiff})
    {
        // Loads directly, without a job, and prints the loader's reason if the undamaged source
        // should fail.
        std::string error;
        EXPECT_TRUE(Files().LoadSample(SString(whole), false, false, error)) << whole << ": " << error;
    }
}

TEST_F(AudioLoads, TheWaitDialogComesAboveTenMillionBytesAndLeavesWithTheLoad)
{
    StartAudio();
    // The load ends before the tick: the dialog is added and removed in that one tick.
    for (const uint64_t bytes : {uint64_t{10000000}, uint64_t{10000001}})
    {
        const std::string path = SizedSound("Large" + std::to_string(bytes) + ".wav", bytes);
        Hub().DoLoadFile(VString(path.c_str()), 0, 0, 0, -1, false, false, true, false);
        VFoundation::VJobServer* server = Hub().GetJobServer();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits by sleeping and not by ticking, so that the job is over before the user interface
        // hears of it. The 30 seconds keep a stuck job from hanging the test.
        while (server->CountJobs() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Tick();
        // The overlay is made when a dialog is first added. Its existence shows that the dialog
        // came, and its invisibility on the next line that it left again.
        EXPECT_EQ(EditorBase().GetDialogOverlay() != nullptr, bytes > 10000000) << bytes;
        EXPECT_FALSE(EditorBase().IsDialogControlVisible()) << bytes;
        ASSERT_TRUE(Settle());
    }
}

TEST_F(AudioLoads, CancelInTheWaitDialogStopsTheLoadSilently)
{
    // Large enough that the read outlasts a few ticks.
    const std::string path = SizedSound("Huge.wav", 40000044);
    StartAudio();
    Hub().DoLoadFile(VString(path.c_str()), 0, 0, 0, -1, false, false, true, false);
    // On a fast machine the load may finish first, so either outcome ends the wait.
    ASSERT_TRUE(TickUntil([&] { return EditorBase().IsDialogControlVisible() || SawComplete(); }));
    // The bar follows the read.
    const auto bar = [&] {
        return EditorBase().GetDialogOverlay()->GetChildWithName(ImportPanel::kProgressBarName, true);
    };
    // SawComplete is asked first: if the load ended without a dialog there may be no overlay, and
    // bar() would go through a null pointer.
    ASSERT_TRUE(TickUntil([&] { return SawComplete() || (bar() && bar()->GetValue() > 0.0f); }));
    // A read that was too quick says nothing about Cancel, so the test is skipped and not failed.
    if (SawComplete()) GTEST_SKIP() << "the read ended before the dialog could be answered";
    VCtrl::Ctrl* dialog = EditorBase().GetDialogOverlay()->GetChildWithName(ImportPanel::kCancelName, true);
    ASSERT_TRUE(dialog);
    auto* label = dynamic_cast<VCtrl::CtrlLabel*>(
        EditorBase().GetDialogOverlay()->GetChildWithName(ImportPanel::kLabelName, true));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->StringValue().StdString(), "Loading large file... please wait...");
    // Sends the event a click on the Cancel button would send to its listeners.
    dialog->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(EditorBase().IsDialogControlVisible());
    EXPECT_TRUE(SawComplete()) << "a failed or stopped load still ends its row";
    // Stopping is the user's own choice, so unlike a failure it shows no alert, though completion
    // is still reported and no layer is set.
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 0);
}

// The REX library is found once per process, before the instrument starts.
class REXAudioLoads : public AudioLoads
{
protected:
    // The library must be loaded before the base SetUp makes the instrument. If it cannot be, the
    // fatal failure here keeps the test body from running.
    void SetUp() override
    {
        std::string error;
        ASSERT_NE(REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error), nullptr) << error;
        AudioLoads::SetUp();
    }
};

TEST_F(REXAudioLoads, AREXLoopOnOneLayerLoadsItsTruncatedCopy)
{
    const REX::REXInfo oneBar = {2, 0, 0, 0, 120000, 61440, 4, 4, 0};
    const std::string loop = REXTest::WriteLoop("Drops/Loop.rx2", oneBar,
                                                {REXTest::Slice(0, 500, 0.5f), REXTest::Slice(30720, 500, 0.25f)});
    StartAudio();
    // The second request already names the truncated copy. Both must end at the same path, so the
    // extension is not added twice.
    for (const std::string& path : {loop, loop + ".truncated"})
        Hub().DoLoadFile(VString(path.c_str()), 0, 3, 0, -1, false, false, true, false);
    ASSERT_TRUE(Settle());
    for (const auto& alert : Alerts()) ADD_FAILURE() << alert.text;
    // Both loads go to the same pad and layer, so the layer is looked at only after the second one
    // has arrived.
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 2));
    const AudioFile* file = m_torva->GetLayerPtr(0, 3, 0)->GetAudioFilePtr();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetPath().StdString(), loop + ".truncated") << "no second extension";
    // One cached file for two loads: they share one path, and the loop itself is not kept beside
    // its copy.
    EXPECT_EQ(Files().GetNumberOfCachedFiles(), 1u);
}

TEST_F(AudioLoads, SeveralFilesLoadInOneJobUpToTheFirstMissingOne)
{
    const std::string first = Sound("One.wav", 600);
    const std::string third = Sound("Three.wav", 600);
    StartAudio();
    // The missing file stands in the middle, so the test sees both what came before the stop and
    // what would have come after it.
    Hub().DoLoadAudioFiles({{SString(first), 0u, 10u, 0u},
                            {SString(TestTools::TempPath("Drops/Two.wav")), 0u, 11u, 0u},
                            {SString(third), 0u, 12u, 0u}},
                           true);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 1));
    EXPECT_EQ(m_editor.Count(MT::e_closeSlicingPanel), 1);
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 1);
    ASSERT_TRUE(m_torva->GetLayerPtr(0, 10, 0) && m_torva->GetLayerPtr(0, 10, 0)->GetAudioFilePtr());
    EXPECT_EQ(m_torva->GetLayerPtr(0, 10, 0)->GetAudioFilePtr()->GetPath().StdString(), first);
    // The third file exists and could be read; it stays unloaded because the list ended at the
    // second.
    EXPECT_FALSE(Files().IsFileAtPathLoaded(SString(third)));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, "Failed to load Two.wav\nThe reason for the failure was:\nFile specified does not exist\n");

    // A file the reader refuses stops the list the same way, and its alert
    // names it too.
    m_dialogs.ClearCalls();
    const std::string broken = TestTools::TempPath("Drops/Broken.wav");
    TestTools::WriteText(broken, "RIFF....WAVEnot really");
    // Here the refused file comes first, so nothing of the list may load.
    Hub().DoLoadAudioFiles({{SString(broken), 0u, 13u, 0u}, {SString(third), 0u, 14u, 0u}}, true);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].text, "Failed to load Broken.wav\nThe reason for the failure was:\n"
                                "The file is cut short: it ends before its audio does");
    EXPECT_FALSE(Files().IsFileAtPathLoaded(SString(third)));

    // An empty list completes at once.
    m_editor.notices.clear();
    // The notices were cleared just before, so a completion seen now belongs to this call and not
    // to the lists above.
    Hub().DoLoadAudioFiles({}, false);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SawComplete());
}

} // namespace
} // namespace AllocTest
