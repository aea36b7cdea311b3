/*
 * Builds a number field with up and down buttons out of three child controls and makes them act as
 * one. A button press calls Increment or Decrement on the box, the box raises its value changed
 * event, and the stepper repeats that to its own listeners. The value lives in the box alone.
 * Layout comes from resize modes set in the constructor, which SetRect applies.
 */
#include "CtrlValueStepper.h"

#include "ButtonRenderers.h"
#include "CtrlButton.h"
#include "CtrlStyle.h"
#include "SColour.h"
#include "VColour.h"
#include "VFont.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlValueStepper, CtrlPanel)

VObjectRef<CtrlStyle> CtrlValueStepper::GetClassStyle()
{
    // The frame belongs to the panel as a whole; the constructor switches the box's own border and
    // shadow off to match.
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::optDrawShadow, true);
    return s;
}

namespace {

GraphicsRenderer* SharedRenderer(VFoundation::VClass* cls)
{
    // The cast is unchecked, so cls must be a renderer class. The object is shared between
    // steppers and must not be given per-stepper state.
    return static_cast<GraphicsRenderer*>(VFoundation::VClass::Singleton(cls));
}

} // namespace

CtrlValueStepper::CtrlValueStepper(VClass* cls)
    : CtrlPanel(cls ? cls : TheClass()), m_valueBox(CtrlValueBox::NewTyped()), m_upperButton(CtrlButton::NewTyped()),
      m_lowerButton(CtrlButton::NewTyped())
{
    // The four entries are top, left, bottom and right. At 100 by 20 the box spans x 0 to 80, and
    // the buttons x 80 to 100, split at y 10.
    const AxisResizeInfo box[4] = {{FixedNear, 0.0f}, {FixedNear, 0.0f}, {FixedNear, 0.0f}, {Relative, 0.8f}};
    const AxisResizeInfo upper[4] = {{FixedNear, 0.0f}, {Relative, 0.8f}, {Relative, 0.5f}, {FixedNear, 0.0f}};
    const AxisResizeInfo lower[4] = {{Relative, 0.5f}, {Relative, 0.8f}, {FixedNear, 0.0f}, {FixedNear, 0.0f}};
    m_valueBox->SetAxisResizeModes(box);
    m_upperButton->SetAxisResizeModes(upper);
    m_lowerButton->SetAxisResizeModes(lower);
    // Increment and Decrement report through the box's own event, which the
    // box handler passes on: that is the step's one report, so the buttons
    // add none of their own.
    m_upperButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { m_valueBox->Increment(); });
    m_lowerButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { m_valueBox->Decrement(); });
    m_valueBox->SetListener(CtrlEvent::eValueChanged,
                            [this](const CtrlEvent&) { NotifyListeners(CtrlEvent::eValueChanged); });
    m_valueBox->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    m_valueBox->SetStyleAttribute(CtrlStyle::optDrawShadow, false);
    m_valueBox->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    // The lower button's triangle points down, the upper's up.
    m_lowerButton->SetRenderer(SharedRenderer(IncButtonRenderer::TheClass()));
    m_upperButton->SetRenderer(SharedRenderer(DecButtonRenderer::TheClass()));
    // The casts give the list one element type, as the three pointers differ.
    for (Ctrl* part : {static_cast<Ctrl*>(m_valueBox.get()), static_cast<Ctrl*>(m_upperButton.get()),
                       static_cast<Ctrl*>(m_lowerButton.get())})
    {
        part->SetParent(this);
        part->SetDynamicCtrl(true);
    }
    m_upperButton->SetIsMomentary(true);
    m_lowerButton->SetIsMomentary(true);
}

CtrlValueStepper::~CtrlValueStepper()
{
    // The listeners capture this, and the parts are reference counted, so one held elsewhere could
    // outlive the stepper and call into it.
    for (Ctrl* part : {static_cast<Ctrl*>(m_lowerButton.get()), static_cast<Ctrl*>(m_upperButton.get()),
                       static_cast<Ctrl*>(m_valueBox.get())})
        part->RemoveAllListeners();
}

void CtrlValueStepper::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    // From a zero size the base lays nothing out; these modes depend on the
    // new size alone, so laying out again is the same layout.
    AutoResizeChildren(TRect<int>(0, 0, 1, 1), TRect<int>(x, y, width, height));
}

void CtrlValueStepper::TakeTextLookFromStyle()
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    if (!style) return;
    // Copies just the colours the style sets itself, leaving the box's others alone. These are
    // copies: after a later style change this has to be called again.
    for (const unsigned colour : {CtrlStyle::colText, CtrlStyle::colAltText})
        if (style->SetsAttribute(colour)) m_valueBox->SetStyleAttribute(colour, style->GetColourAttribute(colour));
    // The style can set the attribute and still yield no font, hence the second test before the
    // box's font is replaced.
    if (style->SetsAttribute(CtrlStyle::font))
        if (VObjectRef<VFont> font = style->GetFontAttribute(CtrlStyle::font))
            m_valueBox->SetStyleAttribute(CtrlStyle::font, font);
}

} // namespace VCtrl
