// The file-list pane on the real controller with recorded loads: what each
// control does, the location buttons after every move, the remote messages
// (ignored during learn), the preview play/stop button over auto-preview on
// and off, the slice-mode re-preview, the volume echo, the twelve learned
// bindings and the pane as drawn.

#include "BrowserPageBench.h"
#include "Binding.h"
#include "BindingMap.h"
#include "BrowserPane.h"
#include "BrowserPathNavigator.h"
#include "CToolTipProviderRequest.h"
#include "Convertor.h"
#include "CtrlButton.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "SkinLint.h"
#include "Styles.h"

#include <cmath>
#include <filesystem>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
namespace MT = MessageType;
using VCtrl::CtrlButton;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Call = RecordingAllocationManager::Call;

// Each pair is a control's name and the class the skin must give it. The checker's problems are
// reported one by one with ADD_FAILURE, which doesn't stop the test, so a single run lists all the
// controls that are wrong.
TEST_F(InstrumentTest, TheFileListPaneSkinHoldsTheControlsThePaneConnects)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/Browser/FileList.skin",
                                {{"FileList", "BrowserFileList"},
                                 {"NextFileButton", "CtrlButton"},
                                 {"PrevFileButton", "CtrlButton"},
                                 {"RefreshButton", "CtrlButton"},
                                 {"EnterButton", "CtrlButton"},
                                 {"ParentButton", "CtrlButton"},
                                 {"PreviewButton", "CtrlButton"},
                                 {"AutoAllocateButton", "CtrlButton"},
                                 {"SliceModeButton", "CtrlButton"},
                                 {"StopButton", "CtrlButton"},
                                 {"PreviewVolume", "CtrlSlider"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// Fixture that builds a pane by hand and wires it to the bench's controller. The two location
// buttons and the path navigator are not children of the pane: they sit beside it on the root and
// are handed to it, so the fixture has to create, connect and remove them itself.
class BrowserPaneBench : public BrowserPageBench
{
protected:
    void SetUp() override
    {
        // The base goes first because the steps below use m_controller, m_torva and m_port, which
        // this class doesn't set up.
        BrowserPageBench::SetUp();
        m_tree.emplace("pane");
        UseRecorder();
        m_pane = BrowserPane::NewTyped();
        Root().AddChild(m_pane.get());
        m_pane->SetRect(40, 80, 560, 460);
        m_next = CtrlButton::NewTyped();
        m_previous = CtrlButton::NewTyped();
        for (auto [button, x, name] : {std::tuple{m_previous.get(), 610, "PrevLocnButton"},
                                       std::tuple{m_next.get(), 650, "NextLocnButton"}})
        {
            button->SetName(SString(name));
            button->SetText(SString(name));
            button->SetIsMomentary(true);
            Root().AddChild(button);
            button->SetRect(x, 40, 36, 20);
        }
        m_nav = BrowserPathNavigator::NewTyped();
        m_nav->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("BrowserPathNavigatorStyle")));
        m_nav->SetBrowserDelegate(m_controller.get());
        Root().AddChild(m_nav.get());
        m_nav->SetRect(40, 56, 560, 20);
        // The pane gets its outside controls before its delegates, so they are already known when
        // a delegate is set and the pane brings its controls up to date.
        m_pane->SetNextPreviousLocationButtons(m_next.get(), m_previous.get());
        m_pane->SetNavigator(m_nav.get());
        // SetDelegate is overloaded on the interface type. The cast names the overload, so the
        // browser delegate and the editor delegate below land in their own slots.
        m_pane->SetDelegate(static_cast<IBrowserDelegate*>(m_controller.get()));
        m_pane->SetDelegate(static_cast<IEditorDelegate*>(m_torva));
        // Registered last, when the pane is fully wired, so that the first message forwarded finds
        // a pane with its delegates in place.
        m_port->RegisterHandler(Message::TheClass(), &m_forward, m_port->EditorHandlers());
    }
    void TearDown() override
    {
        // Undone first, so that no message is forwarded to the pane while it is being taken apart.
        m_port->UnregisterHandler(Message::TheClass(), &m_forward);
        // The null test lets this run after a SetUp that stopped half way. Controls leave their
        // parent before the fixture drops its own references to them. The casts give the list one
        // element type.
        for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_pane.get()), static_cast<VCtrl::Ctrl*>(m_next.get()),
                                     static_cast<VCtrl::Ctrl*>(m_previous.get()), static_cast<VCtrl::Ctrl*>(m_nav.get())})
            if (control && control->GetParent()) control->GetParent()->RemoveChild(control);
        // The pane goes before the navigator and the buttons, since it was given plain pointers to
        // them.
        m_pane.reset();
        m_nav.reset();
        m_next.reset();
        m_previous.reset();
        BrowserPageBench::TearDown();
        // The folders were made after the base was set up but are kept until its teardown is done,
        // so the controller doesn't lose the tree it was showing while it is still in use.
        m_tree.reset();
    }

    BrowserFileList& PaneList() { return *m_pane->GetFileList(); }
    // Each call adds a place to the location history: after Go(one) and Go(two), the previous
    // button leads back to one. Tests that need an enabled previous button therefore call this
    // twice.
    void Go(const std::string& path) { m_controller->NavigateToPath(SString(path.c_str()), true); }
    std::string Current() const { return m_controller->GetCurrentPath().StdString(); }
    // Returns the full paths of the selected entries. A null result from the list is treated like
    // an empty selection, so callers can test for both with empty().
    std::vector<std::string> Selected()
    {
        std::vector<std::string> out;
        VObjectRef<BrowserFileList::Entries> items = PaneList().GetSelectedItems();
        for (size_t i = 0; items && i < items->Count(); ++i) out.push_back(items->ObjectPtrAtIndex(i)->filename.StdString());
        return out;
    }
    // Replaces the selection instead of adding to it. A path that no row holds leaves nothing
    // selected, which some tests use on purpose to get the no-selection case.
    void SelectRowOf(const std::string& path)
    {
        PaneList().GetTableView()->ClearRowSelection();
        for (unsigned r = 0; r < PaneList().GetNumberOfRows(); ++r)
            if (PaneList().GetItemAt(r)->GetEntry()->filename.StdString() == path)
                PaneList().GetTableView()->AddRowToSelection(r);
    }
    // A remote message as the page forwards it.
    void Remote(uint32_t type, const SValue& value0 = SValue(true))
    {
        // Goes straight to the pane's handler and not through the port, so its direct effects can
        // be checked on the next line without a Settle.
        auto message = Message::NewTyped();
        message->SetMessageType(type);
        // All indices are -1, the same index that the pane's own volume message and its learned
        // bindings carry.
        message->SetMessageIndicies({-1, -1, -1, -1, -1, -1});
        message->SetMessageValues({value0, SValue(), SValue()});
        m_pane->HandleMessage(message.get());
    }
    std::vector<PostedMessage> Posted(uint32_t type)
    {
        // Posted messages are delivered during Settle, so the recorder is read after it. Nothing
        // is cleared here: the result covers all messages of the type since the test last emptied
        // m_recorder.seen.
        Settle();
        return m_recorder.Of(type);
    }
    std::string StopGlyph() const { return m_pane->GetStopButton()->GetText().StdString(); }
    std::string ToolTipOf(VCtrl::Ctrl* control)
    {
        VString text;
        VCtrl::TRect<int> rect;
        // Asks the pane directly, with no hovering. The text stays empty when the pane has nothing
        // to say about the control, and a test below relies on that for the refresh button.
        m_pane->GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(control), {}, 0, 0), text, rect);
        return text.StdString();
    }

    // The page's part: browser messages on the editor side reach the pane.
    struct Forward : VMessaging::IMessageHandler
    {
        explicit Forward(BrowserPaneBench& bench) : bench(bench) {}
        void HandleMessage(VMessaging::Message* message) override
        {
            // The handler lives as long as the fixture while the pane lives only from SetUp to
            // TearDown, hence the null test.
            if (bench.m_pane) bench.m_pane->HandleMessage(message);
        }
        BrowserPaneBench& bench;
    };

    std::optional<BrowserTestTree> m_tree;
    VObjectRef<BrowserPane> m_pane;
    VObjectRef<BrowserPathNavigator> m_nav;
    VObjectRef<CtrlButton> m_next, m_previous;
    // Takes a reference to the fixture under construction. That is fine because the constructor
    // just stores it, and the pane is looked up afresh for each message.
    Forward m_forward{*this};
};

