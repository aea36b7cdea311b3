/*
 * Draws and drives a vertical fader whose value and modulation end are two parts of one control.
 * Its geometry hangs on m_handleRect, which CalcHandleRect derives from the size, m_modDim,
 * m_sliderPortion and the value; it has to run again after a change to one of these, before
 * drawing uses the rectangle. A press picks the dragged part through GetDragMode and stores
 * anchors, moves compute new values from those anchors and notify, and the release clears the drag
 * mode. Painting is split into numbered layers, and GetLayerStateInfo describes the same layers as
 * strings that change with the state.
 */
#include "CtrlQuellixSlider.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace VCtrl {

using namespace ValueKeys;

namespace {

GraphicsRect ToGraphics(const TRect<int>& r)
{
    return GraphicsRect(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                        static_cast<float>(r.height));
}

// Takes d off each side, so a 10 by 10 box with d 2 becomes 6 by 6. The size is not clamped: d
// above half a side gives a negative one.
GraphicsRect Inset(const GraphicsRect& r, float d)
{
    return GraphicsRect(r.x + d, r.y + d, r.width - 2.0f * d, r.height - 2.0f * d);
}

} // namespace

V_IMPLEMENT_CLASS(CtrlQuellixSlider, Ctrl)

CtrlQuellixSlider::CtrlQuellixSlider(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

CtrlQuellixSlider::~CtrlQuellixSlider() = default;

// Builds a new style on each call. DrawBackground paints the track above the handle centre with
// colFill and the track below it with colAltFill, so the dark and the light tone set here tell the
// empty part from the filled one.
VObjectRef<CtrlStyle> CtrlQuellixSlider::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlQuellixStyle>();
    const SColour rim = VColour::LightGrey().GetLighterCopy(0.4f);
    s->SetAttribute(CtrlStyle::colFill, VColour::Grey().GetDarkerCopy(0.75f));
    s->SetAttribute(CtrlStyle::colAltFill, static_cast<const SColour&>(VColour::LightGrey()));
    s->SetAttribute(CtrlStyle::colBorder, rim);
    s->SetAttribute(CtrlStyle::colAltBorder, rim);
    s->SetAttribute(CtrlQuellixStyle::colModulationPos, VColour::StandardControlHighlight().GetHueShiftedCopy(10.0f));
    s->SetAttribute(CtrlQuellixStyle::colDepth, static_cast<const SColour&>(VColour::StandardControlHighlight()));
    return s;
}

void CtrlQuellixSlider::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    SerializeCursors(node, mode);
    // A skin without the key gets 0.25, not the 0.3 of a slider made in code.
    ValueKeys::Serialize(node, "realModDim", m_modDim, mode, 0.25f);
    ValueKeys::Serialize(node, "realSliderPortion", m_sliderPortion, mode, 1.0f);
    ValueKeys::Serialize(node, "realTrackInset", m_trackInset, mode, 0.0f);
    ValueKeys::Serialize(node, "realWheelDelta", m_wheelDelta, mode, 0.05f);
    // m_modDim and m_sliderPortion both shape the handle, so after a load the stored rectangle is
    // out of date. Storing changes nothing and needs no new layout.
    if (!VFoundation::IsStoring(mode)) CalcHandleRect();
}

void CtrlQuellixSlider::SetRect(int x, int y, int width, int height)
{
    // The base stores the new size first, as CalcHandleRect reads Width() and Height().
    Ctrl::SetRect(x, y, width, height);
    CalcHandleRect();
}

// --- Values ---------------------------------------------------------------------

float CtrlQuellixSlider::FloatValue(ControlPartID part) const
{
    return PartValue(part);
}

void CtrlQuellixSlider::SetValue(float value, ControlPartID part)
{
    // When StorePartValue returns false the handle stays where it is and no repaint is asked for.
    if (!StorePartValue(value, part)) return;
    CalcHandleRect();
    Invalidate();
}

