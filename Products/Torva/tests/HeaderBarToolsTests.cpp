// The header bar's tools and help menus on the real instrument with its
// editor open headless and its audio side applying what they post: the rows
// over the options, the reset both ways read back from the model, the
// default preset saved, refused, failed and thrown, moved to the trash, the
// export panel from the shipped skin, the help pages through a recording
// opener, the size and scale resets, and the menus' pictures.
#include "AllocationTestSupport.h"

#include "AnalyticsHitRecorder.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "Editor.h"
#include "Engine.h"
#include "ExportPanel.h"
#include "FileDialog.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformProcess.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "ScopedRealtimeCheck.h"
#include "ScriptedDialogs.h"
#include "SynthEditorBase.h"
#include "TimeInfo.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "VURL.h"

#include <cairo.h>

#include <fstream>
#include <sstream>

namespace AllocTest {
namespace {

namespace fs = std::filesystem;
using VCtrl::CtrlOptionMenu;
using VCtrl::CtrlOptionMenuItem;
using Kind = VCtrl::ScriptedDialogs::Kind;

// The menus' own hits, each "-" / -1; the save and load they start send
// theirs besides.
std::vector<std::string> HitCategories()
{
    // Matching hits come back in the order they were recorded with repeats kept, so callers can
    // compare the whole list and catch a hit sent twice. Everything outside the filter, such as
    // the hits of the save and load, is passed over.
    std::vector<std::string> categories;
    for (const TorvaTest::RecordedHit& hit : TorvaTest::RecordedHits())
        if (hit.category.starts_with("ui.") || hit.category == "data.save-as-default-preset" ||
            hit.category == "data.clear-default-preset")
        {
            // The label and value are checked here rather than in the tests, so each test that
            // compares categories also proves these two fields.
            EXPECT_EQ(hit.label, "-") << hit.category;
            EXPECT_EQ(hit.value, -1) << hit.category;
            categories.push_back(hit.category);
        }
    return categories;
}

// Fixture for all the tests below. They build a menu through the header bar's own builder, fire
// one of its rows, and then read what changed in the options, the files, the scripted dialogs, the
// recorded hits or the instrument.
class HeaderBarTools : public HubTest
{
protected:
    // The base goes first because the header bar is reached through the editor it has opened. The
    // hits are cleared last, so whatever was recorded during opening does not count in a test.
    void SetUp() override
    {
        HubTest::SetUp();
        m_header = m_torva->GetEditor()->GetHeaderBar();
        ASSERT_NE(m_header, nullptr);
        TorvaTest::ClearRecordedHits();
    }
    void TearDown() override
    {
        // A test may end with the preferences or the export panel still up, so the dialog is taken
        // down while the editor still exists. The null check matters because GoogleTest runs
        // TearDown even after a fatal failure in SetUp.
        if (SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditorBase() : nullptr) editor->RemoveDialogControl();
        HubTest::TearDown();
    }

    // The rows as "Title", "-" for a divider, "[x] " or "[ ] " before a
    // check item and " (off)" after a disabled row.
    static std::vector<std::string> Rows(const CtrlOptionMenu& menu)
    {
        std::vector<std::string> rows;
        for (size_t i = 0; i < menu.Count(); ++i)
        {
            const CtrlOptionMenuItem* item = menu.GetItem(i);
            // Dividers are settled before the title is asked for. The other marks add up: a
            // checked but disabled row reads "[x] Save samples with presets (off)".
            if (dynamic_cast<const VCtrl::CtrlOptionMenuDivider*>(item))
            {
                rows.emplace_back("-");
                continue;
            }
            std::string row;
            if (const auto* check = dynamic_cast<const VCtrl::CtrlOptionMenuCheckItem*>(item))
                row = check->IsChecked() ? "[x] " : "[ ] ";
            row += item->StringValue().StdString();
            if (!item->IsEnabled()) row += " (off)";
            rows.push_back(row);
        }
        return rows;
    }
    // Takes the builder as a member pointer so that both menus share this code. Each call fills a
    // new menu, so the rows show the options as they are now and not as they were at an earlier
    // build.
    VObjectRef<CtrlOptionMenu> Build(void (HeaderBar::*build)(CtrlOptionMenu&))
    {
        VObjectRef<CtrlOptionMenu> menu = CtrlOptionMenu::NewTyped();
        (m_header->*build)(*menu);
        return menu;
    }
    std::vector<std::string> ToolsRows() { return Rows(*Build(&HeaderBar::BuildToolsMenu)); }
    std::vector<std::string> HelpRows() { return Rows(*Build(&HeaderBar::BuildHelpMenu)); }
    // Picks the row of that title as the menu would.
    void Pick(void (HeaderBar::*build)(CtrlOptionMenu&), const std::string& title)
    {
        // The local reference keeps the menu and its items alive while the item's event runs.
        VObjectRef<CtrlOptionMenu> menu = Build(build);
        for (size_t i = 0; i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title)
            {
                // Only the title is compared, without check mark or "(off)", and the enabled state
                // is not looked at. A row can therefore be fired while it is disabled, as the find
                // row is once its requests have been cleared.
                menu->GetItem(i)->FireEvent();
                return;
            }
        // A wrong title fails the test without ending it, so later expectations still run and may
        // fail as a consequence.
        ADD_FAILURE() << "no row " << title;
    }
    void PickTool(const std::string& title) { Pick(&HeaderBar::BuildToolsMenu, title); }
    void PickHelp(const std::string& title) { Pick(&HeaderBar::BuildHelpMenu, title); }

