// The header bar's file menu on the real instrument with its editor open
// headless and a test audio thread: the menu's rows as the locations and the
// recent list say, every open and save command through scripted dialogs with
// real files in a documents folder of the test's own, the plain save and its
// guard for older files, the loaded paths moving the locations, and loading
// mappings with the audio side held, playing, stopped or never answering.
#include "AllocationTestSupport.h"

#include "AnalyticsHitRecorder.h"
#include "BindingMap.h"
#include "BindingTestSupport.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "Defines.h"
#include "Editor.h"
#include "Engine.h"
#include "FileDialogPanels.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "InWindowDialogs.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "StepPattern.h"
#include "VImage.h"
#include "VRegistry.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using AllocTest::HubTest;
using Dialogs = VCtrl::ScriptedDialogs;
using MT = MessageType::EMessageType;
using VCtrl::CtrlOptionMenu;
using VCtrl::CtrlOptionMenuItem;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string with no failure of its own, so callers
// check fs::exists first or compare with bytes they know.
std::string Read(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk; the tests compare an older file's content
    // before and after a save, and look for "MThd" in a MIDI file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One line per row; a divider is "--", a row with a sub menu ends in "->".
std::vector<std::string> Lines(const CtrlOptionMenu* menu)
{
    std::vector<std::string> lines;
    // The null test sits in the loop condition, so a menu that failed to open gives an empty list
    // and the caller's comparison fails with a readable difference instead of a crash.
    for (size_t i = 0; menu && i < menu->Count(); ++i)
    {
        CtrlOptionMenuItem* item = menu->GetItem(i);
        if (dynamic_cast<VCtrl::CtrlOptionMenuDivider*>(item))
            lines.emplace_back("--");
        else
            lines.push_back(item->StringValue().StdString() + (item->GetSubMenu() ? " ->" : ""));
    }
    return lines;
}

// Finds the first row whose title matches exactly, in this menu alone; rows of sub menus are not
// searched. A null menu and a missing title both give null, so the result of ClickFileButton can
// be passed straight in.
CtrlOptionMenuItem* Row(const CtrlOptionMenu* menu, const std::string& title)
{
    for (size_t i = 0; menu && i < menu->Count(); ++i)
        if (menu->GetItem(i)->StringValue().StdString() == title) return menu->GetItem(i);
    return nullptr;
}

// Fixture for the file menu tests. Each test gets an emptied documents folder, an empty recent
// list, an instrument with its editor and a running audio thread. A test queues the dialog's
// answer in m_dialogs, picks a row with Choose, and then reads the outcome from the recorded
// calls, the analytics hits, the bar's locations and the files on disk. Model data is written
// directly with the audio thread stopped, while Select needs it running.
class FileMenu : public HubTest
{
protected:
    void BeforeInstrument() override
    {
        m_documents = TestTools::TempPath("FileMenuDocuments");
        // Files left by an earlier run would satisfy the fs::exists checks and change whether a
        // plain save asks, so the folder is emptied before it is created.
        fs::remove_all(m_documents);
        fs::create_directories(m_documents);
        Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString(m_documents.c_str()));
        // The preference store outlives instruments: each test starts with
        // no recent presets.
        VCtrl::RecentItemList<SString, 5> none;
        // An empty list is saved over whatever the registry holds, which is what removes an
        // earlier test's entries.
        VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
        none.SaveToRegistry(SString(AllocationManager::kRecentPresetsKey), store);
    }
    void SetUp() override
    {
        // The bindings are started before the base class sets the instrument up. The hits are
        // cleared after it, because the tests compare whole lists of hits and anything recorded
        // during set-up would count as a save or an open.
        TorvaTest::StartBindings();
        HubTest::SetUp();
        TorvaTest::ClearRecordedHits();
        StartAudio();
    }
    void TearDown() override
    {
        // The instrument is taken down first, while its folder option still stands. The option is
        // then overwritten, since it lives in the preference store and would otherwise point the
        // next test suite at this folder.
        HubTest::TearDown();
        Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString());
    }

    // Bar and Root look the editor up through m_torva on every call, so they follow a test that
    // replaces the instrument. A reference kept from before CloseHub must not be used afterwards.
    HeaderBar& Bar() const { return *m_torva->GetEditor()->GetHeaderBar(); }
    RootControl& Root() const { return *static_cast<RootControl*>(m_torva->GetEditor()->GetRoot()); }
    std::string Doc(const std::string& name) const { return m_documents + "/" + name; }

    // The menu as a click on the file button shows it.
    CtrlOptionMenu* ClickFileButton()
    {
        // A menu left open would take the click to close itself.
        if (CtrlOptionMenu* open = OpenMenu()) open->Disappear();
        // The click goes through the root's mouse handling, as a user's would. The menu is then
        // looked up afresh, and the result is null if the click opened none, which callers have to
        // check.
        VCtrl::TestSupport::RootDriver drive(Root());
        EXPECT_TRUE(drive.ClickOn(*Bar().GetButton("LoadButton")));
        return OpenMenu();
    }
    // The open top-level menu, found without touching it (the root's getter
    // would reset it).
    CtrlOptionMenu* OpenMenu()
    {
        // The references collected here are released on return, so the pointer handed back owns
        // nothing and is good only while the control tree keeps the menu.
        std::vector<VObjectRef<VCtrl::Ctrl>> menus;
        Root().GetChildrenWithClass(CtrlOptionMenu::TheClass(), menus, true);
        // An open sub menu is a CtrlOptionMenu as well; the test for a parent menu keeps it from
        // being returned in place of the top-level one.
        for (const auto& each : menus)
            if (auto* menu = dynamic_cast<CtrlOptionMenu*>(each.get()); menu && menu->IsOpen() && !menu->GetParentMenu())
                return menu;
        return nullptr;
    }
    // Chooses a row down a path of titles, as the user does.
    void Choose(const std::vector<std::string>& path)
    {
        // The ASSERTs here leave Choose but not the test that called it, so a wrong title is
        // recorded as a failure and the test runs on. The path must hold at least one title, or a
        // null row would be selected at the end.
        CtrlOptionMenu* menu = ClickFileButton();
        ASSERT_NE(menu, nullptr);
        CtrlOptionMenuItem* row = nullptr;
        // For {"Open others...", "Open Pad"} the first pass finds "Open others..." in the main
        // menu. The second makes that row the target, moves on to its sub menu and finds "Open
        // Pad" there.
        for (const std::string& title : path)
        {
            if (row)
            {
                menu->SetTargetItem(row);
                menu = row->GetSubMenu();
                ASSERT_NE(menu, nullptr) << title;
            }
            row = Row(menu, title);
            ASSERT_NE(row, nullptr) << title;
        }
        // By now this is the innermost menu, the one that holds the row. The command runs inside
        // this call, so an answer for its dialog has to be queued before Choose.
        menu->ItemWasSelected(row);
    }
    std::vector<std::string> MainRows() { return Lines(ClickFileButton()); }
    std::vector<std::string> SubRows(const std::string& title)
    {
        // A missing row gives "(none)", which tells it apart from a row that is there but has no
        // sub menu or an empty one; those give an empty list.
        CtrlOptionMenuItem* row = Row(ClickFileButton(), title);
        return row ? Lines(row->GetSubMenu()) : std::vector<std::string>{"(none)"};
    }
    std::vector<std::string> Alerts() const
    {
        // Holds the alerts since the last ClearCalls, in the order they were shown, so a test that
        // clears first can compare the whole list.
        std::vector<std::string> out;
        for (const auto& call : m_dialogs.Calls(Dialogs::Kind::Alert)) out.push_back(call.text);
        return out;
    }
    std::vector<std::string> Hits(const std::string& category) const
    {
        // Labels come back in the order recorded, repeats included: two saves of an engine give
        // {"engine", "engine"}. Hits carrying a value other than -1 are left out.
        std::vector<std::string> out;
        for (const auto& hit : TorvaTest::RecordedHits())
            if (hit.category == category && hit.value == -1) out.push_back(hit.label);
        return out;
    }
    // Posts a selection to the audio side and waits until it is in force.
    void Select(int engine, int pad, int pattern)
    {
        // The audio thread has to be running, because it is what handles these messages. The wait
        // compares all three getters, so the test goes on only when engine, pad and pattern are
        // all in force. Indices count from zero: Select(3, 5, 4) is the engine that the save
        // dialog calls "My Engine 4".
        Torva::Port* port = m_torva->GetMessagePort();
        port->PostMessageToSynth(MT::e_selectEngine, {engine}, {});
        port->PostMessageToSynth(MT::e_selectPad, {engine, pad}, {});
        port->PostMessageToSynth(MT::e_selectPattern, {engine, -1, -1, pattern}, {});
        ASSERT_TRUE(TickUntil([&] {
            return m_torva->GetCurrentEngineIndex() == engine && m_torva->GetCurrentPadOfCurrentEngineIndex() == pad &&
                   m_torva->GetCurrentPatternOfCurrentEngineIndex() == pattern;
        }));
    }
    std::string Label(const char* name) const
    {
        // The cast is unchecked, so the name must be that of a CtrlLabel that exists in the bar.
        return static_cast<VCtrl::CtrlLabel*>(Bar().GetControl(name))->StringValue().StdString();
    }
    static std::string Where(const HeaderBar::DialogPath& at)
    {
        // Folds a location into one string, so a single comparison covers the folder, the file
        // name and the first-use mark. An unused one reads like "<folder>|My MIDI
        // Pattern.mid|first", and after a save like "<folder>|K.torvakit".
        return at.folder.StdString() + "|" + at.fileName.StdString() + (at.firstUse ? "|first" : "");
    }
    size_t Bindings() const
    {
        // Counts a copy of the bindings, so the map itself is not walked from the test.
        BindingMap::BindingVector all;
        m_torva->GetBindingMap()->CopyBindings(all);
        return all.size();
    }

    // Answers the dialogs from a queue of paths and records each one asked. With nothing queued a
    // dialog counts as cancelled, which the cancel tests rely on.
    Dialogs m_dialogs;
    std::string m_documents;
};

