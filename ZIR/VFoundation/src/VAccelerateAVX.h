#pragma once

#include <cstdint>

namespace VFoundation {

// Built for AVX without a global compiler switch: call it only where the
// host facts report AVX.

// Float kernels on 8-float vectors. The A members need every array aligned
// to 32 bytes; the U members take any address. Both give the same results.
class VAccelerateAVX
{
public:
    static constexpr unsigned kAlignment = 32;

    static void AddA(float* dst, const float* src, std::uint64_t n);
    static void MultiplyA(float* dst, const float* a, const float* b, std::uint64_t n);
    static void MultiplyA(float* dst, const float* src, float k, std::uint64_t n);
    static void MultiplyA(float* dst, float k, std::uint64_t n);
    static float MultiplySumA(const float* a, const float* b, std::uint64_t n);
    static float MaxA(const float* x, std::uint64_t n);
    static void MinMaxA(const float* x, float& min, float& max, std::uint64_t n);
    static float SumA(const float* x, std::uint64_t n);
    static void CrossfadeA(float* dst, const float* a, const float* b, float t, std::uint64_t n);
    static void CrossfadeA(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                           const float* bR, float t, std::uint64_t n);
    static void SetA(float* dst, float v, std::uint64_t n);
    static void SetZeroA(float* dst, std::uint64_t n);
    static void SetZeroA(float* dst1, float* dst2, std::uint64_t n);
    static void AddU(float* dst, const float* src, std::uint64_t n);
    static void MultiplyU(float* dst, const float* a, const float* b, std::uint64_t n);
    static void MultiplyU(float* dst, const float* src, float k, std::uint64_t n);
    static void MultiplyU(float* dst, float k, std::uint64_t n);
    static float MultiplySumU(const float* a, const float* b, std::uint64_t n);
    static float MaxU(const float* x, std::uint64_t n);
    static void MinMaxU(const float* x, float& min, float& max, std::uint64_t n);
    static float SumU(const float* x, std::uint64_t n);
    static void CrossfadeU(float* dst, const float* a, const float* b, float t, std::uint64_t n);
    static void CrossfadeU(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                           const float* bR, float t, std::uint64_t n);
    static void SetU(float* dst, float v, std::uint64_t n);
    static void SetZeroU(float* dst, std::uint64_t n);
    static void SetZeroU(float* dst1, float* dst2, std::uint64_t n);

    // 16 bytes per requested float, aligned to 32 bytes; null on failure.
    static float* AllocateAlignedMemory(std::uint64_t n);
    static void DeallocateAlignedMemory(float* p);
};

} // namespace VFoundation
