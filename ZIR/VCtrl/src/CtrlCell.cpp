#include "CtrlCell.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlCell, CtrlPanel)

CtrlCell::~CtrlCell() = default;

void CtrlCell::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    node.SerializeAttribute(VFoundation::SString("text"), m_text, mode, VFoundation::SString());
}

void CtrlCell::SetText(const VFoundation::SString& text)
{
    if (text.StdString() == m_text.StdString()) return;
    m_text = text;
    Invalidate();
}

} // namespace VCtrl
