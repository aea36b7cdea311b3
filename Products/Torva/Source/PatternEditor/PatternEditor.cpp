/*
 * Builds the step grid page from skin controls and rows made in code, and keeps it in step with
 * the engine, the transport and the user's zoom and lane choices. Most changes of shape set a
 * member first and then call SetControlAreas, which rebuilds the child lists and step rectangles,
 * or only redraws when its inputs are the same. Work arrives as control events, as messages from
 * the port's editor queue, and on a timer tick that moves the playing column and applies deferred
 * removals. Rows and headers are made once per track and reused, while lanes are remade on each
 * rebuild.
 */
#include "PatternEditor.h"

#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlDisclosureButton.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlSplitterPanel.h"
#include "Engine.h"
#include "EngineState.h"
#include "GuiCallback.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorGraph.h"
#include "PatternEditorGraphControls.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTimeline.h"
#include "PatternEditorToolBar.h"
#include "PatternEditorTrack.h"
#include "PatternEditorTrackControls.h"
#include "RetroRecorder.h"
#include "SerializationNode.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "TimeInfo.h"
#include "TrackControlsRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;

using DragInfo = PatternEditor::PatternEditorDragInfo;

V_IMPLEMENT_CLASS_RECORD(DragInfo, VFoundation::VObject, "PatternEditorDragInfo")
V_IMPLEMENT_CLASS_NO_FACTORY(DragInfo)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(DragInfo)

PatternEditor::PatternEditorDragInfo::PatternEditorDragInfo() : VObject(TheClass()) {}

PatternEditor::PatternEditorDragInfo::~PatternEditorDragInfo() = default;

V_IMPLEMENT_CLASS(PatternEditor, VCtrl::CtrlPanel)

namespace {

constexpr const char kSkinFolder[] = "Patterns";
constexpr const char kSkinName[] = "PatternEditor.skin";
// A starting height only: SetControlAreas later sizes the header stack and the step container to
// the computed total. 22 px is also the row height ComputeTrackDimensions gives at vertical zoom 0
// with all tracks shown.
constexpr int kStackHeight = 1408; // 64 rows of 22 px
constexpr int kGridMargin = 10;    // the steps stop short of the view's right edge
// Added after the last step. With an 800 px view at zoom 1 and 16 steps, the grid gets 790 px and
// the container becomes 805 px wide.
constexpr int kContainerMargin = 15;
// The horizontal bar keeps this value; for the vertical bar SetControlAreas replaces it with half
// a row.
constexpr int kWheelDelta = 15;

// Halves go away from zero, so 24.5 becomes 25. Step rectangles take their height from this, while
// the rows themselves are rounded down.
int RoundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

// One per process: the single-graph fix-up after the splitter settles at 0.
VCtrl::GuiCallback& SplitterFixUp()
{
    // Built on first use and then shared, so every page that asks gets the same timer object.
    static VCtrl::GuiCallback callback;
    return callback;
}

// Loaded once, on the first row a process makes.
VFoundation::SerializationNode* HeaderTemplate()
{
    // The initialiser runs once, so a failed read is remembered too: the node stays null, and
    // AllocateTrack then makes its headers without loading a skin into them.
    static std::unique_ptr<VFoundation::SerializationNode> node = [] {
        auto loaded = std::make_unique<VFoundation::SerializationNode>();
        if (!PatternEditorTrackControls::ReadSkinNode(*loaded)) loaded.reset();
        return loaded;
    }();
    return node.get();
}

// Returned by reference from the lane getters for a track out of range, so these must outlive any
// caller; a local empty vector would dangle.
const std::vector<VObjectRef<PatternEditorGraph>> kNoLanes;
const std::vector<VObjectRef<PatternEditorGraphControls>> kNoLaneControls;

} // namespace

// There is no delegate yet, so the layout requests made while the skin loads return at once. The
// rows are first built when SetDelegate supplies one.
PatternEditor::PatternEditor() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    m_follow = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), false);
    LoadSkin();
}

PatternEditor::~PatternEditor()
{
    // First: a tick pass must not reach a half-destroyed page.
    SetTicking(false);
    // The port was given this page and the headers as plain pointers, so they are all taken out
    // before anything is destroyed. The headers are still alive here because m_headers is released
    // only after this body ends.
    if (m_registeredWith)
    {
        m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        m_registeredWith->UnregisterHandler(StepRecordMessage::TheClass(), this);
        for (PatternEditorTrackControls* header : m_registeredHeaders)
            m_registeredWith->UnregisterHandler(MainMessage::TheClass(), header);
    }
    ReleasePendingUndo();
    // A pending fix-up holds a bare pointer to the splitter and would use it after the page is
    // gone.
    SplitterFixUp().Stop();
}

// --- building

void PatternEditor::LoadSkin()
{
    // With an empty resource path no skin is read and the page carries on without one, so the code
    // below tests its control pointers before using them.
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skin), false, false, false, true);
    }
    // The size must be set before ConnectControls, which places the splitter by Height(). The call
    // names the base class to skip this class's own SetRect and the layout that goes with it.
    CtrlPanel::SetRect(0, 0, 800, 400);
    ConnectControls();
    UpdateLayout(false);
}

// Finds the skin's controls by name, then hangs content made here in the scroll views. The views
// share two bars: the horizontal one drives the grid, the ruler and the single lane, the vertical
// one the grid and the header column, which is what keeps them aligned.
void PatternEditor::ConnectControls()
{
    if (Connect(&m_splitter, SString("Splitter"), -1, nullptr))
    {
        // At full height the lower pane has no room, which is the multi-track arrangement. It is
        // then locked, and UpdateLayout lifts the lock for its own moves.
        m_splitter->SetSplitterPosition(Height(), true, true, false);
        m_splitter->SetSplitterLockState(true);
        m_splitter->AddListener(this, CtrlEvent::eRectChanged);
    }
    Connect(&m_patternView, SString("PatternScrollView"), -1, nullptr);
    Connect(&m_controlsView, SString("ControlsScrollView"), -1, nullptr);
    Connect(&m_timelineView, SString("TimelineView"), -1, nullptr);
    Connect(&m_singleView, SString("SingleScrollView"), -1, nullptr);
    Connect(&m_hBar, SString("HScrollBar"), -1, nullptr);
    Connect(&m_vBar, SString("VScrollBar"), -1, nullptr);
    const auto horizontal = [this](int delta) {
        DoZoomHorizontal(delta);
    };
    Connect(&m_zoomInH, SString("ZoomInH"), [horizontal](const CtrlEvent&) { horizontal(1); }, -1);
    Connect(&m_zoomOutH, SString("ZoomOutH"), [horizontal](const CtrlEvent&) { horizontal(-1); }, -1);
    Connect(&m_zoomInV, SString("ZoomInV"), [this](const CtrlEvent&) { DoZoomInVertical(); }, -1);
    Connect(&m_zoomOutV, SString("ZoomOutV"), [this](const CtrlEvent&) { DoZoomOutVertical(); }, -1);
    // Sends only a request: the page's own highlight is moved by UpdatePadSelection when
    // e_updatePadSelectionChanged arrives. Apart from the engine, the indices are left out as -1.
    const auto selectPad = [this](uint32_t type) {
        if (m_delegate) m_delegate->SendMessageToSynth(type, CurrentEngine(), -1, -1, -1, -1, -1, {}, {}, {});
    };
    Connect(&m_nextTrack, SString("NextTrackButton"),
            [selectPad](const CtrlEvent&) { selectPad(MT::e_selectNextPad); }, -1);
    Connect(&m_previousTrack, SString("PreviousTrackButton"),
            [selectPad](const CtrlEvent&) { selectPad(MT::e_selectPreviousPad); }, -1);
    ConnectNudges();
    for (VCtrl::CtrlScrollBar* bar : {m_hBar, m_vBar})
    {
        if (!bar) continue;
        bar->SetWheelDelta(kWheelDelta);
        // A value change stores the new scroll position for the current pattern; a double click
        // puts that axis back to its default zoom.
        bar->AddListener(this, CtrlEvent::eValueChanged | CtrlEvent::eMouseLButtonDblClick);
    }

    if (m_timelineView)
    {
        m_timeline = VFoundation::MakeRef<PatternEditorTimeline>();
        m_timeline->Init(0, {0, 0, m_timelineView->Width(), m_timelineView->Height()}, nullptr);
        m_timelineView->SetScrollBars(m_hBar, nullptr);
        m_timelineView->SetScrollingControl(m_timeline.get());
    }
    if (m_controlsView)
    {
        m_controlsStack = VFoundation::MakeRef<VCtrl::CtrlAutoStackBox>();
        m_controlsStack->Init(0, {0, 0, m_controlsView->Width(), kStackHeight}, nullptr);
        m_controlsStack->SetSpacing(0, 0, 0, 0, 0, true);
        m_controlsStack->SetRenderer(
            static_cast<TrackControlsRenderer*>(VFoundation::VClass::Singleton(TrackControlsRenderer::TheClass())));
        // The headers are stacked from the bottom up. LayOutStepContainer does the same for the
        // rows, and both must agree or a header would sit beside another track's steps.
        m_controlsStack->SetShouldLayoutFromTop(false);
        m_controlsView->SetScrollBars(nullptr, m_vBar);
        m_controlsView->SetScrollingControl(m_controlsStack.get());
    }
    if (m_patternView)
    {
        m_stepContainer = VFoundation::MakeRef<PatternEditorPanel>();
        m_stepContainer->Init(0, {0, 0, m_patternView->Width(), kStackHeight}, nullptr);
        m_patternView->SetScrollBars(m_hBar, m_vBar);
        m_patternView->SetScrollingControl(m_stepContainer.get());
    }
    if (m_singleView)
    {
        // Takes the grid's width, not the strip's own, so that the strip's columns can line up
        // with those above it.
        const int width = m_patternView ? m_patternView->Width() : m_singleView->Width();
        m_singleBacking = VFoundation::MakeRef<PatternEditorBackingPanel>();
        m_singleBacking->Init(0, {0, 0, width, kLaneStripHeight}, nullptr);
        m_singleGraph = VFoundation::MakeRef<PatternEditorGraph>(0u);
        m_singleGraph->Init(0, {0, 0, width, kLaneStripHeight}, m_singleBacking.get());
        m_singleGraph->SetTool(PatternEditorTrack::Multi);
        m_singleGraph->AddListener(this, CtrlEvent::eCustom | CtrlEvent::eValueChanged);
        m_singleView->SetScrollBars(m_hBar, nullptr);
        m_singleView->SetScrollingControl(m_singleBacking.get());
    }
    if (Connect(&m_singleControls, SString("SingleAutoControl"), -1, nullptr))
    {
        m_singleControls->SetTrackControlsDelegate(this);
        // The strip shows one lane, so there is nothing to add or remove.
        m_singleControls->RemoveAddAndRemoveButtons();
        // Custom events from these controls go straight to the graph; the page does not listen for
        // them.
        if (m_singleGraph) m_singleControls->AddListener(m_singleGraph.get(), CtrlEvent::eCustom);
    }
    UpdateZoomButtons();
}

