#pragma once
// The DSP library's start-up (tables, vector path), once per test process, for
// the tests of voice blocks that read its tables.

#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"

#include <mutex>

namespace TorvaTest {

inline void InitializeDSPLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
    });
}

} // namespace TorvaTest
