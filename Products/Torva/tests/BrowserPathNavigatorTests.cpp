// The browser's path bar on the real controller: which buttons a path gives
// at a bar width (a fixed-advance measure, so no font decides the layout),
// where each button leads, the star of a folder that may not be sliced, the
// per-folder menu over real folders (marker, slice files, Trash, reveal,
// favourites) and the bar as drawn.

#include "BrowserPageBench.h"
#include "BrowserFileSafety.h"
#include "BrowserPathNavigator.h"
#include "CtrlStyle.h"
#include "FileDialog.h"
#include "FixedWidthTextMeasure.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "PlatformProcess.h"
#include "ScriptedDialogs.h"
#include "Styles.h"
#include "VFileInfo.h"
#include "VURL.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Kind = VCtrl::ScriptedDialogs::Kind;

// What a shown button carries.
struct Shown
{
    // Zero-based index of the path segment: in /Users/sam/Samples, Samples has id 2. The ".."
    // button takes the id just before the first folder shown, which makes it -1 when that folder
    // is the first segment.
    int id;
    std::string text;
    // The display name, which is also the tooltip text. It differs from the drawn text for ".."
    // and for a folder with a marker.
    std::string name;
    // Measured from the bar's own left edge, so the first button is at 0 although the bar sits at
    // x 40.
    int x;
    int width;
    bool current;
    // Compares every field, so one wrong id, label, position or width fails the whole row of a
    // layout case.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print readable buttons when a comparison
// fails.
void PrintTo(const Shown& s, std::ostream* out)
{
    *out << "{" << s.id << " '" << s.text << "' '" << s.name << "' x" << s.x << " w" << s.width
         << (s.current ? " current" : "") << "}";
}

class BrowserPathNavigatorBench : public BrowserPageBench
{
protected:
    // The base set-up has to run first, because the controller and the root used below come from
    // it. The follower is registered last, once the bar it writes to exists.
    void SetUp() override
    {
        BrowserPageBench::SetUp();
        m_nav = BrowserPathNavigator::NewTyped();
        m_nav->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserPathNavigatorStyle")));
        m_nav->SetBrowserDelegate(m_controller.get());
        Root().AddChild(m_nav.get());
        m_nav->SetRect(40, 40, 400, 20);
        m_controller->RegisterChangeDelegate(&m_navFollower);
    }
    void TearDown() override
    {
        // The controller was given the follower's address, and the follower is a member of this
        // fixture, so it must be unregistered before either goes away.
        if (m_controller) m_controller->UnRegisterChangeDelegate(&m_navFollower);
        // Asks the bar for its present parent instead of assuming the root, as the golden test
        // hands the bar to a holder panel.
        if (m_nav && m_nav->GetParent()) m_nav->GetParent()->RemoveChild(m_nav.get());
        m_nav.reset();
        BrowserPageBench::TearDown();
    }
    // Keeps the order of GetButtons(). The layout table lists its buttons left to right and tests
    // read front() as the leftmost, so that order is part of what is checked.
    std::vector<Shown> ShownButtons() const
    {
        std::vector<Shown> shown;
        for (VCtrl::CtrlButton* b : m_nav->GetButtons())
            if (b->IsVisible())
                shown.push_back({b->ID(), b->GetText().StdString(), b->GetDisplayName().StdString(), b->X(),
                                 b->Width(), b->BoolValue()});
        return shown;
    }
    VCtrl::CtrlButton* ButtonWithId(int id) const
    {
        // Buttons left over from a longer path stay in GetButtons() but hidden, so an id counts
        // only on a visible button.
        for (VCtrl::CtrlButton* b : m_nav->GetButtons())
            if (b->IsVisible() && b->ID() == id) return b;
        return nullptr;
    }
    VCtrl::CtrlButton* LastShown() const
    {
        VCtrl::CtrlButton* last = nullptr;
        // Compares x instead of taking the last array entry, since the array may end in hidden
        // buttons. The result is the current folder's button on a real path, and null if nothing
        // is shown.
        for (VCtrl::CtrlButton* b : m_nav->GetButtons())
            if (b->IsVisible() && (!last || b->X() > last->X())) last = b;
        return last;
    }
    std::string Current() const { return m_controller->GetCurrentPath().StdString(); }
    // The folder menu of the current folder's button.
    VObjectRef<VCtrl::CtrlOptionMenu> MenuOf(VCtrl::CtrlButton* button)
    {
        // A missing button gives an empty reference, so the caller's assertion on the menu fails
        // instead of the click dereferencing null.
        if (!button) return {};
        Drive().RightClickOn(*button);
        return OpenMenu();
    }
    void ChooseInMenuOf(VCtrl::CtrlButton* button, const std::string& title)
    {
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = MenuOf(button);
        // A fatal assertion leaves only this helper. The calling test carries on, so its own
        // checks after the call must still make sense.
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*menu, title));
    }
    bool IsFavourite(const std::string& folder)
    {
        VFoundation::VFileInfo info;
        info.filename = SString(folder.c_str());
        return m_controller->IsFolderInFavourites(info);
    }
    // XDG_DATA_HOME must be set before this is called, since a std::string cannot be built from a
    // null pointer. Trashed files are looked for in "files" below this folder, and their records
    // in "info".
    static std::string Trash() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }

    // Links the controller to the bar: each path change is read back from the controller and given
    // to the bar. A test that calls SetDisplayPath itself changes the bar alone, and the
    // controller keeps its folder. The other notifications are ignored.
    struct NavFollower : IBrowserChangeDelegate
    {
        explicit NavFollower(BrowserPathNavigatorBench& bench) : bench(bench) {}
        void BrowserPathDidChange() override { bench.m_nav->SetDisplayPath(bench.m_controller->GetCurrentPath()); }
        void CurrentShortlistDidChange() override {}
        void ContentPacksDidChange() override {}
        void FavouritesDidChange() override {}
        void SearchesDidChange() override {}
        void ShortlistsDidChange() override {}
        void SearchFilterDidChange() override {}
        BrowserPathNavigatorBench& bench;
    };
    VObjectRef<BrowserPathNavigator> m_nav;
    NavFollower m_navFollower{*this};
};

