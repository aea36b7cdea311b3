// The shared small controls on an off-screen root, loaded from a test skin
// by their class names and driven with the root driver's clock and passes:
// the flashing button's pulse and its layer keys, the timed knob's return,
// the sampler slider's triangle and the pitch tooltip texts; the plain
// waveform joins them in the strip's picture.
#include "SliceEditorTestSupport.h"

#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "FlashingButton.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "ICtrlListener.h"
#include "PitchToolTipProviders.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "SamplerSlider.h"
#include "SimpleWaveDisplay.h"
#include "SkinLint.h"
#include "SkinPanel.h"
#include "TimedKnob.h"
#include "WaveDisplayStyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Takes a control out of its parent, and does nothing when it has none. The tests that Init a
// locally made control under the strip call it when they finish with it, so that the strip, which
// outlives the test body, lets go of the control.
void Detach(VCtrl::Ctrl& control)
{
    if (VCtrl::Ctrl* parent = control.GetParent()) parent->RemoveChild(&control);
}

using TorvaTest::WaveLaneTest;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Relative to the source tree: SetUp puts TORVA_SOURCE_ROOT in front of it, while the lint entry
// takes it as it stands and gets the root as a separate argument.
const char kSkin[] = "Products/Torva/tests/fixtures/SmallControls.skin";

// Counts events without looking at them, so a test can note the number at one moment and prove
// later that nothing more was sent.
struct EventCounter : VCtrl::ICtrlListener
{
    void HandleControlEvent(const VCtrl::CtrlEvent&) override { ++events; }
    int events = 0;
};

// A parent that counts the wheel events handed up to it.
class WheelPanel : public VCtrl::CtrlPanel
{
public:
    // The base panel's answer is dropped and true returned. When a child passes the wheel up and
    // itself returns true, that true can therefore be traced to this parent.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override
    {
        ++wheels;
        CtrlPanel::OnMouseWheel(point, delta, modifiers);
        return true;
    }
    int wheels = 0;
};

// On the real sheet, whose overview style the plain waveform takes.
class SmallControls : public WaveLaneTest
{
protected:
    // Builds from the outside in: the root, the panel read from the skin, the panel attached to
    // the root, then the driver. The order matters because a control joins the tick pass only
    // inside a root, and the driver is made on a root that must already exist.
    void SetUp() override
    {
        WaveLaneTest::SetUp();
        VCtrl::CtrlRoot& root = MakeRoot(360, 170);
        m_panel = VCtrl::TestSupport::LoadSkinPanel(std::string(TORVA_SOURCE_ROOT) + "/" + kSkin);
        // A fatal failure here leaves SetUp at once and gtest skips the test body, but TearDown
        // still runs. It then finds m_drive and m_panel empty, which is why it tests the panel
        // before using it.
        ASSERT_TRUE(m_panel);
        // The skin's top panel becomes the loaded panel itself.
        m_strip = m_panel.get();
        m_panel->Init(0, TRect<int>(0, 0, 360, 170), &root);
        m_drive = std::make_unique<RootDriver>(root);
    }
    // Undoes SetUp in reverse. The driver goes first because it was made on the root, then the
    // panel leaves its parent and is dropped, and only then does the base class tear down its own
    // part.
    void TearDown() override
    {
        m_drive.reset();
        if (m_panel && m_panel->GetParent()) m_panel->GetParent()->RemoveChild(m_panel.get());
        m_panel = nullptr;
        WaveLaneTest::TearDown();
    }
    // Finds a control of the loaded skin by name and type. It throws instead of using ASSERT,
    // because a gtest ASSERT needs a function returning void and this one returns a reference;
    // gtest reports the exception as a failure of the running test.
    template <class T>
    T& Child(const char* name)
    {
        // A name that is absent and a name that belongs to a control of another class both end as
        // a null pointer here, so both give the same "no ..." message.
        auto* control = dynamic_cast<T*>(m_panel->GetChildWithName(SString(name), true));
        if (!control) throw std::runtime_error(std::string("no ") + name);
        return *control;
    }

