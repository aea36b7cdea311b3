#pragma once
// A track with one knob whose length shows how much of a scrolled content
// is visible and whose start shows which part. It scrolls nothing itself:
// the scroll view hands it the visible size and the content's rect, and on
// every user move the bar tells its listeners, who read the offset back
// with GetComputedViewPortRect. Vertical when narrower than high, else
// horizontal (a square bar is horizontal). Editor thread.

#include "CAutoTimerCallback.h"
#include "Ctrl.h"
#include "ICtrlListener.h"
#include "VStopWatch.h"

namespace VCtrl {

class CtrlScrollBar : public Ctrl, public CAutoTimerCallback, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlScrollBar)

    explicit CtrlScrollBar(VClass* cls = nullptr);
    ~CtrlScrollBar() override;

    static VObjectRef<CtrlStyle> GetClassStyle();

    bool IsVertical() const { return Width() < Height(); }

    // Each stores and recomputes the knob.
    void SetViewPortRect(const TRect<int>& rect);
    void SetBackingRect(const TRect<int>& rect);
    void SetRect(int x, int y, int width, int height) override;
    using Ctrl::SetRect;
    const TRect<int>& GetViewPortRect() const { return m_viewPortRect; }
    const TRect<int>& GetBackingRect() const { return m_backingRect; }

    // The knob from the two rects; invalidates, tells nobody.
    void ComputeKnobRect();
    // The content rect the knob stands for: its x (horizontal) or y
    // (vertical) is the new scroll offset.
    TRect<int> GetComputedViewPortRect() const;
    const TRect<int>& GetKnobRect() const { return m_knobRect; }
    // Neither clamps nor tells anybody.
    void SetKnobRect(const TRect<int>& rect);
    void SetWheelDelta(int pixels) { m_wheelDelta = pixels; }
    int GetWheelDelta() const { return m_wheelDelta; }
    // One knob length towards the last press point.
    void AutoPageMove();
    bool IsAutoRepeating() const { return m_autoRepeat; }

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    // Only the sign of delta counts. Not consumed, so parents see it too,
    // except when everything is visible.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;

    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    // The track, and the knob under "handle".
    LayerStateInfo GetLayerStateInfo() const override;

    void HandleControlEvent(const CtrlEvent&) override {}
    // Repeats paging while the button is held outside the knob.
    void ATC_Tick() override;

private:
    int Length() const { return IsVertical() ? Height() : Width(); }
    int KnobStart() const { return IsVertical() ? m_knobRect.y : m_knobRect.x; }
    int KnobLength() const { return IsVertical() ? m_knobRect.height : m_knobRect.width; }
    void SetKnobStart(int start);
    bool InKnob(const TPoint<int>& p) const;
    void DrawKnob(GraphicsContext& context, const TRect<int>& knob);

    TRect<int> m_knobRect;
    TRect<int> m_viewPortRect;
    TRect<int> m_backingRect;
    TPoint<int> m_pressPoint;
    int m_grabX = 0;
    int m_grabY = 0;
    bool m_autoRepeat = false;
    float m_nextRepeatTime = 1.0f;
    VFoundation::VStopWatch m_pressWatch{false};
    int m_wheelDelta = 1;
};

} // namespace VCtrl
