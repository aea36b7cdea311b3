/*
 * Shows a reading as a needle that jumps out to new values and then drifts back. SetValue only
 * stores a clamped position; ATC_Tick moves that position one step towards m_decayTarget and asks
 * for a repaint, and Draw turns it into an angle through NeedleAngle. The ticks and the needle
 * both get their pixels from PointAt, so they share one pivot and stay aligned. Ticking runs from
 * ConnectedToRoot until the control leaves its root or is destroyed.
 */
#include "CtrlMeter.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VCtrl {

using VFoundation::SString;

namespace {

// Turns degrees into the radians that std::cos and std::sin take: 90 becomes about 1.5708.
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

} // namespace

V_IMPLEMENT_CLASS(CtrlMeter, Ctrl)

CtrlMeter::CtrlMeter(VClass* cls) : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
}

CtrlMeter::~CtrlMeter()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
}

void CtrlMeter::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    // Only a control in a root ticks; joined last, so a pass finds it whole.
    SetTicking(true);
}

void CtrlMeter::AboutToBeDisconnectedFromRoot()
{
    // The reverse order of ConnectedToRoot: ticking ends while the control is still attached,
    // before the base starts to detach it.
    SetTicking(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void CtrlMeter::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    using ValueKeys::Serialize;
    // The last argument repeats the member's initialiser in the class, here and for the keys
    // below; change both together. The needle position is live state and is not stored.
    Serialize(node, "realPivotX", m_pivotX, mode, 0.5f);
    Serialize(node, "realPivotY", m_pivotY, mode, 1.0f);
    Serialize(node, "realAngleStart", m_angleStart, mode, 135.0f);
    Serialize(node, "realAngleSize", m_angleSize, mode, 90.0f);
    Serialize(node, "realPeakStart", m_peakStart, mode, 0.0f);
    Serialize(node, "realPeakSize", m_peakSize, mode, 0.0f);
    Serialize(node, "realRadius", m_radius, mode, 1.0f);
    Serialize(node, "realRadiusStart", m_radiusStart, mode, 0.0f);
    Serialize(node, "realMin", m_min, mode, 0.0f);
    Serialize(node, "realMax", m_max, mode, 1.0f);
    Serialize(node, "realDecayScale", m_decayScale, mode, 0.025f);
    Serialize(node, "realDecayTarget", m_decayTarget, mode, 0.0f);
    node.SerializeAttribute(SString("textUnits"), m_units, mode, SString());
    node.SerializeAttribute(SString("textLeftRange"), m_leftRange, mode, SString());
    node.SerializeAttribute(SString("textRightRange"), m_rightRange, mode, SString());
    Serialize(node, "optDrawMarkings", m_drawMarkings, mode, true);
}

void CtrlMeter::SetValue(float value)
{
    // The lower bound is applied last, so m_min wins if the two bounds are ever crossed.
    const float v = std::max(std::min(value, m_max), m_min);
    // With a rest value of 0 and the needle at 0.6, a reading of 0.4 is ignored and 0.8 moves it
    // to 0.8. With a rest value of 1 the test turns round: 0.4 moves it and 0.8 is ignored.
    if (m_decayTarget < 0.5f ? v > m_needlePosition : v < m_needlePosition) m_needlePosition = v;
}

void CtrlMeter::ATC_Tick()
{
    if (!IsHierarchyVisible()) return;
    const float distance = m_decayTarget - m_needlePosition;
    // A needle at rest asks for no repaint, so an idle meter costs nothing but this test.
    if (std::fabs(distance) < 1e-6f) return;
    // Within one step of the rest value the needle lands on it: stepping on
    // would cross it and come back for ever, redrawing every tick.
    if (std::fabs(distance) < m_decayScale)
        m_needlePosition = m_decayTarget;
    else
        m_needlePosition += distance < 0.0f ? -m_decayScale : m_decayScale;
    Invalidate();
}

float CtrlMeter::NeedleAngle() const
{
    const float span = m_max - m_min;
    // An empty range would divide by zero; the needle then stands in the middle of the scale.
    const float f = span == 0.0f ? 0.5f : (m_needlePosition - m_min) / span;
    // Larger values turn clockwise, hence the minus. With a start of 135, a size of 90 and a range
    // of 0 to 1, a position of 0.25 gives 135 - 22.5 = 112.5 degrees.
    return m_angleStart - f * m_angleSize;
}

// Takes the radius in pixels. The pivot is a fraction of the control's size and is cut to whole
// pixels before the offset is added: 0.5 of a width of 201 gives 100.
TPoint<int> CtrlMeter::PointAt(float degrees, float radius) const
{
    const float a = degrees * kDegrees;
    const int px = static_cast<int>(m_pivotX * static_cast<float>(Width()));
    const int py = static_cast<int>(m_pivotY * static_cast<float>(Height()));
    const int dx = static_cast<int>(std::floor(std::cos(a) * radius));
    const int dy = static_cast<int>(std::floor(std::sin(a) * radius));
    // y grows downwards on screen, upwards for the angles.
    return {px + dx, py - dy};
}

void CtrlMeter::Draw(GraphicsContext& context)
{
    // The order is the stacking: the needle comes last so that it lies over the scale.
    CtrlPanel::Draw(context);
    DrawMarkings(context);
    DrawNeedle(context);
}

void CtrlMeter::DrawLabel(GraphicsContext& context, const TRect<int>& rect, const SString& text)
{
    const GraphicsRect box = CtrlStyle::ComputeTextRect(this, GraphicsRect(rect));
    // Shortened to the width of the text box, not of the rect passed in, since ComputeTextRect may
    // return a different one.
    const SString shortened = CtrlStyle::ShortenStringUsingTextAttributes(this, text, context, box.width);
    const auto vertical = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    context.DrawText(box, shortened, SColour(VColour::DarkGrey()), CtrlStyle::GetFont(this, CtrlStyle::font),
                     GraphicsContext::kAlignHCenter, vertical);
}

void CtrlMeter::DrawMarkings(GraphicsContext& context)
{
    if (!m_drawMarkings) return;
    // The shorter side sets the scale, so the radius keeps its proportion in a wide or a tall
    // control.
    const float size = static_cast<float>(std::min(Width(), Height()));
    const float r = m_radius * size;
    const int px = static_cast<int>(m_pivotX * static_cast<float>(Width()));
    const int py = static_cast<int>(m_pivotY * static_cast<float>(Height()));
    // The arc runs at 95% of the radius, just inside the ticks. For r = 100 that is 95, which
    // makes a square of side 190 centred on the pivot.
    const int r95 = static_cast<int>(std::floor(0.95f * r));
    const GraphicsRect square(static_cast<float>(px - r95), static_cast<float>(py - r95), static_cast<float>(2 * r95),
                              static_cast<float>(2 * r95));
    const SColour grey(VColour::DarkGrey());
    const SColour red(VColour::Red());
    // The arc is drawn clockwise on screen from 360 - start: our angles run
    // counter-clockwise with y up.
    context.DrawArc(square, 360.0f - m_angleStart, m_angleSize, true, grey, 1.0f, GraphicsContext::kLineStyleSolid);
    // A peak size of 0 turns the zone off, for the arc and for the red ticks alike.
    const bool peakZone = std::fabs(m_peakSize) > 1e-6f;
    if (peakZone)
        context.DrawArc(square, 360.0f - m_peakStart, m_peakSize, true, red, 2.0f, GraphicsContext::kLineStyleSolid);

    if (!m_units.IsEmpty())
    {
        // The units sit on the line through the middle of the scale, at 80% of the radius.
        const float m = (m_angleStart - 0.5f * m_angleSize) * kDegrees;
        const int dx = static_cast<int>(std::floor(std::cos(m) * r * 0.8f));
        const int dy = static_cast<int>(std::floor(std::sin(m) * r * 0.8f));
        // As wide as the control and shifted back by half of that, so the centred text has its
        // middle at px + dx.
        DrawLabel(context, TRect<int>(px - Width() / 2 + dx, py - dy, Width(), 12), m_units);
    }

    for (int i = 0; i <= 4; ++i)
    {
        // Five ticks split the scale into four equal parts: 135, 112.5, 90, 67.5 and 45 degrees
        // for the default angles. A peak start of 67.5 colours the last two.
        const float a = m_angleStart - static_cast<float>(i) * m_angleSize / 4.0f;
        const TPoint<int> inner = PointAt(a, r * 0.99f);
        const TPoint<int> outer = PointAt(a, r * 1.05f);
        // Only the zone's upper bound counts: every tick from the peak start
        // to the scale's end is red.
        const bool inZone = peakZone && a * kDegrees <= m_peakStart * kDegrees;
        context.DrawLine(inner, outer, inZone ? red : grey, 1.0f, GraphicsContext::kLineStyleSolid);
        // Only the two end ticks carry a label, in a box 20 wide that is centred on the tick's
        // outer end.
        if (i == 0 || i == 4)
            DrawLabel(context, TRect<int>(outer.x - 10, outer.y - 10, 20, 12), i == 0 ? m_leftRange : m_rightRange);
    }
}

void CtrlMeter::DrawNeedle(GraphicsContext& context)
{
    const float size = static_cast<float>(std::min(Width(), Height()));
    const float a = NeedleAngle();
    const TPoint<int> from = PointAt(a, size * m_radiusStart);
    const TPoint<int> to = PointAt(a, size * m_radius);
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    // The shadow map must match the current style before ShadowContext takes it.
    m_shadowMap.Update(style.get());
    // Lives to the end of the method, so the needle line below is drawn within its scope.
    ShadowContext shadow(context, this, &m_shadowMap);
    context.DrawLine(from, to, SColour(VColour::DarkGrey()), 2.0f, GraphicsContext::kLineStyleSolid);
}

} // namespace VCtrl
