/*
 * Feeds a root mouse, wheel and key events and moves time by hand, so timing does not depend on
 * how fast a test runs. Mouse, wheel and key calls pass on the modifiers last set by Hold. Time
 * stands still until it is advanced: Tick and Pump add a thirtieth of a second per pass before
 * running the root's tick or the timer callbacks. The reading is shared between drivers and the
 * destructor takes the test clocks out, so two drivers must not overlap.
 */
#include "RootDriver.h"

#include "CStaticTimer.h"
#include "VStopWatch.h"


namespace VCtrl::TestSupport {

namespace {
double g_clockMicroseconds = 0.0; // starts at the real reading, so roots made before keep time
double DriverClock() { return g_clockMicroseconds; }
// AdvanceClock(1) adds 1000 to the reading, which comes out as 1,000,000 here.
uint64_t DriverNanoseconds() { return static_cast<uint64_t>(g_clockMicroseconds * 1000.0); }
} // namespace

RootDriver::RootDriver(CtrlRoot& root) : m_root(root)
{
    // Read before SetClock, so the value comes from the clock in force until now.
    g_clockMicroseconds = CStaticTimer::GetCurrentSystemTimeMs();
    CStaticTimer::SetClock(&DriverClock);
    VFoundation::VStopWatch::SetTestClock(&DriverNanoseconds);
}

RootDriver::~RootDriver()
{
    VFoundation::VStopWatch::SetTestClock(nullptr);
    CStaticTimer::SetClock(nullptr);
}

RootDriver& RootDriver::Hold(int modifiers)
{
    // The root hears only of real changes; repeating Hold with the same value sends nothing.
    if (modifiers != m_modifiers)
    {
        m_modifiers = modifiers;
        m_root.OnModifiersChanged(modifiers);
    }
    return *this;
}

bool RootDriver::Move(const TPoint<int>& p) { return m_root.OnMouseMove(p, m_modifiers); }

bool RootDriver::Press(const TPoint<int>& p) { return m_root.OnMouseLButtonDown(p, m_modifiers); }

bool RootDriver::Release(const TPoint<int>& p) { return m_root.OnMouseLButtonUp(p, m_modifiers); }

bool RootDriver::Click(const TPoint<int>& p)
{
    Move(p);
    const bool handled = Press(p);
    Release(p);
    return handled;
}

// After the move the root sees press, release, double click, release: the second press arrives as
// the double click.
bool RootDriver::DoubleClick(const TPoint<int>& p)
{
    Click(p);
    const bool handled = m_root.OnMouseLButtonDblClick(p, m_modifiers);
    Release(p);
    return handled;
}

bool RootDriver::RightPress(const TPoint<int>& p) { return m_root.OnMouseRButtonDown(p, m_modifiers); }

bool RootDriver::RightRelease(const TPoint<int>& p) { return m_root.OnMouseRButtonUp(p, m_modifiers); }

bool RootDriver::RightClick(const TPoint<int>& p)
{
    Move(p);
    const bool handled = RightPress(p);
    RightRelease(p);
    return handled;
}

void RootDriver::Drag(const TPoint<int>& from, const TPoint<int>& to, int steps)
{
    Move(from);
    Press(from);
    const int n = steps < 1 ? 1 : steps;
    // Multiplying before dividing spreads the rounding along the way and puts the last move
    // exactly on the end point. From x = 0 to 10 in 4 steps the moves go to 2, 5, 7 and 10.
    for (int i = 1; i <= n; ++i)
        Move(TPoint<int>(from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n));
    Release(to);
}

bool RootDriver::Wheel(const TPoint<int>& p, float step) { return m_root.OnMouseWheel(p, step, m_modifiers); }

bool RootDriver::KeyDown(int key) { return m_root.OnKeyDown(key, m_modifiers); }

bool RootDriver::KeyUp(int key) { return m_root.OnKeyUp(key, m_modifiers); }

bool RootDriver::Char(unsigned int character) { return m_root.OnChar(character); }

bool RootDriver::Key(int key, unsigned int character)
{
    const bool handled = KeyDown(key);
    // A zero character stands for a key that types nothing, so no Char is sent.
    if (character) Char(character);
    KeyUp(key);
    return handled;
}

TPoint<int> RootDriver::CentreOf(const Ctrl& control)
{
    const TRect<int> r = control.AbsRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

Ctrl* RootDriver::Under(const TPoint<int>& p) const
{
    return m_root.DrillDownToChildAtPoint(TPoint<int>(p.x - m_root.GetOffset().x, p.y - m_root.GetOffset().y),
                                          CtrlEvent::eMouseMove);
}

Ctrl* RootDriver::Find(const char* name) const { return m_root.GetChildWithName(VFoundation::SString(name), true); }

void RootDriver::AdvanceClock(double ms) { g_clockMicroseconds += ms * 1000.0; }

void RootDriver::Tick(int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        AdvanceClock(1000.0 / 30.0);
        m_root.ATC_Tick();
    }
}

void RootDriver::Pump(int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        AdvanceClock(1000.0 / 30.0);
        CStaticTimer::Get()->ProcessCallbackList();
    }
}

} // namespace VCtrl::TestSupport
