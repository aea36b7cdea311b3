/*
 * Draws the faces of buttons (stepper arrows, popup fields, icons and check boxes) and describes
 * the style attributes that the last two add. Each Draw checks that its control is a CtrlButton,
 * picks colours and images by the button's on or off value, and paints from back to front. Colours
 * come from CtrlStyle lookups with a standard colour as fallback. The renderers keep no state
 * between calls, so everything drawn is worked out from the button and its style.
 */
#include "ButtonRenderers.h"

#include "CtrlButton.h"
#include "GraphicsContext.h"
#include "GraphicsTransform.h"
#include "VColour.h"

#include <algorithm>
#include <vector>

namespace VCtrl {

V_IMPLEMENT_CLASS(IncButtonRenderer, GraphicsRenderer)
V_IMPLEMENT_CLASS(DecButtonRenderer, GraphicsRenderer)
V_IMPLEMENT_CLASS(PopupButtonRenderer, GraphicsRenderer)
V_IMPLEMENT_CLASS(IconButtonRenderer, GraphicsRenderer)
V_IMPLEMENT_CLASS(CheckBoxButtonRenderer, GraphicsRenderer)
V_IMPLEMENT_CLASS(IconButtonRendererStyle, CtrlStyle)
V_IMPLEMENT_CLASS(CheckBoxButtonRendererStyle, CtrlStyle)

namespace {

// Half a turn in radians, for the turned stepper arrow.
constexpr float kPi = 3.1415927f;
constexpr auto kSolid = GraphicsContext::kLineStyleSolid;

SColour Standard(VColour& colour)
{
    return SColour(colour);
}

// The arrow of the stepper buttons: a triangle with its base at the top
// over the control's shorter side, turned about the centre when asked and
// then halved about it.
void DrawStepTriangle(GraphicsContext& context, Ctrl* control, bool turned)
{
    // A null control or one that is not a button draws nothing; the other Draw methods here do the
    // same.
    auto* button = dynamic_cast<CtrlButton*>(control);
    if (!button) return;
    const int w = button->Width();
    const int h = button->Height();
    const float m = static_cast<float>(std::min(w, h));
    // Integer halves put the centre on a whole coordinate: a width of 21 gives 10.
    const GraphicsPoint centre(static_cast<float>(w / 2), static_cast<float>(h / 2));
    const float left = centre.x - m / 2.0f;
    const float top = centre.y - m / 2.0f;
    GraphicsTransform transform;
    if (turned) transform.Rotate(kPi, centre);
    // Both steps keep the centre fixed. For a button of 40 by 20 the points (10,0), (30,0),
    // (20,20) become (15,5), (25,5), (20,15), and with the half turn (25,15), (15,15), (20,5).
    transform.Scale(GraphicsSize(0.5f, 0.5f), centre);
    std::vector<GraphicsPoint> points = {{left, top}, {left + m, top}, {left + 0.5f * m, top + m}};
    for (GraphicsPoint& p : points) p = transform.Apply(p);
    const SColour colour = button->BoolValue()
                               ? CtrlStyle::GetColour(button, CtrlStyle::colAltText,
                                                      Standard(VColour::StandardControlHighlight()))
                               : CtrlStyle::GetColour(button, CtrlStyle::colText,
                                                      Standard(VColour::StandardControlText()));
    context.DrawPolyLineSolid(points, colour);
}

} // namespace

// No class at all gives false; subclasses of CtrlButton are accepted too.
bool ButtonRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    return cls && cls->IsSubClassOfClass(CtrlButton::TheClass());
}

// --- Increment and decrement ----------------------------------------------------

IncButtonRenderer::IncButtonRenderer(VFoundation::VClass* cls) : ButtonRenderer(cls ? cls : TheClass()) {}

void IncButtonRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    DrawStepTriangle(context, control, false);
}

// A subclass passes its own class object; with none given the renderer takes this class's.
DecButtonRenderer::DecButtonRenderer(VFoundation::VClass* cls) : ButtonRenderer(cls ? cls : TheClass()) {}

void DecButtonRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    DrawStepTriangle(context, control, true);
}

// --- Popup field ----------------------------------------------------------------

PopupButtonRenderer::PopupButtonRenderer(VFoundation::VClass* cls) : ButtonRenderer(cls ? cls : TheClass()) {}

