#pragma once
// The target of the menus' items: a chosen item's tag reaches the window's
// delegate as a command, its shortcut does the same from anywhere in the
// window, and while a modal dialog shows only Cut, Copy and Paste stay
// usable. Editor thread only.

#include "VAppMenu.h"

#include <functional>
#include <memory>
#include <vector>

namespace VCtrl {

class VWindow;

class Torva2_MenuHandler
{
public:
    explicit Torva2_MenuHandler(VWindow* window) : m_rootWindow(window) {}

    void setWindow(VWindow* window) { m_rootWindow = window; }
    VWindow* getWindow() const { return m_rootWindow; }

    // The menu and its submenus come to this handler; their items are
    // validated by it from now on.
    void registerAsListenerForNSMenu(const std::shared_ptr<VAppMenu::Menu>& menu);
    void registerAsListenerForVAppMenu(VAppMenu* menu);
    bool IsRegistered(const VAppMenu::Menu* menu) const;

    // The delegate's WindowCommand with the item's tag; the edit items a
    // modal dialog added go to the edit hook instead. Nothing for an item
    // that does not validate.
    void handleMenuEvent(const VAppMenu::Item& item);
    // Without a modal dialog: the item's own mark; with one: only the items
    // titled Cut, Copy or Paste.
    static bool validateMenuItem(const VAppMenu::Item& item);

    // The first item of the registered menus whose shortcut is this key
    // (VKeyCodes.h) with exactly these modifiers (toolkit bits), or null.
    const VAppMenu::Item* FindShortcut(int key, int modifiers) const;
    // Chooses that item when it validates; true when one was chosen.
    bool HandleShortcut(int key, int modifiers);
    static bool MatchesShortcut(const VAppMenu::Item& item, int key, int modifiers);

    // Where Cut, Copy and Paste go: by default (and after an empty hook) to
    // the text field editing in the root of the window with the keyboard
    // focus, if any.
    using EditActionHook = std::function<void(VAppMenu::StandardAction)>;
    static void SetEditActionHook(EditActionHook hook);

private:
    VWindow* m_rootWindow = nullptr;
    std::vector<std::weak_ptr<VAppMenu::Menu>> m_menus;
};

} // namespace VCtrl