// Compared as whole lists, so the order of the rows matters as much as their names. A new command
// in either sub menu has to be added here in its place.
const std::vector<std::string> kOpenOthers = {
    "Open Pad",         "Open Pattern Bank", "Open Pattern",           "Open Pattern From MIDI", "Open Vexo Preset",
    "Open Vexo Kit",    "Open Vexo Pattern Bank", "Open Vexo Pattern", "Open Mappings"};
const std::vector<std::string> kSaveOthers = {"Save Pad", "Save Pattern Bank", "Save Pattern", "Save Pattern As MIDI",
                                              "Save Mappings"};

TEST_F(FileMenu, RowsFollowTheLocationsOfTheCurrentEngineAndTheRecentList)
{
    // These nine rows are the menu with no location used yet; the failing-save test counts them
    // again to show that nothing was remembered.
    EXPECT_EQ(MainRows(), (std::vector<std::string>{"Open Preset", "Open Engine", "Open Kit", "Open others... ->", "--",
                                                    "Save Preset", "Save Engine", "Save Kit", "Save others... ->"}))
        << "first use: no save-as rows, no recent presets";
    EXPECT_EQ(SubRows("Open others..."), kOpenOthers);
    EXPECT_EQ(SubRows("Save others..."), kSaveOthers);
    ASSERT_NE(ClickFileButton(), nullptr);
    const CtrlOptionMenu* menu = OpenMenu();
    const VCtrl::Ctrl& button = *Bar().GetButton("LoadButton");
    EXPECT_EQ(menu->AbsoluteRect().x, button.AbsoluteRect().x) << "hangs from the button's left edge";
    EXPECT_EQ(menu->AbsoluteRect().y, button.AbsoluteRect().y + button.Height());
    EXPECT_FALSE(menu->IsPopupMenu()) << "attached";

    // A preset saved, a kit loaded from the browser (through the hub).
    m_dialogs.QueuePath(Doc("Night.torva"));
    // This save takes the preset location out of first use and puts the file in the recent list,
    // which accounts for both "Save Preset As..." and "Open Recent" below.
    Choose({"Save Preset"});
    // The kit file is written by the instrument itself and not by a menu command, so that the load
    // through the hub is what the menu's kit rows are tested against.
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(Doc("Funk.torvakit").c_str())));
    Hub().DoLoadFile(VString(Doc("Funk.torvakit").c_str()), 0, -1, -1, -1, false, true, false, false);
    ASSERT_TRUE(Settle());
    // "Save Engine" still has no save-as row beside it: neither saving a preset nor loading a kit
    // uses the engine's own location.
    EXPECT_EQ(MainRows(), (std::vector<std::string>{"Open Preset", "Open Recent ->", "Open Engine", "Open Kit",
                                                    "Open others... ->", "--", "Save Preset", "Save Preset As...",
                                                    "Save Engine", "Save Kit", "Save Kit As...", "Save others... ->"}));
    EXPECT_EQ(SubRows("Open Recent"), std::vector<std::string>{"Night.torva"});

    // The kit's row belongs to engine 1; another engine has its own.
    Select(3, 0, 0);
    // Kit locations are held per engine while the preset location is shared by all of them, so
    // changing engines drops one save-as row and keeps the other.
    EXPECT_EQ(Row(ClickFileButton(), "Save Kit As..."), nullptr);
    EXPECT_NE(Row(ClickFileButton(), "Save Preset As..."), nullptr);
}

