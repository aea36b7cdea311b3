// The source list on the real controller over real folders: the six
// categories filled from the controller, the open categories kept across
// lists, rebuilds on change notices, selection per category with its alerts,
// the menus per category, removal after the question, renaming through the
// field editor, colour labels, and drops of outside paths and browser items.

#include "BrowserPageBench.h"
#include "BrowserTestHome.h"
#include "Browser.h"
#include "BrowserDragList.h"
#include "BrowserHeader.h"
#include "BrowserSearchObject.h"
#include "BrowserSearchOptions.h"
#include "BrowserSearchPane.h"
#include "BrowserSearchPaneOptionItem.h"
#include "BrowserSourceList.h"
#include "BrowserSourceListCell.h"
#include "CtrlColourOptionMenu.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "CtrlPopupEditBox.h"
#include "CtrlScrollView.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "MenuConstructor.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformProcess.h"
#include "RecordingGraphicsContext.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "Styles.h"
#include "Torva2_EditBox.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VURL.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Kind = VCtrl::ScriptedDialogs::Kind;

// The order matters as well as the names: cases use the position as the category index, so
// IsExpanded(2) asks about Drives and IsExpanded(5) about Shortlists, and the drag mapper case
// finds a target's category by position. Each name is also the middle of an option key, as in
// "SourceListDrivesExpanded", so a changed name changes the stored setting that is read and
// written.
const std::vector<std::string> kCategories = {"Content", "Places", "Drives", "Favourites", "Searches", "Shortlists"};

// Puts a source list on a real controller whose stores start empty. Two views of the same data are
// offered for comparison: Rows and ItemsOf read what the list shows, Names and Entry ask the
// controller. The controller, the follower and the application object come from the base bench;
// the folder tree and the list belong to this class.
class BrowserSourceListBench : public BrowserPageBench
{
protected:
    // The controller made by the base SetUp is thrown away here, and a second one is made once the
    // mount table is in place and the stored lists are deleted. That order is the point: a
    // controller reads its stores when it starts, so files deleted under a running one would still
    // be in its memory.
    void SetUp() override
    {
        BrowserPageBench::SetUp();
        // One local volume in a mount table of the fixture's own, and no
        // favourite, saved search or shortlist of an earlier case.
        const std::string mounts = Env("TORVA_TEST_ROOT") + "/source-list-mountinfo";
        // One line in the Linux mountinfo layout. The fifth field is the mount point, here "/",
        // and that is the text the Drives category shows for it.
        WriteWholeFile(mounts, "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
        VFoundation::Platform::SetMountInfoPath(mounts);
        // The follower is taken off before the controller is released, and registered again with
        // the new one further down. The base TearDown then finds the same pairing it would have
        // without this exchange.
        m_controller->UnRegisterChangeDelegate(&m_follower);
        m_controller.reset();
        // Removing a file that does not exist is no error for fs::remove, nor for remove_all
        // below, so the first case of a run passes here as well as the later ones.
        for (const SString& file : {Paths::GetFavouritesPath(), Paths::GetSearchDatabasePath(), Paths::GetShortlistsDatabasePath()})
            fs::remove(file.StdString());
        fs::remove_all(Paths::GetShortlistsPath(false).StdString());
        fs::remove_all(Paths::GetSearchesPath().StdString());
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_controller->SetAllocationManager(m_torva->GetAllocationManager());
        m_controller->RegisterChangeDelegate(&m_follower);
        // Written before MakeList, because a new list takes its open and closed categories from
        // these options. A category left closed by an earlier case would otherwise hide its rows,
        // and ItemsOf would report it as empty.
        for (const std::string& c : kCategories) Options::WriteBoolean(SString(("SourceList" + c + "Expanded").c_str()), true);
        m_tree.emplace("sourcelist");
        MakeList();
    }
    // Takes things down in order of use: the list before the controller it has as its delegate,
    // the options once no list is left that could store its own state, and the folder tree after
    // the base class has finished with the controller. The mount table path is put back before the
    // volume class is shut down.
    void TearDown() override
    {
        DropList();
        for (const std::string& c : kCategories) Options::WriteBoolean(SString(("SourceList" + c + "Expanded").c_str()), true);
        BrowserPageBench::TearDown();
        m_tree.reset();
        VFoundation::Platform::SetMountInfoPath("");
        VFoundation::VDiskInfo::UninitializeClass();
    }
    // Also called by Restart and by cases that want a second list over the same controller. The
    // rows are there when it returns: Restart makes no further call, and its callers read them
    // straight away.
    void MakeList()
    {
        m_list = BrowserSourceList::NewTyped();
        Root().AddChild(m_list.get());
        m_list->SetRect(600, 40, 260, 600);
        m_list->SetDelegate(m_controller.get());
    }
    // May be called twice, as by a case and then by TearDown; the second call finds no list and
    // returns. The parent is asked for instead of taking the root, since a case may have moved the
    // list into a page or left it without a parent.
    void DropList()
    {
        if (!m_list) return;
        if (m_list->GetParent()) m_list->GetParent()->RemoveChild(m_list.get());
        m_list.reset();
    }
    // The texts of the rows, top to bottom; item rows indented by two spaces.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        // The rows are read from the tree's column, which holds the cells now shown. Children of a
        // collapsed category are not among them, so a closed category and an empty one look the
        // same here.
        VCtrl::CtrlTableColumn* column = m_list->GetTree()->GetTreeColumn();
        for (unsigned r = 0; column && r < static_cast<unsigned>(column->ChildCtrlCount()); ++r)
        {
            VObjectRef<VCtrl::CtrlCell> cell = column->GetCellAt(r);
            // The class of the cell tells an entry from a category header, not its text. An entry
            // called "Places" would still come out as "  Places" and never pass for the header.
            const bool item = cell && cell->IsKindOfClass(BrowserSourceListCell::TheClass());
            // A missing cell gives "?" rather than a crash, so that the comparison in the case
            // fails with the whole list of rows printed.
            out.push_back((item ? "  " : "") + (cell ? cell->GetText().StdString() : std::string("?")));
        }
        return out;
    }
    // The rows under a category, without the indent.
    std::vector<std::string> ItemsOf(const std::string& category) const
    {
        std::vector<std::string> out;
        bool in = false;
        // Walks the rows once and switches on or off at each header. With the rows "Content", "
        // Tape", "Places", "  Home" and the category "Content", the flag is on for "  Tape", goes
        // off at "Places", and the result is "Tape" alone.
        for (const std::string& row : Rows())
        {
            if (row.rfind("  ", 0) != 0)
            {
                in = row == category;
                continue;
            }
            if (in) out.push_back(row.substr(2));
        }
        return out;
    }
    // Looks a row up by its text, header or entry alike. The reference is for immediate use: a
    // change notice makes the nodes again, so callers look the row up anew after each change
    // instead of keeping the cell.
    VCtrl::CtrlCell& Cell(const std::string& text)
    {
        VCtrl::CtrlCell* cell = m_list->FindCellWithText(SString(text.c_str()));
        // Thrown, so a missing row fails the case instead of crashing it.
        if (!cell) throw std::runtime_error("no row \"" + text + "\"");
        return *cell;
    }
    // Goes through the controller, as the page does, so the list hears of it by the change notice
    // and needs no update call. The entry takes the folder's own name, which is how cases then
    // find the row.
    void AddFavourite(const std::string& folder)
    {
        IBrowserDelegate::PathArray paths;
        paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(folder.c_str())));
        m_controller->AddItemsToBrowserObjectArrays(SString("Favourites"), paths);
    }
    // Returns null when the click opened no menu, which is what a category header gives. A menu
    // that is returned is still open; the caller closes it or chooses from it before the next
    // right-click.
    VObjectRef<VCtrl::CtrlOptionMenu> RightClick(const std::string& text)
    {
        Drive().RightClickOn(Cell(text));
        return OpenMenu();
    }

    // A controller started afresh over the stored lists, as the next
    // editor makes it: content packs read their icons at start.
    void Restart()
    {
        // The list goes before its controller is replaced. Unlike SetUp, nothing stored is
        // deleted, so the entries a case has added come back as read from the files.
        DropList();
        m_controller->UnRegisterChangeDelegate(&m_follower);
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_controller->RegisterChangeDelegate(&m_follower);
        MakeList();
    }
    // Rewrites the fixture's mount table in place. Callers follow it with VDiskInfo::PollVolumes,
    // which compares the table anew and leads to the rebuild of the Drives rows.
    void Mounts(const std::string& text)
    {
        const std::string mounts = Env("TORVA_TEST_ROOT") + "/source-list-mountinfo";
        WriteWholeFile(mounts, text);
        VFoundation::Platform::SetMountInfoPath(mounts);
    }
    // Hands over several paths in one call, as a drop of several items does. The category is given
    // by its name in kCategories.
    void Add(const char* category, const std::vector<std::string>& paths)
    {
        IBrowserDelegate::PathArray list;
        for (const std::string& p : paths) list.AddObjectTyped(VFoundation::MakeRef<VString>(SString(p.c_str())));
        m_controller->AddItemsToBrowserObjectArrays(SString(category), list);
    }
    // A saved search in the searches folder, listed: its criterion is the
    // file name holding the term, its results the matches given.
    std::string SavedSearch(const std::string& name, const std::string& term, const std::vector<std::string>& matches)
    {
        auto saved = BrowserSearchObject::NewTyped();
        saved->SearchOptions = BrowserSearchObject::OptionArray::NewTyped();
        saved->SearchPaths = BrowserSearchObject::LocationArray::NewTyped();
        auto criterion = BrowserSearchOptions::NewTyped();
        criterion->SearchType = BrowserSearchOptions::kSearchTypeFileName;
        criterion->SubOption = VString("Contains");
        criterion->SearchFor = VString(term.c_str());
        saved->SearchOptions->AddObjectTyped(criterion);
        saved->MatchedItems = IBrowserDelegate::FileInfoArray::NewTyped();
        for (const std::string& m : matches)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(m.c_str());
            saved->MatchedItems->AddObjectTyped(info);
        }
        // SetUp removes this folder, so the first search saved in a case has to make it again. The
        // call does nothing when it is already there.
        fs::create_directories(Paths::GetSearchesPath().StdString());
        const std::string file = Paths::GetSearchesPath().StdString() + "/" + name + ".searchcache";
        // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(saved->SaveToFile(SString(file.c_str())));
        Add("Searches", {file});
        return file;
    }
    std::string ShortlistFile(const std::string& name) const
    {
        return Paths::GetShortlistsPath(false).StdString() + "/" + name + ".shortlist";
    }
    // The pointer returned lies in m_entries, which the next call empties and fills again. Use it
    // at once, and do not hold two results at a time. It is null if the category has no entry of
    // that name.
    const BrowserObject* Entry(const std::string& category, const std::string& name)
    {
        m_entries = IBrowserDelegate::BrowserObjectArray();
        m_controller->GetBrowserObjectsOfType(m_entries, SString(category.c_str()));
        for (size_t i = 0; i < m_entries.Count(); ++i)
            if (const BrowserObject* e = m_entries.ObjectPtrAtIndex(i); e && e->GetName().StdString() == name) return e;
        return nullptr;
    }
    // The controller's side of the comparison with ItemsOf. It does not depend on the tree, so it
    // also counts entries whose category is closed or whose rows are not rebuilt yet.
    std::vector<std::string> Names(const std::string& category)
    {
        IBrowserDelegate::BrowserObjectArray list;
        m_controller->GetBrowserObjectsOfType(list, SString(category.c_str()));
        std::vector<std::string> names;
        for (size_t i = 0; i < list.Count(); ++i) names.push_back(list.ObjectPtrAtIndex(i)->GetName().StdString());
        return names;
    }
    // For cases that need what an entry row has and a header lacks, such as its browser object. A
    // header's text makes the cast fail and throws, which fails the case with the row's name.
    BrowserSourceListCell& ItemCell(const std::string& text)
    {
        auto* cell = dynamic_cast<BrowserSourceListCell*>(&Cell(text));
        if (!cell) throw std::runtime_error("\"" + text + "\" is no item row");
        return *cell;
    }
    // A point on the row in the list's own coordinates, and in the root's.
    VCtrl::TPoint<int> InList(const std::string& text)
    {
        // Drops and drag feedback called directly on the list take its own coordinates, so the
        // list's offset is taken off. A row at (600, 100), 20 high, in a list at (600, 40) gives
        // (30, 70); OnRoot gives (630, 110) for the same row. The 30 keeps the point well inside
        // the row's left edge.
        const VCtrl::TRect<int> r = Cell(text).AbsRect();
        const VCtrl::TPoint<int> me = m_list->AbsoluteOffset();
        return VCtrl::TPoint<int>(r.x - me.x + 30, r.y - me.y + r.height / 2);
    }
    VCtrl::TPoint<int> OnRoot(const std::string& text)
    {
        const VCtrl::TRect<int> r = Cell(text).AbsRect();
        return VCtrl::TPoint<int>(r.x + 30, r.y + r.height / 2);
    }
    // The scrolling control moves up as the list scrolls down, so its Y is zero or negative: a Y
    // of -300 is reported as 300.
    int ScrollY() const { return -m_list->GetTree()->GetScrollingControl()->Y(); }
    // The rename field as the root shows it.
    VCtrl::Torva2_TextField& Field() { return *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField()); }

    // Optional, so that it can be made in SetUp and released at a chosen point of TearDown rather
    // than with the fixture.
    std::optional<BrowserTestTree> m_tree;
    // A reference of the fixture's own beside the parent's. It keeps the list alive while a case
    // takes it out of one parent and puts it into another.
    VObjectRef<BrowserSourceList> m_list;
    // Holds the entries that the pointer returned by Entry points into.
    IBrowserDelegate::BrowserObjectArray m_entries;
};

