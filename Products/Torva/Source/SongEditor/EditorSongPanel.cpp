/*
 * Runs the song page: it builds eight-row track headers and bodies around a scrolling panel, keeps
 * a working copy of the song's tracks, and lets the user zoom, scroll and edit it. Control events
 * arrive through HandleControlEvent and leave as messages to the synth; the answers arrive in
 * HandleMessage, which copies changed tracks into m_tracks. The selection lists hold pointers into
 * those tracks, so they are dropped before a track changes and rebuilt from its parts afterwards.
 * A periodic tick moves the play position and works off m_scrollTarget, which the other methods
 * merely set. Undo and redo entries are full copies of tracks, wrapped in the same kind of message
 * that replaces a track.
 */
#include "EditorSongPanel.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "Defines.h"
#include "EditorSongPatternPopupPanel.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackHeaderPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "EditorSongTrackTimelinePanel.h"
#include "Engine.h"
#include "FileDialog.h"
#include "FlashingButton.h"
#include "IEditorDelegate.h"
#include "IMemoryManagerDelegate.h"
#include "ISongEditorDelegate.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "ToolTipProviders.h"
#include "UndoManager.h"
#include "VLog.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(EditorSongPanel, VCtrl::CtrlPanel, "EditorSongPanel")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorSongPanel)

VFoundation::VObjectRef<VFoundation::VObject> EditorSongPanel::New()
{
    return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<EditorSongPanel>());
}

namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// Shared by the controls whose events this page handles. HandleControlEvent tells them apart by
// sender pointer, so the ids need not differ.
constexpr int kListenedID = 999;

// Index 3 of a recording notice; a missing one is no pattern.
unsigned PatternIndexOf(const VMessaging::Message& message)
{
    const int32_t index = message.GetMessageIndex(3);
    return index >= 0 ? static_cast<unsigned>(index) : SongPart::kNoPattern;
}
// The mask for the timeline and the track bodies. HandleControlEvent has to route these two kinds
// of sender before it discards events other than eValueChanged.
constexpr uint64_t kMouseEvents = CtrlEvent::eMouseMove | CtrlEvent::eMouseLButtonDown | CtrlEvent::eMouseLButtonUp |
                                  CtrlEvent::eMouseLButtonDblClick | CtrlEvent::eMouseRButtonDown |
                                  CtrlEvent::eMouseRButtonUp | CtrlEvent::eMouseExited;

// Reports a failed snapshot twice, in the trace and to the user. The text is passed as an argument
// to "%s", so a percent sign in it is not read as a format.
void UndoFailed(const char* trace)
{
    VFoundation::VLog::Trace("%s", trace);
    VCtrl::FileDialog::AlertBox(Defines::kUndoFailureText);
}

int Clamp(int x, int low, int high)
{
    // The low bound wins when the range is empty: Clamp(5, 0, -1) gives 0. A scroll panel of width
    // 0, whose last pixel would be -1, therefore still yields a usable target.
    return std::max(low, std::min(x, high));
}

} // namespace

EditorSongPanel::EditorSongPanel() : CtrlPanel(TheClass())
{
    // The recording parts are cleared before the skin is loaded, because LoadSkin hands their
    // addresses to the track bodies.
    SetBoundsResizeMode(3);
    for (SongRetroPart& part : m_recording) part.Clear();
    LoadSkin();
    LoadDragCursor();
}

EditorSongPanel::~EditorSongPanel()
{
    // The port and the undo history outlive the editor's controls.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
    // Undo entries built here carry this page as their redo provider, so the undo manager must
    // drop that pointer before the page is gone.
    if (m_delegate)
        if (UndoManager* undo = m_delegate->GetUndoManager()) undo->ForgetRedoProvider(this);
    // The chooser first: it points back at the page.
    if (m_patternPopup)
    {
        HidePatternPopup();
        m_patternPopup->Initialize(nullptr);
        RemoveChild(m_patternPopup.get());
        m_patternPopup = nullptr;
    }
    // Nothing may point into the lists once they go.
    m_anchorPart = nullptr;
    m_hoveredPart = nullptr;
}

// --- building