// --- layout --------------------------------------------------------------------------

TEST_F(BrowserPathNavigatorBench, EachPathAndBarWidthGivesItsButtons)
{
    // Every code point 10 wide: a segment is 10 per letter + 10, ".." is 30.
    VCtrl::TestSupport::ScopedFixedWidthMeasure measure;
    // The table stores plain char pointers, so this string has to outlive it. Its 31 letters need
    // 320, far over the 200 of its case.
    const std::string tooLong = "/Users/ThisFolderNameIsFarTooLongToFit";
    struct Case
    {
        const char* path;
        int width;
        std::vector<Shown> buttons;
    };
    // The root, the search and shortlist paths and the empty path give one button of 10 per letter
    // + 5: "Search Results" has 14 characters, so 145. When a path is cut, folders are taken from
    // the end while they fit in the width - 40. At 260 that is 220: Kicks, Drums and Samples make
    // 200, and sam would make 240, so ".." gets sam's id 1.
    const Case cases[] = {
        {"/", 400, {{0, "/", "/", 0, 15, true}}},
        {"Search-Path", 400, {{0, "Search Results", "Search Results", 0, 145, true}}},
        {"Shortlist-PathFavourite hats", 400, {{0, "Favourite hats", "Favourite hats", 0, 145, true}}},
        {"No-Path", 400, {}},
        {"", 400, {{0, "", "", 0, 5, true}}},
        {"/Samples/Kicks", 400, {{0, "Samples", "Samples", 0, 80, false}, {1, "Kicks", "Kicks", 80, 60, true}}},
        // Everything fits: 300 < 400 - 15.
        {"/Users/sam/Samples/Drums/Kicks",
         400,
         {{0, "Users", "Users", 0, 60, false},
          {1, "sam", "sam", 60, 40, false},
          {2, "Samples", "Samples", 100, 80, false},
          {3, "Drums", "Drums", 180, 60, false},
          {4, "Kicks", "Kicks", 240, 60, true}}},
        // Budget 200 - 30 - 10: Kicks and Drums fit, Samples does not.
        {"/Users/sam/Samples/Drums/Kicks",
         200,
         {{2, "..", "Navigate to parent folder", 0, 30, false},
          {3, "Drums", "Drums", 30, 60, false},
          {4, "Kicks", "Kicks", 90, 60, true}}},
        {"/Users/sam/Samples/Drums/Kicks",
         260,
         {{1, "..", "Navigate to parent folder", 0, 30, false},
          {2, "Samples", "Samples", 30, 80, false},
          {3, "Drums", "Drums", 110, 60, false},
          {4, "Kicks", "Kicks", 170, 60, true}}},
        // The first folder counts too: it is the one left out.
        {"/Users/sam/Kicks",
         150,
         {{0, "..", "Navigate to parent folder", 0, 30, false},
          {1, "sam", "sam", 30, 40, false},
          {2, "Kicks", "Kicks", 70, 60, true}}},
        // One folder that does not fit still shows behind "..", cut at the bar's end.
        {"/AVeryLongFolderNameForTheBar",
         200,
         {{-1, "..", "Navigate to parent folder", 0, 30, false},
          {0, "AVeryLongFolderNameForTheBar", "AVeryLongFolderNameForTheBar", 30, 170, true}}},
        // Not even the last folder fits: it shows in the room left, and ".."
        // leads to its parent.
        {tooLong.c_str(),
         200,
         {{0, "..", "Navigate to parent folder", 0, 30, false},
          {1, "ThisFolderNameIsFarTooLongToFit", "ThisFolderNameIsFarTooLongToFit", 30, 170, true}}},
    };
    // One bar serves all the cases, so each row also shows that nothing is left over from the row
    // before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.width));
        m_nav->SetRect(40, 40, c.width, 20);
        m_nav->SetDisplayPath(VString(c.path));
        EXPECT_EQ(ShownButtons(), c.buttons);
        for (VCtrl::CtrlButton* b : m_nav->GetButtons())
        {
            EXPECT_EQ(b->IsVisible(), b->IsUserEnabled()) << "hidden buttons are disabled";
            if (b->IsVisible())
            {
                EXPECT_EQ(b->Height(), 20);
            }
        }
    }
    // A long path then a short one: the buttons are reused, the rest hidden.
    m_nav->SetRect(40, 40, 400, 20);
    m_nav->SetDisplayPath(VString("/Users/sam/Samples/Drums/Kicks"));
    // Taken while five folders are shown. The shorter path must leave this count unchanged with
    // just two buttons visible.
    const size_t made = m_nav->GetButtons().size();
    m_nav->SetDisplayPath(VString("/Samples/Kicks"));
    EXPECT_EQ(m_nav->GetButtons().size(), made);
    EXPECT_EQ(ShownButtons().size(), 2u);
    // A new width lays the same segments out again.
    m_nav->SetDisplayPath(VString("/Users/sam/Samples/Drums/Kicks"));
    m_nav->SetRect(40, 40, 200, 20);
    // The same cut as the 200 wide case in the table: ".." stands for Samples, segment 2. No new
    // path was set, so the resize alone must redo the layout.
    EXPECT_EQ(ShownButtons().front().id, 2);
}

