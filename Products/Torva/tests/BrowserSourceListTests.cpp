// The source list on the real controller over real folders: the six
// categories filled from the controller, the open categories kept across
// lists, rebuilds on change notices, selection per category with its alerts,
// the menus per category, removal after the question, renaming through the
// field editor, colour labels, and drops of outside paths and browser items.

#include "BrowserPageBench.h"
#include "BrowserTestHome.h"
#include "BrowserDragList.h"
#include "BrowserSourceList.h"
#include "BrowserSourceListCell.h"
#include "CtrlEvent.h"
#include "CtrlPopupEditBox.h"
#include "Defines.h"
#include "FieldDriver.h"
#include "Options.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "Torva2_EditBox.h"
#include "VMouseCursor.h"

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Kind = VCtrl::ScriptedDialogs::Kind;

const std::vector<std::string> kCategories = {"Content", "Places", "Drives", "Favourites", "Searches", "Shortlists"};

class BrowserSourceListBench : public BrowserPageBench
{
protected:
    void SetUp() override
    {
        BrowserPageBench::SetUp();
        // One local volume in a mount table of the fixture's own, and no
        // favourite, saved search or shortlist of an earlier case.
        const std::string mounts = Env("TORVA_TEST_ROOT") + "/source-list-mountinfo";
        WriteWholeFile(mounts, "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
        VFoundation::Platform::SetMountInfoPath(mounts);
        m_controller->UnRegisterChangeDelegate(&m_follower);
        m_controller.reset();
        for (const SString& file : {Paths::GetFavouritesPath(), Paths::GetSearchDatabasePath(), Paths::GetShortlistsDatabasePath()})
            fs::remove(file.StdString());
        fs::remove_all(Paths::GetShortlistsPath(false).StdString());
        fs::remove_all(Paths::GetSearchesPath().StdString());
        m_controller = BrowserController::NewTyped();
        m_controller->SetDelegate(m_torva);
        m_controller->SetMessagePort(m_torva->GetMessagePort());
        m_controller->SetAllocationManager(m_torva->GetAllocationManager());
        m_controller->RegisterChangeDelegate(&m_follower);
        for (const std::string& c : kCategories) Options::WriteBoolean(SString(("SourceList" + c + "Expanded").c_str()), true);
        m_tree.emplace("sourcelist");
        MakeList();
    }
    void TearDown() override
    {
        DropList();
        for (const std::string& c : kCategories) Options::WriteBoolean(SString(("SourceList" + c + "Expanded").c_str()), true);
        BrowserPageBench::TearDown();
        m_tree.reset();
        VFoundation::Platform::SetMountInfoPath("");
        VFoundation::VDiskInfo::UninitializeClass();
    }
    void MakeList()
    {
        m_list = BrowserSourceList::NewTyped();
        Root().AddChild(m_list.get());
        m_list->SetRect(600, 40, 260, 600);
        m_list->SetDelegate(m_controller.get());
    }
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
        VCtrl::CtrlTableColumn* column = m_list->GetTree()->GetTreeColumn();
        for (unsigned r = 0; column && r < static_cast<unsigned>(column->ChildCtrlCount()); ++r)
        {
            VObjectRef<VCtrl::CtrlCell> cell = column->GetCellAt(r);
            const bool item = cell && cell->IsKindOfClass(BrowserSourceListCell::TheClass());
            out.push_back((item ? "  " : "") + (cell ? cell->GetText().StdString() : std::string("?")));
        }
        return out;
    }
    // The rows under a category, without the indent.
    std::vector<std::string> ItemsOf(const std::string& category) const
    {
        std::vector<std::string> out;
        bool in = false;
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
    VCtrl::CtrlCell& Cell(const std::string& text)
    {
        VCtrl::CtrlCell* cell = m_list->FindCellWithText(SString(text.c_str()));
        // Thrown, so a missing row fails the case instead of crashing it.
        if (!cell) throw std::runtime_error("no row \"" + text + "\"");
        return *cell;
    }
    void AddFavourite(const std::string& folder)
    {
        IBrowserDelegate::PathArray paths;
        paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(folder.c_str())));
        m_controller->AddItemsToBrowserObjectArrays(SString("Favourites"), paths);
    }
    VObjectRef<VCtrl::CtrlOptionMenu> RightClick(const std::string& text)
    {
        Drive().RightClickOn(Cell(text));
        return OpenMenu();
    }

    std::optional<BrowserTestTree> m_tree;
    VObjectRef<BrowserSourceList> m_list;
};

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
    EXPECT_EQ(ItemsOf("Places").size(), places.Count());
}