// Favourites arrive by notice, so no update is needed for them. The name that CreateNewShortlist
// returns is used in the comparison rather than the one asked for, as the controller may have to
// alter it on a clash.
TEST_F(BrowserSourceListBench, TheSixCategoriesComeInOrderFilledFromTheController)
{
    const std::string kicks = m_tree->Folder("Kicks"), snares = m_tree->Folder("Snares");
    AddFavourite(kicks);
    AddFavourite(snares);
    const SString shortlist = m_controller->CreateNewShortlist(SString("Picks"));
    // In the page the header's event rebuilds the tree on a new shortlist.
    m_list->UpdateTreeToMatchDelegate();
    std::vector<std::string> headers;
    for (const std::string& row : Rows())
        if (row.rfind("  ", 0) != 0) headers.push_back(row);
    EXPECT_EQ(headers, kCategories);
    EXPECT_EQ(ItemsOf("Favourites"), (std::vector<std::string>{"Kicks", "Snares"})) << "rebuilt on the notice";
    EXPECT_EQ(ItemsOf("Shortlists"), (std::vector<std::string>{shortlist.StdString()}));
    IBrowserDelegate::BrowserObjectArray places;
    m_controller->GetPlacesBrowserObjects(places);
    // The places depend on the machine the case runs on, so the row count is held against the
    // controller's answer and not against fixed names.
    EXPECT_EQ(ItemsOf("Places").size(), places.Count());
}

// Follows the open state through the options: closed on one list, stored, and taken up by the next
// list over the same controller. Places stays open throughout, which shows that the state is kept
// per category.
TEST_F(BrowserSourceListBench, ACollapsedCategoryStaysCollapsedForTheNextList)
{
    auto* drives = dynamic_cast<VCtrl::CtrlCellNode<BrowserObject>*>(&Cell("Drives"));
    ASSERT_NE(drives, nullptr);
    ASSERT_NE(drives->GetDisclosureButton(), nullptr);
    EXPECT_TRUE(m_list->IsExpanded(2));
    // Does by hand what a click on the triangle does: the value is set first, then the event is
    // sent, so that the listener finds the new value when it asks.
    drives->GetDisclosureButton()->SetValue(false);
    drives->GetDisclosureButton()->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_FALSE(m_list->IsExpanded(2));
    DropList();
    // The default given is the opposite of the answer expected, here and on the next line. A key
    // that was never written would return its default and fail the check.
    EXPECT_FALSE(Options::ReadBoolean(SString("SourceListDrivesExpanded"), true));
    EXPECT_TRUE(Options::ReadBoolean(SString("SourceListPlacesExpanded"), false));
    MakeList();
    EXPECT_FALSE(m_list->IsExpanded(2));
    EXPECT_TRUE(ItemsOf("Drives").empty());
    EXPECT_TRUE(m_list->IsExpanded(1));
}

// One dialog recorder covers the whole case. The single alert counted at the end therefore also
// proves that the two successful clicks before it raised none.
TEST_F(BrowserSourceListBench, ClickingAnEntryShowsItOrSaysItIsGone)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string kicks = m_tree->Folder("Kicks");
    m_tree->Wav("Kicks/Kick.wav", 10);
    AddFavourite(kicks);
    Drive().ClickOn(Cell("Kicks"));
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), kicks);
    const SString shortlist = m_controller->CreateNewShortlist(SString("Picks"));
    m_list->UpdateTreeToMatchDelegate();
    Drive().ClickOn(Cell(shortlist.StdString()));
    // An rfind that starts at 0 can only match at the beginning, so this checks the prefix. A
    // shortlist has no folder to show; the controller uses a path of its own kind that carries the
    // shortlist's name.
    EXPECT_EQ(m_controller->GetCurrentPath().StdString().rfind(Defines::kPathShortlistPath, 0), 0u);
    EXPECT_NE(m_controller->GetCurrentPath().StdString().find(shortlist.StdString()), std::string::npos);

    // A favourite whose folder went: the alert with its path, no navigation.
    const std::string gone = m_tree->Folder("Gone");
    AddFavourite(gone);
    // The folder is deleted after it has become a favourite, so the entry is still listed and only
    // the folder behind it is missing.
    fs::remove_all(gone);
    m_list->UpdateTreeToMatchDelegate();
    Drive().ClickOn(Cell("Gone"));
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, gone + " is no longer available. Either the folder was removed or deleted");
    EXPECT_NE(m_controller->GetCurrentPath().StdString(), gone);
}