TEST_F(BrowserPathNavigatorBench, EveryButtonLeadsToItsFolderThroughTheController)
{
    VCtrl::TestSupport::ScopedFixedWidthMeasure measure;
    BrowserTestTree tree("navclicks");
    const std::string deepest = tree.Folder("Library/Drums/Acoustic/Kicks");
    tree.Folder("Too long a folder name for any bar we draw here at all");
    // Leaves 300 - 30 - 10 = 260 for folders. Kicks 60, Acoustic 90 and Drums 60 make 210, and
    // Library's 80 would pass the limit, so ".." stands for Library.
    m_nav->SetRect(40, 40, 300, 20);
    // Each visible button, clicked from the deepest folder, opens the folder of its segment.
    Show(deepest);
    // A copy of the values, not of the buttons: each click below changes the path and lays the
    // same button objects out again.
    const std::vector<Shown> shown = ShownButtons();
    ASSERT_GE(shown.size(), 3u);
    ASSERT_EQ(shown.front().text, "..") << "the tree's own folders fill the bar";
    const std::vector<std::string> parts = {"Kicks", "Acoustic", "Drums", "Library"};
    for (const Shown& button : shown)
    {
        SCOPED_TRACE(button.text);
        // The click of the previous pass moved the controller, so every pass starts again from the
        // deepest folder.
        Show(deepest);
        std::string expected = deepest;
        // The ".." button leads to the folder above the first one shown.
        const int above = shown.back().id - button.id;
        for (int k = 0; k < above; ++k) expected = fs::path(expected).parent_path().string();
        ASSERT_NE(ButtonWithId(button.id), nullptr);
        Drive().ClickOn(*ButtonWithId(button.id));
        EXPECT_EQ(Current(), expected);
    }
    // A single folder too long for the bar: ".." opens its parent.
    const std::string lone = tree.At("Too long a folder name for any bar we draw here at all");
    Show(lone);
    ASSERT_EQ(ShownButtons().front().text, "..");
    Drive().ClickOn(*ButtonWithId(ShownButtons().front().id));
    EXPECT_EQ(Current(), tree.Root());
    // A pseudo path navigates nowhere.
    Show(deepest);
    // Changes only the bar. The controller still stands in the deepest folder, and a click on
    // segment 0 has to leave it there.
    m_nav->SetDisplayPath(VString("Search-Path"));
    Drive().ClickOn(*ButtonWithId(0));
    EXPECT_EQ(Current(), deepest);
}

