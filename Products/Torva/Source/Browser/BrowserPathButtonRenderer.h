#pragma once
// The look of every breadcrumb button of the path navigator: an arrow
// separator after a folder on the way, a closing line after the current
// folder, and a star on a current folder whose files may not be sliced.
// One shared, stateless instance; the button's style gives the colours and
// the font. Editor thread.

#include "GraphicsRenderer.h"

class BrowserPathButtonRenderer : public VCtrl::GraphicsRenderer
{
public:
    V_DECLARE_CLASS(BrowserPathButtonRenderer)

    explicit BrowserPathButtonRenderer(VFoundation::VClass* cls = nullptr);

    // The shared instance every navigator's buttons draw with.
    static const VFoundation::VObjectRef<BrowserPathButtonRenderer>& Shared();

    void Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control) override;
    // CtrlButton and its subclasses.
    bool CanRenderClass(const VFoundation::VClass* cls) const override;
    // None: the button keeps the navigator's style.
    VFoundation::VObjectRef<VCtrl::CtrlStyle> NewRendererStyle() const override { return {}; }
};
