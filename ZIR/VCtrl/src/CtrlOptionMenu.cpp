#include "CtrlOptionMenu.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlOptionMenu, Ctrl)

CtrlOptionMenu::CtrlOptionMenu(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

VObjectRef<CtrlStyle> CtrlOptionMenu::GetClassStyle() { return VFoundation::MakeRef<CtrlStyle>(); }

void CtrlOptionMenu::Disappear()
{
    if (CtrlRoot* root = RootCtrlInterface()) root->Invalidate();
    if (Ctrl* parent = GetParent()) parent->RemoveChild(this);
}

void CtrlOptionMenu::RemoveAllItems()
{
    RemoveAllChildren();
    m_target = nullptr;
}

} // namespace VCtrl