// Compares whole title lists, so an extra item, a missing one or a changed order fails. A saved
// favourite can be revealed as a folder, while a shortlist offers exports in its place.
TEST_F(BrowserSourceListBench, EachCategoryHasItsMenuAndHeadersHaveNone)
{
    const std::string kicks = m_tree->Folder("Kicks");
    AddFavourite(kicks);
    const SString shortlist = m_controller->CreateNewShortlist(SString("Picks"));
    m_list->UpdateTreeToMatchDelegate();
    const std::string reveal = std::string(" in ") + Defines::kHostFileBrowserName;
    EXPECT_FALSE(RightClick("Favourites")) << "a category header has no menu";
    VObjectRef<VCtrl::CtrlOptionMenu> menu = RightClick("Kicks");
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Remove \"Kicks\"", "Reveal \"Kicks\"" + reveal, "", "Set name...",
                                                       "Set colour label..."}));
    menu->Disappear();
    menu = RightClick(shortlist.StdString());
    ASSERT_TRUE(menu);
    const std::string q = "\"" + shortlist.StdString() + "\"";
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Remove " + q, "", "Set name...", "Set colour label...", "",
                                                       "Export to folder", "Export to folder and add as favourite"}));
    menu->Disappear();
    // Which places exist depends on the machine, so the first one is taken and its title is
    // checked by its beginning only.
    const std::vector<std::string> places = ItemsOf("Places");
    ASSERT_FALSE(places.empty());
    menu = RightClick(places[0]);
    ASSERT_TRUE(menu);
    ASSERT_EQ(Titles(*menu).size(), 1u);
    EXPECT_EQ(Titles(*menu)[0].rfind("Reveal ", 0), 0u) << "a place only reveals";
    menu->Disappear();
}

// Walks one favourite through a refused removal, a rename typed into the field, and a removal that
// is confirmed. The second removal looks for the new name in the menu title, so it also shows that
// the rename reached the menu.
TEST_F(BrowserSourceListBench, RemovingAsksFirstAndRenamingGoesThroughTheField)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string kicks = m_tree->Folder("Kicks");
    AddFavourite(kicks);
    // The answer is queued before the item is chosen, because the question is asked and answered
    // inside the choice. The same goes for each queued answer and path in these cases.
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = RightClick("Kicks");
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Remove \"Kicks\""));
    ASSERT_EQ(dialogs.Calls(Kind::Question).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Question)[0].text,
              "Are you sure you want to remove \"Kicks\". This action cannot be undone...");
    EXPECT_EQ(ItemsOf("Favourites"), (std::vector<std::string>{"Kicks"}));

    // Renamed in place.
    VCtrl::CtrlPopupEditBox* field = Root().GetFieldEditor();
    auto& text = *static_cast<VCtrl::Torva2_TextField*>(field->GetPlatformField());
    menu = RightClick("Kicks");
    Choose(ItemNamed(*menu, "Set name..."));
    ASSERT_FALSE(text.IsHidden());
    EXPECT_NE(m_list->GetNameEditCell(), nullptr);
    VCtrl::TestSupport::FieldDriver keys(text);
    // Selects the whole old name, so that the typed text replaces it. Without this the letters
    // would go in beside "Kicks". Return then commits the edit, and the favourite is renamed
    // through the list.
    keys.Tap(XK_a, CtrlEvent::kCommand, "a");
    keys.Type("Big kicks");
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_EQ(ItemsOf("Favourites"), (std::vector<std::string>{"Big kicks"}));

    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    menu = RightClick("Big kicks");
    Choose(ItemNamed(*menu, "Remove \"Big kicks\""));
    EXPECT_TRUE(ItemsOf("Favourites").empty());
}

// Calls the list's drag methods directly, without a drag mapper. The first half checks the
// feedback while hovering, the second what the drops do; the two are separate rules, as a drop can
// return true and still add nothing.
TEST_F(BrowserSourceListBench, DropsFollowTheCategoryRules)
{
    const std::string folder = m_tree->Folder("Loops");
    const std::string a = m_tree->Wav("Loops/Kick 01.wav", 10), b = m_tree->Wav("Loops/Snare.wav", 10);
    AddFavourite(m_tree->Folder("Fav"));
    // Builds the payload that the file list hands over when its rows are dragged. Whether each
    // path is a folder is read from disk, since the list treats folders and files differently.
    const auto files = [&](const std::vector<std::string>& paths) {
        auto drag = BrowserDragList::NewTyped();
        auto items = BrowserDragList::Items::NewTyped();
        for (const std::string& p : paths)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(p.c_str());
            info->isDirectory = fs::is_directory(p);
            items->AddObjectTyped(info);
        }
        drag->SetList(items);
        return drag;
    };
    // Looks the row up at each call. That is needed here, because every drop that adds an entry
    // rebuilds the rows and can move them.
    const auto local = [&](const std::string& text) {
        const VCtrl::TRect<int> r = Cell(text).AbsRect();
        const VCtrl::TPoint<int> me = m_list->AbsoluteOffset();
        return VCtrl::TPoint<int>(r.x - me.x + 30, r.y - me.y + r.height / 2);
    };
    // Feedback: one folder path from outside.
    auto outside = VFoundation::MakeRef<VString>(SString(folder.c_str()));
    struct Feedback
    {
        const char* over;
        std::string highlight;
        bool accepted;
    };
    // A row is judged by its category: hovering over "Fav" highlights "Favourites". A single
    // outside folder is welcome in Content and Favourites and refused elsewhere in the table.
    const Feedback feedback[] = {{"Places", "", false}, {"Favourites", "Favourites", true}, {"Fav", "Favourites", true},
                                 {"Content", "Content", true}, {"Shortlists", "", false}, {"Searches", "", false}};
    for (const Feedback& f : feedback)
    {
        SCOPED_TRACE(f.over);
        // True also where the drop is refused. The result says that the list deals with the drag;
        // whether it would accept it is asked with IsDropAccepted.
        EXPECT_TRUE(m_list->UpdateDragNodeAndCursor(outside.get(), local(f.over)));
        EXPECT_EQ(m_list->GetDropHighlight().StdString(), f.highlight);
        EXPECT_EQ(m_list->IsDropAccepted(), f.accepted);
    }
    // Browser files: a shortlist's welcome, content's refusal.
    VObjectRef<BrowserDragList> two = files({a, b});
    EXPECT_TRUE(m_list->UpdateDragNodeAndCursor(two.get(), local("Shortlists")));
    EXPECT_EQ(m_list->GetDropHighlight().StdString(), "Shortlists");
    EXPECT_TRUE(m_list->UpdateDragNodeAndCursor(two.get(), local("Content")));
    EXPECT_FALSE(m_list->IsDropAccepted());
    EXPECT_EQ(m_list->GetDragCursor(nullptr, two.get()), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kNotAllowedCursor));
    // Leaving the list clears the refusal from the hover over Content, so the next drag starts
    // with the hand cursor and not with the last one's verdict.
    m_list->DragExit(nullptr, two.get());
    EXPECT_TRUE(m_list->IsDropAccepted());
    EXPECT_EQ(m_list->GetDragCursor(nullptr, outside.get()), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor));

    // The drops.
    EXPECT_TRUE(m_list->OnDroppedObject(local("Fav"), 0, outside.get(), nullptr));
    // Dropped on the row "Fav", the folder becomes its neighbour in the category and is not put
    // inside it.
    EXPECT_EQ(ItemsOf("Favourites"), (std::vector<std::string>{"Fav", "Loops"}));
    EXPECT_TRUE(m_list->OnDroppedObject(local("Shortlists"), 0, outside.get(), nullptr));
    const std::vector<std::string> before = ItemsOf("Shortlists");
    EXPECT_TRUE(before.empty()) << "outside paths make no shortlist";
    VObjectRef<BrowserDragList> one = files({a});
    EXPECT_TRUE(m_list->OnDroppedObject(local("Shortlists"), 0, one.get(), nullptr));
    EXPECT_EQ(ItemsOf("Shortlists"), (std::vector<std::string>{"Kick 01"}));
    VObjectRef<IBrowserDelegate::FileInfoArray> held = m_controller->GetShortlistContents(SString("Kick 01"));
    ASSERT_TRUE(held);
    ASSERT_EQ(held->Count(), 1u);
    EXPECT_EQ(held->ObjectPtrAtIndex(0)->filename.StdString(), a);
    // The second drop carries two files onto the row of the shortlist made just before. The count
    // going from one to two shows that the target row selects the category and not the shortlist
    // to fill.
    EXPECT_TRUE(m_list->OnDroppedObject(local("Kick 01"), 0, two.get(), nullptr));
    EXPECT_EQ(ItemsOf("Shortlists").size(), 2u) << "a new one, also over an existing shortlist's row";
    // The drop is taken in each of these categories and yet leads to nothing; the favourites
    // counted below are still the two from before.
    for (const char* nowhere : {"Searches", "Places", "Drives"})
        EXPECT_TRUE(m_list->OnDroppedObject(local(nowhere), 0, outside.get(), nullptr));
    EXPECT_EQ(ItemsOf("Favourites").size(), 2u);
}

