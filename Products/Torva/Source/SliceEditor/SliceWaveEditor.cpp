// The slice wave editor's class, geometry and mouse: the hit tests, the
// four tools, the region drag as the display's listener and the preview.
// Each edit records the snapshot of the user analysis before it changes the
// analysis in place; the control events tell the slicer page.
#include "SliceWaveEditor.h"

#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Options.h"
#include "UndoAllocator.h"
#include "VAudioBuffer.h"
#include "WaveDisplayZoomSlider.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Turns mouse gestures over a loop's waveform into edits of its user slice analysis and its
// region. A press is converted from a pixel to a sample frame and matched to a slice index, then a
// snapshot is recorded, the analysis is changed and listeners are told. The press leaves its state
// in m_draggedSlice, m_lastToggledSlice and m_buttonHeld, which the moves read and the release
// clears or ends. Slice indices are only positions in the analysis, so a dragged slice is sorted
// into place at the release, not before. The start and end markers take a separate path through
// m_dragElement and OnDraggableElementChanged.
V_IMPLEMENT_CLASS(SliceWaveEditor, LayerWaveDisplay)

namespace {

// The right and bottom edges are exclusive, so the stacked strips never both claim a point: with y
// 0 and height 10, rows 0 to 9 are inside and row 10 belongs to the next strip.
bool Inside(const TRect<int>& r, const TPoint<int>& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The arguments go to snprintf unchecked, so they must match the format and be plain C types. Text
// beyond 127 characters is cut off, still terminated.
template <class... A>
SString Printed(const char* format, A... arguments)
{
    char text[128];
    std::snprintf(text, sizeof text, format, arguments...);
    return SString(text);
}

} // namespace

// Null means there is no text to show, which is the case for kWaveReady and any state not listed.
const char* SliceWaveEditor::LoadingText(EWaveLoadingState state)
{
    switch (state)
    {
    case kWaveLoading: return "Audio File Loading...";
    case kWaveSlicing: return "Slicing audio file...";
    case kWaveClassifying: return "Classifying audio file...";
    case kWaveExtractingPattern: return "Extracting pattern data...";
    case kWaveAllocating: return "Allocating audio file...";
    default: return nullptr;
    }
}

const char* SliceWaveEditor::CursorName(ESliceTool tool)
{
    switch (tool)
    {
    case kSliceToolPen: return "Pen";
    case kSliceToolDelete: return "Delete";
    case kSliceToolLock: return "Preview";
    case kSliceToolDrag: return "DragAudio";
    default: return nullptr;
    }
}

// A derived class passes its own class object; without one the editor's own is used. m_alive is a
// shared cell holding this pointer: whoever keeps a copy of the shared_ptr can still read the cell
// after the editor is gone.
SliceWaveEditor::SliceWaveEditor(VFoundation::VClass* cls)
    : LayerWaveDisplay(cls ? cls : TheClass()), CAutoTimerCallback(1), m_markerLineColour(0u),
      m_highlightColour(VCtrl::SColour(VCtrl::VColour::White()).GetAlphaCopy(0.5f)),
      m_borderColour(VCtrl::SColour(VCtrl::VColour::StandardControlBorder())),
      m_alive(std::make_shared<SliceWaveEditor*>(this))
{
    // Read once: the peak text is a setting of the session, not of a redraw.
    m_drawWavePeak = Options::ReadBoolean(SString(kDrawWavePeakKey), false);
    ShowStartAndEndMarkers(false);
    SetToolTipProvider(this);
}

SliceWaveEditor::~SliceWaveEditor()
{
    // The timer stops before the members go, and the cell is cleared rather than dropped, so
    // holders of m_alive read null instead of a dangling pointer.
    StopTimerCallbacks();
    *m_alive = nullptr;
}

// --- Wiring

void SliceWaveEditor::SetLoadingState(EWaveLoadingState state)
{
    m_loadingState = state;
    // Only kWaveReady enables the editor; each of the loading states disables it. The slicer page
    // sets kWaveReady again when its loading job has completed.
    SetEnabled(state == kWaveReady);
    Invalidate();
}

void SliceWaveEditor::SetLoadingProgress(float progress)
{
    m_loadingProgress = progress;
    Invalidate();
}

// --- Display overrides

void SliceWaveEditor::SetAudioFile(const VObjectRef<AudioFile>& file)
{
    WaveDisplay::SetAudioFile(file);
    if (!m_audioFile) return;
    // The region, not the whole file: the display reset its markers.
    m_showStartAndEnd = true;
    // The fields are written directly here, whereas UpdateDisplay goes through the marker setters.
    // Both take the region as the source, so the markers follow it and not the other way round.
    m_startMarker = m_audioFile->GetRegion().GetStartSample();
    m_endMarker = m_audioFile->GetRegion().GetEndSample();
}

// The region is read again on each update, so a change made to it outside the editor reaches the
// markers. Without a delegate or a file the markers stay as they are and only the display's own
// update runs.
void SliceWaveEditor::UpdateDisplay(bool recomputeLanes)
{
    if (m_delegate && m_audioFile)
    {
        ShowStartAndEndMarkers(true);
        SetStartMarkerPosition(m_audioFile->GetRegion().GetStartSample(), false);
        SetEndMarkerPosition(m_audioFile->GetRegion().GetEndSample(), false);
        ShowLoopMarkers(false);
    }
    WaveDisplay::UpdateDisplay(recomputeLanes);
}

void SliceWaveEditor::SetEnabled(bool enabled)
{
    Ctrl::SetEnabled(enabled);
    Invalidate();
}

// Reports no marker positions, whatever the state. The outputs are still set, so a caller that
// ignores the result reads zeros and not leftovers.
bool SliceWaveEditor::GetStartAndEndPositions(int& startX, int& endX, int& loopStartX, int& loopEndX, bool& loopShown)
{
    startX = endX = loopStartX = loopEndX = 0;
    loopShown = false;
    return false;
}

// Three strips of kStripHeight are stacked from the top and the wave takes what is left. With a
// strip height of 10 and a control height of 100, the slice strip covers rows 20 to 29 and the
// wave rows 30 to 99.
void SliceWaveEditor::ComputeComponentAreas()
{
    const int w = Width();
    const int h = Height();
    m_timelineRect = TRect<int>(0, 0, w, kStripHeight);
    m_markerRect = TRect<int>(0, kStripHeight, w, kStripHeight);
    m_sliceStrip = TRect<int>(0, 2 * kStripHeight, w, kStripHeight);
    m_waveRect = TRect<int>(0, 3 * kStripHeight, w, h - 3 * kStripHeight);
}

// The tempo comes from the master analysis, not from the user analysis that the tools edit, so
// adding or moving slices here does not change it.
double SliceWaveEditor::GetTempo() const
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return kDefaultTempo;
    const VObjectRef<SliceAnalysis>& master = m_audioFile->GetMasterSliceAnalysis();
    if (!master) return kDefaultTempo;
    return static_cast<double>(master->GetMetaData().m_tempo);
}