TEST_F(BrowserSourceListBench, ACollapsedCategoryStaysCollapsedForTheNextList)
{
    auto* drives = dynamic_cast<VCtrl::CtrlCellNode<BrowserObject>*>(&Cell("Drives"));
    ASSERT_NE(drives, nullptr);
    ASSERT_NE(drives->GetDisclosureButton(), nullptr);
    EXPECT_TRUE(m_list->IsExpanded(2));
    drives->GetDisclosureButton()->SetValue(false);
    drives->GetDisclosureButton()->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_FALSE(m_list->IsExpanded(2));
    DropList();
    EXPECT_FALSE(Options::ReadBoolean(SString("SourceListDrivesExpanded"), true));
    EXPECT_TRUE(Options::ReadBoolean(SString("SourceListPlacesExpanded"), false));
    MakeList();
    EXPECT_FALSE(m_list->IsExpanded(2));
    EXPECT_TRUE(ItemsOf("Drives").empty());
    EXPECT_TRUE(m_list->IsExpanded(1));
}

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
    EXPECT_EQ(m_controller->GetCurrentPath().StdString().rfind(Defines::kPathShortlistPath, 0), 0u);
    EXPECT_NE(m_controller->GetCurrentPath().StdString().find(shortlist.StdString()), std::string::npos);

    // A favourite whose folder went: the alert with its path, no navigation.
    const std::string gone = m_tree->Folder("Gone");
    AddFavourite(gone);
    fs::remove_all(gone);
    m_list->UpdateTreeToMatchDelegate();
    Drive().ClickOn(Cell("Gone"));
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, gone + " is no longer available. Either the folder was removed or deleted");
    EXPECT_NE(m_controller->GetCurrentPath().StdString(), gone);
}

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
    const std::vector<std::string> places = ItemsOf("Places");
    ASSERT_FALSE(places.empty());
    menu = RightClick(places[0]);
    ASSERT_TRUE(menu);
    ASSERT_EQ(Titles(*menu).size(), 1u);
    EXPECT_EQ(Titles(*menu)[0].rfind("Reveal ", 0), 0u) << "a place only reveals";
    menu->Disappear();
}

TEST_F(BrowserSourceListBench, RemovingAsksFirstAndRenamingGoesThroughTheField)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string kicks = m_tree->Folder("Kicks");
    AddFavourite(kicks);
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
    keys.Tap(XK_a, CtrlEvent::kCommand, "a");
    keys.Type("Big kicks");
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_EQ(ItemsOf("Favourites"), (std::vector<std::string>{"Big kicks"}));

    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    menu = RightClick("Big kicks");
    Choose(ItemNamed(*menu, "Remove \"Big kicks\""));
    EXPECT_TRUE(ItemsOf("Favourites").empty());
}

TEST_F(BrowserSourceListBench, DropsFollowTheCategoryRules)
{
    const std::string folder = m_tree->Folder("Loops");
    const std::string a = m_tree->Wav("Loops/Kick 01.wav", 10), b = m_tree->Wav("Loops/Snare.wav", 10);
    AddFavourite(m_tree->Folder("Fav"));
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
    const Feedback feedback[] = {{"Places", "", false}, {"Favourites", "Favourites", true}, {"Fav", "Favourites", true},
                                 {"Content", "Content", true}, {"Shortlists", "", false}, {"Searches", "", false}};
    for (const Feedback& f : feedback)
    {
        SCOPED_TRACE(f.over);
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
    m_list->DragExit(nullptr, two.get());
    EXPECT_TRUE(m_list->IsDropAccepted());
    EXPECT_EQ(m_list->GetDragCursor(nullptr, outside.get()), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor));

    // The drops.
    EXPECT_TRUE(m_list->OnDroppedObject(local("Fav"), 0, outside.get(), nullptr));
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
    EXPECT_TRUE(m_list->OnDroppedObject(local("Kick 01"), 0, two.get(), nullptr));
    EXPECT_EQ(ItemsOf("Shortlists").size(), 2u) << "a new one, also over an existing shortlist's row";
    for (const char* nowhere : {"Searches", "Places", "Drives"})
        EXPECT_TRUE(m_list->OnDroppedObject(local(nowhere), 0, outside.get(), nullptr));
    EXPECT_EQ(ItemsOf("Favourites").size(), 2u);
}

} // namespace
} // namespace TorvaTest
