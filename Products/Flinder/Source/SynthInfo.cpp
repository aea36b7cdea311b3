#include "SynthInfo.h"

#include "Flinder.h"

AudioEffectX* SynthInfo::NewSynth(audioMasterCallback audioMaster)
{
    auto* synth = new Flinder(audioMaster);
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
