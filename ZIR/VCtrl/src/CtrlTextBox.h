#pragma once
// A one-line text entry. Headless: the text alone, as typed or as set.
// Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlTextBox : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlTextBox)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlTextBox(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    const VFoundation::SString& GetText() const { return m_text; }
    void SetText(const VFoundation::SString& text) { m_text = text; }

private:
    VFoundation::SString m_text;
};

} // namespace VCtrl
