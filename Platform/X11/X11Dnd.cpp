/*
 * Speaks both sides of the XDND protocol: windows take drops, and files can be dragged out of
 * them. Coming in, an enter message starts fetching the offered data one type at a time; the
 * listener hears of the drag once both data and a position are there, and an earlier drop waits. A
 * forwarder on a top-level window passes messages to a child target found through a shared map.
 * Going out, a pointer grab feeds moves to the window below, with one position unanswered at a
 * time. Events drive both sides through Handle, which answers false for those it does not take.
 */
#include "X11Dnd.h"

#include "X11Display.h"
#include "X11Selection.h"
#include "X11View.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <unordered_map>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

// The drop targets by window, for a top-level that forwards its drops.
std::unordered_map<Window, DropTarget*>& DropTargets()
{
    static std::unordered_map<Window, DropTarget*> targets;
    return targets;
}

void MarkXdndAware(Display* display, Window window, const Atoms& atoms)
{
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so a 32-bit
    // variable would not do here.
    const long version = kXdndVersion;
    XChangeProperty(display, window, atoms.xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

// The four messages that a source sends to a target. Status and finished travel the other way and
// are handled by DragSource.
bool IsTargetMessage(const XEvent& event, const Atoms& atoms)
{
    if (event.type != ClientMessage) return false;
    const Atom type = event.xclient.message_type;
    return type == atoms.xdndEnter || type == atoms.xdndPosition || type == atoms.xdndLeave || type == atoms.xdndDrop;
}

} // namespace

DropTarget::DropTarget(Display* display, Window window, const Atoms& atoms, DropListener* listener)
    : m_display(display), m_window(window), m_atoms(atoms), m_listener(listener)
{
    MarkXdndAware(display, window, atoms);
    // A target without a listener stays out of the map, so a DropForwarder never picks it.
    if (listener) DropTargets()[window] = this;
}

DropTarget::~DropTarget()
{
    const auto found = DropTargets().find(m_window);
    // The entry may by now belong to a newer target on the same window, which has to stay
    // registered.
    if (found != DropTargets().end() && found->second == this) DropTargets().erase(found);
}

bool DropTarget::Handle(const XEvent& event)
{
    if (event.type == SelectionNotify)
    {
        if (event.xselection.selection != m_atoms.xdndSelection) return false;
        Received(event.xselection);
        return true;
    }
    if (!IsTargetMessage(event, m_atoms)) return false;
    const XClientMessageEvent& message = event.xclient;
    const Atom type = message.message_type;
    // An enter is taken from any window, since it is what sets m_source. Later messages must carry
    // that window in their first item.
    if (type == m_atoms.xdndEnter) Enter(message);
    // Messages of a source that has not entered, or of an earlier one.
    else if (m_source == None || static_cast<Window>(message.data.l[0]) != m_source) return true;
    else if (type == m_atoms.xdndPosition) Position(message);
    else if (type == m_atoms.xdndLeave) Leave();
    else Drop(message);
    return true;
}

// Tells neither the listener nor the source, so callers do that first or save what they still
// need.
void DropTarget::Reset()
{
    m_source = None;
    m_addressed = None;
    m_wanted.clear();
    m_uriList.clear();
    m_strings = DroppedStrings();
    m_dataReady = false;
    m_entered = false;
    m_dropPending = false;
    m_usable = false;
    m_havePosition = false;
}

void DropTarget::Enter(const XClientMessageEvent& message)
{
    // The previous source may have gone without a leave; its exit must reach the listener before
    // the new drag starts.
    if (m_entered && m_listener) m_listener->OnDragExit(m_x, m_y);
    Reset();
    m_source = static_cast<Window>(message.data.l[0]);
    // This is the top-level window when a DropForwarder passed the message on. Replies must name
    // the window the source addressed, not m_window.
    m_addressed = message.window;
    std::vector<long> types;
    // Bit 0 means that the source lists its types in a property; otherwise they are the last three
    // items of the message. A property of more than 64 atoms reads as empty, and the drag is then
    // refused.
    if (message.data.l[1] & 1) types = LongsProperty(m_display, m_source, m_atoms.xdndTypeList, XA_ATOM, 64);
    else types.assign(message.data.l + 2, message.data.l + 5);
    auto offered = [&](Atom atom) { return std::find(types.begin(), types.end(), static_cast<long>(atom)) != types.end(); };
    // The URI list is fetched first because AddText is given it along with the text. Of the text
    // types one is enough, the first offered in the order below.
    if (offered(m_atoms.uriList)) m_wanted.push_back(m_atoms.uriList);
    for (const Atom text : {m_atoms.utf8String, m_atoms.textPlainUtf8, m_atoms.textPlain})
    {
        if (!offered(text)) continue;
        m_wanted.push_back(text);
        break;
    }
    m_usable = !m_wanted.empty();
    // The data is fetched at enter and not at the drop, because OnDragEnter already hands the
    // strings to the listener.
    if (m_usable) RequestNext();
    else m_dataReady = true;
}

// Asks for the first type in m_wanted. The answer arrives later as a SelectionNotify and goes to
// Received, which asks for the next one, so dropProperty serves one transfer at a time.
void DropTarget::RequestNext()
{
    XConvertSelection(m_display, m_atoms.xdndSelection, m_wanted.front(), m_atoms.dropProperty, m_window, m_time);
    XFlush(m_display);
}

void DropTarget::Received(const XSelectionEvent& selection)
{
    // Reset empties m_wanted, so an answer that arrives after the drag has left ends here.
    if (m_source == None || m_wanted.empty() || selection.target != m_wanted.front()) return;
    const Atom target = m_wanted.front();
    // Removed even if the source refused or the data turns out unusable, so that the sequence
    // still reaches DataComplete.
    m_wanted.erase(m_wanted.begin());
    if (selection.property != None)
    {
        // Longer data is refused whole, as are incremental transfers.
        const std::optional<Property> data =
            ReadProperty(m_display, m_window, m_atoms.dropProperty, AnyPropertyType, 8, kMaxDropBytes, true);
        if (data && data->type != m_atoms.incr)
        {
            if (target == m_atoms.uriList)
            {
                m_uriList = data->bytes;
                AddUriList(data->bytes, m_strings);
            }
            else
            {
                AddText(data->bytes, m_uriList, m_strings);
            }
        }
    }
    if (!m_wanted.empty()) RequestNext();
    else DataComplete();
}

// Data and position can arrive in either order; whichever comes second calls OnDragEnter, here or
// in Position.
void DropTarget::DataComplete()
{
    m_dataReady = true;
    if (!m_strings.Empty() && m_havePosition && m_listener)
    {
        m_entered = true;
        m_listener->OnDragEnter(m_x, m_y, m_strings.InOrder(), m_strings.paths.size());
    }
    // A waiting drop is finished after OnDragEnter, so the listener sees enter, drop and exit in
    // that order. Otherwise a fresh status replaces the provisional one sent while the data was on
    // its way.
    if (m_dropPending) FinishDrop();
    else if (m_havePosition) SendStatus();
}

void DropTarget::Position(const XClientMessageEvent& message)
{
    // Both root coordinates share one item, x in the upper 16 bits: 19661000 is 300 * 65536 + 200,
    // so x is 300 and y is 200.
    const int rootX = static_cast<int>((message.data.l[2] >> 16) & 0xFFFF);
    const int rootY = static_cast<int>(message.data.l[2] & 0xFFFF);
    m_time = static_cast<Time>(message.data.l[3]);
    Window child = None;
    XTranslateCoordinates(m_display, DefaultRootWindow(m_display), m_window, rootX, rootY, &m_x, &m_y, &child);
    m_havePosition = true;
    if (m_entered)
    {
        if (m_listener) m_listener->OnDragMove(m_x, m_y);
    }
    else if (m_dataReady && !m_strings.Empty() && m_listener)
    {
        m_entered = true;
        m_listener->OnDragEnter(m_x, m_y, m_strings.InOrder(), m_strings.paths.size());
    }
    SendStatus();
}

void DropTarget::SendStatus()
{
    // While the data is on its way a usable type is enough to accept; once it is complete, the
    // strings must hold something.
    const bool accept = m_usable && (!m_dataReady || !m_strings.Empty());
    // Bit 1 asks for a position on every move.
    XEvent status = XdndMessage(m_display, m_source, m_atoms.xdndStatus,
                                  {long(m_addressed), (accept ? 1L : 0L) | 2L, 0, 0,
                                   accept ? long(m_atoms.xdndActionCopy) : long(None)});
    XSendEvent(m_display, m_source, False, NoEventMask, &status);
    XFlush(m_display);
}

void DropTarget::Leave()
{
    if (m_entered && m_listener) m_listener->OnDragExit(m_x, m_y);
    Reset();
}

void DropTarget::Drop(const XClientMessageEvent& message)
{
    m_time = static_cast<Time>(message.data.l[2]);
    if (!m_dataReady)
    {
        // DataComplete finishes the drop; until then the source waits for its finished message.
        m_dropPending = true;
        return;
    }
    FinishDrop();
}

void DropTarget::FinishDrop()
{
    const bool accepted = m_entered;
    if (m_entered && m_listener)
    {
        m_listener->OnDrop(m_x, m_y);
        m_listener->OnDragExit(m_x, m_y);
    }
    // Reset clears m_source and m_addressed, so the source is copied and the message built before
    // it. A refused drop is answered too, since the source waits for it.
    const Window source = m_source;
    XEvent finished = XdndMessage(m_display, source, m_atoms.xdndFinished,
                                    {long(m_addressed), accepted ? 1L : 0L,
                                     accepted ? long(m_atoms.xdndActionCopy) : long(None), 0, 0});
    Reset();
    XSendEvent(m_display, source, False, NoEventMask, &finished);
    XFlush(m_display);
}

DropForwarder::DropForwarder(Display* display, Window window, const Atoms& atoms)
    : m_display(display), m_window(window), m_atoms(atoms)
{
    // A source searching down the window tree, as TargetAt does, can stop at the first window that
    // announces XDND, so the top-level must announce it for its children.
    MarkXdndAware(display, window, atoms);
}

Window DropForwarder::ChildTarget() const
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    ErrorTrap trap;
    if (!XQueryTree(m_display, m_window, &root, &parent, &children, &count)) return None;
    Window chosen = None;
    // Bottom to top: the last one that takes drops is the topmost.
    for (unsigned int i = 0; i < count; ++i)
    {
        if (DropTargets().count(children[i]) == 0) continue;
        // A child that is unmapped, or has an unmapped ancestor, is passed over even if it is
        // registered.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            chosen = children[i];
    }
    if (children) XFree(children);
    return chosen;
}

