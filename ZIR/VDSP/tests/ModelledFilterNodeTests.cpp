// What every modelled filter node must survive: its loudest settings on
// loud input, and a minute of silence after a burst, under the real-time
// guard of the runner.

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TorvaTest;

namespace {

const int kModelledFilterTypes[] = {31, 32, 33, 34, 35, 36};

// Drive, Res and OutDrive (or what stands at ports 0, 3 and 4) at their maxima.
void SetLoudest(EffectRunner& runner)
{
    for (const int port : {0, 3, 4}) runner.Set(port, static_cast<float>(runner.Node().GetControlIn(port)->GetMax()));
}

} // namespace

TEST(ModelledFilterNodes, LoudestSettingsOnLoudInputStayBoundedAndFinite)
{
    for (const int type : kModelledFilterTypes)
    {
        EffectRunner runner(type, 44100.0f, 512);
        SetLoudest(runner);
        const StereoSignal out = runner.Process(SeededNoise(44100, 31, 20.0f), Sine(44100, 55.0, 44100.0, 10.0));
        for (const Signal* s : {&out.left, &out.right})
        {
            for (const float v : *s) ASSERT_TRUE(std::isfinite(v)) << type;
            // The Japan filter has no output saturation: its bound follows the
            // driven input (24 dB on a peak of 20); the others stay within their curve.
            EXPECT_LT(Peak(s->data(), static_cast<int>(s->size())), type == 36 ? 2.0 * 15.85 * 20.0 : 16.0) << type;
        }
    }
}

TEST(ModelledFilterNodes, AMinuteOfSilenceAfterABurstLeavesNoSubnormalOrNaN)
{
    for (const int type : kModelledFilterTypes)
    {
        EffectRunner runner(type, 44100.0f, 512);
        SetLoudest(runner);
        ScopedDenormalsOn denormals;
        runner.Process(SeededNoise(44100, 32, 4.0f), SeededNoise(44100, 33, 4.0f));
        const Signal silence(44100 * 10, 0.0f);
        int bad = 0;
        for (int seconds = 0; seconds < 60; seconds += 10)
        {
            const StereoSignal out = runner.Process(silence, silence);
            bad += CountSubnormals(out.left) + CountSubnormals(out.right);
            for (const float v : out.left) bad += std::isfinite(v) ? 0 : 1;
            for (const float v : out.right) bad += std::isfinite(v) ? 0 : 1;
        }
        EXPECT_EQ(bad, 0) << type;
    }
}
