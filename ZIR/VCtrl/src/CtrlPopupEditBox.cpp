#include "CtrlPopupEditBox.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPopupEditBox, Ctrl)

CtrlPopupEditBox::CtrlPopupEditBox(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

bool CtrlPopupEditBox::CreatePlatformEditBox(const TRect<int>& rect, CtrlRoot* root, bool password)
{
    m_editRoot = root;
    m_password = password;
    m_editRect = rect;
    m_fieldHidden = true;
    return root != nullptr;
}

void CtrlPopupEditBox::HideEditBox() { m_fieldHidden = true; }

} // namespace VCtrl
