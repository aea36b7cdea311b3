// The pattern toolbar on the real pattern page: what it shows of the current
// slot, every edit's messages, undo and redo, the length paths, copy to the
// next free slot, the view and drag-edit requests, MIDI learn and the
// compact layout with its options menu.

#include "PatternSlotsTestBench.h"

#include "Binding.h"
#include "CtrlButton.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PatternEditMessages.h"
#include "PatternEditor.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorToolBar.h"
#include "PatternPanel.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "Styles.h"

#include <string>
#include <vector>

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

// Fixture that takes the toolbar from the live pattern page and drives it in three ways: a click
// at a control's centre through the root, a handler fired directly after the test has set the
// control's value, and an update notice posted as the audio side would post it. Each helper
// settles before it returns, so a test can compare the toolbar, the pattern, the recorded messages
// and the undo list straight away.
class PatternToolbar : public PatternSlotsTestBench
{
protected:
    // The base builds the window and page that the rest relies on. A fatal assertion in the base's
    // SetUp returns from that function alone, so HasFatalFailure is asked here before anything of
    // the page is touched.
    void SetUp() override
    {
        PatternSlotsTestBench::SetUp();
        if (HasFatalFailure()) return;
        // The bench's own strip is not the toolbar's.
        if (m_strip && m_strip->GetParent()) m_strip->GetParent()->RemoveChild(m_strip.get());
        // The cast proves that the page is the pattern page. Editor() repeats it without a check
        // and relies on these assertions; when one fails, the test body is not run, so m_bar is
        // not used while null.
        auto* page = dynamic_cast<PatternPanel*>(Page());
        ASSERT_NE(page, nullptr);
        m_bar = page->GetToolBar();
        ASSERT_NE(m_bar, nullptr);
        ASSERT_NE(page->GetEditor(), nullptr);
        // The order matters: the refresh brings the controls to the current slot, settling
        // delivers whatever is still under way, and the recorder is cleared last, so a test that
        // expects no messages starts from an empty list.
        m_bar->DoUpdate();
        Settle();
        m_recorder.seen.clear();
    }

    PatternEditorToolBar& Bar() const { return *m_bar; }
    PatternEditor& Editor() const { return *dynamic_cast<PatternPanel*>(Page())->GetEditor(); }
    // A click lands on whatever lies at that point, so a hidden control would pass it to something
    // else; hence the visibility check. The modifiers are let go before settling and do not reach
    // the next click. A failed assertion leaves this helper but not the calling test.
    void Click(VCtrl::Ctrl* control, int modifiers = 0)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->IsHierarchyVisible()) << control->GetName().StdString();
        Hold(modifiers).Click(RootDriver::CentreOf(*control));
        Hold(0);
        Settle();
    }
    // A control's handler as a user's change would run it.
    void Fire(VCtrl::Ctrl* control)
    {
        ASSERT_NE(control, nullptr);
        // The value must already be in the control: this runs the listeners even when the value is
        // the same as before, which the unchanged-length case depends on.
        control->NotifyListeners(CtrlEvent::eValueChanged);
        Settle();
    }
    // Goes through the box's handler, so the toolbar picks the length path itself: a new pattern,
    // a step count or a whole copy.
    void SetLength(int n)
    {
        Bar().GetLengthBox()->SetValue(n);
        Fire(Bar().GetLengthBox());
    }
    // In the indices, position 0 is the engine and position 3 the slot; -1 marks a position the
    // notice does not address. Notices without a payload leave the value at its empty default.
    void Notice(uint32_t type, std::initializer_list<int32_t> indices, const SValue& value = {})
    {
        PatternEditMessages::SendToEditor(m_torva, type, indices, value);
        // The toolbar hears it on the first, the audio side applies what it sent on the second.
        Settle();
        Settle();
    }
    int Current() const { return SlotIndex(); }

    // Borrowed from the page in SetUp and not owned here.
    PatternEditorToolBar* m_bar = nullptr;
};

// The seven controls that edit the pattern itself. One test uses this list both ways: all are
// enabled on an empty slot and all are disabled on a locked pattern.
std::vector<VCtrl::Ctrl*> PatternControls(const PatternEditorToolBar& bar)
{
    return {bar.GetPatternNameBox(), bar.GetLengthBox(), bar.GetStepLengthCombo(), bar.GetMinusButton(),
            bar.GetPlusButton(), bar.GetRepeatButton(), bar.GetQuantizeButton()};
}

} // namespace

