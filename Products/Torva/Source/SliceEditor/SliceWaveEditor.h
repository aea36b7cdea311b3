#pragma once
// The waveform of the slicer page: the layer waveform with a strip of slice
// markers under the marker strip, the slicing region as the start and end
// markers, and an overlay while the page's loading job runs. The mouse adds,
// moves, deletes and locks the slice points of the file's user analysis in
// place, moves the region and previews a slice; every edit records a
// snapshot of the whole analysis first and is then told to the control
// listeners (the page re-slices from there). Nothing is posted to the audio
// thread from here: previews go through the allocation manager. Editor
// thread only.

#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "LayerWaveDisplay.h"
#include "SColour.h"
#include "SliceAnalysis.h"
#include "VColour.h"
#include "VMouseCursor.h"

#include <memory>

class IAllocationManager;

namespace VCtrl {
class CtrlOptionMenu;
class VImage;
} // namespace VCtrl

// The timer base only watches the slice menu while it is open: the menu
// closes silently on Escape or a right press outside it.
class SliceWaveEditor : public LayerWaveDisplay, public VCtrl::ICtrlDragSource, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(SliceWaveEditor)

    // The step of the slicer page's loading job; only kWaveReady enables the
    // editor.
    enum EWaveLoadingState : int
    {
        kWaveLoading = 0,
        kWaveSlicing = 1,
        kWaveClassifying = 2,
        kWaveExtractingPattern = 3,
        kWaveAllocating = 4,
        kWaveReady = 5,
    };
    // The value of the slicer page's tools button group.
    enum ESliceTool : int
    {
        kSliceToolPen = 0,
        kSliceToolDelete = 1,
        kSliceToolLock = 2,
        kSliceToolDrag = 3,
    };
    // The overlay's text of a state; null for kWaveReady and anything else.
    static const char* LoadingText(EWaveLoadingState state);
    // The named cursor of a tool; null past the drag tool.
    static const char* CursorName(ESliceTool tool);

    // Told while the start or end marker moves during a drag.
    static constexpr VCtrl::CtrlEvent::eEventID kRegionMovedEvent = static_cast<VCtrl::CtrlEvent::eEventID>(0x1000000);
    // The editor's own layer, after the display's six; never cached.
    static constexpr int kEditorLayer = 6;
    // Pixels either side of a marker column that hit it, and that a hover
    // or drop repaints; an insert repaints twice as wide.
    static constexpr int kMarkerReach = 5;
    static constexpr int kInsertReach = 10;
    // An inserted slice stands as a strong transient of its own.
    static constexpr float kInsertedStrength = 80000000.0f;
    static constexpr const char kDrawWavePeakKey[] = "DrawWavePeak";
    // The overlay's progress frame, centred under the text.
    static constexpr float kProgressWidth = 300.0f;
    static constexpr float kProgressHeight = 8.0f;
    static constexpr float kProgressDrop = 35.0f;
    // The layer choices a pad tile writes into a dropped payload: the pad's
    // first layer, or (option held) its first free one.
    static constexpr int kFirstLayerChoice = 9;
    static constexpr int kFirstFreeLayerChoice = 10;
    static constexpr const char kNoFreeLayerText[] = "No available layers on selected pad!";

    explicit SliceWaveEditor(VFoundation::VClass* cls = nullptr);
    ~SliceWaveEditor() override;

    // --- The slicer page's wiring.
    void SetAllocationManager(IAllocationManager* manager) { m_allocationManager = manager; }
    IAllocationManager* GetAllocationManager() const { return m_allocationManager; }
    void SetSliceTool(ESliceTool tool) { m_sliceTool = tool; }
    ESliceTool GetSliceTool() const { return m_sliceTool; }
    // Stores the state, enables the editor only when ready, redraws.
    void SetLoadingState(EWaveLoadingState state);
    void SetLoadingProgress(float progress);
    // Stored without redrawing.
    void SetDrawSlices(bool draw) { m_drawSlices = draw; }

    // --- Display overrides.
    // Shows the file's region as the start and end markers.
    void SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file) override;
    void UpdateDisplay(bool recomputeLanes) override;
    void SetEnabled(bool enabled) override;
    // The lanes draw the whole waveform undimmed: always false.
    bool GetStartAndEndPositions(int& startX, int& endX, int& loopStartX, int& loopEndX, bool& loopShown) override;
    // The timeline, marker strip, slice strip, then the wave area.
    void ComputeComponentAreas() override;
    // The tempo of the master analysis' metadata; 120 without one.
    double GetTempo() const override;
    // The plain display's, not the layer waveform's.
    bool GetDurationAndStartPosition(double& start, double& duration) const override;

    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // The display's six entries and the editor layer; none without a cache
    // key or a file (Draw then draws every layer itself, overlay included).
    LayerStateInfo GetLayerStateInfo() const override;

    // --- The display's listener.
    bool OnDraggableElementChanged(WaveDisplay::EDraggableElements element, unsigned int frame) override;
    void OnZoneMouseButtonLeftUp(const VCtrl::TPoint<int>& point, WaveDisplay::EZone zone, unsigned int frame,
                                 int modifiers) override;
    void OnZoneMouseButtonRightDown(const VCtrl::TPoint<int>& point, WaveDisplay::EZone zone, unsigned int frame,
                                    int modifiers) override;
    // The drag tool's drag-out: the picked slice (or the whole file) leaves
    // as a one-file payload under a cursor of its own waveform.
    void OnZoneDragStarted(unsigned int frame, int modifiers) override;

    // --- Mouse.
    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseExited() override;
    bool OnMouseRButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    // On a marker in the slice strip: the slice menu; elsewhere the layer
    // waveform's (preview, ruler menu).
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    // The modifiers take effect at the next mouse event.
    bool OnModifiersChanged(int modifiers) override;

    // --- ICtrlDragSource.
    VCtrl::Ctrl* GetCtrl() const override;
    // The control's own (the cursor over a control while something is
    // dragged onto it) stays as it is.
    using VCtrl::Ctrl::GetDragCursor;
    // The slice's picture; the named "DragAudio" when none could be made.
    VCtrl::VMouseCursor* GetDragCursor(const VCtrl::ICtrlDragSource* source,
                                       const VFoundation::VObject* object) const override;
    // A payload a pad took gets the slice's range on the chosen layer.
    void DragEnded(const VFoundation::VObject* object) override;
    void DragAborted(const VFoundation::VObject* object) override;
    // The drag cursor of the slice (-2: the visible whole file): its columns
    // of the display at the drag opacity, the arrow at the pointer's place.
    void ConstructWaveDragCursor(int slice);

    // Notices the slice menu closing without a choice.
    void ATC_Tick() override;

    // --- For deriving classes and owners.
    // The resize cursor on a region handle in the marker strip or while a
    // slice moves, the tool's named cursor elsewhere.
    virtual VCtrl::VMouseCursor* GetCursorForZone(WaveDisplay::EZone zone, unsigned int frame);
    // 2 (a drag) outside the marker strip with the drag tool, else 0.
    virtual int GetActionForZone(WaveDisplay::EZone zone, unsigned int frame);

    // --- Hit tests (display coordinates).
    // The slice that contains the point's frame; 0 between the region start
    // and the first slice; -1 before that or without a file; -2 for a file
    // without slices.
    int GetSliceIndexFromPosition(const VCtrl::TPoint<int>& point) const;
    // The first slice whose marker column is within the reach of point.x;
    // -1 for none.
    int GetSliceIndexFromPositionAndZones(const VCtrl::TPoint<int>& point) const;

    void DoInsertSliceAtSpecifiedPixel(int x);
    void MoveSlicePointFromMouseMove(const VCtrl::TPoint<int>& point);
    void DoPreviewSliceUnderClickPosition(const VCtrl::TPoint<int>& point);

    // --- Drawing of the editor layer. Colours are taken as SColour, the base
    // of the named VColour, so a repaint builds no colour objects.
    void DrawSlices(VCtrl::GraphicsContext& context);
    void DrawSliceMarker(VCtrl::GraphicsContext& context, double seconds, bool outsideRegion, bool hovered, bool locked,
                         const VCtrl::SColour& lineColour);
    void DrawSliceConnectors(VCtrl::GraphicsContext& context, double startSeconds, double endSeconds,
                             const VCtrl::SColour& colour, bool fullHeight);

    // --- The tests' view.
    const VCtrl::TRect<int>& GetSliceStripRect() const { return m_sliceStrip; }
    EWaveLoadingState GetLoadingState() const { return m_loadingState; }
    float GetLoadingProgress() const { return m_loadingProgress; }
    bool IsDrawingSlices() const { return m_drawSlices; }
    bool IsDrawingWavePeak() const { return m_drawWavePeak; }
    bool IsButtonHeld() const { return m_buttonHeld; }
    bool IsShowingHighlight() const { return m_showHighlight; }
    int GetHighlightedSlice() const { return m_highlightedSlice; }
    int GetInsertLine() const { return m_insertLine; }
    int GetDraggedSlice() const { return m_draggedSlice; }
    int GetLastToggledSlice() const { return m_lastToggledSlice; }
    int GetHoveredSlice() const { return m_hoveredSlice; }
    bool IsMenuOpen() const { return m_menuOpen; }
    const VCtrl::SColour& GetMarkerLineColour() const { return m_markerLineColour; }
    const VCtrl::SColour& GetHighlightColour() const { return m_highlightColour; }
    const VCtrl::SColour& GetBorderColour() const { return m_borderColour; }
    const VFoundation::VObjectRef<VCtrl::VImage>& GetDragCursorImage() const { return m_dragCursorImage; }
    const VCtrl::TPoint<int>& GetDragCursorHotSpot() const { return m_dragHotSpot; }

