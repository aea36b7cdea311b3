#pragma once
// Mouse cursors on the process-wide connection: the cursor theme's by name,
// one made of pixels, and the cursor a window shows. No X type shows
// through: a cursor is its X id, 0 for none. Editor thread.

#include <cstdint>

namespace VFoundation {

namespace Platform {

namespace X11 {

using CursorId = unsigned long;

// The theme's cursor of that name through libXcursor; where the theme has
// none (a bare server, no theme installed) the core cursor font's shape of
// the name. 0 without a display or for a name neither knows.
CursorId ThemeCursor(const char* name);
// The core cursor font's shape of that name alone (the standard X names, and
// "crossed_circle" as the font's circle); 0 without a display or shape.
CursorId CoreFontCursor(const char* name);
// A cursor of width x height premultiplied ARGB words, row after row, with
// the hot spot moved into the image where it lies outside. 0 without a
// display, for an empty or oversized image, or when the server refuses it.
CursorId ImageCursor(const uint32_t* premultipliedArgb, int width, int height, int hotX, int hotY);
// Frees one made above; 0 is ignored.
void FreeCursor(CursorId cursor);
// The window shows that cursor while the pointer is in it; 0 gives it its
// parent's cursor again.
void DefineCursor(unsigned long window, CursorId cursor);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
