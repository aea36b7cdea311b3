/*
 * Paints a strip whose left half is cut away by two quarter circles, for controls that are a
 * CtrlPanel or derive from it. Draw takes size and colours from the control it is given, fills one
 * closed path and then strokes two whole ellipses that the clip reduces to arcs. Nothing is kept
 * between calls.
 */
#include "LayerTableCurveRenderer.h"

#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <cmath>
#include <numbers>

V_IMPLEMENT_CLASS(LayerTableCurveRenderer, VCtrl::GraphicsRenderer)

using VCtrl::GraphicsPoint;
using VCtrl::SColour;

LayerTableCurveRenderer::LayerTableCurveRenderer(VFoundation::VClass* cls) : GraphicsRenderer(cls ? cls : TheClass())
{
}

bool LayerTableCurveRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    return cls && cls->IsSubClassOfClass(VCtrl::CtrlPanel::TheClass());
}

void LayerTableCurveRenderer::Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control)
{
    if (!control) return;
    const float w = static_cast<float>(control->Width());
    const float h = static_cast<float>(control->Height());
    if (w <= 0.0f || h <= 0.0f) return;
    const float r = w / 2.0f;
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
    const SColour fill = VCtrl::CtrlStyle::GetColour(control, VCtrl::CtrlStyle::colFill, SColour(VCtrl::VColour::Pink()));
    const SColour border =
        VCtrl::CtrlStyle::GetColour(control, VCtrl::CtrlStyle::colBorder, SColour(VCtrl::VColour::Pink()));
    context.SaveState();
    // Without the clip the ellipses below would be stroked in full, past the left, top and bottom
    // edges of the control.
    context.SetClipRect(0, 0, control->Width(), control->Height());
    // The rectangle less the quarter discs on the two left corners: y runs
    // down, so both arcs turn against the clock on screen.
    const VCtrl::GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
    // For w 20 and h 60 the radius is 10: the lower arc runs from (10, 60) to (0, 50), the upper
    // one from (0, 10) to (10, 0). If the path can't be locked the fill is skipped, but the
    // outlines are still drawn.
    if (const auto path = handle.lock())
    {
        path->OpenSubpath(GraphicsPoint{w, 0.0f});
        path->AddLine(GraphicsPoint{w, h});
        path->AddLine(GraphicsPoint{r, h});
        path->AddArc(GraphicsPoint{0.0f, h}, r, 0.0f, -kHalfPi, false);
        path->AddLine(GraphicsPoint{0.0f, r});
        path->AddArc(GraphicsPoint{0.0f, 0.0f}, r, kHalfPi, 0.0f, false);
        path->Close();
        context.DrawPathSolid(handle, fill);
    }
    context.Destroy(handle);
    // Only the arcs inside the strip show.
    const int top = static_cast<int>(std::floor(1.0f - r));
    // For w 20 and h 60 both boxes start at x -11 and are 21 by 20, with their tops at -9 and 49.
    const int bottom = static_cast<int>(std::floor(-1.0f - r + h));
    const int left = static_cast<int>(std::floor(-1.0f - r));
    const int width = static_cast<int>(std::floor(w + 1.0f));
    const int height = static_cast<int>(std::floor(w));
    context.DrawEllipse(left, top, width, height, border, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
    context.DrawEllipse(left, bottom, width, height, border, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
    context.RestoreState();
}
