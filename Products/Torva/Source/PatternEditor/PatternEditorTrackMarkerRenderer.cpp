/*
 * Draws a left-pointing triangle for CtrlButton controls and keeps no state between calls.
 * CanRenderClass accepts a control by its class, and Draw then reads size, modal state and style
 * colours afresh from the button, so a change shows at the next drawing.
 */
#include "PatternEditorTrackMarkerRenderer.h"

#include "CtrlButton.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>

V_IMPLEMENT_CLASS(PatternEditorTrackMarkerRenderer, VCtrl::GraphicsRenderer)

PatternEditorTrackMarkerRenderer::PatternEditorTrackMarkerRenderer(VFoundation::VClass* cls)
    : GraphicsRenderer(cls ? cls : TheClass())
{
}

bool PatternEditorTrackMarkerRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    return cls && cls->IsSubClassOfClass(VCtrl::CtrlButton::TheClass());
}

void PatternEditorTrackMarkerRenderer::Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control)
{
    using VCtrl::CtrlStyle;
    using VCtrl::SColour;
    using VCtrl::VColour;
    auto* button = dynamic_cast<VCtrl::CtrlButton*>(control);
    if (!button) return;
    const float h = static_cast<float>(button->Height());
    const float w = static_cast<float>(button->Width());
    // Half the length of the triangle's upright side. Heights above 12 count as 12, so a tall
    // button does not get a tall arrow: a height of 10 gives 4, a height of 30 gives 4.8.
    const float a = 0.4f * std::min(h, 12.0f);
    const SColour border = CtrlStyle::GetColour(button, CtrlStyle::colBorder, SColour(VColour::White()));
    const SColour fill = CtrlStyle::GetColour(button, button->IsModal() ? CtrlStyle::colAltFill : CtrlStyle::colFill,
                                              SColour(VColour::DarkGrey()));
    const VCtrl::GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
    const auto path = handle.lock();
    // The handle does not own the path; without one there is nothing to fill or destroy.
    if (!path) return;
    path->OpenSubpath(VCtrl::GraphicsPoint(1.0f, h / 2.0f));
    path->AddLine(VCtrl::GraphicsPoint(0.7f * w, h / 2.0f - a));
    path->AddLine(VCtrl::GraphicsPoint(0.7f * w, h / 2.0f + a));
    path->Close();
    // Filled first, so the whole outline shows.
    context.DrawPathSolid(handle, fill);
    context.DrawPath(handle, border, 2.0f, VCtrl::GraphicsContext::kLineStyleSolid);
    context.Destroy(handle);
}
