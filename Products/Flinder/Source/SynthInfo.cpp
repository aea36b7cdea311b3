/*
 * Registers and unregisters the editor class for the module and hands out new senders. The two C
 * functions install and remove this description; its custom start sets the preference domain
 * before Start, and its custom end goes through Stop.
 */
#include "SynthInfo.h"

#include "CStaticTimer.h"
#include "Editor.h"
#include "Flinder.h"
#include "VRegistry.h"

#include <cstdio>

void SynthInfo::InitializeSynthCustom()
{
    VFoundation::VRegistry::InitRegistryWithKeyRoot(VFoundation::SString(kPreferenceDomainRoot));
    Start();
}

void SynthInfo::UninitializeSynthCustom()
{
    Stop();
}

bool SynthInfo::Start(VFoundation::VClass* (*editorClass)())
{
    if (!editorClass) editorClass = &Editor::TheClass;
    if (editorClass()) return true;
    std::fprintf(stderr, "%s failed to startup\n", "Editor");
    return false;
}

void SynthInfo::Stop()
{
    VCtrl::CStaticTimer::StopAndDispose();
    // A record with editors alive stays until the registry itself goes; the
    // next Start makes the record anew.
    VFoundation::VClass* record = Editor::TheClass();
    if (record && record->ExistingCount() == 0) delete record;
}

AudioEffectX* SynthInfo::NewSynth(audioMasterCallback audioMaster)
{
    auto* synth = new Flinder(audioMaster);
    // A new sender starts with no reference; this one belongs to the caller, who gives it back
    // with Release.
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
