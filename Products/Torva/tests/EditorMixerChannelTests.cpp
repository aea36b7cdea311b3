// The mixer strip's shared body on the real instrument: connection, the
// output popup, reset, typed entry and the menu, modulation display and
// tooltips, effect lights, the meter, selection, display modes and the
// height-switched layouts.

#include "MixerBench.h"

#include "AudioOutputs.h"
#include "CToolTipProviderRequest.h"
#include "ConversionFunctions.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Effect.h"
#include "EffectChain.h"
#include "GlobalAux.h"
#include "Pad.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "Styles.h"
#include "GlobalAux.h"
#include "IQuellixHost.h"
#include "Layer.h"
#include "AudioFileManager.h"
#include "WaveTestFiles.h"
#include "LockCounter.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "SkinLint.h"
#include "ToolTipProviders.h"
#include "Torva2_EditBox.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VFoundation::SString;
using VFoundation::SValue;

// Value events carry the part that moved in `userValue`. Resets and typed entry are expected to
// report this one, while a drag on a knob's ring or disc can report a depth or both instead.
constexpr int kPart = VCtrl::QuellixBase::ePartPrimary;

// Pairs a control's name in the skin with the class it must have. The names are strings, so a
// control renamed in a skin would not break the build; this list is what makes such a rename show
// up as a failed test.
std::vector<SkinLint::Connection> StripConnections()
{
    return {{"VUMeter", "CtrlMultiChannelDBMeter"}, {"NameLabel", "CtrlTextBox"},    {"OutputCombo", "CtrlPopupButton"},
            {"GainSlider", "CtrlQuellixSlider"},    {"MuteButton", "CtrlButton"},    {"SoloButton", "CtrlButton"},
            {"PanKnob", "CtrlQuellixKnob"},         {"Pitch", "CtrlQuellixKnob"},    {"SendKnob0", "CtrlQuellixKnob"},
            {"SendKnob1", "CtrlQuellixKnob"},       {"SendKnob2", "CtrlQuellixKnob"}, {"SendKnob3", "CtrlQuellixKnob"},
            {"FxIndi0", "CtrlButton"},              {"FxIndi1", "CtrlButton"},       {"FxIndi2", "CtrlButton"},
            {"FxIndi3", "CtrlButton"},              {"FxIndi4", "CtrlButton"},       {"FxIndi5", "CtrlButton"},
            {"GainSection", "CtrlPanel"},           {"SendSection", "CtrlPanel"},    {"PanPanel", "CtrlPanel"},
            {"ButtonPanel", "CtrlPanel"}};
}

// Reads the three skins from the source tree without building a strip. Problems are added as
// non-fatal failures, so one run reports what is wrong in all three files instead of stopping at
// the first.
TEST(MixerStripSkins, EveryLayoutSkinHoldsTheControlsTheStripLooksUp)
{
    for (const char* file : {"Products/Torva/Resources/Mixer/MixerChannel.skin",
                             "Products/Torva/Resources/Mixer/MixerChannelMid.skin",
                             "Products/Torva/Resources/Mixer/MixerChannelLarge.skin"})
    {
        const SkinLint::Entry entry{file, StripConnections()};
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT))
            ADD_FAILURE() << problem;
    }
}

// Adds to the bench a strip on the smallest layout skin, tooltip text without a hover, and access
// to the typed-entry field.
class MixerStripTest : public MixerBench
{
protected:
    // The default height of 260 lies in the first layout range, which ends at 275, so a test that
    // does not pass a height works on the small layout. The engine defaults to 0, the one that
    // most messages in these tests address.
    TestMixerChannel* MakeStrip(int height = 260, int engine = 0)
    {
        return Strip<TestMixerChannel>("MixerChannel.skin", 7, height, 40, engine);
    }
    // Calls the control's tooltip function directly, so no pointer movement or delay is involved.
    // The rectangle and position are there because the function writes to them; just the text is
    // returned.
    std::string ToolTip(Ctrl* control)
    {
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        unsigned position = 0;
        const VCtrl::CToolTipProviderRequest request(VFoundation::VObjectRef<Ctrl>(control), {}, 0, 0);
        control->GetToolTipFunction()(&request, text, rect, position);
        return text.StdString();
    }
    // The root's shared field editor, seen as the concrete field class so that keys can be sent to
    // it. The cast is unchecked and holds only while the platform field is a `Torva2_TextField`.
    VCtrl::Torva2_TextField& Field()
    {
        return *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    }
};

// Pointers are asserted rather than expected because the lines below dereference them. Members
// found by index use the stream text to say which index failed.
TEST_F(MixerStripTest, ConnectsEveryNamedControlWithTheBaseSetUp)
{
    TestMixerChannel* strip = MakeStrip();
    ASSERT_NE(strip->GetMeter(), nullptr);
    ASSERT_NE(strip->GetNameLabel(), nullptr);
    ASSERT_NE(strip->GetOutputPopup(), nullptr);
    ASSERT_NE(strip->GetGainSlider(), nullptr);
    ASSERT_NE(strip->GetMuteButton(), nullptr);
    ASSERT_NE(strip->GetSoloButton(), nullptr);
    ASSERT_NE(strip->GetPanKnob(), nullptr);
    ASSERT_NE(strip->GetPitchKnob(), nullptr);
    // The pitch knob exists in the skin and is connected, but the shared set-up leaves it hidden
    // and disabled, so a null check alone would not describe its state.
    EXPECT_FALSE(strip->GetPitchKnob()->IsVisible());
    EXPECT_FALSE(strip->GetPitchKnob()->IsEnabled());
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(strip->GetSendKnob(i), nullptr) << i;
        // A send knob's ID doubles as its bus index: knob 2 stands for the third aux.
        EXPECT_EQ(strip->GetSendKnob(i)->ID(), i);
    }
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(strip->GetEffectIndicator(i), nullptr) << i;
        EXPECT_FALSE(strip->GetEffectIndicator(i)->IsEnabled()) << "display only";
    }
    // Display mode 0: the gain section shows, the sends do not.
    EXPECT_TRUE(strip->GetGainSlider()->GetParent()->IsVisible());
    EXPECT_FALSE(strip->GetSendKnob(0)->GetParent()->IsVisible());
    EXPECT_FALSE(strip->GetSendKnob(0)->GetParent()->IsEnabled());
    EXPECT_EQ(strip->GetMuteButton()->GetToolTipProvider(), &VCtrl::SharedOnOffToolTip());
    EXPECT_EQ(strip->GetSoloButton()->GetToolTipProvider(), &VCtrl::SharedOnOffToolTip());
    // The order matters as well as the count: the gain slider comes first and the pan knob second.
    // The send knobs are not in this list, although they do take part in the modulation display.
    EXPECT_EQ(strip->GetModulatableControls().size(), 2u);
    EXPECT_EQ(strip->GetModulatableControls()[0].get(), strip->GetGainSlider());
    EXPECT_EQ(strip->GetModulatableControls()[1].get(), strip->GetPanKnob());
    EXPECT_GE(strip->updates, 1) << "setting the delegate refreshes the controls";
    EXPECT_EQ(strip->GetQuellixSource(), 0);
    EXPECT_FALSE(strip->GetGainSlider()->IsDrawingSecondary());
}

