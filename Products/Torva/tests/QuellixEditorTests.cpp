// The modulation editor frame, its output plot and its trigger popup on the
// real instrument: a real LFO in a slot edited through the root, the audio
// side's notices, undo, the rate texts, the options menu, the triggers the
// popup posts and shows, and the lines the plot draws for every source.

#include "ModulationEditorBench.h"

#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlMatrix.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "Engine.h"
#include "Envelope.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "IQuellixHost.h"
#include "Layer.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "PanelPicture.h"
#include "Pad.h"
#include "SkinLint.h"
#include "QuellixRateConversions.h"
#include "Styles.h"
#include "Torva2_EditBox.h"
#include "VFixedString.h"

#include <cmath>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

using VCtrl::QuellixBase;
using VCtrl::TPoint;
using VFoundation::SString;
namespace Rates = QuellixRateConversions;

// Slots count from 0 here, while Defines and the user texts count from 1: index 2 is
// Defines::Slot3 and "Slot 3" in the undo text. The later tests pair index 5 with Slot6 and index
// 6 with Slot7 in the same way.
constexpr int kSlot = 2;
constexpr int kSync = Modulator::kLFOSync;
constexpr int kRate = Modulator::kLFORate;
constexpr int kShape = Modulator::kLFOShape;
constexpr int kPhase = Modulator::kLFOPhase;

// Only the height changes, so a drag built from it is purely vertical. A negative dy is upwards,
// which the drag test expects to raise the value.
TPoint<int> Shifted(const TPoint<int>& p, int dy)
{
    return {p.x, p.y + dy};
}

// --- rate texts: no editor needed

TEST(QuellixRateConversions, EverySyncEntryReadsBackAsItselfAndNamesTheEntryTheModulatorPlays)
{
    // Row by row from the longest division down, three entries to a division: plain, D, T. The
    // index is therefore 3 x division + variant: "1/8" is division 11 and entry 33, "1/16 T" is
    // division 12 and entry 38. The last entry is 50, and later tests derive their values from
    // these indices.
    const char* expected[] = {"256",   "256 D", "256 T", "128",   "128 D", "128 T", "64",    "64 D",  "64 T",
                              "32",    "32 D",  "32 T",  "16",    "16 D",  "16 T",  "8",     "8 D",   "8 T",
                              "4",     "4 D",   "4 T",   "2",     "2 D",   "2 T",   "1",     "1 D",   "1 T",
                              "1/2",   "1/2 D", "1/2 T", "1/4",   "1/4 D", "1/4 T", "1/8",   "1/8 D", "1/8 T",
                              "1/16",  "1/16 D", "1/16 T", "1/32", "1/32 D", "1/32 T", "1/64", "1/64 D", "1/64 T",
                              "1/128", "1/128 D", "1/128 T", "1/256", "1/256 D", "1/256 T"};
    // The loop runs to kNumberOfSyncEntries and indexes this table, so a table of another length
    // must fail to compile instead of being read past its end.
    static_assert(std::size(expected) == Rates::kNumberOfSyncEntries);
    for (int k = 0; k < Rates::kNumberOfSyncEntries; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(Rates::SyncEntryText(k).StdString(), expected[k]);
        // The value is taken from the text and not computed from k, so one pass ties four things
        // together: the text of an entry, the value parsed from it, the index the modulator
        // derives from that value, and the text made from the value again.
        const float value = Rates::SyncRateValue(SString(expected[k]));
        EXPECT_EQ(Modulator::GetSyncRateIndex(value), k) << "the audio plays the entry the text names";
        EXPECT_EQ(Rates::SyncRateText(value).StdString(), expected[k]);
        // The modulator's frequency for the value is that entry's.
        EXPECT_FLOAT_EQ(Modulator::GetFrequencyInHertz(value, 1.0f, 120.0f),
                        static_cast<float>(Modulator::kDivisions[k] * 120.0 / 240.0));
    }
    // The two ends of the range: 0 is the first entry, and 1 must still be entry 50 and not step
    // past the table.
    EXPECT_EQ(Rates::SyncRateText(0.0f).StdString(), "256");
    EXPECT_EQ(Rates::SyncRateText(1.0f).StdString(), "1/256 T");
}

