/*
 * Builds the browser page from its skin, joins its panels to one another and to the browser
 * delegate, and keeps them in step with the editor. Construction loads the skin and then looks the
 * panels up by name; SetDelegate later opens the message flow, in which playback notices end at
 * the pane and other messages may go to the pane before the page acts on them. The search pane's
 * slide lives in m_slide and m_slidingOpen, and FinishSlide is its way to an early end.
 * Spring-back state is shared by the whole process, so a page has to leave the waiting list before
 * it dies.
 */
#include "Browser.h"

#include "Animation.h"
#include "AnimationCurves.h"
#include "BrowserFileList.h"
#include "BrowserHeader.h"
#include "BrowserPane.h"
#include "BrowserPathNavigator.h"
#include "BrowserSearchPane.h"
#include "BrowserSourceList.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "EngineState.h"
#include "GuiCallback.h"
#include "IBrowserDelegate.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlaybackMessage.h"
#include "RootControl.h"
#include "AudioFile.h"

#include <algorithm>
#include <chrono>
#include <vector>

using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MainMessage = VMessaging::TMessage<6, 3>;
namespace MT = MessageType;

V_IMPLEMENT_CLASS(Browser, VCtrl::CtrlPanel)

namespace {

// One timer for every page of the process; the pages that asked since it
// started, each restored when it fires. Passes and the editor's own entries
// never overlap (the timer's pass lock), so the list needs no lock of its own.
VCtrl::GuiCallback& SpringBackTimer()
{
    static VCtrl::GuiCallback timer;
    return timer;
}

// The pointers are not owned. A page adds itself in SplitViewRectChanged and its destructor erases
// it, so no entry outlives its page.
std::vector<Browser*>& PagesWaitingForSpringBack()
{
    static std::vector<Browser*> pages;
    return pages;
}

// Answers only whether the pane gets the message; the page's own switch still runs afterwards. The
// MIDI learn change is in both places: the pane sees to itself first, then the page sets its other
// panels.
bool IsForwardedToPane(uint32_t type)
{
    switch (type)
    {
    case MT::e_stopPreview:
    case MT::e_updateMIDILearnStateChanged:
    case MT::e_updateBrowserNextFile:
    case MT::e_updateBrowserPrevFile:
    case MT::e_updateBrowserNextLocation:
    case MT::e_updateBrowserPrevLocation:
    case MT::e_updateBrowserRefresh:
    case MT::e_updateBrowserEnter:
    case MT::e_updateBrowserParent:
    case MT::e_updateBrowserAutoMode:
    case MT::e_updateBrowserSliceMode:
    case MT::e_updateBrowserPreviewMode:
    case MT::e_updateSliceModeChanged:
    case MT::e_updatePreviewVolume:
    case MT::e_updatePreviewModeChanged: return true;
    default: return false;
    }
}

} // namespace

// The delegate is stored before ConnectChildren runs, because that method hands it on to the
// panels and asks it for the search controller. With an empty resource path no skin is loaded,
// which is why the code below tests each panel before using it.
Browser::Browser(IBrowserDelegate* delegate, const VObjectRef<VCtrl::CtrlStyle>& style, VFoundation::VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass()), m_browserDelegate(delegate)
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, false, false);
    }
    ConnectChildren();
}

Browser::~Browser()
{
    // The timer is shared, so it stops only when no other page is waiting. With two pages waiting,
    // the first one destroyed leaves it running for the second.
    std::erase(PagesWaitingForSpringBack(), this);
    if (PagesWaitingForSpringBack().empty()) SpringBackTimer().Stop();
    // Ends the slide while the panels are still held, so the root has no block left that moves
    // them.
    FinishSlide();
    // The listeners set in ConnectChildren capture this page. A panel held elsewhere could outlive
    // it and call into freed memory, so each of them is taken off here.
    if (m_splitView) m_splitView->RemoveListener(CtrlEvent::eRectChanged);
    if (m_sourceList)
    {
        m_sourceList->RemoveListener(CtrlEvent::eValueChanged);
        if (m_searchPane) m_searchPane->RemoveListener(m_sourceList.get());
    }
    // The location buttons may go before the pane: the pane lets go of them now.
    if (m_pane)
    {
        for (VCtrl::CtrlButton* location : {m_nextLocation, m_previousLocation})
            if (location)
            {
                location->RemoveListener(CtrlEvent::eValueChanged);
                // Cleared only while it is still our pane; a provider set by someone else stays.
                if (location->GetToolTipProvider() == m_pane.get()) location->SetToolTipProvider(nullptr);
            }
        m_pane->SetNextPreviousLocationButtons(nullptr, nullptr);
    }
    if (m_header)
    {
        m_header->RemoveListener(CtrlEvent::eValueChanged);
        m_header->RemoveListener(CtrlEvent::eCustom);
        m_header->SetPage(nullptr);
    }
}

