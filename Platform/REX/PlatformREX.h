#pragma once
// The REX loop library as the sample loader calls it: six calls, 1 meaning
// success, and the two records they fill. The library is not part of this
// system; it is loaded at run time from one absolute path, and without it
// REX loops cannot be read.

#include <cstdint>
#include <string>

namespace REX {

using REXHandle = void*;
using REXError = int32_t;
constexpr REXError kREXOK = 1;

// 36 bytes, as the library fills it: nine 32-bit fields.
struct REXInfo
{
    int32_t channels;      // 0: 1 or 2
    int32_t reserved1;     // 1
    int32_t slices;        // 2
    int32_t reserved3;     // 3
    int32_t tempo;         // 4: thousandths of a BPM
    int32_t ppqLength;     // 5: ticks of 15360 per quarter note
    int32_t numerator;     // 6
    int32_t denominator;   // 7
    int32_t reserved8;     // 8
};
static_assert(sizeof(REXInfo) == 36);

// 8 bytes: where a slice sits and how long it is.
struct REXSliceInfo
{
    int32_t ppqPosition;
    int32_t sampleLength;
};
static_assert(sizeof(REXSliceInfo) == 8);

constexpr int32_t kPPQPerQuarterNote = 15360;

using REXCreateFunction = REXError (*)(REXHandle* handle, const char* bytes, int32_t size, void* callback,
                                       void* userData);
using REXDeleteFunction = void (*)(REXHandle* handle);
using REXSetOutputSampleRateFunction = REXError (*)(REXHandle handle, int32_t rate);
using REXGetInfoFunction = REXError (*)(REXHandle handle, int32_t size, REXInfo* info);
using REXGetSliceInfoFunction = REXError (*)(REXHandle handle, int32_t slice, int32_t size, REXSliceInfo* info);
using REXRenderSliceFunction = REXError (*)(REXHandle handle, int32_t slice, int32_t frames, float* outputs[2]);

// The six calls, bound all or nothing.
struct Calls
{
    REXCreateFunction REXCreate = nullptr;
    REXDeleteFunction REXDelete = nullptr;
    REXSetOutputSampleRateFunction REXSetOutputSampleRate = nullptr;
    REXGetInfoFunction REXGetInfo = nullptr;
    REXGetSliceInfoFunction REXGetSliceInfo = nullptr;
    REXRenderSliceFunction REXRenderSlice = nullptr;
};

// Loads the library at `path` the first time it is asked and keeps the
// answer for the process: later calls return what the first found, whatever
// path they name. A relative path, a missing file, a file or folder others
// may write, or a library without all six names loads nothing; `error` then
// says why. Any thread.
const Calls* LoadLibrary(const std::string& path, std::string* error = nullptr);
// The calls when a load succeeded, else null. Any thread.
const Calls* GetCalls();

} // namespace REX
