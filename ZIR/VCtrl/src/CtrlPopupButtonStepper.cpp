/*
 * Joins a popup button and two arrow buttons into one control whose selection lives in the popup
 * alone. An arrow's value-changed event steps the popup with its notify flag on, the popup sends
 * its own event, and the stepper's listener passes that on to the owner, so a step and a menu
 * choice end on the same path. Setting the value and reading it or the titles go straight to the
 * popup.
 */
#include "CtrlPopupButtonStepper.h"

#include "ButtonRenderers.h"
#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPopupButtonStepper, CtrlPanel)

VObjectRef<CtrlStyle> CtrlPopupButtonStepper::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::optDrawShadow, true);
    return s;
}

CtrlPopupButtonStepper::CtrlPopupButtonStepper(VClass* cls) : CtrlPopupButtonStepper(VObjectRef<CtrlStyle>(), cls) {}

// The button takes the left 80 % at full height; previous above next in the rest.
CtrlPopupButtonStepper::CtrlPopupButtonStepper(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass()),
      m_popupButton(CtrlPopupButton::NewTyped()),
      m_nextButton(CtrlButton::NewTyped()),
      m_previousButton(CtrlButton::NewTyped())
{
    // The four entries run top, left, bottom, right, as a comparison with PlaceParts() shows. The
    // shares 0.8 and 0.5 stand in both places and must change together.
    m_popupButton->SetAxisResizeModes({{FixedNear, 0.0f}, {FixedNear, 0.0f}, {FixedNear, 0.0f}, {Relative, 0.8f}});
    m_previousButton->SetAxisResizeModes({{FixedNear, 0.0f}, {Relative, 0.8f}, {Relative, 0.5f}, {FixedNear, 0.0f}});
    m_nextButton->SetAxisResizeModes({{Relative, 0.5f}, {Relative, 0.8f}, {FixedNear, 0.0f}, {FixedNear, 0.0f}});

    // The arrows' listeners hold a bare pointer that keeps nothing alive, so the popup must
    // outlive both arrows.
    CtrlPopupButton* popup = m_popupButton.get();
    m_nextButton->SetListener(CtrlEvent::eValueChanged, [popup](const CtrlEvent&) { popup->SelectNextItem(true); });
    m_previousButton->SetListener(CtrlEvent::eValueChanged,
                                  [popup](const CtrlEvent&) { popup->SelectPreviousItem(true); });
    m_popupButton->SetListener(CtrlEvent::eValueChanged,
                               [this](const CtrlEvent&) { NotifyListeners(CtrlEvent::eValueChanged); });

    // The class style already gives the whole panel a border and a shadow, so the popup goes
    // without its own and lets the panel's fill show through.
    m_popupButton->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    m_popupButton->SetStyleAttribute(CtrlStyle::optDrawShadow, false);
    m_popupButton->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));

    m_previousButton->SetRenderer(
        VObjectRef<GraphicsRenderer>(static_cast<GraphicsRenderer*>(VClass::Singleton(DecButtonRenderer::TheClass()))));
    m_nextButton->SetRenderer(
        VObjectRef<GraphicsRenderer>(static_cast<GraphicsRenderer*>(VClass::Singleton(IncButtonRenderer::TheClass()))));

    for (Ctrl* child : {static_cast<Ctrl*>(popup), static_cast<Ctrl*>(m_nextButton.get()),
                        static_cast<Ctrl*>(m_previousButton.get())})
    {
        child->SetParent(this);
        child->SetDynamicCtrl(true);
    }
    m_nextButton->SetIsMomentary(true);
    m_previousButton->SetIsMomentary(true);
}

CtrlPopupButtonStepper::~CtrlPopupButtonStepper()
{
    // Arrows first, since their listeners point at the popup.
    m_previousButton = nullptr;
    m_nextButton = nullptr;
    m_popupButton = nullptr;
}

void CtrlPopupButtonStepper::SetRect(int x, int y, int width, int height)
{
    // PlaceParts() reads Width() and Height(), so the base has to take the new rectangle first.
    CtrlPanel::SetRect(x, y, width, height);
    PlaceParts();
}

// The modes' table: the button on the left 80 %, previous over next on the right.
void CtrlPopupButtonStepper::PlaceParts()
{
    const int w = Width();
    const int h = Height();
    // Truncation leaves the odd pixels to the arrows: 101 by 25 gives split 80 and half 12, so the
    // arrows are 21 wide and the next button 13 high, without a gap.
    const int split = static_cast<int>(static_cast<float>(w) * 0.8f);
    const int half = static_cast<int>(static_cast<float>(h) * 0.5f);
    m_popupButton->SetRect(0, 0, split, h);
    m_previousButton->SetRect(split, 0, w - split, half);
    m_nextButton->SetRect(split, half, w - split, h - half);
}

void CtrlPopupButtonStepper::SetValue(int index) { m_popupButton->SetValue(index); }

int CtrlPopupButtonStepper::IntValue() const { return m_popupButton->IntValue(); }

void CtrlPopupButtonStepper::SetValue(const VFoundation::VString& title) { m_popupButton->SetValue(title); }

int CtrlPopupButtonStepper::GetIndexOfItemWithTitle(const char* title) const
{
    // Null is looked up as an empty title.
    return m_popupButton->GetIndexOfItemWithTitle(VFoundation::SString(title ? title : ""));
}

VFoundation::SString CtrlPopupButtonStepper::GetTitleOfSelectedItem() const
{
    return m_popupButton->GetTitleOfSelectedItem();
}

VFoundation::SString CtrlPopupButtonStepper::GetTitleOfItemAtIndex(int index) const
{
    return m_popupButton->GetTitleOfItemAtIndex(index);
}

} // namespace VCtrl
