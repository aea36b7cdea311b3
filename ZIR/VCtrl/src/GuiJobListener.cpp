#include "GuiJobListener.h"

namespace VCtrl {

GuiJobListener::GuiJobListener(VFoundation::IVJobDelegate* delegate)
    : VJobDeferredListener(delegate), CAutoTimerCallback(1)
{
    StartTimerCallbacks();
}

GuiJobListener::~GuiJobListener()
{
    // Before the queue goes: a pass on another thread may be delivering it.
    StopTimerCallbacks();
}

void GuiJobListener::ATC_Tick()
{
    SendDeferredJobStatusUpdates();
}

} // namespace VCtrl
