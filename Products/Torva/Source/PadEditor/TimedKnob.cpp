#include "TimedKnob.h"

V_IMPLEMENT_CLASS(TimedKnob, VCtrl::CtrlKnob)

TimedKnob::TimedKnob(VFoundation::VClass* cls) : CtrlKnob(cls ? cls : TheClass()), CAutoTimerCallback(1) {}

TimedKnob::~TimedKnob()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
}

void TimedKnob::ConnectedToRoot()
{
    CtrlKnob::ConnectedToRoot();
    SetTicking(true);
}

void TimedKnob::AboutToBeDisconnectedFromRoot()
{
    SetTicking(false);
    CtrlKnob::AboutToBeDisconnectedFromRoot();
}

bool TimedKnob::OnMouseWheel(const VCtrl::TPoint<int>& point, float delta, int modifiers)
{
    if (!IsFocused())
    {
        // Scrolling over an unfocused knob scrolls what holds it.
        Ctrl* parent = GetParent();
        return parent ? parent->OnMouseWheel(point, delta, modifiers) : false;
    }
    if (m_timedReturn)
    {
        m_returnPending = true;
        m_stopWatch.StopTimer();
        m_stopWatch.StartTimer();
    }
    else
    {
        m_returnPending = false;
        m_stopWatch.StopTimer();
    }
    return CtrlKnob::OnMouseWheel(point, delta, modifiers);
}

void TimedKnob::ATC_Tick()
{
    if (!m_timedReturn || !m_returnPending || !m_stopWatch.IsRunning()) return;
    if (m_stopWatch.GetElapsedTime() <= kReturnSeconds) return;
    // Display only: SetValue tells nobody and leaves a dragged knob alone.
    SetValue(kReturnValue);
    Invalidate();
    m_returnPending = false;
    m_stopWatch.StopTimer();
}
