// The tooltip in a headless root on the manual tick: when a waiting text
// appears, where the box goes and how it stays inside, when it hides, what
// it draws; and every stock provider's text, byte for byte.
#include "CtrlButton.h"
#include "CtrlKnob.h"
#include "CtrlToolTip.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "ToolTipProviders.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlToolTip;
using VCtrl::ICtrlToolTipProvider;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VCtrl::TestSupport::ScopedFixedWidthMeasure;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Position = ICtrlToolTipProvider::EToolTipPosition;

namespace {

// A control with a value of each kind, as the value controls answer them.
class ValueCtrl : public Ctrl
{
public:
    float FloatValue() const override { return value; }
    bool BoolValue() const override { return on; }
    // Switched off by the modal test, where the modal control's answer decides for the whole root.
    bool SupportsToolTips() const override { return tips; }
    // Takes presses and the wheel, as a knob does.
    bool OnMouseLButtonDown(const TPoint<int>& p, int modifiers) override
    {
        // The base still handles the press, but its answer is dropped: returning true claims the
        // press whatever it said.
        Ctrl::OnMouseLButtonDown(p, modifiers);
        return true;
    }
    // Claims the wheel without changing the value, so a tooltip seen after a turn comes from the
    // event itself.
    bool OnMouseWheel(const TPoint<int>&, float, int) override { return true; }
    float value = 0.0f;
    bool on = false;
    bool tips = true;
};

// Answers a fixed text and notes the event each request came with.
class EventProvider : public ICtrlToolTipProvider
{
public:
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, TRect<int>&) override
    {
        events.push_back(request.GetEventID());
        // Leaves the adjustment alone, so the position by itself decides where the box goes.
        text = VString(answer.c_str());
    }
    Position GetToolTipPosition() const override { return position; }
    std::vector<int> events;
    std::string answer = "Gain: 050%";
    Position position = ICtrlToolTipProvider::kToolTipCentredBelow;
};

// root 400 x 300 > knob (100, 100, 40, 40), "Gain"; text 10 x 14 a character.
class ToolTip : public testing::Test
{
protected:
    void SetUp() override
    {
        // The library must be up before the first control is made, and it goes down last in
        // TearDown.
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 300), nullptr);
        m_tip = CtrlToolTip::NewTyped();
        m_root->SetToolTip(m_tip.get());
        // Both steps are needed: SetToolTip gives the root its tooltip, and Initialise binds the
        // tooltip to the root. A tooltip that was never bound shows nothing.
        m_tip->Initialise(m_root.get());
        m_knob = VFoundation::MakeRef<ValueCtrl>();
        m_knob->Init(1, {100, 100, 40, 40}, m_root.get());
        // The providers put this name in front of the value, as in "Gain: 050%".
        m_knob->SetDisplayName(SString("Gain"));
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    void TearDown() override
    {
        // The driver works on the root by reference, so it goes before the root is taken down.
        m_drive.reset();
        m_knob = nullptr;
        // The root is uninitialized while the tooltip is still held, and only then are the
        // references dropped.
        m_root->Uninitialize();
        m_root = nullptr;
        m_tip = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // Shown now, for placement.
    TRect<int> Box(const TRect<int>& anchor, const char* text, int position, const TRect<int>& adjustment = {})
    {
        // Each placement starts from a hidden tooltip, so nothing from the previous box carries
        // over.
        m_tip->HideToolTip();
        // The true asks for showing at once, without the countdown.
        m_tip->ShowToolTip(anchor, VString(text), m_knob.get(), true, static_cast<Position>(position), adjustment);
        EXPECT_TRUE(m_tip->IsToolTipVisible()) << text;
        return m_tip->GetBox();
    }
    // Pumps until the tooltip shows, up to limit passes; the passes taken.
    int PassesUntilShown(int limit)
    {
        // Counting from 1 makes the result the number of passes pumped, including the one on which
        // the tooltip appeared.
        for (int i = 1; i <= limit; ++i)
        {
            m_drive->Pump();
            if (m_tip->IsToolTipVisible()) return i;
        }
        return -1;
    }

    // Declared first, so it is in force before the other members exist and until after they are
    // gone. Fixed character sizes are what allow exact boxes in these tests.
    ScopedFixedWidthMeasure m_measure;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlToolTip> m_tip;
    VObjectRef<ValueCtrl> m_knob;
    std::unique_ptr<RootDriver> m_drive;
};

