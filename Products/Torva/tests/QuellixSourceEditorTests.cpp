// The editors of the eight modulator types on real modulators in real
// slots: their skins and the texts of their controls, the maths editor's
// source names and the plots the sample-and-hold and maths editors feed,
// and the mini sequencer's cells, drawing, drags, shapes and playing step.

#include "ModulationSourceBench.h"

#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlStyle.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "LFO.h"
#include "MathModulator.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "PanelPicture.h"
#include "QuellixPanel.h"
#include "RecordingGraphicsContext.h"
#include "SkinLint.h"
#include "Styles.h"
#include "ToolTipProviders.h"
#include "Torva2_EditBox.h"
#include "VRandom.h"
#include "VStringTokenizer.h"

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

using VCtrl::CtrlButton;
using VCtrl::CtrlPopupButton;
using VCtrl::CtrlQuellixKnob;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using PEG = PatternEditorGraph;

// Slots count from 0 here and from 1 in the texts, so slot 2 is the one named Slot3. The maths
// popups list it as item 4, two past its index, because two other sources come before Slot1.
constexpr int kSlot = 2;

// The control classes the editor test tells apart. A control must cast to the class listed for it
// and to neither of the other two, so a popup that also cast to CtrlButton would fail.
enum Kind
{
    kKnob,
    kButton,
    kPopup
};

// Reads the titles by index into plain strings, so one comparison with a literal list checks the
// number of items, their wording and their order together.
std::vector<std::string> Items(const CtrlPopupButton& popup)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < popup.GetItemCount(); ++i) items.push_back(popup.GetItemTitle(i).StdString());
    return items;
}

// --- the skins

class QuellixSourceSkins : public InstrumentTest
{
};

// Compares two lists that must stay in step: the child names and classes an editor looks up, and
// those its skin file provides. A control renamed or given another class in a skin has to change
// here too.
TEST_F(QuellixSourceSkins, EverySkinHoldsTheControlsItsEditorLooksUp)
{
    MakeInstrument();
    using Names = std::vector<SkinLint::Connection>;
    // Adds the five children common to these skins to the numbered controls of one of them. The
    // list is taken by value, so the additions go to the caller's temporary and the result is
    // returned as a new list.
    const auto frame = [](Names controls) {
        for (const char* name : {"Trigger", "Options"}) controls.push_back({name, "CtrlButton"});
        controls.push_back({"Title", "CtrlLabel"});
        controls.push_back({"DisplayPanel", "QuellixDisplayPanel"});
        controls.push_back({"FXParameters", "CtrlLayoutBox"});
        return controls;
    };
    // ControlN stands at the parameter's index: the maths skin has three popups as Control0 to
    // Control2 and its knob as Control3. The sequencer adds two names of its own, the grid rect
    // and the button for its shape menu.
    const std::pair<const char*, Names> skins[] = {
        {"LFO",
         frame({{"Control0", "CtrlButton"}, {"Control1", "CtrlQuellixKnob"}, {"Control2", "CtrlPopupButton"},
                {"Control3", "CtrlQuellixKnob"}, {"Control4", "CtrlQuellixKnob"}})},
        {"MorphingLFO",
         frame({{"Control0", "CtrlButton"}, {"Control1", "CtrlQuellixKnob"}, {"Control2", "CtrlQuellixKnob"},
                {"Control3", "CtrlQuellixKnob"}, {"Control4", "CtrlQuellixKnob"}, {"Control5", "CtrlQuellixKnob"}})},
        {"SampleAndHold",
         frame({{"Control0", "CtrlButton"}, {"Control1", "CtrlQuellixKnob"}, {"Control2", "CtrlQuellixKnob"},
                {"Control3", "CtrlQuellixKnob"}, {"Control4", "CtrlQuellixKnob"}})},
        {"ADEnvelope",
         frame({{"Control0", "CtrlQuellixKnob"}, {"Control1", "CtrlQuellixKnob"}, {"Control2", "CtrlQuellixKnob"},
                {"Control3", "CtrlQuellixKnob"}, {"Control4", "CtrlQuellixKnob"}})},
        {"Math",
         frame({{"Control0", "CtrlPopupButton"}, {"Control1", "CtrlPopupButton"}, {"Control2", "CtrlPopupButton"},
                {"Control3", "CtrlQuellixKnob"}})},
        {"Constant", frame({{"Control0", "CtrlQuellixKnob"}, {"Control1", "CtrlQuellixKnob"}})},
        {"BouncingBall",
         frame({{"Control0", "CtrlQuellixKnob"}, {"Control1", "CtrlQuellixKnob"}, {"Control2", "CtrlQuellixKnob"}})},
        {"Sequencer",
         frame({{"Control0", "CtrlQuellixKnob"}, {"Control1", "CtrlQuellixKnob"}, {"Control2", "CtrlQuellixKnob"},
                {"Control3", "CtrlButton"}, {"Control4", "CtrlButton"}, {"SeqGridRect", "Ctrl"},
                {"OptionMenu", "CtrlButton"}})},
    };
    for (const auto& [name, controls] : skins)
    {
        // The path is held in a named string because the entry is given only its c_str pointer,
        // which has to stay valid until CheckEntry returns.
        const std::string file = std::string("Products/Torva/Resources/Quellix/") + name + ".skin";
        const SkinLint::Entry entry{file.c_str(), controls};
        // ADD_FAILURE doesn't stop the test, so one run reports the problems of all eight skins
        // and not just the first one found.
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    }
}

// --- the seven editors

class QuellixSourceEditorTest : public ModulationSourceBench
{
protected:
    // Puts back settings that lie outside the instrument and would reach later tests: one test
    // turns DoubleClickResets off, another fixes the base seed. googletest runs TearDown after a
    // failed ASSERT too, so a test that stops early still restores them.
    void TearDown() override
    {
        Options::WriteBoolean(SString("DoubleClickResets"), true);
        VFoundation::VSeedSource::UseClock();
        ModulationSourceBench::TearDown();
    }
    // Reads the value from the modulator itself and not from the control, so a check against it
    // shows that an edit reached the model.
    float Cell(int parameter) const { return SlotModulator(kSlot)->GetParameter(parameter, 0); }
};

// One row of the editor table. kinds needs an entry for each parameter, as the test indexes it by
// control number. texts is applied from left to right and the values stay set, so an entry may
// depend on one before it: a rate reads as a note only while sync is on.
struct EditorCase
{
    const char* className;
    Modulator::ModulatorType type;
    std::vector<Kind> kinds;
    // (control, value, tooltip) with the sync control on where there is one
    std::vector<std::tuple<int, float, std::string>> texts;
};

