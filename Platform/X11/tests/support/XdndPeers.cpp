/*
 * Plays the other program in an XDND drag, as source or as target. A source is used in the order
 * DragOver, any number of MoveTo, then Drop or Leave; the target window and offers set by DragOver
 * serve the whole drag. Both classes handle incoming events only in Pump, on the caller's thread.
 * The source's waits run Pump inside PumpUntil, which also drains the shared connection, so code
 * under test in the same process can answer. A target has no waits after its construction: the
 * test has to pump it.
 */
#include "XdndPeers.h"

#include "XServerFixture.h"

#include <X11/Xatom.h>

namespace TorvaTest {

namespace {

XEvent Message(Display* display, Window window, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    return VFoundation::Platform::X11::XdndMessage(display, window, type, {l0, l1, l2, l3, l4});
}

} // namespace

XdndTestSource::XdndTestSource(Display* display)
    : m_display(display), m_atoms(VFoundation::Platform::X11::InternAtoms(display))
{
    // Never mapped: it only identifies the source in messages, owns the selection and carries the
    // type list.
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

XdndTestSource::~XdndTestSource()
{
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
}

// The first field is always our window, which tells the target where to send its answers. The
// arguments fill the fields l[1] to l[4].
void XdndTestSource::Send(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event = Message(m_display, m_target, type, long(m_window), l1, l2, l3, l4);
    XSendEvent(m_display, m_target, False, NoEventMask, &event);
    XSync(m_display, False);
}

bool XdndTestSource::DragOver(Window target, int rootX, int rootY, const std::vector<Offer>& offers)
{
    m_target = target;
    m_offers = offers;
    // Owned before the target hears of the drag, so it can ask for data as soon as it gets the
    // enter message.
    XSetSelectionOwner(m_display, m_atoms.xdndSelection, m_window, CurrentTime);
    std::vector<Atom> types;
    for (const Offer& offer : offers) types.push_back(XInternAtom(m_display, offer.type.c_str(), False));
    // The protocol version sits in the top byte, and bit 0 says that there are more than three
    // types. Two offers give 0x05000000 with their atoms in the message; four give 0x05000001 with
    // the atoms in the XdndTypeList property and zeros in the message.
    long flags = 5L << 24;
    long inMessage[3] = {0, 0, 0};
    if (types.size() > 3)
    {
        flags |= 1;
        // Written before the enter message that refers to it. Atom is an unsigned long, the
        // element size Xlib expects for format 32.
        XChangeProperty(m_display, m_window, m_atoms.xdndTypeList, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
    }
    else
    {
        for (size_t i = 0; i < types.size(); ++i) inMessage[i] = long(types[i]);
    }
    Send(m_atoms.xdndEnter, flags, inMessage[0], inMessage[1], inMessage[2]);
    return SendPosition(rootX, rootY);
}

bool XdndTestSource::MoveTo(int rootX, int rootY)
{
    return SendPosition(rootX, rootY);
}

bool XdndTestSource::SendPosition(int rootX, int rootY)
{
    // Only a status counted after this point ends the wait. True means that the target answered,
    // not that it accepts; m_accepted holds that.
    const int before = m_statuses;
    // x goes into the upper 16 bits and y into the lower: (300, 200) is sent as 0x012C00C8. y must
    // not be negative, or its sign bits would cover x.
    Send(m_atoms.xdndPosition, 0, (long(rootX) << 16) | rootY, CurrentTime, long(m_atoms.xdndActionCopy));
    return PumpUntil([&] { return m_statuses > before; }, 5.0, [&] { Pump(); });
}

bool XdndTestSource::Drop()
{
    // Cleared first, so the finish of an earlier drop cannot end this wait. The result says that a
    // finish came; m_finishedAccepted says whether the drop was taken.
    m_finished = false;
    Send(m_atoms.xdndDrop, 0, CurrentTime, 0, 0);
    return PumpUntil([&] { return m_finished; }, 5.0, [&] { Pump(); });
}

void XdndTestSource::Leave()
{
    // The protocol has no answer to a leave, so nothing is waited for.
    Send(m_atoms.xdndLeave, 0, 0, 0, 0);
}

void XdndTestSource::Pump()
{
    // Handles what has arrived and returns without blocking, as PumpUntil calls it over and over.
    while (XPending(m_display) > 0)
    {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == SelectionRequest)
        {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            ++m_requests;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None is the refusal and stays when no offer has the requested type.
            reply.xselection.property = None;
            for (const Offer& offer : m_offers)
            {
                // The same name always gives the same atom on a server, so comparing atoms
                // compares type names. If two offers share a type, the later one replaces the data
                // of the earlier.
                if (XInternAtom(m_display, offer.type.c_str(), False) != request.target) continue;
                XChangeProperty(m_display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offer.data.data()), int(offer.data.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
            XSync(m_display, False);
        }
        // Like real sources, answers that name another window than the one
        // we sent to are not for us.
        else if (event.type == ClientMessage && Window(event.xclient.data.l[0]) != m_target)
        {
            continue;
        }
        else if (event.type == ClientMessage && event.xclient.message_type == m_atoms.xdndStatus)
        {
            ++m_statuses;
            // Bit 0 of the second field is the target's yes or no.
            m_accepted = (event.xclient.data.l[1] & 1) != 0;
            m_action = Atom(event.xclient.data.l[4]);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == m_atoms.xdndFinished)
        {
            m_finished = true;
            m_finishedAccepted = (event.xclient.data.l[1] & 1) != 0;
        }
    }
}

XdndTestTarget::XdndTestTarget(Display* display, int x, int y, int width, int height, bool viaProxy)
    : m_display(display), m_atoms(VFoundation::Platform::X11::InternAtoms(display))
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    m_window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    const long version = 5;
    Window aware = m_window;
    if (viaProxy)
    {
        m_proxy = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // The window names its proxy, and the proxy names itself. By the protocol a source checks
        // the second entry, so that a property left over from a dead proxy is not followed.
        for (const Window window : {m_window, m_proxy})
            XChangeProperty(display, window, m_atoms.xdndProxy, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&m_proxy), 1);
        aware = m_proxy;
    }
    // With a proxy only the proxy carries the version. All properties are set before the window is
    // mapped, so a source that finds it on screen can read them.
    XChangeProperty(display, aware, m_atoms.xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapWindow(display, m_window);
    XEvent event;
    do
    {
        XWindowEvent(display, m_window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
}

XdndTestTarget::~XdndTestTarget()
{
    if (m_proxy != None) XDestroyWindow(m_display, m_proxy);
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
}

void XdndTestTarget::Pump()
{
    while (XPending(m_display) > 0)
    {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == SelectionNotify)
        {
            // After a refused conversion m_received keeps its value, but the finish below is still
            // sent, so the source does not wait in vain.
            if (event.xselection.property != None)
            {
                if (const auto data = VFoundation::Platform::X11::ReadProperty(
                        m_display, m_window, event.xselection.property, AnyPropertyType, 8, 1 << 20, true))
                    m_received = data->bytes;
            }
            m_receivedAll = true;
            XEvent finished = Message(m_display, m_source, m_atoms.xdndFinished, long(m_window), 1,
                                      long(m_atoms.xdndActionCopy), 0, 0);
            XSendEvent(m_display, m_source, False, NoEventMask, &finished);
            XSync(m_display, False);
            continue;
        }
        if (event.type != ClientMessage) continue;
        const XClientMessageEvent& message = event.xclient;
        // The window named inside the event, which with a proxy can differ from the one the event
        // was delivered to.
        m_addressed = message.window;
        if (message.message_type == m_atoms.xdndEnter)
        {
            m_entered = true;
            // Every later answer goes to this window, so an enter has to come before the other
            // messages.
            m_source = Window(message.data.l[0]);
            // Takes the three type fields as they are, zeros for unused ones included. The
            // property with a longer list is not read.
            m_types.assign(message.data.l + 2, message.data.l + 5);
        }
        else if (message.message_type == m_atoms.xdndPosition)
        {
            // Bit 0 accepts the drop and bit 1 asks for further positions; the two zeros are an
            // empty rectangle, so there is no area in which the source may stay silent.
            XEvent status = Message(m_display, m_source, m_atoms.xdndStatus, long(m_window), 1 | 2, 0, 0,
                                    long(m_atoms.xdndActionCopy));
            XSendEvent(m_display, m_source, False, NoEventMask, &status);
            XSync(m_display, False);
        }
        else if (message.message_type == m_atoms.xdndLeave)
        {
            m_left = true;
        }
        else if (message.message_type == m_atoms.xdndDrop)
        {
            m_dropped = true;
            // Asks for the URI list whatever types were offered, with the time from the drop
            // message. The data comes later as a SelectionNotify, and only then is the finish
            // sent. With m_namesNoProperty the request leaves the choice of property to the owner.
            XConvertSelection(m_display, m_atoms.xdndSelection, m_atoms.uriList,
                              m_namesNoProperty ? None : m_atoms.dropProperty, m_window, Time(message.data.l[2]));
            XSync(m_display, False);
        }
    }
}

} // namespace TorvaTest
