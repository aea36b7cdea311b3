// The browser header on the real controller, its "SearchServer" and the real
// instrument: a committed term filtering or searching by the scope settings,
// the full search's root over pseudo paths, abort, the spinner, the header
// and the pane sharing one controller, the recent terms across a restart,
// the search box menu, the tool menu's shortlists, preview output, locks and
// pads-track setting, the keys, MIDI learn of the lock buttons, and the
// header as drawn.

#include "BrowserPageBench.h"
#include "Binding.h"
#include "BindingMap.h"
#include "Browser.h"
#include "BrowserHeader.h"
#include "BrowserSearchPane.h"
#include "BrowserSearchPaneOptionItem.h"
#include "CtrlEvent.h"
#include "CtrlPopupEditBox.h"
#include "Engine.h"
#include "FieldDriver.h"
#include "IBrowserInterfaceDelegate.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "SkinLint.h"
#include "StepPattern.h"
#include "Styles.h"
#include "Torva2_EditBox.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Runs the browser header against a real controller, file list and instrument, and checks what
// reaches each of them. The bench starts each test with the scope settings off, no stored recent
// terms and a fresh header. A test usually shows a folder, commits a term through the box's field
// editor, ticks until the searches are idle, and then reads the controller's path and the list's
// rows. Messages to the instrument need a Settle before their effect is read. The header and the
// optional search pane share one search controller, so a search begun by one can replace the
// other's.
TEST_F(InstrumentTest, TheHeaderSkinHoldsTheControlsTheHeaderConnects)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/Browser/Header.skin",
                                {{"SearchBox", "CtrlSearchBox"},
                                 {"Spinner", "CtrlProgressBar"},
                                 {"ToolButton", "CtrlButton"},
                                 {"LockPadsButton", "CtrlButton"},
                                 {"LockPatternsButton", "CtrlButton"}}};
    // Each problem becomes a failure of its own, so one run names them all instead of stopping at
    // the first.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// The file list's keyboard moves, written down.
struct InterfaceLog : IBrowserInterfaceDelegate
{
    // The moves are written down and not carried out, so comparing the whole vector shows a
    // missing call as well as an extra one.
    void SelectNextFile() override { calls.push_back("next"); }
    void SelectPreviousFile() override { calls.push_back("previous"); }
    void EnterSelectedFileFolder() override { calls.push_back("enter"); }
    std::vector<std::string> calls;
};

// Adds the header, its page and a folder tree to the page bench. The pane is made only for a test
// that asks for it, because once it exists TickUntilIdle waits for it too.
class BrowserHeaderBench : public BrowserPageBench
{
protected:
    static constexpr const char* kSub = OptionKeys::kOptionKeyBrowserSearchSubFolders;
    static constexpr const char* kFavs = OptionKeys::kOptionKeyBrowserSearchFavourites;
    static constexpr const char* kPadsTrack = OptionKeys::kOptionKeyBrowserPadsTrackBrowser;

    void SetUp() override
    {
        BrowserPageBench::SetUp();
        // Options outlive a fixture. A scope left on by an earlier test would turn a plain filter
        // into a full search.
        for (const char* key : {kSub, kFavs, kPadsTrack}) Options::WriteBoolean(SString(key), false);
        // Has to come before MakeHeader, since a new header takes up the stored recent terms.
        ClearRecentKeys();
        m_tree.emplace("header");
        m_page = Browser::NewTyped();
        MakeHeader();
    }
    void TearDown() override
    {
        // The header and the pane go first, while the page and the controller they were given
        // still exist.
        DropHeader();
        DropPane();
        m_page.reset();
        for (const char* key : {kSub, kFavs, kPadsTrack}) Options::WriteBoolean(SString(key), false);
        // Cleared after the header is gone, so that no term it stored is left for the next test.
        ClearRecentKeys();
        BrowserPageBench::TearDown();
        // The tree goes last, since the bench's list may show its folders until the bench itself
        // is torn down.
        m_tree.reset();
    }
    static void ClearRecentKeys()
    {
        // Clears RecentSearches0 to RecentSearches11, two more than the ten terms the tests expect
        // to be kept.
        for (int n = 0; n < 12; ++n) Options::WriteString(SString::WithFormat<32>("RecentSearches%d", n), SString());
    }
    // As the page makes it: the controller, the file list, the pane's keys, the page.
    void MakeHeader()
    {
        m_header = BrowserHeader::NewTyped();
        Root().AddChild(m_header.get());
        m_header->SetRect(600, 40, 560, 30);
        m_header->SetSearchController(m_controller->GetSearchController());
        m_header->SetBrowserDelegate(m_controller.get());
        m_header->SetDelegate(static_cast<IEditorDelegate*>(m_torva));
        m_header->SetFileList(&List());
        // The log takes the place of the file list as the target of the keys, so Return, Up and
        // Down leave the browser where it is.
        m_header->SetInterfaceDelegate(&m_keys);
        m_header->SetPage(m_page.get());
    }
    void DropHeader()
    {
        // Does nothing without a header, so a test may drop it by hand and TearDown may still call
        // this.
        if (!m_header) return;
        if (m_header->GetParent()) m_header->GetParent()->RemoveChild(m_header.get());
        m_header.reset();
    }
    // Makes the pane on the first call and returns the same one afterwards. Call it before showing
    // a folder if the pane is to take that folder as its search folder.
    BrowserSearchPane& Pane()
    {
        if (!m_pane)
        {
            m_pane = BrowserSearchPane::NewTyped();
            Root().AddChild(m_pane.get());
            m_pane->SetRect(600, 200, 560, 120);
            m_pane->SetSearchController(m_controller->GetSearchController());
            m_pane->SetDelegate(m_controller.get());
        }
        return *m_pane;
    }
    void DropPane()
    {
        if (!m_pane) return;
        // The controller is told to forget the pane before the reference held here goes, or it
        // could still notify it.
        m_controller->UnRegisterChangeDelegate(m_pane.get());
        if (m_pane->GetParent()) m_pane->GetParent()->RemoveChild(m_pane.get());
        m_pane.reset();
    }
    VCtrl::CtrlSearchBox& Box() { return *m_header->GetSearchBox(); }