// The class can still be looked up by name even though its factory returns nothing, so both halves
// are checked: an empty result from `New` and a registered name.
TEST_F(MixerStripTest, TheAbstractClassMakesNothingByName)
{
    EXPECT_FALSE(EditorMixerChannel::New());
    EXPECT_STREQ(EditorMixerChannel::TheClass()->Name(), "EditorMixerChannel");
}

TEST_F(MixerStripTest, ThePressOnTheStripsOwnSurfaceRaisesItsValueEvent)
{
    TestMixerChannel* strip = MakeStrip();
    // Below the title, right of the fader: the gain section's empty ground
    // is a child's; the strip's own ground is its title row's edge.
    const VCtrl::TPoint<int> at{strip->GetRect().x + 1, strip->GetRect().y + 29};
    // Shift stays held for the click so that the event has a modifier to carry. The following
    // `Hold(0)` lets it go, otherwise later input in the test would be shifted too.
    Hold(VCtrl::CtrlEvent::kShift).Click(at);
    Hold(0);
    const std::vector<ValueEvent> events = ValueEventsOf(strip);
    ASSERT_EQ(events.size(), 1u);
    // Masks out the shift bit before comparing, so other modifier bits in the event do not matter.
    EXPECT_EQ(events[0].modifiers & VCtrl::CtrlEvent::kShift, VCtrl::CtrlEvent::kShift);
}

TEST_F(MixerStripTest, TheOutputPopupListsEveryLocationAndMarksUsedSubOutputs)
{
    TestMixerChannel* strip = MakeStrip();
    VCtrl::CtrlPopupButton* popup = strip->GetOutputPopup();
    // One parent item, one master, 32 sub outputs and 4 aux buses make 38. The item index is
    // therefore the location's position in that order: "S 1" is item 2, "S 32" is item 33 and "Aux
    // 1" is item 34.
    ASSERT_EQ(popup->GetItemCount(), 38u);
    EXPECT_EQ(popup->GetItemTitle(0).StdString(), "Parent");
    EXPECT_EQ(popup->GetItemTitle(1).StdString(), "Master");
    EXPECT_EQ(popup->GetItemTitle(2).StdString(), "S 1");
    EXPECT_EQ(popup->GetItemTitle(33).StdString(), "S 32");
    EXPECT_EQ(popup->GetItemTitle(34).StdString(), "Aux 1");
    EXPECT_EQ(popup->GetItemTitle(37).StdString(), "Aux 4");
    EXPECT_EQ(popup->IntValue(), 0);
    EXPECT_EQ(popup->GetNumLines(), 5000);
    popup->SetValue(99);
    EXPECT_EQ(popup->IntValue(), 37) << "past the last item selects the last";

    // Pad 1 of engine 1 to sub output 3 and engine 1 to the master, through
    // the real handlers.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setPadOutputNoSelection, 0, 0, -1, -1, -1, -1,
                                            SValue(static_cast<int>(AudioOutputs::kSubOutput1 + 2)), {}, {}));
    // The message is handled by the instrument and not by the call itself, so the popup may be
    // questioned about used outputs only after this.
    Settle();
    // The image function compares and draws against a real menu, so one is fetched from the root
    // even though it is never opened with these items.
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = Root().GetOptionMenu(true, false, true, nullptr);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(popup->m_menuItemImageFunction);
    for (unsigned i = 0; i < popup->GetItemCount(); ++i)
    {
        // Asked once per item, as the menu would do while building its rows. The second result
        // says that the returned image takes the place of the item's own, and it must be true for
        // unmarked items too, so that an old mark is cleared.
        const auto [image, replace] = popup->m_menuItemImageFunction(i, popup->GetItemTitle(i), menu);
        EXPECT_TRUE(replace) << i;
        // Only the menu's block image counts as a mark; a null image or a different one counts as
        // unmarked.
        const bool marked = image && image == menu->GetBlockImage();
        // Comparing two booleans checks both directions: "S 3" (first sub output plus 2) must be
        // marked, and the other 37 items must not be.
        EXPECT_EQ(marked, popup->GetItemTitle(i).StdString() == "S 3") << popup->GetItemTitle(i).StdString();
    }
}

// One table over the fader and the pan knob: reset by double click and by
// the menu, typed entry by the double click with the setting off and by the
// menu, and the removal of every depth.
struct ControlCase
{
    // Picks the control under test and also becomes the suffix of the test's name, so it has to
    // stay a plain identifier.
    const char* name;
    // Where a reset must land, on the control's 0 to 1 scale.
    float reset;
    // A starting value away from the reset value; if the two were equal, a reset that did nothing
    // would pass.
    float moved;
};

// googletest finds this by argument-dependent lookup and prints the control's name on a failure
// instead of the struct's raw bytes.
void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerStripControlTest : public MixerStripTest, public ::testing::WithParamInterface<ControlCase>
{
protected:
    // A name other than "GainSlider" gives the pan knob. The casts bring two unrelated pointer
    // types to the common base, which the conditional operator needs.
    Ctrl* Control(TestMixerChannel* strip) const
    {
        return std::string(GetParam().name) == "GainSlider" ? static_cast<Ctrl*>(strip->GetGainSlider())
                                                            : static_cast<Ctrl*>(strip->GetPanKnob());
    }
    // The option is stored outside the strip and would carry over to later tests. googletest runs
    // this even when a fatal assertion ended the test early, so the setting goes back to true in
    // that case as well.
    void TearDown() override
    {
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
        MixerStripTest::TearDown();
    }
};

TEST_P(MixerStripControlTest, DoubleClickResetsByTheSettingElseOpensTypedEntry)
{
    TestMixerChannel* strip = MakeStrip();
    Ctrl* control = Control(strip);
    control->SetValue(GetParam().moved);
    // Drops whatever the set-up recorded, so the events read below come from the double click.
    m_valueEvents.clear();
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true));
    Drive().DoubleClick(RootDriver::CentreOf(*control));
    EXPECT_FLOAT_EQ(control->FloatValue(), GetParam().reset);
    std::vector<ValueEvent> events = ValueEventsOf(control);
    // Must be fatal: `back()` on an empty vector is undefined behaviour.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().userValue, kPart);
    // A reset is not a drag, so its event carries no pointer position and no modifiers, even
    // though a real click at the control's centre caused it.
    EXPECT_EQ(events.back().point, VCtrl::TPoint<int>(0, 0));
    EXPECT_EQ(events.back().modifiers, 0);

    control->SetValue(GetParam().moved);
    m_valueEvents.clear();
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), false));
    VCtrl::Torva2_TextField& field = Field();
    Drive().DoubleClick(RootDriver::CentreOf(*control));
    ASSERT_FALSE(field.IsHidden()) << "typed entry instead of a reset";
    // Shows that the double click opened the field without also resetting the control. This works
    // because the moved value differs from the reset value.
    EXPECT_NE(control->FloatValue(), GetParam().reset);
    VCtrl::TestSupport::FieldDriver keys(field);
    // Selects the text already in the field, so the "0" replaces it; without this the digit would
    // be added to the current value's text.
    keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
    keys.Type("0");
    // Return both commits the text and closes the field. The event that follows must look like any
    // other edit of the primary value.
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(field.IsHidden());
    events = ValueEventsOf(control);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().userValue, kPart);
    // "0" is 0 dB on the fader (unity) and the centre on the pan knob.
    EXPECT_NEAR(control->FloatValue(), GetParam().reset, 1e-4f);
}

