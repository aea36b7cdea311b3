#pragma once
// SIGTERM and SIGINT as a quit request: the handler only writes a byte to a
// self-pipe, which wakes the X loop; the loop takes the request on its
// editor thread. Process-wide.

namespace VFoundation {

namespace Platform {

namespace X11 {

// Installs the handlers and the pipe once; false when the pipe cannot be
// made.
bool InstallQuitSignals();
// Restores the handlers there were and closes the pipe.
void RemoveQuitSignals();
// The pipe's read end, -1 before the install.
int QuitSignalDescriptor();
// True once for every batch of signals since the last call.
bool TakeQuitRequest();

} // namespace X11

} // namespace Platform

} // namespace VFoundation
