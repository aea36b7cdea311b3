#include "VCtrlLibrary.h"

#include "Ctrl.h"
#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "CtrlProgressBar.h"
#include "CtrlTextBox.h"
#include "CtrlToggleButton.h"

namespace VCtrl {

namespace {
int g_initCount = 0;
} // namespace

void InitializeLibrary()
{
    if (g_initCount++ > 0) return;
    // Records that skins create by name.
    Ctrl::TheClass();
    CtrlPanel::TheClass();
    CtrlRoot::TheClass();
    CtrlToolTip::TheClass();
    CtrlBoundsAnimation::TheClass();
    CtrlButtonGroup::TheClass();
    CtrlPopupButton::TheClass();
    CtrlTextBox::TheClass();
    CtrlToggleButton::TheClass();
    CtrlProgressBar::TheClass();
}

void UninitializeLibrary()
{
    if (g_initCount > 0) --g_initCount;
}

bool IsLibraryInitialized()
{
    return g_initCount > 0;
}

} // namespace VCtrl
