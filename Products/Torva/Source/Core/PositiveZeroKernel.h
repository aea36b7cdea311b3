#pragma once
// The one pass of AllPositiveZero, written once over a lane type: Vector,
// kWidth, Zero, Load (any address), Or and AllZero. PositiveZero.cpp
// instantiates it for SSE; PositiveZeroAVX.cpp for AVX, defining
// POSITIVE_ZERO_TARGET as its functions' target before it includes this.

#include "PositiveZero.h"

#ifndef POSITIVE_ZERO_TARGET
#define POSITIVE_ZERO_TARGET
#endif

namespace {

template <class Lanes>
POSITIVE_ZERO_TARGET bool AllPositiveZeroOver(const float* const* buffers, int count, unsigned n) noexcept
{
    // Two chains of ORs, so the loads are not held up by one another.
    constexpr unsigned kWidth = Lanes::kWidth;
    const unsigned body = n - n % kWidth;
    typename Lanes::Vector a = Lanes::Zero();
    typename Lanes::Vector b = a;
    uint32_t bits = 0;
    for (int k = 0; k < count; ++k)
    {
        const float* samples = buffers[k];
        if (!samples) continue;
        unsigned i = 0;
        for (; i + 2 * kWidth <= body; i += 2 * kWidth)
        {
            a = Lanes::Or(a, Lanes::Load(samples + i));
            b = Lanes::Or(b, Lanes::Load(samples + i + kWidth));
        }
        if (i < body) a = Lanes::Or(a, Lanes::Load(samples + i));
        bits |= OrOfBits(samples, body, n);
    }
    return bits == 0 && Lanes::AllZero(Lanes::Or(a, b));
}

} // namespace
