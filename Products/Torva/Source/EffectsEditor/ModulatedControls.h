#pragma once
// What the effect and modulation editors share about their controls: the
// knob or slider that shows modulation, and the value a typed entry leaves.

namespace VCtrl {
class Ctrl;
class QuellixBase;
} // namespace VCtrl

// The control as a modulation-showing knob or slider, else null.
VCtrl::QuellixBase* AsQuellix(VCtrl::Ctrl* control);

// Sets a typed value by the control's kind (a switch at 0.5, a popup by its
// normalised value, a modulated control's own value) and tells its
// listeners as a drag of that value would. Editor thread.
void SetTypedValue(VCtrl::Ctrl* control, float value);
