#pragma once
// The native edit box in its least form: it remembers the root and the
// password flag it was made for, its rectangle and whether its field is
// hidden. The text field itself comes with the X11 text entry.

#include "Ctrl.h"

namespace VCtrl {

class CtrlPopupEditBox : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPopupEditBox)
    explicit CtrlPopupEditBox(VClass* cls = nullptr);

    // Answers whether the field was made.
    bool CreatePlatformEditBox(const TRect<int>& rect, CtrlRoot* root, bool password);
    void HideEditBox();
    // Answers the field's hidden flag, as the host layer does: true while the
    // field is hidden, despite the name.
    bool IsEditBoxVisible() const { return m_fieldHidden; }
    void SetEditBoxRect(const TRect<int>& rect) { m_editRect = rect; }
    const TRect<int>& GetEditBoxRect() const { return m_editRect; }
    // Losing focus ends the edit with the value-changed event, not focus lost.
    bool DoesSendValueChangeMessageWhenFocusLost() const { return m_valueChangeOnFocusLost; }
    void SetSendValueChangeMessageWhenFocusLost(bool send) { m_valueChangeOnFocusLost = send; }
    CtrlRoot* GetEditRoot() const { return m_editRoot; }
    bool IsPassword() const { return m_password; }

private:
    CtrlRoot* m_editRoot = nullptr; // not retained: the root owns the box
    bool m_password = false;
    bool m_fieldHidden = true;
    bool m_valueChangeOnFocusLost = false;
    TRect<int> m_editRect;
};

} // namespace VCtrl
