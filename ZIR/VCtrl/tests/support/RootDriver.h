#pragma once
// Drives a root as the host view would: mouse, wheel, key and modifier
// events in root coordinates, and the user-interface tick. While a driver
// lives the tick runs on a clock of its own that each Tick moves on by one
// 1/30 s period, so animations advance the same on every machine; every
// stopwatch reads that clock too. That clock stands still between Ticks, so
// while a driver lives a real window's idle calls run no timer pass: beside
// a window make one only to drive its root (Pump for the passes), never just
// to find a control (CtrlRoot::GetChildWithName does that).
//
//     RootDriver drive(root);
//     drive.ClickOn(*button);            // move, press, release at its centre
//     drive.Hold(CtrlEvent::kShift).Drag({10, 10}, {60, 10});
//     drive.Tick(3);                     // animations, then the redraw

#include "Ctrl.h"

namespace VCtrl::TestSupport {

class RootDriver
{
public:
    explicit RootDriver(CtrlRoot& root);
    ~RootDriver();
    RootDriver(const RootDriver&) = delete;
    RootDriver& operator=(const RootDriver&) = delete;

    // Modifier bits sent with the following events (and told to the root as
    // a modifiers change).
    RootDriver& Hold(int modifiers);
    int Held() const { return m_modifiers; }

    bool Move(const TPoint<int>& p);
    bool Press(const TPoint<int>& p);
    bool Release(const TPoint<int>& p);
    // Move there, press, release; answers the press.
    bool Click(const TPoint<int>& p);
    // The host's order: press, release, the double click, release.
    bool DoubleClick(const TPoint<int>& p);
    bool RightPress(const TPoint<int>& p);
    bool RightRelease(const TPoint<int>& p);
    bool RightClick(const TPoint<int>& p);
    // Press at from, moves in steps to to, release there.
    void Drag(const TPoint<int>& from, const TPoint<int>& to, int steps = 4);
    bool Wheel(const TPoint<int>& p, float step);
    bool KeyDown(int key);
    bool KeyUp(int key);
    bool Char(unsigned int character);
    // Down, the character when it has one, up; answers the down.
    bool Key(int key, unsigned int character = 0);

    // A control's centre in root coordinates, and the same actions there.
    static TPoint<int> CentreOf(const Ctrl& control);
    bool MoveTo(const Ctrl& control) { return Move(CentreOf(control)); }
    bool ClickOn(const Ctrl& control) { return Click(CentreOf(control)); }
    bool DoubleClickOn(const Ctrl& control) { return DoubleClick(CentreOf(control)); }
    bool RightClickOn(const Ctrl& control) { return RightClick(CentreOf(control)); }
    // The control a move at the point would reach.
    Ctrl* Under(const TPoint<int>& p) const;
    // Below the root by name, depth first; null when absent.
    Ctrl* Find(const char* name) const;

    // The root's own tick, after one period of the driver's clock.
    void Tick(int passes = 1);
    // Whole passes of the process-wide timer (every listed callback).
    void Pump(int passes = 1);
    // Moves the driver's clock on without ticking.
    static void AdvanceClock(double ms);

    CtrlRoot& Root() const { return m_root; }

private:
    CtrlRoot& m_root;
    int m_modifiers = 0;
};

} // namespace VCtrl::TestSupport