    // A term typed into the box and committed with Return, as a musician
    // does; an empty term is the clear button's (or an emptied field's).
    void Commit(const std::string& term)
    {
        // An empty term has two ways in. With text in the box the clear icon is clicked; with the
        // box already empty, the code below opens the edit and presses Return on nothing.
        if (term.empty() && !Box().StringValue().IsEmpty())
        {
            const VCtrl::TRect<int>& clear = Box().GetClearIconRect();
            const VCtrl::TPoint<int> at = Box().AbsoluteOffset();
            // The icon's rectangle is relative to the box, so the box's absolute offset is added;
            // half the width and height then put the click at the icon's centre.
            Drive().Click({at.x + clear.x + clear.width / 2, at.y + clear.y + clear.height / 2});
            return;
        }
        // Taken before the edit opens: taking the field editor resets its handlers.
        VCtrl::CtrlPopupEditBox* field = Root().GetFieldEditor();
        ASSERT_NE(field, nullptr);
        auto& text = *static_cast<VCtrl::Torva2_TextField*>(field->GetPlatformField());
        // Starting the edit has to show the platform field. The check after it stops the keys from
        // going to a field that never opened.
        Box().StartEdit();
        ASSERT_FALSE(text.IsHidden());
        VCtrl::TestSupport::FieldDriver keys(text);
        // Command-A selects what the box already held, so that the typed term replaces it and is
        // not added to it.
        keys.Tap(XK_a, CtrlEvent::kCommand, "a");
        keys.Type(term);
        keys.Tap(XK_Return, 0, "\r");
        // A hidden field shows that Return ended the edit and did not just reach the field.
        ASSERT_TRUE(text.IsHidden());
    }
    // Ticks until the header is idle again (the job ended and the tick acted).
    bool TickUntilIdle()
    {
        // The steady clock keeps the ten seconds true even if the system time is changed. A
        // timeout gives false, which the callers assert on.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            Drive().Pump();
            // Both must be idle when a pane exists: a search that one of them replaced must also
            // have been reported as ended to its owner.
            if (m_header->GetState() == BrowserHeader::kIdle && (!m_pane || m_pane->GetState() == BrowserSearchPane::kIdle))
                return true;
            // The scan runs on a worker, so the short sleep gives it time between ticks.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> out;
        for (const SString& term : m_header->GetSearchBox()->GetRecentSearchList())
            if (!term.IsEmpty()) out.push_back(term.StdString());
        return out;
    }
    std::string Current() const { return m_controller->GetCurrentPath().StdString(); }
    // The spinner counts as shown only when it is both visible and enabled.
    bool SpinnerShown() const { return m_header->GetSpinner()->IsVisible() && m_header->GetSpinner()->IsUserEnabled(); }
    VCtrl::CtrlOptionMenu& OpenToolMenu()
    {
        Drive().ClickOn(*m_header->GetToolButton());
        VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        EXPECT_TRUE(menu) << "the tool menu opened";
        // The local reference ends here, so the result is good only while the open menu is held
        // elsewhere. Use it before the menu closes.
        return *menu;
    }
    void ChooseTool(const std::string& title)
    {
        VCtrl::CtrlOptionMenu& menu = OpenToolMenu();
        // The item is looked up by its title, so a change in the menu's order does not affect the
        // callers.
        Choose(ItemNamed(menu, title));
    }
    void AddFavourites(const std::vector<std::string>& folders)
    {
        IBrowserDelegate::PathArray paths;
        // The path array holds objects, so each path is wrapped in a VString of its own.
        for (const std::string& folder : folders) paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(folder.c_str())));
        m_controller->AddItemsToBrowserObjectArrays(SString("Favourites"), paths);
    }
    void SelectRowsOf(const std::vector<std::string>& paths)
    {
        // Rows are toggled below, so one that was already selected would be switched off without
        // this.
        List().GetTableView()->ClearRowSelection();
        // Rows are matched by full path, which makes the list's sort order irrelevant. A path that
        // has no row is passed over silently.
        for (unsigned r = 0; r < List().GetNumberOfRows(); ++r)
            if (std::find(paths.begin(), paths.end(), List().GetItemAt(r)->GetEntry()->filename.StdString()) != paths.end())
                List().GetTableView()->ToggleRowSelection(r);
    }
    void PostEditorNotice(uint32_t type, const SValue& value0)
    {
        // All six indices are -1 and only the first value is filled. The Settle afterwards
        // delivers the notice, so its effect can be checked as soon as this returns.
        ASSERT_TRUE(m_port->PostMessageToEditor(type, {-1, -1, -1, -1, -1, -1}, {value0, SValue(), SValue()}));
        Settle();
    }
    int LockedPads(int engine) const
    {
        int locked = 0;
        for (unsigned p = 0; p < EngineState::kNumberOfPads; ++p)
            locked += m_torva->GetEngine(engine)->GetPad(p)->IsObjectLocked() ? 1 : 0;
        return locked;
    }
    // Locked patterns of the engine, of how many there are.
    std::pair<int, int> LockedPatterns(int engine) const
    {
        // A pattern slot may be empty, so the second number counts the patterns that exist and not
        // the slots. All are locked when the two numbers are equal.
        int locked = 0, all = 0;
        for (unsigned p = 0; p < EngineState::kNumberOfPatterns; ++p)
            if (const auto& pattern = m_torva->GetEngine(engine)->GetPattern(p))
            {
                ++all;
                locked += pattern->IsObjectLocked() ? 1 : 0;
            }
        return {locked, all};
    }

    // Optional, so that SetUp and TearDown decide when the folders come and go.
    std::optional<BrowserTestTree> m_tree;
    VObjectRef<Browser> m_page;
    VObjectRef<BrowserHeader> m_header;
    VObjectRef<BrowserSearchPane> m_pane;
    InterfaceLog m_keys;
};

