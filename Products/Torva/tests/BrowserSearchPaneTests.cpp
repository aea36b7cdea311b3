// The advanced search pane on the real controller and its "SearchServer":
// the criterion rows, the validation alert, searches over real folders whose
// matches become the file list's rows on the tick after they end, abort, the
// refused search, the places by the settings, saving and running a saved
// search again.

#include "BrowserPageBench.h"
#include "BrowserSearchController.h"
#include "BrowserSearchObject.h"
#include "BrowserSearchPane.h"
#include "BrowserSearchPaneOptionItem.h"
#include "CtrlEvent.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "Styles.h"
#include "Options.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Kind = VCtrl::ScriptedDialogs::Kind;

// Each entry pairs a skin with the control names and classes it has to hold. The names are looked
// up at run time, so a control renamed in a skin shows up here rather than as a missing control in
// the pane.
TEST_F(InstrumentTest, TheSearchSkinsHoldTheControlsTheirPanelsConnect)
{
    const SkinLint::Entry entries[] = {
        {"Products/Torva/Resources/Browser/SearchPane.skin",
         {{"DoSearchButton", "CtrlButton"},
          {"MatchAllButton", "CtrlButton"},
          {"ProgressBar", "CtrlProgressBar"},
          {"Option1", "BrowserSearchPaneOptionItem"},
          {"Option2", "BrowserSearchPaneOptionItem"},
          {"Option3", "BrowserSearchPaneOptionItem"}}},
        {"Products/Torva/Resources/Browser/SearchOptionItem.skin",
         {{"SearchType", "CtrlPopupButton"}, {"SubSearchType", "CtrlPopupButton"}, {"SearchTermBox", "CtrlTextBox"}}},
    };
    // ADD_FAILURE does not end the test, so one run lists the problems of both skins together.
    for (const SkinLint::Entry& entry : entries)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// Reads the titles by index, so that a single comparison covers the whole menu, its order and its
// length.
std::vector<std::string> ItemTitles(const VCtrl::CtrlPopupButton& menu)
{
    std::vector<std::string> titles;
    for (size_t i = 0; i < menu.GetItemCount(); ++i) titles.push_back(menu.GetItemTitle(i).StdString());
    return titles;
}

// Sets a real pane beside the controller of BrowserPageBench and joins the two: the pane searches
// through the controller's search controller and has the controller itself as its delegate. Tests
// act on the rows and the button, then tick with TickUntilIdle, because a finished search reaches
// the file list only on a tick.
class BrowserSearchPaneBench : public BrowserPageBench
{
protected:
    void SetUp() override
    {
        BrowserPageBench::SetUp();
        // Both settings decide which places are searched, so they are written off here and again
        // in TearDown. A value left on by one test would otherwise widen the searches of the next.
        Options::WriteBoolean(SString("SearchSubFolders"), false);
        Options::WriteBoolean(SString("SearchFavourites"), false);
        m_tree.emplace("searchpane");
        m_pane = BrowserSearchPane::NewTyped();
        Root().AddChild(m_pane.get());
        m_pane->SetRect(600, 80, 560, 120);
        m_pane->SetSearchController(m_controller->GetSearchController());
        m_pane->SetDelegate(m_controller.get());
    }
    // The order matters: the pane is unregistered, detached and released while the controller
    // still exists, then the base class cleans up, and the tree of files goes last, when no search
    // can be reading it.
    void TearDown() override
    {
        if (m_pane)
        {
            // The pane waits for its own search to end as it goes.
            m_controller->UnRegisterChangeDelegate(m_pane.get());
            if (m_pane->GetParent()) m_pane->GetParent()->RemoveChild(m_pane.get());
        }
        m_pane.reset();
        Options::WriteBoolean(SString("SearchSubFolders"), false);
        Options::WriteBoolean(SString("SearchFavourites"), false);
        BrowserPageBench::TearDown();
        m_tree.reset();
    }
    // Rows count from 0, and the result is dereferenced unchecked, so the index must name an
    // existing row. The tests use 0 to 2.
    BrowserSearchPaneOptionItem& Row(int i) { return *m_pane->GetRow(i); }
    // As a user picks: the menu's value, then its event.
    static void Pick(VCtrl::CtrlPopupButton& menu, const std::string& title)
    {
        menu.SetSelectionToItemWithTitle(SString(title.c_str()));
        // The event is sent by hand so that the listeners react to the new value, as when a row
        // refills its operator menu after its type changed.
        menu.NotifyListeners(CtrlEvent::eValueChanged);
    }
    static void Type(VCtrl::CtrlTextBox& box, const std::string& text)
    {
        box.SetText(SString(text.c_str()));
        box.NotifyListeners(CtrlEvent::eValueChanged);
    }
    // The order is fixed: picking a type replaces the operators, so an operator can be picked only
    // after its type. "Greater than (Mb)", for instance, exists only once "File size" is chosen.
    // The term comes last, so that it is checked against the right type.
    void Fill(int row, const std::string& type, const std::string& op, const std::string& term)
    {
        Pick(*Row(row).GetTypeMenu(), type);
        Pick(*Row(row).GetOperatorMenu(), op);
        Type(*Row(row).GetTermBox(), term);
    }
    // Ticks until the pane is idle again (the job ended and the tick acted).
    bool TickUntilIdle()
    {
        // The ten seconds only cap a search that hangs; a normal one leaves the loop as soon as
        // the pane is idle.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            // The search ends on another thread, but the pane acts on that end during a tick.
            // Without the pump the state would stay short of idle however long the loop waited.
            Drive().Pump();
            if (m_pane->GetState() == BrowserSearchPane::kIdle) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Turns the pane's places into plain strings, so that folder and recursion are compared at
    // once: a recursive /x/Kit becomes "/x/Kit +sub".
    std::vector<std::string> Places()
    {
        VFoundation::VObjectArrayTmpl<BrowserSearchLocations> places;
        m_pane->GetSearchLocations(places);
        std::vector<std::string> out;
        for (size_t i = 0; i < places.Count(); ++i)
            out.push_back(places.ObjectPtrAtIndex(i)->Location.StdString() +
                          (places.ObjectPtrAtIndex(i)->Recursive ? " +sub" : ""));
        return out;
    }

    // Optional, because the tree is created in SetUp and has to go at a chosen point of TearDown,
    // after the base class.
    std::optional<BrowserTestTree> m_tree;
    VObjectRef<BrowserSearchPane> m_pane;
};

// Reads criteria out of a row. All cases use the same row one after the other, so each pick must
// also replace what the case before it left behind.
TEST_F(BrowserSearchPaneBench, EachTypeGivesItsOperatorsTermBoxAndCriterion)
{
    struct Case
    {
        const char* type;
        std::vector<std::string> operators;
        bool termBox;
        const char* term;
        // What GetAsSearchOptions should return: whether the row counts as a criterion at all.
        bool usable;
        const char* stored; // the criterion's term
    };
    const std::vector<std::string> names = {"Contains",         "Starts with",         "Ends with", "Is",
                                            "Does not contain", "Does not start with", "Does not end with", "Is not"};
    // Three blanks are as useless as no term, yet the criterion still carries them unchanged.
    // "File type" is the reverse: its term box is disabled, the text "ignored" is dropped, and the
    // row is usable with an empty term.
    const Case cases[] = {
        {"File name", names, true, "hat", true, "hat"},
        {"File name", names, true, "   ", false, "   "},
        {"File name", names, true, "", false, ""},
        {"Audio length", {"Greater than (sec)", "Less than (sec)", "Is (sec)"}, true, "2.5", true, "2.5"},
        {"File size", {"Greater than (Mb)", "Less than (Mb)", "Is (Mb)"}, true, "5", true, "5"},
        {"File type", {"Audio", "MIDI / Patterns", "Torva Files", "Folder"}, false, "ignored", true, ""},
    };
    EXPECT_EQ(ItemTitles(*Row(0).GetTypeMenu()), (std::vector<std::string>{"File name", "Audio length", "File size", "File type"}));
    EXPECT_EQ(Row(0).GetTypeMenu()->GetTitleOfSelectedItem().StdString(), "File name");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " '" + c.term + "'");
        Pick(*Row(1).GetTypeMenu(), c.type);
        EXPECT_EQ(ItemTitles(*Row(1).GetOperatorMenu()), c.operators);
        EXPECT_EQ(Row(1).GetOperatorMenu()->GetTitleOfSelectedItem().StdString(), c.operators[0]);
        EXPECT_EQ(Row(1).GetTermBox()->IsUserEnabled(), c.termBox);
        // Set without the value event that Type sends, so the row has to take the text from the
        // box when it is asked for its criterion.
        Row(1).GetTermBox()->SetText(SString(c.term));
        BrowserSearchOptions criterion;
        // The criterion is filled in even when the answer is false, which is why the three checks
        // below also hold for the blank terms.
        EXPECT_EQ(Row(1).GetAsSearchOptions(criterion), c.usable);
        EXPECT_EQ(BrowserSearchOptions::SearchTypeAsString(criterion.SearchType).StdString(), c.type);
        EXPECT_EQ(criterion.SubOption.StdString(), c.operators[0]);
        EXPECT_EQ(criterion.SearchFor.StdString(), c.stored);
    }
}

