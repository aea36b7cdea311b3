// The browser page on the real instrument: built from its skin around one
// controller, the messages it carries out or hands to the pane (previews
// marked by the audio side, load progress, go-to-location, pads followed),
// the learn state, the search pane's slide on the test clock, the splitter
// that springs back (for two pages at once), the page in the editor's column
// at every size, ten editor cycles, and the page as drawn.

#include "BrowserPageBench.h"
#include "Browser.h"
#include "BrowserFileList.h"
#include "BrowserFileListItem.h"
#include "BrowserHeader.h"
#include "BrowserPane.h"
#include "BrowserPathNavigator.h"
#include "BrowserSearchPane.h"
#include "BrowserSearchPaneOptionItem.h"
#include "BrowserSourceList.h"
#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlSearchBox.h"
#include "CtrlSplitterPanel.h"
#include "CtrlTextBox.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "GuiCallback.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Paths.h"
#include "Options.h"
#include "PlaybackMessage.h"
#include "SkinLint.h"
#include "Styles.h"

#include "TestTiming.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
namespace MT = MessageType;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Every disagreement between the skin source and the name and class pairs becomes its own failure,
// so one run reports them all. A control renamed or given another class in the skin has to change
// in this table too.
TEST_F(InstrumentTest, TheBrowserPageSkinHoldsThePanelsThePageWires)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/Browser/Browser.skin",
                                {{"SplitView", "CtrlSplitterPanel"},
                                 {"SourceList", "BrowserSourceList"},
                                 {"Header", "BrowserHeader"},
                                 {"Browser", "BrowserPane"},
                                 {"Search", "BrowserSearchPane"},
                                 {"Navigator", "BrowserPathNavigator"},
                                 {"NextLocnButton", "CtrlButton"},
                                 {"PrevLocnButton", "CtrlButton"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// The callbacks' clock, moved by the tests that wait for the spring-back.
int64_t g_callbackNow = 0;

// Fixture for one page under the test's root and one controller. SetUp leaves the page sized, on a
// recording bench and with pad following off. Tests that need another state write the option and
// make a new page, and a page kept in m_second is taken down by the same TearDown.
class BrowserPageTest : public BrowserPageBench
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 680;

    void SetUp() override
    {
        BrowserPageBench::SetUp();
        // Written before MakePage because the page reads the option while it is being made. A
        // value left on by an earlier test would otherwise start this page following pads.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserPadsTrackBrowser), false);
        m_tree.emplace("page");
        UseRecorder();
        m_page = MakePage();
    }
    void TearDown() override
    {
        // The clock goes first, so no callback is timed by a test's own function once the test is
        // over. After it come the pages, then the bench they live on, and the folder tree last.
        VCtrl::GuiCallback::SetClock(nullptr);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserPadsTrackBrowser), false);
        for (VObjectRef<Browser>* page : {&m_page, &m_second})
        {
            // Both checks are needed: m_second is null in tests with a single page, and a test may
            // already have taken its page off the root, which leaves it without a parent.
            if (*page && (*page)->GetParent()) (*page)->GetParent()->RemoveChild(page->get());
            page->reset();
        }
        BrowserPageBench::TearDown();
        m_tree.reset();
    }
    // A page as the shell makes it, over the editor's pages.
    VObjectRef<Browser> MakePage(const TRect<int>& rect = {0, 0, kWidth, kHeight})
    {
        auto page = VFoundation::MakeRef<Browser>(m_controller.get());
        Root().AddChild(page.get());
        page->SetRect(rect);
        page->SetDelegate(static_cast<IEditorDelegate*>(m_torva));
        return page;
    }
    // Dereferences the page, its pane and the list without a check, so it may only be used while
    // m_page is set. After a page is made again it gives the new page's list.
    BrowserFileList& PageList() const { return *m_page->GetPane()->GetFileList(); }
    void Go(const std::string& path) { m_controller->NavigateToPath(SString(path.c_str()), true); }
    std::string Current() const { return m_controller->GetCurrentPath().StdString(); }
    BrowserFileListItem* RowOf(const std::string& path) const
    {
        // Entries carry full paths, so the argument has to be one as well: the bare name
        // \"Kick.wav\" would match nothing. Rows without an item are skipped, and null comes back
        // when no row matches.
        for (unsigned r = 0; r < PageList().GetNumberOfRows(); ++r)
            if (BrowserFileListItem* item = PageList().GetItemAt(r); item && item->GetEntry()->filename.StdString() == path)
                return item;
        return nullptr;
    }
    std::vector<std::string> Selected() const
    {
        std::vector<std::string> out;
        VObjectRef<BrowserFileList::Entries> items = PageList().GetSelectedItems();
        // A null collection counts as nothing selected and gives an empty vector. The paths come
        // out in the order the list reports them, which is the order the comparisons rely on.
        for (size_t i = 0; items && i < items->Count(); ++i) out.push_back(items->ObjectPtrAtIndex(i)->filename.StdString());
        return out;
    }
    // A message of the instrument's class as the editor queue hands it on.
    VObjectRef<Message> Make(uint32_t type, const SValue& value0 = SValue(), const SValue& value1 = SValue())
    {
        // Tests pass the result straight to HandleMessage, so no queue lies between the call and
        // the check. All six indices are -1 and the third value stays empty; arguments left out
        // are sent as empty values.
        auto message = Message::NewTyped();
        message->SetMessageType(type);
        message->SetMessageIndicies({-1, -1, -1, -1, -1, -1});
        message->SetMessageValues({value0, value1, SValue()});
        return message;
    }
    // Whole passes of the root's tick, so a slide of 750 ms ends.
    void RunSlide() { Tick(40); }
    struct Layout
    {
        TRect<int> search, navigator, split, previous, next;
        // Compares all five rectangles, so a single EXPECT_EQ on two layouts proves that none of
        // these controls moved or changed size.
        bool operator==(const Layout&) const = default;
    };
    Layout LayoutOf(const Browser& page) const
    {
        return {page.GetSearchPane()->GetRect(), page.GetNavigator()->GetRect(), page.GetSplitView()->GetRect(),
                page.GetPreviousLocationButton()->GetRect(), page.GetNextLocationButton()->GetRect()};
    }
    // The splitter's bar dragged to the top of its view, as a musician closes the tree.
    void DragSplitterShut(Browser& page)
    {
        VCtrl::Ctrl* bar = page.GetSplitView()->GetSplitterBar();
        // The drag starts at the bar's centre and ends 40 above the view's top edge, well past the
        // last position the bar can take. The tests then find the splitter at exactly 0.
        const VCtrl::TPoint<int> from = RootDriver::CentreOf(*bar);
        // In one move: the bar passes no other open position on its way.
        Drive().Drag(from, {from.x, page.GetSplitView()->AbsRect().y - 40}, 1);
    }
    // The toolkit timer's passes with the callbacks' clock moved on.
    void PassCallbacks(double seconds)
    {
        // The callbacks' clock counts nanoseconds: 0.05 s adds 50,000,000. The count runs on from
        // test to test and is not set back, so tests may rely on differences only and not on its
        // value.
        g_callbackNow += static_cast<int64_t>(seconds * 1e9);
        // This is a different clock from the one above: it makes the toolkit timer due, and the
        // pump then runs the pass in which callbacks look at their own time. Without it the
        // callbacks' time would move on with nothing looking at it.
        AdvanceClock(40);
        VCtrl::CStaticTimer::PumpIfDue();
    }

    // Optional so that a derived fixture can replace the tree by emplacing another, and so that
    // TearDown can choose the moment at which it goes.
    std::optional<BrowserTestTree> m_tree;
    VObjectRef<Browser> m_page;
    VObjectRef<Browser> m_second;
};