// --- the tree, its notices and its rows

TEST_F(BrowserSourceListBench, EveryCategoryShowsTheControllersEntriesInItsOrder)
{
    const std::string pack = m_tree->Pack("Packs/Vinyl Breaks", "Breaks", 16);
    Add("Content", {pack});
    AddFavourite(m_tree->Folder("Snares"));
    AddFavourite(m_tree->Folder("Kicks"));
    SavedSearch("Snares", "snare", {});
    m_controller->CreateNewShortlist(SString("Picks"));
    Restart();
    for (const std::string& category : kCategories)
    {
        SCOPED_TRACE(category);
        EXPECT_FALSE(ItemsOf(category).empty());
        EXPECT_EQ(ItemsOf(category), Names(category));
    }
    EXPECT_EQ(ItemsOf("Drives"), std::vector<std::string>{"/"}) << "the fixture's one volume";
    EXPECT_EQ(ItemsOf("Favourites"), (std::vector<std::string>{"Kicks", "Snares"}));
    // A fatal check, because the next line goes through this pointer.
    ASSERT_NE(ItemCell(ItemsOf("Content")[0]).GetObject(), nullptr);
    EXPECT_TRUE(ItemCell(ItemsOf("Content")[0]).GetObject()->GetImage()) << "the pack's icon";
}

// After the setup no case step here calls UpdateTreeToMatchDelegate, so each row that appears is
// there because a notice or a volume poll led to a rebuild.
TEST_F(BrowserSourceListBench, EveryChangeNoticeAndANewDriveListRebuildTheTree)
{
    // Kept for comparison only. The rebuild lets go of this node, so the pointer must not be
    // followed afterwards.
    const BrowserSourceList::Node* first = m_list->GetRootNode();
    AddFavourite(m_tree->Folder("Kicks"));
    EXPECT_EQ(ItemsOf("Favourites"), std::vector<std::string>{"Kicks"});
    EXPECT_NE(m_list->GetRootNode(), first) << "the nodes are made again";
    Add("Content", {m_tree->Pack("Packs/Tape", "Tape", 0)});
    EXPECT_EQ(ItemsOf("Content"), Names("Content"));
    EXPECT_EQ(ItemsOf("Content").size(), 1u);
    SavedSearch("Hats", "hat", {});
    EXPECT_EQ(ItemsOf("Searches"), std::vector<std::string>{"Hats"});
    const SString made = m_controller->CreateNewShortlist(SString("Picks"));
    const BrowserObject* picks = Entry("Shortlists", made.StdString());
    ASSERT_NE(picks, nullptr);
    m_controller->SetNameOfBrowserObject(*picks, SString("Best hits"));
    EXPECT_EQ(ItemsOf("Shortlists"), std::vector<std::string>{"Best hits"});

    // A stick plugged in, then pulled out: seen on the next poll.
    const std::string stick = m_tree->Folder("USB Stick");
    // In a mount table a space within a path is written as the octal escape \040, and the
    // backslash is doubled for C++. The row must show it decoded, as "USB Stick". The second entry
    // has number 40 and names 28, the root volume, as its parent.
    Mounts("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n40 28 8:17 / " + m_tree->At("USB\\040Stick") +
           " rw - vfat /dev/fake9 rw\n");
    VFoundation::VDiskInfo::PollVolumes();
    EXPECT_EQ(ItemsOf("Drives"), (std::vector<std::string>{"/", "USB Stick"}));
    Mounts("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
    VFoundation::VDiskInfo::PollVolumes();
    EXPECT_EQ(ItemsOf("Drives"), std::vector<std::string>{"/"});
    EXPECT_EQ(ItemsOf("Favourites"), std::vector<std::string>{"Kicks"}) << "the rest as it was";
}

// Draws single cells into a recorder and reads the calls back, so positions and colours are
// checked without comparing pixels. Text positions are measured against the fill, which starts at
// the row's left edge.
TEST_F(BrowserSourceListBench, ItemRowsDrawTheirLabelTheirPictureOrGlyphAndAShortenedName)
{
    const std::string longName = "A favourite folder with a name far too long for the list";
    AddFavourite(m_tree->Folder(longName));
    const VCtrl::VColour label(200, 40, 60, 255);
    m_controller->SetColourOfBrowserObject(*Entry("Favourites", longName), label);
    Add("Content", {m_tree->Pack("Packs/Vinyl Breaks", "Breaks", 16)});
    Restart();
    using VCtrl::TestSupport::CallsNamed;
    using VCtrl::TestSupport::RecordingGraphicsContext;

    BrowserSourceListCell& favourite = ItemCell(longName);
    RecordingGraphicsContext g;
    favourite.Draw(g);
    const auto fills = CallsNamed(g, "DrawRectSolid");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].colours[0], VCtrl::SColour(label)) << "the label under the whole row";
    EXPECT_EQ(fills[0].args[2], static_cast<float>(favourite.Width()));
    EXPECT_EQ(fills[0].args[3], static_cast<float>(favourite.Height()));
    const auto texts = CallsNamed(g, "DrawText");
    ASSERT_EQ(texts.size(), 2u) << "the glyph, then the name";
    EXPECT_EQ(texts[0].text, BrowserController::kGlyphFavouriteFolder);
    EXPECT_EQ(texts[0].args[0], fills[0].args[0] - 5.0f);
    EXPECT_EQ(texts[0].args[3], 32.0f);
    // The name begins 24 to the right of the row's edge and gives up 48 of its width, which leaves
    // 24 at either side. A row 240 wide leaves 192 for the name.
    EXPECT_EQ(texts[1].args[0], fills[0].args[0] + 24.0f);
    EXPECT_EQ(texts[1].args[2], static_cast<float>(favourite.Width() - 48));
    // Only the beginning is compared, since the name is too long for the row and its end is cut to
    // fit.
    EXPECT_EQ(texts[1].text.substr(0, 10), longName.substr(0, 10));
    EXPECT_TRUE(CallsNamed(g, "DrawImage").empty());
    // On a light label the text turns dark, so it stays legible.
    m_controller->SetColourOfBrowserObject(*Entry("Favourites", longName), VCtrl::VColour(235, 235, 235, 255));
    // The cell has to show the new colour before it is drawn again. It is then looked up afresh
    // and drawn into a new recorder, so that the calls of the first drawing do not count.
    m_list->UpdateTreeToMatchDelegate();
    RecordingGraphicsContext light;
    ItemCell(longName).Draw(light);
    ASSERT_EQ(CallsNamed(light, "DrawText").size(), 2u);
    EXPECT_EQ(CallsNamed(light, "DrawText")[1].colours[0], Styles::GetNamedColour(SString("PanelDarkest")));

    // A pack draws its picture and no glyph; no label, no fill.
    BrowserSourceListCell& pack = ItemCell(ItemsOf("Content")[0]);
    RecordingGraphicsContext p;
    pack.Draw(p);
    const auto images = CallsNamed(p, "DrawImage");
    ASSERT_EQ(images.size(), 1u);
    // This row has no fill to measure from, so its left edge is worked out from the name: the name
    // lies 24 to the right of it and the picture 1. With the edge at 0 the name is at 24, and 24 -
    // 24 + 1 gives 1.
    EXPECT_EQ(images[0].args[4], CallsNamed(p, "DrawText")[0].args[0] - 24.0f + 1.0f) << "at x 1";
    EXPECT_EQ(CallsNamed(p, "DrawText").size(), 1u) << "the name only";
    EXPECT_TRUE(CallsNamed(p, "DrawRectSolid").empty());
}

// --- selection

