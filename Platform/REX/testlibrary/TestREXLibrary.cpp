// A stand-in REX library for the tests: it answers the six calls over a small
// container of our own ("TREX", the nine information fields, then per slice
// its PPQ position, frame count and samples channel by channel) and exports
// controls the tests bind themselves: fail a call, count creates and deletes,
// report the rate it was given.

#include "PlatformREX.h"

#include <atomic>
#include <cstring>
#include <vector>

// Unmangled names and default visibility let a lookup by name find the calls even in a build that
// hides symbols.
#define TEST_REX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The values index g_counts and are the numbers the controls take. 0 stays free to mean no call,
// and kCalls is the array size.
enum Call : int
{
    kCreate = 1,
    kSetRate,
    kGetInfo,
    kGetSliceInfo,
    kRenderSlice,
    kDelete,
    kCalls,
};

struct Slice
{
    REX::REXSliceInfo info;
    std::vector<float> samples; // channel by channel
};

struct Loop
{
    REX::REXInfo info;
    std::vector<Slice> slices;
};

std::atomic<int> g_counts[kCalls];
std::atomic<int> g_failCall{0}, g_failSlice{-1}, g_failCode{0}, g_rate{0};

// With g_failSlice below 0 every use of the chosen call fails. With call 5 and slice 2, rendering
// slice 2 fails and slice 3 works; calls that pass no slice do not fail while one is set.
bool Fails(Call call, int slice = -1)
{
    return g_failCall.load() == call && (g_failSlice.load() < 0 || g_failSlice.load() == slice);
}

// A configured code of 1 would read as success, so 0 is returned in its place.
REX::REXError Failure() { return g_failCode.load() != REX::kREXOK ? g_failCode.load() : 0; }

// Copies by memcpy because the record may sit at any byte offset. When too few bytes remain,
// neither `at` nor `value` changes.
template <class T>
bool Read(const char*& at, const char* end, T& value)
{
    if (end - at < static_cast<long>(sizeof(T))) return false;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return true;
}

} // namespace

TEST_REX_EXPORT REX::REXError REXCreate(REX::REXHandle* handle, const char* bytes, int32_t size, void*, void*)
{
    ++g_counts[kCreate];
    if (!handle || !bytes || size < 4 || std::memcmp(bytes, "TREX", 4) != 0 || Fails(kCreate)) return Failure();
    const char* at = bytes + 4;
    const char* end = bytes + size;
    auto loop = new Loop;
    if (!Read(at, end, loop->info))
    {
        delete loop;
        return Failure();
    }
    // Any count other than 2 is taken as mono, here and in REXRenderSlice, so both compute the
    // same sample layout.
    const int channels = loop->info.channels == 2 ? 2 : 1;
    // A slice that is cut short ends the list, yet the create succeeds with the slices read so
    // far. The slice calls check their index against that list, not against the count in the
    // information fields.
    for (int s = 0; s < loop->info.slices && s < 4096; ++s)
    {
        Slice slice;
        if (!Read(at, end, slice.info) || slice.info.sampleLength < 0 ||
            end - at < static_cast<long>(sizeof(float)) * slice.info.sampleLength * channels)
            break;
        slice.samples.resize(static_cast<size_t>(slice.info.sampleLength) * channels);
        // An empty slice has no buffer: memcpy takes no null pointer, even for nothing.
        if (!slice.samples.empty()) std::memcpy(slice.samples.data(), at, slice.samples.size() * sizeof(float));
        at += slice.samples.size() * sizeof(float);
        loop->slices.push_back(std::move(slice));
    }
    *handle = loop;
    return REX::kREXOK;
}

TEST_REX_EXPORT void REXDelete(REX::REXHandle* handle)
{
    // Counted before the null check, so a delete of nothing counts too.
    ++g_counts[kDelete];
    if (!handle || !*handle) return;
    delete static_cast<Loop*>(*handle);
    *handle = nullptr;
}

TEST_REX_EXPORT REX::REXError REXSetOutputSampleRate(REX::REXHandle handle, int32_t rate)
{
    ++g_counts[kSetRate];
    g_rate = rate;
    return handle && !Fails(kSetRate) ? REX::kREXOK : Failure();
}

TEST_REX_EXPORT REX::REXError REXGetInfo(REX::REXHandle handle, int32_t size, REX::REXInfo* info)
{
    ++g_counts[kGetInfo];
    if (!handle || !info || size != sizeof(REX::REXInfo) || Fails(kGetInfo)) return Failure();
    *info = static_cast<Loop*>(handle)->info;
    return REX::kREXOK;
}

TEST_REX_EXPORT REX::REXError REXGetSliceInfo(REX::REXHandle handle, int32_t slice, int32_t size,
                                              REX::REXSliceInfo* info)
{
    ++g_counts[kGetSliceInfo];
    const Loop* loop = static_cast<Loop*>(handle);
    if (!loop || !info || size != sizeof(REX::REXSliceInfo) || slice < 0 ||
        slice >= static_cast<int32_t>(loop->slices.size()) || Fails(kGetSliceInfo, slice))
        return Failure();
    *info = loop->slices[static_cast<size_t>(slice)].info;
    return REX::kREXOK;
}

TEST_REX_EXPORT REX::REXError REXRenderSlice(REX::REXHandle handle, int32_t slice, int32_t frames, float* outputs[2])
{
    ++g_counts[kRenderSlice];
    const Loop* loop = static_cast<Loop*>(handle);
    if (!loop || !outputs || slice < 0 || slice >= static_cast<int32_t>(loop->slices.size()) ||
        Fails(kRenderSlice, slice))
        return Failure();
    const Slice& s = loop->slices[static_cast<size_t>(slice)];
    const int channels = loop->info.channels == 2 ? 2 : 1;
    // The copy stops at the slice's end; output frames beyond it keep what they held.
    const int32_t n = frames < s.info.sampleLength ? frames : s.info.sampleLength;
    // Channel c starts at c * sampleLength: in a stereo slice of 100 frames the right channel
    // begins at sample 100. A null output skips its channel.
    for (int c = 0; c < channels; ++c)
        if (outputs[c] && n > 0)
            std::memcpy(outputs[c], s.samples.data() + static_cast<size_t>(c) * s.info.sampleLength,
                        static_cast<size_t>(n) * sizeof(float));
    return REX::kREXOK;
}

// --- controls

// Call 1 .. 6 fails with `code` (at `slice` only when it is 0 or more); call 0 fails nothing.
TEST_REX_EXPORT void TestREX_FailCall(int call, int slice, int code)
{
    g_failCall = call;
    g_failSlice = slice;
    g_failCode = code;
}

// Numbers outside 1 to 6 give 0 instead of reading past the array.
TEST_REX_EXPORT int TestREX_Count(int call) { return call > 0 && call < kCalls ? g_counts[call].load() : 0; }

TEST_REX_EXPORT int TestREX_LastRate() { return g_rate.load(); }

TEST_REX_EXPORT void TestREX_Reset()
{
    for (auto& count : g_counts) count = 0;
    TestREX_FailCall(0, -1, 0);
    g_rate = 0;
}