TEST_F(BrowserPaneBench, EachControlDoesItsAction)
{
    const std::string kicks = m_tree->Folder("Kicks");
    const std::string a = m_tree->Wav("Kicks/Kick 1.wav", 100);
    const std::string b = m_tree->Wav("Kicks/Kick 2.wav", 100);
    const std::string sub = m_tree->Folder("Kicks/Soft");
    Go(kicks);
    // Two sounds and one folder: folders count as rows too.
    ASSERT_EQ(PaneList().GetNumberOfRows(), 3u);
    EXPECT_EQ(m_nav->GetDisplayPath().StdString(), kicks) << "the navigator follows";

    Drive().ClickOn(*m_pane->GetNextFileButton());
    // The sort order is left open: the test remembers whichever row comes first, then checks that
    // next leaves it and previous returns to it. at() throws on an empty selection, so a button
    // that selects nothing fails the test cleanly.
    const std::string first = Selected().at(0);
    Drive().ClickOn(*m_pane->GetNextFileButton());
    EXPECT_NE(Selected().at(0), first);
    Drive().ClickOn(*m_pane->GetPreviousFileButton());
    EXPECT_EQ(Selected().at(0), first);

    SelectRowOf(sub);
    Drive().ClickOn(*m_pane->GetEnterButton());
    EXPECT_EQ(Current(), sub);
    Drive().ClickOn(*m_pane->GetParentButton());
    EXPECT_EQ(Current(), kicks);
    // Written while the folder is already listed, so the list has to be read again to get from 3
    // to 4 rows.
    m_tree->Wav("Kicks/Kick 3.wav", 100);
    Drive().ClickOn(*m_pane->GetRefreshButton());
    EXPECT_EQ(PaneList().GetNumberOfRows(), 4u);

    // Drops whatever the steps above may have recorded, so the empty check after the loop speaks
    // for the six switch clicks alone.
    m_allocations.calls.clear();
    struct Switch
    {
        CtrlButton* button;
        // A pointer to member, so one loop can click a button and read the matching flag in the
        // recorder.
        bool RecordingAllocationManager::*state;
    };
    for (const Switch& s : {Switch{m_pane->GetAutoAllocateButton(), &RecordingAllocationManager::autoAllocate},
                            Switch{m_pane->GetSliceModeButton(), &RecordingAllocationManager::autoSlice},
                            Switch{m_pane->GetPreviewButton(), &RecordingAllocationManager::previewPlayback}})
    {
        SCOPED_TRACE(s.button->GetName().StdString());
        // The first click must set the flag and the second clear it, which also needs the flag to
        // be false at the start.
        Drive().ClickOn(*s.button);
        EXPECT_TRUE(m_allocations.*s.state);
        Drive().ClickOn(*s.button);
        EXPECT_FALSE(m_allocations.*s.state);
    }
    EXPECT_TRUE(m_allocations.calls.empty()) << "the switches load nothing";
    (void)a, (void)b;
}