bool SliceWaveEditor::GetDurationAndStartPosition(double& start, double& duration) const
{
    return WaveDisplay::GetDurationAndStartPosition(start, duration);
}

// --- Helpers

SliceAnalysis* SliceWaveEditor::UserAnalysis() const
{
    // The pointer is borrowed from the file. Fetch it anew for each operation and don't store it,
    // because a new slicing replaces the user analysis. Null covers no file, no audio buffer and
    // no analysis alike.
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return nullptr;
    return m_audioFile->GetUserSliceAnalysis().get();
}

// Option swaps pen and delete for the event at hand only; m_sliceTool is untouched, so releasing
// the key brings the chosen tool back. Lock and drag ignore the key.
SliceWaveEditor::ESliceTool SliceWaveEditor::EffectiveTool(int modifiers) const
{
    if (modifiers & CtrlEvent::kOption)
    {
        if (m_sliceTool == kSliceToolPen) return kSliceToolDelete;
        if (m_sliceTool == kSliceToolDelete) return kSliceToolPen;
    }
    return m_sliceTool;
}

bool SliceWaveEditor::IsShiftHeld() const
{
    const VCtrl::CtrlRoot* root = RootCtrlInterface();
    // The modifiers of the root's last mouse or key event: the one being
    // handled when an edit asks.
    return root && (root->GetLastModifiers() & CtrlEvent::kShift) != 0;
}

// The binary search relies on the crossings being in ascending order. With crossings at 100 and
// 250, frame 120 gives 250, frame 100 stays 100, and frame 300, past the last one, is returned
// unchanged.
unsigned int SliceWaveEditor::NextZeroCrossing(unsigned int frame) const
{
    const std::vector<uint32_t>& crossings = GetZeroCrossings();
    const auto at = std::lower_bound(crossings.begin(), crossings.end(), frame);
    return at != crossings.end() ? *at : frame;
}

