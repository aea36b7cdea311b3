#pragma once
// A push button that can pulse a highlight over itself on the user-interface
// tick: the sampler's record button while it waits, and a plain button on
// the song and scenes pages. It joins the tick only while flashing and in a
// root, so idle buttons cost no pass. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "VColour.h"

class FlashingButton : public VCtrl::CtrlButton, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(FlashingButton)

    static constexpr int kFlashRadius = 8;
    static constexpr const char kFlashLayerFormat[] = "flsh%d";

    explicit FlashingButton(VFoundation::VClass* cls = nullptr);
    ~FlashingButton() override;

    // Brightening from alpha 0, then a pulse every 26 ticks.
    virtual void DoStartFlashing();
    // The alpha stays where it was; it is not drawn while stopped.
    virtual void DoStopFlashing();
    // One alpha step; nothing while the button or an ancestor is hidden.
    void ATC_Tick() override;

    // The button's layers; every layer above 1 gets the flash on top.
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // With a cache id, flashing and alpha above 0: an uncached layer when the
    // caption is empty (the flash must stay layer 2), then one image per alpha.
    LayerStateInfo GetLayerStateInfo() const override;

    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    bool IsFlashing() const { return m_flashing; }
    int GetFlashAlpha() const { return m_flashColour.iAlpha(); }
    bool IsBrightening() const { return m_brightening; }
    bool IsInTickPass() const { return IsTicking(); }

private:
    void UpdateTicking();

    VCtrl::VColour m_flashColour;
    bool m_brightening = false;
    bool m_flashing = false;
};