TEST_F(BrowserSourceListBench, SelectingAnEntryShowsItAsItsCategorySays)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string pack = m_tree->Pack("Packs/Vinyl Breaks", "Breaks", 0);
    m_tree->Wav("Packs/Vinyl Breaks/Break.wav", 10);
    Add("Content", {pack});
    const std::string kicks = m_tree->Folder("Kicks");
    AddFavourite(kicks);
    const std::string snare = m_tree->Wav("Kicks/Snare.wav", 10);
    SavedSearch("Snares", "snare", {snare});
    const SString shortlist = m_controller->CreateNewShortlist(SString("Picks"));
    m_list->UpdateTreeToMatchDelegate();
    List();
    // A place whose folder is there.
    std::string place;
    IBrowserDelegate::BrowserObjectArray places;
    m_controller->GetPlacesBrowserObjects(places);
    // Stops at the first place whose folder exists. A place without one would raise the alert for
    // a missing folder and spoil the check that no alert was shown.
    for (size_t i = 0; i < places.Count() && place.empty(); ++i)
        if (fs::is_directory(places.ObjectPtrAtIndex(i)->GetPath().StdString()))
            place = places.ObjectPtrAtIndex(i)->GetName().StdString();
    ASSERT_FALSE(place.empty());
    // Folder entries lead to their own path. A saved search leads to one fixed path whatever its
    // name, while a shortlist's path ends in its name.
    const struct
    {
        std::string row;
        std::string path; // where the controller then is
    } cases[] = {
        {ItemsOf("Content")[0], pack},
        {place, Entry("Places", place)->GetPath().StdString()},
        {"/", "/"},
        {"Kicks", kicks},
        {"Snares", Defines::kPathSearchPath},
        {shortlist.StdString(), Defines::kPathShortlistPath + shortlist.StdString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        Drive().ClickOn(Cell(c.row));
        EXPECT_EQ(m_controller->GetCurrentPath().StdString(), c.path);
    }
    // The loop ended on the shortlist, so the search is selected again before its results are read
    // from the file list.
    Drive().ClickOn(Cell("Snares"));
    EXPECT_EQ(RowPaths(), std::vector<std::string>{snare}) << "the saved search's results";
    EXPECT_TRUE(dialogs.Calls(Kind::Alert).empty());

    // A row that lies in no category says so and goes nowhere.
    BrowserSourceList::Node orphan;
    orphan.payload.SetPath(SString(kicks.c_str()));
    orphan.payload.SetName(SString("Kicks"));
    orphan.payload.ConfirmPath();
    VObjectRef<BrowserSourceListCell> stray = BrowserSourceListCell::NewTyped();
    stray->m_node = &orphan;
    // Starts from the pack, a different folder from the orphan's. If the selection did navigate,
    // the path would change to Kicks and the check below would see it.
    m_controller->NavigateToPath(SString(pack.c_str()), true);
    m_list->HandleObjectSelection(stray.get());
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, "Couldnt find the node parent!!");
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), pack);
    EXPECT_EQ(m_list->GetSourceListCategoryStringForCell(stray.get()).StdString(), "ERROR");
}

// --- menus

TEST_F(BrowserSourceListBench, TheMenusOfContentDrivesAndSearchesAndQuotedNames)
{
    Add("Content", {m_tree->Pack("Packs/Tape", "Tape", 0)});
    SavedSearch("Snares", "snare", {});
    // The name holds a double quote. Put in double quotes, the title would be hard to read, so the
    // menu uses single ones: Remove '12" Breaks'.
    AddFavourite(m_tree->Folder("12\" Breaks"));
    m_list->UpdateTreeToMatchDelegate();
    const std::string pack = ItemsOf("Content")[0];
    const std::string in = std::string(" in ") + Defines::kHostFileBrowserName;
    const struct
    {
        std::string row;
        std::vector<std::string> titles;
    } cases[] = {
        {pack, {"Remove \"" + pack + "\"", "Reveal \"" + pack + "\"" + in, "", "Set colour label..."}},
        {"/", {"Reveal \"/\"" + in}},
        {"Snares", {"Remove \"Snares\"", "", "Set name...", "Set colour label...", "", "Refresh search"}},
        {"12\" Breaks", {"Remove '12\" Breaks'", "Reveal '12\" Breaks'" + in, "", "Set name...", "Set colour label..."}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        VObjectRef<VCtrl::CtrlOptionMenu> menu = RightClick(c.row);
        ASSERT_TRUE(menu);
        EXPECT_EQ(Titles(*menu), c.titles);
        menu->Disappear();
    }
}

// Runs the same two rounds for both kinds of entry that own a file: after No, the file and the row
// are still there; after Yes, the file, the row and the controller's entry are gone.
TEST_F(BrowserSourceListBench, RemovingASavedSearchOrAShortlistDeletesItsFileOnlyAfterYes)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string search = SavedSearch("Snares", "snare", {});
    const SString shortlist = m_controller->CreateNewShortlist(SString("Picks"));
    m_list->UpdateTreeToMatchDelegate();
    const struct
    {
        const char* category;
        std::string row, file;
    } cases[] = {{"Searches", "Snares", search}, {"Shortlists", shortlist.StdString(), ShortlistFile(shortlist.StdString())}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(fs::exists(c.file));
        dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
        // The reference returned by RightClick is a temporary that lives until the end of the full
        // expression, so the menu is still held while its item is being chosen.
        Choose(ItemNamed(*RightClick(c.row), "Remove \"" + c.row + "\""));
        EXPECT_TRUE(fs::exists(c.file));
        EXPECT_EQ(ItemsOf(c.category), std::vector<std::string>{c.row});
        dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
        Choose(ItemNamed(*RightClick(c.row), "Remove \"" + c.row + "\""));
        EXPECT_FALSE(fs::exists(c.file));
        EXPECT_TRUE(ItemsOf(c.category).empty());
        EXPECT_TRUE(Names(c.category).empty());
    }
    // Two entries, each asked about twice.
    EXPECT_EQ(dialogs.Calls(Kind::Question).size(), 4u);
    EXPECT_EQ(dialogs.Calls(Kind::Question)[0].title, "Confirm");
    EXPECT_EQ(dialogs.Calls(Kind::Question)[0].buttons, (std::vector<std::string>{"Yes", "No"}));
}

// Puts a small script in place of the desktop's opener and reads back what it was called with. The
// opener runs as a process of its own, so the case has to wait for its record.
TEST_F(BrowserSourceListBench, RevealStartsTheOpenerWithTheEntrysFolder)
{
    const std::string kicks = m_tree->Folder("Kicks");
    AddFavourite(kicks);
    const std::string record = Env("TORVA_TEST_ROOT") + "/source-list-opened.txt";
    const std::string script = Env("TORVA_TEST_ROOT") + "/source-list-opener.sh";
    // A record left by an earlier run would end the wait at once and be taken for this one's.
    fs::remove(record);
    // The script writes to a side file and then renames it, so the record appears with its full
    // content and the waiting loop cannot catch it half written. The stream is a temporary that
    // closes at the end of the statement; the script is thus complete before anything tries to run
    // it.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record << ".part'\nmv '" << record
                          << ".part' '" << record << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    VInternet::VURL::SetOpenerProgram(script);
    Choose(ItemNamed(*RightClick("Kicks"), std::string("Reveal \"Kicks\" in ") + Defines::kHostFileBrowserName));
    // Ends as soon as the record appears, and gives up after 20 seconds so that an opener that
    // never starts fails the case rather than hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    VFoundation::Platform::ReapFinishedChildren();
    VInternet::VURL::SetOpenerProgram("");
    // The script's first figure is the number of arguments: "1|" shows that the folder was passed
    // as one argument and not split up.
    EXPECT_EQ(fs::exists(record) ? ReadWholeFile(record) : std::string(), "1|" + kicks + "\n");
}

