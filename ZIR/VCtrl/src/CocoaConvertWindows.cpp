/*
 * Makes, connects and deletes the window and menu handler objects behind the interface. Each
 * Create call hands over a new object that the caller must give back; window controllers and menu
 * callbacks have a matching Destroy call here. The Register calls attach a handler to its window
 * or menu and ignore a null handler.
 */
#include "CocoaConvert.h"

#include "Torva2_MenuCallbackHandler.h"
#include "Torva2_MenuHandler.h"
#include "Torva2_VWindowController.h"
#include "VAppMenu.h"

namespace VCtrl {

Torva2_VWindowController* CocoaConvert::CreateCocoaWindowHandler()
{
    return new Torva2_VWindowController();
}

void CocoaConvert::DestroyCocoaWindowHandler(Torva2_VWindowController* controller)
{
    delete controller;
}

void CocoaConvert::RegisterVWindowHandler(Torva2_VWindowController* controller, VWindow* window)
{
    if (controller) controller->setWindow(window);
}

Torva2_MenuHandler* CocoaConvert::CreateCocoaMenuHandler(VWindow* window)
{
    return new Torva2_MenuHandler(window);
}

void CocoaConvert::RegisterMenuHandler(Torva2_MenuHandler* handler, VAppMenu* menu)
{
    if (handler) handler->registerAsListenerForVAppMenu(menu);
}

void CocoaConvert::RegisterMenuHandlerForPrefsMenu(Torva2_MenuHandler* handler)
{
    VAppMenu::Menu& mainMenu = VAppMenu::MainMenu();
    // The empty test must come before front(), which is undefined on an empty list. Without a
    // first submenu there is nowhere to search.
    if (!handler || mainMenu.m_items.empty() || !mainMenu.m_items.front().m_submenu) return;
    VAppMenu::Item* preferences = mainMenu.m_items.front().m_submenu->FindItemWithTitle("Preferences");
    // The entry is found by its title, so a menu without a "Preferences" item that has a submenu
    // leaves the handler unregistered, with no error.
    if (preferences && preferences->m_submenu) handler->registerAsListenerForNSMenu(preferences->m_submenu);
}

Torva2_MenuCallbackHandler* CocoaConvert::CreateCocoaMenuCallback(ICocoaMenuCallbackHandler* handler)
{
    auto* callback = new Torva2_MenuCallbackHandler();
    callback->setHandler(handler);
    return callback;
}

void CocoaConvert::DestroyCocoaMenuCallback(Torva2_MenuCallbackHandler* callback)
{
    delete callback;
}

} // namespace VCtrl