// Looks the panels up by the names the skin gives them and then joins them. The lookups come
// first, since the joining passes panels to each other: the pane takes the navigator and the
// location buttons, and the header takes the pane and its file list.
void Browser::ConnectChildren()
{
    Connect(m_splitView, SString("SplitView"), -1, nullptr);
    Connect(m_sourceList, SString("SourceList"), -1, nullptr);
    Connect(m_header, SString("Header"), -1, nullptr);
    Connect(m_pane, SString("Browser"), -1, nullptr);
    Connect(m_searchPane, SString("Search"), -1, nullptr);
    Connect(m_navigator, SString("Navigator"), -1, nullptr);

    if (m_sourceList)
    {
        m_sourceList->SetDelegate(m_browserDelegate);
        // A saved search run again from the list shows its criteria.
        m_sourceList->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { DoToggleSearchPane(true); });
    }
    // A child that is missing or of another class gives null here, and the users of these two
    // pointers test for that.
    m_nextLocation = dynamic_cast<VCtrl::CtrlButton*>(GetChildWithName(SString("NextLocnButton"), true));
    m_previousLocation = dynamic_cast<VCtrl::CtrlButton*>(GetChildWithName(SString("PrevLocnButton"), true));
    if (m_pane)
    {
        m_pane->SetNextPreviousLocationButtons(m_nextLocation, m_previousLocation);
        m_pane->SetDelegate(m_browserDelegate);
        m_pane->SetNavigator(m_navigator.get());
    }
    if (m_navigator) m_navigator->SetBrowserDelegate(m_browserDelegate);
    BrowserSearchController* search = m_browserDelegate ? m_browserDelegate->GetSearchController() : nullptr;
    if (m_header)
    {
        m_header->SetBrowserDelegate(m_browserDelegate);
        m_header->SetSearchController(search);
        m_header->SetInterfaceDelegate(m_pane.get());
        m_header->SetPage(this);
        m_header->SetListener(CtrlEvent::eValueChanged,
                              [this](const CtrlEvent&) { DoToggleSearchPane(!IsSearchPaneOpen()); });
        // A new shortlist: the list starts editing its name.
        m_header->SetListener(CtrlEvent::eCustom, [this](const CtrlEvent& event) {
            if (m_sourceList) m_sourceList->HandleControlEvent(event);
        });
    }
    if (m_searchPane)
    {
        m_searchPane->SetSearchController(search);
        m_searchPane->SetDelegate(m_browserDelegate);
        // The list hears value changes of the search pane directly, not through the page. The
        // destructor undoes this link by the list's pointer, so it needs both panels alive.
        if (m_sourceList) m_searchPane->AddListener(m_sourceList.get(), CtrlEvent::eValueChanged);
        // Closed, it takes no room and no clicks.
        m_searchPane->SetVisible(m_searchPane->Height() > 0);
    }
    if (m_header && m_pane)
    {
        // Header and file list point at each other, so this waits until both the header and the
        // pane have been looked up.
        m_header->SetFileList(m_pane->GetFileList());
        if (BrowserFileList* list = m_pane->GetFileList()) list->SetHeader(m_header.get());
    }
    ReadPadsTrackBrowser();
    if (m_splitView)
        m_splitView->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& event) { SplitViewRectChanged(event); });
    // The height the skin gave the search pane decides the starting state, so the top edges match
    // what is on screen before any toggle.
    SetSubPanelResizeModes(IsSearchPaneOpen());
}