// --- committing a term ----------------------------------------------------------------

TEST_F(BrowserHeaderBench, ACommittedTermFiltersOrSearchesByTheScopeSettings)
{
    const std::string kit = m_tree->Folder("Kit");
    const std::string fav = m_tree->Folder("Fav");
    for (const char* name : {"Kit/Hat 1.wav", "Kit/Kick.wav", "Kit/Deep/Hat 2.wav", "Fav/Hat 3.wav", "Fav/Deep/Hat 4.wav"})
        m_tree->Wav(name, 10);
    // The favourite lies outside "Kit", so a hit from it can come only from the favourites scope.
    AddFavourites({fav});
    struct Case
    {
        bool sub, favs;
        const char* term;
        // What shows afterwards: the folder filtered, or search results, or the parent.
        const char* path;
        std::vector<std::string> rows;
    };
    // "Kit" was made directly in the tree, so its parent is the tree's root.
    const std::string kitParent = m_tree->Root();
    // With only favourites on, "hat" finds the files directly in "Fav" and "Kit" but not those in
    // their "Deep" folders. With only sub folders on, it finds both hats in "Kit" and none in
    // "Fav". With both on, all four are found. With both off, the folder is merely filtered, which
    // hides "Deep" and "Kick.wav".
    const Case cases[] = {
        {false, false, "hat", "kit", {kit + "/Hat 1.wav"}},
        {false, false, "", "kit", {kit + "/Deep", kit + "/Hat 1.wav", kit + "/Kick.wav"}},
        {true, false, "hat", "search", {kit + "/Deep/Hat 2.wav", kit + "/Hat 1.wav"}},
        {false, true, "hat", "search", {fav + "/Hat 3.wav", kit + "/Hat 1.wav"}},
        {true, true, "hat", "search", {fav + "/Deep/Hat 4.wav", fav + "/Hat 3.wav", kit + "/Deep/Hat 2.wav", kit + "/Hat 1.wav"}},
        {true, false, "", "parent", {}},
        {false, true, "", "parent", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.sub ? "sub " : "") + (c.favs ? "favs " : "") + "'" + c.term + "'");
        // Clears the filter an earlier case may have left, so that each case starts from the whole
        // folder.
        m_controller->SetSearchFilter(SString());
        Show(kit);
        // The box holds a term when the case commits an empty one.
        if (!*c.term) Box().SetText(SString("old"));
        // Written after the header was made, so the header has to work by the settings in force at
        // the commit and not by those at its creation.
        Options::WriteBoolean(SString(kSub), c.sub);
        Options::WriteBoolean(SString(kFavs), c.favs);
        Commit(c.term);
        ASSERT_TRUE(TickUntilIdle());
        const std::string path = c.path;
        if (path == "kit")
        {
            EXPECT_EQ(Current(), kit);
            EXPECT_EQ(m_controller->GetSearchFilter().StdString(), c.term);
        }
        else if (path == "search")
        {
            EXPECT_EQ(Current(), Defines::kPathSearchPath);
            EXPECT_EQ(m_controller->GetSearchFilter().StdString(), "") << "a full search sets no filter";
        }
        else
        {
            EXPECT_EQ(Current(), kitParent) << "an empty term with a scope on goes to the parent";
            // The parent's rows are not part of this case, so the row check is skipped.
            continue;
        }
        std::vector<std::string> rows = RowPaths();
        // A search may deliver its hits in another order, so the rows are sorted. The expected
        // lists are written in sorted order, with "Fav" before "Kit".
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(BrowserHeaderBench, AFullSearchShowsItsSpinnerAndKeepsItsRootOverPseudoPaths)
{
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Snare.wav", 10);
    m_tree->Wav("Kit/Kick.wav", 10);
    m_tree->Folder("Other");
    // This file matches "snare" too but lies beside "Kit", so finding it would show that the
    // search had started from the wrong root.
    m_tree->Wav("Other/Snare far.wav", 10);
    Options::WriteBoolean(SString(kSub), true);
    Show(kit);
    EXPECT_FALSE(m_header->GetSpinner()->IsVisible()) << "hidden until a search runs";
    Commit("snare");
    // A search this small may end on its worker before the check; its end
    // is handed on only at a tick.
    const int state = m_header->GetState();
    EXPECT_TRUE(state == BrowserHeader::kSearching || state == BrowserHeader::kCompleted) << state;
    EXPECT_TRUE(SpinnerShown());
    // The animation may not have started yet at this point, so a pending one counts as well.
    EXPECT_TRUE(m_header->GetSpinner()->GetAnimation() || m_header->GetSpinner()->IsAnimationPending());
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_FALSE(m_header->GetSpinner()->IsVisible());
    EXPECT_FALSE(m_header->GetSpinner()->GetAnimation()) << "the animation stopped";
    EXPECT_EQ(m_header->GetSearchRoot().StdString(), kit);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{kit + "/Snare.wav"}));

    // Search results and a shortlist are no place: the root stays the kit folder.
    Commit("kick");
    ASSERT_TRUE(TickUntilIdle());
    // The browser was on the first search's results when this term was committed, yet the folder
    // searched is still "Kit".
    EXPECT_EQ(m_header->GetSearchRoot().StdString(), kit);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{kit + "/Kick.wav"}));
    const SString shortlist = m_controller->CreateNewShortlist();
    m_controller->DisplayShortlist(shortlist);
    // A shortlist's path begins with the common shortlist path; finding that at position 0 is a
    // test for the prefix.
    ASSERT_EQ(Current().rfind(Defines::kPathShortlistPath, 0), 0u);
    Commit("snare");
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(m_header->GetSearchRoot().StdString(), kit);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{kit + "/Snare.wav"}));

    // A spinner hidden while the search runs shows again on the next tick.
    m_tree->ManyFolders("Kit/Many", 300, false);
    Show(kit);
    Commit("snare");
    // Hides the spinner behind the header's back, then runs one tick by hand to see it put right.
    m_header->GetSpinner()->SetVisible(false);
    m_header->ATC_Tick();
    // The search may have ended by this tick even with 300 folders. The spinner is checked only
    // while the search is still running.
    if (m_header->GetState() == BrowserHeader::kSearching)
    {
        EXPECT_TRUE(SpinnerShown());
    }
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_FALSE(m_header->GetSpinner()->IsVisible());
}

