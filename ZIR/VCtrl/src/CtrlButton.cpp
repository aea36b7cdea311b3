#include "CtrlButton.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlButton, Ctrl)

CtrlButton::CtrlButton(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    SetDrawShadow(true);
}

void CtrlButton::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    node.SerializeAttribute(VFoundation::SString("text"), m_text, mode, VFoundation::SString());
    node.SerializeAttribute(VFoundation::SString("optIsMomentary"), m_momentary, mode, false);
    node.SerializeAttribute(VFoundation::SString("optSendOnMouseDown"), m_sendOnMouseDown, mode, false);
}

void CtrlButton::SetValue(bool on)
{
    if (on == m_value) return;
    m_value = on;
    Invalidate();
}

void CtrlButton::SetText(const VFoundation::SString& text)
{
    if (text.StdString() == m_text.StdString()) return;
    ClearCachedImages();
    m_text = text;
    Invalidate();
}

} // namespace VCtrl
