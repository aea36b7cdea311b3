// The real instrument through the real bundle: many instances made and closed,
// two alive at once (ASan and LSan watch the sanitizer builds), and the
// metronome clicks the bundle ships.
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(InstrumentBundle, FiftyCreateCloseCyclesAndTwoLiveInstances)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_NE(host.Instantiate(), nullptr) << "cycle " << i;
        if (i % 10 == 0)
        {
            host.Start(44100.0f, 128);
            host.ProcessReplacing(128);
            host.Stop();
        }
        host.Close();
    }

    TorvaTest::VST2TestHost second;
    ASSERT_TRUE(second.Load(TORVA2_BINARY, &error)) << error;
    AEffect* a = host.Instantiate();
    AEffect* b = second.Instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    host.Start(48000.0f, 64);
    second.Start(44100.0f, 256);
    host.ProcessReplacing(64);
    second.ProcessReplacing(256);
    EXPECT_TRUE(host.OutputsAreSilent(64, 64));
    EXPECT_TRUE(second.OutputsAreSilent(64, 256));
    a->setParameter(a, 3, 0.25f);
    EXPECT_FLOAT_EQ(a->getParameter(a, 3), 0.25f);
    EXPECT_EQ(b->getParameter(b, 3), 0.0f) << "instances share no parameter";
    host.Stop();
    host.Close();
    second.Stop();
    second.Close();
}

} // namespace

namespace {

// The bundle ships its default clicks: a fresh instance with the metronome
// switched on clicks on every beat, louder on the bar.
TEST(InstrumentBundle, AFreshInstanceWithTheMetronomeOnClicksOnTheBarAndTheBeat)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    constexpr int kBlock = 512;
    constexpr double kRate = 44100.0;
    host.Start(static_cast<float>(kRate), kBlock);

    // The metronome switch as a saved state holds it.
    std::vector<unsigned char> bytes = host.GetChunk(false);
    std::string chunk(bytes.begin(), bytes.end());
    const size_t time = chunk.find("<TimeInfo name=\"TimeInfo\"");
    ASSERT_NE(time, std::string::npos) << chunk;
    chunk.insert(time + std::strlen("<TimeInfo name=\"TimeInfo\""), " Metro=\"true\"");
    const size_t metronome = chunk.find("<Metronome ");
    const size_t mute = chunk.find("Mute=\"true\"", metronome);
    ASSERT_NE(mute, std::string::npos) << chunk;
    chunk.replace(mute, std::strlen("Mute=\"true\""), "Mute=\"false\"");
    ASSERT_EQ(host.SetChunk({chunk.begin(), chunk.end()}, false), static_cast<intptr_t>(chunk.size()));

    // Two seconds and a bit at 120 BPM in 4/4: the host's transport plays.
    VstTimeInfo& clock = host.TimeInfo();
    clock.flags |= kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
    clock.tempo = 120.0;
    clock.timeSigNumerator = 4;
    clock.timeSigDenominator = 4;
    std::vector<float> left;
    for (int b = 0; b < 190; ++b)
    {
        clock.samplePos = static_cast<double>(b) * kBlock;
        clock.ppqPos = clock.samplePos / kRate * 2.0;
        host.ProcessReplacing(kBlock);
        left.insert(left.end(), host.Output(0), host.Output(0) + kBlock);
    }
    const auto peak = [&](size_t from, size_t to) {
        float p = 0.0f;
        for (size_t i = from; i < to && i < left.size(); ++i) p = std::max(p, std::fabs(left[i]));
        return p;
    };
    const size_t quarter = 22050;
    float peaks[5];
    for (size_t q = 0; q < 5; ++q)
    {
        peaks[q] = peak(q * quarter, q * quarter + 2000);
        EXPECT_GT(peaks[q], 0.05f) << "a click on quarter " << q;
        EXPECT_LT(peak(q * quarter + 4000, q * quarter + 20000), 1e-4f) << "silence after quarter " << q;
    }
    for (size_t q : {1, 2, 3}) EXPECT_GT(peaks[0], peaks[q]) << "the bar's click is the louder";
    EXPECT_GT(peaks[4], peaks[1]) << "and the next bar's";
    host.Stop();
    host.Close();
}

} // namespace
