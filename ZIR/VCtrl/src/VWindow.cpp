/*
 * Drives one X top-level window from creation to destruction and keeps a stored origin, content
 * size and visible flag beside it. InitialiseWindow runs CreateVWindow, which makes the host
 * window, then the root control, then the subclass's controls; many of the other calls return
 * early until a host window exists. Sizes are the content's: ContentTop adds the menu bar's height
 * on the way to the host window, and UpdateSizeAndPosition takes it off on the way back. Moving or
 * resizing leaves the stored values alone until that method reads the server.
 */
#include "VWindow.h"

#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "Torva2_RootView.h"
#include "Torva2_VWindowController.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VMouse.h"
#include "VWindowDelegate.h"
#include "PlatformHooks.h"
#include "X11Window.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

V_IMPLEMENT_CLASS(VWindow, VFoundation::VObject)

namespace {

X11::PixelRect ToPixels(const TRect<int>& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// Carries an X window id inside a pointer type. It is a number and not an address, so it must not
// be dereferenced.
void* AsView(unsigned long window)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

// The made windows, in the order they were made: bringing the application
// to the front raises its shown windows in that order.
std::vector<VWindow*>& MadeWindows()
{
    static std::vector<VWindow*> windows;
    return windows;
}

void NoteMade(VWindow* window)
{
    std::vector<VWindow*>& windows = MadeWindows();
    // CreateVWindow can be called again directly; the window then keeps its first place in the
    // order and is not raised twice.
    if (std::find(windows.begin(), windows.end(), window) != windows.end()) return;
    windows.push_back(window);
    // The static's initialiser runs once, so the hook is set with the first window noted and not
    // again.
    static const bool s_hooked = [] {
        VFoundation::Platform::SetForegroundHook([] {
            // Loops over a copy, so a change to the list during the raising cannot invalidate the
            // iterators.
            const std::vector<VWindow*> shown = MadeWindows();
            for (VWindow* made : shown)
                if (made->IsWindowVisible()) made->MoveToFont();
        });
        return true;
    }();
    (void)s_hooked;
}

} // namespace

VWindow::VWindow(IWindowKeyHook* keyHook, VFoundation::VClass* cls)
    : VObject(cls ? cls : VWindow::TheClass()), m_keyHook(keyHook)
{
}

VWindow::~VWindow()
{
    // Leaves the list before the teardown starts, so the foreground hook no longer finds this
    // window.
    std::erase(MadeWindows(), this);
    DestroyVWindow();
    m_created = false;
    m_visible = false;
    m_originX = m_originY = 0;
    m_contentSize = {};
    m_menuBar.reset();
    if (m_rootCtrl)
    {
        m_rootCtrl->Uninitialize();
        // The modal and focus references are cleared before the children go, so the root does not
        // keep one to a removed control.
        m_rootCtrl->SetModalCtrl(nullptr);
        m_rootCtrl->SetFocusCtrl(nullptr);
        m_rootCtrl->RemoveAllChildren();
        m_rootCtrl = nullptr;
    }
    // After the root's own view has gone: the X window itself.
    if (m_hostWindow) VMouse::ForgetWindow(m_hostWindow->WindowId());
    m_hostWindow.reset();
    m_contentView = nullptr;
    m_delegate = nullptr;
}

bool VWindow::InitialiseWindow(const VWindowAttributes& attributes, bool show)
{
    // A repeated call ignores both arguments: new attributes are not applied, and a hidden window
    // stays hidden.
    if (m_created) return true;
    if (!CreateVWindow(attributes)) return false;
    return show ? ShowVWindow() : true;
}

bool VWindow::CreateVWindow(const VWindowAttributes& attributes)
{
    m_attributes = attributes;
    // A controller left from an attempt whose host window could not be made is used again.
    if (!m_windowController)
    {
        m_windowController = CocoaConvert::CreateCocoaWindowHandler();
    }
    X11::WindowStyle style;
    style.resizable = m_attributes.IsResizable();
    style.borderless = m_attributes.IsBorderless();
    style.minWidth = m_attributes.m_minimumSize.width;
    style.minHeight = m_attributes.m_minimumSize.height;
    m_hostWindow = X11::TopLevelWindow::Create(ToPixels(m_attributes.m_rect), style, m_attributes.m_title.StdString(),
                                               m_windowController);
    if (!m_hostWindow) return false;
    // Registration waits for the host window, so a failed Create leaves no handler entry and no
    // adopted window id.
    CocoaConvert::RegisterVWindowHandler(m_windowController, this);
    VMouse::AdoptWindow(m_hostWindow->WindowId());

    // Set before CreateControls runs, so a subclass can already call the methods that test
    // m_created, such as SetWindowTitle.
    m_created = true;
    NoteMade(this);
    m_contentSize = {m_attributes.m_rect.width, m_attributes.m_rect.height};
    m_originX = m_attributes.m_rect.x;
    m_originY = m_attributes.m_rect.y;
    m_contentView = AsView(m_hostWindow->WindowId());

    // A plain window stops here: it gets no root, its key hook is not installed and CreateControls
    // is not called.
    if (m_attributes.m_flags & VWindowAttributes::kFlagPlainContentView) return true;
    const TRect<int> rootRect(0, 0, m_contentSize.width, m_contentSize.height);
    if (!m_rootCtrl)
    {
        m_rootCtrl = VFoundation::MakeRef<CtrlRoot>(this, rootRect, nullptr);
        m_rootCtrl->SetRect(rootRect);
        m_rootCtrl->Initialize(m_contentView, 0, ContentTop(), m_contentSize.width, m_contentSize.height);
    }
    if (m_keyHook)
    {
        // The lambda holds the hook's pointer and not the window. Nothing here owns the hook, so
        // it must live as long as the root may call it.
        IWindowKeyHook* hook = m_keyHook;
        m_rootCtrl->SetWindowKeyHook([hook](int key) { return hook->HandleKey(key); });
    }
    if (!CreateControls()) return false;
    m_rootCtrl->Invalidate();
    return true;
}

// Ends the controller only. The host window, the root and m_created stay until the destructor; the
// null test makes a second call do nothing.
void VWindow::DestroyVWindow()
{
    if (!m_windowController) return;
    CocoaConvert::DestroyCocoaWindowHandler(m_windowController);
    m_windowController = nullptr;
}

bool VWindow::ShowVWindow()
{
    if (!m_created || !m_hostWindow) return false;
    m_hostWindow->Show();
    // Sent on each call, even for a window already shown, and before m_visible is set: on a first
    // showing IsWindowVisible is still false inside the handler.
    if (m_delegate) m_delegate->WindowOpened(this);
    m_visible = true;
    return true;
}

bool VWindow::HideVWindow()
{
    if (!m_created || !m_hostWindow) return false;
    // Cleared first, so the delegate finds IsWindowVisible false when WindowHidden arrives.
    m_visible = false;
    m_hostWindow->Hide();
    if (m_delegate) m_delegate->WindowHidden(this);
    return true;
}

void VWindow::MoveToFont()
{
    if (!m_created || !m_hostWindow) return;
    m_hostWindow->Activate();
}

bool VWindow::ShowModal(void* parentHostWindow)
{
    if (!m_created || !m_hostWindow) return false;
    // The reverse of ShowVWindow's order: the delegate can build its content, and the flag is set,
    // before the modal host call starts.
    if (m_delegate) m_delegate->WindowOpened(this);
    m_visible = true;
    // The void pointer must come from GetWindowHandle, which gives a TopLevelWindow; a VWindow
    // passed here would be misread.
    const auto* parent = static_cast<X11::TopLevelWindow*>(parentHostWindow);
    m_hostWindow->ShowModalOver(parent ? parent->WindowId() : 0);
    return true;
}

bool VWindow::HideModal(void*)
{
    return HideVWindow();
}

bool VWindow::ShowModalVWindow(VWindow* parent)
{
    return ShowModal(parent ? parent->GetWindowHandle() : nullptr);
}

bool VWindow::HideModalVWindow(VWindow* parent)
{
    return HideModal(parent ? parent->GetWindowHandle() : nullptr);
}

// Unlike HideVWindow, this sends no WindowHidden. The window stays created, so ShowVWindow can
// bring it back.
void VWindow::HostClosed()
{
    if (!m_hostWindow) return;
    m_hostWindow->Hide();
    m_visible = false;
}

void VWindow::SetWindowTitle(const VFoundation::SString& title)
{
    // Before creation the title is dropped, not kept for later; it must come in with the
    // attributes.
    if (!m_created || !m_hostWindow) return;
    m_attributes.m_title = title;
    m_hostWindow->SetTitle(title.StdString());
}

VFoundation::SString VWindow::GetWindowTitle() const
{
    if (!m_created || !m_hostWindow) return VFoundation::SString();
    return VFoundation::SString(m_hostWindow->Title());
}

TPoint<int> VWindow::GetOrigin() const
{
    if (!m_created || !m_hostWindow) return {0, 0};
    const X11::PixelRect now = m_hostWindow->Geometry();
    return {now.x, now.y};
}

void VWindow::SetOrigin(int left, int top)
{
    if (!m_created || !m_hostWindow) return;
    m_hostWindow->Move(left, top);
}

void VWindow::CenterWindow()
{
    if (!m_created || !m_hostWindow) return;
    const std::vector<X11::PixelRect> monitors = X11::Monitors();
    if (monitors.empty()) return SetOrigin(m_originX, m_originY);
    // The monitor holding the window's centre, else the primary one.
    const X11::PixelRect now = m_hostWindow->Geometry();
    // The ranges are half open, so a centre on a shared edge belongs to one monitor. A window at x
    // 1800, 400 wide, has its centre at 2000 and falls on a monitor that starts at 1920.
    const int cx = now.x + now.width / 2, cy = now.y + now.height / 2;
    X11::PixelRect screen = monitors.front();
    for (const X11::PixelRect& monitor : monitors)
        if (cx >= monitor.x && cx < monitor.x + monitor.width && cy >= monitor.y && cy < monitor.y + monitor.height)
        {
            screen = monitor;
            break;
        }
    // Uses the stored content size, so after SetSize it needs UpdateSizeAndPosition first. Content
    // of 850 x 800 on a 1920 x 1080 screen at (0, 0) goes to (535, 140), or (535, 130) under a bar
    // 20 high.
    const int left = screen.x + static_cast<int>((screen.width - m_contentSize.width) * 0.5);
    // The whole frame is centred: the menu bar over the content too.
    const int top = screen.y + static_cast<int>((screen.height - m_contentSize.height - ContentTop()) * 0.5);
    SetOrigin(left, top);
}

void VWindow::SetSize(int width, int height)
{
    if (!m_created || !m_hostWindow) return;
    // X keeps the window's top-left where it is, so the top edge holds.
    m_hostWindow->Resize(width, height + ContentTop());
    if (m_menuBar) m_menuBar->SetWidth(width);
    if (m_rootCtrl)
    {
        // The root's rectangle is in content coordinates, so it takes the plain height; only the
        // host window is made taller by the bar.
        const TRect<int> rect = m_rootCtrl->GetRect();
        m_rootCtrl->SetRect(rect.x, rect.y, width, height);
        m_rootCtrl->Invalidate();
    }
}

void VWindow::SetMinSize(int width, int height)
{
    // Stored without the bar, so ShowMainMenuBar can pass the same numbers in again without
    // counting the bar twice.
    m_attributes.m_minimumSize = {width, height};
    // Like the size, the minimum is the content's: the bar comes on top.
    const bool none = width == -1 || height == -1;
    // The -1 for none must go through unchanged: with a bar 24 high, adding it would make a real
    // minimum of 23.
    if (m_hostWindow) m_hostWindow->SetMinSize(width, none ? height : height + ContentTop());
}

void VWindow::UpdateSizeAndPosition()
{
    if (!m_created || !m_hostWindow) return;
    const X11::PixelRect now = m_hostWindow->Geometry();
    m_originX = now.x;
    m_originY = now.y;
    // A host window of 850 x 824 with a bar 24 high stores 850 x 800.
    m_contentSize = {now.width, now.height - ContentTop()};
    if (m_menuBar) m_menuBar->SetWidth(now.width);
    // Only a repaint: the root keeps its old rectangle until someone sets it, as
    // ZIRRuntimeWindow::FitRoot does.
    if (m_rootCtrl) m_rootCtrl->Invalidate();
}

void* VWindow::GetWindowHandle() const
{
    return m_hostWindow.get();
}

unsigned long VWindow::GetWindowId() const
{
    return m_hostWindow ? m_hostWindow->WindowId() : 0;
}

int VWindow::ContentTop() const
{
    return m_menuBar ? m_menuBar->Height() : 0;
}

bool VWindow::ShowMainMenuBar()
{
    if (!m_created || !m_hostWindow || VAppMenu::s_isRunningAsPlugin) return false;
    // Without this, a second call would make a new bar and send the sizes again.
    if (m_menuBar) return true;
    m_menuBar = VAppMenuBar::Create(this);
    if (!m_menuBar) return false;
    const int barHeight = m_menuBar->Height();
    // The host window grows by the bar, so the content keeps its size and m_contentSize stays
    // right.
    m_hostWindow->Resize(m_contentSize.width, m_contentSize.height + barHeight);
    // m_menuBar is set by now, so SetMinSize adds the bar's height to the stored minimum.
    if (m_attributes.IsResizable()) SetMinSize(m_attributes.m_minimumSize.width, m_attributes.m_minimumSize.height);
    if (m_rootCtrl)
    {
        // The root's view moves below the bar; the root keeps its own rect.
        if (Torva2_RootView* view = CocoaConvertX11::Shared().Find(m_rootCtrl->GetHostView()))
            if (view->GetWindow()) X11::MoveChildWindow(view->GetWindow()->WindowId(), 0, barHeight);
    }
    return true;
}

} // namespace VCtrl