void Browser::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    if (m_header) m_header->SetDelegate(delegate);
    if (m_pane) m_pane->SetDelegate(delegate);
    // A null delegate gives a null port, and both registrations are still called with it, so
    // taking the delegate away follows the same path as setting one.
    IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
    m_mainRegistration.Register(port, MainMessage::TheClass(), this);
    m_playbackRegistration.Register(port, PlaybackMessage::TheClass(), this);
}

// --- messages

void Browser::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    const uint32_t type = message->GetMessageType();
    // Playback notices are told apart by class, before their type is looked at. The return below
    // keeps them out of the page's own switch, even when there is no pane.
    if (dynamic_cast<PlaybackMessage*>(message))
    {
        if (!m_pane) return;
        if (type == MT::e_updateAudioPlaybackStopped)
            m_pane->PreviewStopped();
        else if (type == MT::e_updateAudioPlaybackStarted && GetDelegate())
            if (VObjectRef<AudioFile> file = GetDelegate()->GetPreviewAudioFile()) m_pane->PreviewStarted(file->GetPath());
        return;
    }
    // The pane goes first; the switch below may then act on the same message.
    if (m_pane && IsForwardedToPane(type)) m_pane->HandleMessage(message);
    // An index past the end reads as a default SValue, so a message with too few values does not
    // read out of bounds.
    const auto value = [message](unsigned index) {
        return index < message->GetNumberOfMessageValues() ? message->GetMessageValue(index) : SValue();
    };
    switch (type)
    {
    case MT::e_registryOptionsChanged: ReadPadsTrackBrowser(); break;
    case MT::e_updateMIDILearnStateChanged:
        EnableForLearnState(value(0).ValueAsBool(), false);
        Invalidate();
        break;
    case MT::e_notifyFileLoadProgress:
    {
        // Both the path and the progress are needed, so a shorter message is dropped before its
        // values are touched.
        if (message->GetNumberOfMessageValues() < 2) break;
        // The path leaves with the message's value: the message goes back to
        // its pool, the string stays with us while the pane reads it.
        VObjectRef<VString> path(dynamic_cast<VString*>(message->GetMessageValue(0).ValueAsMutableObject()));
        message->GetMessageValue(0).SetValueToObject(nullptr);
        if (m_pane && path) m_pane->UpdateFileLoadProgress(*path, value(1).ValueAsFloat());
        break;
    }
    case MT::e_updateBrowserGoToLocation:
    {
        // The first page to take the folder hands back false: every page of
        // the instrument hears the message, one browser goes there.
        if (message->GetNumberOfMessageValues() < 1 || message->GetMessageValue(0).GetValueType() != SValue::kValueString)
            break;
        SString folder;
        message->GetMessageValue(0).ValueAsString(folder);
        if (m_browserDelegate && !folder.IsEmpty()) m_browserDelegate->NavigateToPath(folder, true);
        // Value 0 is now a boolean, so the string test above fails for a page that gets the same
        // message later.
        message->SetMessageValue(0, SValue(false));
        break;
    }
    // The pad index is counted within the current engine, so a change of engine can mean another
    // pad as well, and both messages lead to the same step.
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
        if (m_padsTrackBrowser) FollowSelectedPad();
        break;
    default: break;
    }
}

void Browser::ReadPadsTrackBrowser()
{
    // Kept as a member so that a pad change does not read the options each time. The
    // options-changed message reads it again; an option never set counts as off.
    m_padsTrackBrowser = Options::ReadBoolean(SString(OptionKeys::kOptionKeyBrowserPadsTrackBrowser), false);
}

void Browser::FollowSelectedPad()
{
    IEditorDelegate* delegate = GetDelegate();
    if (!delegate || !m_browserDelegate) return;
    const int engine = delegate->GetCurrentEngineIndex();
    const int pad = delegate->GetCurrentPadOfCurrentEngineIndex();
    // Tested before the cast below: a pad of -1 would turn into a huge unsigned index.
    if (pad < 0 || pad >= EngineState::kNumberOfPads) return;
    const EngineState* state = delegate->GetEngineState(engine);
    if (!state) return;
    const PadState& padState = state->GetPadState(static_cast<unsigned>(pad));
    // A pad without a remembered folder leaves the browser where it is.
    if (padState.HasBrowserLocation()) m_browserDelegate->NavigateToPath(padState.GetBrowserLocation(), false);
}

