#pragma once
// Which per-type editor each effect type gets and the bare name of its skin
// file below "Effects"/"FX". The skin generator, the slot editor and the
// tests read the same table, so a skin and its type cannot part. Any thread.

#include "Effect.h"

namespace EffectSkinTable {

enum class EditorKind
{
    kNone,           // type 0
    kParameterPanel, // EffectParameterPanel with the skin below
    kCurveDisplay,   // EffectDisplayPanel with the skin below
    kCustom,         // an editor that loads its own skin
};

struct Entry
{
    EditorKind kind;
    const char* skin;            // "" for none
    unsigned curves = 0;         // a curve display's curve count (its display parameter)
    const char* editor = nullptr; // a custom editor's class name
    const char* ownSkin = "";    // the file a custom editor loads itself
};

inline constexpr Entry kEntries[Effect::kNumberOfEffectTypes] = {
    {EditorKind::kNone, ""},
    {EditorKind::kParameterPanel, "Gain.skin"},
    {EditorKind::kParameterPanel, "StereoWidth.skin"},
    {EditorKind::kCurveDisplay, "ParaEQ.skin", 2},
    {EditorKind::kCurveDisplay, "DJEQ.skin", 3},
    {EditorKind::kCustom, "", 1, "EditorEffectVariEQ", "VariEQ.skin"},
    {EditorKind::kCurveDisplay, "HILO.skin", 2},
    {EditorKind::kParameterPanel, "Enhancer.skin"},
    {EditorKind::kCustom, "", 0, "EditorEffectChannelComp", "ChanComp.skin"},
    {EditorKind::kCustom, "", 0, "EditorEffectBusComp", "BusComp.skin"},
    {EditorKind::kCustom, "VCAComp.skin", 0, "EditorEffectVCAComp", "VCAComp.skin"},
    {EditorKind::kParameterPanel, "NoiseGate.skin"},
    {EditorKind::kParameterPanel, "EnvShaper.skin"},
    {EditorKind::kParameterPanel, "DrumDynamics.skin"},
    {EditorKind::kCustom, "", 0, "EditorEffectLimiter", "Limiter.skin"},
    {EditorKind::kParameterPanel, "Delay.skin"},
    {EditorKind::kParameterPanel, "Flanger.skin"},
    {EditorKind::kParameterPanel, "Chorus.skin"},
    {EditorKind::kParameterPanel, "Phaser.skin"},
    {EditorKind::kParameterPanel, "Distortion.skin"},
    {EditorKind::kParameterPanel, "SingleMault.skin"},
    {EditorKind::kParameterPanel, "Mault.skin"},
    {EditorKind::kParameterPanel, "Maul.skin"},
    {EditorKind::kParameterPanel, "Crusher.skin"},
    {EditorKind::kParameterPanel, "RingSting.skin"},
    {EditorKind::kParameterPanel, "Shifter.skin"},
    {EditorKind::kParameterPanel, "Ostra.skin"},
    {EditorKind::kParameterPanel, "PhaseMod.skin"},
    {EditorKind::kCurveDisplay, "Filter.skin", 2},
    {EditorKind::kParameterPanel, "ModFilter.skin"},
    {EditorKind::kParameterPanel, "Comb.skin"},
    {EditorKind::kParameterPanel, "ModelFilter.skin"},
    {EditorKind::kParameterPanel, "ModelFilter.skin"},
    {EditorKind::kParameterPanel, "ModelFilter.skin"},
    {EditorKind::kParameterPanel, "ModelFilter.skin"},
    {EditorKind::kParameterPanel, "ModelFilter.skin"},
    {EditorKind::kParameterPanel, "ModelFilter.skin"},
    {EditorKind::kParameterPanel, "VexoFilter.skin"},
    {EditorKind::kParameterPanel, "Freezer.skin"},
    {EditorKind::kParameterPanel, "DaviruzHall.skin"},
    {EditorKind::kParameterPanel, "DaviruzPlate.skin"},
    {EditorKind::kParameterPanel, "DaviruzRoom.skin"},
    {EditorKind::kParameterPanel, "DaviruzInverse.skin"},
    {EditorKind::kParameterPanel, "TinCan.skin"},
    {EditorKind::kParameterPanel, "VendrasilReverb.skin"},
    {EditorKind::kParameterPanel, "Bloom.skin"},
    {EditorKind::kParameterPanel, "DirtyDac.skin"},
    {EditorKind::kParameterPanel, "AnalogRingMod.skin"},
};

// The entry of a type; type 0's for anything outside 0 .. 47.
inline const Entry& Get(int type)
{
    return type >= 0 && type < Effect::kNumberOfEffectTypes ? kEntries[type] : kEntries[0];
}

// The control class a parameter of a generated skin gets: "CtrlPopupButton"
// for the type's option, "CtrlButton" for a two-state switch (an input of
// two steps), "CtrlQuellixKnob" otherwise. The effect must be set to its
// type (its nodes say which inputs step). Editor thread.
const char* ControlClass(const Effect& effect, int parameter);

} // namespace EffectSkinTable