// Renames a favourite from the middle of a long list. The tree is made again by the rename, so the
// unchanged scroll position has to be carried over by the list.
TEST_F(BrowserSourceListBench, RenamingReSortsKeepsTheScrollAndPassesAnEmptyName)
{
    // The leading zero makes the order by text the same as the order by number, with "Fav 09"
    // before "Fav 10". Index 20 is therefore "Fav 20". Thirty rows are more than the list can show
    // at once, which gives it something to scroll.
    for (int i = 0; i < 30; ++i) AddFavourite(m_tree->Folder("Fav " + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    m_list->GetTree()->ScrollTo(0, 300);
    const int scrolled = ScrollY();
    ASSERT_GT(scrolled, 0);
    const std::string row = ItemsOf("Favourites")[20];
    // The right-click goes to a point on the screen, so the row must be in view at the chosen
    // scroll position.
    ASSERT_TRUE(Cell(row).IsVisibleWithParents());
    Choose(ItemNamed(*RightClick(row), "Set name..."));
    ASSERT_FALSE(Field().IsHidden());
    ASSERT_NE(m_list->GetNameEditCell(), nullptr);
    // What the field's commit calls (the typed road is proved above).
    m_list->EndNameEdit(SString("Aaa first"));
    Root().HideFieldEditBox();
    EXPECT_EQ(ItemsOf("Favourites")[0], "Aaa first") << "re-sorted";
    EXPECT_EQ(ScrollY(), scrolled);
    EXPECT_EQ(m_list->GetNameEditCell(), nullptr);

    // An empty name is the controller's to judge: a favourite is named
    // after its folder again.
    m_list->GetTree()->ScrollTo(0, 0);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = RightClick("Aaa first");
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Set name..."));
    m_list->EndNameEdit(SString());
    Root().HideFieldEditBox();
    const std::vector<std::string> renamed = ItemsOf("Favourites");
    EXPECT_EQ(renamed[0], "Fav 00");
    // The folder on disk was never renamed, so the entry becomes "Fav 20" again and moves back
    // among the others. That is why "Fav 00" is first once more, and why the old name must be
    // found exactly once.
    EXPECT_EQ(std::count(renamed.begin(), renamed.end(), row), 1);
}

// Chooses a swatch as the pointer would and follows the colour through the entry, the drawn row
// and the stored file. The second round fires the item without a swatch under the pointer.
TEST_F(BrowserSourceListBench, AColourFromTheGridIsStoredAndDrawnAndNoColourChangesNothing)
{
    AddFavourite(m_tree->Folder("Kicks"));
    const std::vector<VCtrl::SColour> palette = MenuConstructor::GetMenuColourOptions();
    ASSERT_EQ(palette.size(), 64u);
    // Opens the entry's menu and returns the one item of its colour submenu, or null if a step on
    // the way is missing. The item is a plain pointer into the open menu, so it must be used
    // before the menu is closed.
    const auto grid = [&]() -> VCtrl::CtrlColourOptionMenuItem* {
        VObjectRef<VCtrl::CtrlOptionMenu> menu = RightClick("Kicks");
        VCtrl::CtrlOptionMenu* colours = menu ? SubmenuNamed(*menu, "Set colour label...") : nullptr;
        if (!colours || colours->Count() != 1) return nullptr;
        return dynamic_cast<VCtrl::CtrlColourOptionMenuItem*>(colours->GetItem(0));
    };
    VCtrl::CtrlColourOptionMenuItem* item = grid();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetSwatchCount(), 64u) << "8 by 8";
    // Counted from 0, swatch 9 lies in the second row and second column of the 8 by 8 grid, since
    // 9 = 8 + 1. Moving to its middle selects it, and firing the item then reports palette[9].
    const VCtrl::TRect<int> at = item->GetSwatchRect(9);
    item->OnMouseMove({at.x + at.width / 2, at.y + at.height / 2}, 0);
    item->FireEvent();
    Root().GetOptionMenu(false, false, false, nullptr)->Disappear();
    EXPECT_EQ(VCtrl::SColour(Entry("Favourites", "Kicks")->GetColour()), palette[9]);
    VCtrl::TestSupport::RecordingGraphicsContext g;
    ItemCell("Kicks").Draw(g);
    ASSERT_FALSE(VCtrl::TestSupport::CallsNamed(g, "DrawRectSolid").empty());
    EXPECT_EQ(VCtrl::TestSupport::CallsNamed(g, "DrawRectSolid")[0].colours[0], palette[9]);
    // Kept in the favourites' file.
    auto fresh = BrowserController::NewTyped();
    IBrowserDelegate::BrowserObjectArray stored;
    fresh->GetFavouriteBrowserObjects(stored);
    ASSERT_EQ(stored.Count(), 1u);
    EXPECT_EQ(VCtrl::SColour(stored.ObjectPtrAtIndex(0)->GetColour()), palette[9]);

    item = grid();
    ASSERT_NE(item, nullptr);
    item->FireEvent();
    Root().GetOptionMenu(false, false, false, nullptr)->Disappear();
    EXPECT_EQ(VCtrl::SColour(Entry("Favourites", "Kicks")->GetColour()), palette[9]) << "no swatch, no change";
}

// Tries the menu item twice, first with the list directly on the root and then inside a page that
// has a search pane. The item needs the page to find the pane it runs in.
TEST_F(BrowserSourceListBench, RefreshSearchRunsTheSavedCriteriaInThePagesPane)
{
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Snare big.wav", 10);
    m_tree->Wav("Kit/Kick.wav", 10);
    SavedSearch("Snares", "snare", {});
    Options::WriteBoolean(SString("SearchSubFolders"), false);
    Options::WriteBoolean(SString("SearchFavourites"), false);
    Show(kit);
    // Without a page around it nothing happens.
    Choose(ItemNamed(*RightClick("Snares"), "Refresh search"));
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), kit);

    VObjectRef<Browser> page = Browser::NewTyped();
    Root().AddChild(page.get());
    page->SetRect(600, 40, 600, 700);
    VObjectRef<BrowserSearchPane> pane = BrowserSearchPane::NewTyped();
    page->AddChild(pane.get());
    pane->SetRect(0, 600, 560, 100);
    pane->SetSearchController(m_controller->GetSearchController());
    pane->SetDelegate(m_controller.get());
    // The list changes parents here. It is held by m_list in between, and its position is set anew
    // because it now counts from the page.
    Root().RemoveChild(m_list.get());
    page->AddChild(m_list.get());
    m_list->SetRect(0, 0, 260, 580);
    // Captured by reference in the listener, which is why the listener is removed before this
    // variable goes out of scope at the end of the case.
    int told = 0;
    m_list->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { ++told; });
    Choose(ItemNamed(*RightClick("Snares"), "Refresh search"));
    EXPECT_EQ(told, 1) << "the page opens its pane on this";
    EXPECT_EQ(pane->GetRow(0)->GetTermBox()->GetText().StdString(), "snare") << "the saved criteria in the pane";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The search goes on after the menu choice returns. Pumping lets its results reach the pane,
    // and waiting for the idle state keeps the pane from being taken down in the middle of a
    // search.
    while (std::chrono::steady_clock::now() < end && pane->GetState() != BrowserSearchPane::kIdle)
    {
        Drive().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_list->RemoveListener(CtrlEvent::eValueChanged);
    // The controller outlives the pane, so the pane is taken off its list of change delegates
    // before it is released; a later notice would otherwise go to an object that is gone.
    m_controller->UnRegisterChangeDelegate(pane.get());
    page->RemoveChild(m_list.get());
    Root().RemoveChild(page.get());
}

// Both menu items copy into a subfolder named after the shortlist, so "Out plain" receives
// Picks/Kick.wav if the name is Picks. The second also lists that subfolder, not the chosen one,
// as a favourite.
TEST_F(BrowserSourceListBench, BothExportsCopyTheShortlistIntoTheChosenFolder)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string kick = m_tree->Wav("Kit/Kick.wav", 10), snare = m_tree->Wav("Kit/Snare.wav", 10);
    const SString name = m_controller->CreateNewShortlist(SString("Picks"));
    IBrowserDelegate::FileInfoArray items;
    for (const std::string& p : {kick, snare})
    {
        auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
        info->filename = SString(p.c_str());
        items.AddObjectTyped(info);
    }
    m_controller->AddToShortlist(items, name);
    m_list->UpdateTreeToMatchDelegate();
    const std::string plain = m_tree->Folder("Out plain"), fav = m_tree->Folder("Out fav");
    dialogs.QueuePath(plain);
    Choose(ItemNamed(*RightClick(name.StdString()), "Export to folder"));
    EXPECT_TRUE(fs::exists(plain + "/" + name.StdString() + "/Kick.wav"));
    EXPECT_TRUE(fs::exists(plain + "/" + name.StdString() + "/Snare.wav"));
    // Checked between the two exports, so that the favourite found at the end can only come from
    // the second.
    EXPECT_TRUE(ItemsOf("Favourites").empty());
    dialogs.QueuePath(fav);
    Choose(ItemNamed(*RightClick(name.StdString()), "Export to folder and add as favourite"));
    EXPECT_TRUE(fs::exists(fav + "/" + name.StdString() + "/Snare.wav"));
    EXPECT_EQ(ItemsOf("Favourites"), std::vector<std::string>{name.StdString()});
    EXPECT_EQ(dialogs.Calls(Kind::ChooseDirectory).size(), 2u);
}

// --- names edited on other panels' word

