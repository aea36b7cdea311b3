// The one-pass test that several buffers hold only +0.0: every sample of every
// buffer counts, at any alignment and length, with every kernel, in either
// order, laid out apart, alike within their pages or end to end, and nothing
// past the length or behind a null pointer does.
#include "PositiveZero.h"
#include "ScopedRealtimeCheck.h"
#include "VAccelerate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using VFoundation::VAccelerate;

using Kernel = bool (*)(const float* const*, int, unsigned, bool) noexcept;

// The kernel set the process chose, back after a test that picked one.
class ChosenSet
{
public:
    ~ChosenSet() { VAccelerate::Initialize(); }
};

struct Kernels
{
    const char* name;
    Kernel kernel;
    // The accelerated kernels' set the entry is called under; -1 for a kernel
    // called directly.
    int set;
};

// The switch, told whether the buffers share cache sets: above 64 samples
// that picks the AVX-512 kernel where there is one, whatever their layout.
template <bool ShareCacheSets>
bool Switch(const float* const* buffers, int count, unsigned n, bool backward) noexcept
{
    return AllPositiveZero(buffers, count, n, backward, ShareCacheSets);
}

std::vector<Kernels> AvailableKernels()
{
    std::vector<Kernels> kernels = {{"SSE", AllPositiveZeroSSE, -1},
                                    {"the switch on SSE", Switch<false>, 0},
                                    {"the switch on SSE, sharing sets", Switch<true>, 0}};
    if (VAccelerate::SelectInstructionSetForTesting(1))
    {
        kernels.push_back({"AVX", AllPositiveZeroAVX, -1});
        kernels.push_back({"the switch on AVX", Switch<false>, 1});
        kernels.push_back({"the switch on AVX, sharing sets", Switch<true>, 1});
    }
    if (HasAllPositiveZeroAVX512()) kernels.push_back({"AVX-512", AllPositiveZeroAVX512, -1});
    return kernels;
}

TEST(AllPositiveZero, EverySampleOfEveryBufferCountsAndNothingElse)
{
    const ChosenSet restore;
    constexpr int kBuffers = 5;
    const float marks[] = {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::quiet_NaN(),
                           1.0f};
    // Apart: the buffers start one float apart in alignment, as a host's
    // might. Alike and 16 KiB apart: page-aligned outputs and a host's
    // longest blocks, sharing cache sets, so that short runs take the
    // one-at-a-time road. End to end: outputs laid one after another, as the
    // render tool's host and the hosts that size their buffers to the block
    // lay them, from a 32-byte boundary, a 16-byte one and none.
    struct Layout
    {
        const char* name;
        size_t stride; // floats from one buffer to the next; 0: the length
        size_t shift;  // floats added to each further buffer's start
        size_t offset; // floats from a 64-byte boundary to the first buffer
    };
    // The three "apart" layouts start their buffers at every float of a
    // 32-byte vector: 0, 1, 3, 4; 5, 6, 0, 1; 7, 0, 2, 3.
    const Layout layouts[] = {{"apart", 544, 1, 0},          {"apart, from 5", 544, 1, 5},
                              {"apart, from 7", 544, 1, 7},  {"alike", 1024, 0, 0},
                              {"16 KiB apart", 4096, 0, 4},  {"end to end", 0, 0, 0},
                              {"end to end, 16-byte", 0, 0, 4}, {"end to end, unaligned", 0, 0, 3}};
    std::vector<std::tuple<Layout, Kernels, bool>> cases;
    for (const Layout& layout : layouts)
        for (const Kernels& k : AvailableKernels())
            for (const bool backward : {false, true}) cases.emplace_back(layout, k, backward);
    for (const auto& c : cases)
    {
        const Layout& layout = std::get<0>(c);
        const Kernels& k = std::get<1>(c);
        const bool backward = std::get<2>(c);
        if (k.set >= 0)
        {
            ASSERT_TRUE(VAccelerate::SelectInstructionSetForTesting(static_cast<uint32_t>(k.set)));
        }
        // Lengths around each vector step, the loop's double step, the
        // longest run the block looks at first, the four-vector step of the
        // longer runs at each alignment and a block of 512.
        for (const unsigned n : {1u,  3u,  4u,  5u,  7u,   8u,   9u,   15u,  16u,  17u,  24u, 31u,
                                 32u, 33u, 47u, 64u, 65u,  71u,  72u,  97u,  100u, 127u, 129u, 512u})
        {
            SCOPED_TRACE(std::string(k.name) + (backward ? " backward, " : ", ") + layout.name + ", " +
                         std::to_string(n) + " samples");
            const size_t stride = layout.stride ? layout.stride : n;
            const bool endToEnd = layout.stride == 0;
            const auto startOf = [&](int b) {
                return layout.offset + static_cast<size_t>(b) * (stride + layout.shift);
            };
            std::vector<float> storage(16 + startOf(kBuffers) + n, 0.0f);
            float* aligned = storage.data();
            while (reinterpret_cast<uintptr_t>(aligned) % 64) ++aligned;
            // Buffer 2 is missing.
            const float* buffers[kBuffers];
            for (int b = 0; b < kBuffers; ++b) buffers[b] = b == 2 ? nullptr : aligned + startOf(b);
            const auto run = [&] {
                TorvaTest::ScopedRealtimeCheck check("AllPositiveZero");
                return k.kernel(buffers, kBuffers, n, backward);
            };
            ASSERT_TRUE(run());
            // 0 and 1 are looked at as a pair, 3 beside the missing one, 4
            // alone at the end.
            for (const int b : {0, 1, 3, 4})
            {
                float* samples = aligned + startOf(b);
                // Just past the length, and just before the start on the same
                // cache line: not looked at, unless a buffer looked at lies
                // there.
                if (!endToEnd || b == kBuffers - 1 || b == 1)
                {
                    samples[n] = 1.0f;
                    ASSERT_TRUE(run()) << "a sample past the end of buffer " << b;
                    samples[n] = 0.0f;
                }
                if (b > 0 && (!endToEnd || b == 3))
                {
                    samples[-1] = 1.0f;
                    ASSERT_TRUE(run()) << "a sample before the start of buffer " << b;
                    samples[-1] = 0.0f;
                }
                for (unsigned i = 0; i < n; ++i)
                    for (const float mark : marks)
                    {
                        samples[i] = mark;
                        ASSERT_FALSE(run()) << "buffer " << b << " sample " << i << " bits "
                                            << std::bit_cast<uint32_t>(mark);
                        samples[i] = 0.0f;
                    }
            }
            // The count bounds the pass, also inside a pair: a pass over
            // three leaves out the partner of the missing one; a mark in the
            // last buffer is outside a pass over the first four, and a pass
            // over none.
            aligned[startOf(3) + n - 1] = 1.0f;
            ASSERT_TRUE(k.kernel(buffers, 3, n, backward));
            ASSERT_FALSE(k.kernel(buffers, 4, n, backward));
            aligned[startOf(3) + n - 1] = 0.0f;
            aligned[startOf(4) + n - 1] = 1.0f;
            ASSERT_TRUE(k.kernel(buffers, kBuffers - 1, n, backward));
            ASSERT_TRUE(k.kernel(buffers, 0, n, backward));
            ASSERT_FALSE(k.kernel(buffers, kBuffers, n, backward));
        }
    }
}

} // namespace