TEST_F(BrowserPaneBench, SwitchesShowTheAllocationManagerWhenTheDelegateIsSet)
{
    m_allocations.autoAllocate = true;
    m_allocations.autoSlice = false;
    m_allocations.previewPlayback = true;
    // The flags were changed behind the pane's back. Setting the same delegate again makes the
    // pane read them anew, which is how an editor opened later shows the current state.
    m_pane->SetDelegate(static_cast<IBrowserDelegate*>(m_controller.get()));
    EXPECT_TRUE(m_pane->GetAutoAllocateButton()->BoolValue());
    EXPECT_FALSE(m_pane->GetSliceModeButton()->BoolValue());
    EXPECT_TRUE(m_pane->GetPreviewButton()->BoolValue());
    EXPECT_EQ(StopGlyph(), BrowserPane::kStopGlyph);
    // With auto-preview on, the button is a momentary stop. With it off, it is a latching
    // play/stop switch.
    EXPECT_TRUE(m_pane->GetStopButton()->IsMomentary());
    // A change made elsewhere shows when its notice arrives.
    m_allocations.autoAllocate = false;
    // Writing the flag alone tells the pane nothing. The message is what makes it read the
    // allocation manager again.
    Remote(MT::e_updatePreviewModeChanged);
    EXPECT_FALSE(m_pane->GetAutoAllocateButton()->BoolValue());
}

TEST_F(BrowserPaneBench, TheLocationButtonsFollowTheHistoryAndNameTheirPlaces)
{
    const std::string one = m_tree->Folder("One"), two = m_tree->Folder("Two");
    Go(one);
    Go(two);
    // Two is the newest place, so there is a way back but none forward. After the step back to one
    // it is the next button that is enabled and names two.
    EXPECT_TRUE(m_previous->IsUserEnabled());
    EXPECT_FALSE(m_next->IsUserEnabled());
    EXPECT_EQ(ToolTipOf(m_previous.get()), "Return to " + one);
    Drive().ClickOn(*m_previous);
    EXPECT_EQ(Current(), one);
    EXPECT_TRUE(m_next->IsUserEnabled());
    EXPECT_EQ(ToolTipOf(m_next.get()), "Move to " + two);
    Drive().ClickOn(*m_next);
    EXPECT_EQ(Current(), two);
    EXPECT_FALSE(m_next->IsUserEnabled());
    EXPECT_EQ(ToolTipOf(m_pane->GetRefreshButton()), "") << "other controls keep their own";
    EXPECT_EQ(m_previous->GetToolTipProvider(), static_cast<VCtrl::ICtrlToolTipProvider*>(m_pane.get()));
    // Without a browser delegate the location buttons do nothing.
    m_pane->SetDelegate(static_cast<IBrowserDelegate*>(nullptr));
    // Clicks and remote messages are both tried, as each must cope with a null delegate. Current()
    // asks the controller itself, so it still reports the place after the pane has let go of it.
    Drive().ClickOn(*m_previous);
    Remote(MT::e_updateBrowserPrevLocation);
    Remote(MT::e_updateBrowserParent);
    EXPECT_EQ(Current(), two);
}

