#pragma once
// The pieces of the editor's drag cursors: a small mouse arrow and the three
// signs of what a drop does (a plus for copy, a double arrow for swap, one
// arrow for move). Callers draw them into an offscreen picture of the dragged
// control and turn it into a cursor. No state. Editor thread.

#include "GraphicsContext.h"
#include "SColour.h"
#include "TRect.h"
#include "VObject.h"

namespace VCtrl {
class Ctrl;
class VImage;
class VMouseCursor;
} // namespace VCtrl

namespace CursorUtilities {

// Made when the library loads.
extern const VCtrl::SColour kSignColour;
extern const VCtrl::SColour kSignBorderColour;
// The opacity of the dragged content under a drag cursor's arrow.
inline constexpr float kCursorBackgroundAlpha = 0.65f;

// The arrow's tip lies on the point.
void DrawCursorArrow(const VCtrl::TPoint<int>& point, VCtrl::GraphicsContext& context);
void DrawCursorCopyPlusSign(const VCtrl::TRect<int>& rect, VCtrl::GraphicsContext& context);
void DrawCursorSwapSign(const VCtrl::TRect<int>& rect, VCtrl::GraphicsContext& context);
void DrawCursorMoveSign(const VCtrl::TRect<int>& rect, VCtrl::GraphicsContext& context);

using DrawSign = void (*)(const VCtrl::TRect<int>& rect, VCtrl::GraphicsContext& context);

// A dragged control's cursor and the picture it is made from, both or
// neither.
struct DragCursor
{
    VFoundation::VObjectRef<VCtrl::VImage> image;
    VFoundation::VObjectRef<VCtrl::VMouseCursor> cursor;
};

// The cursor of a dragged control: the control at the background's opacity
// in a picture 10 wider and 15 taller, the arrow's tip on the hot spot (the
// cursor's) and the sign in signRect over both. Empty when the control has
// no size or no picture can be made.
DragCursor MakeControlDragCursor(VCtrl::Ctrl& control, const VCtrl::TPoint<int>& hot, DrawSign sign,
                                 const VCtrl::TRect<int>& signRect);

} // namespace CursorUtilities
