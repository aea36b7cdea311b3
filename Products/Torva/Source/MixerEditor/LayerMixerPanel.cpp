#include "LayerMixerPanel.h"

V_IMPLEMENT_CLASS(LayerMixerPanel, VCtrl::CtrlPanel)

LayerMixerPanel::LayerMixerPanel() : CtrlPanel(TheClass()) {}

LayerMixerPanel::~LayerMixerPanel() = default;

void LayerMixerPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "LayerMixerPanel");
}