// Walks the three menu rows in turn. Choosing a row closes the menu, so each choice starts with a
// fresh right click and a freshly fetched menu.
TEST_P(MixerStripControlTest, TheContextMenuResetsEditsAndRemovesModulation)
{
    TestMixerChannel* strip = MakeStrip();
    Ctrl* control = Control(strip);
    control->SetValue(GetParam().moved);
    m_valueEvents.clear();
    Drive().RightClick(RootDriver::CentreOf(*control));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    // The whole list is compared, so an added, missing or reordered row fails here.
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "Remove all modulation from this control"}));
    for (const MenuRow& row : Rows(*menu))
    {
        EXPECT_TRUE(row.enabled) << row.title;
        EXPECT_FALSE(row.image) << row.title;
    }
    Choose(ItemNamed(*menu, "Reset"));
    EXPECT_FLOAT_EQ(control->FloatValue(), GetParam().reset);
    // Exactly one event since the clear above: neither opening the menu nor the reset itself may
    // report a second change.
    ASSERT_EQ(ValueEventsOf(control).size(), 1u);
    EXPECT_EQ(ValueEventsOf(control)[0].userValue, kPart);

    Drive().RightClick(RootDriver::CentreOf(*control));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    VCtrl::Torva2_TextField& field = Field();
    Choose(ItemNamed(*menu, "Edit"));
    ASSERT_FALSE(field.IsHidden());
    // Leaves typed entry without committing, so the field is closed before the next right click on
    // the control.
    VCtrl::TestSupport::FieldDriver(field).Tap(XK_Escape, 0, "\x1b");

    Drive().RightClick(RootDriver::CentreOf(*control));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    // The strip under test writes down which controls it was asked to clear. One entry holding
    // this very pointer shows that the row acted once and on the control that was clicked.
    Choose(ItemNamed(*menu, "Remove all modulation from this control"));
    ASSERT_EQ(strip->removed.size(), 1u);
    EXPECT_EQ(strip->removed[0], control);
}

