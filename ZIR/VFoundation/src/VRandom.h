#pragma once

// Cheap random generators for the audio thread. Each instance has its own
// sequence; none allocates or locks. They are plain values embedded in their
// owners.

#include <cstdint>

namespace VFoundation {

// Where every generator's seed comes from. By default a seed mixes the clock
// with the previous seed of its generator class, so every run differs. Tests
// and torva_render --seed fix a base seed; from then on every generator
// seeded, in any thread, takes the next value of one fixed sequence, so the
// same base and the same order of creation give the same output.
class VSeedSource
{
public:
    // Tests and torva_render --seed only; no host call reaches it. Restarts
    // the sequence of `base` and reseeds rand() with it.
    static void FixBaseSeed(std::uint32_t base) noexcept;
    // Tests only: back to clock seeds.
    static void UseClock() noexcept;
    static bool IsFixed() noexcept;
    // Any thread, audio thread included (lock-free): the next seed, mixed
    // from the clock and `processSeed`, which it advances, unless a base is
    // fixed.
    static std::uint32_t Draw(std::uint32_t& processSeed) noexcept;
    // The value at `index` of the sequence of `base`.
    static std::uint32_t SequenceValue(std::uint32_t base, std::uint32_t index) noexcept;
};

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

// MT19937, seeded like the other two. The seed's 623 further state words
// are worked out at the first draw, which twists the state anyway: an owner
// made and never drawn from (most voices of an instance) pays for neither.
// The sequence is std::mt19937's of the same seed.
class VRandMT
{
public:
    using result_type = std::uint32_t;

    // Seeded at once.
    VRandMT();
    // Seeded with `value`; draws nothing from the seed source.
    explicit VRandMT(result_type value) noexcept;

    void seed();
    void seed(result_type value) noexcept;
    result_type operator()();

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }

    std::int32_t index;
    // state[0] is the seed; the rest holds the expanded seed once m_expanded.
    std::uint32_t state[624];
    bool m_expanded = false;

    static std::uint32_t s_seed;

private:
    void Expand() noexcept;
};

} // namespace VFoundation
