#pragma once

// Small float-array routines on 4-float vectors. Arrays may start anywhere:
// each routine takes aligned loads and stores when all its arrays are 16-byte
// aligned and unaligned ones otherwise, with identical results. An output may
// be the very array of an input. Audio thread and any other: none allocates,
// locks or throws.

namespace VFoundation {

void zirSIMD_VectorAdd(float* dst, const float* src, unsigned int n) noexcept;
void zirSIMD_VectorMul(float* dst, const float* src, unsigned int n) noexcept;
// dst += a * b * g
void zirSIMD_VectorMAdd(float* dst, const float* a, const float* b, float g, unsigned int n) noexcept;
// dst += src * g
void zirSIMD_VectorMAdd(float* dst, const float* src, float g, unsigned int n) noexcept;
void zirSIMD_VectorMax(float* out, const float* src, unsigned int n) noexcept;
void zirSIMD_VectorMinMax(float& min, float& max, const float* src, unsigned int n) noexcept;
// out = in * g, and the extremes of those products.
void zirSIMD_VectorMulAndMinMax_io(float* out, const float* in, float g, float& min, float& max, unsigned int n) noexcept;

// Full scale +-32767; with swapBytes the samples are stored big-endian.
int zirSIMD_ConvertFloat32ToInt16(const float* src, short* dst, unsigned int n, bool swapBytes) noexcept;
void zirSIMD_VectorConvertInt32ToFloat(float* dst, const int* src, unsigned int n, float scale) noexcept;
// Clamped to [-1, 1] and scaled by 2^31; +1.0 gives 2147483647.
void zirSIMD_VectorConvertFloatToInt32Clip(int* dst, const float* src, unsigned int n) noexcept;

// A wet/dry mix ramped from mixStart to mixEnd across the n samples; g3 does
// not change the result.
void zirSIMD_VectorWetDryMixS_io(float* outL, float* outR, const float* wetL, const float* wetR, const float* dryL,
                                 const float* dryR, float mixStart, float mixEnd, float g3, unsigned int n) noexcept;
void zirSIMD_VectorWetDryMix_io(float* out, const float* wet, const float* dry, float mixStart, float mixEnd,
                                float g3, unsigned int n) noexcept;

void zirSIMD_ZeroBuffer(float* buf, unsigned int n) noexcept;

} // namespace VFoundation