bool DropForwarder::Handle(const XEvent& event)
{
    if (!IsTargetMessage(event, m_atoms)) return false;
    const Atom type = event.xclient.message_type;
    // The child is chosen at enter and kept, so that later messages reach the target that knows
    // the source.
    if (type == m_atoms.xdndEnter) m_child = ChildTarget();
    // Looked up again for every message, because the target's destructor may have taken it out of
    // the map since the enter.
    const auto found = m_child != None ? DropTargets().find(m_child) : DropTargets().end();
    if (found != DropTargets().end()) return found->second->Handle(event);
    // Nothing here takes drops: refuse, so that the source does not wait.
    const Window source = static_cast<Window>(event.xclient.data.l[0]);
    Atom reply = None;
    if (type == m_atoms.xdndPosition) reply = m_atoms.xdndStatus;
    else if (type == m_atoms.xdndDrop) reply = m_atoms.xdndFinished;
    // Enter and leave expect no reply.
    if (reply == None || source == None) return true;
    XEvent answer = XdndMessage(m_display, source, reply, {long(m_window), 0, 0, 0, 0});
    ErrorTrap trap;
    XSendEvent(m_display, source, False, NoEventMask, &answer);
    // Called for its round trip: it sends the message out and waits until the server has dealt
    // with it. A source that has vanished does not matter here.
    trap.Failed();
    return true;
}

