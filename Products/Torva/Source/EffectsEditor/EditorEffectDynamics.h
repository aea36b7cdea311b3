#pragma once
// The compressor and limiter editors: a parameter panel with its own skin and
// a "VUMeter" showing the effect's first control output, polled every tick.
// A changing output shows at once; one that stands still lets the shown value
// rise by 0.01 a tick towards 1.0 (the rest of a gain-reduction meter), so a
// held reduction relaxes on screen until the output moves again. The four
// types differ only in skin and type. Editor thread.

#include "EffectParameterPanel.h"

namespace VCtrl {
class CtrlMeter;
}

class EditorEffectDynamics : public EffectParameterPanel
{
public:
    static constexpr float kRise = 0.01f;

    void UpdateToMatchEffect(const VFoundation::VObjectRef<Effect>& effect, bool fromSynth, int which) override;
    void ATC_Tick() override;

    VCtrl::CtrlMeter* GetMeter() const { return m_meter; }
    float GetShownValue() const { return m_shownValue; }
    float GetLastValue() const { return m_lastValue; }

protected:
    EditorEffectDynamics(Effect::EEffectType type, VFoundation::VClass* cls);

private:
    void ShowOnMeter(float value);

    VCtrl::CtrlMeter* m_meter = nullptr;
    float m_shownValue = -50.0f;
    float m_lastValue = -20.0f;
};

class EditorEffectChannelComp : public EditorEffectDynamics
{
public:
    V_DECLARE_CLASS(EditorEffectChannelComp)
    EditorEffectChannelComp();
};

class EditorEffectBusComp : public EditorEffectDynamics
{
public:
    V_DECLARE_CLASS(EditorEffectBusComp)
    EditorEffectBusComp();
};

class EditorEffectVCAComp : public EditorEffectDynamics
{
public:
    V_DECLARE_CLASS(EditorEffectVCAComp)
    EditorEffectVCAComp();
};

class EditorEffectLimiter : public EditorEffectDynamics
{
public:
    V_DECLARE_CLASS(EditorEffectLimiter)
    EditorEffectLimiter();
};
