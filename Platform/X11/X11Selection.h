#pragma once
// Text on the X selections: CLIPBOARD for cut, copy and paste, PRIMARY for
// what is selected. We answer TARGETS and UTF8_STRING, in INCR pieces when
// the text is larger than one request may carry, and read UTF8_STRING from
// another owner the same way. Editor thread.

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>

namespace VFoundation {

namespace Platform {

namespace X11 {

enum class Selection
{
    kClipboard,
    kPrimary,
};

// We own the selection with the text from now on; false without a display
// or when the server gave it to someone else.
bool OwnSelection(Selection which, const std::string& text);
// Whether we own it now (another owner taking it ends ours).
bool OwnsSelection(Selection which);
// Gives ours up; the text we kept is zeroed.
void DisownSelection(Selection which);

// The selection's UTF-8 text: our own when we own it, else converted from
// its owner within the time; nothing when there is no owner, no text, or no
// answer in time. Only the answer's events are taken from the queue.
std::optional<std::string> ReadSelection(Selection which, double timeoutMs = 1000.0);

// Texts longer than this go in INCR pieces of this size.
size_t SelectionPieceBytes();

// The answer to a request, refusing (no property) until the caller names one.
XEvent SelectionNotifyFor(const XSelectionRequestEvent& request);
// Where the answer to a request goes: old clients name no property, and the
// target stands for it.
Atom ReplyProperty(const XSelectionRequestEvent& request);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
