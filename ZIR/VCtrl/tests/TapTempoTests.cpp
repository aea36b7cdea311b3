#include "ScopedRealtimeCheck.h"
#include "TapTempo.h"

#include <gtest/gtest.h>

TEST(TapTempo, TempoFromTheMeanOfAtLeastThreeIntervals)
{
    VCtrl::TapTempo tap;
    EXPECT_EQ(tap.GetTempo(), 120.0f);
    EXPECT_FALSE(tap.TapAt(10.0));
    EXPECT_FALSE(tap.TapAt(10.5));
    EXPECT_FALSE(tap.TapAt(11.0));
    EXPECT_EQ(tap.GetTempo(), 120.0f);
    EXPECT_TRUE(tap.TapAt(11.6)); // intervals 0.5, 0.5, 0.6
    EXPECT_FLOAT_EQ(tap.GetTempo(), static_cast<float>(60.0 / (1.6 / 3)));

    // A gap of 5 s starts a new series; the last tempo stays meanwhile.
    EXPECT_FALSE(tap.TapAt(16.6));
    EXPECT_FALSE(tap.TapAt(17.6));
    EXPECT_FALSE(tap.TapAt(18.6));
    EXPECT_FLOAT_EQ(tap.GetTempo(), static_cast<float>(60.0 / (1.6 / 3)));
    EXPECT_TRUE(tap.TapAt(19.6));
    EXPECT_FLOAT_EQ(tap.GetTempo(), 60.0f);

    // Only the latest intervals count.
    double t = 19.6;
    for (int i = 0; i < VCtrl::TapTempo::kMaxIntervals; ++i) EXPECT_TRUE(tap.TapAt(t += 0.25));
    EXPECT_FLOAT_EQ(tap.GetTempo(), 240.0f);
}

TEST(TapTempo, TapsOnTheAudioThread)
{
    VCtrl::TapTempo tap;
    TorvaTest::ScopedRealtimeCheck check("tap tempo");
    for (int i = 0; i < 4; ++i) tap.Tap();
    EXPECT_GT(tap.GetTempo(), 0.0f);
}