// Checks the skin files against the classes the code expects, then the live wiring on the page,
// then the geometry at three window sizes.
TEST_F(PatternToolbar, TheSkinHoldsEveryControlAndThePageConnectsTheToolbar)
{
    const SkinLint::Entry skin{"Products/Torva/Resources/Patterns/Toolbar.skin",
                               {{"Selectors", "PatternSelectors"},
                                {"TempoNum", "CtrlValueBox"},
                                {"TempoDenom", "CtrlValueBox"},
                                {"StepLengthCombo", "CtrlPopupButton"},
                                {"PlusButton", "CtrlButton"},
                                {"MinusButton", "CtrlButton"},
                                {"LengthBox", "CtrlValueBox"},
                                {"PatternNameBox", "CtrlTextBox"},
                                {"RepeatButton", "CtrlButton"},
                                {"QuantizeButton", "CtrlButton"},
                                {"SwingKnob", "CtrlKnob"},
                                {"SwingDrop", "CtrlButton"},
                                {"InstoGraph", "CtrlKnob"},
                                {"DragEdit", "CtrlPopupButton"},
                                {"Gated", "CtrlButton"},
                                {"Restart", "CtrlButton"},
                                {"Remix", "CtrlButton"},
                                {"View", "CtrlButton"},
                                {"CopyToNext", "CtrlButton"},
                                {"OptionsButton", "CtrlButton"}}};
    const SkinLint::Entry page{"Products/Torva/Resources/Patterns/PatternPanel.skin",
                               {{"ToolBar", "PatternEditorToolBar"}, {"PatternEditor", "PatternEditor"}}};
    // Each problem is added as its own non-fatal failure, so one run lists all mismatches in both
    // skins.
    for (const SkinLint::Entry* entry : {&skin, &page})
        for (const std::string& problem : SkinLint::CheckEntry(*entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    EXPECT_EQ(Editor().GetToolBar(), &Bar());
    EXPECT_EQ(Bar().GetSelectors()->GetDelegate(), m_torva);
    // The groups the compact layout moves.
    for (VCtrl::Ctrl* group : {Bar().GetSwingGroup(), Bar().GetQuantizeGroup(), Bar().GetViewGroup(), Bar().GetGateGroup()})
    {
        // A group that was the toolbar itself would make the compact layout hide the whole bar
        // when it folds that group.
        ASSERT_NE(group, nullptr);
        EXPECT_NE(group, static_cast<VCtrl::Ctrl*>(&Bar()));
    }
    // The step popup's items are the resolutions in order, "1/16" at load.
    ASSERT_EQ(Bar().GetStepLengthCombo()->GetItemCount(), 14u);
    // The fatal count check above keeps index 13, the last of the 14 items, in range.
    EXPECT_EQ(Bar().GetStepLengthCombo()->GetItemTitle(0).StdString(), "1");
    EXPECT_EQ(Bar().GetStepLengthCombo()->GetItemTitle(13).StdString(), "1/64T");
    // Drag edits: 0 .. 38 less Duration, Link and the nameless.
    const std::vector<Step::StepGraphItems> items = PatternEditorToolBar::DragEditItems();
    // The popup leaves some items out, so a row number is not the item's enum value in general.
    // Row 0 still is item 0, which the title check below uses.
    ASSERT_EQ(Bar().GetDragEdit()->GetItemCount(), items.size());
    for (Step::StepGraphItems item : items)
    {
        EXPECT_NE(item, Step::Duration);
        EXPECT_NE(item, Step::Link);
        EXPECT_LE(static_cast<int>(item), 38);
    }
    EXPECT_EQ(Bar().GetDragEdit()->GetItemTitle(0).StdString(), Step::ToString(static_cast<Step::StepGraphItems>(0)));

    // At every editor size the toolbar spans the page and every shown control lies inside it.
    for (const auto& [w, h] : {std::pair{1150, 650}, std::pair{1400, 850}, std::pair{2800, 1700}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // The whole window is resized rather than the bar alone, so the width compared below is
        // the one the page's own layout gave it.
        m_torva->sizeWindow(w, h);
        Settle();
        EXPECT_EQ(Bar().Width(), Page()->Width());
        const VCtrl::TRect<int> bar = Bar().AbsRect();
        std::vector<VObjectRef<VCtrl::Ctrl>> all;
        Bar().GetChildrenWithClass(VCtrl::Ctrl::TheClass(), all, true);
        for (const VObjectRef<VCtrl::Ctrl>& c : all)
        {
            // A hidden control has no claim to space in the bar, so its rectangle is not tested.
            if (!c->IsHierarchyVisible()) continue;
            // Absolute rectangles put nested controls and the bar in one coordinate system. The
            // comparisons are inclusive, so a control may touch the bar's edge.
            const VCtrl::TRect<int> r = c->AbsRect();
            EXPECT_TRUE(r.x >= bar.x && r.y >= bar.y && r.Right() <= bar.Right() && r.Bottom() <= bar.Bottom())
                << c->GetName().StdString();
        }
        // Every group is shown from the least editor size up.
        EXPECT_FALSE(Bar().GetOptionsButton()->IsVisible());
    }
}

// Goes through an empty slot, a filled one in four sync modes and a locked one, with a refresh
// after each change, and then shows that none of those refreshes sent a message or recorded an
// undo entry.
TEST_F(PatternToolbar, DoUpdateShowsTheSlotAndFiresNothing)
{
    // An empty slot: the slot's name, 16 steps, 1/16, all editable; remix kept.
    Bar().GetRemix()->SetValue(true);
    // Remix was switched on before the slot is emptied, so a refresh that wrote false for a
    // missing pattern would be noticed.
    RemovePattern(Current());
    Bar().DoUpdate();
    // The default name counts from one: slot index 0 reads "Pattern 1".
    EXPECT_EQ(Bar().GetPatternNameBox()->GetText().StdString(), "Pattern " + std::to_string(Current() + 1));
    EXPECT_EQ(Bar().GetLengthBox()->IntValue(), 16);
    EXPECT_EQ(Bar().GetStepLengthCombo()->GetTitleOfSelectedItem().StdString(), "1/16");
    for (VCtrl::Ctrl* c : PatternControls(Bar())) EXPECT_TRUE(c->IsEnabled()) << c->GetName().StdString();
    EXPECT_FALSE(Bar().GetGated()->BoolValue());
    EXPECT_FALSE(Bar().GetRestart()->BoolValue());
    EXPECT_TRUE(Bar().GetRemix()->BoolValue()) << "remix keeps its state on an empty slot";

    // A filled slot, in each sync mode.
    StepPattern& p = PutPattern(Current(), 48, "x.x", "Groove A");
    p.SetResolution(StepPattern::EighthTriplet);
    // Remix is still on from the empty slot. With mono mode off in this pattern, the later check
    // proves that a filled slot does overwrite the button.
    p.SetMonoModeActive(false);
    // The tempo boxes read the engine, not the pattern. Numerator and denominator differ, so
    // swapped boxes would show.
    m_torva->GetEngine(EngineIndex())->SetTempoNumerator(3);
    m_torva->GetEngine(EngineIndex())->SetTempoDenominator(4);
    struct Case
    {
        StepPattern::SyncMode mode;
        bool gated, restart;
    };
    // The four modes are the combinations of two flags: Restart alone is Trigger, Gated alone is
    // Gate, both are Shot and neither is Sync.
    for (const Case& c : {Case{StepPattern::Sync, false, false}, Case{StepPattern::Trigger, false, true},
                          Case{StepPattern::Gate, true, false}, Case{StepPattern::Shot, true, true}})
    {
        // The mode is written straight into the pattern, with no message to the toolbar, so the
        // buttons need the explicit refresh that follows.
        p.SetSyncMode(c.mode);
        Bar().DoUpdate();
        EXPECT_EQ(Bar().GetGated()->BoolValue(), c.gated) << c.mode;
        EXPECT_EQ(Bar().GetRestart()->BoolValue(), c.restart) << c.mode;
    }
    EXPECT_EQ(Bar().GetPatternNameBox()->GetText().StdString(), "Groove A");
    EXPECT_EQ(Bar().GetLengthBox()->IntValue(), 48);
    EXPECT_EQ(Bar().GetStepLengthCombo()->GetTitleOfSelectedItem().StdString(), "1/8T");
    EXPECT_FALSE(Bar().GetRemix()->BoolValue());
    EXPECT_EQ(Bar().GetTempoNum()->IntValue(), 3);
    EXPECT_EQ(Bar().GetTempoDenom()->IntValue(), 4);

    // Locked: exactly the seven pattern controls go.
    p.InvertLockState();
    Bar().DoUpdate();
    for (VCtrl::Ctrl* c : PatternControls(Bar())) EXPECT_FALSE(c->IsEnabled()) << c->GetName().StdString();
    for (VCtrl::Ctrl* c : std::vector<VCtrl::Ctrl*>{Bar().GetGated(), Bar().GetRestart(), Bar().GetRemix(),
                                                    Bar().GetTempoNum(), Bar().GetTempoDenom(), Bar().GetSwingKnob()})
        EXPECT_TRUE(c->IsEnabled()) << c->GetName().StdString();
    // The lock is a toggle, so a second inversion takes it off again.
    p.InvertLockState();

    // Settling comes first so that a message posted by one of the refreshes above would have
    // reached the recorder before it is checked.
    Settle();
    EXPECT_TRUE(m_recorder.seen.empty()) << "a refresh sends nothing";
    EXPECT_EQ(UndoCount(), 0);
    // The update notices refresh it.
    p.SetNameOfPattern(VFoundation::VFixedString<64>("Renamed"));
    // The name was changed directly in the pattern, so the box learns of it through this notice
    // and not through an edit of its own.
    Notice(MT::e_updatePatternName, {EngineIndex(), -1, -1, Current()});
    EXPECT_EQ(Bar().GetPatternNameBox()->GetText().StdString(), "Renamed");
}

// Covers four ways a new length can be applied: to an empty slot, within the allocated steps,
// unchanged, and past the allocated steps. Undo then walks back over the last three kinds.
TEST_F(PatternToolbar, TheLengthPathsAndTheirUndo)
{
    // An empty slot gets a new pattern of that length.
    RemovePattern(Current());
    Bar().DoUpdate();
    SetLength(24);
    // Comparing the full list of types also shows that no separate step count message follows the
    // new pattern.
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_setPattern});
    ASSERT_NE(PatternIn(Current()), nullptr);
    EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), 24u);
    EXPECT_EQ(UndoCount(), 0) << "an empty slot has no snapshot to record";

    // Shortening and lengthening within the allocated steps: the count only.
    PutPattern(Current(), 32, "x...x...x...x...x...x...x...x..x");
    // The string is 32 characters long and ends in a hit, so step index 31 is on. That last step
    // is what the 40-step copy is checked for further down.
    const std::string before = PatternForm(Current());
    // 8 shortens and 32 lengthens again. The steps behind the eighth stay allocated, so going back
    // up needs no new pattern.
    for (int n : {8, 32})
    {
        m_recorder.seen.clear();
        SetLength(n);
        EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_setPatternStepCount}) << n;
        EXPECT_EQ(m_recorder.seen.back().values[0].ValueAsInt(), n);
        EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), static_cast<unsigned>(n));
    }
    // The same length: the entry, nothing sent.
    m_recorder.seen.clear();
    // The count is kept because the entry is recorded before the toolbar finds that the length has
    // not changed; the list grows by one while nothing is sent.
    const int entries = UndoCount();
    SetLength(32);
    EXPECT_TRUE(m_recorder.seen.empty());
    EXPECT_EQ(UndoCount(), entries + 1);
    // Past the allocated steps: a whole copied pattern.
    m_recorder.seen.clear();
    // 40 exceeds the 32 steps the pattern was made with, so a changed count is not enough and a
    // longer copy replaces it.
    SetLength(40);
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_setPattern});
    // Read from the slot again, because the message put another pattern object there.
    StepPattern& longer = *PatternIn(Current());
    EXPECT_EQ(longer.GetNumberOfSteps(), 40u);
    EXPECT_TRUE(longer.GetTrackPtr(0)->GetStep(31)->IsStepOn()) << "the copy keeps the steps";
    // Undo back to the form before the edits (8, 32, the same 32, 40).
    for (int i = 0; i < 4; ++i) Undo();
    // The four undos go 40 to 32, 32 to the same 32, 32 to 8, and 8 to the original 32. Comparing
    // the whole form shows that the steps came back along with the count.
    EXPECT_EQ(PatternForm(Current()), before);
    // One redo repeats the oldest of the four edits, which was the change to 8.
    Redo();
    EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), 8u);
}

