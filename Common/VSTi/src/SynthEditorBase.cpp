/*
 * Runs the life of an editor window and the modal overlay above its controls. The constructor ties
 * a root control to a tooltip and the effect; open puts the root into the host's window and close
 * takes it out, with one atomic flag keeping the process-wide count of open windows right. Between
 * the two, idle drives painting and timers. Both ways of adding a dialog go through
 * PrepareOverlay, and both ways of removing one end in RemoveDialogControl.
 */
#include "SynthEditorBase.h"

#include "AudioEffectX.h"
#include "CStaticTimer.h"
#include "CocoaConvertX11.h"
#include "InWindowDialogs.h"
#include "PlatformHooks.h"

#include <algorithm>
#include <climits>
#include <cmath>

using VCtrl::Ctrl;
using VCtrl::TRect;
using VFoundation::VObjectRef;

V_IMPLEMENT_ABSTRACT_CLASS(SynthEditorBase, VFoundation::VObject)

SynthEditorBase::SynthEditorBase(AudioEffectX* effect, VFoundation::VClass* cls, VObjectRef<VCtrl::CtrlRoot>&& root)
    : AEffEditor(effect), VObject(cls ? cls : TheClass())
{
    m_scalingFactor = 1.0f;
    m_tooltip = VObjectRef<VCtrl::CtrlToolTip>(new VCtrl::CtrlToolTip());
    if (root)
        m_root = std::move(root);
    else
        m_root = VObjectRef<VCtrl::CtrlRoot>(new VCtrl::CtrlRoot(this, TRect<int>(), nullptr));
    if (effect) effect->setEditor(this);
    m_root->SetToolTip(m_tooltip.get());
    m_tooltip->Initialise(m_root.get());
    m_tooltip->SetShowDelay(kToolTipDelay);
    // A second reference to the same root. The destructor drops it last, so the root outlives the
    // overlay panel released just before.
    m_secondRoot = m_root;
}

SynthEditorBase::~SynthEditorBase()
{
    // The exchange tells whether the window was still open, so an editor destroyed after close is
    // not counted as closed twice.
    if (m_windowOpen.exchange(false, std::memory_order_acq_rel)) VFoundation::Platform::NoteEditorWindowClosed();
    // The tooltip is taken down first, while the root it was initialised with still exists.
    if (m_tooltip) m_tooltip->Uninitialise();
    m_tooltip.reset();
    if (m_root)
    {
        VCtrl::InWindowDialogs::CloseAll(m_root.get());
        VCtrl::InWindowDialogs::WindowClosed(m_root.get());
        m_root->SetToolTip(nullptr);
        m_root->RemoveAllChildren();
    }
    m_root.reset();
    m_dialogOverlay.reset();
    m_secondRoot.reset();
}

bool SynthEditorBase::getRect(ERect** rect)
{
    if (!rect) return false;
    *rect = nullptr;
    if (!m_root) return false;
    // ERect holds 16-bit values, so a larger coordinate stops at the limit instead of wrapping:
    // 40000 becomes 32767.
    auto clamp = [](int v) { return static_cast<int16_t>(std::clamp(v, SHRT_MIN, SHRT_MAX)); };
    const TRect<int>& r = m_root->GetRect();
    m_editRect.left = clamp(r.x);
    m_editRect.top = clamp(r.y);
    // Right and bottom are edges, not sizes: x 10 and width 800 give 810.
    m_editRect.right = clamp(r.x + r.width);
    m_editRect.bottom = clamp(r.y + r.height);
    *rect = &m_editRect;
    return true;
}

bool SynthEditorBase::open(void* systemWindow)
{
    const bool opened = AEffEditor::open(systemWindow);
    // A second open without a close between them is counted once.
    if (!m_windowOpen.exchange(true, std::memory_order_acq_rel)) VFoundation::Platform::NoteEditorWindowOpened();
    // The host's window is an X window id; our view is a child of it.
    if (systemWindow && m_root && !m_root->GetHostView() && VCtrl::CocoaConvertX11::Install())
    {
        VCtrl::CStaticTimer::PassLock passLock;
        const float s = GetScalingFactor();
        // Sizes round up so that a fraction of a pixel is not cut off: a width of 801 at a scale
        // of 1.25 is 1001.25 and becomes 1002.
        const int w = static_cast<int>(std::ceil(static_cast<float>(m_root->Width()) * s));
        const int h = static_cast<int>(std::ceil(static_cast<float>(m_root->Height()) * s));
        m_root->InitializeWithNSView(systemWindow, TRect<int>(0, 0, w, h));
        VCtrl::InWindowDialogs::WindowOpened(m_root.get());
    }
    return opened;
}

void SynthEditorBase::close()
{
    // The flag falls before the teardown, so idle returns at once from here on, and a repeated
    // close is not counted.
    if (m_windowOpen.exchange(false, std::memory_order_acq_rel)) VFoundation::Platform::NoteEditorWindowClosed();
    if (m_root)
    {
        VCtrl::CStaticTimer::PassLock passLock;
        // A dialog open in the window goes with it, its answer never given.
        VCtrl::InWindowDialogs::CloseAll(m_root.get());
        VCtrl::InWindowDialogs::WindowClosed(m_root.get());
        // The root leaves its host view; the editor's tree goes with the window
        // unless it is kept for the next open.
        m_root->Uninitialize();
        if (!m_keepsControlsOnClose) m_root->RemoveAllChildren();
    }
    m_systemWindow = nullptr;
}

