#pragma once
// One bar set by clicking, dragging or the wheel: a value 0..1 drawn as a
// rounded handle from a locked edge to the value's position. Vertical when
// narrower than high (1 at the top), else horizontal (1 at the right). Every
// change from the mouse reaches the listeners as value-changed. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlHistogram : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlHistogram)

    explicit CtrlHistogram(VClass* cls = nullptr);

    // "WheelDelta", then "LockEdge" by name.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    // Layer 0 the fill, any other the handle.
    void DrawLayer(GraphicsContext& context, int layer) override;
    using Ctrl::SetRect;
    // A change of orientation moves the lock edge to the matching one.
    void SetRect(int x, int y, int width, int height) override;
    float FloatValue() const override { return m_value; }
    // Stored as it is, without an event.
    void SetValue(float value) override;
    LayerStateInfo GetLayerStateInfo() const override;

    // From the locked edge to the value, in the control's coordinates.
    GraphicsRect GetRectForValue() const;
    void DrawHandle(GraphicsContext& context);

    bool IsVertical() const { return Width() < Height(); }
    AxisResizeEdge GetLockEdge() const { return m_lockEdge; }
    void SetLockEdge(AxisResizeEdge edge) { m_lockEdge = edge; }
    float GetWheelDelta() const { return m_wheelDelta; }

private:
    AxisResizeEdge m_lockEdge = Bottom;
    float m_wheelDelta = 0.05f;
    float m_value = 1.0f;
    TPoint<int> m_lastPoint;
    TPoint<int> m_mouseDownPoint;
};

} // namespace VCtrl
