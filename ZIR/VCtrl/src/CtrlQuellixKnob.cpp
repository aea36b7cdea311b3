/*
 * A round knob that edits two values: the primary on an inner track and the secondary, set off
 * from it, on a ring outside. A press chooses the drag mode from where it lands and saves both
 * values; moves turn the vertical distance from the press point into new values, then redraw and
 * notify under that mode. Sizes come from m_modDim and m_dialThickness, both fractions of the
 * width, and m_normalRect caches the inner area for hit testing, so it must be refreshed when the
 * size or m_modDim changes. Drawing is split into numbered layers, which GetLayerStateInfo()
 * describes in the same order.
 */
#include "CtrlQuellixKnob.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VCtrl {

using namespace ValueKeys;

namespace {

constexpr float kPi = 3.14159265358979f;

float AngleOf(float fraction)
{
    return CtrlKnob::ms_startInDegrees + CtrlKnob::ms_travelInDegrees * fraction;
}

// Takes d off all four sides: a width of 100 inset by 10 starts 10 further right and is 80 wide.
GraphicsRect Inset(const GraphicsRect& r, float d)
{
    return GraphicsRect(r.x + d, r.y + d, r.width - 2.0f * d, r.height - 2.0f * d);
}

// The dragged part sticks to the other one over 0.1 of travel, so a drag
// across it rests on a depth of exactly zero for a moment.
float Detent(float x, float other, float start)
{
    // The side the drag started on decides where the sticking begins. With other 0.5 and start
    // 0.8, x = 0.52 stays 0.52, x = 0.46 and 0.41 both give 0.5, and x = 0.35 gives 0.45. Past the
    // sticky stretch the result therefore trails x by 0.1 instead of jumping. A drag from below
    // mirrors this: x = 0.65 gives 0.55.
    const float y = x + (start > other ? 0.05f : -0.05f);
    if (y > other) return other > y - 0.05f ? other : y - 0.05f;
    return y + 0.05f > other ? other : y + 0.05f;
}

} // namespace

V_IMPLEMENT_CLASS(CtrlQuellixKnob, CtrlKnob)

CtrlQuellixKnob::CtrlQuellixKnob(VClass* cls) : CtrlKnob(cls ? cls : TheClass())
{
    // A fraction of the width: a knob 100 wide has a track 16 thick.
    m_dialThickness = 0.16f;
    SetDrawShadow(false);
}

CtrlQuellixKnob::~CtrlQuellixKnob() = default;

VObjectRef<CtrlStyle> CtrlQuellixKnob::GetClassStyle()
{
    // The derived style is needed for the modulation and depth colours, which are keys of
    // CtrlQuellixStyle. The drawing methods pass a fallback colour with each key they ask for.
    auto s = VFoundation::MakeRef<CtrlQuellixStyle>();
    s->SetAttribute(CtrlStyle::colFill, VColour::Grey().GetDarkerCopy(0.75f));
    s->SetAttribute(CtrlStyle::colAltFill, SColour(41, 48, 51, 255).GetLighterCopy(0.75f));
    s->SetAttribute(CtrlStyle::colBorder, static_cast<const SColour&>(VColour::DarkGrey()));
    s->SetAttribute(CtrlStyle::colAltBorder, static_cast<const SColour&>(VColour::StandardControlHighlight()));
    s->SetAttribute(CtrlQuellixStyle::colModulationPos,
                    static_cast<const SColour&>(VColour::StandardControlHighlightDarker()));
    s->SetAttribute(CtrlQuellixStyle::colDepth, static_cast<const SColour&>(VColour::StandardControlHighlight()));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

void CtrlQuellixKnob::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    SerializeCursors(node, mode);
    // A skin without the key gets 0.25, not the 0.3 of a knob made in code.
    ValueKeys::Serialize(node, "realModDim", m_modDim, mode, 0.25f);
    CtrlKnob::Serialize(node, mode);
    // Loading may have changed m_modDim, which sets the size of the inner area, so the cached
    // rectangle is worked out again.
    if (!VFoundation::IsStoring(mode)) UpdateNormalRect();
}

void CtrlQuellixKnob::SetRect(int x, int y, int width, int height)
{
    CtrlKnob::SetRect(x, y, width, height);
    UpdateNormalRect();
}

// --- Values ---------------------------------------------------------------------

float CtrlQuellixKnob::FloatValue(ControlPartID part) const
{
    return PartValue(part);
}

void CtrlQuellixKnob::SetValue(float value, ControlPartID part)
{
    // StorePartValue() answers whether a redraw is needed. No event is sent from here, so an owner
    // can set a value from its own change handler without calling itself through this method.
    if (StorePartValue(value, part)) Invalidate();
}