    VObjectRef<VCtrl::CtrlPanel> m_panel;
    // The same object as m_panel, seen as a plain control and not owned. It is valid only while
    // m_panel holds its reference.
    VCtrl::Ctrl* m_strip = nullptr;
    std::unique_ptr<RootDriver> m_drive;
};

TEST_F(SmallControls, TheSkinNamesEveryControlByItsRegisteredClass)
{
    const SkinLint::Entry entry{kSkin,
                                {{"Flash0", "FlashingButton"},
                                 {"Flash1", "FlashingButton"},
                                 {"Flash2", "FlashingButton"},
                                 {"Slider", "SamplerSlider"},
                                 {"Knob", "TimedKnob"}}};
    // Each problem is added as a non-fatal failure, so one run lists them all instead of stopping
    // at the first.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    // Child already proves the type by dynamic_cast, but that would accept a derived class too.
    // Comparing the class name pins the exact registered class.
    EXPECT_STREQ(Child<FlashingButton>("Flash0").Class()->Name(), "FlashingButton");
    EXPECT_STREQ(Child<SamplerSlider>("Slider").Class()->Name(), "SamplerSlider");
    EXPECT_STREQ(Child<TimedKnob>("Knob").Class()->Name(), "TimedKnob");
    // The other half of the check: the names are looked up as strings in the class registry and an
    // instance is made from each. The ASSERT is needed because the next line uses the pointer.
    for (const char* name : {"FlashingButton", "TimedKnob", "SamplerSlider"})
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_TRUE(cls->NewInstance()) << name;
    }
}

// The alpha after each tick from a fresh start: up by 10 to 120, 120 once
// more, down by 10 to 0, 0 once more; 26 ticks a pulse.
std::vector<int> ExpectedPulse(int ticks)
{
    // A model of the pulse kept apart from the button's code. It holds the alpha and a direction,
    // and records the value after each step, so the first entry is 10 and not the starting 0.
    std::vector<int> alphas;
    int a = 0;
    bool up = true;
    for (int i = 0; i < ticks; ++i)
    {
        if (up)
        {
            // At 110 the test still holds and the alpha becomes 120. On the next tick 120 fails
            // it, so the direction turns and 120 is written again: that is the repeated value at
            // the top. The test for more than 9 below repeats 0 at the bottom in the same way.
            if (a < 111) a += 10;
            else { up = false; a = 120; }
        }
        else if (a > 9) a -= 10;
        else { up = true; a = 0; }
        alphas.push_back(a);
    }
    return alphas;
}

