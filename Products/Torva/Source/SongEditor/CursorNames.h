#pragma once
// The names of the cursors the song page's gestures show, as the cursor
// hotspots file names them.

namespace Defines {

inline constexpr const char kCursorTypeCrosshairs[] = "Selection";
inline constexpr const char kCursorTypeResizeRight[] = "ResizeRight";
inline constexpr const char kCursorTypeResizeLeft[] = "ResizeLeft";
inline constexpr const char kCursorTypeResizeBidir[] = "ResizeBiDir";
inline constexpr const char kCursorTypeDelete[] = "Delete";
inline constexpr const char kCursorTypeDragCopy[] = "DragCopy";
inline constexpr const char kCursorTypePen[] = "Pen";
inline constexpr const char kCursorTypeMultitool[] = "Multi";

} // namespace Defines
