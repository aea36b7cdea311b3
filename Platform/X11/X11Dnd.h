#pragma once
// The drag-and-drop protocol (XDND version 5) on the shared connection: the
// target side of a view and the source side of a drag out of it. Internal
// to the X layer; the view routes its window's events here.

#include "X11Atoms.h"
#include "X11DropData.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace X11 {

class DropListener;

constexpr long kXdndVersion = 5;

// Drops into one window: reads text/uri-list and then UTF8_STRING (or
// text/plain) from the source as soon as it enters, and hands the listener
// the strings once they are in.
class DropTarget
{
public:
    DropTarget(Display* display, Window window, const Atoms& atoms, DropListener* listener);
    ~DropTarget();
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    // ClientMessage and SelectionNotify of the window; false for others.
    bool Handle(const XEvent& event);

private:
    void Enter(const XClientMessageEvent& message);
    void Position(const XClientMessageEvent& message);
    void Leave();
    void Drop(const XClientMessageEvent& message);
    void Received(const XSelectionEvent& selection);
    void RequestNext();
    void DataComplete();
    void FinishDrop();
    void SendStatus();
    void Reset();

    Display* m_display;
    Window m_window;
    const Atoms& m_atoms;
    DropListener* m_listener;

    Window m_source = None;
    // The window the source sent to: a top-level of ours forwards its drops
    // here, and sources ignore answers that name another window.
    Window m_addressed = None;
    std::vector<Atom> m_wanted; // still to be converted, in order
    std::string m_uriList;
    DroppedStrings m_strings;
    bool m_dataReady = false;
    bool m_entered = false;
    bool m_dropPending = false;
    bool m_usable = false;
    bool m_havePosition = false;
    Time m_time = CurrentTime;
    int m_x = 0;
    int m_y = 0;
};

// Drops on a top-level window of ours: XdndAware itself, it hands the
// drop to the drop target of its topmost child view that takes drops. The
// replies still name the top-level.
class DropForwarder
{
public:
    DropForwarder(Display* display, Window window, const Atoms& atoms);

    // The drag-and-drop messages to the window; false for others.
    bool Handle(const XEvent& event);

private:
    Window ChildTarget() const;

    Display* m_display;
    Window m_window;
    const Atoms& m_atoms;
    Window m_child = None; // chosen on entering
};

// A drag of files out of a window: owns XdndSelection and serves it as
// text/uri-list, follows the pointer over XdndAware windows (through
// XdndProxy) and drops on release.
class DragSource
{
public:
    DragSource(Display* display, Window window, const Atoms& atoms);
    ~DragSource();

    bool Start(const std::vector<std::string>& paths);
    bool Active() const { return m_active; }
    // Motion, release, XdndStatus, XdndFinished and SelectionRequest while
    // a drag runs (and selection requests after a drop); false for others.
    bool Handle(const XEvent& event);

private:
    void Motion(int rootX, int rootY, Time time);
    void Release(Time time);
    void SendMessage(Window to, Atom type, long l1, long l2, long l3, long l4);
    void LeaveTarget();
    void End();
    Window TargetAt(int rootX, int rootY, Window& proxy, long& version);

    Display* m_display;
    Window m_window;
    const Atoms& m_atoms;
    std::string m_uriList;
    bool m_active = false;
    bool m_grabbed = false;
    Cursor m_cursor = None;
    Window m_target = None;
    Window m_proxy = None;
    long m_version = 0;
    bool m_accepted = false;
    bool m_awaitingStatus = false;
    bool m_positionPending = false;
    bool m_dropped = false;
    bool m_releasePending = false;
    int m_rootX = 0;
    int m_rootY = 0;
    Time m_lastTime = CurrentTime;
};

} // namespace X11

} // namespace Platform

} // namespace VFoundation