TEST_F(BrowserPageTest, ThePageWiresItsFivePanelsToTheController)
{
    Browser& page = *m_page;
    // These are assertions because everything below dereferences the parts; a part missing from
    // the skin should end the test here and not crash it.
    ASSERT_NE(page.GetSplitView(), nullptr);
    ASSERT_NE(page.GetSourceList(), nullptr);
    ASSERT_NE(page.GetHeader(), nullptr);
    ASSERT_NE(page.GetPane(), nullptr);
    ASSERT_NE(page.GetNavigator(), nullptr);
    ASSERT_NE(page.GetSearchPane(), nullptr);
    ASSERT_NE(page.GetNextLocationButton(), nullptr);
    ASSERT_NE(page.GetPreviousLocationButton(), nullptr);
    EXPECT_EQ(page.GetBrowserDelegate(), m_controller.get());
    EXPECT_EQ(page.GetPane()->GetBrowserDelegate(), m_controller.get());
    EXPECT_EQ(page.GetPane()->GetNavigator(), page.GetNavigator());
    EXPECT_EQ(page.GetNavigator()->GetBrowserDelegate(), m_controller.get());
    EXPECT_EQ(page.GetPane()->GetNextLocationButton(), page.GetNextLocationButton());
    EXPECT_EQ(page.GetPane()->GetPreviousLocationButton(), page.GetPreviousLocationButton());
    // The split view holds the tree above the list.
    EXPECT_EQ(page.GetSplitView()->GetContent(0), page.GetSourceList());
    EXPECT_EQ(page.GetSplitView()->GetContent(1), page.GetPane());
    EXPECT_FALSE(page.IsSearchPaneOpen()) << "the page opens with the search pane shut";
    EXPECT_FALSE(page.GetSearchPane()->IsVisible());

    // The header reaches the pane's list, the pane's keys and the page.
    const std::string kit = m_tree->Folder("Kit");
    m_tree->Wav("Kit/Kick.wav", 100);
    m_tree->Wav("Kit/Snare.wav", 100);
    Go(kit);
    ASSERT_EQ(PageList().GetNumberOfRows(), 2u) << "the pane's list follows the controller";
    EXPECT_EQ(page.GetNavigator()->GetDisplayPath().StdString(), kit);
    // Nothing is selected yet, so the down arrow lands on the first row, Kick.wav. The key is
    // given to the header, but the effect is read from the pane's list, which shows that the two
    // are connected.
    page.GetHeader()->OnKeyDown(BrowserHeader::kKeyDown, 0);
    EXPECT_EQ(Selected(), (std::vector<std::string>{kit + "/Kick.wav"})) << "the header's arrow went to the pane's list";

    // The header's toggle opens and shuts the pane; a new shortlist reaches the tree.
    page.GetHeader()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    // The notice carries no direction: the page turns it into the opposite of its present state.
    // The slide has to run in between because the pane counts as open only from the first frame,
    // and a second notice sent before that would find it still shut.
    RunSlide();
    EXPECT_TRUE(page.IsSearchPaneOpen());
    page.GetHeader()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    RunSlide();
    EXPECT_FALSE(page.IsSearchPaneOpen());
    page.GetHeader()->CreateNewShortlist(false);
    ASSERT_NE(page.GetSourceList()->GetNameEditCell(), nullptr) << "the tree edits the new shortlist's name";
}

