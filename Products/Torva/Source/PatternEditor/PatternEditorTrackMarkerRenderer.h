#pragma once
// The look of a step row's track-length handle: a triangle pointing left,
// its tip on the handle's left edge (the first step that does not play).
// One shared, stateless instance; the handle's own style gives the colours.
// Editor thread.

#include "GraphicsRenderer.h"

class PatternEditorTrackMarkerRenderer : public VCtrl::GraphicsRenderer
{
public:
    V_DECLARE_CLASS(PatternEditorTrackMarkerRenderer)

    explicit PatternEditorTrackMarkerRenderer(VFoundation::VClass* cls = nullptr);

    // Outline in colBorder (white when unset), 2 pixels; filled with colFill,
    // or colAltFill while the handle holds the mouse (dark grey when unset).
    void Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control) override;
    // CtrlButton and its subclasses.
    bool CanRenderClass(const VFoundation::VClass* cls) const override;
    // None: the button keeps the style it is given.
    VFoundation::VObjectRef<VCtrl::CtrlStyle> NewRendererStyle() const override { return {}; }
};