// Follows one button through its whole life: not flashing, two full pulses, hidden, shown, stopped
// and started again. Each stage begins from the alpha the previous one left, so the stages cannot
// be reordered.
TEST_F(SmallControls, TheFlashFollowsThePulseOnTheTickFreezesWhileHiddenAndRestartsFromZero)
{
    FlashingButton& button = Child<FlashingButton>("Flash0");
    EXPECT_FALSE(button.IsFlashing());
    EXPECT_FALSE(button.IsInTickPass()) << "a button that does not flash is not in the pass";
    m_drive->Pump(3);
    EXPECT_EQ(button.GetFlashAlpha(), VCtrl::VColour::StandardControlHighlight().iAlpha()) << "paused at construction";

    button.DoStartFlashing();
    EXPECT_TRUE(button.IsInTickPass());
    EXPECT_EQ(button.GetFlashAlpha(), 0);
    std::vector<int> seen;
    // 52 ticks are two pulses of 26. The second one shows that the turn at the bottom leads back
    // into the same sequence.
    for (int i = 0; i < 52; ++i)
    {
        m_drive->Pump();
        seen.push_back(button.GetFlashAlpha());
    }
    const std::vector<int> table = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 120,
                                    110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0, 0};
    // The table written out by hand checks the model, so a mistake in either one stops the test
    // here. The button itself is then compared with the table.
    ASSERT_EQ(ExpectedPulse(26), table);
    std::vector<int> twice = table;
    twice.insert(twice.end(), table.begin(), table.end());
    EXPECT_EQ(seen, twice) << "two whole pulses, step by step";

    // The two pulses ended on 0 with the direction up again, so five ticks give 50.
    m_drive->Pump(5);
    ASSERT_EQ(button.GetFlashAlpha(), 50);
    // The strip is hidden, not the button, so this covers visibility inherited from a parent. Ten
    // ticks would otherwise have moved the alpha well away from 50.
    m_strip->SetVisible(false);
    m_drive->Pump(10);
    EXPECT_EQ(button.GetFlashAlpha(), 50) << "hidden by its parent, the pulse freezes";
    m_strip->SetVisible(true);
    m_drive->Pump();
    EXPECT_EQ(button.GetFlashAlpha(), 60) << "and resumes from the same alpha";

    button.DoStopFlashing();
    EXPECT_FALSE(button.IsInTickPass());
    m_drive->Pump(4);
    EXPECT_EQ(button.GetFlashAlpha(), 60) << "stopping leaves the alpha where it was";
    button.DoStartFlashing();
    EXPECT_EQ(button.GetFlashAlpha(), 0);
    m_drive->Pump();
    EXPECT_EQ(button.GetFlashAlpha(), 10) << "started again, it brightens from 0";
    EXPECT_TRUE(button.IsBrightening());
}

TEST_F(SmallControls, AFlashingButtonJoinsThePassOnlyInARoot)
{
    VObjectRef<FlashingButton> loose = FlashingButton::NewTyped();
    loose->DoStartFlashing();
    EXPECT_FALSE(loose->IsInTickPass()) << "not in a root: no tick";
    // The button was told to flash while it had no root. Init under the strip is enough to put it
    // in the pass, with no second start, and two ticks then take it from 0 to 20.
    loose->Init(0, TRect<int>(0, 0, 40, 20), m_strip);
    EXPECT_TRUE(loose->IsInTickPass());
    m_drive->Pump(2);
    EXPECT_EQ(loose->GetFlashAlpha(), 20);
    Detach(*loose);
    EXPECT_FALSE(loose->IsInTickPass());
    m_drive->Pump(2);
    EXPECT_EQ(loose->GetFlashAlpha(), 20);
}

TEST_F(SmallControls, TheFlashLayerIsKeyedByItsAlphaAndNeedsACacheId)
{
    struct Case
    {
        const char* text;
        bool cacheId;
    };
    // The three cases are a caption with a cache id, an empty caption with one, and a caption
    // without one. The last takes the early branch in the loop, where no entries are expected.
    for (const Case& c : {Case{"REC", true}, Case{"", true}, Case{"REC", false}})
    {
        VObjectRef<FlashingButton> button = FlashingButton::NewTyped();
        button->SetText(SString(c.text));
        if (c.cacheId) button->SetDrawingCacheUID(SString("Rec"));
        button->Init(0, TRect<int>(0, 0, 60, 24), m_strip);
        // The number of entries without a flash is the baseline. It is compared again at alpha 0
        // and after stopping, when the flash must add nothing.
        const size_t plain = button->GetLayerStateInfo().size();
        button->DoStartFlashing();
        EXPECT_EQ(button->GetLayerStateInfo().size(), plain) << c.text << ": alpha 0 adds no layer";
        m_drive->Pump();
        const VCtrl::Ctrl::LayerStateInfo first = button->GetLayerStateInfo();
        m_drive->Pump();
        const VCtrl::Ctrl::LayerStateInfo second = button->GetLayerStateInfo();
        if (!c.cacheId)
        {
            EXPECT_TRUE(first.empty()) << "without a cache id no flash entry is listed";
            EXPECT_TRUE(second.empty());
            continue;
        }
        // The flash is always layer 2: an empty caption leaves an uncached layer 1.
        ASSERT_EQ(first.size(), 3u) << c.text;
        ASSERT_EQ(second.size(), 3u) << c.text;
        if (*c.text == '\0') { EXPECT_TRUE(first[1].first.IsEmpty()); }
        // The key is the cache id, the size and the alpha put together: Rec, 60x24, then flsh and
        // 10 after one tick. Without the alpha in it, the image cached for the first step would be
        // found again for the second.
        EXPECT_EQ(first[2].first.StdString(), "Rec_60x24flsh10");
        EXPECT_EQ(second[2].first.StdString(), "Rec_60x24flsh20") << "each alpha step is its own image";
        EXPECT_EQ(first[2].second, TRect<int>(0, 0, 60, 24));
        button->DoStopFlashing();
        EXPECT_EQ(button->GetLayerStateInfo().size(), plain) << "a stopped flash is not drawn";
        Detach(*button);
    }
}