void EditorSongPanel::LoadSkin()
{
    // With an empty resource path no skin is read, but the Connect calls below still run. Each
    // control may therefore be null, and the rest of the class tests for that before use.
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString("Song"));
        skin.AppendPathComponent(SString("SongPanel.skin"));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, true);
    }
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    Connect(&m_scrollView, SString("TrackScrollView"), kListenedID, this);
    Connect(&m_blackout, SString("BlackoutPanel"), kListenedID, this);
    if (Connect(&m_erase, SString("EraseButton"), -1, nullptr))
    {
        m_erase->SetToolTipProvider(&names);
        // Erasing lasts as long as the button is held: the press sends true, the release sends
        // false. Delegate and engine index are read at the time of each event, not when the
        // listener is set.
        m_erase->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) {
            if (m_delegate) Send(MT::e_songSetEraseState, m_delegate->GetCurrentEngineIndex(), SValue(true));
        });
        m_erase->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) {
            if (m_delegate) Send(MT::e_songSetEraseState, m_delegate->GetCurrentEngineIndex(), SValue(false));
        });
    }
    // Each pair holds the address of a member, which Connect fills in. The tool tip is set through
    // that address, and only for a control that was found.
    for (auto [slot, name] : {std::pair{&m_clearAll, "ClearAllButton"}, std::pair{&m_duplicate, "DuplicateButton"},
                              std::pair{&m_prev, "PrevPatternButton"}, std::pair{&m_next, "NextPatternButton"},
                              std::pair{&m_select, "SelectPatternButton"}})
        if (Connect(slot, SString(name), kListenedID, this)) (*slot)->SetToolTipProvider(&names);
    Connect(&m_zoomIn, SString("ZoomInButton"), kListenedID, this);
    Connect(&m_zoomOut, SString("ZoomOutButton"), kListenedID, this);
    Connect(&m_partPrev, SString("PartPrevPatternButton"), kListenedID, this);
    Connect(&m_partNext, SString("PartNextPatternButton"), kListenedID, this);
    Connect(&m_partSelect, SString("PartSelectPatternButton"), kListenedID, this);
    // Connected without a listener. The page adds itself further down, after the scroll view has
    // taken the bar.
    Connect(&m_horizontalBar, SString("HorizontalScrollBar"), -1, nullptr);

    m_headerColumn = GetChildWithName(SString("TrackHeaderPanel"), true);
    if (!m_headerColumn) VFoundation::VLog::Trace("Error: failed to find track header panel\n");
    if (!m_scrollView) VFoundation::VLog::Trace("Error: failed to find track scroll view\n");
    // Without both parents no rows can be built. The scroll panel, timeline, headers and bodies
    // then stay as they are, which is why later methods check each of them.
    if (!m_headerColumn || !m_scrollView) return;

    if (m_horizontalBar)
    {
        m_scrollView->SetHorizontalScrollBar(m_horizontalBar);
        // The view follows the bar first; the sequencer keeps the new edge.
        m_horizontalBar->AddListener(this, CtrlEvent::eValueChanged);
    }
    // Timeline and bodies are children of this panel and scroll with it, while the headers go into
    // their own column and stay put sideways. The width of 50 is a starting value that
    // SetTrackPanelWidth replaces.
    m_scrollPanel = VFoundation::MakeRef<EditorSongTrackScrollPanel>();
    m_scrollPanel->Init(kListenedID, TRect<int>(0, 0, 50, kTimelineHeight + 8 * static_cast<int>(m_trackHeight)),
                        m_scrollView);
    m_scrollView->SetScrollingControl(m_scrollPanel.get());
    m_scrollView->SetListener(CtrlEvent::eMouseWheel, [this](const CtrlEvent& event) {
        if (m_horizontalBar)
            m_horizontalBar->OnMouseWheel(event.GetPoint(), event.GetUserValue().ValueAsFloat(),
                                          event.GetModifiers());
    });
    m_timelinePanel = VFoundation::MakeRef<EditorSongTrackTimelinePanel>();
    m_timelinePanel->Initialize(this);
    m_timelinePanel->Init(kListenedID, TRect<int>(0, 0, 50, kTimelineHeight), m_scrollPanel.get());
    m_timelinePanel->SetBoundsResizeMode(1);
    m_timelinePanel->AddListener(this, kMouseEvents);
    for (unsigned i = 0; i < kNumTracks; ++i)
    {
        // Header and body of a track share y and height, so the rows line up although they have
        // different parents.
        const int y = static_cast<int>(ConvertTrackIDToY(i));
        VObjectRef<EditorSongTrackHeaderPanel> header = VFoundation::MakeRef<EditorSongTrackHeaderPanel>();
        header->Init(kListenedID, TRect<int>(0, y, m_headerColumn->Width(), static_cast<int>(m_trackHeight)),
                     m_headerColumn);
        // Headers and bodies keep the addresses of these array elements. A track must be changed
        // in place, as UpdateTrack does with CopyFrom, and its element must outlive the row.
        header->Initialize(i, &m_tracks[i], this);
        header->SetListener(CtrlEvent::eMouseLButtonDown,
                            [this, i](const CtrlEvent&) { Send(MT::e_selectEngine, static_cast<int32_t>(i), SValue(0)); });
        m_headers[i] = header;
        VObjectRef<EditorSongTrackBodyPanel> body = VFoundation::MakeRef<EditorSongTrackBodyPanel>();
        body->Initialize(i, &m_tracks[i], &m_recording[i], &m_selectedParts[i], &m_unselectedParts[i], &m_newParts[i],
                         &m_retroParts[i], this);
        body->Init(kListenedID, TRect<int>(0, y, 50, static_cast<int>(m_trackHeight)), m_scrollPanel.get());
        body->AddListener(this, kMouseEvents);
        m_bodies[i] = body;
    }
    m_scrollView->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) { ResizeTracks(); });
    // The three buttons act on the part in m_hoveredPart, so they start out hidden.
    for (VCtrl::CtrlButton* button : {m_partPrev, m_partNext, m_partSelect})
        if (button) button->SetVisible(false);
    // The skin may already have the view at its final size: no rect change
    // would come.
    ResizeTracks();
}

void EditorSongPanel::LoadDragCursor()
{
    // Made with the other cursors at build time; the editor loads them.
    m_dragCursor = VCtrl::VMouseCursor::GetMouseCursor(SString("DragPatternToEnd"));
}

EditorSongTrackHeaderPanel* EditorSongPanel::GetHeader(unsigned track) const
{
    // A track out of range, such as a negative index cast to unsigned, gives null instead of a
    // read past the array.
    return track < kNumTracks ? m_headers[track].get() : nullptr;
}

EditorSongTrackBodyPanel* EditorSongPanel::GetBody(unsigned track) const
{
    return track < kNumTracks ? m_bodies[track].get() : nullptr;
}

// --- the shell's calls

void EditorSongPanel::SetDelegate(IEditorDelegate* delegate)
{
    // The base goes first, since LoadOptions at the end sends the shuffle mode through m_delegate.
    EditorDelegateUser::SetDelegate(delegate);
    for (unsigned i = 0; i < kNumTracks; ++i)
    {
        if (m_headers[i]) m_headers[i]->SetDelegate(delegate);
        if (m_bodies[i]) m_bodies[i]->SetDelegate(delegate);
    }
    // The old port is let go before the new one is taken. m_registeredWith remembers which port
    // holds this handler, so a later delegate or the destructor unregisters from the right one. A
    // null delegate just unregisters.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
    m_registeredWith = delegate ? delegate->GetMessagePort() : nullptr;
    if (m_registeredWith) m_registeredWith->RegisterHandler(MainMessage::TheClass(), this, m_registeredWith->EditorHandlers());
    LoadOptions();
}

void EditorSongPanel::SetSongEditorDelegate(SongSequencer* song)
{
    // The cast selects the overload for the interface. Without it this call would pick the present
    // overload again and recurse without end.
    SetSongEditorDelegate(static_cast<ISongEditorDelegate*>(song));
}

void EditorSongPanel::SetSongEditorDelegate(ISongEditorDelegate* song)
{
    // Stored first because every step below reads m_song through GetPixelsPerQN or directly.
    m_song = song;
    if (m_scrollPanel) m_scrollPanel->Initialize(this, song);
    UpdateSongLength();
    // Without a song the panel ends up two views wide. With one, the zoom call below sets the
    // width again from the song's own length and position.
    SetTrackPanelWidth(2 * GetViewWidth());
    UpdateState();
    // The values passed are the ones the song already holds, so an unforced call would see no
    // change and return before laying anything out.
    if (m_song) SetZoomAndStartTime(m_song->GetEditorPixelsPerQN(), m_song->GetEditorStartTimeQN(), true);
}

void EditorSongPanel::PostMessagingInitialized()
{
    // Goes through Send, so nothing is requested until a delegate has been set.
    Send(MT::e_songRequestState, -1, SValue(0));
}

