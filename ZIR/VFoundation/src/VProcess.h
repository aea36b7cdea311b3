#pragma once
// Facts about the running process.

#include <cstdint>

namespace VFoundation {

class VProcess
{
public:
    static int32_t GetProcessID();
    // Resident memory in bytes; 0 when it cannot be read.
    static uint64_t GetMemoryCurrentRSS();
};

} // namespace VFoundation