// Runs the rows through the same slot, replacing the modulator and then hosting the editor for it.
// The modulator goes in first because the editor is bound to what the slot holds.
TEST_F(QuellixSourceEditorTest, EachEditorBindsAControlOfItsKindToEveryParameterAndShowsItsTexts)
{
    // The texts fix the scaling and the padding. Phase is the value times 360, so 0.25 reads 090.
    // Swing and the two curves run from -100 to +100 with 0.5 in the middle, so 0.25 reads -50.
    // Attack and decay reach 5.50 seconds at 1, so 0.5 reads 2.75. Sync is off at 0.2 and on at
    // 0.5. The morphing LFO's row never sets sync, so it also needs a new one to start synced.
    const EditorCase cases[] = {
        {"QuellixLFOPanel",
         Modulator::kLFO,
         {kButton, kKnob, kPopup, kKnob, kKnob},
         {{0, 1.0f, "Sync: On "}, {1, 0.5f, "Rate: 1 D note"}, {0, 0.2f, "Sync: Off "}, {3, 0.25f, "Phase: 090 \xC2\xB0"},
          {4, 0.5f, "Gain: 050 %"}, {4, 0.07f, "Gain: 007 %"}}},
        {"QuellixMorphLFOPanel",
         Modulator::kMorphingLFO,
         {kButton, kKnob, kKnob, kKnob, kKnob, kKnob},
         {{1, 0.0f, "Rate: 256 note"}, {2, 1.0f, "Asymmetry: 100 %"}, {3, 0.5f, "Phase: 180 \xC2\xB0"},
          {4, 0.5f, "Swing: +00 %"}, {4, 0.0f, "Swing: -100 %"}, {4, 1.0f, "Swing: +100 %"}, {5, 0.3f, "Gain: 030 %"}}},
        {"QuellixSampleAndHoldPanel",
         Modulator::kSampleAndHold,
         {kButton, kKnob, kKnob, kKnob, kKnob},
         {{0, 0.5f, "Sync: On "}, {1, 0.5f, "Rate: 1 D note"}, {2, 0.25f, "Slew: 025 %"}, {3, 0.0f, "Phase: 000 \xC2\xB0"}}},
        {"QuellixEnvPanel",
         Modulator::kADEnvelope,
         {kKnob, kKnob, kKnob, kKnob, kKnob},
         {{0, 1.0f, "Attack: 5.50 secs"}, {1, 0.0f, "Decay: 0.00 secs"}, {1, 0.5f, "Decay: 2.75 secs"},
          {2, 0.25f, "AttackCurve: -50 %"}, {3, 0.75f, "DecayCurve: +50 %"}, {4, 1.0f, "Gain: 100 %"}}},
        {"QuellixMathPanel", Modulator::kMaths, {kPopup, kPopup, kPopup, kKnob}, {{3, 0.5f, ""}}},
        {"QuellixConstantPanel", Modulator::kConstant, {kKnob, kKnob}, {{0, 0.42f, "Constant: 042 %"}, {1, 1.0f, "Gain: 100 %"}}},
        {"QuellixBouncingBallPanel",
         Modulator::kBouncingBall,
         {kKnob, kKnob, kKnob},
         {{0, 0.5f, "Gravity: 050 %"}, {1, 0.99f, "Speed: 099 %"}, {2, 0.0f, "Gain: 000 %"}}},
    };
    for (const EditorCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        ASSERT_TRUE(InsertModulator(kSlot, c.type));
        QuellixChildPanel* editor = HostSource(c.className, kSlot);
        ASSERT_TRUE(editor);
        EXPECT_STREQ(editor->ClassName(), c.className);
        // The count must match the modulator's own number of parameters: the editor has a control
        // for each, at the parameter's index. The ASSERT also keeps the loop below from indexing
        // kinds with a count that is wrong for the type.
        ASSERT_EQ(editor->GetControlCount(), Modulator::GetNumberOfParametersForSource(c.type));
        for (int i = 0; i < editor->GetControlCount(); ++i)
        {
            VCtrl::Ctrl* control = editor->GetControl(i);
            const Kind kind = c.kinds[static_cast<size_t>(i)];
            // Both sides are compared as booleans, so the check fails for a missing knob and also
            // for a knob where the row lists something else.
            EXPECT_EQ(kind == kKnob, dynamic_cast<CtrlQuellixKnob*>(control) != nullptr) << i;
            EXPECT_EQ(kind == kPopup, dynamic_cast<CtrlPopupButton*>(control) != nullptr) << i;
            EXPECT_EQ(kind == kButton, dynamic_cast<CtrlButton*>(control) != nullptr) << i;
        }
        EXPECT_TRUE(editor->GetTriggerButton() && editor->GetOptionsButton() && editor->GetDisplayPanel());
        for (const auto& [control, value, text] : c.texts)
        {
            SetSourceCell(kSlot, control, value);
            EXPECT_EQ(SourceToolTip(control), text) << control << " at " << value;
        }
        // These three types have sync as control 0 and rate as control 1. The table read a rate of
        // 0.5 as a note with sync on; the same 0.5 must now read in Hz. The scale is not linear:
        // 0.5 gives 7.81 Hz, a 32nd of the 250 Hz at 1.
        if (c.type == Modulator::kLFO || c.type == Modulator::kMorphingLFO || c.type == Modulator::kSampleAndHold)
        {
            // The rate reads the sync control as it is shown.
            SetSourceCell(kSlot, 0, 0.0f);
            SetSourceCell(kSlot, 1, 0.5f);
            EXPECT_EQ(SourceToolTip(1), "Rate: 7.81 Hz");
            SetSourceCell(kSlot, 1, 1.0f);
            EXPECT_EQ(SourceToolTip(1), "Rate: 250.00 Hz");
        }
    }
    DropSource();
}

// Checks popups in both directions: a value set in the model selects an item, and an item chosen
// posts a value. With n items the value of item i is i / (n - 1), so the first item is 0 and the
// last is 1.
TEST_F(QuellixSourceEditorTest, ThePopupsHoldTheirItemsInOrderAndTheShapeFollowsTheModelByEighths)
{
    ASSERT_TRUE(InsertModulator(kSlot, Modulator::kLFO));
    auto& lfo = HostSource<QuellixLFOPanel>(kSlot);
    auto* shape = dynamic_cast<CtrlPopupButton*>(lfo.GetControl(Modulator::kLFOShape));
    ASSERT_TRUE(shape);
    EXPECT_EQ(Items(*shape), (std::vector<std::string>{"Sin", "Cos", "Triangle", "Saw Up", "Saw Down", "Square",
                                                        "Arc Sin", "Arc Cos", "Noise"}));
    // Nine shapes leave eight intervals. 0.125 * 8 is item 1 and 0.875 * 8 is item 7, while 0.3 *
    // 8 = 2.4 lies between two items and must show item 2.
    for (const auto& [value, item] : std::vector<std::pair<float, int>>{{0.0f, 0}, {0.125f, 1}, {0.3f, 2}, {0.875f, 7}, {1.0f, 8}})
    {
        SetSourceCell(kSlot, Modulator::kLFOShape, value);
        EXPECT_EQ(shape->IntValue(), item) << value;
    }
    // SetValue and the notification together stand in for a user's choice. Exactly one post may
    // follow: the model's answer comes back to the popup during Settle and must not be posted
    // again. 5 / 8 has an exact float value, so it can be compared with EXPECT_EQ.
    shape->SetValue(5);
    shape->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    Settle();
    ASSERT_EQ(ParameterPosts().size(), 1u);
    EXPECT_EQ(PostValue(ParameterPosts()[0]), 5.0f / 8.0f);
    EXPECT_EQ(shape->IntValue(), 5);

    ASSERT_TRUE(InsertModulator(kSlot, Modulator::kMaths));
    auto& maths = HostSource<QuellixMathPanel>(kSlot);
    auto* op = dynamic_cast<CtrlPopupButton*>(maths.GetControl(Modulator::kMathOperator));
    ASSERT_TRUE(op);
    // The 35 operators put item i at i / 34 and the 26 sources put item i at i / 25. Other tests
    // rely on these positions when they write 18 / 25 for Macro1 or 5 / 25 for the fourth slot, so
    // a new item would shift their values as well.
    ASSERT_EQ(op->GetItemCount(), 35u);
    EXPECT_EQ(op->GetItemTitle(0).StdString(), "Sum");
    EXPECT_EQ(op->GetItemTitle(34).StdString(), "Track A While Not B");
    for (int control : {Modulator::kMathSourceA, Modulator::kMathSourceB})
    {
        auto* source = dynamic_cast<CtrlPopupButton*>(maths.GetControl(control));
        ASSERT_TRUE(source);
        ASSERT_EQ(source->GetItemCount(), 26u);
        EXPECT_EQ(source->GetItemTitle(0).StdString(), "Velocity");
        EXPECT_EQ(source->GetItemTitle(2).StdString(), "Slot1");
        EXPECT_EQ(source->GetItemTitle(18).StdString(), "Macro1");
        EXPECT_EQ(source->GetItemTitle(25).StdString(), "Transport");
    }
    // Every item chosen shows again as itself when the model answers, and
    // the audio side reads the same item from the value.
    for (const auto& [control, count] : std::vector<std::pair<int, int>>{{Modulator::kMathOperator, 35}, {Modulator::kMathSourceA, 26}})
    {
        auto* popup = dynamic_cast<CtrlPopupButton*>(maths.GetControl(control));
        for (int item = 0; item < count; ++item)
        {
            // Starts each item with an empty record, so the posts of a whole run through the items
            // don't pile up.
            m_recorder.seen.clear();
            popup->SetValue(item);
            popup->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
            Settle();
            // The popup still shows the item just chosen, so it is first moved to 0. Update then
            // has to bring the item back from the modulator's value. A quotient such as 1 / 34 has
            // no exact float value, so a conversion that cut off instead of allowing for this
            // could land one item too low; going through the whole list would show it.
            popup->SetValue(0);
            maths.Update(control);
            EXPECT_EQ(popup->IntValue(), item) << control << " item " << item << " value " << Cell(control);
        }
    }
    DropSource();
}

