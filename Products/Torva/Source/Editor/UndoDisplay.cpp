#include "UndoDisplay.h"

V_IMPLEMENT_CLASS(UndoDisplay, VCtrl::Ctrl)

UndoDisplay::UndoDisplay(VFoundation::VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

UndoDisplay::~UndoDisplay() = default;

void UndoDisplay::Display(const VFoundation::SString& description, bool undoing)
{
    m_description = description;
    m_undoing = undoing;
    ++m_displayCount;
    VFoundation::SString text(undoing ? "Undo - " : "Redo - ");
    text += description;
    SetDisplayName(text);
    SetVisible(true);
}

void UndoDisplay::Dismiss()
{
    SetVisible(false);
    if (Ctrl* parent = GetParent()) parent->RemoveChild(this);
}
