// Drawing a control and its children, its standard background, and the
// invalidation that asks the root for a redraw.
#include "Ctrl.h"

#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "ShadowMap.h"

#include <cmath>
#include <vector>

namespace VCtrl {

namespace {

// Tolerance below which a border width, a rounding or a difference of sizes counts as zero.
constexpr float kEpsilon = 0.000001f;

} // namespace

// --- Drawing ------------------------------------------------------------------

void Ctrl::Draw(GraphicsContext& context)
{
    // The base control paints no background; a subclass that wants one draws it itself, for
    // instance with DrawDefaultFill.
    DrawChildren(context);
}

void Ctrl::DrawLayer(GraphicsContext&, int) {}

void Ctrl::DrawChildren(GraphicsContext& context)
{
    if (!m_visible || !m_children || m_children->IsEmpty()) return;
    // True when the update area spans the whole control, or when the absolute update rectangle is
    // empty and so sets no limit. For a 100 by 50 control, a local rectangle at (-5, 0) sized 110
    // by 50 covers it, since -5 + 110 = 105; one starting at x = 10 does not.
    bool covered = true;
    if (!context.GetAbsoluteUpdateRect().IsEmpty())
    {
        const TRect<int>& local = context.GetLocalUpdateRect();
        covered = local.x <= 0 && local.y <= 0 && local.x + local.width >= m_rect.width &&
                  local.y + local.height >= m_rect.height;
    }
    // A child's drawing may change the tree: walk a copy.
    const std::vector<VObjectRef<Ctrl>> children(m_children->begin(), m_children->end());
    // Children are painted in list order, so a later one lands on top of an earlier one it
    // overlaps.
    for (const VObjectRef<Ctrl>& child : children)
    {
        if (!child->IsVisible()) continue;
        ChildDrawContext scope(context, child.get(), this);
        if (!scope.Enter(covered)) continue;
        GraphicsRenderer* renderer = child->GetRenderer().get();
        if (!renderer) continue;
        if (child->IsEnabled())
            renderer->Draw(context, child.get());
        else
            renderer->DrawDisabled(context, child.get());
    }
}

GraphicsRect Ctrl::GetBoundsAsGraphicsRect(bool pixelAlign) const
{
    GraphicsRect r(0.0f, 0.0f, static_cast<float>(m_rect.width), static_cast<float>(m_rect.height));
    if (pixelAlign) r.PixelAlign();
    return r;
}

void Ctrl::DrawDefaultFill(GraphicsContext& context, unsigned fillIndex, unsigned borderIndex, bool drawShadow)
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    // Without a style both colours are default-constructed ones, and the fill is still drawn with
    // them.
    const SColour fill = style ? style->GetColourAttribute(fillIndex) : SColour();
    const SColour border = style ? style->GetColourAttribute(borderIndex) : SColour();
    DrawDefaultFill(context, fill, border, drawShadow);
}