// The typed text is parsed to a parameter value and the value is turned back into text, so a row
// passes when the shown text is the normal form of what was typed. Blanks, the unit and the case
// may differ on the way in.
TEST(QuellixRateConversions, TypedTextsLoseTheirUnitBlanksAndCase)
{
    // Synced texts that name no entry, the empty one included, fall back to 1/8. Free rates are
    // held between 0.00001 and 250 hertz, so "1000hz" shows 250.00 and "-3" shows 0.00001. The
    // number of decimals depends on the rate: two for 12.5 and 250, five for 0.5.
    const struct
    {
        const char* typed;
        bool synced;
        const char* shown;
    } rows[] = {
        {"1/4 D", true, "1/4 D"},         {"1/4 d", true, "1/4 D"},     {" 1/4D note", true, "1/4 D"},
        {"1/16 T NOTE", true, "1/16 T"},  {"3/7", true, "1/8"},         {"", true, "1/8"},
        {"nonsense", true, "1/8"},        {"250", false, "250.00"},     {"250 Hz", false, "250.00"},
        {"1000hz", false, "250.00"},      {" 0.5 HZ ", false, "0.50000"}, {"0", false, "0.00001"},
        {"-3", false, "0.00001"},         {"12.5Hz", false, "12.50"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        // The parser and the formatter below must be chosen by the same flag, because one value
        // means different things in the two modes: 1.0 is "1/256 T" when synced and 250 hertz when
        // free.
        const float value = row.synced ? Rates::SyncRateValue(SString(row.typed)) : Rates::FreeRateValue(SString(row.typed));
        // Whatever was typed, the result has to be usable as a parameter, so it stays between 0
        // and 1 even for rates outside the range and for unreadable text.
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
        EXPECT_EQ((row.synced ? Rates::SyncRateText(value) : Rates::FreeRateText(value)).StdString(), row.shown);
    }
    // The fallback is the fixed value 0.67 and not the exact value of an entry. With 50 steps
    // between the first and last entry it lies at 0.67 x 50 = 33.5, and its text is that of entry
    // 33, "1/8".
    EXPECT_FLOAT_EQ(Rates::SyncRateValue(SString("3/7")), 0.67f);
    EXPECT_EQ(Rates::FreeRateText(1.0f).StdString(), "250.00");
    EXPECT_EQ(Rates::FreeRateText(0.0f).StdString(), "0.00001");
    EXPECT_FLOAT_EQ(Rates::FreeRateValue(SString("250")), 1.0f);
    EXPECT_FLOAT_EQ(Rates::FreeRateValue(SString("0.00001")), 0.0f);
    // Free rates: value, text, value, the same text, across the range.
    for (float v : {0.0f, 0.05f, 0.2f, 0.5f, 0.77f, 0.93f, 1.0f})
    {
        // Texts are compared, not values, because the text has a limited number of decimals and
        // parsing it need not give v back exactly. What must hold is that the text is stable:
        // entering a rate just as it is shown shows the same rate again.
        const SString text = Rates::FreeRateText(v);
        EXPECT_EQ(Rates::FreeRateText(Rates::FreeRateValue(text)).StdString(), text.StdString()) << v;
    }
}

// Adds nothing to the instrument fixture; it gives the skin checks a suite of their own, without
// the cost of hosting an editor.
class QuellixSkins : public InstrumentTest
{
};

TEST_F(QuellixSkins, TheTriggerSkinAndTheTestFrameHoldEveryControlTheirPanelsLookUp)
{
    MakeInstrument();
    // Each pair is a control's name in the skin and the class it is expected to have. The path is
    // relative to the source tree, whose root is passed to the check.
    const SkinLint::Entry trigger{"Products/Torva/Resources/Quellix/TriggerPanel.skin",
                                  {{"TStart", "CtrlButton"},
                                   {"ShowEng", "CtrlPopupButton"},
                                   {"Matrix", "CtrlMatrix"},
                                   {"E1", "CtrlButton"},
                                   {"E2", "CtrlButton"},
                                   {"E3", "CtrlButton"},
                                   {"E4", "CtrlButton"},
                                   {"E5", "CtrlButton"},
                                   {"E6", "CtrlButton"},
                                   {"E7", "CtrlButton"},
                                   {"E8", "CtrlButton"}}};
    // CheckEntry returns its findings as a list and each becomes a failure of its own, so one run
    // reports them together and still goes on to the second skin.
    for (const std::string& problem : SkinLint::CheckEntry(trigger, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    const SkinLint::Entry frame{"Products/Torva/tests/fixtures/QuellixTestPanel.skin",
                                {{"Control0", "CtrlButton"},
                                 {"Control1", "CtrlQuellixKnob"},
                                 {"Control2", "CtrlPopupButton"},
                                 {"Trigger", "CtrlButton"},
                                 {"Options", "CtrlButton"},
                                 {"DisplayPanel", "QuellixDisplayPanel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(frame, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// --- the editor on a real LFO

class QuellixEditorTest : public ModulationEditorBench
{
protected:
    // The order matters: the base builds the instrument, the LFO has to be in the slot before the
    // editor is hosted on it, and m_child can take its conversions only once HostEditor has run.
    void SetUp() override
    {
        ModulationEditorBench::SetUp();
        ASSERT_TRUE(InsertModulator(kSlot, Modulator::kLFO));
        HostEditor(kSlot);
        // The rate's three functions are made with kSync, the control they read whenever they are
        // called, so one conversion serves notes and hertz. Only rate and phase get a conversion;
        // the tooltip test relies on the shape control having none.
        m_child->SetConversion(kRate, ConversionFunctions(m_child->TextToFreq(kSync), m_child->FreqToText(kSync),
                                                          m_child->FreqLabel(kSync), SString("Rate")));
        m_child->SetConversion(kPhase, ConversionFunctions::PercentConversion(SString("Phase")));
    }
    // Tests of this fixture change these two settings, which are reached through static calls and
    // not through the fixture. Writing fixed values back here keeps the outcome of a test from
    // depending on the one that ran before it.
    void TearDown() override
    {
        Options::WriteBoolean(SString("DoubleClickResets"), true);
        Options::WriteBoolean(SString("ReplacedModulatorsRetainTriggers"), false);
        ModulationEditorBench::TearDown();
    }
    // Reads the model, not the control, so a test can tell a value that arrived from one that is
    // merely shown. Column 0 holds the base value; a modulation source's number is the column of
    // its depth.
    float Cell(int parameter, int column) const { return SlotModulator(kSlot)->GetParameter(parameter, column); }
    // A cell set through the handler, as an edit would.
    void SetCell(int slot, int parameter, int column, float value)
    {
        // Posts through the port, lets the audio side handle the message, and then empties the
        // recorder, so that a later look at the recorded posts finds only those of the action
        // under test. Call it before that action, since it also wipes whatever was recorded
        // earlier.
        ASSERT_TRUE(m_port->PostAllocatableMessageToSynth(MessageType::e_setModulationSourceParameter, {-1},
                                                          {slot, parameter, column, value}, ParameterMessage::TheClass()));
        Settle();
        m_recorder.seen.clear();
    }
    // Asks the editor for the text it would show for the control and drops the rectangle. The
    // string starts empty, so a control without a tooltip gives "".
    std::string ToolTip(int control)
    {
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        m_child->GetToolTipText(
            VCtrl::CToolTipProviderRequest(VFoundation::VObjectRef<VCtrl::Ctrl>(EditorControl(control)), {}, 0, 0), text,
            rect);
        return text.StdString();
    }
    // The name comes from the host, so the tooltip test does not depend on how a source happens to
    // be called.
    std::string SourceName(Defines::QuellixSources source)
    {
        return m_torva->GetTorvaAsQuellixHost()->GetQuellixSourceDisplayName(source, false, false).StdString();
    }
};

TEST_F(QuellixEditorTest, TheSkinsControlsAreBoundByNumberAndShowTheModel)
{
    // A control's ID must equal its position, because the tests, and the cells they compare with,
    // use the parameter number for both.
    ASSERT_EQ(m_child->GetControlCount(), Modulator::kNumberOfLFOParams);
    for (int i = 0; i < m_child->GetControlCount(); ++i) EXPECT_EQ(EditorControl(i)->ID(), i);
    EXPECT_TRUE(m_child->GetTriggerButton());
    EXPECT_TRUE(m_child->GetOptionsButton());
    ASSERT_TRUE(m_child->GetDisplayPanel());
    EXPECT_EQ(m_child->GetDisplayPanel()->GetQuellixSource(), Defines::Slot3);
    EXPECT_EQ(m_child->GetSlot(), kSlot);

    auto* popup = dynamic_cast<VCtrl::CtrlPopupButton*>(EditorControl(kShape));
    ASSERT_TRUE(popup);
    // Five items have the indices 0 to 4, and the value is spread over them: 0.8 x 4 = 3.2, which
    // lands on 3, Square. They are added before the update below, so the popup has an item to
    // select.
    for (const char* item : {"Sine", "Triangle", "Saw", "Square", "Random"}) popup->AddItem(SString(item));
    SetCell(kSlot, kShape, 0, 0.8f);
    SetCell(kSlot, kSync, 0, 0.6f);
    SetCell(kSlot, kRate, 0, 0.25f);
    m_child->Update(-1);
    EXPECT_EQ(popup->IntValue(), 3) << "floor(0.8 x 4)";
    EXPECT_TRUE(static_cast<VCtrl::CtrlButton*>(EditorControl(kSync))->BoolValue()) << "on from 0.5";
    EXPECT_FLOAT_EQ(EditorKnob(kRate)->FloatValue(QuellixBase::ePartPrimary), 0.25f);

    // A notice for another slot refreshes nothing; this slot's does.
    EditorKnob(kRate)->SetValue(0.9f, QuellixBase::ePartPrimary);
    // The 0.9 put on the knob differs from the model's 0.25 and serves as a marker: a refresh of
    // this knob would overwrite it. It has to survive a change in the neighbouring slot and a
    // change of another parameter in this slot, and to give way to a change of the rate itself.
    SetCell(kSlot + 1, kRate, 0, 0.5f);
    EXPECT_FLOAT_EQ(EditorKnob(kRate)->FloatValue(QuellixBase::ePartPrimary), 0.9f);
    SetCell(kSlot, kPhase, 0, 0.5f);
    EXPECT_FLOAT_EQ(EditorKnob(kRate)->FloatValue(QuellixBase::ePartPrimary), 0.9f) << "only the named control";
    SetCell(kSlot, kRate, 0, 0.3f);
    EXPECT_FLOAT_EQ(EditorKnob(kRate)->FloatValue(QuellixBase::ePartPrimary), 0.3f);
}

// Each row sets known cells, selects a source, drags upwards by 40 pixels, and then checks the
// posted columns, the undo entry, the model and the knob. Undoing at the end checks the recorded
// value.
TEST_F(QuellixEditorTest, DragsPostTheFourValuesByPartAndSourceWithTheUndoRecordedAtThePress)
{
    // The columns are the pattern in which the posts repeat: dragging both parts with a macro
    // posts column 0, then the macro's, then 0 again. The undo column is the one whose old value
    // the press records, which is the base whenever the drag moves both parts.
    const struct
    {
        const char* what;
        Defines::QuellixSources source;
        bool ring; // pressed on the depth ring
        bool ringDrawn;
        std::vector<int> columns; // of the posts, in order
        int undoColumn;
    } rows[] = {
        {"the base value alone", Defines::ActualParameter, false, false, {0}, 0},
        {"a macro's depth", Defines::Macro1, true, true, {Defines::Macro1}, Defines::Macro1},
        {"both with a macro", Defines::Macro1, false, true, {0, Defines::Macro1}, 0},
        {"velocity: no ring, both parts", Defines::Velocity, false, false, {0, Defines::Velocity}, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetCell(kSlot, kRate, 0, 0.4f);
        SetCell(kSlot, kRate, row.source, 0.0f);
        SelectModulationSource(row.source);
        AdvanceClock(1000.0); // a new gesture, no double click
        Settle();
        EXPECT_EQ(EditorKnob(kRate)->IsDrawingSecondary(), row.ringDrawn);
        // Read back from the model after both cells were written, not taken as the constants
        // above, since in the first row the source is the base value itself.
        const float baseBefore = Cell(kRate, 0);
        const float depthBefore = Cell(kRate, row.undoColumn);
        const int undos = UndoCount();
        const TPoint<int> from = row.ring ? KnobRingOf(kRate) : KnobCentreOf(kRate);
        // These two checks hold the preconditions of the drag: the point hits this knob and not a
        // control above it, and the knob takes it for the intended part. GetDragMode wants a point
        // relative to the knob, hence the subtraction. Without a source the mode is still
        // eDragBoth; the selected source then decides which columns are posted.
        ASSERT_EQ(Drive().Under(from), EditorControl(kRate));
        const VCtrl::TRect<int> knob = EditorKnob(kRate)->AbsRect();
        ASSERT_EQ(EditorKnob(kRate)->GetDragMode(TPoint<int>(from.x - knob.x, from.y - knob.y), 0),
                  row.ring ? QuellixBase::eDragSecondary : QuellixBase::eDragBoth)
            << "normal rect width " << EditorKnob(kRate)->GetNormalRect().width;
        Drive().Press(from);
        ASSERT_EQ(UndoCount(), undos + 1) << "recorded at the press, once";
        // Far enough for the depth to leave the detent at the base.
        Drive().Move(Shifted(from, -20));
        Drive().Move(Shifted(from, -40));
        // Released where the last move ended, so the release itself adds no distance to the drag.
        Drive().Release(Shifted(from, -40));
        Settle();
        const std::vector<PostedMessage> posts = ParameterPosts();
        ASSERT_FALSE(posts.empty());
        // The number of posts depends on how many moves changed the value, so only whole groups
        // are required. With two columns, posts 0, 2, 4 belong to the base and 1, 3, 5 to the
        // depth; a group cut short would fail here.
        ASSERT_EQ(posts.size() % row.columns.size(), 0u);
        for (size_t i = 0; i < posts.size(); ++i)
        {
            EXPECT_EQ(PostSlot(posts[i]), kSlot);
            EXPECT_EQ(PostParameter(posts[i]), kRate);
            EXPECT_EQ(PostColumn(posts[i]), row.columns[i % row.columns.size()]) << i;
        }
        EXPECT_EQ(UndoTop(), "Changed Rate on LFO (Slot 3)");
        if (row.ring)
        {
            EXPECT_GT(Cell(kRate, row.source), 0.0f) << "the depth moved";
            EXPECT_FLOAT_EQ(Cell(kRate, 0), baseBefore) << "the base stayed";
        }
        else
            EXPECT_GT(Cell(kRate, 0), baseBefore);
        // The answers reached the knob.
        EXPECT_FLOAT_EQ(EditorKnob(kRate)->FloatValue(QuellixBase::ePartPrimary), Cell(kRate, 0));
        // The single undo entry covers one column. Column 0 is compared with the base read before
        // the press, another column with the depth read at the same moment.
        Undo();
        EXPECT_FLOAT_EQ(Cell(kRate, row.undoColumn), row.undoColumn == 0 ? baseBefore : depthBefore)
            << "undo restores the column it recorded";
        m_recorder.seen.clear();
    }
}

TEST_F(QuellixEditorTest, MenuResetEditRemoveAndTheDoubleClickBySetting)
{
    SetCell(kSlot, kRate, 0, 0.9f);
    // Gives the removal below something to clear, and shows in between that a reset leaves depths
    // alone.
    SetCell(kSlot, kRate, Defines::Macro2, 0.3f);
    const float reset = Modulator::GetDefaultParameterValue(Modulator::kLFO, kRate);

    Drive().RightClick(KnobCentreOf(kRate));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "Remove all modulation from this control"}));
    // Counted after the first right press, so whatever that press recorded is already part of the
    // baseline.
    const int undos = UndoCount();
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    ASSERT_EQ(ParameterPosts().size(), 1u);
    EXPECT_EQ(PostColumn(ParameterPosts()[0]), 0);
    EXPECT_FLOAT_EQ(Cell(kRate, 0), reset);

    // The recorder accumulates; without this the reset's post would be counted among those of the
    // removal and shift their columns by one.
    m_recorder.seen.clear();
    Drive().RightClick(KnobCentreOf(kRate));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Remove all modulation from this control"));
    Settle();
    const std::vector<PostedMessage> posts = ParameterPosts();
    // The removal writes zero to every depth column, 1 to 28 in order, and not only to the one
    // that holds a value: Macro 2 alone was set. Column 0 is left out, which is why the base keeps
    // its reset value.
    ASSERT_EQ(posts.size(), 28u);
    for (size_t i = 0; i < posts.size(); ++i)
    {
        EXPECT_EQ(PostColumn(posts[i]), static_cast<int>(i) + 1);
        EXPECT_EQ(PostValue(posts[i]), 0.0f);
    }
    EXPECT_FLOAT_EQ(Cell(kRate, Defines::Macro2), 0.0f);
    EXPECT_FLOAT_EQ(Cell(kRate, 0), reset) << "the base stays";
    EXPECT_LE(UndoCount(), undos + 2) << "menu actions record nothing; only the right presses are presses";

    // A button's menu has no removal.
    Drive().RightClick(RootDriver::CentreOf(*EditorControl(kSync)));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit"}));
    // Closed without a choice, so that the double click that follows meets the knob and not an
    // open menu.
    menu->Disappear();

    // The double click: a reset by the setting, typed entry otherwise.
    SetCell(kSlot, kPhase, 0, 0.9f);
    m_child->Update(-1);
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));
    Drive().DoubleClick(KnobCentreOf(kPhase));
    Settle();
    EXPECT_FLOAT_EQ(Cell(kPhase, 0), Modulator::GetDefaultParameterValue(Modulator::kLFO, kPhase));
    Undo();
    EXPECT_FLOAT_EQ(Cell(kPhase, 0), 0.9f) << "the presses of the double click recorded the reset's undo";

    m_child->Update(-1);
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), false));
    // The field is fetched before the double click so that its visibility can be tested straight
    // afterwards, and the same object then receives the keys.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    Drive().DoubleClick(KnobCentreOf(kPhase));
    ASSERT_FALSE(field.IsHidden()) << "typed entry opened instead of a reset";
    Settle();
    EXPECT_FLOAT_EQ(Cell(kPhase, 0), 0.9f);
    m_recorder.seen.clear();
    VCtrl::TestSupport::FieldDriver keys(field);
    // Selects the text the field opened with, so that the digits replace it and are not added to
    // it. Return commits the entry, and the percent conversion of the phase turns 25 into 0.25.
    keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
    keys.Type("25");
    keys.Tap(XK_Return, 0, "\r");
    Settle();
    ASSERT_FALSE(ParameterPosts().empty());
    EXPECT_EQ(PostColumn(ParameterPosts().back()), 0);
    EXPECT_NEAR(Cell(kPhase, 0), 0.25f, 1e-4f);
}