// Follows two entries: "0" is replaced by "1.0" and raises one alert, then "3" is kept and raises
// none.
TEST_F(BrowserSearchPaneBench, AZeroSizeIsReplacedByTheSuggestionWithTheAlert)
{
    // Has to exist before anything can raise an alert, since the checks read the calls it
    // recorded.
    VCtrl::ScriptedDialogs dialogs;
    Pick(*Row(0).GetTypeMenu(), "File size");
    Type(*Row(0).GetTermBox(), "0");
    EXPECT_EQ(Row(0).GetTermBox()->GetText().StdString(), "1.0");
    // ASSERT rather than EXPECT, because the next line reads the first call and must not run on an
    // empty list.
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, BrowserSearchOptions::kTermTooSmallError);
    Type(*Row(0).GetTermBox(), "3");
    EXPECT_EQ(Row(0).GetTermBox()->GetText().StdString(), "3");
    // The record keeps the first alert, so a count still at 1 means that the valid term added
    // none.
    EXPECT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
}

// The way back: a criterion is written into a row. The same row takes three in turn, so each must
// overwrite the one before it.
TEST_F(BrowserSearchPaneBench, ACriterionShowsInARowAndUnknownTextsSelectNothing)
{
    BrowserSearchOptions size;
    size.SearchType = BrowserSearchOptions::kSearchTypeFileSize;
    size.SubOption = VString("Greater than (Mb)");
    size.SearchFor = VString("5");
    Row(2).SetFromSearchOptions(&size);
    EXPECT_EQ(Row(2).GetTypeMenu()->GetTitleOfSelectedItem().StdString(), "File size");
    EXPECT_EQ(Row(2).GetOperatorMenu()->GetTitleOfSelectedItem().StdString(), "Greater than (Mb)");
    EXPECT_EQ(Row(2).GetTermBox()->GetText().StdString(), "5");
    BrowserSearchOptions odd;
    odd.SearchType = BrowserSearchOptions::kSearchTypeAudioLength;
    odd.SubOption = VString("Roughly (sec)");
    Row(2).SetFromSearchOptions(&odd);
    // "Roughly (sec)" is no operator of "Audio length". The menu is left without a selection, for
    // which it reports "No item", instead of falling back to the first operator.
    EXPECT_EQ(Row(2).GetOperatorMenu()->GetTitleOfSelectedItem().StdString(), "No item");
    // Null is allowed and puts the row back to its starting state: first type, first operator,
    // empty term.
    Row(2).SetFromSearchOptions(nullptr);
    EXPECT_EQ(Row(2).GetTypeMenu()->GetTitleOfSelectedItem().StdString(), "File name");
    EXPECT_EQ(Row(2).GetOperatorMenu()->GetTitleOfSelectedItem().StdString(), "Contains");
    EXPECT_EQ(Row(2).GetTermBox()->GetText().StdString(), "");
}