TEST_F(BrowserPathNavigatorBench, AMarkedFolderShowsTheStarRoomAndTheSuffix)
{
    VCtrl::TestSupport::ScopedFixedWidthMeasure measure;
    BrowserTestTree tree("navstar");
    const std::string plain = tree.Folder("Loops");
    const std::string marked = tree.Folder("Marked");
    tree.Text("Marked/Torva.noslice", "No slice");
    // Wide enough that the last folder gets its natural width and not just the room left at the
    // end of the bar.
    m_nav->SetRect(40, 40, 1200, 20);
    Show(plain);
    VCtrl::CtrlButton* last = LastShown();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetDisplayName().StdString(), "Loops");
    EXPECT_EQ(last->Width(), 60);
    Show(marked);
    // Looked up again after the path change, because the last folder may now be on a different
    // button object.
    last = LastShown();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetText().StdString(), "Marked");
    EXPECT_EQ(last->GetDisplayName().StdString(), "Marked (No slice)");
    // Six letters give 6 * 10 + 10 = 70, and the star takes 20 more. The suffix is only in the
    // display name, so it adds no width.
    EXPECT_EQ(last->Width(), 70 + 20);
    EXPECT_TRUE(last->BoolValue());
}

TEST_F(BrowserPathNavigatorBench, HoveringShowsTheDisplayNameButNotOnNoPath)
{
    VCtrl::TestSupport::ScopedFixedWidthMeasure measure;
    m_nav->SetRect(40, 40, 200, 20);
    m_nav->SetDisplayPath(VString("/Users/sam/Samples/Drums/Kicks"));
    // At 200 wide this path is cut as in the layout table, so id 2 is the ".." button.
    VCtrl::CtrlButton* dots = ButtonWithId(2);
    ASSERT_NE(dots, nullptr);
    Drive().MoveTo(*dots);
    // The tooltip does not come with the move itself; the ticks let the time pass that it needs.
    Drive().Tick(40);
    ASSERT_NE(Root().GetToolTip(), nullptr);
    EXPECT_EQ(Root().GetToolTip()->GetText().StdString(), "Navigate to parent folder");
    m_nav->SetDisplayPath(VString("No-Path"));
    EXPECT_TRUE(ShownButtons().empty());
}

// --- the folder menu -----------------------------------------------------------------

