#pragma once
// Hears what happens to a top-level window; every default does nothing,
// except that a window may close.

#include "TRect.h"

namespace VCtrl {

class VWindow;

class VWindowDelegate
{
public:
    virtual ~VWindowDelegate() = default;
    virtual void GainedFocus(VWindow*) {}
    virtual void LostFocus(VWindow*) {}
    virtual void WindowSized(const TSize<int>&, VWindow*) {}
    virtual void WindowMoved(const TPoint<int>&, VWindow*) {}
    // True: the window may close.
    virtual bool WindowClosed(VWindow*) { return true; }
    virtual void WindowOpened(VWindow*) {}
    virtual void WindowHidden(VWindow*) {}
    virtual void WindowMinimised(VWindow*) {}
    virtual void WindowMaximised(VWindow*) {}
    virtual void WindowDraw(VWindow*) {}
    // The tag of a chosen menu item.
    virtual void WindowCommand(int, VWindow*) {}
};

} // namespace VCtrl