TEST_F(BrowserPaneBench, RemoteMessagesDoWhatTheControlsDoButNotDuringLearn)
{
    const std::string kicks = m_tree->Folder("Kicks");
    m_tree->Wav("Kicks/Kick 1.wav", 100);
    m_tree->Wav("Kicks/Kick 2.wav", 100);
    const std::string soft = m_tree->Folder("Kicks/Soft");
    const std::string other = m_tree->Folder("Other");
    // Other comes first so that a previous location exists. Without it, an unchanged path during
    // learn would not show that the message was ignored.
    Go(other);
    Go(kicks);

    // Learn mode is set in two steps: the root holds the state and the message tells the pane.
    // Both are needed again to switch it off.
    Root().SetMIDILearnState(true);
    Remote(MT::e_updateMIDILearnStateChanged, SValue(true));
    // The table is locked during learn, but the buttons stay enabled because they have to be
    // clicked to become learn targets.
    EXPECT_FALSE(PaneList().IsUserEnabled());
    for (CtrlButton* b : {m_pane->GetNextFileButton(), m_pane->GetPreviousFileButton(), m_pane->GetRefreshButton(),
                          m_pane->GetEnterButton(), m_pane->GetParentButton()})
        EXPECT_TRUE(b->IsUserEnabled()) << b->GetName().StdString();
    // Outside learn each of these would show in the checks below: a selected row, a changed path
    // or a flipped flag.
    for (uint32_t type : {MT::e_updateBrowserNextFile, MT::e_updateBrowserParent, MT::e_updateBrowserPrevLocation,
                          MT::e_updateBrowserAutoMode, MT::e_updateBrowserSliceMode, MT::e_updateBrowserPreviewMode})
        Remote(type);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Current(), kicks);
    EXPECT_FALSE(m_allocations.autoAllocate || m_allocations.autoSlice || m_allocations.previewPlayback);
    Root().SetMIDILearnState(false);
    Remote(MT::e_updateMIDILearnStateChanged, SValue(false));
    EXPECT_TRUE(PaneList().IsUserEnabled());

    Remote(MT::e_updateBrowserNextFile);
    // Nothing was selected before, so next file picks a row to start from. Next and then previous
    // must come back to that same row.
    ASSERT_EQ(Selected().size(), 1u);
    const std::string first = Selected()[0];
    Remote(MT::e_updateBrowserNextFile);
    Remote(MT::e_updateBrowserPrevFile);
    EXPECT_EQ(Selected(), std::vector<std::string>{first});
    SelectRowOf(soft);
    Remote(MT::e_updateBrowserEnter);
    EXPECT_EQ(Current(), soft);
    Remote(MT::e_updateBrowserParent);
    EXPECT_EQ(Current(), kicks);
    // The history is now Other, Kicks, Soft, Kicks, because going to the parent also adds a place.
    // Previous therefore leads to Soft, not to Other, and next returns to Kicks.
    Remote(MT::e_updateBrowserPrevLocation);
    EXPECT_EQ(Current(), soft);
    EXPECT_TRUE(m_next->IsUserEnabled());
    Remote(MT::e_updateBrowserNextLocation);
    EXPECT_EQ(Current(), kicks);
    m_tree->Wav("Kicks/Kick 3.wav", 100);
    // Counted after the file is written but before the refresh, so the extra row must come from
    // the refresh: 3 rows, then 4.
    const unsigned rows = PaneList().GetNumberOfRows();
    Remote(MT::e_updateBrowserRefresh);
    EXPECT_EQ(PaneList().GetNumberOfRows(), rows + 1);

    // A trigger always sends 1: each message flips the switch.
    for (bool expected : {true, false})
    {
        // The value sent is true in both rounds, so a pane that copied the value instead of
        // flipping its switch would fail the second round. All three flags start out false, as
        // checked during learn.
        Remote(MT::e_updateBrowserAutoMode);
        Remote(MT::e_updateBrowserSliceMode);
        Remote(MT::e_updateBrowserPreviewMode);
        EXPECT_EQ(m_allocations.autoAllocate, expected);
        EXPECT_EQ(m_pane->GetAutoAllocateButton()->BoolValue(), expected);
        EXPECT_EQ(m_allocations.autoSlice, expected);
        EXPECT_EQ(m_pane->GetSliceModeButton()->BoolValue(), expected);
        EXPECT_EQ(m_allocations.previewPlayback, expected);
        EXPECT_EQ(m_pane->GetPreviewButton()->BoolValue(), expected);
        EXPECT_EQ(StopGlyph(), expected ? BrowserPane::kStopGlyph : BrowserPane::kStartGlyph);
    }
}