TEST_F(BrowserHeaderBench, AnEmptyTermWhileSearchingAbortsAndTheListStays)
{
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Hat.wav", 10);
    // Many folders, so the scan is still going when the term is cleared.
    m_tree->ManyFolders("Kit/Many", 400, false);
    Options::WriteBoolean(SString(kSub), true);
    Show(kit);
    const std::vector<std::string> before = RowPaths();
    Commit("hat");
    // The rest means something only if the search is still running, so a scan that ended too soon
    // stops the test here.
    ASSERT_EQ(m_header->GetState(), BrowserHeader::kSearching);
    // With a term in the box, this is a click on the clear icon.
    Commit("");
    EXPECT_EQ(Current(), kit) << "an empty term while searching aborts and goes nowhere";
    // The abort still has to be reported back on a tick, so the header is not expected to be idle
    // at once.
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_FALSE(m_header->GetSpinner()->IsVisible());
    // Unless the scan had finished before the abort came, nothing is shown.
    if (Current() != Defines::kPathSearchPath)
    {
        EXPECT_EQ(RowPaths(), before);
    }
}

TEST_F(BrowserHeaderBench, TheHeaderAndThePaneEachLearnTheEndOfTheirOwnSearch)
{
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Hat.wav", 10);
    m_tree->Wav("Kit/Snare.wav", 10);
    m_tree->ManyFolders("Kit/Many", 300, false);
    Options::WriteBoolean(SString(kSub), true);
    // Made before the folder is shown, so that the pane learns it; the check on its search folder
    // below depends on this.
    Pane();
    Show(kit);
    ASSERT_EQ(Pane().GetSearchFolder().StdString(), kit);
    // Which worker finishes first can differ from run to run, so both orders are tried three
    // times.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        Show(kit);
        // The header's search, replaced at once by the pane's.
        Commit("hat");
        BrowserSearchPaneOptionItem& row = *Pane().GetRow(0);
        // The term stays in the pane's row, which is why the second half can start the pane's
        // search without setting it again.
        row.GetTermBox()->SetText(SString("snare"));
        Pane().StartSearch();
        ASSERT_TRUE(TickUntilIdle()) << "neither is left spinning";
        EXPECT_FALSE(m_header->GetSpinner()->IsVisible());
        // Only the later search may fill the list. A hit for "hat" here would come from the one
        // that was replaced.
        EXPECT_EQ(RowPaths(), (std::vector<std::string>{kit + "/Snare.wav"})) << "the pane's matches";
        // And the other way round.
        Show(kit);
        Pane().StartSearch();
        Commit("hat");
        ASSERT_TRUE(TickUntilIdle());
        EXPECT_EQ(RowPaths(), (std::vector<std::string>{kit + "/Hat.wav"})) << "the header's matches";
    }
}

TEST_F(BrowserHeaderBench, SearchFilterChangesReachTheBox)
{
    const std::string kit = m_tree->Folder("Kit");
    Show(kit);
    // Set on the controller and not typed, so the box can learn of it only through the controller.
    m_controller->SetSearchFilter(SString("kick"));
    EXPECT_EQ(Box().StringValue().StdString(), "kick");
    m_controller->NavigateToParentOfPath();
    EXPECT_EQ(Box().StringValue().StdString(), "") << "leaving the filter empties the box";
}

// --- recent terms -----------------------------------------------------------------------

TEST_F(BrowserHeaderBench, RecentTermsComeBackNewestFirstAfterARestart)
{
    Show(m_tree->Folder("Kit"));
    // Both scopes are off, so each term is a plain filter and the loop does not wait for a search
    // between commits.
    for (const char* term : {"kick", "snare", "hat", "clap", "tom", "ride", "crash", "shaker", "rim", "cowbell"})
        Commit(term);
    const std::vector<std::string> ten = {"cowbell", "rim", "shaker", "crash", "ride", "tom", "clap", "hat", "snare", "kick"};
    EXPECT_EQ(Recent(), ten);
    DropHeader();
    // Key 0 holds the newest term and key 9 the oldest, the same order as the list in the box.
    EXPECT_EQ(Options::ReadString(SString("RecentSearches0"), SString()).StdString(), "cowbell");
    EXPECT_EQ(Options::ReadString(SString("RecentSearches9"), SString()).StdString(), "kick");
    MakeHeader();
    EXPECT_EQ(Recent(), ten) << "in the order they were typed, newest first";

    // An eleventh drops the oldest; a repeated term moves to the front.
    Commit("conga");
    // After "conga" the list has lost "kick" and "hat" stands ninth. Committing "hat" again moves
    // it to the front without a second entry, so there are still ten terms and "snare" stays last.
    Commit("hat");
    const std::vector<std::string> now = {"hat", "conga", "cowbell", "rim", "shaker", "crash", "ride", "tom", "clap", "snare"};
    EXPECT_EQ(Recent(), now);
    // A second restart shows that the moved term is stored in its new place too.
    DropHeader();
    MakeHeader();
    EXPECT_EQ(Recent(), now);
}

// --- the search box menu ----------------------------------------------------------------

