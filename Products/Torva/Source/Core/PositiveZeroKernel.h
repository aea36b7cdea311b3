#pragma once
// The one pass of AllPositiveZero, written once over a lane type: Vector,
// kWidth, Zero, Load (any address), LoadAligned (kWidth floats' alignment),
// Or and AllZero. PositiveZero.cpp
// instantiates it for SSE; PositiveZeroAVX.cpp for AVX, defining
// POSITIVE_ZERO_TARGET as its functions' target before it includes this.

#include "PositiveZero.h"

#ifndef POSITIVE_ZERO_TARGET
#define POSITIVE_ZERO_TARGET
#endif

namespace {

// One buffer's samples ORed into two chains and its scalar tail into bits.
template <class Lanes>
POSITIVE_ZERO_TARGET inline void OrOfOne(const float* samples, unsigned n, unsigned body, typename Lanes::Vector& a,
                                         typename Lanes::Vector& b, uint32_t& bits) noexcept
{
    constexpr unsigned kWidth = Lanes::kWidth;
    unsigned i = 0;
    for (; i + 2 * kWidth <= body; i += 2 * kWidth)
    {
        a = Lanes::Or(a, Lanes::Load(samples + i));
        b = Lanes::Or(b, Lanes::Load(samples + i + kWidth));
    }
    if (i < body) a = Lanes::Or(a, Lanes::Load(samples + i));
    bits |= OrOfBits(samples, body, n);
}

template <class Lanes>
POSITIVE_ZERO_TARGET inline __attribute__((always_inline)) bool AllPositiveZeroRun(const float* const* buffers,
                                                                                   int count, unsigned n) noexcept
{
    // The buffers two at a time into four chains of ORs: on a host's
    // outputs, which share cache sets and so miss on every load, a fifth
    // faster than one at a time into two.
    constexpr unsigned kWidth = Lanes::kWidth;
    const unsigned body = n - n % kWidth;
    typename Lanes::Vector a = Lanes::Zero();
    typename Lanes::Vector b = a;
    typename Lanes::Vector c = a;
    typename Lanes::Vector d = a;
    uint32_t bits = 0;
    int k = 0;
    for (; k + 1 < count; k += 2)
    {
        const float* left = buffers[k];
        const float* right = buffers[k + 1];
        if (!left || !right)
        {
            if (left) OrOfOne<Lanes>(left, n, body, a, b, bits);
            if (right) OrOfOne<Lanes>(right, n, body, c, d, bits);
            continue;
        }
        unsigned i = 0;
        for (; i + 2 * kWidth <= body; i += 2 * kWidth)
        {
            a = Lanes::Or(a, Lanes::Load(left + i));
            b = Lanes::Or(b, Lanes::Load(left + i + kWidth));
            c = Lanes::Or(c, Lanes::Load(right + i));
            d = Lanes::Or(d, Lanes::Load(right + i + kWidth));
        }
        if (i < body)
        {
            a = Lanes::Or(a, Lanes::Load(left + i));
            c = Lanes::Or(c, Lanes::Load(right + i));
        }
        bits |= OrOfBits(left, body, n) | OrOfBits(right, body, n);
    }
    if (k < count && buffers[k]) OrOfOne<Lanes>(buffers[k], n, body, a, b, bits);
    return bits == 0 && Lanes::AllZero(Lanes::Or(Lanes::Or(a, b), Lanes::Or(c, d)));
}

// The buffers one after another into two chains.
template <class Lanes>
POSITIVE_ZERO_TARGET inline bool AllPositiveZeroInTurn(const float* const* buffers, int count, unsigned n) noexcept
{
    const unsigned body = n - n % Lanes::kWidth;
    typename Lanes::Vector a = Lanes::Zero();
    typename Lanes::Vector b = a;
    uint32_t bits = 0;
    for (int k = 0; k < count; ++k)
        if (buffers[k]) OrOfOne<Lanes>(buffers[k], n, body, a, b, bits);
    return bits == 0 && Lanes::AllZero(Lanes::Or(a, b));
}

// The buffers one after another, N samples each, N known here: N / kWidth - 1
// aligned loads from the first aligned vector, which lies at most a vector
// in, and the loads at the start and the end cover each buffer. No load
// crosses a cache line but those two, which on outputs that share cache
// sets keeps fewer misses of one set in flight.
template <class Lanes, unsigned N, bool Backward>
POSITIVE_ZERO_TARGET inline bool AllPositiveZeroInTurnOf(const float* const* buffers, int count) noexcept
{
    constexpr unsigned kWidth = Lanes::kWidth;
    constexpr uintptr_t kAlignment = kWidth * sizeof(float);
    static_assert(N % kWidth == 0 && N >= 2 * kWidth);
    typename Lanes::Vector a = Lanes::Zero();
    typename Lanes::Vector b = a;
    typename Lanes::Vector c = a;
    for (int k = 0; k < count; ++k)
    {
        const float* samples = buffers[Backward ? count - 1 - k : k];
        if (!samples) continue;
        const float* body = samples + (-reinterpret_cast<uintptr_t>(samples) & (kAlignment - 1)) / sizeof(float);
        a = Lanes::Or(a, Lanes::Or(Lanes::Load(samples), Lanes::Load(samples + N - kWidth)));
        unsigned i = 0;
        for (; i + 2 * kWidth < N; i += 2 * kWidth)
        {
            b = Lanes::Or(b, Lanes::LoadAligned(body + i));
            c = Lanes::Or(c, Lanes::LoadAligned(body + i + kWidth));
        }
        if (i + kWidth < N) b = Lanes::Or(b, Lanes::LoadAligned(body + i));
    }
    return Lanes::AllZero(Lanes::Or(a, Lanes::Or(b, c)));
}

// The buffers one after another, each read from an aligned body: one load at
// its start and one at its end cover what the body leaves, reading a few
// samples twice, which an OR does not mind.
template <class Lanes, bool Backward>
POSITIVE_ZERO_TARGET inline bool AllPositiveZeroInLine(const float* const* buffers, int count, unsigned n) noexcept
{
    constexpr unsigned kWidth = Lanes::kWidth;
    constexpr uintptr_t kAlignment = kWidth * sizeof(float);
    typename Lanes::Vector all = Lanes::Zero();
    uint32_t bits = 0;
    for (int k = 0; k < count; ++k)
    {
        const float* samples = buffers[Backward ? count - 1 - k : k];
        if (!samples) continue;
        if (n < kWidth)
        {
            bits |= OrOfBits(samples, 0, n);
            continue;
        }
        typename Lanes::Vector x = Lanes::Or(Lanes::Load(samples), Lanes::Load(samples + n - kWidth));
        // The first aligned vector at or before the end of the first load.
        const auto at = reinterpret_cast<uintptr_t>(samples);
        auto i = static_cast<unsigned>((((at + kAlignment) & ~(kAlignment - 1)) - at) / sizeof(float));
        // Four loads into one tree: the chain across iterations is one OR.
        for (; i + 4 * kWidth <= n; i += 4 * kWidth)
        {
            const float* p = samples + i;
            x = Lanes::Or(x, Lanes::Or(Lanes::Or(Lanes::LoadAligned(p), Lanes::LoadAligned(p + kWidth)),
                                       Lanes::Or(Lanes::LoadAligned(p + 2 * kWidth),
                                                 Lanes::LoadAligned(p + 3 * kWidth))));
        }
        for (; i + kWidth <= n; i += kWidth) x = Lanes::Or(x, Lanes::LoadAligned(samples + i));
        all = Lanes::Or(all, x);
    }
    return bits == 0 && Lanes::AllZero(all);
}

template <class Lanes>
POSITIVE_ZERO_TARGET inline __attribute__((always_inline)) bool AllPositiveZeroOver(const float* const* buffers,
                                                                                    int count, unsigned n,
                                                                                    bool backward) noexcept
{
    // Above the short blocks the outputs come from the second-level cache
    // whatever their layout, and one buffer after another from aligned loads
    // streams them best: at 512 samples a third faster than the pairs on
    // outputs laid end to end, as fast on outputs that share cache sets, and
    // a tenth faster at 4,096 on both.
    constexpr unsigned kInLineAbove = 64;
    if (n > kInLineAbove)
        return backward ? AllPositiveZeroInLine<Lanes, true>(buffers, count, n)
                        : AllPositiveZeroInLine<Lanes, false>(buffers, count, n);
    // The idle 32-sample block's length, whatever the layout: on outputs
    // that share cache sets a ninth faster than one buffer at a time, and
    // end to end as fast as the pairs, without the look at the layout,
    // which cost a third of the pass there.
    if (n == 32)
        return backward ? AllPositiveZeroInTurnOf<Lanes, 32, true>(buffers, count)
                        : AllPositiveZeroInTurnOf<Lanes, 32, false>(buffers, count);
    // Buffers that start alike within their pages, as many hosts allocate
    // their outputs: on runs this short the pass of pairs keeps more lines
    // of the shared sets in flight than they hold, and one buffer at a time
    // measured a third to two thirds faster. Elsewhere on short runs, and
    // most on outputs laid end to end, the pairs win.
    constexpr unsigned kInTurnBelow = 64;
    if (n < kInTurnBelow && count > 2 && ShareCacheSets(buffers, count))
        return AllPositiveZeroInTurn<Lanes>(buffers, count, n);
    // The usual short blocks with their length fixed: the pass loses its
    // tails and its loop.
    if (n == 64) return AllPositiveZeroRun<Lanes>(buffers, count, 64);
    return AllPositiveZeroRun<Lanes>(buffers, count, n);
}

} // namespace