bool EditorSongPanel::Init(int id, const TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    const bool done = CtrlPanel::Init(id, rect, parent, listener);
    // Does nothing while m_song is null; SetSongEditorDelegate repeats the update once there is a
    // song.
    UpdateState();
    return done;
}

void EditorSongPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
}

void EditorSongPanel::Send(uint32_t type, int32_t index0, const SValue& value0)
{
    // Only the first index and the first value vary; the other indices go out as -1 and the other
    // values as 0. Without a delegate the message is dropped silently.
    if (m_delegate) m_delegate->SendMessageToSynth(type, index0, -1, -1, -1, -1, -1, value0, SValue(0), SValue(0));
}

// --- conversions, zoom, grid and snap

double EditorSongPanel::GetPixelsPerQN() const
{
    // The fallback of 16 keeps the divisor in ConvertXToQN above zero when there is no song. At
    // that scale x = 48 is 3 quarter notes.
    return m_song ? m_song->GetEditorPixelsPerQN() : 16.0;
}

double EditorSongPanel::ConvertXToQN(double x) const
{
    return x / GetPixelsPerQN();
}

double EditorSongPanel::ConvertQNToX(double qn) const
{
    return qn * GetPixelsPerQN();
}

int EditorSongPanel::GetViewWidth() const
{
    return m_scrollView ? m_scrollView->Width() : 0;
}

int EditorSongPanel::GetScrollOrigin() const
{
    // The panel's x inside the view, which turns negative as the song scrolls to the right. Its
    // negation is the first visible pixel of the panel: an origin of -320 at 16 pixels per quarter
    // note means the view starts at quarter note 20.
    return m_scrollPanel ? m_scrollPanel->GetRect().x : 0;
}

unsigned EditorSongPanel::GetBeatsPerBar() const
{
    const TimeInfo* info = m_song ? m_song->GetTimeInfo() : nullptr;
    const unsigned numerator = info ? info->GetNumerator() : 4;
    // A numerator of 0 counts as 4, so the result is at least 1 and callers may divide by it.
    return numerator == 0 ? 4 : numerator;
}

double EditorSongPanel::GetBarLengthQN() const
{
    const TimeInfo* info = m_song ? m_song->GetTimeInfo() : nullptr;
    return info ? info->BeatsPerBar() : 4.0;
}

double EditorSongPanel::GetDenomQN() const
{
    const TimeInfo* info = m_song ? m_song->GetTimeInfo() : nullptr;
    return info ? info->BeatsPerDenominator() : 0.25;
}

namespace {

double BarsVisible(const EditorSongPanel& page)
{
    // For example, a bar of 4 quarter notes at 16 pixels each takes 64 pixels, so a view of 1280
    // shows 20 bars. A bar length of 0 gives 0 bars instead of a division by zero.
    const double bar = page.GetBarLengthQN() * page.GetPixelsPerQN();
    return bar > 0.0 ? page.GetViewWidth() / bar : 0.0;
}

int PowerOfTwoSpacing(double ratio)
{
    // Written as a negation so that NaN is caught along with zero and negative ratios, before the
    // logarithm is taken.
    if (!(ratio > 0.0)) return 1;
    // Rounds down to a power of two, but not below 1: a ratio of 5 gives 4, while 0.6 gives 0.5,
    // which the cast turns into 0 and the maximum into 1.
    return std::max(1, static_cast<int>(std::pow(2.0, std::floor(std::log2(ratio)))));
}

} // namespace

int EditorSongPanel::GetZoomLevel() const
{
    const double v = BarsVisible(*this);
    // Level 0 is the closest view, with fewer than 4 bars across; level 2 starts at 16 bars.
    // GetSnapQN picks its grid by this number.
    return v < 4.0 ? 0 : v < 16.0 ? 1 : 2;
}

int EditorSongPanel::GetZoomBarLineSpacing() const
{
    // Once more than 32 bars show, this keeps the count between about 32 and 64 lines. With 100
    // bars the ratio is 3.125, the spacing 2, and some 50 lines are left.
    return PowerOfTwoSpacing(BarsVisible(*this) / 32.0);
}

int EditorSongPanel::GetZoomBarTextSpacing() const
{
    // The same rule with a quarter of the divisor: 100 bars give 12.5, hence a label every 8 bars.
    // Both spacings are powers of two and this one is never the smaller, so it is a multiple of
    // the line spacing.
    return PowerOfTwoSpacing(BarsVisible(*this) / 8.0);
}

double EditorSongPanel::GetSnapQN() const
{
    // The grid coarsens with the zoom: a fixed pixel distance close up, then one denominator unit,
    // then whole bars. With 100 bars of 4 quarter notes in view, the line spacing is 2 and the
    // snap is 8 quarter notes.
    switch (GetZoomLevel())
    {
    case 0: return m_snapFloor;
    case 1: return GetDenomQN();
    default: return GetBarLengthQN() * GetZoomBarLineSpacing();
    }
}

void EditorSongPanel::SetZoomAndStartTime(double pixelsPerQN, double start, bool force)
{
    if (!m_song) return;
    // Callers that pass the song's own values back must set force, or this return skips the layout
    // they are asking for.
    if (!force && pixelsPerQN == m_song->GetEditorPixelsPerQN() && start == m_song->GetEditorStartTimeQN()) return;
    m_song->SetEditorPixelsPerQN(pixelsPerQN);
    m_song->SetEditorStartTimeQN(start);
    // Eight pixels expressed in quarter notes: 0.5 at 16 pixels per quarter note, 0.25 at 32. It
    // has to follow the zoom, as GetSnapQN returns it at the closest level.
    m_snapFloor = 8.0 / pixelsPerQN;
    const int w = GetViewWidth();
    // Wide enough for the end of the view or of the song, whichever is later, plus two views of
    // room. At 32 pixels, start 10 and a view of 640, the view ends at 30; a song of 100 wins,
    // giving 3200 + 1280 = 4480. The width is set before scrolling so that the new position
    // exists.
    SetTrackPanelWidth(static_cast<int>(pixelsPerQN * std::max(start + w / pixelsPerQN, m_songLength)) + 2 * w);
    if (m_scrollView && m_scrollPanel) m_scrollView->ScrollTo(-m_scrollPanel->GetRect().x, -m_scrollPanel->GetRect().y);
    // The limits are tested again in ZoomIn and ZoomOut; here they only grey out the buttons.
    if (m_zoomOut) m_zoomOut->SetEnabled(pixelsPerQN > kMinPixelsPerQN);
    if (m_zoomIn) m_zoomIn->SetEnabled(pixelsPerQN < kMaxPixelsPerQN);
    if (m_scrollView && m_scrollPanel)
    {
        // x is the panel's position, so it is negative, and ScrollTo takes the opposite sign:
        // start 10 at 32 pixels gives x = -320 and a scroll to 320. The vertical position is kept.
        const int x = -static_cast<int>(pixelsPerQN * start);
        m_scrollView->ScrollTo(-x, -m_scrollPanel->GetRect().y);
    }
    ClearCachedLabels();
    if (m_scrollView) m_scrollView->Invalidate();
}