TEST_F(BrowserHeaderBench, TheSearchBoxMenuTogglesTheScopesAndAsksForTheAdvancedPane)
{
    Show(m_tree->Folder("Kit"));
    int toggles = 0;
    // The listener refers to a local counter, so it has to be removed before the test returns.
    m_header->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { ++toggles; });
    // The magnifier's press opens it (the box's own behaviour).
    const auto openBoxMenu = [&]() -> VCtrl::CtrlOptionMenu& {
        const VCtrl::TRect<int>& icon = Box().GetSearchIconRect();
        // The press goes straight to the box, so the point is relative to the box and needs no
        // absolute offset.
        Box().OnMouseLButtonDown({icon.x + icon.width / 2, icon.y + icon.height / 2}, 0);
        VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        if (!menu)
        {
            ADD_FAILURE() << "the search box menu did not open";
            // The failure is already recorded. Opening the menu directly lets the remaining checks
            // run.
            Box().DisplaySearchMenu();
            menu = OpenMenu();
        }
        return *menu;
    };
    const auto checks = [](const VCtrl::CtrlOptionMenu& menu) {
        std::vector<bool> out;
        for (const MenuRow& row : Rows(menu)) out.push_back(row.checked);
        return out;
    };
    VCtrl::CtrlOptionMenu& first = openBoxMenu();
    EXPECT_EQ(Titles(first), (std::vector<std::string>{"Search within sub folders", "Search within favourites",
                                                       "Advanced search...", "", "Recent items..."}));
    EXPECT_EQ(checks(first), (std::vector<bool>{false, false, false, false, false}));
    Choose(ItemNamed(openBoxMenu(), "Search within sub folders"));
    // The default given is the opposite of the expected value, so a key that was never written
    // fails the check. The later reads do the same.
    EXPECT_TRUE(Options::ReadBoolean(SString(kSub), false));
    Choose(ItemNamed(openBoxMenu(), "Search within favourites"));
    EXPECT_TRUE(Options::ReadBoolean(SString(kFavs), false));
    m_page->GetSearchPane()->SetRect(0, 0, 360, Browser::kSearchPaneHeight); // open, as the slide leaves it
    // Both scopes have been switched on and the pane has its open height, so the first three items
    // are ticked.
    EXPECT_EQ(checks(openBoxMenu()), (std::vector<bool>{true, true, true, false, false}));
    Choose(ItemNamed(openBoxMenu(), "Advanced search..."));
    EXPECT_EQ(toggles, 1) << "the page toggles the pane on the header's value change";
    Choose(ItemNamed(openBoxMenu(), "Search within sub folders"));
    EXPECT_FALSE(Options::ReadBoolean(SString(kSub), true));

    // The custom events 1000 to 1002 do the same.
    for (int id : {BrowserHeader::kToggleSubFoldersId, BrowserHeader::kToggleFavouritesId, BrowserHeader::kToggleSearchPaneId})
        m_header->HandleControlEvent(CtrlEvent(m_header->GetToolButton(), SValue(id), SValue()));
    // Sub folders had just been switched off, so its event turns it on again; favourites was on
    // and goes off; and the pane's event raises the count from 1 to 2.
    EXPECT_TRUE(Options::ReadBoolean(SString(kSub), false));
    EXPECT_FALSE(Options::ReadBoolean(SString(kFavs), true));
    EXPECT_EQ(toggles, 2);
    m_header->HandleControlEvent(CtrlEvent(nullptr, SValue(BrowserHeader::kToggleSubFoldersId), SValue()));
    EXPECT_TRUE(Options::ReadBoolean(SString(kSub), false)) << "no sender, no toggle";

    // "Find" and "Filter" from the remote messages, but not during learn.
    PostEditorNotice(MT::e_updateBrowserStartFind, SValue(1));
    EXPECT_EQ(toggles, 3);
    // The same message is sent in learn mode and must leave the count at 3.
    Root().SetMIDILearnState(true);
    PostEditorNotice(MT::e_updateBrowserStartFind, SValue(1));
    EXPECT_EQ(toggles, 3);
    Root().SetMIDILearnState(false);
    m_header->RemoveListener(CtrlEvent::eValueChanged);
}

// --- the tool menu ----------------------------------------------------------------------

TEST_F(BrowserHeaderBench, NewShortlistsHoldTheSelectionAndRaiseTheirNames)
{
    const std::string kit = m_tree->Folder("Kit");
    const std::string a = m_tree->Wav("Kit/A.wav", 10), b = m_tree->Wav("Kit/B.wav", 10);
    m_tree->Wav("Kit/C.wav", 10);
    Show(kit);
    // Shortlists may exist from before, so the count at the end is compared with this one and not
    // with a fixed number.
    IBrowserDelegate::BrowserObjectArray existing;
    m_controller->GetShorlistBrowserObjects(existing);
    std::vector<std::string> raised;
    // The event's user value carries the new shortlist's name, which is how the test learns what
    // was created.
    m_header->SetListener(CtrlEvent::eCustom,
                          [&](const CtrlEvent& e) { raised.push_back(e.GetUserValue().ValueAsString().StdString()); });
    VCtrl::CtrlOptionMenu& menu = OpenToolMenu();
    EXPECT_EQ(Titles(menu), (std::vector<std::string>{"New shortlist", "New shortlist from selection", "", "Preview output", "",
                                                      "(Un)Lock all pads", "(Un)Lock all patterns", "",
                                                      "Pads track browser location"}));
    Choose(ItemNamed(menu, "New shortlist"));
    // Selected only after the plain "New shortlist" was chosen, so that the first shortlist has to
    // be empty and the second has to hold A and B but not C.
    SelectRowsOf({a, b});
    ChooseTool("New shortlist from selection");
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].rfind("Shortlist", 0), 0u);
    EXPECT_EQ(raised[1].rfind("Shortlist", 0), 0u);
    // Two shortlists made in a row must not share a name, or the second could not be told from the
    // first.
    EXPECT_NE(raised[0], raised[1]);
    const auto contents = [&](const std::string& name) {
        std::vector<std::string> out;
        VObjectRef<IBrowserDelegate::FileInfoArray> items = m_controller->GetShortlistContents(SString(name.c_str()));
        // A missing array counts as no contents, since the loop then ends before its first step.
        for (size_t i = 0; items && i < items->Count(); ++i) out.push_back(items->ObjectPtrAtIndex(i)->filename.StdString());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_TRUE(contents(raised[0]).empty());
    EXPECT_EQ(contents(raised[1]), (std::vector<std::string>{a, b}));
    IBrowserDelegate::BrowserObjectArray shortlists;
    m_controller->GetShorlistBrowserObjects(shortlists);
    EXPECT_EQ(shortlists.Count(), existing.Count() + 2);
    m_header->RemoveListener(CtrlEvent::eCustom);
}

