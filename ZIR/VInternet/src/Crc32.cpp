#include "Crc32.h"

#include "VData.h"

#include <array>
#include <bit>
#include <cstring>

namespace VInternet {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeCrc32Lookup()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
        t[0][i] = c;
    }
    for (size_t s = 1; s < 8; ++s)
        for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    return t;
}

constexpr Tables Crc32Lookup = MakeCrc32Lookup();

static_assert(std::endian::native == std::endian::little, "the word loads read little-endian words");

// One unaligned load of a little-endian word.
inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace

namespace {

inline uint32_t Step8(uint32_t crc, const uint8_t* p, const Tables& t)
{
    const uint32_t one = LoadLittleEndian32(p) ^ crc;
    const uint32_t two = LoadLittleEndian32(p + 4);
    return t[7][one & 0xFFu] ^ t[6][(one >> 8) & 0xFFu] ^ t[5][(one >> 16) & 0xFFu] ^ t[4][one >> 24] ^
           t[3][two & 0xFFu] ^ t[2][(two >> 8) & 0xFFu] ^ t[1][(two >> 16) & 0xFFu] ^ t[0][two >> 24];
}

} // namespace

uint32_t Crc32::crc32_8bytes(const void* data, size_t length, uint32_t previousCRC)
{
    uint32_t crc = ~previousCRC;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto& t = Crc32Lookup;
    // Four steps per turn of the loop: the same eight bytes per step, with
    // less loop overhead between them.
    while (length >= 32)
    {
        crc = Step8(crc, p, t);
        crc = Step8(crc, p + 8, t);
        crc = Step8(crc, p + 16, t);
        crc = Step8(crc, p + 24, t);
        p += 32;
        length -= 32;
    }
    while (length >= 8)
    {
        crc = Step8(crc, p, t);
        p += 8;
        length -= 8;
    }
    while (length-- > 0) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFFu];
    return ~crc;
}

uint32_t Crc32::ComputeCRC32(const VFoundation::VData* data)
{
    if (!data || !data->Bytes()) return 0;
    return crc32_8bytes(data->Bytes(), static_cast<size_t>(data->Length()), 0);
}

} // namespace VInternet