// The two zoom numbers run in opposite directions. A higher horizontal number means wider steps,
// but the vertical number is taken off the row height, so 0 is the tallest row: zooming in stops
// at 0 and zooming out at kMaxVerticalZoom.
void PatternEditor::UpdateZoomButtons()
{
    const auto set = [](VCtrl::CtrlButton* button, bool enabled) {
        if (!button) return;
        button->SetEnabled(enabled);
        button->Invalidate();
    };
    set(m_zoomInH, m_horizontalZoom < kMaxHorizontalZoom);
    set(m_zoomOutH, m_horizontalZoom > 1);
    set(m_zoomInV, m_verticalZoom > 0);
    set(m_zoomOutV, m_verticalZoom < kMaxVerticalZoom);
}

// Hands the delegate to the existing children, then lays out, registers with the port and restores
// the stored zoom. It may be called again: each step allows for rows, headers and a registration
// left from an earlier call.
void PatternEditor::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    for (int t = 0; t < kTracks; ++t)
    {
        if (m_headers[t])
        {
            m_headers[t]->SetDelegate(delegate);
            m_headers[t]->DoUpdate();
            RegisterHeader(*m_headers[t]);
        }
        if (m_tracks[t]) m_tracks[t]->SetDelegate(delegate);
    }
    if (m_singleControls) m_singleControls->SetDelegate(delegate);
    if (m_singleGraph) m_singleGraph->SetDelegate(delegate);
    if (m_singleBacking) m_singleBacking->SetDelegate(delegate);
    if (m_stepContainer) m_stepContainer->SetDelegate(delegate);
    // A null delegate has been passed on to the children by now and needs no more.
    // m_registeredWith keeps the port, so the destructor can still unregister from it.
    if (!delegate) return;
    // Must come before the layout, which reads the open flags to decide which lanes to make and
    // how tall the content is.
    ReloadLanesOpen();
    SetControlAreas(false, false);
    if (IEditorDelegate::Port* port = delegate->GetMessagePort(); port && port != m_registeredWith)
    {
        if (m_registeredWith)
        {
            m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
            m_registeredWith->UnregisterHandler(StepRecordMessage::TheClass(), this);
        }
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        port->RegisterHandler(StepRecordMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
        for (PatternEditorTrackControls* header : m_registeredHeaders)
            port->RegisterHandler(MainMessage::TheClass(), header, port->EditorHandlers());
    }
    // Runs after the first layout. It takes over the zoom stored for the current pattern, lays out
    // for it, and can then place the scroll bars.
    GetEngineZoomScaling();
    RegisterLearnables();
    // The first picture already shows the playing column the first tick would.
    ShowPlayingSteps();
}

// Lists a header once however often it is passed, so the destructor unregisters it once. Without a
// delegate or a port the header just waits in the list, and SetDelegate registers the whole list
// when a port comes.
void PatternEditor::RegisterHeader(PatternEditorTrackControls& header)
{
    if (std::find(m_registeredHeaders.begin(), m_registeredHeaders.end(), &header) == m_registeredHeaders.end())
        m_registeredHeaders.push_back(&header);
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->RegisterHandler(MainMessage::TheClass(), &header, port->EditorHandlers());
}

void PatternEditor::SetRect(int x, int y, int width, int height)
{
    // Both offsets are kept, so a resize does not throw the user back to another part of the grid.
    CtrlPanel::SetRect(x, y, width, height);
    SetControlAreas(true, true);
}

void PatternEditor::SetToolBar(PatternEditorToolBar* toolBar)
{
    m_toolBar = toolBar;
    // The tool bar's choices arrive as custom events and are told apart by their code in
    // HandleControlEvent.
    if (m_toolBar) m_toolBar->AddListener(this, CtrlEvent::eCustom);
}

// --- view mode

void PatternEditor::UpdateLayout(bool animated)
{
    // The mode comes from the stored option, not from the caller, so the option must be written
    // before kViewModeChanged is sent.
    SString stored = Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                                         PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::MultiTrack));
    if (stored == SString("Graphs") || stored == SString("MultiGraph"))
        stored = PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::MultiTrack);
    int mode = PatternEditorBackingPanel::StringToTrackViewMode(stored);
    // Any other mode falls back to MultiTrack, so the rest of the page has just two modes to deal
    // with.
    if (mode != PatternEditorBackingPanel::SingleGraph) mode = PatternEditorBackingPanel::MultiTrack;
    // Asking for the current mode does nothing, so a repeated event neither replays the animation
    // nor rebuilds the rows.
    if (mode == m_viewMode) return;
    m_viewMode = mode;
    if (m_stepContainer) m_stepContainer->Invalidate();
    if (m_singleBacking) m_singleBacking->Invalidate();
    if (!m_splitter)
    {
        SetControlAreas(true, false);
        return;
    }
    m_splitter->SetSplitterLockState(false);
    // Measured from the top: in a 400 px splitter multi-track takes all 400, and single-graph
    // leaves kLaneStripHeight at the bottom for the strip.
    const int target = m_splitter->Height() - (mode == PatternEditorBackingPanel::SingleGraph ? kLaneStripHeight : 0);
    if (animated)
    {
        // Layout and lock wait for the end of the move, because with 16 tracks shown the row
        // height depends on the height of the pattern view, which is still changing until then.
        m_splitter->SetSplitterPositionAnimated(target, true, [this](VCtrl::Animation const*) {
            SetControlAreas(true, false);
            if (m_splitter) m_splitter->SetSplitterLockState(true);
        });
        return;
    }
    m_splitter->SetSplitterPosition(target, true, true, false);
    SetControlAreas(true, false);
    m_splitter->SetSplitterLockState(true);
}

