#pragma once
// Pictures of the pattern slots for the goldens: pieces of drawn images
// laid side by side on the panel ground, each enlarged by a whole factor,
// and a cut of the root with the drag cursor laid where the mouse is.

#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "SString.h"
#include "Styles.h"
#include "VImage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace TorvaTest {

struct SheetPiece
{
    SheetPiece(VCtrl::VImage* image_, const VCtrl::TRect<int>& source_, int scale_ = 1, VCtrl::VImage* over_ = nullptr,
               const VCtrl::TPoint<int>& overAt_ = {})
        : image(image_), source(source_), scale(scale_), over(over_), overAt(overAt_)
    {
    }
    VCtrl::VImage* image = nullptr;
    VCtrl::TRect<int> source;
    int scale = 1;
    // Laid over the piece (a cursor), at a point of the source, or none.
    VCtrl::VImage* over = nullptr;
    VCtrl::TPoint<int> overAt;
};

// 10 pixels apart and around.
inline VFoundation::VObjectRef<VCtrl::VImage> SlotSheet(const std::vector<SheetPiece>& pieces)
{
    int width = 10, height = 0;
    for (const SheetPiece& p : pieces)
    {
        width += p.source.width * p.scale + 10;
        height = std::max(height, p.source.height * p.scale + 20);
    }
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    g.DrawRectSolid(VCtrl::TRect<int>(0, 0, width, height), Styles::GetNamedColour(VFoundation::SString("PanelDark")));
    int x = 10;
    for (const SheetPiece& p : pieces)
    {
        const VCtrl::TRect<int>& r = p.source;
        g.DrawImage(*p.image, x, 10, r.width * p.scale, r.height * p.scale, r.x, r.y, r.width, r.height);
        if (p.over)
        {
            const int w = static_cast<int>(p.over->GetWidth()), h = static_cast<int>(p.over->GetHeight());
            g.DrawImage(*p.over, x + (p.overAt.x - r.x) * p.scale, 10 + (p.overAt.y - r.y) * p.scale, w * p.scale,
                        h * p.scale, 0, 0, w, h);
        }
        x += r.width * p.scale + 10;
    }
    return offscreen.StopDrawing() ? offscreen.GetImage() : VFoundation::VObjectRef<VCtrl::VImage>();
}

inline ::testing::AssertionResult MatchesSlotGolden(const VFoundation::VObjectRef<VCtrl::VImage>& picture,
                                                    const std::string& name)
{
    if (!picture) return ::testing::AssertionFailure() << "no picture";
    return VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/pattern-editor", name);
}

} // namespace TorvaTest
