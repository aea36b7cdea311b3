// Animations: the curves, plain, bounds, alpha and block animations as tables
// of advances, and Ctrl::SetRectAnimated with and without a root.
#include "Animation.h"
#include "RootDriver.h"
#include "CStaticTimer.h"
#include "Ctrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using VCtrl::Animation;
using VCtrl::AnimationCurves;
using VCtrl::Ctrl;
using VCtrl::TRect;
using VFoundation::VObjectRef;

namespace {

// The curves are plain functions of one float, so the table holds function pointers and calls them
// without an animation.
TEST(AnimationCurves, MatchTheirTable)
{
    struct Case
    {
        float (*curve)(float);
        float t;
        float value;
    };
    // The expected values fit t^10 for Logarithmic (0.5^10 = 0.000977) and 1 - e^(-5t) for
    // Exponential (1 - e^-2.5 = 0.917915). The second form does not reach 1 at t = 1, so past 0.98
    // the value is t itself, which is why 0.99 gives less than 0.98 does.
    const Case cases[] = {
        {&AnimationCurves::Linear, 0.3f, 0.3f},
        {&AnimationCurves::Linear, 1.0f, 1.0f},
        {&AnimationCurves::Logarithmic, 0.0f, 0.0f},
        {&AnimationCurves::Logarithmic, 0.5f, 0.000977f},
        {&AnimationCurves::Logarithmic, 1.0f, 1.0f},
        {&AnimationCurves::Exponential, 0.0f, 0.0f},
        {&AnimationCurves::Exponential, 0.5f, 0.917915f},
        {&AnimationCurves::Exponential, 0.98f, 0.992554f},
        {&AnimationCurves::Exponential, 0.99f, 0.99f}, // the step back past 0.98
        {&AnimationCurves::Exponential, 1.0f, 1.0f},
    };
    // The table is written to six decimals, so the tolerance covers that rounding as well as float
    // error.
    for (const Case& c : cases) EXPECT_NEAR(c.curve(c.t), c.value, 2e-6f) << "t " << c.t;
}

TEST(Animation, AdvancesEaseClampAndEndOnce)
{
    struct Case
    {
        float duration;
        Animation::Curve curve;
        std::vector<float> advances;
        std::vector<float> progress; // after each advance
        int finishesAt;              // index of the advance that finishes it, -1 none
    };
    // Progress is elapsed time over duration held to 0..1, not the curve's output: advances of 100
    // in 250 ms give 0.4, 0.8 and then 300/250 cut to 1.0, the same for Linear and Exponential. In
    // the row with -50 the time below zero is not carried on, or the next progress would be 0
    // instead of 30/100 = 0.3.
    const Case cases[] = {
        {250.0f, &AnimationCurves::Linear, {100, 100, 100, 100}, {0.4f, 0.8f, 1.0f, 1.0f}, 2},
        {250.0f, &AnimationCurves::Exponential, {100, 100, 100}, {0.4f, 0.8f, 1.0f}, 2},
        {250.0f, nullptr, {0, 125, 500}, {0.0f, 0.5f, 1.0f}, 2}, // no curve: the progress itself
        {100.0f, &AnimationCurves::Linear, {-50, 30}, {0.0f, 0.3f}, -1}, // clamped below
        // A zero or negative duration finishes at the first advance, even of 0 ms.
        {0.0f, &AnimationCurves::Linear, {0, 0}, {1.0f, 1.0f}, 0},
        {-20.0f, &AnimationCurves::Linear, {5}, {1.0f}, 0},
    };
    for (const Case& c : cases)
    {
        Animation animation(c.duration, c.curve);
        int ends = 0, frames = 0;
        animation.SetEndFunction([&](Animation const* a) {
            EXPECT_EQ(a, &animation);
            ++ends;
        });
        animation.SetFrameAdvanceFunction([&](Animation const*, float) { ++frames; });
        int finishedAt = -1;
        for (size_t i = 0; i < c.advances.size(); ++i)
        {
            animation.Advance(c.advances[i]);
            EXPECT_NEAR(animation.GetProgress(), c.progress[i], 1e-6f) << "duration " << c.duration << " step " << i;
            // Keeps the first finishing index only, since some rows go on advancing after the end.
            if (finishedAt < 0 && animation.IsFinished()) finishedAt = static_cast<int>(i);
        }
        EXPECT_TRUE(animation.IsStarted());
        EXPECT_EQ(finishedAt, c.finishesAt) << "duration " << c.duration;
        // The first row advances at index 3 after finishing at index 2; an end function that ran
        // again there would make this 2.
        EXPECT_EQ(ends, c.finishesAt >= 0 ? 1 : 0) << "duration " << c.duration;
        // Unlike the end function, the frame function runs on each advance, including those after
        // the end.
        EXPECT_EQ(frames, static_cast<int>(c.advances.size()));
    }
}

// A root of 400 by 300 with one panel in it, made anew for each test. Members are destroyed in
// reverse order, so the reference to the panel goes before the one to the root.
class Controls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = VObjectRef<VCtrl::CtrlRoot>(new VCtrl::CtrlRoot(nullptr, {0, 0, 400, 300}, nullptr));
        m_control = VCtrl::CtrlPanel::NewTyped();
        m_control->Init(1, {0, 0, 100, 20}, m_root.get());
    }
    VObjectRef<VCtrl::CtrlRoot> m_root;
    VObjectRef<Ctrl> m_control;
};

