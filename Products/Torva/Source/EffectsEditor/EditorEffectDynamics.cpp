/*
 * Drives a meter from the tick of a parameter panel. Each tick finds the meter if it is still
 * unknown, polls the effect's first output parameter and either shows a new value or lets the old
 * one climb. The four concrete editors only pass their effect type and class to the shared
 * constructor, which loads the matching skin.
 */
#include "EditorEffectDynamics.h"

#include "CtrlMeter.h"
#include "EffectSkinTable.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS(EditorEffectChannelComp, EffectParameterPanel)
V_IMPLEMENT_CLASS(EditorEffectBusComp, EffectParameterPanel)
V_IMPLEMENT_CLASS(EditorEffectVCAComp, EffectParameterPanel)
V_IMPLEMENT_CLASS(EditorEffectLimiter, EffectParameterPanel)

using VFoundation::SString;
using VFoundation::VString;

EditorEffectDynamics::EditorEffectDynamics(Effect::EEffectType type, VFoundation::VClass* cls)
    : EffectParameterPanel(cls)
{
    LoadSkin(VString(SString(EffectSkinTable::Get(type).ownSkin)),
             static_cast<unsigned>(Effect::GetNumberOfParametersForEffect(type)), static_cast<unsigned>(type));
}

void EditorEffectDynamics::UpdateToMatchEffect(const VFoundation::VObjectRef<Effect>& effect, bool fromSynth, int which)
{
    EffectParameterPanel::UpdateToMatchEffect(effect, fromSynth, which);
    // The next tick loads the meter again, whatever it showed.
    m_lastValue = 0.0f;
}

void EditorEffectDynamics::ShowOnMeter(float value)
{
    // The editor makes the meter's motion itself: the needle takes the value
    // as it is, not through the meter's own peak hold.
    m_meter->SetNeedlePosition(value);
    m_meter->Invalidate();
}

void EditorEffectDynamics::ATC_Tick()
{
    EffectParameterPanel::ATC_Tick();
    if (!m_meter)
    {
        VCtrl::Ctrl* found = nullptr;
        // The lookup repeats on each tick until a control of that name and class turns up, then
        // the pointer is kept.
        if (Connect(&found, this, SString("VUMeter"), -1, VCtrl::CtrlMeter::TheClass(), nullptr))
            m_meter = dynamic_cast<VCtrl::CtrlMeter*>(found);
    }
    // While the panel is hidden nothing is polled, and the climb pauses too.
    if (!m_meter || !IsHierarchyVisible()) return;
    const VFoundation::VObjectRef<Effect> effect = GetEffect();
    if (!effect) return;
    const float value = effect->GetOutputParameter(0);
    // The test is against the last output taken, not the risen value on screen, so the climb
    // itself never counts as a change.
    if (std::fabs(value - m_lastValue) > 1e-6f)
    {
        ShowOnMeter(value);
        m_shownValue = m_lastValue = value;
        return;
    }
    // An output resting at 0.40 shows 0.41, then 0.42, and reaches 1.0 after about 60 ticks; only
    // the drawn value is capped.
    m_shownValue += kRise;
    ShowOnMeter(std::min(m_shownValue, 1.0f));
}

EditorEffectChannelComp::EditorEffectChannelComp() : EditorEffectDynamics(Effect::kChannelCompressor, TheClass()) {}
EditorEffectBusComp::EditorEffectBusComp() : EditorEffectDynamics(Effect::kBusCompressor, TheClass()) {}
EditorEffectVCAComp::EditorEffectVCAComp() : EditorEffectDynamics(Effect::kVCACompressor, TheClass()) {}
EditorEffectLimiter::EditorEffectLimiter() : EditorEffectDynamics(Effect::kLimiter, TheClass()) {}