int SliceWaveEditor::SliceColumn(int index) const
{
    const SliceAnalysis* analysis = UserAnalysis();
    if (!analysis || index < 0) return 0;
    const SliceAnalysis::SliceRef slice = analysis->GetSlice(static_cast<unsigned>(index));
    if (!slice) return 0;
    return ConvertTimeToX(static_cast<double>(slice->GetSlicePoint()) *
                          (1.0 / static_cast<double>(m_audioFile->GetSampleRate())));
}

// Has to be called before the analysis or the region changes, since it captures the file's state
// at the time of the call. Without a delegate or an undo allocator the edit still happens but
// cannot be undone.
void SliceWaveEditor::RecordUndo(const SString& description)
{
    // A snapshot that cannot be recorded leaves the edit to go ahead.
    if (UndoAllocator* undo = m_delegate ? m_delegate->GetUndoAllocator() : nullptr)
        undo->CreateSliceAnalysisUndo(description, m_audioFile);
}

void SliceWaveEditor::ToggleLock(int index)
{
    SliceAnalysis* analysis = UserAnalysis();
    if (!analysis || index < 0) return;
    const SliceAnalysis::SliceRef slice = analysis->GetSlice(static_cast<unsigned>(index));
    if (!slice) return;
    // The text is chosen from the state before the inversion, so a locked slice is recorded as
    // "Unlocked". Indices count from 0 and the shown numbers from 1.
    RecordUndo(Printed("%s slice %d", slice->m_locked ? "Unlocked" : "Locked", index + 1));
    analysis->InvertLockForSliceAt(static_cast<unsigned>(index));
    Invalidate();
}

// Sorting the two markers keeps the region's start at or before its end even if the markers were
// crossed.
void SliceWaveEditor::WriteRegion()
{
    if (!m_audioFile) return;
    m_audioFile->GetRegion().Initialize(std::min(m_startMarker, m_endMarker), std::max(m_startMarker, m_endMarker));
}

bool SliceWaveEditor::InSliceStripOrWave(const TPoint<int>& point) const
{
    return Inside(m_sliceStrip, point) || Inside(m_waveRect, point);
}

// --- Hit tests

int SliceWaveEditor::GetSliceIndexFromPosition(const TPoint<int>& point) const
{
    // The two negative results differ: -1 means no audio or no slice at this place, -2 means there
    // is audio but nothing has been sliced. The preview plays the whole file on -2, while the
    // tools act only on 0 and above.
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return -1;
    const SliceAnalysis* analysis = UserAnalysis();
    if (!analysis || analysis->GetNumberOfSlices() == 0) return -2;
    const unsigned int s = ConvertXToSamplePosition(point.x);
    // While a moved slice passes its neighbours the order is not kept: the
    // highest index that starts at or before the frame.
    for (unsigned i = analysis->GetNumberOfSlices(); i-- > 0;)
        if (const SliceAnalysis::SliceRef slice = analysis->GetSlice(i); slice && slice->GetSlicePoint() <= s)
            return static_cast<int>(i);
    // The stretch between the region's start and the first slice counts as slice 0. With slices at
    // 1000 and 5000 and a region from 200, frame 4999 gives 0, frame 5000 gives 1, frame 500 gives
    // 0 and frame 100 gives -1.
    const SliceAnalysis::SliceRef first = analysis->GetSlice(0);
    if (first && s >= m_audioFile->GetRegion().GetStartSample() && s < first->GetSlicePoint()) return 0;
    return -1;
}

// Unlike GetSliceIndexFromPosition, this matches the marker and not the stretch after it: with a
// reach of 5, a marker at column 40 is hit from 35 to 45. Where markers overlap, the lowest index
// wins.
int SliceWaveEditor::GetSliceIndexFromPositionAndZones(const TPoint<int>& point) const
{
    const SliceAnalysis* analysis = UserAnalysis();
    if (!analysis) return -1;
    const double perFrame = 1.0 / static_cast<double>(m_audioFile->GetSampleRate());
    for (unsigned i = 0; i < analysis->GetNumberOfSlices(); ++i)
    {
        const SliceAnalysis::SliceRef slice = analysis->GetSlice(i);
        if (!slice) continue;
        const int x = ConvertTimeToX(static_cast<double>(slice->GetSlicePoint()) * perFrame);
        if (x - kMarkerReach <= point.x && point.x <= x + kMarkerReach) return static_cast<int>(i);
    }
    return -1;
}