TEST_F(BrowserPageTest, PlaybackNoticesMarkTheRowAndLoadProgressReachesIt)
{
    const std::string kit = m_tree->Folder("Kit");
    const std::string kick = m_tree->Wav("Kit/Kick.wav", 441000);
    m_tree->Wav("Kit/Snare.wav", 4000);
    UseRealAllocationManager();
    Go(kit);
    // The click has to start a preview, so previews are switched on. Automatic allocation is
    // switched off to keep loading onto pads out of this test.
    m_torva->GetAllocationManager()->SetPreviewPlaybackState(true);
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    ASSERT_NE(RowOf(kick), nullptr);
    Drive().ClickOn(*RowOf(kick));
    SettleLoads();
    // The start notice comes from the audio side through the queues, so there is no fixed round in
    // which it arrives. The loop stops as soon as the row is marked and gives up after 50 rounds,
    // so a notice that never comes fails the check below and does not hang the test.
    for (int i = 0; i < 50 && !RowOf(kick)->IsPreviewing(); ++i) Settle();
    EXPECT_TRUE(RowOf(kick)->IsPreviewing()) << "the audio side's start notice marked the row";
    EXPECT_FALSE(RowOf(m_tree->At("Kit/Snare.wav"))->IsPreviewing());

    // Stopped by the musician: the audio side's stop notice clears the row.
    Drive().ClickOn(*m_page->GetPane()->GetStopButton());
    for (int i = 0; i < 50 && RowOf(kick)->IsPreviewing(); ++i) Settle();
    EXPECT_FALSE(RowOf(kick)->IsPreviewing());

    // Load progress: the path travels as an object the page takes out.
    auto progress = Make(MT::e_notifyFileLoadProgress, SValue(VFoundation::MakeRef<VString>(kick.c_str()).get()),
                         SValue(0.4f));
    m_page->HandleMessage(progress.get());
    // The page empties value 0 when it takes the path, so whoever still holds the message
    // afterwards finds no object in it.
    EXPECT_EQ(progress->GetMessageValue(0).ValueAsObject(), nullptr) << "the message no longer holds the path";
    EXPECT_EQ(PageList().GetLoadingRow(), RowOf(kick));
    EXPECT_FLOAT_EQ(RowOf(kick)->GetLoadingPercentage(), 0.4f);
    // The same path with a value beyond the full 1.0. Where 0.4 made the row the loading row, this
    // one leaves the list without any.
    m_page->HandleMessage(Make(MT::e_notifyFileLoadProgress, SValue(VFoundation::MakeRef<VString>(kick.c_str()).get()),
                               SValue(1.5f))
                              .get());
    EXPECT_EQ(PageList().GetLoadingRow(), nullptr) << "the end value clears the row";
    // A message without a path changes nothing and does not fault.
    m_page->HandleMessage(Make(MT::e_notifyFileLoadProgress, SValue(), SValue(0.5f)).get());
    EXPECT_EQ(PageList().GetLoadingRow(), nullptr);
}

TEST_F(BrowserPageTest, GoToLocationNavigatesAndThePaneGetsTheRemoteMessages)
{
    const std::string drums = m_tree->Folder("Drums");
    m_tree->Wav("Drums/Kick.wav", 100);
    m_tree->Wav("Drums/Snare.wav", 100);
    const std::string other = m_tree->Folder("Other");
    Go(other);
    auto direct = Make(MT::e_updateBrowserGoToLocation, SValue(SString(other.c_str())));
    m_page->HandleMessage(direct.get());
    EXPECT_EQ(Current(), other);
    // Value 0 serves in both directions: it brings the folder in and, once a page has handled the
    // message, holds false. That is how several pages given the same message can tell that the
    // folder has been taken.
    EXPECT_EQ(direct->GetMessageValue(0), SValue(false)) << "the folder is handed back as false";
    m_page->HandleMessage(direct.get());
    EXPECT_EQ(Current(), other) << "a folder another page took goes nowhere";
    Go(drums);
    // An empty string, an empty value and a number are the three ways of not naming a folder. The
    // browser stands in Drums beforehand, so each of them would show up as a change of place if
    // the page acted on it.
    for (const SValue& nothing : {SValue(SString()), SValue(), SValue(3)})
        m_page->HandleMessage(Make(MT::e_updateBrowserGoToLocation, nothing).get());
    EXPECT_EQ(Current(), drums);

    // The forwarded remote messages act through the pane.
    m_page->HandleMessage(Make(MT::e_updateBrowserNextFile, SValue(true)).get());
    // Next file with nothing selected takes the first row, as the arrow key does. The parent
    // message after it then climbs from Drums to the root of the test's tree.
    EXPECT_EQ(Selected(), (std::vector<std::string>{drums + "/Kick.wav"}));
    m_page->HandleMessage(Make(MT::e_updateBrowserParent, SValue(true)).get());
    EXPECT_EQ(Current(), m_tree->Root());
    // Read first and then flipped, so the check means something whichever state the manager starts
    // in. The button is compared with the flipped value only after the mode message has been
    // handled.
    const bool autoLoad = m_allocations.GetAutoAllocateState();
    m_allocations.SetAutoAllocateState(!autoLoad);
    m_page->HandleMessage(Make(MT::e_updatePreviewModeChanged).get());
    EXPECT_EQ(m_page->GetPane()->GetAutoAllocateButton()->BoolValue(), !autoLoad)
        << "the auto-load switch follows the allocation manager";
    // Messages of other types leave the page and the browser alone.
    m_page->HandleMessage(Make(MT::e_updateParameterNameChanged).get());
    EXPECT_EQ(Current(), m_tree->Root());
}