TEST_F(QuellixEditorTest, TheRateTextAndItsLabelFollowTheSyncControlAndTooltipsNameTheSource)
{
    SetCell(kSlot, kSync, 0, 1.0f);
    // The exact value of entry 33 of the 51 sync entries, "1/8"; it equals 0.66, which the hertz
    // text below is built from.
    SetCell(kSlot, kRate, 0, 33.0f / 50.0f);
    m_child->Update(-1);
    EXPECT_EQ(ToolTip(kRate), "Rate: 1/8 note");
    // The sync control is read each time: off gives hertz at once.
    static_cast<VCtrl::CtrlButton*>(EditorControl(kSync))->SetValue(false);
    // Only the button was switched; the model's sync cell is still 1. Text in hertz therefore
    // shows that the conversion reads the control, and that a switch takes effect without waiting
    // for the audio side.
    EXPECT_EQ(ToolTip(kRate), "Rate: " + Rates::FreeRateText(0.66f).StdString() + " Hz");
    EXPECT_EQ(m_child->FreqLabel(kSync)(0.0f).StdString(), "Hz");
    // Functions made without a sync control behave as if synced: the unit is "note" and 0 is the
    // first entry.
    EXPECT_EQ(m_child->FreqLabel(QuellixChildPanel::kNoSyncControl)(0.0f).StdString(), "note");
    EXPECT_EQ(m_child->FreqToText(QuellixChildPanel::kNoSyncControl)(0.0f).StdString(), "256");
    EXPECT_EQ(ToolTip(kShape), "") << "no conversion, no tooltip";

    static_cast<VCtrl::CtrlButton*>(EditorControl(kSync))->SetValue(true);
    SetCell(kSlot, kRate, Defines::Macro1, 0.1f);
    SelectModulationSource(Defines::Macro1);
    // The tooltip shows the base and the base plus the full depth, whatever the macro's present
    // value: 0.66 + 0.1 = 0.76, and 0.76 x 50 = 38, which is "1/16 T".
    EXPECT_EQ(ToolTip(kRate), SourceName(Defines::Macro1) + " -> Rate:\n1/8 note -> 1/16 T note");
    // A per-voice source keeps the plain description.
    SelectModulationSource(Defines::Velocity);
    EXPECT_EQ(ToolTip(kRate), "Rate: 1/8 note");
}

