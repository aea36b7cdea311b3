#include "PadInspector.h"

V_IMPLEMENT_CLASS(PadInspector, VCtrl::CtrlPanel)

PadInspector::PadInspector() : CtrlPanel(TheClass()) {}

PadInspector::~PadInspector() = default;

void PadInspector::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "PadInspector");
}