TEST_F(BrowserPageTest, WithPadsTrackBrowserOnTheSelectedPadsFolderIsShown)
{
    const std::string remembered = m_tree->Folder("Remembered");
    const std::string start = m_tree->Folder("Start");
    // Only pad 5 is given a folder. Pad 6 stands for a pad that has none, and pad 0 is the resting
    // place between cases.
    m_torva->GetEngineState(0)->GetPadState(5).SetBrowserLocation(SString(remembered.c_str()));
    struct Case
    {
        // The state the page must end in, whichever way it got there. When viaRegistryNotice is
        // set, the page is made with the option off and reaches this state only through the
        // notice.
        bool following;
        int pad;
        bool viaRegistryNotice;
        bool moves;
    };
    const Case cases[] = {
        {false, 5, false, false}, // off: nothing moves
        {true, 5, false, true},   // read when the page is made
        {true, 6, false, false},  // a pad without a folder leaves the browser where it is
        {true, 5, true, true},    // switched on later: the header's menu posts the notice
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.following) + " pad " + std::to_string(c.pad) +
                     (c.viaRegistryNotice ? " via notice" : ""));
        // For the last case this writes false although following is true: the page is made not
        // following, the option then turns true, and the notice makes the page read it. In the
        // second case true is written here and the new page starts out following.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserPadsTrackBrowser), c.following && !c.viaRegistryNotice);
        Root().RemoveChild(m_page.get());
        m_page = MakePage();
        if (c.viaRegistryNotice)
        {
            Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserPadsTrackBrowser), true);
            // Writing the option is not enough on its own. The page keeps the state it read when
            // it was made until the notice tells it to look again.
            EXPECT_FALSE(m_page->IsFollowingPads());
            m_port->PostMessageToEditor(MT::e_registryOptionsChanged, {-1, -1, -1, -1, -1, -1}, {});
            Settle();
        }
        EXPECT_EQ(m_page->IsFollowingPads(), c.following);
        // Puts each case at the same starting place. The second case ends in Remembered, and the
        // third expects Start after selecting a pad without a folder, so it would fail if the
        // browser were not moved back.
        Go(start);
        m_port->PostMessageToSynth(MT::e_selectPad, {0, c.pad}, {});
        // The selection is posted to the synth while the page acts on the editor's side, so two
        // rounds are run to let the change make its way back before the folder is checked.
        Settle();
        Settle();
        ASSERT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), c.pad);
        EXPECT_EQ(Current(), c.moves ? remembered : start);
        // Back to another pad for the next case.
        m_port->PostMessageToSynth(MT::e_selectPad, {0, 0}, {});
        // The first two cases both select pad 5. Without the return to pad 0 the second would
        // select the pad that is already current, which is no change for a page to follow.
        Settle();
    }
}

TEST_F(BrowserPageTest, LearnModeDisablesThePanelsAndEndsEnablingThem)
{
    Browser& page = *m_page;
    // The order of the four flags is tree, breadcrumb, search pane, sound pane; the expected
    // vectors below are read in that order.
    const auto enabled = [&page] {
        return std::vector<bool>{page.GetSourceList()->IsEnabled(), page.GetNavigator()->IsEnabled(),
                                 page.GetSearchPane()->IsEnabled(), page.GetPane()->IsEnabled()};
    };
    // Both halves are needed. The message is what the page reacts to at once, while
    // SetUserEnableState asks the root for its learn state, so setting only one would let the two
    // disagree.
    const auto learn = [this](bool on) {
        Root().SetMIDILearnState(on);
        m_port->PostMessageToEditor(MT::e_updateMIDILearnStateChanged, {-1, -1, -1, -1, -1, -1}, {SValue(on)});
        Settle();
    };
    learn(true);
    // The learn message: the pane's own list and buttons are its business.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, true}));
    EXPECT_FALSE(page.GetPane()->GetFileList()->IsEnabled());
    page.SetUserEnableState(true);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false})) << "the user enable state follows the root";
    EXPECT_TRUE(page.IsVisible());
    learn(false);
    // Leaving learn mode by message enables the three panels it had disabled, but not the pane,
    // which the SetUserEnableState call above had switched off. It takes another such call, with
    // the root now out of learn mode, to bring the pane back.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false}));
    page.SetUserEnableState(true);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    page.SetUserEnableState(false);
    // Disabling the page for the user hides it as well, while learn mode above left it visible
    // with its panels switched off.
    EXPECT_FALSE(page.IsVisible());
    EXPECT_FALSE(page.IsEnabled());

    // Off any root only the page itself changes.
    Root().RemoveChild(m_page.get());
    // Learn mode is on at the root, yet the page has no root to ask, so its panels keep the
    // enabled state they had. The page itself is still alive here because m_page holds a reference
    // to it.
    Root().SetMIDILearnState(true);
    page.SetUserEnableState(true);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    Root().SetMIDILearnState(false);
}

