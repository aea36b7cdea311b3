#pragma once
// The linear fader: one value in 0..1, vertical when narrower than high
// (value 0 at the bottom), else horizontal (value 0 at the left). A press
// off the handle jumps there; a drag moves relative to its anchor, twenty
// times finer with Shift alone; the wheel works only when the owner turns
// it on. Every user step is a value-changed event. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlSlider : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlSlider)

    explicit CtrlSlider(VClass* cls = nullptr);
    static VObjectRef<CtrlStyle> GetClassStyle();

    // The control's keys, then "realSliderPortion", "realTrackInset" and
    // "realWheelDelta"; a restore places the handle again.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // False (the parent's turn) unless the wheel is enabled.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;

    // Background then handle; layer 0 is the background, any other the handle.
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    void DrawBackground(GraphicsContext& context);
    virtual void DrawHandle(GraphicsContext& context);

    // The handle follows; the cached images no longer fit.
    using Ctrl::SetRect;
    void SetRect(int x, int y, int width, int height) override;

    float FloatValue() const override { return m_value; }
    // Applies during a drag too; stored unclamped.
    void SetValue(float value) override;
    // Sets the value the point stands for and tells the listeners.
    void SetValueForMousePoint(const TPoint<int>& point);
    virtual void CalcKnobRect();
    const TRect<int>& GetHandleRect() const { return m_handleRect; }

    // Re-evaluated on every use, so resizing can turn it.
    bool IsVertical() const { return Width() < Height(); }

    // "<description><value %0.3f>" and "<description>handle".
    LayerStateInfo GetLayerStateInfo() const override;

    float GetSliderPortion() const { return m_sliderPortion; }
    void SetSliderPortion(float portion) { m_sliderPortion = portion; }
    float GetTrackInset() const { return m_trackInset; }
    void SetTrackInset(float inset) { m_trackInset = inset; }
    float GetWheelDelta() const { return m_wheelDelta; }
    void SetWheelDelta(float delta) { m_wheelDelta = delta; }

    // The owner switches the wheel with its scroll mode.
    bool m_wheelEnabled = false;

private:
    float m_value = 0.0f;
    float m_sliderPortion = 1.0f;
    float m_trackInset = 0.3f;
    float m_wheelDelta = 0.05f;
    TPoint<int> m_pressPoint;
    float m_startValue = 0.0f;
    TRect<int> m_handleRect;
    int m_startModifiers = 0;
};

} // namespace VCtrl
