#include "EffectPanel.h"

#include "EditorEffectDynamics.h"
#include "EditorEffectVariEQ.h"
#include "EffectDisplayPanel.h"
#include "VColour.h"

using VFoundation::SString;
using VFoundation::VObjectRef;

std::map<unsigned, SString>* EffectPanel::ms_skinNames = nullptr;
std::vector<VCtrl::SColour>* EffectPanel::ms_displayCols = nullptr;

void EffectPanel::InitializeSkinNames()
{
    if (ms_skinNames) return;
    ms_skinNames = new std::map<unsigned, SString>();
    for (int t = 0; t < Effect::kNumberOfEffectTypes; ++t)
        ms_skinNames->emplace(static_cast<unsigned>(t), SString(EffectSkinTable::Get(t).skin));
}

void EffectPanel::UninitializeSkinNames()
{
    delete ms_skinNames;
    ms_skinNames = nullptr;
    delete ms_displayCols;
    ms_displayCols = nullptr;
}

const SString& EffectPanel::GetSkinName(unsigned type)
{
    InitializeSkinNames();
    return (*ms_skinNames)[type];
}

VCtrl::SColour EffectPanel::NamedDisplayColour(const char* name)
{
    const VObjectRef<VCtrl::VColour> colour = VCtrl::VColour::FindNamedColour(SString(name));
    return colour ? VCtrl::SColour(*colour) : VCtrl::SColour(VCtrl::VColour::White());
}

const std::vector<VCtrl::SColour>& EffectPanel::GetDisplayColours()
{
    if (!ms_displayCols)
    {
        ms_displayCols = new std::vector<VCtrl::SColour>();
        for (const char* name : {"EQBand1Colour", "EQBand2Colour", "EQBand3Colour", "EQBand4Colour"})
            ms_displayCols->push_back(NamedDisplayColour(name));
    }
    return *ms_displayCols;
}

VObjectRef<EffectParameterPanel> EffectPanel::GetEffectPanel(unsigned type)
{
    const std::vector<VCtrl::SColour>& colours = GetDisplayColours();
    const SString& skin = GetSkinName(type);
    switch (type)
    {
    case Effect::kNoEffect: return {};
    case Effect::kParametricEQ:
    case Effect::kDJEQ:
    case Effect::kHiLoBalance:
    case Effect::kFilter:
        return VFoundation::MakeRef<EffectDisplayPanel>(skin, type, EffectSkinTable::Get(static_cast<int>(type)).curves,
                                                        colours, true);
    case Effect::kVariEQ: return VFoundation::MakeRef<EditorEffectVariEQ>();
    case Effect::kChannelCompressor: return VFoundation::MakeRef<EditorEffectChannelComp>();
    case Effect::kBusCompressor: return VFoundation::MakeRef<EditorEffectBusComp>();
    case Effect::kVCACompressor: return VFoundation::MakeRef<EditorEffectVCAComp>();
    case Effect::kLimiter: return VFoundation::MakeRef<EditorEffectLimiter>();
    default: return VFoundation::MakeRef<EffectParameterPanel>(skin, type);
    }
}
