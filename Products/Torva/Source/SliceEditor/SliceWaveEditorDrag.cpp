// A slice dragged out of the slice editor onto a pad: the payload the pad
// panel fills in, the cursor of the slice's own piece of waveform at the
// opacity of the drag cursors, and the allocation of exactly the slice's
// range into the pad the drop chose.
#include "SliceWaveEditor.h"

#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "BrowserDragList.h"
#include "CtrlRoot.h"
#include "CursorUtilities.h"
#include "FileDialog.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "VFileInfo.h"
#include "VImage.h"
#include "VMouse.h"

#include <algorithm>
#include <cstdlib>

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The slice is picked from the mouse-down point, not from where the pointer has got to by the time
// the drag is recognised. The pick stays in m_highlightedSlice, and DragEnded reads it again to
// decide which range to allocate.
void SliceWaveEditor::OnZoneDragStarted(unsigned int, int)
{
    if (m_sliceTool != kSliceToolDrag) return;
    m_highlightedSlice = GetSliceIndexFromPosition(m_mouseDownPoint);
    // -1 means nothing to drag. -2, the whole file, goes on like a real index, so the test must
    // not become "less than zero".
    if (m_highlightedSlice == -1 || !m_audioFile) return;
    m_showHighlight = true;
    if (VCtrl::CtrlRoot* root = RootCtrlInterface())
        root->SetToolTipText(VFoundation::VString(), this, false,
                             static_cast<VCtrl::ICtrlToolTipProvider::EToolTipPosition>(4));
    VObjectRef<BrowserDragList> payload = BrowserDragList::NewTyped();
    auto items = VFoundation::MakeRef<BrowserDragList::Items>();
    VObjectRef<VFoundation::VFileInfo> file = VFoundation::VFileInfo::NewTyped();
    file->filename = m_audioFile->GetPath();
    file->isReadable = true;
    items->AddObjectTyped(file);
    payload->SetList(items);
    // The local reference goes when this method returns; the member holds the payload until
    // DragAborted drops it.
    m_dragPayload = payload;
    // Must run before GetDragCursor, which only hands out what this call leaves in m_dragCursor.
    ConstructWaveDragCursor(m_highlightedSlice);
    if (VCtrl::VMouseCursor* cursor = GetDragCursor(this, payload.get())) VCtrl::VMouse::SetCursor(cursor);
    StartDragFromSourceWithObject(this, payload.get());
    Invalidate();
}

// The columns a..b of the slice (or of the visible whole file), six display
// layers at the drag opacity, the arrow where the pointer holds the slice.
void SliceWaveEditor::ConstructWaveDragCursor(int slice)
{
    // Cleared first so that each early return below falls back to the named cursor instead of
    // showing the previous slice's picture.
    m_dragCursor = nullptr;
    m_dragCursorImage = nullptr;
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return;
    int a = 0;
    int b = 0;
    if (slice == -2)
    {
        // The whole file: the columns of it that show.
        a = std::max(ConvertSamplePositionToX(0), 0);
        // The +1 makes b exclusive, so the last frame's column is included. When zoomed in, with
        // the last frame at column 1500 of a display 800 wide, b becomes 800.
        b = std::min(ConvertSamplePositionToX(m_audioFile->GetNumberOfFrames() - 1) + 1, Width());
    }
    else
    {
        const SliceAnalysis* analysis = UserAnalysis();
        const SliceAnalysis::SliceRef point =
            analysis && slice >= 0 ? analysis->GetSlice(static_cast<unsigned>(slice)) : nullptr;
        if (!point) return;
        // The same call as in DragEnded, so the picture covers the range that a drop allocates.
        const AudioFileMarkers range = analysis->GetMarkersRepresentingPoint(point, m_audioFile->GetRegion());
        a = ConvertSamplePositionToX(range.GetStartSample());
        b = ConvertSamplePositionToX(range.GetEndSample());
    }
    TPoint<int> hot(0, 0);
    if (const VCtrl::CtrlRoot* root = RootCtrlInterface())
    {
        const TPoint<int> origin = AbsoluteOffset();
        const TPoint<int>& last = root->GetLastMouseMovePoint();
        // Root coordinates become image coordinates. With the display at x 100, the slice starting
        // at column 240 and the pointer at 390, the hot spot's x is 390 - 100 - 240 = 50.
        hot = TPoint<int>(std::abs(last.x - origin.x - a), last.y - origin.y);
    }
    m_dragHotSpot = hot;
    const int width = b - a;
    const int height = Height();
    VCtrl::OffscreenGraphicsContext offscreen;
    if (width > 0 && height > 0 && offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0))
    {
        VCtrl::GraphicsContextQuartz& context = *offscreen.GetGraphicsContext();
        // Only the waveform goes inside this layer; the arrow is drawn after EndLayer, so the
        // reduced opacity does not apply to it.
        context.BeginLayer(CursorUtilities::kCursorBackgroundAlpha);
        context.SetAbsoluteUpdateRect(TRect<int>(a, 0, width, height));
        context.SetLocalUpdateRect(TRect<int>(a, 0, width, height));
        // Moves display column a to image column 0: with a at 240, column 290 lands on 50.
        context.SetOffset(-a, 0);
        // The qualified call bypasses this class's own Draw override.
        WaveDisplay::Draw(context);
        context.EndLayer(CursorUtilities::kCursorBackgroundAlpha);
        // The hot spot is already in image coordinates, so the shift has to be undone before the
        // arrow is drawn.
        context.SetOffset(0, 0);
        CursorUtilities::DrawCursorArrow(hot, context);
        offscreen.StopDrawing();
        m_dragCursorImage = offscreen.GetImage();
        if (m_dragCursorImage) m_dragCursor = VCtrl::VMouseCursor::CursorFromImage(m_dragCursorImage.get(), hot.x, hot.y);
    }
}

