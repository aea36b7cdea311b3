#include "QuellixPanel.h"

V_IMPLEMENT_CLASS(QuellixPanel, VCtrl::CtrlPanel)

QuellixPanel::QuellixPanel() : CtrlPanel(TheClass()) {}

QuellixPanel::~QuellixPanel() = default;

void QuellixPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "QuellixPanel");
}

const char* QuellixPanel::ToString(int behaviour)
{
    static const char* const kNames[] = {"Prompt", "AlwaysClear", "NeverClear", "ClearOnModifier"};
    return behaviour >= 0 && behaviour < 4 ? kNames[behaviour] : "";
}