void CtrlQuellixSlider::SetModulationPosition(float position)
{
    // Compared with the stored position, not with the last one offered, so steps too small to
    // repaint still add up until they pass the threshold.
    if (std::fabs(position - m_modulationPosition) < 1e-6f) return;
    QuellixBase::SetModulationPosition(position);
    Invalidate();
}

void CtrlQuellixSlider::ShouldDrawSecondary(bool on)
{
    QuellixBase::ShouldDrawSecondary(on);
    CalcHandleRect();
}

// --- Geometry -------------------------------------------------------------------

float CtrlQuellixSlider::HandleLength() const
{
    // The handle is as long as the value column is wide, scaled by m_sliderPortion: width 40 and
    // m_modDim 0.25 give 30, and a portion of 0.5 makes that 15.
    const float w = static_cast<float>(Width());
    return (w - w * m_modDim) * m_sliderPortion;
}

void CtrlQuellixSlider::CalcHandleRect()
{
    const float length = HandleLength();
    const float h = static_cast<float>(Height());
    // Value 1 puts the handle at the top, 0 at the bottom, and its top edge travels over the
    // height minus its own length. In a 40 by 130 control with m_modDim 0.25 and value 0.25 that
    // is y 75 with a height and width of 30. Only this copy of the value is clamped;
    // m_primaryValue is left as it is.
    m_handleRect = TRect<int>(0, static_cast<int>((1.0f - Clamp01(m_primaryValue)) * (h - length)),
                              std::max(0, Width() - Round(static_cast<float>(Width()) * m_modDim)),
                              static_cast<int>(length));
}

// Splits the track at the centre of m_handleRect, which must therefore be current. m_trackInset
// narrows the track from the left and right only; the rectangles keep the full height.
void CtrlQuellixSlider::GetDrawingRects(TRect<int>& upper, TRect<int>& lower, TRect<int>& column, float& inset,
                                        float& columnWidth) const
{
    const int w = Width();
    const int h = Height();
    const int i = Round(static_cast<float>(w) * m_trackInset);
    const int c = m_handleRect.y + m_handleRect.height / 2;
    columnWidth = static_cast<float>(w - 2 * i) * m_modDim;
    // Width 40, m_trackInset 0.1 and m_modDim 0.25 give i 4, a column width of 8 and vw 24, so the
    // column starts at 28. Its integer width is what remains after rounding, so the two columns
    // meet without a gap.
    const int vw = std::max(0, Round(static_cast<float>(w - i) - columnWidth) - i);
    upper = TRect<int>(i, 0, vw, std::max(0, c));
    lower = TRect<int>(i, c, vw, std::max(0, h - c));
    column = TRect<int>(i + vw, 0, w - vw - 2 * i, h);
    inset = std::ceil(static_cast<float>(w) * 0.125f);
}

QuellixBase::DragMode CtrlQuellixSlider::GetDragMode(const TPoint<int>& point, int modifiers)
{
    // With the modulation end hidden there is no second column to hit, and Option makes no
    // difference.
    if (!m_drawSecondary) return eDragBoth;
    CalcHandleRect();
    // Only the handle's width counts, not its y, so a press anywhere along the value column starts
    // a value drag. A point outside that column, even one beyond the control, falls through to the
    // modulation end.
    if (point.x >= 0 && point.x < m_handleRect.width && point.y >= 0 && point.y < Height())
        return (modifiers & CtrlEvent::kOption) ? eDragPrimary : eDragBoth;
    return eDragSecondary;
}

void CtrlQuellixSlider::NotifyListeners(CtrlEvent::eEventID id, DragMode mode)
{
    NotifyPart(*this, id, mode);
}

// --- Input ----------------------------------------------------------------------

