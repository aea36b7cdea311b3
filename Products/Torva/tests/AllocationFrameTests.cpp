// The hub's frame: its settings and the recent presets, the dispatch by file
// kind, the tick's finished jobs, the standard callbacks and the question
// before a new preset.
#include "AllocationTestSupport.h"

#include "Defines.h"
#include "Editor.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "HeaderBar.h"
#include "OptionKeys.h"
#include "Options.h"
#include "ScriptedDialogs.h"
#include "VRegistry.h"

#include <algorithm>

namespace AllocTest {
namespace {

// Runs the hub inside the test instrument and checks its outward effects: stored options, recorded
// loader calls, notices to the editor and scripted dialogs. HubSettings stores its options before
// the instrument exists, so its test sees what the hub reads at start, what the setters write and
// what closing writes. HubFrame's tests either go through DoLoadFile or call the callbacks
// installed by SetupJobCallbacks by hand. Order matters in both: notices are compared after
// EditorTick, and the callbacks of finished jobs run from the hub's own tick, so a test ticks or
// settles before it looks.
SString Key(const char* key)
{
    return SString(key);
}

class HubSettings : public HubTest
{
protected:
    // These have to be stored before the hub reads them; the first expectations of the test are
    // these same values seen through the hub's getters. The recent presets are numbered newest
    // first, so RecentDoc0 becomes item 0 of the list.
    void BeforeInstrument() override
    {
        Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorPlayPreview), false);
        Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorPreviewInPlace), true);
        Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorAutoSlice), false);
        Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorMultipleLayers), true);
        Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorResetLayerOnLoad), true);
        VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
        store.WriteStringForKey(SString("RecentDoc0"), SString("/p/Newest.torva"));
        store.WriteStringForKey(SString("RecentDoc1"), SString("/p/Older.torva"));
    }
    // A missing key reads as false. A true result therefore proves that the key was written, while
    // a false one does not tell a stored false from an absent key.
    static bool Stored(const char* key) { return Options::ReadBoolean(Key(key), false); }
};

TEST_F(HubSettings, AreReadAtStartWrittenByTheSettersAndTheRecentListKeptUnderItsKeys)
{
    EXPECT_FALSE(Hub().GetPreviewPlaybackState());
    // The auto-allocate state is kept under the preview-in-place key; the setter further down is
    // checked against the same key.
    EXPECT_TRUE(Hub().GetAutoAllocateState());
    EXPECT_FALSE(Hub().GetAutoSliceMode());
    EXPECT_TRUE(Hub().GetUseMultipleLayers());
    EXPECT_TRUE(Hub().GetClearLayersOnLoad());
    // The fixture stores nothing for these three, so they are the values the hub has without any
    // help from the test's own options.
    EXPECT_FLOAT_EQ(Hub().GetSliceSensitivity(), 0.75f);
    EXPECT_FLOAT_EQ(Hub().GetChopCount(), 16.0f);
    EXPECT_EQ(Hub().GetExtractionMode(), ISliceAnalyzerController::kExtractSlicesAndPattern);
    ASSERT_EQ(Hub().GetRecentPresetList().GetNumberOfItems(), 2);
    EXPECT_EQ(Hub().GetRecentPresetList().GetItem(0).StdString(), "/p/Newest.torva");

    // The multiple-layers switch waits for the next write.
    Hub().SetUseMultipleLayers(false);
    EXPECT_TRUE(Stored(OptionKeys::kOptionKeyAllocatorMultipleLayers));
    // One setter writes more than its own switch: the multiple-layers value left pending above
    // reaches the store here, which is why it reads false two lines on.
    Hub().SetPreviewPlaybackState(true);
    EXPECT_TRUE(Stored(OptionKeys::kOptionKeyAllocatorPlayPreview));
    EXPECT_FALSE(Stored(OptionKeys::kOptionKeyAllocatorMultipleLayers));
    Hub().SetAutoAllocateState(false);
    Hub().SetAutoSliceMode(true);
    EXPECT_FALSE(Stored(OptionKeys::kOptionKeyAllocatorPreviewInPlace));
    EXPECT_TRUE(Stored(OptionKeys::kOptionKeyAllocatorAutoSlice));
    // The setters' notices are looked at after a tick, and are expected in the order of the calls:
    // the preview mode first, then the slice mode.
    EditorTick();
    EXPECT_EQ(m_editor.Sequence({MT::e_updatePreviewModeChanged, MT::e_updateSliceModeChanged}),
              (std::vector<uint32_t>{MT::e_updatePreviewModeChanged, MT::e_updateSliceModeChanged}));
    EXPECT_TRUE(Stored(OptionKeys::kOptionKeyAllocatorResetLayerOnLoad)) << "the preferences' own switch";

    // The registry notice re-reads the clearing switch only.
    Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorResetLayerOnLoad), false);
    // Changed behind the hub's back: the store now says false while the hub still holds true. The
    // notice must leave the hub's value alone, and the write on closing must turn the stored one
    // back to true.
    Options::WriteBoolean(Key(OptionKeys::kOptionKeyAllocatorPlayPreview), false);
    VMessaging::TMessage<6, 3> changed;
    changed.SetMessageType(MT::e_registryOptionsChanged);
    Hub().HandleMessage(&changed);
    EXPECT_FALSE(Hub().GetClearLayersOnLoad());
    EXPECT_TRUE(Hub().GetPreviewPlaybackState());

    // Adding a path already in the list moves it to the front instead of repeating it. From
    // Newest, Older the list becomes Older, Newest, and then Third, Older, Newest.
    Hub().GetRecentPresetList().AddItemToList(SString("/p/Older.torva"));
    Hub().GetRecentPresetList().AddItemToList(SString("/p/Third.torva"));
    // The keys are compared once the hub has closed, so the list must have been written by then.
    CloseHub();
    VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
    // Three paths and two unused places. The fallback "?" in the read below differs from the empty
    // text, so the unused keys must really be written as empty and not just be absent.
    const char* expected[] = {"/p/Third.torva", "/p/Older.torva", "/p/Newest.torva", "", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store.ReadStringForKey(SString(("RecentDoc" + std::to_string(i)).c_str()), SString("?")).StdString(),
                  expected[i])
            << i;
    EXPECT_TRUE(Stored(OptionKeys::kOptionKeyAllocatorPlayPreview)) << "written again at the end";
}