TEST_F(BrowserPageTest, TheSearchPaneSlidesOpenAndShutOnTheTestClock)
{
    Browser& page = *m_page;
    // Every expected edge is worked out from the header's bottom and from the shut layout, so the
    // test goes on holding when the skin's own sizes change.
    const int bottom = page.GetHeader()->GetRect().Bottom();
    const Layout shut = LayoutOf(page);
    EXPECT_EQ(shut.navigator.y, bottom);
    EXPECT_EQ(shut.previous.y, bottom);
    EXPECT_EQ(shut.next.y, bottom);
    EXPECT_EQ(shut.search.height, 0);

    // Closing a closed pane starts nothing.
    page.DoToggleSearchPane(false);
    EXPECT_EQ(page.GetSlide(), nullptr);
    EXPECT_EQ(LayoutOf(page), shut);

    page.DoToggleSearchPane(true);
    ASSERT_NE(page.GetSlide(), nullptr);
    const auto* block = dynamic_cast<const VCtrl::AnimationBlock*>(page.GetSlide().get());
    ASSERT_NE(block, nullptr);
    // Five animations in one block, so the controls start together and share one duration. The
    // order is checked too: search pane, breadcrumb, split view, then the previous and next
    // buttons.
    ASSERT_EQ(block->Children().size(), 5u);
    std::vector<VCtrl::Ctrl*> moved;
    for (const auto& child : block->Children())
    {
        EXPECT_FLOAT_EQ(child->GetDuration(), Browser::kSlideMs);
        moved.push_back(static_cast<const VCtrl::CtrlBoundsAnimation*>(child.get())->GetControl());
    }
    EXPECT_EQ(moved, (std::vector<VCtrl::Ctrl*>{page.GetSearchPane(), page.GetNavigator(), page.GetSplitView(),
                                                page.GetPreviousLocationButton(), page.GetNextLocationButton()}));
    // A second request before the first frame starts nothing new.
    const auto first = page.GetSlide();
    page.DoToggleSearchPane(true);
    EXPECT_EQ(page.GetSlide(), first);
    Tick(3);
    EXPECT_TRUE(page.IsSearchPaneOpen()) << "open from the first frame";
    RunSlide();
    const Layout open = LayoutOf(page);
    EXPECT_EQ(open.search, TRect<int>(shut.search.x, bottom, shut.search.width, Browser::kSearchPaneHeight));
    for (const TRect<int>& r : {open.navigator, open.previous, open.next}) EXPECT_EQ(r.y, bottom + Browser::kSearchPaneHeight);
    // The split view's top goes down by the search pane's height and its own height shrinks by the
    // same amount, so its bottom stays on the page's bottom edge. With a pane 100 high, a view at
    // 90 and 590 high would go to 190 and 490, ending at 680 both times.
    EXPECT_EQ(open.split.y, shut.split.y + Browser::kSearchPaneHeight);
    EXPECT_EQ(open.split.height, shut.split.height - Browser::kSearchPaneHeight);
    EXPECT_EQ(open.split.Bottom(), page.Height());
    EXPECT_TRUE(page.GetSearchPane()->IsVisible());

    // Opening an open pane changes nothing.
    page.DoToggleSearchPane(true);
    RunSlide();
    EXPECT_EQ(LayoutOf(page), open);

    // A resized page keeps the open layout's top edges.
    page.SetRect(0, 0, kWidth, kHeight + 100);
    // The resize must lay the page out for the open state. Falling back to the skin's positions
    // would put the breadcrumb under the header again, on top of the open search pane. The extra
    // 100 goes to the split view alone.
    EXPECT_EQ(page.GetNavigator()->Y(), bottom + Browser::kSearchPaneHeight);
    EXPECT_EQ(page.GetSplitView()->Y(), open.split.y);
    EXPECT_EQ(page.GetSplitView()->GetRect().Bottom(), kHeight + 100);
    // Back to the first size, since the layout after closing is compared with the one recorded at
    // that size.
    page.SetRect(0, 0, kWidth, kHeight);

    page.DoToggleSearchPane(false);
    RunSlide();
    EXPECT_EQ(LayoutOf(page), shut);
    EXPECT_FALSE(page.IsSearchPaneOpen());
    EXPECT_FALSE(page.GetSearchPane()->IsVisible()) << "a shut pane takes no clicks";

    // A page shorter than the split view's new top: the view ends 0 high.
    page.SetRect(0, 0, kWidth, bottom + Browser::kSearchPaneHeight + 10);
    // Only 10 are left below the breadcrumb's open top edge, less than the breadcrumb needs.
    // Taking the pane's height from the split view would give a negative height, so it has to stop
    // at 0 while its top still follows the breadcrumb.
    page.DoToggleSearchPane(true);
    RunSlide();
    EXPECT_EQ(page.GetSplitView()->Height(), 0);
    EXPECT_EQ(page.GetSplitView()->Y(), page.GetNavigator()->GetRect().Bottom());
}

TEST_F(BrowserPageTest, ASavedSearchRunAgainFromTheTreeOpensTheSearchPane)
{
    // The test sends the notice the tree gives when a saved search is run, so no saved search has
    // to exist. The page opens the pane on that notice alone.
    m_page->GetSourceList()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    RunSlide();
    EXPECT_TRUE(m_page->IsSearchPaneOpen());
}

TEST_F(BrowserPageTest, TheSplitterDraggedShutSpringsBackForEveryPage)
{
    // Set before any drag, so the wait for the spring-back is measured on the test's clock from
    // its start and no real time enters into it.
    VCtrl::GuiCallback::SetClock([] { return g_callbackNow; });
    // A second instrument's page in the same process, beside the first.
    m_page->SetRect(0, 0, 500, kHeight);
    // The pages cover 0 to 500 and 520 to 1020 across, so they do not overlap and a drag on one
    // cannot reach the other's bar.
    m_second = MakePage({520, 0, 500, kHeight});
    std::vector<int> opened;
    for (Browser* page : {m_page.get(), m_second.get()})
    {
        VCtrl::CtrlSplitterPanel& split = *page->GetSplitView();
        const int open = split.GetSplitterPosition();
        ASSERT_GT(open, 0);
        // Dragged a little first: that is the position to come back to.
        const VCtrl::TPoint<int> bar = RootDriver::CentreOf(*split.GetSplitterBar());
        Drive().Drag(bar, {bar.x, bar.y + 30}, 1);
        EXPECT_EQ(split.GetSplitterPosition(), open + 30);
        // The page keeps the last open position. The drag to 0 that follows must not overwrite it,
        // or there would be nothing to spring back to.
        EXPECT_EQ(page->GetRememberedSplitterPosition(), open + 30);
        opened.push_back(open + 30);
    }
    // Both are shut before the clock moves, so two callbacks wait at the same time. A wait shared
    // between pages would bring only one of them back.
    DragSplitterShut(*m_page);
    DragSplitterShut(*m_second);
    for (Browser* page : {m_page.get(), m_second.get()}) EXPECT_EQ(page->GetSplitView()->GetSplitterPosition(), 0);
    PassCallbacks(0.05);
    EXPECT_EQ(m_page->GetSplitView()->GetSplitterPosition(), 0) << "not before 0.1 s";
    // 0.05 s and 0.06 s add up to 0.11 s since the drags, just past the 0.1 s wait, while the
    // check above looked at half of it.
    PassCallbacks(0.06);
    EXPECT_EQ(m_page->GetSplitView()->GetSplitterPosition(), opened[0]);
    EXPECT_EQ(m_second->GetSplitView()->GetSplitterPosition(), opened[1]) << "both pages sprang back";
    // At once: the list below sits right under the bar.
    const VCtrl::CtrlSplitterPanel& split = *m_page->GetSplitView();
    EXPECT_EQ(m_page->GetPane()->Y(), opened[0] + split.GetSplitterDimension());

    // A page freed while waiting is forgotten; the other still springs back.
    DragSplitterShut(*m_page);
    DragSplitterShut(*m_second);
    // The page goes while its callback is still waiting. The pass after it runs 0.2 s later, when
    // that callback would be due, and must not reach the freed page.
    Root().RemoveChild(m_second.get());
    m_second.reset();
    PassCallbacks(0.2);
    EXPECT_EQ(m_page->GetSplitView()->GetSplitterPosition(), opened[0]);
}

