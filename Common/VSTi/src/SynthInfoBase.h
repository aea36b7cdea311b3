#pragma once
// The common part of a plug-in description: names derived from the module,
// the name-derived unique ID and the counted library start and stop.

#include "ISynthInfo.h"

class SynthInfoBase : public ISynthInfo
{
public:
    SynthInfoBase() = default;

    const char* GetManufacturerName() override { return "Vendrasil"; }
    // The executable's file name without extension, cached.
    const char* GetModuleName() override;
    // "com.Vendrasil." and the module name, cached.
    const char* GetRegistryKeyRoot() override;
    int GetUniqueID() override { return LongToVstID(RSHash(GetModuleName())); }
    int GetVstVersion() override { return m_vstVersion; }
    int GetSynthVersion() override;
    int GetSynthType() override { return 3; }
    bool GetWantsMidi() override { return true; }
    // Only the first of nested calls starts the libraries.
    void InitializeSynth(int vstVersion) override;
    // Only the call balancing the first start stops them; it deletes this
    // description, so the caller must not touch it afterwards.
    void UninitializeSynth() override;
    int GetNumInputs() override { return 2; }
    int GetNumOutputs() override { return 64; }
    const int32_t* GetInputChannelLayout() override;
    const int32_t* GetOutputChannelLayout() override;
    const char* GetTorvaCategory() const { return m_category; }

    // The RS string hash with the top bit cleared; 0 for an empty text.
    static int RSHash(const char* text);
    // Four letters A-Z, a-z, one per byte from the most significant.
    static int LongToVstID(int value);

    static int InitializeCount() { return s_initializeSynthCount; }

protected:
    int m_vstVersion = 0;
    char m_category[260] = {};

private:
    static int s_initializeSynthCount;
};
