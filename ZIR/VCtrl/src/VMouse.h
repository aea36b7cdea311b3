#pragma once
// The pointer: its position, the cursor every toolkit window shows, and
// hiding it without hides piling up. Editor thread only.

#include "TRect.h"

namespace VCtrl {

class VMouseCursor;

class VMouse
{
public:
    // In root-window coordinates; (0, 0) without a display.
    static TPoint<int> GetPosition();
    // Tests: a position GetPosition gives in place of the pointer's (null
    // puts the pointer back).
    static void SetTestPosition(const TPoint<int>* position);
    // Shows the cursor (the arrow for one without a platform cursor) on
    // every toolkit window, and the pointer when it is hidden. Null does
    // nothing.
    static void SetCursor(VMouseCursor* cursor);
    static void ShowCursor();
    // Only after a show: a hide at program start, or a second one, does
    // nothing.
    static void HideCursor();
    // Whether this process last showed the pointer.
    static bool IsCursorShown();

    // The last cursor asked for; null before any.
    static VMouseCursor* GetCursor();
    // How many times a cursor was asked for.
    static int GetCursorRequestCount();

    // Top-level windows of ours that show the cursor besides the root
    // views (which are found through the X backend).
    static void AdoptWindow(unsigned long window);
    static void ForgetWindow(unsigned long window);
};

} // namespace VCtrl