TEST_F(BrowserPageTest, ASplitterThatNeverHadAPositionStaysShut)
{
    VCtrl::GuiCallback::SetClock([] { return g_callbackNow; });
    // Made without MakePage, so it never receives a size from the test. It is also in neither
    // member that TearDown takes off the root, which is why the test removes it itself at the end.
    auto page = VFoundation::MakeRef<Browser>(m_controller.get());
    Root().AddChild(page.get());
    VCtrl::CtrlSplitterPanel& split = *page->GetSplitView();
    // Moving the bar tells nothing; the view's next resize finds it at 0.
    split.SetSplitterPosition(0, false, true, false);
    split.SetRect(split.X(), split.Y(), split.Width(), split.Height() - 10);
    // -1 stands for no position remembered, which is different from a bar remembered at 0. With it
    // the page has nothing to go back to, and the bar is still at 0 after the wait has passed.
    EXPECT_EQ(page->GetRememberedSplitterPosition(), -1);
    PassCallbacks(0.2);
    EXPECT_EQ(split.GetSplitterPosition(), 0);
    Root().RemoveChild(page.get());
}

// --- the page in the editor

class BrowserPageInEditorTest : public EditorPageBench
{
protected:
    // Looked up on each call because OpenEditor may leave a different editor in m_editor. Use it
    // afresh after every close and open, and do not keep the pointer across them.
    Browser* EditorPage() const { return m_editor->GetControls().browser.get(); }
    size_t HandlersOf(const VFoundation::VClass* cls) const
    {
        const auto* list = m_port->EditorHandlers().Find(cls);
        // The list can hold null slots, so its size would count too many; only the handlers
        // actually present are counted. A class that nobody has registered for has no list and
        // counts as 0.
        return list ? static_cast<size_t>(std::count_if(list->begin(), list->end(), [](auto* h) { return h != nullptr; }))
                    : 0u;
    }
    void OpenEditor()
    {
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        // The editor is asked for again after every open, so m_editor does not go on pointing at
        // one from an earlier cycle. It may be null, and the line below allows for that.
        m_editor = m_torva->GetEditor();
        // The window is attached only if the root has no host view yet, so an open that has
        // already attached it is not followed by a second attachment.
        if (RootControl* root = m_editor ? m_editor->GetRoot() : nullptr; root && !root->GetHostView())
            root->InitializeWithNSView(&m_window, VCtrl::TRect<int>(0, 0, root->Width(), root->Height()));
        Settle();
    }
};

TEST_F(BrowserPageInEditorTest, TheEditorsBrowserPageIsTheRealPageOnTheShellsController)
{
    Browser* page = EditorPage();
    ASSERT_NE(page, nullptr);
    const Editor::Controls& c = m_editor->GetControls();
    EXPECT_EQ(page->GetBrowserDelegate(), static_cast<IBrowserDelegate*>(c.browserController.get()));
    EXPECT_EQ(page->GetDelegate(), static_cast<IEditorDelegate*>(m_torva));
    EXPECT_EQ(page->GetName().StdString(), "BROWSER");
    EXPECT_EQ(page->GetPane()->GetBrowserDelegate(), page->GetBrowserDelegate());
    // Checked before the test navigates anywhere, so a path found here can only have come from the
    // shell.
    EXPECT_FALSE(c.browserController->GetCurrentPath().IsEmpty()) << "the shell showed the last location";
    const std::string folder = TestTools::TempPath("shown");
    std::filesystem::create_directories(folder);
    // The controller is moved, not the page, and the page's breadcrumb is read. That shows the
    // page listening to this controller and not to one of its own.
    c.browserController->NavigateToPath(SString(folder.c_str()), true);
    EXPECT_EQ(page->GetNavigator()->GetDisplayPath().StdString(), folder) << "the breadcrumb follows the shell's controller";
    // In the column the list of sounds gets the page's whole width.
    EXPECT_EQ(page->GetPane()->Width(), page->Width());
    EXPECT_EQ(page->GetSourceList()->Width(), page->Width());
}

