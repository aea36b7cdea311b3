#pragma once
// A knob that springs back to its middle two seconds after the last wheel
// change. The return only moves the display: it notifies no listener (no
// parameter change is posted) and leaves a dragged knob alone. It joins the
// tick while in a root. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlKnob.h"
#include "VStopWatch.h"

class TimedKnob : public VCtrl::CtrlKnob, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(TimedKnob)

    static constexpr double kReturnSeconds = 2.0;
    static constexpr float kReturnValue = 0.5f;

    explicit TimedKnob(VFoundation::VClass* cls = nullptr);
    ~TimedKnob() override;

    // With the focus: arms the return and restarts the stopwatch, then the
    // knob's own step. Without it the parent's turn (not handled without one).
    bool OnMouseWheel(const VCtrl::TPoint<int>& point, float delta, int modifiers) override;
    // The return, once per burst of wheel changes.
    void ATC_Tick() override;

    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    bool IsReturnPending() const { return m_returnPending; }

private:
    VFoundation::VStopWatch m_stopWatch{false};
    bool m_returnPending = false;
    bool m_timedReturn = true;
};
