#pragma once
// A control alone, drawn as the root would draw it at a scale, over a named
// ground colour of the style sheet (panels are mostly transparent). The
// context is given the size in points and makes scale times as many pixels.

#include "Ctrl.h"
#include "OffscreenGraphicsContext.h"
#include "SString.h"
#include "Styles.h"
#include "VImage.h"

namespace TorvaTest {

inline VFoundation::VObjectRef<VCtrl::VImage> DrawOnGround(VCtrl::Ctrl& control, float scale, const char* ground)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    const int w = control.Width();
    const int h = control.Height();
    if (!offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, w, h});
    g.SetLocalUpdateRect({0, 0, w, h});
    g.DrawRectSolid(VCtrl::TRect<int>(0, 0, w, h), Styles::GetNamedColour(VFoundation::SString(ground)));
    control.Draw(g);
    return offscreen.StopDrawing() ? offscreen.GetImage() : VFoundation::VObjectRef<VCtrl::VImage>();
}

} // namespace TorvaTest
