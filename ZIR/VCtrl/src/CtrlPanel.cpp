/*
 * Paints a container in two passes, the background first and the children over it, so the panel's
 * own fill does not cover a child. Colours, border width and corners are read from the effective
 * style at drawing time, with standard control colours as fallbacks. The background takes one of
 * two routes: the control's default fill, or a linear gradient drawn as a plain rectangle, a
 * rounded rectangle or a path. The layer description at the end follows the numbering used by
 * DrawLayer.
 */
#include "CtrlPanel.h"

#include "GradientPanelStyle.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPanel, Ctrl)

namespace {

constexpr float kEpsilon = 0.000001f;

} // namespace

CtrlPanel::~CtrlPanel() = default;

// A border and no shadow.
VObjectRef<CtrlStyle> CtrlPanel::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

void CtrlPanel::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlPanel::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawBackground(context);
    else
        DrawChildren(context);
}

void CtrlPanel::DrawBackground(GraphicsContext& context)
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VColour::StandardControlBackground()));
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    const float borderWidth = CtrlStyle::GetBorderWidth(this, 1.0f);
    // Used by the gradient shapes below; the default fill reads the border itself. The attribute
    // must be present and true, and a width under kEpsilon counts as no border.
    const bool drawBorder = style && style->HasAttribute(CtrlStyle::optDrawBorder) &&
                            style->GetBoolAttribute(CtrlStyle::optDrawBorder) && std::fabs(borderWidth) >= kEpsilon;
    bool corners[4];
    CtrlStyle::GetRoundingOptions(this, corners);
    const float radius = CtrlStyle::GetRounding(this, 0.0f);
    const bool anyCorner = corners[0] || corners[1] || corners[2] || corners[3];
    const bool allCorners = corners[0] && corners[1] && corners[2] && corners[3];

    // The class is checked before the points because their indices belong to GradientPanelStyle.
    // One end point is enough, as the other gets a default. A true result also proves that style
    // is not null, which the lines after the early return rely on.
    const bool gradient = style && style->IsKindOfClass(GradientPanelStyle::TheClass()) &&
                          (style->HasAttribute(GradientPanelStyle::pntStart) ||
                           style->HasAttribute(GradientPanelStyle::pntEnd));
    if (!gradient)
    {
        // The style says whether a shadow is cast.
        DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, true);
        return;
    }

    const SColour altFill =
        CtrlStyle::GetColour(this, CtrlStyle::colAltFill, SColour(VColour::StandardControlBackground()));
    const TPoint<int> startPercent = style->HasAttribute(GradientPanelStyle::pntStart)
                                         ? style->GetPointAttribute(GradientPanelStyle::pntStart)
                                         : TPoint<int>(50, 0);
    const TPoint<int> endPercent = style->HasAttribute(GradientPanelStyle::pntEnd)
                                       ? style->GetPointAttribute(GradientPanelStyle::pntEnd)
                                       : TPoint<int>(50, 100);
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    // Points are percentages of the panel's size: at 200 by 80, the default end (50, 100) becomes
    // (100, 80). With both defaults the gradient runs straight down the middle.
    const auto toPanel = [w, h](const TPoint<int>& p) {
        return GraphicsPoint(static_cast<float>(p.x) / 100.0f * w, static_cast<float>(p.y) / 100.0f * h);
    };
    const GraphicsPoint start = toPanel(startPercent);
    const GraphicsPoint end = toPanel(endPercent);
    const auto solid = GraphicsContext::kLineStyleSolid;

    if (std::fabs(radius) < kEpsilon || !anyCorner)
    {
        const TRect<int> b = GetBounds();
        const GraphicsRect bounds(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                                  static_cast<float>(b.height));
        context.DrawRectLinearFill(bounds, start, end, fill, altFill);
        if (drawBorder) context.DrawRect(bounds, border, borderWidth, solid);
        return;
    }
    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    if (allCorners)
    {
        context.DrawRoundedRectLinearFill(bounds, radius, start, end, fill, altFill);
        if (drawBorder) context.DrawRoundedRect(bounds, radius, border, borderWidth, solid);
        return;
    }
    // The rounded rectangle calls above take no corner choice, so a mix of round and square
    // corners needs a path. Fill and border share it and so follow the same outline.
    AutoGraphicsContextPath path(context);
    if (auto p = path.m_path.lock()) p->AddRoundedRect(bounds, radius, corners);
    context.DrawPathLinearFill(path.m_path, start, end, fill, altFill);
    if (drawBorder) context.DrawPath(path.m_path, border, borderWidth, solid);
}

Ctrl::LayerStateInfo CtrlPanel::GetLayerStateInfo() const
{
    const VFoundation::SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    const TRect<int> bounds(0, 0, Width(), Height());
    // The order of the entries must match the layer numbers: background, then children.
    return {{description, bounds}, {VFoundation::SString(), bounds}};
}

} // namespace VCtrl
