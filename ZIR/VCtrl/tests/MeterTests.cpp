// The needle meter, the multi-channel dB meter and the level strip in a
// headless root: their ballistics on the tick pump and the test clock, and
// what they draw, read back from the recording context.
#include "CtrlLevelStrip.h"
#include "CtrlMeter.h"
#include "CtrlMultiChannelDBMeter.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VColour.h"
#include "ValueControlProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using VCtrl::CtrlLevelStrip;
using VCtrl::CtrlLevelStripStyle;
using VCtrl::CtrlMeter;
using VCtrl::CtrlMultiChannelDBMeter;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::VColour;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;

namespace {

// Gives an expected argument list the vector type that recorded calls hold. A bare braced list
// cannot stand inside EXPECT_EQ, because the preprocessor would split it at its commas.
std::vector<float> Args(std::initializer_list<float> values) { return values; }

using Meters = VCtrl::TestSupport::ValueControlTest;

// --- Needle meter -----------------------------------------------------------------

TEST_F(Meters, TheNeedleTakesReadingsOnlyPastItAndDecaysTowardsItsRestValueEveryTick)
{
    // One event and the needle position right after it; the events of a case build on each other,
    // so their order matters.
    struct Step
    {
        float reading; // NAN: one pump instead
        float needle;
    };
    struct Case
    {
        const char* name;
        float target;
        std::vector<Step> steps;
    };
    // With rest at 0, the reading 0.5 moves the needle, 0.3 lies below it and is ignored, and each
    // pump takes 0.025 off: 0.475, then 0.45. A reading of 2 is limited to 1. With rest at 1 the
    // directions swap: the needle climbs from 0 by 0.025 a pump, 0.5 is ignored because it lies
    // above 0.05, and -3 is limited to 0.
    const Case cases[] = {
        {"rest at 0: readings above move it, below do not",
         0.0f,
         {{0.5f, 0.5f}, {0.3f, 0.5f}, {NAN, 0.475f}, {NAN, 0.45f}, {0.8f, 0.8f}, {2.0f, 1.0f}, {NAN, 0.975f}}},
        {"rest at 1: readings below move it and it rises back",
         1.0f,
         {{NAN, 0.025f}, {NAN, 0.05f}, {0.5f, 0.05f}, {0.01f, 0.01f}, {-3.0f, 0.0f}, {NAN, 0.025f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new meter, so its needle starts at 0 whatever the case before left
        // behind.
        auto meter = Make<CtrlMeter>({0, 0, 100, 60});
        meter->m_decayTarget = c.target;
        RootDriver drive(*m_root);
        for (const Step& s : c.steps)
        {
            // The marker has to be tested with isnan, since NAN compares unequal even to itself.
            if (std::isnan(s.reading))
                drive.Pump();
            else
                meter->SetValue(s.reading);
            EXPECT_NEAR(meter->GetNeedlePosition(), s.needle, 1e-5f);
        }
        // Taken out of the tree so that the next case pumps only its own meter.
        m_parent->RemoveChild(meter.get());
    }
}

TEST_F(Meters, TheNeedleLandsOnItsRestValueAndThenStopsRedrawingAndAHiddenMeterDoesNotDecay)
{
    auto meter = Make<CtrlMeter>({0, 0, 100, 60});
    RootDriver drive(*m_root);
    // 0.01 is less than the decay step of 0.025, so a plain subtraction would carry the needle to
    // -0.015.
    meter->SetNeedlePosition(0.01f);
    drive.Pump();
    EXPECT_EQ(meter->GetNeedlePosition(), 0.0f) << "within one step it lands instead of crossing";
    // The count comes from the wrapper that Make puts around the control. It is read after the
    // needle has landed, so the redraw for the landing itself is not held against the meter.
    const int redraws = meter->invalidations;
    drive.Pump(30);
    EXPECT_EQ(meter->invalidations, redraws) << "settled, it draws nothing more";

    meter->SetValue(0.6f);
    m_parent->SetVisible(false);
    // Five visible ticks would have brought the needle down to 0.475. Once the parent is shown
    // again a single tick takes off 0.025, so the hidden time is not made up for.
    drive.Pump(5);
    EXPECT_FLOAT_EQ(meter->GetNeedlePosition(), 0.6f) << "hidden with its parent";
    m_parent->SetVisible(true);
    drive.Pump();
    EXPECT_FLOAT_EQ(meter->GetNeedlePosition(), 0.575f);

    // An empty range leaves nothing to divide by. The middle of the scale, between 135 and 45
    // degrees, is 90, whatever the reading is.
    meter->m_min = meter->m_max = 0.3f;
    meter->SetValue(0.9f);
    EXPECT_FLOAT_EQ(meter->NeedleAngle(), 90.0f) << "min equal to max points at the middle";

    // Out of the root the meter leaves the tick.
    meter->SetNeedlePosition(0.5f);
    // The test's own reference keeps the meter alive after removal, so its needle can still be
    // read. Three more ticks would have taken it to 0.425.
    m_parent->RemoveChild(meter.get());
    drive.Pump(3);
    EXPECT_FLOAT_EQ(meter->GetNeedlePosition(), 0.5f);
}

TEST_F(Meters, TheNeedleMeterDrawsItsScaleTicksLabelsAndNeedle)
{
    auto meter = Make<CtrlMeter>({0, 0, 100, 60});
    // The zone runs from 60 degrees down to 45, the end of the scale, so it is 15 degrees wide.
    meter->m_peakStart = 60.0f;
    meter->m_peakSize = 15.0f;
    meter->m_units = VFoundation::SString("dB");
    meter->SetValue(1.0f);
    RecordingGraphicsContext g;
    meter->Draw(g);
    const SColour grey(VColour::DarkGrey());
    const SColour red(VColour::Red());

    // R 60 about the pivot (50, 60); r95 57. Clockwise on screen from 360 - 135.
    const auto arcs = CallsNamed(g, "DrawArc");
    // Each arc is given by its box: a radius of 57 about (50, 60) gives the corner (-7, 3) and
    // sides of 114. Angles are turned round for the screen, so the scale starts at 360 - 135 = 225
    // and the zone at 360 - 60 = 300.
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0].args, Args({-7, 3, 114, 114, 225, 90, 1}));
    EXPECT_EQ(arcs[0].colours, std::vector<SColour>{grey});
    EXPECT_EQ(arcs[1].args, Args({-7, 3, 114, 114, 300, 15, 1}));
    EXPECT_EQ(arcs[1].colours, std::vector<SColour>{red});
    EXPECT_EQ(arcs[1].lineWidth, 2.0f);

    const auto lines = CallsNamed(g, "DrawLine");
    // Fatal because the checks below index up to the sixth line. The ticks come first, in scale
    // order, and the needle last, so it lies on top of them.
    ASSERT_EQ(lines.size(), 6u) << "five ticks and the needle";
    // Ticks at 135, 112.5, 90, 67.5, 45: only 45 lies at or past the zone's
    // start of 60.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[size_t(i)].colours, std::vector<SColour>{grey}) << i;
    EXPECT_EQ(lines[4].colours, std::vector<SColour>{red});
    // 90 degrees: straight up, floored offsets.
    EXPECT_EQ(lines[2].args, Args({49.5f, 1.5f, 49.5f, -1.5f})) << "(50, 1) to (50, -3) on pixel centres";
    // The needle at the scale's end (45 degrees), from the pivot.
    EXPECT_EQ(lines[5].args, Args({50.5f, 60.5f, 92.5f, 18.5f})) << "(50, 60) to (92, 18)";
    // The needle is 60 long and at 45 degrees reaches 42.4 each way, floored to 42, which is how
    // (50, 60) leads to (92, 18).
    EXPECT_EQ(lines[5].lineWidth, 2.0f);

    const auto texts = CallsNamed(g, "DrawText");
    ASSERT_EQ(texts.size(), 3u) << "the unit label and both range labels, empty ones too";
    EXPECT_EQ(texts[0].text, "dB");

    // Turning off the markings and giving the zone no width leaves neither arc nor tick. The log
    // has to be cleared first, since it would still hold the calls of the first draw.
    meter->m_drawMarkings = false;
    meter->m_peakSize = 0.0f;
    g.ClearLog();
    meter->Draw(g);
    EXPECT_TRUE(CallsNamed(g, "DrawArc").empty());
    EXPECT_EQ(CallsNamed(g, "DrawLine").size(), 1u) << "the needle alone";
}

// --- dB meter ---------------------------------------------------------------------

TEST_F(Meters, TheDBMeterFollowsItsInputWithEnvelopePeakHoldFallAndALatchedClip)
{
    // The same input is fed in as many times as repeat says, and the levels, peaks and clips are
    // compared only after the last of them. There is one entry per channel, and state carries over
    // from step to step.
    struct Step
    {
        std::vector<float> input;
        int repeat;
        std::vector<float> levels, peaks;
        std::vector<bool> clips;
    };
    struct Case
    {
        const char* name;
        bool linear;
        float maxLevel;
        std::vector<Step> steps;
    };
    // In silence each update multiplies the amplitude by the release factor. In decibels that is
    // the same amount added every time, so the expected level after n updates is n times this
    // negative number.
    const float r = CtrlMultiChannelDBMeter::kRelease;
    const float oneRelease = 20.0f * std::log10(r);
    // In the first case the peak of 0 dB outlasts 1 + 28 silent updates; the 30th lowers it by 0.6
    // dB and the 31st to -1.2, while the clip stays set. Three inputs followed by one cut the
    // channels from three to one. With a maximum of -1, an input of 2, about +6 dB, is limited to
    // -1 and sets no clip. In linear mode 1.2 is kept as it is and does clip.
    const Case cases[] = {
        {"decibels: instant attack, release, peak held 29 updates, then falling",
         false,
         0.0f,
         {{{1.0f, 0.1f}, 1, {0.0f, -20.0f}, {0.0f, -20.0f}, {true, false}},
          {{0.0f, 0.1f}, 1, {oneRelease, -20.0f}, {0.0f, -20.0f}, {true, false}},
          {{0.0f, 0.1f}, 28, {29 * oneRelease, -20.0f}, {0.0f, -20.0f}, {true, false}},
          {{0.0f, 0.1f}, 1, {30 * oneRelease, -20.0f}, {-0.6f, -20.0f}, {true, false}},
          {{0.0f, 0.1f}, 1, {31 * oneRelease, -20.0f}, {-1.2f, -20.0f}, {true, false}}}},
        {"channels follow the input's length; a new one starts at -90",
         false,
         0.0f,
         {{{0.1f, 0.1f, 0.0f}, 1, {-20.0f, -20.0f, -90.0f}, {-20.0f, -20.0f, -90.0f}, {false, false, false}},
          {{-0.1f}, 1, {-20.0f}, {-20.0f}, {false}}}},
        {"max level -1 never clips", false, -1.0f, {{{2.0f}, 1, {-1.0f}, {-1.0f}, {false}}}},
        {"linear: the amplitude itself, clipping at 1",
         true,
         0.0f,
         {{{0.5f}, 1, {0.5f}, {0.5f}, {false}},
          {{0.0f}, 1, {0.5f * r}, {0.5f}, {false}},
          {{1.2f}, 1, {1.2f}, {1.2f}, {true}},
          {{0.0f}, 1, {1.2f * r}, {1.2f}, {true}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto meter = Make<CtrlMultiChannelDBMeter>({0, 0, 30, 100});
        // Mode and range are set before the first update, because the levels and peaks compared
        // below depend on both.
        meter->SetLinear(c.linear);
        meter->SetLevelRange(-90.0f, c.maxLevel);
        EXPECT_LT(meter->GetAttackCoefficient(), 0.0f) << "set at the first update";
        int step = 0;
        for (const Step& s : c.steps)
        {
            SCOPED_TRACE(step++);
            for (int i = 0; i < s.repeat; ++i) meter->Update(s.input);
            const auto& channels = meter->GetChannels();
            // Fatal because the loop below indexes the expected lists by channel.
            ASSERT_EQ(channels.size(), s.levels.size());
            for (size_t i = 0; i < channels.size(); ++i)
            {
                EXPECT_NEAR(channels[i].level, s.levels[i], 2e-3f) << "channel " << i;
                EXPECT_NEAR(channels[i].peak, s.peaks[i], 2e-3f) << "channel " << i;
                EXPECT_EQ(channels[i].clip, s.clips[i]) << "channel " << i;
            }
        }
        EXPECT_EQ(meter->GetAttackCoefficient(), CtrlMultiChannelDBMeter::kAttack);
        m_parent->RemoveChild(meter.get());
    }
}

TEST_F(Meters, TheClipLatchesUntilClearedOrClickedAndASteadyInputStopsRedrawing)
{
    auto meter = Make<CtrlMultiChannelDBMeter>({10, 10, 30, 100});
    meter->Update({1.0f, 1.0f});
    ASSERT_TRUE(meter->GetChannels()[0].clip);
    // Five quiet updates leave the clip standing, which shows that the input alone does not clear
    // it.
    for (int i = 0; i < 5; ++i) meter->Update({0.01f, 0.01f});
    EXPECT_TRUE(meter->GetChannels()[1].clip);
    int before = meter->invalidations;
    meter->ClearClip();
    EXPECT_FALSE(meter->GetChannels()[0].clip);
    EXPECT_EQ(meter->invalidations, before + 1);
    // Clearing again finds no clip set, so the count stays at the single redraw of the first call.
    meter->ClearClip();
    EXPECT_EQ(meter->invalidations, before + 1) << "nothing was set";

    // Sets the clip anew after ClearClip, so that the click has something to clear.
    meter->Update({1.0f, 0.0f});
    RootDriver drive(*m_root);
    // The point lies inside the meter, whose rect spans 10 to 40 across and 10 to 110 down.
    drive.Click({20, 50});
    EXPECT_FALSE(meter->GetChannels()[0].clip) << "a click clears it";

    // Silence settles at min level: after the peak has fallen nothing moves.
    for (int i = 0; i < 400; ++i) meter->Update({0.0f, 0.0f});
    // The count is taken once everything has settled: the peak needs 29 held updates and then 150
    // falls of 0.6 dB to get from 0 to -90, well within the 400 just made.
    before = meter->invalidations;
    for (int i = 0; i < 300; ++i) meter->Update({0.0f, 0.0f});
    EXPECT_EQ(meter->invalidations, before);
}

TEST_F(Meters, TheDBMeterScaleStepsByHeightAndLabelsWholeDecibels)
{
    struct Case
    {
        int height;
        float minLevel;
        std::vector<std::string> labels;
    };
    // The taller the meter, the finer the scale: the steps are 18, 12, 9, 6 and 3 dB, starting at
    // -3. Labels carry no minus sign and stop before the minimum. At 150 high they are 3, 12 and
    // 21, while 30 equals the minimum and is left out, as is the first label when the minimum
    // itself is -3.
    const Case cases[] = {
        {40, -90.0f, {"3", "21", "39", "57", "75"}},
        {80, -48.0f, {"3", "15", "27", "39"}},
        {150, -30.0f, {"3", "12", "21"}},
        {220, -20.0f, {"3", "9", "15"}},
        {300, -10.0f, {"3", "6", "9"}},
        {300, -3.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << " high, min " << c.minLevel);
        auto meter = Make<CtrlMultiChannelDBMeter>({0, 0, 30, c.height});
        meter->SetLevelRange(c.minLevel, 0.0f);
        RecordingGraphicsContext g;
        // The scale belongs to layer 0; the bars, which move, are in layer 1.
        meter->DrawLayer(g, 0);
        std::vector<std::string> labels;
        for (const RecordedCall& t : CallsNamed(g, "DrawText")) labels.push_back(t.text);
        EXPECT_EQ(labels, c.labels);
        if (!c.labels.empty())
        {
            // The -3 dB line across the meter area right of the labels.
            const float p = meter->DecibelsToPosition(-3.0f, false);
            bool line = false;
            for (const RecordedCall& r : CallsNamed(g, "DrawRectSolid"))
                line = line || r.args == Args({12, p, 18, 1});
            EXPECT_TRUE(line);
        }
        EXPECT_EQ(CallsNamed(g, "DrawRect").size(), 1u) << "the outline";
        m_parent->RemoveChild(meter.get());
    }
}

TEST_F(Meters, TheFaderConversionsAreInversesAndPlaceZeroDecibelsAtPointEight)
{
    // An amplitude of 1 is 0 dB. The range above 0.8 is left for gain, which is why the loop below
    // can go on to an amplitude of 2.
    EXPECT_NEAR(CtrlMultiChannelDBMeter::LevelToValue(1.0f), 0.8f, 1e-6f);
    EXPECT_NEAR(CtrlMultiChannelDBMeter::ValueToLevel(0.8f), 1.0f, 1e-5f);
    // Zero and negative amplitudes have no logarithm, so they have to be caught and sent to the
    // bottom of the fader.
    EXPECT_EQ(CtrlMultiChannelDBMeter::LevelToValue(0.0f), 0.0f);
    EXPECT_EQ(CtrlMultiChannelDBMeter::LevelToValue(-1.0f), 0.0f);
    EXPECT_EQ(CtrlMultiChannelDBMeter::ValueToLevel(0.0f), 0.0f);
    // Multiplying by 1.07 spaces the samples evenly in decibels, from -120 to about +6, so the
    // quiet end is covered as densely as the loud one. The tolerance grows with the level, because
    // a fixed one would mean nothing at 1e-6.
    for (double x = 1e-6; x <= 2.0; x *= 1.07)
    {
        const float level = static_cast<float>(x);
        const float back = CtrlMultiChannelDBMeter::ValueToLevel(CtrlMultiChannelDBMeter::LevelToValue(level));
        EXPECT_NEAR(back, level, level * 2e-4f) << x;
    }
}

TEST_F(Meters, TheDBMeterDrawsBarsPeakMarksAndClipAreasInBothOrientations)
{
    const SColour green(VColour::Green());
    const SColour yellow(VColour::Yellow());
    const SColour orange(VColour::Orange());
    const SColour red(VColour::Red());
    struct Case
    {
        const char* name;
        VCtrl::TRect<int> rect;
        // The list is in drawing order: clip area, then the bar from its loud end down, then the
        // second channel and its peak mark. Upright, the bar's bands run on from each other at y
        // 10, 19 and 40 to 100, with lengths 9, 21 and 60. Lying flat, the same lengths run back
        // from x 90 to 0.
        std::vector<std::pair<std::vector<float>, SColour>> rects;
    };
    // Channel 0 at 0 dB (clipped, its peak of exactly 0 unmarked), channel 1
    // at -40 dB (a hair above, in floats) with its peak marked. Columns 6 wide from x 14 and 22; rows
    // 6 high from y 14 and 22.
    const Case cases[] = {
        {"vertical",
         {0, 0, 30, 100},
         {{{16, 2, 2, 6}, red},
          {{16, 10, 2, 9}, orange},
          {{16, 19, 2, 21}, yellow},
          {{16, 40, 2, 60}, green},
          {{24, 49, 2, 51}, green},
          {{24.75f, 49, 0.5f, 2}, green}}},
        {"horizontal",
         {0, 0, 100, 30},
         {{{90, 16, 6, 2}, red},
          {{81, 16, 9, 2}, orange},
          {{60, 16, 21, 2}, yellow},
          {{0, 16, 60, 2}, green},
          {{0, 24, 50, 2}, green},
          {{50, 24.75f, 2, 0.5f}, green}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto meter = Make<CtrlMultiChannelDBMeter>(c.rect);
        meter->Update({1.0f, 0.01f});
        RecordingGraphicsContext g;
        meter->DrawLayer(g, 1);
        std::vector<std::pair<std::vector<float>, SColour>> drawn;
        // Position and colour are kept as a pair, so a band drawn in the right place but the wrong
        // colour fails as well.
        for (const RecordedCall& r : CallsNamed(g, "DrawRectSolid")) drawn.push_back({r.args, r.colours.at(0)});
        EXPECT_EQ(drawn, c.rects);

        // The background: channel backs and clip areas, one separator.
        g.ClearLog();
        meter->DrawLayer(g, 0);
        EXPECT_EQ(CallsNamed(g, "DrawLine").size(), 1u);
        m_parent->RemoveChild(meter.get());
    }
}

// The key of the background has to change with whatever changes the picture, or a cached one of
// the wrong shape would be shown again.
TEST_F(Meters, TheDBMeterCachesItsBackgroundPerSizeAndChannelCount)
{
    auto meter = Make<CtrlMultiChannelDBMeter>({0, 0, 30, 100});
    EXPECT_TRUE(meter->GetLayerStateInfo().empty()) << "no drawing cache without a UID";
    meter->SetDrawingCacheUID(VFoundation::SString("dbm"));
    auto info = meter->GetLayerStateInfo();
    ASSERT_EQ(info.size(), 2u);
    // The key joins the UID, the size and the number of channels. There are two channels before
    // any update has been made, hence m2.
    EXPECT_EQ(info[0].first.StdString(), "dbm_30x100_m2");
    EXPECT_TRUE(info[1].first.IsEmpty());
    // Three inputs make a third channel at the same size, so only the last part of the key moves
    // on to m3.
    meter->Update({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(meter->GetLayerStateInfo()[0].first.StdString(), "dbm_30x100_m3");
}

// --- Level strip ------------------------------------------------------------------

class LevelStrips : public Meters
{
protected:
    // Every strip starts at a level of -40 dB, which gives a falling peak a floor well inside the
    // range to land on.
    VFoundation::VObjectRef<VCtrl::TestSupport::Counting<CtrlLevelStrip>> MakeStrip(const VCtrl::TRect<int>& rect)
    {
        auto strip = Make<CtrlLevelStrip>(rect);
        strip->SetLevel(-40.0f);
        return strip;
    }
};

TEST_F(LevelStrips, APeakIsHeldThenFallsBackToTheLevelAndAClipLastsItsHoldTime)
{
    RootDriver drive(*m_root);
    auto strip = MakeStrip({0, 0, 100, 20});
    // The peak is held for 500 ms by default, and the clock steps below are chosen around that
    // time.
    strip->SetPeak(0.0f);
    drive.Pump(14); // 467 ms
    EXPECT_EQ(strip->GetPeak(), 0.0f) << "held";
    // Moves the clock without a tick, so the next pump carries it past the 500 ms mark in one go.
    RootDriver::AdvanceClock(40.0);
    drive.Pump(); // 540 ms: the hold ends and the fall begins
    // The tick that ends the hold only starts the fall, so the peak has not moved yet and drops on
    // the tick after.
    EXPECT_EQ(strip->GetPeak(), 0.0f);
    drive.Pump();
    // 33 whole ms at the constructed rate of 5.56 dB/ms: down to the level.
    EXPECT_EQ(strip->GetPeak(), -40.0f);
    const int redraws = strip->invalidations;
    drive.Pump(10);
    EXPECT_EQ(strip->invalidations, redraws) << "resting on the level, it stops";

    strip->SetClip(true);
    // A pump is a thirtieth of a second, so 59 of them make 1967 ms, just short of the 2 s, and
    // two more make 2033.
    drive.Pump(59);
    EXPECT_TRUE(strip->GetClip());
    drive.Pump(2);
    EXPECT_FALSE(strip->GetClip()) << "2 s later";
}

TEST_F(LevelStrips, TheDecayFollowsTheRestoredRangeAndTimeAndATimeOfZeroCountsAsOneMillisecond)
{
    struct Case
    {
        int decayMs;
        float rate;
    };
    RootDriver drive(*m_root);
    // Rate is range over time: 51 dB over 300 ms is 0.17 dB per millisecond. Both 0 and the
    // negative -5 count as 1 ms and give 51.
    for (const Case& c : {Case{300, 51.0f / 300.0f}, Case{0, 51.0f}, Case{-5, 51.0f}})
    {
        SCOPED_TRACE(c.decayMs);
        VFoundation::SerializationNode node{VFoundation::SString("CtrlLevelStrip")};
        node.SetAttribute(VFoundation::SString("intDecayInMsec"), c.decayMs);
        auto strip = MakeStrip({0, 0, 100, 20});
        // Restoring is what works out the rate again from range and time. The node names only the
        // decay time, so the range is the default of 51 dB.
        strip->Serialize(node, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_FLOAT_EQ(strip->GetDecayRate(), c.rate);
        EXPECT_TRUE(std::isfinite(strip->GetDecayRate()));

        strip->SetPeak(0.0f);
        // 600 ms is past the 500 ms hold, so the first pump ends the hold and the second lets the
        // peak fall for 33 whole milliseconds. At 0.17 that reaches -5.61 dB, while at 51 it would
        // overshoot and stops at the level, -40.
        RootDriver::AdvanceClock(600.0);
        drive.Pump();
        drive.Pump();
        EXPECT_NEAR(strip->GetPeak(), std::max(-40.0f, -33.0f * c.rate), 1e-3f);
        RecordingGraphicsContext g;
        strip->Draw(g);
        // A rate or position gone infinite would show up as a coordinate here, so every argument
        // of every call is examined.
        for (const RecordedCall& call : g.GetCalls())
            for (float a : call.args) EXPECT_TRUE(std::isfinite(a)) << call.ToString();
        m_parent->RemoveChild(strip.get());
    }
}

TEST_F(LevelStrips, TheStripDrawsItsCubicBarGradientPeakLineAndMarkings)
{
    const SColour red(VColour::Red());
    const SColour yellow(VColour::Yellow());
    const SColour green(VColour::Green());
    auto strip = MakeStrip({0, 0, 100, 20});
    strip->SetLevel(0.0f);
    strip->SetPeak(-3.0f);
    RecordingGraphicsContext g;
    strip->Draw(g);

    // Inner (2, 2, 96, 16); 0 dB lies at 96 · (48/51)³.
    const float bar = 96.0f * std::pow(48.0f / 51.0f, 3.0f);
    const auto fills = CallsNamed(g, "DrawRectLinearFill");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args, Args({2, 2, 96, 16, 98, 10, 2, 10})) << "from the max end";
    // Stops are measured from the maximum of +3 dB as parts of the 51 dB range: red down to 0 dB,
    // which is 3 / 51, yellow at -6, green at -18 and a darker green at the minimum of -48. The
    // stop at 0 dB is expected twice.
    const VCtrl::GradientMap::StopList expected = {{0.0f, red},           {3.0f / 51, red},        {3.0f / 51, red},
                                    {9.0f / 51, yellow},   {21.0f / 51, green},     {1.0f, green.GetDarkerCopy(0.4f)}};
    ASSERT_EQ(fills[0].stops.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(fills[0].stops[i].first, expected[i].first, 1e-6f) << i;
        EXPECT_EQ(fills[0].stops[i].second, expected[i].second) << i;
    }
    const auto outlines = CallsNamed(g, "DrawRect");
    ASSERT_EQ(outlines.size(), 1u);
    // The gradient always spans the full 96 pixels and only the outlined bar follows the level, so
    // a colour keeps its place on the scale however long the bar is. At 0 dB the bar is about 80
    // wide.
    EXPECT_NEAR(outlines[0].args[2], bar, 1e-3f);

    // The peak line: whole pixels from the bounds' left edge, 2 wide.
    const float peak = 96.0f * std::pow(45.0f / 51.0f, 3.0f);
    const auto solids = CallsNamed(g, "DrawRectSolid");
    ASSERT_EQ(solids.size(), 1u);
    // At -3 dB the cube of 45 / 51 puts the peak at about 65.9; one pixel less, cut to a whole
    // number, gives x 64.
    EXPECT_EQ(solids[0].args, Args({static_cast<float>(static_cast<int>(peak - 1.0f)), 2, 2, 16}));
    EXPECT_EQ(solids[0].colours, std::vector<SColour>{green});
    strip->SetClip(true);
    g.ClearLog();
    strip->Draw(g);
    EXPECT_EQ(CallsNamed(g, "DrawRectSolid").at(0).colours, std::vector<SColour>{red}) << "clipped";
    EXPECT_TRUE(CallsNamed(g, "DrawText").empty()) << "the class style draws no markings";

    // A style of the skin's draws them unless it says otherwise; vertical here.
    auto upright = MakeStrip({0, 0, 20, 100});
    upright->SetStyle(VFoundation::MakeRef<CtrlLevelStripStyle>());
    g.ClearLog();
    upright->Draw(g);
    std::vector<std::string> labels;
    for (const RecordedCall& t : CallsNamed(g, "DrawText")) labels.push_back(t.text);
    // The top of the range, +3 dB, gets no label, and the lowest label is the minimum itself.
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "-3", "-6", "-12", "-24", "-48"}));
    const auto lines = CallsNamed(g, "DrawLine");
    ASSERT_EQ(lines.size(), 6u);
    const float zero = 96.0f * std::pow(48.0f / 51.0f, 3.0f);
    // Upright, positions count up from the bottom of the inner area at 98: 98 - 80.04 = 17.96, cut
    // to 17. The line crosses the full width of 20, not just the inner part.
    EXPECT_EQ(lines[0].args, Args({0, static_cast<float>(static_cast<int>(98.0f - zero)), 20,
                                   static_cast<float>(static_cast<int>(98.0f - zero))}));

    // At or below min level: an empty bar, only its outline stroked.
    upright->SetLevel(-60.0f);
    g.ClearLog();
    upright->Draw(g);
    const auto empty = CallsNamed(g, "DrawRect");
    ASSERT_EQ(empty.size(), 1u);
    // -60 lies below the minimum of -48; without a limit the cube of a negative position would
    // give the bar a negative height.
    EXPECT_EQ(empty[0].args[3], 0.0f);
}

} // namespace
