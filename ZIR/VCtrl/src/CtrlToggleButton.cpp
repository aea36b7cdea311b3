/*
 * Implements the toggle button's class; its state handling is inline in the header.
 */
#include "CtrlToggleButton.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlToggleButton, Ctrl)

} // namespace VCtrl
