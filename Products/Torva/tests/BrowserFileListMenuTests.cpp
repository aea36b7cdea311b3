// The file list's row menu on the real controller and real files: which rows
// it shows for each view and selection, the selection it acts on and gives
// back, what each action does on disk (the Trash, the no-slice marker, the
// opener) and in the browser's lists, and random sounds loaded onto the pads
// of the real instrument.

#include "BrowserPageBench.h"
#include "Browser.h"
#include "BrowserHeader.h"
#include "BrowserPane.h"
#include "BrowserSearchObject.h"
#include "BrowserSearchPane.h"
#include "BrowserSearchPaneOptionItem.h"
#include "BrowserSourceList.h"
#include "BrowserSourceListCell.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "Paths.h"
#include "BrowserObject.h"
#include "FileDialog.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "PlatformProcess.h"
#include "ScriptedDialogs.h"
#include "Layer.h"
#include "AudioFile.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;
using Kind = VCtrl::ScriptedDialogs::Kind;
using Menu = VCtrl::CtrlOptionMenu;

constexpr int kEscape = 27;

// Escape as the focused menu gets it from the window.
void PressEscape(const VObjectRef<VCtrl::CtrlOptionMenu>& menu)
{
    // Does nothing when no menu is open, so callers can pass OpenMenu() directly and check
    // afterwards.
    if (menu) menu->OnKeyDown(kEscape, 0);
}