void PatternEditor::OnSplitterRectChanged()
{
    // Acts only when the splitter stands at 0 in single-graph mode, where the strip would fill the
    // page and the rows would have no room.
    if (!m_splitter || m_splitter->GetSplitterPosition() != 0 || m_viewMode != PatternEditorBackingPanel::SingleGraph)
        return;
    VCtrl::CtrlSplitterPanel* splitter = m_splitter;
    VCtrl::GuiCallback& fixUp = SplitterFixUp();
    // The position is set a tenth of a second later, outside the splitter's own change
    // notification. The callback stops itself first, so it moves the splitter once.
    fixUp.Start(
        [splitter, &fixUp] {
            fixUp.Stop();
            splitter->SetSplitterPosition(splitter->Height() - kLaneStripHeight, false, true, false);
        },
        std::chrono::duration<float>(0.1f), false, false);
}

// --- geometry

void PatternEditor::ShownTracks(uint32_t visiblePads, int& first, int& count)
{
    // Values 0 to 3 pick a bank of 16 tracks and anything above means all of them. For example 2
    // gives first 32 and count 16, so tracks 32 to 47.
    if (visiblePads > 3)
    {
        first = 0;
        count = kTracks;
        return;
    }
    first = 16 * static_cast<int>(visiblePads);
    count = 16;
}

// Turns zoom and view size into pixel sizes. With all tracks shown, vertical zoom 4 gives 18 px
// rows, and from 10 upwards they stay at 12. With 16 tracks the rows divide the view and vertical
// zoom has no effect: a 390 px view gives 24.375, rounded down to 24 for the total, so 384 px.
PatternEditor::Dimensions PatternEditor::ComputeTrackDimensions(int trackCount) const
{
    Dimensions d;
    const int viewWidth = m_patternView ? m_patternView->Width() : Width();
    const int viewHeight = m_patternView ? m_patternView->Height() : Height();
    d.width = viewWidth * m_horizontalZoom;
    if (trackCount == kTracks)
        d.trackHeight = static_cast<float>(std::max(12, 22 - m_verticalZoom));
    else
        d.trackHeight = std::max(12.0f, static_cast<float>(viewHeight) / 16.0f);
    // As the rows are made (rounded down): a taller content scrolled the
    // headers and the rows by different amounts in their two views.
    d.height = trackCount * static_cast<int>(std::floor(d.trackHeight));
    // In this mode the lane sits in its own strip below, so lanes opened in the other mode add
    // nothing to the content height.
    if (m_viewMode == PatternEditorBackingPanel::SingleGraph)
    {
        d.laneHeight = static_cast<float>(kLaneStripHeight);
        return d;
    }
    // A lane is at least two rows tall and never shorter than the strip.
    d.laneHeight = std::max(2.0f * d.trackHeight, static_cast<float>(kLaneStripHeight));
    for (unsigned t = 0; t < kTracks; ++t)
        if (m_automationOpen[t])
            d.height += static_cast<int>(std::floor(d.laneHeight)) * static_cast<int>(LaneItems(t).size());
    return d;
}

// Fills one rectangle per step and returns the width they need. Neighbours overlap by one pixel so
// that they share a border. For 790 px and 16 steps each is 50.375 wide and starts 49.375 after
// the last, ending at 790. No step goes below 10 px: 64 steps in 300 px advance by 9 and return
// 576, so the content becomes wider and scrolls.
int PatternEditor::GetStepAreas(std::vector<VCtrl::GraphicsRect>& areas, float width, float height, unsigned steps)
{
    areas.clear();
    // Without steps the list stays empty; returning here also avoids dividing by zero and reading
    // the last element of an empty vector.
    if (steps == 0) return static_cast<int>(width);
    const float n = static_cast<float>(steps);
    const float w = std::max(10.0f, (width + n) / n);
    areas.reserve(steps);
    float x = 0.0f;
    for (unsigned i = 0; i < steps; ++i)
    {
        areas.emplace_back(x, 0.0f, w, height);
        x += w - 1.0f;
    }
    const VCtrl::GraphicsRect& last = areas.back();
    return std::max(static_cast<int>(width), static_cast<int>(std::ceil(last.x + last.width - 1.0f)));
}

// The lanes a track shows: its stored list, or the velocity lane alone.
std::vector<unsigned> PatternEditor::LaneItems(unsigned track) const
{
    // Never returns an empty list. ComputeTrackDimensions counts these items for the height and
    // SetControlAreas makes one lane for each, so both must ask here to agree.
    std::vector<unsigned> items;
    if (m_delegate) items = m_delegate->GetEditorAutomationIndex(CurrentEngine(), static_cast<int>(track));
    if (items.empty()) items.push_back(0);
    return items;
}

int PatternEditor::CurrentEngine() const { return m_delegate ? m_delegate->GetCurrentEngineIndex() : 0; }
int PatternEditor::CurrentPattern() const { return m_delegate ? m_delegate->GetCurrentPatternOfCurrentEngineIndex() : 0; }

StepPattern* PatternEditor::CurrentPatternPtr() const
{
    // Null without a delegate, an engine or a chosen pattern. Callers that need a step count then
    // use 16.
    if (!m_delegate) return nullptr;
    Engine* engine = m_delegate->GetEngine(CurrentEngine());
    const int slot = CurrentPattern();
    return engine && slot >= 0 ? engine->GetPatternPtr(static_cast<unsigned>(slot)) : nullptr;
}

bool PatternEditor::HasModalDescendant() const
{
    const VCtrl::CtrlRoot* root = GetRoot();
    const Ctrl* modal = root ? root->GetModalCtrl() : nullptr;
    return modal && modal->IsDescendantOf(this);
}

// --- layout