bool CtrlQuellixSlider::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (m_handleRect.width == 0 && m_handleRect.height == 0) CalcHandleRect();
    // OnMouseMove changes values only while the control is modal, so a press has to take this
    // state before the first move.
    BecomeModal();
    m_pressPoint = point;
    m_dragMode = GetDragMode(point, modifiers);
    SetCursorForDragMode(m_dragMode);
    // The anchors for the whole drag: each move starts from these values and m_pressPoint, so
    // rounding does not pile up from step to step.
    m_startValue = m_primaryValue;
    m_startSecondary = m_secondary;
    m_startModifiers = modifiers;
    NotifyListeners(CtrlEvent::eMouseLButtonDown, m_dragMode);
    Ctrl::OnMouseLButtonDown(point, modifiers);
    Invalidate();
    return true;
}

bool CtrlQuellixSlider::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled()) return true;
    // During a drag the cursor stays with the part that was pressed, even over the other column;
    // without a drag it follows the part under the pointer.
    SetCursorForDragMode(m_dragMode != eDragNone ? m_dragMode : GetDragMode(point, modifiers));
    if (!IsModal() || m_dragMode == eDragNone) return true;
    if (modifiers != m_startModifiers)
    {
        // Re-anchored, so a modifier pressed mid-drag does not jump.
        m_pressPoint = point;
        m_startValue = m_primaryValue;
        m_startSecondary = m_secondary;
        m_startModifiers = modifiers;
    }
    const float divisor = SliderDragDivisor(*this, modifiers);
    // The distance the handle can move, so at divisor 1 the handle keeps pace with the pointer.
    const int travel = Height() - m_handleRect.height;
    // No travel (a handle as tall as the control): nothing to drag over.
    if (travel != 0)
    {
        // Y grows downwards, hence the subtraction below. With a travel of 100 and divisor 1,
        // moving up 20 gives -0.2 and lifts a value of 0.25 to 0.45.
        const float delta = static_cast<float>(point.y - m_pressPoint.y) / divisor / static_cast<float>(travel);
        if (m_dragMode == eDragPrimary)
            m_primaryValue = Clamp01(m_startValue - delta);
        else if (m_dragMode == eDragSecondary)
            m_secondary = Clamp01(m_startSecondary - delta);
        else
        {
            // The modulation end moves by the step the clamped value really made, so the distance
            // between them survives a drag into the stop: from 0.9, a move asking for 1.1 shifts
            // both by 0.1. The end is not clamped here and may pass 1.
            const float old = m_primaryValue;
            m_primaryValue = Clamp01(m_startValue - delta);
            m_secondary += m_primaryValue - old;
        }
    }
    NotifyListeners(CtrlEvent::eValueChanged, m_dragMode);
    // After the listeners, so the layout also takes in a value that one of them set in reply.
    CalcHandleRect();
    Invalidate();
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlQuellixSlider::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    m_startModifiers = 0;
    // Cleared so that the next move picks its cursor from the pointer position again and starts no
    // drag.
    m_dragMode = eDragNone;
    SetCursor(eCursorPrimary);
    ResignModal();
    Invalidate();
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlQuellixSlider::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (!m_wheelEnabled) return false;
    // A disabled control swallows the wheel, whereas a switched-off wheel returns false above.
    if (!IsEnabled()) return true;
    // The part is chosen by the pointer position at each wheel step, and the same part is named in
    // the event below.
    const DragMode zone = GetDragMode(point, modifiers);
    ApplyWheel(zone, delta, modifiers);
    CalcHandleRect();
    Invalidate();
    NotifyListeners(CtrlEvent::eValueChanged, zone);
    Ctrl::OnMouseWheel(point, delta, modifiers);
    return true;
}

// --- Drawing --------------------------------------------------------------------

void CtrlQuellixSlider::Draw(GraphicsContext& context)
{
    // Back to front, so the handle covers the band and the live marker. Layer 4 is left out and
    // appears only when a caller asks DrawLayer for it.
    for (int layer = 0; layer <= 3; ++layer) DrawLayer(context, layer);
}