// A folder of two sub-folders and three sounds, Kick with its slice file:
// rows 0 Fills, 1 Loops, 2 Hat, 3 Kick, 4 Snare.
class BrowserFileListMenuBench : public BrowserPageBench
{
protected:
    // Folders come first, then files, each group by name. FolderEntries uses the same order, so
    // these indices hold for the folder, the search results and the "Hits" shortlist alike. A new
    // entry in the folder moves them.
    enum Row : unsigned
    {
        kFills = 0,
        kLoops,
        kHat,
        kKick,
        kSnare,
    };
    void SetUp() override
    {
        BrowserPageBench::SetUp();
        m_tree = std::make_unique<BrowserTestTree>("filemenu");
        m_folder = m_tree->Folder("Menu");
        m_tree->Folder("Menu/Fills");
        m_tree->Folder("Menu/Loops");
        m_hat = m_tree->Wav("Menu/Hat.wav", 100);
        m_kick = m_tree->Wav("Menu/Kick.wav", 100);
        m_snare = m_tree->Wav("Menu/Snare.wav", 100);
        // Of the three sounds only Kick has an analysis, and the enabled state of the delete-slice
        // row turns on that.
        m_kickAnalysis = m_tree->Text("Menu/Kick.tsa", "kick slices");
    }
    void TearDown() override
    {
        // A test that stopped at an ASSERT can leave its menu open. It is closed here, before the
        // base takes down what the menu works on.
        if (auto menu = OpenMenu()) menu->Disappear();
        // The opener is set for the whole process and would outlast the fixture, so it is reset
        // here to keep one test's recording script out of the next.
        VFoundation::Platform::SetOpenerProgram(std::string());
        BrowserPageBench::TearDown();
    }
    void ShowFolder()
    {
        // The whole listing is checked, as the tests address rows by number. It also shows that
        // "Kick.tsa" gets no row. A failed ASSERT in a helper like this ends only the helper, not
        // the test that called it.
        Show(m_folder);
        ASSERT_EQ(RowPaths(), (std::vector<std::string>{m_folder + "/Fills", m_folder + "/Loops", m_hat, m_kick,
                                                        m_snare}));
    }
    // The folder's five entries as search results or as the shortlist "Hits".
    void ShowSearchResults()
    {
        m_controller->DisplaySearchResults(FolderEntries());
        ASSERT_EQ(List().GetNumberOfRows(), 5u);
    }
    void ShowShortlist()
    {
        const SString name = m_controller->CreateNewShortlist(SString("Hits"));
        ASSERT_FALSE(name.IsEmpty());
        // The name that came back is kept, not the one asked for. It is the text expected in the
        // sub-menu, and later the path under which no marker file may appear.
        m_shortlist = name.StdString();
        m_controller->AddToShortlist(*FolderEntries(), name);
        m_controller->DisplayShortlist(name);
        ASSERT_EQ(List().GetNumberOfRows(), 5u) << "a shortlist keeps folders too";
    }
    VObjectRef<IBrowserDelegate::FileInfoArray> FolderEntries()
    {
        auto entries = VFoundation::MakeRef<IBrowserDelegate::FileInfoArray>();
        for (const std::string& path : {m_folder + "/Fills", m_folder + "/Loops", m_hat, m_kick, m_snare})
        {
            auto info = VFoundation::MakeRef<VFileInfo>();
            info->filename = SString(path.c_str());
            // Read from the disk, so the two folders count as folders in search results and
            // shortlists too. The favourites and shortlist rows depend on this.
            info->isDirectory = fs::is_directory(path);
            entries->AddObject(info);
        }
        return entries;
    }
    void Select(std::initializer_list<unsigned> rows)
    {
        // Cleared first because toggling a row that is already selected would deselect it. For the
        // same reason a row must not be listed twice. An empty list leaves nothing selected.
        List().GetTableView()->ClearRowSelection();
        // Toggled: adding a row to the table's selection replaces it.
        for (unsigned r : rows) List().GetTableView()->ToggleRowSelection(r);
    }
    std::vector<unsigned> Selected()
    {
        std::vector<unsigned> rows;
        // Rows are collected from the top down, so the result is in row order whatever order they
        // were selected in, and the expected lists must be written that way.
        for (unsigned r = 0; r < List().GetNumberOfRows(); ++r)
            if (List().GetTableView()->IsRowSelected(r)) rows.push_back(r);
        return rows;
    }
    VObjectRef<Menu> RightClickRow(unsigned row)
    {
        // Gives null when the click opened no menu, so callers assert on the result before they
        // use it.
        Drive().RightClick(CentreOfRow(row));
        return OpenMenu();
    }
    // The rows without the dividers.
    static std::vector<MenuRow> Items(const Menu& menu)
    {
        std::vector<MenuRow> rows = Rows(menu);
        std::erase_if(rows, [](const MenuRow& r) { return r.title.empty(); });
        // The image flag is levelled so that comparing rows is about text and state alone. Since
        // the dividers are dropped too, a test that cares about them has to look at the menu's
        // Count().
        for (MenuRow& r : rows) r.image = false;
        return rows;
    }
    // XDG_DATA_HOME has to be set by the time this runs, since a std::string cannot be built from
    // the null that getenv gives for an unset variable. The Trash keeps the files under "files"
    // and a description of each under "info".
    static std::string Trash() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }
    // An opener that writes each argument it gets as a line.
    std::string RecordOpener()
    {
        const std::string record = TestTools::TempPath("filemenu-opened.txt");
        const std::string script = TestTools::TempPath("filemenu-opener.sh");
        // The script appends, so lines left by an earlier run would be counted as this test's.
        fs::remove(record);
        // The stream is a temporary and closes at the end of the statement, so the script is
        // completely written before it is made executable and started.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        VFoundation::Platform::SetOpenerProgram(script);
        return record;
    }
    // The recorded lines once `count` have arrived (bounded), sorted.
    static std::vector<std::string> Opened(const std::string& record, size_t count)
    {
        std::vector<std::string> lines;
        // The opener runs as a process of its own, so its line may arrive after the action has
        // returned. The file is read again every 10 ms until enough lines are there or 20 seconds
        // have gone. On a timeout the lines found so far are returned, and the caller's comparison
        // shows what is missing.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;)
        {
            // Each pass reads the file from its start, so the lines of the pass before have to go.
            lines.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Collects the opener processes that have ended. The lines are then sorted, because
        // several openers started together may write in any order.
        VFoundation::Platform::ReapFinishedChildren();
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    bool IsFavourite(const std::string& path)
    {
        VFileInfo info;
        // The path alone is filled in; the folder flag keeps its default.
        info.filename = SString(path.c_str());
        return m_controller->IsFolderInFavourites(info);
    }

    std::unique_ptr<BrowserTestTree> m_tree;
    std::string m_folder, m_hat, m_kick, m_snare, m_kickAnalysis, m_shortlist;
};

// --- which rows, for each view and selection

TEST_F(BrowserFileListMenuBench, EachViewAndSelectionGivesItsRows)
{
    enum View
    {
        kFolder,
        kSearch,
        kShortlist,
    };
    struct Case
    {
        const char* what;
        std::initializer_list<unsigned> before;
        // This row is right-clicked and joins those in `before`, so "two files" means one row
        // selected first and one clicked.
        unsigned clicked;
        // Expected: the row texts' names, and the enabled states that vary.
        const char* reveal;
        const char* shortlist;
        const char* remove;
        const char* favourite;
        // Follows the clicked row, not the whole selection. Hat selected and Kick clicked gives
        // true, as Kick has its "Kick.tsa"; Kick selected and Hat clicked gives false, though the
        // same two rows are selected.
        bool deleteSlice;
        // True only when each selected row is a folder. One file among them, as in the last case,
        // turns it off.
        bool favouriteEnabled;
        // The reverse of the favourites: true only when no folder is selected. A folder with a
        // file therefore has both this and the favourites row off.
        bool shortlistItemsEnabled;
    };
    const Case cases[] = {
        {"one file", {}, kKick, "Reveal \"Kick\" in File Manager", "Add Kick to shortlist",
         "Remove \"Kick\" from this shortlist", "Add \"Kick\" to favourites", true, false, true},
        {"two files, the clicked with its analysis", {kHat}, kKick, "Reveal selected items in File Manager",
         "Add selected to shortlist", "Remove selected items from this shortlist", "Add selected items to favourites",
         true, false, true},
        {"two files, the clicked without", {kKick}, kHat, "Reveal selected items in File Manager",
         "Add selected to shortlist", "Remove selected items from this shortlist", "Add selected items to favourites",
         false, false, true},
        {"one folder", {}, kLoops, "Reveal \"Loops\" in File Manager", "Add Loops to shortlist",
         "Remove \"Loops\" from this shortlist", "Add \"Loops\" to favourites", false, true, false},
        {"two folders", {kFills}, kLoops, "Reveal selected items in File Manager", "Add selected to shortlist",
         "Remove selected items from this shortlist", "Add selected items to favourites", false, true, false},
        {"a folder and a file", {kFills}, kKick, "Reveal selected items in File Manager", "Add selected to shortlist",
         "Remove selected items from this shortlist", "Add selected items to favourites", true, false, false},
    };
    // The order matters. ShowShortlist creates "Hits", and from then on each sub-menu would list
    // it. The folder and search views expect no shortlist there, so they have to come first.
    for (View view : {kFolder, kSearch, kShortlist})
    {
        if (view == kFolder) ShowFolder();
        if (view == kSearch) ShowSearchResults();
        if (view == kShortlist) ShowShortlist();
        const bool folderView = view == kFolder;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + " in view " + std::to_string(view));
            Select(c.before);
            const VObjectRef<Menu> menu = RightClickRow(c.clicked);
            ASSERT_TRUE(menu);
            // Built in the order the menu shows, with the rows that belong to one view put in at
            // their places. All six selections run in each of the three views, which makes 18
            // menus.
            std::vector<MenuRow> expected = {
                {"Select all", true},
                {BrowserFileList::kDeleteSliceItem, c.deleteSlice},
                {BrowserFileList::kDeleteAllSliceItem, true},
            };
            if (folderView) expected.push_back({BrowserFileList::kDisallowSlicingItem, true});
            expected.push_back({c.reveal, true});
            // Present in each view but enabled only for a real folder, unlike the slicing row
            // above, which is left out of the other views altogether.
            expected.push_back({"Reveal current folder in File Manager", folderView});
            expected.push_back({c.shortlist, true, false, false, true});
            if (view == kShortlist) expected.push_back({c.remove, true});
            expected.push_back({c.favourite, c.favouriteEnabled});
            if (view == kSearch) expected.push_back({BrowserFileList::kSaveSearchItem, true});
            if (folderView) expected.push_back({BrowserFileList::kAddCurrentToFavouritesItem, true});
            expected.push_back({BrowserFileList::kRandomSoundsItem, true});
            EXPECT_EQ(Items(*menu), expected);

            // The shortlist sub-menu: every shortlist, then a divider when
            // one exists or n is 2 or more, then the new one.
            const Menu* sub = SubmenuNamed(*menu, c.shortlist);
            ASSERT_NE(sub, nullptr);
            std::vector<MenuRow> subExpected;
            if (view == kShortlist) subExpected.push_back({m_shortlist, c.shortlistItemsEnabled});
            subExpected.push_back({BrowserFileList::kAddToNewShortlistItem, c.shortlistItemsEnabled});
            EXPECT_EQ(Items(*sub), subExpected);
            // `before` holds the rows besides the clicked one, so a size above 0 means at least
            // two selected. One file in the folder view gives 1 row and no divider; two files give
            // 1 + 1 = 2; one file in the shortlist view gives 2 + 1 = 3. Items() hides dividers,
            // hence the separate count.
            const bool divider = view == kShortlist || c.before.size() > 0;
            EXPECT_EQ(sub->Count(), subExpected.size() + (divider ? 1 : 0));
            // The menu has to be gone before the next case, or the next right click would meet an
            // open menu instead of the row.
            PressEscape(OpenMenu());
            ASSERT_FALSE(OpenMenu());
        }
    }
}

