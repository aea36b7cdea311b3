#pragma once
// Drawn behind a group of three knobs: two lines from the hub knob's rim to
// the two linked knobs. The layer panel sets the three when it loads.
// Editor thread.

#include "CtrlPanel.h"

class LayerDrawPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(LayerDrawPanel)

    explicit LayerDrawPanel(VFoundation::VClass* cls = nullptr);
    ~LayerDrawPanel() override;

    void SetControls(VCtrl::Ctrl* hub, VCtrl::Ctrl* first, VCtrl::Ctrl* second);
    VCtrl::Ctrl* GetHubControl() const { return m_hubControl; }
    VCtrl::Ctrl* GetFirstLinkedControl() const { return m_firstLinkedControl; }
    VCtrl::Ctrl* GetSecondLinkedControl() const { return m_secondLinkedControl; }
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // The point at (kx, ky) of the unit circle scaled onto the control's
    // rect, in this panel's coordinates.
    VCtrl::TPoint<int> RimPoint(const VCtrl::Ctrl& control, float kx, float ky) const;

private:
    VCtrl::Ctrl* m_hubControl = nullptr;
    VCtrl::Ctrl* m_firstLinkedControl = nullptr;
    VCtrl::Ctrl* m_secondLinkedControl = nullptr;
};
