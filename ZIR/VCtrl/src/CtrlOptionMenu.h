#pragma once
// The root's popup menu in its least form: its flags, its items (children)
// and leaving its parent. The menu itself comes with the option menus.

#include "Ctrl.h"

namespace VCtrl {

class CtrlOptionMenu : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlOptionMenu)
    explicit CtrlOptionMenu(VClass* cls = nullptr);
    // A new plain style each call until the menu has a look of its own.
    static VObjectRef<CtrlStyle> GetClassStyle();

    // Invalidates the root and leaves the parent (which invalidates it).
    void Disappear();
    // Every item goes and the current target with them.
    void RemoveAllItems();
    void SetTokenise(bool tokenise) { m_tokenise = tokenise; }
    bool GetTokenise() const { return m_tokenise; }
    void SetIsPopupMenu(bool popup) { m_popupMenu = popup; }
    bool IsPopupMenu() const { return m_popupMenu; }
    Ctrl* GetTargetItem() const { return m_target; }
    void SetTargetItem(Ctrl* item) { m_target = item; }

private:
    bool m_tokenise = true;
    bool m_popupMenu = false;
    Ctrl* m_target = nullptr; // one of the children
};

} // namespace VCtrl
