/*
 * Takes a quit request, such as one a signal leaves for the event loop's pass check, through one
 * path: the handler may refuse, else it is told and the loop ended. The newest object serves the
 * signals.
 */
#include "Torva2_MenuCallbackHandler.h"

#include "ICocoaMenuCallbackHandler.h"
#include "PlatformHooks.h"
#include "X11EventLoop.h"
#include "X11QuitSignals.h"

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

namespace {
Torva2_MenuCallbackHandler* g_current = nullptr; // editor thread
} // namespace

Torva2_MenuCallbackHandler::Torva2_MenuCallbackHandler()
{
    g_current = this;
    if (X11::InstallQuitSignals())
        X11::SetPassCheck(X11::QuitSignalDescriptor(), [] {
            if (X11::TakeQuitRequest() && g_current) g_current->RequestTerminate();
        });
}

Torva2_MenuCallbackHandler::~Torva2_MenuCallbackHandler()
{
    // An older object must not tear down the hookup of a newer one.
    if (g_current != this) return;
    g_current = nullptr;
    X11::SetPassCheck(-1, {});
    X11::RemoveQuitSignals();
}

Torva2_MenuCallbackHandler* Torva2_MenuCallbackHandler::Current()
{
    return g_current;
}

bool Torva2_MenuCallbackHandler::RequestTerminate()
{
    // Set before WillStopNow, so a call made from inside it returns here.
    if (m_stopping) return true;
    // Without a handler the request is refused.
    if (!m_handler || !m_handler->ShouldQuit()) return false;
    m_stopping = true;
    m_handler->WillStopNow();
    if (const auto hooks = VFoundation::Platform::GetEventLoopHooks(); hooks.end) hooks.end();
    return true;
}

void Torva2_MenuCallbackHandler::ShowAbout()
{
    if (m_handler) m_handler->ShowAbout();
}

} // namespace VCtrl
