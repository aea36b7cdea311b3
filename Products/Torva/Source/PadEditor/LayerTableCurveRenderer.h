#pragma once
// The link strip of the pad and layer page: a narrow strip over the right
// edge of the anchor layer's tile whose left half curves into the tile's
// top and bottom edges, so the row looks joined to the editor beside the
// table. Filled with the style's colFill, its two curves outlined in
// colBorder. One shared, stateless instance. Editor thread.

#include "GraphicsRenderer.h"

class LayerTableCurveRenderer : public VCtrl::GraphicsRenderer
{
public:
    V_DECLARE_CLASS(LayerTableCurveRenderer)

    explicit LayerTableCurveRenderer(VFoundation::VClass* cls = nullptr);

    void Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control) override;
    // CtrlPanel and its subclasses.
    bool CanRenderClass(const VFoundation::VClass* cls) const override;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> NewRendererStyle() const override { return {}; }
};
