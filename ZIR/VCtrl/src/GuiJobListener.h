#pragma once
// Job status delivered on the user-interface tick: the job server's workers
// report from any thread and only queue; each pass hands the queued notices,
// oldest first, to the delegate on the pumping thread.

#include "CAutoTimerCallback.h"
#include "VJob.h"

namespace VCtrl {

class GuiJobListener : public VFoundation::VJobDeferredListener, public CAutoTimerCallback
{
public:
    explicit GuiJobListener(VFoundation::IVJobDelegate* delegate);
    ~GuiJobListener() override;

    void ATC_Tick() override;
};

} // namespace VCtrl
