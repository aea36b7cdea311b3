/*
 * Keeps an FFTW plan in a heap descriptor whose plan pointer doubles as its state: null while
 * settings may change, set once computing is allowed. One mutex guards making and destroying plans
 * for all descriptors, while computing takes no lock. The aligned allocation pair at the end
 * touches no descriptor.
 */
#include "PlatformFFT.h"

#include <fftw3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace PlatformFFT {

struct DftiDescriptor
{
    long length = 0;
    bool outOfPlace = false;
    bool complexStorage = false;
    fftwf_plan plan = nullptr;
};

namespace {

// FFTW's planner is not thread safe; computing on a plan is.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

DftiStatus DftiCreateDescriptor_s_1d(DftiDescriptorHandle* handle, DftiConfigValue domain, long length)
{
    if (!handle) return DFTI_ERROR;
    *handle = nullptr;
    if (domain != DFTI_REAL || length < 2) return DFTI_ERROR;
    auto* descriptor = new (std::nothrow) DftiDescriptor;
    if (!descriptor) return DFTI_ERROR;
    descriptor->length = length;
    *handle = descriptor;
    return DFTI_NO_ERROR;
}

DftiStatus DftiSetValue(DftiDescriptorHandle handle, DftiConfigParam parameter, DftiConfigValue value)
{
    // A plan is fixed once made, so a committed descriptor takes no more settings.
    if (!handle || handle->plan) return DFTI_ERROR;
    if (parameter == DFTI_PLACEMENT && value == DFTI_NOT_INPLACE)
        handle->outOfPlace = true;
    else if (parameter == DFTI_CONJUGATE_EVEN_STORAGE && value == DFTI_COMPLEX_COMPLEX)
        handle->complexStorage = true;
    else
        return DFTI_ERROR;
    return DFTI_NO_ERROR;
}

DftiStatus DftiCommitDescriptor(DftiDescriptorHandle handle)
{
    // Both flags start false, so each setting must have been made explicitly.
    if (!handle || !handle->outOfPlace || !handle->complexStorage) return DFTI_ERROR;
    if (handle->plan) return DFTI_NO_ERROR;
    const int n = static_cast<int>(handle->length);
    // Scratch arrays for the planner only, freed below because computing passes its own. A length
    // of 8 needs 8 / 2 + 1 = 5 complex bins.
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    if (in && out)
    {
        std::lock_guard<std::mutex> guard(PlannerLock());
        // Unaligned: callers hand in any frame and spectrum they own.
        handle->plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT);
    }
    fftwf_free(in);
    fftwf_free(out);
    return handle->plan ? DFTI_NO_ERROR : DFTI_ERROR;
}

DftiStatus DftiComputeForward(DftiDescriptorHandle handle, const float* input, float* output)
{
    if (!handle || !handle->plan || !input || !output) return DFTI_ERROR;
    // Runs the plan on the caller's arrays. The input is not written despite the cast, since the
    // plan was made with FFTW_PRESERVE_INPUT.
    fftwf_execute_dft_r2c(handle->plan, const_cast<float*>(input), reinterpret_cast<fftwf_complex*>(output));
    return DFTI_NO_ERROR;
}

DftiStatus DftiFreeDescriptor(DftiDescriptorHandle* handle)
{
    if (!handle) return DFTI_ERROR;
    if (*handle)
    {
        if ((*handle)->plan)
        {
            std::lock_guard<std::mutex> guard(PlannerLock());
            fftwf_destroy_plan((*handle)->plan);
        }
        delete *handle;
        *handle = nullptr;
    }
    return DFTI_NO_ERROR;
}

void* MKL_malloc(std::size_t bytes, int alignment)
{
    // Accepts powers of two from pointer size up: 64 & 63 is 0, but 48 & 47 is 32 and gives null.
    if (alignment < static_cast<int>(sizeof(void*)) || (alignment & (alignment - 1)) != 0) return nullptr;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128. Zero
    // bytes still get one full unit.
    const std::size_t rounded = (bytes + a - 1) / a * a;
    return std::aligned_alloc(a, rounded == 0 ? a : rounded);
}

void MKL_free(void* block) { std::free(block); }

} // namespace PlatformFFT
