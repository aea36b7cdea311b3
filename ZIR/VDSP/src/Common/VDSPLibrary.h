#pragma once
// Start-up of the DSP library, once per process, before any audio is
// processed and after the foundation's host facts and vector math
// (VHostArchitecture::VCPUInfo::InitializeClass, VAccelerate::Initialize).

namespace VDSP {

// Copies the vector path, fills the lookup and band-limited step tables, makes the shared
// converters and the Time/Beat mode converter, and fills the node catalogue.
void InitializeLibrary();

} // namespace VDSP
