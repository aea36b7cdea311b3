#include "Browser.h"

V_IMPLEMENT_CLASS(Browser, VCtrl::CtrlPanel)

Browser::Browser() : CtrlPanel(TheClass()) {}

Browser::~Browser() = default;

void Browser::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "Browser");
}