INSTANTIATE_TEST_SUITE_P(FaderAndPan, MixerStripControlTest,
                         ::testing::Values(ControlCase{"GainSlider", 0.7937005f, 0.2f},
                                           ControlCase{"PanKnob", 0.5f, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ties the fader's reset position to the conversion code: whatever position the strip resets to,
// the shared conversion must read it as 0 dB. The parameter table's 0.7937005 is the same position
// written as a number.
TEST_F(MixerStripTest, AUnityResetIsZeroDecibelsExactly)
{
    TestMixerChannel* strip = MakeStrip();
    strip->ResetControl(strip->GetGainSlider());
    EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(strip->GetGainSlider()->FloatValue()), 0.0f, 1e-4f);
}

// Sources 0, a voice source and a modulator slot; the unipolar flag through
// the instrument's own handler.
TEST_F(MixerStripTest, ModulationDisplayFollowsTheSourceTheKindAndThePolarity)
{
    TestMixerChannel* strip = MakeStrip();
    // The four send knobs join the two modulatable controls, because the secondary display and the
    // polarity must reach all six alike.
    std::vector<VCtrl::QuellixBase*> controls{strip->GetGainSlider(), strip->GetPanKnob()};
    for (int i = 0; i < 4; ++i) controls.push_back(strip->GetSendKnob(i));

    struct Case
    {
        int source;
        bool interacts;
        bool unipolar;
        bool shows;
    };
    // Source 0 is the plain parameter, so there is no depth to show. Velocity and the slot show
    // theirs, one unipolar and one bipolar. In the last row the strip's kind declines modulation,
    // so nothing shows although a slot is chosen.
    const Case cases[] = {
        {Defines::ActualParameter, true, false, false},
        {Defines::Velocity, true, true, true},
        {Defines::Slot1, true, false, true},
        {Defines::Slot1, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        strip->interacts = c.interacts;
        // The polarity is set before the source is chosen, so the strip has to read it from the
        // instrument at the moment of the choice.
        if (c.source != 0) SetUnipolar(c.source, c.unipolar);
        // The counter keeps rising over the cases, so each case compares with its own starting
        // point; more than one refresh is allowed.
        const int updates = strip->updates;
        ChooseSource(c.source);
        EXPECT_EQ(strip->GetQuellixSource(), c.source);
        EXPECT_GT(strip->updates, updates);
        for (VCtrl::QuellixBase* control : controls)
        {
            EXPECT_EQ(control->IsDrawingSecondary(), c.shows);
            // Polarity is checked even in the row where nothing is drawn: it follows the source
            // and not the display. For source 0 no polarity was set, so none is expected.
            if (c.source != 0)
            {
                EXPECT_EQ(control->IsPolar(), !c.unipolar);
            }
        }
    }

    // The polarity echo alone moves the display too.
    strip->interacts = true;
    // Slot 1 is still the chosen source and was bipolar in the last case. Turning it unipolar must
    // flip the knob from the echo alone, with no new source choice.
    SetUnipolar(Defines::Slot1, true);
    EXPECT_EQ(strip->GetQuellixSource(), Defines::Slot1);
    EXPECT_FALSE(strip->GetPanKnob()->IsPolar());
}

// The bench's knob gestures and the part each reports, on a strip large
// enough for a ring, with a slot source showing.
TEST_F(MixerStripTest, TheBenchGesturesReportTheirParts)
{
    // A height of 600 selects the third layout, whose pan knob has room for a ring apart from the
    // disc.
    TestMixerChannel* strip = MakeStrip(600);
    ChooseSource(Defines::Slot1);
    VCtrl::CtrlQuellixKnob* pan = strip->GetPanKnob();
    // Without the secondary display there is no depth ring to grab, and the first gesture would
    // test something else.
    ASSERT_TRUE(pan->IsDrawingSecondary());
    pan->SetValue(0.5f, VCtrl::QuellixBase::ePartPrimary);
    // Checks that the computed ring point really hits the knob; otherwise a miss would show up
    // later as a puzzling lack of events.
    ASSERT_EQ(Drive().Under(RingPoint(*pan)), pan);
    const struct
    {
        const char* what;
        std::function<void()> gesture;
        int part;
    } rows[] = {
        {"ring", [&] { RingDrag(*pan); }, VCtrl::QuellixBase::ePartDepth},
        {"disc", [&] { DiscDrag(*pan); }, VCtrl::QuellixBase::ePartBoth},
        {"Option on the disc", [&] { OptionDiscDrag(*pan); }, VCtrl::QuellixBase::ePartPrimary},
    };
    for (const auto& row : rows)
    {
        // Each gesture starts with an empty record, so its last event cannot be one left by the
        // row before.
        m_valueEvents.clear();
        row.gesture();
        const std::vector<ValueEvent> events = ValueEventsOf(pan);
        ASSERT_FALSE(events.empty()) << row.what;
        // A drag may raise several events; the last one stands for the gesture.
        EXPECT_EQ(events.back().userValue, row.part) << row.what;
    }
}

TEST_F(MixerStripTest, TooltipsShowTheSourceAndTheClampedModulatedValue)
{
    TestMixerChannel* strip = MakeStrip();
    VCtrl::CtrlQuellixKnob* pan = strip->GetPanKnob();
    const ConversionFunctions panText = ConversionFunctions::PanConversion(SString("Pan"));
    pan->SetValue(0.5f);
    // The prefix goes by the kind's answer alone; source 0 is named too.
    const std::string base =
        m_torva->GetTorvaAsQuellixHost()->GetQuellixSourceDisplayName(Defines::ActualParameter, false, false).StdString();
    // The expected form is the source's name, an arrow, the parameter's name, a line break and the
    // value. It appears with source 0 because the strip's kind accepts modulation, which is the
    // test strip's default.
    EXPECT_EQ(ToolTip(pan), base + " -> Pan:\n" + panText.GetString(0.5f, false).StdString());
    strip->interacts = false;
    EXPECT_EQ(ToolTip(pan), panText.GetString(0.5f, true).StdString()) << "no prefix: the plain description";
    // Searching backwards from position 0 can match only at the start, so this reads as "begins
    // with". The flag `true` passed to `GetString` above is what adds the "Pan: " part.
    EXPECT_EQ(ToolTip(pan).rfind("Pan: ", 0), 0u);
    strip->interacts = true;

    ChooseSource(Defines::Slot1);
    pan->SetValue(0.5f, VCtrl::QuellixBase::ePartPrimary);
    pan->SetValue(0.2f, VCtrl::QuellixBase::ePartDepth);
    const std::string source = m_torva->GetTorvaAsQuellixHost()->GetQuellixSourceDisplayName(Defines::Slot1, false, false).StdString();
    // With a value of 0.5 and a depth of 0.2, the second half of the text describes 0.7, the sum
    // and not the depth.
    const std::string expected = source + " -> Pan:\n" + panText.GetString(0.5f, false).StdString() + " -> " +
                                 panText.GetString(0.7f, false).StdString();
    EXPECT_EQ(ToolTip(pan), expected);

    // 0.5 plus 0.9 is 1.4, beyond the knob's range, so the text must describe 1.0.
    pan->SetValue(0.9f, VCtrl::QuellixBase::ePartDepth);
    EXPECT_NE(ToolTip(pan).find(" -> " + panText.GetString(1.0f, false).StdString()), std::string::npos)
        << "clamped: " << ToolTip(pan);
    pan->SetValue(0.0f, VCtrl::QuellixBase::ePartDepth);
    EXPECT_EQ(ToolTip(pan), source + " -> Pan:\n" + panText.GetString(0.5f, false).StdString()) << "no depth, no arrow";

    strip->interacts = false;
    EXPECT_EQ(ToolTip(strip->GetGainSlider()).rfind("Gain: ", 0), 0u) << ToolTip(strip->GetGainSlider());
}

TEST_F(MixerStripTest, EffectLightsFollowTheChainOnItsUpdatesOnly)
{
    TestMixerChannel* strip = MakeStrip(260, 1);
    // Fills or empties one effect slot of engine 1 through the instrument's own message. The slot
    // travels as the first value; the second is the effect, or an empty value to clear the slot.
    auto put = [this](int slot, bool effect) {
        VFoundation::VObjectRef<Effect> made;
        if (effect)
        {
            made = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
            made->SetEffect(Effect::kDelay, m_torva->GetSongInfo(), true);
        }
        EXPECT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setEffect, 1, -1, -1, -1, -1, -1, SValue(slot),
                                                effect ? SValue(made.get()) : SValue(), {}));
        Settle();
    };
    put(2, true);
    // Slot 2 lights indicator 2 and no other, which also rules out an index shifted by one.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(strip->GetEffectIndicator(i)->BoolValue(), i == 2) << i;
    put(2, false);
    EXPECT_FALSE(strip->GetEffectIndicator(2)->BoolValue()) << "emptied";

    // Unrelated messages leave the lights, even when the chain differs.
    strip->GetEffectIndicator(4)->SetValue(true);
    // Indicator 4 was lit by hand while its slot is empty, so it serves as a marker: it stays lit
    // for as long as the strip does not read the chain again. Neither the mixer update nor the aux
    // rename may cause that.
    Hand(strip, MessageType::e_updateEngineMixer, {1});
    Hand(strip, MessageType::e_updateGlobalAuxNameChanged, {7});
    EXPECT_TRUE(strip->GetEffectIndicator(4)->BoolValue());
    // The general update does read the chain again, and the hand-set light goes out.
    Hand(strip, MessageType::e_updateAll);
    EXPECT_FALSE(strip->GetEffectIndicator(4)->BoolValue());
    strip->GetEffectIndicator(4)->SetValue(true);
    // With no message to inspect, the second argument alone makes the strip read the chain.
    strip->UpdateEffectIndicators(nullptr, true);
    EXPECT_FALSE(strip->GetEffectIndicator(4)->BoolValue()) << "forced";
}

TEST_F(MixerStripTest, AuxNamesReachTheSendKnobs)
{
    TestMixerChannel* strip = MakeStrip();
    ASSERT_TRUE(m_torva->GetGlobalAux(2));
    m_torva->GetGlobalAux(2)->SetName("Plate");
    // The message carries just the bus index; the name is taken from the bus. Knob 1 keeps the
    // default "Aux 2", since names count from 1 and indexes from 0.
    Hand(strip, MessageType::e_updateGlobalAuxNameChanged, {2});
    EXPECT_EQ(strip->GetSendKnob(2)->GetDisplayName().StdString(), "Plate");
    EXPECT_EQ(strip->GetSendKnob(1)->GetDisplayName().StdString(), "Aux 2");
}

TEST_F(MixerStripTest, TheMeterIsFedLeftFirstOnlyWhileShown)
{
    TestMixerChannel* strip = MakeStrip();
    // As the voice engine leaves an engine's block peaks for the meters.
    static_cast<IStepSequencerDelegate*>(m_torva)->SetEngineOutputLevel(-0.5f, 0.5f, -0.05f, 0.05f, 0);
    // The tick is called by hand, so exactly one read of the levels is expected. The peaks written
    // above were 0.5 for the left and 0.05 for the right, so swapped channels would reverse the
    // comparison below.
    strip->ATC_Tick();
    ASSERT_EQ(strip->GetMeter()->GetChannels().size(), 2u);
    const float left = strip->GetMeter()->GetChannels()[0].envelope;
    const float right = strip->GetMeter()->GetChannels()[1].envelope;
    EXPECT_GT(left, right) << "left first";
    EXPECT_EQ(strip->levelReads, 1);

    // Hides the parent and leaves the strip's own flag alone: the strip must look up the tree, not
    // just at itself. The second half does the opposite, with the parent shown and the strip
    // hidden, and the read count stays at 1 both times.
    strip->GetParent()->SetVisible(false);
    strip->ATC_Tick();
    EXPECT_EQ(strip->levelReads, 1) << "the hidden page's strip is not fed";
    strip->GetParent()->SetVisible(true);
    strip->SetVisible(false);
    strip->ATC_Tick();
    EXPECT_EQ(strip->levelReads, 1);
}

// A sox tone on pad 1 of engine 1, played by a note through the host: the
// blocks' peaks reach the meter, the louder left channel first.
TEST_F(MixerStripTest, LevelsOfRealAudioBlocksReachTheMeter)
{
    TestMixerChannel* strip = MakeStrip();
    const std::string tone = WaveTestFiles::Sines("mixer-tone.wav", 48000, {220.0, 330.0}, 0.9);
    VFoundation::VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(tone));
    ASSERT_TRUE(file && file->HasAudioBuffer());
    VFoundation::VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0, 0, 0, m_torva, nullptr);
    layer->SetAudioFile(file, true);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setLayer, 0, 0, 0, -1, -1, -1, SValue(layer.get()), {}, {}));
    // The layer has to be in place before the note arrives, or the blocks below would be silent.
    Settle();
    // Panned hard left: the left meter is the louder.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setEngineParameter, 0, -1, -1, -1, -1, -1, SValue(0.0f),
                                            SValue(static_cast<int>(Engine::Pan)), SValue(0)));
    Settle();
    m_host.ClearEvents();
    // A note-on for note 36 at full velocity, placed at the start of the block.
    m_host.AddMidiEvent(0, 0x90, 36, 127);
    m_host.SendEvents();
    // Read after each block, as the page's tick does (the editor's tick clears them).
    float loudest[2] = {0.0f, 0.0f};
    // Eight blocks of 512 frames. The highest envelope is kept for each side, because the sound
    // may not have risen yet in the first block and the envelope can fall between reads.
    for (int block = 0; block < 8; ++block)
    {
        m_host.ProcessReplacing(512);
        strip->ATC_Tick();
        for (int side = 0; side < 2; ++side)
            loudest[side] = std::max(loudest[side], strip->GetMeter()->GetChannels()[static_cast<size_t>(side)].envelope);
    }
    EXPECT_GT(loudest[0], 0.05f) << "the tone reached the meter";
    EXPECT_GT(loudest[0], loudest[1]) << "left first";
}