VCtrl::VMouseCursor* SliceWaveEditor::GetDragCursor(const VCtrl::ICtrlDragSource*, const VFoundation::VObject*) const
{
    // No picture could be made: the named cursor of the drag tool.
    if (!m_dragCursor) return VCtrl::VMouseCursor::GetMouseCursor(SString(CursorName(kSliceToolDrag)));
    // The pointer is borrowed: m_dragCursor keeps the cursor alive until the next
    // ConstructWaveDragCursor replaces it.
    return m_dragCursor.get();
}

// Each path out of here goes through DragAborted, which resets the drag state after a successful
// drop too.
void SliceWaveEditor::DragEnded(const VFoundation::VObject* object)
{
    if (m_highlightedSlice == -1 || !m_allocationManager || !m_delegate || !m_audioFile)
    {
        DragAborted(object);
        return;
    }
    const auto* list = object && object->IsKindOfClass(BrowserDragList::TheClass())
                           ? static_cast<const BrowserDragList*>(object)
                           : nullptr;
    // A first drop index of -1 means no pad took the payload, so nothing is allocated.
    if (list && list->GetFirstDropIndex() != -1)
    {
        const int engine = m_delegate->GetCurrentEngineIndex();
        // Limited before anything is addressed.
        const int pad = std::clamp(list->GetFirstDropIndex(), 0, static_cast<int>(Pad::kNumberOfPads) - 1);
        // The two special choices, 9 and 10, are tested before the clamp, which would otherwise
        // treat them as layer numbers. Choice 9 matches neither branch and keeps layer 0.
        const int choice = list->GetSecondDropIndex();
        int layer = 0;
        if (choice == kFirstFreeLayerChoice)
        {
            // -1 stands for "none found yet" and also ends the loop at the first hit. A missing
            // pad leaves it at -1 and ends in the same alert as a full one.
            layer = -1;
            if (const VObjectRef<Pad> target = m_delegate->GetPad(engine, pad))
                for (int k = 0; k < static_cast<int>(Pad::kNumberOfLayers) && layer == -1; ++k)
                {
                    const VObjectRef<Layer> held = target->GetLayer(static_cast<unsigned>(k));
                    // A layer counts as free when it is absent or its waveform is not valid. If
                    // layers 0 and 1 hold valid waveforms and layer 2 does not, the result is 2.
                    if (!held || !held->IsWaveformValid()) layer = k;
                }
            if (layer == -1)
            {
                VCtrl::FileDialog::AlertBox(this, kNoFreeLayerText);
                DragAborted(object);
                return;
            }
        }
        else if (choice != kFirstLayerChoice)
            layer = std::clamp(choice, 0, static_cast<int>(Pad::kNumberOfLayers) - 1);
        // Used as it stands for the whole file (-2); a real slice replaces it below.
        AudioFileMarkers range(m_audioFile.get());
        if (m_highlightedSlice != -2)
        {
            const SliceAnalysis* analysis = UserAnalysis();
            const SliceAnalysis::SliceRef point =
                analysis && m_highlightedSlice >= 0 ? analysis->GetSlice(static_cast<unsigned>(m_highlightedSlice))
                                                    : nullptr;
            // The index was picked when the drag began and is looked up afresh here; if it no
            // longer names a slice, the drop allocates nothing.
            if (!point)
            {
                DragAborted(object);
                return;
            }
            range = analysis->GetMarkersRepresentingPoint(point, m_audioFile->GetRegion());
        }
        m_allocationManager->DoAllocateAudioFile(m_audioFile, range, engine, pad, layer, true, false, false, true);
        m_highlightedSlice = -1;
    }
    DragAborted(object);
}

// Also the common cleanup of DragEnded, so it must come after the last use of m_highlightedSlice.
// The cursor and its image are left in place.
void SliceWaveEditor::DragAborted(const VFoundation::VObject*)
{
    m_buttonHeld = false;
    m_showHighlight = false;
    m_highlightedSlice = -1;
    // This may release the last reference to the dragged object, so callers must not use it
    // afterwards.
    m_dragPayload = nullptr;
    Invalidate();
}