TEST_F(BrowserFileListMenuBench, AMarkedFolderOffersAllowSlicing)
{
    // Written before the folder is shown. ShowFolder still finds its five rows, so the marker gets
    // no row of its own.
    m_tree->Text("Menu/Torva.noslice", "No slice");
    ShowFolder();
    const VObjectRef<Menu> menu = RightClickRow(kKick);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(ItemNamed(*menu, BrowserFileList::kAllowSlicingItem));
    EXPECT_FALSE(ItemNamed(*menu, BrowserFileList::kDisallowSlicingItem));
}

// --- the selection the menu acts on, and gives back

TEST_F(BrowserFileListMenuBench, EveryWayOutWithoutAChoiceGivesTheEarlierSelectionBack)
{
    ShowFolder();
    // 200 to the right of the list's edge, where a press is meant to miss the rows and the menu
    // alike.
    const VCtrl::TPoint<int> outside(kListRect.x + kListRect.width + 200, kListRect.y + 10);
    struct Way
    {
        const char* what;
        std::function<void()> dismiss;
    };
    // Each way out is a function run later. The Escape one has to ask for the open menu when it is
    // called, since none is open while this table is built.
    const Way ways[] = {
        {"a press outside", [&] { Drive().Click(outside); }},
        {"a right press outside", [&] { Drive().RightClick(outside); }},
        {"Escape", [&] { PressEscape(OpenMenu()); }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.what);
        // Traced through: Hat (2) is selected, the right click on Kick (3) makes it {2, 3} while
        // the menu is up, and the way out brings back {2}.
        Select({kHat});
        const VObjectRef<Menu> menu = RightClickRow(kKick);
        ASSERT_TRUE(menu);
        EXPECT_EQ(Selected(), (std::vector<unsigned>{kHat, kKick})) << "the clicked row joins for the menu";
        EXPECT_TRUE(ItemNamed(*menu, "Reveal selected items in File Manager"));
        way.dismiss();
        EXPECT_FALSE(OpenMenu());
        EXPECT_EQ(Selected(), std::vector<unsigned>{kHat});
    }
    // A right click on a selected row changes nothing, open or closed.
    Select({kHat, kKick});
    ASSERT_TRUE(RightClickRow(kKick));
    EXPECT_EQ(Selected(), (std::vector<unsigned>{kHat, kKick}));
    PressEscape(OpenMenu());
    EXPECT_EQ(Selected(), (std::vector<unsigned>{kHat, kKick}));
}