// Each row sets a start length, clicks plus or minus with modifiers held, and compares the box,
// the pattern and the undo entry. Results outside 1 to 1024 are held at the nearer end.
TEST_F(PatternToolbar, PlusAndMinusStepByTheModifiersHeldWithinOneAnd1024)
{
    struct Case
    {
        int start;
        bool plus;
        int modifiers;
        int expected;
    };
    // Plain clicks step by 1 and shift by 8; option doubles or halves.
    const int shift = CtrlEvent::kShift, option = CtrlEvent::kOption;
    // Halving rounds up: 15 becomes 8 and 3 becomes 2. With both keys held shift wins, as 20 minus
    // gives 12 where halving would give 10. The ends hold: 600 doubled is 1200 and stays at 1024,
    // and 4 minus 8 stops at 1.
    const Case cases[] = {
        {16, true, 0, 17},           {1000, true, shift, 1008},          {600, true, option, 1024},
        {20, true, option, 40},      {1020, true, shift | option, 1024}, {1024, true, 0, 1024},
        {15, false, option, 8},      {4, false, shift, 1},               {20, false, shift | option, 12},
        {2, false, 0, 1},            {1, false, 0, 1},                   {3, false, option, 2},
    };
    for (const Case& c : cases)
    {
        // A new pattern for each row keeps one row's result out of the next. The length is read
        // through PatternIn after the click, since growing may have replaced the pattern.
        PutPattern(Current(), static_cast<unsigned>(c.start));
        Bar().DoUpdate();
        m_recorder.seen.clear();
        const int entries = UndoCount();
        Click(c.plus ? Bar().GetPlusButton() : Bar().GetMinusButton(), c.modifiers);
        const std::string what = std::to_string(c.start) + (c.plus ? " + " : " - ") + std::to_string(c.modifiers);
        EXPECT_EQ(Bar().GetLengthBox()->IntValue(), c.expected) << what;
        EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), static_cast<unsigned>(c.expected)) << what;
        EXPECT_EQ(UndoCount(), entries + 1) << what << ": the entry comes first, whatever follows";
        EXPECT_EQ(UndoTop(), "Changed pattern length") << what;
        // This is reached by plus at 1024 and minus at 1, where the limit gives back the starting
        // length: an undo entry appears but no message.
        if (c.expected == c.start)
        {
            EXPECT_TRUE(m_recorder.seen.empty()) << what;
        }
    }
}

