#pragma once
// The developer runtime window: a top-level window holding the runtime panel,
// its own delegate. The reference ShowNewZIRRuntimeWindow returns is its only
// owner; closing the window only closes it. Editor thread.

#include "CtrlZIRRuntimePanel.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

namespace VCtrl {

class ZIRRuntimeWindow : public VWindow, public VWindowDelegate
{
public:
    V_DECLARE_CLASS(ZIRRuntimeWindow)
    static constexpr const char kTitle[] = "ZIR Runtime";

    explicit ZIRRuntimeWindow(VClass* cls = nullptr);
    ~ZIRRuntimeWindow() override;

    // Made, centred and shown; empty when no window could be made.
    static VObjectRef<ZIRRuntimeWindow> ShowNewZIRRuntimeWindow();

    void WindowCommand(int command, VWindow* window) override;
    void WindowSized(const TSize<int>& size, VWindow* window) override;
    void WindowMoved(const TPoint<int>& origin, VWindow* window) override;
    void WindowMaximised(VWindow* window) override;
    void WindowOpened(VWindow* window) override;
    bool WindowClosed(VWindow* window) override;

    CtrlZIRRuntimePanel* GetRuntimePanel() const { return m_runtimePanel.get(); }

private:
    void FitRoot(const TSize<int>& size);

    VObjectRef<CtrlZIRRuntimePanel> m_runtimePanel;
};

} // namespace VCtrl