TEST_F(QuellixEditorTest, TheTickShowsTheLastModulatedValueOnlyWhileVisible)
{
    SetCell(kSlot, kPhase, 0, 0.2f);
    SetCell(kSlot, kPhase, Defines::Macro1, 0.5f);
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {0}, {0.6f}));
    Settle();
    Settle();
    // The value the modulator last worked with, modulation included. The editor copies it to the
    // knob in its tick.
    const float live = SlotModulator(kSlot)->GetLastQuellixParameter(kPhase);
    EXPECT_NEAR(live, 0.5f, 1e-5f) << "0.2 + 0.5 x 0.6";
    SelectModulationSource(Defines::Macro1);
    // The hidden case has to come first: once a visible tick has put the live value on the knob, a
    // hidden tick that wrongly copied it again could not be told from one that did nothing.
    m_child->SetVisible(false);
    m_child->ATC_Tick();
    EXPECT_NE(EditorKnob(kPhase)->GetModulationPosition(), live);
    m_child->SetVisible(true);
    m_child->ATC_Tick();
    EXPECT_FLOAT_EQ(EditorKnob(kPhase)->GetModulationPosition(), live);
    EXPECT_FALSE(m_child->WasRefreshed()) << "the tick clears the refreshed flag";
}

// Runs through both settings and every type. The new modulator of one round is the old one of the
// next, so replacing a type by itself is covered too, and must still create a new object.
TEST_F(QuellixEditorTest, ReplacingByEachTypeCarriesTheTriggersExactlyWhenTheSettingWasOn)
{
    for (bool keep : {false, true})
        for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
        {
            SCOPED_TRACE(std::to_string(type) + (keep ? " keeping" : " dropping"));
            ASSERT_TRUE(Options::WriteBoolean(SString("ReplacedModulatorsRetainTriggers"), keep));
            // Engine 3, pad 12, set anew in each round, because a round that drops the triggers
            // leaves the modulator without any.
            ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourceTrigger, 3, 12, -1, -1, -1, -1,
                                                    VFoundation::SValue(kSlot), VFoundation::SValue(true), {}));
            Settle();
            Drive().Click(RootDriver::CentreOf(*m_child->GetOptionsButton()));
            VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
            ASSERT_TRUE(menu);
            // The titles do not depend on the type chosen afterwards, so one look per setting is
            // enough.
            if (type == 0)
            {
                EXPECT_EQ(Titles(*menu),
                          (std::vector<std::string>{"Remove modulator", "", "LFO", "Morphing LFO", "Sample And Hold",
                                                    "AD Envelope", "Mini Sequencer", "Maths", "Constant",
                                                    "Bouncing Ball", "", "Keep trigger data when replacing modulators"}));
                EXPECT_EQ(Rows(*menu).back().checked, keep);
            }
            // The setting as the menu was built decides.
            ASSERT_TRUE(Options::WriteBoolean(SString("ReplacedModulatorsRetainTriggers"), !keep));
            // Kept for comparing addresses only; the object may be gone once the replacement has
            // been handled, so it must not be read through this pointer.
            const Modulator* old = SlotModulator(kSlot);
            // "Remove modulator" and the separator take the items 0 and 1, so type 0, the LFO, is
            // item 2. The menu must list the types in the order of their numbers; the type check
            // below fails if it does not.
            Choose(menu->GetItem(static_cast<size_t>(2 + type)));
            Settle();
            const Modulator* now = SlotModulator(kSlot);
            ASSERT_TRUE(now);
            EXPECT_NE(now, old);
            EXPECT_EQ(now->GetModulationType(), type);
            EXPECT_EQ(now->WillTriggerOnPad(3, 12), keep);
            EXPECT_EQ(m_child->GetQuellixSource(), m_source) << "the current source stays";
        }
    // The check item writes the opposite of what it showed.
    ASSERT_TRUE(Options::WriteBoolean(SString("ReplacedModulatorsRetainTriggers"), false));
    Drive().Click(RootDriver::CentreOf(*m_child->GetOptionsButton()));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    const int undos = UndoCount();
    Choose(ItemNamed(*menu, "Keep trigger data when replacing modulators"));
    // Read with a default of false, so a setting that was not written cannot pass for the new
    // value.
    EXPECT_TRUE(Options::ReadBoolean(SString("ReplacedModulatorsRetainTriggers"), false));
    // Removal is the slot list's; until then the item is there and does nothing.
    Drive().Click(RootDriver::CentreOf(*m_child->GetOptionsButton()));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    const Modulator* kept = SlotModulator(kSlot);
    Choose(ItemNamed(*menu, "Remove modulator"));
    Settle();
    // The slot still holds the very same object, so the item neither cleared the slot nor replaced
    // its modulator.
    EXPECT_EQ(SlotModulator(kSlot), kept);
    EXPECT_EQ(UndoCount(), undos) << "replacing records no undo";
}

// --- the trigger popup

