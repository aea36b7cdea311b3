#pragma once
// Turns what happens to a window's X top-level into its delegate's calls.
// Editor thread.

#include "X11Window.h"

namespace VCtrl {

class VWindow;

class Torva2_VWindowController : public VFoundation::Platform::X11::WindowListener
{
public:
    void setWindow(VWindow* window) { m_window = window; }
    VWindow* getWindow() const { return m_window; }

    void OnWindowEvent(const VFoundation::Platform::X11::WindowEvent& event) override;

private:
    VWindow* m_window = nullptr;
};

} // namespace VCtrl
