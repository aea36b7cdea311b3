/*
 * Turns the untyped field pointers of the interface back into text fields and drives them. Each
 * call on an existing field goes through Field first, so a null or dead pointer ends the call
 * early. Hiding or removing a field also asks its host view for a redraw.
 */
#include "CocoaConvert.h"
#include "Torva2_EditBox.h"

namespace VCtrl {

namespace {

Torva2_TextField* Field(void* field)
{
    // IsLive is asked before the cast, so a pointer kept after its field has gone is never used as
    // an object.
    return field && Torva2_TextField::IsLive(field) ? static_cast<Torva2_TextField*>(field) : nullptr;
}

} // namespace

void* CocoaConvert::CreateNSTextField(CtrlRoot* root, const TRect<int>& rect, const CtrlStyle* style,
                                      CtrlPopupEditBox* popupBox, bool password)
{
    // Both kinds are held as the base type, so the untyped pointer returned is the one Field casts
    // back to.
    Torva2_TextField* field = password ? static_cast<Torva2_TextField*>(new Torva2_PasswordBox(root, &rect, style))
                                       : new Torva2_EditBox(root, &rect, style);
    field->setPopupBox(popupBox);
    return field;
}

void CocoaConvert::RemoveNSTextFieldFromParent(void* field, CtrlRoot*)
{
    Torva2_TextField* ours = Field(field);
    if (!ours) return;
    // The view is read before Release, as the field may not exist afterwards.
    void* view = ours->GetFrameView();
    ours->Release();
    if (view) SetNeedsDisplay(view);
}

void CocoaConvert::InitializeNSTextField(void* field, const TRect<int>& rect, const CtrlStyle* style,
                                         const VFoundation::SString& text, ICtrlListener* listener, bool)
{
    Torva2_TextField* ours = Field(field);
    if (!ours) return;
    ours->setRect(&rect);
    ours->setStyle(style);
    ours->setListener(listener);
    ours->setText(text);
    ours->Show();
}

void CocoaConvert::HideNSTextField(void* field)
{
    Torva2_TextField* ours = Field(field);
    if (!ours) return;
    ours->Hide();
    if (void* view = ours->GetFrameView()) SetNeedsDisplay(view);
}

bool CocoaConvert::IsNSTextFieldVisible(void* field)
{
    const Torva2_TextField* ours = Field(field);
    return ours && ours->IsHidden();
}

void CocoaConvert::SetNSTextFieldRect(void* field, const TRect<int>& rect)
{
    if (Torva2_TextField* ours = Field(field)) ours->setRect(&rect);
}

bool CocoaConvert::PressNSTextField(void* field, const TPoint<int>& point, int modifiers)
{
    Torva2_TextField* ours = Field(field);
    if (!ours || ours->IsHidden()) return false;
    // A press inside returns what MouseDown says; one outside ends the editing of a field with the
    // keyboard and still returns false.
    if (ours->ContainsRootPoint(point)) return ours->MouseDown(point, modifiers);
    if (ours->IsFirstResponder()) ours->EndEditingFromHost();
    return false;
}

} // namespace VCtrl