class QuellixTriggerTest : public QuellixEditorTest
{
protected:
    // Clicks the editor's button through the root as a user would, and fetches the panel that this
    // opened. Posts made while opening are dropped, so a test counts from the open popup. The
    // reference is good for as long as the popup is up.
    QuellixTriggerPanel& OpenTriggers()
    {
        Drive().Click(RootDriver::CentreOf(*m_child->GetTriggerButton()));
        QuellixTriggerPanel* panel = m_child->GetTriggerPanel();
        EXPECT_TRUE(panel) << "the root holds the popup";
        m_recorder.seen.clear();
        return *panel;
    }
    // Whether the model's pad triggers of the engine equal the buttons.
    ::testing::AssertionResult ModelEqualsButtons(const QuellixTriggerPanel& panel, int engine)
    {
        // Stops at the first pad that differs. Engines and pads are indexed from 0 but named from
        // 1 in the failure text, as the popup names them.
        for (int p = 0; p < QuellixTriggerPanel::kPads; ++p)
            if (SlotModulator(kSlot)->WillTriggerOnPad(engine, p) != panel.GetPadButton(p)->BoolValue())
                return ::testing::AssertionFailure() << "pad " << p + 1 << " of engine " << engine + 1;
        return ::testing::AssertionSuccess();
    }
    // Counts in the model, not on the buttons, so it also works for engines the popup does not
    // show. The most it can return is kPads.
    int TriggersOn(int engine) const
    {
        int n = 0;
        for (int p = 0; p < QuellixTriggerPanel::kPads; ++p) n += SlotModulator(kSlot)->WillTriggerOnPad(engine, p);
        return n;
    }
};

TEST_F(QuellixTriggerTest, EachControlPostsItsMessageAndThePopupShowsTheEnginesTriggersAndPadNames)
{
    // One pad trigger on engine 4 and one pattern trigger on engine 5, different in both indices,
    // so a button that mixed up the two kinds or the two engines would show it.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourceTrigger, 4, 7, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), VFoundation::SValue(true), {}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourcePatternChange, 5, -1, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), VFoundation::SValue(true), {}));
    Settle();
    // A pad with a name of its own on engine 4.
    VFoundation::VObjectRef<Pad> named = m_torva->GetPad(3, 9);
    ASSERT_TRUE(named);
    named->SetName(VFoundation::VFixedString<64>("Snare"));
    // Selected before the popup is opened, because the popup starts on the engine that is current
    // at that moment.
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_selectEngine, {4}, {}));
    Settle();
    QuellixTriggerPanel& panel = OpenTriggers();
    EXPECT_EQ(panel.GetSlotIndex(), static_cast<uint32_t>(kSlot));
    EXPECT_EQ(panel.GetShownEngine(), m_torva->GetCurrentEngineIndex()) << "the engine current at opening";
    // Only the product is fixed, so the matrix may be arranged differently as long as it has one
    // button for each pad.
    EXPECT_EQ(panel.GetMatrix()->GetNumberOfRows() * panel.GetMatrix()->GetNumberOfColumns(), 64u);
    EXPECT_TRUE(panel.GetEngineButton(5)->BoolValue());
    EXPECT_FALSE(panel.GetEngineButton(4)->BoolValue());
    EXPECT_TRUE(panel.GetTransportButton()->BoolValue()) << "a new modulator resets at the start";

    // Engine 4 in the popup: its triggers and its pad names.
    panel.GetEnginePopup()->SetValue(3);
    // The value is set from code, so the change is announced by hand; the notice is what makes the
    // panel load the other engine's triggers and pad names. The popup's values count from 0, so 3
    // is the fourth engine.
    panel.GetEnginePopup()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_TRUE(ModelEqualsButtons(panel, 3));
    EXPECT_EQ(panel.GetPadButton(9)->GetText().StdString(), "Snare");
    // A pad without a name of its own shows its number counted from 1, so index 0 reads "1" and
    // index 63 reads "64".
    EXPECT_EQ(panel.GetPadButton(0)->GetText().StdString(), "1");
    EXPECT_EQ(panel.GetPadButton(63)->GetText().StdString(), "64");
    // Back to the engine with the trigger set at the start, which also makes it the engine the pad
    // click below is posted for.
    panel.GetEnginePopup()->SetValue(4);
    panel.GetEnginePopup()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_TRUE(panel.GetPadButton(7)->BoolValue());

    // Clicks through the root, each with its indices; no undo.
    const int undos = UndoCount();
    Drive().Click(RootDriver::CentreOf(*panel.GetPadButton(12)));
    Drive().Click(RootDriver::CentreOf(*panel.GetEngineButton(2)));
    Drive().Click(RootDriver::CentreOf(*panel.GetTransportButton()));
    Settle();
    const std::vector<PostedMessage> pads = m_recorder.Of(MessageType::e_setModulationSourceTrigger);
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(pads[0].indices[0], 4);
    EXPECT_EQ(pads[0].indices[1], 12);
    EXPECT_EQ(pads[0].values[0].ValueAsInt(), kSlot);
    EXPECT_TRUE(SlotModulator(kSlot)->WillTriggerOnPad(4, 12));
    const std::vector<PostedMessage> engines = m_recorder.Of(MessageType::e_setModulationSourcePatternChange);
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0].indices[0], 2);
    // The triggers are packed with eight bits to an engine, so those of engine 2 start at bit 2 x
    // 8 = 16. Nothing was set there before, and one click leaves exactly 1.
    EXPECT_EQ((SlotModulator(kSlot)->GetEngineTriggers() >> 16) & 0xFF, 1u);
    ASSERT_EQ(m_recorder.Of(MessageType::e_setModulationSourceTransportStart).size(), 1u);
    // The button was on when the popup opened, so the click switches the reset off.
    EXPECT_FALSE(SlotModulator(kSlot)->ResetsOnTransportStarted());
    EXPECT_EQ(UndoCount(), undos);
}

TEST_F(QuellixTriggerTest, SelectAllAndNoneEndWithTheModelEqualToTheButtonsAlsoWhenThePoolRunsDry)
{
    QuellixTriggerPanel& panel = OpenTriggers();
    const int shown = panel.GetShownEngine();
    Drive().RightClick(RootDriver::CentreOf(*panel.GetPadButton(5)));
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Select all (this engine)", "Select all (all engines)", "",
                                                        "Select none (this engine)", "Select none (all engines)"}));
    Choose(ItemNamed(*menu, "Select all (all engines)"));
    Settle();
    std::vector<PostedMessage> posts = m_recorder.Of(MessageType::e_setModulationSourceTrigger);
    // Eight engines of 64 pads, one message for each pad. Post 130 is engine 130 / 64 = 2 and pad
    // 130 % 64 = 2.
    ASSERT_EQ(posts.size(), 512u);
    for (size_t i = 0; i < posts.size(); ++i)
    {
        ASSERT_EQ(posts[i].indices[0], static_cast<int>(i / 64)) << "engine-major";
        ASSERT_EQ(posts[i].indices[1], static_cast<int>(i % 64));
    }
    for (int e = 0; e < 8; ++e) EXPECT_EQ(TriggersOn(e), 64) << e;
    EXPECT_TRUE(ModelEqualsButtons(panel, shown));

    m_recorder.seen.clear();
    // The return value tells whether every message could be posted. The engine is cleared here
    // also to prepare the dry pool below, where the count of set pads has to start from 0.
    EXPECT_TRUE(panel.SelectThisEngine(false));
    Settle();
    EXPECT_EQ(m_recorder.Of(MessageType::e_setModulationSourceTrigger).size(), 64u);
    EXPECT_EQ(TriggersOn(shown), 0);
    // The next engine, with 7 wrapping to 0, keeps its triggers: the action must not reach beyond
    // the shown engine.
    EXPECT_EQ(TriggersOn((shown + 1) % 8), 64);
    EXPECT_TRUE(ModelEqualsButtons(panel, shown));

    // A pool with 40 messages left: the first 40 pads are set, the others
    // stay as the model has them.
    std::vector<VFoundation::VObjectRef<VMessaging::Message>> taken;
    // Empties the pool by taking messages until none is left. Holding them in the vector keeps
    // them out of circulation, whatever the size of the pool.
    for (;;)
    {
        VFoundation::VObjectRef<VMessaging::Message> m = m_port->GetMessage(Message::TheClass());
        if (!m) break;
        taken.push_back(m);
    }
    ASSERT_GT(taken.size(), 40u);
    // Exactly 40 messages go back. Selecting an engine needs 64, so the posting fails part of the
    // way through, with a known number of pads set.
    for (int i = 0; i < 40; ++i)
    {
        m_port->DisposeOfMessage(taken.back());
        taken.pop_back();
    }
    EXPECT_FALSE(panel.SelectThisEngine(true));
    Settle();
    EXPECT_EQ(TriggersOn(shown), 40);
    EXPECT_TRUE(ModelEqualsButtons(panel, shown)) << "the buttons show the model, not the wish";
    // Clearing 512 pads fails in the same way. How many triggers remain is left open; what has to
    // hold is that the buttons agree with the model again.
    EXPECT_FALSE(panel.SelectAllEngines(false));
    Settle();
    EXPECT_TRUE(ModelEqualsButtons(panel, shown));
    // The messages taken by hand have to be returned by hand before the last pass, which must find
    // enough of them to succeed. The references are dropped only afterwards.
    for (VFoundation::VObjectRef<VMessaging::Message>& m : taken) m_port->DisposeOfMessage(m);
    taken.clear();
    Settle();
    EXPECT_TRUE(panel.SelectAllEngines(false));
    Settle();
    for (int e = 0; e < 8; ++e) EXPECT_EQ(TriggersOn(e), 0) << e;
    EXPECT_TRUE(ModelEqualsButtons(panel, shown));
}

