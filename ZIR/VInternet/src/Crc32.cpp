#include "Crc32.h"

#include "VData.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)

// Carry-less multiplication (Gopal, Ozturk et al., "Fast CRC computation for
// generic polynomials using PCLMULQDQ"): four lanes of 16 bytes are folded
// forward 64 bytes per step, then into one lane, and the 128 bits left are
// reduced to the 32-bit CRC by Barrett's method. The constants are powers of
// x modulo the reflected polynomial, as the folding distances need them.
#define CRC_CARRY_LESS __attribute__((target("pclmul,sse4.1")))

CRC_CARRY_LESS inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The lane times x^(distance) modulo the polynomial, plus the next 16 bytes.
CRC_CARRY_LESS inline __m128i Fold(__m128i lane, __m128i constants, __m128i next)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00), _mm_clmulepi64_si128(lane, constants, 0x11)), next);
}

// state is the inverted CRC, as in the table loop; length is at least 64 and
// a multiple of 16.
CRC_CARRY_LESS uint32_t FoldCarryLess(const uint8_t* p, size_t length, uint32_t state)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4); // 4 x 128 bits on
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0); // 128 bits on
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);               // 64 bits on
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641); // the polynomial and its quotient
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load16(p + 16);
    __m128i x3 = Load16(p + 32);
    __m128i x4 = Load16(p + 48);
    p += 64;
    length -= 64;
    while (length >= 64)
    {
        x1 = Fold(x1, k1k2, Load16(p));
        x2 = Fold(x2, k1k2, Load16(p + 16));
        x3 = Fold(x3, k1k2, Load16(p + 32));
        x4 = Fold(x4, k1k2, Load16(p + 48));
        p += 64;
        length -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    for (; length >= 16; p += 16, length -= 16) x1 = Fold(x1, k3k4, Load16(p));

    // 128 bits to 64, to 32, then the remainder.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));
}

bool HasCarryLess()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif

} // namespace

uint32_t Crc32::crc32_8bytes(const void* data, size_t length, uint32_t previousCRC)
{
    uint32_t crc = ~previousCRC;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto& t = Crc32Lookup;
#if defined(__x86_64__)
    if (length >= 64 && HasCarryLess())
    {
        const size_t folded = length & ~size_t(15);
        crc = FoldCarryLess(p, folded, crc);
        p += folded;
        length -= folded;
    }
#endif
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