TEST_F(Controls, BoundsMoveByTheFloorOfEachFieldAndFinishAtTheTarget)
{
    struct Case
    {
        TRect<int> start, target;
        Animation::Curve curve;
        float advance;
        TRect<int> after;
        bool finished;
    };
    // Each field moves by itself and is rounded down, not towards zero: halfway from 0 to -5 is
    // -2.5, which gives -3, and halfway from 10 to 13 is 11.5, which gives 11. Logarithmic at half
    // time has covered 60 * 0.000977, less than a pixel, so x stays 0. In the last row flooring
    // alone would give 199.
    const Case cases[] = {
        {{0, 0, 100, 20}, {50, 0, 100, 40}, &AnimationCurves::Linear, 50, {25, 0, 100, 30}, false},
        {{0, 0, 100, 20}, {-5, 0, 100, 20}, &AnimationCurves::Linear, 50, {-3, 0, 100, 20}, false}, // floor
        {{10, 10, 10, 10}, {13, 10, 10, 10}, &AnimationCurves::Linear, 50, {11, 10, 10, 10}, false},
        {{0, 0, 100, 20}, {0, 0, 100, 20}, &AnimationCurves::Linear, 0, {0, 0, 100, 20}, true}, // there already
        {{0, 0, 100, 20}, {60, 80, 10, 10}, &AnimationCurves::Linear, 100, {60, 80, 10, 10}, true},
        {{0, 0, 100, 20}, {60, 0, 100, 20}, &AnimationCurves::Logarithmic, 50, {0, 0, 100, 20}, false},
        // Within rounding of the end it lands on the target, not a floored pixel short.
        {{0, 0, 100, 20}, {200, 0, 100, 20}, &AnimationCurves::Linear, 99.99995f, {200, 0, 100, 20}, true},
    };
    for (const Case& c : cases)
    {
        // The case before has moved the control, so it goes back to this case's start before the
        // animation is made.
        m_control->SetRect(c.start);
        VCtrl::CtrlBoundsAnimation animation(m_control.get(), c.target, 100.0f, c.curve);
        // Drops the area that SetRect has just invalidated; otherwise the check below would see it
        // mixed with the animation's own.
        m_root->TakeInvalidRect();
        animation.Advance(c.advance);
        EXPECT_EQ(m_control->GetRect(), c.after) << "to " << c.target.x << "," << c.target.y;
        EXPECT_EQ(animation.IsFinished(), c.finished) << "to " << c.target.x << "," << c.target.y;
        // The parent repaints where it was and where it is.
        const TRect<int> invalid = m_root->TakeInvalidRect();
        // Where nothing moved, the union is the start rectangle, so even that case expects a
        // repaint of the control's area.
        EXPECT_EQ(invalid, c.start.Union(c.after));
    }
}

TEST_F(Controls, AlphaStartsFromTheControlsAlphaAtTheFirstAdvance)
{
    m_control->SetAlpha(0.8f);
    VCtrl::CtrlAlphaAnimation fade(m_control.get(), 0.2f, 100.0f, &AnimationCurves::Linear);
    m_control->SetAlpha(0.6f); // after it was made: still the start
    fade.Advance(0);
    EXPECT_FLOAT_EQ(m_control->GetAlpha(), 0.6f);
    EXPECT_FLOAT_EQ(fade.GetProgress(), 0.0f);
    // The start was taken as 0.6, so half of the way to 0.2 is 0.4; a start of 0.8 would give 0.5
    // here.
    fade.Advance(50);
    EXPECT_FLOAT_EQ(m_control->GetAlpha(), 0.4f);
    fade.Advance(50);
    EXPECT_FLOAT_EQ(m_control->GetAlpha(), 0.2f);
    EXPECT_TRUE(fade.IsFinished());

    // An alpha already at its target ends the animation at the first advance, though only 10 of
    // 100 ms have passed.
    m_control->SetAlpha(0.3f);
    VCtrl::CtrlAlphaAnimation already(m_control.get(), 0.3f, 100.0f, &AnimationCurves::Linear);
    int ends = 0;
    already.SetEndFunction([&](Animation const*) { ++ends; });
    already.Advance(10);
    EXPECT_TRUE(already.IsFinished());
    EXPECT_EQ(ends, 1);
}