TEST_F(BrowserHeaderBench, ThePreviewOutputItemsFollowTheInstrumentAndAChoiceChangesIt)
{
    VCtrl::CtrlOptionMenu* outputs = SubmenuNamed(OpenToolMenu(), "Preview output");
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->Count(), 32u);
    std::vector<std::string> expected = {"Master"};
    // "Master" and 31 sub outputs make the 32 items checked above.
    for (int n = 1; n <= 31; ++n) expected.push_back("Sub output " + std::to_string(n));
    EXPECT_EQ(Titles(*outputs), expected);
    const auto ticked = [&](VCtrl::CtrlOptionMenu& menu) {
        std::vector<int> out;
        const std::vector<MenuRow> rows = Rows(menu);
        // Locations count from 1 while rows count from 0: row 0, "Master", is location 1, and "Sub
        // output 4" in row 4 is location 5.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].checked) out.push_back(static_cast<int>(i) + 1);
        return out;
    };
    const int location = m_torva->GetPreviewOutputLocation();
    // A location outside 1 to 32 has no item, so nothing may be ticked then.
    EXPECT_EQ(ticked(*outputs), location >= 1 && location <= 32 ? std::vector<int>{location} : std::vector<int>{});
    // One from the middle, then the last and the first. Ending on 1 also shows the choice moving
    // back down.
    for (int code : {5, 32, 1})
    {
        SCOPED_TRACE(code);
        Choose(outputs->GetItem(static_cast<size_t>(code - 1)));
        Settle();
        EXPECT_EQ(m_torva->GetPreviewOutputLocation(), code);
        const std::vector<PostedMessage> posted = m_recorder.Of(MT::e_setPreviewOutputLocation);
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.back().values[0].ValueAsInt(), code);
        // The menu is opened again to read its new ticks, and the pointer is renewed because the
        // old submenu belonged to the menu before it.
        outputs = SubmenuNamed(OpenToolMenu(), "Preview output");
        ASSERT_NE(outputs, nullptr);
        EXPECT_EQ(ticked(*outputs), (std::vector<int>{code}));
    }
    // The last round leaves its menu open, so it is closed here.
    if (auto menu = OpenMenu()) menu->Disappear();
}

TEST_F(BrowserHeaderBench, LockAllLocksThenUnlocksTheCurrentEnginesPadsAndPatterns)
{
    // Engine 2 is chosen so that "current" cannot be confused with the first engine.
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectEngine, {2}, {}));
    Settle();
    ASSERT_EQ(m_torva->GetCurrentEngineIndex(), 2);
    ASSERT_EQ(LockedPads(2), 0);
    const int patterns = LockedPatterns(2).second;
    ASSERT_GT(patterns, 0);
    // The counts at the end are exact, so notices and messages from the preparation are thrown
    // away first.
    m_notices.notices.Clear();
    m_recorder.seen.clear();
    ChooseTool("(Un)Lock all pads");
    Settle();
    EXPECT_EQ(LockedPads(2), EngineState::kNumberOfPads);
    EXPECT_EQ(LockedPads(0), 0) << "only the current engine";
    ChooseTool("(Un)Lock all patterns");
    Settle();
    EXPECT_EQ(LockedPatterns(2), std::make_pair(patterns, patterns));
    const std::vector<PostedMessage> posted = m_recorder.Of(MT::e_lockAllPads);
    // A single message locks every pad; its first index names the engine.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].indices[0], 2);
    // The same items are chosen again. With everything locked, they now unlock.
    ChooseTool("(Un)Lock all pads");
    ChooseTool("(Un)Lock all patterns");
    Settle();
    EXPECT_EQ(LockedPads(2), 0);
    EXPECT_EQ(LockedPatterns(2).first, 0);
    // One notice for each pad when locking and one more when unlocking.
    EXPECT_EQ(m_notices.notices.CountOf(MT::e_updatePad), 2 * EngineState::kNumberOfPads);
}

TEST_F(BrowserHeaderBench, PadsTrackingTogglesTheSettingAndTellsTheEditor)
{
    for (bool expected : {true, false})
    {
        SCOPED_TRACE(expected);
        const int before = m_notices.notices.CountOf(MT::e_registryOptionsChanged);
        VCtrl::CtrlOptionMenu& menu = OpenToolMenu();
        // The tick shows the setting before the choice: in the first round the setting is off and
        // is about to become true, so the row has to be unticked.
        EXPECT_EQ(Rows(menu).back(), (MenuRow{"Pads track browser location", true, !expected, false, false}));
        Choose(ItemNamed(menu, "Pads track browser location"));
        EXPECT_EQ(Options::ReadBoolean(SString(kPadsTrack), !expected), expected);
        Settle();
        // Exactly one notice per choice. The count before is taken in each round, because the
        // notices are not cleared between rounds.
        EXPECT_EQ(m_notices.notices.CountOf(MT::e_registryOptionsChanged), before + 1) << "every panel reads its settings";
    }
}

// --- keys and learning --------------------------------------------------------------------

