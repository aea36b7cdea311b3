/*
 * Draws a fraction as a bar or an arc and, when indeterminate, drives that same fraction from a
 * looping animation. StartAnimation() hands the root an animation whose frames store the value and
 * ask for a redraw, and whose end function starts the next round. A start without a root is
 * remembered and picked up by ConnectedToRoot(). Drawing reads the stored value in both modes and
 * differs just in how it turns it into a position or a length.
 */
#include "CtrlProgressBar.h"

#include "Animation.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VCtrl {

using VFoundation::SString;

namespace {

// Half away from zero, then truncated.
int RoundHalfAway(float x) { return static_cast<int>(x >= 0.0f ? x + 0.5f : x - 0.5f); }

} // namespace

V_IMPLEMENT_CLASS(CtrlProgressBar, Ctrl)

CtrlProgressBar::CtrlProgressBar(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    // The base starts at the same 0.5, so the two copies agree before a first SetValue().
    Ctrl::SetValue(m_value);
}

CtrlProgressBar::~CtrlProgressBar() { StopAnimation(); }

void CtrlProgressBar::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    node.SerializeAttribute(SString("optIsIndeterminate"), m_indeterminate, mode, false);
}

void CtrlProgressBar::StoreValue(float value)
{
    m_value = value;
    Ctrl::SetValue(value);
}

void CtrlProgressBar::SetValue(float value)
{
    // NaN needs its own test, as std::clamp would let it through: its comparisons with NaN are
    // false. The move is measured before storing; 1.7 on a bar already at 1 stores 1 again and
    // asks for no redraw.
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    const bool moved = std::fabs(v - m_value) > 1e-6f;
    StoreValue(v);
    if (moved) Invalidate();
}

void CtrlProgressBar::StopAnimation()
{
    if (!m_animation) return;
    // The root holds the animation, whose functions call back into this bar:
    // it must not outlive the bar there.
    if (CtrlRoot* root = GetRoot()) root->RemoveAnimation(m_animation);
    m_animation.reset();
}

void CtrlProgressBar::StartAnimation(float seconds)
{
    // This test also ends a loop whose flag was cleared through SetIndeterminate(): the current
    // round runs out and its end function gets no further than here.
    if (!m_indeterminate) return;
    CtrlRoot* root = GetRoot();
    if (!root)
    {
        m_animationPending = true;
        return;
    }
    // A second start replaces the running loop rather than adding another.
    StopAnimation();
    // The animation takes milliseconds: 2.5 seconds become 2500.
    auto animation = std::make_shared<Animation>(seconds * 1000.0f, nullptr);
    animation->SetFrameAdvanceFunction([this](Animation const* a, float) {
        StoreValue(a->GetEaseValue());
        Invalidate();
    });
    animation->SetEndFunction([this](Animation const*) {
        StoreValue(0.0f);
        // Later rounds use kLoopSeconds whatever the first one lasted, so StartAnimation(1.0f)
        // runs one round of a second and then rounds of 2.5. The restart passes through
        // StopAnimation(), which takes the ended animation out of the root before the next is
        // added.
        StartAnimation(kLoopSeconds);
    });
    m_animation = animation;
    root->AddAnimation(animation);
}

void CtrlProgressBar::SetIsIndeterminate(bool on)
{
    m_indeterminate = on;
    if (!on)
    {
        m_animationPending = false;
        StopAnimation();
        return;
    }
    if (m_animation || m_animationPending) return;
    StartAnimation(kLoopSeconds);
}

void CtrlProgressBar::ConnectedToRoot()
{
    Ctrl::ConnectedToRoot();
    if (m_animationPending)
    {
        // The waiting flag keeps no duration, so a delayed start runs at kLoopSeconds.
        StartAnimation(kLoopSeconds);
        m_animationPending = false;
    }
}

void CtrlProgressBar::AboutToBeDisconnectedFromRoot() { StopAnimation(); }

Ctrl::LayerStateInfo CtrlProgressBar::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    char bar[32];
    // The value is part of the bar's text, so the text changes as the bar moves: 0.5 gives
    // "bar_0.500". The background's text stays the same, as its layer does not depend on the
    // value.
    std::snprintf(bar, sizeof(bar), "bar_%0.3f", static_cast<double>(m_value));
    const TRect<int> all(0, 0, Width(), Height());
    return {{description, all}, {SString(description.StdString() + bar), all}};
}