// The tree has one match in the folder, one in its sub-folder and one file that must not match.
// The term "hat" also shows that case is ignored, since the files are named "Hat".
TEST_F(BrowserSearchPaneBench, ASearchShowsItsMatchesOnTheTickAfterItEndsAndRunsInTheLastRealFolder)
{
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Hat 1.wav", 10);
    m_tree->Wav("Kit/Sub/Hat 2.wav", 10);
    m_tree->Wav("Kit/Kick.wav", 10);
    Show(kit);
    EXPECT_EQ(m_pane->GetSearchFolder().StdString(), kit);
    Fill(0, "File name", "Contains", "hat");
    Drive().ClickOn(*m_pane->GetSearchButton());
    // Looked at before the ticks below, as the label turns back once the pane is idle.
    EXPECT_EQ(m_pane->GetSearchButton()->GetText().StdString(), "Abort");
    EXPECT_TRUE(m_pane->GetProgressBar()->IsUserEnabled());
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(m_pane->GetSearchButton()->GetText().StdString(), "Search");
    EXPECT_FALSE(m_pane->GetProgressBar()->IsUserEnabled());
    // Matches are shown under a path of their own, so the controller's current path is no longer
    // the folder that was searched.
    EXPECT_EQ(m_controller->GetCurrentPath().StdString(), Defines::kPathSearchPath);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{kit + "/Hat 1.wav"})) << "this folder only";

    // Shown results are no place: the next search runs in the folder again, now with its sub-folders.
    EXPECT_EQ(m_pane->GetSearchFolder().StdString(), kit);
    // Written after the first search, so the pane has to read the setting anew for each search.
    Options::WriteBoolean(SString("SearchSubFolders"), true);
    Drive().ClickOn(*m_pane->GetSearchButton());
    ASSERT_TRUE(TickUntilIdle());
    // Now "Hat 1.wav" and "Sub/Hat 2.wav" match.
    EXPECT_EQ(RowPaths().size(), 2u);
}