TEST_F(BrowserHeaderBench, ReturnAndTheArrowsMoveInTheListAndTheHistory)
{
    // "Two" lies in "B", which is never shown itself, so arriving at "B" can only mean a move to
    // the parent and not a step in the history.
    const std::string one = m_tree->Folder("A"), parent = m_tree->Folder("B"), two = m_tree->Folder("B/Two"),
                      three = m_tree->Folder("C");
    struct Case
    {
        int key, modifiers;
        const char* call; // the file list's move, if any
        std::string path; // where the browser is afterwards
    };
    // Shown in the order one, two, three, then back once: at two, with three ahead.
    const Case cases[] = {
        {BrowserHeader::kKeyReturn, 0, "enter", two},
        {BrowserHeader::kKeyUp, 0, "previous", two},
        {BrowserHeader::kKeyDown, 0, "next", two},
        {BrowserHeader::kKeyLeft, 0, "", three},                // forward
        {BrowserHeader::kKeyRight, 0, "", one},                 // back
        {BrowserHeader::kKeyLeft, CtrlEvent::kShift, "", parent}, // the parent
        {BrowserHeader::kKeyRight, CtrlEvent::kShift, "", one},   // back all the same
        {BrowserHeader::kKeyDown, CtrlEvent::kShift, "next", two},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.key) + (c.modifiers ? " shift" : ""));
        // The history is rebuilt for each case, because the case before may have moved in it.
        Show(one);
        Show(two);
        Show(three);
        m_controller->MoveToPreviousLocation();
        ASSERT_EQ(Current(), two);
        m_keys.calls.clear();
        EXPECT_TRUE(m_header->OnKeyDown(c.key, c.modifiers));
        // An empty name in the table means that the file list must not be called at all.
        EXPECT_EQ(m_keys.calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        EXPECT_EQ(Current(), c.path);
    }
    // A key the header has no use for is left to others, and so is the release of a key it does
    // use.
    EXPECT_FALSE(m_header->OnKeyDown('a', 0));
    EXPECT_FALSE(m_header->OnKeyUp(BrowserHeader::kKeyDown, 0));
    m_header->SetInterfaceDelegate(nullptr);
    EXPECT_FALSE(m_header->OnKeyDown(BrowserHeader::kKeyReturn, 0)) << "no target, not handled";
    // The history keys go to the controller, so they still work without a target for the list's
    // moves.
    EXPECT_TRUE(m_header->OnKeyDown(BrowserHeader::kKeyRight, 0));
}

TEST_F(BrowserHeaderBench, LearnHidesTheBoxShowsTheLockButtonsAndTheirBindingsLockTheLearnedEngine)
{
    VCtrl::CtrlButton& pads = *m_header->GetLockPadsButton();
    VCtrl::CtrlButton& patterns = *m_header->GetLockPatternsButton();
    EXPECT_FALSE(pads.IsVisible());
    EXPECT_FALSE(patterns.IsUserEnabled());
    EXPECT_TRUE(Box().IsVisible());
    // Engine 1 is current while learning, so that the learned message can be told from one that
    // merely takes the first engine.
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectEngine, {1}, {}));
    Settle();
    BindingMap* map = m_torva->GetBindingMap();
    // Existing bindings go first, so that the one found for each controller below must be the one
    // learned here.
    map->RemoveAllBindings();
    struct Row
    {
        VCtrl::CtrlButton* control;
        const char* name;
        uint32_t type;
        unsigned controller;
    };
    const Row rows[] = {{&pads, "Lock all pads", MT::e_lockAllPads, 60}, {&patterns, "Lock all patterns", MT::e_lockAllPatterns, 61}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        PostEditorNotice(MT::e_updateMIDILearnStateChanged, SValue(true));
        ASSERT_TRUE(Root().GetMIDILearnState());
        EXPECT_FALSE(Box().IsVisible());
        EXPECT_FALSE(Box().IsUserEnabled());
        EXPECT_TRUE(row.control->IsVisible());
        EXPECT_TRUE(row.control->IsUserEnabled());
        ASSERT_TRUE(Root().IsLearnable(row.control));
        // In learn mode the click picks the button as the learn target, which the next check
        // confirms.
        Drive().ClickOn(*row.control);
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // 0xB0 is a control change on the first MIDI channel, followed by the controller number
        // and its value. Any such message completes the pending binding, here controller 60 for
        // pads and 61 for patterns.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(row.controller), 1);
        m_host.SendEvents();
        Settle();
        PostEditorNotice(MT::e_updateMIDILearnStateChanged, SValue(false));
        EXPECT_TRUE(Box().IsVisible());
        EXPECT_FALSE(row.control->IsVisible());
        // Channel 0 here is the channel of the message sent above.
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(row.controller));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Browser");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kTrigger);
        EXPECT_FALSE(b.IsEditorOnly());
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        ASSERT_NE(b.GetMessagePrototype(), nullptr);
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageType(), row.type);
        // The engine is stored in the binding's message, so choosing another engine later does not
        // redirect it.
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageIndex(0), 1) << "the engine current while learning";
    }
    {
        VObjectRef<Binding> other;
        // The tool button has no learned action of its own, yet the call still fills the empty
        // reference with a binding.
        m_header->GetBindingForControl(m_header->GetToolButton(), other);
        EXPECT_STREQ(other->GetPath().CString(), "Browser");
        EXPECT_EQ(other->GetBindingType(), Binding::kContinuous);
        EXPECT_STREQ(other->GetName().CString(), "Unbound") << "only the common settings";
    }

    // Another engine is current now; the learned controllers still lock engine 1.
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectEngine, {0}, {}));
    Settle();
    for (unsigned controller : {60u, 61u})
    {
        m_host.ClearEvents();
        // 127 and then 0 imitate a button pressed and released. The lock is a toggle, so the pair
        // has to act once: if the release fired as well, the pads would end up unlocked.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 127);
        m_host.SendEvents();
        Settle();
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 0);
        m_host.SendEvents();
        Settle();
    }
    EXPECT_EQ(LockedPads(1), EngineState::kNumberOfPads);
    // Engine 0 is the current one by now, so a lock here would mean the binding had followed the
    // selection.
    EXPECT_EQ(LockedPads(0), 0);
    const auto [locked, all] = LockedPatterns(1);
    EXPECT_EQ(locked, all);
}