TEST_F(SmallControls, TheFlashIsDrawnOverEveryLayerAboveOneAsARoundedRect)
{
    FlashingButton& button = Child<FlashingButton>("Flash1");
    button.DoStartFlashing();
    m_drive->Pump(3);
    VCtrl::TestSupport::RecordingGraphicsContext context;
    // Layers are drawn in ascending order, so the last rounded rectangle in the log belongs to
    // layer 2. Three ticks gave an alpha of 30, which is what identifies it as the flash.
    for (int layer = 0; layer < 3; ++layer) button.DrawLayer(context, layer);
    const auto rounded = VCtrl::TestSupport::CallsNamed(context, "DrawRoundedRectSolid");
    ASSERT_FALSE(rounded.empty());
    const VCtrl::TestSupport::RecordedCall& flash = rounded.back();
    EXPECT_EQ(flash.args, (std::vector<float>{0, 0, 70, 30, 8}));
    ASSERT_EQ(flash.colours.size(), 1u);
    EXPECT_EQ(flash.colours[0].iAlpha(), 30);
    context.ClearLog();
    button.DrawLayer(context, 0);
    button.DrawLayer(context, 1);
    // Lower layers may draw rounded rectangles of their own. Only one with alpha 30 would be the
    // flash.
    for (const auto& call : VCtrl::TestSupport::CallsNamed(context, "DrawRoundedRectSolid"))
        EXPECT_NE(call.colours[0].iAlpha(), 30) << "layers 0 and 1 carry no flash";
}

TEST_F(SmallControls, TheKnobReturnsOnceTwoSecondsAfterTheLastWheelChangeAndTellsNobody)
{
    TimedKnob& knob = Child<TimedKnob>("Knob");
    EventCounter counter;
    knob.AddListener(&counter, ~0ull);
    // Focus is a precondition: an unfocused knob passes the wheel to its parent and keeps its
    // value.
    knob.MakeMeTheFocusCtrl();
    ASSERT_TRUE(knob.IsFocused());
    const TPoint<int> centre = RootDriver::CentreOf(knob);
    EXPECT_TRUE(m_drive->Wheel(centre, 40.0f));
    EXPECT_TRUE(knob.IsReturnPending());
    const float once = knob.FloatValue();
    EXPECT_NE(once, 0.5f);
    // The clock is moved in milliseconds and does nothing by itself; the Pump that follows lets
    // the knob look at it. The second wheel then restarts the two seconds, so the 1.5 s already
    // waited must not count.
    RootDriver::AdvanceClock(1500.0);
    m_drive->Pump();
    EXPECT_FLOAT_EQ(knob.FloatValue(), once) << "1.5 s: not yet";
    EXPECT_TRUE(m_drive->Wheel(centre, 40.0f));
    const float twice = knob.FloatValue();
    EXPECT_GT(twice, once);
    // Taken after both wheel changes and before the return. The same number at the end proves that
    // the return sent no event to the listener.
    const int heard = counter.events;
    EXPECT_GE(heard, 2);
    // Off the tick grid, so the 2 s boundary falls between two passes.
    RootDriver::AdvanceClock(10.0);
    int returnedAt = -1;
    // 90 passes are three seconds, enough to see the return and to see that it stays. Until then
    // the value must still be that of the second wheel, so the knob jumps back in one pass and
    // does not glide.
    for (int pass = 1; pass <= 90; ++pass)
    {
        m_drive->Pump();
        if (returnedAt < 0 && knob.FloatValue() == 0.5f) returnedAt = pass;
        if (returnedAt < 0) { ASSERT_FLOAT_EQ(knob.FloatValue(), twice) << pass; }
    }
    // 10 ms + 60 passes of 1/30 s is the first pass past 2 s.
    EXPECT_EQ(returnedAt, 60);
    EXPECT_EQ(knob.FloatValue(), 0.5f);
    EXPECT_FALSE(knob.IsReturnPending()) << "disarmed: once per burst";
    EXPECT_EQ(counter.events, heard) << "the return is display only";
    // The counter lives on this function's stack while the knob belongs to the fixture's panel, so
    // it has to be taken off before the function ends.
    knob.RemoveListener(&counter);
}