void Ctrl::DrawDefaultFill(GraphicsContext& context, const SColour& fill, const SColour& border, bool drawShadow)
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const float bw = CtrlStyle::GetBorderWidth(this, 1.0f);
    const bool drawBorder = style && style->GetBoolAttribute(CtrlStyle::optDrawBorder) && std::fabs(bw) >= kEpsilon;
    bool corners[4];
    CtrlStyle::GetRoundingOptions(this, corners);
    const float r = CtrlStyle::GetRounding(this, 0.0f);
    const float w = static_cast<float>(m_rect.width);
    const float h = static_cast<float>(m_rect.height);

    enum class Shape
    {
        Rect,
        Rounded,
        Ellipse,
        Partial
    };
    const bool anyCorner = corners[0] || corners[1] || corners[2] || corners[3];
    const bool allCorners = corners[0] && corners[1] && corners[2] && corners[3];
    // No rounding or no rounded corner gives Rect, and only some corners rounded stays Partial.
    // With all four, a 20 by 20 control with rounding 10 is an Ellipse, while rounding 6, or a
    // size of 30 by 20, makes it Rounded.
    Shape shape = Shape::Partial;
    if (std::fabs(r) < kEpsilon || !anyCorner)
        shape = Shape::Rect;
    else if (allCorners)
        shape = std::fabs(w - h) <= kEpsilon && std::fabs(r - w * 0.5f) <= kEpsilon ? Shape::Ellipse : Shape::Rounded;

    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    // Declared outside the fill's block because a thin Partial border strokes the same path again.
    std::unique_ptr<AutoGraphicsContextPath> path;
    {
        // The map is declared before the shadow context that is given its address, so it is
        // destroyed after it.
        ShadowMap map;
        std::unique_ptr<ShadowContext> shadow;
        if (drawShadow)
        {
            map.Update(style.get());
            shadow = std::make_unique<ShadowContext>(context, this, &map);
        }
        switch (shape)
        {
        case Shape::Rect: context.DrawRectSolid(0, 0, m_rect.width, m_rect.height, fill); break;
        case Shape::Rounded: context.DrawRoundedRectSolid(bounds, r, fill); break;
        case Shape::Ellipse: context.DrawEllipseSolid(bounds, fill); break;
        case Shape::Partial:
            path = std::make_unique<AutoGraphicsContextPath>(context);
            if (auto p = path->m_path.lock()) p->AddRoundedRect(bounds, r, corners);
            context.DrawPathSolid(path->m_path, fill);
            break;
        }
        // The shadow belongs to the fill only.
        if (shadow) shadow->Exit();
    }
    if (!drawBorder) return;

    const auto solid = GraphicsContext::kLineStyleSolid;
    if (shape == Shape::Partial)
    {
        if (bw <= 1.0f)
        {
            context.DrawPath(path->m_path, border, bw, solid);
            return;
        }
        // A wider border gets its own path, moved inwards. Width 3 on a 100 by 40 control gives
        // inset 1 and a rectangle at (1, 1) sized 98 by 38.
        const float inset = (bw - 1.0f) / 2.0f;
        AutoGraphicsContextPath inner(context);
        if (auto p = inner.m_path.lock())
            p->AddRoundedRect(GraphicsRect(inset, inset, w - 2.0f * inset, h - 2.0f * inset), r, corners);
        context.DrawPath(inner.m_path, border, bw, solid);
        return;
    }
    // A stroke is centred on its outline, so the outline moves in by half the width: width 2 on
    // 100 by 40 gives (1, 1, 98, 38). An odd width would leave half-pixel coordinates, hence the
    // alignment; the test truncates, so 1.5 counts as 1.
    GraphicsRect inset(bw / 2.0f, bw / 2.0f, w - bw, h - bw);
    if (static_cast<int>(bw) % 2 != 0) inset.PixelAlign();
    switch (shape)
    {
    case Shape::Rect: context.DrawRect(inset, border, bw, solid); break;
    case Shape::Rounded: context.DrawRoundedRect(inset, r, border, bw, solid); break;
    case Shape::Ellipse: context.DrawEllipse(inset, border, bw, solid); break;
    case Shape::Partial: break;
    }
}

// --- Invalidation -------------------------------------------------------------

void Ctrl::Invalidate()
{
    // Goes straight to the parent, since GetInvalidateRect is already in the parent's coordinates
    // and may reach past this control for its shadow. The clipping overload would cut that shadow
    // off.
    if (m_visible && m_parent) m_parent->Invalidate(GetInvalidateRect(), this);
}

void Ctrl::Invalidate(const TRect<int>& rect, Ctrl* sender)
{
    Invalidate(rect.x, rect.y, rect.width, rect.height, sender ? sender : this);
}

void Ctrl::Invalidate(int x, int y, int width, int height, Ctrl*)
{
    if (!m_visible || !m_parent) return;
    // Clips to the control, then shifts into the parent's coordinates. For a control at (10, 20)
    // sized 100 by 50, the area (-5, 10, 30, 60) is clipped to (0, 10, 25, 40) and passed on as
    // (10, 30, 25, 40). An area wholly outside stops here.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(m_rect.width, x + width);
    const int bottom = std::min(m_rect.height, y + height);
    if (left >= right || top >= bottom) return;
    m_parent->Invalidate(TRect<int>(left + m_rect.x, top + m_rect.y, right - left, bottom - top), this);
}

TRect<int> Ctrl::GetInvalidateRect() const
{
    if (!m_drawShadow) return m_rect;
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    return ShadowMap::GetRectForShadowing(style.get(), m_rect);
}

TRect<int> Ctrl::GetAbsInvalidateRect() const
{
    const TPoint<int> offset = AbsoluteOffset();
    const TRect<int> r = GetInvalidateRect();
    // Swaps the position in the parent for the absolute one while keeping the shadow's overhang:
    // with m_rect at (10, 20), a rectangle at (7, 17) and offset (110, 220), the result starts at
    // (107, 217).
    return {r.x - m_rect.x + offset.x, r.y - m_rect.y + offset.y, r.width, r.height};
}

TRect<int> Ctrl::GetInvalidateBounds() const
{
    const TRect<int> r = GetInvalidateRect();
    return {r.x - m_rect.x, r.y - m_rect.y, r.width, r.height};
}

void Ctrl::SetVisible(bool visible)
{
    if (visible == m_visible) return;
    // Invalidate does nothing while the flag is off, so hiding must invalidate before the change
    // and showing after it.
    if (!visible) Invalidate();
    m_visible = visible;
    if (visible) Invalidate();
}

void Ctrl::SetEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Invalidate();
}

} // namespace VCtrl
