#pragma once
// A plain container; its controls come from a skin (the reader every control
// has) and are bound with Connect.

#include "Ctrl.h"

namespace VCtrl {

class CtrlPanel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPanel)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlPanel(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}
};

} // namespace VCtrl
