#pragma once
// The "Convert timing" panel of the slot menu: rebuilds the current
// pattern, or every pattern of the engine, with a new step count and step
// resolution, each note kept at its time (the off-grid rest goes into its
// Shift) and its length kept in the new steps. Each new pattern is handed
// to the audio thread whole in one e_setPattern; the change is one undo
// entry. It slides in over the dimmed editor and keeps its values between
// openings. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "StepPattern.h"

namespace VCtrl {
class CtrlButton;
class CtrlPopupButton;
class CtrlValueStepper;
} // namespace VCtrl

class PatternConvertor : public VCtrl::CtrlPanel, public EditorDelegateUser, public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(PatternConvertor)

    static constexpr const char kSkinFolder[] = "Patterns";
    static constexpr const char kSkinName[] = "PatternConvertor.skin";
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 160;
    static constexpr float kAnimationMs = 500.0f;
    static constexpr int kMinSteps = 1;
    static constexpr int kMaxSteps = 1024;

    explicit PatternConvertor(VFoundation::VClass* cls = nullptr);
    ~PatternConvertor() override;

    // Slides the panel in from the top over the dimmed editor.
    void Show();
    // Slides it out again.
    void Close();

    // Cancel closes; Apply converts, then closes.
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    // Reads the three controls, records the undo entry and converts.
    void DoPatternConversion();
    // Converts pattern p of the current engine; an empty or locked slot is
    // left alone. True when a new pattern was posted.
    bool DoConvertPattern(int p, int steps, StepPattern::Resolution resolution);
    // The new pattern alone, from the source (its name, settings and track
    // flags, `steps` steps allocated per track), for the tests and the
    // benchmark; posts nothing.
    static VFoundation::VObjectRef<StepPattern> BuildConverted(const StepPattern& source, Engine* engine,
                                                                unsigned slot, int steps,
                                                                StepPattern::Resolution resolution);

    VCtrl::CtrlButton* GetCancelButton() const { return m_cancel; }
    VCtrl::CtrlButton* GetApplyButton() const { return m_apply; }
    VCtrl::CtrlButton* GetApplyToAll() const { return m_applyToAll; }
    VCtrl::CtrlPopupButton* GetResolutionCombo() const { return m_resolution; }
    VCtrl::CtrlValueStepper* GetStepsBox() const { return m_steps; }

private:
    void LoadSkin();

    VCtrl::CtrlButton* m_cancel = nullptr;
    VCtrl::CtrlButton* m_apply = nullptr;
    VCtrl::CtrlButton* m_applyToAll = nullptr;
    VCtrl::CtrlPopupButton* m_resolution = nullptr;
    VCtrl::CtrlValueStepper* m_steps = nullptr;
};