TEST_F(Controls, ABlockLastsAsLongAsItsLongestChildAndRestartsOnEachChild)
{
    auto shortOne = std::make_shared<Animation>(200.0f);
    auto longOne = std::make_shared<VCtrl::CtrlBoundsAnimation>(m_control.get(), TRect<int>(100, 0, 100, 20), 500.0f);
    VCtrl::AnimationBlock block;
    EXPECT_FLOAT_EQ(block.GetDuration(), 0.001f);
    // The block's duration becomes the child's 200 ms, so 100 ms is half. The child has now used
    // 100 ms of its own time, which it keeps when the block restarts below.
    block.AddAnimation(shortOne);
    block.Advance(100);
    EXPECT_FLOAT_EQ(block.GetProgress(), 0.5f);
    block.AddAnimation(longOne);
    EXPECT_FLOAT_EQ(block.GetDuration(), 500.0f);
    EXPECT_FLOAT_EQ(block.GetProgress(), 0.0f) << "adding restarts it";
    int shortFrames = 0;
    // Set after the first advance, so this counts only the frames from here on.
    shortOne->SetFrameAdvanceFunction([&](Animation const*, float) { ++shortFrames; });
    block.Advance(100); // the short one reaches 200 ms
    EXPECT_TRUE(shortOne->IsFinished());
    block.Advance(100);
    EXPECT_EQ(shortFrames, 1) << "a finished child is no longer advanced";
    EXPECT_FLOAT_EQ(block.GetProgress(), 0.4f);
    // The long child has had 200 of 500 ms, and 0.4 of the way to x = 100 is 40.
    EXPECT_EQ(m_control->X(), 40);
    block.Advance(300);
    EXPECT_TRUE(block.IsFinished());
    EXPECT_EQ(m_control->X(), 100);

    VCtrl::AnimationBlock empty;
    // Assigning through the base reference replaces only the Animation part and leaves the block's
    // own members alone. The default 0.001 ms would otherwise keep the longest time above zero,
    // and the error could not occur.
    static_cast<Animation&>(empty) = Animation(0.0f); // a block whose own time is zero
    try
    {
        empty.AddAnimation(std::make_shared<Animation>(0.0f));
        ADD_FAILURE() << "no error";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Animation time cannot be zero");
    }
}

TEST_F(Controls, SetRectAnimatedSetsAtOnceWithoutARootAndAnimatesOnTheTickWithOne)
{
    // The driver's clock first, so the animation starts on the clock it advances by.
    VCtrl::TestSupport::RootDriver drive(*m_root);
    VObjectRef<Ctrl> loose = VCtrl::CtrlPanel::NewTyped();
    loose->Init(2, {0, 0, 10, 10}, nullptr);
    int ends = 0;
    // Without a root nothing can tick the animation: the rectangle is set directly, the result is
    // 0 and the end function is not called.
    EXPECT_EQ(loose->SetRectAnimated({5, 6, 7, 8}, 250.0f, &AnimationCurves::Linear,
                                     [&](Animation const*) { ++ends; }),
              0);
    EXPECT_EQ(loose->GetRect(), TRect<int>(5, 6, 7, 8));
    EXPECT_EQ(ends, 0);

    m_control->SetRectAnimated({200, 100, 100, 20}, 100.0f, &AnimationCurves::Exponential,
                               [&](Animation const* finished) {
                                   ++ends;
                                   EXPECT_NE(finished, nullptr);
                               });
    EXPECT_EQ(m_root->AnimationCount(), 1u);
    EXPECT_EQ(m_control->GetRect(), TRect<int>(0, 0, 100, 20)) << "nothing before the first tick";
    drive.Pump(); // a third of 100 ms: 1 - e^(-5/3) of the way
    // The curve gives 1 - e^(-5/3) = 0.811 for a third of the time, so x is 162.2 rounded down to
    // 162.
    EXPECT_EQ(m_control->X(), static_cast<int>(std::floor(AnimationCurves::Exponential(1.0f / 3.0f) * 200.0f)));
    drive.Pump(5);
    EXPECT_EQ(m_control->GetRect(), TRect<int>(200, 100, 100, 20));
    EXPECT_EQ(ends, 1);
    // The root lets go of the animation once it has finished.
    EXPECT_EQ(m_root->AnimationCount(), 0u);
}

TEST_F(Controls, AnimationTimeStartsWhenTheRootJoinsTheTick)
{
    // A root outside the tick keeps no animation time: five seconds between
    // making it and its first animation are not a step of that animation.
    VCtrl::TestSupport::RootDriver drive(*m_root);
    // The clock moves before the animation is made and before the first tick. If that gap counted
    // as elapsed time, the first tick would put x at 300 straight away.
    VCtrl::TestSupport::RootDriver::AdvanceClock(5000.0);
    m_control->SetRectAnimated({300, 0, 100, 20}, 100.0f, &AnimationCurves::Linear, nullptr);
    drive.Pump();
    // One tick is about a third of 100 ms, so x is near 100; the margin of 1 allows for the floor.
    EXPECT_NEAR(m_control->X(), 100, 1) << "a third of the way after one tick, not at the end";
}

} // namespace
