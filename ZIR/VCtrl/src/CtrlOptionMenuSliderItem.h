#pragma once
// A menu row holding a live slider with an optional caption above it, so a
// value is set from inside an open menu. Never a choice: clicking it fires
// nothing and leaves the menu open; the owner follows the slider's events.

#include "CtrlOptionMenuItem.h"

namespace VCtrl {

class CtrlLabel;
class CtrlSlider;

class CtrlOptionMenuSliderItem : public CtrlOptionMenuItem
{
public:
    V_DECLARE_CLASS(CtrlOptionMenuSliderItem)
    explicit CtrlOptionMenuSliderItem(VClass* cls = nullptr);
    CtrlOptionMenuSliderItem(const VFoundation::SString& caption, const TSize<int>& size, EventFunction valueChanged,
                             EventFunction pressed, EventFunction released, float value, VClass* cls = nullptr);
    ~CtrlOptionMenuSliderItem() override;

    // An empty caption switches the label off; empty callbacks attach nothing.
    void Initialize(const VFoundation::SString& caption, const TSize<int>& size, EventFunction valueChanged,
                    EventFunction pressed, EventFunction released, float value);
    VObjectRef<CtrlSlider> GetSlider() const;
    CtrlLabel* GetLabel() const;

    // The plain control's handling: the row is never pressed or chosen.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // The children only.
    void Draw(GraphicsContext& context) override;
    void FireEvent() override {}
    TSize<int> GetRequestedIconSize() const override { return {0, 20}; }
    TSize<int> GetRequestedTextSize() const override { return m_requestedTextSize; }
    TSize<int> GetRequestedAdditionalAreaSize() const override { return {0, 20}; }
    // The caption in the top half of the text column, the slider below it.
    void SetActualSizes(const TSize<int>& icon, const TSize<int>& text, const TSize<int>& additional) override;

private:
    void ConstructControls();

    VObjectRef<CtrlSlider> m_slider;
    VObjectRef<CtrlLabel> m_label;
    TSize<int> m_requestedTextSize;
};

} // namespace VCtrl
