/*
 * Shows a floating panel whose outline has a triangular pointer on one side, aimed at a spot next
 * to the control that opened it. Appear wraps the panel in a focus panel laid over the root and
 * sets position and pointer; Disappear takes that wrapper away again. Three values describe the
 * pointer: the side it sits on, its offset along that side, and a dimension used both as its depth
 * and as the width of its base. Drawing and GetInnerPanelArea each take that depth off the same
 * side, so a change to one must be matched in the other.
 */
#include "CtrlAnchorPanel.h"

#include "CtrlFocusPanel.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "ShadowMap.h"
#include "VColour.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlAnchorPanel, CtrlPanel)

CtrlAnchorPanel::CtrlAnchorPanel(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass())
{
    // The shadow falls outside the rect and must be repainted with it.
    SetDrawShadow(true);
}

CtrlAnchorPanel::~CtrlAnchorPanel() = default;

// Builds a new style object on each call, so altering one result leaves the others alone. The fill
// is the standard control background at 75% alpha.
VObjectRef<CtrlStyle> CtrlAnchorPanel::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    SColour fill(VColour::StandardControlBackground());
    fill.fSetAlpha(0.75f);
    s->SetAttribute(CtrlStyle::colFill, fill);
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::realShadowOpacity, 0.85f);
    return s;
}

void CtrlAnchorPanel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString pointKey("intAnchorPoint");
    const SString dimensionKey("intAnchorDimension");
    const SString edgeKey("enumAnchorEdge");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(pointKey, m_anchorPoint, 10);
        node.SetAttribute(dimensionKey, m_anchorDimension, 20);
        // No edge (4) has no name: it is stored as the default.
        const SString name = EdgeToString(m_anchorEdge);
        node.SetAttribute(edgeKey, name.IsEmpty() ? SString("Right") : name);
    }
    else
    {
        // The fallbacks 10 and 20 repeat the numbers passed when storing; keep the two branches in
        // step. With them the pointer's base runs from 0 to 20 along its side, starting right at
        // the corner.
        m_anchorPoint = node.HasAttributeNamed(pointKey) ? node.GetAttribute<int>(pointKey) : 10;
        m_anchorDimension = node.HasAttributeNamed(dimensionKey) ? node.GetAttribute<int>(dimensionKey) : 20;
        SString name("Right");
        // The preset "Right" survives when the attribute is absent.
        node.GetAttributeAsStringIfExists(edgeKey, name);
        m_anchorEdge = StringToEdge(name);
    }
    VObject::Serialize(node, mode);
}

void CtrlAnchorPanel::Draw(GraphicsContext& context)
{
    // Background first, children second, so the children end up on top of the fill.
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlAnchorPanel::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawAnchorBackground(context);
    else
        DrawChildren(context);
}

Ctrl::LayerStateInfo CtrlAnchorPanel::GetLayerStateInfo() const { return CtrlPanel::GetLayerStateInfo(); }

// The offset runs from the body's left side for Top and Bottom, and from its top for Left and
// Right. It is stored unclamped.
void CtrlAnchorPanel::SetAnchorPoint(int point)
{
    m_anchorPoint = point;
    ClearCachedImages();
}

void CtrlAnchorPanel::SetAnchorEdge(AxisResizeEdge edge)
{
    m_anchorEdge = edge;
    ClearCachedImages();
}

void CtrlAnchorPanel::SetAnchorDimension(int dimension)
{
    m_anchorDimension = dimension;
    ClearCachedImages();
}

// Sets all three values with a single clearing of the cached images, where the separate setters
// would clear three times.
void CtrlAnchorPanel::SetAnchorPoint(int point, AxisResizeEdge edge, int dimension)
{
    m_anchorPoint = point;
    m_anchorEdge = edge;
    m_anchorDimension = dimension;
    ClearCachedImages();
}