TEST_F(BrowserPaneBench, ThePlayStopButtonOverAutoPreviewOffAndOn)
{
    const std::string kicks = m_tree->Folder("Kicks");
    const std::string kick = m_tree->Wav("Kicks/Kick 1.wav", 100);
    const std::string soft = m_tree->Folder("Kicks/Soft");
    Go(kicks);
    CtrlButton* stop = m_pane->GetStopButton();
    ASSERT_FALSE(m_allocations.previewPlayback);
    EXPECT_EQ(StopGlyph(), BrowserPane::kStartGlyph);
    EXPECT_FALSE(stop->IsMomentary());

    // Off: a latching play/stop switch; nothing to play starts nothing.
    for (const std::string& selection : {std::string(), soft})
    {
        SCOPED_TRACE(selection.empty() ? "no selection" : "a folder first");
        SelectRowOf(selection);
        Drive().ClickOn(*stop);
        EXPECT_TRUE(m_allocations.calls.empty());
        EXPECT_EQ(StopGlyph(), BrowserPane::kStartGlyph);
        EXPECT_FALSE(stop->BoolValue());
    }
    SelectRowOf(kick);
    Drive().ClickOn(*stop);
    // The whole list of calls is compared, so a second load or one with other arguments fails as
    // well.
    Call preview = RecordingAllocationManager::Preview(kick);
    ASSERT_EQ(m_allocations.calls, std::vector<Call>{preview});
    EXPECT_EQ(StopGlyph(), BrowserPane::kStopGlyph);
    EXPECT_EQ(stop->GetDisplayName().StdString(), BrowserPane::kStopName);
    // The load is only recorded here and no voice plays, so the test gives the start notice
    // itself. The notice, not the click, marks the row as previewing.
    m_pane->PreviewStarted(SString(kick.c_str()));
    EXPECT_EQ(PaneList().GetPreviewingRow() ? PaneList().GetPreviewingRow()->GetEntry()->filename.StdString() : "",
              kick);
    m_recorder.seen.clear();
    // The switch is still down from the first click, so this one releases it and posts a stop
    // instead of loading the sound again.
    Drive().ClickOn(*stop);
    EXPECT_EQ(StopGlyph(), BrowserPane::kStartGlyph);
    EXPECT_EQ(Posted(MT::e_stopPreview).size(), 1u);
    // The voice's notices keep the switch in step with the sound.
    Drive().ClickOn(*stop);
    // The selection is unchanged, so the third click starts again. The stop notice that follows
    // stands for a sound that ran to its end, and it must release the switch without a click.
    EXPECT_TRUE(stop->BoolValue());
    m_pane->PreviewStopped();
    EXPECT_FALSE(stop->BoolValue());
    EXPECT_EQ(StopGlyph(), BrowserPane::kStartGlyph);
    m_pane->PreviewStarted(SString(kick.c_str()));
    EXPECT_EQ(StopGlyph(), BrowserPane::kStopGlyph);

    // On: a momentary stop that always posts and keeps its glyph.
    Drive().ClickOn(*m_pane->GetPreviewButton());
    ASSERT_TRUE(m_allocations.previewPlayback);
    EXPECT_TRUE(stop->IsMomentary());
    EXPECT_EQ(StopGlyph(), BrowserPane::kStopGlyph);
    m_allocations.calls.clear();
    m_recorder.seen.clear();
    // One round with nothing selected and one with a sound, since the momentary stop must not
    // depend on the selection. Both clicks are counted together: two posts and no load.
    for (const std::string& selection : {std::string(), kick})
    {
        SelectRowOf(selection);
        Drive().ClickOn(*stop);
    }
    EXPECT_EQ(Posted(MT::e_stopPreview).size(), 2u);
    EXPECT_TRUE(m_allocations.calls.empty());
    // The same notice that brought back the play glyph above must leave the glyph alone while
    // auto-preview is on.
    m_pane->PreviewStopped();
    EXPECT_EQ(StopGlyph(), BrowserPane::kStopGlyph);
    // The remote stop runs the same handler.
    m_recorder.seen.clear();
    Remote(MT::e_stopPreview);
    EXPECT_EQ(Posted(MT::e_stopPreview).size(), 1u);
}