TEST_F(QuellixTriggerTest, ThePopupLiesInsideTheRootForButtonsNearEveryEdge)
{
    const VCtrl::TRect<int> root = Root().GetRect();
    // Opened once just to learn its real size, which the placements below are computed with, and
    // then closed so that the later opening starts afresh.
    QuellixTriggerPanel& first = OpenTriggers();
    const int w = first.Width();
    const int h = first.Height();
    ASSERT_GT(w, 100);
    ASSERT_LT(h / 2, 99) << "the placement can always lift it far enough";
    first.Disappear();
    const struct
    {
        const char* where;
        int x, y;
    } rows[] = {{"top left", 0, 0},
                {"top right", root.width - 70, 0},
                {"bottom left", 0, root.height - 22},
                {"bottom right", root.width - 70, root.height - 22},
                {"middle", root.width / 2, root.height / 2},
                {"just under the top", 30, 60}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.where);
        // A button of 70 x 22, which the offsets in the table match: root.width - 70 and
        // root.height - 22 put it flush with the right and bottom edges.
        const VCtrl::TRect<int> button(row.x, row.y, 70, 22);
        const QuellixChildPanel::Placement p = QuellixChildPanel::PlaceTriggerPopup(button, w, h, root);
        EXPECT_GE(p.rect.x, root.x);
        EXPECT_GE(p.rect.y, root.y);
        EXPECT_LE(p.rect.x + p.rect.width, root.x + root.width);
        EXPECT_LE(p.rect.y + p.rect.height, root.y + root.height);
        // The popup touches the button on one side or the other: its right edge at the button's
        // left one, or its left edge at the button's right one. Clamping it into the root sideways
        // would cover the button, so the side is switched instead.
        EXPECT_EQ(p.rect.x, p.leftOfButton ? button.x - w : button.x + button.width);
    }
    // Centred when there is room; the pointer aims at the button's centre.
    const QuellixChildPanel::Placement middle =
        QuellixChildPanel::PlaceTriggerPopup({400, 400, 70, 22}, w, h, root);
    // The button's centre is at 400 + 22 / 2 = 411. The anchor is measured from the top of the
    // popup: with a height of 180 the popup starts at 321 and the anchor is 90.
    EXPECT_EQ(middle.rect.y, 411 - h / 2);
    EXPECT_EQ(middle.anchor, 411 - middle.rect.y);
    const QuellixChildPanel::Placement low =
        QuellixChildPanel::PlaceTriggerPopup({400, root.height - 30, 70, 22}, w, h, root);
    EXPECT_EQ(low.rect.y + h, root.height) << "lifted pixel by pixel just far enough";
    // The pointer stays on the button when the popup is lifted. The centre lies 19 above the
    // root's bottom and the popup ends at that bottom, so the anchor is h - 19 and no longer half
    // the height.
    EXPECT_EQ(low.anchor, root.height - 30 + 11 - low.rect.y);

    // Opened for real from an editor at the bottom right.
    m_child->SetRect(root.width - m_child->Width(), root.height - m_child->Height(), m_child->Width(), m_child->Height());
    QuellixTriggerPanel& shown = OpenTriggers();
    // The popup is a child of the root and not of the editor, so its absolute rectangle is what
    // has to fit.
    const VCtrl::TRect<int> at = shown.AbsoluteRect();
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.y + at.height, root.height);
    EXPECT_LE(at.x + at.width, root.width);
}

// --- the plot

class QuellixPlotTest : public QuellixEditorTest
{
protected:
    QuellixDisplayPanel& Plot() { return *m_child->GetDisplayPanel(); }
    static bool Flat(const std::vector<float>& values, float at)
    {
        // An empty plot counts as not flat, so a test for a flat line cannot pass because nothing
        // was computed.
        return !values.empty() && std::all_of(values.begin(), values.end(), [at](float v) { return std::fabs(v - at) < 1e-6f; });
    }
    static bool InUnitRange(const std::vector<float>& values)
    {
        // Both ends are allowed. An empty vector passes, so the size has to be checked separately.
        return std::all_of(values.begin(), values.end(), [](float v) { return v >= 0.0f && v <= 1.0f; });
    }
};

