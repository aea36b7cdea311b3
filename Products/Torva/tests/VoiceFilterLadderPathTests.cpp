// The ladder's two sample loops: the one with fused multiply-adds, chosen with
// the AVX kernel set on processors that have them, sounds as the plain one
// within rounding, resonant and driven hard.

#include "VAccelerate.h"
#include "VHostArchitecture.h"
#include "VoiceFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VoiceFilterTest;

TEST(VoiceFilterLadderPaths, FusedLoopSoundsAsThePlainOne)
{
    using VFoundation::VAccelerate;
    TorvaTest::InitializeDSPLibraryOnce(); // it chooses the kernel set once
    if (!VFoundation::VHostArchitecture::VCPUInfo::HasFMA() || !VAccelerate::SelectInstructionSetForTesting(1))
        GTEST_SKIP() << "no fused multiply-add here";
    const Signal left = TorvaTest::SeededNoise(48000, 7, 2.0f), right = TorvaTest::SeededNoise(48000, 8, 2.0f);
    struct Case
    {
        int mode;
        float resonance;
    };
    for (const Case c : {Case{SH101Filter::L4, 0.8f}, Case{SH101Filter::B2, 1.0f}, Case{SH101Filter::H4, 0.5f}})
    {
        SCOPED_TRACE(c.mode);
        StereoSignal out[2];
        for (int set = 0; set < 2; ++set)
        {
            ASSERT_TRUE(VAccelerate::SelectInstructionSetForTesting(static_cast<std::uint32_t>(set)));
            Rig rig(Model::Ladder);
            rig.Set(CutoffFor(1760.0), c.resonance, static_cast<float>(c.mode) / 21.0f);
            out[set] = rig.Run(left, right);
        }
        double peak = 0.0, difference = 0.0, bitsApart = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
        {
            peak = std::max(peak, static_cast<double>(std::fabs(out[0].left[i])));
            difference = std::max(difference, static_cast<double>(std::fabs(out[0].left[i] - out[1].left[i])));
            difference = std::max(difference, static_cast<double>(std::fabs(out[0].right[i] - out[1].right[i])));
            bitsApart += out[0].left[i] != out[1].left[i];
        }
        EXPECT_GT(peak, 0.1);
        EXPECT_LT(difference, 1e-4 * peak);
        EXPECT_GT(bitsApart, 0.0) << "the fused loop ran";
    }
    VAccelerate::Initialize();
}
