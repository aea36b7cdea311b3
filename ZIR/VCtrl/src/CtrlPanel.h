#pragma once
// The plain container: a rectangle that draws its style's background (flat,
// bordered, rounded or a two-colour gradient) and then its children. Most
// panels and compound controls derive from it. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlPanel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPanel)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlPanel(VClass* cls = nullptr) : CtrlPanel(VObjectRef<CtrlStyle>(), cls) {}
    CtrlPanel(const VObjectRef<CtrlStyle>& style, VClass* cls) : Ctrl(style, cls ? cls : TheClass()) {}
    ~CtrlPanel() override;

    // Layer 0 then layer 1, each through DrawLayer.
    void Draw(GraphicsContext& context) override;
    // Layer 0 is the background, any other the children.
    void DrawLayer(GraphicsContext& context, int layer) override;
    // A GradientPanelStyle holding either end point draws the gradient;
    // everything else the default fill.
    void DrawBackground(GraphicsContext& context);
    // With a drawing cache UID: the background under the default handle, and
    // the children under an empty one, so they are drawn anew every pass.
    LayerStateInfo GetLayerStateInfo() const override;
};

} // namespace VCtrl

// The option menu is a panel: it joins the whole tree here, once the panel is
// declared, whichever header comes first.
#include "CtrlOptionMenu.h"