// Each open command: the dialog it shows, then the chosen path moves the
// location and reaches the hub, which reports a file that is not there.
TEST_F(FileMenu, OpenCommandsAskForTheirKindAndHandTheChoiceToTheHub)
{
    // The location functions in the table read GetEnginePaths(2), so this engine index and the
    // table have to change together.
    Select(2, 0, 0);
    const struct
    {
        std::vector<std::string> path;
        const char* title;
        const char* filter;
        const char* extension;
        // A function rather than a reference, so the location is read from the bar at the moment
        // of each check, before and after the choice.
        const HeaderBar::DialogPath& (*location)(const HeaderBar&);
    } cases[] = {
        {{"Open Preset"}, "Please choose the preset to load", "Torva preset files", "torva",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetPresetDialogPath(); }},
        {{"Open Engine"}, "Please choose the engine to load", "Torva engine files", "torvaengine",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).engine; }},
        {{"Open Kit"}, "Please choose the kit to load", "Torva kit files", "torvakit",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).kit; }},
        {{"Open others...", "Open Pad"}, "Please choose the pad to load", "Torva Pad files", "torvapad",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).pad; }},
        {{"Open others...", "Open Pattern Bank"}, "Please choose the pattern bank to load",
         "Torva PatternBank files", "torvabank",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).patternBank; }},
        {{"Open others...", "Open Pattern"}, "Please choose the pattern to load", "Torva Pattern files",
         "torvapattern",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).pattern; }},
        {{"Open others...", "Open Pattern From MIDI"}, "Please choose the MIDI to load", "Torva PatternAsMIDI files",
         "mid", [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).midiPattern; }},
        {{"Open others...", "Open Vexo Preset"}, "Please choose the Vexo preset to load", "Vexo preset files", "VXO",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetVexoDialogPath(); }},
        {{"Open others...", "Open Vexo Kit"}, "Please choose the Vexo kit to load", "Vexo kit files", "KIT",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).kit; }},
        {{"Open others...", "Open Vexo Pattern Bank"}, "Please choose the Vexo pattern bank to load",
         "Vexo pattern bank files", "V24",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).patternBank; }},
        {{"Open others...", "Open Vexo Pattern"}, "Please choose the Vexo pattern to load", "Vexo pattern files",
         "V01", [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(2).pattern; }},
    };
    // A folder other than the documents folder, so that a location which did not move can be told
    // from one that did.
    const std::string elsewhere = TestTools::TempPath("FileMenuElsewhere");
    fs::create_directories(elsewhere);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        m_dialogs.ClearCalls();
        // Read anew for each case, because some commands share a location. "Open Kit" leaves the
        // kit folder at FileMenuElsewhere, and "Open Vexo Kit" further down must then start there.
        // The Vexo preset has a location of its own.
        const std::string before = c.location(Bar()).folder.StdString();
        // Nothing is queued for this first round, so the dialog is recorded and then cancelled.
        Choose(c.path);
        const std::vector<Dialogs::Call> asked = m_dialogs.Calls(Dialogs::Kind::OpenFile);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, c.title);
        EXPECT_EQ(asked[0].startFolder, before);
        ASSERT_EQ(asked[0].filters.size(), 1u) << "no filter of all files";
        EXPECT_EQ(asked[0].filters[0].label.StdString(), c.filter);
        EXPECT_EQ(asked[0].filters[0].extension.StdString(), c.extension);
        // Cancelled: nothing moves, nothing loads.
        EXPECT_EQ(Where(c.location(Bar())), Where(HeaderBar::DialogPath{SString(before.c_str()),
                                                                         c.location(Bar()).fileName,
                                                                         c.location(Bar()).firstUse}));

        // No file of this name is created, so the load behind the choice has to fail and produce
        // the alert counted below.
        const std::string name = std::string("Gone.") + c.extension;
        m_dialogs.QueuePath(elsewhere + "/" + name);
        const bool wasFirst = c.location(Bar()).firstUse;
        // Clears the recorded calls but leaves the queued path, so the next Choose still gets its
        // answer and the alert count starts from zero.
        m_dialogs.ClearCalls();
        Choose(c.path);
        EXPECT_EQ(c.location(Bar()).folder.StdString(), elsewhere);
        EXPECT_EQ(c.location(Bar()).fileName.StdString(), name);
        // The folder and file name move as soon as a path is chosen, but the first-use mark does
        // not change, as the load has not succeeded.
        EXPECT_EQ(c.location(Bar()).firstUse, wasFirst) << "a choice alone is no use";
        ASSERT_TRUE(Settle());
        const std::vector<std::string> alerts = Alerts();
        // Just the number of alerts is checked here, since the cases cover different kinds of
        // file.
        EXPECT_EQ(alerts.size(), 1u) << "the hub reports the missing file";
    }
}

