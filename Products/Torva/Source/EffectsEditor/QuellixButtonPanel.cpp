#include "QuellixButtonPanel.h"

V_IMPLEMENT_CLASS(QuellixButtonPanel, VCtrl::CtrlPanel)

QuellixButtonPanel::QuellixButtonPanel() : CtrlPanel(TheClass()) {}

QuellixButtonPanel::~QuellixButtonPanel() = default;

void QuellixButtonPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "QuellixButtonPanel");
}
