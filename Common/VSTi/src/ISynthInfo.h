#pragma once
// The process-wide description of a plug-in: its names, identity, version and
// channels, the counted start and stop of the libraries it needs, and the
// factory of its instances. One per loaded bundle; main thread only.

#include "VST2Interface.h"

class AudioEffectX;

class ISynthInfo
{
public:
    virtual ~ISynthInfo() = default;

    virtual const char* GetManufacturerName() = 0;
    virtual const char* GetModuleName() = 0;
    virtual const char* GetRegistryKeyRoot() = 0;
    virtual int GetUniqueID() = 0;
    virtual int GetVstVersion() = 0;
    virtual int GetSynthVersion() = 0;
    virtual int GetSynthType() = 0;
    virtual bool GetWantsMidi() = 0;
    virtual void InitializeSynth(int vstVersion) = 0;
    virtual void UninitializeSynth() = 0;
    virtual void InitializeSynthCustom() = 0;
    virtual void UninitializeSynthCustom() = 0;
    virtual int GetPluginCategory() { return 0; }
    virtual int GetNumInputs() = 0;
    virtual int GetNumOutputs() = 0;
    virtual const int32_t* GetInputChannelLayout() = 0;
    virtual const int32_t* GetOutputChannelLayout() = 0;
    // A new instance for the host, holding one reference; null on failure.
    virtual AudioEffectX* NewSynth(audioMasterCallback audioMaster) = 0;

    static void Set(ISynthInfo* info) { s_synthInfo = info; }
    static ISynthInfo* Get() { return s_synthInfo; }

    // The bodies of a product's InitializeSynthInfo and UninitializeSynthInfo:
    // one description per load of the module, gone with it.
    template <typename Info>
    static void InstallOnce()
    {
        if (!s_synthInfo) s_synthInfo = new Info();
    }
    static void Uninstall()
    {
        ISynthInfo* info = s_synthInfo;
        s_synthInfo = nullptr;
        delete info;
    }

private:
    static ISynthInfo* s_synthInfo;
};

// Made by the product: InitializeSynthInfo creates its description when
// there is none and stores it with ISynthInfo::Set; UninitializeSynthInfo
// clears the stored pointer, then deletes the description. C names, so that a
// bundle's link can ask for them by name (the product's library comes before
// this one on the link line).
extern "C" void InitializeSynthInfo();
extern "C" void UninitializeSynthInfo();