void CtrlProgressBar::Draw(GraphicsContext& context)
{
    DrawBackground(context);
    DrawBar(context);
}

void CtrlProgressBar::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawBackground(context);
    else
        DrawBar(context);
}

void CtrlProgressBar::DrawBackground(GraphicsContext& context)
{
    if (Width() != Height())
    {
        DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
        return;
    }
    const float bw = CtrlStyle::GetBorderWidth(this, 1.0f);
    GraphicsRect circle = GetBoundsAsGraphicsRect(false);
    // Half the border width comes off each side, so a stroke centred on the outline stays inside:
    // 20 pixels with a border of 2 give a circle from 1 to 19.
    circle = GraphicsRect(circle.x + bw / 2, circle.y + bw / 2, circle.width - bw, circle.height - bw);
    context.DrawEllipseSolid(circle, CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground()));
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const bool border = style && style->HasAttribute(CtrlStyle::optDrawBorder) &&
                        style->GetBoolAttribute(CtrlStyle::optDrawBorder);
    if (border && std::fabs(bw) >= 1e-6f)
        context.DrawEllipse(circle, CtrlStyle::GetColour(this, CtrlStyle::colBorder, VColour::StandardControlBorder()),
                            bw, GraphicsContext::kLineStyleSolid);
}

void CtrlProgressBar::DrawBar(GraphicsContext& context)
{
    const SColour barColour = CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::StandardControlBackground());
    const SColour outline = CtrlStyle::GetColour(this, CtrlStyle::colAltBorder, barColour.GetDarkerCopy(0.4f));
    const float bw = CtrlStyle::GetBorderWidth(this, 1.0f);
    const int w = Width();
    const int h = Height();
    if (w == h)
    {
        GraphicsRect circle = GetBoundsAsGraphicsRect(false);
        circle = GraphicsRect(circle.x + bw / 2, circle.y + bw / 2, circle.width - bw, circle.height - bw);
        // The 30° piece travels with the value, while a fraction grows clockwise from 270°, the
        // top: 0.25 sweeps 90°.
        if (m_indeterminate)
            context.DrawArc(circle, m_value * 360.0f, 30.0f, true, barColour, bw, GraphicsContext::kLineStyleSolid);
        else
            context.DrawArc(circle, 270.0f, m_value * 360.0f, true, barColour, bw, GraphicsContext::kLineStyleSolid);
        return;
    }
    int length = 0;
    int x0 = 0;
    if (m_indeterminate)
    {
        const int s = RoundHalfAway(static_cast<float>(w) * 0.4f);
        length = s;
        // The segment enters from outside the left edge and leaves past the right one. With w =
        // 100, s is 40 and x0 runs from -40 at value 0 over 30 at 0.5 to 100 at 1, so the jump
        // back to 0 happens out of sight.
        x0 = static_cast<int>(static_cast<float>(w + s) * m_value - static_cast<float>(s));
    }
    else
    {
        length = RoundHalfAway(static_cast<float>(w) * m_value);
    }
    int x = x0;
    int y = 0;
    int barHeight = h;
    TRect<int> clipRect(0, 0, w, h);
    // Bars from 7 pixels high sit 2 pixels inside the frame.
    if (h >= 7)
    {
        // Both ends give up 2 pixels: a full bar of width 100 spans 2 to 98, the same as the clip.
        length -= 4;
        barHeight = h - 4;
        y = 2;
        x = x0 + 2;
        clipRect = TRect<int>(2, 2, w - 4, h - 4);
    }
    ClipRectContext clip(context, clipRect);
    // The inset can use up a short bar: width 100 at 0.04 gives 4 - 4 = 0.
    if (length <= 0) return;
    GraphicsRect bar(static_cast<float>(x), static_cast<float>(y), static_cast<float>(length),
                     static_cast<float>(barHeight));
    bar.PixelAlign();
    context.DrawRectSolid(bar, barColour);
    context.DrawRect(bar, outline, 1.0f, GraphicsContext::kLineStyleSolid);
}

} // namespace VCtrl