// The source popups name a slot after the modulator it holds, so filling or emptying any slot
// changes titles in a maths editor that is already open. The selection is an index and must
// survive the renaming.
TEST_F(QuellixSourceEditorTest, TheMathsSourcesNameTheSlotsModulatorsAndKeepTheirSelections)
{
    ASSERT_TRUE(InsertModulator(kSlot, Modulator::kMaths));
    auto& maths = HostSource<QuellixMathPanel>(kSlot);
    auto* a = dynamic_cast<CtrlPopupButton*>(maths.GetControl(Modulator::kMathSourceA));
    auto* b = dynamic_cast<CtrlPopupButton*>(maths.GetControl(Modulator::kMathSourceB));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetItemTitle(4).StdString(), "Maths (Slot3 )") << "its own slot, named when the delegate came";
    EXPECT_EQ(a->GetItemTitle(2).StdString(), "Slot1");
    // The two popups get different selections, item 5 and item 19, both away from the items
    // renamed below. A rename that fell back to the first item, or gave both popups one selection,
    // would show.
    SetSourceCell(kSlot, Modulator::kMathSourceA, 5.0f / 25.0f);
    SetSourceCell(kSlot, Modulator::kMathSourceB, 19.0f / 25.0f);
    ASSERT_EQ(a->IntValue(), 5);
    ASSERT_EQ(b->IntValue(), 19);

    // Fills a slot other than the editor's own. Slot 0 is item 2 in both lists.
    InsertModulator(0, Modulator::kMorphingLFO);
    for (CtrlPopupButton* popup : {a, b})
    {
        // Still 26 items: a rename must replace the title in place. Adding entries would shift
        // those after it, and with them what the stored values mean.
        ASSERT_EQ(popup->GetItemCount(), 26u);
        EXPECT_EQ(popup->GetItemTitle(2).StdString(), "Morphing LFO (Slot1 )");
        EXPECT_EQ(popup->GetItemTitle(3).StdString(), "Slot2");
    }
    EXPECT_EQ(a->IntValue(), 5);
    EXPECT_EQ(b->IntValue(), 19);

    // The slot is given twice in the message, as its first index and again as the first value. An
    // emptied slot must go back to its plain name, with both selections kept.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_clearModulationSource, 0, -1, -1, -1, -1, -1,
                                            VFoundation::SValue(0), {}, {}));
    Settle();
    EXPECT_EQ(a->GetItemTitle(2).StdString(), "Slot1");
    EXPECT_EQ(b->GetItemTitle(2).StdString(), "Slot1");
    EXPECT_EQ(a->IntValue(), 5);
    EXPECT_EQ(b->IntValue(), 19);

    // The engine selection renames too (a slot filled behind the notices).
    VFoundation::VObjectRef<Modulator> quiet = Modulator::AllocateModulator(Modulator::kBouncingBall);
    // Placing the modulator directly leaves the titles as they were. The engine selection notice
    // posted next, with -1 and no slot of its own, has to make the editor look at the slots again;
    // slot 1 is item 3.
    m_torva->SetModulator(1, quiet);
    ASSERT_TRUE(m_port->PostMessageToEditor(MessageType::e_updateEngineSelectionChanged, {-1}, {}));
    Settle();
    EXPECT_EQ(a->GetItemTitle(3).StdString(), "Bouncing Ball (Slot2 )");
    DropSource();
}

// These two editors push values into their plots themselves, once per tick. The test sets inputs
// whose result is known, lets the audio side run, ticks the editor and looks at the last value
// pushed.
TEST_F(QuellixSourceEditorTest, TheSampleAndHoldAndMathsPlotsTakeTheGainScaledOutputByTheSourcesPolarity)
{
    // The pure rule first.
    EXPECT_FLOAT_EQ(QuellixSourcePanels::PlotValue(0.6f, 0.5f, true), 0.3f);
    // A bipolar source is scaled around the middle: 0.5 + (0.6 - 0.5) * 0.5 = 0.55. A unipolar one
    // is scaled from 0, giving 0.6 * 0.5 = 0.3. At gain 0 the bipolar result is therefore 0.5
    // whatever the input.
    EXPECT_FLOAT_EQ(QuellixSourcePanels::PlotValue(0.6f, 0.5f, false), 0.55f);
    EXPECT_FLOAT_EQ(QuellixSourcePanels::PlotValue(0.2f, 0.0f, false), 0.5f);

    // Maths: Macro1 (0.6) times Macro2 (1) at gain 0.5.
    ASSERT_TRUE(InsertModulator(kSlot, Modulator::kMaths));
    auto& maths = HostSource<QuellixMathPanel>(kSlot);
    QuellixDisplayPanel* plot = maths.GetDisplayPanel();
    ASSERT_TRUE(plot);
    EXPECT_FALSE(plot->GetDelegate()) << "the editor feeds its plot";
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {0}, {0.6f}));
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {1}, {1.0f}));
    // The popup parameters are written as item over last item: the operator over 34, the sources
    // over 25. Items 18 and 19 are the two macros set just above, so the product is 0.6 * 1 before
    // the gain.
    SetSourceCell(kSlot, Modulator::kMathOperator, static_cast<float>(MathModulator::kMultiply) / 34.0f);
    SetSourceCell(kSlot, Modulator::kMathSourceA, 18.0f / 25.0f);
    SetSourceCell(kSlot, Modulator::kMathSourceB, 19.0f / 25.0f);
    SetSourceCell(kSlot, Modulator::kMathGain, 0.5f);
    maths.ATC_Tick(); // the mean of the blocks before the set-up
    for (const auto& [unipolar, expected] : std::vector<std::pair<bool, float>>{{true, 0.3f}, {false, 0.55f}})
    {
        // The order matters: the polarity is set, Settle lets the audio side run with it, and only
        // then does the tick push a value. Ticking earlier would plot output from before the
        // change.
        m_torva->SetModulationPolarity(Defines::Slot3, unipolar);
        Settle();
        maths.ATC_Tick();
        // The plot's own updating is paused, so the last value in it is the one the editor pushed.
        EXPECT_TRUE(plot->ATC_IsPaused());
        ASSERT_FALSE(plot->GetValues().empty());
        EXPECT_NEAR(plot->GetValues().back(), expected, 1e-5f) << unipolar;
    }

    // Sample and hold: whatever it holds, gain 0 pushes 0 unipolar and the
    // middle bipolar; full gain stays in range.
    ASSERT_TRUE(InsertModulator(kSlot, Modulator::kSampleAndHold));
    auto& hold = HostSource<QuellixSampleAndHoldPanel>(kSlot);
    plot = hold.GetDisplayPanel();
    ASSERT_TRUE(plot);
    // What the modulator holds can't be predicted here, and a gain of 0 takes it out of the
    // result: 0 * v is 0, and 0.5 + (v - 0.5) * 0 is 0.5.
    SetSourceCell(kSlot, Modulator::kSAndHGain, 0.0f);
    for (const auto& [unipolar, expected] : std::vector<std::pair<bool, float>>{{true, 0.0f}, {false, 0.5f}})
    {
        m_torva->SetModulationPolarity(Defines::Slot3, unipolar);
        Settle();
        hold.ATC_Tick();
        EXPECT_TRUE(plot->ATC_IsPaused());
        ASSERT_FALSE(plot->GetValues().empty());
        EXPECT_FLOAT_EQ(plot->GetValues().back(), expected) << unipolar;
    }
    SetSourceCell(kSlot, Modulator::kSAndHGain, 1.0f);
    // At full gain the held value comes through unchanged and is unknown, so only its range can be
    // checked. Twenty rounds give the modulator time to take further samples.
    for (int i = 0; i < 20; ++i)
    {
        Settle();
        hold.ATC_Tick();
        EXPECT_GE(plot->GetValues().back(), 0.0f);
        EXPECT_LE(plot->GetValues().back(), 1.0f);
    }
    m_torva->SetModulationPolarity(Defines::Slot3, false);
    DropSource();
}

