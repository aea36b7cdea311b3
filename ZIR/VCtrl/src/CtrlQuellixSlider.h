#pragma once
// The vertical fader of a modulatable parameter, whatever its shape: the
// value track with a round handle on the left, a narrow modulation column
// on the right, the modulation range as a band across both and a bar at the
// live modulated position. The value column drags the value (with the
// modulation end, or alone with Option), the column the modulation end.
// Every step names its part in the event's user value. Editor thread.

#include "Ctrl.h"
#include "QuellixBase.h"

namespace VCtrl {

class CtrlQuellixSlider : public Ctrl, public QuellixBase
{
public:
    V_DECLARE_CLASS(CtrlQuellixSlider)

    explicit CtrlQuellixSlider(VClass* cls = nullptr);
    ~CtrlQuellixSlider() override;
    static VObjectRef<CtrlStyle> GetClassStyle();
    VObjectRef<CtrlStyle> AllocateNewStyle() const override { return GetClassStyle(); }

    // The control's keys, the cursor names, then "realModDim",
    // "realSliderPortion", "realTrackInset" and "realWheelDelta".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // False (the parent's turn) unless the wheel is enabled.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;

    // Layers 0 to 3.
    void Draw(GraphicsContext& context) override;
    // 0 background, 1 modulation band, 2 live marker, 3 handle, 4 the
    // indication outline.
    void DrawLayer(GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;

    using Ctrl::SetRect;
    void SetRect(int x, int y, int width, int height) override;

    float FloatValue() const override { return FloatValue(ePartPrimary); }
    void SetValue(float value) override { SetValue(value, ePartPrimary); }
    float FloatValue(ControlPartID part) const override;
    void SetValue(float value, ControlPartID part) override;
    void SetModulationPosition(float position) override;
    void ShouldDrawSecondary(bool on) override;
    void Redraw() override { Invalidate(); }

    DragMode GetDragMode(const TPoint<int>& point, int modifiers);
    using Ctrl::NotifyListeners;
    void NotifyListeners(CtrlEvent::eEventID id, DragMode mode);
    // The track above and below the handle centre, the modulation column,
    // the handle's inset and the column's width.
    void GetDrawingRects(TRect<int>& upper, TRect<int>& lower, TRect<int>& column, float& inset,
                         float& columnWidth) const;
    const TRect<int>& GetHandleRect() const { return m_handleRect; }
    void DrawBackground(GraphicsContext& context);
    void DrawModulation(GraphicsContext& context);
    void DrawModPosition(GraphicsContext& context);
    void DrawHandle(GraphicsContext& context);

    float GetModulationDimension() const { return m_modDim; }
    void SetModulationDimension(float dimension) { m_modDim = dimension; }
    float GetSliderPortion() const { return m_sliderPortion; }
    void SetSliderPortion(float portion) { m_sliderPortion = portion; }
    float GetTrackInset() const { return m_trackInset; }
    float GetWheelDelta() const { return m_wheelDelta; }

    // The owner switches the wheel with its scroll mode.
    bool m_wheelEnabled = false;

private:
    void CalcHandleRect();
    float HandleLength() const;

    float m_sliderPortion = 1.0f;
    float m_trackInset = 0.0f;
    float m_modDim = 0.3f;
    float m_wheelDelta = 0.05f;
    TPoint<int> m_pressPoint;
    TRect<int> m_handleRect;
};

} // namespace VCtrl