class HubFrame : public HubTest
{
protected:
    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(HubFrame, EachFileKindGoesToItsLoaderAndAnyOtherToTheAudioLoader)
{
    const struct
    {
        const char* extension;
        int kind;
        // The indices each loader is expected to get from engine 2, pad 5 and pattern 7, with -1
        // where the kind has no use for one. A pad file keeps engine and pad, a pattern file
        // engine and pattern, a preset none of them.
        int engine, pad, pattern; // as recorded
    } rows[] = {
        {"torva", FileTypes::kLoadPreset, -1, -1, -1},
        {"torvaengine", FileTypes::kLoadEngine, 2, -1, -1},
        {"torvakit", FileTypes::kLoadKit, 2, -1, -1},
        {"torvapad", FileTypes::kLoadPad, 2, 5, -1},
        {"torvapattern", FileTypes::kLoadPattern, 2, -1, 7},
        {"torvabank", FileTypes::kLoadPatternBank, 2, -1, -1},
        {"mid", FileTypes::kLoadMIDI, 2, -1, 7},
        {"VXO", FileTypes::kLoadVexoPreset, -1, -1, -1},
        {"KIT", FileTypes::kLoadVexoKit, 2, -1, -1},
        {"V01", FileTypes::kLoadVexoPattern, 2, -1, 7},
        {"V24", FileTypes::kLoadVexoPatternBank, 2, -1, -1},
    };
    for (const auto& row : rows)
    {
        // The calls pile up over the rows, so the count before the load is also the index of the
        // call it adds. The check on the count has to stop the test, or At would be asked for a
        // call that was never recorded.
        const int before = Hub().GetContentLoaderCalls().Kept();
        // Engine, pad, layer and pattern all differ, so an index handed on in the wrong place
        // shows up in the row's comparison.
        Hub().DoLoadFile(VString((std::string("/content/File.") + row.extension).c_str()), 2, 5, 3, 7, false, true,
                         false, false);
        ASSERT_EQ(Hub().GetContentLoaderCalls().Kept(), before + 1) << row.extension;
        const StandInCall& call = Hub().GetContentLoaderCalls().At(before);
        EXPECT_EQ(call.kind, row.kind) << row.extension;
        EXPECT_EQ(call.a, row.engine) << row.extension;
        EXPECT_EQ(call.b, row.pad) << row.extension;
        EXPECT_EQ(call.c, row.pattern) << row.extension;
    }
    // Unclaimed: the audio loader, whose single load closes the slicer.
    Hub().SetAutoSliceMode(false);
    Hub().DoLoadFile(VString("/content/File.xyz"), 0, 0, 0, -1, false, true, false, false);
    ASSERT_TRUE(Settle());
    // Still the eleven calls of the table: the unclaimed extension adds none to the content
    // loaders' record.
    EXPECT_EQ(Hub().GetContentLoaderCalls().Kept(), 11);
    EXPECT_EQ(m_editor.Count(MT::e_closeSlicingPanel), 1);
    // The content loaders give their own alerts for their missing files.
    const std::vector<std::string> alerts = AlertTexts();
    EXPECT_EQ(std::count_if(alerts.begin(), alerts.end(),
                            [](const std::string& text) { return text.rfind("Failed to load File.xyz\n", 0) == 0; }),
              1);
}

TEST_F(HubFrame, EveryFinishedJobRunsItsCallbackEightATickInFinishingOrder)
{
    std::vector<std::string> names;
    // Eleven is more than one tick's eight and less than two ticks' sixteen, so the jobs must
    // spread over exactly two ticks. None of the files exists, and each failure's alert marks one
    // callback run.
    for (int i = 0; i < 11; ++i)
    {
        names.push_back("Gone" + std::to_string(i) + ".wav");
        Hub().DoLoadFile(VString(TestTools::TempPath("Drops/" + names.back()).c_str()), 0, i, 0, -1, false, false,
                         true, false);
    }
    VFoundation::VJobServer* server = Hub().GetJobServer();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits without ticking the hub. A tick in this loop would already run some callbacks, and the
    // first counted tick would no longer start with all eleven waiting.
    while (server->CountJobs() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server->CountJobs(), 0u);
    Hub().ATC_Tick();
    EXPECT_EQ(AlertTexts().size(), 8u);
    Hub().ATC_Tick();
    const std::vector<std::string> texts = AlertTexts();
    ASSERT_EQ(texts.size(), 11u) << "none is dropped";
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].rfind("Failed to load " + names[i] + "\n", 0), 0u) << texts[i];
    Hub().ATC_Tick();
    EXPECT_EQ(AlertTexts().size(), 11u) << "each exactly once";
}

