#pragma once
// Vector operations of the DSP code: the modulated-parameter sum (a base value
// plus one depth per modulation source, clamped to 0..1), its precomputed
// factors, and the ramp generator. The AVX or SSE path is chosen once.

#include <cstdint>

namespace VDSP {

class VectorOp
{
public:
    // Copies the foundation's vector-math choice; run after VAccelerate::Initialize.
    static void Initialize();

    // base + sum over i >= 1 of row[i] * (b[i] * c[i] - d[i]), clamped to 0..1.
    static void VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                   const float* d, int n);
    static float VectorParameterSum(const float* row, const float* b, const float* c, const float* d, int n);
    // out[i] = b[i] * c[i] - d[i], then out[0] = 1.
    static void PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c,
                                                          const float* d, int n);
    // Dot product of row and precomputed factors, clamped to 0..1.
    static float VectorParameterSum(const float* row, const float* factors, int n);
    // out[i] = start + (i + 1) * step, accumulated in groups of eight; value
    // becomes the last one.
    static void VectorIncrement(float* out, float& value, float start, float step, int n);

    static bool IsInitialized() { return ms_bInitialized; }
    static int GetInstructionSet() { return ms_instructionSet; }
    static std::uint8_t GetAlignment() { return ms_alignment; }

    // Test hook: forces a path (0 SSE, 1 AVX) when the processor has it.
    static void SetInstructionSetForTesting(int instructionSet);

private:
    static bool ms_bInitialized;
    static int ms_instructionSet;
    static std::uint8_t ms_alignment;
};

class VectorOpAVX
{
public:
    static void VectorParameterSum(float& result, float base, const float* row, const float* b, const float* c,
                                   const float* d, int n);
    static void PrecomputeModulationValuesForParameterSum(float* out, const float* b, const float* c,
                                                          const float* d, int n);
};

} // namespace VDSP