TEST_F(ToolTip, AWaitingTextAppearsOnlyOnceThePointerHasRested)
{
    struct Move
    {
        int atPass;
        TPoint<int> to;
        int modifiers;
    };
    struct Case
    {
        const char* what;
        std::vector<Move> moves;
        // Counted in passes from the request, not from the last move.
        int shownAfter;
    };
    // The wait is 50 passes. A jump of 5 at pass 20 restarts it, giving 20 + 50 = 70. Moves of 10
    // at passes 10 and 30 restart it twice, giving 30 + 50 = 80; the second is measured from (130,
    // 120), where the first one ended. The modifiers 16 and 32 stand for the held buttons, and
    // with them even a jump of 40 leaves the wait alone.
    const Case cases[] = {
        {"at rest", {}, 50},
        {"a move of 4 keeps the wait", {{20, {124, 120}, 0}, {30, {122, 123}, 0}}, 50},
        {"a move of more than 4 restarts it", {{20, {125, 120}, 0}}, 70},
        {"each larger move restarts it from there", {{10, {130, 120}, 0}, {30, {140, 120}, 0}}, 80},
        {"a held left button does not restart it", {{20, {160, 120}, 16}}, 50},
        {"nor a held right button", {{20, {160, 120}, 32}}, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sets the point from which the moves of this case are measured, in the middle of the
        // knob.
        m_drive->Move({120, 120});
        m_root->SetToolTipText(VString("Gain: 050%"), m_knob.get(), false, ICtrlToolTipProvider::kToolTipCentredBelow);
        ASSERT_TRUE(m_tip->IsToolTipPending());
        ASSERT_FALSE(m_tip->IsToolTipVisible());
        int pass = 0;
        for (const Move& m : c.moves)
        {
            // Pumps only the passes between the previous move and this one, since atPass counts
            // from the request.
            m_drive->Pump(m.atPass - pass);
            pass = m.atPass;
            // What the root does first with every move.
            m_tip->OnMouseMoveTT(m.to, m.modifiers);
        }
        // The passes already pumped are added to those still needed: after a restart at 20 another
        // 50 follow, which makes 70.
        EXPECT_EQ(pass + PassesUntilShown(200), c.shownAfter);
        EXPECT_EQ(m_tip->GetText().StdString(), "Gain: 050%");
        // Otherwise the next case would find its control already shown, and the text would change
        // at once instead of waiting.
        m_tip->HideToolTip();
    }
}

TEST_F(ToolTip, ARepeatedRequestForTheWaitingControlKeepsItsCountdown)
{
    m_drive->Move({120, 120});
    m_root->SetToolTipText(VString("a"), m_knob.get(), false, ICtrlToolTipProvider::kToolTipCentredBelow);
    m_drive->Pump(30);
    m_root->SetToolTipText(VString("b"), m_knob.get(), false, ICtrlToolTipProvider::kToolTipCentredBelow);
    // Thirty passes are gone, so 20 of the 50 remain. A restarted countdown would need 50 here.
    // The text is the newer one all the same.
    EXPECT_EQ(PassesUntilShown(100), 20);
    EXPECT_EQ(m_tip->GetText().StdString(), "b");
}

TEST_F(ToolTip, AProviderAsksOnEnterMovePressAndWheelAndEachShowsAtOnce)
{
    EventProvider provider;
    m_knob->SetToolTipProvider(&provider);
    struct Step
    {
        std::function<void()> act;
        int event; // the last one the provider was asked for
    };
    // The first move raises two requests, entered and then moved, so the last one seen is the
    // move.
    const Step steps[] = {
        {[&] { m_drive->Move({120, 120}); }, CtrlEvent::eMouseMove}, // after the entered one
        {[&] { m_drive->Move({122, 121}); }, CtrlEvent::eMouseMove},
        {[&] { m_drive->Press({122, 121}); }, CtrlEvent::eMouseLButtonDown},
        {[&] { m_drive->Wheel({122, 121}, 1.0f); }, CtrlEvent::eMouseWheel},
    };
    for (const Step& step : steps)
    {
        // Hiding first makes each step prove that it shows the tooltip by itself.
        m_tip->HideToolTip();
        step.act();
        // No pass is pumped in between, so a provider's text skips the countdown.
        EXPECT_TRUE(m_tip->IsToolTipVisible()) << step.event;
        EXPECT_EQ(m_tip->GetToolTipCtrl(), m_knob.get());
        ASSERT_FALSE(provider.events.empty());
        EXPECT_EQ(provider.events.back(), step.event);
    }
    // The list is never cleared, so its front is still the first request of the first move.
    EXPECT_EQ(provider.events.front(), CtrlEvent::eMouseEntered);
    // Below the knob, centred: "Gain: 050%" is 100 wide, the box 110 by 20.
    EXPECT_EQ(m_tip->GetBox(), TRect<int>(65, 140, 110, 20));
}

TEST_F(ToolTip, TheShownControlFollowsAChangingValueAtOnce)
{
    VCtrl::ToolTipLongPercentageProvider provider;
    m_knob->SetToolTipProvider(&provider);
    m_knob->value = 0.5f;
    m_drive->Move({120, 120});
    ASSERT_TRUE(m_tip->IsToolTipVisible());
    EXPECT_EQ(m_tip->GetText().StdString(), "Gain: 050%");
    m_knob->value = 0.75f;
    // A value change alone asks for nothing here; the small move makes the root ask the provider
    // again, and the new text follows.
    m_drive->Move({120, 121});
    EXPECT_EQ(m_tip->GetText().StdString(), "Gain: 075%");
    // Without the immediate flag too, for the control already shown.
    m_root->SetToolTipText(VString("Gain: 080%"), m_knob.get(), false, ICtrlToolTipProvider::kToolTipCentredBelow);
    EXPECT_EQ(m_tip->GetText().StdString(), "Gain: 080%");
    // The text went straight into the shown tooltip, so nothing is left waiting.
    EXPECT_FALSE(m_tip->IsToolTipPending());
}

TEST_F(ToolTip, TheNinePositionsUseTheUnclampedSizeThenTheAdjustment)
{
    // "abc": 30 by 14, so tw 40 and th 19; the box is 40 by 20.
    const TRect<int> anchor(100, 100, 40, 40);
    struct Case
    {
        int position;
        // The first two numbers shift the box. The last two replace its width and height where
        // they are not zero.
        TRect<int> adjustment;
        TRect<int> box;
    };
    // Placement uses the height of 19, although the box is drawn 20 high. Above the anchor,
    // position 0 gives 100 - 19 - 5 = 76, and position 7, without the gap, gives 100 - 19 = 81.
    // Beside it, 100 + (40 - 19) / 2 is 110 after rounding down. A fixed size of 70 by 30 leaves
    // the corner at (100, 76), and a negative width is held at 0.
    const Case cases[] = {
        {0, {}, {100, 76, 40, 20}},   {1, {}, {140, 76, 40, 20}},  {2, {}, {140, 110, 40, 20}},
        {3, {}, {140, 140, 40, 20}},  {4, {}, {100, 140, 40, 20}}, {5, {}, {100, 140, 40, 20}},
        {6, {}, {60, 110, 40, 20}},   {7, {}, {100, 81, 40, 20}},  {8, {}, {100, 110, 40, 20}},
        {9, {}, {100, 100, 40, 20}},
        // Offsets move it; a fixed size replaces it but not the placement.
        {4, {5, -3, 0, 0}, {105, 137, 40, 20}},
        {0, {0, 0, 70, 30}, {100, 76, 70, 30}},
        {4, {0, 0, -5, 12}, {100, 140, 0, 12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Box(anchor, "abc", c.position, c.adjustment), c.box) << "position " << c.position;
    // Two lines: the wider line, both heights and the gap of 5.
    EXPECT_EQ(Box(anchor, "a\nbb", 4), TRect<int>(105, 140, 30, 38));
    // The width is 2 x 10 + 10 = 30, so x is 100 + (40 - 30) / 2 = 105. The height is 2 x (14 + 5)
    // = 38, where an empty third line would have added another 19.
    EXPECT_EQ(Box(anchor, "a\nbb\n", 4), TRect<int>(105, 140, 30, 38)) << "a final line feed adds no line";
}

TEST_F(ToolTip, TheBoxIsKeptInsideTheRootOnEverySide)
{
    struct Case
    {
        const char* what;
        TRect<int> anchor;
        const char* text;
        int position;
        TRect<int> box;
    };
    // On the right, a box 70 wide centred on 390 would span 355 to 425, so it moves back to 400 -
    // 70 = 330. At the bottom it would start at 300 and moves up to 280. The 45 characters need
    // 460, more than the root has; ending at the right edge would give x = -60, so the left edge
    // wins and x is 0. At the top, position 0 would give 0 - 24, and y is held at 0.
    const Case cases[] = {
        {"right: ends at the right edge", {380, 100, 20, 20}, "abcdef", 4, {330, 120, 70, 20}},
        {"bottom: pushed up", {100, 290, 20, 10}, "abc", 4, {90, 280, 40, 20}},
        {"left", {0, 100, 20, 20}, "abc", 6, {0, 100, 40, 20}},
        {"wider than the root: never a negative x", {100, 100, 20, 20}, "0123456789012345678901234567890123456789abcde",
         4, {0, 120, 460, 20}},
        // Above a control at the window's top.
        {"top, position 0", {100, 0, 40, 20}, "abc", 0, {100, 0, 40, 20}},
        {"top, position 1", {100, 5, 40, 20}, "abc", 1, {140, 0, 40, 20}},
        {"top, position 7", {100, 10, 40, 20}, "abc", 7, {100, 0, 40, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(Box(c.anchor, c.text, c.position), c.box) << c.what;
}

TEST_F(ToolTip, WhileShownItIsTheRootsChildAndItHidesByItself)
{
    m_tip->ShowToolTip({100, 100, 40, 40}, VString("abc"), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    EXPECT_EQ(m_tip->GetParent(), m_root.get());
    EXPECT_EQ(m_tip->ID(), -5000);
    EXPECT_TRUE(m_tip->IsVisible());
    EXPECT_EQ(m_tip->GetRect(), TRect<int>(100, 140, 40, 20));
    EXPECT_FALSE(m_tip->IsEnabled()) << "it takes no input";
    // One pass short of the display time of 150, so that the single pass below is the one that
    // hides it.
    m_drive->Pump(149);
    EXPECT_TRUE(m_tip->IsToolTipVisible());
    // Taking the rectangle empties it. What is read at the end then comes from the hiding, not
    // from the showing.
    m_root->TakeInvalidRect();
    m_drive->Pump();
    EXPECT_FALSE(m_tip->IsToolTipVisible());
    EXPECT_FALSE(m_tip->IsVisible());
    EXPECT_EQ(m_tip->GetToolTipCtrl(), nullptr);
    // The box (100, 140, 40, 20) moves out by 2 on each side, so its width and height grow by 4.
    EXPECT_EQ(m_root->TakeInvalidRect(), TRect<int>(98, 138, 44, 24)) << "the box grown by 2";
}

TEST_F(ToolTip, AReleaseHidesAfter100TicksOrAtOnceForPosition8)
{
    EventProvider provider;
    m_knob->SetToolTipProvider(&provider);
    m_drive->Move({120, 120});
    m_drive->Pump(10);
    m_drive->Release({120, 120});
    EXPECT_TRUE(m_tip->IsToolTipVisible());
    EXPECT_EQ(m_tip->GetHideCountdown(), 100) << "replaces the 140 left of the display time";
    // Of the 100 passes set by the release 99 go by here, and the next one hides the tooltip.
    m_drive->Pump(99);
    EXPECT_TRUE(m_tip->IsToolTipVisible());
    m_drive->Pump();
    EXPECT_FALSE(m_tip->IsToolTipVisible());

    provider.position = ICtrlToolTipProvider::kToolTipOverLeftEdge;
    // The move makes the root ask again, which brings the hidden tooltip back with the new
    // position.
    m_drive->Move({121, 121});
    ASSERT_TRUE(m_tip->IsToolTipVisible());
    m_drive->Release({121, 121});
    // No pass is pumped after the release, so this position leaves no countdown to wait for.
    EXPECT_FALSE(m_tip->IsToolTipVisible());
}

TEST_F(ToolTip, RemovingTheControlHidesItsTooltipButNotAnothers)
{
    VObjectRef<ValueCtrl> other = VFoundation::MakeRef<ValueCtrl>();
    other->Init(2, {200, 100, 40, 40}, m_root.get());
    m_tip->ShowToolTip({100, 100, 40, 40}, VString("abc"), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    // The tooltip belongs to the knob, so removing a sibling must not touch it.
    m_root->RemoveChild(other.get());
    EXPECT_TRUE(m_tip->IsToolTipVisible());
    // The fixture still holds a reference to the knob, so it is the removal from the root that
    // hides the tooltip, not the destruction of the control.
    m_root->RemoveChild(m_knob.get());
    EXPECT_FALSE(m_tip->IsToolTipVisible());
    // The tooltip also forgets the control, so it keeps no pointer to something no longer in the
    // root.
    EXPECT_EQ(m_tip->GetToolTipCtrl(), nullptr);
}

TEST_F(ToolTip, NothingShowsForBlankTextsUnboundTooltipsOrUnderAModalWithoutTooltips)
{
    m_tip->ShowToolTip({100, 100, 40, 40}, VString(" \t "), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    EXPECT_FALSE(m_tip->IsToolTipVisible()) << "all white space";
    m_tip->ShowToolTip({100, 100, 40, 40}, VString("abc"), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    // A visible tooltip is needed first, or the next check could not tell hiding from never
    // showing.
    ASSERT_TRUE(m_tip->IsToolTipVisible());
    m_tip->ShowToolTip({100, 100, 40, 40}, VString(""), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    EXPECT_FALSE(m_tip->IsToolTipVisible()) << "an empty text hides";

    VObjectRef<ValueCtrl> modal = VFoundation::MakeRef<ValueCtrl>();
    modal->Init(3, {0, 0, 50, 50}, m_root.get());
    modal->tips = false;
    // The request below is for the knob, not for the modal control, yet it is refused because the
    // modal control answers that it supports no tooltips.
    m_root->SetModalCtrl(modal.get());
    m_tip->ShowToolTip({100, 100, 40, 40}, VString("abc"), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    EXPECT_FALSE(m_tip->IsToolTipVisible());
    // Clears the modal state, so that the last check fails to show for its own reason: the tooltip
    // was never initialised with a root.
    m_root->SetModalCtrl(nullptr);

    VObjectRef<CtrlToolTip> unbound = CtrlToolTip::NewTyped();
    unbound->ShowToolTip({100, 100, 40, 40}, VString("abc"), m_knob.get(), true,
                         ICtrlToolTipProvider::kToolTipCentredBelow, {});
    EXPECT_FALSE(unbound->IsToolTipVisible());
}

TEST_F(ToolTip, TwoLinesAreDrawnInTwoStripsOfTheBox)
{
    // Fixes the text colour, so that the logged calls can be compared whole.
    m_tip->SetStyleAttribute(VCtrl::CtrlStyle::colText, VCtrl::SColour(255, 255, 255, 255));
    m_tip->ShowToolTip({100, 100, 40, 40}, VString("a\nbb"), m_knob.get(), true,
                       ICtrlToolTipProvider::kToolTipCentredBelow, {});
    // The strips below are each half of this height, 38 / 2 = 19, so a wrong box would make the
    // comparison meaningless.
    ASSERT_EQ(m_tip->GetBox(), TRect<int>(105, 140, 30, 38));
    RecordingGraphicsContext context;
    m_tip->Draw(context);
    std::vector<std::string> texts;
    for (const std::string& call : context.GetLog())
        if (call.rfind("DrawText", 0) == 0) texts.push_back(call);
    // The rectangles are in the tooltip's own coordinates, so the first strip starts at (0, 0) and
    // not at (105, 140). Each strip has the full width of 30, whatever the length of its line.
    EXPECT_EQ(texts, (std::vector<std::string>{"DrawText(0, 0, 30, 19, 1, 1) rgba(255,255,255,255) \"a\"",
                                               "DrawText(0, 19, 30, 19, 1, 1) rgba(255,255,255,255) \"bb\""}));
}

// --- Providers ----------------------------------------------------------------------

TEST(ToolTipProviders, EveryTextByteForByte)
{
    VCtrl::InitializeLibrary();
    {
        // The inner block releases the control before the library is taken down.
        VObjectRef<ValueCtrl> gain = VFoundation::MakeRef<ValueCtrl>();
        gain->SetDisplayName(SString("Gain"));
        VCtrl::ToolTipNameProvider name;
        VCtrl::ToolTipLongPercentageProvider percent;
        // The value is mapped onto the range from 0 to 2: 0.5 becomes a gain of 1, or 0 dB, and
        // 1.0 becomes 2, or 6.02 dB.
        VCtrl::ToolTipCustomLinearGainToDBProvider linear(0.0f, 2.0f);
        VCtrl::ToolTipBoolProvider onOff;
        VCtrl::ToolTipDepthProvider depth;
        VCtrl::ToolTipTextProvider text;
        VCtrl::ToolTipMidiProvider midi;
        VCtrl::ToolTipDB15Provider db15;
        struct Case
        {
            ICtrlToolTipProvider* provider;
            float value;
            bool on;
            const char* expected;
        };
        // Percentages are padded to three places with the sign counted, hence "-20%". Depth is (2
        // x value - 1) x 100, so 0.75 gives +050%. MIDI is value x 128 cut to a whole number and
        // held to 0..127: 0.999 gives 127.87 and so 127. The db15 figures fit 20 log10(2 x value
        // cubed): 0.5 gives a gain of 0.25, or -12.04 dB, and 0.01 gives about -114 dB, which is
        // shown as minus infinity.
        const Case cases[] = {
            {&name, 0.3f, false, "Gain"},
            {&percent, 0.0f, false, "Gain: 000%"},
            {&percent, 0.5f, false, "Gain: 050%"},
            {&percent, 1.0f, false, "Gain: 100%"},
            {&percent, -0.2f, false, "Gain: -20%"},
            {&linear, 0.5f, false, "Gain: 0.00dB"},
            {&linear, 0.0f, false, "Gain: -oodB"},
            {&linear, 1.0f, false, "Gain: 6.02dB"},
            {&linear, -1.0f, false, "Gain: -oodB"},
            {&onOff, 0.0f, true, "Gain: On"},
            {&onOff, 1.0f, false, "Gain: Off"},
            {&depth, 0.5f, false, "Gain: +000%"},
            {&depth, 0.0f, false, "Gain: -100%"},
            {&depth, 1.0f, false, "Gain: +100%"},
            {&depth, 0.75f, false, "Gain: +050%"},
            {&depth, 0.25f, false, "Gain: -050%"},
            {&depth, 1.5f, false, "Gain: +200%"},
            {&text, 0.5f, false, "as given"},
            {&midi, 0.0f, false, "Gain: 000"},
            {&midi, 0.5f, false, "Gain: 064"},
            {&midi, 0.999f, false, "Gain: 127"},
            {&midi, 1.0f, false, "Gain: 127"}, // 128 would leave the MIDI range
            {&midi, 2.0f, false, "Gain: 127"},
            {&midi, -0.5f, false, "Gain: 000"},
            {&db15, 1.0f, false, "Gain: 6.00dB"}, // 6.0206 held at 6
            {&db15, 0.5f, false, "Gain: -12.04dB"},
            {&db15, 0.1f, false, "Gain: -53.98dB"},
            {&db15, 0.0f, false, "Gain: -\xE2\x88\x9E" "dB"},
            {&db15, 0.01f, false, "Gain: -\xE2\x88\x9E" "dB"}, // below -100
            {&db15, -1.0f, false, "Gain: -\xE2\x88\x9E" "dB"}, // never "nan"
            {&db15, 2.0f, false, "Gain: 6.00dB"},
        };
        for (const Case& c : cases)
        {
            gain->value = c.value;
            gain->on = c.on;
            // Preset so that the two kinds of provider can be told apart: the text provider keeps
            // what it is handed, the others must overwrite it.
            VString out("as given");
            // Four different numbers, so that a change to any one of them would show.
            TRect<int> adjustment(1, 2, 3, 4);
            c.provider->GetToolTipText(VCtrl::CToolTipProviderRequest(gain.get(), {}, 0, 1), out, adjustment);
            EXPECT_EQ(out.StdString(), c.expected) << "value " << c.value;
            EXPECT_EQ(adjustment, TRect<int>(1, 2, 3, 4)) << "no provider touches the adjustment";
            EXPECT_EQ(c.provider->GetToolTipPosition(), ICtrlToolTipProvider::kToolTipCentredBelow);

            VString none("x");
            c.provider->GetToolTipText(VCtrl::CToolTipProviderRequest(nullptr, {}, 0, 1), none, adjustment);
            // With no control to read, the providers clear the text, again except for the text
            // provider, which leaves the caller's "x".
            EXPECT_EQ(none.StdString(), c.provider == &text ? "x" : "") << "without a control";
        }

        struct Range
        {
            float min, max, keptMin, keptMax;
        };
        // A maximum not above the minimum becomes the minimum plus 1, so (0.5, 0.2) is kept as
        // (0.5, 1.5). A negative minimum is then raised to 0. The order shows in (-1, -2): the
        // maximum first becomes -1 + 1 = 0 and the minimum follows to 0. Raising the minimum first
        // would have given a maximum of 1.
        for (const Range& r : {Range{-1.0f, 0.5f, 0.0f, 0.5f}, Range{1.0f, 1.0f, 1.0f, 2.0f},
                               Range{0.5f, 0.2f, 0.5f, 1.5f}, Range{-1.0f, -2.0f, 0.0f, 0.0f}})
        {
            VCtrl::ToolTipCustomLinearGainToDBProvider p(r.min, r.max);
            EXPECT_FLOAT_EQ(p.GetMin(), r.keptMin) << r.min << " " << r.max;
            EXPECT_FLOAT_EQ(p.GetMax(), r.keptMax) << r.min << " " << r.max;
        }
    }
    VCtrl::UninitializeLibrary();
}

// The providers read the values the value controls answer.
TEST(ToolTipProviders, ReadTheKnobsAndButtonsOwnValues)
{
    VCtrl::InitializeLibrary();
    {
        // Real controls take the place of ValueCtrl here, to show that a value set through
        // SetValue is the one that FloatValue or BoolValue gives the providers.
        VObjectRef<VCtrl::CtrlKnob> knob = VCtrl::CtrlKnob::NewTyped();
        knob->SetDisplayName(SString("Tune"));
        knob->SetValue(0.25f);
        VObjectRef<VCtrl::CtrlButton> mute = VCtrl::CtrlButton::NewTyped();
        mute->SetDisplayName(SString("Mute"));
        mute->SetValue(true);
        VString out;
        TRect<int> adjustment;
        VCtrl::ToolTipLongPercentageProvider().GetToolTipText(VCtrl::CToolTipProviderRequest(knob.get(), {}, 0, 1), out,
                                                               adjustment);
        // 0.25 becomes 25 and is padded to three places.
        EXPECT_EQ(out.StdString(), "Tune: 025%");
        VCtrl::ToolTipBoolProvider().GetToolTipText(VCtrl::CToolTipProviderRequest(mute.get(), {}, 0, 1), out, adjustment);
        EXPECT_EQ(out.StdString(), "Mute: On");
    }
    VCtrl::UninitializeLibrary();
}

TEST(ToolTipProviders, TheStaticTextsUseTheCallersPrefixUnchanged)
{
    // The static forms take no control. The prefix stands where the name and colon would be, so
    // the caller supplies any space before the value.
    const auto unity = [](float x) {
        VString out;
        VCtrl::ToolTipDBUnityProvider::GetToolTipText(VString("Out "), x, out);
        return out.StdString();
    };
    const auto pan = [](float v) {
        VString out;
        VCtrl::ToolTipPanProvider::GetToolTipText(VString("Pan "), v, out);
        return out.StdString();
    };
    const auto onOff = [](bool on) {
        VString out;
        VCtrl::ToolTipBoolProvider::GetToolTipText(VString("Mute "), on, out);
        return out.StdString();
    };
    EXPECT_DOUBLE_EQ(VCtrl::ToolTipDBUnityProvider::ms_mappedLimit, 1.9287498479639178e-22);
    EXPECT_EQ(unity(1.0f), "Out 0.00dB");
    EXPECT_EQ(unity(0.0f), "Out -oodB");
    EXPECT_EQ(unity(2.0f), "Out 6.02dB") << "decibels of a gain: 20 log10";
    EXPECT_EQ(unity(0.5f), "Out -6.02dB");
    EXPECT_EQ(unity(10.0f), "Out 20.00dB");
    EXPECT_EQ(unity(1e-3f), "Out -60.00dB");
    // A negative gain has no logarithm, so it gets the same text as silence.
    EXPECT_EQ(unity(-1.0f), "Out -oodB");
    EXPECT_EQ(unity(1e-6f), "Out -oodB") << "-120 dB is below -100";
    EXPECT_EQ(pan(0.5f), "Pan C");
    // The distance from the centre is (0.25 - 0.5) x 200 = -50; the sign picks the side and the
    // number is padded with a space to three places.
    EXPECT_EQ(pan(0.25f), "Pan  50% L");
    EXPECT_EQ(pan(0.75f), "Pan  50% R");
    EXPECT_EQ(pan(0.0f), "Pan 100% L");
    EXPECT_EQ(pan(1.0f), "Pan 100% R");
    // 1.3 would come to 160, so the value is held at the end of its range, as -3 is on the left.
    EXPECT_EQ(pan(1.3f), "Pan 100% R");
    EXPECT_EQ(pan(-3.0f), "Pan 100% L");
    EXPECT_EQ(onOff(true), "Mute On");
    EXPECT_EQ(onOff(false), "Mute Off");
}

} // namespace
