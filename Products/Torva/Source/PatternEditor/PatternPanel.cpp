#include "PatternPanel.h"

V_IMPLEMENT_CLASS(PatternPanel, VCtrl::CtrlPanel)

PatternPanel::PatternPanel() : CtrlPanel(TheClass()) {}

PatternPanel::~PatternPanel() = default;

void PatternPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "PatternPanel");
}
