// The menu bar: the application menu (About, Preferences, Quit) and the Help
// menu the shell declares, with the instrument's menus from its requests
// between them, drawn by the window since X has no menu bar of its own.
#include "CPAStandalone.h"

#include "Application.h"
#include "CocoaConvert.h"
#include "Torva2_MenuCallbackHandler.h"
#include "Torva2_MenuHandler.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VWindow.h"
#include "VendorCallRecords.h"

using VCtrl::VAppMenu;

namespace {

// Three of these titles are lookup keys as well as labels: a request titled Preferences is merged
// into the existing submenu, and Help and Application Help are searched for when the help command
// is installed. Changing the text at one use alone would break the match.
constexpr const char kPreferencesTitle[] = "Preferences";
constexpr const char kHelpTitle[] = "Help";
constexpr const char kApplicationHelpTitle[] = "Application Help";
constexpr const char kQuitTitle[] = "Quit";

std::string ModuleName()
{
    return Application::GetModuleName().StdString();
}

// Shared by SetupMenuBar, which creates the item, and InstallQuitAndAboutHandlers, which finds it
// again by exact title, so both must build the same string.
std::string AboutTitle()
{
    return "About " + ModuleName();
}

} // namespace

// Builds the bar in a fixed order: application menu, Preferences entries, instrument menus, Help.
// UpdatePluginMenus has to run before Help is made, because it creates the m_menuHandler that Help
// and the window's bar are then given.
void CPAStandalone::SetupMenuBar()
{
    // The application menu, titled with the module name, and its
    // Preferences submenu (which AppendToPreferencesMenu looks for).
    m_appMenu = std::make_unique<VAppMenu>(ModuleName(), 0, m_window.get(), true);
    // About starts with command 0, which WindowCommand ignores; InstallQuitAndAboutHandlers later
    // sets its tag to kAboutCommand. Quit below carries its command from the start.
    m_appMenu->AppendMenuItem(AboutTitle(), 0, false, -1, false, false, false, false);
    VAppMenu preferences(kPreferencesTitle, 0, nullptr, false);
    m_appMenu->AppendMenu(&preferences);
    m_appMenu->AppendMenuItem(VAppMenu::kAppMenuSeperator, 0, false, -1, false, false, false, false);
    m_appMenu->AppendMenuItem(kQuitTitle, kQuitCommand, false, -1, false, false, false, false);

    VAppMenu::AppendToPreferencesMenu("Open Audio Preferences", kAudioPreferencesCommand, false, -1, false, false,
                                      false, false);
    VAppMenu::AppendToPreferencesMenu("Open MIDI Preferences", kMIDIPreferencesCommand, false, -1, false, false,
                                      false, false);
    UpdatePluginMenus();
    m_appMenu->InsertStandardMenuItems();
    // Help comes last in the bar.
    auto help = std::make_unique<VAppMenu>(kHelpTitle, 0, m_window.get(), true);
    help->AppendMenuItem(kApplicationHelpTitle, 0, false, -1, false, false, false, false);
    if (m_menuHandler) m_menuHandler->registerAsListenerForVAppMenu(help.get());
    // Ownership moves to m_requestMenus, so the menu outlives this function; help is null from
    // here on.
    m_requestMenus.push_back(std::move(help));

    if (m_window && m_window->ShowMainMenuBar() && m_window->GetMenuBar())
        m_window->GetMenuBar()->SetMenuHandler(m_menuHandler.get());
}

// Makes a new handler, asks the instrument for its menus through m_menuRequests, and turns the
// requests into menus. The handler comes first because the menus and their submenus are registered
// with it inside the loop.
void CPAStandalone::UpdatePluginMenus()
{
    m_menuHandler.reset(VCtrl::CocoaConvert::CreateCocoaMenuHandler(m_window.get()));
    VAppMenu::s_isRunningAsPlugin = false;
    SendVendor(FourCC("pmgr"), &m_menuRequests);
    for (VCtrl::VAppMenuRequestor& request : m_menuRequests)
    {
        // A Preferences request adds its items to the shell's own submenu and gets no menu of its
        // own, so its m_hostMenu is not set here.
        if (request.m_title == kPreferencesTitle)
        {
            for (const VCtrl::VAppMenuRequestorItem& item : request.m_items)
                VAppMenu::AppendToPreferencesMenu(item.m_title, item.m_commandNumber + kPluginCommandBase, false,
                                                  item.m_keyCode, item.m_shift, item.m_control, item.m_option,
                                                  item.m_command);
            continue;
        }
        auto menu = std::make_unique<VAppMenu>(request.m_title, 0, m_window.get(), true);
        AppendItemsToMenu(request.m_items, menu.get());
        VCtrl::CocoaConvert::RegisterMenuHandler(m_menuHandler.get(), menu.get());
        // The request keeps a plain pointer while m_requestMenus owns the menu. Growing that
        // vector moves the owners, not the menus, so the pointer stays good as long as the entry
        // is kept.
        request.m_hostMenu = menu.get();
        m_requestMenus.push_back(std::move(menu));
    }
    // Sent after the loop, when the host menu pointers in the requests have been filled in.
    SendVendor(FourCC("pmrv"));
}