void CtrlQuellixSlider::DrawLayer(GraphicsContext& context, int layer)
{
    switch (layer)
    {
    case 0: DrawBackground(context); break;
    case 1: DrawModulation(context); break;
    case 2: DrawModPosition(context); break;
    case 3: DrawHandle(context); break;
    case 4:
    {
        SColour colour = CtrlStyle::GetColour(this, CtrlQuellixStyle::colDepth, VColour::StandardControlHighlight());
        colour.fSetAlpha(1.0f);
        context.DrawRect(Inset(GetBoundsAsGraphicsRect(false), 1.0f), colour, 3.0f, GraphicsContext::kLineStyleSolid);
        break;
    }
    default: break;
    }
}

void CtrlQuellixSlider::DrawBackground(GraphicsContext& context)
{
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground());
    // Disabled, the whole bounds get one flat colour, without the split at the handle or a
    // modulation column.
    if (!IsEnabled())
    {
        context.DrawRectSolid(GetBoundsAsGraphicsRect(false), fill);
        return;
    }
    TRect<int> upper, lower, column;
    float inset = 0.0f, columnWidth = 0.0f;
    GetDrawingRects(upper, lower, column, inset, columnWidth);
    context.DrawRectSolid(ToGraphics(upper), fill);
    context.DrawRectSolid(ToGraphics(lower),
                          CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::StandardControlBackground()));
    context.DrawRectSolid(ToGraphics(column),
                          CtrlStyle::GetColour(this, CtrlQuellixStyle::colModTrackFill, VColour::Grey()));
    if (!m_drawSecondary) return;
    SColour tint = CtrlStyle::GetColour(this, CtrlQuellixStyle::colModulationIndication,
                                        VColour::StandardControlHighlight());
    // Laid thinly over the column painted just above, so its base colour still shows through.
    tint.fSetAlpha(0.2f);
    context.DrawRectSolid(ToGraphics(column), tint);
}

void CtrlQuellixSlider::DrawModulation(GraphicsContext& context)
{
    if (!m_drawSecondary) return;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    const bool range = GetValues(a, b, c);
    TRect<int> upper, lower, column;
    float inset = 0.0f, columnWidth = 0.0f;
    GetDrawingRects(upper, lower, column, inset, columnWidth);
    const float length = HandleLength();
    const float travel = static_cast<float>(Height()) - length;
    const int half = static_cast<int>(length) / 2;
    // Maps a value to the top of a handle placed there, on the same travel as CalcHandleRect;
    // adding half gives the centre.
    const auto y = [&](float f) { return static_cast<int>((1.0f - f) * travel); };
    const int x = upper.x;
    const int width = std::max(0, column.x + column.width - x);
    const SColour depth = CtrlStyle::GetColour(this, CtrlQuellixStyle::colDepth, VColour::StandardControlHighlight());
    const SColour border = CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleBorder, VColour::White());
    const SColour fill = CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleFill, VColour::Black());
    const float w = static_cast<float>(Width());
    const float cx = static_cast<float>(column.x);
    const float dotInset = static_cast<float>(Round(inset / 2.0f));
    const auto dot = [&](int at) {
        const GraphicsRect square(cx, static_cast<float>(at - Round(columnWidth / 2.0f)), columnWidth, columnWidth);
        // A full disc in the border colour with a smaller one on top leaves a ring: at width 32
        // and a column 8 wide the ring is 2 thick and the inner disc 4 wide.
        context.DrawEllipseSolid(square, border);
        context.DrawEllipseSolid(Inset(square, dotInset), fill);
    };
    const auto line = [&](int at) {
        const float fy = static_cast<float>(at);
        context.DrawLine(GraphicsPoint(0.0f, fy), GraphicsPoint(w, fy), border, 2.0f, GraphicsContext::kLineStyleSolid);
    };
    if (m_polar)
    {
        // Both ends are computed from b and c, and either may be the upper one, hence the min and
        // abs. Without a range only the band is left out; lines and dots still mark the ends.
        const int yb = y(b) + half;
        const int yc = y(c) + half;
        if (range)
            context.DrawRectSolid(ToGraphics(TRect<int>(x, std::min(yb, yc), width, std::abs(yc - yb))), depth);
        line(std::min(yb, yc));
        line(std::max(yb, yc));
        dot(yb);
        dot(yc);
        return;
    }
    const int yb = y(b) + half;
    // Here the band runs from the handle centre to b. With height 130, handle length 30, value
    // 0.25 and b 0.75, the centre is 90 and yb 40, so the band starts at 40 and is 50 high.
    const int centre = m_handleRect.y + m_handleRect.height / 2;
    if (range)
        context.DrawRectSolid(ToGraphics(TRect<int>(x, std::min(centre, yb), width, std::abs(yb - centre))), depth);
    const int at = Round(static_cast<float>(y(b)) + length / 2.0f);
    line(at);
    dot(at);
}