void CtrlQuellixKnob::SetModulationPosition(float position)
{
    // A position repeated to within 1e-6 is dropped, which spares a redraw when the owner sends it
    // at a steady rate.
    if (std::fabs(position - m_modulationPosition) < 1e-6f) return;
    QuellixBase::SetModulationPosition(position);
    Invalidate();
}

void CtrlQuellixKnob::ShouldDrawSecondary(bool on)
{
    QuellixBase::ShouldDrawSecondary(on);
    UpdateNormalRect();
}

// --- Geometry -------------------------------------------------------------------

GraphicsRect CtrlQuellixKnob::InnerBox() const
{
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    // m_modDim is the share of the size given to the ring, half on each side: width 100 with 0.3
    // gives an inner box 70 wide starting at 15.
    const float iw = (1.0f - m_modDim) * w;
    const float ih = (1.0f - m_modDim) * h;
    return GraphicsRect(w / 2.0f - iw / 2.0f, h / 2.0f - ih / 2.0f, iw, ih);
}

void CtrlQuellixKnob::UpdateNormalRect()
{
    GraphicsRect box = InnerBox();
    // On a small knob the area shrinks by half the track's thickness, which leaves the secondary a
    // wider zone to grab.
    if (IsSmall()) box = Inset(box, m_dialThickness * static_cast<float>(Width()) / 2.0f);
    // Floor for the corner and ceil for the size keep fractions from shrinking the area: width 33
    // with 0.3 gives x 4.95 and width 23.1, stored as 4 and 24.
    m_normalRect = TRect<int>(static_cast<int>(std::floor(box.x)), static_cast<int>(std::floor(box.y)),
                              static_cast<int>(std::ceil(box.width)), static_cast<int>(std::ceil(box.height)));
}

QuellixBase::DragMode CtrlQuellixKnob::GetDragMode(const TPoint<int>& point, int modifiers) const
{
    if (!m_drawSecondary) return eDragBoth;
    const TRect<int>& n = m_normalRect;
    // The test below needs a circle. Without a square area the whole control drags the secondary.
    if (n.width != n.height) return eDragSecondary;
    const int r = n.height / 2;
    const int dx = n.x + r - point.x;
    const int dy = n.y + r - point.y;
    // Compared as squares, which needs no root. On a knob 100 square with m_modDim 0.3 that is not
    // small, the centre is (50, 50) and r is 35: a press at (50, 20) gives 900 against 1225 and
    // lies inside, one at (50, 10) gives 1600 and takes the secondary.
    if (dx * dx + dy * dy > r * r) return eDragSecondary;
    return (modifiers & CtrlEvent::kOption) ? eDragPrimary : eDragBoth;
}

float CtrlQuellixKnob::GetValueDeltaFromPointDown(const TPoint<int>& point, int modifiers) const
{
    // Negated because y grows downwards, so dragging up raises the value. ValueScalar() is the
    // distance in pixels for a change of 1: were it 200, 50 pixels up would give 0.25. Sideways
    // movement does not count.
    return -static_cast<float>(point.y - m_pressPoint.y) / ValueScalar(modifiers);
}

void CtrlQuellixKnob::NotifyListeners(CtrlEvent::eEventID id, DragMode mode)
{
    NotifyPart(*this, id, mode);
}

// --- Input ----------------------------------------------------------------------

