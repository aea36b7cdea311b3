#pragma once
// The pieces of the editor's drag cursors: a small mouse arrow and the three
// signs of what a drop does (a plus for copy, a double arrow for swap, one
// arrow for move). Callers draw them into an offscreen picture of the dragged
// control and turn it into a cursor. No state. Editor thread.

#include "GraphicsContext.h"
#include "SColour.h"
#include "TRect.h"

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

} // namespace CursorUtilities
