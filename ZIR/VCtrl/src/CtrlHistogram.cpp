/*
 * Keeps one value and lets the mouse change it. A press jumps to the point and makes the control
 * modal, moves then add the distance from the last point, and the release ends the modal state;
 * the wheel needs no press. Press, drag and wheel each clamp the value to 0..1, notify and ask for
 * a redraw. Drawing turns the value and the locked edge into a rectangle for the handle.
 */
#include "CtrlHistogram.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <algorithm>
#include <cstdio>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlHistogram, Ctrl)

CtrlHistogram::CtrlHistogram(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) { Invalidate(); }

void CtrlHistogram::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    const SString wheel("WheelDelta");
    const SString lock("LockEdge");
    if (VFoundation::IsStoring(mode))
    {
        // The default of 0.05 appears here, in the loading branch and as the member's initial
        // value; the three have to stay equal.
        node.SetAttribute(wheel, m_wheelDelta, 0.05f, 3);
        // No edge (4) has no name: it is stored as the default.
        const SString fallback = EdgeToString(Bottom);
        const SString name = EdgeToString(m_lockEdge);
        node.SetAttribute(lock, name.IsEmpty() ? fallback : name, fallback.StdString().c_str());
        return;
    }
    m_wheelDelta = node.HasAttributeNamed(wheel) ? node.GetAttribute<float>(wheel) : 0.05f;
    m_lockEdge = StringToEdge(node.GetAttributeAsString(lock));
}

// Nothing is clamped here: callers keep the value within 0..1, since GetRectForValue uses it as a
// fraction of the length.
void CtrlHistogram::SetValue(float value)
{
    m_value = value;
    Invalidate();
}

// With a value of 0.25 and a height of 100, Bottom gives a bar 25 high from y 75, and Top gives
// one 75 high from y 0. When vertical, an edge other than Top counts as Bottom; when horizontal,
// an edge other than Left counts as Right.
GraphicsRect CtrlHistogram::GetRectForValue() const
{
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    const float v = m_value;
    if (IsVertical())
    {
        if (m_lockEdge == Top) return {0.0f, 0.0f, w, h * (1.0f - v)};
        return {0.0f, h - v * h, w, v * h};
    }
    if (m_lockEdge == Left) return {0.0f, 0.0f, v * w, h};
    return {w - w * (1.0f - v), 0.0f, w * (1.0f - v), h};
}

// The orientation is read before and after the base call, which changes the size. Bottom pairs
// with Left, where the bar covers 0 up to the value, and Top with Right, where it covers the value
// up to 1. A square counts as horizontal.
void CtrlHistogram::SetRect(int x, int y, int width, int height)
{
    const bool wasVertical = IsVertical();
    Ctrl::SetRect(x, y, width, height);
    const bool vertical = IsVertical();
    if (wasVertical == vertical) return;
    if (wasVertical)
        m_lockEdge = m_lockEdge == Top ? Right : Left;
    else
        m_lockEdge = m_lockEdge == Right ? Top : Bottom;
}

bool CtrlHistogram::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    BecomeModal();
    m_mouseDownPoint = point;
    m_lastPoint = point;
    // y grows downwards, so the vertical case is turned round: a press at y 50 in a height of 200
    // gives 0.75.
    if (IsVertical())
        m_value = 1.0f - std::clamp(static_cast<float>(point.y) / static_cast<float>(Height()), 0.0f, 1.0f);
    else
        m_value = std::clamp(static_cast<float>(point.x) / static_cast<float>(Width()), 0.0f, 1.0f);
    NotifyListeners(CtrlEvent::eValueChanged, point, 0);
    Invalidate();
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlHistogram::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled()) return Ctrl::OnMouseMove(point, modifiers);
    if (!IsModal()) return true;
    const bool vertical = IsVertical();
    const float d = static_cast<float>(vertical ? point.y - m_lastPoint.y : point.x - m_lastPoint.x);
    const bool fine = ValueKeys::IsFine(modifiers);
    float divisor = 0.0f;
    // A style given by the skin or the parent sets the drag scale; the
    // class's fallback style does not, so a bare histogram drags over 0.9 of
    // its length.
    const VObjectRef<CtrlStyle> style = GetOwnStyle() ? GetOwnStyle() : GetAssignedStyle();
    if (style)
        divisor = style->GetFloatAttribute(fine ? CtrlStyle::realMicroValueScaler : CtrlStyle::realMacroValueScalar);
    else
        divisor = 0.9f * static_cast<float>(vertical ? Height() : Width()) * (fine ? 10.0f : 1.0f);
    // A divisor of zero leaves the value alone, though the event still goes out. A bare bar 200
    // high has a divisor of 180, so 18 pixels up add 0.1, or 0.01 when fine. Clamping on each move
    // means that after overshooting an end the bar follows as soon as the mouse turns back.
    if (divisor != 0.0f) m_value = std::clamp(m_value + (vertical ? -d : d) / divisor, 0.0f, 1.0f);
    NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    m_lastPoint = point;
    Invalidate();
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlHistogram::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ResignModal();
    Invalidate();
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlHistogram::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    m_value = std::clamp(m_value + m_wheelDelta * delta, 0.0f, 1.0f);
    NotifyListeners(CtrlEvent::eValueChanged, m_value, modifiers);
    Invalidate();
    Ctrl::OnMouseWheel(point, IsVertical() ? -delta : delta, modifiers);
    return true;
}

// The entries follow DrawLayer's order, fill and then handle. Only the handle's text includes the
// value, 0.5 giving _0.500, so values that round to the same three decimals share a description.
Ctrl::LayerStateInfo CtrlHistogram::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    char value[32];
    std::snprintf(value, sizeof(value), "_%0.3f", static_cast<double>(m_value));
    const TRect<int> all(0, 0, Width(), Height());
    return {{description, all}, {SString(description.StdString() + value), all}};
}

void CtrlHistogram::Draw(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    DrawHandle(context);
}

void CtrlHistogram::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    else
        DrawHandle(context);
}

void CtrlHistogram::DrawHandle(GraphicsContext& context)
{
    const float bw = CtrlStyle::GetBorderWidth(this, 1.0f);
    GraphicsRect r = GetRectForValue();
    const float in = 1.0f + bw;
    // Each side moves in by the border width plus one: with a border of 1 the handle starts 2
    // further in and loses 4 in width and height.
    r = GraphicsRect(r.x + in, r.y + in, r.width - 2.0f * in, r.height - 2.0f * in);
    r.PixelAlign();
    bool corners[4];
    CtrlStyle::GetRoundingOptions(this, corners);
    AutoGraphicsContextPath path(context);
    if (auto p = path.m_path.lock()) p->AddRoundedRect(r, CtrlStyle::GetRounding(this, 0.0f), corners);
    context.DrawPathSolid(path.m_path, CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::StandardControlHighlight()));
    context.DrawPath(path.m_path,
                     CtrlStyle::GetColour(this, CtrlStyle::colAltBorder, VColour::StandardControlHighlightDarker()), bw,
                     GraphicsContext::kLineStyleSolid);
}

} // namespace VCtrl
