#pragma once
// The common base of the maker's plug-in editors: the VST 2 editor joined with
// the object model. Owns the root control in which the editor's window is
// drawn, one tooltip, the editor's offset inside the host window, and a modal
// overlay that holds at most one dialog control, optionally sliding in and out
// from an edge. Editor thread only. While its window is open the host's idle
// calls pump the process-wide user-interface tick.

#include "AEffEditor.h"
#include "Animation.h"
#include "Ctrl.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>

class SynthEditorBase : public AEffEditor,
                        public VFoundation::VObject,
                        public VCtrl::CtrlRoot::IScalingFactorDelegate
{
public:
    V_DECLARE_CLASS(SynthEditorBase)

    using Curve = VCtrl::Animation::Curve;
    static constexpr int kToolTipDelay = 35;
    // Fill colour of the overlay: dark grey, dimmed or fully transparent.
    static constexpr int kOverlayDimAlpha = 180;

    // Attaches itself to the plug-in (when not null) as its editor. root, when
    // given, is moved in (left empty); else a root is made with this object as
    // its scaling delegate.
    SynthEditorBase(AudioEffectX* effect, VFoundation::VClass* cls, VFoundation::VObjectRef<VCtrl::CtrlRoot>&& root);
    ~SynthEditorBase() override;

    // The root control's rectangle.
    bool getRect(ERect** rect) override;
    // The window counts among the process's open ones until close.
    bool open(void* systemWindow) override;
    // The host closes the window: the root control is uninitialised, and
    // emptied unless the editor keeps its tree for the next open.
    void close() override;
    // The host's idle call, after its layer has pumped the window's events:
    // a pass of the user-interface tick when one is due.
    void idle() override;
    bool IsWindowOpen() const { return m_windowOpen.load(std::memory_order_acquire); }

    virtual void SetOffsetX(int x) { m_offsetX = x; }
    virtual void SetOffsetY(int y) { m_offsetY = y; }
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }

    bool IsDialogControlVisible() const;
    // Centred in the root control.
    virtual void AddDialogControl(VCtrl::Ctrl* control, bool dim);
    // Slides in from outside the edge; durationMs along curve.
    virtual void AddDialogControlWithAnimation(VCtrl::Ctrl* control, VCtrl::Ctrl::AxisResizeEdge edge, float durationMs,
                                               Curve curve, bool dim);
    virtual void RemoveDialogControl();
    // Slides out beside the edge, then removes the overlay.
    virtual void RemoveDialogControlWithAnimation(VCtrl::Ctrl* control, VCtrl::Ctrl::AxisResizeEdge edge,
                                                  float durationMs, Curve curve);
    void RemovalAnimationDidFinish(VCtrl::Animation const* animation);

    void ScalingFactorChanged() override {}

    // The canDo text by which a host says it shows the editor as a
    // configuration view, as hosts send it, and the plug-in's answer.
    static constexpr const char* kViewAsConfigCanDo = "hasCockosViewAsConfig";
    static constexpr uint32_t kViewAsConfigAnswer = 0xbeef0000u;
    void SetViewAsConfigHost(bool state) { m_viewAsConfigHost = state; }
    bool IsViewAsConfigHost() const { return m_viewAsConfigHost; }
    VCtrl::CtrlRoot* GetRootControl() const { return m_root.get(); }
    VCtrl::CtrlToolTip* GetToolTip() const { return m_tooltip.get(); }
    VCtrl::CtrlPanel* GetDialogOverlay() const { return m_dialogOverlay.get(); }

    // Where a control of w x h starts (entering) or ends (leaving) beside the
    // edge of a W x H root, and where it rests when shown.
    static VCtrl::TRect<int> OutsideRect(VCtrl::Ctrl::AxisResizeEdge edge, int w, int h, int W, int H);
    static VCtrl::TRect<int> ShownRect(VCtrl::Ctrl::AxisResizeEdge edge, int w, int h, int W, int H);

protected:
    // An editor that builds its controls once keeps them in the root across
    // close and open; by default close empties the root.
    void SetKeepsControlsOnClose(bool keep) { m_keepsControlsOnClose = keep; }

private:
    // False without a root control.
    bool PrepareOverlay(bool dim);

    VFoundation::VObjectRef<VCtrl::CtrlToolTip> m_tooltip;
    VFoundation::VObjectRef<VCtrl::CtrlRoot> m_root;
    VFoundation::VObjectRef<VCtrl::CtrlRoot> m_secondRoot;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_dialogOverlay;
    int m_offsetX = 0;
    int m_offsetY = 0;
    bool m_viewAsConfigHost = false;
    bool m_keepsControlsOnClose = false;
    ERect m_editRect {};
    std::atomic<bool> m_windowOpen{false};
};
