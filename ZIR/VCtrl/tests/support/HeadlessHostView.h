#pragma once
// A host view without a screen: it records like FakeHostView and draws its
// root into a Cairo image surface of ceil(W·s) × ceil(H·s) pixels, through
// the root's own BeginDrawing, Draw and EndDrawing, as the window layer
// does. The rectangles the root sends (host points, y up) are turned back
// into root rectangles for the draw.

#include "FakeHostView.h"
#include "VImage.h"

namespace VCtrl::TestSupport {

class HeadlessHostView : public FakeHostView
{
public:
    HeadlessHostView() = default;

    // Draws the rectangles the last view was sent since the last display,
    // one Draw each; false when there was none. The surface is kept between
    // displays, as a window's back buffer is.
    bool Display();
    // Draws the whole root in one pass.
    void DisplayAll();
    // The surface drawn into; empty before the first display.
    const VFoundation::VObjectRef<VImage>& GetImage() const { return m_image; }
    // Premultiplied ARGB at a device pixel.
    uint32_t Pixel(int x, int y) const;

    // A rectangle sent to the host back in root coordinates (grown to whole
    // root units, clipped to the root).
    static TRect<int> RootRectForHostRect(const GraphicsRect& host, float scale, const TSize<int>& rootSize);

private:
    void DrawRects(CtrlRoot& root, const std::vector<TRect<int>>& rects);

    VFoundation::VObjectRef<VImage> m_image;
};

} // namespace VCtrl::TestSupport
