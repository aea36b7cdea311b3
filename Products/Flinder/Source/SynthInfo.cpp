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
    if (!ISynthInfo::Get()) ISynthInfo::Set(new SynthInfo());
}

extern "C" void UninitializeSynthInfo()
{
    ISynthInfo* info = ISynthInfo::Get();
    ISynthInfo::Set(nullptr);
    delete info;
}