// The rect is relative to the owner. With the owner at absolute (300, 200) and a rect at (10, 40),
// the panel lands at (310, 240). A null owner, or one without a root, leaves the panel as it was.
void CtrlAnchorPanel::Appear(const TRect<int>& rect, Ctrl* owner, int point, AxisResizeEdge edge, int dimension)
{
    if (!owner) return;
    CtrlRoot* root = owner->RootCtrlInterface();
    if (!root) return;
    VObjectRef<CtrlFocusPanel> focus = CtrlFocusPanel::NewTyped();
    focus->SetFocusedCtrl(this);
    focus->Init(0, root->GetRect(), root);
    SetParent(focus.get());
    const TRect<int> at = owner->AbsoluteRect();
    SetRect(at.x + rect.x, at.y + rect.y, rect.width, rect.height);
    SetVisible(true);
    SetAnchorPoint(point, edge, dimension);
}

void CtrlAnchorPanel::Disappear()
{
    Ctrl* parent = GetParent();
    if (!parent) return;
    // The cast gives null for a parent of another type; the panel alone is then removed from that
    // parent.
    auto* focus = dynamic_cast<CtrlFocusPanel*>(parent);
    if (focus && focus->GetParent())
    {
        const VObjectRef<Ctrl> keep(this); // the focus panel may hold the last reference
        focus->GetParent()->RemoveChild(focus);
        // Once keep is released the panel may be destroyed, so no member may be touched after the
        // removal. A caller that goes on using the panel needs its own reference.
        return;
    }
    parent->RemoveChild(this);
}

// Gives the area for content in the panel's own coordinates, clear of the pointer. For a 200 by
// 100 panel with dimension 20, edge Top and inset 5, the result is {5, 25, 190, 70}. Sizes are not
// clamped, so twice the inset plus the dimension must fit the panel.
TRect<int> CtrlAnchorPanel::GetInnerPanelArea(int inset) const
{
    const int d = m_anchorDimension;
    const int w = Width();
    const int h = Height();
    switch (m_anchorEdge)
    {
    case Top: return {inset, d + inset, w - 2 * inset, h - 2 * inset - d};
    case Left: return {d + inset, inset, w - 2 * inset - d, h - 2 * inset};
    case AxisResizeEdge::Bottom: return {inset, inset, w - 2 * inset, h - 2 * inset - d};
    case AxisResizeEdge::Right: return {inset, inset, w - 2 * inset - d, h - 2 * inset};
    default: return {0, 0, 0, 0};
    }
}