// For step length, sync mode and remix, each edit must send its message, record one entry, and
// move both ways with undo and redo. The end covers the two situations in which nothing may be
// recorded: no free message and no pattern.
TEST_F(PatternToolbar, StepLengthSyncModeAndRemixRecordTheirEntriesWithRedo)
{
    StepPattern& p = PutPattern(Current(), 16, "x.x.");
    Bar().DoUpdate();
    // Step length: the entry holds the old value, the redo the one undone.
    Bar().GetStepLengthCombo()->SetValue(static_cast<int>(StepPattern::ThirtyTwoth));
    // The popup's value is the resolution's enum value as well as the row, so the cast above
    // selects the right item.
    Fire(Bar().GetStepLengthCombo());
    ASSERT_EQ(m_recorder.Of(MT::e_setPatternStepLength).size(), 1u);
    // The message addresses engine, pad and slot at positions 0, 1 and 3; the other three
    // positions stay at -1.
    EXPECT_EQ(m_recorder.Of(MT::e_setPatternStepLength)[0].indices,
              (std::vector<int32_t>{EngineIndex(), m_torva->GetCurrentPadOfCurrentEngineIndex(), -1, Current(), -1, -1}));
    EXPECT_EQ(p.GetResolution(), StepPattern::ThirtyTwoth);
    EXPECT_EQ(UndoTop(), "Change step length");
    // Reading p after undo and redo works because this edit changes the resolution in place and
    // does not replace the pattern.
    Undo();
    EXPECT_EQ(p.GetResolution(), StepPattern::Sixteenth);
    Redo();
    EXPECT_EQ(p.GetResolution(), StepPattern::ThirtyTwoth);

    // Sync mode from every mode: each button sets its own flag.
    struct Case
    {
        StepPattern::SyncMode from;
        // False stands for the Restart button.
        bool gatedButton;
        // The mode as the number sent in the message: Sync 0, Trigger 1, Gate 2, Shot 3.
        int to;
    };
    // Gated counts 2 and Restart 1, and a click flips just its own part. From Trigger, 1, Gated
    // gives 3; from Gate, 2, Gated gives 0 and Restart gives 3.
    for (const Case& c : {Case{StepPattern::Sync, true, 2}, Case{StepPattern::Sync, false, 1},
                          Case{StepPattern::Trigger, true, 3}, Case{StepPattern::Trigger, false, 0},
                          Case{StepPattern::Gate, true, 0}, Case{StepPattern::Gate, false, 3},
                          Case{StepPattern::Shot, true, 1}, Case{StepPattern::Shot, false, 2}})
    {
        p.SetSyncMode(c.from);
        // A click toggles what the button shows, so the buttons must first match the mode set
        // above. From Gate, Gated has to show on, or the click would not turn it off.
        Bar().DoUpdate();
        m_recorder.seen.clear();
        Click(c.gatedButton ? Bar().GetGated() : Bar().GetRestart());
        const auto sent = m_recorder.Of(MT::e_setPatternSyncMode);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(sent.size(), 1u) << c.from;
        EXPECT_EQ(sent[0].values[0].ValueAsInt(), c.to) << c.from << (c.gatedButton ? " gated" : " restart");
        EXPECT_EQ(static_cast<int>(p.GetSyncMode()), c.to);
        EXPECT_EQ(UndoTop(), "Change sync mode");
        Undo();
        EXPECT_EQ(p.GetSyncMode(), c.from);
        Redo();
        EXPECT_EQ(static_cast<int>(p.GetSyncMode()), c.to);
    }
    // Turning Gated on in Trigger sends Shot; Restart off then Gate.
    p.SetSyncMode(StepPattern::Trigger);
    // The mode was set behind the toolbar's back, and this notice makes the buttons show Trigger.
    // The two clicks then go from 1 to 3 and from 3 to 2.
    Notice(MT::e_updatePatternSetting, {EngineIndex(), -1, -1, Current()});
    Click(Bar().GetGated());
    Click(Bar().GetRestart());
    EXPECT_EQ(p.GetSyncMode(), StepPattern::Gate);

    // Remix through the synth road, with its entry.
    m_recorder.seen.clear();
    Click(Bar().GetRemix());
    EXPECT_TRUE(p.IsMonoModeActive());
    EXPECT_EQ(UndoTop(), "Changed remix mode");
    Undo();
    EXPECT_FALSE(p.IsMonoModeActive());
    Redo();
    EXPECT_TRUE(p.IsMonoModeActive());

    // No free message: nothing recorded, nothing sent.
    const int entries = UndoCount();
    // Takes the free messages of the class these edits are sent with, so the toolbar finds none
    // when it tries to send.
    HoldPool(VMessaging::TMessage<6, 3>::TheClass());
    Bar().GetStepLengthCombo()->SetValue(static_cast<int>(StepPattern::Fourth));
    // Notified directly and not through Fire, which would settle while the pool is still held. The
    // pools are released first and settled afterwards, so an edit that slipped through would show
    // in the checks.
    Bar().GetStepLengthCombo()->NotifyListeners(CtrlEvent::eValueChanged);
    Bar().DoSendSyncModeChangeMessage(true, true);
    ReleasePools();
    Settle();
    EXPECT_EQ(UndoCount(), entries);
    // The popup now shows another step length, but the pattern keeps its own, as no message
    // reached it.
    EXPECT_EQ(p.GetResolution(), StepPattern::ThirtyTwoth);
    // An empty slot: the three send and record nothing.
    RemovePattern(Current());
    Bar().DoUpdate();
    m_recorder.seen.clear();
    Click(Bar().GetGated());
    Click(Bar().GetRemix());
    Fire(Bar().GetStepLengthCombo());
    EXPECT_TRUE(m_recorder.seen.empty());
    // The count was taken before the pool was held, so this covers both the failed sends and the
    // clicks on the empty slot.
    EXPECT_EQ(UndoCount(), entries);
}

// Goes through the controls whose effects differ from the pattern edits above: the name, which
// leaves no undo entry, the engine's tempo, quantize with its selection flag, and the graph record
// knob, which the audio side also moves.
TEST_F(PatternToolbar, NameTempoQuantizeAndGraphRecordSendTheirMessages)
{
    // A name on an empty slot: a 16-step pattern first, the name cut to 63.
    RemovePattern(Current());
    Bar().DoUpdate();
    // Pattern names are held in a fixed string of 64, which leaves 63 characters and the
    // terminator, so the last 7 of these 70 are dropped.
    Bar().GetPatternNameBox()->SetText(SString(std::string(70, 'n').c_str()));
    Fire(Bar().GetPatternNameBox());
    // The order counts: the slot has no pattern to name until the first message has been applied.
    EXPECT_EQ(PostedTypes(), (std::vector<uint32_t>{MT::e_setPattern, MT::e_setPatternName}));
    ASSERT_NE(PatternIn(Current()), nullptr);
    EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), 16u);
    EXPECT_EQ(std::string(PatternIn(Current())->GetNameOfPattern().CString()), std::string(63, 'n'));
    EXPECT_EQ(UndoCount(), 0) << "a name change records no entry";
    // From the song editor's request.
    Notice(MT::e_sendPatternNameChange, {EngineIndex(), -1, -1, Current()}, SValue(SString("Verse")));
    EXPECT_EQ(std::string(PatternIn(Current())->GetNameOfPattern().CString()), "Verse");

    // Tempo: the engine-setting entry, and the value sent.
    m_recorder.seen.clear();
    Bar().GetTempoNum()->SetValue(3);
    Fire(Bar().GetTempoNum());
    Bar().GetTempoDenom()->SetValue(2);
    Fire(Bar().GetTempoDenom());
    EXPECT_EQ(m_torva->GetEngine(EngineIndex())->GetTempoNumerator(), 3u);
    EXPECT_EQ(m_torva->GetEngine(EngineIndex())->GetTempoDenominator(), 2u);
    // Index 0 is the latest entry. The denominator was changed last, so the one undo below takes
    // back that change alone and returns it to 1. Engines are numbered from one in the text.
    EXPECT_EQ(UndoDescriptions().at(0), "Changed Denominator on E " + std::to_string(EngineIndex() + 1));
    EXPECT_EQ(UndoDescriptions().at(1), "Changed Numerator on E " + std::to_string(EngineIndex() + 1));
    Undo();
    EXPECT_EQ(m_torva->GetEngine(EngineIndex())->GetTempoDenominator(), 1u);

    // Quantize: true only while the pattern holds a selection.
    StepPattern& p = PutPattern(Current(), 16, "x.x.");
    // False comes first because the selection made in the second pass stays in the pattern.
    for (bool selection : {false, true})
    {
        if (selection) p.SetStepSelectionState(0, 0, true);
        m_recorder.seen.clear();
        Click(Bar().GetQuantizeButton());
        const auto sent = m_recorder.Of(MT::e_quantizePatternTiming);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].values[0].ValueAsBool(), selection);
        EXPECT_EQ(sent[0].indices[3], Current());
        EXPECT_EQ(UndoTop(), "Quantizing patterns' timing");
    }

    // Graph record: sent as set; the audio side's value moves it unless held.
    m_recorder.seen.clear();
    Bar().GetInstoGraph()->SetValue(0.25f);
    Fire(Bar().GetInstoGraph());
    ASSERT_EQ(m_recorder.Of(MT::e_setInstoGraphValue).size(), 1u);
    EXPECT_FLOAT_EQ(m_recorder.Of(MT::e_setInstoGraphValue)[0].values[0].ValueAsFloat(), 0.25f);
    Notice(MT::e_updateGraphRecord, {EngineIndex()}, SValue(0.75f));
    EXPECT_FLOAT_EQ(Bar().GetInstoGraph()->FloatValue(), 0.75f);
    // Pressing without releasing keeps the knob held while the next notice arrives. The release
    // comes after the check, so the mouse is not left down.
    Drive().Press(RootDriver::CentreOf(*Bar().GetInstoGraph()));
    Notice(MT::e_updateGraphRecord, {EngineIndex()}, SValue(0.1f));
    EXPECT_NE(Bar().GetInstoGraph()->FloatValue(), 0.1f) << "a held knob stays where the hand is";
    Drive().Release(RootDriver::CentreOf(*Bar().GetInstoGraph()));
}