// The strip polls what the audio side writes; it never waits on it.
TEST_F(MixerStripTest, TickLayoutAndMessagesTakeNoLock)
{
    // Skips instead of passing when locks are not counted, since a count of zero would then prove
    // nothing.
    if (!TorvaTest::ScopedLockCounter::CountsLocks()) GTEST_SKIP() << "no lock counter in this build";
    TestMixerChannel* strip = MakeStrip(260);
    static_cast<IStepSequencerDelegate*>(m_torva)->SetEngineOutputLevel(-0.5f, 0.5f, -0.2f, 0.2f, 0);
    // Counting starts here, so locks taken while building the strip or writing the level stay out
    // of the result.
    TorvaTest::ScopedLockCounter locks;
    strip->ATC_Tick();
    // Going from 260 to 600 changes the layout index, so the whole layout is applied during the
    // count and not merely a rectangle stored.
    strip->SetRect(40, 60, 84, 600);
    Hand(strip, MessageType::e_updateEffectChain, {0});
    Hand(strip, MessageType::e_quellixSourceChanged, {}, {SValue(static_cast<int>(Defines::Slot1))});
    EXPECT_EQ(locks.Locks(), 0);
}

TEST_F(MixerStripTest, SelectionStylesAndDisplayModes)
{
    TestMixerChannel* strip = MakeStrip();
    struct Case
    {
        bool selected;
        bool primary;
        const char* style;
    };
    // An unselected strip takes the plain style even when it is flagged as primary; the second
    // flag matters only together with the first.
    for (const Case& c : {Case{true, true, "MixerChannelEditTitleSelectedStyle"},
                          Case{true, false, "MixerChannelEditTitleSubSelStyle"},
                          Case{false, true, "MixerChannelEditTitleStyle"}})
    {
        strip->SetSelected(c.selected, c.primary);
        // Needed before the comparison: if the style were missing altogether, a null on both sides
        // would compare equal and pass.
        ASSERT_TRUE(strip->GetNameLabel()->GetAssignedStyle());
        EXPECT_EQ(strip->GetNameLabel()->GetAssignedStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString(c.style)))
            << c.style;
    }

    // The sections are reached as the parents of the controls they hold, because it is the panels
    // that get shown and hidden.
    Ctrl* gain = strip->GetGainSlider()->GetParent();
    Ctrl* sends = strip->GetSendKnob(0)->GetParent();
    struct Mode
    {
        int mode;
        bool gainShown;
        bool sendsShown;
    };
    // Mode 1 shows the sends and mode 0 the gain section. Modes 2 and 7 show neither, so an
    // unlisted value hides both. Mode 0 comes last to prove that the gain section returns after
    // being hidden.
    for (const Mode& m : {Mode{1, false, true}, Mode{2, false, false}, Mode{7, false, false}, Mode{0, true, false}})
    {
        strip->SetDisplayMode(static_cast<EditorMixerChannel::DisplayMode>(m.mode));
        EXPECT_EQ(gain->IsVisible(), m.gainShown) << m.mode;
        EXPECT_EQ(gain->IsEnabled(), m.gainShown) << m.mode;
        EXPECT_EQ(sends->IsVisible(), m.sendsShown) << m.mode;
        EXPECT_EQ(sends->IsEnabled(), m.sendsShown) << m.mode;
    }
}

TEST_F(MixerStripTest, DisplayModeChangesNothingWithoutTheFirstSendKnob)
{
    TestMixerChannel* strip = MakeStrip();
    // The panel is reached through the knob, so it must be fetched before the knob is removed.
    Ctrl* sends = strip->GetSendKnob(0)->GetParent();
    // A skin without a first send knob: the knob leaves before connecting.
    sends->RemoveChild(strip->GetSendKnob(0));
    // Connecting again makes the strip drop its pointer to the removed knob. The other send knobs
    // are found as before, so a gap in the numbering does not stop the search.
    strip->ConnectControls();
    ASSERT_EQ(strip->GetSendKnob(0), nullptr);
    ASSERT_NE(strip->GetSendKnob(1), nullptr);
    // The first send knob is the strip's way to the send panel. Without it, asking for the sends
    // must leave the panel as it was and not follow a null pointer.
    const bool wasShown = sends->IsVisible();
    strip->SetDisplayMode(EditorMixerChannel::kShowSends);
    EXPECT_EQ(sends->IsVisible(), wasShown);
}

