#pragma once
// Stateless maths for transient detection, random layer and step choices and
// the older product's level conversion. The window, product and sums do not
// allocate or lock; GetRandomNumber draws on the process's rand(), which
// takes a lock, so the audio thread draws from GetAudioThreadRandomNumber.

#include <cstdint>

class TorvaMathTools
{
public:
    // The Hann window 0.5 - 0.5 cos(2 pi i / (n - 1)) in single precision;
    // n = 1 gives [1], n = 0 writes nothing. Any thread.
    static void GetFFTWindow(float* window, unsigned n) noexcept;
    // data[i] *= window[i]. Any thread.
    static void WindowArray(float* data, const float* window, unsigned n) noexcept;
    // The mean of n values; 0 when n < 1. Any thread.
    static float ArrayMean(const float* values, int n) noexcept;
    // Any thread.
    static float SumFrame(const float* values, unsigned n) noexcept;
    // powf(x, 0.33333334); not for negative x. Any thread.
    static float CubeRoot(float x) noexcept;
    // Uniform in 0 .. 1 from two calls of rand(): the first call's lowest bit
    // is bit 31, the second call's value is added below it. Editor and job
    // threads (rand() is the process's one sequence).
    static float GetRandomNumber();
    // Uniform in 0 .. 1 (24 bits) from one process-wide generator advanced
    // atomically: concurrent callers never lock. Audio thread.
    static float GetAudioThreadRandomNumber() noexcept;
    // Restarts that generator; a fixed base seed makes its draws repeatable.
    // Start-up and tests.
    static void SeedAudioThreadRandomNumbers(std::uint32_t seed) noexcept;
};