TEST_F(BrowserSourceListBench, TheHeadersNewShortlistAndThePanesSavedSearchOpenTheirRenameField)
{
    for (int i = 0; i < 30; ++i) AddFavourite(m_tree->Folder("Fav " + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    for (const char* category : {"Searches", "Shortlists"})
    {
        auto* header = dynamic_cast<VCtrl::CtrlCellNode<BrowserObject>*>(&Cell(category));
        ASSERT_TRUE(header && header->GetDisclosureButton());
        header->GetDisclosureButton()->SetValue(false);
        header->GetDisclosureButton()->NotifyListeners(CtrlEvent::eValueChanged);
    }
    ASSERT_FALSE(m_list->IsExpanded(4));
    ASSERT_FALSE(m_list->IsExpanded(5));
    const VCtrl::TRect<int> shown = m_list->AbsRect();
    // The whole row must lie inside the list's rectangle. In a list from 40 to 640, a row at 620
    // that is 24 high ends at 644 and does not count as shown.
    const auto inView = [&](VCtrl::Ctrl& cell) {
        const VCtrl::TRect<int> r = cell.AbsRect();
        return r.y >= shown.y && r.y + r.height <= shown.y + shown.height;
    };

    VObjectRef<BrowserHeader> header = BrowserHeader::NewTyped();
    Root().AddChild(header.get());
    header->SetRect(40, 20, 520, 30);
    header->SetBrowserDelegate(m_controller.get());
    header->AddListener(m_list.get(), CtrlEvent::eCustom | CtrlEvent::eValueChanged);
    header->CreateNewShortlist(false);
    EXPECT_TRUE(m_list->IsExpanded(5));
    ASSERT_EQ(ItemsOf("Shortlists").size(), 1u);
    BrowserSourceListCell* editing = m_list->GetNameEditCell();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->GetText().StdString(), ItemsOf("Shortlists")[0]);
    EXPECT_TRUE(inView(*editing)) << "scrolled into view";
    EXPECT_FALSE(Field().IsHidden());
    EXPECT_EQ(Field().Text(), ItemsOf("Shortlists")[0]);
    m_list->EndNameEdit(SString("Loud"));
    Root().HideFieldEditBox();
    EXPECT_EQ(ItemsOf("Shortlists"), std::vector<std::string>{"Loud"});
    header->RemoveListener(m_list.get());
    Root().RemoveChild(header.get());

    // A search saved from the pane (its notice as the pane sends it once
    // the file is written), a favourite sharing its name.
    AddFavourite(m_tree->Folder("snare"));
    SavedSearch("snare", "snare", {});
    VObjectRef<BrowserSearchPane> pane = BrowserSearchPane::NewTyped();
    Root().AddChild(pane.get());
    pane->SetRect(40, 500, 520, 120);
    pane->AddListener(m_list.get(), CtrlEvent::eValueChanged);
    // Cleans up in its destructor, because a failed ASSERT returns from the case at once and would
    // skip statements at the end. It is declared after the pane, so it runs while the pane is
    // still held.
    struct Gone
    {
        VCtrl::CtrlRoot& root;
        BrowserSearchPane& pane;
        ~Gone()
        {
            root.HideFieldEditBox();
            root.RemoveChild(&pane);
        }
    } gone{Root(), *pane};
    pane->NotifyListeners(CtrlEvent::eValueChanged, SValue(VString("snare")), 0);
    EXPECT_TRUE(m_list->IsExpanded(4));
    editing = m_list->GetNameEditCell();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->GetText().StdString(), "snare");
    EXPECT_EQ(m_list->GetSourceListCategoryStringForCell(editing).StdString(), "Searches") << "not the favourite";
    EXPECT_TRUE(inView(*editing));
    EXPECT_FALSE(Field().IsHidden());
    pane->RemoveListener(m_list.get());
}

// --- drops through the drag mapper

TEST_F(BrowserSourceListBench, DropsByPayloadAndTargetThroughTheDragMapper)
{
    UseRecorder();
    const std::string inbox = m_tree->Folder("Inbox");
    const std::string a = m_tree->Folder("Inbox/Breaks"), b = m_tree->Folder("Inbox/Loops");
    const std::string kick = m_tree->Wav("Inbox/Kick 01.wav", 10), snare = m_tree->Wav("Inbox/Snare.wav", 10);
    Add("Content", {m_tree->Pack("Packs/Tape", "Tape", 0)});
    AddFavourite(m_tree->Folder("Fav"));
    SavedSearch("Snares", "snare", {});
    m_controller->CreateNewShortlist(SString("Picks"));
    m_list->UpdateTreeToMatchDelegate();
    Show(inbox);
    // Fixes the row numbers that the payloads below select by: the folders are rows 0 and 1, the
    // files rows 2 and 3.
    ASSERT_EQ(RowPaths(), (std::vector<std::string>{a, b, kick, snare}));
    const std::string pack = ItemsOf("Content")[0];
    const std::string place = ItemsOf("Places")[0];

    enum Payload
    {
        kOnePath,
        kTwoPaths,
        kFolders,
        kFiles,
        kMixed
    };
    // What the drag selects in the file list, or hands in from outside.
    const auto rows = [&](Payload p) -> std::vector<unsigned> {
        switch (p)
        {
        case kFolders: return {0, 1};
        case kFiles: return {2, 3};
        case kMixed: return {1, 2};
        default: return {};
        }
    };
    const auto paths = [&](Payload p) -> std::vector<std::string> {
        return p == kOnePath ? std::vector<std::string>{a} : std::vector<std::string>{a, b};
    };
    VCtrl::VMouseCursor* const hand = VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor);
    VCtrl::VMouseCursor* const refused = VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kNotAllowedCursor);
    // Counts on the controller's side, so the check does not depend on the rows having been
    // rebuilt after the drop.
    const auto counts = [&] {
        std::map<std::string, size_t> n;
        for (const char* c : {"Content", "Favourites", "Shortlists"}) n[c] = Names(c).size();
        return n;
    };
    // After each case the entries the drop made go again.
    const auto restore = [&](const std::map<std::string, size_t>& before) {
        for (const char* c : {"Content", "Favourites", "Shortlists"})
        {
            IBrowserDelegate::BrowserObjectArray list;
            m_controller->GetBrowserObjectsOfType(list, SString(c));
            std::vector<BrowserObject> made;
            for (size_t i = 0; i < list.Count(); ++i)
            {
                const std::string name = list.ObjectPtrAtIndex(i)->GetName().StdString();
                if (name != "Tape" && name != pack && name != "Fav" && name != "Picks") made.push_back(*list.ObjectPtrAtIndex(i));
            }
            for (const BrowserObject& e : made) m_controller->RemoveItemsFromBrowserObjectArrays(e);
            EXPECT_EQ(Names(c).size(), before.at(c)) << c;
        }
        m_list->UpdateTreeToMatchDelegate();
    };

    struct Case
    {
        Payload payload;
        std::string over;
        std::string highlight; // empty: refused
        size_t added;          // entries the drop adds to the row's category
    };
    // Per payload: the feedback and the entries added over "Content" and
    // "Favourites" (the controller keeps only folders), and over "Shortlists"
    // (browser items make one new shortlist, outside paths none). The drop
    // is carried out whatever the feedback showed.
    const struct
    {
        Payload payload;
        bool welcomeInFolders, welcomeInShortlists;
        size_t addedToFolders, addedToShortlists;
    } rules[] = {
        {kOnePath, true, false, 1, 0}, {kTwoPaths, true, false, 2, 0}, {kFolders, true, false, 2, 1},
        {kFiles, false, true, 0, 1},   {kMixed, false, false, 1, 1},
    };
    std::vector<Case> cases;
    // A header and one entry for each category, in the order of kCategories, so half the index
    // gives the category: 7 is "Fav", and 7 / 2 = 3 is Favourites. A new target has to keep the
    // pairs intact.
    const std::string targets[] = {"Content", pack,   "Places",   place,    "Drives",     "/",
                                   "Favourites", "Fav", "Searches", "Snares", "Shortlists", "Picks"};
    for (const auto& rule : rules)
        for (size_t t = 0; t < std::size(targets); ++t)
        {
            const std::string category = kCategories[t / 2];
            const bool folders = category == "Content" || category == "Favourites";
            const bool shortlists = category == "Shortlists";
            const bool welcome = (folders && rule.welcomeInFolders) || (shortlists && rule.welcomeInShortlists);
            cases.push_back({rule.payload, targets[t], welcome ? category : "",
                             folders ? rule.addedToFolders : shortlists ? rule.addedToShortlists : 0});
        }

    for (const Case& c : cases)
    {
        SCOPED_TRACE("payload " + std::to_string(c.payload) + " over " + c.over);
        const auto before = counts();
        const bool outside = c.payload == kOnePath || c.payload == kTwoPaths;
        if (outside)
        {
            // In over a refusing category first: the feedback follows the pointer.
            DragFilesOver(OnRoot("Searches"), paths(c.payload));
            EXPECT_EQ(VCtrl::VMouse::GetCursor(), refused);
            // Moves on to the real target without leaving the list. The refusal shown over
            // Searches must give way to the new row's own feedback.
            Root().GetDragMapper().OnDragMove(OnRoot(c.over), 0);
            EXPECT_EQ(m_list->GetDropHighlight().StdString(), c.highlight);
            EXPECT_EQ(VCtrl::VMouse::GetCursor(), c.highlight.empty() ? refused : hand);
            // The mapper reports the drop as taken even over a refusing row; the entry counts
            // below tell what it did.
            EXPECT_TRUE(Root().GetDragMapper().OnDrop(OnRoot(c.over), 0));
            Root().GetDragMapper().OnDragExit(OnRoot(c.over));
        }
        else
        {
            List().GetTableView()->ClearRowSelection();
            const std::vector<unsigned> picked = rows(c.payload);
            const VCtrl::TPoint<int> from = CentreOfRow(picked[0]);
            // As a musician picks: the press on one row, the other added.
            Drive().Press(from);
            for (unsigned r : picked)
                if (!List().GetTableView()->IsRowSelected(r)) List().GetTableView()->ToggleRowSelection(r);
            // The pointer has to travel some way from the press before it counts as a drag. Moving
            // sideways keeps it on the same row.
            Drive().Move({from.x + 20, from.y});
            ASSERT_TRUE(List().IsDragging());
            Drive().Move(OnRoot("Searches"));
            EXPECT_EQ(VCtrl::VMouse::GetCursor(), refused);
            Drive().Move(OnRoot(c.over));
            EXPECT_EQ(m_list->GetDropHighlight().StdString(), c.highlight);
            if (c.highlight.empty()) EXPECT_EQ(VCtrl::VMouse::GetCursor(), refused);
            else EXPECT_NE(VCtrl::VMouse::GetCursor(), refused) << "the file list's own cursor";
            Drive().Release(OnRoot(c.over));
        }
        EXPECT_TRUE(m_list->GetDropHighlight().IsEmpty()) << "the exit after the drop";
        EXPECT_TRUE(m_list->IsDropAccepted());
        // Works the case number out from its place in the vector, which requires the loop to go by
        // reference. Case 43 gives 43 % 12 = 7, and 7 / 2 = 3, so Favourites; 43 / 12 = 3 is the
        // rule for files.
        const std::string into = kCategories[static_cast<size_t>(&c - cases.data()) % std::size(targets) / 2];
        // Looks at each counted category, not only the target's, so an entry that lands in the
        // wrong one fails. Over Places, Drives and Searches no count may change.
        for (const auto& [category, n] : counts())
            EXPECT_EQ(n, before.at(category) + (category == into ? c.added : 0u)) << category;
        restore(before);
    }
}

