/*
 * Holds the menus and handler of one menu bar and releases them together. A builder hands them
 * over through the setters and Adopt, and Uninitialize, also run by the destructor, frees them.
 */
#include "ApplicationMenuConstructor.h"

#include "Torva2_MenuHandler.h"
#include "VAppMenu.h"

namespace VCtrl {

ApplicationMenuConstructor::ApplicationMenuConstructor() = default;

ApplicationMenuConstructor::~ApplicationMenuConstructor()
{
    Uninitialize();
}

void ApplicationMenuConstructor::Initialize()
{
    m_applicationMenu.reset();
    m_window = nullptr;
    m_menuHandler.reset();
}

void ApplicationMenuConstructor::Uninitialize()
{
    m_applicationMenu.reset();
    m_builtMenus.clear();
    m_menuHandler.reset();
}

void ApplicationMenuConstructor::SetApplicationMenu(std::unique_ptr<VAppMenu> menu)
{
    m_applicationMenu = std::move(menu);
}

void ApplicationMenuConstructor::SetMenuHandler(std::unique_ptr<Torva2_MenuHandler> handler)
{
    m_menuHandler = std::move(handler);
}

VAppMenu* ApplicationMenuConstructor::Adopt(std::unique_ptr<VAppMenu> menu)
{
    m_builtMenus.push_back(std::move(menu));
    // The pointer stays good when the vector grows, because only the owning pointers move, not the
    // menus.
    return m_builtMenus.back().get();
}

} // namespace VCtrl
