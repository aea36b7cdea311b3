// The tap tempo rules: three intervals before a tempo, 60 over their mean,
// a 5 s pause starting a series, the oldest interval going past 2 s, a
// fixed row of 16; and taps on the audio thread.
#include "ScopedRealtimeCheck.h"
#include "TapTempo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(TapTempo, SeriesFollowTheMeanAChangeOfPaceAndPauses)
{
    const struct
    {
        const char* name;
        std::vector<double> gaps; // seconds between taps
        std::vector<bool> estimates;
        float tempo;
    } rows[] = {
        {"0.5 s", {0.5, 0.5, 0.5}, {false, false, false, true}, 120.0f},
        {"0.2 s", {0.2, 0.2, 0.2, 0.2}, {false, false, false, true, true}, 300.0f},
        {"2 s", {2, 2, 2, 2, 2}, {false, false, false, true, true, true}, 30.0f},
        {"5 s pause", {0.5, 0.5, 0.5, 5.0}, {false, false, false, true, false}, 120.0f},
        // Over 2 s the oldest interval goes: 0.5 s taps after 1 s ones reach 120.
        {"change of pace", {1, 1, 1, 0.5, 0.5, 0.5, 0.5, 0.5}, {false, false, false, true, true, true, true, true, true},
         120.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        VCtrl::TapTempo tap;
        double t = 100.0;
        std::vector<bool> got{tap.TapAt(t)};
        for (double gap : row.gaps) got.push_back(tap.TapAt(t += gap));
        EXPECT_EQ(got, row.estimates);
        EXPECT_NEAR(tap.GetTempo(), row.tempo, 1e-3f);
    }
    // A full row drops its oldest: no more than 16 intervals are held.
    VCtrl::TapTempo tap;
    double t = 0.0;
    for (int i = 0; i < 40; ++i) tap.TapAt(t += 0.1);
    EXPECT_LE(tap.GetIntervalCount(), VCtrl::TapTempo::kMaxIntervals);
    EXPECT_NEAR(tap.GetTempo(), 600.0f, 1e-2f);
    tap.Reset();
    EXPECT_FALSE(tap.TapAt(t += 0.1)) << "a reset starts a new series";
}

TEST(TapTempo, TapsOnTheAudioThread)
{
    VCtrl::TapTempo tap;
    TorvaTest::ScopedRealtimeCheck check("tap tempo");
    for (int i = 0; i < 20; ++i) tap.Tap();
    tap.Reset();
    EXPECT_GT(tap.GetTempo(), 0.0f);
}

// The transport taps on its thread while the editor reads the tempo.
TEST(TapTempo, TheTempoIsReadWhileAnotherThreadTaps)
{
    VCtrl::TapTempo tap;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        double t = 0.0;
        for (int i = 0; i < 20000; ++i) tap.TapAt(t += 0.25);
        done.store(true);
    });
    float seen = 0.0f;
    while (!done.load()) seen = std::max(seen, tap.GetTempo());
    audio.join();
    EXPECT_FLOAT_EQ(tap.GetTempo(), 240.0f);
    EXPECT_LE(seen, 240.0f);
}

} // namespace
