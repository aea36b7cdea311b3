/*
 * Forwards each float-array operation to one of four kernel functions, chosen afresh on every call
 * from two static values and the addresses passed in. Choose is the one function that changes
 * those values; Initialize reaches it with the host facts and the test switch with a checked
 * request, so set and alignment stay in step. The values are plain variables, without locks or
 * atomics, which is why a change must not overlap calls on other threads. Allocation and release
 * go through the same choice of set.
 */
#include "VAccelerate.h"

#include "VAccelerateAVX.h"
#include "VAccelerateSSE.h"
#include "PlatformHostFacts.h"
#include "SIMDLanes.h"
#include "VHostArchitecture.h"
#include "VObject.h"

#include <cstdint>

namespace VFoundation {

// Constant initialisers: both hold usable values before the constructors of static objects run, so
// a kernel call made that early still works.
std::uint32_t VAccelerate::ms_instructionSet = 0;
std::uint8_t VAccelerate::ms_alignment = 16;

namespace {

using u64 = std::uint64_t;

// True only when all the pointers meet the current set's alignment, so one stray array sends the
// whole call to the unaligned kernel. Address 48 passes for SSE (3 * 16) but not for AVX (48 % 32
// = 16).
template <class... P>
inline bool Aligned(const P*... p)
{
    return SIMD::AllAligned(VAccelerate::GetSupportedInstructionSet().alignment, p...);
}

} // namespace

// Each operation picks one of four kernels: set by ms_instructionSet, variant
// by the alignment of the arrays.
#define V_DISPATCH(ALIGNED, CALL_A, CALL_U)                                                         \
    do                                                                                              \
    {                                                                                               \
        if (ms_instructionSet == 1)                                                                 \
        {                                                                                           \
            if (ALIGNED)                                                                            \
                return VAccelerateAVX::CALL_A;                                                      \
            return VAccelerateAVX::CALL_U;                                                          \
        }                                                                                           \
        if (ALIGNED)                                                                                \
            return VAccelerateSSE::CALL_A;                                                          \
        return VAccelerateSSE::CALL_U;                                                              \
    } while (false)

void VAccelerate::Choose(bool avx)
{
    // Changed together because Aligned tests addresses against the second to pick a kernel from
    // the first.
    ms_instructionSet = avx ? 1 : 0;
    ms_alignment = avx ? 32 : 16;
}

void VAccelerate::Initialize()
{
    Choose(VHostArchitecture::VCPUInfo::HasAVX());
}

bool VAccelerate::SelectInstructionSetForTesting(std::uint32_t instructionSet)
{
    // Codes above 1 fail first and 0 needs no query, so the processor is read only for a request
    // of 1. Refusing before Choose leaves the current pair as it was.
    if (instructionSet > 1 || (instructionSet == 1 && !VHostFactsReader::Linux().ReadCPU().avx))
        return false;
    Choose(instructionSet == 1);
    return true;
}

void VAccelerate::Add(float* dst, const float* src, u64 n) noexcept
{
    // The macro holds the return statements, so no statement placed after it in these functions
    // would run.
    V_DISPATCH(Aligned(dst, src), AddA(dst, src, n), AddU(dst, src, n));
}

void VAccelerate::Multiply(float* dst, const float* a, const float* b, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst, a, b), MultiplyA(dst, a, b, n), MultiplyU(dst, a, b, n));
}

void VAccelerate::Multiply(float* dst, const float* src, float k, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst, src), MultiplyA(dst, src, k, n), MultiplyU(dst, src, k, n));
}

// Scales in place: the set's member hands dst to the kernel as both source and destination.
void VAccelerate::Multiply(float* dst, float k, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst), MultiplyA(dst, k, n), MultiplyU(dst, k, n));
}

float VAccelerate::MultiplySum(const float* a, const float* b, u64 n) noexcept
{
    V_DISPATCH(Aligned(a, b), MultiplySumA(a, b, n), MultiplySumU(a, b, n));
}

float VAccelerate::Max(const float* x, u64 n) noexcept
{
    V_DISPATCH(Aligned(x), MaxA(x, n), MaxU(x, n));
}

void VAccelerate::MinMax(const float* x, float& min, float& max, u64 n) noexcept
{
    V_DISPATCH(Aligned(x), MinMaxA(x, min, max, n), MinMaxU(x, min, max, n));
}

float VAccelerate::Sum(const float* x, u64 n) noexcept
{
    V_DISPATCH(Aligned(x), SumA(x, n), SumU(x, n));
}

void VAccelerate::Crossfade(float* dst, const float* a, const float* b, float t, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst, a, b), CrossfadeA(dst, a, b, t, n), CrossfadeU(dst, a, b, t, n));
}

void VAccelerate::Crossfade(float* dstL, float* dstR, const float* aL, const float* aR, const float* bL,
                            const float* bR, float t, u64 n) noexcept
{
    // All six arrays have to be aligned for the aligned kernel. They are tested in two groups of
    // three, the second skipped once the first fails.
    V_DISPATCH(Aligned(dstL, dstR, aL) && Aligned(aR, bL, bR),
               CrossfadeA(dstL, dstR, aL, aR, bL, bR, t, n),
               CrossfadeU(dstL, dstR, aL, aR, bL, bR, t, n));
}

void VAccelerate::Set(float* dst, float v, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst), SetA(dst, v, n), SetU(dst, v, n));
}

void VAccelerate::SetZero(float* dst, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst), SetZeroA(dst, n), SetZeroU(dst, n));
}

void VAccelerate::SetZero(float* dst1, float* dst2, u64 n) noexcept
{
    V_DISPATCH(Aligned(dst1, dst2), SetZeroA(dst1, dst2, n), SetZeroU(dst1, dst2, n));
}

float* VAccelerate::AllocateAlignedMemory(u64 n)
{
    // Comes before the allocation, so the check is made even when the result is then null.
    VObject__CheckIsNotForbiddenThreadID_Release();
    float* p = ms_instructionSet == 1 ? VAccelerateAVX::AllocateAlignedMemory(n)
                                      : VAccelerateSSE::AllocateAlignedMemory(n);
    // Clears all n floats through the dispatched SetZero; a null result skips this and goes back
    // to the caller as it is.
    if (p)
        SetZero(p, n);
    return p;
}

void VAccelerate::DeallocateAlignedMemory(float* p)
{
    // Goes by the set in force now, not the one that allocated p. The members made by
    // V_ACCELERATE_SET_MEMBERS release with std::free, which takes null and does not depend on the
    // set, so a buffer may outlive a switch of sets.
    if (ms_instructionSet == 1)
        VAccelerateAVX::DeallocateAlignedMemory(p);
    else
        VAccelerateSSE::DeallocateAlignedMemory(p);
}

#undef V_DISPATCH

} // namespace VFoundation
