#pragma once
// The pointer. The cursor asked for is kept until the window layer shows it
// on the screen.

namespace VCtrl {

class VMouseCursor;

class VMouse
{
public:
    static void SetCursor(VMouseCursor* cursor);
    // The last cursor asked for; null before any.
    static VMouseCursor* GetCursor();
    // How many times a cursor was asked for.
    static int GetCursorRequestCount();
};

} // namespace VCtrl
