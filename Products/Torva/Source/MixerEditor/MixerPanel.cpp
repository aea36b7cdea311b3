#include "MixerPanel.h"

V_IMPLEMENT_CLASS(MixerPanel, VCtrl::CtrlPanel)

MixerPanel::MixerPanel() : CtrlPanel(TheClass()) {}

MixerPanel::~MixerPanel() = default;

void MixerPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "MixerPanel");
}
