#pragma once
// The other programs of a drag, played by the test on its own connection:
// a source that offers typed data and drops it on a window, and a
// top-level target that accepts copies of text/uri-list. Each answers the
// protocol's messages when pumped.

#include "X11Atoms.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace TorvaTest {

class XdndTestSource
{
public:
    struct Offer
    {
        std::string type;
        std::string data;
    };
    explicit XdndTestSource(Display* display);
    ~XdndTestSource();

    // Enters target with these offers and moves to the root point; true
    // once the target has answered with a status.
    bool DragOver(Window target, int rootX, int rootY, const std::vector<Offer>& offers);
    bool MoveTo(int rootX, int rootY);
    // Drops and waits for XdndFinished; true when it came.
    bool Drop();
    void Leave();
    void Pump();

    bool m_accepted = false;
    Atom m_action = None;
    bool m_finished = false;
    bool m_finishedAccepted = false;
    int m_requests = 0;

private:
    bool SendPosition(int rootX, int rootY);
    void Send(Atom type, long l1, long l2, long l3, long l4);

    Display* m_display;
    VFoundation::Platform::X11::Atoms m_atoms;
    Window m_window;
    Window m_target = None;
    std::vector<Offer> m_offers;
    int m_statuses = 0;
};

class XdndTestTarget
{
public:
    // With viaProxy the top-level window names a proxy window (XdndProxy)
    // that carries XdndAware and receives the messages.
    XdndTestTarget(Display* display, int x, int y, int width, int height, bool viaProxy = false);
    ~XdndTestTarget();
    void Pump();

    Window m_window;
    Window m_proxy = None;
    Window m_addressed = None; // the window field of the last message
    bool m_entered = false;
    bool m_left = false;
    bool m_dropped = false;
    std::vector<Atom> m_types;
    std::string m_received;
    bool m_receivedAll = false;
    // As old clients do: the conversion names no property.
    bool m_namesNoProperty = false;

private:
    Display* m_display;
    VFoundation::Platform::X11::Atoms m_atoms;
    Window m_source = None;
};

} // namespace TorvaTest