void EditorSongPanel::ZoomIn()
{
    if (!m_song) return;
    const double ppq = GetPixelsPerQN();
    if (ppq >= kMaxPixelsPerQN) return;
    // The start time is worked out with the old scale, which keeps the left edge on the same
    // musical time. An origin of -320 at 16 pixels is quarter note 20; after doubling, the panel
    // is scrolled to 640.
    SetZoomAndStartTime(2.0 * ppq, -GetScrollOrigin() / ppq, false);
}

void EditorSongPanel::ZoomOut()
{
    if (!m_song) return;
    const double ppq = GetPixelsPerQN();
    if (ppq <= kMinPixelsPerQN) return;
    SetZoomAndStartTime(ppq / 2.0, -GetScrollOrigin() / ppq, false);
}

void EditorSongPanel::ClearCachedLabels()
{
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        // Each entry has its own copy of a part beside the pointer to the part in the track, and
        // both cache a label. New parts may have no source, hence the null test below.
        for (SongPartList* list : {&m_selectedParts[t], &m_unselectedParts[t], &m_newParts[t]})
            for (SongPartSelection& entry : *list)
            {
                entry.copy.ForceRecalcLabel();
                if (entry.source) entry.source->ForceRecalcLabel();
            }
        m_recording[t].ForceRecalcLabel();
    }
}

void EditorSongPanel::UpdateSongLength()
{
    double length = 0.0;
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        // The selected copies and the recording part are separate objects from the track's parts
        // and may end later, so they are measured too. A recording part without a pattern is idle
        // and does not count.
        length = std::max(length, m_tracks[t].GetLength());
        if (m_recording[t].GetPattern() != SongPart::kNoPattern) length = std::max(length, m_recording[t].GetEndTime());
        for (const SongPartSelection& entry : m_selectedParts[t]) length = std::max(length, entry.copy.GetEndTime());
    }
    m_songLength = length;
    SetTrackPanelWidth(static_cast<int>(GetPixelsPerQN() * m_songLength) + 2 * GetViewWidth());
    // Applies the current scroll position again now that the panel's width has changed.
    if (m_scrollView && m_scrollPanel) m_scrollView->ScrollTo(-m_scrollPanel->GetRect().x, -m_scrollPanel->GetRect().y);
}

void EditorSongPanel::SetTrackPanelWidth(int width)
{
    // Panel, timeline and bodies get the same width, so that an x means the same time in each of
    // them.
    if (m_scrollPanel) m_scrollPanel->SetWidth(width);
    if (m_timelinePanel) m_timelinePanel->SetWidth(width);
    for (const VObjectRef<EditorSongTrackBodyPanel>& body : m_bodies)
        if (body) body->SetWidth(width);
}

void EditorSongPanel::ResizeTracks()
{
    if (!m_scrollView) return;
    // Whole pixels only, so a remainder is left below the last row. A view shorter than the
    // timeline makes this negative; the comparison below is done in int so that the minimum height
    // then wins.
    const int rows = (m_scrollView->Height() - kTimelineHeight) / static_cast<int>(kNumTracks);
    m_trackHeight = static_cast<unsigned>(std::max(rows, static_cast<int>(kMinTrackHeight)));
    for (unsigned i = 0; i < kNumTracks; ++i)
    {
        const int y = static_cast<int>(ConvertTrackIDToY(i));
        const int h = static_cast<int>(m_trackHeight);
        if (m_headers[i]) m_headers[i]->SetRect(m_headers[i]->GetRect().x, y, m_headers[i]->Width(), h);
        if (m_bodies[i]) m_bodies[i]->SetRect(m_bodies[i]->GetRect().x, y, m_bodies[i]->Width(), h);
    }
    if (m_scrollPanel && m_bodies[kNumTracks - 1])
    {
        // Taken from the last row as laid out, not from the view: with rows at minimum height the
        // panel may be taller than the view.
        const TRect<int>& last = m_bodies[kNumTracks - 1]->GetRect();
        m_scrollPanel->SetHeight(last.y + last.height);
    }
}

void EditorSongPanel::ScrollToRange(int x1, int x2)
{
    if (!m_scrollPanel) return;
    const int width = m_scrollPanel->Width();
    const int left = -GetScrollOrigin();
    const int right = GetViewWidth() - GetScrollOrigin();
    // A range left of the view aims at its start, one to the right at its end, and one that
    // overlaps the view at its middle. With 320 to 960 visible, 1000 to 1100 aims at 1100, and 900
    // to 1000 aims at 950, which the tick drops as already visible. The scrolling itself happens
    // in the tick.
    if (x2 < left)
        m_scrollTarget = Clamp(x1, 0, width - 1);
    else if (x1 > right)
        m_scrollTarget = Clamp(x2, 0, width - 1);
    else
        m_scrollTarget = std::min(x1 + x2 < -1 ? 0 : (x1 + x2) / 2, width - 1);
}

// --- the tick

