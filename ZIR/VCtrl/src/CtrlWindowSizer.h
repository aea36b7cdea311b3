#pragma once
// The resize grip in the bottom-right corner of a root, in its least form: a
// plain control with its own class record. Dragging it comes with the
// scrolling and splitting controls.

#include "Ctrl.h"

namespace VCtrl {

class CtrlWindowSizer : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlWindowSizer)
    explicit CtrlWindowSizer(VClass* cls = nullptr);
};

} // namespace VCtrl
