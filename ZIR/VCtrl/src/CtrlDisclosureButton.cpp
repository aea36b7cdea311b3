/*
 * Draws a two-state button as a triangle and turns it when the state changes. SetValue stores the
 * state through CtrlButton, sets the final angle at once and, under a root, gives that root an
 * animation whose frames rewrite the angle and invalidate. DrawArrow and GetLayerStateInfo both
 * read that angle, so it decides what is painted and how the triangle's layer is named. The frames
 * hold a bare pointer to the button, so the animation is taken off the root on destruction, and on
 * disconnection unless paused.
 */
#include "CtrlDisclosureButton.h"

#include "Animation.h"
#include "AnimationCurves.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "GraphicsTransform.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlDisclosureButton, CtrlButton)

CtrlDisclosureButton::CtrlDisclosureButton(VClass* cls) : CtrlButton(cls ? cls : TheClass())
{
    SendOnMouseDown(true);
    m_angle = EdgeAngle(false);
}

CtrlDisclosureButton::~CtrlDisclosureButton()
{
    // The frame function captured this, so the root must not run it once the button is gone.
    if (m_animation)
        if (CtrlRoot* root = GetRoot()) root->RemoveAnimation(m_animation);
}

VObjectRef<CtrlStyle> CtrlDisclosureButton::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::colAltFill, SColour(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

float CtrlDisclosureButton::AngleOf(AxisResizeEdge edge)
{
    switch (edge)
    {
    case Top: return 180.0f;
    case Left: return 90.0f;
    case AxisResizeEdge::Bottom: return 0.0f;
    case AxisResizeEdge::Right: return -90.0f;
    default: return 0.0f;
    }
}

void CtrlDisclosureButton::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlButton::Serialize(node, mode);
    const SString scalingKey("realScaling");
    const SString onKey("enumOnEdge");
    const SString offKey("enumOffEdge");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(scalingKey, m_arrowScaling, 0.3f, 16);
        // No edge (4) has no name: it is stored as the default.
        const auto write = [&node](const SString& key, AxisResizeEdge edge, const char* fallback) {
            const SString name = EdgeToString(edge);
            node.SetAttribute(key, name.IsEmpty() ? SString(fallback) : name, fallback);
        };
        write(onKey, m_onEdge, "Bottom");
        write(offKey, m_offEdge, "Right");
        return;
    }
    // A missing scaling goes back to 0.3 instead of keeping the current value.
    m_arrowScaling = node.HasAttributeNamed(scalingKey) ? node.GetAttribute<float>(scalingKey) : 0.3f;
    // The base setter is named explicitly because this class overrides SetIsMomentary to do
    // nothing.
    CtrlButton::SetIsMomentary(false);
    // A skin cannot make it report at the release.
    SendOnMouseDown(true);
    SString on("Bottom");
    SString off("Right");
    node.GetAttributeAsStringIfExists(onKey, on);
    node.GetAttributeAsStringIfExists(offKey, off);
    m_onEdge = StringToEdge(on);
    m_offEdge = StringToEdge(off);
    // The skin's edges show at once.
    m_angle = EdgeAngle(BoolValue());
}

void CtrlDisclosureButton::DropAnimation()
{
    if (!m_animation) return;
    if (CtrlRoot* root = GetRoot()) root->RemoveAnimation(m_animation);
    m_animation = nullptr;
}

void CtrlDisclosureButton::AboutToBeDisconnectedFromRoot()
{
    if (!m_animationPaused && m_animation && GetRoot()) DropAnimation();
    CtrlButton::AboutToBeDisconnectedFromRoot();
}

void CtrlDisclosureButton::SetValue(bool on)
{
    // Read before the base stores the new value; afterwards a change could no longer be told.
    const bool old = BoolValue();
    CtrlButton::SetValue(on);
    m_angle = EdgeAngle(on);
    CtrlRoot* root = GetRoot();
    if (on != old && root)
    {
        // A turn still running is removed first, so that two frame functions do not compete for
        // m_angle.
        DropAnimation();
        auto animation = std::make_shared<Animation>(kTurnMs, &AnimationCurves::Linear);
        animation->SetFrameAdvanceFunction([this](Animation const* a, float) {
            // Value and edges are read afresh in each frame, and the turn starts from the opposite
            // state's edge. With the default edges, switching on goes from -90 to 0, so an ease
            // value of 0.5 gives -90 + 0.5 * 90 = -45.
            const bool now = BoolValue();
            const float from = EdgeAngle(!now);
            const float to = EdgeAngle(now);
            m_angle = from + a->GetEaseValue() * (to - from);
            Invalidate();
        });
        m_animation = animation;
        root->AddAnimation(animation);
    }
    Invalidate();
}

void CtrlDisclosureButton::SetArrowScaling(float scaling)
{
    m_arrowScaling = scaling;
    Invalidate();
}

void CtrlDisclosureButton::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlDisclosureButton::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer != 0)
    {
        DrawArrow(context);
        return;
    }
    const bool on = BoolValue();
    DrawDefaultFill(context, on ? CtrlStyle::colAltFill : CtrlStyle::colFill,
                    on ? CtrlStyle::colAltBorder : CtrlStyle::colBorder, true);
}

void CtrlDisclosureButton::DrawArrow(GraphicsContext& context)
{
    const int w = Width();
    const int h = Height();
    // The triangle fills the largest centred square before scaling. A 21 by 10 button gives m =
    // 10, x0 = 10 - 5 = 5, y0 = 0 and centre (10, 5), so the corners are (5, 0), (15, 0) and (10,
    // 10), pointing down at angle 0.
    const int m = std::min(w, h);
    const float x0 = static_cast<float>(w / 2 - m / 2);
    const float y0 = static_cast<float>(h / 2 - m / 2);
    const float size = static_cast<float>(m);
    const GraphicsPoint centre(static_cast<float>(w / 2), static_cast<float>(h / 2));
    GraphicsTransform transform;
    transform.Rotate(m_angle * std::numbers::pi_v<float> / 180.0f, centre);
    transform.Scale(GraphicsSize(m_arrowScaling, m_arrowScaling), centre);

    AutoGraphicsContextPath handle(context);
    const auto path = handle.m_path.lock();
    if (!path) return;
    path->OpenSubpath(transform.Apply(GraphicsPoint(x0, y0)));
    path->AddLine(transform.Apply(GraphicsPoint(x0 + size, y0)));
    path->AddLine(transform.Apply(GraphicsPoint(x0 + 0.5f * size, y0 + size)));
    path->CloseSubpath();
    const bool on = BoolValue();
    const SColour colour = CtrlStyle::GetColour(this, on ? CtrlStyle::colAltText : CtrlStyle::colText,
                                                SColour(VColour::StandardControlText()));
    context.DrawPathSolid(handle.m_path, colour);
}

Ctrl::LayerStateInfo CtrlDisclosureButton::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    const TRect<int> bounds(0, 0, Width(), Height());
    char arrow[32];
    // Rounded down, so -44.5 becomes arrow_-45; the name changes only when the angle reaches
    // another whole degree.
    std::snprintf(arrow, sizeof arrow, "arrow_%d", static_cast<int>(std::floor(m_angle)));
    return {{description, bounds}, {SString(description.StdString() + arrow), bounds}};
}

} // namespace VCtrl
