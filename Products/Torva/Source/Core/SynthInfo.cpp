#include "SynthInfo.h"

#include "Layer.h"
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