// Each save command on engine 3 with named engine, kit, pad and pattern:
// what it proposes, the file written and where the location then points.
TEST_F(FileMenu, SaveCommandsProposeByKindWriteTheFileAndMoveTheLocation)
{
    // The names are written straight into the model, so the audio thread is stopped for it and
    // started again before Select, which needs it.
    StopAudio();
    Engine& engine = *m_torva->GetEngine(3);
    engine.SetName(VFoundation::VFixedString<64>("Kit A"));
    engine.SetKitName(VFoundation::VFixedString<64>("Funk"));
    // The pad carries a sample's file name with its extension. "Save Pad" has to propose "Snare
    // 02", without the ".wav".
    m_torva->GetPadPtr(3, 5)->SetName(VFoundation::VFixedString<64>("Snare 02.wav"));
    engine.GetPatternPtr(4)->SetNameOfPattern(VFoundation::VFixedString<64>("Groove"));
    StartAudio();
    Select(3, 5, 4);

    const struct
    {
        std::vector<std::string> path;
        // Preset, engine and kit propose a default file name with its extension, so the kit's name
        // "Funk" does not appear. Pad, bank and pattern propose a name taken from the model
        // without an extension: the bank joins the engine's name "Kit A" with " Pattern bank".
        std::string proposed;
        // The extension of the dialog's first filter, which is the one added to a name typed
        // without any.
        const char* forced;
        const char* file; // written
        const char* hit;
        const HeaderBar::DialogPath& (*location)(const HeaderBar&);
        const char* child; // what the file holds first
    } cases[] = {
        {{"Save Preset"}, "My Preset.torva", "torva", "P.torva", "preset",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetPresetDialogPath(); }, "<MasterChannel"},
        {{"Save Engine"}, "My Engine 4.torvaengine", "torvaengine", "E.torvaengine", "engine",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(3).engine; }, "<Engine"},
        {{"Save Kit"}, "My Kit.torvakit", "torvakit", "K.torvakit", "kit",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(3).kit; }, "<Pad"},
        {{"Save others...", "Save Pad"}, "Snare 02", "torvapad", "Snare 02.torvapad", "pad",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(3).pad; }, "<Pad"},
        {{"Save others...", "Save Pattern Bank"}, "Kit A Pattern bank", "torvabank", "B.torvabank", "pattern-bank",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(3).patternBank; },
         "<StepPattern"},
        {{"Save others...", "Save Pattern"}, "Groove", "torvapattern", "S.torvapattern", "pattern",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(3).pattern; },
         "<StepPattern"},
        {{"Save others...", "Save Pattern As MIDI"}, "Groove", "mid", "S.mid", "pattern-as-midi",
         [](const HeaderBar& b) -> const HeaderBar::DialogPath& { return b.GetEnginePaths(3).pattern; }, "MThd"},
    };
    // Each location but the last is still unused when its case comes up, so the plain save has to
    // ask. "Save Pattern As MIDI" shares the pattern's location, which by then points at
    // S.torvapattern, and still asks, proposing the pattern's name. It therefore has to stay after
    // "Save Pattern".
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        m_dialogs.ClearCalls();
        TorvaTest::ClearRecordedHits();
        // The user types a name without the extension: the dialog adds it.
        m_dialogs.QueuePath(Doc(SString(c.file).CopyWithPathExtensionDeleted().StdString()));
        Choose(c.path);
        const std::vector<Dialogs::Call> asked = m_dialogs.Calls(Dialogs::Kind::SaveFile);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Please select the location to save to");
        EXPECT_EQ(asked[0].startFolder, m_documents);
        EXPECT_EQ(asked[0].proposedName, c.proposed);
        // A save dialog offers its own kind first and then all files, unlike the open dialogs,
        // which have the one filter.
        ASSERT_EQ(asked[0].filters.size(), 2u);
        EXPECT_EQ(asked[0].filters[0].extension.StdString(), c.forced);
        EXPECT_TRUE(asked[0].filters[1].IsAllFilesFilter());
        ASSERT_TRUE(fs::exists(Doc(c.file)));
        EXPECT_NE(Read(Doc(c.file)).find(c.child), std::string::npos);
        EXPECT_EQ(Where(c.location(Bar())), m_documents + "|" + c.file);
        EXPECT_EQ(Hits("data.save"), std::vector<std::string>{c.hit});
        EXPECT_TRUE(Alerts().empty());
    }
    EXPECT_EQ(Label("KitLabel"), "K");
    EXPECT_EQ(Where(Bar().GetEnginePaths(3).midiPattern).substr(m_documents.size()), "|My MIDI Pattern.mid|first")
        << "a pattern saved as MIDI uses the pattern's location";

    // The saved kit, pad and pattern land on the current engine, pad and
    // pattern of a fresh instrument.
    CloseHub();
    // A new instrument knows none of the names set above, so whatever it shows later has come out
    // of the files.
    m_torva = new AllocTest::CountingTorva(TorvaTest::VST2TestHost::Callback());
    AdoptWithWindow(m_torva, &m_editor);
    StartAudio();
    // Engine, pad and pattern all differ from the 3, 5 and 4 the files were saved from. A load
    // that went by the saved position instead of the current selection would miss the checks at
    // the end.
    Select(1, 2, 6);
    // Refreshed before every load. The pattern comes last in the list, so after the loop this
    // holds the count from just before the pattern was opened, and one more message means it has
    // arrived.
    int patternsBefore = 0;
    for (const char* file : {"K.torvakit", "Snare 02.torvapad", "S.torvapattern"})
    {
        m_dialogs.QueuePath(Doc(file));
        patternsBefore = m_torva->Count(MT::e_setPattern);
        const std::string extension = SString(file).GetPathExtension().StdString();
        Choose(extension == "torvakit"   ? std::vector<std::string>{"Open Kit"}
               : extension == "torvapad" ? std::vector<std::string>{"Open others...", "Open Pad"}
                                         : std::vector<std::string>{"Open others...", "Open Pattern"});
        ASSERT_TRUE(Settle());
    }
    // The pattern goes over to the audio side in a message; the model is
    // read once the audio thread has stopped.
    EXPECT_TRUE(WaitForSynth(MT::e_setPattern, patternsBefore + 1));
    StopAudio();
    // The kit has taken the name of its file, "K", instead of "Funk". The pad keeps "Snare 02.wav"
    // and the pattern keeps "Groove", although their files are called "Snare 02" and "S".
    EXPECT_STREQ(m_torva->GetEngine(1)->GetKitName().CString(), "K");
    EXPECT_STREQ(m_torva->GetPadPtr(1, 2)->GetName().CString(), "Snare 02.wav");
    EXPECT_STREQ(m_torva->GetEngine(1)->GetPatternPtr(6)->GetNameOfPattern().CString(), "Groove");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(FileMenu, APlainSaveRewritesTheFileWithoutADialogUntilTheFileIsGone)
{
    m_dialogs.QueuePath(Doc("Mine.torvaengine"));
    Choose({"Save Engine"});
    ASSERT_TRUE(fs::exists(Doc("Mine.torvaengine")));
    // Emptying the file makes the second save visible: its size can be above zero only if it was
    // written again.
    fs::resize_file(Doc("Mine.torvaengine"), 0);
    m_dialogs.ClearCalls();

    Choose({"Save Engine"});
    EXPECT_TRUE(m_dialogs.Calls(Dialogs::Kind::SaveFile).empty());
    EXPECT_GT(fs::file_size(Doc("Mine.torvaengine")), 0u) << "written again";
    // The first save's hit is still in the list, because ClearCalls empties the dialog record and
    // not the analytics one.
    EXPECT_EQ(Hits("data.save"), (std::vector<std::string>{"engine", "engine"}));

    // Save-as always asks, proposing the remembered name.
    Choose({"Save Engine As..."});
    // No path is queued, so this dialog is cancelled and the location keeps pointing at
    // Mine.torvaengine for the steps that follow.
    ASSERT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile)[0].proposedName, "Mine.torvaengine");

    fs::remove(Doc("Mine.torvaengine"));
    m_dialogs.ClearCalls();
    Choose({"Save Engine"});
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile).size(), 1u) << "gone: the dialog comes back";
    EXPECT_FALSE(fs::exists(Doc("Mine.torvaengine"))) << "and was cancelled";
}