// --- Editing

void SliceWaveEditor::DoInsertSliceAtSpecifiedPixel(int x)
{
    SliceAnalysis* analysis = UserAnalysis();
    if (!analysis) return;
    // Shift moves the new point forward to a zero crossing before anything else uses it, so the
    // undo text, the slice and its transient all carry the same frame.
    unsigned int s = ConvertXToSamplePosition(x);
    if (IsShiftHeld()) s = NextZeroCrossing(s);
    RecordUndo(Printed("Added slice @ sample %d", static_cast<int>(s)));
    if (const SliceAnalysis::SliceRef slice = analysis->AddSlice(static_cast<int>(s), true, false))
    {
        TransientDetector::TransientPoint transient;
        transient.position = static_cast<int32_t>(s);
        transient.strength = kInsertedStrength;
        transient.dynamicSensitivity = 0.0f;
        transient.mean = 0.0f;
        slice->SetTransientInfo(transient);
    }
    m_insertLine = -1;
    // AddSlice is followed by a sort because the hit test searches from the highest index down and
    // takes the first slice that starts at or before the frame, which is right only in ascending
    // order.
    analysis->SortSlices();
    NotifyListeners(CtrlEvent::eValueChanged);
    InvalidateLine(x - kInsertReach, x + kInsertReach, 0, -1);
}

// Called for each mouse move of a slice drag. It records no undo, as the press already did.
// m_draggedSlice stays valid only because nothing sorts the slices meanwhile. The point is capped
// at the file's length, and moving a slice also locks it.
void SliceWaveEditor::MoveSlicePointFromMouseMove(const TPoint<int>& point)
{
    SliceAnalysis* analysis = UserAnalysis();
    if (!analysis || m_draggedSlice < 0) return;
    unsigned int s = ConvertXToSamplePosition(point.x);
    if (IsShiftHeld()) s = NextZeroCrossing(s);
    const SliceAnalysis::SliceRef slice = analysis->GetSlice(static_cast<unsigned>(m_draggedSlice));
    if (!slice) return;
    const int xo = ConvertSamplePositionToX(slice->GetSlicePoint());
    slice->SetSlicePoint(std::min<uint32_t>(s, m_audioFile->GetNumberOfFrames()));
    slice->m_locked = true;
    // Neither sorted nor told until the button comes up.
    if (xo != point.x) InvalidateLine(point.x > xo ? xo - kInsertReach : xo, point.x, 0, -1);
}

// --- Mouse

bool SliceWaveEditor::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseLButtonDown, point, modifiers);
    if (InSliceStripOrWave(point))
    {
        const ESliceTool tool = EffectiveTool(modifiers);
        // Leftovers of an earlier gesture are cleared first, so that a press which grabs nothing
        // cannot go on dragging or painting an old slice.
        m_insertLine = -1;
        m_draggedSlice = -1;
        m_lastToggledSlice = -1;
        m_hoveredSlice = -1;
        switch (tool)
        {
        case kSliceToolPen:
        {
            m_insertLine = point.x;
            if (Inside(m_sliceStrip, point))
            {
                // An existing marker can be grabbed only in the slice strip. In the wave the pen
                // inserts even right beside a marker.
                const int i = GetSliceIndexFromPositionAndZones(point);
                m_hoveredSlice = i;
                if (i != -1)
                {
                    m_buttonHeld = true;
                    m_insertLine = -1;
                    m_draggedSlice = i;
                    // Recorded now, so the whole move undoes as one, also
                    // when the mouse never moves.
                    RecordUndo(Printed("Moved slice %d", i + 1));
                    break;
                }
            }
            DoInsertSliceAtSpecifiedPixel(point.x);
            break;
        }
        case kSliceToolDelete:
        {
            const int i = GetSliceIndexFromPosition(point);
            SliceAnalysis* analysis = UserAnalysis();
            if (i >= 0 && analysis && static_cast<unsigned>(i) < analysis->GetNumberOfSlices())
            {
                // The index is checked against the count before the snapshot, so a press that hits
                // no slice leaves no empty undo step. Listeners get eCustom for a removal, where
                // the insert and the move send eValueChanged.
                RecordUndo(Printed("Removed slice %d", i + 1));
                analysis->RemoveSlice(static_cast<unsigned>(i));
                NotifyListeners(CtrlEvent::eCustom);
                Invalidate();
            }
            m_lastToggledSlice = i;
            m_buttonHeld = true;
            break;
        }
        case kSliceToolLock:
        {
            const int i = GetSliceIndexFromPosition(point);
            if (i >= 0) ToggleLock(i);
            // Remembering the slice just toggled keeps the first move within it from toggling it
            // back.
            m_lastToggledSlice = i;
            m_buttonHeld = true;
            break;
        }
        case kSliceToolDrag:
        {
            m_buttonHeld = true;
            const int i = GetSliceIndexFromPosition(point);
            m_hoveredSlice = i;
            m_highlightedSlice = i;
            break;
        }
        default: break;
        }
    }
    // The display gets the press even after a tool has used it. m_dragElement is read after this
    // call so that it reflects this press, and one snapshot covers the whole marker drag, because
    // OnDraggableElementChanged records none.
    const bool handled = WaveDisplay::OnMouseLButtonDown(point, modifiers);
    if (m_dragElement == kDragStartMarker || m_dragElement == kDragEndMarker)
        RecordUndo(Printed("Changed slicing %s point", m_dragElement == kDragStartMarker ? "start" : "end"));
    return handled;
}

