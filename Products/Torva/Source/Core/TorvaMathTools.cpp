/*
 * Fills and applies a window, sums and averages through VAccelerate, and draws random numbers from
 * two separate sources. The array routines work only on the caller's buffers. The only variable
 * kept here is s_audioRandomState, which the seeding call replaces and each audio-thread draw
 * advances.
 */
#include "TorvaMathTools.h"

#include "VAccelerate.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using VFoundation::VAccelerate;

namespace {
// One 32-bit linear congruential state for the whole process.
std::atomic<std::uint32_t> s_audioRandomState{0x2545f491u};
} // namespace

void TorvaMathTools::GetFFTWindow(float* window, unsigned n) noexcept
{
    if (n == 0) return;
    if (n == 1)
    {
        window[0] = 1.0f; // the limit of the formula, not 0 / 0
        return;
    }
    // n points span n - 1 intervals, so both ends land on zero: n = 5 gives about 0, 0.5, 1, 0.5,
    // 0.
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(n - 1);
    for (unsigned i = 0; i < n; ++i)
        window[i] = 0.5f - 0.5f * std::cos(step * static_cast<float>(i));
}

void TorvaMathTools::WindowArray(float* data, const float* window, unsigned n) noexcept
{
    if (n == 0) return;
    VAccelerate::Multiply(data, data, window, n);
}

float TorvaMathTools::ArrayMean(const float* values, int n) noexcept
{
    // Tested before the cast below, which would turn -1 into an enormous count.
    if (n < 1) return 0.0f;
    return VAccelerate::Sum(values, static_cast<std::uint64_t>(n)) / static_cast<float>(n);
}

float TorvaMathTools::SumFrame(const float* values, unsigned n) noexcept
{
    if (n == 0) return 0.0f;
    return VAccelerate::Sum(values, n);
}

float TorvaMathTools::CubeRoot(float x) noexcept
{
    return powf(x, 0.33333334f);
}

float TorvaMathTools::GetRandomNumber()
{
    const int high = std::rand();
    const int low = std::rand();
    const std::uint32_t bits = (static_cast<std::uint32_t>(high & 1) << 31) + static_cast<std::uint32_t>(low);
    const float value = static_cast<float>(bits) * 2.3283064e-10f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

float TorvaMathTools::GetAudioThreadRandomNumber() noexcept
{
    // A failed exchange reloads state, so the step is recomputed from the newest value.
    std::uint32_t state = s_audioRandomState.load(std::memory_order_relaxed), next;
    do
        next = state * 1664525u + 1013904223u;
    while (!s_audioRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    // Dropping the low 8 bits leaves 24, which a float holds exactly; the largest result is
    // 16777215 / 16777216, just below 1.
    return static_cast<float>(next >> 8) * (1.0f / 16777216.0f);
}

void TorvaMathTools::SeedAudioThreadRandomNumbers(std::uint32_t seed) noexcept
{
    s_audioRandomState.store(seed, std::memory_order_relaxed);
}
