#pragma once
// The instrument's plug-in description: opens the preference domain and runs
// the library start on the first start, and creates the instances.

#include "SynthInfoBase.h"

class SynthInfo : public SynthInfoBase
{
public:
    SynthInfo() = default;

    // Opens the preference store at "com.Vendrasil.Torva2", then Start().
    void InitializeSynthCustom() override;
    // Stop().
    void UninitializeSynthCustom() override;
    AudioEffectX* NewSynth(audioMasterCallback audioMaster) override;
};
