#pragma once
// How a stepper's number reads on its field in each state a musician sees it
// in: at rest, under the pointer, with a step button held and disabled. The
// root is drawn whole, as the host view draws it, for each.

#include "ColourContrast.h"
#include "CtrlRoot.h"
#include "CtrlValueStepper.h"
#include "RootDriver.h"
#include "OffscreenGraphicsContext.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace VCtrl::TestSupport {

// The root drawn whole into a picture at scale 1; empty when none could be made.
inline VFoundation::VObjectRef<VImage> DrawWholeRoot(Ctrl& root)
{
    OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(root.Width()), static_cast<unsigned>(root.Height()), 1.0f, 0, 0))
        return {};
    GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, root.Width(), root.Height()});
    g.SetLocalUpdateRect({0, 0, root.Width(), root.Height()});
    root.Draw(g);
    return offscreen.StopDrawing() ? offscreen.GetImage() : VFoundation::VObjectRef<VImage>();
}

// The best contrast of any pixel of the area (picture coordinates) against
// the field's fill, read three pixels in from the area's left edge.
inline double TextContrastOnField(VCtrl::VImage& image, const VCtrl::TRect<int>& area)
{
    const auto pixel = [&](int x, int y) {
        const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return VCtrl::SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF), 255);
    };
    const VCtrl::SColour fill = pixel(area.x + 3, area.y + area.height / 2);
    double best = 1.0;
    for (int y = area.y + 3; y < area.y + area.height - 3; ++y)
        for (int x = area.x + 3; x < area.x + area.width - 3; ++x)
            best = std::max(best, Contrast(fill, pixel(x, y)));
    return best;
}

// Each state's name and the number's contrast in it; the stepper is left as
// it was found, the pointer at `away`. 0 where no picture could be made.
inline std::vector<std::pair<std::string, double>> StepperContrasts(VCtrl::TestSupport::RootDriver& drive,
                                                                    VCtrl::CtrlValueStepper& stepper,
                                                                    const VCtrl::TPoint<int>& away)
{
    using VCtrl::TestSupport::RootDriver;
    VCtrl::Ctrl& root = drive.Root();
    const VCtrl::Ctrl& box = stepper.GetValueBox();
    const VCtrl::TPoint<int> up = RootDriver::CentreOf(stepper.GetUpperButton());
    const struct
    {
        const char* name;
        std::function<void()> enter, leave;
    } states[] = {
        {"at rest", [] {}, [] {}},
        {"under the pointer", [&] { drive.Move(RootDriver::CentreOf(box)); }, [&] { drive.Move(away); }},
        {"a step held", [&] { drive.Press(up); }, [&] {
             drive.Release(up);
             drive.Move(away);
         }},
        {"disabled", [&] { stepper.SetEnabled(false); }, [&] { stepper.SetEnabled(true); }},
    };
    std::vector<std::pair<std::string, double>> contrasts;
    for (const auto& state : states)
    {
        state.enter();
        const VFoundation::VObjectRef<VCtrl::VImage> image = DrawWholeRoot(root);
        contrasts.emplace_back(state.name, image ? TextContrastOnField(*image, box.AbsRect()) : 0.0);
        state.leave();
    }
    return contrasts;
}

} // namespace VCtrl::TestSupport
