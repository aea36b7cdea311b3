/*
 * Turns vertical drags and focused wheel steps into a value held in 0..1 and paints it as an arc
 * with a pointer dot. A press makes the knob modal, moves add increments while that lasts, and
 * release ends it; SetValue tests the same modal state, so outside writes wait until the drag is
 * over. Drag and wheel share ValueScalar for their rate and notify listeners after changing the
 * value. Drawing and the cached-frame name both clamp the stored value again, because SetValue
 * stores it as given.
 */
#include "CtrlKnob.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <cmath>
#include <algorithm>

namespace VCtrl {

using namespace ValueKeys;

V_IMPLEMENT_CLASS(CtrlKnob, Ctrl)

CtrlKnob::CtrlKnob(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    SetDrawShadow(true);
}

VObjectRef<CtrlStyle> CtrlKnob::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::colFill, VColour::Grey().GetDarkerCopy(0.75f));
    s->SetAttribute(CtrlStyle::colAltFill, SColour(41, 48, 51, 255).GetLighterCopy(0.75f));
    s->SetAttribute(CtrlStyle::colBorder, static_cast<const SColour&>(VColour::DarkGrey()));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

// The knob's current value is not among the keys. The fallbacks repeat the member initialisers in
// the header, so a node without these keys loads as a freshly built knob; change both together.
void CtrlKnob::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    ValueKeys::Serialize(node, "intNumberOfFrames", m_numberOfFrames, mode, 64u);
    ValueKeys::Serialize(node, "realDialThickness", m_dialThickness, mode, 0.2f);
    ValueKeys::Serialize(node, "realDialDim", m_dialDim, mode, 1.0f);
    ValueKeys::Serialize(node, "optCentered", m_centered, mode, false);
}

void CtrlKnob::SetValue(float value)
{
    // The user's drag owns the value: a model echo must not move it.
    if (IsModal()) return;
    // Compared with the stored value, so a run of tiny changes still gets through once their sum
    // reaches 1e-6. No listener is told here, unlike the mouse handlers.
    if (std::fabs(value - m_knobValue) < 1e-6f) return;
    m_knobValue = value;
    Invalidate();
}

// The result is a divisor: at 200 a drag of 20 pixels moves the value by 0.1, at 2000 by 0.01. The
// two constants stand in when there is no effective style.
float CtrlKnob::ValueScalar(int modifiers) const
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const bool fine = IsFine(modifiers);
    if (!style) return fine ? 2000.0f : 200.0f;
    return style->GetFloatAttribute(fine ? CtrlStyle::realMicroValueScaler : CtrlStyle::realMacroValueScalar);
}

// --- Input ----------------------------------------------------------------------

bool CtrlKnob::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    BecomeModal();
    m_pressPoint = point;
    // The first move measures from here; a point left from an earlier drag would make the value
    // jump.
    m_lastPoint = point;
    Invalidate();
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlKnob::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (IsEnabled() && IsModal())
    {
        // Incremental from the last step, so a modifier change alters the
        // rate from here on without a jump.
        const float dy = static_cast<float>(point.y - m_lastPoint.y);
        // Screen y grows downwards, so the minus makes an upward drag raise the value. Clamping at
        // each step forgets any overshoot: at 1.0, 50 pixels further up change nothing, and 20
        // pixels back down at a scalar of 200 give 0.9 at once.
        m_knobValue = Clamp01(m_knobValue - dy / ValueScalar(modifiers));
        NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
        m_lastPoint = point;
        Invalidate();
    }
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlKnob::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    // Comes before the base handler, so SetValue is accepted again by the time that runs.
    ResignModal();
    Invalidate();
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlKnob::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (!IsFocused())
    {
        // A knob passed over while scrolling must not steal the wheel.
        if (Ctrl* parent = GetParent()) return parent->OnMouseWheel(point, delta, modifiers);
        Ctrl::OnMouseWheel(point, delta, modifiers);
        return false;
    }
    m_knobValue = Clamp01(m_knobValue + delta / ValueScalar(modifiers));
    NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    Invalidate();
    Ctrl::OnMouseWheel(point, delta, modifiers);
    return true;
}