TEST_F(BrowserFileListMenuBench, RestoringActionsActOnBothRowsThenGiveTheSelectionBack)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string record = RecordOpener();
    ShowFolder();
    // Clicked where it is drawn (the menu closes, then the row fires) and
    // fired as a learned row would (the row fires, then the menu closes).
    for (bool clicked : {true, false})
    {
        SCOPED_TRACE(clicked ? "clicked" : "fired");
        // Each pass starts from an empty record, so the two lines counted are its own. Otherwise
        // the second pass would be satisfied by those of the first.
        fs::remove(record);
        Select({kHat});
        ASSERT_TRUE(RightClickRow(kKick));
        const std::string reveal = "Reveal selected items in File Manager";
        if (clicked)
            ChooseByText(reveal);
        else
            Choose(ItemNamed(*OpenMenu(), reveal));
        // A file is revealed by opening the folder it lies in. Hat and Kick share one, so its path
        // is recorded twice, and a single line would mean that only one of the rows was acted on.
        EXPECT_EQ(Opened(record, 2), (std::vector<std::string>{m_folder, m_folder})) << "both rows revealed";
        EXPECT_EQ(Selected(), std::vector<unsigned>{kHat});
    }
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(BrowserFileListMenuBench, NonRestoringActionsKeepTheClickedRow)
{
    // With the recorder in place the requests for sounds can be read from m_allocations.calls, so
    // the test can check that they were made without looking at the pads.
    UseRecorder();
    ShowFolder();
    for (bool clicked : {true, false})
    {
        SCOPED_TRACE(clicked ? "clicked" : "fired");
        // Emptied for each pass, so that the check below speaks of this pass's action alone.
        m_allocations.calls.clear();
        Select({kHat});
        ASSERT_TRUE(RightClickRow(kKick));
        if (clicked)
            ChooseByText(BrowserFileList::kRandomSoundsItem);
        else
            Choose(ItemNamed(*OpenMenu(), BrowserFileList::kRandomSoundsItem));
        // Unlike after a reveal, the clicked row stays in the selection.
        EXPECT_EQ(Selected(), (std::vector<unsigned>{kHat, kKick}));
        EXPECT_FALSE(m_allocations.calls.empty()) << "the sounds were asked for";
    }
    Select({kHat});
    ASSERT_TRUE(RightClickRow(kKick));
    ChooseByText(BrowserFileList::kSelectAllItem);
    // Giving the earlier selection back here would undo the very thing that was chosen, so all
    // five rows must still be selected once the menu has closed.
    EXPECT_EQ(Selected(), (std::vector<unsigned>{kFills, kLoops, kHat, kKick, kSnare}));
}

// --- actions on real files

TEST_F(BrowserFileListMenuBench, SliceInformationGoesToTheTrashAfterYesAndStaysAfterNo)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string snareAnalysis = m_tree->Text("Menu/Snare.tsa", "snare slices");
    ShowFolder();
    // Kick has an analysis and Hat has none, so a selected sound without one must not get in the
    // way. Snare has one but is not selected, which shows how far the action reaches.
    Select({kKick, kHat});

    // The answer is queued before the call because the question is asked inside it.
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    List().DoDeleteSliceAnalysis();
    ASSERT_EQ(dialogs.Calls(Kind::Question).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Question)[0].text, BrowserFileList::kDeleteSliceQuestion);
    EXPECT_TRUE(fs::exists(m_kickAnalysis));

    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    List().DoDeleteSliceAnalysis();
    EXPECT_FALSE(fs::exists(m_kickAnalysis));
    // Found again with its text intact, so the file was moved and not erased. Its entry under
    // "info" bears the same name with ".trashinfo" added.
    EXPECT_EQ(TestTools::ReadText(Trash() + "/files/Kick.tsa"), "kick slices");
    EXPECT_NE(TestTools::ReadText(Trash() + "/info/Kick.tsa.trashinfo").find("[Trash Info]"), std::string::npos);
    EXPECT_TRUE(fs::exists(snareAnalysis)) << "not selected";
    EXPECT_TRUE(fs::exists(m_hat) && fs::exists(m_kick)) << "the sounds stay";

    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    // Kick and Hat were the rows selected, yet the second Yes removes Snare's analysis: this
    // action covers the whole folder whatever is selected.
    List().DoDeleteAllSliceAnalysis();
    EXPECT_TRUE(fs::exists(snareAnalysis));
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    List().DoDeleteAllSliceAnalysis();
    // No, Yes, No, Yes make four questions in all, so the last one, at index 3, carries the text
    // for the whole folder.
    ASSERT_EQ(dialogs.Calls(Kind::Question).size(), 4u);
    EXPECT_EQ(dialogs.Calls(Kind::Question)[3].text, BrowserFileList::kDeleteAllSliceQuestion);
    EXPECT_FALSE(fs::exists(snareAnalysis));
    EXPECT_EQ(TestTools::ReadText(Trash() + "/files/Snare.tsa"), "snare slices");
    EXPECT_EQ(RowPaths().size(), 5u);
}

TEST_F(BrowserFileListMenuBench, ForbiddingSlicingWritesTheMarkerAndAllowingTrashesIt)
{
    VCtrl::ScriptedDialogs dialogs;
    ShowFolder();
    const std::string marker = m_folder + "/Torva.noslice";
    ASSERT_TRUE(RightClickRow(kKick));
    ChooseByText(BrowserFileList::kDisallowSlicingItem);
    // symlink_status looks at the entry itself. With plain status a link to a regular file would
    // pass as well.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(marker)));
    EXPECT_EQ(TestTools::ReadText(marker), "No slice");
    // "No slice" is eight characters, so this rules out a line end or a closing zero byte after
    // the text.
    EXPECT_EQ(fs::file_size(marker), 8u);
    EXPECT_FALSE(m_controller->IsFolderSliceable(SString(m_folder.c_str())));
    EXPECT_EQ(RowPaths().size(), 5u) << "the rows were rebuilt";

    // A new right click is needed because the choice closed the menu. The one that opens now
    // offers to allow slicing, as the marker is there.
    ASSERT_TRUE(RightClickRow(kKick));
    ChooseByText(BrowserFileList::kAllowSlicingItem);
    EXPECT_FALSE(fs::exists(fs::symlink_status(marker)));
    EXPECT_EQ(TestTools::ReadText(Trash() + "/files/Torva.noslice"), "No slice");
    EXPECT_TRUE(m_controller->IsFolderSliceable(SString(m_folder.c_str())));
    // The marker goes to the Trash without a question, whereas slice information is deleted only
    // after a Yes.
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(BrowserFileListMenuBench, NothingIsWrittenThroughALinkOrIntoAPseudoPath)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string victim = m_tree->Text("victim.txt", "keep me");
    // Both links lead to a real file outside the folder, so a write or a removal that followed
    // either of them would show in the victim's text.
    fs::create_symlink(victim, m_folder + "/Torva.noslice");
    fs::create_symlink(victim, m_folder + "/Hat.tsa");
    ShowFolder();
    List().DoChangeNoSliceFile(true);
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u) << "the link is refused, not opened";
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, BrowserFileList::kNoSliceFileAlert);
    EXPECT_EQ(TestTools::ReadText(victim), "keep me");
    Select({kHat});
    // Yes is queued so that the link stays because it is a link, and not because the answer was
    // No.
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    List().DoDeleteSliceAnalysis();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_folder + "/Hat.tsa"))) << "a linked analysis is left alone";
    EXPECT_EQ(TestTools::ReadText(victim), "keep me");

    // In search results and a shortlist: no marker anywhere, no favourite,
    // no load.
    UseRecorder();
    dialogs.ClearCalls();
    // A pseudo path used as a file name would be taken as relative to the working directory, so
    // that is where a stray marker would turn up. It is remembered here and looked at after the
    // loop.
    const fs::path here = fs::current_path();
    IBrowserDelegate::BrowserObjectArray before;
    m_controller->GetFavouriteBrowserObjects(before);
    for (int view = 0; view < 2; ++view)
    {
        if (view == 0) ShowSearchResults();
        if (view == 1) ShowShortlist();
        SCOPED_TRACE(m_controller->GetCurrentPath().StdString());
        // The actions are called directly because the menu leaves out or disables several of their
        // rows in these views. What is tested is that the actions themselves refuse.
        for (bool create : {true, false}) List().DoChangeNoSliceFile(create);
        List().DoAddCurrentToFavourites();
        List().DoLoadRandomSoundsToPads();
        List().DoDeleteAllSliceAnalysis();
    }
    // The refusals are silent: no alert, and no question from the deletion, which does ask when a
    // real folder is shown.
    EXPECT_TRUE(dialogs.Calls().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(here / "Torva.noslice")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(m_shortlist) / "Torva.noslice")));
    EXPECT_TRUE(m_allocations.calls.empty());
    IBrowserDelegate::BrowserObjectArray after;
    m_controller->GetFavouriteBrowserObjects(after);
    EXPECT_EQ(after.Count(), before.Count());
}

