#pragma once
// A top-level window of ours: an X top-level whose content is a root
// control the window makes and sizes, or (flag 2) a plain content window
// the caller fills. Positions are root-window coordinates, y downwards.
// Editor thread only.

#include "CtrlRoot.h"
#include "VObject.h"
#include "VWindowAttributes.h"

#include <memory>

namespace VFoundation::Platform::X11 {
class TopLevelWindow;
}

namespace VCtrl {

class Torva2_VWindowController;
class VAppMenuBar;
class VWindowDelegate;

// Hears the window's key downs before its controls do, keyboard support
// or not.
class IWindowKeyHook
{
public:
    virtual ~IWindowKeyHook() = default;
    // True takes the key.
    virtual bool HandleKey(int) { return false; }
};

class VWindow : public VFoundation::VObject, public CtrlRoot::IScalingFactorDelegate
{
public:
    V_DECLARE_CLASS(VWindow)

    explicit VWindow(IWindowKeyHook* keyHook = nullptr, VFoundation::VClass* cls = nullptr);
    ~VWindow() override;
    VWindow(const VWindow&) = delete;
    VWindow& operator=(const VWindow&) = delete;

    // Subclasses build their controls here; false fails the creation.
    virtual bool CreateControls() { return true; }
    void ScalingFactorChanged() override {}

    // True at once for a created window.
    bool InitialiseWindow(const VWindowAttributes& attributes, bool show);
    bool CreateVWindow(const VWindowAttributes& attributes);
    void DestroyVWindow();

    bool ShowVWindow();
    // The parent is another window's GetWindowHandle (null: none).
    bool ShowModal(void* parentHostWindow);
    bool HideModal(void* parentHostWindow);
    bool ShowModalVWindow(VWindow* parent);
    bool HideModalVWindow(VWindow* parent);
    // Unmaps a made window and tells the delegate WindowHidden; false (and
    // no delegate call) for a window never made.
    bool HideVWindow();
    // Raises a made window and gives it the focus (_NET_ACTIVE_WINDOW).
    void MoveToFont();
    bool IsWindowVisible() const { return m_visible; }

    void SetWindowTitle(const VFoundation::SString& title);
    VFoundation::SString GetWindowTitle() const;

    // From the server; (0, 0) before creation.
    TPoint<int> GetOrigin() const;
    // As UpdateSizeAndPosition last read it.
    TPoint<int> GetStoredOrigin() const { return {m_originX, m_originY}; }
    void SetOrigin(int left, int top);
    void CenterWindow();
    // Keeps the top edge; the stored size follows on UpdateSizeAndPosition.
    void SetSize(int width, int height);
    void SetMinSize(int width, int height);
    // Reads the real geometry into the stored origin and size.
    void UpdateSizeAndPosition();

    void SetWindowDelegate(VWindowDelegate* delegate) { m_delegate = delegate; }
    VWindowDelegate* GetWindowDelegate() const { return m_delegate; }
    // The host window (a TopLevelWindow), null before creation.
    void* GetWindowHandle() const;
    // The X window id of the host window, 0 before creation.
    unsigned long GetWindowId() const;

    const VWindowAttributes& GetAttributes() const { return m_attributes; }
    const TSize<int>& GetContentSize() const { return m_contentSize; }
    CtrlRoot* GetRootControl() const { return m_rootCtrl.get(); }
    bool IsCreated() const { return m_created; }
    // The content window: the root's parent, or the caller's to fill.
    void* GetContentView() const { return m_contentView; }

    // Shows the main menu as a drawn bar over the content (standalone only:
    // nothing while s_isRunningAsPlugin is set). The content moves down by
    // the bar's height.
    bool ShowMainMenuBar();
    VAppMenuBar* GetMenuBar() const { return m_menuBar.get(); }

    // The window controller's answer to the close button: hides the window.
    void HostClosed();

private:
    int ContentTop() const;

    VWindowAttributes m_attributes;
    VWindowDelegate* m_delegate = nullptr;
    IWindowKeyHook* m_keyHook = nullptr;
    int m_originX = 0;
    int m_originY = 0;
    TSize<int> m_contentSize;
    bool m_created = false;
    bool m_visible = false;
    VFoundation::VObjectRef<CtrlRoot> m_rootCtrl;
    std::unique_ptr<VFoundation::Platform::X11::TopLevelWindow> m_hostWindow;
    void* m_contentView = nullptr;
    Torva2_VWindowController* m_windowController = nullptr;
    std::unique_ptr<VAppMenuBar> m_menuBar;
};

} // namespace VCtrl