void PatternEditor::SetControlAreas(bool keepHorizontal, bool keepVertical)
{
    // A nested call is turned away, because it would find the child lists half rebuilt.
    if (!m_delegate || m_inLayout) return;
    // A rebuild removes every child of the two columns, which could pull an open modal control out
    // from under the user. Only a redraw is asked for, and m_lastInputs is left alone so that a
    // later call still sees the difference and rebuilds.
    if (HasModalDescendant())
    {
        Invalidate();
        return;
    }
    EngineState* state = m_delegate->GetEngineState(CurrentEngine());
    int first = 0, count = kTracks;
    ShownTracks(state ? state->GetNumVisiblePads() : EngineState::kAllVisiblePads, first, count);
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    // Noted here as well, so a later UpdatePadSelection for the same pad has nothing to do.
    m_lastCurrentTrack = pad;

    // Read before the container is resized and emptied, since the old offset could not be
    // recovered from it afterwards.
    const int rememberedX = ScrollOffsetX();
    const int rememberedY = ScrollOffsetY();

    StepPattern* pattern = CurrentPatternPtr();
    const unsigned steps = pattern ? pattern->GetNumberOfSteps() : 16u;

    // Collects what the layout depends on. Anything new that shapes it must be added here, or a
    // change to that alone would take the redraw path below and leave the old rows standing.
    LayoutInputs inputs;
    inputs.first = first;
    inputs.count = count;
    inputs.steps = steps;
    inputs.hZoom = m_horizontalZoom;
    inputs.vZoom = m_verticalZoom;
    inputs.mode = m_viewMode;
    inputs.width = m_patternView ? m_patternView->Width() : Width();
    inputs.height = m_patternView ? m_patternView->Height() : Height();
    inputs.pad = pad;
    inputs.engine = CurrentEngine();
    inputs.slot = CurrentPattern();
    inputs.pattern = pattern;
    inputs.open = m_automationOpen;
    if (m_viewMode == PatternEditorBackingPanel::MultiTrack)
        for (unsigned t = 0; t < kTracks; ++t)
            if (m_automationOpen[t]) inputs.lanes[t] = LaneItems(t);
    // Nothing that shapes the layout changed: keep the lanes, redraw.
    if (inputs == m_lastInputs && m_trackAreas)
    {
        // The keep flags are not looked at on this path: the offsets stay where they are even when
        // the caller asked to keep neither.
        ++m_relayouts;
        if (m_stepContainer) m_stepContainer->Invalidate();
        if (m_controlsStack) m_controlsStack->Invalidate();
        Invalidate();
        return;
    }
    // From here to the point where this is cleared there must be no early return, or every later
    // layout would be refused.
    m_inLayout = true;
    ++m_rebuilds;

    m_dimensions = ComputeTrackDimensions(count);
    const Dimensions& d = m_dimensions;
    // New vectors are made each time instead of editing the current ones, so whatever still holds
    // the previous pointer keeps a complete set.
    auto trackAreas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
    auto laneAreas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
    const float gridWidth = static_cast<float>(d.width - kGridMargin);
    const int contentWidth =
        GetStepAreas(*trackAreas, gridWidth, static_cast<float>(RoundHalfAway(d.trackHeight)), steps);
    // Same width and step count as the row rectangles, so lane columns fall exactly under step
    // columns; only the height differs.
    GetStepAreas(*laneAreas, gridWidth, static_cast<float>(RoundHalfAway(d.laneHeight)), steps);
    m_trackAreas = trackAreas;
    m_laneAreas = laneAreas;

    const int containerWidth = contentWidth + kContainerMargin;
    const int stackWidth = m_controlsView ? m_controlsView->Width() : 160;
    if (m_stepContainer)
    {
        m_stepContainer->SetRect(0, 0, containerWidth, d.height);
        m_stepContainer->SetStepAreas(m_trackAreas);
    }
    if (m_singleBacking)
    {
        m_singleBacking->SetRect(0, 0, containerWidth, kLaneStripHeight);
        m_singleBacking->SetStepAreas(m_laneAreas);
    }
    if (m_timeline)
    {
        // As wide as the grid, margin included: a narrower ruler stops
        // scrolling first and its numbers leave their columns at the end.
        m_timeline->SetRect(0, 0, containerWidth, m_timelineView ? m_timelineView->Height() : m_timeline->Height());
        m_timeline->SetStepAreas(m_trackAreas);
        m_timeline->Invalidate();
    }

    // Every track is switched off first and the shown ones are switched on again below, so tracks
    // outside the chosen bank keep their objects but take no input. Lanes are not reused, so their
    // lists are emptied.
    for (int t = 0; t < kTracks; ++t)
    {
        if (m_tracks[t]) m_tracks[t]->SetUserEnableState(false);
        if (m_headers[t]) m_headers[t]->SetUserEnableState(false);
        m_lanes[t].clear();
        m_laneControls[t].clear();
    }

    std::vector<VObjectRef<Ctrl>> disclosures;
    if (m_controlsStack)
    {
        // The buttons are held by reference and paused before their headers are taken out, then
        // resumed once the headers are back, so an arrow that is turning can finish its animation.
        m_controlsStack->GetChildrenWithClass(VCtrl::CtrlDisclosureButton::TheClass(), disclosures, true);
        for (const auto& button : disclosures)
            static_cast<VCtrl::CtrlDisclosureButton*>(button.get())->PauseAnimation();
        // Holds back the stack's own arranging while children are removed and added one by one. It
        // is lifted at the end, followed by a single UpdateChildRects.
        m_controlsStack->PreventChildRectsBeingUpdated(true);
        m_controlsStack->RemoveAllChildren();
    }
    if (m_stepContainer) m_stepContainer->RemoveAllChildren();

    Ctrl* container = m_stepContainer.get();
    Ctrl* stack = m_controlsStack.get();
    // Rounded the same way as in ComputeTrackDimensions, whose total height relies on it.
    const int trackH = static_cast<int>(std::floor(d.trackHeight));
    const int laneH = static_cast<int>(std::floor(d.laneHeight));
    const bool single = m_viewMode == PatternEditorBackingPanel::SingleGraph;
    // The order of adding is the picture: the first child ends up lowest. Each track's lanes are
    // added before its row, so they appear below it, and track `first` is at the bottom. Rows and
    // headers must be added in the same order to stay side by side.
    for (int t = first; t < first + count; ++t)
    {
        const auto track = static_cast<unsigned>(t);
        // Guarantees that the row and the header exist; both are dereferenced below without a
        // test.
        AllocateTrack(track);
        if (!single && m_automationOpen[t])
        {
            const std::vector<unsigned> items = LaneItems(track);
            for (size_t p = 0; p < items.size(); ++p)
            {
                auto lane = VFoundation::MakeRef<PatternEditorGraph>(track);
                lane->Init(t, {0, 0, containerWidth, laneH}, container);
                lane->SetTrackIndex(track);
                lane->SetStepAreas(m_laneAreas);
                lane->SetUserEnableState(true);
                lane->AddListener(this, CtrlEvent::eCustom | CtrlEvent::eValueChanged);
                lane->SetDelegate(m_delegate);
                lane->SetGraphItem(static_cast<Step::StepGraphItems>(items[p]));
                lane->UpdatePatternAndTrackRefs();
                m_lanes[t].push_back(lane);
                auto controls = VFoundation::MakeRef<PatternEditorGraphControls>(track, this);
                controls->Init(static_cast<int>(p), {0, 0, stackWidth, laneH}, stack);
                controls->SetUserEnableState(true);
                controls->SetTrackIndex(track);
                // The controls steer their own lane directly through custom events, while requests
                // that concern the track's set of lanes come to this page as their delegate.
                controls->AddListener(lane.get(), CtrlEvent::eCustom);
                controls->SetDelegate(m_delegate);
                controls->SetTrackControlsDelegate(this);
                controls->SetGraphIndex(static_cast<int>(items[p]));
                m_laneControls[t].push_back(controls);
            }
            // A lone lane cannot be removed, and among several only the first offers the add
            // button. With three lanes, the first can add and remove and the other two can only
            // remove.
            if (m_laneControls[t].size() == 1)
                m_laneControls[t].front()->RemoveRemoveButton();
            else
                for (size_t p = 1; p < m_laneControls[t].size(); ++p) m_laneControls[t][p]->RemoveAddButton();
        }
        PatternEditorTrack& view = *m_tracks[t];
        // A row made earlier was detached by RemoveAllChildren above; Init puts it back into the
        // container at the new size.
        view.Init(t, {0, 0, containerWidth, trackH}, container);
        view.SetStepAreas(m_trackAreas);
        view.SetUserEnableState(true);
        PatternEditorTrackControls& header = *m_headers[t];
        header.Init(t, {0, 0, stackWidth, trackH}, stack);
        header.SetUserEnableState(true);
        header.DoUpdate();
        // Lanes do not open between the rows in single-graph mode, so the header's switch for them
        // is disabled.
        header.SetAutomationDisabled(single);
        if (!single) header.SetAutomationOpen(m_automationOpen[t]);
    }
    if (single && m_singleGraph)
    {
        // The strip shows the first lane item of the current pad, or item 0 when the list is
        // empty. With no pad selected (-1) it falls back to track 0.
        const std::vector<unsigned> items =
            m_delegate->GetEditorAutomationIndex(CurrentEngine(), std::max(0, pad));
        const unsigned item = items.empty() ? 0u : items.front();
        const int width = m_singleBacking ? m_singleBacking->Width() : containerWidth;
        m_singleGraph->SetRect(0, 0, width, kLaneStripHeight);
        m_singleGraph->SetStepAreas(m_laneAreas);
        m_singleGraph->SetTrackIndex(static_cast<unsigned>(std::max(0, pad)));
        m_singleGraph->UpdatePatternAndTrackRefs();
        m_singleGraph->SetGraphItem(static_cast<Step::StepGraphItems>(item));
        m_singleGraph->Invalidate();
        if (m_singleControls)
        {
            m_singleControls->SetTrackIndex(static_cast<unsigned>(std::max(0, pad)));
            m_singleControls->SetGraphIndex(static_cast<int>(item));
        }
    }

    for (const auto& button : disclosures)
        static_cast<VCtrl::CtrlDisclosureButton*>(button.get())->ResumeAnimation();
    if (m_controlsStack)
    {
        m_controlsStack->SetRect(0, m_controlsStack->Y(), stackWidth, d.height);
        m_controlsStack->PreventChildRectsBeingUpdated(false);
        m_controlsStack->UpdateChildRects();
    }
    LayOutStepContainer();

    if (keepHorizontal || keepVertical)
        ScrollViews(rememberedX, rememberedY, keepHorizontal, keepVertical);
    // Half a row for each wheel step: 25 px rows give 12.5, rounded to 13.
    if (m_vBar) m_vBar->SetWheelDelta(RoundHalfAway(d.trackHeight * 0.5f));
    // Stored only after a finished rebuild, so m_lastInputs describes the rows that are really in
    // place.
    m_lastInputs = std::move(inputs);
    m_inLayout = false;
    Invalidate();
}