protected:
    // The user analysis of the file, when the file has samples.
    SliceAnalysis* UserAnalysis() const;
    // The tool after option: it swaps the pen and the delete tool.
    ESliceTool EffectiveTool(int modifiers) const;
    // Shift as the root last heard it, read at the moment of the edit.
    bool IsShiftHeld() const;
    // The first zero crossing at or after the frame; the frame without one.
    unsigned int NextZeroCrossing(unsigned int frame) const;
    // The marker column of the slice; 0 without it.
    int SliceColumn(int index) const;
    // A snapshot of the user analysis before an edit; a failure to record
    // does not stop the edit.
    void RecordUndo(const VFoundation::SString& description);
    void ToggleLock(int index);
    // The region from the display's markers, ordered.
    void WriteRegion();
    bool InSliceStripOrWave(const VCtrl::TPoint<int>& point) const;
    void DrawOverlay(VCtrl::GraphicsContext& context);
    void DrawPeakText(VCtrl::GraphicsContext& context);

    // --- The slice menu.
    enum SliceAction
    {
        kInvertLock,
        kLockAll,
        kUnlockAll,
        kRemove,
        kRemoveUnlocked,
        kRemoveAll,
    };
    void BuildSliceMenu(VCtrl::CtrlOptionMenu& menu, int slice);
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> BuildAssignMenu(VCtrl::CtrlOptionMenu& parent, int slice);
    void RunSliceAction(const VFoundation::SString& description, int slice, SliceAction action);
    void AssignSlice(int slice, int pad, int layer);
    void MenuClosed();
    void ResetIndices();

    IAllocationManager* m_allocationManager = nullptr;
    VCtrl::TRect<int> m_sliceStrip;
    VFoundation::VObjectRef<VCtrl::VMouseCursor> m_dragCursor;
    VCtrl::SColour m_markerLineColour;
    VCtrl::SColour m_highlightColour;
    VCtrl::SColour m_borderColour;
    bool m_buttonHeld = false;
    bool m_showHighlight = false;
    int m_highlightedSlice = -1;
    bool m_drawSlices = false;
    bool m_drawWavePeak = false;
    EWaveLoadingState m_loadingState = kWaveReady;
    int m_insertLine = -1;
    int m_draggedSlice = -1;
    int m_lastToggledSlice = -1;
    int m_hoveredSlice = -1;
    bool m_menuOpen = false;
    float m_loadingProgress = 0.0f;
    ESliceTool m_sliceTool = kSliceToolPen;
    // The menu's and the drag's handlers hold this cell: empty once the
    // editor is gone, since the root's shared menu outlives it.
    std::shared_ptr<SliceWaveEditor*> m_alive;
    const VCtrl::CtrlOptionMenu* m_openMenu = nullptr;
    VFoundation::VObjectRef<VFoundation::VObject> m_dragPayload;
    VFoundation::VObjectRef<VCtrl::VImage> m_dragCursorImage;
    VCtrl::TPoint<int> m_dragHotSpot;
};
