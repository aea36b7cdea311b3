#pragma once
// A button that stays on or off. Headless: the state alone. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlToggleButton : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlToggleButton)

    explicit CtrlToggleButton(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    bool BoolValue() const { return m_on; }
    // The base's float value stays reachable beside this one.
    using Ctrl::SetValue;
    void SetValue(bool on) { m_on = on; }

private:
    bool m_on = false;
};

} // namespace VCtrl
