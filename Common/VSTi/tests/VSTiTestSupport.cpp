/*
 * Defines the counters of the test classes and the two hooks through which the tests put their own
 * description in place and take it away again.
 */
#include "VSTiTestSupport.h"

int TestSynthInfo::s_created = 0;
int TestSynthInfo::s_deleted = 0;
int TestSynthInfo::s_customStarts = 0;
int TestSynthInfo::s_customStops = 0;
int TestSynth::s_destroyed = 0;

AudioEffectX* TestSynthInfo::NewSynth(audioMasterCallback audioMaster)
{
    auto* synth = new TestSynth(audioMaster);
    synth->Retain();
    return synth;
}

extern "C" void InitializeSynthInfo()
{
    if (!ISynthInfo::Get()) ISynthInfo::Set(new TestSynthInfo());
}

extern "C" void UninitializeSynthInfo()
{
    ISynthInfo* info = ISynthInfo::Get();
    // Cleared before the delete, so Get never returns a deleted description.
    ISynthInfo::Set(nullptr);
    delete info;
}
