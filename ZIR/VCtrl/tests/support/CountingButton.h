#pragma once
// A button that counts the layers the cached renderer had to draw
// off-screen: an unchanged state must come from the cache.

#include "CtrlButton.h"

namespace VCtrl::TestSupport {

class CountingButton : public CtrlButton
{
public:
    void DrawLayer(GraphicsContext& context, int layer) override
    {
        ++renders;
        CtrlButton::DrawLayer(context, layer);
    }
    int renders = 0;
};

} // namespace VCtrl::TestSupport