TEST_F(SmallControls, ADraggedKnobIsNotPulledBack)
{
    TimedKnob& knob = Child<TimedKnob>("Knob");
    knob.MakeMeTheFocusCtrl();
    const TPoint<int> centre = RootDriver::CentreOf(knob);
    ASSERT_TRUE(m_drive->Wheel(centre, 40.0f));
    ASSERT_TRUE(m_drive->Press(centre));
    const float held = knob.FloatValue();
    // 75 passes at 1/30 s are 2.5 s, past the two seconds the wheel had set running. Without the
    // press the knob would be back at 0.5 by now.
    m_drive->Pump(75);
    EXPECT_EQ(knob.FloatValue(), held) << "the hand owns the knob";
    m_drive->Release(centre);
}

TEST_F(SmallControls, AnUnfocusedKnobHandsTheWheelToItsParent)
{
    VObjectRef<WheelPanel> parent = VFoundation::MakeRef<WheelPanel>();
    parent->Init(0, TRect<int>(0, 0, 100, 100), m_strip);
    VObjectRef<TimedKnob> knob = TimedKnob::NewTyped();
    knob->Init(0, TRect<int>(10, 10, 40, 40), parent.get());
    // Called on the knob directly, not through the driver, with focus never given. The parent's
    // count and the unchanged 0.5 together show that the knob only passed the event on.
    EXPECT_TRUE(knob->OnMouseWheel({20, 20}, 40.0f, 0));
    EXPECT_EQ(parent->wheels, 1);
    EXPECT_EQ(knob->FloatValue(), 0.5f);
    EXPECT_FALSE(knob->IsReturnPending());

    VObjectRef<TimedKnob> orphan = TimedKnob::NewTyped();
    EXPECT_FALSE(orphan->OnMouseWheel({20, 20}, 40.0f, 0)) << "no parent: not handled";
    // The knob sits inside this parent, so taking the parent off the strip takes both out of the
    // root.
    Detach(*parent);
}

