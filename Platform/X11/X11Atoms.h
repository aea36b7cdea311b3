#pragma once
// The atoms of the drag-and-drop and settings protocols, interned once on
// the shared connection. Internal to the X layer.

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace X11 {

struct Atoms
{
    Atom xdndAware;
    Atom xdndProxy;
    Atom xdndEnter;
    Atom xdndPosition;
    Atom xdndStatus;
    Atom xdndLeave;
    Atom xdndDrop;
    Atom xdndFinished;
    Atom xdndSelection;
    Atom xdndTypeList;
    Atom xdndActionCopy;
    Atom uriList;
    Atom utf8String;
    Atom textPlain;
    Atom textPlainUtf8;
    Atom targets;
    Atom dropProperty;
    Atom settingsSelection;
    Atom settingsProperty;
    Atom incr;
};

// The atoms on the shared connection; call only when it exists.
const Atoms& SharedAtoms();
// The same atoms on any connection (tests speak the protocols on their own).
Atoms InternAtoms(Display* display);

// A 32-bit client message of the drag-and-drop protocol for window.
XEvent XdndMessage(Display* display, Window window, Atom type, const long (&data)[5]);

// A property of a window, perhaps of another program: nothing when it is
// missing, of another type (AnyPropertyType takes any) or format, longer
// than maxBytes, or when the window is gone. Format 32 items are longs.
struct Property
{
    Atom type = None;
    std::string bytes;
};
std::optional<Property> ReadProperty(Display* display, Window window, Atom property, Atom type, int format,
                                     size_t maxBytes, bool remove = false);
// The longs of a format 32 property; empty when there is none.
std::vector<long> LongsProperty(Display* display, Window window, Atom property, Atom type, long most);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