// --- the mini sequencer

class QuellixSequencerTest : public QuellixSourceEditorTest
{
protected:
    // Puts the mini sequencer into the slot before a test hosts the panel. A fatal failure in
    // SetUp makes googletest skip the test's body, so the tests can count on the modulator being
    // there.
    void SetUp() override
    {
        QuellixSourceEditorTest::SetUp();
        ASSERT_TRUE(InsertModulator(kSlot, Modulator::kMiniSequencer));
    }
    QuellixSequencerPanel& Host() { return HostSource<QuellixSequencerPanel>(kSlot); }
    // A point of cell k at fraction `down` of its height, on the root.
    TPoint<int> CellPoint(const QuellixSequencerPanel& seq, int k, float down) const
    {
        // The cells are relative to the panel and the driver wants root coordinates, so the
        // panel's absolute position is added. The height is cut to whole pixels: in a cell 134
        // high, 0.25 becomes row 33, which writes 1 - 33 / 134 = 0.754. This is why drawn values
        // are compared within 0.01.
        const TRect<int>& cell = seq.GetCells()[static_cast<size_t>(k)];
        const TRect<int> at = seq.AbsoluteRect();
        return {at.x + cell.x + cell.width / 2, at.y + cell.y + static_cast<int>(down * static_cast<float>(cell.height))};
    }
    // Turns a posted parameter number into a step from 0 to 15. The steps are stored as
    // consecutive parameters after the sequencer's other ones.
    static int StepOf(const PostedMessage& p) { return PostParameter(p) - QuellixSequencerPanel::kFirstStepParameter; }
    std::vector<int> PostedSteps() const
    {
        std::vector<int> steps;
        for (const PostedMessage& p : ParameterPosts()) steps.push_back(StepOf(p));
        return steps;
    }
    void SetSteps(const std::array<float, 16>& values)
    {
        for (int k = 0; k < 16; ++k) SetSourceCell(kSlot, QuellixSequencerPanel::kFirstStepParameter + k, values[static_cast<size_t>(k)]);
    }
};

// Checks the cell arithmetic on rects of its own and then that the panel applies it to its grid
// child. Neighbouring cells overlap by one column, the stride being the width less 1, so their
// outlines share a line.
TEST_F(QuellixSequencerTest, TheCellsFollowTheGridRectSharingTheirBorderColumns)
{
    struct Row
    {
        TRect<int> grid;
        int left, width, stride;
    };
    // e = w - 15; width nearest(e / 16), stride nearest(e / 16 - 1), first
    // left x + w / 2 - nearest(e / 2), halves away from zero.
    const Row rows[] = {
        {{0, 0, 320, 10}, 7, 19, 18},   // e 305: 19.06, 152.5 -> 153
        {{216, 8, 271, 134}, 223, 16, 15},
        {{0, 0, 100, 50}, 7, 5, 4},     // e 85: 5.31, 42.5 -> 43
        {{3, 2, 101, 10}, 10, 5, 4},    // odd width: 101 / 2 = 50
        {{10, 5, 39, 20}, 17, 2, 1},    // e 24: 1.5 -> 2, 0.5 -> 1, 12
    };
    // The second row traced: w is 271, so e is 256, the width 16 and the stride 15, and the left
    // edge is 216 + 135 - 128 = 223. That leaves a margin of 7 before the first cell, which
    // belongs to the grid but to no step. Height and y are taken from the grid unchanged.
    for (const Row& row : rows)
    {
        const auto cells = QuellixSequencerPanel::CellsFor(row.grid);
        for (int k = 0; k < 16; ++k)
        {
            const TRect<int>& cell = cells[static_cast<size_t>(k)];
            EXPECT_EQ(cell.x, row.left + k * row.stride) << Describe(row.grid) << " cell " << k;
            EXPECT_EQ(cell.width, row.width);
            EXPECT_EQ(cell.y, row.grid.y);
            EXPECT_EQ(cell.height, row.grid.height);
        }
    }

    QuellixSequencerPanel& seq = Host();
    VCtrl::Ctrl* grid = seq.GetChildWithName(SString("SeqGridRect"), true);
    ASSERT_TRUE(grid);
    EXPECT_EQ(Describe(seq.GetGridRect()), Describe(grid->GetRect()));
    // Only the child is resized and the panel is not told, so the cells have to be worked out from
    // the child's present rect and not from the one it had when hosted.
    grid->SetRect(0, 0, 320, 10);
    EXPECT_EQ(seq.GetCells()[15].x, 7 + 15 * 18) << "the cells follow the child's rect";
    DropSource();
}