// --- enabling

void Browser::EnableForLearnState(bool learning, bool withPane)
{
    // The pane handles its own list and buttons on the learn message.
    if (withPane && m_pane) m_pane->SetEnabled(!learning);
    // The casts give the three pointers one common type, which the braced list needs. The header
    // is not touched here.
    for (VCtrl::Ctrl* panel : {static_cast<VCtrl::Ctrl*>(m_sourceList.get()), static_cast<VCtrl::Ctrl*>(m_navigator.get()),
                               static_cast<VCtrl::Ctrl*>(m_searchPane.get())})
        if (panel) panel->SetEnabled(!learning);
}

void Browser::SetUserEnableState(bool enabled)
{
    CtrlPanel::SetUserEnableState(enabled);
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    if (!root) return;
    // Runs after the base call, so the learn state has the last word on these panels. The pane is
    // included this time because no learn message comes along to tell it.
    EnableForLearnState(root->GetMIDILearnState(), true);
    Invalidate();
}

// --- the search pane's slide

bool Browser::IsSearchPaneOpen() const
{
    // Read from the height and not from a flag, so a pane halfway through a slide, say 60 of 125,
    // counts as open in either direction.
    return m_searchPane && m_searchPane->Height() > 0;
}

int Browser::HeaderBottom() const
{
    // Without a header the panels start at the top edge of the page.
    return m_header ? m_header->GetRect().Bottom() : 0;
}

void Browser::SetSubPanelResizeModes(bool open)
{
    // With a header ending at 40 and a navigator 24 high, open gives 165 for the navigator and 189
    // for the split view; closed gives 40 and 64. DoToggleSearchPane works out its targets by the
    // same sums, and the two must agree or a later resize of the page would move the panels off
    // their places.
    const int top = HeaderBottom() + (open ? kSearchPaneHeight : 0);
    if (m_navigator) m_navigator->SetAxisResizeMode(Top, FixedNear, static_cast<float>(top));
    if (m_splitView)
        m_splitView->SetAxisResizeMode(Top, FixedNear, static_cast<float>(top + (m_navigator ? m_navigator->Height() : 0)));
}

// Works out where each panel should end, then lets one animation block move them all together. The
// targets start from the present rectangles and change only vertical places and heights, so a
// slide can be turned round midway.
void Browser::DoToggleSearchPane(bool open)
{
    if (!m_searchPane || !m_navigator || !m_splitView) return;
    // m_slide is not cleared when a slide ends by itself, so a pointer alone does not mean that
    // something is moving.
    const bool sliding = m_slide && !m_slide->IsFinished();
    // Until the first frame the pane's height still tells the old state.
    if (sliding ? open == m_slidingOpen : open == IsSearchPaneOpen()) return;
    const int bottom = HeaderBottom();
    TRect<int> search = m_searchPane->GetRect();
    TRect<int> navigator = m_navigator->GetRect();
    TRect<int> previous = m_previousLocation ? m_previousLocation->GetRect() : TRect<int>();
    TRect<int> next = m_nextLocation ? m_nextLocation->GetRect() : TRect<int>();
    TRect<int> split = m_splitView->GetRect();
    if (open)
    {
        search.y = bottom;
        search.height = kSearchPaneHeight;
    }
    else
    {
        search.height = 0;
    }
    // The breadcrumb and the two location buttons share one row, hence one top edge for all three.
    navigator.y = previous.y = next.y = bottom + (open ? kSearchPaneHeight : 0);
    split.y = navigator.y + navigator.height;
    // The split view takes what is left: a page 600 high with the split at 189 gives 411. A page
    // shorter than 189 gives 0 and not a negative height.
    split.height = std::max(0, Height() - split.y);
    SetSubPanelResizeModes(open);

    VCtrl::CtrlRoot* root = GetRoot();
    // The old block goes first, or two blocks would pull the same panels towards different places.
    if (m_slide && root) root->RemoveAnimation(m_slide);
    m_slidingOpen = open;
    // Shown before it grows; hidden, it would open unseen.
    if (open) m_searchPane->SetVisible(true);
    const auto slide = std::make_shared<VCtrl::AnimationBlock>();
    // Either location button may be null, and then gets no animation; its empty rectangle is never
    // used.
    const auto move = [&slide](VCtrl::Ctrl* control, const TRect<int>& target) {
        if (control)
            slide->AddAnimation(std::make_shared<VCtrl::CtrlBoundsAnimation>(control, target, kSlideMs,
                                                                             &VCtrl::AnimationCurves::Logarithmic));
    };
    move(m_searchPane.get(), search);
    move(m_navigator.get(), navigator);
    move(m_splitView.get(), split);
    move(m_previousLocation, previous);
    move(m_nextLocation, next);
    // The block may outlive the page; it reaches back only while the page lives.
    const std::weak_ptr<VCtrl::Ctrl* const> self = WeakSelf();
    slide->SetEndFunction([this, self](VCtrl::Animation const*) {
        if (self.expired()) return;
        // The height reached decides, so a pane that ended open stays visible.
        if (m_searchPane && m_searchPane->Height() <= 0) m_searchPane->SetVisible(false);
        Invalidate();
    });
    // Stored before the root is asked: without a root, FinishSlide below takes the block from this
    // member.
    m_slide = slide;
    if (root)
    {
        root->AddAnimation(slide);
        return;
    }
    // Off any root nothing ticks: the panels go straight to their places.
    FinishSlide();
}