TEST_F(FileMenu, ACancelAndAFailingSaveChangeNothingAndTheFailureAlertsOnce)
{
    // Read-only; a test run as root writes there all the same, so then the
    // "folder" is a file.
    const std::string locked = TestTools::TempPath("FileMenuLocked");
    fs::remove_all(locked);
    if (geteuid() == 0)
        std::ofstream(locked) << "not a folder";
    else
    {
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Set beforehand so that a save which wrongly counts as done would show by clearing it.
    m_torva->SetNeedsSave(true);
    const std::string title = Bar().GetLastHostTitle().StdString();
    const std::string before = Where(Bar().GetPresetDialogPath());

    // Called on the bar directly and not through the menu, because the return value is part of
    // what is tested. The first call has no queued path and is cancelled; the second gets a path
    // that can't be written.
    EXPECT_FALSE(Bar().SavePreset(false)) << "cancelled";
    m_dialogs.QueuePath(locked + "/Night.torva");
    EXPECT_FALSE(Bar().SavePreset(false)) << "the folder is read-only";
    // The folder gets its rights back before the checks, so a later run can remove it. When the
    // test runs as root it is a plain file and is left alone.
    if (fs::is_directory(locked)) fs::permissions(locked, fs::perms::owner_all);

    // Both calls asked, but only the failed write raises an alert; a cancel stays silent.
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile).size(), 2u);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Failed to save file to disk."});
    // When the "folder" is a file, a path below it simply counts as not existing, so this check
    // holds in both set-ups.
    EXPECT_FALSE(fs::exists(locked + "/Night.torva"));
    EXPECT_EQ(Where(Bar().GetPresetDialogPath()), before);
    EXPECT_TRUE(m_torva->NeedsSave());
    EXPECT_EQ(Label("PresetLabel"), "");
    EXPECT_EQ(Bar().GetLastHostTitle().StdString(), title);
    EXPECT_EQ(Hub().GetRecentPresetList().GetNumberOfItems(), 0);
    EXPECT_TRUE(Hits("data.save").empty());
    EXPECT_EQ(MainRows().size(), 9u) << "still no save-as rows";
}

TEST_F(FileMenu, APresetSaveIsListedStoredNamedAndLoadsBackThroughOpenRecent)
{
    StopAudio();
    // A kit name serves as the marker: it is stored in the preset, and a fresh instrument starts
    // with an empty one.
    m_torva->GetEngine(0)->SetKitName(VFoundation::VFixedString<64>("Saved drums"));
    StartAudio();
    m_torva->SetNeedsSave(true);
    m_dialogs.QueuePath(Doc("Night"));
    EXPECT_TRUE(Bar().SavePreset(false));
    EXPECT_FALSE(m_torva->NeedsSave()) << "marked saved";
    EXPECT_EQ(Label("PresetLabel"), "Night");
    EXPECT_EQ(Bar().GetLastHostTitle().StdString(), "Torva2 - Night");
    VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
    // The store keeps the full path, with the extension the dialog added to "Night". The second
    // entry comes back as the default, so the save was listed once.
    EXPECT_EQ(store.ReadStringForKey(SString("RecentDoc0"), SString()).StdString(), Doc("Night.torva"));
    EXPECT_EQ(store.ReadStringForKey(SString("RecentDoc1"), SString()).StdString(), "");

    // A fresh instrument reads the list back and loads the preset from it.
    CloseHub();
    m_torva = new AllocTest::CountingTorva(TorvaTest::VST2TestHost::Callback());
    AdoptWithWindow(m_torva, &m_editor);
    StartAudio();
    // Makes sure the name is not there already, or the check after the load would prove nothing.
    ASSERT_STREQ(m_torva->GetEngine(0)->GetKitName().CString(), "");
    // The row shows the file name alone, while the list behind it holds the whole path.
    Choose({"Open Recent", "Night.torva"});
    ASSERT_TRUE(Settle());
    EXPECT_STREQ(m_torva->GetEngine(0)->GetKitName().CString(), "Saved drums");
    EXPECT_EQ(Where(Bar().GetPresetDialogPath()), m_documents + "|Night.torva") << "the load moved the location";
    EXPECT_EQ(Label("PresetLabel"), "Night");

    // A listed file that is gone is still offered and handed to the hub.
    fs::remove(Doc("Night.torva"));
    m_dialogs.ClearCalls();
    Choose({"Open Recent", "Night.torva"});
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Unable to load the preset"});
}

TEST_F(FileMenu, LoadedPathsMoveTheirKindsLocationOnTheEngineOfTheLoad)
{
    // The current engine is the fallback for engine numbers out of range, so it is set to one that
    // the loop below does not use directly.
    Select(5, 0, 0);
    // Where a path lands: the location and, for older files, the older one too.
    const struct
    {
        const char* file;
        // Takes the engine as a parameter, unlike the tables above, because the engine a path
        // lands on changes from round to round.
        std::string (*where)(const HeaderBar&, int engine);
        bool older;
    } cases[] = {
        {"a.torva", [](const HeaderBar& b, int) { return Where(b.GetPresetDialogPath()); }, false},
        {"a.torvaengine", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).engine); }, false},
        {"a.torvakit", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).kit); }, false},
        {"a.torvapad", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).pad); }, false},
        {"a.torvapattern", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).pattern); }, false},
        {"a.torvabank", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).patternBank); }, false},
        {"a.mid", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).midiPattern); }, false},
        {"a.VXO", [](const HeaderBar& b, int) { return Where(b.GetPresetDialogPath()); }, true},
        {"a.KIT", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).kit); }, true},
        {"a.V01", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).pattern); }, true},
        {"a.V24", [](const HeaderBar& b, int e) { return Where(b.GetEnginePaths(e).patternBank); }, true},
    };
    // Joins every location into one string: the preset, mapping and Vexo ones plus six for each of
    // eight engines, 51 in all. Comparing it before and after shows that nothing moved anywhere.
    const auto everything = [this] {
        std::string all = Where(Bar().GetPresetDialogPath()) + Where(Bar().GetMappingDialogPath()) +
                          Where(Bar().GetVexoDialogPath());
        for (int e = 0; e < 8; ++e)
        {
            const HeaderBar::PathInfo& info = Bar().GetEnginePaths(e);
            for (const auto* at : {&info.engine, &info.kit, &info.pad, &info.pattern, &info.patternBank,
                                   &info.midiPattern})
                all += Where(*at);
        }
        return all;
    };
    // Covers both ends of the valid range, 0 and 7, and the first number beyond each.
    for (const int engine : {-1, 0, 7, 8})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.file) + " engine " + std::to_string(engine));
            // Engine 0 lands on 0 and 7 on 7, while -1 and 8 both land on the selected engine 5.
            const int lands = engine < 0 || engine > 7 ? 5 : engine;
            // The engine number is part of the folder name. Since -1 and 8 land on the same
            // engine, equal folders would let the second round pass on what the first one left
            // behind.
            const std::string folder = TestTools::TempPath("Loaded" + std::to_string(engine));
            // Kept for the instrument's own kinds, which must leave the Vexo location where it
            // was; an older file moves it along with its kind's location.
            const std::string vexoBefore = Where(Bar().GetVexoDialogPath());
            Bar().UpdatePath(VString((folder + "/" + c.file).c_str()), engine);
            EXPECT_EQ(c.where(Bar(), lands), folder + "|" + c.file);
            EXPECT_EQ(Where(Bar().GetVexoDialogPath()), c.older ? folder + "|" + c.file : vexoBefore);
        }
    EXPECT_EQ(Label("PresetLabel"), "a") << "a preset of ours names itself; an older one leaves the label";
    EXPECT_EQ(Label("KitLabel"), "a");
    const std::string before = everything();
    for (const char* other : {"/x/Loop.wav", "/x/Break.aif", "/x/NoExtension", "/x/a.torvabinding"})
        Bar().UpdatePath(VString(other), 2);
    EXPECT_EQ(everything(), before) << "audio and other files move nothing";
}