bool CtrlQuellixKnob::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    m_dragMode = GetDragMode(point, modifiers);
    SetCursorForDragMode(m_dragMode);
    // Saved before the listeners hear of the press, so the drag starts from the values the user
    // pressed on even if a listener changes them.
    m_startValue = m_primaryValue;
    m_startSecondary = m_secondary;
    m_startModifiers = modifiers;
    // The named press first, then the knob's plain one.
    NotifyListeners(CtrlEvent::eMouseLButtonDown, m_dragMode);
    CtrlKnob::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlQuellixKnob::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled()) return true;
    // Without a drag the cursor previews the mode a press at this point would choose.
    SetCursorForDragMode(m_dragMode != eDragNone ? m_dragMode : GetDragMode(point, modifiers));
    // The whole distance since the press is divided by the scalar of the current modifiers. If
    // that went from, say, 200 to 2000 after 100 pixels, an offset of 0.5 would fall to 0.05 at
    // once.
    if (modifiers != m_startModifiers)
    {
        // Re-anchored, so a modifier pressed mid-drag does not jump.
        m_startModifiers = modifiers;
        m_pressPoint = point;
        m_lastPoint = point;
        m_startValue = m_primaryValue;
        m_startSecondary = m_secondary;
    }
    const float delta = GetValueDeltaFromPointDown(point, modifiers);
    const bool fine = IsFine(modifiers);
    bool changed = false;
    switch (m_dragMode)
    {
    case eDragBoth:
    {
        const float old = m_primaryValue;
        const float oldSecondary = m_secondary;
        // The primary is worked out from the start value, so a pointer that overshoots the end
        // must come back before it moves again. The secondary follows by the primary's real change
        // and is not clamped here, which keeps the depth: 0.7 and 0.9 dragged to the top become
        // 1.0 and 1.2, and return to 0.7 and 0.9 on the way back.
        m_primaryValue = Clamp01(delta + m_startValue);
        m_secondary -= old - m_primaryValue;
        changed = std::fabs(m_secondary - oldSecondary) >= 1e-6f || std::fabs(m_primaryValue - old) >= 1e-6f;
        break;
    }
    case eDragPrimary:
    case eDragSecondary:
    {
        // The dragged part against the other one.
        const bool primary = m_dragMode == eDragPrimary;
        // A reference to the member itself, so the change has to be measured before next is
        // written through it.
        float& dragged = primary ? m_primaryValue : m_secondary;
        const float other = primary ? m_secondary : m_primaryValue;
        const float start = primary ? m_startValue : m_startSecondary;
        const float x = delta + start;
        // A fine drag skips the detent, so it can set depths close to zero that the sticking would
        // swallow.
        const float next = Clamp01(fine ? x : Detent(x, other, start));
        changed = std::fabs(next - dragged) >= 1e-6f;
        dragged = next;
        break;
    }
    // With no button held the mode is eDragNone and nothing changes, so hovering sends no event.
    default: break;
    }
    m_lastPoint = point;
    if (changed)
    {
        Invalidate();
        NotifyListeners(CtrlEvent::eValueChanged, m_dragMode);
    }
    // Goes to Ctrl, not to CtrlKnob as the press and release do, because the drag has already been
    // worked out above.
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlQuellixKnob::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    m_startModifiers = 0;
    // Cleared before the base handles the release, so code called from there finds the drag
    // already over.
    m_dragMode = eDragNone;
    SetCursor(eCursorPrimary);
    Invalidate();
    CtrlKnob::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlQuellixKnob::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (!IsEnabled()) return true;
    // The zone under the pointer decides which part the wheel turns, whatever the last drag was.
    // There is no test for a change, so the event goes out even when the value already sits at its
    // end.
    const DragMode zone = GetDragMode(point, modifiers);
    ApplyWheel(zone, delta, modifiers);
    Invalidate();
    NotifyListeners(CtrlEvent::eValueChanged, zone);
    Ctrl::OnMouseWheel(point, delta, modifiers);
    return true;
}

// --- Drawing --------------------------------------------------------------------

void CtrlQuellixKnob::Draw(GraphicsContext& context)
{
    // Later layers lie over earlier ones. Layer 6 is left out because DrawHandles() draws that
    // ring itself when the knob is disabled or small.
    for (int layer = 0; layer <= 5; ++layer) DrawLayer(context, layer);
}

void CtrlQuellixKnob::DrawLayer(GraphicsContext& context, int layer)
{
    switch (layer)
    {
    case 0: DrawOuter(context); break;
    case 1: DrawTrack(context); break;
    case 2: DrawModZones(context); break;
    case 3: DrawModPosition(context); break;
    case 4: DrawModHandles(context); break;
    case 5: DrawHandles(context); break;
    case 6: DrawIndicationRing(context); break;
    default: break;
    }
}

void CtrlQuellixKnob::DrawOuter(GraphicsContext& context)
{
    const float w = static_cast<float>(Width());
    const float t = m_dialThickness * w;
    // The band runs from the edge to the middle of the track. For width 100, m_modDim 0.3 and
    // thickness 0.16 it is 15 + 8 = 23 wide while the track covers 15 to 31, so the track drawn
    // next hides the seam.
    const float d1 = m_modDim * w / 2.0f + t / 2.0f;
    const GraphicsRect box = Inset(GetBoundsAsGraphicsRect(false), d1 / 2.0f);
    context.DrawArc(box, ms_startInDegrees, ms_travelInDegrees, true,
                    CtrlStyle::GetColour(this, CtrlQuellixStyle::colModTrackFill, VColour::Grey()), d1,
                    GraphicsContext::kLineStyleSolid);
    if (!m_drawSecondary || !IsEnabled()) return;
    SColour tint = CtrlStyle::GetColour(this, CtrlQuellixStyle::colModulationIndication,
                                        VColour::StandardControlHighlight());
    tint.fSetAlpha(0.2f);
    context.DrawArc(box, ms_startInDegrees, ms_travelInDegrees, true, tint, d1, GraphicsContext::kLineStyleSolid);
}

