/*
 * Serves text to other X clients and fetches theirs through one hidden window. Outgoing text waits
 * in m_owned until a SelectionRequest reaches HandleEvent and Answer sends it, whole or as the
 * start of a transfer that goes on as the requestor deletes its property. Incoming text is fetched
 * by Read, which blocks on the connection until a deadline and leaves unrelated events queued. Own
 * and Read go through Ready first, since it makes the window and the atoms the rest depends on.
 * Kept text is overwritten when it is given up.
 */
#include "X11Selection.h"

#include "X11Atoms.h"
#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

// clear() alone would leave the characters in the string's buffer, so they are overwritten first.
// Empty text is skipped.
void Zero(std::string& text)
{
    if (!text.empty()) std::memset(text.data(), 0, text.size());
    text.clear();
}

// A piece being sent to one requestor's property.
struct Transfer
{
    Window requestor = 0;
    Atom property = None;
    std::string text;
    // Bytes of text already written to the property; the next piece starts here.
    size_t sent = 0;
};

// The same window is the owner named to the server, the requestor of our own reads and the key for
// event dispatch, so its loss ends all of these together.
class Selections : public EventHandler
{
public:
    ~Selections() override
    {
        for (Owned& owned : m_owned) Zero(owned.text);
        for (Transfer& t : m_transfers) Zero(t.text);
    }

    // Makes the window on first use and again after the connection is lost. While both still stand
    // it returns at once, so callers can run it before each operation.
    bool Ready()
    {
        // A window on a connection the server dropped is gone with it.
        if (m_window && !IsConnectionLost(m_display)) return true;
        m_window = 0;
        m_display = SharedDisplay();
        if (!m_display) return false;
        XSetWindowAttributes attributes{};
        // Read learns of INCR pieces from PropertyNotify on this window; without this mask they
        // would arrive unnoticed.
        attributes.event_mask = PropertyChangeMask;
        // Never mapped, so it shows nothing; it has to exist only to own selections and hold
        // properties.
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
        m_atoms[0] = XInternAtom(m_display, "CLIPBOARD", False);
        m_atoms[1] = XA_PRIMARY;
        m_readProperty = XInternAtom(m_display, "TORVA2_SELECTION", False);
        RegisterWindow(m_window, this);
        return m_window != 0;
    }

    Atom AtomOf(Selection which) const { return m_atoms[which == Selection::kClipboard ? 0 : 1]; }
    int Index(Selection which) const { return which == Selection::kClipboard ? 0 : 1; }

    bool Own(Selection which, const std::string& text)
    {
        if (!Ready()) return false;
        Owned& owned = m_owned[Index(which)];
        Zero(owned.text);
        owned.text = text;
        // Disown passes this same time again. If another client has taken the selection since, the
        // server ignores the older request and the new owner keeps it.
        owned.time = LastEventTime();
        XSetSelectionOwner(m_display, AtomOf(which), m_window, owned.time);
        // XSetSelectionOwner reports no result, and the server silently ignores a request with an
        // outdated time, so the owner is asked back before we claim success.
        owned.owns = XGetSelectionOwner(m_display, AtomOf(which)) == m_window;
        if (!owned.owns) Zero(owned.text);
        return owned.owns;
    }

    bool Owns(Selection which) const { return m_window && m_owned[Index(which)].owns; }

    void Disown(Selection which)
    {
        Owned& owned = m_owned[Index(which)];
        if (owned.owns && m_display) XSetSelectionOwner(m_display, AtomOf(which), None, owned.time);
        owned.owns = false;
        Zero(owned.text);
    }