// Builds the list of calls that drawing should make and compares it with what the recording
// context received, in order. The order is part of the check, since later calls cover earlier
// ones.
TEST_F(QuellixSequencerTest, DrawingShowsBarsGroupsThePlayingStepAndTheOverlayBeyondTheLength)
{
    QuellixSequencerPanel& seq = Host();
    std::array<float, 16> values{};
    values[0] = 0.5f;   // the playing step, under its bar
    values[2] = 0.01f;  // small
    values[3] = 1.0f;
    values[5] = 0.5f;   // a darker group
    SetSteps(values);
    // The tick lets the panel take up the playing step. The expected calls put the marker on cell
    // 0, so the step is asserted first.
    seq.ATC_Tick();
    ASSERT_EQ(seq.GetPlayingStep(), 0);
    VCtrl::Ctrl* grid = seq.GetChildWithName(SString("SeqGridRect"), true);
    const VCtrl::SColour cellColour = grid->GetStyle()->GetColourAttribute(VCtrl::CtrlStyle::colFill);
    const VCtrl::SColour marker = grid->GetStyle()->GetColourAttribute(VCtrl::CtrlStyle::colAltFill);
    const VCtrl::SColour overlay = grid->GetStyle()->GetColourAttribute(VCtrl::CtrlStyle::colDisabledOverlay);
    // A grid 134 high, which the bar heights below are worked out for.
    grid->SetRect(216, 8, 271, 134);
    const auto& cells = seq.GetCells();
    ASSERT_EQ(cells[0].height, 134);
    const float top = static_cast<float>(cells[0].y);

    using VCtrl::TestSupport::RecordedCall;
    // (name, x, y, w, h, colour) of each call after the base panel's.
    using Call = std::tuple<std::string, float, float, float, float, VCtrl::SColour>;
    // Within a cell the marker comes first, then the bar, the outline and last the overlay, which
    // has to dim everything under it. A step at 0 gets no bar. For 0.5 the height is ceil(67.5) =
    // 68 and the top is ceil(66.5) = 67 below the cell's top, so the bar ends one pixel past the
    // cell's 134 rows, as do those of 0.01 and 1.
    const auto expected = [&](int steps) {
        std::vector<Call> calls;
        for (int k = 0; k < 16; ++k)
        {
            const TRect<int>& c = cells[static_cast<size_t>(k)];
            const float x = static_cast<float>(c.x), w = static_cast<float>(c.width), h = static_cast<float>(c.height);
            // Groups of four alternate, so the beats can be told apart: cells 4 to 7 and 12 to 15
            // are the darker ones.
            const bool darker = (k >= 4 && k < 8) || k >= 12;
            const VCtrl::SColour fill = darker ? cellColour.GetDarkerCopy(0.25f) : cellColour;
            if (k == 0) calls.emplace_back("DrawRectSolid", x, top, w, h, marker);
            // ceil(v h + 0.5) high, its top at ceil(top + h - height + 0.5)
            if (k == 0 || k == 5) calls.emplace_back("DrawRectSolid", x, top + 67.0f, w, 68.0f, fill);
            if (k == 2) calls.emplace_back("DrawRectSolid", x, top + 133.0f, w, 2.0f, fill);
            if (k == 3) calls.emplace_back("DrawRectSolid", x, top, w, 135.0f, fill);
            calls.emplace_back("DrawRect", x, top, w, h, marker);
            if (k >= steps) calls.emplace_back("DrawRectSolid", x, top, w, h, overlay);
        }
        return calls;
    };
    for (int steps : {1, 8, 16})
    {
        SCOPED_TRACE(steps);
        // A count of n is stored as (n - 1) / 15: one step is 0, eight are 0.467 and sixteen are
        // 1.
        SetSourceCell(kSlot, Modulator::kSequencerNumberOfSteps, static_cast<float>(steps - 1) * 0.06666667f);
        VCtrl::TestSupport::RecordingGraphicsContext context;
        seq.Draw(context);
        const std::vector<Call> want = expected(steps);
        const std::vector<RecordedCall>& calls = context.GetCalls();
        // The base panel draws first, with a number of calls this test doesn't fix, so the
        // expected calls are matched against the end of the record.
        ASSERT_GE(calls.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
        {
            const RecordedCall& got = calls[calls.size() - want.size() + i];
            const auto& [name, x, y, w, h, colour] = want[i];
            EXPECT_EQ(got.name, name) << i;
            ASSERT_GE(got.args.size(), 4u) << got.ToString();
            EXPECT_EQ((std::vector<float>(got.args.begin(), got.args.begin() + 4)), (std::vector<float>{x, y, w, h}))
                << i << " " << got.ToString();
            ASSERT_FALSE(got.colours.empty());
            EXPECT_TRUE(got.colours[0] == colour) << i << " " << got.ToString();
            if (name == "DrawRect")
            {
                EXPECT_EQ(got.lineWidth, 1.0f);
            }
        }
    }

    // Without a modulator only the base panel draws.
    VCtrl::TestSupport::RecordingGraphicsContext with;
    // Recorded before the modulator is cleared, to have something to compare with. The loop above
    // ended at sixteen steps, so no overlay enters the difference of 21 calls.
    seq.Draw(with);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_clearModulationSource, kSlot, -1, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), {}, {}));
    Settle();
    VCtrl::TestSupport::RecordingGraphicsContext without;
    seq.Draw(without);
    // 16 outlines, 4 bars and the marker
    EXPECT_EQ(without.GetCalls().size() + 16 + 4 + 1, with.GetCalls().size());
    DropSource();
}