void CtrlAnchorPanel::DrawAnchorBackground(GraphicsContext& context)
{
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VColour::StandardControlBackground()));
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    const float r = CtrlStyle::GetRounding(this, 0.0f);
    const float borderWidth = CtrlStyle::GetBorderWidth(this, 1.0f);
    bool corners[4]; // top left, top right, bottom left, bottom right
    CtrlStyle::GetRoundingOptions(this, corners);

    const GraphicsRect outer = GetBoundsAsGraphicsRect(true);
    const float d = static_cast<float>(m_anchorDimension);
    GraphicsRect box;
    // The body is the outer rect less the pointer's strip. An outer width of 200 with dimension 20
    // on the Right leaves a body 180 wide, and the tip reaches back out to 200.
    switch (m_anchorEdge)
    {
    case Top: box = GraphicsRect(outer.x, d, outer.width, outer.height - d); break;
    case Left: box = GraphicsRect(outer.x + d, outer.y, outer.width - d, outer.height); break;
    case AxisResizeEdge::Bottom: box = GraphicsRect(outer.x, outer.y, outer.width, outer.height - d); break;
    case AxisResizeEdge::Right: box = GraphicsRect(outer.x, outer.y, outer.width - d, outer.height); break;
    default: return; // no edge: nothing to draw
    }
    // Align before reading the sides below, so that the outline and the pointer's base share the
    // same aligned edges.
    box.PixelAlign();
    const float left = box.x;
    const float top = box.y;
    const float right = box.x + box.width;
    const float bottom = box.y + box.height;
    const float p = static_cast<float>(m_anchorPoint);
    // With offset 50 and dimension 20 on Top, the base spans left + 40 to left + 60 and the tip is
    // at left + 50.
    const float half = d / 2.0f;
    const float outerRight = outer.x + outer.width;
    const float outerBottom = outer.y + outer.height;

    // The pointer's three points, in the order the clockwise outline meets them.
    std::vector<GraphicsPoint> pointer;
    switch (m_anchorEdge)
    {
    case Top: pointer = {{left + p - half, top}, {left + p, outer.y}, {left + p + half, top}}; break;
    case AxisResizeEdge::Right:
        pointer = {{right, top + p - half}, {outerRight, top + p}, {right, top + p + half}};
        break;
    case AxisResizeEdge::Bottom:
        pointer = {{left + p + half, bottom}, {left + p, outerBottom}, {left + p - half, bottom}};
        break;
    // Handles Left, since a missing edge has already returned. The points run upwards because a
    // clockwise outline climbs the left side.
    default: pointer = {{left, top + p + half}, {outer.x, top + p}, {left, top + p - half}}; break;
    }
    const auto addPointer = [&](GraphicsContextPath& path, AxisResizeEdge edge) {
        // The outline code can offer the pointer on all four sides; just the matching one adds
        // points.
        if (edge != m_anchorEdge) return;
        for (const GraphicsPoint& q : pointer) path.AddLine(q);
    };

    AutoGraphicsContextPath handle(context);
    const auto path = handle.m_path.lock();
    if (!path) return;
    // The tiny threshold treats a radius of practically zero as none, and a radius with no corner
    // selected also takes the plain outline.
    const bool sharp = r <= 0.000001f || !(corners[0] || corners[1] || corners[2] || corners[3]);
    constexpr float pi = std::numbers::pi_v<float>;
    if (sharp)
    {
        path->OpenSubpath(GraphicsPoint(left, top));
        addPointer(*path, Top);
        path->AddLine(GraphicsPoint(right, top));
        addPointer(*path, AxisResizeEdge::Right);
        path->AddLine(GraphicsPoint(right, bottom));
        addPointer(*path, AxisResizeEdge::Bottom);
        path->AddLine(GraphicsPoint(left, bottom));
        addPointer(*path, Left);
    }
    else
    {
        // A rounded corner is a quarter arc about the point r inside both sides.
        const auto corner = [&](bool round, float x, float y, float cx, float cy, float from) {
            if (round)
                path->AddArc(GraphicsPoint(cx, cy), r, from, from + pi / 2.0f, true);
            else
                path->AddLine(GraphicsPoint(x, y));
        };
        // Starts where the top left arc begins. With left and top at 0 and r at 8, that is (0, 8);
        // the arc about (8, 8) then turns from pi to 3 pi / 2 and ends at (8, 0).
        path->OpenSubpath(GraphicsPoint(left, corners[0] ? top + r : top));
        corner(corners[0], left, top, left + r, top + r, pi);
        addPointer(*path, Top);
        corner(corners[1], right, top, right - r, top + r, 3.0f * pi / 2.0f);
        addPointer(*path, AxisResizeEdge::Right);
        // Index 3 comes before 2 because the array lists bottom left first, while the outline
        // reaches bottom right first.
        corner(corners[3], right, bottom, right - r, bottom - r, 0.0f);
        addPointer(*path, AxisResizeEdge::Bottom);
        corner(corners[2], left, bottom, left + r, bottom - r, pi / 2.0f);
        addPointer(*path, Left);
    }
    // Closing supplies the rest of the left side, from the last point up to the start.
    path->CloseSubpath();

    ShadowMap shadow;
    shadow.Update(GetEffectiveStyle().get());
    {
        // The block ends the shadow scope before the border is stroked, so the shadow applies to
        // the fill alone.
        ShadowContext inShadow(context, this, &shadow);
        context.DrawPathSolid(handle.m_path, fill);
    }
    context.DrawPath(handle.m_path, border, borderWidth, GraphicsContext::kLineStyleSolid);
}

} // namespace VCtrl
