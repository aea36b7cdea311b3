#pragma once
// The main screen's visible frame in root coordinates, y downwards: the
// desktop's work area (_NET_WORKAREA of the current desktop) when the window
// manager publishes one, else the primary monitor; all 0 without a display.

#include "TRect.h"

namespace StandaloneScreen {

VCtrl::TRect<int> VisibleFrame();

} // namespace StandaloneScreen
