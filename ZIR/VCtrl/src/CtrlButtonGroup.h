#pragma once
// A row of buttons of which one is chosen; its value is the chosen button's
// index. Headless: the value alone, set by the toolkit's clicks later and by
// the panels now. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlButtonGroup : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlButtonGroup)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlButtonGroup(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    int IntValue() const { return m_value; }
    // The base's float value stays reachable beside this one.
    using Ctrl::SetValue;
    void SetValue(int value) { m_value = value; }

private:
    int m_value = 0;
};

} // namespace VCtrl