DragSource::DragSource(Display* display, Window window, const Atoms& atoms)
    : m_display(display), m_window(window), m_atoms(atoms)
{
}

DragSource::~DragSource()
{
    End();
}

bool DragSource::Start(const std::vector<std::string>& paths)
{
    // m_grabbed lasts until the button is released, while m_active lasts on until the drag has
    // ended.
    if (m_active && m_grabbed) return false;
    // A target that never answered the drop must not block every later drag.
    if (m_active)
    {
        LeaveTarget();
        End();
    }
    std::string list = UriListOfPaths(paths);
    if (list.empty()) return false;
    const Time time = LastEventTime();
    XSetSelectionOwner(m_display, m_atoms.xdndSelection, m_window, time);
    // The server silently ignores a request whose time is older than the last change of owner, so
    // the owner has to be asked for.
    if (XGetSelectionOwner(m_display, m_atoms.xdndSelection) != m_window) return false;
    // The cursor font has no file; its icon shape is the nearest.
    m_cursor = XCreateFontCursor(m_display, XC_icon);
    if (XGrabPointer(m_display, m_window, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                     None, m_cursor, CurrentTime) != GrabSuccess)
    {
        XFreeCursor(m_display, m_cursor);
        m_cursor = None;
        return false;
    }
    m_grabbed = true;
    m_active = true;
    m_dropped = false;
    m_releasePending = false;
    // Stored after the last step that can fail, so a failed start leaves the earlier list in
    // place.
    m_uriList = std::move(list);
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(m_display, m_window, &root, &child, &m_rootX, &m_rootY, &x, &y, &mask);
    // Counts the present position as a first move, so that a target already under the pointer gets
    // its enter at once.
    Motion(m_rootX, m_rootY, time);
    return true;
}