// --- Drawing --------------------------------------------------------------------

void CtrlKnob::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
}

// Centred, the arc grows from 270 degrees, which is the angle of value 0.5 (110 + 320 * 0.5). A
// value of 0.25 lies at 190 and sweeps 80 degrees back; 0.75 lies at 350 and sweeps 80 forward.
void CtrlKnob::DrawValueArc(GraphicsContext& context, const GraphicsRect& box, float value, const SColour& colour,
                            float width) const
{
    const float v = Clamp01(value);
    const float a = ms_startInDegrees + ms_travelInDegrees * v;
    if (!m_centered)
        context.DrawArc(box, ms_startInDegrees, ms_travelInDegrees * v, true, colour, width,
                        GraphicsContext::kLineStyleSolid);
    else if (a < 270.0f)
        context.DrawArc(box, 270.0f, 270.0f - a, false, colour, width, GraphicsContext::kLineStyleSolid);
    else
        context.DrawArc(box, 270.0f, a - 270.0f, true, colour, width, GraphicsContext::kLineStyleSolid);
}

void CtrlKnob::DrawLayer(GraphicsContext& context, int)
{
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    // The thickness is a fraction of the width, and the box is inset by half of it to leave room
    // for the stroke. A 100 pixel square at 0.2 gives t = 20 and a box of 80 starting at 10.
    const float t = m_dialThickness * w;
    const GraphicsRect box(t / 2.0f, t / 2.0f, w - t, h - t);
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground());
    context.DrawArc(box, ms_startInDegrees, ms_travelInDegrees, true, fill, t, GraphicsContext::kLineStyleSolid);
    DrawValueArc(context, box, m_knobValue,
                 CtrlStyle::GetColour(this, CtrlStyle::colFillHighlight, fill.GetDarkerCopy(0.7f)), t);
    if (IsSmall()) return;

    const float radians = (ms_startInDegrees + ms_travelInDegrees * Clamp01(m_knobValue)) * 3.14159265358979f / 180.0f;
    // The dot rides on the middle of the stroke. For that 100 pixel square at value 0.5, r is 40
    // and the angle 270, so the centre is (50, 10) and the dot is 20 wide from (40, 0).
    const float r = w / 2.0f - t / 2.0f;
    const float cx = w / 2.0f + std::cos(radians) * r;
    const float cy = h / 2.0f + std::sin(radians) * r;
    const GraphicsRect dot(static_cast<float>(Round(cx - t / 2.0f)), static_cast<float>(Round(cy - t / 2.0f)),
                           static_cast<float>(Round(t)), static_cast<float>(Round(t)));
    context.DrawEllipseSolid(dot, CtrlStyle::GetColour(this, CtrlStyle::colAltBorder, VColour::White()));
    // The inner disc leaves a ring of the border colour, at least one pixel wide: t = 20 gives 4,
    // so a disc of 12 inside the dot of 20.
    const float f = static_cast<float>(Round(std::max(t / 2.0f * 0.4f, 1.0f)));
    context.DrawEllipseSolid(GraphicsRect(dot.x + f, dot.y + f, dot.width - 2.0f * f, dot.height - 2.0f * f),
                             CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::Black()));
}

// --- Layer state ----------------------------------------------------------------

VFoundation::SString CtrlKnob::GetLayerStateInfoPrefix() const
{
    if (GetDrawingCacheUID().IsEmpty()) return VFoundation::SString();
    return VFoundation::SString(Ctrl::GetLayerStateInfoPrefix().StdString() + "_frame");
}

Ctrl::LayerStateInfo CtrlKnob::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty()) return {};
    // Values in the same step share a name: with 64 frames 0.50 and 0.51 both give 32. A full
    // value gives 64, so the numbers run from 0 to 64.
    const int frame = static_cast<int>(std::floor(static_cast<float>(m_numberOfFrames) * Clamp01(m_knobValue)));
    LayerStateInfo layers;
    layers.emplace_back(VFoundation::SString(GetLayerStateInfoPrefix().StdString() + "_" + std::to_string(frame)),
                        TRect<int>(0, 0, Width(), Height()));
    return layers;
}

} // namespace VCtrl
