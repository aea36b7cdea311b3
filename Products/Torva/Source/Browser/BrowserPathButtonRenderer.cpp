/*
 * Paints a button as one step of a path, in a look that depends on its value. An on button ends in
 * a vertical line, with a star if its display name contains "(No slice)"; an off button ends in an
 * arrow head pointing right. The text is drawn last, shortened to the room the mark leaves. No
 * state is kept between calls, so one shared renderer can serve many buttons.
 */
#include "BrowserPathButtonRenderer.h"

#include "CtrlButton.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <cmath>

V_IMPLEMENT_CLASS(BrowserPathButtonRenderer, VCtrl::GraphicsRenderer)

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::SColour;

BrowserPathButtonRenderer::BrowserPathButtonRenderer(VFoundation::VClass* cls) : GraphicsRenderer(cls ? cls : TheClass())
{
}

// Created on the first call and then kept for the life of the program by the static reference.
const VFoundation::VObjectRef<BrowserPathButtonRenderer>& BrowserPathButtonRenderer::Shared()
{
    static const VFoundation::VObjectRef<BrowserPathButtonRenderer> s_shared = BrowserPathButtonRenderer::NewTyped();
    return s_shared;
}

bool BrowserPathButtonRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    // Subclasses of CtrlButton are accepted too, in line with the dynamic_cast in Draw; a null
    // class is refused.
    return cls && cls->IsSubClassOfClass(VCtrl::CtrlButton::TheClass());
}

void BrowserPathButtonRenderer::Draw(GraphicsContext& context, VCtrl::Ctrl* control)
{
    auto* button = dynamic_cast<VCtrl::CtrlButton*>(control);
    if (!button) return;
    const float w = static_cast<float>(button->Width());
    const float h = static_cast<float>(button->Height());
    const SColour border = CtrlStyle::GetColour(button, CtrlStyle::colBorder, SColour(VCtrl::VColour::LightGrey()));
    const SColour text = CtrlStyle::GetColour(button, CtrlStyle::colText, SColour(VCtrl::VColour::White()));
    if (button->BoolValue())
    {
        context.DrawLine(GraphicsPoint(w + 0.5f, 0.5f), GraphicsPoint(w + 0.5f, h + 0.5f), border, 1.0f,
                         GraphicsContext::kLineStyleSolid);
        if (button->GetDisplayName().StdString().find("(No slice)") != std::string::npos)
        {
            const GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
            // The handle does not own the path, so it is locked before use. Destroy runs whether
            // or not the lock succeeds.
            if (const auto path = handle.lock())
            {
                const float cx = w - 10.0f, cy = h / 2.0f;
                // The star scales with the height, but its centre stays 10 from the right edge. At
                // h = 20 the radii are 8 and 3, and the top point lies at y = 2.
                const float outer = 0.4f * h, inner = 0.15f * h;
                constexpr float kPi = 3.14159265f;
                for (int p = 0; p < 10; ++p)
                {
                    // Point 0 straight up; outer and inner corners alternate.
                    const float angle = -kPi / 2.0f + static_cast<float>(p) * kPi / 5.0f;
                    // Corners are 36 degrees apart: p = 0 lies at -90 degrees on the outer radius,
                    // p = 1 at -54 on the inner. As y grows downwards, -90 degrees is up.
                    const float r = p % 2 == 0 ? outer : inner;
                    const GraphicsPoint corner(cx + r * std::cos(angle), cy + r * std::sin(angle));
                    if (p == 0)
                        path->OpenSubpath(corner);
                    else
                        path->AddLine(corner);
                }
                path->Close();
                context.DrawPath(handle, text, 1.0f, GraphicsContext::kLineStyleSolid);
            }
            context.Destroy(handle);
        }
    }
    else
    {
        // The two lines start 10 before the right edge, at top and bottom, and meet at its middle.
        context.DrawLine(GraphicsPoint(w - 10.0f, 0.0f), GraphicsPoint(w, h / 2.0f), border, 1.0f,
                         GraphicsContext::kLineStyleSolid);
        context.DrawLine(GraphicsPoint(w - 10.0f, h), GraphicsPoint(w, h / 2.0f), border, 1.0f,
                         GraphicsContext::kLineStyleSolid);
    }
    // A folder cut to the bar's room keeps its name's ends (the style's
    // shortening), clear of the arrow or the star.
    const bool star = button->BoolValue() && button->GetDisplayName().StdString().find("(No slice)") != std::string::npos;
    // At w = 100 the text gets 96 when on, 76 when on with a star, and 92 when off.
    const float room = button->BoolValue() ? w - 4.0f - (star ? 20.0f : 0.0f) : w - 8.0f;
    context.DrawText(VCtrl::GraphicsRect(2.0f, 0.0f, w - 4.0f, h),
                     CtrlStyle::ShortenStringUsingTextAttributes(button, button->GetText(), context, room), text,
                     CtrlStyle::GetFont(button, CtrlStyle::font), GraphicsContext::kAlignLeft,
                     GraphicsContext::kAlignVCenter);
}
