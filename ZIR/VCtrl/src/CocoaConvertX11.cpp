/*
 * Implements the host-view backend on X11 with a list of live root views, guarded by a mutex.
 * Handles coming in are looked up in that list by address before use, so an unknown one is
 * ignored. Install connects the backend and its hooks, and the event loop then calls Idle, which
 * handles events, pumps the timer and paints.
 */
#include "CocoaConvertX11.h"

#include "CStaticTimer.h"
#include "CtrlRoot.h"
#include "DrawnDialogs.h"
#include "FieldClipboardX11.h"
#include "Torva2_RootView.h"
#include "PlatformHooks.h"
#include "X11Display.h"
#include "X11EventLoop.h"
#include "X11Window.h"

#include <algorithm>
#include <cstdint>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

namespace {
int KeyModifiers() { return X11::CurrentPointerModifiers(); }
} // namespace

CocoaConvertX11& CocoaConvertX11::Shared()
{
    static CocoaConvertX11 backend;
    return backend;
}

CocoaConvertX11* CocoaConvertX11::Install()
{
    // Without a display nothing is installed and the caller gets null.
    if (!X11::SharedDisplay()) return nullptr;
    CocoaConvertX11& backend = Shared();
    // A backend that is already set stays in place, though the X11 one is still returned; an event
    // loop already hooked is kept in the same way below.
    if (!CocoaConvert::GetBackend()) CocoaConvert::SetBackend(&backend);
    CtrlRoot::SetKeyModifierHook(&KeyModifiers);
    FieldClipboardX11::Install();
    DrawnDialogs::Install();
    if (!VFoundation::Platform::GetEventLoopHooks().run) InstallEventLoop();
    return &backend;
}

void CocoaConvertX11::InstallEventLoop()
{
    X11::InstallEventLoop([] {
        Shared().Idle();
        // Tells the loop how long until the next timer pass: about 0.023 s when the last pass
        // began 10 ms ago, 0 when one is due.
        return CStaticTimer::SecondsUntilDue();
    });
}

void* CocoaConvertX11::CreateNSView(CtrlRoot* root, const TRect<int>& frame)
{
    if (!root) return nullptr;
    auto* view = new Torva2_RootView(root, frame);
    std::lock_guard<std::mutex> lock(m_viewsMutex);
    m_views.push_back(view);
    return view;
}

void CocoaConvertX11::DestroyNSView(void* view)
{
    // The view leaves the list under the lock but is torn down after it is released: the mutex is
    // not recursive, so teardown that came back into this class would deadlock. A second call for
    // the same view finds no entry and returns.
    Torva2_RootView* ours = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_viewsMutex);
        auto it = std::find(m_views.begin(), m_views.end(), static_cast<Torva2_RootView*>(view));
        if (it == m_views.end()) return;
        ours = *it;
        m_views.erase(it);
    }
    ours->clearRootControl();
    delete ours;
}

void CocoaConvertX11::AddSubview(void* parentView, void* view)
{
    // The parent is not a pointer to an object but an X window id carried in one.
    if (Torva2_RootView* ours = Find(view))
        ours->AttachToParent(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parentView)));
}

// Any non-null handle missing from the list, such as a host's own window, counts as flipped; our
// own views do not.
bool CocoaConvertX11::IsViewFlipped(void* view) const { return view && !Find(view); }

void CocoaConvertX11::SetFrame(void* view, const TRect<int>& frame)
{
    if (Torva2_RootView* ours = Find(view)) ours->setFrame(frame);
}

unsigned CocoaConvertX11::GetAutoresizingMask(void*) const { return 0; }

void CocoaConvertX11::SetAutoresizingMask(void*, unsigned) {}

void CocoaConvertX11::SetNeedsDisplay(void* view)
{
    if (Torva2_RootView* ours = Find(view)) ours->SetNeedsDisplay();
}

void CocoaConvertX11::SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect)
{
    // The views list lock is held so a view cannot go while a pass elsewhere
    // appends to it.
    std::lock_guard<std::mutex> lock(m_viewsMutex);
    auto it = std::find(m_views.begin(), m_views.end(), static_cast<Torva2_RootView*>(view));
    if (it != m_views.end()) (*it)->SetNeedsDisplayInRect(hostRect);
}

bool CocoaConvertX11::DoDragOut(const std::vector<std::string>& paths, void* view, const TPoint<int>&)
{
    Torva2_RootView* ours = Find(view);
    return ours && ours->DoDragOut(paths);
}

void CocoaConvertX11::Idle()
{
    X11::DrainEvents();
    CStaticTimer::PumpIfDue();
    // Painting comes last, so damage left by the events or the timer pass is drawn in this same
    // call.
    PaintAll();
}

int CocoaConvertX11::PaintAll()
{
    // Painting works on a copy with the lock released, since a view that invalidates itself while
    // drawing would take the same mutex again.
    std::vector<Torva2_RootView*> views;
    {
        std::lock_guard<std::mutex> lock(m_viewsMutex);
        views = m_views;
    }
    int painted = 0;
    for (Torva2_RootView* view : views)
        if (view->PaintDamage()) ++painted;
    return painted;
}

size_t CocoaConvertX11::ViewCount() const
{
    std::lock_guard<std::mutex> lock(m_viewsMutex);
    return m_views.size();
}

std::vector<unsigned long> CocoaConvertX11::ViewWindowIds() const
{
    std::lock_guard<std::mutex> lock(m_viewsMutex);
    std::vector<unsigned long> ids;
    // Views without a window are skipped, so there may be fewer ids than ViewCount reports.
    for (Torva2_RootView* view : m_views)
        if (view->GetWindow()) ids.push_back(view->GetWindow()->WindowId());
    return ids;
}

Torva2_RootView* CocoaConvertX11::Find(void* view) const
{
    std::lock_guard<std::mutex> lock(m_viewsMutex);
    auto it = std::find(m_views.begin(), m_views.end(), static_cast<Torva2_RootView*>(view));
    return it == m_views.end() ? nullptr : *it;
}

Torva2_RootView* CocoaConvertX11::FocusedView() const
{
    const unsigned long focused = X11::FocusedTopLevel();
    if (!focused) return nullptr;
    std::lock_guard<std::mutex> lock(m_viewsMutex);
    // Top-level windows are compared because a view may sit deep inside a host's window. When
    // several views share the focused one, the earliest created is returned.
    for (Torva2_RootView* view : m_views)
        if (view->GetWindow() && X11::TopLevelOf(view->GetWindow()->WindowId()) == focused) return view;
    return nullptr;
}

} // namespace VCtrl