// Looks at which slots the search passes over, how the copy is named, and which of two alerts
// appears when there is no target or no source.
TEST_F(PatternToolbar, CopyToNextFindsAFreeSlotOrSaysWhy)
{
    // Created before the first copy, so alerts are caught as recorded calls from the start and
    // their texts can be read at the end.
    VCtrl::ScriptedDialogs dialogs;
    // Selects a slot through the synth, then refreshes the toolbar once the change has arrived.
    // Where a test looks at the messages sent, it clears the recorder after this.
    const auto select = [this](int slot) {
        m_port->PostMessageToSynth(MT::e_selectPattern, {EngineIndex(), -1, -1, slot}, {VFoundation::VValue(false)});
        Settle();
        Bar().DoUpdate();
    };
    // From slot 5 with 6 and 7 holding steps and 8 empty: into 8, selected.
    PutPattern(5, 16, "x.x.", "Source");
    PutPattern(6, 16, "x");
    PutPattern(7, 16, ".x");
    RemovePattern(8);
    select(5);
    m_recorder.seen.clear();
    Click(Bar().GetCopyToNext());
    // The pattern is sent before the selection, so the slot already holds the copy when it becomes
    // current.
    EXPECT_EQ(PostedTypes(), (std::vector<uint32_t>{MT::e_setPattern, MT::e_selectPattern}));
    ASSERT_NE(PatternIn(8), nullptr);
    EXPECT_EQ(std::string(PatternIn(8)->GetNameOfPattern().CString()), "Source (Copy)");
    // Index 2 is the second hit of "x.x.", so the steps were copied along with the name.
    EXPECT_TRUE(PatternIn(8)->GetTrackPtr(0)->GetStep(2)->IsStepOn());
    EXPECT_EQ(SlotIndex(), 8);
    EXPECT_EQ(UndoCount(), 0) << "copy to next records no entry";

    // The mend: a slot with only automation, or a locked empty one, is not free.
    const std::string sixty(60, 's');
    PutPattern(9, 16, "x", sixty.c_str());
    StepPattern& automated = PutPattern(10, 16);
    // Track 3 gets a pan value but no step is switched on, so a search that looked at active steps
    // alone would take slot 10 as free and overwrite the automation.
    automated.GetTrackPtr(3)->GetStep(4)->SetGraphStatus(Step::Pan, 0.9f);
    // Slot 11 holds no steps but is locked. From slot 9 the search must therefore pass over 10 and
    // 11 and land on 12.
    PutPattern(11, 16).InvertLockState();
    RemovePattern(12);
    select(9);
    const std::string automatedForm = PatternForm(10);
    Click(Bar().GetCopyToNext());
    EXPECT_EQ(PatternForm(10), automatedForm) << "the automation is kept";
    EXPECT_TRUE(PatternIn(11)->IsEmpty(true));
    ASSERT_NE(PatternIn(12), nullptr);
    // 60 letters and the 7 characters of " (Copy)" make 67; cut to 63, three characters of the
    // suffix remain.
    EXPECT_EQ(std::string(PatternIn(12)->GetNameOfPattern().CString()), sixty + " (C") << "the name keeps 63";
    // With no alert up to here, the two counted at the end must come from the two attempts below.
    EXPECT_TRUE(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());

    // None free after slot 23.
    select(23);
    // The source holds a step, so this attempt fails for want of a target and not because the
    // source is empty.
    PutPattern(23, 16, "x");
    m_recorder.seen.clear();
    Click(Bar().GetCopyToNext());
    // An empty source with a free slot after it.
    RemovePattern(13);
    // Slot 14 is cleared so that a target exists, and the empty source in 13 is what stops the
    // copy.
    RemovePattern(14);
    select(13);
    m_recorder.seen.clear();
    Click(Bar().GetCopyToNext());
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    // Fatal, as both entries are read next. They stand in the order of the attempts: first no free
    // slot, then no source.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].text, "No available empty patterns could be found");
    EXPECT_EQ(alerts[1].text, "An error occured whilst copying the pattern");
    EXPECT_TRUE(m_recorder.seen.empty());
    EXPECT_EQ(PatternIn(14), nullptr);
}

