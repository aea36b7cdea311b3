/*
 * Draws a background and one line of text as two layers that can be cached separately. Draw,
 * DrawLayer and GetLayerStateInfo agree on the order, background at 0 and text at 1. Setting a
 * different text or rotation drops the cached images and then invalidates. A rotation is applied
 * to the context around the text call, with the text rectangle first turned the opposite way so
 * that it lands back on its place in the label.
 */
#include "CtrlLabel.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <cmath>
#include <cstdio>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlLabel, Ctrl)

CtrlLabel::CtrlLabel(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

VObjectRef<CtrlStyle> CtrlLabel::NewTextStyle(int horizontalAlignment)
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(horizontalAlignment));
    s->SetAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    return s;
}

VObjectRef<CtrlStyle> CtrlLabel::GetClassStyle() { return NewTextStyle(GraphicsContext::kAlignHCenter); }

void CtrlLabel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    // The attribute call works on an SString while m_text is a VString, so the text passes through
    // a local that is copied back on loading alone.
    VFoundation::SString text = m_text;
    node.SerializeAttribute(VFoundation::SString("text"), text, mode, VFoundation::SString());
    const VFoundation::SString rotation("rotation");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(rotation, m_rotation, 0.0f, 16);
        return;
    }
    m_text = text;
    // A rotation of 0 is not written, so a missing key has to reset the member; otherwise a label
    // loaded a second time would keep its old turn.
    m_rotation = node.HasAttributeNamed(rotation) ? node.GetAttribute<float>(rotation) : 0.0f;
}

void CtrlLabel::SetValue(const VFoundation::VString& text)
{
    if (text.StdString() == m_text.StdString()) return;
    // At this point GetLayerStateInfo still yields the names built from the old text.
    ClearCachedImages();
    m_text = text;
    Invalidate();
}

void CtrlLabel::SetRotation(float degrees)
{
    if (degrees == m_rotation) return;
    ClearCachedImages();
    m_rotation = degrees;
    Invalidate();
}

void CtrlLabel::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlLabel::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    else
        DrawText(context);
}

void CtrlLabel::DrawText(GraphicsContext& context)
{
    GraphicsRect area = CtrlStyle::ComputeTextRect(this, GetBoundsAsGraphicsRect(true));
    const bool rotated = std::fabs(m_rotation) >= kRotationEpsilon;
    float available = area.width;
    if (rotated)
    {
        // The pivot is the middle of the control, not of the text rectangle; the two differ when
        // the style's text rectangle is off centre, and TurnedTextRect makes up for it.
        const GraphicsPoint centre(0.5f * static_cast<float>(Width()), 0.5f * static_cast<float>(Height()));
        context.SaveState();
        context.SetRotation(m_rotation, centre);
        // Turned on its side, the text runs along the height.
        available = area.height;
        // Has to follow the reading of area.height, since a near quarter turn swaps the sides of
        // the rectangle.
        area = TurnedTextRect(area, centre);
    }
    const VFoundation::SString shown = CtrlStyle::ShortenStringUsingTextAttributes(this, m_text, context, available);
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    context.DrawText(area, shown, colour, CtrlStyle::GetFont(this, CtrlStyle::font), h, v);
    // Pairs with SaveState above under the same condition, so the turn does not leak into later
    // drawing.
    if (rotated) context.RestoreState();
}

// Text is clipped to the rectangle it is drawn in, so under the turn it is
// drawn in the rectangle that the turn lays onto the text rectangle: the same
// centre and, nearer a quarter turn than a half, width and height swapped.
GraphicsRect CtrlLabel::TurnedTextRect(const GraphicsRect& area, const GraphicsPoint& centre) const
{
    // The negative angle is the inverse of the context's turn. At 90 degrees a text rectangle of
    // 20 by 100 at the origin, centred on (10, 50), becomes 100 by 20 at (-40, 40), and the turn
    // lays that back onto the original.
    const double radians = -static_cast<double>(m_rotation) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double dx = static_cast<double>(area.x + 0.5f * area.width - centre.x);
    const double dy = static_cast<double>(area.y + 0.5f * area.height - centre.y);
    const float x = centre.x + static_cast<float>(dx * c - dy * s);
    const float y = centre.y + static_cast<float>(dx * s + dy * c);
    // True when the angle is within 45 degrees of 90 or 270.
    const bool quarter = std::fabs(s) > std::fabs(c);
    const float width = quarter ? area.height : area.width;
    const float height = quarter ? area.width : area.height;
    return GraphicsRect(x - 0.5f * width, y - 0.5f * height, width, height);
}

Ctrl::LayerStateInfo CtrlLabel::GetLayerStateInfo() const
{
    std::string description = GetDefaultLayerStateInfoDescription().StdString();
    if (description.empty()) return {};
    if (std::fabs(m_rotation) >= kRotationEpsilon)
    {
        char suffix[24];
        // Rounding down makes 90.2 and 90.7 both "_90" and -0.5 "_-1". Names alone do not tell
        // such angles apart; SetRotation drops the images itself.
        std::snprintf(suffix, sizeof suffix, "_%d", static_cast<int>(std::floor(m_rotation)));
        description += suffix;
    }
    const TRect<int> bounds(0, 0, Width(), Height());
    LayerStateInfo layers;
    // The background's name leaves the text out, so labels that differ in text alone have the same
    // name for this layer.
    layers.emplace_back(VFoundation::SString(description), bounds);
    layers.emplace_back(VFoundation::SString(description + kCachedDrawStringTitle + m_text.StdString()), bounds);
    return layers;
}

} // namespace VCtrl
