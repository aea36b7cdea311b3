/*
 * Picks the control class for one parameter by asking the effect type's option table first, then
 * the matching control input of the effect's first node.
 */
#include "EffectSkinTable.h"

#include "VDSPNode.h"
#include "VDSPPortControlIn.h"

namespace EffectSkinTable {

const char* ControlClass(const Effect& effect, int parameter)
{
    const Effect::EEffectType type = effect.GetEffectType();
    int options = 0;
    if (Effect::IsParameterAnOption(type, parameter, options)) return "CtrlPopupButton";
    const Effect::NodeRef node = effect.GetNode(0);
    const int input = Effect::GetEffectParameterIndexFromLayerParameterIndex(type, parameter);
    // Without a node, or with an index outside its inputs, the port stays null and the knob is
    // chosen.
    const VDSP::VDSPPortControlIn* port =
        node && input >= 0 && input < node->GetControlInCount() ? node->GetControlIn(input) : nullptr;
    if (port && port->IsEnum() && port->EnumCount() == 2) return "CtrlButton";
    return "CtrlQuellixKnob";
}

} // namespace EffectSkinTable