void CtrlQuellixKnob::DrawTrack(GraphicsContext& context)
{
    const float t = m_dialThickness * static_cast<float>(Width());
    // An arc is centred on its box, so half the thickness comes off to put the track's outer edge
    // on the inner box.
    const GraphicsRect box = Inset(InnerBox(), t / 2.0f);
    context.DrawArc(box, ms_startInDegrees, ms_travelInDegrees, true,
                    CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground()), t,
                    GraphicsContext::kLineStyleSolid);
    if (!IsEnabled()) return;
    DrawValueArc(context, box, m_primaryValue,
                 CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::StandardControlBackground()), t);
}

void CtrlQuellixKnob::DrawModZones(GraphicsContext& context)
{
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (!m_drawSecondary || !GetValues(a, b, c)) return;
    const float w = static_cast<float>(Width());
    // Ring and track together: 15 + 16 = 31 for the sizes used in DrawOuter(), so the zone lies
    // over the value arc too.
    const float d2 = m_modDim * w / 2.0f + m_dialThickness * w;
    const GraphicsRect box = Inset(GetBoundsAsGraphicsRect(false), d2 / 2.0f);
    // A polar range runs from c to b, a plain one from a to b. The sweep is a size without a sign,
    // so the direction is passed apart: from 0.5 to 0.25 it covers a quarter of the travel
    // anticlockwise.
    const float from = m_polar ? c : a;
    const bool clockwise = m_polar ? b > c : b >= a;
    context.DrawArc(box, AngleOf(from), std::fabs(AngleOf(b) - AngleOf(from)), clockwise,
                    CtrlStyle::GetColour(this, CtrlQuellixStyle::colDepth, VColour::StandardControlHighlight()), d2,
                    GraphicsContext::kLineStyleSolid);
}

void CtrlQuellixKnob::DrawModPosition(GraphicsContext& context)
{
    if (!IsEnabled()) return;
    const float md = m_modDim * static_cast<float>(Width());
    // At least one pixel, so the mark does not vanish on a tiny knob.
    const float m = std::max(0.3f * md, 1.0f);
    const GraphicsRect box = Inset(GetBoundsAsGraphicsRect(false), m / 2.0f);
    // The mark is 10° long and its start moves over 310°, so at position 1 it ends 320° past the
    // start angle. Clamping keeps a position outside 0 to 1 from running off the track.
    context.DrawArc(box, ms_startInDegrees + 310.0f * Clamp01(m_modulationPosition), 10.0f, true,
                    CtrlStyle::GetColour(this, CtrlQuellixStyle::colModulationPos, VColour::Red()), m,
                    GraphicsContext::kLineStyleSolid);
}

void CtrlQuellixKnob::DrawModHandles(GraphicsContext& context)
{
    if (!IsEnabled() || !m_drawSecondary) return;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    GetValues(a, b, c);
    const float w = static_cast<float>(Width());
    const float cx = w / 2.0f;
    const float cy = static_cast<float>(Height()) / 2.0f;
    const float t = m_dialThickness * w;
    const float md = m_modDim * w;
    const SColour border = CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleBorder, VColour::White());
    const SColour fill = CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleFill, VColour::Black());
    std::vector<float> angles{AngleOf(b)};
    if (m_polar) angles.push_back(AngleOf(c));
    const auto at = [&](float degrees, float radius) {
        // Degrees to radians; with y growing downwards, increasing angles run clockwise, in step
        // with the arcs.
        const float r = degrees * kPi / 180.0f;
        return GraphicsPoint(cx + std::cos(r) * radius, cy + std::sin(r) * radius);
    };
    for (float angle : angles)
        context.DrawLine(at(angle, (w - md - 2.0f * t) / 2.0f), at(angle, w / 2.0f), border, 2.0f,
                         GraphicsContext::kLineStyleSolid);
    if (IsSmall()) return;
    const float diameter = md / 4.0f + t / 4.0f;
    const float q = std::max(0.2f * t, 1.0f);
    std::vector<GraphicsRect> dots;
    for (float angle : angles)
    {
        // Radius 42.5 in that example, the middle of the ring between 35 and 50, with a dot 11.5
        // across.
        const GraphicsPoint centre = at(angle, w / 2.0f - md / 4.0f);
        dots.emplace_back(centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
    }
    // The borders are finished before the fills, so two dots that overlap merge instead of one
    // border cutting across the other's fill.
    for (const GraphicsRect& dot : dots) context.DrawEllipseSolid(dot, border);
    for (const GraphicsRect& dot : dots) context.DrawEllipseSolid(Inset(dot, q / 2.0f), fill);
}

