/*
 * A push button that either toggles or, when momentary, is on only while held. A press makes it
 * modal and changes the value at once; the release ends modality and then notifies, confirms or
 * undoes. Listeners hear of a change only from the mouse handlers, at press or at release
 * depending on m_sendOnMouseDown. Drawing is split into a background and a caption layer, whose
 * names in GetLayerStateInfo carry the state each one depends on.
 */
#include "CtrlButton.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlButton, Ctrl)

CtrlButton::CtrlButton(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    SetDrawShadow(true);
}

void CtrlButton::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    // The caption and the two press options are stored; the on state is not, so a restore leaves
    // m_value alone.
    node.SerializeAttribute(VFoundation::SString("text"), m_text, mode, VFoundation::SString());
    node.SerializeAttribute(VFoundation::SString("optIsMomentary"), m_momentary, mode, false);
    node.SerializeAttribute(VFoundation::SString("optSendOnMouseDown"), m_sendOnMouseDown, mode, false);
}

// Sends no event, so code can set the value without its listeners taking it for a click.
void CtrlButton::SetValue(bool on)
{
    if (on == m_value) return;
    m_value = on;
    Invalidate();
}

void CtrlButton::SetText(const VFoundation::SString& text)
{
    if (text.StdString() == m_text.StdString()) return;
    // Runs while m_text still holds the old caption, which is part of the caption layer's name in
    // GetLayerStateInfo.
    ClearCachedImages();
    m_text = text;
    Invalidate();
}

// --- Input ----------------------------------------------------------------------

bool CtrlButton::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    Ctrl::OnMouseLButtonDown(point, modifiers);
    BecomeModal();
    // Through the virtual setter so that subclasses see the change.
    SetValue(m_momentary ? true : !BoolValue());
    if (m_sendOnMouseDown) NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    Invalidate();
    return true;
}

bool CtrlButton::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    Ctrl::OnMouseLButtonUp(point, modifiers);
    // A release without our press (modality taken away) changes nothing.
    if (!IsModal()) return true;
    // Modality ends before listeners are told, so they find the button already released.
    ResignModal();
    // The far edges are outside: at a width of 100, x = 99 still counts and x = 100 does not.
    const bool inside = point.y >= 0 && point.y < Height() && point.x >= 0 && point.x < Width();
    if (m_momentary) {
        // Off again before the event goes out. A listener told at release therefore reads false,
        // while one told at press reads true.
        SetValue(false);
        if (inside && !m_sendOnMouseDown) NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    } else if (inside) {
        // The value already changed at the press, so only the notification is left to do.
        if (!m_sendOnMouseDown) NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    } else {
        // Dragged off: the press is undone.
        SetValue(!BoolValue());
    }
    Invalidate();
    return true;
}

bool CtrlButton::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    // Plays a full press and release, so the second click of a quick pair counts like the first. A
    // release arriving afterwards finds the button no longer modal and changes nothing.
    OnMouseLButtonDown(point, modifiers);
    OnMouseLButtonUp(point, modifiers);
    NotifyListeners(CtrlEvent::eMouseLButtonDblClick, point, modifiers);
    return true;
}

bool CtrlButton::OnMouseEntered()
{
    // Affects both the background colours and the background layer's name, hence the redraw.
    m_inside = true;
    Invalidate();
    return Ctrl::OnMouseEntered();
}

bool CtrlButton::OnMouseExited()
{
    m_inside = false;
    Invalidate();
    return Ctrl::OnMouseExited();
}

// --- Drawing --------------------------------------------------------------------

void CtrlButton::Draw(GraphicsContext& context)
{
    DrawBackground(context);
    DrawText(context);
}

void CtrlButton::DrawLayer(GraphicsContext& context, int layer)
{
    // Layer numbers follow the order in which GetLayerStateInfo lists them.
    if (layer == 0)
        DrawBackground(context);
    else
        DrawText(context);
}

void CtrlButton::DrawBackground(GraphicsContext& context)
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const bool on = BoolValue();
    SColour fill = style ? style->GetColourAttribute(on ? CtrlStyle::colAltFill : CtrlStyle::colFill) : SColour();
    SColour border = style ? style->GetColourAttribute(on ? CtrlStyle::colAltBorder : CtrlStyle::colBorder) : SColour();
    if (m_inside) {
        // A style that names a highlight keeps its label legible: the off
        // state takes it, the on state (also a press) keeps its own colours.
        // Lightening alone can bring a fill to the colour of its label.
        if (style && style->SetsAttribute(CtrlStyle::colFillHighlight)) {
            if (!on) fill = style->GetColourAttribute(CtrlStyle::colFillHighlight);
        } else {
            fill.Lighten(0.7f);
            const float alpha = fill.fAlpha();
            // Makes a translucent fill a fifth more opaque, for example 0.5 becomes 0.6. An opaque
            // one is left alone.
            if (alpha < 1.0f) fill.fSetAlpha(alpha + 0.2f * alpha);
        }
        // Applies with or without a highlight colour, so hovering also shows on a button that is
        // on.
        border.Darken(0.4f);
    }
    DrawDefaultFill(context, fill, border, true);
}

void CtrlButton::DrawCaption(GraphicsContext& context, const GraphicsRect& area, const SColour& colour) const
{
    // The text is cut to the area's width before drawing; m_text itself keeps the full caption.
    const VFoundation::SString caption = CtrlStyle::ShortenStringUsingTextAttributes(this, m_text, context, area.width);
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    context.DrawText(area, caption, colour, CtrlStyle::GetFont(this, CtrlStyle::font), h, v);
}

void CtrlButton::DrawText(GraphicsContext& context)
{
    // Matches GetLayerStateInfo, which lists no caption layer for an empty text.
    if (m_text.IsEmpty()) return;
    const GraphicsRect area = CtrlStyle::ComputeTextRect(this, GetBoundsAsGraphicsRect(false));
    const SColour colour = CtrlStyle::GetColour(this, BoolValue() ? CtrlStyle::colAltText : CtrlStyle::colText,
                                                SColour(VColour::StandardControlText()));
    DrawCaption(context, area, colour);
}

// The background's name holds the on or off state and "_inside" while hovered. The caption's name
// holds the state and the text but no hover mark, since DrawText does not look at m_inside.
// Whatever else comes to influence a layer's look has to enter its name too. An empty description
// gives no layers.
Ctrl::LayerStateInfo CtrlButton::GetLayerStateInfo() const
{
    const VFoundation::SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    const TRect<int> bounds(0, 0, Width(), Height());
    std::string state = description.StdString();
    state.append(BoolValue() ? kCachedDrawOnStateTitle : kCachedDrawOffStateTitle);
    LayerStateInfo layers;
    layers.emplace_back(VFoundation::SString(m_inside ? state + "_inside" : state), bounds);
    if (!m_text.IsEmpty())
        layers.emplace_back(VFoundation::SString(state + kCachedDrawStringTitle + m_text.StdString()), bounds);
    return layers;
}

} // namespace VCtrl