bool SliceWaveEditor::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    // A marker drag belongs to the display until the release, so the tools' hover and insert line
    // are not touched during it.
    if (m_dragElement != kDragNone) return LayerWaveDisplay::OnMouseMove(point, modifiers);
    if (m_menuOpen) return true;
    const int oldInsert = m_insertLine;
    const int oldHovered = m_hoveredSlice;
    const int oldColumn = oldHovered >= 0 ? SliceColumn(oldHovered) : 0;
    // Repaints what the hover and the insert line left, 5 pixels either
    // side of a marker, the two columns of a moved line.
    const auto redraw = [&] {
        if (m_hoveredSlice != oldHovered)
        {
            const bool hadOld = oldHovered >= 0;
            const bool hasNew = m_hoveredSlice >= 0;
            const int newColumn = hasNew ? SliceColumn(m_hoveredSlice) : 0;
            if (hadOld && hasNew)
                InvalidateLine(oldColumn - kMarkerReach, newColumn + kMarkerReach, 0, -1);
            else if (hadOld)
                InvalidateLine(oldColumn - kMarkerReach, oldColumn + kMarkerReach, 0, -1);
            else if (hasNew)
                InvalidateLine(newColumn - kMarkerReach, newColumn + kMarkerReach, 0, -1);
        }
        if (m_insertLine != oldInsert) InvalidateLine(oldInsert, m_insertLine, m_waveRect.y, m_waveRect.height);
    };
    if (!InSliceStripOrWave(point))
    {
        // Over the rulers nothing of the tools shows.
        m_insertLine = -1;
        // This test comes before the slice drag below, so a grabbed slice stops following the
        // pointer over the rulers. m_draggedSlice is kept, and the slice follows again once the
        // pointer is back.
        m_hoveredSlice = -1;
        redraw();
        return LayerWaveDisplay::OnMouseMove(point, modifiers);
    }
    if (m_buttonHeld && m_draggedSlice != -1)
    {
        MoveSlicePointFromMouseMove(point);
        return true;
    }
    // Both are reset and worked out afresh on each move; redraw then compares them with the values
    // saved at the top and repaints only what changed.
    m_insertLine = -1;
    m_hoveredSlice = -1;
    switch (EffectiveTool(modifiers))
    {
    case kSliceToolPen:
        m_insertLine = point.x;
        if (Inside(m_sliceStrip, point))
        {
            m_hoveredSlice = GetSliceIndexFromPositionAndZones(point);
            if (m_hoveredSlice != -1) m_insertLine = -1;
        }
        break;
    case kSliceToolDelete: m_hoveredSlice = GetSliceIndexFromPosition(point); break;
    case kSliceToolLock:
    {
        const int i = GetSliceIndexFromPosition(point);
        m_hoveredSlice = i;
        if (i >= 0 && m_buttonHeld && i != m_lastToggledSlice)
        {
            // Lock painting: each newly entered slice toggles once.
            ToggleLock(i);
            m_lastToggledSlice = i;
            m_hoveredSlice = -1;
        }
        break;
    }
    case kSliceToolDrag:
        if (m_buttonHeld)
        {
            // This path leaves before the common redraw at the end, so the hover cleared above has
            // to be repainted here.
            redraw();
            // The display's drag detection starts the drag-out.
            return LayerWaveDisplay::OnMouseMove(point, modifiers);
        }
        m_hoveredSlice = GetSliceIndexFromPosition(point);
        break;
    default: break;
    }
    redraw();
    return true;
}