TEST_F(BrowserPathNavigatorBench, TheSlicingItemWritesTheMarkerThenMovesItToTheTrash)
{
    BrowserTestTree tree("navmarker");
    const std::string folder = tree.Folder("Loops");
    tree.Wav("Loops/Beat.wav", 100);
    Show(folder);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = MenuOf(LastShown());
    ASSERT_TRUE(menu);
    const std::vector<std::string> titles = Titles(*menu);
    // The row numbers count every row of the menu, 2 and 5 included. The pseudo path test below
    // relies on the same places 0, 1 and 6.
    ASSERT_EQ(titles.size(), 7u);
    EXPECT_EQ(titles[0], BrowserPathNavigator::kDeleteSliceInfoItem);
    EXPECT_EQ(titles[1], BrowserPathNavigator::kDisallowSlicingItem);
    EXPECT_EQ(titles[3], "Copy path");
    EXPECT_EQ(titles[4], "Reveal in File Manager");
    EXPECT_EQ(titles[6], "Add \"Loops\" to favourites");
    Choose(ItemNamed(*menu, BrowserPathNavigator::kDisallowSlicingItem));
    const std::string marker = folder + "/Torva.noslice";
    // symlink_status does not follow links, so only a real file passes here.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(marker)));
    EXPECT_EQ(TestTools::ReadText(marker), "No slice");
    EXPECT_FALSE(m_controller->IsFolderSliceable(SString(folder.c_str())));
    EXPECT_EQ(LastShown()->GetDisplayName().StdString(), "Loops (No slice)") << "the path was refreshed";

    // Opened again because the title of the second row depends on whether the marker exists at
    // that moment.
    menu = MenuOf(LastShown());
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu)[1], BrowserPathNavigator::kAllowSlicingItem);
    Choose(ItemNamed(*menu, BrowserPathNavigator::kAllowSlicingItem));
    EXPECT_FALSE(fs::exists(fs::symlink_status(marker)));
    // Allowing slicing moves the marker and does not erase it: the content is in the Trash under
    // its own name, with a .trashinfo record beside it.
    EXPECT_EQ(TestTools::ReadText(Trash() + "/files/Torva.noslice"), "No slice");
    const std::string info = TestTools::ReadText(Trash() + "/info/Torva.noslice.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    EXPECT_EQ(LastShown()->GetDisplayName().StdString(), "Loops");
}

TEST_F(BrowserPathNavigatorBench, APlantedLinkNamedLikeTheMarkerIsNeverWrittenThrough)
{
    VCtrl::ScriptedDialogs dialogs;
    BrowserTestTree tree("navlink");
    const std::string folder = tree.Folder("Shared");
    const std::string victim = tree.Text("victim.txt", "keep me");
    fs::create_symlink(victim, folder + "/Torva.noslice");
    const std::string dangling = tree.Folder("Dangling");
    // The link's target does not exist. Opening such a link for writing would create the target,
    // which is why its absence is checked afterwards.
    fs::create_symlink(tree.At("made-by-the-link.txt"), dangling + "/Torva.noslice");
    // The helpers alone first: neither link is opened.
    EXPECT_FALSE(BrowserFileSafety::CreateNoSliceMarker(SString(folder.c_str())));
    EXPECT_FALSE(BrowserFileSafety::CreateNoSliceMarker(SString(dangling.c_str())));
    EXPECT_EQ(TestTools::ReadText(victim), "keep me");
    EXPECT_FALSE(fs::exists(tree.At("made-by-the-link.txt")));

    // A dangling link reads as no marker: "Disallow" is offered, refused with the alert.
    Show(dangling);
    ChooseInMenuOf(LastShown(), BrowserPathNavigator::kDisallowSlicingItem);
    // One alert and no more: the failed write is reported to the user, and the link stays in
    // place.
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, BrowserPathNavigator::kNoSliceFileAlert);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling + "/Torva.noslice")));
    EXPECT_FALSE(fs::exists(tree.At("made-by-the-link.txt")));
    // A link to a file reads as a marker: "Allow" trashes the link itself, never its target.
    Show(folder);
    ChooseInMenuOf(LastShown(), BrowserPathNavigator::kAllowSlicingItem);
    // Looks at the link's own name. A plain exists() would follow the link and report on its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/Torva.noslice")));
    EXPECT_EQ(TestTools::ReadText(victim), "keep me");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim)));
}

