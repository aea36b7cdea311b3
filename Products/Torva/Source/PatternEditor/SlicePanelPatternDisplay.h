#pragma once
// The slicer page's read-only miniature of the current pattern: one row per
// slice (the slicer asks for the count), drawn as on the pattern page over
// the grid background, the playing column following playback. It owns 64
// rows, made once and kept; a layout only changes which of them are
// children. The rows are disabled but drawn as enabled, so nothing here
// takes a click. Editor thread.

#include "CAutoTimerCallback.h"
#include "PatternEditorBackingPanel.h"
#include "VObject.h"

#include <array>

class PatternEditorTrack;

class SlicePanelPatternDisplay : public PatternEditorBackingPanel, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(SlicePanelPatternDisplay)

    static constexpr unsigned kMaxRows = 64;
    // The display's own layers; the grid background's others are not drawn.
    enum DisplayLayer : int
    {
        kDisplayBackground = 0,
        kDisplayGrid,
        kDisplayPosition,
        kDisplayRows,
    };

    explicit SlicePanelPatternDisplay(VFoundation::VClass* cls = nullptr);
    ~SlicePanelPatternDisplay() override;

    using PatternEditorBackingPanel::SetStepAreas;
    // Every row and the grid take the shared areas, then `rows` of them are
    // laid out one under another (at most 64; 0 shows none).
    void SetStepAreas(StepAreas areas, unsigned rows);
    // Off: the rows give way to a faint outline of the whole display.
    void DoRenderSteps(bool render);
    bool GetRenderSteps() const { return m_renderSteps; }
    void SetDelegate(IEditorDelegate* delegate) override;
    // The playback poll: the grid's column and every row's playing step,
    // shown or not. Nothing while hidden or without a delegate.
    void ATC_Tick() override;

    // Only the layers draw.
    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;

    // A skin that names no drawing-cache identifier keeps the display's own.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    // Null until the rows are made.
    PatternEditorTrack* GetRow(unsigned index) const;
    unsigned GetShownRowCount() const { return m_shownRows; }

private:
    void ConstructTracks();
    void UpdateTrackLayout(unsigned rows);

    std::array<VFoundation::VObjectRef<PatternEditorTrack>, kMaxRows> m_rows;
    unsigned m_shownRows = 0;
    bool m_renderSteps = true;
};
