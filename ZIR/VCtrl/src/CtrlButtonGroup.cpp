#include "CtrlButtonGroup.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlButtonGroup, Ctrl)

} // namespace VCtrl
