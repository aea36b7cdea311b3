#include "SynthInfo.h"

#include "Layer.h"
#include "PlatformPreferences.h"
#include "Torva.h"
#include "Startup.h"
#include "VRegistry.h"

void SynthInfo::InitializeSynthCustom()
{
    VFoundation::VRegistry::InitRegistryWithKeyRoot("com.Vendrasil.Torva2");
    Torva2Startup::Start();
}

void SynthInfo::UninitializeSynthCustom()
{
    Torva2Startup::Stop();
}

AudioEffectX* SynthInfo::NewSynth(audioMasterCallback audioMaster)
{
    // A first start in a new config folder finds dozens of settings missing:
    // their defaults go to the file in one replace, not one each.
    VFoundation::Platform::DeferredDefaults defaults;
    auto* synth = new Torva(audioMaster);
    synth->Retain();
    return synth;
}

extern "C" void InitializeSynthInfo()
{
    ISynthInfo::InstallOnce<SynthInfo>();
}

extern "C" void UninitializeSynthInfo()
{
    ISynthInfo::Uninstall();
}