TEST_F(QuellixPlotTest, EachSourceDrawsItsLine)
{
    // Seat a layer with a shaped amplitude envelope on the selected pad.
    VFoundation::VObjectRef<Layer> seated = VFoundation::MakeRef<Layer>(0, 0, 0, m_torva, nullptr);
    // Engine, pad and layer index 0. The expected curve is later computed from the layer read back
    // from the instrument, which is the one the plot sees.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setLayer, 0, 0, 0, -1, -1, -1,
                                            VFoundation::SValue(seated.get()), {}, {}));
    Settle();
    const Layer* layer = m_torva->GetLayer(0, 0, 0).get();
    ASSERT_TRUE(layer);
    // Macro indices count from 0, so index 2 is Macro3, the source whose line is expected at 0.35.
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {2}, {0.35f}));
    Settle();
    InsertModulator(5, Modulator::kADEnvelope);
    InsertModulator(6, Modulator::kSampleAndHold);
    // A pointer into the host's row of source values, not a copy. The rows below read it when
    // their line is asked for, so they see the value current at that time.
    const float* values = m_torva->GetTorvaAsQuellixHost()->GetModValues();
    const int width = Plot().Width();

    // Rebuilds the curve from the layer's own parameters. It reads eight in a row from the attack
    // onwards, so it depends on the eight parameters of an envelope standing together, and in the
    // same order, in LayerParameters.
    auto envelope = [&](Defines::QuellixSources source) {
        const Layer::LayerParameters first = source == Defines::AmpEnvelope ? Layer::AmpEnvAttack : Layer::FreeEnvAttack;
        float parameters[8];
        for (int i = 0; i < 8; ++i)
            parameters[i] = layer->GetLayerParameter(static_cast<Layer::LayerParameters>(first + i), Defines::ActualParameter);
        std::vector<float> out(static_cast<size_t>(width), 0.0f);
        Envelope::GetVisualization(out, static_cast<unsigned long>(width), parameters);
        return out;
    };
    // The modulator draws its own curve; asking for as many points as the panel is wide makes the
    // two comparable point by point.
    auto shape = [&](int slot) {
        std::vector<float> out(static_cast<size_t>(width), 0.0f);
        SlotModulator(slot)->GetVisualization(out.data(), width);
        return out;
    };
    const struct
    {
        const char* what;
        Defines::QuellixSources source;
        std::function<std::vector<float>()> line; // empty: draws nothing
    } rows[] = {
        {"amplitude envelope", Defines::AmpEnvelope, [&] { return envelope(Defines::AmpEnvelope); }},
        {"free envelope", Defines::FreeEnvelope, [&] { return envelope(Defines::FreeEnvelope); }},
        {"velocity", Defines::Velocity, [&] { return std::vector<float>(size_t(width), values[Defines::Velocity]); }},
        {"random", Defines::Random, [&] { return std::vector<float>(size_t(width), values[Defines::Random]); }},
        {"mod wheel", Defines::ModWheel, [&] { return std::vector<float>(size_t(width), values[Defines::ModWheel]); }},
        {"pitch wheel", Defines::PitchWheel, [&] { return std::vector<float>(size_t(width), values[Defines::PitchWheel]); }},
        {"pressure", Defines::ChannelPress, [&] { return std::vector<float>(size_t(width), values[Defines::ChannelPress]); }},
        {"transport", Defines::Transport, [&] { return std::vector<float>(size_t(width), values[Defines::Transport]); }},
        {"macro 3", Defines::Macro3, [&] { return std::vector<float>(size_t(width), 0.35f); }},
        {"an LFO slot", Defines::Slot3, [&] { return shape(kSlot); }},
        {"an AD envelope slot", Defines::Slot6, [&] { return shape(5); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Plot().SetQuellixSource(row.source);
        const std::vector<float> expected = row.line();
        // Has to hold before the loop below, which indexes the plot's values by the length of the
        // expected ones.
        ASSERT_EQ(Plot().GetValues().size(), static_cast<size_t>(width));
        for (size_t x = 0; x < expected.size(); ++x) ASSERT_FLOAT_EQ(Plot().GetValues()[x], expected[x]) << x;
        EXPECT_TRUE(InUnitRange(Plot().GetValues()));
        // The mapping: v = 1 three pixels under the top, v = 0 three above the bottom.
        const float h = static_cast<float>(Plot().Height());
        // A sample of the points is enough for a fixed mapping. In a panel 100 high, 0.35 lies at
        // 94 x 0.65 + 3 = 64.1.
        for (size_t x = 0; x < expected.size(); x += 17)
            EXPECT_FLOAT_EQ(Plot().GetPoints()[x].y, (h - 6.0f) * (1.0f - expected[x]) + 3.0f);
        ASSERT_EQ(Plot().GetPlot().GetLines().size(), 1u);
    }
    // The plot still holds the last row, the AD envelope. This guards the comparisons above
    // against two flat lines that agree by accident.
    EXPECT_FALSE(Flat(Plot().GetValues(), Plot().GetValues()[0])) << "a shape, not a line";

    // The base value and an S&H slot (a pushed trace) leave the line as it was.
    const std::vector<VCtrl::GraphicsPoint> before = Plot().GetPlot().GetLines()[0].points;
    for (Defines::QuellixSources source : {Defines::ActualParameter, Defines::Slot7})
    {
        // Neither the change of source nor the tick may compute anything, so the line of the AD
        // envelope stays. A count alone would miss a cleared line, so the points are looked at as
        // well.
        const int computes = Plot().GetComputeCount();
        Plot().SetQuellixSource(source);
        Plot().ATC_Tick();
        EXPECT_EQ(Plot().GetComputeCount(), computes) << source;
        EXPECT_EQ(Plot().GetPlot().GetLines()[0].points.size(), before.size());
        EXPECT_FLOAT_EQ(Plot().GetPlot().GetLines()[0].points[40].y, before[40].y);
    }
}

TEST_F(QuellixPlotTest, AShapeIsRecomputedOnlyWhenAParameterMovedAndTheMacroLineFollows)
{
    Plot().SetQuellixSource(Defines::Slot3);
    // Taken after the source was set, since selecting it computes the curve once.
    const int computes = Plot().GetComputeCount();
    Plot().ATC_Tick();
    EXPECT_EQ(Plot().GetComputeCount(), computes) << "nothing moved";
    const float rate = Cell(kRate, 0);
    // Smaller than the change that counts as a move, so the rounding of a value on its way through
    // the model does not cause a new curve.
    SetCell(kSlot, kRate, 0, rate + 4e-7f);
    Plot().ATC_Tick();
    EXPECT_EQ(Plot().GetComputeCount(), computes) << "under the tolerance";
    const float shape = Cell(kShape, 0);
    // Moves by 0.4 towards the other half, which keeps the value between 0 and 1 wherever it
    // started: 0.3 becomes 0.7, and 0.5 becomes 0.1.
    SetCell(kSlot, kShape, 0, shape < 0.5f ? shape + 0.4f : shape - 0.4f);
    Plot().ATC_Tick();
    EXPECT_EQ(Plot().GetComputeCount(), computes + 1);

    // Nothing while the panel is hidden.
    m_child->SetVisible(false);
    const float phase = Cell(kPhase, 0);
    SetCell(kSlot, kPhase, 0, phase < 0.5f ? phase + 0.4f : phase - 0.4f);
    Plot().ATC_Tick();
    EXPECT_EQ(Plot().GetComputeCount(), computes + 1);
    m_child->SetVisible(true);
    // The change made while the panel was hidden is not lost: the first visible tick finds the
    // parameter moved and computes the curve once.
    Plot().ATC_Tick();
    EXPECT_EQ(Plot().GetComputeCount(), computes + 2);

    // A removed modulator leaves its last curve.
    const std::vector<VCtrl::GraphicsPoint> last = Plot().GetPlot().GetLines()[0].points;
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_clearModulationSource, -1, -1, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), {}, {}));
    Settle();
    // With the slot empty there is no curve to ask for; the ticks must cope with that and leave
    // the points as they are.
    Plot().ATC_Tick();
    Plot().ATC_Tick();
    EXPECT_FLOAT_EQ(Plot().GetPlot().GetLines()[0].points[30].y, last[30].y);

    Plot().SetQuellixSource(Defines::Macro1);
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {0}, {0.8f}));
    Settle();
    // The source was selected before the macro moved, so the tick alone has to pick up the new
    // value.
    Plot().ATC_Tick();
    EXPECT_TRUE(Flat(Plot().GetValues(), 0.8f));
}

// The plot reads the source row the audio thread writes: with blocks
// running on the host's thread, the macro line follows every new value
// (under the thread checker, the reads and writes of the row are atomic).
TEST_F(QuellixPlotTest, TheMacroLineFollowsWhileBlocksRunOnTheHostsThread)
{
    Plot().SetQuellixSource(Defines::Macro1);
    StartAudio();
    for (float value : {0.2f, 0.65f, 0.9f, 0.35f})
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {0}, {value}));
        // Blocks run on another thread here, so the test has to wait until the message has been
        // handled there before it looks at the line.
        WaitForAudioSide();
        for (int tick = 0; tick < 3; ++tick) Plot().ATC_Tick();
        EXPECT_TRUE(Flat(Plot().GetValues(), value)) << value;
    }
    // Ends the blocks on the other thread before the fixture takes the instrument down.
    StopAudio();
}