// The cases build on each other and must keep their order: "Kick 01 1" arises only because the
// first case left "Kick 01" behind. One file lends its name without the extension, with a leading
// dot turned into an underscore; several files give "Shortlist".
TEST_F(BrowserSourceListBench, DroppedFilesNameTheShortlistSafelyAndCountOnAClash)
{
    const std::string kick = m_tree->Wav("Kit/Kick 01.wav", 10), hidden = m_tree->Wav("Kit/.Hat.wav", 10);
    const std::string snare = m_tree->Wav("Kit/Snare.wav", 10);
    const auto files = [&](const std::vector<std::string>& paths) {
        auto drag = BrowserDragList::NewTyped();
        auto items = BrowserDragList::Items::NewTyped();
        for (const std::string& p : paths)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(p.c_str());
            items->AddObjectTyped(info);
        }
        drag->SetList(items);
        return drag;
    };
    const struct
    {
        std::vector<std::string> dropped;
        std::string name;
    } cases[] = {
        {{kick}, "Kick 01"},   {{kick}, "Kick 01 1"},         {{hidden}, "_Hat"},
        {{kick, snare}, "Shortlist"}, {{kick, snare}, "Shortlist 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = ItemsOf("Shortlists");
        VObjectRef<BrowserDragList> drag = files(c.dropped);
        EXPECT_TRUE(m_list->OnDroppedObject(InList("Shortlists"), 0, drag.get(), nullptr));
        // The name is found by comparing the rows before and after the drop, so it is the one
        // really made and not the one hoped for.
        std::vector<std::string> made;
        for (const std::string& n : ItemsOf("Shortlists"))
            if (std::find(before.begin(), before.end(), n) == before.end()) made.push_back(n);
        ASSERT_EQ(made, std::vector<std::string>{c.name});
        VObjectRef<IBrowserDelegate::FileInfoArray> held = m_controller->GetShortlistContents(SString(c.name.c_str()));
        ASSERT_TRUE(held);
        EXPECT_EQ(held->Count(), c.dropped.size()) << "the files went into the one just made";
    }
}

// Draws the list in many states at once: a pack picture, labels in several colours, a name too
// long for its row, an open rename field and a drop highlight. The result is compared with a
// stored picture at scale 1 and at scale 2.
TEST_F(BrowserSourceListBench, SourceListGolden)
{
    Add("Content", {m_tree->Pack("Packs/Vinyl Breaks", "Breaks", 16)});
    const std::vector<VCtrl::SColour> palette = MenuConstructor::GetMenuColourOptions();
    const struct
    {
        const char* name;
        int colour; // -1 none
    } favourites[] = {{"Breakbeats", 3}, {"Dusty kits", 12}, {"Field recordings from the harbour at night", -1}, {"One shots", 30}};
    for (const auto& f : favourites)
    {
        AddFavourite(m_tree->Folder(f.name));
        // Entries with -1 stay without a label. The test also guards the cast below, which would
        // turn -1 into a huge index.
        if (f.colour >= 0)
        {
            const VCtrl::SColour c = palette[static_cast<size_t>(f.colour)];
            m_controller->SetColourOfBrowserObject(*Entry("Favourites", f.name),
                                                   VCtrl::VColour(c.iRed(), c.iGreen(), c.iBlue(), c.iAlpha()));
        }
    }
    SavedSearch("Snares", "snare", {});
    m_controller->CreateNewShortlist(SString("Picks"));
    m_controller->CreateNewShortlist(SString("Kick 01"));
    Restart();
    // Comes after Restart, which makes a new list with the usual height of 600. The size is part
    // of the stored pictures.
    m_list->SetRect(600, 40, 260, 480);
    ASSERT_FALSE(ItemsOf("Drives").empty());
    auto backdrop = VCtrl::CtrlPanel::NewTyped();
    backdrop->SetStyleAttribute(VCtrl::CtrlStyle::colFill, Styles::GetNamedColour(SString("PanelDarkest")));
    backdrop->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    backdrop->SetStyleAttribute(VCtrl::CtrlStyle::optDrawShadow, false);
    Root().AddChild(backdrop.get());
    backdrop->SetRect(0, 0, Root().Width(), Root().Height());
    // Taken out and added again so that it comes after the backdrop among the root's children and
    // is drawn on top of it.
    Root().RemoveChild(m_list.get());
    Root().AddChild(m_list.get());
    // The rename field belongs to the root and not to the list. This is why the whole root is
    // drawn below and the list's part cut out of it; drawing the list alone would leave the field
    // out.
    m_list->BeginNameEdit(SString("Shortlists"), SString("Picks"));
    ASSERT_NE(m_list->GetNameEditCell(), nullptr);
    auto folder = VFoundation::MakeRef<VString>(SString(m_tree->Folder("Incoming").c_str()));
    ASSERT_TRUE(m_list->UpdateDragNodeAndCursor(folder.get(), InList("Breakbeats")));
    ASSERT_EQ(m_list->GetDropHighlight().StdString(), "Favourites");
    const VCtrl::TRect<int> region = m_list->AbsRect();
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        VCtrl::OffscreenGraphicsContext whole;
        const int w = Root().Width(), h = Root().Height();
        ASSERT_TRUE(whole.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *whole.GetGraphicsContext();
        // Both update rectangles cover the full root, so that no control is skipped as lying
        // outside the area to be redrawn.
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        Root().Draw(g);
        ASSERT_TRUE(whole.StopDrawing() && whole.GetImage());
        VCtrl::OffscreenGraphicsContext part;
        ASSERT_TRUE(part.StartDrawing(static_cast<unsigned>(region.width), static_cast<unsigned>(region.height), scale, 0, 0));
        // The source part is given in the image's pixels, the target in units before scaling. At
        // scale 2, a list at (600, 40) of 260 by 480 is cut from (1200, 80) with 520 by 960
        // pixels.
        const auto px = [scale](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * scale)); };
        part.GetGraphicsContext()->DrawImage(*whole.GetImage(), {0, 0}, {region.width, region.height},
                                             {px(region.x), px(region.y)}, {px(region.width), px(region.height)});
        ASSERT_TRUE(part.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*part.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "source-list.png" : "source-list@2x.png"));
    }
    // Ends the edit and the hover that were left open for the picture, so that TearDown meets a
    // list in its ordinary state.
    Root().HideFieldEditBox();
    m_list->DragExit(nullptr, folder.get());
    Root().RemoveChild(backdrop.get());
}

} // namespace
} // namespace TorvaTest