// The recorded placements of a layout skin, found by name in a fresh tree.
std::map<std::string, SizePosition> SkinPlacements(const std::string& skin)
{
    // A separate tree, untouched by a strip, gives values straight from the skin to hold against
    // the table the strips recorded.
    VFoundation::VObjectRef<Ctrl> tree = VFoundation::MakeRef<Ctrl>();
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent(SString(skin.c_str()));
    // An expectation rather than an assertion, because googletest's fatal assertions cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(tree->InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, false));
    std::map<std::string, SizePosition> out;
    // Twelve names, the same number as an entry of the layout table. A name that is not found is
    // left out silently, so callers check the size of the map.
    for (const char* name : {"GainSlider", "PanPanel", "PanKnob", "Pitch", "MuteButton", "ButtonPanel", "SoloButton",
                             "VUMeter", "SendKnob0", "SendKnob1", "SendKnob2", "SendKnob3"})
        if (Ctrl* found = tree->GetChildWithName(SString(name), true))
        {
            SizePosition p;
            p.name = found->GetName();
            // A control without a style leaves this name empty, and the comparison later relies on
            // that to skip it.
            if (found->GetAssignedStyle()) p.styleName = found->GetAssignedStyle()->GetObjectName();
            p.rect = found->GetRect();
            std::copy_n(found->GetAxisResizeModes(), 4, p.resize);
            out[name] = p;
        }
    return out;
}

TEST_F(MixerStripTest, LayoutsSwitchByHeightAndApplyOnlyOnAnIndexChange)
{
    TestMixerChannel* strip = MakeStrip(260);
    const EditorMixerChannel::Layouts& table = EditorMixerChannel::GetChannelSizes();
    ASSERT_EQ(table.size(), 3u);
    // The first member of each entry is the greatest height it serves, the bound included: up to
    // 275, then up to 380, then up to 18000.
    EXPECT_EQ(table[0].first, 275);
    EXPECT_EQ(table[1].first, 380);
    EXPECT_EQ(table[2].first, 18000);
    EXPECT_EQ(table[0].second.size(), 12u);

    // Tests both sides of each bound: 275 still gives index 0 and 276 gives 1. Above the last
    // bound the index is 3, one past the table, while the list handed back is the first one.
    for (const auto& [height, index] : std::vector<std::pair<int, unsigned long>>{
             {100, 0}, {275, 0}, {276, 1}, {380, 1}, {381, 2}, {18000, 2}, {18001, 3}})
    {
        // Starts at a value that cannot be a result, so a call that forgot to write the index
        // would be noticed.
        unsigned long got = 99;
        const std::vector<SizePosition>& list = strip->GetSizingForVerticalHeight(height, got);
        EXPECT_EQ(got, index) << height;
        // Compares addresses, not contents: the strip must hand out the table's own list. For
        // 18001 the index is 3 and the expected list is that of entry 0.
        EXPECT_EQ(&list, &table[index < 3 ? index : 0].second) << height;
    }

    // A second strip from a node leaves the table as the first filled it.
    Strip<TestMixerChannel>("MixerChannel.skin", 8, 260, 140);
    // Had the second strip appended its own layouts, the table would now hold six entries.
    EXPECT_EQ(EditorMixerChannel::GetChannelSizes().size(), 3u);

    struct Step
    {
        int height;
        unsigned long index;
        const char* skin;
    };
    for (const Step& s : {Step{300, 1, "MixerChannelMid.skin"}, Step{600, 2, "MixerChannelLarge.skin"}})
    {
        SCOPED_TRACE(s.height);
        // 300 lies between 276 and 380 and gives index 1; 600 gives index 2.
        strip->SetRect(40, 60, 84, s.height);
        EXPECT_EQ(strip->GetLayoutIndex(), s.index);
        const std::map<std::string, SizePosition> skin = SkinPlacements(s.skin);
        ASSERT_EQ(skin.size(), 12u);
        for (const SizePosition& recorded : table[s.index].second)
        {
            // `at` throws for a name the skin does not have, so an unexpected recorded name fails
            // the test instead of adding an empty entry.
            const SizePosition& wanted = skin.at(recorded.name.StdString());
            EXPECT_EQ(recorded.rect, wanted.rect) << recorded.name.StdString();
            EXPECT_EQ(recorded.styleName, wanted.styleName) << recorded.name.StdString();
            for (int e = 0; e < 4; ++e) EXPECT_EQ(recorded.resize[e], wanted.resize[e]) << recorded.name.StdString();
            // From here on the live control is checked, to show that the layout was applied and
            // not merely recorded. Its resize modes and style are compared; its rectangle is not.
            Ctrl* control = strip->GetChildWithName(recorded.name, true);
            ASSERT_NE(control, nullptr);
            for (int e = 0; e < 4; ++e) EXPECT_EQ(control->GetAxisResizeModes()[e], wanted.resize[e]);
            if (!wanted.styleName.IsEmpty())
            {
                EXPECT_EQ(control->GetAssignedStyle(), VCtrl::CtrlStyle::FindStyleWithName(wanted.styleName));
            }
        }
    }

    // Within one range nothing is applied again: a moved knob stays moved.
    strip->SetRect(40, 60, 84, 300);
    // Coming down from 600 makes the second layout apply once more, which gives the following
    // steps a known starting point.
    ASSERT_EQ(strip->GetLayoutIndex(), 1u);
    // An odd rectangle that no layout would give, used as a marker: it survives for as long as no
    // layout is applied.
    strip->GetPitchKnob()->SetRect(1, 1, 5, 5);
    strip->SetRect(40, 60, 84, 350);
    EXPECT_EQ(strip->GetLayoutIndex(), 1u);
    EXPECT_EQ(strip->GetPitchKnob()->GetRect(), VCtrl::TRect<int>(1, 1, 5, 5));
    // 200 falls in the first range, so the index changes and the marker must be overwritten.
    strip->SetRect(40, 60, 84, 200);
    EXPECT_EQ(strip->GetLayoutIndex(), 0u);
    EXPECT_NE(strip->GetPitchKnob()->GetRect(), VCtrl::TRect<int>(1, 1, 5, 5)) << "the skin's own layout again";
}

TEST_F(MixerStripTest, AStripLoadedByFileNameLeavesTheTableEmpty)
{
    // Made directly and loaded by file name, unlike the strips from the bench helper, after which
    // the layout test finds three entries. The controls still connect, but no layouts are
    // recorded.
    auto strip = VFoundation::MakeRef<TestMixerChannel>(0);
    strip->LoadSkin(SString("MixerChannel.skin"));
    EXPECT_NE(strip->GetGainSlider(), nullptr);
    EXPECT_TRUE(EditorMixerChannel::GetChannelSizes().empty());
}


