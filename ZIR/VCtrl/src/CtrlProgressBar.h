#pragma once
// A bar filled to its value. Headless: the value alone. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlProgressBar : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlProgressBar)

    explicit CtrlProgressBar(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    // Limited to 0..1; a value that is no number reads as 0.
    void SetValue(float value);
    float GetValue() const { return m_value; }

private:
    float m_value = 0.0f;
};

} // namespace VCtrl
