/*
 * Asks the X11 layer on each call and stores nothing, so a count and a later size can disagree if
 * the monitors change between.
 */
#include "VScreen.h"

#include "X11Window.h"

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

TSize<int> VScreen::GetScreenSize(int index)
{
    const std::vector<X11::PixelRect> monitors = X11::Monitors();
    if (index < 0) return monitors.empty() ? TSize<int>(0, 0) : TSize<int>(monitors[0].width, monitors[0].height);
    // Negative indexes have returned above, so this cast cannot turn -1 into a huge index.
    if (static_cast<size_t>(index) < monitors.size())
        return {monitors[size_t(index)].width, monitors[size_t(index)].height};
    return {-1, -1};
}

int VScreen::GetScreenCount()
{
    return static_cast<int>(X11::Monitors().size());
}

double VScreen::GetScreenScale()
{
    return X11::ScreenScale();
}

} // namespace VCtrl