// The fill goes first and would cover the rest if drawn later; the caption, the arrow and the
// dividing line follow on top of it.
void PopupButtonRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    auto* button = dynamic_cast<CtrlButton*>(control);
    if (!button) return;
    const SColour fill = CtrlStyle::GetColour(button, CtrlStyle::colFill, Standard(VColour::StandardControlBackground()));
    const SColour border = CtrlStyle::GetColour(button, CtrlStyle::colBorder, Standard(VColour::StandardControlBorder()));
    const SColour text = CtrlStyle::GetColour(button, CtrlStyle::colText, Standard(VColour::StandardControlText()));
    button->DrawDefaultFill(context, fill, border, true);

    const GraphicsRect bounds = button->GetBoundsAsGraphicsRect(false);
    // The arrow gets a square as wide as the button is high, at the right end. With bounds of 100
    // by 20 at the origin it starts at x = 80, and the caption area runs from 2 to 80, so the two
    // do not overlap.
    GraphicsRect arrowBox(bounds.width - bounds.height, bounds.y, bounds.height, bounds.height);
    const GraphicsRect textArea(bounds.x + 2.0f, bounds.y, (bounds.width - bounds.height) - bounds.x - 2.0f,
                                bounds.height);

    button->DrawCaption(context, textArea, text);

    // The arrow is 0.4 of the square in width and height and centred in it. In the square above, s
    // = 20 and e = 8 give the points (86,6), (94,6) and (90,14).
    const float s = arrowBox.height;
    const float e = 0.4f * s;
    const GraphicsPoint corner(arrowBox.x + 0.5f * s - 0.5f * e, arrowBox.y + 0.5f * s - 0.5f * 0.4f * s);
    const std::vector<GraphicsPoint> arrow = {
        corner, {corner.x + e, corner.y}, {corner.x + 0.5f * e, corner.y + 0.4f * s}};
    context.DrawPolyLineSolid(arrow, text);

    // Aligned only now, so that the dividing line at the square's left edge is affected but the
    // arrow, already drawn, is not.
    arrowBox.PixelAlign();
    context.DrawLine(GraphicsPoint(arrowBox.x, arrowBox.y), GraphicsPoint(arrowBox.x, arrowBox.y + arrowBox.height),
                     border, CtrlStyle::GetBorderWidth(button, 1.0f), kSolid);
}

// --- Icon -------------------------------------------------------------------------

IconButtonRenderer::IconButtonRenderer(VFoundation::VClass* cls) : ButtonRenderer(cls ? cls : TheClass()) {}

VFoundation::VObjectRef<CtrlStyle> IconButtonRenderer::NewRendererStyle() const
{
    return VFoundation::MakeRef<IconButtonRendererStyle>();
}

void IconButtonRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    auto* button = dynamic_cast<CtrlButton*>(control);
    if (!button) return;
    // The button's layer is drawn before the style is looked at, so a button without a style or
    // icon still shows it.
    button->DrawLayer(context, 0);
    const VFoundation::VObjectRef<CtrlStyle> style = button->GetStyle();
    if (!style) return;
    const unsigned index =
        button->BoolValue() ? IconButtonRendererStyle::imgIconDown : IconButtonRendererStyle::imgIconUp;
    // There is no fallback from one image to the other: a button that is on and has only imgIconUp
    // shows no icon.
    if (!style->HasAttribute(index)) return;
    const VFoundation::VObjectRef<VImage> image = style->GetImageAttribute(index);
    if (!image || image->IsEmpty()) return;
    // An offset the style does not have counts as 0, which leaves the icon centred.
    const int dx = style->HasAttribute(IconButtonRendererStyle::intIconOffsetX)
                       ? style->GetIntAttribute(IconButtonRendererStyle::intIconOffsetX)
                       : 0;
    const int dy = style->HasAttribute(IconButtonRendererStyle::intIconOffsetY)
                       ? style->GetIntAttribute(IconButtonRendererStyle::intIconOffsetY)
                       : 0;
    const int iw = static_cast<int>(image->GetWidth());
    const int ih = static_cast<int>(image->GetHeight());
    // Each half is truncated by itself: a button 25 wide with an icon of 16 draws at 12 - 8 = 4.
    // An icon larger than the button gets a negative position, such as 10 - 16 = -6, and is not
    // scaled down.
    context.DrawImage(*image, button->Width() / 2 + dx - iw / 2, button->Height() / 2 + dy - ih / 2);
}

// --- Check box ----------------------------------------------------------------------

CheckBoxButtonRenderer::CheckBoxButtonRenderer(VFoundation::VClass* cls) : ButtonRenderer(cls ? cls : TheClass()) {}

VFoundation::VObjectRef<CtrlStyle> CheckBoxButtonRenderer::NewRendererStyle() const
{
    return VFoundation::MakeRef<CheckBoxButtonRendererStyle>();
}

void CheckBoxButtonRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    auto* button = dynamic_cast<CtrlButton*>(control);
    if (!button) return;
    // The button's style is its own or the one it was given; the class style
    // behind them does not count as one.
    const VFoundation::VObjectRef<CtrlStyle> style =
        button->GetOwnStyle() ? button->GetOwnStyle() : button->GetAssignedStyle();
    // A style of another class draws nothing at all, not even the box. Both style classes here
    // number their own attributes from kNumBaseAttributes, so a tick index used on the wrong class
    // could mean something else. Having no style is fine and takes the defaults below.
    if (style && !style->IsKindOfClass(CheckBoxButtonRendererStyle::TheClass())) return;

    const bool on = button->BoolValue();
    // The fallbacks differ: a checked box without a colAltFill is transparent, an unchecked one
    // gets the standard background.
    const SColour fill = on ? CtrlStyle::GetColour(button, CtrlStyle::colAltFill, Standard(VColour::Transparent()))
                            : CtrlStyle::GetColour(button, CtrlStyle::colFill,
                                                   Standard(VColour::StandardControlBackground()));
    const SColour border = CtrlStyle::GetColour(button, on ? CtrlStyle::colAltBorder : CtrlStyle::colBorder,
                                                Standard(VColour::StandardControlBorder()));
    const SColour tick = CtrlStyle::GetColour(button, CheckBoxButtonRendererStyle::colTick,
                                              Standard(VColour::StandardControlBorder()));
    const float radius = CtrlStyle::GetRounding(button, 0.0f);
    const float borderWidth = CtrlStyle::GetBorderWidth(button, 1.0f);

    const GraphicsRect box = button->GetBoundsAsGraphicsRect(false);
    // Used only without a style: a box 16 wide gets an inset of 1.6 and a line of 2, a box 30 wide
    // gets 3 for both. The lower limit keeps the tick of a small box visible.
    float inset = 0.1f * box.width;
    float lineWidth = std::max(inset, 2.0f);
    if (style)
    {
        inset = style->GetFloatAttribute(CheckBoxButtonRendererStyle::realTickInset);
        lineWidth = style->GetFloatAttribute(CheckBoxButtonRendererStyle::realTickLineWidth);
    }
    // The fill comes before the border and the tick, which it would otherwise cover.
    context.DrawRoundedRectSolid(box, radius, fill);
    // Without a style the border is drawn, as the option's default asks.
    if (!style || style->GetBoolAttribute(CtrlStyle::optDrawBorder))
        context.DrawRoundedRect(box, radius, border, borderWidth, kSolid);
    if (!on) return;

    const float x0 = box.x + inset;
    const float y0 = box.y + inset;
    const float w = box.width - 2.0f * inset;
    const float h = box.height - 2.0f * inset;
    // The tick is an open line of three points placed by fractions of the inset box; the lower one
    // is moved by half the line width. For a box of 20 by 20 at the origin without a style, the
    // points are (4,11.6), (7.8,15.8) and (16.4,3.6).
    const std::vector<GraphicsPoint> points = {{x0 + 0.125f * w, y0 + 0.6f * h},
                                               {x0 + 0.3f * w + lineWidth / 2.0f, y0 + 0.8f * h + lineWidth / 2.0f},
                                               {x0 + 0.9f * w, y0 + 0.1f * h}};
    context.DrawPolyLine(points, tick, lineWidth, kSolid);
}

// --- Style classes ----------------------------------------------------------------------

IconButtonRendererStyle::IconButtonRendererStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

// Either output pointer may be null when the caller wants only the name. Indices that are not this
// class's own go to CtrlStyle, so base attributes keep their answers.
const char* IconButtonRendererStyle::GetAttributeInformation(unsigned index, Type* type,
                                                             CtrlStyleAttribute* defaultValue) const
{
    switch (index)
    {
    case imgIconUp:
    case imgIconDown:
        if (type) *type = CtrlStyleAttribute::kImage;
        // The default is an empty image reference, which the icon renderer's Draw takes as nothing
        // to draw.
        if (defaultValue) defaultValue->SetAttribute(VFoundation::VObjectRef<VImage>());
        return index == imgIconUp ? "imgIconUp" : "imgIconDown";
    case intIconOffsetX:
    case intIconOffsetY:
        if (type) *type = CtrlStyleAttribute::kInt;
        if (defaultValue) defaultValue->SetAttribute(0);
        return index == intIconOffsetX ? "intIconOffsetX" : "intIconOffsetY";
    default: return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    }
}

// Covers only the attributes this class adds; the base ones lie below kNumBaseAttributes.
void IconButtonRendererStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}

CheckBoxButtonRendererStyle::CheckBoxButtonRendererStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass())
{
}

const char* CheckBoxButtonRendererStyle::GetAttributeInformation(unsigned index, Type* type,
                                                                 CtrlStyleAttribute* defaultValue) const
{
    switch (index)
    {
    case realTickInset:
    case realTickLineWidth:
        if (type) *type = CtrlStyleAttribute::kReal;
        // Both default to 2 whatever the size of the box; the inset of a tenth of the width in
        // Draw applies only when there is no style.
        if (defaultValue) defaultValue->SetAttribute(2.0f);
        return index == realTickInset ? "realTickInset" : "realTickLineWidth";
    case colTick:
        if (type) *type = CtrlStyleAttribute::kColour;
        // The same colour that Draw falls back to, so the two must be changed together.
        if (defaultValue) defaultValue->SetAttribute(Standard(VColour::StandardControlBorder()));
        return "colTick";
    default: return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    }
}

void CheckBoxButtonRendererStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}

} // namespace VCtrl
