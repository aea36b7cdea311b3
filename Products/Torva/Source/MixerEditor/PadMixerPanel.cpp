#include "PadMixerPanel.h"

V_IMPLEMENT_CLASS(PadMixerPanel, VCtrl::CtrlPanel)

PadMixerPanel::PadMixerPanel() : CtrlPanel(TheClass()) {}

PadMixerPanel::~PadMixerPanel() = default;

void PadMixerPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "PadMixerPanel");
}
