/*
 * Plays either side of a clipboard transfer against the code under test. The constructor prepares
 * the connection on the caller's thread; Own or StartRead then hands it to m_thread, and Stop or
 * FinishRead joins that thread again. Both roles share the one thread member, and assigning to a
 * std::thread that is still joinable ends the program, so a join must come between two starts. The
 * text to serve is stored before the thread starts and the text read is fetched after the join;
 * only the two flags are atomic, because they are used while it runs.
 */
#pragma once
// A second X program on the selections, for tests and benchmarks: a
// connection of its own on a thread of its own that owns CLIPBOARD with a
// text and answers for it (in INCR pieces above 32 KiB), or reads CLIPBOARD
// as a requestor would (INCR pieces too).

#include "X11Selection.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace TorvaTest {

class SelectionPeer
{
public:
    // Without a display the window and the atoms stay 0.
    SelectionPeer()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        m_targets = XInternAtom(m_display, "TARGETS", False);
        m_property = XInternAtom(m_display, "PEER_READ", False);
        m_incr = XInternAtom(m_display, "INCR", False);
        // ReadAnswer learns of each new INCR piece from a PropertyNotify on this window; without
        // this mask it would wait until its deadline.
        XSelectInput(m_display, m_window, PropertyChangeMask);
    }
    ~SelectionPeer()
    {
        // The thread uses m_display, so it has to be joined before the connection closes.
        Stop();
        if (m_display) XCloseDisplay(m_display);
    }
    Window GetWindow() const { return m_window; }

    // Takes CLIPBOARD and answers requests for it until Stop.
    void Own(const std::string& text)
    {
        // Claimed and synced on the caller's thread: when Own returns, the server already knows
        // the owner, and requests that come before Serve runs wait in the queue.
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XSync(m_display, False);
        m_text = text;
        m_running = true;
        m_thread = std::thread([this] { Serve(); });
    }
    void Stop()
    {
        // Ends Serve, which sees the flag after one Wait at the latest when idle. A read does not
        // look at it and is simply waited for.
        m_running = false;
        if (m_thread.joinable()) m_thread.join();
    }

    // Reads CLIPBOARD on the thread; done tells when the answer is in.
    void StartRead()
    {
        m_done = false;
        m_thread = std::thread([this] {
            XConvertSelection(m_display, m_clipboard, m_utf8, m_property, m_window, CurrentTime);
            XFlush(m_display);
            XEvent event;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // One deadline covers the notification and all INCR pieces, so a silent owner costs
            // three seconds at most.
            while (std::chrono::steady_clock::now() < deadline)
            {
                if (XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &event))
                {
                    // A property of None means that the conversion was refused or that nobody owns
                    // the selection; there is nothing to fetch then.
                    if (event.xselection.property != None) m_read = ReadAnswer(deadline);
                    break;
                }
                Wait();
            }
            // Set last, so that whoever sees ReadDone answer true finds m_read already written.
            m_done = true;
        });
    }
    bool ReadDone() const { return m_done; }
    std::optional<std::string> FinishRead()
    {
        if (m_thread.joinable()) m_thread.join();
        return m_read;
    }

private:
    void Wait()
    {
        // The 20 ms limit lets the calling loops check their flag or deadline again. They look
        // into Xlib's queue first, because events already taken off the socket no longer wake
        // poll.
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, 20);
    }

    // The whole text, or its INCR pieces until the empty one.
    std::optional<std::string> ReadAnswer(std::chrono::steady_clock::time_point deadline)
    {
        Atom type = 0;
        // Reading also deletes the property. For an INCR answer that deletion is what asks the
        // owner for the first piece.
        std::optional<std::string> first = ReadProperty(&type);
        if (type != m_incr) return first;
        std::string text;
        XEvent event;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (!XCheckTypedWindowEvent(m_display, m_window, PropertyNotify, &event))
            {
                Wait();
                continue;
            }
            // Our own deletions are reported here as well, as PropertyDelete, and are skipped.
            if (event.xproperty.atom != m_property || event.xproperty.state != PropertyNewValue) continue;
            std::optional<std::string> piece = ReadProperty(&type);
            // One read can overtake its notification: the event for the INCR mark is still queued
            // when the mark is already gone. No property gives nullopt and is passed over, while
            // an existing empty one gives an empty string and ends the text.
            if (!piece) continue;
            if (piece->empty()) return text;
            text += *piece;
        }
        return std::nullopt;
    }

    std::optional<std::string> ReadProperty(Atom* typeOut)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<std::string> text;
        // The length counts 32-bit units, so up to 4 MiB are read at once. True deletes the
        // property once it is read to its end. An INCR mark gives an empty string, since its
        // content is a size and not text.
        if (XGetWindowProperty(m_display, m_window, m_property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && (type == m_utf8 || type == m_incr))
            text = std::string(reinterpret_cast<char*>(data), type == m_incr ? 0 : count);
        if (data) XFree(data);
        *typeOut = type;
        return text;
    }

    void Serve()
    {
        constexpr size_t kPiece = 32 * 1024;
        while (m_running)
        {
            // XNextEvent would block on an empty queue, and Stop would then wait for the next
            // event.
            if (XPending(m_display) == 0)
            {
                Wait();
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            // The requestor deletes the property when it has taken a piece, which is the cue for
            // the next one. A text of 70000 bytes goes out as 32768, 32768, 4464 and then 0 bytes;
            // the empty piece marks the end and clears m_incrTo.
            if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete && m_incrTo &&
                event.xproperty.window == m_incrTo && event.xproperty.atom == m_incrProperty)
            {
                const size_t n = std::min(kPiece, m_text.size() - m_incrSent);
                XChangeProperty(m_display, m_incrTo, m_incrProperty, m_utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data() + m_incrSent), int(n));
                m_incrSent += n;
                if (n == 0) m_incrTo = 0;
                XFlush(m_display);
                continue;
            }
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply = VFoundation::Platform::X11::SelectionNotifyFor(request);
            if (request.target == m_utf8 && m_text.size() > kPiece)
            {
                // Event masks are kept per client, so the requestor's own mask is untouched.
                // Selected before the reply goes out, or its first deletion could be missed.
                XSelectInput(m_display, request.requestor, PropertyChangeMask);
                // Xlib takes format 32 data as an array of long, whatever the size of long.
                const long size = long(m_text.size());
                XChangeProperty(m_display, request.requestor, request.property, m_incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                m_incrTo = request.requestor;
                m_incrProperty = request.property;
                m_incrSent = 0;
                reply.xselection.property = request.property;
            }
            else if (request.target == m_utf8)
            {
                XChangeProperty(m_display, request.requestor, request.property, m_utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data()), int(m_text.size()));
                reply.xselection.property = request.property;
            }
            // Sent after the property is written, because the requestor reads it on this event.
            // Targets other than UTF8_STRING, TARGETS included, get the reply just as
            // SelectionNotifyFor made it.
            XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
            XFlush(m_display);
        }
    }

    // The one INCR transfer under way, used by Serve alone; m_incrTo is 0 when there is none.
    Window m_incrTo = 0;
    Atom m_incrProperty = 0;
    size_t m_incrSent = 0;
    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_clipboard = 0, m_utf8 = 0, m_targets = 0, m_property = 0, m_incr = 0;
    std::string m_text;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_done{false};
    std::optional<std::string> m_read;
    std::thread m_thread;
};

} // namespace TorvaTest
