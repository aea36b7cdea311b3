#include "CtrlPopupButton.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPopupButton, Ctrl)

// The title sits on the left.
VObjectRef<CtrlStyle> CtrlPopupButton::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    return s;
}

void CtrlPopupButton::RemoveAllItems()
{
    m_items.clear();
    m_selected = -1;
}

bool CtrlPopupButton::SetSelectionToItemWithTitle(const VFoundation::SString& title)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].StdString() == title.StdString())
        {
            m_selected = static_cast<int>(i);
            return true;
        }
    return false;
}

VFoundation::SString CtrlPopupButton::GetTitleOfSelectedItem() const
{
    return m_selected < 0 ? VFoundation::SString() : m_items[static_cast<size_t>(m_selected)];
}

void CtrlPopupButton::SetValue(int index)
{
    m_selected = index >= 0 && static_cast<size_t>(index) < m_items.size() ? index : -1;
}

} // namespace VCtrl
