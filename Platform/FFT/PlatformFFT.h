#pragma once
// The real-input forward FFT that transient detection asks of the platform's
// maths kit, in the kit's descriptor form: create a descriptor for a length,
// set out-of-place placement and complex storage of the conjugate-even half,
// commit, compute per frame, free. Behind it, FFTW in single precision.
// A committed descriptor computes on one thread at a time; different
// descriptors may be used on different threads at once.

#include <cstddef>

namespace PlatformFFT {

struct DftiDescriptor;
using DftiDescriptorHandle = DftiDescriptor*;

enum DftiStatus : long
{
    DFTI_NO_ERROR = 0,
    DFTI_ERROR = 1,
};

enum DftiConfigParam : int
{
    DFTI_PLACEMENT = 11,
    DFTI_CONJUGATE_EVEN_STORAGE = 12,
};

enum DftiConfigValue : int
{
    DFTI_NOT_INPLACE = 44,
    DFTI_COMPLEX_COMPLEX = 39,
    DFTI_REAL = 33,
};

// A single-precision descriptor of one dimension; only the real domain is
// served. Length at least 2.
DftiStatus DftiCreateDescriptor_s_1d(DftiDescriptorHandle* handle, DftiConfigValue domain, long length);
// Only out-of-place placement and complex-complex storage are accepted.
DftiStatus DftiSetValue(DftiDescriptorHandle handle, DftiConfigParam parameter, DftiConfigValue value);
DftiStatus DftiCommitDescriptor(DftiDescriptorHandle handle);
// input: length floats; output: length / 2 + 1 interleaved (real, imaginary)
// pairs, bins 0 .. length / 2, unscaled. Neither needs any alignment.
DftiStatus DftiComputeForward(DftiDescriptorHandle handle, const float* input, float* output);
// Frees and nulls the handle; a null handle is fine.
DftiStatus DftiFreeDescriptor(DftiDescriptorHandle* handle);

// Aligned blocks for spectra; null when the block cannot be had.
void* MKL_malloc(std::size_t bytes, int alignment);
void MKL_free(void* block);

} // namespace PlatformFFT
