#pragma once
// The editor of a mini-sequencer slot: the frame's controls (rate, number of
// steps, slew, drunk, reverse), sixteen step cells the musician draws on
// with the mouse, a menu that fills all sixteen with a shape, and a marker
// on the step being played. Drawn steps go to the audio thread as
// e_setModulationSourceParameter without undo entries; the cells show the
// model as its notices bring it back. Editor thread.

#include "PatternEditorGraph.h"
#include "QuellixChildPanel.h"

#include <array>

namespace VCtrl {
class CtrlStyle;
}

class QuellixSequencerPanel : public QuellixChildPanel
{
public:
    V_DECLARE_CLASS(QuellixSequencerPanel)

    static constexpr int kSteps = 16;
    static constexpr int kFirstStepParameter = Modulator::kSequencerStep1;

    QuellixSequencerPanel();
    ~QuellixSequencerPanel() override;

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    // The cells over the drawn panel; nothing without a modulator.
    void DrawSteps(VCtrl::GraphicsContext& context);
    void HandleMessage(VMessaging::Message* message) override;
    void ATC_Tick() override;

    // The sixteen cells from the grid's rect (panel coordinates); neighbours
    // share their border column.
    void UpdateGridRect(const VCtrl::TRect<int>& rect);
    // Writes the step under the point, and the steps a fast drag skipped.
    void UpdateStepValueFromMousePosition(const VCtrl::TPoint<int>& point);

    // The cells of a grid rect, as UpdateGridRect lays them out.
    static std::array<VCtrl::TRect<int>, kSteps> CellsFor(const VCtrl::TRect<int>& grid);
    // The sixteen step values a shape writes; Randomise draws fresh values.
    static std::array<float, kSteps> ShapeValues(PatternEditorGraph::InsertablePattern shape);
    // "Step 5 - 50%" over a cell, empty elsewhere; point in panel coordinates.
    VFoundation::SString StepToolTip(const VCtrl::TPoint<int>& point) const;
    void ApplyShape(PatternEditorGraph::InsertablePattern shape);
    void ShowShapeMenu();

    // --- state the tests read
    const VCtrl::TRect<int>& GetGridRect() const { return m_gridRect; }
    const std::array<VCtrl::TRect<int>, kSteps>& GetCells() const { return m_cells; }
    const std::array<float, kSteps>& GetStepValues() const { return m_stepValues; }
    int GetPlayingStep() const { return m_playingStep; }
    int GetLastDrawnStep() const { return m_lastDrawnStep; }
    bool IsDragging() const { return m_dragging; }
    VCtrl::CtrlButton* GetShapeButton() const { return m_shapeButton; }

private:
    bool InGrid(const VCtrl::TPoint<int>& point) const;
    int CellAt(int x) const;
    void ReadStepValues(const Modulator& modulator);

    VCtrl::TRect<int> m_gridRect;
    std::array<VCtrl::TRect<int>, kSteps> m_cells{};
    std::array<float, kSteps> m_stepValues{};
    int m_playingStep = 0;
    int m_lastDrawnStep = -1;
    bool m_dragging = false;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_gridStyle;
    VCtrl::CtrlButton* m_shapeButton = nullptr;
};
