#pragma once
// A toggle button drawn as a filled triangle that points to one edge while
// off and another while on (right and down by default). In a tree a change
// of value turns the triangle over 175 ms on the root's animations; outside
// one it turns at once. Reports at the press; never momentary. Editor thread.

#include "CtrlButton.h"

#include <memory>

namespace VCtrl {

class Animation;

class CtrlDisclosureButton : public CtrlButton
{
public:
    V_DECLARE_CLASS(CtrlDisclosureButton)
    // Transparent box without border or shadow: only the triangle shows.
    static VObjectRef<CtrlStyle> GetClassStyle();

    static constexpr float kTurnMs = 175.0f;

    explicit CtrlDisclosureButton(VClass* cls = nullptr);
    ~CtrlDisclosureButton() override;

    // The button's keys, "realScaling", then "enumOnEdge" and "enumOffEdge"
    // by name. The angle follows the restored edges at once.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // Box then triangle; layer 0 is the box, any other the triangle.
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    // Drops a running turn unless paused; the angle stays where it got to.
    void AboutToBeDisconnectedFromRoot() override;
    using CtrlButton::SetValue;
    // Stores, turns (animated in a tree) and invalidates, even when unchanged.
    void SetValue(bool on) override;
    // The box, and the triangle under "arrow_<whole degrees>".
    LayerStateInfo GetLayerStateInfo() const override;
    void SetIsMomentary(bool) override {}
    bool IsMomentary() const override { return false; }

    void DrawArrow(GraphicsContext& context);
    void SetArrowScaling(float scaling);
    float GetArrowScaling() const { return m_arrowScaling; }
    // Keeps a running turn when the button leaves its root.
    void PauseAnimation() { m_animationPaused = true; }
    void ResumeAnimation() { m_animationPaused = false; }

    void SetOffEdge(AxisResizeEdge edge) { m_offEdge = edge; }
    void SetOnEdge(AxisResizeEdge edge) { m_onEdge = edge; }
    AxisResizeEdge GetOffEdge() const { return m_offEdge; }
    AxisResizeEdge GetOnEdge() const { return m_onEdge; }
    float GetAngle() const { return m_angle; }
    // Degrees, clockwise on screen from pointing down: Top 180, Left 90,
    // Bottom 0, Right -90, anything else 0.
    static float AngleOf(AxisResizeEdge edge);

private:
    float EdgeAngle(bool on) const { return AngleOf(on ? m_onEdge : m_offEdge); }
    void DropAnimation();

    std::shared_ptr<Animation> m_animation;
    bool m_animationPaused = false;
    AxisResizeEdge m_offEdge = AxisResizeEdge::Right;
    AxisResizeEdge m_onEdge = AxisResizeEdge::Bottom;
    float m_angle = -90.0f;
    float m_arrowScaling = 0.3f;
};

} // namespace VCtrl
