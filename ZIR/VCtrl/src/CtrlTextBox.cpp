#include "CtrlTextBox.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTextBox, Ctrl)

} // namespace VCtrl