// The container is a grid, not a box: its rows are stacked here, from the
// bottom, in child order (the first child lowest), as the header column is.
void PatternEditor::LayOutStepContainer()
{
    // With three children of 25 px in a 75 px container, the first goes to y 50, the second to 25
    // and the third to 0. Widths are left as they were.
    if (!m_stepContainer || !m_stepContainer->GetChildCtrlArray()) return;
    int bottom = m_stepContainer->Height();
    for (const VObjectRef<Ctrl>& child : *m_stepContainer->GetChildCtrlArray())
    {
        if (!child) continue;
        const int h = child->Height();
        child->SetRect(0, bottom - h, child->Width(), h);
        bottom -= h;
    }
    m_stepContainer->Invalidate();
}

int PatternEditor::ScrollOffsetX() const
{
    // Scrolling moves the container to the left, so its negated x is the offset: an x of -120
    // means 120 px have been scrolled past.
    return m_stepContainer ? -m_stepContainer->X() : 0;
}

int PatternEditor::ScrollOffsetY() const
{
    return m_stepContainer ? -m_stepContainer->Y() : 0;
}

// Moves every view that shares an axis together. -1 leaves an axis where it is; the header column
// and the ruler get 0 on the axis they do not scroll.
void PatternEditor::ScrollViews(int x, int y, bool horizontal, bool vertical)
{
    if (m_patternView) m_patternView->ScrollTo(horizontal ? x : -1, vertical ? y : -1);
    if (m_controlsView) m_controlsView->ScrollTo(0, vertical ? y : -1);
    if (m_timelineView) m_timelineView->ScrollTo(horizontal ? x : -1, 0);
    if (m_singleView && horizontal) m_singleView->ScrollTo(x, 0);
}

// Makes a track's row and header the first time the track is shown; later calls only set the row's
// index again. A track out of range is ignored.
void PatternEditor::AllocateTrack(unsigned track)
{
    if (track >= kTracks) return;
    VFoundation::SerializationNode* skin = HeaderTemplate();
    if (m_tracks[track])
        m_tracks[track]->SetTrackIndex(track);
    else
    {
        auto view = VFoundation::MakeRef<PatternEditorTrack>(track);
        view->AddListener(this, CtrlEvent::eCustom | CtrlEvent::eValueChanged);
        view->SetTool(PatternEditorTrack::Multi);
        view->SetDelegate(m_delegate);
        view->SetTrackIndex(track);
        view->SetUserEnableState(true);
        view->UpdatePatternAndTrackRefs();
        // A row made later, for instance when another bank is opened, must start with the values
        // the existing rows were given.
        view->SetVelocity(m_lastVelocity);
        // Stored as the item's name, not its number. The kDragEditItem case writes it with the
        // same ToString, and item 0 is the default.
        const SString item = Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorDragEditType),
                                                 SString(Step::ToString(static_cast<Step::StepGraphItems>(0)).c_str()));
        view->SetDragEditItem(static_cast<int>(Step::StringToStepGraphItems(std::string(item.CString()))));
        m_tracks[track] = view;
    }
    if (!m_headers[track])
    {
        auto header = VFoundation::MakeRef<PatternEditorTrackControls>(track);
        if (skin) header->LoadSkin(*skin);
        header->SetUserEnableState(true);
        header->SetDelegate(m_delegate);
        header->DoUpdate();
        header->SetAutomationOpen(m_automationOpen[track]);
        header->SetAutomationDisabled(false);
        header->SetTrackIndex(track);
        header->AddListener(this, CtrlEvent::eValueChanged);
        m_headers[track] = header;
        // The header handles port messages itself, so it has to be registered as soon as it
        // exists.
        RegisterHeader(*header);
    }
}

// Null for a track out of range, and also for one that has not been shown yet, since its row is
// made on first showing.
PatternEditorTrack* PatternEditor::GetTrackView(unsigned track) const
{
    return track < kTracks ? m_tracks[track].get() : nullptr;
}
PatternEditorTrackControls* PatternEditor::GetTrackHeader(unsigned track) const
{
    return track < kTracks ? m_headers[track].get() : nullptr;
}
const std::vector<VObjectRef<PatternEditorGraph>>& PatternEditor::GetLanes(unsigned track) const
{
    return track < kTracks ? m_lanes[track] : kNoLanes;
}
const std::vector<VObjectRef<PatternEditorGraphControls>>& PatternEditor::GetLaneControls(unsigned track) const
{
    return track < kTracks ? m_laneControls[track] : kNoLaneControls;
}

// Only refreshes the flags for the current engine. The callers follow it with a layout, without
// which the lanes on screen would not change.
void PatternEditor::ReloadLanesOpen()
{
    if (!m_delegate) return;
    for (int t = 0; t < kTracks; ++t)
        m_automationOpen[t] = m_delegate->GetEditorAutomationExpansionState(CurrentEngine(), t);
}

// --- scrolling

void PatternEditor::UpdateScrollPositionForTrack(unsigned track)
{
    // Scrolls only if the track's block, its row with the lanes beneath it, sticks out of the
    // view.
    if (track >= kTracks || !m_tracks[track] || !m_patternView) return;
    const PatternEditorTrack& view = *m_tracks[track];
    const int top = view.Y();
    int bottom = view.Y() + view.Height();
    // The first lane with any height is enough, because the first one added lies lowest and marks
    // the end of the block.
    for (const auto& lane : m_lanes[track])
        if (lane->Height() > 0)
        {
            bottom = std::max(bottom, lane->Y() + lane->Height());
            break;
        }
    const int offset = ScrollOffsetY();
    const int h = m_patternView->Height();
    // With offset 100 in a 400 px view, a block from 480 to 560 ends at 460 in view terms, so the
    // view scrolls until the row's top is at its upper edge.
    if (bottom - offset > h || top < offset) ScrollViews(0, top, false, true);
}

// Returns true when the step was already in view and nothing moved. False means either that the
// views were scrolled or that the step has no rectangle to scroll to.
bool PatternEditor::DoScrollToMakeStepVisible(int step)
{
    if (!m_trackAreas || step < 0 || static_cast<size_t>(step) >= m_trackAreas->size() || !m_patternView) return false;
    const int left = ScrollOffsetX();
    const int w = std::max(0, m_patternView->Width());
    const int x = static_cast<int>(std::floor((*m_trackAreas)[static_cast<size_t>(step)].x));
    if (left <= x && x < std::max(w, left) && m_stepContainer && m_stepContainer->Height() >= 2) return true;
    m_patternView->ScrollTo(x, -1);
    if (m_timelineView) m_timelineView->ScrollTo(x, 0);
    if (m_singleView) m_singleView->ScrollTo(x, 0);
    return false;
}

// --- zoom and view state

void PatternEditor::DoZoomHorizontal(int delta)
{
    // The new zoom is clamped and stored for the current pattern before the layout runs, and both
    // scroll offsets are kept.
    m_horizontalZoom = std::clamp(m_horizontalZoom + delta, 1, kMaxHorizontalZoom);
    UpdateEngineZoomScaling();
    SetControlAreas(true, true);
    UpdateZoomButtons();
}

void PatternEditor::DoZoomInVertical()
{
    m_verticalZoom = std::clamp(m_verticalZoom - 1, 0, kMaxVerticalZoom);
    // Must come before GetEngineZoomScaling below, which loads m_verticalZoom from the stored
    // state and would otherwise bring back the old value.
    UpdateEngineZoomScaling();
    SetControlAreas(true, false);
    UpdateZoomButtons();
    GetEngineZoomScaling();
}

