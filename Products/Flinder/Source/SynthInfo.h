#pragma once
// The sender's plug-in description: a stereo effect without MIDI, its
// preference domain, the start and stop of its editor class, and the factory
// of its instances. Main thread.

#include "SynthInfoBase.h"
#include "VObject.h"

class SynthInfo : public SynthInfoBase
{
public:
    static constexpr const char* kPreferenceDomainRoot = "com.Vendrasil.Flinder";

    SynthInfo() = default;

    // The preference domain, then Start.
    void InitializeSynthCustom() override;
    void UninitializeSynthCustom() override;
    const char* GetRegistryKeyRoot() override { return kPreferenceDomainRoot; }
    int GetPluginCategory() override { return kPlugCategEffect; }
    int GetSynthType() override { return 1; }
    bool GetWantsMidi() override { return false; }
    int GetNumInputs() override { return 2; }
    int GetNumOutputs() override { return 2; }
    // The category text field: nothing fills it, so it reads empty.
    const char* GetProductCategory() const { return GetTorvaCategory(); }
    // A new sender holding one reference.
    AudioEffectX* NewSynth(audioMasterCallback audioMaster) override;

    // Registers the editor's class (the getter stands for Editor::TheClass);
    // "Editor failed to startup" on standard error when no record comes.
    static bool Start(VFoundation::VClass* (*editorClass)() = nullptr);
    // The user-interface timer stops and goes; the editor's class record is
    // unregistered once no editor is left.
    static void Stop();
};