TEST_F(BrowserPageInEditorTest, TenEditorCyclesLeaveNoRegistrationBehind)
{
    // The counts with the editor open before the first cycle are the measure for all ten. One
    // registration left behind per cycle would already show in the first comparison.
    const size_t main = HandlersOf(Message::TheClass());
    const size_t playback = HandlersOf(PlaybackMessage::TheClass());
    const auto registrations = [this](const VFoundation::VClass* cls) {
        const auto* list = m_port->EditorHandlers().Find(cls);
        // The list holds handler pointers, and the address of that base inside the page need not
        // be the page's own. The cast gives the address the list holds; the page is looked up on
        // each call, so the current one is counted.
        auto* page = static_cast<VMessaging::IMessageHandler*>(EditorPage());
        return list ? std::count(list->begin(), list->end(), page) : 0;
    };
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        SCOPED_TRACE(cycle);
        m_host.Dispatch(effEditClose);
        // What reaches the editor queue while closed finds no freed page.
        m_port->PostMessageToEditor(MT::e_updateBrowserGoToLocation, {-1, -1, -1, -1, -1, -1}, {SValue(SString("/"))});
        // Runs the queue while the window is shut, so the message just posted is handled in the
        // closed state and does not wait for the next open.
        m_torva->RunEditorTick();
        OpenEditor();
        ASSERT_NE(EditorPage(), nullptr);
        EXPECT_EQ(HandlersOf(Message::TheClass()), main);
        EXPECT_EQ(HandlersOf(PlaybackMessage::TheClass()), playback);
        // The totals alone could hide a lost registration made good by a leaked one. The page now
        // in the editor therefore has to be listed exactly once for each message class.
        EXPECT_EQ(registrations(Message::TheClass()), 1);
        EXPECT_EQ(registrations(PlaybackMessage::TheClass()), 1);
    }
    // The shell's page takes the pad menu's folder.
    const std::string folder = TestTools::TempPath("go-here");
    std::filesystem::create_directories(folder);
    m_port->PostMessageToEditor(MT::e_updateBrowserGoToLocation, {-1, -1, -1, -1, -1, -1}, {SValue(SString(folder.c_str()))});
    Settle();
    EXPECT_EQ(m_editor->GetControls().browserController->GetCurrentPath().StdString(), folder);
}

