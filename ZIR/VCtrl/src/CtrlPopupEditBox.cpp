/*
 * Wraps one host-layer text field, held as an opaque pointer, and hands the work on it to
 * CocoaConvert. CreatePlatformEditBox() comes first and replaces an earlier field; showing, moving
 * and hiding then act on that field until it is replaced or the box is destroyed. The rectangle
 * last used is kept here for the owner to read.
 */
#include "CtrlPopupEditBox.h"

#include "CocoaConvert.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPopupEditBox, Ctrl)

CtrlPopupEditBox::CtrlPopupEditBox(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

CtrlPopupEditBox::~CtrlPopupEditBox() { DestroyField(); }

void CtrlPopupEditBox::DestroyField()
{
    if (!m_field) return;
    CocoaConvert::RemoveNSTextFieldFromParent(m_field, m_editRoot);
    m_field = nullptr;
}

bool CtrlPopupEditBox::CreatePlatformEditBox(const TRect<int>& rect, CtrlRoot* root, bool password)
{
    // Must come before m_editRoot changes, as the old field is removed with the root it was made
    // in.
    DestroyField();
    m_editRoot = root;
    m_password = password;
    m_editRect = rect;
    if (!root) return false;
    m_field = CocoaConvert::CreateNSTextField(root, rect, nullptr, this, password);
    // Nothing is typed yet: a field shown now would cover the tree.
    CocoaConvert::HideNSTextField(m_field);
    return m_field != nullptr;
}

void CtrlPopupEditBox::ShowEditBox(const TRect<int>& rect, const CtrlStyle* style, const VFoundation::SString& text,
                                   ICtrlListener* listener)
{
    m_editRect = rect;
    CocoaConvert::InitializeNSTextField(m_field, rect, style, text, listener, false);
}

void CtrlPopupEditBox::ShowEditBox(const TRect<int>& rect, const VFoundation::SString& text, const CtrlStyle* style,
                                   ICtrlListener* listener, bool sendOnFocusLost)
{
    m_valueChangeOnFocusLost = sendOnFocusLost;
    m_editRect = GetMinSizeRect(rect);
    CocoaConvert::InitializeNSTextField(m_field, m_editRect, style, text, listener, m_password);
}

TRect<int> CtrlPopupEditBox::GetMinSizeRect(const TRect<int>& rect) const
{
    TRect<int> r = rect;
    if (r.height < 14)
    {
        // Height 10 gives -5 / 2 = -2, so the box spans y - 2 to y + 12 round the same middle.
        // Counting from 15 rounds an odd difference upwards: height 13 moves up by 1, where 14
        // would give 0.
        r.y += (r.height - 15) / 2;
        r.height = 14;
    }
    // Shifted, not cut: the width stays.
    if (r.x < 0) r.x = 0;
    return r;
}

bool CtrlPopupEditBox::TakePress(const TPoint<int>& point, int modifiers)
{
    return CocoaConvert::PressNSTextField(m_field, point, modifiers);
}

void CtrlPopupEditBox::HideEditBox() { CocoaConvert::HideNSTextField(m_field); }

bool CtrlPopupEditBox::IsEditBoxVisible() const { return CocoaConvert::IsNSTextFieldVisible(m_field); }

void CtrlPopupEditBox::SetEditBoxRect(const TRect<int>& rect)
{
    m_editRect = rect;
    CocoaConvert::SetNSTextFieldRect(m_field, rect);
}

} // namespace VCtrl
