#pragma once
// The rotary control: one value in 0..1 on a dial of 320 degrees, dragged
// vertically, turned by the wheel once it has the focus. Every user step is
// a value-changed event; SetValue from outside is ignored while the user
// drags, so a model echoing the drag cannot fight it. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlKnob : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlKnob)

    // Degrees, 0 pointing right and growing clockwise on screen: the dial
    // runs from lower left over the top to lower right.
    static constexpr float ms_startInDegrees = 110.0f;
    static constexpr float ms_travelInDegrees = 320.0f;

    explicit CtrlKnob(VClass* cls = nullptr);
    static VObjectRef<CtrlStyle> GetClassStyle();

    // The control's keys, then "intNumberOfFrames", "realDialThickness",
    // "realDialDim" and "optCentered".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // Only as the root's focus control; otherwise the parent is asked with
    // the same point.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;

    // The whole knob, whatever the layer.
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;

    float FloatValue() const override { return m_knobValue; }
    // Stored unclamped; ignored while the knob is modal.
    void SetValue(float value) override;

    // One frame image per value step: "<uid>_<w>x<h>_frame_<n>".
    LayerStateInfo GetLayerStateInfo() const override;
    VFoundation::SString GetLayerStateInfoPrefix() const;

    // 32 pixels or less on either side: no pointer dot.
    bool IsSmall() const { return Width() <= 32 || Height() <= 32; }

    unsigned GetNumberOfFrames() const { return m_numberOfFrames; }
    void SetNumberOfFrames(unsigned frames) { m_numberOfFrames = frames; }
    float GetDialThickness() const { return m_dialThickness; }
    void SetDialThickness(float thickness) { m_dialThickness = thickness; }
    float GetDialDim() const { return m_dialDim; }
    bool IsCentered() const { return m_centered; }
    void SetCentered(bool centered) { m_centered = centered; }
    const TPoint<int>& GetPressPoint() const { return m_pressPoint; }

protected:
    // Pixels for the whole range: the style's micro scalar with Shift alone,
    // else the macro one, read on every call.
    float ValueScalar(int modifiers) const;
    // The value arc over `box` as the dial draws it: from the start, or from
    // the top when centred.
    void DrawValueArc(GraphicsContext& context, const GraphicsRect& box, float value, const SColour& colour,
                      float width) const;

    TPoint<int> m_lastPoint;
    TPoint<int> m_pressPoint;
    float m_dialThickness = 0.2f;

private:
    float m_knobValue = 0.5f;
    unsigned m_numberOfFrames = 64;
    float m_dialDim = 1.0f;
    bool m_centered = false;
};

} // namespace VCtrl