// Clicks must change both the editor and the stored option, and a toolbar built later must start
// from what is stored.
TEST_F(PatternToolbar, ViewAndDragEditSwitchTheEditorAndFollowItsChoice)
{
    const SString viewKey(OptionKeys::kOptionKeyPatternEditorLastViewMode);
    Options::WriteString(viewKey, SString("Tracks"));
    // Off stands for the tracks view and on for the single one. Starting from off, the first click
    // has to give Single and the second Tracks.
    Bar().GetView()->SetValue(false);
    Click(Bar().GetView());
    EXPECT_EQ(Options::ReadString(viewKey, SString()).StdString(), "Single");
    EXPECT_EQ(Editor().GetViewMode(), PatternEditorBackingPanel::SingleGraph);
    Click(Bar().GetView());
    EXPECT_EQ(Options::ReadString(viewKey, SString()).StdString(), "Tracks");
    EXPECT_EQ(Editor().GetViewMode(), PatternEditorBackingPanel::MultiTrack);

    // Drag edit: the editor takes the item, stores it and the popup follows.
    PutPattern(Current(), 16, "x.x.");
    VCtrl::CtrlPopupButton& popup = *Bar().GetDragEdit();
    // Looked up by title, because the popup omits some items and its rows can differ from the enum
    // values.
    const int index = popup.GetIndexOfItemWithTitle(SString(Step::ToString(Step::Pan).c_str()));
    ASSERT_GE(index, 0);
    // Going to row 0 first makes the next value a real change even if Pan was already selected.
    popup.SetValue(0);
    popup.SetValue(index);
    Fire(&popup);
    EXPECT_EQ(Bar().GetDraggingChangeItem(), Step::Pan);
    // The choice is stored by its text, not by its number or row.
    EXPECT_EQ(Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorDragEditType), SString()).StdString(),
              Step::ToString(Step::Pan));
    // This moves the popup but leaves the stored option alone: the fresh toolbars below still come
    // up with Pan, not Volume.
    Bar().SetDraggingChangeItem(Step::Volume);
    EXPECT_EQ(popup.GetTitleOfSelectedItem().StdString(), Step::ToString(Step::Volume));

    // Older stored names read as the multi-track view; the stored item is selected.
    for (const char* stored : {"MultiGraph", "Graphs", "Single"})
    {
        Options::WriteString(viewKey, SString(stored));
        // The option is written first because a new toolbar reads its view and drag item while it
        // is being made. This one is on no page and has had no layout.
        VObjectRef<PatternEditorToolBar> fresh = PatternEditorToolBar::NewTyped();
        EXPECT_EQ(fresh->GetView()->BoolValue(), std::string(stored) == "Single") << stored;
        EXPECT_EQ(fresh->GetDragEdit()->GetTitleOfSelectedItem().StdString(), Step::ToString(Step::Pan));
        EXPECT_EQ(fresh->GetDraggingChangeItem(), Step::Pan);
        EXPECT_FALSE(fresh->GetOptionsButton()->IsVisible()) << "hidden until the first layout";
    }
    // Options are shared static state and the loop ended on Single, so the key is put back for
    // whatever reads it next.
    Options::WriteString(viewKey, SString("Tracks"));
}

// Compares the learnable list with the groups registered at the root, then asks for each control's
// binding and checks its kind, flags and message prototype.
TEST_F(PatternToolbar, FourteenControlsAreLearnableWithTheirBindings)
{
    // Registered in order, each with the toolbar as its delegate.
    const std::vector<VCtrl::Ctrl*> learnable = Bar().LearnableControls();
    ASSERT_EQ(learnable.size(), 14u);
    const std::vector<VCtrl::Ctrl*> order = {Bar().GetLengthBox(), Bar().GetStepLengthCombo(), Bar().GetMinusButton(),
                                             Bar().GetPlusButton(), Bar().GetRepeatButton(), Bar().GetQuantizeButton(),
                                             Bar().GetSwingKnob(), Bar().GetTempoNum(), Bar().GetTempoDenom(),
                                             Bar().GetGated(), Bar().GetRestart(), Bar().GetRemix(),
                                             Bar().GetInstoGraph(), Bar().GetCopyToNext()};
    EXPECT_EQ(learnable, order);
    std::vector<VCtrl::Ctrl*> registered;
    // The root holds learn groups of other owners as well, so they are filtered by delegate before
    // the order is compared.
    for (const RootControl::LearnGroup& group : Root().GetLearnGroups())
        if (group.delegate == &Bar()) registered.push_back(group.control.get());
    EXPECT_EQ(registered, order);

    // One control's expected binding. When editorOnly is set, the message is an update notice that
    // the toolbar receives and carries out on its own control; otherwise it is a setting message
    // for the synth.
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* name;
        Binding::BindingType type;
        uint32_t message;
        bool targetMode, needsIterp, editorOnly;
    };
    const Row rows[] = {
        {Bar().GetSwingKnob(), "Swing Depth", Binding::kContinuous, MT::e_setEngineSwingTemplateDepth, false, true, false},
        {Bar().GetTempoNum(), "Tempo numerator", Binding::kContinuous, MT::e_setEngineTempoNum, false, false, false},
        {Bar().GetTempoDenom(), "Tempo denominator", Binding::kContinuous, MT::e_setEngineTempoDenom, false, false, false},
        {Bar().GetInstoGraph(), "Graph record", Binding::kContinuous, MT::e_setInstoGraphValue, true, true, false},
        {Bar().GetLengthBox(), "Pattern Length", Binding::kContinuous, MT::e_updatePatternLengthFromBinding, false, true,
         true},
        {Bar().GetStepLengthCombo(), "Step Length", Binding::kContinuous, MT::e_updateStepLengthFromBinding, false, true,
         true},
        {Bar().GetMinusButton(), "Decrease number of steps", Binding::kGated,
         MT::e_updateDecreasePatternLengthFromBinding, false, true, true},
        {Bar().GetPlusButton(), "Increase number of steps", Binding::kGated,
         MT::e_updateIncreasePatternLengthFromBinding, false, true, true},
        {Bar().GetRepeatButton(), "Duplicate", Binding::kGated, MT::e_updateDuplicatePatternFromBinding, false, true, true},
        {Bar().GetQuantizeButton(), "Pattern quantize", Binding::kGated, MT::e_updateQuantizeFromBinding, false, true, true},
        {Bar().GetGated(), "Pattern gated", Binding::kGated, MT::e_updatePatternGateFromBinding, false, true, true},
        {Bar().GetRestart(), "Pattern restart", Binding::kGated, MT::e_updatePatternRestartFromBinding, false, true, true},
        {Bar().GetRemix(), "Remix", Binding::kGated, MT::e_updatePatternRemixFromBinding, false, true, true},
        {Bar().GetCopyToNext(), "Copy to next", Binding::kTrigger, MT::e_updatePatternCopyToNextFromBinding, false, true,
         true},
    };
    for (const Row& row : rows)
    {
        // Filled in by the call and left null for a control that cannot be learned, as the view
        // button shows at the end. The assertion guards the reads that follow.
        VObjectRef<Binding> binding;
        Bar().GetBindingForControl(row.control, binding);
        ASSERT_TRUE(binding) << row.name;
        EXPECT_EQ(std::string(binding->GetName().CString()), row.name);
        EXPECT_EQ(std::string(binding->GetPath().CString()), "Engine " + std::to_string(EngineIndex() + 1));
        EXPECT_EQ(binding->GetBindingType(), row.type) << row.name;
        // All bindings carry a normalised value from 0 to 1, also for lengths and popup rows.
        // Scaling to the real range happens where the message is handled: 0.5 becomes a length of
        // 512 in the next test.
        EXPECT_EQ(binding->GetMin(), 0.0f);
        EXPECT_EQ(binding->GetMax(), 1.0f);
        EXPECT_EQ(binding->IsTargetMode(), row.targetMode) << row.name;
        EXPECT_TRUE(binding->IsEnterTargetMode()) << row.name;
        EXPECT_EQ(binding->IsEditorOnly(), row.editorOnly) << row.name;
        EXPECT_EQ(binding->GetNeedsIterp(), row.needsIterp) << row.name;
        // The function pointers themselves are compared: the controller value is written to, and
        // read from, the message's first value.
        EXPECT_EQ(binding->GetStuffer(), &Binding::StuffToValue0) << row.name;
        EXPECT_EQ(binding->GetGetter(), &Binding::GetValueFromValue0) << row.name;
        const VMessaging::Message* prototype = binding->GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.message) << row.name;
        EXPECT_EQ(prototype->GetMessageIndex(0), EngineIndex());
        // Graph record is the one binding tied to a pad and a slot, both taken from what is
        // current when the binding is made. The others name just the engine, so their pad and slot
        // positions stay at -1.
        const bool graph = row.control == Bar().GetInstoGraph();
        EXPECT_EQ(prototype->GetMessageIndex(1), graph ? m_torva->GetCurrentPadOfCurrentEngineIndex() : -1) << row.name;
        EXPECT_EQ(prototype->GetMessageIndex(2), -1);
        EXPECT_EQ(prototype->GetMessageIndex(3), graph ? Current() : -1) << row.name;
        EXPECT_EQ(prototype->GetMessageIndex(4), -1);
        EXPECT_EQ(prototype->GetMessageIndex(5), -1);
    }
    VObjectRef<Binding> none;
    Bar().GetBindingForControl(Bar().GetView(), none);
    EXPECT_FALSE(none) << "the view button is not learnable";
}

