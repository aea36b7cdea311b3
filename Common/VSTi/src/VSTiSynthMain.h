#pragma once
// The bundle's entry points: the module initialiser and terminator, the VST 2
// instance entries and the forwarders of the standalone shell. Exported under
// these unmangled names (the bundle's version script lists them; `main` is
// added by the bundle itself). Main thread; never concurrent.

#include "VST2Interface.h"

#define VSTI_EXPORT __attribute__((visibility("default")))

extern "C" {
// Loads: finds the bundle, creates the description and starts the libraries
// once. Further calls change nothing.
VSTI_EXPORT void InitMachOLibrary();
// Unloads: stops the libraries and deletes the description after a
// successful initialiser; in every case marks the module shut down.
VSTI_EXPORT void ExitMachOLibrary();
// One new instance per call; null when the host answers 0 to its version.
VSTI_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster);
VSTI_EXPORT AEffect* main_macho(audioMasterCallback audioMaster);
// The base address of this module's image.
VSTI_EXPORT const void* GetMachHeader();
VSTI_EXPORT int StandAloneMain(int argc, char** argv);
VSTI_EXPORT int PostLoadInitialize();
VSTI_EXPORT int PreUnloadUninitialize();
}

// The shared body of the instance entries; the version is not used.
AEffect* vendrasil_vstmain(audioMasterCallback audioMaster, int vstVersion);

namespace VSTi {

// The module's own executable, resolved through symbolic links; empty before
// the initialiser found it.
const char* ModuleImagePath();

struct ModuleState
{
    bool didInitMachO;
    bool didShutdownMachO;
};
ModuleState GetModuleState();
// Tests only: back to the state of a freshly loaded module.
void ResetModuleStateForTesting();

// Inside a catch block: shows the caught exception's text in an alert.
void AlertCurrentException() noexcept;

} // namespace VSTi
