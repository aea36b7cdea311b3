#pragma once
// One automation lane under a track row: one step-graph item of the track
// (Velocity, Pan, an effect parameter, ...) as one mark per step, drawn,
// lined, fine-tuned and reset with the mouse, filled with the 15 shapes from
// its menu and explained step by step in its tooltip. It keeps no copy of
// the values: it reads the live steps and every edit leaves as a message to
// the audio side. The step editor makes, lays out and feeds it as it does a
// row. Editor thread.

#include "ICtrlToolTipProvider.h"
#include "PatternEditorTrack.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class PatternEditorGraph : public PatternEditorTrack, public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(PatternEditorGraph)

    // The shapes a lane is filled with in one go.
    enum InsertablePattern : int
    {
        RampUp = 0,
        RampDown,
        Sine,
        Cosine,
        Triangle,
        SquareUp,
        SquareDown,
        Alternate,
        EvenOn,
        EvenOff,
        LogCurve,
        ExpCurve,
        Pow2,
        Pow3,
        Randomise,
        kNumberOfInsertablePatterns
    };

    // The user ids of the lane's own menu events; copy, cut and paste keep
    // the row's ids.
    enum GraphCommand : int
    {
        kResetToDefault = 9011,
        kInsertShape = 9013, // int: the shape
        kClearItem = 9014,
        kClearTrackItems = 9015,
        kClearPatternItems = 9016,
        kInvertValues = 9017,
        kReverseValues = 9018,
    };

    // Takes the style "GraphStyle", drops the row's length handle and its
    // duration drawing, and answers its own tooltips.
    explicit PatternEditorGraph(unsigned int track, VFoundation::VClass* cls = nullptr);
    ~PatternEditorGraph() override;

    // Callers pass 0 .. 14. The map is built on the first call and kept.
    static const std::string& ToString(InsertablePattern shape);
    // Value to name, read from the one list of names.
    static std::map<int, std::string> CreateInsertablePatternMap();
    // The (step, value) pairs a shape posts over n steps from `start`, in
    // posting order, each clamped to 0..1; empty for a shape outside 0..14.
    // Randomise draws fresh seeds; every other shape is a pure function.
    static std::vector<std::pair<unsigned, float>> ComputeShape(InsertablePattern shape, unsigned n, unsigned start);

    Step::StepGraphItems GetGraphItem() const { return m_graphItem; }
    void SetGraphItem(Step::StepGraphItems item);
    int GetHoverStep() const { return m_hoverStep; }
    bool IsLineMode() const { return m_lineMode; }
    float GetAnchorValue() const { return m_anchorValue; }

    // The row's list of areas, keeping the model references (a lane has no
    // handle to place).
    void SetStepAreas(StepAreas areas);

    // One value for one step, clamped to 0..1; every edit of the lane goes
    // through here. Nothing without a delegate or a message port.
    void DoSendGraphItemChangeMessage(float value, unsigned int step, Step::StepGraphItems item);
    // From the edit step (0 when there is none) to the last step.
    void DoInsertAutomation(InsertablePattern shape);
    void DoReverseAutomation();
    void DoClearTrackAutomation();
    void DoClearAllTrackAutomation();
    void DoClearPatternAutomation();
    // The lane's menu at the point (lane coordinates), in the root's shared
    // menu. The pressed step is selected and applied first, so cut and copy
    // offer it.
    void DoShowMenu(const VCtrl::TPoint<int>& point);
    // Resets the step under the point and starts a reset drag.
    void LaunchDeleteTool(const VCtrl::TPoint<int>& point, int modifiers);

    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    // Not handled: the parent gets it.
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    // The arrow, only for a tool above Multi; a lane shows no tool cursors.
    void SetCursorFromTool(int modifiers) override;

    void Draw(VCtrl::GraphicsContext& context) override;
    // Dimmed steps show no mark.
    void DrawStep(VCtrl::GraphicsContext& context, const VCtrl::GraphicsRect& r, const Step& step,
                  bool dimmed) override;
    // The item's mark of one step in its area; nothing when draw is false.
    void DrawStepGraph(VCtrl::GraphicsContext& context, const VCtrl::GraphicsRect& area, const Step& step, int item,
                       bool draw);

    // "<item>: step <n> to <value text>", empty without a track or a hover
    // step; rect.x centres the box on the mouse.
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    // What a value of the item means for this lane's track, as the tooltip
    // says it (C locale).
    VFoundation::SString ValueText(Step::StepGraphItems item, float value) const;

private:
    int StepCount() const { return m_areas ? static_cast<int>(m_areas->size()) : 0; }
    float ValueAt(const VCtrl::TPoint<int>& point) const;
    // On/off items: 1 in the upper half, 0 below it.
    float SwitchAt(const VCtrl::TPoint<int>& point) const;
    bool IsSwitchItem() const;
    void PostRange(int from, int to, float value);
    void PostDefaults(int from, int to);
    bool RecordUndo(int command);
    bool SendTrackMessage(uint32_t type, bool withItem);
    void DoInvertAutomation();
    VFoundation::SString FilterAlgorithmText(float value) const;
    VFoundation::SString EffectiveText(Step::StepGraphItems item, float value) const;

    Step::StepGraphItems m_graphItem = Step::Volume;
    int m_hoverStep = -1;
    bool m_lineMode = false;
    float m_anchorValue = 0.0f;
    VCtrl::TPoint<int> m_lastPoint{0, 0};
};
