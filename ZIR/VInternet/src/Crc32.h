#pragma once
// The CRC-32 of IEEE 802.3 and zlib (reflected polynomial 0xEDB88320):
// 64 bytes per step by carry-less multiplication where the processor has
// it, otherwise (and for the last bytes) eight bytes per step with eight
// tables.

#include <cstddef>
#include <cstdint>

namespace VFoundation {
class VData;
}

namespace VInternet {

class Crc32
{
public:
    // The CRC of the data's bytes; 0 for no data.
    static uint32_t ComputeCRC32(const VFoundation::VData* data);
    // Continues previousCRC over length more bytes: a CRC computed in pieces
    // equals the CRC of the whole.
    static uint32_t crc32_8bytes(const void* data, size_t length, uint32_t previousCRC);
};

} // namespace VInternet