bool SliceWaveEditor::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseLButtonUp, point, modifiers);
    if (m_dragElement == kDragStartMarker || m_dragElement == kDragEndMarker)
    {
        WriteRegion();
        NotifyListeners(CtrlEvent::eValueChanged);
    }
    m_buttonHeld = false;
    if (m_draggedSlice == -1) return LayerWaveDisplay::OnMouseLButtonUp(point, modifiers);
    // The column is taken before the sort, because the index may name another slice afterwards.
    // With slices at 1000, 5000 and 9000, dragging index 0 to 6000 gives 5000, 6000, 9000, and
    // index 0 is then the slice at 5000.
    const int x = SliceColumn(m_draggedSlice);
    if (SliceAnalysis* analysis = UserAnalysis()) analysis->SortSlices();
    NotifyListeners(CtrlEvent::eValueChanged);
    m_draggedSlice = -1;
    // The press in the slice strip armed the display's drag detection.
    m_dragState = 0;
    InvalidateLine(x - kMarkerReach, x + kMarkerReach, 0, -1);
    return true;
}

bool SliceWaveEditor::OnMouseExited()
{
    // While the control is modal or its menu is open the hover stays, so the slice being acted on
    // remains marked when the pointer leaves.
    if (!IsModal() && !m_menuOpen && (m_insertLine != -1 || m_hoveredSlice != -1))
    {
        m_insertLine = -1;
        m_hoveredSlice = -1;
        Invalidate();
    }
    return LayerWaveDisplay::OnMouseExited();
}

bool SliceWaveEditor::OnMouseRButtonUp(const TPoint<int>& point, int modifiers)
{
    return Ctrl::OnMouseRButtonUp(point, modifiers);
}

bool SliceWaveEditor::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    return WaveDisplay::OnMouseLButtonDblClick(point, modifiers);
}

bool SliceWaveEditor::OnModifiersChanged(int) { return true; }

// --- The region, as the display's listener

bool SliceWaveEditor::OnDraggableElementChanged(EDraggableElements element, unsigned int frame)
{
    if (!m_audioFile) return false;
    if (element != kDragStartMarker && element != kDragEndMarker) return true;
    const SliceAnalysis* analysis = UserAnalysis();
    if (IsShiftHeld() && analysis)
        if (const SliceAnalysis::SliceRef closest = analysis->FindClosestSliceTo(frame))
        {
            // The strictly nearest of the file's first frame, the slice and
            // the file's last frame; a tie between two places leaves the
            // frame where the pointer put it.
            const int64_t last = std::max<int64_t>(static_cast<int64_t>(m_audioFile->GetNumberOfFrames()) - 1, 0);
            const int64_t targets[3] = {0, static_cast<int64_t>(closest->GetSlicePoint()), last};
            int64_t best = -1;
            int64_t bestDistance = -1;
            bool tie = false;
            for (const int64_t target : targets)
            {
                // With the slice at 400 and the last frame at 999, frame 150 snaps to 0 and frame
                // 350 to 400. Frame 200 is 200 away from both 0 and 400, so it stays. A slice at
                // frame 0 is the same place as the file's start and makes no tie.
                const int64_t distance = std::llabs(target - static_cast<int64_t>(frame));
                if (best < 0 || distance < bestDistance)
                {
                    best = target;
                    bestDistance = distance;
                    tie = false;
                }
                else if (distance == bestDistance && target != best)
                    tie = true;
            }
            if (!tie) frame = static_cast<unsigned int>(best);
        }
    // The region never inverts: its length is unsigned, and a start past
    // the end would drop every slice and reach the audio side as inverted
    // loop points.
    if (element == kDragStartMarker)
    {
        // At least one frame is kept between the markers: with the end at 5000, a start dragged to
        // 6000 stops at 4999. An end of 0 is handled apart because subtracting 1 from the unsigned
        // value would wrap to a huge frame.
        frame = m_endMarker > 0 ? std::min(frame, m_endMarker - 1) : 0u;
        SetStartMarkerPosition(frame, true);
    }
    else
    {
        frame = std::max(frame, m_startMarker + 1);
        SetEndMarkerPosition(frame, true);
    }
    // The region follows the drag live, and kRegionMovedEvent reports each step. eValueChanged
    // waits for the release, so listeners can tell a passing position from a final one.
    m_audioFile->GetRegion().SetStartSample(m_startMarker);
    m_audioFile->GetRegion().SetEndSample(m_endMarker);
    NotifyListeners(kRegionMovedEvent);
    Invalidate();
    return true;
}