TEST_F(BrowserSearchPaneBench, AbortLeavesTheListAndNoCriterionGivesTheAlert)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Hat 1.wav", 10);
    Show(kit);
    // No row has a term yet, so the click must raise the alert and leave the pane idle.
    Drive().ClickOn(*m_pane->GetSearchButton());
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, BrowserSearchPane::kNothingToSearchAlert);
    EXPECT_EQ(m_pane->GetState(), BrowserSearchPane::kIdle);

    // Many folders, so the scan is still going when Abort comes.
    m_tree->ManyFolders("Kit/Many", 400, false);
    Options::WriteBoolean(SString("SearchSubFolders"), true);
    Fill(0, "File name", "Contains", "hat");
    // Taken before the click, to have something to compare the list with after the abort.
    const std::vector<std::string> before = RowPaths();
    Drive().ClickOn(*m_pane->GetSearchButton());
    // One button both starts and aborts. If it did not say "Abort" here, the next click would
    // start a second search.
    ASSERT_EQ(m_pane->GetSearchButton()->GetText().StdString(), "Abort");
    Drive().ClickOn(*m_pane->GetSearchButton());
    ASSERT_TRUE(TickUntilIdle());
    EXPECT_EQ(m_pane->GetSearchButton()->GetText().StdString(), "Search");
    // The scan may still win the race and finish before the abort is heard. Its matches are then
    // shown properly, so the list is compared only when the search page was not opened.
    if (m_controller->GetCurrentPath().StdString() != Defines::kPathSearchPath)
    {
        EXPECT_EQ(RowPaths(), before) << "an aborted search shows nothing";
    }
}

// Checks the list of places alone; no search runs.
TEST_F(BrowserSearchPaneBench, ThePlacesFollowTheSettingsAndTheFavourites)
{
    const std::string kit = m_tree->Folder("Kit"), a = m_tree->Folder("Fav A"), b = m_tree->Folder("Fav B");
    IBrowserDelegate::PathArray favourites;
    favourites.AddObjectTyped(VFoundation::MakeRef<VString>(SString(a.c_str())));
    favourites.AddObjectTyped(VFoundation::MakeRef<VString>(SString(b.c_str())));
    m_controller->AddItemsToBrowserObjectArrays(SString("Favourites"), favourites);
    Show(kit);
    struct Case
    {
        bool sub, favs;
        std::vector<std::string> places;
    };
    // The two settings work independently: one marks every place as recursive, the other adds the
    // favourites behind the current folder.
    const Case cases[] = {
        {false, false, {kit}},
        {true, false, {kit + " +sub"}},
        {false, true, {kit, a, b}},
        {true, true, {kit + " +sub", a + " +sub", b + " +sub"}},
    };
    for (const Case& c : cases)
    {
        Options::WriteBoolean(SString("SearchSubFolders"), c.sub);
        Options::WriteBoolean(SString("SearchFavourites"), c.favs);
        std::vector<std::string> got = Places();
        // The favourites come in the controller's order.
        std::sort(got.begin() + 1, got.end());
        // The sort above left the first element alone, so this also checks that the current folder
        // comes first. It relies on Places giving at least that one.
        EXPECT_EQ(got, c.places);
    }
}

