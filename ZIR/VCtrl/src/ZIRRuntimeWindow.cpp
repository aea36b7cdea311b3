/*
 * Opens the runtime window and keeps its root fitted to the window's size. The window is its own
 * delegate, so showing it calls back into WindowOpened, which builds the panel inside the root
 * that creation made.
 */
#include "ZIRRuntimeWindow.h"

#include "CtrlRoot.h"
#include "VWindowAttributes.h"

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(ZIRRuntimeWindow, VWindow)

ZIRRuntimeWindow::ZIRRuntimeWindow(VClass* cls) : VWindow(nullptr, cls ? cls : TheClass())
{
    SetWindowDelegate(this);
}

ZIRRuntimeWindow::~ZIRRuntimeWindow()
{
    // The panel goes before the window and its root.
    if (m_runtimePanel)
        if (Ctrl* parent = m_runtimePanel->GetParent()) parent->RemoveChild(m_runtimePanel.get());
    m_runtimePanel = nullptr;
    SetWindowDelegate(nullptr);
}

VObjectRef<ZIRRuntimeWindow> ZIRRuntimeWindow::ShowNewZIRRuntimeWindow()
{
    // Flags of 0 ask for a root control, which the panel needs as its parent; -1 by -1 means no
    // minimum size.
    const VWindowAttributes attributes(SString(kTitle), VWindowAttributes::kResizableWindow, {0, 0, 850, 800}, 0,
                                       {-1, -1});
    VObjectRef<ZIRRuntimeWindow> window = NewTyped();
    if (!window || !window->InitialiseWindow(attributes, false)) return {};
    // Centring needs the created host window, and doing it before the showing spares a visible
    // jump.
    window->CenterWindow();
    window->ShowVWindow();
    return window;
}

void ZIRRuntimeWindow::WindowOpened(VWindow*)
{
    CtrlRoot* root = GetRootControl();
    if (!root) return;
    // WindowOpened comes with each showing, so the earlier panel is taken out first or panels
    // would pile up in the root.
    if (m_runtimePanel)
        if (Ctrl* parent = m_runtimePanel->GetParent()) parent->RemoveChild(m_runtimePanel.get());
    m_runtimePanel = CtrlZIRRuntimePanel::NewTyped();
    m_runtimePanel->Init(0, root->GetRect(), root, nullptr);
    m_runtimePanel->SetBoundsResizeMode(3);
    root->Invalidate();
}

void ZIRRuntimeWindow::FitRoot(const TSize<int>& size)
{
    CtrlRoot* root = GetRootControl();
    if (!root) return;
    root->SetRect(0, 0, size.width, size.height);
    root->Invalidate();
}

void ZIRRuntimeWindow::WindowSized(const TSize<int>& size, VWindow*) { FitRoot(size); }

// No size comes with this call, so it uses the stored one, which is only as fresh as the last
// UpdateSizeAndPosition.
void ZIRRuntimeWindow::WindowMaximised(VWindow*) { FitRoot(GetContentSize()); }

void ZIRRuntimeWindow::WindowMoved(const TPoint<int>&, VWindow*) {}

void ZIRRuntimeWindow::WindowCommand(int, VWindow*) {}

bool ZIRRuntimeWindow::WindowClosed(VWindow*) { return true; }

} // namespace VCtrl