// --- pictures ---------------------------------------------------------------------------

// A part of the root drawn at a scale: the whole root, then the part cut out.
VObjectRef<VCtrl::VImage> DrawRegion(VCtrl::Ctrl& root, const VCtrl::TRect<int>& region, float scale)
{
    VCtrl::OffscreenGraphicsContext whole;
    const int w = root.Width(), h = root.Height();
    // An empty reference reports a failed drawing, and the golden test asserts on it.
    if (!whole.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *whole.GetGraphicsContext();
    // Both update rectangles cover the whole root, so that no control is left out as outside the
    // area to redraw.
    g.SetAbsoluteUpdateRect({0, 0, w, h});
    g.SetLocalUpdateRect({0, 0, w, h});
    root.Draw(g);
    if (!whole.StopDrawing() || !whole.GetImage()) return {};
    VCtrl::OffscreenGraphicsContext part;
    if (!part.StartDrawing(static_cast<unsigned>(region.width), static_cast<unsigned>(region.height), scale, 0, 0))
        return {};
    // The image is measured in pixels and the region in units, so the source rectangle is scaled:
    // at 2.0 a region at 32 and 576 wide is read from pixel 64, 1152 pixels wide.
    const auto px = [scale](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * scale)); };
    part.GetGraphicsContext()->DrawImage(*whole.GetImage(), {0, 0}, {region.width, region.height},
                                         {px(region.x), px(region.y)}, {px(region.width), px(region.height)});
    return part.StopDrawing() ? part.GetImage() : VObjectRef<VCtrl::VImage>();
}

TEST_F(BrowserHeaderBench, BrowserHeaderGolden)
{
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Hat closed.wav", 10);
    Show(kit);
    // Gives the box menu some recent terms to show.
    for (const char* term : {"kick", "snare"}) Commit(term);
    // With the scopes off, the last commit left "snare" as a filter; it is removed so that the
    // full folder is shown.
    m_controller->SetSearchFilter(SString());
    // Turned on only now, so that "hat" below starts a full search and the spinner appears.
    Options::WriteBoolean(SString(kSub), true);
    // A plain backdrop under the header and its menus, and the header at the
    // top left, so the menus open to the right and down as in the page.
    auto backdrop = VCtrl::CtrlPanel::NewTyped();
    backdrop->SetStyleAttribute(VCtrl::CtrlStyle::colFill, Styles::GetNamedColour(SString("PanelDarkest")));
    backdrop->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    backdrop->SetStyleAttribute(VCtrl::CtrlStyle::optDrawShadow, false);
    Root().AddChild(backdrop.get());
    backdrop->SetRect(0, 0, 1100, Root().Height());
    // Taken out and added again so that it comes after the backdrop among the root's children and
    // is drawn over it.
    Root().RemoveChild(m_header.get());
    Root().AddChild(m_header.get());
    m_header->SetRect(40, 40, 560, 30);
    // Both regions begin 8 units above and to the left of the header at (40, 40); 576 is the
    // header's 560 with those 8 units on either side.
    const VCtrl::TRect<int> boxRegion(32, 32, 576, 200);
    const VCtrl::TRect<int> toolRegion(32, 32, 900, 780);
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // A term in the box with its menu open, the search running (the
        // spinner frozen: no tick moves it before the picture) ...
        Commit("hat");
        // Nothing has ticked since the commit, so the end of the search cannot have hidden the
        // spinner yet.
        ASSERT_TRUE(SpinnerShown());
        Box().DisplaySearchMenu();
        ASSERT_TRUE(OpenMenu());
        const VObjectRef<VCtrl::VImage> boxMenu = DrawRegion(Root(), boxRegion, scale);
        OpenMenu()->Disappear();
        // The search must be over before the second picture, or its spinner might or might not
        // appear there.
        ASSERT_TRUE(TickUntilIdle());
        // ... and the tool menu open on "Preview output".
        VCtrl::CtrlOptionMenu& menu = OpenToolMenu();
        // Making the item the target opens its submenu without a mouse and without waiting, as the
        // next check confirms.
        menu.SetTargetItem(ItemNamed(menu, "Preview output"));
        ASSERT_NE(menu.GetOpenSubMenu(), nullptr);
        const VObjectRef<VCtrl::VImage> toolMenu = DrawRegion(Root(), toolRegion, scale);
        menu.Disappear();
        ASSERT_TRUE(boxMenu && toolMenu);
        // Side by side, on the backdrop's colour.
        const int w = boxRegion.width + toolRegion.width, h = toolRegion.height;
        VCtrl::OffscreenGraphicsContext both;
        ASSERT_TRUE(both.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *both.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // The joined picture is 1476 by 780 units, but the box's part is only 200 high, so the
        // fill colours the 580 left below it.
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDarkest")));
        const auto px = [scale](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * scale)); };
        g.DrawImage(*boxMenu, {0, 0}, {boxRegion.width, boxRegion.height}, {0, 0},
                    {px(boxRegion.width), px(boxRegion.height)});
        g.DrawImage(*toolMenu, {boxRegion.width, 0}, {toolRegion.width, toolRegion.height}, {0, 0},
                    {px(toolRegion.width), px(toolRegion.height)});
        ASSERT_TRUE(both.StopDrawing());
        // Each scale has a reference picture of its own, the doubled one marked with @2x.
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*both.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "browser-header.png" : "browser-header@2x.png"));
    }
    // The backdrop was added by this test alone, so the bench's TearDown does not remove it.
    Root().RemoveChild(backdrop.get());
}

} // namespace
} // namespace TorvaTest
