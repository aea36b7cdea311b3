#pragma once

#include <cstdint>

namespace VFoundation {

// Float-array kernels. One kernel set is chosen at start-up from the host
// facts (4-float SSE or 8-float AVX); every call then takes that set's aligned
// or unaligned kernel by the addresses it is given.
class VAccelerate
{
public:
    struct InstructionSetInfo
    {
        std::uint32_t instructionSet; // 0 SSE, 1 AVX
        std::uint8_t alignment;       // bytes the aligned kernels need
    };

    // Runs during start-up, before other threads use the kernels.
    static void Initialize();
    static InstructionSetInfo GetSupportedInstructionSet()
    {
        return InstructionSetInfo{ms_instructionSet, ms_alignment};
    }

    // The one switch for tests and benchmarks that compare the kernel sets:
    // from now on every operation (and everything built on them) runs the set
    // with this code (0 SSE, 1 AVX) and its alignment, until the next call or
    // Initialize. AVX is refused (false, nothing changed) when the processor
    // itself lacks it, whatever host facts a test has put in place. Like
    // Initialize, call it while no other thread uses the kernels.
    static bool SelectInstructionSetForTesting(std::uint32_t instructionSet);

    // The operations, Add to SetZero: audio thread and any other; they never
    // allocate, lock or throw.
    static void Add(float* dst, const float* src, std::uint64_t n) noexcept;
    static void Multiply(float* dst, const float* a, const float* b, std::uint64_t n) noexcept;
    static void Multiply(float* dst, const float* src, float k, std::uint64_t n) noexcept;
    static void Multiply(float* dst, float k, std::uint64_t n) noexcept;
    static float MultiplySum(const float* a, const float* b, std::uint64_t n) noexcept;
    // n = 0: FLT_MIN (and FLT_MAX as the minimum of MinMax).
    static float Max(const float* x, std::uint64_t n) noexcept;
    static void MinMax(const float* x, float& min, float& max, std::uint64_t n) noexcept;
    static float Sum(const float* x, std::uint64_t n) noexcept;
    // dst = a * t + b * (1 - t)
    static void Crossfade(float* dst, const float* a, const float* b, float t, std::uint64_t n) noexcept;
    static void Crossfade(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                          const float* bR, float t, std::uint64_t n) noexcept;
    static void Set(float* dst, float v, std::uint64_t n) noexcept;
    static void SetZero(float* dst, std::uint64_t n) noexcept;
    static void SetZero(float* dst1, float* dst2, std::uint64_t n) noexcept;

    // A zeroed buffer aligned for the chosen set, or null. Give it back with
    // DeallocateAlignedMemory only.
    static float* AllocateAlignedMemory(std::uint64_t n);
    static void DeallocateAlignedMemory(float* p);

private:
    static void Choose(bool avx);

    // SSE and 16 until Initialize runs.
    static std::uint32_t ms_instructionSet;
    static std::uint8_t ms_alignment;
};

} // namespace VFoundation