TEST_F(BrowserFileListMenuBench, RevealingFiveAsksNothingAndSixAsksFirst)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string record = RecordOpener();
    m_tree->Wav("Menu/Tom.wav", 100);
    // Show and not ShowFolder, since that one insists on exactly five rows. Tom sorts after Snare
    // and becomes row 5.
    Show(m_folder);
    ASSERT_EQ(List().GetNumberOfRows(), 6u);
    Select({0, 1, 2, 3, 4});
    List().DoRevealSelected();
    EXPECT_TRUE(dialogs.Calls().empty());
    // A folder is revealed as itself, with its "/"; a file by its folder.
    EXPECT_EQ(Opened(record, 5), (std::vector<std::string>{m_folder, m_folder, m_folder, m_folder + "/Fills/",
                                                           m_folder + "/Loops/"}));

    // Cleared so that the six lines awaited at the end come from the second question's answer,
    // with none left over from the five above.
    fs::remove(record);
    Select({0, 1, 2, 3, 4, 5});
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    List().DoRevealSelected();
    ASSERT_EQ(dialogs.Calls(Kind::Question).size(), 1u);
    // The number in the text is that of the selected rows, folders and files together.
    EXPECT_EQ(dialogs.Calls(Kind::Question)[0].text,
              "It may take some time to open 6 items in File Manager. Are you sure you want to continue?");
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    List().DoRevealSelected();
    EXPECT_EQ(Opened(record, 6).size(), 6u) << "only the Yes opened";
}

TEST_F(BrowserFileListMenuBench, ShortlistsAndFavouritesTakeWhatTheyMayHold)
{
    auto header = BrowserHeader::NewTyped();
    header->SetBrowserDelegate(m_controller.get());
    header->SetFileList(&List());
    // The list and the header are tied together in both directions, so that the row for a new
    // shortlist can have the header make it. The header lives only as long as this test, which is
    // why it is taken off the list again at the end.
    List().SetHeader(header.get());
    const SString hits = m_controller->CreateNewShortlist(SString("Hits"));
    ShowFolder();
    // A shortlist that cannot be found gives an empty vector, which then fails the comparison
    // instead of crashing.
    const auto contents = [&](const SString& name) {
        std::vector<std::string> paths;
        if (const auto list = m_controller->GetShortlistContents(name))
            for (uint64_t i = 0; i < list->Count(); ++i) paths.push_back(list->ObjectAtIndex(i)->filename.StdString());
        return paths;
    };

    // Into an existing shortlist through its sub-menu row.
    Select({kHat});
    VObjectRef<Menu> menu = RightClickRow(kKick);
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*SubmenuNamed(*menu, "Add selected to shortlist"), hits.StdString()));
    EXPECT_EQ(contents(hits), (std::vector<std::string>{m_hat, m_kick}));
    // Actions from the sub-menu give the earlier selection back too. The next step builds on that:
    // with Hat still selected, the click on Snare makes Hat and Snare the pair for the new
    // shortlist.
    EXPECT_EQ(Selected(), std::vector<unsigned>{kHat});

    // Into a new one, made by the header from the selection.
    IBrowserDelegate::BrowserObjectArray before;
    m_controller->GetShorlistBrowserObjects(before);
    menu = RightClickRow(kSnare);
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*SubmenuNamed(*menu, "Add selected to shortlist"), BrowserFileList::kAddToNewShortlistItem));
    IBrowserDelegate::BrowserObjectArray lists;
    m_controller->GetShorlistBrowserObjects(lists);
    ASSERT_EQ(lists.Count(), before.Count() + 1);
    SString made;
    // The header chooses the new name, so the list is found by exclusion, as the one that is not
    // `hits`.
    for (uint64_t i = 0; i < lists.Count(); ++i)
        if (SString(lists.ObjectAtIndex(i)->GetName()) != hits) made = SString(lists.ObjectAtIndex(i)->GetName());
    EXPECT_EQ(contents(made), (std::vector<std::string>{m_hat, m_snare}));

    // Out of the shortlist shown: the rows are rebuilt without it.
    m_controller->DisplayShortlist(hits);
    ASSERT_EQ(RowPaths(), (std::vector<std::string>{m_hat, m_kick}));
    // Row 0 is Hat here. The shortlist holds just two files, so the row numbers of the folder do
    // not apply to it.
    menu = RightClickRow(0);
    ASSERT_TRUE(menu);
    ChooseByText("Remove \"Hat\" from this shortlist");
    EXPECT_EQ(contents(hits), std::vector<std::string>{m_kick});
    // The view follows at once, without a second DisplayShortlist.
    EXPECT_EQ(RowPaths(), std::vector<std::string>{m_kick});

    // Favourites: only the folders not yet among them, then the folder shown.
    ShowFolder();
    IBrowserDelegate::PathArray fills;
    fills.AddObject(VFoundation::MakeRef<VFoundation::VString>((m_folder + "/Fills").c_str()));
    // Fills is made a favourite beforehand, so the pair Fills and Loops holds one folder that is
    // already there and one that is new. The count must then rise by one and not by two.
    m_controller->AddItemsToBrowserObjectArrays(SString("Favourites"), fills);
    IBrowserDelegate::BrowserObjectArray favouritesBefore;
    m_controller->GetFavouriteBrowserObjects(favouritesBefore);
    Select({kFills});
    ASSERT_TRUE(RightClickRow(kLoops));
    ChooseByText("Add selected items to favourites");
    IBrowserDelegate::BrowserObjectArray favourites;
    m_controller->GetFavouriteBrowserObjects(favourites);
    EXPECT_EQ(favourites.Count(), favouritesBefore.Count() + 1) << "Fills was one already";
    EXPECT_TRUE(IsFavourite(m_folder + "/Loops"));
    // The row clicked is a file, but this action takes the folder on show and does not depend on
    // the selection.
    ASSERT_TRUE(RightClickRow(kKick));
    ChooseByText(BrowserFileList::kAddCurrentToFavouritesItem);
    EXPECT_TRUE(IsFavourite(m_folder));
    List().SetHeader(nullptr);
}

