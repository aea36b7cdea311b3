#pragma once
// The ruler above the step grid: a tick and a 1-based number at every 4th
// step (every 16th while steps are narrow) and a closing tick after the
// last step. It draws from the grid's own step areas, handed to both by the
// owner after every layout, so its numbers always sit over the columns.
// No model, no input. Editor thread.

#include "Ctrl.h"

#include <memory>
#include <vector>

class PatternEditorTimeline : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(PatternEditorTimeline)

    using StepAreas = std::shared_ptr<std::vector<VCtrl::GraphicsRect>>;

    // A number may take this much to the right of its tick.
    static constexpr int kNumberWidth = 30;

    explicit PatternEditorTimeline(VFoundation::VClass* cls = nullptr);
    ~PatternEditorTimeline() override;

    // Neither clears nor invalidates: the owner invalidates.
    void SetStepAreas(StepAreas areas) { m_areas = std::move(areas); }
    const StepAreas& GetStepAreas() const { return m_areas; }

    // Only the steps whose tick or number can reach the update rectangle.
    void Draw(VCtrl::GraphicsContext& context) override;

private:
    StepAreas m_areas;
};