void Browser::FinishSlide()
{
    // The member is emptied before any panel moves, so a second call finds nothing and returns.
    // That happens when the page leaves its root and is destroyed later.
    const std::shared_ptr<VCtrl::Animation> slide = std::move(m_slide);
    m_slide.reset();
    if (!slide) return;
    // Off the root first, so no further frame can move a panel away from the target set below.
    if (VCtrl::CtrlRoot* root = GetRoot()) root->RemoveAnimation(slide);
    if (auto* block = dynamic_cast<VCtrl::AnimationBlock*>(slide.get()))
        for (const auto& child : block->Children())
            if (auto* bounds = dynamic_cast<VCtrl::CtrlBoundsAnimation*>(child.get()))
                bounds->GetControl()->SetRect(bounds->GetTargetRect());
    // Hides the shut pane here as well, without counting on the block's end function.
    if (!m_slidingOpen && m_searchPane) m_searchPane->SetVisible(false);
}

void Browser::AboutToBeDisconnectedFromRoot()
{
    // Comes before the base call, while the page can still reach the root that holds the block.
    FinishSlide();
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

// --- the splitter's spring-back

void Browser::SplitViewRectChanged(const CtrlEvent& event)
{
    if (!m_splitView) return;
    // A drag tells the bar's new place before moving the bar; a resize of the
    // view tells nothing, and the bar is where it is.
    int position = m_splitView->GetSplitterPosition();
    if (m_splitView->IsModal())
        position = m_splitView->IsVertical() ? event.GetPoint().y : event.GetPoint().x;
    // Any place but 0 is worth going back to. With the bar at 180 and then dragged to 0, the 180
    // stays remembered and the page asks for spring-back.
    if (position != 0)
    {
        m_rememberedSplitterPosition = position;
        return;
    }
    // The starting value of -1 means that no open place has been seen yet, so there is nothing to
    // restore.
    if (m_rememberedSplitterPosition <= 0) return;
    std::vector<Browser*>& waiting = PagesWaitingForSpringBack();
    // A drag can report 0 several times; the page still waits only once.
    if (std::find(waiting.begin(), waiting.end(), this) == waiting.end()) waiting.push_back(this);
    // The callback is a static method, so the timer holds no page; the pages are found through the
    // list.
    SpringBackTimer().Start(&Browser::SpringBackWaitingPages,
                            std::chrono::duration<float>(kSpringBackSeconds), false, false);
}

void Browser::SpringBackWaitingPages()
{
    SpringBackTimer().Stop();
    std::vector<Browser*> pages;
    // Moving a splitter can fire SplitViewRectChanged, which may add to the shared list. Swapping
    // it out first keeps this loop's iterators valid and leaves new requests for the next run.
    pages.swap(PagesWaitingForSpringBack());
    for (Browser* page : pages)
        if (page->m_splitView && page->m_rememberedSplitterPosition > 0)
            page->m_splitView->SetSplitterPosition(page->m_rememberedSplitterPosition, false, true, false);
}