// The editor's controls outlive a closed window, so closing it writes no
// database; the instrument going writes each of the four exactly once.
TEST_F(BrowserPageInEditorTest, EditorCyclesWriteNoDatabaseAndTheInstrumentGoingWritesEachOnce)
{
    const std::vector<std::string> databases = {
        Paths::GetContentPackDatabasePath().StdString(), Paths::GetFavouritesPath().StdString(),
        Paths::GetSearchDatabasePath().StdString(), Paths::GetShortlistsDatabasePath().StdString()};
    // Non-blocking, so reading an empty queue returns an error at once. That is what ends the
    // reading loop below; a blocking descriptor would stop the test there.
    const int watcher = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    for (const std::string& path : databases)
    {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        std::filesystem::create_directories(folder);
        // The folders are watched, not the files: a database may not exist yet, and one renamed
        // into place is a new file that a watch on the old one would not report. The folder has to
        // exist first or the watch cannot be added.
        ASSERT_GE(inotify_add_watch(watcher, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0) << folder;
    }
    // Finished writes (a file closed after writing, or one renamed into
    // place) by full path since the last call.
    const auto written = [&] {
        // Events name their folder only by watch number. Adding a watch for a folder already
        // watched returns the number it has, so this rebuilds the table from number to folder;
        // databases in the same folder share one entry.
        std::map<int, std::string> folders;
        for (const std::string& path : databases)
            folders[inotify_add_watch(watcher, std::filesystem::path(path).parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO)] =
                std::filesystem::path(path).parent_path().string();
        std::map<std::string, int> counts;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = read(watcher, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name has length 0 and is about the folder itself, so it is
                // not counted as a file.
                if (event->len) ++counts[folders[event->wd] + "/" + event->name];
                // Records vary in length, because the name field follows the fixed part of 16
                // bytes. With a name field of 16 the next record starts 32 further on; stepping by
                // the fixed part alone would read the name as an event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return counts;
    };
    // Throws away whatever was written before this point, so the next call reports the cycles and
    // nothing else.
    written();
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        m_host.Dispatch(effEditClose);
        m_torva->RunEditorTick();
        OpenEditor();
    }
    // Other files in the watched folders may be written freely; only a path on the list of
    // databases fails the test.
    for (const auto& [path, count] : written())
        EXPECT_EQ(std::find(databases.begin(), databases.end(), path), databases.end())
            << path << " written " << count << " times by closing the window";
    Close();
    const std::map<std::string, int> atClose = written();
    for (const std::string& path : databases)
    {
        const auto found = atClose.find(path);
        // A path that is absent counts as 0, so a database that was not written fails just as one
        // written twice does. A temporary file renamed into place is counted under the final name
        // once, by the rename.
        EXPECT_EQ(found == atClose.end() ? 0 : found->second, 1) << path;
    }
    close(watcher);
}

// --- pictures

// The pictures show the folder's whole path in the breadcrumb, so their tree
// sits at a path of fixed names; test programs running at once (other
// builds too) take turns on it.
class BrowserPageGoldenTest : public BrowserPageTest
{
protected:
    static constexpr const char* kLibraryParent = "/tmp";
    static constexpr const char* kLibraryName = "Torva Golden Sounds";

    void SetUp() override
    {
        BrowserPageTest::SetUp();
        // The lock belongs to the open file, so it lasts until the descriptor is closed or the
        // process ends, even by a crash. Close-on-exec keeps a started child program from holding
        // it on.
        m_lock = open("/tmp/torva-golden-sounds.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        ASSERT_GE(m_lock, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120 * kSanitizerTimeScale);
        bool locked = false;
        // Tries without blocking every 20 ms, so a program that never lets go ends in a failed
        // assertion after the deadline and not in a test that hangs. The deadline is longer in
        // sanitizer builds, which run slower.
        while (!(locked = flock(m_lock, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(locked) << "another test program holds the pictures' folder";
        // Replaces the tree the base fixture made, and only once the lock is held, since the new
        // one sits at the path shared with other programs.
        m_tree.emplace(kLibraryName, kLibraryParent);
    }
    void TearDown() override
    {
        BrowserPageTest::TearDown(); // removes the tree
        // Puts back the expanded state that ShutPlacesAndDrives switches off, so later tests do
        // not start with these two categories shut.
        for (int category : {1, 2}) WriteExpanded(category, true);
        if (m_lock >= 0) close(m_lock); // and lets the next program in
    }
    VObjectRef<VCtrl::VImage> Picture(float scale)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        const int w = m_page->Width(), h = m_page->Height();
        EXPECT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        // No window pass sets the update rectangles here, so both are set to the whole page; parts
        // outside them could be left out of the picture.
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // The page is drawn without the root behind it. The fill gives the places it leaves
        // uncovered a fixed colour, so the comparison does not depend on what the drawing buffer
        // held.
        g.DrawRectSolid(TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDarkest")));
        m_page->Draw(g);
        EXPECT_TRUE(offscreen.StopDrawing());
        return offscreen.GetImage();
    }
    void ExpectGolden(const char* name)
    {
        for (float scale : {1.0f, 2.0f})
        {
            const VObjectRef<VCtrl::VImage> image = Picture(scale);
            ASSERT_TRUE(image);
            const std::string file = std::string(name) + (scale == 1.0f ? ".png" : "@2x.png");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, std::string(TORVA_GOLDEN_DIR) + "/browser", file));
        }
    }
    // -1 means there is no descriptor to close, which is how TearDown finds it when SetUp ended
    // before the lock file was opened.
    int m_lock = -1;

    static void WriteExpanded(int category, bool expanded)
    {
        Options::WriteBoolean(SString::WithFormat<64>(BrowserSourceList::kExpandedKey, BrowserSourceList::CategoryName(category)),
                              expanded);
    }
    // The page made again with Places and Drives shut, so the tree shows the
    // content packs and the favourites together.
    void ShutPlacesAndDrives()
    {
        Root().RemoveChild(m_page.get());
        m_page.reset();
        // Written between taking the old page down and making the new one, whose tree takes up the
        // stored state. Changing the options under a page that is already there would not shut its
        // categories.
        for (int category : {1, 2}) WriteExpanded(category, false);
        m_page = MakePage();
    }

    // A folder of sounds and kits a musician would keep.
    std::string SoundsFolder()
    {
        const std::string folder = m_tree->Folder("Eighties Kit");
        for (const char* name : {"Clap.wav", "Hat closed.wav", "Hat open.wav", "Kick 1.wav", "Kick 2.wav", "Ride.wav",
                                 "Rim.wav", "Snare.wav", "Tom high.wav", "Tom low.wav"})
            m_tree->Wav(std::string("Eighties Kit/") + name, 2000);
        m_tree->Folder("Eighties Kit/Toms");
        m_tree->InstrumentFiles(*m_torva, "Eighties Kit");
        return folder;
    }
};

TEST_F(BrowserPageGoldenTest, BrowserPageGolden)
{
    // Comes first because it replaces the page: the search text, the open pane and the marked rows
    // set up below would be lost with the old one.
    ShutPlacesAndDrives();
    const std::string folder = SoundsFolder();
    m_tree->Pack("Packs/Vintage Machines", "VM", 32);
    for (const auto& [category, path] : {std::pair{BrowserSourceList::CategoryName(3), folder},
                                         std::pair{BrowserSourceList::CategoryName(0), m_tree->At("Packs/Vintage Machines")}})
    {
        IBrowserDelegate::PathArray paths;
        paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(path.c_str())));
        m_controller->AddItemsToBrowserObjectArrays(SString(category), paths);
    }
    Go(folder);
    // A term in the box, the pane open with two criteria and the results listed.
    m_page->GetHeader()->GetSearchBox()->SetText(SString("Kick"));
    m_page->DoToggleSearchPane(true);
    RunSlide();
    BrowserSearchPaneOptionItem* row0 = m_page->GetSearchPane()->GetRow(0);
    BrowserSearchPaneOptionItem* row1 = m_page->GetSearchPane()->GetRow(1);
    ASSERT_TRUE(row0 && row1);
    row0->GetTermBox()->SetText(SString("Kick"));
    row1->GetTermBox()->SetText(SString("Snare"));
    m_page->GetSearchPane()->StartSearch();
    // The search moves on only when the pane is ticked, and the short sleeps leave it time to
    // work. After 400 passes, about 2 s of waiting, the loop gives up and the path and row checks
    // below report the failure.
    for (int i = 0; i < 400 && m_page->GetSearchPane()->GetState() != BrowserSearchPane::kIdle; ++i)
    {
        m_page->GetSearchPane()->ATC_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_page->GetSearchPane()->ATC_Tick();
    Settle();
    // While results are shown the controller gives this fixed name in place of a folder. It makes
    // sure the picture is of the results and not of the folder opened before.
    ASSERT_EQ(Current(), "Search-Path");
    ASSERT_GE(PageList().GetNumberOfRows(), 2u);
    const std::string first = PageList().GetItemAt(0)->GetEntry()->filename.StdString();
    const std::string second = PageList().GetItemAt(1)->GetEntry()->filename.StdString();
    // The preview mark and the 60 percent load are set on the pane directly, on two different
    // rows. With no sound playing or loading, neither can move on before both scales are drawn.
    m_page->GetPane()->PreviewStarted(SString(first.c_str()));
    m_page->GetPane()->UpdateFileLoadProgress(VString(second.c_str()), 0.6f);
    EXPECT_EQ(m_page->GetNavigator()->GetButtons().empty(), false);
    ExpectGolden("browser-page");
}

TEST_F(BrowserPageGoldenTest, BrowserPageFolderGolden)
{
    // The plain state: no search, the page as SetUp made it, and the tree's categories left as
    // they are stored. It complements the crowded picture above, where Places and Drives are shut.
    Go(SoundsFolder());
    ExpectGolden("browser-page-folder");
}

} // namespace
} // namespace TorvaTest
