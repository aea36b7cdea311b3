#pragma once
// The column of track headers and lane strips at the left of the step
// editor: the children draw themselves, then a faint line above each
// header and the pad's colour down the left edge of each track, over the
// header alone while its lanes are hidden, else from the header's top to
// the bottom of each of its lane strips. One shared, stateless instance;
// the colours come from the controls it draws. Editor thread.

#include "GraphicsRenderer.h"

class TrackControlsRenderer : public VCtrl::GraphicsRenderer
{
public:
    V_DECLARE_CLASS(TrackControlsRenderer)

    explicit TrackControlsRenderer(VFoundation::VClass* cls = nullptr);

    void Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control) override;
    // CtrlPanel and its subclasses.
    bool CanRenderClass(const VFoundation::VClass* cls) const override;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> NewRendererStyle() const override { return {}; }
};