TEST_F(BrowserPaneBench, ASliceModeChangeRepreviewsOnlyASingleSupportedAudioFile)
{
    const std::string loops = m_tree->Folder("Loops");
    const std::string beat = m_tree->Wav("Loops/Beat.wav", 100);
    const std::string fill = m_tree->Wav("Loops/Fill.wav", 100);
    const std::string notes = m_tree->Text("Loops/Notes.txt", "x");
    const std::string inner = m_tree->Folder("Loops/Inner");
    Go(loops);
    struct Case
    {
        const char* what;
        std::vector<std::string> selected;
        // The auto-slice flag at the moment the message arrives. The first two cases differ in
        // this alone, which shows that the pane checks the flag as well as the selection.
        bool autoSlice;
        bool repreviews;
    };
    const Case cases[] = {
        {"one sound", {beat}, true, true},
        {"auto-slice off", {beat}, false, false},
        {"two sounds", {beat, fill}, true, false},
        {"a folder", {inner}, true, false},
        {"nothing", {}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PaneList().GetTableView()->ClearRowSelection();
        for (const std::string& path : c.selected)
            for (unsigned r = 0; r < PaneList().GetNumberOfRows(); ++r)
                if (PaneList().GetItemAt(r)->GetEntry()->filename.StdString() == path)
                    PaneList().GetTableView()->ToggleRowSelection(r);
        // A path missing from the list would leave the selection short and let a case that expects
        // no preview pass for the wrong reason. This stops it.
        ASSERT_EQ(Selected().size(), c.selected.size());
        m_allocations.autoSlice = c.autoSlice;
        // Cleared after the selection is made, so that a load caused by selecting rows is not
        // taken for the answer to the message.
        m_allocations.calls.clear();
        Remote(MT::e_updateSliceModeChanged);
        ASSERT_EQ(m_allocations.calls.size(), c.repreviews ? 1u : 0u);
        if (c.repreviews)
        {
            EXPECT_EQ(m_allocations.calls[0].path, beat);
        }
    }
    (void)notes;
}

TEST_F(BrowserPaneBench, TheVolumeIgnoresItsEchoWhileDraggedAndADoubleClickPostsTheStartingVolume)
{
    VCtrl::CtrlSlider* slider = m_pane->GetPreviewVolume();
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->FloatValue(), m_torva->GetPreviewOutputVolume());
    const VCtrl::TRect<int> r = slider->AbsRect();
    // Points at a quarter and three quarters of the slider's width, far enough apart for the drag
    // to change the value clearly.
    const VCtrl::TPoint<int> left{r.x + r.width / 4, r.y + r.height / 2}, right{r.x + 3 * r.width / 4, r.y + r.height / 2};
    m_recorder.seen.clear();
    // The button stays down after the move, so the slider is still modal when the echo arrives.
    // That state is what makes it ignore the echo.
    Drive().Press(left);
    Drive().Move(right);
    ASSERT_TRUE(slider->IsModal());
    const float dragged = slider->FloatValue();
    Remote(MT::e_updatePreviewVolume, SValue(0.05f));
    EXPECT_FLOAT_EQ(slider->FloatValue(), dragged) << "no jump while dragged";
    Drive().Release(right);
    const std::vector<PostedMessage> sent = Posted(MT::e_setPreviewVolume);
    // Stops before back() would read an empty vector. A drag may post several volumes, so just the
    // last one has to match the slider.
    ASSERT_FALSE(sent.empty());
    EXPECT_FLOAT_EQ(sent.back().values[0].ValueAsFloat(), dragged);
    EXPECT_EQ(sent.back().indices[0], -1);
    // The same kind of message now takes effect, because the release has ended the drag.
    Remote(MT::e_updatePreviewVolume, SValue(0.25f));
    EXPECT_FLOAT_EQ(slider->FloatValue(), 0.25f);

    m_recorder.seen.clear();
    Drive().DoubleClick(left);
    // The double click posts the starting volume but doesn't move the slider to it. The slider
    // gets there when the value comes back.
    EXPECT_NE(slider->FloatValue(), Convertor::kConvertorGainBase) << "the slider waits for the echo";
    const std::vector<PostedMessage> reset = Posted(MT::e_setPreviewVolume);
    ASSERT_FALSE(reset.empty());
    EXPECT_FLOAT_EQ(reset.back().values[0].ValueAsFloat(), Convertor::kConvertorGainBase);
    // The audio side stored it and echoes it; the page forwards the echo.
    for (int i = 0; i < 5 && std::fabs(slider->FloatValue() - Convertor::kConvertorGainBase) > 1e-6f; ++i) Settle();
    EXPECT_FLOAT_EQ(slider->FloatValue(), Convertor::kConvertorGainBase);
    EXPECT_FLOAT_EQ(m_torva->GetPreviewOutputVolume(), Convertor::kConvertorGainBase);
}

