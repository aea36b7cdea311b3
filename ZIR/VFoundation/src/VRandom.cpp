#include "VRandom.h"

#include "VStopWatch.h"

#include <atomic>
#include <bit>
#include <cstdlib>

namespace VFoundation {

std::uint32_t VRand::s_seed = 0;
std::uint32_t Randomiser::ms_seed = 0;
std::uint32_t VRandMT::s_seed = 0;

namespace {

constexpr std::uint32_t kSeedMultiplier = 176314165u;
constexpr std::uint32_t kSeedIncrement = 903633515u;
constexpr std::uint32_t kStepMultiplier = 196314163u;
constexpr std::uint32_t kStepIncrement = 907633515u;

// The largest float below 0.5. The pink sum may sit exactly on its bound of 2,
// and (2 + the largest white value) * 0.2 rounds up to 0.5.
constexpr float kBelowHalf = 0.49999997f;

std::atomic<bool> s_fixed{false};
// The fixed base in the high word, the index of the next seed in the low one,
// so a new base and its restarted count are one store.
std::atomic<std::uint64_t> s_sequence{0};

std::uint32_t DrawSeed(std::uint32_t& processSeed)
{
    return VSeedSource::Draw(processSeed);
}

inline std::uint32_t Step(std::uint32_t x)
{
    return x * kStepMultiplier + kStepIncrement;
}

// 23 random bits as a float in [2, 4), moved to [-0.5, 0.5).
inline float WhiteOf(std::uint32_t x)
{
    return (std::bit_cast<float>((x >> 9) | 0x40000000u) - 3.0f) * 0.5f;
}

inline int PinkRow(std::int32_t counter)
{
    for (int bit = 0; bit < 4; ++bit)
        if (counter & (1 << bit))
            return bit;
    return 4;
}

float Pink(std::uint32_t& seed, std::int32_t& counter, float& pinkSum, float* rows)
{
    const int r = PinkRow(counter);
    std::uint32_t x = seed;
    float v = 0.0f;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        x = Step(x);
        v = WhiteOf(x);
        const float candidate = v - rows[r] + pinkSum;
        if (candidate >= -2.0f && candidate <= 2.0f)
        {
            pinkSum = candidate;
            break;
        }
    }
    // After ten misses the row still takes the last value; the sum stays.
    seed = x;
    rows[r] = v;
    ++counter;
    seed = Step(seed);
    const float result = (WhiteOf(seed) + pinkSum) * 0.2f;
    return result < kBelowHalf ? result : kBelowHalf;
}

} // namespace

void VSeedSource::FixBaseSeed(std::uint32_t base) noexcept
{
    s_sequence.store(std::uint64_t(base) << 32, std::memory_order_relaxed);
    s_fixed.store(true, std::memory_order_release);
    std::srand(base);
}

void VSeedSource::UseClock() noexcept { s_fixed.store(false, std::memory_order_release); }

bool VSeedSource::IsFixed() noexcept { return s_fixed.load(std::memory_order_acquire); }

std::uint32_t VSeedSource::SequenceValue(std::uint32_t base, std::uint32_t index) noexcept
{
    // A bijective 32-bit mix of base and index, so neighbouring seeds share
    // no low-bit patterns.
    std::uint32_t x = base * 0x9E3779B9u + index * 0x85EBCA6Bu + 0x6A09E667u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t VSeedSource::Draw(std::uint32_t& processSeed) noexcept
{
    if (s_fixed.load(std::memory_order_acquire))
    {
        const std::uint64_t at = s_sequence.fetch_add(1, std::memory_order_relaxed);
        return SequenceValue(std::uint32_t(at >> 32), std::uint32_t(at));
    }
    // Two instances seeded within one tick still differ: each seeding moves
    // the process-wide seed on, atomically, so concurrent seedings differ too.
    std::atomic_ref<std::uint32_t> shared(processSeed);
    std::uint32_t previous = shared.load(std::memory_order_relaxed);
    std::uint32_t s;
    do
        s = (std::uint32_t(VStopWatch::GetSeedTime()) + previous) * kSeedMultiplier + kSeedIncrement;
    while (!shared.compare_exchange_weak(previous, s, std::memory_order_relaxed));
    return s;
}

VRand::VRand() : m_seed(0), counter(1), pinkSum(0.0f), pinkRows{} {}

void VRand::seed()
{
    m_seed = DrawSeed(s_seed);
}

float VRand::white()
{
    m_seed = Step(m_seed);
    return WhiteOf(m_seed);
}

float VRand::pink()
{
    return Pink(m_seed, counter, pinkSum, pinkRows);
}

Randomiser::Randomiser() : seed(0), counter(1), pinkSum(0.0f), pinkRows{}
{
    Seed();
}

void Randomiser::Seed()
{
    seed = DrawSeed(ms_seed);
}

float Randomiser::GetWhite(float low, float high)
{
    seed = Step(seed);
    return low + (WhiteOf(seed) + 0.5f) * (high - low);
}

float Randomiser::GetPink(float low, float high)
{
    return low + (high - low) * (Pink(seed, counter, pinkSum, pinkRows) + 0.5f);
}

VRandMT::VRandMT() : index(624), state{}
{
    seed();
}

VRandMT::VRandMT(result_type value) noexcept : index(624), state{}
{
    seed(value);
}

void VRandMT::seed()
{
    seed(DrawSeed(s_seed));
}

void VRandMT::seed(result_type value) noexcept
{
    state[0] = value;
    index = 624;
    m_expanded = false;
}

void VRandMT::Expand() noexcept
{
    for (std::uint32_t i = 1; i < 624; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
    m_expanded = true;
}

VRandMT::result_type VRandMT::operator()()
{
    if (index >= 624)
    {
        if (!m_expanded) Expand();
        for (int i = 0; i < 624; ++i)
        {
            const std::uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % 624] & 0x7FFFFFFFu);
            state[i] = state[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        index = 0;
    }
    std::uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

} // namespace VFoundation
