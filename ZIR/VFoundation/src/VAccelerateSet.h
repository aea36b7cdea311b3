#pragma once

#include <cstdint>

// The members of a kernel set, the same in both sets (VAccelerateSSE.h,
// VAccelerateAVX.h): each operation of VAccelerate as an A member, which needs
// every array aligned to the set's kAlignment, and as a U member for any
// address; both give the same results.
#define V_ACCELERATE_SET_VARIANT(V)                                                                             \
    static void Add##V(float* dst, const float* src, std::uint64_t n) noexcept;                                 \
    static void Multiply##V(float* dst, const float* a, const float* b, std::uint64_t n) noexcept;              \
    static void Multiply##V(float* dst, const float* src, float k, std::uint64_t n) noexcept;                   \
    static void Multiply##V(float* dst, float k, std::uint64_t n) noexcept;                                     \
    static float MultiplySum##V(const float* a, const float* b, std::uint64_t n) noexcept;                      \
    static float Max##V(const float* x, std::uint64_t n) noexcept;                                              \
    static void MinMax##V(const float* x, float& min, float& max, std::uint64_t n) noexcept;                    \
    static float Sum##V(const float* x, std::uint64_t n) noexcept;                                              \
    static void Crossfade##V(float* dst, const float* a, const float* b, float t, std::uint64_t n) noexcept;    \
    static void Crossfade##V(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,       \
                             const float* bR, float t, std::uint64_t n) noexcept;                               \
    static void Set##V(float* dst, float v, std::uint64_t n) noexcept;                                          \
    static void SetZero##V(float* dst, std::uint64_t n) noexcept;                                               \
    static void SetZero##V(float* dst1, float* dst2, std::uint64_t n) noexcept;

#define V_ACCELERATE_SET_DECLARATIONS                                                                           \
    V_ACCELERATE_SET_VARIANT(A)                                                                                 \
    V_ACCELERATE_SET_VARIANT(U)                                                                                 \
    /* 16 bytes per requested float, aligned to kAlignment; null on failure. */                                 \
    static float* AllocateAlignedMemory(std::uint64_t n);                                                       \
    static void DeallocateAlignedMemory(float* p);