// An older product's kit loaded, then a plain "Save Kit": the dialog asks,
// proposing the new extension, and the older file stays as it was.
TEST_F(FileMenu, APlainSaveAfterAnOlderKitImportAsksAndLeavesTheOlderFileAlone)
{
    const std::string older = Doc("Old Drums.KIT");
    std::ofstream(older) << "<?xml version=\"1.0\" ?>\n<root>\n<CEngine name=\"Engine\" Numerator=\"1\">\n"
                            "</CEngine>\n</root>\n";
    // Taken before the import, so the later comparison covers both the load and the save.
    const std::string bytes = Read(older);
    m_dialogs.QueuePath(older);
    Choose({"Open others...", "Open Vexo Kit"});
    ASSERT_TRUE(Settle());
    // No engine has been selected in this test, so the kit lands on the first one.
    ASSERT_EQ(Where(Bar().GetEnginePaths(0).kit), m_documents + "|Old Drums.KIT");
    EXPECT_EQ(Where(Bar().GetVexoDialogPath()), m_documents + "|Old Drums.KIT");
    // The import counts as a use of the kit's location, so the save-as row appears. It is the
    // file's older extension that still makes the plain save ask.
    ASSERT_NE(Row(ClickFileButton(), "Save Kit As..."), nullptr);

    m_dialogs.ClearCalls();
    m_dialogs.QueuePath(Doc("Old Drums.torvakit"));
    Choose({"Save Kit"});
    ASSERT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile).size(), 1u) << "no plain save into the older file";
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile)[0].proposedName, "Old Drums.torvakit");
    EXPECT_EQ(Read(older), bytes);
    EXPECT_TRUE(fs::exists(Doc("Old Drums.torvakit")));
    // The same for a preset location that holds an older preset's name.
    Bar().UpdatePath(VString(Doc("Song.VXO").c_str()), 0);
    // The file has to exist, because a plain save also asks when its file is gone; without it this
    // step would pass for that other reason.
    std::ofstream(Doc("Song.VXO")) << "older";
    m_dialogs.ClearCalls();
    // Nothing is queued, so the dialog is cancelled and the save reports false.
    EXPECT_FALSE(Bar().SavePreset(false));
    ASSERT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::SaveFile)[0].proposedName, "Song.torva");
    EXPECT_EQ(Read(Doc("Song.VXO")), "older");
}

// ---- mappings