bool DragSource::Handle(const XEvent& event)
{
    switch (event.type)
    {
    case MotionNotify:
        if (!m_active || m_dropped || m_releasePending) return false;
        Motion(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
        return true;
    case ButtonRelease:
        if (!m_active || m_dropped) return false;
        Release(event.xbutton.time);
        return true;
    case SelectionRequest:
    {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        // From here on m_active is not asked, so the data can be fetched during the drag as well
        // as after it; End keeps m_uriList.
        if (request.selection != m_atoms.xdndSelection) return false;
        XEvent reply = SelectionNotifyFor(request);
        const Atom property = ReplyProperty(request);
        ErrorTrap trap;
        if (request.target == m_atoms.uriList && !m_uriList.empty())
        {
            XChangeProperty(m_display, request.requestor, property, m_atoms.uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_uriList.data()), int(m_uriList.size()));
            reply.xselection.property = property;
        }
        else if (request.target == m_atoms.targets)
        {
            const Atom targets[] = {m_atoms.targets, m_atoms.uriList};
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 2);
            reply.xselection.property = property;
        }
        XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
        trap.Failed();
        return true;
    }
    case ClientMessage:
    {
        const XClientMessageEvent& message = event.xclient;
        if (!m_active || static_cast<Window>(message.data.l[0]) != m_target || m_target == None) return false;
        if (message.message_type == m_atoms.xdndStatus)
        {
            m_accepted = (message.data.l[1] & 1) != 0;
            // Cleared before the calls below, which would otherwise find an answer still due and
            // go on waiting.
            m_awaitingStatus = false;
            if (m_releasePending) Release(m_lastTime);
            else if (m_positionPending) Motion(m_rootX, m_rootY, m_lastTime);
            return true;
        }
        if (message.message_type == m_atoms.xdndFinished)
        {
            End();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Walks down from the root through the windows under the point until one announces version 3 or
// later; a window manager's frame often lies above the application's window. The result is that
// window even when a proxy takes its messages. proxy and version count only when the result is not
// None.
Window DragSource::TargetAt(int rootX, int rootY, Window& proxy, long& version)
{
    const Window root = DefaultRootWindow(m_display);
    Window current = root;
    for (int depth = 0; depth < 32; ++depth)
    {
        Window child = None;
        int x = 0;
        int y = 0;
        {
            // A window can vanish between two steps, which ends the search without a target.
            ErrorTrap trap;
            XTranslateCoordinates(m_display, root, current, rootX, rootY, &x, &y, &child);
            if (trap.Failed()) return None;
        }
        if (child == None) return None;
        current = child;
        Window aware = current;
        proxy = None;
        const std::vector<long> proxies = LongsProperty(m_display, current, m_atoms.xdndProxy, XA_WINDOW, 1);
        if (!proxies.empty())
        {
            const Window candidate = static_cast<Window>(proxies[0]);
            // The property can outlive the proxy it names, and the id may be in use again, so a
            // proxy counts only if its own property names itself.
            const std::vector<long> self = LongsProperty(m_display, candidate, m_atoms.xdndProxy, XA_WINDOW, 1);
            if (!self.empty() && static_cast<Window>(self[0]) == candidate)
            {
                proxy = candidate;
                aware = candidate;
            }
        }
        const std::vector<long> versions = LongsProperty(m_display, aware, m_atoms.xdndAware, XA_ATOM, 1);
        if (!versions.empty() && versions[0] >= 3)
        {
            version = std::min(versions[0], kXdndVersion);
            return current;
        }
    }
    return None;
}

void DragSource::SendMessage(Window to, Atom type, long l1, long l2, long l3, long l4)
{
    // The event names m_target even when it is sent to a proxy, so that the proxy knows whom it
    // stands for. The first item is our window, where replies go.
    XEvent event = XdndMessage(m_display, m_target, type, {long(m_window), l1, l2, l3, l4});
    ErrorTrap trap;
    XSendEvent(m_display, to, False, NoEventMask, &event);
    trap.Failed();
}

void DragSource::Motion(int rootX, int rootY, Time time)
{
    m_rootX = rootX;
    m_rootY = rootY;
    if (time != CurrentTime) m_lastTime = time;
    Window proxy = None;
    long version = 0;
    const Window target = TargetAt(rootX, rootY, proxy, version);
    if (target != m_target)
    {
        // This also clears m_awaitingStatus, so the new target gets its enter and first position
        // without waiting for the old one's answer.
        LeaveTarget();
        if (target != None)
        {
            m_target = target;
            m_proxy = proxy;
            m_version = version;
            // The version goes in the top byte: 4 << 24 is 67108864. Bit 0 stays clear, so the
            // target reads the types from the message itself.
            SendMessage(m_proxy ? m_proxy : m_target, m_atoms.xdndEnter, m_version << 24, long(m_atoms.uriList), 0, 0);
        }
    }
    if (m_target == None) return;
    if (m_awaitingStatus)
    {
        // Moves made meanwhile only update the stored coordinates; when the status arrives, Handle
        // calls Motion again with the latest.
        m_positionPending = true;
        return;
    }
    m_positionPending = false;
    m_awaitingStatus = true;
    SendMessage(m_proxy ? m_proxy : m_target, m_atoms.xdndPosition, 0, (long(rootX) << 16) | (rootY & 0xFFFF),
                long(m_lastTime), long(m_atoms.xdndActionCopy));
}

void DragSource::Release(Time time)
{
    if (time != CurrentTime) m_lastTime = time;
    // The pointer is given back at once, however long the target takes to answer.
    if (m_grabbed)
    {
        XUngrabPointer(m_display, CurrentTime);
        m_grabbed = false;
    }
    if (m_target != None && m_awaitingStatus)
    {
        // The answer to the last position decides.
        m_releasePending = true;
        return;
    }
    m_releasePending = false;
    if (m_target != None && m_accepted)
    {
        // The drag stays active until the finished message arrives or a new Start gives up on it.
        m_dropped = true;
        SendMessage(m_proxy ? m_proxy : m_target, m_atoms.xdndDrop, 0, long(m_lastTime), 0, 0);
        return;
    }
    LeaveTarget();
    End();
}

void DragSource::LeaveTarget()
{
    // Sent before the fields are cleared, since SendMessage reads m_target.
    if (m_target != None) SendMessage(m_proxy ? m_proxy : m_target, m_atoms.xdndLeave, 0, 0, 0, 0);
    m_target = None;
    m_proxy = None;
    m_accepted = false;
    m_awaitingStatus = false;
    m_positionPending = false;
}

// Can be called in any state and more than once, since the grab and the cursor are released only
// while held. It sends the target nothing, so a target that should hear of the end needs
// LeaveTarget first.
void DragSource::End()
{
    if (m_grabbed) XUngrabPointer(m_display, CurrentTime);
    m_grabbed = false;
    if (m_cursor != None) XFreeCursor(m_display, m_cursor);
    m_cursor = None;
    m_active = false;
    m_dropped = false;
    m_releasePending = false;
    m_target = None;
    m_proxy = None;
    m_accepted = false;
    m_awaitingStatus = false;
    m_positionPending = false;
    XFlush(m_display);
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