    static std::string DefaultPreset() { return Paths::GetDefaultPresetPath().StdString(); }
    static void Store(const char* key, bool value) { Options::WriteBoolean(SString(key), value); }
    // A key that was never written reads as false, so a false result alone does not prove that
    // something was stored.
    static bool Read(const char* key) { return Options::ReadBoolean(SString(key), false); }
    // What the audio side applied, read with it stopped.
    template <class F>
    auto Applied(F read)
    {
        // The instrument's engines belong to the running audio side, so they are read, and in some
        // tests written, only between the stop and the start. The callback has to return a value
        // because it is held across the restart; callers that only act or check return 0.
        StopAudio();
        auto value = read();
        StartAudio();
        return value;
    }
    // Until the audio side has applied `count` more of the type.
    bool AppliedMore(uint32_t type, int before, int count = 1)
    {
        // The earlier count must be taken before the message is posted, or a quick apply would
        // already be included in it. With a count of 2 before and one more wanted, this waits for
        // 3.
        return TickUntil([&] { return m_torva->Count(type) >= before + count; });
    }

    // Borrowed from the editor, and set again for each test in SetUp.
    HeaderBar* m_header = nullptr;
    // Stands in for the dialogs: answers are queued before the pick that asks, and each call is
    // kept by kind so that its text and number can be checked afterwards.
    VCtrl::ScriptedDialogs m_dialogs;
};

// --- the tools menu

TEST_F(HeaderBarTools, ToolsMenuRowsFollowTheOptionsTheDefaultPresetAndTheRequests)
{
    // One combination of options, preset file and pending requests, with the part of the menu that
    // depends on them. The rows above that part are the same in each case and are added in the
    // loop.
    struct Case
    {
        bool audioDeveloper, relative, samples, preset, requests;
        std::vector<std::string> tail; // from "Clear default preset" on
    };
    const std::string clear = "Clear default preset", clearOff = "Clear default preset (off)";
    const std::string find = "Find missing files...", findOff = "Find missing files... (off)";
    // The relative paths row appears only in audio developer mode. In the second case that option
    // is on but its row is hidden, and the samples row stays enabled; in the fourth the row is
    // shown and checked, and the samples row is disabled.
    const Case cases[] = {
        {false, false, false, false, false,
         {clearOff, "-", findOff, "-", "Export as audio...", "-", "[ ] Save samples with presets"}},
        {false, true, true, true, true, {clear, "-", find, "-", "Export as audio...", "-", "[x] Save samples with presets"}},
        {true, false, true, false, false,
         {clearOff, "-", findOff, "-", "Export as audio...", "-", "[ ] Save relative sample paths",
          "[x] Save samples with presets"}},
        {true, true, false, true, false,
         {clear, "-", findOff, "-", "Export as audio...", "-", "[x] Save relative sample paths",
          "[ ] Save samples with presets (off)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.audioDeveloper << c.relative << c.samples << c.preset << c.requests);
        Store(OptionKeys::kOptionKeyAudioDeveloperMode, c.audioDeveloper);
        Store(OptionKeys::kOptionKeySaveRelativePathWithChunks, c.relative);
        Store(OptionKeys::kOptionKeySaveSamplesWithChunks, c.samples);
        // Each case starts without the file, whatever the case before it left. Removing a file
        // that is not there is no error.
        fs::remove(DefaultPreset());
        if (c.preset)
        {
            fs::create_directories(fs::path(DefaultPreset()).parent_path());
            // The content is no real preset. One letter is enough, because the clear row depends
            // on the file being there and nothing here loads it.
            TestTools::WriteText(DefaultPreset(), "x");
        }
        Files().ClearAudioFileRequests();
        if (c.requests)
        {
                // One pending request for a file that does not exist, tied to no layer, is enough
                // to enable the find row.
                Files().RequestAudioFileLoad(AudioFileLoadRequest(SString("/gone/Kick.wav"), VObjectRef<Layer>(),
                                                              AudioFileMarkers(0, 50), AudioFileMarkers(0, 50),
                                                              false));
        }
        std::vector<std::string> expected = {"Preferences", "-", "Reset Torva2", "Save as default preset"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(ToolsRows(), expected);
    }
    fs::remove(DefaultPreset());
    Files().ClearAudioFileRequests();

    // The check items write the negation, read again at the next build.
    Store(OptionKeys::kOptionKeyAudioDeveloperMode, true);
    // Both options start from off, with developer mode on so that the relative paths row exists to
    // be picked.
    Store(OptionKeys::kOptionKeySaveRelativePathWithChunks, false);
    Store(OptionKeys::kOptionKeySaveSamplesWithChunks, false);
    PickTool("Save relative sample paths");
    EXPECT_TRUE(Read(OptionKeys::kOptionKeySaveRelativePathWithChunks));
    // The second pick proves that the row toggles rather than just sets. It also turns relative
    // paths off again, since the samples row is disabled while they are on in developer mode.
    PickTool("Save relative sample paths");
    EXPECT_FALSE(Read(OptionKeys::kOptionKeySaveRelativePathWithChunks));
    PickTool("Save samples with presets");
    EXPECT_TRUE(Read(OptionKeys::kOptionKeySaveSamplesWithChunks));

    // The three toggles above must not have sent a menu hit of their own.
    EXPECT_TRUE(HitCategories().empty());
    PickTool("Preferences");
    ASSERT_NE(m_header->GetOptionsPanel(), nullptr);
    EXPECT_EQ(HitCategories(), (std::vector<std::string>{"ui.open-preferences"}));
    TorvaTest::ClearRecordedHits();

    // The missing-files dialog: made once for this instrument, shown each time.
    struct Dialog : IFileFindPanel
    {
        // The counter lives in the test because the header bar takes ownership of the dialog that
        // the factory returns.
        int* shown;
        explicit Dialog(int* s) : shown(s) {}
        void Show() override { ++*shown; }
    };
    int made = 0, shown = 0;
    // Replaces the real dialog, and checks on the way that the factory is given this very
    // instrument.
    m_header->SetFileFindPanelFactory([&](Torva* torva) {
        EXPECT_EQ(torva, m_torva);
        ++made;
        return std::make_unique<Dialog>(&shown);
    });
    PickTool("Find missing files...");
    PickTool("Find missing files...");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(HitCategories(), (std::vector<std::string>{"ui.find-missing-files", "ui.find-missing-files"}));
}

// Sets up state that a reset has to wipe (kit names, switches, titles, an undo step) and state it
// has to keep (the selected engine). It then answers No and Yes in turn and compares the
// instrument with both.
TEST_F(HeaderBarTools, ResetWithoutADefaultPresetLeavesEightFreshEnginesTheSelectionAndTheSwitchesOff)
{
    fs::remove(DefaultPreset());
    StartAudio();
    Torva::Port* port = m_torva->GetMessagePort();
    const int selected = m_torva->Count(MT::e_selectEngine);
    port->PostMessageToSynth(MT::e_selectEngine, {3}, {});
    port->PostGlobalMessageToSynth(MT::e_toggleMetronome, {VFoundation::VValue(true)});
    port->PostGlobalMessageToSynth(MT::e_toggleQuantize, {VFoundation::VValue(true)});
    ASSERT_TRUE(AppliedMore(MT::e_toggleQuantize, 0));
    ASSERT_TRUE(AppliedMore(MT::e_selectEngine, selected));
    Applied([&] {
        // Written straight into the engines rather than posted, which is why the audio side is
        // stopped around it.
        for (int e = 0; e < 8; ++e) m_torva->GetEngine(e)->SetKitName(VFoundation::VFixedString<64>("Old kit"));
        return 0;
    });
    m_header->UpdateHostName(SString("Song"));
    static_cast<VCtrl::CtrlLabel*>(m_header->GetControl("PresetLabel"))->SetValue(VFoundation::VString("Song"));
    // Without an undo step the later check for an empty history would pass even if the reset never
    // cleared it.
    m_torva->GetUndoAllocator()->CreatePatternUndo(SString("Before"), 0, 0);
    ASSERT_TRUE(m_torva->GetUndoManager()->CanUndo());
    // Kept only to compare addresses after the reset, which replaces the engines. These pointers
    // must not be followed once that has happened.
    std::array<const Engine*, 8> before{};
    for (int e = 0; e < 8; ++e) before[e] = m_torva->GetEngine(e);

    // No: nothing changes.
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    PickTool("Reset Torva2");
    ASSERT_EQ(m_dialogs.Calls(Kind::Question).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(Kind::Question)[0].text, HeaderBar::kResetQuestion);
    EXPECT_TRUE(m_torva->GetUndoManager()->CanUndo());
    EXPECT_EQ(m_header->GetLastHostTitle().StdString(), "Torva2 - Song");
    EXPECT_TRUE(HitCategories().empty());

    // Both counts are taken after the refused reset and before the accepted one, so that they
    // measure the accepted one alone.
    const int resets = m_torva->Count(MT::e_resetTorva);
    const int selections = m_torva->Count(MT::e_selectEngine);
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    PickTool("Reset Torva2");
    // The reset is followed by a selection message, so waiting for one more selection is the sign
    // that the reset is through. The reset count is then exact: one more and not two.
    ASSERT_TRUE(AppliedMore(MT::e_selectEngine, selections));
    EXPECT_EQ(m_torva->Count(MT::e_resetTorva), resets + 1);
    // Supplies the expected kit name from a newly built engine, so the test does not break if the
    // default name changes.
    const Engine fresh(0, m_torva, m_torva->GetSongInfo());
    Applied([&] {
        for (int e = 0; e < 8; ++e)
        {
            SCOPED_TRACE(e);
            const Engine* engine = m_torva->GetEngine(e);
            EXPECT_NE(engine, before[e]) << "a new engine";
            EXPECT_EQ(engine->GetIndex(), static_cast<unsigned>(e));
            EXPECT_EQ(engine->GetKitName().CString(), std::string(fresh.GetKitName().CString()));
        }
        EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 3) << "the selection as it was";
        EXPECT_FALSE(m_torva->GetTimeInfo()->IsMetronomeOn());
        EXPECT_FALSE(m_torva->GetTimeInfo()->IsQuantizeOn());
        return 0;
    });
    EXPECT_FALSE(m_torva->GetUndoManager()->CanUndo());
    // The labels follow on the editor's tick after the reset's notice, which
    // a loaded machine may deliver a tick or two after the selection.
    const auto label = [&](const char* name) {
        // The cast is unchecked, so both names must belong to labels in the skin.
        return static_cast<VCtrl::CtrlLabel*>(m_header->GetControl(name))->StringValue().StdString();
    };
    EXPECT_TRUE(TickUntil([&] { return label("KitLabel").empty() && label("PresetLabel").empty(); }))
        << "kit \"" << label("KitLabel") << "\", preset \"" << label("PresetLabel") << "\"";
    EXPECT_EQ(m_header->GetLastHostTitle().StdString(), "Torva2");
    // The question came up twice but there is only one hit, because the refused reset sends none.
    EXPECT_EQ(HitCategories(), std::vector<std::string>{"ui.reset-torva"});
}

// Saves a state under one kit name, changes the name, and resets. Only a load of the saved file
// can bring the first name back.
TEST_F(HeaderBarTools, ResetWithADefaultPresetLoadsIt)
{
    StartAudio();
    Applied([&] {
        m_torva->GetEngine(0)->SetKitName(VFoundation::VFixedString<64>("Default kit"));
        return 0;
    });
    PickTool("Save as default preset");
    ASSERT_TRUE(fs::exists(DefaultPreset()));
    Applied([&] {
        m_torva->GetEngine(0)->SetKitName(VFoundation::VFixedString<64>("Changed"));
        return 0;
    });
    TorvaTest::ClearRecordedHits();
    // Taken so the test can show that this path never applies the fresh reset message: the count
    // has to stay the same.
    const int resets = m_torva->Count(MT::e_resetTorva);

    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    PickTool("Reset Torva2");
    ASSERT_TRUE(Settle());
    const std::string kit = Applied([&] { return std::string(m_torva->GetEngine(0)->GetKitName().CString()); });
    EXPECT_EQ(kit, "Default kit") << "the preset's state";
    EXPECT_EQ(m_torva->Count(MT::e_resetTorva), resets) << "the load, not the fresh state";
    EXPECT_EQ(HitCategories(), std::vector<std::string>{"ui.reset-torva"});
}

// --- the default preset

TEST_F(HeaderBarTools, SavingTheDefaultPresetWritesItWithItsSamplesAndPutsTheOptionBack)
{
    const std::string sample = Sound("Kick.wav", 4410);
    PutLayer(0, 0, 0, Loaded(sample));
    StartAudio();
    Store(OptionKeys::kOptionKeySaveSamplesWithChunks, false);
    bool forced = false;
    // Wraps the real save to see the option at the moment of writing. Before and after the save it
    // is off, so only a look from inside the writer can show that it was switched on.
    m_header->SetDefaultPresetWriter([&](const SString& path) {
        forced = Read(OptionKeys::kOptionKeySaveSamplesWithChunks);
        return m_torva->SerializeCurrentState(path);
    });

    PickTool("Save as default preset");
    EXPECT_TRUE(forced) << "samples go with the default preset";
    EXPECT_FALSE(Read(OptionKeys::kOptionKeySaveSamplesWithChunks)) << "the musician's option back";
    ASSERT_TRUE(fs::exists(DefaultPreset()));
    // Swapping the extension gives the folder beside the preset: DefaultPreset.torva becomes
    // DefaultPreset.samples.
    const fs::path samples = fs::path(DefaultPreset()).replace_extension("samples");
    ASSERT_TRUE(fs::is_directory(samples));
    bool copied = false;
    // Searched through all levels and matched by file name alone, so the test does not depend on
    // how the folder is laid out inside.
    for (const auto& entry : fs::recursive_directory_iterator(samples))
        copied = copied || entry.path().filename() == "Kick.wav";
    EXPECT_TRUE(copied) << "the sample saved beside it";
    EXPECT_TRUE(m_dialogs.Calls(Kind::Question).empty()) << "nothing to overwrite yet";
    EXPECT_EQ(HitCategories(), std::vector<std::string>{"data.save-as-default-preset"});
    // Loadable: a whole state the instrument takes back.
    StopAudio();
    EXPECT_TRUE(m_torva->Serialize(SString(DefaultPreset()), true, false));
    StartAudio();

    // An existing one: No leaves the file, the option and the hits alone.
    const std::string written = TestTools::ReadText(DefaultPreset());
    TorvaTest::ClearRecordedHits();
    // Cleared so that a later true could only come from the writer running again, which a No must
    // prevent.
    forced = false;
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    PickTool("Save as default preset");
    ASSERT_EQ(m_dialogs.Calls(Kind::Question).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(Kind::Question)[0].text, HeaderBar::kOverwriteDefaultQuestion);
    EXPECT_FALSE(forced);
    EXPECT_EQ(TestTools::ReadText(DefaultPreset()), written);
    EXPECT_FALSE(Read(OptionKeys::kOptionKeySaveSamplesWithChunks));
    EXPECT_TRUE(HitCategories().empty());
}

TEST_F(HeaderBarTools, AFailedOrThrowingSaveStillPutsTheOptionBack)
{
    // Both starting values are needed. Code that simply switched the option off after a save would
    // pass with false and fail with true.
    for (bool option : {false, true})
    {
        SCOPED_TRACE(option);
        Store(OptionKeys::kOptionKeySaveSamplesWithChunks, option);
        m_dialogs.ClearCalls();
        TorvaTest::ClearRecordedHits();
        // This writer creates no file, so no overwrite question comes up in either round and no
        // answer has to be queued.
        m_header->SetDefaultPresetWriter([](const SString&) { return false; });
        PickTool("Save as default preset");
        ASSERT_EQ(m_dialogs.Calls(Kind::Alert).size(), 1u);
        EXPECT_EQ(m_dialogs.Calls(Kind::Alert)[0].text, HeaderBar::kSaveFailedAlert);
        EXPECT_EQ(Read(OptionKeys::kOptionKeySaveSamplesWithChunks), option);
        // The hit is for the choice and not for its success, so a failed save sends it too.
        EXPECT_EQ(HitCategories(), std::vector<std::string>{"data.save-as-default-preset"});

        m_header->SetDefaultPresetWriter([](const SString&) -> bool { throw std::runtime_error("disk gone"); });
        // Called directly instead of through the menu row, so that the exception reaches this
        // check without passing through the menu's event code.
        EXPECT_THROW(m_header->SaveDefaultPreset(), std::runtime_error);
        EXPECT_EQ(Read(OptionKeys::kOptionKeySaveSamplesWithChunks), option) << "restored on the way out";
    }
}

TEST_F(HeaderBarTools, ClearingTheDefaultPresetMovesItToTheTrash)
{
    fs::create_directories(fs::path(DefaultPreset()).parent_path());
    // A known content, so that the copy in the trash can be recognised as this file and not just
    // one of the same name.
    TestTools::WriteText(DefaultPreset(), "state");
    // The desktop trash lies under XDG_DATA_HOME, so the variable has to be set. The moved file is
    // expected in its files folder, with a matching .trashinfo record in info.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";

    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    PickTool("Clear default preset");
    EXPECT_TRUE(fs::exists(DefaultPreset())) << "No keeps it";
    EXPECT_TRUE(HitCategories().empty());

    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    PickTool("Clear default preset");
    // One question for the No and one for the Yes, so index 1 is the one that led to the move.
    ASSERT_EQ(m_dialogs.Calls(Kind::Question).size(), 2u);
    EXPECT_EQ(m_dialogs.Calls(Kind::Question)[1].text, HeaderBar::kClearDefaultQuestion);
    EXPECT_FALSE(fs::exists(DefaultPreset()));
    EXPECT_EQ(TestTools::ReadText(trash + "/files/DefaultPreset.torva"), "state");
    const std::string info = TestTools::ReadText(trash + "/info/DefaultPreset.torva.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    EXPECT_EQ(HitCategories(), std::vector<std::string>{"data.clear-default-preset"});
    const std::vector<std::string> rows = ToolsRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Clear default preset (off)"), rows.end());

    // Already gone: no question, nothing happens.
    m_header->ClearDefaultPreset();
    // No answer is queued for this call. The number of questions staying at two shows that it
    // returned before asking.
    EXPECT_EQ(m_dialogs.Calls(Kind::Question).size(), 2u);
}

TEST_F(HeaderBarTools, ExportIsTheShippedPanelMadeOnceAndShownEachTime)
{
    SynthEditorBase* editor = m_torva->GetSynthEditorBase();
    PickTool("Export as audio...");
    ExportPanel* panel = m_header->GetExportPanel();
    ASSERT_NE(panel, nullptr);
    // The export code finds its controls by name, so a control renamed or dropped in the skin
    // shows up here by that name.
    for (const char* name : {"SourceButtonGroup", "OutputTypeButtonGroup", "SingleOutputComboBox", "NormalizeComboBox",
                             "TailTextBox", "LoopButton", "AutoCropButton", "StartButton", "CancelButton",
                             "ProgressBar"})
        EXPECT_NE(panel->GetChildWithName(SString(name), true), nullptr) << name;
    EXPECT_EQ(panel->GetParent(), editor->GetDialogOverlay());
    // A choice in the shipped group reaches its setting.
    auto* group = static_cast<VCtrl::CtrlButtonGroup*>(panel->GetChildWithName(SString("SourceButtonGroup"), true));
    group->SetValue(ExportPanel::kSong);
    // Setting the value and then notifying the listeners stands in for a click on the group.
    group->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    // The fallback of -1 keeps an option that was never written apart from a stored choice.
    EXPECT_EQ(Options::ReadInteger(SString(OptionKeys::kOptionKeyExportSource), -1), ExportPanel::kSong);

    // The panel is taken off the overlay first, so the parent check after the second pick proves
    // that it was put back and not merely left there.
    editor->RemoveDialogControl();
    PickTool("Export as audio...");
    EXPECT_EQ(m_header->GetExportPanel(), panel) << "made once";
    EXPECT_EQ(panel->GetParent(), editor->GetDialogOverlay()) << "shown again";
}

// --- the help menu

TEST_F(HeaderBarTools, HelpMenuOffersTheDeveloperConsolesOnlyInDeveloperMode)
{
    const std::vector<std::string> common = {"About",
                                             "-",
                                             "Open manual",
                                             "Open tutorial videos",
                                             "Open user forum",
                                             "Open F.A.Q.",
                                             "Vendrasil support",
                                             "-",
                                             "Reset UI size to default",
                                             "Reset UI scale to 100%",
                                             "Show MIDI Console"};
    EXPECT_EQ(HelpRows(), common) << "off by default";
    Store(OptionKeys::kOptionKeyDeveloperMode, true);
    std::vector<std::string> developer = common;
    // Developer mode only appends: the eleven common rows keep their places and a divider with two
    // consoles follows, fourteen rows in all.
    developer.insert(developer.end(), {"-", "Show developer console", "Show colour console"});
    EXPECT_EQ(HelpRows(), developer);
}

TEST_F(HeaderBarTools, WebPagesOpenOnlyASetWebAddressOnceWithItsHit)
{
    const std::string record = TestTools::TempPath("opened.txt");
    const std::string script = TestTools::TempPath("opener.sh");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    VInternet::VURL::SetOpenerProgram(script);
    // Waits up to 100 times 5 ms for the record, then 30 ms more so that a second start could
    // still write. It removes the record after reading, so each call reports only what happened
    // since the last one. When nothing opens it takes the full 530 ms or more, which happens six
    // times for each of the five pages, about 16 seconds in all.
    const auto opened = [&] {
        for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        VFoundation::Platform::ReapFinishedChildren();
        const std::string text = fs::exists(record) ? TestTools::ReadText(record) : std::string();
        fs::remove(record);
        return text;
    };
    // Ties a menu row to the option holding its address and to the hit expected when it opens.
    struct Page
    {
        const char* row;
        const char* key;
        const char* hit;
    };
    const Page pages[] = {
        {"Open manual", OptionKeys::kOptionKeyManualURL, "ui.open-manual"},
        {"Open tutorial videos", OptionKeys::kOptionKeyVideosURL, "ui.open-tutorial-videos"},
        {"Open user forum", OptionKeys::kOptionKeyForumURL, "ui.open-user-forum"},
        {"Open F.A.Q.", OptionKeys::kOptionKeyFAQURL, "ui.open-faq"},
        {"Vendrasil support", OptionKeys::kOptionKeySupportURL, "ui.open-vendrasil-support"},
    };
    for (const Page& page : pages)
    {
        SCOPED_TRACE(page.row);
        TorvaTest::ClearRecordedHits();
        PickHelp(page.row);
        EXPECT_EQ(opened(), "") << "no address ships";
        // Each entry fails in its own way: a leading dash that a program could take for an option,
        // a file address, a space, a script address and a control character.
        for (const char* refused : {"-https://example.org", "file:///etc/passwd", "https://example.org/a b",
                                    "javascript:alert(1)", "https://example.org/\x01"})
        {
            Options::WriteString(SString(page.key), SString(refused));
            PickHelp(page.row);
            EXPECT_EQ(opened(), "") << refused;
        }
        EXPECT_TRUE(HitCategories().empty());
        // Holding the option's key makes the address different for each page, so a row that read
        // another page's option would be caught. The ampersand and the $(id) would be acted on by
        // a shell, so their arriving unchanged shows that none came between.
        const std::string address = std::string("https://example.org/") + page.key + "?a=1&b=$(id)";
        Options::WriteString(SString(page.key), SString(address));
        PickHelp(page.row);
        EXPECT_EQ(opened(), "1|" + address + "\n") << "one argument, once";
        EXPECT_EQ(HitCategories(), std::vector<std::string>{page.hit});
        Options::WriteString(SString(page.key), SString());
    }
    // The opener is set on the class and not on an object, so the script would otherwise stay in
    // use after this test.
    VInternet::VURL::SetOpenerProgram("");
}

TEST_F(HeaderBarTools, SizeAndScaleResetsAskTheHostAndWriteOnlyTheScaleKeys)
{
    RootControl* root = m_torva->GetEditor()->GetRoot();
    // Searches backwards for the newest size request, whose width is in index and height in value.
    // The pair of -1 means that the host was never asked.
    const auto lastSize = [&]() -> std::pair<int, int> {
        for (int i = m_host.CallCount() - 1; i >= 0; --i)
            if (m_host.CallAt(i).opcode == audioMasterSizeWindow)
                return {m_host.CallAt(i).index, static_cast<int>(m_host.CallAt(i).value)};
        return {-1, -1};
    };
    const auto sizeCalls = [&] {
        int n = 0;
        for (int i = 0; i < m_host.CallCount(); ++i) n += m_host.CallAt(i).opcode == audioMasterSizeWindow;
        return n;
    };
    root->SetScalingFactor(1.5f);
    // A size that neither reset would produce, so finding it unchanged later proves that the key
    // was not written.
    Options::WriteString(SString(OptionKeys::kOptionKeyLastEditorSize), SString("1,1"));
    Options::WriteInteger(SString(OptionKeys::kOptionKeyEditorScaling), 150);
    // Cleared after the preparation, so that a size request caused by setting the scale cannot be
    // taken for one from the menu.
    m_host.ClearCalls();

    PickHelp("Reset UI size to default");
    // From a default of 1400 by 850 at scale 1.5: 1400 * 1.5 = 2100 and 850 * 1.5 = 1275.
    EXPECT_EQ(lastSize(), (std::pair<int, int>{2100, 1275})) << "the default size times the scale";
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeyLastEditorSize), SString()).StdString(), "1,1")
        << "nothing written";
    EXPECT_EQ(HitCategories(), std::vector<std::string>{"ui.reset-ui-size-to-default"});

    TorvaTest::ClearRecordedHits();
    PickHelp("Reset UI scale to 100%");
    EXPECT_FLOAT_EQ(root->GetScalingFactor(), 1.0f);
    // Compared with the root's size after the reset and not with fixed numbers, because the point
    // is that host, root and stored size agree.
    EXPECT_EQ(lastSize(), (std::pair<int, int>{root->Width(), root->Height()}));
    EXPECT_EQ(Options::ReadInteger(SString(OptionKeys::kOptionKeyEditorScaling), 0), 100);
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeyLastEditorSize), SString()).StdString(),
              std::to_string(root->Width()) + "," + std::to_string(root->Height()));
    EXPECT_EQ(HitCategories(), std::vector<std::string>{"ui.reset-ui-scale-to-default"});

    // At 100 % already: nothing.
    TorvaTest::ClearRecordedHits();
    m_host.ClearCalls();
    Options::WriteString(SString(OptionKeys::kOptionKeyLastEditorSize), SString("1,1"));
    PickHelp("Reset UI scale to 100%");
    EXPECT_EQ(sizeCalls(), 0);
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeyLastEditorSize), SString()).StdString(), "1,1");
    EXPECT_TRUE(HitCategories().empty());
}