class Mappings : public FileMenu
{
protected:
    // One binding, saved through "Save Mappings", then all removed.
    std::string SavedMapping()
    {
        // Each change to the binding map is made with the audio stopped. The method also returns
        // with it stopped, and each test decides whether and when to start it again.
        StopAudio();
        VObjectRef<Binding> binding =
            TorvaTest::MakeBinding("Global", "Gain", MT::e_setMasterChannelGain, {-1, -1, -1, -1, -1, -1});
        m_torva->GetBindingMap()->AddMIDICCBinding(0, 7, binding);
        StartAudio();
        m_dialogs.QueuePath(Doc("Live"));
        Choose({"Save others...", "Save Mappings"});
        const std::vector<Dialogs::Call> asked = m_dialogs.Calls(Dialogs::Kind::SaveFile);
        // The method returns a value, so a failed ASSERT could not leave it; the check is an
        // EXPECT, and the test for an empty list keeps asked[0] from being read when there is
        // none.
        EXPECT_EQ(asked.size(), 1u);
        if (!asked.empty())
        {
            EXPECT_EQ(asked[0].proposedName, "My Mapping.torvabinding");
            EXPECT_EQ(asked[0].filters.front().label.StdString(), "Torva mapping File");
        }
        EXPECT_EQ(Hits("data.save"), std::vector<std::string>{"mappings"});
        StopAudio();
        // With the map empty, the one binding found after the load can only have come from the
        // file.
        m_torva->GetBindingMap()->RemoveAllBindings();
        // The save's dialog and hit are dropped, so ExpectLoaded can demand exactly one dialog and
        // one hit from the open that follows.
        m_dialogs.ClearCalls();
        TorvaTest::ClearRecordedHits();
        return Doc("Live.torvabinding");
    }
    // Opens it and says how long the user-interface thread was held.
    double OpenMappings(const std::string& path)
    {
        // The command runs to its end inside Choose, waiting for the audio side included, so the
        // time around it is the time this thread was held. The menu's own clicks are counted in.
        m_dialogs.QueuePath(path);
        const auto start = std::chrono::steady_clock::now();
        Choose({"Open others...", "Open Mappings"});
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void ExpectLoaded(const std::string& path)
    {
        // Checks that the load worked and that it left nothing behind: no alert, no lock on the
        // audio side, the location on the file, and a single dialog with a single hit.
        EXPECT_EQ(Bindings(), 1u);
        EXPECT_TRUE(Alerts().empty());
        EXPECT_FALSE(m_torva->IsSynthThreadLocked()) << "the audio side is given back";
        EXPECT_FALSE(m_torva->IsAudioSideHeld());
        EXPECT_EQ(Where(Bar().GetMappingDialogPath()), m_documents + "|" + fs::path(path).filename().string());
        EXPECT_EQ(Hits("data.open"), std::vector<std::string>{"mappings"});
        const std::vector<Dialogs::Call> asked = m_dialogs.Calls(Dialogs::Kind::OpenFile);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Please choose the mapping file to load");
        EXPECT_EQ(asked[0].filters.front().extension.StdString(), "torvabinding");
    }
};

TEST_F(Mappings, OpenWhileTheAudioPlaysHoldsTheAudioSideForTheLoad)
{
    const std::string path = SavedMapping();
    StartAudio();
    OpenMappings(path);
    ExpectLoaded(path);
    // One lock and one unlock handled means the audio side was held once for the whole load and
    // then released.
    EXPECT_EQ(m_torva->Count(MT::e_lockSynthThread), 1);
    EXPECT_EQ(m_torva->Count(MT::e_unlockSynthThread), 1);
    // The editor's tick comes before the sequence is read. The dialog's removal has to reach the
    // editor ahead of the news that the bindings changed.
    EditorTick();
    EXPECT_EQ(m_editor.Sequence({MT::e_removeDialog, MT::e_updateBindingChanged}),
              (std::vector<uint32_t>{MT::e_removeDialog, MT::e_updateBindingChanged}));
}

TEST_F(Mappings, OpenWhileTheHostIsStoppedDrainsOnThisThread)
{
    const std::string path = SavedMapping();
    // No block runs: the lock is answered by this thread's own drain.
    EXPECT_LT(OpenMappings(path), 0.75);
    ExpectLoaded(path);
    EXPECT_EQ(m_torva->Count(MT::e_unlockSynthThread), 1);
    // The audio thread starts again and plays on.
    StartAudio();
    // The count is read before the post, so the wait can't be satisfied by an earlier tempo
    // message. The tempo being handled shows that the audio side was not left locked.
    const int before = m_torva->Count(MT::e_setTempo);
    m_torva->GetMessagePort()->PostMessageToSynth(MT::e_setTempo, {}, {VFoundation::VValue(100.0f)});
    EXPECT_TRUE(WaitForSynth(MT::e_setTempo, before + 1));
}

TEST_F(Mappings, AnAudioThreadThatNeverLocksGetsTheAlertAfterSixChecksAndNothingLoads)
{
    const std::string path = SavedMapping();
    // The blocks run but find the synth lock taken: alive, never draining.
    ASSERT_TRUE(m_torva->TryLockSynth());
    StartAudio();
    const double held = OpenMappings(path);
    // The lower bound shows that the checks were really waited through, and the upper one that the
    // wait ends and the user gets the window back.
    EXPECT_GE(held, 0.75);
    EXPECT_LT(held, 1.5);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Failed to aquire control of the synth process thread"});
    // The map was emptied by SavedMapping, so zero means the file was not read into it after the
    // wait had failed.
    EXPECT_EQ(Bindings(), 0u);
    EXPECT_EQ(Where(Bar().GetMappingDialogPath()), m_documents + "|Live.torvabinding") << "as the save left it";
    EXPECT_TRUE(Hits("data.open").empty());
    EXPECT_EQ(m_torva->Count(MT::e_lockSynthThread), 0) << "nothing drained here";
    // Once the blocks may run, they handle the lock and the unlock behind it.
    m_torva->UnlockSynth();
    // The open gave up but left an unlock queued behind its lock. Both are handled once blocks
    // run, and without the unlock the audio side would stay held.
    EXPECT_TRUE(WaitForSynth(MT::e_unlockSynthThread, 1));
    EXPECT_TRUE(TickUntil([&] { return !m_torva->IsSynthThreadLocked(); }));
    EXPECT_FALSE(m_torva->IsAudioSideHeld());
}

// ---- picture

// Inside the editor's window: the row's menu is gone before the dialog
// shows, the call has returned with nothing loaded, and only the answer
// loads the chosen preset (a cancel loads nothing).
TEST_F(FileMenu, OpenPresetShowsInTheEditorsWindowAndOnlyTheAnswerLoads)
{
    // This save has to come before the InWindowDialogs object exists, so that the scripted path
    // answers it. It also sets the label to "Night", the value the cancel is checked against.
    m_dialogs.QueuePath(Doc("Night.torva"));
    ASSERT_TRUE(Bar().SavePreset(false));
    ASSERT_TRUE(Settle());
    // The copy has the same content under another name, so the label alone tells which file was
    // loaded.
    fs::copy_file(Doc("Night.torva"), Doc("Dawn.torva"));
    ASSERT_EQ(Label("PresetLabel"), "Night");
    VCtrl::InWindowDialogs inWindow; // in front of the scripted answers
    // The cancel comes first, while "Night" is still the loaded preset; after a choice the label
    // would read "Dawn".
    for (bool choose : {false, true})
    {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        CtrlOptionMenu* menu = ClickFileButton();
        ASSERT_NE(menu, nullptr);
        CtrlOptionMenuItem* row = Row(menu, "Open Preset");
        ASSERT_NE(row, nullptr);
        VCtrl::TestSupport::RootDriver drive(Root());
        // The row is moved to and clicked with the mouse, not picked through Choose, so the menu
        // closes the way it does for a user.
        drive.MoveTo(*row);
        drive.ClickOn(*row);
        EXPECT_EQ(OpenMenu(), nullptr) << "the menu went before the dialog came";
        auto* browser = dynamic_cast<VCtrl::FileBrowserPanel*>(VCtrl::InWindowDialogs::Frontmost(&Root()));
        ASSERT_NE(browser, nullptr);
        // The browser reports a resolved path, so the expected one is resolved too; a temporary
        // folder reached through a link would differ otherwise.
        EXPECT_EQ(browser->Folder(), fs::weakly_canonical(m_documents).string());
        // Starting at the number of entries stands for "not found", which the ASSERT after the
        // loop catches before the index is used.
        size_t dawn = browser->Entries().size();
        for (size_t i = 0; i < browser->Entries().size(); ++i)
            if (browser->Entries()[i].name == "Dawn.torva") dawn = i;
        ASSERT_LT(dawn, browser->Entries().size());
        // A few ticks give a load that had started too early the time to show itself in the label.
        for (int i = 0; i < 5; ++i) Tick();
        EXPECT_EQ(Label("PresetLabel"), "Night") << "nothing loads before the answer";
        if (choose)
        {
            browser->SelectRow(dawn, 0);
            drive.ClickOn(*browser->ConfirmButton());
        }
        else
            drive.ClickOn(*browser->CancelButton());
        EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&Root()), 0u);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Label("PresetLabel"), choose ? "Dawn" : "Night");
    }
    // The scripted dialogs would have recorded a call if the request had got past the in-window
    // ones.
    EXPECT_TRUE(m_dialogs.Calls(Dialogs::Kind::OpenFile).empty()) << "no modal dialog was asked";
}

