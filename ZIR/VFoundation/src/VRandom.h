#pragma once

// Cheap random generators for the audio thread. Each instance has its own
// sequence; none allocates or locks. They are plain values embedded in their
// owners.

#include <cstdint>

namespace VFoundation {

// 32-bit linear congruential generator with white and pink noise.
class VRand
{
public:
    // State 0: the owner calls seed() before use.
    VRand();

    // Draws a new state from the tick counter and the process-wide seed.
    void seed();
    // [-0.5, 0.5)
    float white();
    // [-0.5, 0.5), five-row Voss-McCartney pink noise
    float pink();

    std::uint32_t m_seed;
    std::int32_t counter;
    float pinkSum;
    float pinkRows[5];

    static std::uint32_t s_seed;
};

// The same generator with its values scaled to a range.
class Randomiser
{
public:
    // Seeded at once.
    Randomiser();

    void Seed();
    // [low, high)
    float GetWhite(float low, float high);
    float GetPink(float low, float high);

    std::uint32_t seed;
    std::int32_t counter;
    float pinkSum;
    float pinkRows[5];

    static std::uint32_t ms_seed;
};

// MT19937, seeded like the other two.
class VRandMT
{
public:
    using result_type = std::uint32_t;

    // Seeded at once.
    VRandMT();

    void seed();
    result_type operator()();

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }

    std::int32_t index;
    std::uint32_t state[624];

    static std::uint32_t s_seed;
};

} // namespace VFoundation
