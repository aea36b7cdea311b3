// The descriptor FFT against a direct transform, and the set-ups it refuses.

#include "PlatformFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace PlatformFFT;

namespace {

// Checks the real-input forward transform against a sum worked out from the definition, then the
// calls it must refuse, then four threads with descriptors of their own. Committed serves the
// tests that compute: it creates a handle, sets placement and storage, and commits, in that order,
// since a commit without the two settings is refused. The caller frees the handle. Its checks do
// not stop the test, so a failed step is recorded and the handle returned all the same.
DftiDescriptorHandle Committed(long n)
{
    DftiDescriptorHandle handle = nullptr;
    EXPECT_EQ(DftiCreateDescriptor_s_1d(&handle, DFTI_REAL, n), DFTI_NO_ERROR);
    EXPECT_EQ(DftiSetValue(handle, DFTI_PLACEMENT, DFTI_NOT_INPLACE), DFTI_NO_ERROR);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CONJUGATE_EVEN_STORAGE, DFTI_COMPLEX_COMPLEX), DFTI_NO_ERROR);
    EXPECT_EQ(DftiCommitDescriptor(handle), DFTI_NO_ERROR);
    return handle;
}

} // namespace

TEST(PlatformFFT, MatchesADirectTransformBinForBinUnscaled)
{
    for (long n : {16L, 1024L, 4096L})
    {
        SCOPED_TRACE(n);
        // The fixed seed repeats the same frame on each run, so a failing bin can be looked at
        // again.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::vector<float> input(static_cast<size_t>(n));
        for (float& x : input) x = sample(random);
        const std::vector<float> kept = input;
        // Deliberately offset by one float: no alignment is needed.
        std::vector<float> storage(static_cast<size_t>(n + 3) + 1);
        // A real frame of n samples gives n / 2 + 1 complex bins, or n + 2 floats. For n = 16 that
        // is 18, and the storage of 20 leaves 19 after the offset.
        float* output = storage.data() + 1;
        DftiDescriptorHandle handle = Committed(n);
        ASSERT_EQ(DftiComputeForward(handle, input.data(), output), DFTI_NO_ERROR);
        EXPECT_EQ(input, kept) << "out of place: the frame stays";
        double power = 0.0;
        for (float x : input) power += static_cast<double>(x) * x;
        // Bins grow with the square root of the length: the tolerance is the frame's RMS scale.
        const double tolerance = 1e-4 * std::sqrt(power);
        // Bins above n / 2 are not stored: for real input they are the conjugates of the ones
        // below.
        for (long b = 0; b <= n / 2; ++b)
        {
            double re = 0.0, im = 0.0;
            for (long k = 0; k < n; ++k)
            {
                // The minus sign makes this the forward direction, and no later step divides by n,
                // so a scaled output would fail.
                const double angle = -2.0 * M_PI * static_cast<double>(b * k) / static_cast<double>(n);
                re += input[static_cast<size_t>(k)] * std::cos(angle);
                im += input[static_cast<size_t>(k)] * std::sin(angle);
            }
            EXPECT_NEAR(output[2 * b], re, tolerance) << b;
            // Real and imaginary parts alternate: bin b has its real part at 2b and its imaginary
            // part at 2b + 1.
            EXPECT_NEAR(output[2 * b + 1], im, tolerance) << b;
        }
        EXPECT_EQ(DftiFreeDescriptor(&handle), DFTI_NO_ERROR);
        EXPECT_EQ(handle, nullptr);
    }
}

TEST(PlatformFFT, RefusesWhatItCannotServe)
{
    DftiDescriptorHandle handle = nullptr;
    EXPECT_EQ(DftiCreateDescriptor_s_1d(&handle, DFTI_COMPLEX_COMPLEX, 64), DFTI_ERROR);
    EXPECT_EQ(DftiCreateDescriptor_s_1d(&handle, DFTI_REAL, 1), DFTI_ERROR);
    ASSERT_EQ(DftiCreateDescriptor_s_1d(&handle, DFTI_REAL, 64), DFTI_NO_ERROR);
    EXPECT_EQ(DftiCommitDescriptor(handle), DFTI_ERROR) << "placement and storage not set";
    float frame[64] = {}, spectrum[66] = {};
    EXPECT_EQ(DftiComputeForward(handle, frame, spectrum), DFTI_ERROR) << "not committed";
    EXPECT_EQ(DftiSetValue(handle, DFTI_PLACEMENT, DFTI_REAL), DFTI_ERROR);
    // The first free also sets the handle to null, which is what the second one is then given.
    EXPECT_EQ(DftiFreeDescriptor(&handle), DFTI_NO_ERROR);
    EXPECT_EQ(DftiFreeDescriptor(&handle), DFTI_NO_ERROR) << "a null handle is fine";

    void* block = MKL_malloc(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    MKL_free(block);
    // An alignment must be a power of two; 3 is not, so the request yields null.
    EXPECT_EQ(MKL_malloc(100, 3), nullptr);
}

// Job threads slice files side by side: plans are made and freed on many at once.
TEST(PlatformFFT, DescriptorsOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<float> peaks(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &peaks] {
            for (int round = 0; round < 20; ++round)
            {
                DftiDescriptorHandle handle = Committed(256);
                std::vector<float> frame(256), spectrum(258);
                for (int k = 0; k < 256; ++k) frame[static_cast<size_t>(k)] = std::cos(2.0f * float(M_PI) * 8.0f * k / 256.0f);
                DftiComputeForward(handle, frame.data(), spectrum.data());
                // Index 16 is 2 * 8, the real part of bin 8. Each thread writes its own element of
                // peaks, so no lock is needed, and the joins come before the values are read.
                peaks[static_cast<size_t>(t)] = spectrum[16];
                DftiFreeDescriptor(&handle);
            }
        });
    for (auto& thread : threads) thread.join();
    for (float peak : peaks) EXPECT_NEAR(peak, 128.0f, 1e-2f) << "a cosine on bin 8 has N / 2 there";
}