TEST_F(BrowserPaneBench, TheTwelveBindingsLearnAndALearnedButtonTogglesAutoLoad)
{
    const std::string one = m_tree->Folder("One"), two = m_tree->Folder("Two");
    // Two places, so that the previous location button is enabled and can be clicked as a learn
    // target.
    Go(one);
    Go(two);
    m_pane->GetFileList();
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* name;
        uint32_t type;
        Binding::BindingType kind;
        // False for the volume alone: its binding carries the message that sets the volume, while
        // the others carry messages that act on the browser.
        bool editorOnly;
    };
    const Row rows[] = {
        {m_pane->GetNextFileButton(), "Next file", MT::e_updateBrowserNextFile, Binding::kTrigger, true},
        {m_pane->GetPreviousFileButton(), "Previous file", MT::e_updateBrowserPrevFile, Binding::kTrigger, true},
        {m_previous.get(), "Previous location", MT::e_updateBrowserPrevLocation, Binding::kTrigger, true},
        {m_pane->GetRefreshButton(), "Refresh", MT::e_updateBrowserRefresh, Binding::kTrigger, true},
        {m_pane->GetEnterButton(), "Enter location", MT::e_updateBrowserEnter, Binding::kTrigger, true},
        {m_pane->GetParentButton(), "Parent location", MT::e_updateBrowserParent, Binding::kTrigger, true},
        {m_pane->GetPreviewButton(), "Preview", MT::e_updateBrowserPreviewMode, Binding::kTrigger, true},
        {m_pane->GetAutoAllocateButton(), "Auto Mode", MT::e_updateBrowserAutoMode, Binding::kTrigger, true},
        {m_pane->GetSliceModeButton(), "Slice Mode", MT::e_updateBrowserSliceMode, Binding::kTrigger, true},
        {m_pane->GetPreviewVolume(), "Preview Volume", MT::e_setPreviewVolume, Binding::kContinuous, false},
        {m_pane->GetStopButton(), "Stop preview", MT::e_stopPreview, Binding::kTrigger, true},
    };
    BindingMap* map = m_torva->GetBindingMap();
    // Starts from an empty map, so that each controller number below must find exactly one
    // binding.
    map->RemoveAllBindings();
    unsigned controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Root().IsLearnable(row.control));
        Root().SetMIDILearnState(true);
        // In learn mode the click picks the control as the target instead of working it. Settle
        // then brings the pending binding to the instrument, which has to hold it before the MIDI
        // event arrives.
        Drive().ClickOn(*row.control);
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // 0xB0 is a control change on the first MIDI channel, which the map knows as channel 0.
        // Each row takes the next controller number, from 40 for the first row to 50 for the
        // eleventh.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 1);
        m_host.SendEvents();
        Settle();
        // Learn is left after each row, so the next event can't be taken for this control again.
        Root().SetMIDILearnState(false);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Browser");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), row.kind);
        EXPECT_EQ(b.IsEditorOnly(), row.editorOnly);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        EXPECT_EQ(b.GetStuffer(), &Binding::StuffToValue0);
        ASSERT_NE(b.GetMessagePrototype(), nullptr);
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageType(), row.type);
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageIndex(0), -1);
        ++controller;
    }
    // The next location button learns too (it is enabled once there is somewhere to go).
    {
        VObjectRef<Binding> binding;
        // The history stands at its newest place, so this button is disabled and can't be learned
        // by a click. Its binding is asked for directly.
        m_pane->GetBindingForControl(m_next.get(), binding);
        EXPECT_STREQ(binding->GetName().CString(), "Next location");
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), MT::e_updateBrowserNextLocation);
        m_pane->GetBindingForControl(m_pane->GetFileList(), binding);
        // A control the pane doesn't know still gets a binding with the usual path. The name, not
        // a null result, tells it apart.
        EXPECT_STREQ(binding->GetPath().CString(), "Browser");
        EXPECT_STREQ(binding->GetName().CString(), "Unbound") << "no control of the table";
    }

    // The learned auto-load button (controller 47), pressed twice: on, then off again.
    const unsigned autoMode = 47;
    for (bool expected : {true, false})
    {
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(autoMode), 127);
        m_host.SendEvents();
        // The event passes through the audio side to the editor, so the flag may take several
        // passes to change. The loop ends early once it has.
        for (int i = 0; i < 10 && m_allocations.autoAllocate != expected; ++i) Settle();
        EXPECT_EQ(m_allocations.autoAllocate, expected);
        EXPECT_EQ(m_pane->GetAutoAllocateButton()->BoolValue(), expected);
        m_host.ClearEvents();
        // The button's release. It must not flip the switch again: if it did, the second press
        // would turn auto-load on where the test expects it off.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(autoMode), 0);
        m_host.SendEvents();
        Settle();
        Settle();
    }
}

