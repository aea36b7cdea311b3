#pragma once
// The pop-up menu: a rounded, shadowed panel of rows in one column that
// opens sub menus to the side, scrolls when taller than the window allows
// and reports the chosen row by firing it. A top-level menu lies on a
// blanking focus panel over the whole root, which closes it on a click
// elsewhere; its sub menus share that panel. Every root keeps one shared
// menu (CtrlRoot::GetOptionMenu). Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlOptionMenuStyle.h"
#include "CtrlPanel.h"
#include "IOptionMenuItemDelegate.h"
#include "ShadowMap.h"
#include "VObjectArray.h"

#include <functional>

namespace VCtrl {

class CtrlOptionMenuItem;
class CtrlScrollContainer;
class VImage;

class CtrlOptionMenu : public CtrlPanel, public IOptionMenuItemDelegate, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlOptionMenu)
    using ItemArray = VFoundation::VObjectArrayTmpl<CtrlOptionMenuItem>;

    // A CtrlOptionMenuStyle: rounding 5, shadow opacity 0.85, a shadow.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlOptionMenu(VClass* cls = nullptr);
    CtrlOptionMenu(const VObjectRef<CtrlOptionMenuStyle>& style, VClass* cls);
    // Shares the other menu's style (sub menus made from titles do).
    CtrlOptionMenu(CtrlOptionMenu* shareStyleWith, VClass* cls);
    ~CtrlOptionMenu() override;

    // --- Building; every row is appended.
    void AddItem(VObjectRef<CtrlOptionMenuItem> item);
    void AddItem(const VFoundation::SString& title, const CtrlEvent& event, bool enabled, VImage* icon);
    void AddItem(const VFoundation::SString& title, EventFunction callback, bool enabled, VImage* icon);
    void AddCheckItem(bool checked, const VFoundation::SString& title, const CtrlEvent& event, bool enabled);
    void AddCheckItem(bool checked, const VFoundation::SString& title, EventFunction callback, bool enabled);
    void AddSubMenu(const VFoundation::SString& title, VObjectRef<CtrlOptionMenu> subMenu, bool enabled, VImage* icon);
    void AddDivider();
    // "a/b/c": the sub menus a and b, found by title or made, and c in b.
    void AddTokenizedItem(VImage* icon, const VFoundation::SString& title, const CtrlEvent& event, bool enabled);
    void AddTokenizedItem(VImage* icon, const VFoundation::SString& title, EventFunction callback, bool enabled);
    void AddTokenizedCheckItem(bool checked, const VFoundation::SString& title, const CtrlEvent& event, bool enabled);
    void AddTokenizedCheckItem(bool checked, const VFoundation::SString& title, EventFunction callback, bool enabled);
    // The sub menu of the first row of that title, byte for byte; empty
    // also when that row has none.
    VObjectRef<CtrlOptionMenu> FindSubMenuNamed(const VFoundation::VString& name) const;
    // Every row goes (the rows forget this menu) and the parent menu with them.
    void RemoveAllItems();
    size_t Count() const;
    CtrlOptionMenuItem* GetItem(size_t index) const;
    void SetTokenise(bool tokenise) { m_tokenise = tokenise; }
    bool GetTokenise() const { return m_tokenise; }
    void SetIsPopupMenu(bool popup) { m_popupMenu = popup; }
    bool IsPopupMenu() const { return m_popupMenu; }
    // Square top corners: the menu hangs below a control.
    void SetIsAttachedMenu() { m_popupMenu = false; }

    // --- Showing. A top-level menu: the point in the control's coordinates
    // becomes its top-left corner, kept inside the window. Nothing happens
    // beyond making its parts for a null control or one without a root.
    void Appear(const TPoint<int>& point, Ctrl* control, int minimumWidth);
    // The open sub menus deepest first, then the menu; a top-level menu
    // takes its blanking panel out of the root with it.
    void Disappear();
    bool IsOpen() const { return GetParent() != nullptr; }
    // Escape closes the chain as a choice of nothing; no other key is handled.
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    VObjectRef<CtrlStyle> AllocateNewStyle() const override;
    // A 10 x 10 transparent image with a 6 x 6 square in the text colour,
    // drawn once; empty when drawing fails (the next call tries again).
    VObjectRef<VImage> GetBlockImage();

    // --- IOptionMenuItemDelegate
    SColour GetTextColour(bool highlighted, bool enabled) override;
    SColour GetHighlightColour() override;
    SColour GetSubMenuArrowColour() override;
    SColour GetDividerColour() override;
    VObjectRef<VFont> GetFont() override;
    void ItemBecameTarget(CtrlOptionMenuItem* item) override;
    void ItemWasSelected(CtrlOptionMenuItem* item) override;
    bool DoesMenuHasSubMenus() override { return m_hasSubMenus; }
    // The rows' rest timers; the menu is on the tick from Appear to Disappear.
    void ATC_Tick() override;

    // The highlighted row (the pointer's last target), or null.
    CtrlOptionMenuItem* GetTargetItem() const;
    // A row of this menu becomes the target, as if the pointer entered it.
    void SetTargetItem(Ctrl* item);
    CtrlOptionMenu* GetParentMenu() const { return m_parentMenu; }
    CtrlOptionMenu* GetOpenSubMenu() const { return m_openSubMenu.get(); }
    CtrlPanel* GetPort() const { return m_port.get(); }
    CtrlScrollContainer* GetScrollContainer() const { return m_scrollContainer.get(); }

    // The cap on the visible rows: 50 of 20 pixels.
    static constexpr int kRowHeight = 20;
    static constexpr int kMargin = 4;

private:
    // Sizes the rows, places them in the port and sizes the port.
    void Layout(int minimumWidth);
    TSize<int> m_contentSize;
    template <class Leaf>
    void AddByPath(const VFoundation::SString& title, bool enabled, Leaf leaf);
    void AddPlainItem(const VFoundation::SString& title, const CtrlEvent* event, EventFunction callback, bool enabled,
                      VImage* icon);
    void AddPlainCheckItem(bool checked, const VFoundation::SString& title, const CtrlEvent* event,
                           EventFunction callback, bool enabled);
    void CloseSubMenu();

    bool m_popupMenu = true;
    bool m_hasSubMenus = false;
    bool m_tokenise = false;
    int m_maximumVisibleRows = 50;
    CtrlOptionMenu* m_parentMenu = nullptr;
    VObjectRef<CtrlOptionMenu> m_openSubMenu;
    VObjectRef<ItemArray> m_items;
    VObjectRef<CtrlPanel> m_port;
    VObjectRef<CtrlScrollContainer> m_scrollContainer;
    ShadowMap m_shadowMap;
    VObjectRef<VImage> m_blockImage;
    bool m_ticking = false;
};

} // namespace VCtrl
