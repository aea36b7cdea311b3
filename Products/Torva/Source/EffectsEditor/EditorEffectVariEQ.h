#pragma once
// The Vari-EQ's editor: one response curve, and a Mode ("Control1") whose
// filter modes without gain (LPF onwards) hide and disable the Gain
// ("Control4"). Editor thread.

#include "EffectDisplayPanel.h"

class EditorEffectVariEQ : public EffectDisplayPanel
{
public:
    V_DECLARE_CLASS(EditorEffectVariEQ)

    // Modes below this one (Bell, Low Shelf, High Shelf) have a gain.
    static constexpr int kFirstModeWithoutGain = 3;

    EditorEffectVariEQ();
    ~EditorEffectVariEQ() override;

    void LoadSkin(const VFoundation::VString& skinName, unsigned parameterCount, unsigned effectType) override;
    // Also after a refresh: an undo or a preset can change the mode too.
    void UpdateToMatchEffect(const VFoundation::VObjectRef<Effect>& effect, bool fromSynth, int which) override;

private:
    void UpdateGainControl();
};