// Posts the notices that learned controllers cause and expects the same messages and undo entries
// that a click would give.
TEST_F(PatternToolbar, EditorOnlyBindingMessagesOperateTheirControlsAsAClick)
{
    PutPattern(Current(), 16, "x.x.");
    Bar().DoUpdate();
    // The learned length at several controller values.
    for (auto [v, n] : {std::pair{0.5f, 512}, std::pair{1.0f, 1024}, std::pair{0.0f, 1}, std::pair{0.25f, 256}})
    {
        // 0.25 gives 256 and 1.0 gives 1024, while 0.0 gives 1, since a pattern cannot have zero
        // steps. The order makes the length grow, shrink to one and grow again.
        Notice(MT::e_updatePatternLengthFromBinding, {EngineIndex()}, SValue(v));
        EXPECT_EQ(Bar().GetLengthBox()->IntValue(), n) << v;
        EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), static_cast<unsigned>(n)) << v;
        EXPECT_EQ(UndoTop(), "Changed pattern length");
    }
    // A learned plus or minus steps by 1 whatever is held.
    PutPattern(Current(), 16);
    Bar().DoUpdate();
    // With these keys held, a click on plus would go from 16 to 24. The notice must ignore them
    // and give 17, and the minus notice 16 again.
    Hold(CtrlEvent::kShift | CtrlEvent::kOption);
    Notice(MT::e_updateIncreasePatternLengthFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), 17u);
    Notice(MT::e_updateDecreasePatternLengthFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_EQ(PatternIn(Current())->GetNumberOfSteps(), 16u);
    Hold(0);
    // The step length by its normalised value.
    Notice(MT::e_updateStepLengthFromBinding, {EngineIndex()}, SValue(0.0f));
    // Zero picks the popup's first row, the resolution titled "1".
    EXPECT_EQ(PatternIn(Current())->GetResolution(), StepPattern::One);
    EXPECT_EQ(UndoTop(), "Change step length");
    // Gated, restart, remix toggle and send as clicks.
    StepPattern& q = *PatternIn(Current());
    // The pattern was fetched from its slot again, because the length changes above may have
    // replaced it. Trigger puts Restart on and Gated off before the notices.
    q.SetSyncMode(StepPattern::Trigger);
    Bar().DoUpdate();
    m_recorder.seen.clear();
    Notice(MT::e_updatePatternGateFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_TRUE(Bar().GetGated()->BoolValue());
    ASSERT_EQ(m_recorder.Of(MT::e_setPatternSyncMode).size(), 1u);
    EXPECT_EQ(m_recorder.Of(MT::e_setPatternSyncMode)[0].values[0].ValueAsInt(), 3);
    EXPECT_EQ(UndoTop(), "Change sync mode");
    // A value of 1 toggles the button and does not set it: Restart is on here, so it goes off and
    // the mode falls from 3 to 2, which is Gate.
    Notice(MT::e_updatePatternRestartFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_EQ(q.GetSyncMode(), StepPattern::Gate);
    Notice(MT::e_updatePatternRemixFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_TRUE(q.IsMonoModeActive());
    EXPECT_EQ(UndoTop(), "Changed remix mode");
    // Quantize, duplicate (to the editor) and copy to next.
    m_recorder.seen.clear();
    Notice(MT::e_updateQuantizeFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_EQ(m_recorder.Of(MT::e_quantizePatternTiming).size(), 1u);
    int duplicates = 0;
    // Counts duplicate requests. The toolbar raises them as custom events for the editor to carry
    // out, so no message to the synth would show them.
    struct Counter : VCtrl::ICtrlListener
    {
        int* count;
        void HandleControlEvent(const CtrlEvent& e) override
        {
            // Other requests may come as custom events too, and the user ID tells them apart.
            if (e.GetUserID().ValueAsInt() == PatternEditorToolBar::kDuplicateRequest) ++*count;
        }
    } counter;
    counter.count = &duplicates;
    Bar().AddListener(&counter, CtrlEvent::eCustom);
    Notice(MT::e_updateDuplicatePatternFromBinding, {EngineIndex()}, SValue(1.0f));
    // The listener lives on the stack, so it is taken off as soon as the notice has been handled.
    Bar().RemoveListener(&counter);
    EXPECT_EQ(duplicates, 1);
    // Fixed before the notice, because the copy becomes current and Current() would then name
    // another slot.
    const int next = Current() + 1;
    RemovePattern(next);
    Notice(MT::e_updatePatternCopyToNextFromBinding, {EngineIndex()}, SValue(1.0f));
    EXPECT_NE(PatternIn(next), nullptr);
    EXPECT_EQ(SlotIndex(), next) << "the copy became current";
}

// Checks the folding order pixel by pixel at its thresholds, then that the options menu offers
// what is folded away, and last that a menu command edits the pattern.
TEST_F(PatternToolbar, CompactLayoutFoldsGroupsByWidthAndTheMenuOffersThem)
{
    struct Step_
    {
        int width;
        bool name, quantize, gate, dragEdit, options;
    };
    // The name goes first, then the drag-edit popup (the options button
    // takes over from the view group), then the gate and quantize groups.
    const Step_ ladder[] = {
        {1400, true, true, true, true, false}, {1040, true, true, true, true, false},
        {614, true, true, true, true, false},  {613, false, true, true, true, false},
        {508, false, true, true, true, false}, {507, false, true, true, false, true},
        {410, false, true, true, false, true}, {409, false, true, false, false, true},
        {304, false, true, false, false, true}, {303, false, false, false, false, true},
    };
    // The widths come in pairs on both sides of a threshold: 614 and 613 for the name, 508 and 507
    // for drag edit, 410 and 409 for the gate group, 304 and 303 for quantize.
    for (const Step_& s : ladder)
    {
        Bar().SetRect(0, 0, s.width, Bar().Height());
        const std::string at = std::to_string(s.width);
        EXPECT_EQ(Bar().GetPatternNameBox()->IsVisible(), s.name) << at;
        EXPECT_EQ(Bar().GetQuantizeGroup()->IsVisible(), s.quantize) << at;
        EXPECT_EQ(Bar().GetGateGroup()->IsVisible(), s.gate) << at;
        EXPECT_EQ(Bar().GetDragEdit()->IsVisible(), s.dragEdit) << at;
        EXPECT_EQ(Bar().GetOptionsButton()->IsVisible(), s.options) << at;
        EXPECT_EQ(Bar().GetOptionsButton()->IsEnabled(), s.options) << at;
        // The view group and the options button take turns: one of them is shown at any width in
        // the table.
        EXPECT_EQ(Bar().GetViewGroup()->IsVisible(), !s.options) << at;
        EXPECT_EQ(Bar().GetQuantizeGroup()->IsEnabled(), s.quantize) << at;
    }
    // The name box's width on both sides of the threshold.
    Bar().SetRect(0, 0, 1100, Bar().Height());
    // 1100 is the last width with the narrow box; one pixel more widens it from 100 to 150.
    EXPECT_EQ(Bar().GetPatternNameBox()->Width(), 100);
    Bar().SetRect(0, 0, 1101, Bar().Height());
    EXPECT_EQ(Bar().GetPatternNameBox()->Width(), 150);

    // The menu for each combination of hidden groups.
    const std::string divider = Titles(*[] {
        // A menu with nothing but a divider is built on the spot to learn what Titles returns for
        // one, so the expected lists do not fix that text.
        auto m = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(nullptr, nullptr);
        m->AddDivider();
        return m;
    }()).at(0);
    const std::vector<std::string> head = {"Drag Edits...", divider, "Single Track View"};
    struct Menu
    {
        int width;
        std::vector<std::string> rest;
    };
    // The widths come from the ladder above. Quantize brings a divider before and after its items
    // and the gate part one before, so with both folded two dividers stand next to each other.
    const Menu menus[] = {
        {507, {}},
        {409, {divider, "Gated", "Restart"}},
        {303, {divider, "Quantize", "Duplicate", "Remix", divider, divider, "Gated", "Restart"}},
    };
    for (const Menu& m : menus)
    {
        // The width is set before the menu is asked for, since its rows depend on the groups
        // hidden at that moment.
        Bar().SetRect(0, 0, m.width, Bar().Height());
        Bar().DoShowOptionsMenu();
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu) << m.width;
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), m.rest.begin(), m.rest.end());
        EXPECT_EQ(Titles(*menu), expected) << m.width;
        ASSERT_NE(SubmenuNamed(*menu, "Drag Edits..."), nullptr);
        EXPECT_EQ(SubmenuNamed(*menu, "Drag Edits...")->Count(), PatternEditorToolBar::DragEditItems().size());
        // Closed before the next round, so OpenMenu finds the menu of the new width.
        menu->Disappear();
    }
    // A menu command acts through its control.
    PutPattern(Current(), 16, "x");
    Bar().DoUpdate();
    // At 303 the gate group is folded, so Gated is offered in the menu.
    Bar().SetRect(0, 0, 303, Bar().Height());
    Bar().DoShowOptionsMenu();
    Choose(ItemNamed(*OpenMenu(), "Gated"));
    Settle();
    EXPECT_EQ(PatternIn(Current())->GetSyncMode(), StepPattern::Gate);
    EXPECT_EQ(UndoTop(), "Change sync mode");
    Bar().DoShowOptionsMenu();
    // The menu was opened again after the command, so its marks show the new mode. Gated and
    // Restart are its last two rows.
    const std::vector<MenuRow> rows = Rows(*OpenMenu());
    EXPECT_TRUE(rows.back().title == "Restart" && !rows.back().checked);
    EXPECT_TRUE(rows[rows.size() - 2].checked) << "Gated is marked";
    OpenMenu()->Disappear();
}

// --- pictures

namespace {

// Draws one control into an image of its own at scale 1, with both update rectangles covering the
// full size so that nothing is clipped away. The result is null when drawing cannot start or
// finish; callers assert on it before they compare.
VObjectRef<VCtrl::VImage> PictureOf(VCtrl::Ctrl& control, int width, int height)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    control.Draw(g);
    return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
}

} // namespace