// Two halves: the name told after saving a search just run, then a search file written by hand and
// run again through ResearchFile.
TEST_F(BrowserSearchPaneBench, SavingNotifiesTheNameAndASavedSearchRunsAgainInTheCurrentFolder)
{
    VCtrl::ScriptedDialogs dialogs;
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Snare big.wav", 44100);
    m_tree->Wav("Kit/Snare small.wav", 10);
    const std::string elsewhere = m_tree->Folder("Elsewhere");
    m_tree->Wav("Elsewhere/Snare far.wav", 10);
    Show(kit);
    Fill(0, "File name", "Contains", "snare");
    Drive().ClickOn(*m_pane->GetSearchButton());
    ASSERT_TRUE(TickUntilIdle());
    std::string told;
    // The listener writes into a local by reference, so it is removed again before that local
    // ends.
    m_pane->SetListener(CtrlEvent::eValueChanged,
                        [&](const CtrlEvent& e) { told = e.GetUserValue().ValueAsString().StdString(); });
    m_pane->SaveLastSearch();
    EXPECT_EQ(told, "snare");
    m_pane->RemoveListener(CtrlEvent::eValueChanged);

    // A saved search of three criteria and a fourth, with a place that is not used.
    auto saved = BrowserSearchObject::NewTyped();
    // The arrays are created here, before the lambda below adds to them.
    saved->SearchOptions = BrowserSearchObject::OptionArray::NewTyped();
    saved->SearchPaths = BrowserSearchObject::LocationArray::NewTyped();
    const auto add = [&](BrowserSearchOptions::ESearchTypes type, const char* op, const char* term) {
        auto criterion = BrowserSearchOptions::NewTyped();
        criterion->SearchType = type;
        criterion->SubOption = VString(op);
        criterion->SearchFor = VString(term);
        saved->SearchOptions->AddObjectTyped(criterion);
    };
    add(BrowserSearchOptions::kSearchTypeFileName, "Contains", "snare");
    add(BrowserSearchOptions::kSearchTypeFileType, "Audio", "");
    auto place = BrowserSearchLocations::NewTyped();
    place->Location = VString(elsewhere.c_str());
    saved->SearchPaths->AddObjectTyped(place);
    saved->MatchAllTerms = true;
    // Kept inside the tree, so the file goes when the tree does.
    const std::string file = m_tree->At("two.searchcache");
    ASSERT_TRUE(saved->SaveToFile(SString(file.c_str())));
    // Gives the third row something to lose: the saved search has only two criteria, so running it
    // must empty this row.
    Fill(2, "File size", "Less than (Mb)", "9");
    // Leaves the search results and goes back to the folder, which is where the saved search is
    // expected to run.
    Show(kit);
    m_pane->ResearchFile(VString(file.c_str()));
    EXPECT_TRUE(m_pane->GetMatchAllButton()->BoolValue());
    EXPECT_EQ(Row(0).GetTermBox()->GetText().StdString(), "snare");
    EXPECT_EQ(Row(1).GetTypeMenu()->GetTitleOfSelectedItem().StdString(), "File type");
    EXPECT_EQ(Row(1).GetOperatorMenu()->GetTitleOfSelectedItem().StdString(), "Audio");
    EXPECT_EQ(Row(2).GetTermBox()->GetText().StdString(), "") << "a row without a saved criterion is cleared";
    ASSERT_TRUE(TickUntilIdle());
    // Both criteria must hold, and both snares in Kit are audio files. "Snare far.wav" in the
    // saved place would make it three.
    EXPECT_EQ(RowPaths().size(), 2u) << "the current folder, not the saved place";

    // A file that cannot be read as a search must raise the alert before any row is touched.
    m_pane->ResearchFile(VString(m_tree->Text("broken.searchcache", "not a search").c_str()));
    ASSERT_FALSE(dialogs.Calls(Kind::Alert).empty());
    // Only a part of the message is compared, so the rest of its text is left open.
    EXPECT_NE(dialogs.Calls(Kind::Alert).back().text.find("Unabled to open the search file on path"), std::string::npos);
    EXPECT_EQ(Row(0).GetTermBox()->GetText().StdString(), "snare") << "the rows are kept";
}

// Fills all three rows with different types, one of them with its term box disabled, so that one
// picture covers these looks.
TEST_F(BrowserSearchPaneBench, SearchPaneGolden)
{
    Fill(0, "File name", "Contains", "snare");
    Fill(1, "File size", "Greater than (Mb)", "5");
    Pick(*Row(2).GetTypeMenu(), "File type");
    Pick(*Row(2).GetOperatorMenu(), "Audio");
    m_pane->GetMatchAllButton()->SetValue(true);
    // The searching look, frozen: no tick moves the bar before the picture.
    m_pane->StartSpinner();
    // The same pane is drawn at two scales, each with its own reference picture. Width and height
    // stay in unscaled units; the scale is passed separately.
    for (float scale : {1.0f, 2.0f})
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        const int w = m_pane->Width(), h = m_pane->Height();
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        // Both update rectangles cover the whole pane, so that no part counts as outside the area
        // to be drawn.
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // Painted first, so that any part the pane leaves open has a fixed colour in the picture.
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDarkest")));
        m_pane->Draw(g);
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "search-pane.png" : "search-pane@2x.png"));
    }
}

} // namespace
} // namespace TorvaTest