// Closing the editor with a dialog open takes the dialog away and drops its
// completion: the choice it would have made never arrives, and the editor
// opens again without it (the address sanitiser sees the rest).
TEST_F(FileMenu, ClosingTheEditorWithADialogOpenDropsItUnanswered)
{
    // The saved preset is what puts "Save Preset As..." in the menu, one of the rows tried below,
    // and it has to be answered by the script before the in-window dialogs take over.
    m_dialogs.QueuePath(Doc("Night.torva"));
    ASSERT_TRUE(Bar().SavePreset(false));
    ASSERT_TRUE(Settle());
    VCtrl::InWindowDialogs inWindow;
    for (const std::vector<std::string>& path :
         std::vector<std::vector<std::string>>{{"Open Preset"}, {"Save Preset As..."}, {"Open others...", "Open Mappings"}})
    {
        SCOPED_TRACE(path.back());
        Choose(path);
        VCtrl::CtrlRoot* root = &Root();
        ASSERT_EQ(VCtrl::InWindowDialogs::OpenCount(root), 1u);
        // This reference keeps the panel alive after the editor has closed, so that it can still
        // be examined and answered.
        const VObjectRef<VCtrl::Ctrl> panel(VCtrl::InWindowDialogs::Frontmost(root));
        m_host.Dispatch(effEditClose);
        EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(root), 0u);
        EXPECT_EQ(panel->GetParent(), nullptr);
        // An answer given to the panel that was open reaches nobody.
        if (auto* browser = dynamic_cast<VCtrl::FileBrowserPanel*>(panel.get())) browser->Cancel();
        // Any address serves as the parent window here, as the editor runs without a display. The
        // checks after it go through Root() again and so look at the reopened editor.
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&Root()), 0u);
        EXPECT_EQ(Label("PresetLabel"), "Night");
    }
}

// The open dialog over the editor, as a musician sees it.
TEST_F(FileMenu, OpenPresetDialogGolden)
{
    // A folder of a fixed name: the path bar shows it.
    const std::string folder = "/tmp/torva-open-preset-dialog";
    fs::remove_all(folder);
    fs::create_directories(folder + "/Live sets");
    // One name lies outside the preset filter, so the picture also shows how the list treats such
    // a file.
    for (const char* name : {"Dawn.torva", "Night.torva", "Broken Beat.torva", "notes.txt"})
        std::ofstream(folder + "/" + name) << "x";
    Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString(folder.c_str()));
    // The bar already set its locations up from the test's own folder, so it has to read the
    // changed option again before the dialog opens.
    Bar().SetupDialogPaths();
    VCtrl::InWindowDialogs inWindow;
    Choose({"Open Preset"});
    ASSERT_EQ(VCtrl::InWindowDialogs::OpenCount(&Root()), 1u);
    auto* browser = dynamic_cast<VCtrl::FileBrowserPanel*>(VCtrl::InWindowDialogs::Frontmost(&Root()));
    ASSERT_NE(browser, nullptr);
    browser->SelectRow(2, 0);
    const int width = Root().Width(), height = Root().Height();
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0));
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    // Root().Draw is called directly, so the update area is set by hand to the whole window; the
    // picture has to hold the dimmed editor as well as the dialog.
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    Root().Draw(g);
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, "editor-open-preset-dialog.png"));
    // The dialog is closed before its folder is removed and before the in-window handler goes out
    // of scope.
    VCtrl::InWindowDialogs::CloseAll(&Root());
    fs::remove_all(folder);
}

TEST_F(FileMenu, FileMenuGolden)
{
    StopAudio();
    // The recent list is filled so that the picture includes the "Open Recent" row; it is changed
    // with the audio stopped, like other data of the instrument.
    m_torva->GetAllocationManager()->GetRecentPresetList().AddItemToList(SString(Doc("Night.torva").c_str()));
    StartAudio();
    m_dialogs.QueuePath(Doc("Night.torva"));
    ASSERT_TRUE(Bar().SavePreset(false));
    const VCtrl::Ctrl& button = *Bar().GetButton("LoadButton");
    // The crop takes the rightmost 330 pixels of the window. Should the button move further left
    // than that, this fails with a clear message instead of a puzzling picture.
    ASSERT_GT(button.AbsoluteRect().x, Root().Width() - 330) << "the crop holds the button";
    const int top = button.AbsoluteRect().y;
    constexpr int kWidth = 330, kHeight = 360;
    const int rootWidth = Root().Width(), rootHeight = Root().Height();
    // The whole window with one sub menu open, then the other.
    std::vector<VObjectRef<VCtrl::VImage>> halves;
    // ClickFileButton closes the menu left open by the round before, so each picture has a single
    // sub menu showing.
    for (const char* open : {"Open others...", "Save others..."})
    {
        CtrlOptionMenu* menu = ClickFileButton();
        ASSERT_NE(menu, nullptr);
        // Making the row the target opens its sub menu without choosing anything, so no dialog
        // comes up.
        menu->SetTargetItem(Row(menu, open));
        ASSERT_NE(menu->GetOpenSubMenu(), nullptr);
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(rootWidth), static_cast<unsigned>(rootHeight), 1.0f,
                                           0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, rootWidth, rootHeight});
        g.SetLocalUpdateRect({0, 0, rootWidth, rootHeight});
        Root().Draw(g);
        ASSERT_TRUE(offscreen.StopDrawing());
        // The drawing context ends with this round, so the image is kept by reference for the
        // joining step.
        halves.push_back(offscreen.GetImage());
    }
    // Side by side: the window's right-hand corner, where the button sits
    // and the sub menus open to its left.
    VCtrl::OffscreenGraphicsContext both;
    ASSERT_TRUE(both.StartDrawing(2 * kWidth, kHeight, 1.0f, 0, 0));
    // Each half is cut from 330 pixels before the right edge and 10 above the button, and put at x
    // 0 and x 330 of a picture 660 by 360.
    for (int i = 0; i < 2; ++i)
        both.GetGraphicsContext()->DrawImage(*halves[static_cast<size_t>(i)], i * kWidth, 0, kWidth, kHeight,
                                             rootWidth - kWidth, top - 10, kWidth, kHeight);
    ASSERT_TRUE(both.StopDrawing());
    const VObjectRef<VCtrl::VImage> image = both.GetImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "file-menu.png"));
}

} // namespace
