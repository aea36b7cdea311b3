/*
 * Turns a chosen item or a key press into either a window command or a text edit. A shortcut is
 * searched depth first through the registered menus, checked by validateMenuItem, copied and then
 * handled just as a chosen item is. handleMenuEvent branches on the item's action: an edit action
 * goes to the one hook shared by all handlers, and the rest go to the window's delegate with the
 * tag. Menus are held weakly, so a menu that has gone is skipped in the search.
 */
#include "Torva2_MenuHandler.h"

#include "CocoaConvertX11.h"
#include "Torva2_EditBox.h"
#include "Torva2_RootView.h"
#include "VKeyCodes.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

namespace VCtrl {

namespace {

// The field editing in the key window's root, if any, does the edit.
void EditInKeyWindow(VAppMenu::StandardAction action)
{
    Torva2_RootView* view = CocoaConvertX11::Shared().FocusedView();
    Torva2_TextField* field = view ? Torva2_TextField::EditingIn(view) : nullptr;
    if (!field) return;
    switch (action)
    {
    case VAppMenu::StandardAction::kCut: field->Cut(); break;
    case VAppMenu::StandardAction::kCopy: field->Copy(); break;
    case VAppMenu::StandardAction::kPaste: field->Paste(); break;
    case VAppMenu::StandardAction::kNone: break;
    }
}

Torva2_MenuHandler::EditActionHook& EditHook()
{
    static Torva2_MenuHandler::EditActionHook hook = &EditInKeyWindow;
    return hook;
}

constexpr int kModifierBits = kModifierShift | kModifierControl | kModifierOption | kModifierCommand;

// The result points into the menu's own item list, so it holds only until that list changes. An
// item is tested before its submenu, and the first match in menu order wins.
const VAppMenu::Item* FindIn(const VAppMenu::Menu& menu, int key, int modifiers)
{
    for (const VAppMenu::Item& item : menu.m_items)
    {
        if (item.m_separator) continue;
        if (Torva2_MenuHandler::MatchesShortcut(item, key, modifiers)) return &item;
        if (item.m_submenu)
            if (const VAppMenu::Item* found = FindIn(*item.m_submenu, key, modifiers)) return found;
    }
    return nullptr;
}

void Register(VAppMenu::Menu& menu)
{
    // VAppMenu::AppendItemTo clears this flag, so a menu is registered after it is filled.
    menu.m_autoenablesItems = true;
    for (VAppMenu::Item& item : menu.m_items)
        if (item.m_submenu) Register(*item.m_submenu);
}

} // namespace

void Torva2_MenuHandler::SetEditActionHook(EditActionHook hook)
{
    EditHook() = hook ? std::move(hook) : EditActionHook(&EditInKeyWindow);
}

void Torva2_MenuHandler::registerAsListenerForNSMenu(const std::shared_ptr<VAppMenu::Menu>& menu)
{
    if (!menu) return;
    Register(*menu);
    m_menus.push_back(menu);
}

void Torva2_MenuHandler::registerAsListenerForVAppMenu(VAppMenu* menu)
{
    if (menu) registerAsListenerForNSMenu(menu->GetHostMenu());
}

bool Torva2_MenuHandler::IsRegistered(const VAppMenu::Menu* menu) const
{
    for (const std::weak_ptr<VAppMenu::Menu>& weak : m_menus)
        if (weak.lock().get() == menu) return true;
    return false;
}

bool Torva2_MenuHandler::validateMenuItem(const VAppMenu::Item& item)
{
    if (item.m_separator) return false;
    if (!VAppMenu::s_isShowingModalDialog) return item.m_enabled;
    for (const char* title : {"Cut", "Copy", "Paste"})
        if (item.m_title == title) return true;
    return false;
}

void Torva2_MenuHandler::handleMenuEvent(const VAppMenu::Item& item)
{
    if (!validateMenuItem(item)) return;
    if (item.m_action != VAppMenu::StandardAction::kNone)
    {
        if (EditHook()) EditHook()(item.m_action);
        return;
    }
    if (!m_rootWindow || !m_rootWindow->GetWindowDelegate()) return;
    m_rootWindow->GetWindowDelegate()->WindowCommand(item.m_tag, m_rootWindow);
}

bool Torva2_MenuHandler::MatchesShortcut(const VAppMenu::Item& item, int key, int modifiers)
{
    if (item.m_separator || item.m_keyEquivalent == 0 || key == kKeyNone) return false;
    // Bits 17 to 20 of the mask land on bits 0 to 3, where they are compared with the toolkit's
    // modifiers: a mask of 1 << 20 becomes 8. The two must be equal, not just overlap, so an extra
    // Shift spoils the match.
    if (static_cast<int>((item.m_modifierMask >> 17) & 0xF) != (modifiers & kModifierBits)) return false;
    return item.m_keyEquivalent == VAppMenu::KeyEquivalentForKey(key, true);
}

const VAppMenu::Item* Torva2_MenuHandler::FindShortcut(int key, int modifiers) const
{
    for (const std::weak_ptr<VAppMenu::Menu>& weak : m_menus)
        if (const std::shared_ptr<VAppMenu::Menu> menu = weak.lock())
            if (const VAppMenu::Item* found = FindIn(*menu, key, modifiers)) return found;
    return nullptr;
}

bool Torva2_MenuHandler::HandleShortcut(int key, int modifiers)
{
    const VAppMenu::Item* item = FindShortcut(key, modifiers);
    // A match that does not validate ends the search here with false, so the key press stays free
    // for the caller to pass on.
    if (!item || !validateMenuItem(*item)) return false;
    // A copy: the command may rebuild the menus.
    const VAppMenu::Item chosen = *item;
    handleMenuEvent(chosen);
    return true;
}

} // namespace VCtrl