TEST_F(QuellixPlotTest, PushesScrollTheTraceAndAWidthChangeRestartsIt)
{
    // Slot index 6, shown as Slot7, holds a source whose plot is fed by pushes and not computed
    // from its parameters.
    InsertModulator(6, Modulator::kMaths);
    Plot().SetQuellixSource(Defines::Slot7);
    Plot().SetUsesSegmentedImageCaching();
    EXPECT_TRUE(Plot().GetPlot().UsesSegmentedImageCaching());
    for (float v : {0.1f, 0.2f, 0.3f}) Plot().Push(v);
    // Ticks between the pushes keep the trace.
    Plot().ATC_Tick();
    Plot().Push(0.4f);
    const std::vector<float>& values = Plot().GetValues();
    const size_t n = values.size();
    ASSERT_EQ(n, static_cast<size_t>(Plot().Width()));
    // The newest value stands at the right end and older ones move left: after four pushes 0.4 is
    // at n - 1 and 0.1 at n - 4. Before them lie the zeros the trace started with.
    EXPECT_FLOAT_EQ(values[n - 1], 0.4f);
    EXPECT_FLOAT_EQ(values[n - 4], 0.1f);
    EXPECT_FLOAT_EQ(values[n - 5], 0.0f);
    ASSERT_EQ(Plot().GetPlot().GetLines().size(), 1u);
    EXPECT_FLOAT_EQ(Plot().GetPlot().GetLines()[0].points[n - 1].y,
                    (static_cast<float>(Plot().Height()) - 6.0f) * 0.6f + 3.0f);

    const VCtrl::TRect<int> rect = Plot().GetRect();
    Plot().SetRect(rect.x, rect.y, rect.width - 20, rect.height);
    // The trace has one value per pixel, so the old one no longer fits the new width. The push
    // starts again from zeros and sets the last value, which leaves 0 just before it.
    Plot().Push(0.9f);
    ASSERT_EQ(Plot().GetValues().size(), static_cast<size_t>(rect.width - 20));
    EXPECT_FLOAT_EQ(Plot().GetValues().back(), 0.9f);
    EXPECT_FLOAT_EQ(Plot().GetValues()[Plot().GetValues().size() - 2], 0.0f) << "restarted from zeros";

    Plot().SetRect(rect.x, rect.y, 1, rect.height);
    // A copy, since GetValues returns a reference and the comparison after the push would
    // otherwise compare the values with themselves.
    const std::vector<float> narrow = Plot().GetValues();
    Plot().Push(0.5f);
    EXPECT_EQ(Plot().GetValues(), narrow) << "a panel under 2 pixels ignores pushes";
}

TEST_F(QuellixPlotTest, BeforeTheFirstComputationTheLineLiesBelowThePanel)
{
    QuellixDisplayPanel fresh;
    fresh.SetRect(0, 0, 50, 30);
    EXPECT_TRUE(fresh.GetPlot().GetLines().empty()) << "nothing without a delegate";
    // The base value computes no curve, so once the delegate is there the panel builds its line
    // from the starting points. Those lie at 32, two pixels below a panel 30 high, where the line
    // is not seen.
    fresh.SetQuellixSource(Defines::ActualParameter);
    fresh.SetDelegate(m_torva);
    ASSERT_EQ(fresh.GetPlot().GetLines().size(), 1u);
    for (const VCtrl::GraphicsPoint& p : fresh.GetPlot().GetLines()[0].points) EXPECT_FLOAT_EQ(p.y, 32.0f);
}

// --- goldens

VFoundation::VObjectRef<VCtrl::VImage> DrawControl(VCtrl::Ctrl& control, float scale)
{
    // One fixed ground for all the pictures, so that the goldens differ only by the control that
    // is drawn.
    return DrawOnGround(control, scale, "PanelDark");
}

TEST_F(QuellixPlotTest, GoldenPlotsAndTriggerMatrix)
{
    // Four plots side by side: an LFO cycle, an envelope, a flat macro line
    // and a pushed trace.
    VFoundation::VObjectRef<VCtrl::CtrlPanel> strip = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    strip->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    // Four plots of 200 with gaps of 8 make 824. Plot i starts at i x 208, so the last one covers
    // 624 to 824 and ends with the strip.
    strip->SetRect(0, 0, 4 * 200 + 3 * 8, 100);
    // Taken from the plot in the hosted editor, so the free-standing plots are drawn in the style
    // the skin gives it.
    VFoundation::VObjectRef<VCtrl::CtrlStyle> style = Plot().GetStyle();
    VFoundation::VObjectRef<Layer> seated = VFoundation::MakeRef<Layer>(0, 0, 0, m_torva, nullptr);
    // A shaped envelope, set before the layer reaches the audio side.
    const std::pair<Layer::LayerParameters, float> shape[] = {{Layer::AmpEnvAttack, 0.3f},  {Layer::AmpEnvDecay, 0.4f},
                                                              {Layer::AmpEnvSustain, 0.55f}, {Layer::AmpEnvHold, 0.3f},
                                                              {Layer::AmpEnvRelease, 0.45f}};
    for (const auto& [parameter, value] : shape) seated->SetLayerParameter(parameter, value, Defines::ActualParameter);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setLayer, 0, 0, 0, -1, -1, -1,
                                            VFoundation::SValue(seated.get()), {}, {}));
    ASSERT_TRUE(m_port->PostMessageToSynth(MessageType::e_setMacroValue, {1}, {0.65f}));
    Settle();
    SetCell(kSlot, kShape, 0, 0.0f);
    InsertModulator(6, Modulator::kSampleAndHold);
    // In the order of the strip. Slot7 computes nothing by itself, so the fourth plot is fed below
    // with 200 pushes, one for each pixel of its width, which move the starting zeros out
    // completely.
    const Defines::QuellixSources sources[] = {Defines::Slot3, Defines::AmpEnvelope, Defines::Macro2, Defines::Slot7};
    std::vector<VFoundation::VObjectRef<QuellixDisplayPanel>> plots;
    for (int i = 0; i < 4; ++i)
    {
        VFoundation::VObjectRef<QuellixDisplayPanel> plot = VFoundation::MakeRef<QuellixDisplayPanel>();
        plot->SetStyle(style);
        plot->Init(i, VCtrl::TRect<int>(i * 208, 0, 200, 100), strip.get());
        plot->UpdateStyle();
        // The delegate is set before the source, so selecting the source can compute the curve at
        // once, at the width given by Init.
        plot->SetDelegate(m_torva);
        plot->SetQuellixSource(sources[i]);
        plots.push_back(plot);
    }
    // Drawn whole: the segment cache draws through a root's offscreen context.
    for (int x = 0; x < 200; ++x) plots[3]->Push(0.5f + 0.4f * std::sin(static_cast<float>(x) * 0.09f) * (x % 40 < 20 ? 1.0f : 0.5f));
    // The same strip is drawn at both scales and compared with a golden of its own for each, so
    // nothing may change between the two passes.
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawControl(*strip, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "modulation-plot.png" : "modulation-plot@2x.png"));
    }

    // Two pad triggers, a pattern trigger and a named pad give the picture both button states and
    // both kinds of label, a name and a number.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourceTrigger, 0, 3, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), VFoundation::SValue(true), {}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourceTrigger, 0, 20, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), VFoundation::SValue(true), {}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourcePatternChange, 1, -1, -1, -1, -1, -1,
                                            VFoundation::SValue(kSlot), VFoundation::SValue(true), {}));
    Settle();
    VFoundation::VObjectRef<Pad> named = m_torva->GetPad(0, 0);
    ASSERT_TRUE(named);
    named->SetName(VFoundation::VFixedString<64>("Kick"));
    VFoundation::VObjectRef<QuellixTriggerPanel> matrix = VFoundation::MakeRef<QuellixTriggerPanel>();
    // This panel is not opened by the editor, so the test has to give it the instrument and the
    // slot it would otherwise get on opening.
    matrix->SetDelegate(m_torva);
    matrix->SetSlotIndex(kSlot);
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawControl(*matrix, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "trigger-matrix.png" : "trigger-matrix@2x.png"));
    }
}

} // namespace
} // namespace TorvaTest
