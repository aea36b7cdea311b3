#pragma once
// The screens: the monitors as the server has them, the primary first.

#include "TRect.h"

namespace VCtrl {

class VScreen
{
public:
    // Negative: the main screen ((0, 0) without one); past the last
    // screen: (-1, -1).
    static TSize<int> GetScreenSize(int index);
    static int GetScreenCount();
    // The desktop's scale (Xft.dpi / 96, or GDK_SCALE); 1 without a display.
    static double GetScreenScale();
};

} // namespace VCtrl