// Walks the request tree depth first. An item without children becomes a command; one with
// children becomes a submenu, filled by the recursive call before it is attached, and its own
// command number is not used.
void CPAStandalone::AppendItemsToMenu(std::vector<VCtrl::VAppMenuRequestorItem>& items, VAppMenu* menu)
{
    for (VCtrl::VAppMenuRequestorItem& item : items)
    {
        if (item.m_subItems.empty())
        {
            // Instrument commands are shifted by kPluginCommandBase to keep them apart from the
            // shell's: number 5 becomes kPluginCommandBase + 5, and WindowCommandPlugin subtracts
            // the base to get 5 back.
            menu->AppendMenuItem(item.m_title, item.m_commandNumber + kPluginCommandBase, false, item.m_keyCode,
                                 item.m_shift, item.m_control, item.m_option, item.m_command);
            continue;
        }
        auto submenu = std::make_unique<VAppMenu>(item.m_title, 0, nullptr, false);
        AppendItemsToMenu(item.m_subItems, submenu.get());
        menu->AppendMenu(submenu.get());
        item.m_hostSubMenu = submenu.get();
        VCtrl::CocoaConvert::RegisterMenuHandler(m_menuHandler.get(), submenu.get());
        m_requestMenus.push_back(std::move(submenu));
    }
}

// Connects the application and Preferences menus, which UpdatePluginMenus leaves out. Call it
// after SetupMenuBar, which creates both the handler and m_appMenu.
void CPAStandalone::RegisterMenuHandlers()
{
    if (!m_menuHandler) return;
    VCtrl::CocoaConvert::RegisterMenuHandler(m_menuHandler.get(), m_appMenu.get());
    VCtrl::CocoaConvert::RegisterMenuHandlerForPrefsMenu(m_menuHandler.get());
}

// Expects the application menu to be the first entry in the bar and returns without a change if
// that entry, its submenu or the About item is absent.
void CPAStandalone::InstallQuitAndAboutHandlers()
{
    VAppMenu::Menu& bar = VAppMenu::MainMenu();
    if (bar.m_items.empty() || !bar.m_items.front().m_submenu) return;
    VAppMenu::Menu& first = *bar.m_items.front().m_submenu;
    VAppMenu::Item* about = first.FindItemWithTitle(AboutTitle());
    if (!about) return;
    about->m_tag = kAboutCommand;
    // The check keeps a menu that is already registered from being registered a second time.
    if (m_menuHandler && !m_menuHandler->IsRegistered(&first))
        m_menuHandler->registerAsListenerForNSMenu(bar.m_items.front().m_submenu);
}

// Gives the help item its command by finding it through its titles, so SetupMenuBar must have
// added the Help menu first; otherwise nothing happens.
void CPAStandalone::InstallDefaultOSAppHelpHandler()
{
    VAppMenu::Item* helpMenu = VAppMenu::MainMenu().FindItemWithTitle(kHelpTitle);
    if (!helpMenu || !helpMenu->m_submenu) return;
    VAppMenu::Item* item = helpMenu->m_submenu->FindItemWithTitle(kApplicationHelpTitle);
    if (!item) return;
    item->m_tag = kHelpCommand;
    if (m_menuHandler && !m_menuHandler->IsRegistered(helpMenu->m_submenu.get()))
        m_menuHandler->registerAsListenerForNSMenu(helpMenu->m_submenu);
}

// The instrument's range is tested first, so a number inside it never reaches the shell's cases.
// About and Help are passed on to the instrument as vendor calls; unknown numbers, including the 0
// of untagged items, do nothing.
void CPAStandalone::WindowCommand(int command, VCtrl::VWindow*)
{
    if (command >= kPluginCommandBase && command <= kPluginCommandLast) return WindowCommandPlugin(command);
    switch (command)
    {
    case kAudioPreferencesCommand: ShowAudioPreferencesWindow(); return;
    case kMIDIPreferencesCommand: ShowMIDIPreferencesWindow(); return;
    case kAboutCommand: SendVendor(FourCC("pmsa")); return;
    case kHelpCommand: SendVendor(FourCC("pmsh")); return;
    case kQuitCommand: Terminate(); return;
    default: return;
    }
}

void CPAStandalone::WindowCommandPlugin(int command)
{
    VendorMenuCommand chosen {command - kPluginCommandBase};
    SendVendor(FourCC("pmpm"), &chosen);
}