TEST_F(SmallControls, TheSliderHandleIsATriangleOnItsBottomEdge)
{
    struct Case
    {
        int height;
        float portion;
        float value;
        TRect<int> handle;
    };
    // Horizontal: the handle is height x portion wide; even and odd widths.
    for (const Case& c : {Case{30, 0.8f, 0.5f, {0, 0, 0, 0}}, Case{25, 1.0f, 0.0f, {0, 0, 0, 0}}})
    {
        VObjectRef<SamplerSlider> slider = SamplerSlider::NewTyped();
        slider->SetSliderPortion(c.portion);
        slider->Init(0, TRect<int>(0, 0, 200, c.height), m_strip);
        slider->SetValue(c.value);
        slider->SetStyleAttribute(VCtrl::CtrlStyle::colAltFill, VCtrl::SColour(240, 120, 60, 255));
        // The expected points are built from the handle rectangle the slider itself reports, so
        // this test is about the triangle's shape and not about where a value places the handle.
        const TRect<int> k = slider->GetHandleRect();
        ASSERT_GT(k.width, 0);
        VCtrl::TestSupport::RecordingGraphicsContext context;
        slider->DrawHandle(context);
        const auto fills = VCtrl::TestSupport::CallsNamed(context, "DrawPathSolid");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].colours, (std::vector<VCtrl::SColour>{VCtrl::SColour(240, 120, 60, 255)}));
        ASSERT_EQ(context.GetPaths().size(), 1u);
        const auto& ops = context.GetPaths()[0]->GetPlatformPath()->Ops();
        using Op = VFoundation::Platform::CairoPathOp;
        ASSERT_EQ(ops.size(), 4u) << "three points and the close";
        // Bottom left, bottom right, then the tip at the top, since y grows downwards. Halving is
        // integer division: a handle 24 wide has its tip at x + 12, and one 25 wide also at x +
        // 12.
        const double expected[3][2] = {{double(k.x), double(k.y + k.height)},
                                       {double(k.x + k.width), double(k.y + k.height)},
                                       {double(k.x + k.width / 2), double(k.y)}};
        EXPECT_EQ(ops[0].kind, Op::kMoveTo);
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0) { EXPECT_EQ(ops[i].kind, Op::kLineTo); }
            EXPECT_EQ(ops[i].v[0], expected[i][0]) << k.width << " point " << i;
            EXPECT_EQ(ops[i].v[1], expected[i][1]) << k.width << " point " << i;
        }
        EXPECT_EQ(ops[3].kind, Op::kClose);
        Detach(*slider);
    }
}

TEST_F(SmallControls, TheSliderHandleIsBlackWithoutAnAlternateFill)
{
    VObjectRef<SamplerSlider> slider = SamplerSlider::NewTyped();
    VObjectRef<VCtrl::CtrlStyle> plain = VCtrl::CtrlStyle::NewTyped();
    // A fresh style with nothing set on it takes the place of the slider's own, so no alternate
    // fill can come from there.
    slider->SetStyle(plain);
    slider->Init(0, TRect<int>(0, 0, 100, 20), m_strip);
    VCtrl::TestSupport::RecordingGraphicsContext context;
    slider->DrawHandle(context);
    const auto fills = VCtrl::TestSupport::CallsNamed(context, "DrawPathSolid");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colours[0], VCtrl::SColour(VCtrl::VColour::Black()));
    Detach(*slider);
}

TEST(PitchToolTips, CoarseInSemitonesAndFineInCentsBetweenPrefixAndSuffix)
{
    struct Case
    {
        float value;
        const char* prefix;
        const char* suffix;
        const char* coarse;
        const char* fine;
    };
    // The middle, 0.5, is no shift. Coarse is (value - 0.5) * 24 to two places, fine is (value -
    // 0.5) * 200 in whole cents. For 0.4921875 that is -0.1875, shown as -0.19, and -1.5625, shown
    // as -01: the cents are cut, not rounded. The values are binary fractions, so a float holds
    // them exactly.
    const Case cases[] = {
        {0.0f, "", "", "-12.00", "-100"},
        {1.0f, "", "", "+12.00", "+100"},
        {0.5f, "", "", "+0.00", "+00"},
        {0.75f, "", "", "+6.00", "+50"},
        {0.25f, "", "", "-6.00", "-50"},
        {0.515625f, "Pitch: ", " st", "Pitch: +0.38 st", "Pitch: +03 st"},
        {0.125f, "Tune ", "", "Tune -9.00", "Tune -75"},
        {0.4921875f, "", " ct", "-0.19 ct", "-01 ct"},
    };
    for (const Case& c : cases)
    {
        VFoundation::VString coarse, fine;
        ToolTipCoarsePitchProvider::GetToolTipText(VFoundation::VString(c.prefix), c.value,
                                                   VFoundation::VString(c.suffix), coarse);
        ToolTipFinePitchProvider::GetToolTipText(VFoundation::VString(c.prefix), c.value,
                                                 VFoundation::VString(c.suffix), fine);
        EXPECT_EQ(coarse.StdString(), c.coarse) << c.value;
        EXPECT_EQ(fine.StdString(), c.fine) << c.value;
    }
}

