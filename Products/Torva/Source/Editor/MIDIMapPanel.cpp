#include "MIDIMapPanel.h"

V_IMPLEMENT_CLASS(MIDIMapPanel, VCtrl::CtrlPanel)

MIDIMapPanel::MIDIMapPanel() : CtrlPanel(TheClass()) {}

MIDIMapPanel::~MIDIMapPanel() = default;

void MIDIMapPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "MIDIMapPanel");
}