TEST_F(HubFrame, ProgressNoticesMoveByAtLeastAMillionthAndSimulatedProgressStopsShortOfTheEnd)
{
    AllocationManager::LoadingData record(SString("/s/Kit.torvakit"));
    // Installs the callbacks in the record. No job runs here; the test calls them directly and so
    // controls each value.
    Hub().SetupJobCallbacks(record);
    int observed = 0;
    record.SetProgressObserver([&](AllocationManager::LoadingData&) { ++observed; });
    // The first 0.5 goes through and its repeat does not. 0.5000001 is only about a ten-millionth
    // further and is held back as well, and 0.6 goes through. That leaves two notices, and the
    // observer is called for those two alone.
    record.progressCallback(record, 0.5f);
    record.progressCallback(record, 0.5f);
    record.progressCallback(record, 0.5000001f);
    record.progressCallback(record, 0.6f);
    EditorTick();
    EXPECT_EQ(m_editor.Progress(), (std::vector<float>{0.5f, 0.6f}));
    EXPECT_EQ(observed, 2);

    m_editor.notices.clear();
    record.simulatedProgress = true;
    // With simulated progress the value passed in is ignored: the count goes on from the last
    // notice, 0.6, so the first one is 0.62. Sixty calls are enough to reach the ceiling of 0.85.
    for (int tick = 0; tick < 60; ++tick) record.progressCallback(record, 0.0f);
    record.completedCallback(record);
    EditorTick();
    const std::vector<float> progress = m_editor.Progress();
    ASSERT_GE(progress.size(), 2u);
    EXPECT_NEAR(progress.front(), 0.62f, 1e-6f);
    // Leaves out the last entry, which is the 1.5 sent on completion and lies above the ceiling on
    // purpose.
    for (size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_LE(progress[i], 0.85f);
    EXPECT_FLOAT_EQ(progress[progress.size() - 2], 0.85f);
    EXPECT_EQ(progress.back(), 1.5f);
}

TEST_F(HubFrame, ACompletedLoadWithoutAnObjectTellsTheHeaderBarItsPath)
{
    Editor* editor = m_torva->GetEditor();
    ASSERT_EQ(Hub().GetPathDelegate(), editor->GetHeaderBar()) << "set when the editor built its controls";
    AllocationManager::LoadingData kit(SString("/s/Funk.torvakit"));
    kit.engineIndex = 2;
    Hub().SetupJobCallbacks(kit);
    // Copied after the setup, so the copy carries the callbacks too. They work on the record
    // passed to them, so completing the copy leaves kit untouched for the second half.
    AllocationManager::LoadingData withFile = kit;
    withFile.path = SString("/s/Other.torvakit");
    withFile.loadedObject = VFoundation::MakeRef<VString>("a file");
    withFile.completedCallback(withFile);
    EXPECT_TRUE(editor->GetHeaderBar()->GetEnginePaths(2).kit.firstUse);
    EXPECT_FALSE(withFile.loadedObject) << "released";
    kit.completedCallback(kit);
    EXPECT_EQ(editor->GetHeaderBar()->GetEnginePaths(2).kit.fileName.StdString(), "Funk.torvakit");

    // Without a delegate the completion must still run through, and the header bar's preset path
    // stays unused.
    Hub().SetPathDelegate(nullptr);
    AllocationManager::LoadingData preset(SString("/s/Song.torva"));
    Hub().SetupJobCallbacks(preset);
    preset.completedCallback(preset);
    EXPECT_TRUE(editor->GetHeaderBar()->GetPresetDialogPath().firstUse);

    // A failure without a text stays silent and keeps its object.
    AllocationManager::LoadingData silent(SString("/s/Loop.wav"));
    Hub().SetupJobCallbacks(silent);
    silent.loadedObject = VFoundation::MakeRef<VString>("kept");
    silent.failedCallback(silent);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_TRUE(silent.loadedObject);
}

TEST_F(HubFrame, UnsavedChangesAreOfferedForSavingBeforeANewPreset)
{
    // The flag is a local caught by reference, so this relies on the continuation running, if at
    // all, before the call returns. The queued answers make that possible.
    const auto goesOn = [this] {
        bool goOn = false;
        Hub().SavePresetBeforeLoadingNew([&goOn] { goOn = true; });
        return goOn;
    };
    EXPECT_TRUE(goesOn()) << "nothing to save";
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Question).empty());
    const std::string saved = TestTools::TempPath("Saved.torva");
    const struct
    {
        const char* name;
        int button; // Save, Cancel, Don't Save
        const char* path;
        bool goOn;
        bool written;
    } rows[] = {
        {"don't save", 2, nullptr, true, false},
        {"cancel", 1, nullptr, false, false},
        {"save, then cancel the save", 0, "", false, false},
        {"save", 0, saved.c_str(), true, true},
    };
    // The row that saves has to come last: the file it writes stays on disk, and the earlier rows
    // expect none.
    for (const auto& row : rows)
    {
        // Set again for each row, as a completed save clears it; the check after the loop sees the
        // flag cleared by the last row.
        m_torva->SetNeedsSave(true);
        m_dialogs.ClearCalls();
        // The answer is an index into the buttons in their order on the dialog, and must be queued
        // before the question is asked. A path is queued only for the rows that go on to the save
        // dialog.
        m_dialogs.QueueAnswer(row.button);
        if (row.path) m_dialogs.QueuePath(row.path);
        EXPECT_EQ(goesOn(), row.goOn) << row.name;
        const auto questions = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Question);
        ASSERT_EQ(questions.size(), 1u) << row.name;
        EXPECT_EQ(questions[0].title, "Save changes?");
        EXPECT_EQ(questions[0].text,
                  "You have unsaved changes. Would you like to save before you load a new preset?");
        EXPECT_EQ(questions[0].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
        EXPECT_EQ(std::filesystem::exists(saved), row.written) << row.name;
    }
    EXPECT_FALSE(m_torva->NeedsSave());
}

} // namespace
} // namespace AllocTest
