#pragma once
// A root drawn into a picture as the host view would draw it, for the tests
// that read pixels or compare goldens.

#include "Ctrl.h"
#include "OffscreenGraphicsContext.h"
#include "VImage.h"

namespace TorvaTest {

// The top-left of the root, drawn whole; empty when no picture could be made.
inline VFoundation::VObjectRef<VCtrl::VImage> DrawRoot(VCtrl::Ctrl& root, int width, int height)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    root.Draw(g);
    return offscreen.StopDrawing() ? offscreen.GetImage() : VFoundation::VObjectRef<VCtrl::VImage>();
}

} // namespace TorvaTest
