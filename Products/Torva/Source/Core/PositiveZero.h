#pragma once
// Every sample +0.0, tested by its bits: an exact zero sum keeps the other
// addend's sign only under downward rounding, and a product of +0.0 with a
// gain of 0 or more is +0.0 again, so only such a buffer is known silent.

#include <cstdint>
#include <cstring>

inline bool IsPositiveZero(const float* samples, unsigned n) noexcept
{
    uint32_t bits = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        uint32_t word;
        std::memcpy(&word, samples + i, sizeof word);
        bits |= word;
    }
    return bits == 0;
}