// A fast drag may skip cells between two mouse events, so the panel fills those between the last
// drawn step and the present one. The order of the posts is checked because later writes to a step
// win.
TEST_F(QuellixSequencerTest, DragsFillTheStepsBetweenAndAPressOutsideTheGridWritesNothing)
{
    QuellixSequencerPanel& seq = Host();
    const int undos = UndoCount();
    // Left to right in one move: cell 9, then 3..8 with its value.
    Drive().Press(CellPoint(seq, 3, 0.25f));
    EXPECT_TRUE(seq.IsDragging());
    EXPECT_TRUE(seq.IsModal());
    Drive().Move(CellPoint(seq, 9, 0.5f));
    Settle();
    // The press writes 3 and the move writes 9. The fill then runs from the lower step up to, but
    // not including, the higher one, which takes in the starting cell: step 3 is written a second
    // time and ends with the move's value, not the press's.
    EXPECT_EQ(PostedSteps(), (std::vector<int>{3, 9, 3, 4, 5, 6, 7, 8}));
    const std::vector<PostedMessage> posts = ParameterPosts();
    for (const PostedMessage& p : posts)
    {
        EXPECT_EQ(PostSlot(p), kSlot);
        EXPECT_EQ(PostColumn(p), 0);
    }
    EXPECT_NEAR(PostValue(posts[0]), 0.75f, 0.01f);
    for (size_t i = 1; i < posts.size(); ++i) EXPECT_NEAR(PostValue(posts[i]), 0.5f, 0.01f);
    Drive().Release(CellPoint(seq, 9, 0.5f));
    EXPECT_FALSE(seq.IsDragging());
    EXPECT_FALSE(seq.IsModal());
    // Back at -1, so the next press starts a new stroke and doesn't fill the cells from where this
    // one ended.
    EXPECT_EQ(seq.GetLastDrawnStep(), -1);
    m_recorder.seen.clear();
    Drive().Move(CellPoint(seq, 12, 0.5f));
    Settle();
    EXPECT_TRUE(ParameterPosts().empty()) << "a move after the release draws nothing";

    // Right to left: cell 3, then 3..8 again; cell 9 keeps the press's value.
    Drive().Press(CellPoint(seq, 9, 0.0f));
    // The same fill range the other way round: 3 is now the cell under the pointer and is written
    // twice with one value, while 9 is the upper end and is left out, so it keeps the 1 from the
    // press.
    Drive().Move(CellPoint(seq, 3, 0.75f));
    Drive().Release(CellPoint(seq, 3, 0.75f));
    Settle();
    EXPECT_EQ(PostedSteps(), (std::vector<int>{9, 3, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(Cell(QuellixSequencerPanel::kFirstStepParameter + 9), 1.0f) << "the very top writes 1";
    for (int k = 3; k <= 8; ++k) EXPECT_NEAR(Cell(QuellixSequencerPanel::kFirstStepParameter + k), 0.25f, 0.01f) << k;
    // Cell reads the modulator; this reads the panel's own copy, which is what it draws from. Both
    // must hold the new value.
    EXPECT_NEAR(seq.GetStepValues()[4], 0.25f, 0.01f) << "the notices reached the cells";

    // The bottom edge: just above 0; below the grid: nothing, and no drag.
    m_recorder.seen.clear();
    const TRect<int>& cell = seq.GetCells()[6];
    const TRect<int> at = seq.AbsoluteRect();
    // The last row inside the grid is height - 1, which gives 1 - (height - 1) / height = 1 /
    // height. A click can therefore bring a step close to 0 but not onto it.
    Drive().Click({at.x + cell.x + 2, at.y + cell.y + cell.height - 1});
    Settle();
    ASSERT_EQ(ParameterPosts().size(), 1u);
    EXPECT_NEAR(PostValue(ParameterPosts()[0]), 1.0f / static_cast<float>(cell.height), 1e-6f);
    m_recorder.seen.clear();
    // One row lower is already outside. The press decides whether there is a drag at all, so
    // moving into the grid with the button still held must write nothing.
    Drive().Press({at.x + cell.x + 2, at.y + cell.y + cell.height});
    EXPECT_FALSE(seq.IsDragging());
    Drive().Move({at.x + cell.x + 2, at.y + cell.y + 4});
    Drive().Release({at.x + cell.x + 2, at.y + cell.y + 4});
    Settle();
    EXPECT_TRUE(ParameterPosts().empty());
    EXPECT_EQ(UndoCount(), undos) << "drawn steps record no undo";
    DropSource();
}

// Works out fourteen shapes independently, picks each from the menu as a user would and compares
// the sixteen posted values. Randomise has no fixed result and is checked by itself at the end.
TEST_F(QuellixSequencerTest, EveryShapePostsSixteenStepsOfTheTablesSingleprecisionValues)
{
    QuellixSequencerPanel& seq = Host();
    ASSERT_TRUE(seq.GetShapeButton());
    const int undos = UndoCount();
    // The table, summed as the steps are written: positions by repeated
    // addition of 1/16 and 1/8 in single precision.
    std::map<PEG::InsertablePattern, std::array<float, 16>> want;
    // x and curve are carried along by addition because the results are compared for equality, and
    // a position computed as k / 16 + 0.0001 could round differently. curve starts just above 0,
    // where the logarithm would have no finite value.
    float x = 0.0f, curve = 0.0001f;
    for (size_t k = 0; k < 16; ++k, x += 0.0625f, curve += 0.0625f)
    {
        want[PEG::RampUp][k] = x;
        want[PEG::RampDown][k] = 1.0f - x;
        want[PEG::Sine][k] = (std::sin(2.0f * 3.14159265f * x) + 1.0f) / 2.0f;
        want[PEG::Cosine][k] = (std::cos(2.0f * 3.14159265f * x) + 1.0f) / 2.0f;
        want[PEG::SquareUp][k] = k < 8 ? 1.0f : 0.0f;
        want[PEG::SquareDown][k] = k < 8 ? 0.0f : 1.0f;
        want[PEG::EvenOn][k] = k % 2 == 0 ? 1.0f : 0.0f;
        want[PEG::EvenOff][k] = k % 2 == 0 ? 0.0f : 1.0f;
        // At step 0, |ln 0.0001| is 9.21, and a quarter of it is 2.30, so the limit of 1 applies.
        // At step 8 curve is about 0.5, which gives 0.693 * 0.25 = 0.17.
        want[PEG::LogCurve][k] = std::min(1.0f, std::fabs(std::log(curve)) * 0.25f);
        want[PEG::ExpCurve][k] = std::min(1.0f, std::fabs(std::log(curve)) * 0.36787945f);
        // Both fall from 1 as x rises, the next one more slowly: at step 15, 1 - x is 1 / 16,
        // whose square root is 0.25 and whose fourth root is 0.5.
        want[PEG::Pow2][k] = std::sqrt(1.0f - x);
        want[PEG::Pow3][k] = std::pow(1.0f - x, 0.25f);
    }
    // The peak is at step 8 and the last step is 0.125, not 0, so the pattern joins its own start
    // when it repeats.
    want[PEG::Triangle] = {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f};
    // Two ramps interleaved: the even steps fall from 1 by eighths while the odd steps rise from 0
    // by eighths.
    want[PEG::Alternate] = {1, 0, 0.875f, 0.125f, 0.75f, 0.25f, 0.625f, 0.375f, 0.5f, 0.5f, 0.375f, 0.625f, 0.25f, 0.75f, 0.125f, 0.875f};
    EXPECT_FLOAT_EQ(want[PEG::LogCurve][0], 1.0f) << "|ln 0.0001| / 4 is clamped";

    std::vector<std::string> names;
    // The names come from the enum and are compared with a literal list, and the menu's titles are
    // compared with the names later. Reordering either the enum or the menu fails here.
    for (int s = 0; s < PEG::kNumberOfInsertablePatterns; ++s) names.push_back(PEG::ToString(static_cast<PEG::InsertablePattern>(s)));
    EXPECT_EQ(names, (std::vector<std::string>{"RampUp", "RampDown", "Sine", "Cosine", "Triangle", "SquareUp", "SquareDown",
                                                "Alternate", "EvenOn", "EvenOff", "LogCurve", "ExpCurve", "Pow2", "Pow3",
                                                "Randomise"}));
    // Picks a shape through the button and its menu and returns the posted values. ASSERT macros
    // can't be used in a lambda that returns a value, so failures are EXPECTs and a menu that
    // didn't open gives an empty vector, which the caller's size check catches.
    const auto choose = [&](const std::string& name) {
        m_recorder.seen.clear();
        Drive().ClickOn(*seq.GetShapeButton());
        VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        EXPECT_TRUE(menu);
        if (!menu) return std::vector<float>();
        EXPECT_EQ(Titles(*menu), names);
        Choose(ItemNamed(*menu, name));
        Settle();
        std::vector<float> values;
        const std::vector<PostedMessage> posts = ParameterPosts();
        EXPECT_EQ(posts.size(), 16u) << name;
        for (size_t i = 0; i < posts.size(); ++i)
        {
            EXPECT_EQ(StepOf(posts[i]), static_cast<int>(i));
            EXPECT_EQ(PostColumn(posts[i]), 0);
            values.push_back(PostValue(posts[i]));
        }
        return values;
    };
    for (const auto& [shape, values] : want)
    {
        SCOPED_TRACE(PEG::ToString(shape));
        const std::vector<float> got = choose(PEG::ToString(shape));
        ASSERT_EQ(got.size(), 16u);
        for (size_t k = 0; k < 16; ++k)
        {
            // Sine and cosine depend on how the maths library rounds and on the order of the
            // operations, so they get a small tolerance. The other shapes must match exactly.
            if (shape == PEG::Sine || shape == PEG::Cosine)
            {
                EXPECT_NEAR(got[k], values[k], 1e-6f) << k;
            }
            else
            {
                EXPECT_EQ(got[k], values[k]) << k;
            }
        }
    }
    EXPECT_EQ(UndoCount(), undos);

    // Randomise: fresh values in range, the same for a fixed base seed.
    VFoundation::VSeedSource::FixBaseSeed(4242);
    const std::vector<float> first = choose("Randomise");
    // The base seed is fixed again before the second choice, so both start from the same state.
    // The third one runs on the clock's seed and has to differ.
    VFoundation::VSeedSource::FixBaseSeed(4242);
    const std::vector<float> again = choose("Randomise");
    VFoundation::VSeedSource::UseClock();
    const std::vector<float> clock = choose("Randomise");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, clock);
    // A pattern filled with one repeated random value would give a set of size 1. Asking for more
    // than 8 leaves room for a few steps that happen to be equal.
    EXPECT_GT(std::set<float>(first.begin(), first.end()).size(), 8u) << "one value per step";
    for (float v : clock)
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    DropSource();
}

// Checks the texts in three places: the controls' tooltips, the step count typed into the knob's
// field, and the tip the panel gives for its cells.
TEST_F(QuellixSequencerTest, TheControlsTextsTypedStepCountsAndTheCellToolTip)
{
    QuellixSequencerPanel& seq = Host();
    EXPECT_EQ(seq.GetControlCount(), 5);
    EXPECT_EQ(seq.GetControl(3)->GetToolTipProvider(), &VCtrl::SharedOnOffToolTip());
    EXPECT_EQ(seq.GetControl(4)->GetToolTipProvider(), &VCtrl::SharedOnOffToolTip());
    EXPECT_EQ(seq.GetControl(1)->GetToolTipProvider(), &seq);
    SetSourceCell(kSlot, Modulator::kSequencerRate, 0.5f);
    EXPECT_EQ(SourceToolTip(Modulator::kSequencerRate), "Rate: 1 D ") << "always synced, no unit";
    // The count is value * 15 cut to a whole number, plus 1. 0.99 gives 14.85 and so 15 steps,
    // where rounding would give 16; 0.46666669 must not fall short of 7, or it would read 7
    // instead of 8.
    for (const auto& [value, text] : std::vector<std::pair<float, std::string>>{
             {0.0f, "Steps: 1 "}, {0.46666669f, "Steps: 8 "}, {0.99f, "Steps: 15 "}, {1.0f, "Steps: 16 "}})
    {
        SetSourceCell(kSlot, Modulator::kSequencerNumberOfSteps, value);
        EXPECT_EQ(SourceToolTip(Modulator::kSequencerNumberOfSteps), text);
    }
    SetSourceCell(kSlot, Modulator::kSequencerSlew, 0.5f);
    EXPECT_EQ(SourceToolTip(Modulator::kSequencerSlew), "Slew: 050 %");

    // Typed counts: in range, over and not a number.
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), false));
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    for (const auto& [typed, value, shown] : std::vector<std::tuple<std::string, float, std::string>>{
             {"8", 7.0f * 0.06666667f, "Steps: 8 "}, {"40", 1.0f, "Steps: 16 "}, {"many", 0.0f, "Steps: 1 "}})
    {
        SCOPED_TRACE(typed);
        // Starts from a value that none of the typed texts produces, so a result can't be left
        // over from the row before. 0.5 also reads as 8 steps, which is why the stored value is
        // compared as well as the text.
        SetSourceCell(kSlot, Modulator::kSequencerNumberOfSteps, 0.5f);
        Drive().DoubleClick(RootDriver::CentreOf(*seq.GetControl(Modulator::kSequencerNumberOfSteps)));
        ASSERT_FALSE(field.IsHidden());
        VCtrl::TestSupport::FieldDriver keys(field);
        // Selects the field's whole text first, so the typing replaces the old value and isn't
        // added to it. Return then commits it.
        keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
        keys.Type(typed.c_str());
        keys.Tap(XK_Return, 0, "\r");
        Settle();
        EXPECT_FLOAT_EQ(Cell(Modulator::kSequencerNumberOfSteps), value);
        EXPECT_EQ(SourceToolTip(Modulator::kSequencerNumberOfSteps), shown);
    }

    // The panel's own tip names the step under x.
    std::array<float, 16> values{};
    values[4] = 0.5f;
    values[15] = 0.999f;
    SetSteps(values);
    // Calls the panel's tooltip function directly with a point in the panel's own coordinates, so
    // no pointer has to rest over a cell. An empty text means there is nothing to show at that
    // point.
    const auto tip = [&](const TPoint<int>& local) {
        VFoundation::VString text;
        TRect<int> rect;
        unsigned int flags = 0;
        const VCtrl::CToolTipProviderRequest request(VFoundation::VObjectRef<VCtrl::Ctrl>(&seq), local, 0, 0);
        seq.GetToolTipFunction()(&request, text, rect, flags);
        return text.StdString();
    };
    const TRect<int>& cell4 = seq.GetCells()[4];
    EXPECT_EQ(tip({cell4.x + 1, cell4.y + 3}), "Step 5 - 50%");
    // Steps are named from 1, so index 15 is Step 16. The percentage is cut off and not rounded:
    // 0.999 gives 99%, and only a full step could read 100%.
    EXPECT_EQ(tip({seq.GetCells()[15].x + 1, cell4.y + 3}), "Step 16 - 99%");
    EXPECT_EQ(tip({cell4.x + 1, cell4.y + cell4.height + 2}), "") << "below the grid";
    EXPECT_EQ(tip({seq.GetGridRect().x + 1, cell4.y + 3}), "") << "in the grid's margin, in no cell";
    // While dragging only x matters.
    Drive().Press(CellPoint(seq, 4, 0.5f));
    EXPECT_EQ(tip({cell4.x + 1, cell4.y + cell4.height + 30}), "Step 5 - 50%");
    Drive().Release(CellPoint(seq, 4, 0.5f));
    DropSource();
}