// --- pictures ------------------------------------------------------------------------

TEST_F(BrowserPaneBench, FileListPaneGolden)
{
    const std::string kit = m_tree->Folder("Eighties Kit");
    for (const char* name : {"Clap.wav", "Hat closed.wav", "Hat open.wav", "Kick 1.wav", "Kick 2.wav", "Snare.wav"})
        m_tree->Wav(std::string("Eighties Kit/") + name, 2000);
    m_tree->Folder("Eighties Kit/Toms");
    Go(kit);
    SelectRowOf(kit + "/Kick 1.wav");
    // A fixed value keeps the slider's position in the picture independent of the volume the
    // instrument starts with.
    m_pane->GetPreviewVolume()->SetValue(0.6f);
    const auto picture = [&](float scale, bool autoPreview) {
        // Flag and button are set directly, without a click, and UpdateStopButtonState then picks
        // the matching glyph. All three are needed for a consistent picture.
        m_allocations.previewPlayback = autoPreview;
        m_pane->GetPreviewButton()->SetValue(autoPreview);
        m_pane->UpdateStopButtonState();
        VCtrl::OffscreenGraphicsContext offscreen;
        const int w = m_pane->Width(), h = m_pane->Height();
        // The size is in unscaled units and the scale is passed beside it. EXPECT is used because
        // the lambda returns an image, and ASSERT can only be used where the function returns
        // void.
        EXPECT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        // Both update rectangles cover the whole pane, so that no control is skipped as lying
        // outside the area to redraw.
        g.SetAbsoluteUpdateRect({0, 0, w, h});
        g.SetLocalUpdateRect({0, 0, w, h});
        // Fills the background first, so that places the pane leaves unpainted have a known colour
        // in the golden.
        g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(SString("PanelDarkest")));
        m_pane->Draw(g);
        EXPECT_TRUE(offscreen.StopDrawing());
        return offscreen.GetImage();
    };
    // The pane with auto-preview on (the stop glyph), and under it the
    // button strip again with it off (the play glyph).
    constexpr int kStrip = 56; // the two rows of buttons
    for (float scale : {1.0f, 2.0f})
    {
        // Both pictures are finished before the combined one is begun, since each call changes the
        // pane's state and draws in a context of its own.
        const VObjectRef<VCtrl::VImage> on = picture(scale, true);
        const VObjectRef<VCtrl::VImage> off = picture(scale, false);
        ASSERT_TRUE(on && off);
        const int w = m_pane->Width(), h = m_pane->Height();
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h + kStrip), scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, w, h + kStrip});
        g.SetLocalUpdateRect({0, 0, w, h + kStrip});
        // Source rectangles are in image pixels, while destinations are in unscaled units. At
        // scale 2 the 560 by 460 pane is an image of 1120 by 920 pixels.
        const auto px = [scale](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * scale)); };
        g.DrawImage(*on, VCtrl::TPoint<int>(0, 0), VCtrl::TSize<int>(w, h), VCtrl::TPoint<int>(0, 0),
                    VCtrl::TSize<int>(px(w), px(h)));
        // Copies the bottom 56 units of the second picture. At scale 1 they start at 460 - 56 =
        // 404, at scale 2 at pixel 808, and they land at y 460, just below the full pane.
        g.DrawImage(*off, VCtrl::TPoint<int>(0, h), VCtrl::TSize<int>(w, kStrip), VCtrl::TPoint<int>(0, px(h - kStrip)),
                    VCtrl::TSize<int>(px(w), px(kStrip)));
        ASSERT_TRUE(offscreen.StopDrawing());
        // Each scale has its own golden file. Comparing the float exactly is fine here because the
        // loop uses the literal 1.0f itself.
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/browser",
                                                      scale == 1.0f ? "file-list-pane.png" : "file-list-pane@2x.png"));
    }
}

} // namespace
} // namespace TorvaTest
