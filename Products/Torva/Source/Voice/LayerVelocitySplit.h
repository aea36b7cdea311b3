#pragma once
// A layer's velocity band: lowest, low turnover, high turnover and highest,
// each 0 .. 127 (default 0, 0, 127, 127). The audio thread sets and tests
// it; editors read it. Atomic.

#include <atomic>

class LayerVelocitySplit
{
public:
    static constexpr unsigned kMaxVelocity = 127;

    LayerVelocitySplit() noexcept;
    LayerVelocitySplit(const LayerVelocitySplit& other) noexcept;
    LayerVelocitySplit& operator=(const LayerVelocitySplit& other) noexcept;

    // Each value limited to at most 127. Audio thread.
    void Initialize(unsigned lowest, unsigned lowTurnover, unsigned highTurnover, unsigned highest) noexcept;
    void SetLowestVelocityValue(unsigned velocity) noexcept;
    void SetLowTurnOverVelocityValue(unsigned velocity) noexcept;
    void SetHighTurnOverVelocityValue(unsigned velocity) noexcept;
    void SetHighestVelocityValue(unsigned velocity) noexcept;

    // Any thread.
    unsigned GetLowestVelocityValue() const noexcept;
    unsigned GetLowTurnOverVelocityValue() const noexcept;
    unsigned GetHighTurnOverVelocityValue() const noexcept;
    unsigned GetHighestVelocityValue() const noexcept;
    // lowest <= velocity <= highest. Audio thread.
    bool IsVelocityInsideSplit(unsigned velocity) const noexcept;

    void Swap(LayerVelocitySplit& other) noexcept;
    void Reset() noexcept;

private:
    std::atomic<unsigned> m_lowest;
    std::atomic<unsigned> m_lowTurnover;
    std::atomic<unsigned> m_highTurnover;
    std::atomic<unsigned> m_highest;
};
