#include "VCtrlLibrary.h"

#include "Ctrl.h"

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
