#include "CtrlStyle.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlStyle, VFoundation::VObject)

const TRect<int> CtrlStyle::ms_nullRect(-1, -1, -1, -1);
const TPoint<int> CtrlStyle::ms_nullPoint(-1, -1);
const SColour CtrlStyle::ms_nullColour(0, 0, 0, 0);

CtrlStyle::CtrlStyle(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

CtrlStyle::CtrlStyle(const VFoundation::VObjectRef<CtrlStyle>& parent, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass())
{
    SetParentStyle(parent);
}

void CtrlStyle::SetParentStyle(const VFoundation::VObjectRef<CtrlStyle>& parent)
{
    // A style that is its own ancestor would make every lookup loop.
    for (const CtrlStyle* s = parent.get(); s; s = s->m_parent.get())
        if (s == this) return;
    m_parent = parent;
}

VFoundation::SValue CtrlStyle::GetAttribute(int index) const
{
    for (const CtrlStyle* s = this; s; s = s->m_parent.get())
    {
        const auto found = s->m_attributes.find(index);
        if (found != s->m_attributes.end()) return found->second;
    }
    return {};
}

} // namespace VCtrl