void SliceWaveEditor::OnZoneMouseButtonLeftUp(const TPoint<int>&, EZone, unsigned int, int)
{
    if (m_dragElement != kDragStartMarker && m_dragElement != kDragEndMarker) return;
    WriteRegion();
    NotifyListeners(CtrlEvent::eValueChanged);
}

// --- Preview

void SliceWaveEditor::OnZoneMouseButtonRightDown(const TPoint<int>& point, EZone zone, unsigned int frame, int)
{
    // The slice strip's right click is the slice menu's.
    if (zone != kZoneWave || Inside(m_sliceStrip, point)) return;
    // The frame is turned back into a column because the preview starts from a point. The row can
    // be 0, as GetSliceIndexFromPosition looks at x alone.
    DoPreviewSliceUnderClickPosition(TPoint<int>(ConvertSamplePositionToX(frame), 0));
}

void SliceWaveEditor::DoPreviewSliceUnderClickPosition(const TPoint<int>& point)
{
    if (!m_allocationManager || !m_audioFile) return;
    const int i = GetSliceIndexFromPosition(point);
    if (i == -1) return;
    const AudioFileMarkers whole(m_audioFile.get());
    AudioFileMarkers range(whole);
    if (i != -2)
    {
        const SliceAnalysis* analysis = UserAnalysis();
        const SliceAnalysis::SliceRef slice = analysis ? analysis->GetSlice(static_cast<unsigned>(i)) : nullptr;
        if (!slice) return;
        const AudioFileMarkers& region = m_audioFile->GetRegion();
        const AudioFileMarkers extent = analysis->GetMarkersRepresentingPoint(slice, region);
        // The slice's extent is clipped to the region: an extent of 500 to 3000 in a region of
        // 1000 to 2500 previews 1000 to 2500. With no slices at all this is skipped and the range
        // stays the whole file.
        range.Initialize(std::max(extent.GetStartSample(), region.GetStartSample()),
                         std::min(extent.GetEndSample(), region.GetEndSample()));
    }
    m_allocationManager->DoPreviewAudioFile(m_audioFile, range, false, whole, false);
    if (!m_delegate) return;
    int engine = -1;
    int pad = -1;
    int layer = -1;
    if (!m_delegate->FindLocationOfAudioFile(engine, pad, layer, m_audioFile, range)) return;
    // A layer plays exactly this range: its pad lights as if it started.
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostMessageToEditor(MessageType::e_voiceStarted, {engine, pad, layer}, {});
}

// --- Cursors, actions and the drag source

VCtrl::VMouseCursor* SliceWaveEditor::GetCursorForZone(EZone zone, unsigned int frame)
{
    if (zone == kZoneMarkers)
    {
        const EDraggableElements handle = GetDragObject(TPoint<int>(ConvertSamplePositionToX(frame), 2));
        return VCtrl::VMouseCursor::SystemCursor(handle == kDragStartMarker || handle == kDragEndMarker
                                                     ? VCtrl::VMouseCursor::kLeftRightCursor
                                                     : VCtrl::VMouseCursor::kArrowCursor);
    }
    // While a slice is held its move cursor takes precedence over the tool's. A tool without a
    // cursor name yields null.
    if (m_draggedSlice != -1) return VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kLeftRightCursor);
    const char* name = CursorName(m_sliceTool);
    return name ? VCtrl::VMouseCursor::GetMouseCursor(SString(name)) : nullptr;
}

// Only the drag tool gets a nonzero action, and not in the marker zone, where a press is meant for
// the start and end handles.
int SliceWaveEditor::GetActionForZone(EZone zone, unsigned int)
{
    return zone != kZoneMarkers && m_sliceTool == kSliceToolDrag ? 2 : 0;
}

VCtrl::Ctrl* SliceWaveEditor::GetCtrl() const { return const_cast<SliceWaveEditor*>(this); }