// The marker follows the playing step while the host's thread plays; the
// panel is invalidated exactly when the step changes.
class CountingSequencerPanel : public QuellixSequencerPanel
{
public:
    using QuellixSequencerPanel::Invalidate;
    // Counts the calls and passes them on, so the panel behaves as usual. Declaring this form
    // hides the base's other overloads, which is why they are brought in above; calls to those are
    // not counted.
    void Invalidate() override
    {
        ++invalidations;
        QuellixSequencerPanel::Invalidate();
    }
    int invalidations = 0;
};

// The panel is ticked by hand on the test's thread while audio runs on another, so the step it
// reads can change between any two ticks. The test counts the changes it sees and expects as many
// invalidations.
TEST_F(QuellixSequencerTest, WhileTheTransportRunsTheMarkerFollowsThePlayingStep)
{
    // Passes in a ready-made panel, since hosting by class name would create the plain one without
    // the counter. The cast back is valid because the object was made as a CountingSequencerPanel
    // on this line.
    auto& seq = static_cast<CountingSequencerPanel&>(
        HostSource(VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<CountingSequencerPanel>()), kSlot));
    // Sixteenths at 120 bpm: a step every 5512 samples.
    SetSourceCell(kSlot, Modulator::kSequencerRate, 0.72f);
    // Takes up the present step before the counter is reset, so the first tick in the loop counts
    // only if the step really moved. The transport flag and the tempo are then set before the
    // audio thread starts to read them.
    seq.ATC_Tick();
    m_host.TimeInfo().flags |= kVstTransportPlaying;
    m_host.TimeInfo().tempo = 120.0;
    StartAudio();
    seq.invalidations = 0;
    std::set<int> seen;
    int changes = 0;
    int previous = seq.GetPlayingStep();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for four different steps and not for a fixed time, so a slow machine only takes
    // longer. The deadline turns a sequencer that never moves into a failure instead of a hang.
    while (seen.size() < 4 && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        seq.ATC_Tick();
        const int playing = seq.GetPlayingStep();
        // Compares with the step seen at the last tick. If audio ran through several steps in
        // between, that is one change here and one invalidation in the panel, so the two counts
        // still agree.
        if (playing != previous) ++changes;
        previous = playing;
        seen.insert(playing);
        EXPECT_GE(playing, 0);
        EXPECT_LT(playing, 16);
    }
    // Audio stops before the totals are compared, and the step can't move any more. The idle ticks
    // that follow must leave the counter alone, and the panel's step must equal the modulator's.
    StopAudio();
    EXPECT_GE(seen.size(), 4u) << "the marker moved";
    EXPECT_EQ(seq.invalidations, changes);
    const int settled = seq.invalidations;
    for (int i = 0; i < 5; ++i) seq.ATC_Tick();
    EXPECT_EQ(seq.invalidations, settled) << "a stopped sequencer invalidates nothing";
    EXPECT_EQ(seq.GetPlayingStep(), SlotModulator(kSlot)->GetVisualization());
    DropSource();
}

