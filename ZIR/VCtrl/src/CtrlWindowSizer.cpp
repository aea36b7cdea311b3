#include "CtrlWindowSizer.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlWindowSizer, Ctrl)

CtrlWindowSizer::CtrlWindowSizer(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

} // namespace VCtrl