// --- random sounds onto the pads

TEST(BrowserFileListRandomPick, PicksEachAudioFileOnceAndSkipsTheRestWithoutAPad)
{
    using Entry = BrowserFileList::PickEntry;
    struct Case
    {
        const char* what;
        int sounds;
        // Entries that must not be picked, by turns a folder ending in ".wav" and a text file.
        // With 40 of them that makes 20 of each, so neither the extension nor the kind alone is
        // enough to choose by.
        int others;
        size_t expected;
    };
    for (const Case& c : {Case{"more than 64", 100, 5, 64u}, Case{"a few among others", 3, 40, 3u},
                          Case{"none", 0, 12, 0u}, Case{"exactly 64", 64, 0, 64u}})
    {
        SCOPED_TRACE(c.what);
        // `listing` is what the pick is given, `audio` the paths it may return. The expected
        // number is the smaller of 64 and the count of sounds: 100 give 64 and 3 give 3.
        std::vector<Entry> listing;
        std::set<std::string> audio;
        for (int i = 0; i < c.sounds; ++i)
        {
            listing.push_back({"/s/Sound " + std::to_string(i) + (i % 2 ? ".wav" : ".aif"), false});
            audio.insert(listing.back().path);
        }
        // A folder named like a sound is no sound.
        for (int i = 0; i < c.others; ++i)
            listing.push_back({"/s/Other " + std::to_string(i) + (i % 2 ? ".txt" : ".wav"), i % 2 == 0});
        // A fixed seed, so that a failure can be repeated.
        std::mt19937 generator(230);
        const auto requests = BrowserFileList::PickRandomSounds(listing, generator);
        ASSERT_EQ(requests.size(), c.expected);
        std::set<std::string> seen;
        for (size_t k = 0; k < requests.size(); ++k)
        {
            const auto& [path, engine, pad, layer] = requests[k];
            EXPECT_EQ(engine, 0u);
            // The pads run from 0 upwards without gaps. An entry that is passed over must not use
            // up a pad.
            EXPECT_EQ(pad, k);
            EXPECT_EQ(layer, 0u);
            EXPECT_TRUE(audio.count(path.StdString())) << path.StdString();
            seen.insert(path.StdString());
        }
        // The set drops duplicates, so equal sizes mean that no sound was picked twice.
        EXPECT_EQ(seen.size(), requests.size()) << "without replacement";
    }
    // Random: two seeds give two orders of the same folder.
    std::vector<Entry> listing;
    for (int i = 0; i < 20; ++i) listing.push_back({"/s/" + std::to_string(i) + ".wav", false});
    // Each generator is passed by reference and has its own fixed seed, so the comparison does not
    // change from run to run.
    std::mt19937 a(1), b(2);
    EXPECT_NE(BrowserFileList::PickRandomSounds(listing, a), BrowserFileList::PickRandomSounds(listing, b));
}