void PatternEditor::DoZoomOutVertical()
{
    m_verticalZoom = std::clamp(m_verticalZoom + 1, 0, kMaxVerticalZoom);
    UpdateEngineZoomScaling();
    SetControlAreas(true, false);
    UpdateZoomButtons();
    GetEngineZoomScaling();
}

// Stores zoom and scroll bar knobs separately for each pattern of the engine. With no engine state
// or no valid pattern nothing is stored.
void PatternEditor::UpdateEngineZoomScaling()
{
    if (!m_delegate) return;
    EngineState* state = m_delegate->GetEngineState(CurrentEngine());
    const int pattern = CurrentPattern();
    if (!state || pattern < 0 || pattern >= EngineState::kNumberOfPatterns) return;
    EngineState::PatternScrollViewState view;
    view.verticalZoom = m_verticalZoom;
    view.zoom = m_horizontalZoom;
    const auto rect = [](const VCtrl::CtrlScrollBar* bar) {
        EngineState::Rect r;
        if (!bar) return r;
        const VCtrl::TRect<int>& k = bar->GetKnobRect();
        r.x = k.x;
        r.y = k.y;
        r.width = k.width;
        r.height = k.height;
        return r;
    };
    view.verticalScroll = rect(m_vBar);
    view.horizontalScroll = rect(m_hBar);
    state->SetPatternScrollViewState(view, pattern);
}

// The counterpart of UpdateEngineZoomScaling. The order matters: zoom first, then a layout that
// gives the content its size, then the knobs, because whether a bar has anything to scroll depends
// on that size.
void PatternEditor::GetEngineZoomScaling()
{
    if (!m_delegate) return;
    EngineState* state = m_delegate->GetEngineState(CurrentEngine());
    const int pattern = CurrentPattern();
    if (!state || pattern < 0 || pattern >= EngineState::kNumberOfPatterns) return;
    const EngineState::PatternScrollViewState view = state->GetPatternScrollViewState(pattern);
    m_verticalZoom = std::clamp(static_cast<int>(view.verticalZoom), 0, kMaxVerticalZoom);
    m_horizontalZoom = std::clamp(static_cast<int>(view.zoom), 1, kMaxHorizontalZoom);
    SetControlAreas(false, false);
    // Skipped when the grid fits the view, and also in follow mode, where the playing step decides
    // the horizontal position.
    if (m_stepContainer && m_patternView && m_hBar && m_stepContainer->Width() > m_patternView->Width() && !m_follow)
    {
        const EngineState::Rect& k = view.horizontalScroll;
        // A stored knob is used only if it has a size and fits the bar as it is now. In a 300 px
        // bar, a knob of width 80 at x 250 would end at 330 and is ignored.
        if (k.width > 0 && k.height > 0 && k.width <= m_hBar->Width() && k.x + k.width <= m_hBar->Width())
        {
            m_hBar->SetKnobRect({k.x, k.y, k.width, k.height});
            // Setting the rectangle is followed by an explicit notice so that listeners act on it.
            // This page listens too and stores the bars again.
            m_hBar->NotifyListeners(CtrlEvent::eValueChanged);
        }
    }
    if (m_stepContainer && m_patternView && m_vBar && m_stepContainer->Height() > m_patternView->Height())
    {
        const EngineState::Rect& k = view.verticalScroll;
        if (k.width > 0 && k.height > 0 && k.height <= m_vBar->Height() && k.y + k.height <= m_vBar->Height())
        {
            m_vBar->SetKnobRect({k.x, k.y, k.width, k.height});
            m_vBar->NotifyListeners(CtrlEvent::eValueChanged);
        }
        else if (state->GetNumVisiblePads() > 3)
        {
            VCtrl::TRect<int> knob = m_vBar->GetKnobRect();
            knob.y = m_vBar->Height() - knob.height;
            m_vBar->SetKnobRect(knob);
            m_vBar->NotifyListeners(CtrlEvent::eValueChanged);
        }
    }
    UpdateZoomButtons();
}

// --- lanes

void PatternEditor::ToggleLanesFromHeader(const PatternEditorTrackControls& header, bool open, int modifiers)
{
    if (m_viewMode != PatternEditorBackingPanel::MultiTrack || !m_delegate) return;
    const int engine = CurrentEngine();
    // With Option held, one header opens or closes the lanes of all tracks. That shifts every row,
    // so the old vertical offset is not restored.
    if (modifiers & CtrlEvent::kOption)
    {
        for (int t = 0; t < kTracks; ++t)
        {
            m_automationOpen[t] = open;
            m_delegate->SetEditorAutomationExpansionState(engine, t, open);
        }
        SetControlAreas(true, false);
        return;
    }
    const unsigned t = header.GetTrackIndex();
    if (t >= kTracks) return;
    m_automationOpen[t] = open;
    // Kept in the delegate as well as in m_automationOpen, because ReloadLanesOpen later
    // overwrites the member from there.
    m_delegate->SetEditorAutomationExpansionState(engine, static_cast<int>(t), open);
    SetControlAreas(true, true);
    // After the layout, since it needs the new positions: it brings the track into view if its
    // opened lanes run past the edge.
    UpdateScrollPositionForTrack(t);
}

// Runs from the tick, outside any control's event, because the layout at the end drops the lane
// controls. Without a delegate the queue is kept for a later tick.
void PatternEditor::ApplyPendingRemovals()
{
    if (m_pendingRemovals.empty() || !m_delegate) return;
    const int engine = CurrentEngine();
    for (const LaneRemoval& removal : m_pendingRemovals)
    {
        std::vector<unsigned> items = m_delegate->GetEditorAutomationIndex(engine, static_cast<int>(removal.track));
        // The last lane stays. The list is read afresh for each entry, so two removals queued for
        // a track with two lanes take one away and skip the second.
        if (items.size() < 2) continue;
        if (auto it = std::find(items.begin(), items.end(), removal.item); it != items.end()) items.erase(it);
        m_delegate->SetEditorAutomationIndex(engine, static_cast<int>(removal.track), items);
    }
    m_pendingRemovals.clear();
    SetControlAreas(true, true);
}

// --- the tick

void PatternEditor::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    SetTicking(true);
}