    std::optional<std::string> Read(Selection which, double timeoutMs)
    {
        if (!Ready()) return std::nullopt;
        // Our own text is returned directly. A request to ourselves would wait for HandleEvent to
        // answer it, which cannot happen while this call blocks.
        if (Owns(which)) return m_owned[Index(which)].text;
        const Atoms& atoms = SharedAtoms();
        // Clears what an earlier read may have left, so that it cannot pass for the new answer.
        XDeleteProperty(m_display, m_window, m_readProperty);
        XConvertSelection(m_display, AtomOf(which), atoms.utf8String, m_readProperty, m_window, LastEventTime());
        // One deadline covers the whole read. With 1000 ms, an INCR transfer must deliver all its
        // pieces within that second, not one piece a second.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<long long>(timeoutMs * 1000.0));
        XEvent event;
        if (!WaitFor(SelectionNotify, event, deadline)) return std::nullopt;
        // The owner refused the target, or the selection has no owner.
        if (event.xselection.property == None) return std::nullopt;
        // The notices of the property set before the answer are stale.
        XEvent stale;
        while (XCheckTypedWindowEvent(m_display, m_window, PropertyNotify, &stale)) {}
        // INCR's announcement is of format 32; deleting it starts the pieces.
        if (ReadProperty(m_display, m_window, m_readProperty, atoms.incr, 32, 64))
        {
            XDeleteProperty(m_display, m_window, m_readProperty);
            XFlush(m_display);
            std::string text;
            for (;;)
            {
                if (!WaitFor(PropertyNotify, event, deadline)) return std::nullopt;
                // Our own deletes raise PropertyNotify too, with state PropertyDelete; a new value
                // of the read property is what marks a piece.
                if (event.xproperty.atom != m_readProperty || event.xproperty.state != PropertyNewValue) continue;
                std::optional<Property> piece = TakeProperty();
                if (!piece) return std::nullopt;
                // A piece of zero length is how INCR marks the end, so the text is complete.
                if (piece->bytes.empty()) return text;
                text.append(piece->bytes);
            }
        }
        std::optional<Property> whole = TakeProperty();
        if (!whole || whole->type != atoms.utf8String) return std::nullopt;
        return whole->bytes;
    }

    void HandleEvent(XEvent& event) override
    {
        switch (event.type)
        {
        case SelectionRequest: Answer(event.xselectionrequest); break;
        case SelectionClear:
            for (Selection which : {Selection::kClipboard, Selection::kPrimary})
                if (event.xselectionclear.selection == AtomOf(which))
                {
                    // Another client took the selection. Transfers already under way go on,
                    // because they hold their own copy of the text.
                    m_owned[Index(which)].owns = false;
                    Zero(m_owned[Index(which)].text);
                }
            break;
        case PropertyNotify:
            // A delete means the requestor has taken the last piece. Deletes that match no
            // transfer, such as those Read makes on our own window, are ignored further down.
            if (event.xproperty.state == PropertyDelete) SendNextPiece(event.xproperty.window, event.xproperty.atom);
            break;
        default: break;
        }
    }

private:
    struct Owned
    {
        bool owns = false;
        std::string text;
        Time time = CurrentTime;
    };

    // Reads the answer, then deletes it once: the delete is what lets an
    // INCR owner write its next piece.
    std::optional<Property> TakeProperty()
    {
        std::optional<Property> read =
            ReadProperty(m_display, m_window, m_readProperty, AnyPropertyType, 8, 64u * 1024u * 1024u);
        XDeleteProperty(m_display, m_window, m_readProperty);
        XFlush(m_display);
        return read;
    }

    // Takes the first event of that type for our window, waiting on the
    // connection until the deadline; others stay queued.
    bool WaitFor(int type, XEvent& event, std::chrono::steady_clock::time_point deadline)
    {
        for (;;)
        {
            // The queue is looked at before the time, so an event that has already arrived is
            // taken even when the deadline has passed.
            if (XCheckTypedWindowEvent(m_display, m_window, type, &event)) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            // Sleeps at most 50 ms before looking at the queue again: with 300 ms left it waits up
            // to 50, with 20 left up to 20.
            poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
        }
    }

