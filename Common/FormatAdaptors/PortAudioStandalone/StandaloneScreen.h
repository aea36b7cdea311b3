#pragma once
// The main screen's visible frame in root coordinates, y downwards: the
// desktop's work area (_NET_WORKAREA of the current desktop) when the window
// manager publishes one, else the primary monitor; all 0 without a display.
// Editor thread.

#include "TRect.h"

namespace StandaloneScreen {

VCtrl::TRect<int> VisibleFrame();

// Moves every child of the window but one down to y (the content below a
// drawn bar).
void MoveChildrenBelow(unsigned long window, unsigned long except, int y);

} // namespace StandaloneScreen