// One strip at each layout height (selected, sub-selected, plain), levels
// showing, and a fourth at the small height showing its sends; the pan knobs
// modulated by slot 1 with their rings.
TEST_F(MixerStripTest, GoldenStripAtItsThreeLayoutHeights)
{
    // A common parent for the four strips, so one drawing takes them all in. Border and fill are
    // switched off to keep the board itself out of the picture.
    auto board = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    board->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    board->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    // Strips are 84 wide and placed every 90, starting at 6, so the last one ends at 360 and a
    // margin of 6 makes 366. The height is the tallest strip's 600 plus 6 above and below.
    board->SetRect(0, 0, 4 * 90 + 6, 612);
    Root().AddChild(board.get());
    // These heights give layouts 0, 1, 2 and 0 again; the last strip repeats the small one to show
    // its sends.
    const int heights[4] = {260, 360, 600, 260};
    std::vector<TestMixerChannel*> strips;
    for (int i = 0; i < 4; ++i)
    {
        TestMixerChannel* strip = Strip<TestMixerChannel>("MixerChannel.skin", i, heights[i], 40, i);
        // The helper puts the strip under the root, so it has to leave there before the board
        // takes it as a child.
        Root().RemoveChild(strip);
        board->AddChild(strip);
        strip->SetRect(6 + 90 * i, 6, 84, heights[i]);
        // Every strip gets a different fader position, 0.25, 0.43, 0.61 and 0.79, and a different
        // pan, so strips drawn in the wrong place or with each other's values change the picture.
        strip->GetGainSlider()->SetValue(0.25f + 0.18f * static_cast<float>(i));
        strip->GetPanKnob()->SetValue(0.3f + 0.12f * static_cast<float>(i), VCtrl::QuellixBase::ePartPrimary);
        strips.push_back(strip);
    }
    strips[0]->SetSelected(true, true);
    strips[1]->SetSelected(true, false);
    strips[2]->SetSelected(false, false);
    strips[3]->SetSelected(false, false);
    strips[3]->SetDisplayMode(EditorMixerChannel::kShowSends);
    for (int i = 0; i < 4; ++i) strips[3]->GetSendKnob(i)->SetValue(0.2f * static_cast<float>(i + 1));
    // The lights are set by hand and no effect is loaded; a later update that read the chain again
    // would put them out.
    strips[1]->GetEffectIndicator(0)->SetValue(true);
    strips[1]->GetEffectIndicator(3)->SetValue(true);

    ChooseSource(Defines::Slot1);
    for (TestMixerChannel* strip : strips)
    {
        strip->GetPanKnob()->SetValue(0.25f, VCtrl::QuellixBase::ePartDepth);
        // Places the modulation marker 0.15 above the knob's value, inside the depth of 0.25, so
        // the ring and the marker can be told apart.
        strip->GetPanKnob()->SetModulationPosition(strip->GetPanKnob()->FloatValue() + 0.15f);
    }
    auto* sequencer = static_cast<IStepSequencerDelegate*>(m_torva);
    // The levels are written anew before every round of ticks, so the meters have four equal
    // readings behind them when drawn. Left peaks run from 0.3 to 0.75 over the engines and right
    // peaks from 0.2 to 0.5.
    for (int tick = 0; tick < 4; ++tick)
    {
        for (int e = 0; e < 4; ++e)
            sequencer->SetEngineOutputLevel(-0.3f - 0.15f * static_cast<float>(e), 0.3f + 0.15f * static_cast<float>(e),
                                            -0.2f, 0.2f + 0.1f * static_cast<float>(e), e);
        for (TestMixerChannel* strip : strips) strip->ATC_Tick();
    }
    // The same board is drawn at both scales, each against its own reference picture.
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStrips(*board, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "mixer-strip.png" : "mixer-strip@2x.png"));
    }
    for (TestMixerChannel* strip : strips) board->RemoveChild(strip);
    Root().RemoveChild(board.get());
}

} // namespace
} // namespace TorvaTest

