/*
 * Translates X window events into calls on the window's delegate, updating the window's own size
 * and position before reporting a change. A window without a delegate still keeps its geometry
 * current and can be closed.
 */
#include "Torva2_VWindowController.h"

#include "VWindow.h"
#include "VWindowDelegate.h"

namespace VCtrl {

using VFoundation::Platform::X11::WindowEvent;

void Torva2_VWindowController::OnWindowEvent(const WindowEvent& event)
{
    if (!m_window) return;
    VWindowDelegate* delegate = m_window->GetWindowDelegate();
    switch (event.kind)
    {
    case WindowEvent::Kind::kConfigured:
    {
        // Read before UpdateSizeAndPosition overwrites them; only a difference is reported, so a
        // configure event that changes nothing stays silent.
        const TSize<int> oldSize = m_window->GetContentSize();
        const TPoint<int> oldOrigin = m_window->GetStoredOrigin();
        m_window->UpdateSizeAndPosition();
        if (!delegate) return;
        if (!(m_window->GetContentSize() == oldSize)) delegate->WindowSized(m_window->GetContentSize(), m_window);
        if (!(m_window->GetStoredOrigin() == oldOrigin)) delegate->WindowMoved(m_window->GetOrigin(), m_window);
        return;
    }
    case WindowEvent::Kind::kDeleteRequest:
        // A delegate that answers false keeps the window open; with no delegate the request is
        // granted.
        if (!delegate || delegate->WindowClosed(m_window)) m_window->HostClosed();
        return;
    case WindowEvent::Kind::kFocusIn:
        if (delegate) delegate->GainedFocus(m_window);
        return;
    case WindowEvent::Kind::kFocusOut:
        if (delegate) delegate->LostFocus(m_window);
        return;
    case WindowEvent::Kind::kIconified:
        if (delegate) delegate->WindowMinimised(m_window);
        return;
    case WindowEvent::Kind::kDeiconified:
        if (delegate) delegate->WindowMaximised(m_window);
        return;
    }
}

} // namespace VCtrl