TEST_F(SmallControls, StripOfSmallControlsGolden)
{
    // Three pulse steps: rising, at the top, falling.
    const int steps[] = {4, 12, 18};
    for (int i = 0; i < 3; ++i)
    {
        FlashingButton& button = Child<FlashingButton>(("Flash" + std::to_string(i)).c_str());
        button.DoStartFlashing();
        // The tick is called on each button directly, because the driver would give all three the
        // same number. After 4, 12 and 18 ticks the alphas are 40, 120 and 70.
        for (int t = 0; t < steps[i]; ++t) button.ATC_Tick();
    }
    EXPECT_EQ(Child<FlashingButton>("Flash1").GetFlashAlpha(), 120);
    Child<SamplerSlider>("Slider").SetValue(0.3f);
    Child<TimedKnob>("Knob").SetValue(0.8f);
    // A stereo drum hit by sox (the channels a pitch apart), shown as the
    // zoom bar shows its overview: a cache key, the plain renderer, the
    // sheet's overview style.
    const std::string hit = TestTools::TempPath("small-controls-hit.wav");
    // A plucked string starts from noise, so -R, which makes sox's random numbers repeatable, is
    // what lets the picture match a stored one. 24000 samples at 48000 a second make half a
    // second.
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", "-t", "wavpcm", hit,
                              "synth", "24000s", "pluck", "98", "pluck", "147", "fade", "q", "0", "-0", "18000s"}),
              0);
    VObjectRef<SimpleWaveDisplay> wave = SimpleWaveDisplay::NewTyped();
    wave->Init(0, TRect<int>(10, 100, 340, 60), m_strip);
    wave->SetDrawingCacheUID(SString("SmallWave"));
    wave->SetRenderer(VObjectRef<VCtrl::GraphicsRenderer>(VCtrl::GraphicsRenderer::DefaultRenderer()));
    const VObjectRef<VCtrl::CtrlStyle> style =
        VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle"));
    ASSERT_TRUE(style);
    wave->SetStyle(style);
    wave->SetStyleAttribute(VCtrl::CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
    wave->SetAudioFile(Load(hit));
    ASSERT_NE(wave->GetChildAtIndex(1), nullptr) << "two lanes";
    const VObjectRef<VCtrl::VImage> image = Picture();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
                                                  "small-controls.png"));
    // The lanes are drawn in the sheet's full line colour, not dimmed.
    const VCtrl::SColour line =
        VCtrl::CtrlStyle::GetColour(wave->GetChildAtIndex(0), WaveDisplayStyle::colLine, VCtrl::VColour::Pink());
    // Packed as red, green, blue from the top down to compare with a pixel whose highest byte has
    // been masked off. The loops cover exactly the rectangle given to the waveform: x from 10 to
    // 349 and y from 100 to 159.
    const uint32_t rgb = (uint32_t(line.iRed()) << 16) | (uint32_t(line.iGreen()) << 8) | uint32_t(line.iBlue());
    int full = 0;
    for (unsigned y = 100; y < 160; ++y)
        for (unsigned x = 10; x < 350; ++x)
            if ((image->GetPixel(x, y) & 0xFFFFFFu) == rgb) ++full;
    // Only a lower bound: pixels on the edges of the drawing may be blended and then do not equal
    // the line colour.
    EXPECT_GT(full, 200);
}

} // namespace
