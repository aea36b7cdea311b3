/*
 * Tells control kinds apart by dynamic cast, so that one typed value can be stored the way each
 * kind takes it and then announced.
 */
#include "ModulatedControls.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"

VCtrl::QuellixBase* AsQuellix(VCtrl::Ctrl* control)
{
    if (auto* knob = dynamic_cast<VCtrl::CtrlQuellixKnob*>(control)) return knob;
    return dynamic_cast<VCtrl::CtrlQuellixSlider*>(control);
}

void SetTypedValue(VCtrl::Ctrl* control, float value)
{
    using VCtrl::QuellixBase;
    if (!control) return;
    if (auto* button = dynamic_cast<VCtrl::CtrlButton*>(control))
        button->SetValue(value >= 0.5f);
    else if (auto* popup = dynamic_cast<VCtrl::CtrlPopupButton*>(control))
        popup->SelectItemWithNormalizedFloat(value);
    else if (QuellixBase* quellix = AsQuellix(control))
        quellix->SetValue(value, QuellixBase::ePartPrimary);
    else
        control->SetValue(value);
    // Storing and announcing are separate steps: this event, naming the primary part, lets the
    // value handlers run for a typed entry too.
    control->NotifyListeners(VCtrl::CtrlEvent::eValueChanged,
                             VFoundation::SValue(static_cast<int>(QuellixBase::ePartPrimary)), 0);
}
