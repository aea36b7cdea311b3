#pragma once
// Builds a window's whole menu bar from declared menus (VAppMenuRequestor)
// in one go, and owns what it built: the application menu, the menu handler
// that turns chosen items into the window delegate's commands, and every
// menu made for a requestor or a sub-menu item. X has no global bar, so the
// menus join the main menu that the window's drawn bar shows. Editor thread.

#include "VAppMenuRequestor.h"

#include <memory>
#include <vector>

namespace VCtrl {

class Torva2_MenuHandler;
class VAppMenu;
class VWindow;

class ApplicationMenuConstructor
{
public:
    ApplicationMenuConstructor();
    ~ApplicationMenuConstructor();
    ApplicationMenuConstructor(const ApplicationMenuConstructor&) = delete;
    ApplicationMenuConstructor& operator=(const ApplicationMenuConstructor&) = delete;

    // Application menu, window and handler become none; the requestors stay.
    void Initialize();
    // Deletes the application menu, the handler and the menus built; the
    // requestors' menu pointers are not to be used after it. The items the
    // menus put into the main menu stay there.
    void Uninitialize();

    void SetWindow(VWindow* window) { m_window = window; }
    VWindow* GetWindow() const { return m_window; }
    VAppMenu* GetApplicationMenu() const { return m_applicationMenu.get(); }
    Torva2_MenuHandler* GetMenuHandler() const { return m_menuHandler.get(); }
    // Filled by the owner before the menus are built.
    VAppMenuRequestorList& GetRequestors() { return m_requestors; }

    // For VAppMenu's builder: the application menu and handler it made, and
    // each menu it made for a requestor or item, kept until Uninitialize.
    void SetApplicationMenu(std::unique_ptr<VAppMenu> menu);
    void SetMenuHandler(std::unique_ptr<Torva2_MenuHandler> handler);
    VAppMenu* Adopt(std::unique_ptr<VAppMenu> menu);

private:
    std::unique_ptr<VAppMenu> m_applicationMenu;
    VWindow* m_window = nullptr;
    std::unique_ptr<Torva2_MenuHandler> m_menuHandler;
    VAppMenuRequestorList m_requestors;
    std::vector<std::unique_ptr<VAppMenu>> m_builtMenus;
};

} // namespace VCtrl