void SynthEditorBase::idle()
{
    // Without an open window the call does nothing, so this editor does not drive the shared tick.
    if (!IsWindowOpen()) return;
    // One drain and paint serves every editor on the shared connection.
    if (m_root && m_root->GetHostView() && VCtrl::CocoaConvert::GetBackend() == &VCtrl::CocoaConvertX11::Shared())
        VCtrl::CocoaConvertX11::Shared().Idle();
    else
        VCtrl::CStaticTimer::PumpIfDue();
}

bool SynthEditorBase::IsDialogControlVisible() const
{
    // The panel object is kept after a dialog is removed, so having a root, not merely existing,
    // is what marks it as shown.
    return m_dialogOverlay && m_dialogOverlay->GetRoot() != nullptr;
}

bool SynthEditorBase::PrepareOverlay(bool dim)
{
    if (!m_root) return false;
    if (!m_dialogOverlay)
    {
        m_dialogOverlay = VCtrl::CtrlPanel::NewTyped();
        m_dialogOverlay->SetStyleAttribute(Ctrl::colFill, VCtrl::SColour(32, 32, 32, kOverlayDimAlpha));
        m_dialogOverlay->SetStyleAttribute(Ctrl::optDrawBorder, false);
    }
    // Emptying the panel replaces a dialog that is still up, which keeps the limit of one. The
    // fill is set on every call because dim may differ from the last time; at alpha 0 the panel
    // still covers the whole root.
    m_dialogOverlay->RemoveAllChildren();
    m_dialogOverlay->SetStyleAttribute(Ctrl::colFill, VCtrl::SColour(32, 32, 32, dim ? kOverlayDimAlpha : 0));
    m_dialogOverlay->Init(0, m_root->GetRect(), m_root.get());
    m_dialogOverlay->SetBoundsResizeMode(3);
    return true;
}

void SynthEditorBase::AddDialogControl(Ctrl* control, bool dim)
{
    if (!control || !PrepareOverlay(dim)) return;
    const int w = control->Width(), h = control->Height();
    // In an 800 x 600 root a 300 x 200 dialog lands at 250, 200. One larger than the root gets a
    // negative position and overhangs on both sides.
    control->Init(control->ID(), {m_root->Width() / 2 - w / 2, m_root->Height() / 2 - h / 2, w, h},
                  m_dialogOverlay.get());
    m_root->Invalidate();
}

TRect<int> SynthEditorBase::OutsideRect(Ctrl::AxisResizeEdge edge, int w, int h, int W, int H)
{
    // Centres the axis along the edge; the case then sets the other one. For a 300 x 200 control
    // in an 800 x 600 root, Top gives y -200 and Right gives x 800, both just out of sight.
    const int cx = W / 2 - w / 2, cy = H / 2 - h / 2;
    switch (edge)
    {
    case Ctrl::Top: return {cx, -h, w, h};
    case Ctrl::Left: return {-w, cy, w, h};
    case Ctrl::Bottom: return {cx, H, w, h};
    case Ctrl::Right: return {W, cy, w, h};
    }
    return {cx, cy, w, h};
}

TRect<int> SynthEditorBase::ShownRect(Ctrl::AxisResizeEdge edge, int w, int h, int W, int H)
{
    // The same centring as in OutsideRect, so a slide moves along one axis only: from Bottom, with
    // those sizes, y runs from 600 to 400.
    const int cx = W / 2 - w / 2, cy = H / 2 - h / 2;
    switch (edge)
    {
    case Ctrl::Top: return {cx, 0, w, h};
    case Ctrl::Left: return {0, cy, w, h};
    case Ctrl::Bottom: return {cx, H - h, w, h};
    case Ctrl::Right: return {W - w, cy, w, h};
    }
    return {cx, cy, w, h};
}

void SynthEditorBase::AddDialogControlWithAnimation(Ctrl* control, Ctrl::AxisResizeEdge edge, float durationMs,
                                                    Curve curve, bool dim)
{
    if (!control || !PrepareOverlay(dim)) return;
    const int w = control->Width(), h = control->Height(), W = m_root->Width(), H = m_root->Height();
    // The control must already stand outside the edge, since the animation starts from its current
    // rectangle.
    control->Init(control->ID(), OutsideRect(edge, w, h, W, H), m_dialogOverlay.get());
    control->SetRectAnimated(ShownRect(edge, w, h, W, H), durationMs, std::move(curve), nullptr);
    m_root->Invalidate();
}

void SynthEditorBase::RemoveDialogControl()
{
    if (!IsDialogControlVisible()) return;
    m_root->RemoveChild(m_dialogOverlay.get());
    m_dialogOverlay->RemoveAllChildren();
    // The focus may lie in the dialog just removed, so it is cleared.
    m_root->SetFocusCtrl(nullptr);
    m_root->Invalidate();
}

void SynthEditorBase::RemoveDialogControlWithAnimation(Ctrl* control, Ctrl::AxisResizeEdge edge, float durationMs,
                                                       Curve curve)
{
    if (!control || !IsDialogControlVisible()) return;
    // The overlay stays up during the slide, and IsDialogControlVisible stays true until the
    // callback removes it. The callback holds a plain this, so the editor must outlive the
    // animation.
    const TRect<int> end = OutsideRect(edge, control->Width(), control->Height(), m_root->Width(), m_root->Height());
    control->SetRectAnimated(end, durationMs, std::move(curve),
                             [this](VCtrl::Animation const* finished) { RemovalAnimationDidFinish(finished); });
}

void SynthEditorBase::RemovalAnimationDidFinish(VCtrl::Animation const*)
{
    // If the overlay was removed during the slide, this call finds nothing shown and returns.
    RemoveDialogControl();
}
