#include "CtrlOptionMenuSliderItem.h"

#include "CtrlLabel.h"
#include "CtrlSlider.h"
#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlOptionMenuSliderItem, CtrlOptionMenuItem)

CtrlOptionMenuSliderItem::CtrlOptionMenuSliderItem(VClass* cls) : CtrlOptionMenuItem(cls ? cls : TheClass())
{
    ConstructControls();
}

CtrlOptionMenuSliderItem::CtrlOptionMenuSliderItem(const VFoundation::SString& caption, const TSize<int>& size,
                                                   EventFunction valueChanged, EventFunction pressed,
                                                   EventFunction released, float value, VClass* cls)
    : CtrlOptionMenuItem(cls ? cls : TheClass())
{
    ConstructControls();
    Initialize(caption, size, std::move(valueChanged), std::move(pressed), std::move(released), value);
}

CtrlOptionMenuSliderItem::~CtrlOptionMenuSliderItem()
{
    m_label = nullptr;
    m_slider = nullptr;
}

// The pointer over either child counts as over the row, so it becomes the
// menu's target and closes an open sub menu.
void CtrlOptionMenuSliderItem::ConstructControls()
{
    m_requestedTextSize = {120, 30};
    const auto entered = [this](const CtrlEvent&) { OnMouseEntered(); };
    const auto exited = [this](const CtrlEvent&) { OnMouseExited(); };
    m_slider = CtrlSlider::NewTyped();
    m_slider->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    m_slider->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    m_slider->SetStyleAttribute(CtrlStyle::colAltFill, SColour(VColour::LightGrey()));
    m_slider->SetListener(CtrlEvent::eMouseEntered, entered);
    m_slider->SetListener(CtrlEvent::eMouseExited, exited);
    m_slider->SetDynamicCtrl(true);
    m_label = CtrlLabel::NewTyped();
    m_label->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    m_label->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    m_label->SetStyleAttribute(CtrlStyle::realTextOffset, 4.0f);
    m_label->SetListener(CtrlEvent::eMouseEntered, entered);
    m_label->SetListener(CtrlEvent::eMouseExited, exited);
    m_label->SetDynamicCtrl(true);
}

void CtrlOptionMenuSliderItem::Initialize(const VFoundation::SString& caption, const TSize<int>& size,
                                          EventFunction valueChanged, EventFunction pressed, EventFunction released,
                                          float value)
{
    m_label->SetValue(VFoundation::VString(caption));
    m_label->SetUserEnableState(!caption.IsEmpty());
    m_requestedTextSize = size;
    if (valueChanged) m_slider->SetListener(CtrlEvent::eValueChanged, std::move(valueChanged));
    if (released) m_slider->SetListener(CtrlEvent::eMouseLButtonUp, std::move(released));
    if (pressed) m_slider->SetListener(CtrlEvent::eMouseLButtonDown, std::move(pressed));
    m_slider->SetValue(value);
}

VObjectRef<CtrlSlider> CtrlOptionMenuSliderItem::GetSlider() const { return m_slider; }

CtrlLabel* CtrlOptionMenuSliderItem::GetLabel() const { return m_label.get(); }

bool CtrlOptionMenuSliderItem::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    return Ctrl::OnMouseLButtonDown(point, modifiers);
}

bool CtrlOptionMenuSliderItem::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    return Ctrl::OnMouseLButtonUp(point, modifiers);
}

bool CtrlOptionMenuSliderItem::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    return Ctrl::OnMouseMove(point, modifiers);
}

void CtrlOptionMenuSliderItem::Draw(GraphicsContext& context) { DrawChildren(context); }

void CtrlOptionMenuSliderItem::SetActualSizes(const TSize<int>& icon, const TSize<int>& text,
                                              const TSize<int>& additional)
{
    CtrlOptionMenuItem::SetActualSizes(icon, text, additional);
    const int iw = icon.width;
    if (m_label->IsUserEnabled())
    {
        m_label->Init(0, TRect<int>(iw, 0, text.width, text.height / 2), this);
        m_slider->Init(0, TRect<int>(iw, text.height / 2, text.width, text.height / 2), this);
    }
    else
    {
        if (m_label->GetParent()) m_label->GetParent()->RemoveChild(m_label.get());
        m_slider->Init(0, TRect<int>(iw, 0, text.width, text.height), this);
    }
}

} // namespace VCtrl