    // Replies to refused requests as well: reply keeps property None unless a branch below writes
    // data, so a requestor is told no rather than left to time out.
    void Answer(const XSelectionRequestEvent& request)
    {
        const Atoms& atoms = SharedAtoms();
        XEvent reply = SelectionNotifyFor(request);
        const Atom property = ReplyProperty(request);
        const Owned* owned = nullptr;
        for (Selection which : {Selection::kClipboard, Selection::kPrimary})
            if (request.selection == AtomOf(which) && m_owned[Index(which)].owns) owned = &m_owned[Index(which)];
        // The requestor's window belongs to another client and may vanish at any moment, which
        // makes the requests below fail.
        ErrorTrap trap;
        if (owned && request.target == atoms.targets)
        {
            const Atom targets[] = {atoms.targets, atoms.utf8String};
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 2);
            reply.xselection.property = property;
        }
        else if (owned && request.target == atoms.utf8String)
        {
            if (owned->text.size() <= SelectionPieceBytes())
                XChangeProperty(m_display, request.requestor, property, atoms.utf8String, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(owned->text.data()),
                                static_cast<int>(owned->text.size()));
            else
                StartIncr(request.requestor, property, owned->text);
            reply.xselection.property = property;
        }
        // Sent after the property is written, so the data is there when the requestor reads the
        // notice.
        XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
        XFlush(m_display);
        // Drops the transfer StartIncr may just have added, since its requestor will never ask for
        // a piece.
        if (trap.Failed()) Forget(request.requestor, property);
    }

    void StartIncr(Window requestor, Atom property, const std::string& text)
    {
        // A new request for the same window and property replaces an unfinished transfer; two
        // would mix their pieces.
        Forget(requestor, property);
        // The requestor's deletes tell when the next piece may go.
        XSelectInput(m_display, requestor, PropertyChangeMask);
        // Routes the requestor's PropertyNotify events to HandleEvent. Our own window is
        // registered already.
        if (requestor != m_window) RegisterWindow(requestor, this);
        // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the size
        // must be a long.
        const long size = static_cast<long>(text.size());
        XChangeProperty(m_display, requestor, property, SharedAtoms().incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        // The transfer keeps a copy of the text, as Own, Disown or a SelectionClear may zero the
        // original before the last piece has gone.
        m_transfers.push_back({requestor, property, text, 0});
    }

    void SendNextPiece(Window requestor, Atom property)
    {
        auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
                               [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
        if (it == m_transfers.end()) return;
        // A text of 150000 bytes goes as 65536, 65536 and 18928 bytes, then 0. The empty piece has
        // to be written too, because it tells the requestor that the text has ended.
        const size_t n = std::min(SelectionPieceBytes(), it->text.size() - it->sent);
        ErrorTrap trap;
        XChangeProperty(m_display, requestor, property, SharedAtoms().utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->text.data() + it->sent), static_cast<int>(n));
        XFlush(m_display);
        it->sent += n;
        // Reached after the empty piece or a failed write; Forget erases the entry, so it must not
        // be used afterwards.
        if (n == 0 || trap.Failed()) Forget(requestor, property);
    }

    void Forget(Window requestor, Atom property)
    {
        for (auto it = m_transfers.begin(); it != m_transfers.end();)
        {
            if (it->requestor == requestor && it->property == property)
            {
                Zero(it->text);
                it = m_transfers.erase(it);
            }
            else
                ++it;
        }
        const bool stillUsed = std::any_of(m_transfers.begin(), m_transfers.end(),
                                           [&](const Transfer& t) { return t.requestor == requestor; });
        // One requestor may have transfers on several properties, so its window is released with
        // the last one. Our own window is left alone: it needs its registration and event mask for
        // later reads.
        if (!stillUsed && requestor != m_window)
        {
            UnregisterWindow(requestor);
            ErrorTrap trap;
            XSelectInput(m_display, requestor, NoEventMask);
            (void)trap.Failed();
        }
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_atoms[2] = {None, None};
    Atom m_readProperty = None;
    Owned m_owned[2];
    std::vector<Transfer> m_transfers;
};

Selections& TheSelections()
{
    // Built on the first call, so no X work happens at program start.
    static Selections selections;
    return selections;
}

} // namespace

bool OwnSelection(Selection which, const std::string& text) { return TheSelections().Own(which, text); }

bool OwnsSelection(Selection which) { return TheSelections().Owns(which); }

void DisownSelection(Selection which) { TheSelections().Disown(which); }

std::optional<std::string> ReadSelection(Selection which, double timeoutMs)
{
    return TheSelections().Read(which, timeoutMs);
}

XEvent SelectionNotifyFor(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    return reply;
}

Atom ReplyProperty(const XSelectionRequestEvent& request)
{
    return request.property != None ? request.property : request.target;
}

size_t SelectionPieceBytes()
{
    // Well under the smallest request the core protocol allows.
    return 64u * 1024u;
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