void EditorSongPanel::ATC_Tick_After_Messages()
{
    // A hidden page does no work here, and a pending scroll target waits until it is shown again.
    if (!m_song || !m_scrollPanel || !IsVisibleWithParents()) return;
    const double ppq = GetPixelsPerQN();
    const int w = GetViewWidth();
    if (m_song->IsActive())
    {
        const double position = m_song->GetEffectivePpqPos();
        // While the song is active but its position stands still, none of the recording or follow
        // work is repeated.
        if (position != m_lastSongPosition)
        {
            const bool recording = m_song->GetRecordState() != 0;
            for (const VObjectRef<EditorSongTrackBodyPanel>& body : m_bodies)
                if (body) body->ShowRecording(recording);
            GrowRecordingParts(position);
            m_lastSongPosition = position;
            m_scrollPanel->SetSongPosition(position);
            // Following pauses during a mouse operation, as the view would otherwise move away
            // from what is being dragged.
            if (m_follow && m_operation == kOperationNone) FollowPosition(position);
        }
    }
    else
        m_scrollPanel->SetSongPosition(-1.0);

    // The visible stretch in panel coordinates, the same ones that m_lastMouse and m_scrollTarget
    // use.
    const int left = -GetScrollOrigin();
    const int right = w - GetScrollOrigin();
    if (m_autoScroll.IsRunning() && m_autoScroll.GetElapsedTime() > 0.25 &&
        (m_lastMouse.x < left || m_lastMouse.x >= right))
    {
        // The restart limits this to one new target per quarter second while the pointer stays
        // outside the view. Once it is back inside, no further target is set.
        m_autoScroll.RestartTimer();
        m_scrollTarget = Clamp(m_lastMouse.x, 0, m_scrollPanel->Width() - 1);
    }
    if (m_scrollTarget == kNoScrollTarget) return;
    const int t = m_scrollTarget;
    int shift = 0;
    // Both edges count as visible, so a scroll that brings the target exactly to an edge ends here
    // on the next tick.
    if (t >= left && t <= right)
    {
        m_scrollTarget = kNoScrollTarget;
        return;
    }
    // During an operation the view glides, covering a quarter of the distance per tick. A target
    // 100 pixels past the right edge shifts by -25, then by -18 from the remaining 75. The minimum
    // of 2 is needed because the division gives 0 for the last 3 pixels. Otherwise the view jumps
    // the whole way at once.
    if (m_operation != kOperationNone)
        shift = t < left ? std::max((left - t) / 4, 2) : -std::max((t - right) / 4, 2);
    else
        shift = t < left ? left - t : -(t - right);
    ShiftScrollPanel(shift);
    (void)ppq;
    // The content has moved under a resting pointer, so the drag is told its new place. Ruler
    // operations are left out because the replay goes to a track body; the test relies on their
    // values lying side by side in the enum.
    if (m_currentTrack < kNumTracks &&
        (m_operation < kOperationRulerFirst || m_operation > kOperationRulerLast))
        ReplayMouseMove();
}

void EditorSongPanel::FollowPosition(double position)
{
    const double ppq = GetPixelsPerQN();
    const int w = GetViewWidth();
    const int x = GetScrollOrigin();
    // The first and last visible quarter notes; a position between them leaves the view alone.
    const double first = -x / ppq;
    const double last = (w - x) / ppq;
    int target = kNoScrollTarget;
    // Aims half a view beyond the position, since the tick brings a target on the right to the
    // right edge, which puts the position in the centre. With 640 pixels at 16 and position 50,
    // the target is 800 + 320 = 1120 and the view becomes 480 to 1120. The other branch mirrors
    // this.
    if (position > last)
        target = static_cast<int>(ppq * (position + (w / 2.0) / ppq));
    else if (position < first)
        target = static_cast<int>(ppq * (position - (w / 2.0) / ppq));
    if (target == kNoScrollTarget) return;
    m_scrollTarget = Clamp(target, 0, m_scrollPanel->Width() - 1);
}

void EditorSongPanel::ShiftScrollPanel(int dx)
{
    // A positive dx moves the panel to the right and so shows earlier music. Zero is turned away
    // here to avoid a needless scroll.
    if (!m_scrollView || !m_scrollPanel || dx == 0) return;
    const TRect<int>& r = m_scrollPanel->GetRect();
    m_scrollView->ScrollTo(-(r.x + dx), -r.y);
    // The pointer has not moved: it now names other content.
    m_lastMouse.x -= dx;
    // Read after the scroll, so the song stores the new left edge and the next forced layout
    // returns to it.
    if (m_song) m_song->SetEditorStartTimeQN(-GetScrollOrigin() / GetPixelsPerQN());
}

// Needs m_currentTrack below kNumTracks, which the tick checks before calling; the array is
// indexed here without a test.
void EditorSongPanel::ReplayMouseMove()
{
    ++m_replayedMoves;
    if (!m_bodies[m_currentTrack]) return;
    // The held modifiers still count: an option-drag stays a copy.
    CtrlEvent event(m_bodies[m_currentTrack].get(), CtrlEvent::eMouseMove, m_lastMouse, m_lastModifiers);
    TrackMouseMove(m_currentTrack, &m_tracks[m_currentTrack], m_lastMouse, ConvertXToQN(m_lastMouse.x), event);
}

// --- state

void EditorSongPanel::LoadOptions()
{
    // The saved shuffle mode is sent out as a message, while the follow flag is kept here for the
    // tick. Both default to false when no option is stored.
    Send(MT::e_songSetShuffleMode, -1,
         SValue(Options::ReadBoolean(SString(OptionKeys::kOptionKeySongLastShuffleMode), false)));
    m_follow = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), false);
    UpdateState();
}

void EditorSongPanel::UpdateState()
{
    if (!m_song) return;
    const bool active = m_song->IsActive();
    if (m_blackout) m_blackout->SetVisible(!active);
    for (VCtrl::CtrlButton* button : {m_erase, m_clearAll, m_duplicate})
        if (button) button->SetEnabled(active);
    UpdatePatternButtons();
    // An engine index of -1 is read as 0, so that the cast to unsigned cannot produce a huge track
    // number.
    if (m_erase && m_delegate)
        m_erase->SetValue(m_song->IsErasing(static_cast<unsigned>(std::max(m_delegate->GetCurrentEngineIndex(), 0))));
    UpdateTrackSelection();
    for (unsigned i = 0; i < kNumTracks; ++i)
    {
        if (m_headers[i]) m_headers[i]->UpdateState();
        if (m_bodies[i]) m_bodies[i]->UpdateState();
    }
    if (m_scrollPanel) m_scrollPanel->Invalidate();
}

void EditorSongPanel::UpdatePatternButtons()
{
    // The pattern buttons act on the selection across all tracks, so one selected part anywhere is
    // enough to enable them.
    bool any = false;
    for (const SongPartList& list : m_selectedParts) any = any || !list.empty();
    for (VCtrl::CtrlButton* button : {m_prev, m_next, m_select})
        if (button) button->SetEnabled(any);
}

void EditorSongPanel::UpdateTrackSelection()
{
    if (!m_delegate) return;
    // Kept signed for the comparisons below: a current engine of -1 matches no header, and the
    // scroll panel is given kNoTrack.
    const int current = m_delegate->GetCurrentEngineIndex();
    for (unsigned i = 0; i < kNumTracks; ++i)
    {
        if (!m_headers[i]) continue;
        m_headers[i]->SetSelected(static_cast<int>(i) == current);
        const bool previewing = !m_delegate->CanSongChangePatternsOnEngine(static_cast<int>(i));
        m_headers[i]->SetPreviewing(previewing);
        if (previewing && m_scrollPanel) m_scrollPanel->SetPreviewingTrack(i);
    }
    if (m_scrollPanel)
        m_scrollPanel->SetSelectedTrack(current >= 0 && current < static_cast<int>(kNumTracks) ? static_cast<unsigned>(current)
                                                                                                : kNoTrack);
}

