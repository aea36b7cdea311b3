#pragma once
// The sender's plug-in description: a stereo effect without MIDI, and the
// factory of its instances.

#include "SynthInfoBase.h"

class SynthInfo : public SynthInfoBase
{
public:
    SynthInfo() = default;

    void InitializeSynthCustom() override {}
    void UninitializeSynthCustom() override {}
    int GetPluginCategory() override { return kPlugCategEffect; }
    bool GetWantsMidi() override { return false; }
    int GetNumInputs() override { return 2; }
    int GetNumOutputs() override { return 2; }
    AudioEffectX* NewSynth(audioMasterCallback audioMaster) override;
};