void CtrlQuellixSlider::DrawModPosition(GraphicsContext& context)
{
    const float length = HandleLength();
    // Uses the handle's travel, so a live position equal to the value starts the bar on the
    // handle's centre line. The bar hangs down from there by a quarter of the handle length.
    const int top = static_cast<int>(length / 2.0f) +
                    static_cast<int>((1.0f - Clamp01(m_modulationPosition)) * (static_cast<float>(Height()) - length));
    context.DrawRectSolid(ToGraphics(TRect<int>(0, top, Width(), static_cast<int>(std::floor(length / 4.0f)))),
                          CtrlStyle::GetColour(this, CtrlQuellixStyle::colModulationPos, VColour::Red()));
}

void CtrlQuellixSlider::DrawHandle(GraphicsContext& context)
{
    const GraphicsRect handle = ToGraphics(m_handleRect);
    context.DrawEllipseSolid(handle, CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleBorder, VColour::White()));
    context.DrawEllipseSolid(Inset(handle, std::ceil(static_cast<float>(Width()) * 0.125f)),
                             CtrlStyle::GetColour(this, CtrlQuellixStyle::colHandleFill, VColour::Black()));
}

// --- Layer state ----------------------------------------------------------------

Ctrl::LayerStateInfo CtrlQuellixSlider::GetLayerStateInfo() const
{
    const std::string d = GetDefaultLayerStateInfoDescription().StdString();
    // Without a base description there is nothing to build the strings on, so no layers are
    // reported.
    if (d.empty()) return {};
    const TRect<int> bounds = GetBounds();
    LayerStateInfo layers;
    if (!IsEnabled())
    {
        layers.emplace_back(VFoundation::SString(d + "backdis"), bounds);
        return layers;
    }
    float a = 0.0f, b = 0.0f, c = 0.0f;
    const bool range = GetValues(a, b, c);
    // Rounds down to whole percent: 0.456 and 0.459 both give 45 and so the same string, while
    // -0.005 gives -1.
    const auto pct = [](float f) { return static_cast<int>(std::floor(100.0f * f)); };
    char text[128];
    // Reads the shared buffer when called, so each snprintf must come right before its add.
    const auto add = [&](const TRect<int>& rect) { layers.emplace_back(VFoundation::SString(d + text), rect); };
    std::snprintf(text, sizeof text, "back%s_%d", m_drawSecondary ? "sec" : "", pct(a));
    add(bounds);
    std::snprintf(text, sizeof text, "%d_%d_%d_%s_%s", pct(a), pct(b), pct(c), m_polar ? "bi" : "ui",
                  range ? "has" : "not");
    // An empty rectangle keeps the slot of the hidden band, so that an entry's index still equals
    // its layer number.
    add(m_drawSecondary ? bounds : TRect<int>());
    std::snprintf(text, sizeof text, "mpos_%d_%s", pct(m_modulationPosition), m_drawSecondary ? "sec" : "nsec");
    add(bounds);
    std::snprintf(text, sizeof text, "handle");
    add(m_handleRect);
    if (m_isModulated)
    {
        std::snprintf(text, sizeof text, "isMod");
        add(bounds);
    }
    return layers;
}

} // namespace VCtrl