void EditorSongPanel::UpdateTrack(unsigned track, SongTrack* songTrack)
{
    if (track >= kNumTracks || !songTrack) return;
    // The lists point into the working track about to change.
    if (m_anchorPart || m_hoveredPart)
    {
        m_anchorPart = nullptr;
        m_hoveredPart = nullptr;
    }
    // Cleared before CopyFrom because the entries hold pointers to parts that the copy may
    // replace. UpdateSelectedFromTracks would otherwise still walk the old entries.
    m_selectedParts[track].clear();
    m_unselectedParts[track].clear();
    m_bandSaved[track].clear();
    m_tracks[track].CopyFrom(*songTrack);
    // Rebuilds the lists of every track, not just this one, so each copy goes back to the values
    // of its part.
    UpdateSelectedFromTracks(true);
    if (m_headers[track]) m_headers[track]->UpdateState();
    if (m_bodies[track]) m_bodies[track]->UpdateState();
}

void EditorSongPanel::UpdateSelectedFromTracks(bool updateButtons)
{
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        // Repaints where the copies were; the second loop does so for where they are now. The two
        // can differ when a copy was changed apart from its part.
        for (SongPartSelection& entry : m_selectedParts[t]) InvalidatePart(t, entry.copy, false);
        m_selectedParts[t].clear();
        m_unselectedParts[t].clear();
        for (SongPart& part : m_tracks[t].GetAllParts())
        {
            // The selected flag in the part itself decides, so code that changes the selection
            // sets the flags first and then calls this method. The stored address is good until
            // the track's parts are changed.
            SongPartList& list = part.IsSelectedInEditor() ? m_selectedParts[t] : m_unselectedParts[t];
            list.push_back(SongPartSelection{&part, part, SongPartSelection::kReplaces});
        }
        for (SongPartSelection& entry : m_selectedParts[t]) InvalidatePart(t, entry.copy, false);
    }
    if (updateButtons) UpdatePatternButtons();
}

void EditorSongPanel::InvalidatePart(unsigned track, SongPart& part, bool clearLabel)
{
    if (clearLabel) part.ForceRecalcLabel();
    if (track >= kNumTracks || !m_bodies[track] || !m_scrollPanel) return;
    // Two pixels are added on each side: a part at 100 with width 40 repaints 98 to 142.
    const TRect<int> r = m_bodies[track]->GetPartRect(&part);
    m_scrollPanel->InvalidateTrack(track, r.x - 2, r.width + 4);
}

void EditorSongPanel::ForceRecalcPartLabels(unsigned track, unsigned pattern)
{
    if (track >= kNumTracks || pattern >= SongPart::kNumberOfPatterns) return;
    for (SongPartList* list : {&m_selectedParts[track], &m_unselectedParts[track], &m_newParts[track]})
        for (SongPartSelection& entry : *list)
            if (entry.copy.GetPattern() == pattern || (entry.source && entry.source->GetPattern() == pattern))
            {
                if (entry.source) entry.source->ForceRecalcLabel();
                InvalidatePart(track, entry.copy, true);
            }
    m_recording[track].ForceRecalcLabel();
}

bool EditorSongPanel::IsPartTooNarrowForPhaseChange(const SongPart* part, unsigned track) const
{
    // No part gives false; a part that cannot be judged for want of a delegate gives true. The
    // tests below lean the same way and answer true when the pattern or engine is not available.
    if (!part || !m_delegate) return part != nullptr;
    if (part->GetPattern() >= SongPart::kNumberOfPatterns) return true;
    const Engine* engine = m_delegate->GetEngine(static_cast<int>(track));
    const StepPattern* pattern = m_delegate->GetPattern(static_cast<int>(track), static_cast<int>(part->GetPattern()));
    if (!engine || !pattern) return true;
    const double multiplier = engine->GetTempoMultiplierFloat();
    // Also guards the division by the multiplier below.
    if (multiplier == 0.0) return true;
    const double ppq = GetPixelsPerQN();
    if (ppq * part->GetLength() < 17.0) return true;
    // The length is cut to whole quarter notes before scaling. At 16 pixels, a pattern of 3
    // quarter notes at multiplier 2 becomes 1.5, then 1, so 16 pixels and too narrow; one of 4
    // becomes 2, so 32 pixels and wide enough. Anything under one quarter note counts as 0.
    return ppq * static_cast<int>(pattern->GetPatternLengthInQN() / multiplier) <= 16.0;
}

// --- messages

void EditorSongPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message || !message->IsKindOfClass(MainMessage::TheClass())) return;
    const int32_t index0 = message->GetMessageIndex(0);
    switch (message->GetMessageType())
    {
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePattern: UpdateTrackSelection(); break;
    case MT::e_updateFollowStateChanged:
        m_follow = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternEditorFollow), false);
        break;
    case MT::e_updateEngineMixer:
        if (index0 >= 0 && index0 < static_cast<int32_t>(kNumTracks) && m_headers[index0])
            m_headers[index0]->UpdateState();
        break;
    case MT::e_updatePatternName:
        // A negative track or pattern index is read as 0 before the cast; ForceRecalcPartLabels
        // rejects those that are too large.
        ForceRecalcPartLabels(static_cast<unsigned>(std::max(index0, 0)),
                              static_cast<unsigned>(std::max(message->GetMessageIndex(3), 0)));
        break;
    case MT::e_updateEngineMultiplier:
        if (index0 >= 0 && index0 < static_cast<int32_t>(kNumTracks) && m_scrollPanel)
            m_scrollPanel->InvalidateTrack(static_cast<unsigned>(index0));
        break;
    case MT::e_songLoaded:
        UpdateState();
        // Forced, because the values come from the song itself and would otherwise count as
        // unchanged.
        if (m_song) SetZoomAndStartTime(m_song->GetEditorPixelsPerQN(), m_song->GetEditorStartTimeQN(), true);
        break;
    case MT::e_songTrackChanged:
    {
        VFoundation::VValue& value = message->GetMessageValue(0);
        VFoundation::VObject* object =
            value.GetValueType() == SValue::kValueObject ? value.ValueAsMutableObject() : nullptr;
        // Anything other than a song track is left in the message untouched; only an accepted
        // object is taken out and returned to the pool.
        if (!object || !object->IsKindOfClass(SongTrack::TheClass())) break;
        VObjectRef<SongTrack> track(static_cast<SongTrack*>(object));
        value.SetValueToBool(false); // the reference above keeps it
        // UpdateTrack copies the contents into m_tracks, so the received object can go back to the
        // pool straight afterwards.
        if (index0 >= 0) UpdateTrack(static_cast<unsigned>(index0), track.get());
        // Back to its pool whatever the index was.
        if (m_memoryManagerDelegate) m_memoryManagerDelegate->ReturnObjectToPool(track);
        // Comes after the copy, since it measures m_tracks.
        UpdateSongLength();
        break;
    }
    case MT::e_songFull: VCtrl::FileDialog::AlertBox(kSongFullText); break;
    case MT::e_songRecordStateChanged:
        // The retro lists go before the undo entry is taken.
        if (m_song && m_song->GetRecordState() == 2)
        {
            ClearRetroRecordParts();
            StartRecording();
        }
        UpdateState();
        break;
    case MT::e_updatePlayButtonState:
    case MT::e_songStateChanged: UpdateState(); break;
    case MT::e_songPatternStarted:
        // A negative track comes through as a large one and is traced.
        PatternStarted(static_cast<unsigned>(index0), PatternIndexOf(*message),
                       message->GetMessageValue(0).ValueAsDouble(), message->GetMessageValue(2).ValueAsDouble());
        break;
    case MT::e_songPatternStopped:
        PatternStopped(static_cast<unsigned>(index0), PatternIndexOf(*message),
                       message->GetMessageValue(0).ValueAsDouble(), message->GetMessageValue(1).ValueAsBool());
        break;
    case MT::e_songStartNewRetroRecord: ClearRetroRecordParts(); break;
    case MT::e_songApplyRetroRecord: ApplyRetroRecordToTracks(); break;
    default: break;
    }
}

// --- control events

void EditorSongPanel::HandleControlEvent(const CtrlEvent& event)
{
    // The sender is tested for null before each comparison, because a row that was never built is
    // also null and would match.
    const VCtrl::Ctrl* sender = event.GetSender();
    for (unsigned i = 0; i < kNumTracks; ++i)
        if (sender && sender == m_bodies[i].get())
        {
            TrackControlEvent(i, event);
            return;
        }
    if (sender && sender == m_timelinePanel.get())
    {
        TimelineControlEvent(event);
        return;
    }
    // From here on the sender is not null, so a match also proves that the control exists. That is
    // why the branch for m_select can read its rectangle without a test.
    if (event.GetEventID() != CtrlEvent::eValueChanged || !sender) return;
    if (sender == m_clearAll)
        OnClearAll();
    else if (sender == m_duplicate)
        OnDuplicate();
    else if (sender == m_zoomIn)
        ZoomIn();
    else if (sender == m_zoomOut)
        ZoomOut();
    else if (sender == m_prev)
        ChangePatternIDsByDelta(-1);
    else if (sender == m_next)
        ChangePatternIDsByDelta(1);
    else if (sender == m_select)
        ShowPatternPopup(false, m_delegate ? static_cast<unsigned>(std::max(m_delegate->GetCurrentEngineIndex(), 0)) : 0,
                         TPoint<int>(m_select->GetRect().x, m_select->GetRect().y + m_select->Height()));
    else if (sender == m_partPrev)
        PartButtonPressed(event, -1, false);
    else if (sender == m_partNext)
        PartButtonPressed(event, 1, false);
    else if (sender == m_partSelect)
        PartButtonPressed(event, 0, true);
    else if ((sender == m_scrollView || sender == m_horizontalBar) && m_song && m_horizontalBar)
        m_song->SetEditorStartTimeQN(-m_horizontalBar->GetComputedViewPortRect().x / GetPixelsPerQN());
}

void EditorSongPanel::PartButtonPressed(const CtrlEvent& event, int delta, bool popup)
{
    if (!m_hoveredPart) return;
    // An unselected part under the pointer replaces the whole selection. If it is already
    // selected, the others stay selected and change along with it.
    if (!m_hoveredPart->IsSelectedInEditor())
        for (SongTrack& track : m_tracks)
            for (SongPart& part : track.GetAllParts()) part.SetSelectedInEditor(false);
    m_hoveredPart->SetSelectedInEditor(true);
    // Must follow the flag changes above, as it builds the lists from them.
    UpdateSelectedFromTracks(true);
    const int y = event.GetPoint().y - kTimelineHeight;
    // Turns the height below the timeline into a row: 95 pixels at a row height of 40 is row 2.
    // Points above the first row or below the last are held to the nearest row.
    const unsigned track = y < 0 ? 0 : std::min(static_cast<unsigned>(y) / m_trackHeight, kNumTracks - 1);
    if (m_headers[track]) m_headers[track]->Invalidate();
    if (popup)
        ShowPatternPopup(false, track,
                         TPoint<int>(m_partSelect->GetRect().x + m_partSelect->Width(),
                                     m_partSelect->GetRect().y + m_partSelect->Height()));
    else
        ChangePatternIDsByDelta(delta);
}

bool EditorSongPanel::OnKeyDown(int, int modifiers)
{
    if (m_currentTrack >= kNumTracks || !m_bodies[m_currentTrack]) return false;
    // A modifier changes what a press would do: the hover is asked again.
    const TRect<int>& body = m_bodies[m_currentTrack]->GetRect();
    // The two-argument TrackMouseMove is given a point relative to the row, so the row's position
    // is taken off m_lastMouse. ReplayMouseMove uses the other overload, which takes the panel
    // point as it is.
    CtrlEvent event(m_bodies[m_currentTrack].get(), CtrlEvent::eMouseMove,
                    TPoint<int>(m_lastMouse.x - body.x, m_lastMouse.y - body.y), modifiers);
    TrackMouseMove(m_currentTrack, event);
    return true;
}

bool EditorSongPanel::OnMouseMove(const TPoint<int>&, int)
{
    // The marker is kept both here and in the scroll panel, and the two are reset together.
    m_drawMarker = 0.0;
    m_drawMarkerTrack = kNoTrack;
    if (m_scrollPanel) m_scrollPanel->SetDrawMarkerPosition(0.0, kNoTrack);
    return true;
}


// --- drops: the song page takes none

