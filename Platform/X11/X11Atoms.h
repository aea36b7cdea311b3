#pragma once
// The atoms of the drag-and-drop and settings protocols, interned once on
// the shared connection. Internal to the X layer.

#include <X11/Xlib.h>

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
};

// The atoms on the shared connection; call only when it exists.
const Atoms& SharedAtoms();
// The same atoms on any connection (tests speak the protocols on their own).
Atoms InternAtoms(Display* display);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