TEST_F(BrowserPathNavigatorBench, DeletingSliceInformationAsksAndTrashesOnlyTheFolderOwnTsaFiles)
{
    VCtrl::ScriptedDialogs dialogs;
    BrowserTestTree tree("navtsa");
    const std::string folder = tree.Folder("Loops");
    const std::vector<std::string> analyses = {tree.Text("Loops/Beat 01.tsa", "a"), tree.Text("Loops/Beat 02.tsa", "b")};
    // Each of these breaks one condition: another extension, a hidden name, a file in a subfolder.
    // The folder named Folder.tsa, made next, has the right ending but is not a file.
    const std::vector<std::string> kept = {tree.Wav("Loops/Beat 01.wav", 100), tree.Text("Loops/.Hidden.tsa", "h"),
                                           tree.Text("Loops/Deeper/Inner.tsa", "i"), tree.Text("Loops/Notes.txt", "n")};
    tree.Folder("Loops/Folder.tsa");
    Show(folder);

    // Queued before the menu choice, because the question is asked and answered while the choice
    // is being carried out.
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    ChooseInMenuOf(LastShown(), BrowserPathNavigator::kDeleteSliceInfoItem);
    ASSERT_EQ(dialogs.Calls(Kind::Question).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Question)[0].text, BrowserPathNavigator::kDeleteSliceInfoQuestion);
    // The files must survive the No, as the Yes pass below works on the same two.
    for (const std::string& path : analyses) EXPECT_TRUE(fs::exists(path)) << "No keeps " << path;

    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    ChooseInMenuOf(LastShown(), BrowserPathNavigator::kDeleteSliceInfoItem);
    for (const std::string& path : analyses)
    {
        EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_TRUE(fs::exists(Trash() + "/files/" + fs::path(path).filename().string())) << path;
    }
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(folder + "/Folder.tsa"));
}

TEST_F(BrowserPathNavigatorBench, RevealStartsTheOpenerAndFavouritesGetTheFolder)
{
    BrowserTestTree tree("navreveal");
    const std::string folder = tree.Folder("Kits/Eighties");
    const std::string record = TestTools::TempPath("nav-opened.txt");
    const std::string script = TestTools::TempPath("nav-opener.sh");
    // Writes down the argument count and the first argument, so "1|" before the folder proves that
    // the path arrived as a single argument. Appending makes a second start visible as a second
    // line. The temporary stream closes at the end of this statement, so the script is complete
    // before it is run.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    VInternet::VURL::SetOpenerProgram(script);
    Show(folder);
    ChooseInMenuOf(LastShown(), "Reveal in File Manager");
    // The opener runs as its own process, so the test polls for its record, for about a second at
    // most (200 times 5 ms).
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The shell creates the record when it opens the redirection, before printf writes to it, so
    // the file's existence alone does not mean that its line is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    VFoundation::Platform::ReapFinishedChildren();
    VInternet::VURL::SetOpenerProgram("");
    EXPECT_EQ(fs::exists(record) ? TestTools::ReadText(record) : std::string(), "1|" + folder + "\n");

    ASSERT_FALSE(IsFavourite(folder));
    ChooseInMenuOf(LastShown(), "Add \"Eighties\" to favourites");
    EXPECT_TRUE(IsFavourite(folder));
    // The button of a folder above the current one stands for that folder.
    ChooseInMenuOf(ButtonWithId(LastShown()->ID() - 1), "Add \"Kits\" to favourites");
    EXPECT_TRUE(IsFavourite(tree.At("Kits")));
}

