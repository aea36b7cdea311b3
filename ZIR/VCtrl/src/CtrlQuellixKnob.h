#pragma once
// The knob of a modulatable parameter: around the dial an outer ring shows
// the modulation range, its end handles and the live modulated position.
// The inner disc drags the value (with the modulation end, or alone with
// Option), the ring drags the modulation end. Every step names the part it
// changed in the event's user value. Editor thread.

#include "CtrlKnob.h"
#include "QuellixBase.h"

namespace VCtrl {

class CtrlQuellixKnob : public CtrlKnob, public QuellixBase
{
public:
    V_DECLARE_CLASS(CtrlQuellixKnob)

    explicit CtrlQuellixKnob(VClass* cls = nullptr);
    ~CtrlQuellixKnob() override;
    static VObjectRef<CtrlStyle> GetClassStyle();
    VObjectRef<CtrlStyle> AllocateNewStyle() const override { return GetClassStyle(); }

    // The cursor names, "realModDim", then the knob's keys.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // Needs no focus.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;

    // Layers 0 to 5.
    void Draw(GraphicsContext& context) override;
    // 0 outer ring, 1 track, 2 range zone, 3 live marker, 4 range handles,
    // 5 value handle (the indication ring when disabled or small), 6 the
    // indication ring.
    void DrawLayer(GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;

    using Ctrl::SetRect;
    void SetRect(int x, int y, int width, int height) override;

    // The clamped value.
    float FloatValue() const override { return FloatValue(ePartPrimary); }
    void SetValue(float value) override { SetValue(value, ePartPrimary); }
    // 667: the depth, secondary minus value; any other: the clamped value.
    float FloatValue(ControlPartID part) const override;
    // 668 does nothing; 667 sets the depth; any other sets the value
    // (unclamped) and moves the live position to it. Applies mid-drag too.
    void SetValue(float value, ControlPartID part) override;
    void SetModulationPosition(float position) override;
    void ShouldDrawSecondary(bool on) override;
    void Redraw() override { Invalidate(); }

    void UpdateNormalRect();
    const TRect<int>& GetNormalRect() const { return m_normalRect; }
    DragMode GetDragMode(const TPoint<int>& point, int modifiers) const;
    // Measured from the drag's anchor, not from the last step.
    float GetValueDeltaFromPointDown(const TPoint<int>& point, int modifiers) const;
    float GetModulationDimension() const { return m_modDim; }
    void SetModulationDimension(float dimension) { m_modDim = dimension; }

    using Ctrl::NotifyListeners;
    // Nothing for drag mode 0; else the event carries the part.
    void NotifyListeners(CtrlEvent::eEventID id, DragMode mode);

    void DrawOuter(GraphicsContext& context);
    void DrawTrack(GraphicsContext& context);
    void DrawModZones(GraphicsContext& context);
    void DrawModPosition(GraphicsContext& context);
    void DrawModHandles(GraphicsContext& context);
    void DrawHandles(GraphicsContext& context);

private:
    void DrawIndicationRing(GraphicsContext& context);
    // The inner disc box before the small knob's shrink.
    GraphicsRect InnerBox() const;

    TRect<int> m_normalRect;
    float m_modDim = 0.3f;
};

} // namespace VCtrl