// The pick's own listing reads names and kinds only: hidden entries skipped,
// folders told apart, a link taken as itself (not as the folder it names),
// sorted folders first; no listing of a file or of a missing folder.
TEST(BrowserFileListRandomPick, ListsTheFolderByNamesAndKinds)
{
    BrowserTestTree tree("random-listing");
    const std::string folder = tree.Folder("Kit");
    tree.Wav("Kit/B.wav", 50);
    tree.Wav("Kit/A.wav", 50);
    tree.Text("Kit/.Hidden.wav", "hidden");
    tree.Text("Kit/._A.wav", "resource fork");
    // A folder with a sound's name has to come back marked as a folder, because the pick skips it
    // by that mark.
    tree.Folder("Kit/Sub.wav");
    tree.Folder("Kit/Other");
    std::filesystem::create_symlink(folder + "/Other", folder + "/Link.wav");

    std::vector<BrowserFileList::PickEntry> entries;
    ASSERT_TRUE(BrowserFileList::ListForRandomPick(SString(folder.c_str()), entries));
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& entry : entries) got.emplace_back(entry.path, entry.isFolder);
    // B was created before A, so the order shows sorting and not the order of creation. "Link.wav"
    // leads to a folder but is listed among the files, as the link itself is what gets looked at.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{folder + "/Other", true},
                                                               {folder + "/Sub.wav", true},
                                                               {folder + "/A.wav", false},
                                                               {folder + "/B.wav", false},
                                                               {folder + "/Link.wav", false}}));
    EXPECT_FALSE(BrowserFileList::ListForRandomPick(SString((folder + "/A.wav").c_str()), entries));
    EXPECT_FALSE(BrowserFileList::ListForRandomPick(SString((folder + "/Gone").c_str()), entries));
    // `entries` still held the five from above when the failing calls were made, so a failed
    // listing also empties its output.
    EXPECT_TRUE(entries.empty());
}

TEST_F(BrowserFileListMenuBench, RandomSoundsFillTheCurrentEnginesPadsOnTheRealInstrument)
{
    VCtrl::ScriptedDialogs dialogs;
    AllocationManager& hub = *m_torva->GetAllocationManager();
    hub.SetAutoSliceMode(false);
    const std::string many = m_tree->Folder("Many");
    std::set<std::string> sounds;
    // Two more sounds than there are pads, so the pick has to leave some out. The lengths run from
    // 64 to 129, which makes the files differ.
    for (int i = 0; i < 66; ++i) sounds.insert(m_tree->Wav("Many/Hit " + std::to_string(i) + ".wav", 64 + i));
    m_tree->Text("Many/Notes.txt", "not a sound");
    m_tree->Folder("Many/Sub");
    // Gives an empty string for a pad without a layer or without a file, so an empty pad fails the
    // lookup in `sounds` instead of crashing.
    const auto layerPath = [&](int engine, int pad) {
        const Layer* layer = m_torva->GetLayerPtr(engine, pad, 0);
        return layer && layer->GetAudioFilePtr() ? layer->GetAudioFilePtr()->GetPath().StdString() : std::string();
    };
    Show(many);
    // Row 0 is the folder "Sub", as folders come first. The action fills the pads from the folder
    // on show and not from the row that was clicked.
    ASSERT_TRUE(RightClickRow(0));
    ChooseByText(BrowserFileList::kRandomSoundsItem);
    // The loads may still be running when the choice returns, so the pads can be read only after
    // this.
    SettleLoads();
    std::set<std::string> loaded;
    for (int pad = 0; pad < 64; ++pad)
    {
        const std::string path = layerPath(0, pad);
        EXPECT_TRUE(sounds.count(path)) << "pad " << pad << ": " << path;
        loaded.insert(path);
    }
    EXPECT_EQ(loaded.size(), 64u) << "64 different sounds";
    EXPECT_TRUE(dialogs.Calls(Kind::Alert).empty());

    // No sound at all: nothing is asked of the loader.
    UseRecorder();
    const std::string none = m_tree->Folder("None");
    m_tree->Text("None/Only.txt", "text");
    Show(none);
    List().DoLoadRandomSoundsToPads();
    EXPECT_TRUE(m_allocations.calls.empty());
}

TEST_F(BrowserFileListMenuBench, AFewSoundsAmongOtherFilesFillOnlyTheirPadsAndABrokenOneAlerts)
{
    VCtrl::ScriptedDialogs dialogs;
    m_torva->GetAllocationManager()->SetAutoSliceMode(false);
    const auto layerPath = [&](int pad) {
        const Layer* layer = m_torva->GetLayerPtr(0, pad, 0);
        return layer && layer->GetAudioFilePtr() ? layer->GetAudioFilePtr()->GetPath().StdString() : std::string();
    };
    const std::string few = m_tree->Folder("Few");
    const std::set<std::string> good = {m_tree->Wav("Few/A.wav", 200), m_tree->Wav("Few/B.wav", 300),
                                        m_tree->Wav("Few/C.wav", 400)};
    for (int i = 0; i < 5; ++i) m_tree->Text("Few/Read me " + std::to_string(i) + ".txt", "text");
    m_tree->Folder("Few/Sub.wav");
    Show(few);
    List().DoLoadRandomSoundsToPads();
    SettleLoads();
    // Compared as sets, because the pick is random and any of the three sounds may land on any of
    // the three pads.
    EXPECT_EQ((std::set<std::string>{layerPath(0), layerPath(1), layerPath(2)}), good);
    EXPECT_EQ(layerPath(3), "") << "neither the text files nor the folder took a pad";
    EXPECT_TRUE(dialogs.Calls(Kind::Alert).empty());

    // A broken sound among them ends in its alert. The loader stops its
    // list there, so the sounds drawn after it keep their pads' old sounds.
    m_tree->Text("Few/Broken.wav", "RIFF, but nothing after");
    // Four sounds are now drawn for pads 0 to 3, the broken one at a random place. If it falls on
    // pad 1, pad 0 gets its new sound, and pads 1 and 2 keep theirs from the first load. Pad 3 is
    // last, so it is either behind the broken sound or given it, and it was empty before. It stays
    // empty whichever way the draw goes.
    Show(few);
    List().DoLoadRandomSoundsToPads();
    SettleLoads();
    const auto alerts = dialogs.Calls(Kind::Alert);
    std::string said;
    for (const auto& alert : alerts) said += "[" + alert.text + "] ";
    // An ASSERT, because the first alert is read next. The joined texts and the pads' paths are
    // there to explain a failure that depends on the draw.
    ASSERT_EQ(alerts.size(), 1u) << said << "; pads: " << layerPath(0) << ", " << layerPath(1) << ", "
                                 << layerPath(2) << ", " << layerPath(3);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the file's name and a line end, leaving open what follows.
    EXPECT_EQ(alerts[0].text.rfind("Failed to load Broken.wav\n", 0), 0u) << alerts[0].text;
    for (int pad = 0; pad < 3; ++pad) EXPECT_TRUE(good.count(layerPath(pad))) << pad << ": " << layerPath(pad);
    EXPECT_EQ(layerPath(3), "");
}