TEST_F(BrowserPathNavigatorBench, OnPseudoPathsTheFolderItemsChangeNothing)
{
    VCtrl::ScriptedDialogs dialogs;
    // A pseudo path taken for a relative file name would resolve against the working directory, so
    // that is where stray files are looked for.
    const fs::path here = fs::current_path();
    IBrowserDelegate::BrowserObjectArray before;
    m_controller->GetFavouriteBrowserObjects(before);
    for (const char* pseudo : {"Search-Path", "Shortlist-PathHats"})
    {
        SCOPED_TRACE(pseudo);
        m_nav->SetDisplayPath(VString(pseudo));
        ASSERT_EQ(ShownButtons().size(), 1u);
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = MenuOf(ButtonWithId(0));
        ASSERT_TRUE(menu);
        const std::vector<MenuRow> rows = Rows(*menu);
        // Both slicing items and the favourites item need a real folder, so they are disabled
        // here.
        EXPECT_FALSE(rows[0].enabled);
        EXPECT_FALSE(rows[1].enabled);
        EXPECT_FALSE(rows[6].enabled);
        // Fired anyway, as a learned or stale menu might.
        for (size_t index : {size_t(0), size_t(1), size_t(6)}) menu->GetItem(index)->FireEvent();
        // A menu still open after the direct events is closed, so the next pseudo path starts
        // without it.
        if (OpenMenu()) OpenMenu()->Disappear();
    }
    // Neither the delete question nor the marker alert may appear: the fired items have to stop
    // before they ask anything.
    EXPECT_TRUE(dialogs.Calls().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(here / "Torva.noslice")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(here / "Search Results")));
    IBrowserDelegate::BrowserObjectArray after;
    m_controller->GetFavouriteBrowserObjects(after);
    EXPECT_EQ(after.Count(), before.Count());
    // The helpers are also called directly, without the menu in front of them: a relative folder
    // is refused, and a pseudo path yields 0.
    EXPECT_FALSE(BrowserFileSafety::CreateNoSliceMarker(SString("Search Results")));
    EXPECT_FALSE(BrowserFileSafety::CreateNoSliceMarker(SString("relative/folder")));
    EXPECT_EQ(BrowserFileSafety::TrashSliceAnalysisFiles(SString("No-Path")), 0);
}

// --- pictures ------------------------------------------------------------------------

TEST_F(BrowserPathNavigatorBench, PathNavigatorGolden)
{
    BrowserTestTree tree("navgolden");
    const std::string deep = tree.Folder("Sample Library/Drum Kits/Acoustic/Vintage Kits/Kicks Marked");
    tree.Text("Sample Library/Drum Kits/Acoustic/Vintage Kits/Kicks Marked/Torva.noslice", "No slice");
    const std::string longName = tree.Folder("Sample Library/Field Recordings From The Harbour At Dawn Take Two");
    // Three bars in one holder: the cut path, the search results, and a
    // narrow bar whose last folder alone is too long for it.
    auto holder = VCtrl::CtrlPanel::NewTyped();
    // Room for three bars of 22 with gaps of 6 between them: 0 to 22, 28 to 50 and 56 to 78.
    holder->SetRect(0, 0, 420, 78);
    auto search = BrowserPathNavigator::NewTyped();
    auto narrow = BrowserPathNavigator::NewTyped();
    for (BrowserPathNavigator* bar : {search.get(), narrow.get()})
    {
        bar->SetStyle(m_nav->GetStyle());
        bar->SetBrowserDelegate(m_controller.get());
    }
    // The fixture's bar joins the others in the holder, so its position from here on is relative
    // to the holder and no longer to the root.
    holder->AddChild(m_nav.get());
    holder->AddChild(search.get());
    holder->AddChild(narrow.get());
    search->SetRect(0, 28, 420, 22);
    search->SetDisplayPath(VString("Search-Path"));
    narrow->SetRect(0, 56, 240, 22);
    narrow->SetDisplayPath(VString(longName.c_str()));
    m_nav->SetRect(0, 0, 420, 22);
    // Reaches only the fixture's bar, through the follower. The other two are not registered for
    // path changes and keep the paths set above.
    Show(deep);
    // Checks the cut and the marker suffix first, so a wrong layout is reported as such and not
    // merely as a picture that differs.
    ASSERT_EQ(ShownButtons().front().text, "..");
    ASSERT_EQ(LastShown()->GetDisplayName().StdString(), "Kicks Marked (No slice)");
    // Each scale has its own golden picture. The layout stays 420 by 78 in both, and only the
    // pixel density changes.
    for (float scale : {1.0f, 2.0f})
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        const int w = holder->Width(), h = holder->Height();
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // DrawChildren paints the bars but not the holder's own background, so the whole area is
        // filled first.
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDarkest")));
        holder->DrawChildren(g);
        // Drawing has to be finished before the image is taken for the comparison.
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "path-navigator.png" : "path-navigator@2x.png"));
    }
    holder->RemoveChild(search.get());
}

} // namespace
} // namespace TorvaTest
