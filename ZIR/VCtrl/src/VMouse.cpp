/*
 * Turns a cursor request into X calls: SetCursor notes the cursor, finds its platform id, defines
 * it on the root views' windows and the adopted ones, then shows the pointer. ShowCursor and
 * HideCursor share one flag, so show, hide, hide sends a single hide. The state is process-wide
 * and unlocked, which is why calls must stay on one thread.
 */
#include "VMouse.h"

#include "CocoaConvertX11.h"
#include "VMouseCursor.h"
#include "X11Cursor.h"
#include "X11Window.h"

#include <algorithm>
#include <vector>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

namespace {
VMouseCursor* g_cursor = nullptr; // editor thread; the shared cursors outlive their use here
int g_requests = 0;
// Set when we showed the pointer, cleared when we hid it: the server counts
// hides, so ours must never pile up.
bool g_cursorShown = false;
std::vector<unsigned long> g_windows;
} // namespace

namespace {
bool g_fakePosition = false;
TPoint<int> g_testPosition;
} // namespace

void VMouse::SetTestPosition(const TPoint<int>* position)
{
    g_fakePosition = position != nullptr;
    // The point is copied, so the caller's own may go away after the call.
    if (position) g_testPosition = *position;
}

TPoint<int> VMouse::GetPosition()
{
    if (g_fakePosition) return g_testPosition;
    int x = 0, y = 0;
    if (!X11::QueryPointer(x, y)) return {0, 0};
    return {x, y};
}

void VMouse::SetCursor(VMouseCursor* cursor)
{
    if (!cursor) return;
    g_cursor = cursor;
    ++g_requests;
    X11::CursorId id = cursor->GetPlatformCursor();
    // A cursor without a platform id borrows the arrow's; the arrow itself is excluded, as asking
    // it again would give the same 0.
    if (!id)
        if (VMouseCursor* arrow = VMouseCursor::SystemCursor(VMouseCursor::kArrowCursor); arrow && arrow != cursor)
            id = arrow->GetPlatformCursor();
    std::vector<unsigned long> windows = CocoaConvertX11::Shared().ViewWindowIds();
    windows.insert(windows.end(), g_windows.begin(), g_windows.end());
    for (unsigned long window : windows) X11::DefineCursor(window, id);
    ShowCursor();
}

void VMouse::ShowCursor()
{
    if (g_cursorShown) return;
    X11::ShowPointer();
    g_cursorShown = true;
}

void VMouse::HideCursor()
{
    if (!g_cursorShown) return;
    X11::HidePointer();
    g_cursorShown = false;
}

bool VMouse::IsCursorShown() { return g_cursorShown; }

VMouseCursor* VMouse::GetCursor() { return g_cursor; }

int VMouse::GetCursorRequestCount() { return g_requests; }

void VMouse::AdoptWindow(unsigned long window)
{
    // Only records the id, so an adopted window takes the cursor at the next SetCursor; zero and
    // duplicates are dropped.
    if (window && std::find(g_windows.begin(), g_windows.end(), window) == g_windows.end()) g_windows.push_back(window);
}

void VMouse::ForgetWindow(unsigned long window)
{
    std::erase(g_windows, window);
}

} // namespace VCtrl
