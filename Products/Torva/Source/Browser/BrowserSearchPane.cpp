#include "BrowserSearchPane.h"

V_IMPLEMENT_CLASS(BrowserSearchPane, VCtrl::CtrlPanel)

BrowserSearchPane::BrowserSearchPane() : CtrlPanel(TheClass()) {}

BrowserSearchPane::~BrowserSearchPane() = default;

void BrowserSearchPane::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "BrowserSearchPane");
}