// The console open and MIDI arriving: the audio block's notifications come
// from the pool, and a burst the queue cannot take is dropped, not grown.
TEST_F(HeaderBarTools, WithTheConsoleOpenMIDIIntoTheBlockAllocatesNothing)
{
    PickHelp("Show MIDI Console");
    // These blocks run before any check is active, so work done only in the first blocks after the
    // console opens is not counted against the steady state.
    for (int i = 0; i < 8; ++i) m_host.ProcessReplacing(512);
    EditorTick();
    m_editor.notices.clear();
    // About a thousand events a second: twelve in each 512-frame block.
    for (int block = 0; block < 86; ++block)
    {
        m_host.ClearEvents();
        // The offsets run from 0 to 440 and so stay inside the block, and the last data byte runs
        // from 0 to 85, within MIDI's limit of 127.
        for (int i = 0; i < 12; ++i) m_host.AddMidiEvent(i * 40, 0xB0, 1, static_cast<unsigned char>(block));
        m_host.SendEvents();
        {
            // The check covers only the audio call. Filling the events and draining the editor
            // side stay outside it, as neither is part of the audio block.
            TorvaTest::ScopedRealtimeCheck check("processReplacing with the MIDI console open");
            m_host.ProcessReplacing(512);
        }
        // Draining after each block keeps the queue from filling, and this is what makes the exact
        // count below possible.
        m_torva->ProcessEditorSide();
    }
    EXPECT_EQ(m_editor.Count(MT::e_updateMIDIMessageReceieved), 86 * 12) << "every event while the queue keeps up";
    EXPECT_EQ(m_header->GetConsoleLines().size(), static_cast<size_t>(HeaderBar::kMIDIConsoleLines))
        << "only the newest wait for the window";

    m_editor.notices.clear();
    const unsigned long capacity = m_torva->GetMessagePort()->EditorQueueCapacity();
    // The division rounds down, so two blocks are added to be sure of overfilling the queue. With
    // a capacity of 1000 and 256 events a block, say, that is 3 + 2 = 5 blocks and 1280 events.
    const int blocks = static_cast<int>(capacity / TorvaTest::VST2TestHost::kMaxEvents) + 2;
    {
        // This check spans the whole loop, so here filling and sending the events must not
        // allocate either.
        TorvaTest::ScopedRealtimeCheck check("a burst of MIDI the editor does not drain");
        for (int block = 0; block < blocks; ++block)
        {
            m_host.ClearEvents();
            for (int i = 0; i < TorvaTest::VST2TestHost::kMaxEvents; ++i) m_host.AddMidiEvent(0, 0x90, 36, 100);
            m_host.SendEvents();
            m_host.ProcessReplacing(512);
        }
    }
    m_torva->ProcessEditorSide();
    const int posted = m_editor.Count(MT::e_updateMIDIMessageReceieved);
    // Only bounds are tested. More than none shows that the queue still delivers after
    // overflowing, and fewer than were sent shows that it did not grow to hold them all.
    EXPECT_GT(posted, 0);
    EXPECT_LT(posted, blocks * TorvaTest::VST2TestHost::kMaxEvents) << "the rest dropped";
}

