/*
 * Builds the menus as plain data, a tree of items whose submenus are shared, beneath one main menu
 * for the whole process. ConstructApplicationMenu makes the handler first; then ConstructMenu and
 * AppendItemsToMenu turn the requestors into menus, register each one once it is filled and count
 * the items with shortcuts. Filling comes before registering, because AppendItemTo clears the flag
 * that the handler's registration sets. The modal dialog context adds the edit items for as long
 * as it lives and then puts the main menu back.
 */
#include "VAppMenu.h"

#include "ApplicationMenuConstructor.h"
#include "CocoaConvert.h"
#include "Torva2_MenuHandler.h"
#include "VAppMenuBar.h"
#include "VAppMenuRequestor.h"
#include "VKeyCodes.h"
#include "VWindow.h"

#include <algorithm>
#include <cctype>

namespace VCtrl {

bool VAppMenu::s_isRunningAsPlugin = true;
bool VAppMenu::s_isShowingModalDialog = false;

namespace {

constexpr const char kEditTitle[] = "Edit";
constexpr const char kPreferencesTitle[] = "Preferences";

struct EditItem
{
    const char* title;
    VAppMenu::StandardAction action;
    char key;
};
// The modal context's constructor and destructor pair these rows with their added flags by index,
// so the order Cut, Copy, Paste must be the same in all three places.
constexpr EditItem kEditItems[] = {{"Cut", VAppMenu::StandardAction::kCut, 'x'},
                                   {"Copy", VAppMenu::StandardAction::kCopy, 'c'},
                                   {"Paste", VAppMenu::StandardAction::kPaste, 'v'}};

} // namespace

// Looks at this level only, not in submenus. The pointer is into m_items and can go stale when
// items are added or removed.
VAppMenu::Item* VAppMenu::Menu::FindItemWithTag(int tag)
{
    for (Item& item : m_items)
        if (!item.m_separator && item.m_tag == tag) return &item;
    return nullptr;
}

VAppMenu::Item* VAppMenu::Menu::FindItemWithTitle(const std::string& title)
{
    for (Item& item : m_items)
        if (!item.m_separator && item.m_title == title) return &item;
    return nullptr;
}

void VAppMenu::Menu::RemoveItemWithTitle(const std::string& title)
{
    auto found = std::find_if(m_items.begin(), m_items.end(),
                              [&](const Item& item) { return !item.m_separator && item.m_title == title; });
    if (found != m_items.end()) m_items.erase(found);
}

VAppMenu::Menu& VAppMenu::MainMenu()
{
    static Menu mainMenu;
    return mainMenu;
}

// Assigns over the static object, so references from MainMenu stay good; a submenu lives on while
// a VAppMenu still shares it.
void VAppMenu::ResetMainMenu()
{
    MainMenu() = Menu();
}

VAppMenu::VAppMenu(const std::string& title, int, VWindow* window, bool addToMainMenu)
    : m_title(title), m_hasWindow(window != nullptr), m_window(window)
{
    // A window's menu that stays out of the main menu gets no host menu: appending or changing
    // items then does nothing, and AppendMenu falls back to the main menu.
    if (window && !addToMainMenu) return;
    m_hostMenu = std::make_shared<Menu>();
    m_hostMenu->m_title = title;
    if (!addToMainMenu) return;
    Item item;
    item.m_title = title;
    // Shared, not copied: items appended to this VAppMenu later show up under the main menu's
    // item.
    item.m_submenu = m_hostMenu;
    MainMenu().m_items.push_back(std::move(item));
}

// Items placed in the main menu or in other menus stay there.
VAppMenu::~VAppMenu() = default;

uint32_t VAppMenu::KeyEquivalentForKey(int key, bool deleteKey)
{
    switch (key)
    {
    case kKeyNone:
        return 0;
    case kKeyLeft:
        return kKeyEquivalentLeft;
    case kKeyUp:
        return kKeyEquivalentUp;
    case kKeyRight:
        return kKeyEquivalentRight;
    case kKeyDown:
        return kKeyEquivalentDown;
    case kKeyDelete:
        // Without deleteKey the delete key is treated as a character like the rest.
        if (deleteKey) return kKeyEquivalentDelete;
        [[fallthrough]];
    default:
        // The mask keeps the value within what tolower accepts, and the lower case makes letters
        // compare alike: 'X', 88, gives 120.
        return static_cast<uint32_t>(std::tolower(key & 0xFF));
    }
}

uint32_t VAppMenu::ModifierMask(bool shift, bool control, bool option, bool command)
{
    return (shift ? kMaskShift : 0) | (control ? kMaskControl : 0) | (option ? kMaskOption : 0) |
           (command ? kMaskCommand : 0);
}

void VAppMenu::AppendItemTo(Menu& menu, const std::string& title, int tag, bool checkState, int key, bool shift,
                            bool control, bool option, bool command, bool deleteKey)
{
    menu.m_autoenablesItems = false;
    Item item;
    if (title == kAppMenuSeperator)
    {
        item.m_separator = true;
        menu.m_items.push_back(std::move(item));
        return;
    }
    item.m_title = title;
    item.m_enabled = true;
    if (key != kKeyNone)
    {
        item.m_keyEquivalent = KeyEquivalentForKey(key, deleteKey);
        item.m_modifierMask = ModifierMask(shift, control, option, command);
    }
    item.m_tag = tag;
    item.m_checked = checkState;
    menu.m_items.push_back(std::move(item));
}

void VAppMenu::AppendMenuItem(const std::string& title, int tag, bool checkState, int key, bool shift, bool control,
                              bool option, bool command)
{
    if (!m_hostMenu) return;
    AppendItemTo(*m_hostMenu, title, tag, checkState, key, shift, control, option, command, true);
}

void VAppMenu::AppendMenu(VAppMenu* submenu)
{
    if (!submenu) return;
    Item item;
    item.m_title = submenu->m_title;
    item.m_submenu = submenu->m_hostMenu;
    (m_hostMenu ? *m_hostMenu : MainMenu()).m_items.push_back(std::move(item));
}

void VAppMenu::AppendToPreferencesMenu(const std::string& title, int tag, bool checkState, int key, bool shift,
                                       bool control, bool option, bool command)
{
    Menu& mainMenu = MainMenu();
    if (mainMenu.m_items.empty() || !mainMenu.m_items.front().m_submenu) return;
    // The Preferences item is sought only under the first item of the main menu; when a step on
    // the way is missing, the new item is silently dropped.
    Item* preferences = mainMenu.m_items.front().m_submenu->FindItemWithTitle(kPreferencesTitle);
    if (!preferences || !preferences->m_submenu) return;
    AppendItemTo(*preferences->m_submenu, title, tag, checkState, key, shift, control, option, command, false);
}

void VAppMenu::SetItemEnabled(int tag, bool enabled)
{
    if (!m_hostMenu) return;
    if (Item* item = m_hostMenu->FindItemWithTag(tag)) item->m_enabled = enabled;
}

void VAppMenu::SetItemTitle(int tag, const std::string& title)
{
    if (!m_hostMenu) return;
    if (Item* item = m_hostMenu->FindItemWithTag(tag)) item->m_title = title;
}

namespace {

// Menus made without a constructor stay for the process's life.
VAppMenu* Keep(std::unique_ptr<VAppMenu> menu, ApplicationMenuConstructor* constructor)
{
    if (constructor) return constructor->Adopt(std::move(menu));
    static std::vector<std::unique_ptr<VAppMenu>> s_kept;
    // Growing the list moves the unique pointers, not the menus, so the raw pointers handed out
    // stay valid.
    s_kept.push_back(std::move(menu));
    return s_kept.back().get();
}

void Register(VAppMenu* menu, ApplicationMenuConstructor* constructor)
{
    if (constructor && constructor->GetMenuHandler())
        CocoaConvert::RegisterMenuHandler(constructor->GetMenuHandler(), menu);
}

} // namespace

void VAppMenu::ConstructApplicationMenu(ApplicationMenuConstructor& constructor)
{
    VWindow* window = constructor.GetWindow();
    constructor.SetApplicationMenu(std::make_unique<VAppMenu>(std::string(), 0, window, false));
    // Set before ConstructMenu, whose registering reads the handler from the constructor; the
    // other way round those menus would go unregistered.
    constructor.SetMenuHandler(std::unique_ptr<Torva2_MenuHandler>(CocoaConvert::CreateCocoaMenuHandler(window)));
    ConstructMenu(constructor.GetRequestors(), nullptr, window, true, &constructor);
    if (Torva2_MenuHandler* handler = constructor.GetMenuHandler())
    {
        CocoaConvert::RegisterMenuHandler(handler, constructor.GetApplicationMenu());
        CocoaConvert::RegisterMenuHandlerForPrefsMenu(handler);
        if (window && window->GetMenuBar()) window->GetMenuBar()->SetMenuHandler(handler);
    }
}

int VAppMenu::ConstructMenu(std::vector<VAppMenuRequestor>& requestors, VAppMenu*, VWindow* window,
                            bool addToMainMenu, ApplicationMenuConstructor* constructor)
{
    int withKeys = 0;
    for (VAppMenuRequestor& requestor : requestors)
    {
        VAppMenu* menu = Keep(std::make_unique<VAppMenu>(requestor.m_title, 0, window, addToMainMenu), constructor);
        requestor.m_hostMenu = menu;
        withKeys += AppendItemsToMenu(requestor.m_items, menu, constructor);
        Register(menu, constructor);
    }
    return withKeys;
}

int VAppMenu::AppendItemsToMenu(std::vector<VAppMenuRequestorItem>& items, VAppMenu* menu,
                                ApplicationMenuConstructor* constructor)
{
    if (!menu) return 0;
    // A keyed item beside a submenu with two keyed items gives 3; the submenu's own entry adds
    // nothing.
    int withKeys = 0;
    for (VAppMenuRequestorItem& item : items)
    {
        if (item.m_subItems.empty())
        {
            menu->AppendMenuItem(item.m_title, item.m_commandNumber, false, item.m_keyCode, item.m_shift != 0,
                                 item.m_control != 0, item.m_option != 0, item.m_command != 0);
            if (item.m_keyCode != kKeyNone) ++withKeys;
            continue;
        }
        // The null window matters: with a window and no place in the main menu, the VAppMenu would
        // have no host menu to fill.
        VAppMenu* submenu = Keep(std::make_unique<VAppMenu>(item.m_title, 0, nullptr, false), constructor);
        item.m_hostSubMenu = submenu;
        withKeys += AppendItemsToMenu(item.m_subItems, submenu, constructor);
        menu->AppendMenu(submenu);
        Register(submenu, constructor);
    }
    return withKeys;
}

VAppMenu::VAppMenuModalDialogContext::VAppMenuModalDialogContext()
{
    // As a plug-in the flag is not raised, so items validate by their own mark even with the
    // dialog open; the edit items can still be added below.
    if (!s_isRunningAsPlugin) s_isShowingModalDialog = true;
    Menu& mainMenu = MainMenu();
    if (mainMenu.m_items.empty()) return;
    // The copy holds the items but shares their submenus, so what is added to an existing Edit
    // submenu shows in the copy as well. That is why the destructor takes the added items out by
    // title.
    m_mainMenuCopy = mainMenu.m_items;
    m_keptMainMenu = true;
    Item* edit = mainMenu.FindItemWithTitle(kEditTitle);
    if (!edit)
    {
        // Our Edit item carries a submenu, so the three items have a home.
        Item item;
        item.m_title = kEditTitle;
        item.m_submenu = std::make_shared<Menu>();
        item.m_submenu->m_title = kEditTitle;
        mainMenu.m_items.push_back(std::move(item));
        // Taken after the push, which may move the list's items.
        edit = &mainMenu.m_items.back();
        m_addedEdit = true;
    }
    if (!edit->m_submenu) return;
    bool* added[] = {&m_addedCut, &m_addedCopy, &m_addedPaste};
    for (size_t i = 0; i < 3; ++i)
    {
        // An item already there is left alone and not flagged, so the destructor will not remove
        // it.
        if (edit->m_submenu->FindItemWithTitle(kEditItems[i].title)) continue;
        Item item;
        item.m_title = kEditItems[i].title;
        item.m_action = kEditItems[i].action;
        item.m_keyEquivalent = static_cast<uint32_t>(kEditItems[i].key);
        item.m_modifierMask = kMaskCommand;
        edit->m_submenu->m_items.push_back(std::move(item));
        *added[i] = true;
    }
}

VAppMenu::VAppMenuModalDialogContext::~VAppMenuModalDialogContext()
{
    Menu& mainMenu = MainMenu();
    const bool added[] = {m_addedCut, m_addedCopy, m_addedPaste};
    // Putting the copied list back would not be enough: an Edit submenu that existed before is
    // shared with the copy and would keep the added items.
    if (added[0] || added[1] || added[2])
        if (Item* edit = mainMenu.FindItemWithTitle(kEditTitle); edit && edit->m_submenu)
            for (size_t i = 0; i < 3; ++i)
                if (added[i]) edit->m_submenu->RemoveItemWithTitle(kEditItems[i].title);
    if (m_addedEdit) mainMenu.RemoveItemWithTitle(kEditTitle);
    // Also undoes other changes made to the top level while the context lived.
    if (m_keptMainMenu) mainMenu.m_items = m_mainMenuCopy;
    s_isShowingModalDialog = false;
}

} // namespace VCtrl