void PatternEditor::AboutToBeDisconnectedFromRoot()
{
    // Ticking ends while the page is still attached, in the reverse order of ConnectedToRoot.
    SetTicking(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void PatternEditor::ATC_Tick()
{
    // These two run even while the page is hidden, so waiting work is not held up; only the
    // drawing of the playing column needs a visible page.
    ApplyPendingRemovals();
    HandOverExpiredUndo();
    if (!IsVisible() || !GetRoot()) return;
    ShowPlayingSteps();
}

void PatternEditor::ShowPlayingSteps()
{
    if (!m_delegate || !m_stepContainer || !m_singleBacking) return;
    const EngineState* state = m_delegate->GetEngineState(CurrentEngine());
    if (!state) return;
    // Tracks may stand on different steps, for example when their lengths differ. The background
    // panels get the first track's step, with a flag saying whether it holds for all tracks.
    const int s0 = state->GetCurrentStep(0);
    bool allEqual = true;
    for (int t = 0; t < kTracks; ++t)
    {
        const int s = state->GetCurrentStep(t);
        allEqual = allEqual && s == s0;
        // Rows without a parent belong to tracks that are not shown, so they are skipped.
        if (m_tracks[t] && m_tracks[t]->GetParent()) m_tracks[t]->SetCurrentStep(static_cast<unsigned>(s));
        for (const auto& lane : m_lanes[t]) lane->SetCurrentStep(static_cast<unsigned>(s));
    }
    m_stepContainer->SetCurrentStep(s0, allEqual);
    m_singleBacking->SetCurrentStep(s0, allEqual);
    const TimeInfo* time = m_delegate->GetTimeInfo();
    // Follow mode scrolls only while the transport plays, so a stopped grid stays where the user
    // left it.
    if (m_follow && time && time->IsPlaying()) DoScrollToMakeStepVisible(state->GetCurrentLimitedStep());
}

// --- control events

void PatternEditor::HandleControlEvent(const CtrlEvent& event)
{
    // Sorts by event type first, and each branch ends the handling. For custom events the user ID
    // holds the command code and the user value its argument.
    Ctrl* sender = event.GetSender();
    const auto id = event.GetEventID();
    if (id == CtrlEvent::eRectChanged)
    {
        if (sender == m_splitter) OnSplitterRectChanged();
        return;
    }
    if (id == CtrlEvent::eMouseLButtonDblClick)
    {
        if (sender == m_vBar)
        {
            m_verticalZoom = kDefaultVerticalZoom;
            // As in the zoom methods, the default is stored before GetEngineZoomScaling reads it
            // back.
            UpdateEngineZoomScaling();
            SetControlAreas(true, false);
            UpdateZoomButtons();
            GetEngineZoomScaling();
        }
        else if (sender == m_hBar)
        {
            m_horizontalZoom = 1;
            UpdateEngineZoomScaling();
            SetControlAreas(true, true);
            UpdateZoomButtons();
        }
        return;
    }
    if (id == CtrlEvent::eValueChanged)
    {
        // From a header the value is the wanted open state. Value changes from the rows and the
        // single graph also arrive here and are ignored.
        if (auto* header = dynamic_cast<PatternEditorTrackControls*>(sender))
            ToggleLanesFromHeader(*header, event.GetUserValue().ValueAsBool(), event.GetModifiers());
        else if (sender == m_hBar || sender == m_vBar)
            UpdateEngineZoomScaling();
        return;
    }
    if (id != CtrlEvent::eCustom) return;
    const int code = event.GetUserID().ValueAsInt();
    const SValue& value = event.GetUserValue();
    switch (code)
    {
    case kViewModeChanged: UpdateLayout(true); return;
    case kInsertTemplate:
    {
        const int pad = m_delegate ? m_delegate->GetCurrentPadOfCurrentEngineIndex() : -1;
        if (pad >= 0 && pad < kTracks && m_tracks[pad])
            m_tracks[pad]->InsertEuclidPattern(static_cast<unsigned>(value.ValueAsInt()), -1, -1);
        return;
    }
    case kVelocity:
        // Remembered as well as passed on, because AllocateTrack gives it to rows that do not
        // exist yet.
        m_lastVelocity = value.ValueAsFloat();
        for (const auto& view : m_tracks)
            if (view) view->SetVelocity(m_lastVelocity);
        return;
    case kTool:
    {
        const auto tool = static_cast<PatternEditorTrack::ToolType>(value.ValueAsInt());
        if (m_singleGraph) m_singleGraph->SetTool(tool);
        for (const auto& view : m_tracks)
            if (view) view->SetTool(tool);
        // Shown on the tool bar too, so its display agrees with the rows whichever control sent
        // the change.
        if (m_toolBar) m_toolBar->SetToolType(static_cast<int>(tool));
        Invalidate();
        return;
    }
    case kFollow: m_follow = value.ValueAsBool(); return;
    case kScrollToStep: DoScrollToMakeStepVisible(value.ValueAsInt()); return;
    case kDragEditItem:
    {
        const int item = value.ValueAsInt();
        for (const auto& view : m_tracks)
            if (view)
            {
                view->SetDragEditItem(item);
                view->Invalidate();
            }
        if (m_toolBar) m_toolBar->SetDraggingChangeItem(static_cast<Step::StepGraphItems>(item));
        // Written by name, so that AllocateTrack can read it back for rows made later.
        Options::WriteString(SString(OptionKeys::kOptionKeyPatternEditorDragEditType),
                             SString(Step::ToString(static_cast<Step::StepGraphItems>(item)).c_str()));
        return;
    }
    default: RunCommand(code, value); return;
    }
}

// --- messages

void PatternEditor::UpdatePadSelection()
{
    if (!m_delegate) return;
    const int t = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    if (t < 0 || t >= kTracks) return;
    // Repeated notices for the same pad cost nothing. When the pad does change, just the old and
    // the new track are repainted, without a layout.
    if (m_lastCurrentTrack >= 0 && m_lastCurrentTrack == t) return;
    // -1 means no pad was current before; it is treated as track 0 so that it can be used as an
    // index.
    const int last = std::max(0, m_lastCurrentTrack);
    if (m_tracks[last]) m_tracks[last]->Invalidate();
    if (m_headers[last]) m_headers[last]->DoUpdateBackgroundColour();
    if (m_headers[t]) m_headers[t]->DoUpdateBackgroundColour();
    if (m_tracks[t]) m_tracks[t]->Invalidate();
    // The strip belongs to the selected pad, so it has to be pointed at the new track and at that
    // track's first lane item.
    if (m_viewMode == PatternEditorBackingPanel::SingleGraph && m_singleGraph)
    {
        const std::vector<unsigned> items = m_delegate->GetEditorAutomationIndex(CurrentEngine(), t);
        const unsigned item = items.empty() ? 0u : items.front();
        m_singleGraph->SetTrackIndex(static_cast<unsigned>(t));
        m_singleGraph->UpdatePatternAndTrackRefs();
        m_singleGraph->SetGraphItem(static_cast<Step::StepGraphItems>(item));
        m_singleGraph->Invalidate();
        if (m_singleControls)
        {
            m_singleControls->SetTrackIndex(static_cast<unsigned>(t));
            m_singleControls->SetGraphIndex(static_cast<int>(item));
        }
    }
    m_lastCurrentTrack = t;
}

void PatternEditor::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    // Recorded steps come through the same handler as the main messages but carry a step, so they
    // are picked out by class before the type is looked at.
    if (auto* recorded = dynamic_cast<StepRecordMessage*>(message))
    {
        const int step = recorded->GetMessageIndex(5);
        const int track = recorded->GetMessageIndex(4);
        if (step >= 0 && track >= 0)
            m_delegate->GetRetroRecorder().RecordStep(static_cast<unsigned>(step), static_cast<unsigned>(track),
                                                      recorded->GetStep());
        // The step goes to the retro recorder in any case, but it becomes an undo entry only while
        // the transport is recording.
        if (const TimeInfo* time = m_delegate->GetTimeInfo(); time && time->IsRecording()) AddToUndoStack(*recorded);
        return;
    }
    const auto index = [message](unsigned long i) { return message->GetMessageIndex(i); };
    const auto stepsOfCurrent = [this] {
        const StepPattern* pattern = CurrentPatternPtr();
        return pattern ? static_cast<int>(pattern->GetNumberOfSteps()) : 16;
    };
    const auto cancelDrags = [this] {
        for (const auto& view : m_tracks)
            if (view) view->CancelDragInProgress();
    };
    switch (message->GetMessageType())
    {
    case MT::e_registryOptionsChanged:
    {
        const bool mode = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternEditorRightClickMenu), false);
        for (int t = 0; t < kTracks; ++t)
        {
            if (m_tracks[t]) m_tracks[t]->SetRightClickMode(mode);
            for (const auto& lane : m_lanes[t]) lane->SetRightClickMode(mode);
        }
        if (m_singleGraph) m_singleGraph->SetRightClickMode(mode);
        if (VCtrl::CtrlRoot* root = GetRoot())
        {
            // The cached background images were drawn under the old options, so they are dropped
            // by name prefix and drawn again.
            if (m_stepContainer)
            {
                SString prefix = m_stepContainer->GetDefaultLayerStateInfoDescription();
                prefix.Append("bkg");
                root->RemoveCachedImagesWithPrefix(prefix);
            }
            if (m_singleGraph)
            {
                SString prefix = m_singleGraph->GetDefaultLayerStateInfoDescription();
                prefix.Append("bkg");
                root->RemoveCachedImagesWithPrefix(prefix);
            }
        }
        Invalidate();
        return;
    }
    case MT::e_setTrackEndPoint:
    {
        const int engine = index(0);
        const int slot = index(3);
        Engine* e = m_delegate->GetEngine(engine);
        const StepPattern* pattern =
            e && slot >= 0 && slot < EngineState::kNumberOfPatterns ? e->GetPatternPtr(static_cast<unsigned>(slot)) : nullptr;
        if (!pattern) return;
        const int n = static_cast<int>(pattern->GetNumberOfSteps());
        // Maps 0..1 onto a length from 1 to the pattern's step count, rounding down. With 16
        // steps, 0 gives 1, 0.5 gives 15 * 0.5 + 1 = 8.5 and so 8, and 1 gives 16.
        const float value = std::clamp(message->GetMessageValue(0).ValueAsFloat(), 0.0f, 1.0f);
        const int length = std::clamp(static_cast<int>(std::floor(static_cast<float>(n - 1) * value + 1.0f)), 1, n);
        const VCtrl::CtrlRoot* root = GetRoot();
        const int modifiers = root ? root->GetModifiers() : 0;
        // With Shift or Option held, the same length is sent to every track, one message for each;
        // otherwise only to the track named by index 4.
        const bool all = (modifiers & (CtrlEvent::kShift | CtrlEvent::kOption)) != 0;
        const int first = all ? 0 : index(4);
        const int last = all ? kTracks - 1 : index(4);
        if (first < 0 || last >= kTracks) return;
        for (int t = first; t <= last; ++t)
            m_delegate->SendMessageToSynth(MT::e_setTrackLength, engine, t, -1, slot, t, length, SValue(length), {}, {});
        return;
    }
    case MT::e_updatePresetLoaded:
        // The retro buffers, the drag patterns and any drag in progress belong to the content just
        // replaced, so they are cleared before the page is laid out for the new preset.
        m_delegate->GetRetroRecorder().ClearAllBuffers(stepsOfCurrent());
        DropDragPatterns();
        cancelDrags();
        ReloadLanesOpen();
        SetControlAreas(false, false);
        GetEngineZoomScaling();
        if (const EngineState* state = m_delegate->GetEngineState(CurrentEngine()))
        {
            if (m_stepContainer) m_stepContainer->SetCurrentStep(state->GetCurrentLimitedStep(), true);
            if (m_singleBacking) m_singleBacking->SetCurrentStep(state->GetCurrentLimitedStep(), true);
        }
        return;
    case MT::e_updateMIDILearnStateChanged:
        for (const auto& lanes : m_laneControls)
            for (const auto& controls : lanes) controls->UpdateMidiState(message->GetMessageValue(0).ValueAsBool());
        return;
    case MT::e_updateSelectedPatternChanged:
        DropDragPatterns();
        cancelDrags();
        HandOverRecordedSteps();
        // Zoom and scroll position are stored per pattern, so a change of pattern brings its own
        // view with it.
        GetEngineZoomScaling();
        if (const EngineState* state = m_delegate->GetEngineState(CurrentEngine()))
        {
            const int step = state->GetCurrentLimitedStep();
            if (m_stepContainer) m_stepContainer->SetCurrentStep(step, true);
            if (m_singleBacking) m_singleBacking->SetCurrentStep(step, true);
            if (m_follow) DoScrollToMakeStepVisible(step);
        }
        RebindTrackButtons();
        // Normally this only redraws, because GetEngineZoomScaling has just laid the page out from
        // the same inputs.
        SetControlAreas(true, true);
        return;
    case MT::e_updatePattern:
        RefreshRowsDuringDrag();
        SetControlAreas(true, true);
        return;
    case MT::e_updateEngineSelectionChanged:
        m_delegate->GetRetroRecorder().ClearAllBuffers(stepsOfCurrent());
        DropDragPatterns();
        cancelDrags();
        ReloadLanesOpen();
        RebindTrackButtons();
        GetEngineZoomScaling();
        SetControlAreas(true, true);
        GetEngineZoomScaling();
        return;
    case MT::e_updateNumVisiblePadsChanged:
        SetControlAreas(true, true);
        GetEngineZoomScaling();
        return;
    case MT::e_updatePadSelectionChanged: UpdatePadSelection(); return;
    case MT::e_updatePadModeChanged: Invalidate(); return;
    case MT::e_updateFollowStateChanged:
        m_follow = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), false);
        return;
    case MT::e_updateDelete:
    {
        const StepPattern* pattern = CurrentPatternPtr();
        if (pattern && pattern->AreStepsSelectedInTheEditor())
        {
            // Recorded before the clear is sent, so the entry is made while the steps are still
            // there. With no step selected, the delete does nothing.
            RecordPatternUndo("Deleted steps");
            m_delegate->SendMessageToSynth(MT::e_clearSelectedStepsInPattern, CurrentEngine(), -1, -1,
                                           CurrentPattern(), -1, -1, SValue(0), SValue(0), SValue(0));
        }
        return;
    }
    case MT::e_updateStepErased: AddToUndoStack(*message); return;
    case MT::e_updatePatternRetroRecorded:
    case MT::e_updateStorePatternUndo: HandOverRecordedSteps(); return;
    case MT::e_updatePlayButtonState:
    case MT::e_updateRecordButtonState:
        // Acts only when the button goes off; switching playback or recording on hands nothing
        // over.
        if (!message->GetMessageValue(0).ValueAsBool()) HandOverRecordedSteps();
        return;
    case MT::e_updateTrack:
    {
        const int t = index(4);
        if (t < 0 || t >= kTracks) return;
        // Values 1 and 2 give the range of changed steps, so that only those are repainted and a
        // small edit does not redraw the whole track.
        const int firstStep = message->GetMessageValue(1).ValueAsInt();
        const int lastStep = message->GetMessageValue(2).ValueAsInt();
        if (m_viewMode == PatternEditorBackingPanel::MultiTrack)
            for (const auto& lane : m_lanes[t])
                if (lane->IsVisible()) lane->InvalidateSpecifiedSteps(firstStep, lastStep);
        if (m_tracks[t])
        {
            m_tracks[t]->InvalidateSpecifiedSteps(firstStep, lastStep);
            m_tracks[t]->UpdateDragArrowPosition();
        }
        // The strip is repainted only if it is showing the track that changed.
        if (m_viewMode == PatternEditorBackingPanel::SingleGraph && m_singleGraph && m_singleGraph->IsVisible() &&
            m_singleGraph->GetTrackIndex() == static_cast<unsigned>(t))
            m_singleGraph->InvalidateSpecifiedSteps(firstStep, lastStep);
        return;
    }
    case MT::e_updateTrackAllocated:
    {
        const int t = index(4);
        // Only the pattern on screen matters. The views took their track references before this
        // track was allocated, so they must fetch them again before repainting.
        if (index(0) != CurrentEngine() || index(3) != CurrentPattern() || t < 0 || t >= kTracks) return;
        for (const auto& lane : m_lanes[t])
        {
            lane->UpdatePatternAndTrackRefs();
            lane->Invalidate();
        }
        if (m_tracks[t])
        {
            m_tracks[t]->UpdatePatternAndTrackRefs();
            m_tracks[t]->Invalidate();
        }
        if (m_singleGraph)
        {
            m_singleGraph->UpdatePatternAndTrackRefs();
            m_singleGraph->Invalidate();
        }
        return;
    }
    case MT::e_updatePatternCycled:
        m_delegate->GetRetroRecorder().SwapFrontAndBackPatterns(stepsOfCurrent());
        HandOverRecordedSteps();
        return;
    case MT::e_updateEnginePatternPowerChanged:
        if (m_stepContainer) m_stepContainer->Invalidate();
        if (m_singleBacking) m_singleBacking->Invalidate();
        return;
    case MT::e_updateNudgeBackFromBinding:
    case MT::e_updateNudgeForwardFromBinding:
    case MT::e_updateNudgeTrackBackFromBinding:
    case MT::e_updateNudgeTrackForwardFromBinding:
    {
        // The numbers are positions in m_nudges and must match the order in which that array is
        // filled.
        const size_t i = message->GetMessageType() == MT::e_updateNudgeBackFromBinding      ? 0
                         : message->GetMessageType() == MT::e_updateNudgeForwardFromBinding ? 1
                         : message->GetMessageType() == MT::e_updateNudgeTrackBackFromBinding ? 2
                                                                                              : 3;
        // Triggers the button's own listeners, so a bound key or controller takes the same path as
        // a click.
        if (m_nudges[i]) m_nudges[i]->NotifyListeners(CtrlEvent::eValueChanged);
        return;
    }
    // The headers hear e_updatePad, e_updateAllPads and e_updatePadParameter
    // themselves (each is a handler of the port), so they are not passed on.
    case MT::e_updatePadSetting:
    {
        const int pad = index(1);
        // Value 0 names the setting that changed; here only a new pad name matters, since the
        // header displays it.
        if (message->GetMessageValue(0).ValueAsInt() == static_cast<int>(MT::e_setPadName) && pad >= 0 &&
            pad < kTracks && m_headers[pad])
            m_headers[pad]->DoUpdateName();
        return;
    }
    default: return;
    }
}
