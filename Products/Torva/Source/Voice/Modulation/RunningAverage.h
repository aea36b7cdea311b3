#pragma once
// The mean of a generator's outputs since the editor last read it. The audio
// thread adds whole blocks; the editor takes the sum and the count in one
// exchange, so no block is counted twice or lost between the two.

#include <atomic>
#include <bit>
#include <cstdint>

class RunningAverage
{
public:
    // Audio thread: adds `count` outputs summing to `sum`.
    void Add(float sum, int count) noexcept
    {
        std::uint64_t seen = m_packed.load(std::memory_order_relaxed);
        std::uint64_t next;
        do
            next = Pack(Sum(seen) + sum, Count(seen) + static_cast<std::uint32_t>(count));
        while (!m_packed.compare_exchange_weak(seen, next, std::memory_order_relaxed));
    }

    // Any thread (the editor's timer): the mean clamped to 0..1, 0 when
    // nothing was added since; clears the sum and the count.
    float TakeAverage() noexcept
    {
        const std::uint64_t taken = m_packed.exchange(0, std::memory_order_relaxed);
        const std::uint32_t count = Count(taken);
        if (count == 0) return 0.0f;
        const float mean = Sum(taken) / static_cast<float>(count);
        return mean < 0.0f ? 0.0f : (mean > 1.0f ? 1.0f : mean);
    }

private:
    static std::uint64_t Pack(float sum, std::uint32_t count) noexcept
    {
        return (std::uint64_t(std::bit_cast<std::uint32_t>(sum)) << 32) | count;
    }
    static float Sum(std::uint64_t packed) noexcept { return std::bit_cast<float>(std::uint32_t(packed >> 32)); }
    static std::uint32_t Count(std::uint64_t packed) noexcept { return std::uint32_t(packed); }

    // Sum's bits in the high word, the count in the low one; 0 is both zero.
    std::atomic<std::uint64_t> m_packed{0};
};