void CtrlQuellixKnob::DrawHandles(GraphicsContext& context)
{
    // There is no room for a dot on a small knob and nothing to grab on a disabled one, so the
    // ring takes its place.
    if (!IsEnabled() || IsSmall())
    {
        DrawIndicationRing(context);
        return;
    }
    const float w = static_cast<float>(Width());
    const float t = m_dialThickness * w;
    const float md = m_modDim * w;
    // The middle of the track: 50 - 15 - 8 = 27 in the same example. The dot is as wide as the
    // track is thick.
    const float radius = w / 2.0f - md / 2.0f - t / 2.0f;
    const float r = AngleOf(Clamp01(m_primaryValue)) * kPi / 180.0f;
    const float cx = w / 2.0f + std::cos(r) * radius;
    const float cy = static_cast<float>(Height()) / 2.0f + std::sin(r) * radius;
    const GraphicsRect dot(cx - t / 2.0f, cy - t / 2.0f, t, t);
    context.DrawEllipseSolid(dot, CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleBorder, VColour::White()));
    context.DrawEllipseSolid(Inset(dot, std::max(0.4f * t / 2.0f, 1.0f)),
                             CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleFill, VColour::Black()));
}

void CtrlQuellixKnob::DrawIndicationRing(GraphicsContext& context)
{
    SColour colour = CtrlStyle::GetColour(this, CtrlQuellixStyle::colDepth, VColour::StandardControlHighlight());
    // Made opaque, so a translucent depth colour still gives a solid ring.
    colour.fSetAlpha(1.0f);
    context.DrawEllipse(Inset(GetBoundsAsGraphicsRect(false), 1.0f), colour, 3.0f, GraphicsContext::kLineStyleSolid);
}

// --- Layer state ----------------------------------------------------------------

Ctrl::LayerStateInfo CtrlQuellixKnob::GetLayerStateInfo() const
{
    const std::string d = GetDefaultLayerStateInfoDescription().StdString();
    if (d.empty()) return {};
    float a = 0.0f, b = 0.0f, c = 0.0f;
    const bool range = GetValues(a, b, c);
    // Whole percent rounded down: 0.501 and 0.509 both read as 50, so a move within one percent
    // leaves the text as it was.
    const auto pct = [](float f) { return static_cast<int>(std::floor(100.0f * f)); };
    const bool enabled = IsEnabled();
    const TRect<int> bounds = GetBounds();
    char text[128];
    LayerStateInfo layers;
    // Reads the shared buffer at the moment of the call, so each text must be written before its
    // add().
    const auto add = [&](const TRect<int>& rect) { layers.emplace_back(VFoundation::SString(d + text), rect); };
    std::snprintf(text, sizeof text, "outer%s%s", m_drawSecondary ? "sec" : "nsec", enabled ? "en" : "nen");
    add(bounds);
    // 200 lies outside the percentages of a value in 0..1, so a disabled track does not share its
    // text with an enabled one.
    std::snprintf(text, sizeof text, "track%d", enabled ? pct(a) : 200);
    add(bounds);
    std::snprintf(text, sizeof text, "%d_%d_%d_%s_%s", pct(a), pct(b), pct(c), m_polar ? "bi" : "ui",
                  range ? "has" : "not");
    // A layer with nothing to draw keeps its entry with an empty rectangle; dropping it would
    // shift the ones after it against the numbers in DrawLayer().
    add(m_drawSecondary ? bounds : TRect<int>());
    std::snprintf(text, sizeof text, "mpos_%d_%s", pct(m_modulationPosition), enabled ? "en" : "nen");
    add(TRect<int>(0, 0, Width(), Height()));
    std::snprintf(text, sizeof text, "%d_%d_%d_%s_%s_%s", pct(a), pct(b), pct(c), m_polar ? "bi" : "ui",
                  m_drawSecondary ? "dsce" : "ndsec", IsSmall() ? "sm" : "lrg");
    add(enabled ? bounds : TRect<int>());
    if (enabled && !IsSmall())
    {
        std::snprintf(text, sizeof text, "hdle_%d", pct(a));
        add(bounds);
    }
    // On a large knob this entry comes at 6, on a small one at 5 because the handle's entry is
    // missing. DrawLayer() draws the ring for both.
    if (enabled && m_isModulated)
    {
        std::snprintf(text, sizeof text, "isMod");
        add(bounds);
    }
    return layers;
}

} // namespace VCtrl