bool EditorSongPanel::TrackCanAcceptDraggedObject(unsigned, VCtrl::ICtrlDragSource*, VFoundation::VObject* object)
{
    // A null object is traced as an error, but the answer is no for real objects as well.
    if (!object) VFoundation::VLog::Trace("Error: NULL dragged object received in song panel\n");
    return false;
}

VCtrl::VMouseCursor* EditorSongPanel::TrackGetDragCursor(unsigned, VCtrl::ICtrlDragSource*,
                                                         VFoundation::VObject* object)
{
    if (!object)
    {
        VFoundation::VLog::Trace("Error: NULL dragged object received in song panel\n");
        return nullptr;
    }
    // Tries again if the cursor was not available when the page was built; the result may still be
    // null.
    if (!m_dragCursor) LoadDragCursor();
    return m_dragCursor;
}

bool EditorSongPanel::TrackOnDroppedObject(unsigned, const TPoint<int>&, int, VFoundation::VObject* object,
                                           VCtrl::ICtrlDragSource*)
{
    if (!object) VFoundation::VLog::Trace("Error: NULL dropped object received in song panel\n");
    return false;
}

bool EditorSongPanel::TrackDragMove(unsigned, VCtrl::ICtrlDragSource*, VFoundation::VObject* object,
                                    const TPoint<int>&, int)
{
    if (!object) VFoundation::VLog::Trace("Error: NULL dropped object received in song panel\n");
    return false;
}

// --- undo

VObjectRef<SongTrack> EditorSongPanel::PullSongTrack()
{
    MemoryManager* memory = m_memoryManagerDelegate ? m_memoryManagerDelegate->GetMemoryManager() : nullptr;
    // Gives an empty reference when there is no delegate or no memory manager. Callers have to
    // test it and give up their half-built entry.
    return memory ? memory->PullSongTrack() : VObjectRef<SongTrack>();
}

VObjectRef<UndoObject> EditorSongPanel::GetSongStateAsUndoMessage()
{
    // The messages come from this port, so without one no entry is made and the failure is
    // reported below.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    VObjectRef<MultiMessageUndoObject> entry = port ? MultiMessageUndoObject::NewTyped() : VObjectRef<MultiMessageUndoObject>();
    if (!entry)
    {
        UndoFailed("Error: failure to allocate multi undo message\n");
        return {};
    }
    entry->SetPort(port);
    entry->SetRedoProvider(this);
    entry->SetDescription(SString(kEditedText));
    for (unsigned t = 0; t < kNumTracks; ++t)
    {
        VObjectRef<VMessaging::Message> message = port->GetMessage(MainMessage::TheClass());
        if (!message)
        {
            // The entry covers all tracks or none: if one message fails, those already added are
            // cleared, so that an undo cannot restore half a song.
            entry->ClearMessage();
            UndoFailed("Error: failure to allocate multi undo sub message\n");
            return {};
        }
        VObjectRef<SongTrack> copy = PullSongTrack();
        if (!copy)
        {
            // This message has not been added to the entry yet, so clearing the entry would not
            // reach it and it goes back to the port by itself.
            port->DisposeOfMessage(message);
            entry->ClearMessage();
            UndoFailed("Error: failure to allocate multi undo sub song track\n");
            return {};
        }
        // Copies the tracks as they stand now, so an edit must call for its undo entry before it
        // touches m_tracks.
        copy->CopyFrom(m_tracks[t]);
        message->SetMessageType(MT::e_songReplaceTrack);
        message->SetMessageIndicies({static_cast<int32_t>(t), -1, -1, -1, -1, -1});
        message->SetMessageValues({VFoundation::VValue(copy.get()), VFoundation::VValue(0), VFoundation::VValue(0)});
        entry->AddMessage(message);
    }
    return VFoundation::VObjectRefCast<UndoObject>(entry);
}

VObjectRef<UndoObject> EditorSongPanel::GetTrackStateAsUndoMessage(unsigned track)
{
    if (track >= kNumTracks) return {};
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    VObjectRef<UndoObject> entry;
    if (undo)
        undo->GetUndoObject(entry, this, SString(kEditedText), MT::e_songReplaceTrack, static_cast<int32_t>(track), -1,
                            -1, 0, 0, 0, SValue(0), SValue(0), SValue(0));
    // Reached also when there is no undo manager, as the reference is then still empty.
    if (!entry)
    {
        UndoFailed("Error: failure to allocate undo message\n");
        return {};
    }
    if (!entry->GetMessage())
    {
        UndoFailed("Error: failure to allocate undo sub message\n");
        return {};
    }
    VObjectRef<SongTrack> copy = PullSongTrack();
    if (!copy)
    {
        // The entry already holds a message but no track to restore, so it is emptied before being
        // given up.
        entry->ClearMessage();
        UndoFailed("Error: failure to allocate multi undo sub song track\n");
        return {};
    }
    copy->CopyFrom(m_tracks[track]);
    // The copy travels in value 0, the place where GetSongStateAsUndoMessage puts it too.
    entry->GetMessage()->GetMessageValue(0).SetValueToObject(copy.get());
    return entry;
}

// Answers false only when an entry was built but not accepted, which includes having no undo
// manager to give it to. A true answer thus does not prove that the edit can be undone.
bool EditorSongPanel::SendSongToUndoManager(const VString& description)
{
    VObjectRef<UndoObject> entry = GetSongStateAsUndoMessage();
    // The builder alerted already; the edit goes ahead unrecorded.
    if (!entry) return true;
    // Replaces the general text that the builder set with the one for this edit.
    entry->SetDescription(description);
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (undo && undo->AddUndoObject(entry)) return true;
    // Nobody took the entry, so its messages and track copies are released here.
    entry->ClearMessage();
    UndoFailed("Error: failure to add undo object\n");
    return false;
}

VObjectRef<UndoObject> EditorSongPanel::GetRedoObject(const UndoObject& entry)
{
    VObjectRef<UndoObject> redo;
    // The redo entry matches the reach of the undo entry: the whole song for a multi message, one
    // track for a single replacement, and an empty reference for any other kind. It captures the
    // present tracks, so it has to be made before the undo changes them.
    if (entry.IsKindOfClass(MultiMessageUndoObject::TheClass()))
        redo = GetSongStateAsUndoMessage();
    else if (const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
             message && message->GetMessageType() == MT::e_songReplaceTrack)
        redo = GetTrackStateAsUndoMessage(static_cast<unsigned>(std::max(message->GetMessageIndex(0), 0)));
    // Undo and redo show the same text for the same edit.
    if (redo) redo->SetDescription(entry.GetDescription());
    return redo;
}
