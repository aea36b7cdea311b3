/*
 * Pulses a translucent highlight over a button to draw attention to it. Starting the flash resets
 * the alpha and joins the timer pass; each tick moves the alpha up or down and asks for a redraw,
 * and drawing lays the colour over the normal button. The button ticks only while it is flashing
 * and connected to a root, so both events re-evaluate that condition. The alpha also goes into the
 * layer description, so that the description follows the pulse.
 */
#include "FlashingButton.h"

#include "GraphicsContext.h"

using VCtrl::GraphicsContext;
using VFoundation::SString;

V_IMPLEMENT_CLASS(FlashingButton, VCtrl::CtrlButton)

namespace {

constexpr int kAlphaStep = 10;
constexpr int kAlphaTop = 120;

} // namespace

FlashingButton::FlashingButton(VFoundation::VClass* cls)
    : CtrlButton(cls ? cls : TheClass()), CAutoTimerCallback(1),
      m_flashColour(VCtrl::VColour::StandardControlHighlight())
{
    ATC_Pause();
}

FlashingButton::~FlashingButton()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
}

void FlashingButton::UpdateTicking()
{
    // Joined last and only when whole and shown in a root; a paused button
    // is not in the pass at all.
    SetTicking(m_flashing && RootCtrlInterface() != nullptr);
}

void FlashingButton::ConnectedToRoot()
{
    CtrlButton::ConnectedToRoot();
    UpdateTicking();
}

void FlashingButton::AboutToBeDisconnectedFromRoot()
{
    SetTicking(false);
    CtrlButton::AboutToBeDisconnectedFromRoot();
}

void FlashingButton::DoStartFlashing()
{
    m_brightening = true;
    m_flashing = true;
    m_flashColour.iSetAlpha(0);
    Invalidate();
    ATC_Resume();
    UpdateTicking();
}

void FlashingButton::DoStopFlashing()
{
    m_flashing = false;
    Invalidate();
    ATC_Pause();
    UpdateTicking();
}

void FlashingButton::ATC_Tick()
{
    // A hidden button keeps its alpha and direction, and goes on from there when shown again.
    if (!IsHierarchyVisible()) return;
    int alpha = m_flashColour.iAlpha();
    if (m_brightening)
    {
        // The alpha climbs 0, 10, 20 up to 120, stays there for one more tick while the direction
        // turns, then falls back to 0 and pauses likewise: 26 ticks a cycle.
        if (alpha < kAlphaTop - kAlphaStep + 1)
            alpha += kAlphaStep;
        else
        {
            m_brightening = false;
            alpha = kAlphaTop;
        }
    }
    else if (alpha > kAlphaStep - 1)
        alpha -= kAlphaStep;
    else
    {
        m_brightening = true;
        alpha = 0;
    }
    m_flashColour.iSetAlpha(alpha);
    Invalidate();
}

void FlashingButton::DrawLayer(GraphicsContext& context, int layer)
{
    CtrlButton::DrawLayer(context, layer);
    if (layer > 1 && m_flashing)
        context.DrawRoundedRectSolid(0, 0, Width(), Height(), kFlashRadius, m_flashColour);
}

FlashingButton::LayerStateInfo FlashingButton::GetLayerStateInfo() const
{
    LayerStateInfo layers = CtrlButton::GetLayerStateInfo();
    if (GetDrawingCacheUID().IsEmpty() || !m_flashing || m_flashColour.iAlpha() <= 0) return layers;
    const VCtrl::TRect<int> bounds(0, 0, Width(), Height());
    // Without text an empty entry is added first, which puts the flash entry one position later;
    // DrawLayer paints the flash only on layers above 1.
    if (GetText().IsEmpty()) layers.emplace_back(SString(), bounds);
    SString key = GetDefaultLayerStateInfoDescription();
    key += SString::WithFormat<16>(kFlashLayerFormat, m_flashColour.iAlpha());
    layers.emplace_back(key, bounds);
    return layers;
}
