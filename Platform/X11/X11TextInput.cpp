/*
 * Turns key events into UTF-8 with one input method for the process and one input context per
 * window, made when a key event first needs it. An event goes through the filter first and, if it
 * is not taken there, to the lookup; both use the same context. Without a context, the lookup
 * converts Latin-1 by hand.
 */
#include "X11TextInput.h"

#include <X11/Xutil.h>

#include <unordered_map>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

struct InputMethod
{
    bool tried = false;
    Display* display = nullptr;
    XIM im = nullptr;
    std::unordered_map<Window, XIC> contexts;

    ~InputMethod()
    {
        // Contexts belong to the input method, so they go before it is closed.
        for (auto& [window, ic] : contexts) XDestroyIC(ic);
        if (im) XCloseIM(im);
    }

    XIC ContextOf(Display* d, Window window)
    {
        // Opening is tried once. If it fails, or if a later event comes from another display,
        // callers get nullptr and use the plain lookup.
        if (!tried)
        {
            tried = true;
            display = d;
            im = XOpenIM(d, nullptr, nullptr, nullptr);
        }
        if (!im || d != display) return nullptr;
        if (auto found = contexts.find(window); found != contexts.end()) return found->second;
        XIC ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                           XNFocusWindow, window, nullptr);
        if (ic) contexts.emplace(window, ic);
        return ic;
    }
};

InputMethod& TheInputMethod()
{
    static InputMethod method;
    return method;
}

} // namespace

bool FilterInputEvent(XEvent& event)
{
    if (event.type != KeyPress && event.type != KeyRelease) return false;
    if (!TheInputMethod().ContextOf(event.xkey.display, event.xkey.window)) return false;
    return XFilterEvent(&event, None) == True;
}

std::string KeyText(XKeyEvent& key)
{
    if (key.type != KeyPress) return {};
    char buffer[64];
    KeySym keysym = NoSymbol;
    if (XIC ic = TheInputMethod().ContextOf(key.display, key.window))
    {
        Status status = 0;
        const int length = Xutf8LookupString(ic, &key, buffer, sizeof(buffer), &keysym, &status);
        // These statuses mean that the buffer holds characters; otherwise the key typed nothing to
        // use.
        if (status == XLookupChars || status == XLookupBoth) return std::string(buffer, size_t(length));
        return {};
    }
    const int length = XLookupString(&key, buffer, sizeof(buffer), &keysym, nullptr);
    // The plain lookup gives Latin-1.
    std::string text;
    for (int i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c < 0x80)
            text.push_back(char(c));
        else
        {
            // Latin-1 from 0x80 up becomes two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
            // 0xA9.
            text.push_back(char(0xC0 | (c >> 6)));
            text.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

void ForgetInputWindow(Window window)
{
    InputMethod& method = TheInputMethod();
    if (auto found = method.contexts.find(window); found != method.contexts.end())
    {
        XDestroyIC(found->second);
        method.contexts.erase(found);
    }
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
