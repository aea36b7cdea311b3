/*
 * Runs an equaliser editor whose mode control decides whether the gain control can be used.
 * Loading the skin installs a handler on the mode control, and that handler, the skin load and
 * effect updates all end in UpdateGainControl, so the gain state follows the mode whichever way it
 * changes.
 */
#include "EditorEffectVariEQ.h"

#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "EffectPanel.h"

V_IMPLEMENT_CLASS(EditorEffectVariEQ, EffectDisplayPanel)

using VCtrl::CtrlEvent;
using VCtrl::CtrlPopupButton;
using VFoundation::SString;
using VFoundation::VString;

namespace {

// Zero-based control indices: 0 is "Control1" and 3 is "Control4".
constexpr int kMode = 0;
constexpr int kGain = 3;

} // namespace

EditorEffectVariEQ::EditorEffectVariEQ()
    : EffectDisplayPanel(1, {EffectPanel::NamedDisplayColour("EQBand1Colour")}, true, TheClass())
{
    LoadSkin(VString(SString(EffectSkinTable::Get(Effect::kVariEQ).ownSkin)),
             static_cast<unsigned>(Effect::GetNumberOfParametersForEffect(Effect::kVariEQ)), Effect::kVariEQ);
}

EditorEffectVariEQ::~EditorEffectVariEQ() = default;

void EditorEffectVariEQ::LoadSkin(const VString& skinName, unsigned parameterCount, unsigned effectType)
{
    EffectDisplayPanel::LoadSkin(skinName, parameterCount, effectType);
    // The cast yields null if the skin lacks this control or gives it another type; the editor
    // then works without the handler.
    if (auto* mode = dynamic_cast<CtrlPopupButton*>(GetBoundControl(kMode)))
    {
        // In place of the base handler: the mode also decides the gain control.
        mode->SetListener(CtrlEvent::eValueChanged, [this, mode](const CtrlEvent&) {
            DoSendEffectFloatMessageChange(mode->FloatValue(), kMode, 0);
            SetNeedsRefresh();
            UpdateGainControl();
            UpdateDisplayEffectParameters();
            Invalidate();
        });
    }
    UpdateGainControl();
}

void EditorEffectVariEQ::UpdateToMatchEffect(const VFoundation::VObjectRef<Effect>& effect, bool fromSynth, int which)
{
    EffectDisplayPanel::UpdateToMatchEffect(effect, fromSynth, which);
    // An update for a single other parameter cannot change the mode, so only -1 or the mode's own
    // index reaches the gain control.
    if (which == -1 || which == kMode) UpdateGainControl();
}

void EditorEffectVariEQ::UpdateGainControl()
{
    auto* mode = dynamic_cast<CtrlPopupButton*>(GetBoundControl(kMode));
    VCtrl::Ctrl* gain = GetBoundControl(kGain);
    if (!mode || !gain) return;
    // Mode 2 passes the test 2 < 3 and keeps the gain enabled; mode 3 disables it.
    gain->SetUserEnableState(mode->IntValue() < kFirstModeWithoutGain);
    if (VCtrl::Ctrl* label = GetChildWithName(SString("VarLab"), true)) label->ClearCachedImages();
}