// --- the pictures

VObjectRef<VCtrl::VImage> Crop(const VCtrl::VImage& from, int x, int y, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // The negative offset moves the source so that its pixel at x, y lands on the corner of the
    // new surface. Parts that reach beyond the source stay transparent.
    cairo_set_source_surface(cr, from.GetPlatformHandle(), -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
    image->InitalizeImage(surface, SString("crop"));
    return image;
}

TEST_F(HeaderBarTools, MenusHangBelowTheirButtonsGolden)
{
    RootControl* root = m_torva->GetEditor()->GetRoot();
    // Both options are set to fix what the pictures show: the help menu with its developer rows
    // and the samples row with its check mark.
    Store(OptionKeys::kOptionKeyDeveloperMode, true);
    Store(OptionKeys::kOptionKeySaveSamplesWithChunks, true);
    struct Case
    {
        const char* button;
        const char* golden;
    };
    for (const Case& c : {Case{"ToolButton", "tools-menu.png"}, Case{"HelpButton", "help-menu.png"}})
    {
        SCOPED_TRACE(c.golden);
        VCtrl::CtrlButton* button = m_header->GetButton(c.button);
        ASSERT_NE(button, nullptr);
        // Opens the menu as a click on the button would, through the listeners, so the header
        // bar's own placing is what gets tested.
        button->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        std::vector<VObjectRef<VCtrl::Ctrl>> open;
        // Searched from the root, because the open menu need not be a child of the header bar.
        // There must be exactly one, so a menu left over from the round before would fail here.
        root->GetChildrenWithClass(CtrlOptionMenu::TheClass(), open, true);
        ASSERT_EQ(open.size(), 1u);
        auto* menu = static_cast<CtrlOptionMenu*>(open.front().get());
        ASSERT_TRUE(menu->IsOpen());
        EXPECT_FALSE(menu->IsPopupMenu()) << "attached below the button";
        const VCtrl::TRect<int> below = button->AbsRect();
        EXPECT_EQ(menu->AbsRect().y, below.Bottom()) << "just below the button";
        EXPECT_LE(menu->AbsRect().x, below.x) << "from its left edge, kept inside the window";
        // The window's top-right corner, where both buttons sit.
        const VObjectRef<VCtrl::VImage> whole = TorvaTest::DrawRoot(*root, 1400, 850);
        ASSERT_TRUE(whole);
        // With x starting at 1400 - 340 = 1060, the picture covers columns 1060 to 1399 and rows 0
        // to 379. Changes elsewhere in the window therefore do not touch these golden images.
        const VObjectRef<VCtrl::VImage> image = Crop(*whole, 1400 - 340, 0, 340, 380);
        ASSERT_TRUE(image);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, c.golden));
        // Closed before the next round, which expects to find only its own menu.
        menu->Disappear();
    }
}

} // namespace
} // namespace AllocTest
