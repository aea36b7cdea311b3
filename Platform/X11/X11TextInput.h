#pragma once
// What a key types, through an input context of the window when the server's
// input method opens (dead keys and compose work), else through the plain
// lookup. Internal to the X layer. Editor thread.

#include <X11/Xlib.h>

#include <string>

namespace VFoundation {

namespace Platform {

namespace X11 {

// True when the input method took the event (a dead key waiting for its
// letter); the event is not a key of its own then.
bool FilterInputEvent(XEvent& event);
// The UTF-8 the key press types; empty for releases and keys that type nothing.
std::string KeyText(XKeyEvent& key);
// The window goes: its input context with it.
void ForgetInputWindow(Window window);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