// What the strips lean on of the instrument, the effect chains and the
// toolkit, each row naming its owner; the owners' own tests pin the rest.
namespace TorvaTest {
namespace {

// Checks behaviour of the instrument and toolkit that the strips build on, by posting messages and
// reading both the resulting state and the notices sent back.
class MixerContract : public MixerBench
{
protected:
    // Dereferences the result unchecked, so the index must belong to an existing engine.
    Engine& E(int e) { return *m_torva->GetEngine(e); }
    int Notices(uint32_t type) const { return m_notices.notices.CountOf(type); }
    // Short lists are padded, the indices with -1 and the values with empty ones, so a row writes
    // just what it needs. Both records are cleared first, so the counts that follow belong to this
    // message alone. A failed send leaves this helper but not the calling row.
    void Post(uint32_t type, std::vector<int32_t> indices, std::vector<SValue> values)
    {
        indices.resize(6, -1);
        values.resize(3);
        m_notices.notices.Clear();
        m_recorder.seen.clear();
        ASSERT_TRUE(m_torva->SendMessageToSynth(type, indices[0], indices[1], indices[2], indices[3], indices[4],
                                                indices[5], values[0], values[1], values[2]));
        Settle();
    }
};

TEST_F(MixerContract, TheInstrumentRowsTheStripsPostAndHear)
{
    const auto gain = Engine::Gain;
    const auto base = Defines::ActualParameter;
    // The rows run in order on one instrument, so what one row sets is still there for the next. A
    // row that depends on the engine selection sets it itself.
    const struct Row
    {
        const char* what;
        const char* owner;
        std::function<void()> check;
    } rows[] = {
        {"e_setEngineParameter moves the other selected engines by the difference, clamped, with their updates",
         "Source/Core (TorvaEngineMessages)",
         [&] {
             // The mask has bits 0, 2 and 5 set, so engines 0, 2 and 5 are selected and engine 1
             // is not.
             m_torva->SetEngineSelections({0, 0b100101});
             E(0).SetParameter(gain, 0.5f, base);
             E(2).SetParameter(gain, 0.9f, base);
             E(5).SetParameter(gain, 0.2f, base);
             E(1).SetParameter(gain, 0.3f, base);
             // Engine 0 moves from 0.5 to 0.7, a difference of 0.2. Engine 2 would reach 1.1 and
             // stops at 1.0, and engine 5 goes from 0.2 to 0.4. The addressed engine answers with
             // the parameter update and the other two with one mixer update each.
             Post(MessageType::e_setEngineParameter, {0}, {SValue(0.7f), SValue(0), SValue(0)});
             EXPECT_FLOAT_EQ(E(0).GetParameter(gain, base), 0.7f);
             EXPECT_FLOAT_EQ(E(2).GetParameter(gain, base), 1.0f);
             EXPECT_FLOAT_EQ(E(5).GetParameter(gain, base), 0.4f);
             EXPECT_FLOAT_EQ(E(1).GetParameter(gain, base), 0.3f) << "not selected";
             EXPECT_EQ(Notices(MessageType::e_updateEngineParameter), 1);
             EXPECT_EQ(Notices(MessageType::e_updateEngineMixer), 2);
         }},
        {"mute, solo and output give every selected engine the same value; an unselected engine alone",
         "Source/Core (TorvaEngineMessages)",
         [&] {
             m_torva->SetEngineSelections({0, 0b101});
             // Addressed to engine 2 while engine 0 is selected too, so the value must spread from
             // whichever selected engine the message names.
             Post(MessageType::e_muteEngine, {2}, {SValue(true)});
             EXPECT_TRUE(E(0).IsMuted());
             EXPECT_TRUE(E(2).IsMuted());
             EXPECT_FALSE(E(1).IsMuted());
             Post(MessageType::e_setEngineOutput, {0}, {SValue(static_cast<int>(AudioOutputs::kSubOutput1 + 4))});
             EXPECT_EQ(E(2).GetOutputLocation(), AudioOutputs::kSubOutput1 + 4);
             // Engine 1 is outside the selection, so it changes alone. The unmute that follows
             // goes to the selection and must leave engine 1 muted.
             Post(MessageType::e_muteEngine, {1}, {SValue(true)});
             EXPECT_TRUE(E(1).IsMuted());
             Post(MessageType::e_muteEngine, {0}, {SValue(false)});
             EXPECT_FALSE(E(2).IsMuted());
             EXPECT_TRUE(E(1).IsMuted()) << "outside the selection";
         }},
        {"the pad's no-selection output changes the addressed pad alone and answers by the selection form's type",
         "Source/Core (TorvaPadLayerMessages)",
         [&] {
             Post(MessageType::e_setPadOutputNoSelection, {0, 4}, {SValue(static_cast<int>(AudioOutputs::kAux1))});
             EXPECT_EQ(m_torva->GetPad(0, 4)->GetOutputLocation(), AudioOutputs::kAux1);
             const auto* notice = m_notices.notices.Find(MessageType::e_updatePadSetting);
             ASSERT_NE(notice, nullptr);
             // The notice's first value names the kind of edit, and it is the type of the
             // selection form even though the other message was posted.
             EXPECT_EQ(static_cast<int>(notice->value[0]), static_cast<int>(MessageType::e_setPadOutput));
             std::vector<int32_t> used;
             m_torva->GetUsedAudioOutputs(used);
             EXPECT_EQ(std::find(used.begin(), used.end(), AudioOutputs::kAux1), used.end())
                 << "the used outputs leave the buses out: no aux item is marked";
             Post(MessageType::e_setPadOutputNoSelection, {0, 4}, {SValue(static_cast<int>(AudioOutputs::kSubOutput1 + 7))});
             m_torva->GetUsedAudioOutputs(used);
             EXPECT_NE(std::find(used.begin(), used.end(), AudioOutputs::kSubOutput1 + 7), used.end());
         }},
        {"the bus and master edits answer with their updates", "Source/Core (TorvaEffectMessages)",
         [&] {
             Post(MessageType::e_setGlobalAuxGain, {2}, {SValue(0.3f)});
             EXPECT_FLOAT_EQ(m_torva->GetGlobalAux(2)->GetGain(), 0.3f);
             ASSERT_NE(m_notices.notices.Find(MessageType::e_updateGlobalAux), nullptr);
             // The notice must say which bus changed, since a strip has to tell its own bus from
             // the others.
             EXPECT_EQ(m_notices.notices.Find(MessageType::e_updateGlobalAux)->index[0], 2);
             Post(MessageType::e_setMasterChannelGain, {}, {SValue(0.6f)});
             ASSERT_NE(m_notices.notices.Find(MessageType::e_updateMasterGain), nullptr);
             EXPECT_NEAR(m_notices.notices.Find(MessageType::e_updateMasterGain)->value[0], 0.6, 1e-6);
         }},
        {"the polarity of a source is set by source and echoed with it", "Source/Core (TorvaModulationMessages)",
         [&] {
             Post(MessageType::e_setModulationSourcePolarMode, {}, {SValue(static_cast<int>(Defines::Slot2)), SValue(true)});
             EXPECT_TRUE(m_torva->GetModulationPolarity(Defines::Slot2));
             ASSERT_NE(m_notices.notices.Find(MessageType::e_updateModulationSourcePolarStateChanged), nullptr);
             EXPECT_EQ(static_cast<int>(
                           m_notices.notices.Find(MessageType::e_updateModulationSourcePolarStateChanged)->value[0]),
                       static_cast<int>(Defines::Slot2));
         }},
        {"an editor-side source choice reaches the editor's handlers and never the audio side", "ZIR/VMessaging",
         [&] {
             // Clears both sides, the messages seen on the audio side and those handed to the
             // editor, so that the presence in one and the absence in the other are both due to
             // this post.
             m_recorder.seen.clear();
             m_handed.clear();
             ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MessageType::e_quellixSourceChanged, {SValue(3)}));
             Settle();
             EXPECT_NE(std::find(m_handed.begin(), m_handed.end(), MessageType::e_quellixSourceChanged), m_handed.end());
             EXPECT_TRUE(m_recorder.Of(MessageType::e_quellixSourceChanged).empty());
         }},
        {"a chain has six slots, empty ones answer no effect, and type 0 is no effect", "Source/Effects (EffectChain)",
         [&] {
             EXPECT_EQ(EffectChain::kNumberOfEffectSlots, 6);
             EXPECT_EQ(static_cast<int>(Effect::kNoEffect), 0);
             // An index of -1 means that level is not addressed, so this is the chain of engine 3,
             // which no earlier row has put an effect in.
             VFoundation::VObjectRef<EffectChain> chain = m_torva->GetEffectChain(3, -1, -1);
             ASSERT_TRUE(chain);
             for (int i = 0; i < 6; ++i) EXPECT_EQ(chain->GetEffect(i), nullptr) << i;
             EXPECT_FALSE(m_torva->GetEffectChain(-4, 9, -1)) << "no such bus";
         }},
        {"the part ids, popup values without notifying and past the last, the dB texts", "ZIR/VCtrl",
         [&] {
             // The part ids are pinned as numbers because they travel as plain integers in the
             // events' `userValue`.
             EXPECT_EQ(static_cast<int>(VCtrl::QuellixBase::ePartPrimary), 666);
             EXPECT_EQ(static_cast<int>(VCtrl::QuellixBase::ePartDepth), 667);
             EXPECT_EQ(static_cast<int>(VCtrl::QuellixBase::ePartBoth), 668);
             auto popup = VFoundation::MakeRef<VCtrl::CtrlPopupButton>();
             int heard = 0;
             popup->SetListener(VCtrl::CtrlEvent::eValueChanged, [&heard](const VCtrl::CtrlEvent&) { ++heard; });
             for (const char* t : {"a", "b", "c"}) popup->AddItem(SString(t));
             popup->SetValue(1);
             EXPECT_EQ(popup->IntValue(), 1);
             // Three items, so 40 is past the end and selects index 2. The listener stays at zero:
             // setting a value from code, clamped or not, does not raise the change event.
             popup->SetValue(40);
             EXPECT_EQ(popup->IntValue(), 2);
             EXPECT_EQ(heard, 0);
             VFoundation::VString text;
             // A gain of 1 is 0 dB, and a gain of 2 is 20 log10(2), about 6.02 dB. A gain of 1e-6
             // would be -120 dB, below the limit of -100, and is written as minus infinity.
             VCtrl::ToolTipDBUnityProvider::GetToolTipText(VFoundation::VString("Gain: "), 1.0f, text);
             EXPECT_EQ(text.StdString(), "Gain: 0.00dB");
             VCtrl::ToolTipDBUnityProvider::GetToolTipText(VFoundation::VString(""), 2.0f, text);
             EXPECT_EQ(text.StdString(), "6.02dB");
             VCtrl::ToolTipDBUnityProvider::GetToolTipText(VFoundation::VString(""), 1e-6f, text);
             EXPECT_EQ(text.StdString(), "-oodB") << "under -100 dB";
         }},
    };
    for (const Row& row : rows)
    {
        // Names the row and its owner on any failure. A fatal assertion inside a row returns from
        // that row's lambda only, so the remaining rows still run.
        SCOPED_TRACE(std::string(row.what) + " [" + row.owner + "]");
        row.check();
    }
}

} // namespace
} // namespace TorvaTest