// Compares four pictures with stored ones: the full toolbar, the folded one, the locked one, and
// the options menu in place.
TEST_F(PatternToolbar, GoldenWideCompactLockedAndTheOptionsMenu)
{
    PutPattern(Current(), 32, "x.x.x", "Breakbeat");
    PutPattern(2, 16, "x");
    // Two slots have been filled directly, so the selectors are told to restyle before the picture
    // is taken, next to the refresh of the other controls.
    Bar().GetSelectors()->UpdateStyles();
    Bar().DoUpdate();
    Bar().SetRect(0, 0, 1040, Bar().Height());
    VObjectRef<VCtrl::VImage> wide = PictureOf(Bar(), 1040, Bar().Height());
    ASSERT_TRUE(wide);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*wide, TORVA_GOLDEN_DIR "/pattern-editor", "toolbar-wide.png"));

    // Narrow: the name, the drag-edit popup and the gate group folded.
    Bar().SetRect(0, 0, 400, Bar().Height());
    VObjectRef<VCtrl::VImage> compact = PictureOf(Bar(), 400, Bar().Height());
    ASSERT_TRUE(compact);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*compact, TORVA_GOLDEN_DIR "/pattern-editor", "toolbar-compact.png"));

    PatternIn(Current())->InvertLockState();
    Bar().DoUpdate();
    // Back to the width of the first picture, so the locked picture shows the same full layout.
    Bar().SetRect(0, 0, 1040, Bar().Height());
    VObjectRef<VCtrl::VImage> locked = PictureOf(Bar(), 1040, Bar().Height());
    ASSERT_TRUE(locked);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*locked, TORVA_GOLDEN_DIR "/pattern-editor", "toolbar-locked.png"));
    PatternIn(Current())->InvertLockState();

    // The menu as it opens under the options button.
    Bar().SetRect(0, 0, 400, Bar().Height());
    Bar().DoShowOptionsMenu();
    ASSERT_TRUE(OpenMenu());
    // Gives the menu two ticks after opening before it is drawn.
    Tick(2);
    const VCtrl::TRect<int> at = Bar().AbsRect();
    // The menu opens outside the toolbar, so a picture of the bar alone would miss it. The whole
    // root is drawn, and the part from the bar's top left corner, 520 by 300, is cut out for the
    // comparison.
    const VObjectRef<VCtrl::VImage> whole = DrawRoot(Root(), Root().Width(), Root().Height());
    ASSERT_TRUE(whole);
    VCtrl::OffscreenGraphicsContext offscreen;
    const int w = 520, h = 300;
    ASSERT_TRUE(offscreen.StartDrawing(w, h, 1.0f, 0, 0));
    offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {w, h}, {at.x, at.y}, {w, h});
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor",
                                                  "toolbar-options-menu.png"));
    OpenMenu()->Disappear();
}
