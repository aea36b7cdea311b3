#pragma once
// Vector operations of the DSP code: the modulated-parameter sum (a base value
// plus one depth per modulation source, clamped to 0..1), its precomputed
// factors, and the ramp generator. The AVX or SSE path follows the
// foundation's kernel set (VAccelerate), chosen once at start-up.

#include <cstdint>

namespace VDSP {

class VectorOp
{
public:
    // Run after VAccelerate::Initialize, whose choice of set and alignment the
    // operations follow (tests switch it with its one test switch).
    static void Initialize();

    // The sums, factors and ramps: audio thread and any other; they never
    // allocate, lock or throw.

    // base + sum over i >= 1 of row[i] * (b[i] * c[i] - d[i]), clamped to 0..1.
    static void VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                   const float* d, int n) noexcept;
    static float VectorParameterSum(const float* row, const float* b, const float* c, const float* d, int n) noexcept;
    // out[i] = b[i] * c[i] - d[i], then out[0] = 1.
    static void PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c,
                                                          const float* d, int n) noexcept;
    // Dot product of row and precomputed factors, clamped to 0..1.
    static float VectorParameterSum(const float* row, const float* factors, int n) noexcept;
    // out[i] = start + (i + 1) * step, accumulated in groups of eight; value
    // becomes the last one.
    static void VectorIncrement(float* out, float& value, float start, float step, int n) noexcept;

    static bool IsInitialized() { return ms_bInitialized; }
    // The foundation's current choice: 1 AVX, 0 SSE; 32 or 16 bytes.
    static int GetInstructionSet();
    static std::uint8_t GetAlignment();

private:
    static bool ms_bInitialized;
};

// Built for AVX without a global compiler switch: call it only where the
// foundation's kernels run the AVX set.
class VectorOpAVX
{
public:
    static void VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                   const float* d, int n) noexcept;
    static void PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c,
                                                          const float* d, int n) noexcept;
};

} // namespace VDSP