// --- goldens

VFoundation::VObjectRef<VCtrl::VImage> DrawStack(VCtrl::Ctrl& control, float scale)
{
    // Both sets of golden pictures are drawn on this same ground, so changing it means renewing
    // all of them.
    return DrawOnGround(control, scale, "PanelDarkest");
}

// Draws the editors with fixed inputs and compares them with stored pictures at two scales.
// Whatever would vary between runs has to be set by hand first: parameters, names, traces and the
// playing step.
TEST_F(QuellixSourceEditorTest, GoldenEditorsAndMiniSequencer)
{
    // The eight editors in slots 1..8 as the slot list stacks them, each
    // with its plot.
    const std::pair<const char*, Modulator::ModulatorType> editors[] = {
        {"QuellixLFOPanel", Modulator::kLFO},
        {"QuellixMorphLFOPanel", Modulator::kMorphingLFO},
        {"QuellixSampleAndHoldPanel", Modulator::kSampleAndHold},
        {"QuellixEnvPanel", Modulator::kADEnvelope},
        {"QuellixSequencerPanel", Modulator::kMiniSequencer},
        {"QuellixMathPanel", Modulator::kMaths},
        {"QuellixConstantPanel", Modulator::kConstant},
        {"QuellixBouncingBallPanel", Modulator::kBouncingBall},
    };
    VFoundation::VObjectRef<VCtrl::CtrlPanel> stack = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    // The stack only holds the editors in place; with the invisible style it adds nothing of its
    // own to the picture.
    stack->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    std::vector<VFoundation::VObjectRef<QuellixChildPanel>> made;
    int y = 0;
    for (int slot = 0; slot < 8; ++slot)
    {
        const auto& [name, type] = editors[slot];
        ASSERT_TRUE(InsertModulator(slot, type));
        VFoundation::VObjectRef<QuellixChildPanel> editor =
            type == Modulator::kMiniSequencer
                ? VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixSequencerPanel>())
                : VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::VClass::ClassForClassName(name)->NewInstance());
        ASSERT_TRUE(editor) << name;
        made.push_back(editor);
    }
    // The slots are filled and set before any editor gets its delegate below. The maths editor
    // names its sources after the modulators in the slots, so it has to find all eight in place.
    SetSourceCell(0, Modulator::kLFOShape, 2.0f / 8.0f);
    SetSourceCell(1, Modulator::kMorphingLFOAsymmetry, 0.8f);
    SetSourceCell(3, Modulator::kADDecayCurve, 0.8f);
    SetSourceCell(4, Modulator::kSequencerNumberOfSteps, 11.0f * 0.06666667f);
    SetSourceCell(6, Modulator::kConstModConstant, 0.7f);
    for (int slot = 0; slot < 8; ++slot)
    {
        QuellixChildPanel& editor = *made[static_cast<size_t>(slot)];
        // Places the editor at its own size below the ones before it. The delegate and the source
        // come next, and Update(-1), with no single control named, then brings the controls in
        // line with the values set above.
        editor.Init(slot, TRect<int>(0, y, editor.Width(), editor.Height()), stack.get());
        editor.SetDelegate(m_torva);
        editor.SetID(slot);
        editor.SetQuellixSource(Defines::ActualParameter);
        editor.Update(-1);
        // Titled as the slot list names them; one named, to see it shortened.
        if (slot == 7) SlotModulator(slot)->SetName("Raindrops on a tin roof in the late afternoon");
        QuellixPanel::SetNameOfPanel(*SlotModulator(slot), editors[slot].second, slot, editor);
        y += editor.Height() + 2;
        if (QuellixDisplayPanel* plot = editor.GetDisplayPanel()) plot->UpdateDisplay();
    }
    // y has moved 2 past the last editor for a gap that isn't needed there, so it is taken off
    // again.
    stack->SetRect(0, 0, made[0]->Width(), y - 2);
    // The pushed traces of the two that feed their plots, drawn whole: the
    // segment cache draws through a root's offscreen context.
    made[5]->GetDisplayPanel()->GetPlot().SetUsesSegmentedImageCaching(false, 10);
    // The traces are computed, so the picture is the same in every run. Slot 2 gets levels held
    // for 24 values: 0 at first, then 7919 % 100 = 19, so 0.19, then 0.38. Slot 5 gets a smooth
    // wave between 0.15 and 0.85.
    for (int slot : {2, 5})
        for (int x = 0; x < 300; ++x)
            made[static_cast<size_t>(slot)]->GetDisplayPanel()->Push(
                slot == 2 ? static_cast<float>((x / 24 * 7919) % 100) / 100.0f
                          : 0.5f + 0.35f * std::sin(static_cast<float>(x) * 0.05f));
    auto& seq = static_cast<QuellixSequencerPanel&>(*made[4]);
    seq.ATC_Tick();
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStack(*stack, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "modulation-editors.png" : "modulation-editors@2x.png"));
    }
    // The editors leave the stack before slot 2 is filled again: its sample and hold gives way to
    // a mini sequencer for the second picture.
    for (auto& editor : made) stack->RemoveChild(editor.get());
    made.clear();

    // The mini sequencer alone: a drawn pattern, the playing step and the
    // overlay beyond eight steps.
    ASSERT_TRUE(InsertModulator(kSlot, Modulator::kMiniSequencer));
    auto& alone = HostSource<QuellixSequencerPanel>(kSlot);
    SetSourceCell(kSlot, Modulator::kSequencerNumberOfSteps, 7.0f * 0.06666667f);
    std::array<float, 16> pattern{};
    // Every fourth step is full and the three after it rise through 0.35, 0.55 and 0.75. Step 0 is
    // then lowered, since a full bar would hide the marker drawn under it.
    for (size_t k = 0; k < 16; ++k) pattern[k] = k % 4 == 0 ? 1.0f : 0.15f + 0.2f * static_cast<float>(k % 4);
    pattern[0] = 0.6f; // the playing step's marker shows above it
    for (int k = 0; k < 16; ++k) SetSourceCell(kSlot, QuellixSequencerPanel::kFirstStepParameter + k, pattern[static_cast<size_t>(k)]);
    alone.ATC_Tick();
    if (QuellixDisplayPanel* plot = alone.GetDisplayPanel()) plot->UpdateDisplay();
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStack(alone, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "mini-sequencer.png" : "mini-sequencer@2x.png"));
    }
    DropSource();
}

} // namespace
} // namespace TorvaTest