// --- through the real page

// The menu finds the page's search pane as an ancestor: the search it ran is
// written to the Searches folder and the tree opens its name for editing.
TEST_F(BrowserFileListMenuBench, SavingSearchResultsOnThePageWritesTheSearchAndOpensItsNameInTheTree)
{
    VCtrl::ScriptedDialogs dialogs;
    auto page = VFoundation::MakeRef<Browser>(m_controller.get());
    Root().AddChild(page.get());
    page->SetRect(0, 0, 1024, 680);
    page->SetDelegate(static_cast<IEditorDelegate*>(m_torva));
    // The page's own list, not the bench's List(). The checks that follow have to look at this
    // one.
    BrowserFileList& list = *page->GetPane()->GetFileList();
    BrowserSearchPane& search = *page->GetSearchPane();
    m_controller->NavigateToPath(SString(m_folder.c_str()), true);
    ASSERT_EQ(list.GetNumberOfRows(), 5u);

    BrowserSearchPaneOptionItem& row = *search.GetRow(0);
    for (auto [menu, title] : {std::pair{row.GetTypeMenu(), "File name"}, std::pair{row.GetOperatorMenu(), "Contains"}})
    {
        // Setting the item from code is followed by telling the listeners by hand, as a choice
        // made with the mouse would. The same goes for the text box below.
        menu->SetSelectionToItemWithTitle(SString(title));
        menu->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
    row.GetTermBox()->SetText(SString("Kick"));
    row.GetTermBox()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    search.StartSearch();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        Drive().Pump();
        // Both conditions are needed. The pane being idle does not by itself say that the list has
        // its new rows, and the five rows shown before the search must have given way to the
        // single hit. After 20 seconds the loop gives up, and the ASSERT below it reports what was
        // there.
        if (search.GetState() == BrowserSearchPane::kIdle && list.GetNumberOfRows() == 1u) break;
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(list.GetNumberOfRows(), 1u);
    ASSERT_EQ(list.GetItemAt(0)->GetEntry()->filename.StdString(), m_kick);

    Drive().RightClick(RootDriver::CentreOf(*list.GetItemAt(0)));
    ChooseByText("Save search results");
    // The file takes its name from the search term, "Kick", and not from the sound that was
    // clicked.
    const std::string saved =
        Paths::GetSearchesPath().StdString() + "/Kick." + BrowserSearchObject::kFileExtension;
    EXPECT_TRUE(fs::is_regular_file(saved)) << saved;
    // Read back into a fresh object, so the check covers what the file holds and not just that it
    // is there.
    auto reread = BrowserSearchObject::NewTyped();
    ASSERT_TRUE(reread->LoadFromFile(SString(saved.c_str())));
    ASSERT_TRUE(reread->SearchOptions && reread->SearchOptions->Count() > 0);
    EXPECT_EQ(reread->SearchOptions->ObjectPtrAtIndex(0)->SearchFor.StdString(), "Kick");
    // Non-null only if the tree has a name open for editing. The cell's object must then be the
    // search just saved.
    const BrowserSourceListCell* editing = page->GetSourceList()->GetNameEditCell();
    ASSERT_NE(editing, nullptr) << "the tree opens the new name for editing";
    ASSERT_NE(editing->GetObject(), nullptr);
    EXPECT_EQ(editing->GetObject()->GetName().StdString(), "Kick");
    EXPECT_TRUE(dialogs.Calls().empty());
    // The root lives longer than this test's reference to the page, so the page is taken out of it
    // before the test ends.
    Root().RemoveChild(page.get());
}

// --- pictures

TEST_F(BrowserFileListMenuBench, FileListMenuGolden)
{
    struct Shot
    {
        bool search;
        const char* name;
    };
    for (const Shot& shot : {Shot{false, "file-list-menu"}, Shot{true, "file-list-menu-search"}})
    {
        if (shot.search)
            ShowSearchResults();
        else
            ShowFolder();
        // Two rows in the picture: Hat selected and Kick joined by the click, so the menu is drawn
        // with its texts for several items.
        Select({kHat});
        ASSERT_TRUE(RightClickRow(kKick));
        for (float scale : {1.0f, 2.0f})
        {
            // The list and the menu beside it, drawn as the window draws them.
            const int w = kListRect.x + kListRect.width + 300, h = kListRect.y + kListRect.height + 120;
            VCtrl::OffscreenGraphicsContext offscreen;
            ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
            VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
            // Both update rectangles cover the whole picture, so that no part of the drawing is
            // left out as not needing a redraw.
            g.SetAbsoluteUpdateRect({0, 0, w, h});
            g.SetLocalUpdateRect({0, 0, w, h});
            Root().Draw(g);
            ASSERT_TRUE(offscreen.StopDrawing());
            // The width and height passed in are the same for both scales; the sharper picture is
            // told apart by "@2x" in its file name.
            const std::string file = std::string(shot.name) + (scale == 1.0f ? ".png" : "@2x.png");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(),
                                                          std::string(TORVA_GOLDEN_DIR) + "/browser", file));
        }
        // Closed before the next shot changes the view and opens a menu of its own.
        PressEscape(OpenMenu());
    }
}

} // namespace
} // namespace TorvaTest
