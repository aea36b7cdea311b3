#pragma once
// How the band-limited correction tables are computed. The build runs it
// once (tools/WriteBLStepTables.cpp) and the library starts with the tables
// as data: a hundred thousand sines and cosines are no longer every
// process's start-up. The tests run it again and compare bit for bit.
#include "VBLStep.h"

#include <cmath>

namespace VDSP::BLStepFill {

constexpr double kPi = 3.14159265358979323846;

// The pass band ends at 0.34 of the rate: an eight-sample kernel falls too
// slowly for a cut at the half rate, whose neighbours would fold back.
constexpr double kCutoff = 0.34;

// A Blackman-windowed sinc centred at 4 samples, spanning `start`..8 - start.
inline double Kernel(double t, double start)
{
    const double width = 8.0 - 2.0 * start;
    const double u = (t - start) / width;
    if (u <= 0.0 || u >= 1.0) return 0.0;
    const double window = 0.42 - 0.5 * std::cos(2.0 * kPi * u) + 0.08 * std::cos(4.0 * kPi * u);
    const double x = t - 4.0;
    const double sinc = std::fabs(x) < 1e-12 ? 2.0 * kCutoff : std::sin(2.0 * kPi * kCutoff * x) / (kPi * x);
    return sinc * window;
}

// The running integral of the kernel at every table position, scaled to end
// at exactly 1, and the kernel itself scaled to the same area.
inline void FillStep(float* step, float* impulse, double start)
{
    constexpr int kSub = 256;
    constexpr double dt = 1.0 / (16.0 * kSub);
    double integral[VBLStep::kTableSize] = {};
    double at[VBLStep::kTableSize] = {};
    double sum = 0.0;
    // Every point is a multiple of dt below 9, so t0 + dt is exactly the next
    // t0: each trapezium reuses its left neighbour's right end, and every
    // kernel value is taken once.
    double left = Kernel(0.0, start);
    at[0] = left;
    for (int j = 1; j < VBLStep::kTableSize; ++j)
    {
        for (int s = 0; s < kSub; ++s)
        {
            const double t0 = (j - 1) / 16.0 + s * dt;
            const double right = Kernel(t0 + dt, start);
            sum += 0.5 * (left + right) * dt; // trapezium
            left = right;
        }
        integral[j] = sum;
        at[j] = left;
    }
    const double area = sum;
    for (int j = 0; j < VBLStep::kTableSize; ++j)
    {
        // The kernel is symmetric about 4, so one half is exact at entry 64.
        step[j] = j == 64 ? 0.5f : static_cast<float>(integral[j] / area);
        if (impulse) impulse[j] = static_cast<float>(at[j] / area);
    }
}

// The ramp's kernel spans seven samples (1/16 .. 111/16 around 4): done by
// the last entry read.
constexpr double kRampStart = 1.0 / 16.0 * 17.0;

} // namespace VDSP::BLStepFill
