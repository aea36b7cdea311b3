// The step editor's commands on the real instrument, through the pattern
// editor's bench: nudges from the buttons and their learned bindings,
// duplicate, copy, cut and paste (growth, the dropped tail, the alerts, the
// undo entries and the locks), selection drags as real gestures (moves,
// copies, drops onto steps, auto-scroll, cancelling), the lane lists, the
// batched undo of live-recorded and erased steps on the test clock, the redo
// snapshot, and the goldens of a drag and of added lanes.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "AllocationUndoObject.h"
#include "Binding.h"
#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "PatternEditor.h"
#include "PatternEditorGraph.h"
#include "PatternEditorGraphControls.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTrackControls.h"
#include "PatternPanel.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "ScriptedDialogs.h"
#include "StepRecordMessage.h"
#include "TimeInfo.h"
#include "UndoManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// The modifier hook is a plain function pointer and cannot capture a fixture, so the held keys
// live in a global. It outlasts a test, which is why TearDown sets it back to 0.
int g_heldKeys = 0;
int HeldKeys() { return g_heldKeys; }

// Reaches the editor by three ways: commands as events, clicks and drags through the driver, and
// notices posted as the synth side would. The pattern itself is often written directly, so a test
// that goes on to use the mouse first posts e_updatePattern to have the rows show it.
class StepCommands : public TorvaTest::PatternEditorTestBench
{
protected:
    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        // A failed ASSERT in the base SetUp returns only from there. Without this check the lines
        // below would run on a bench that is not ready.
        if (HasFatalFailure()) return;
        VCtrl::CtrlRoot::SetKeyModifierHook(&HeldKeys);
        std::vector<VObjectRef<VCtrl::Ctrl>> pages;
        // The page is found by its class in the tree under the root, and the first one is used.
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        ASSERT_FALSE(pages.empty());
        m_page = static_cast<PatternPanel*>(pages.front().get());
        ASSERT_NE(m_page->GetEditor(), nullptr);
        ShowPads(0);
        // Last, so that messages posted during set-up are not counted by a test.
        m_recorder.seen.clear();
    }
    // Undoes what tests change by hand: the held keys, the hook and the transport flags. It runs
    // before the base TearDown because it still needs m_torva.
    void TearDown() override
    {
        g_heldKeys = 0;
        VCtrl::CtrlRoot::SetKeyModifierHook(nullptr);
        m_torva->GetTransportTimeInfo().SetPlaying(false);
        m_torva->GetTransportTimeInfo().SetRecording(false);
        PatternEditorTestBench::TearDown();
    }
    PatternEditor& Editor() const { return *m_page->GetEditor(); }
    EngineState& State() const { return *m_torva->GetEngineState(EngineIndex()); }

    // The tick is part of the helper, so the editor has handled the notice when this returns and a
    // test can check the result on the next line.
    void Notice(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values = {})
    {
        ASSERT_TRUE(m_port->PostMessageToEditor(type, indices, values));
        m_torva->RunEditorTick();
    }
    // The state is written before the notice goes out, since the editor reads the new number when
    // it hears of the change.
    void ShowPads(uint32_t v)
    {
        State().SetNumVisiblePads(v);
        Notice(MT::e_updateNumVisiblePadsChanged, {EngineIndex()});
    }
    // A fresh pattern, then the editor's rows bound to it.
    StepPattern& Fresh(unsigned steps)
    {
        FreshPattern(steps);
        // The index list used by pattern messages here starts with the engine and has the slot in
        // fourth place. -1 fills the places that do not apply.
        Notice(MT::e_updatePattern, {EngineIndex(), -1, -1, SlotIndex()});
        return Pattern();
    }
    // Hands the editor a custom event: the user ID is the command code and the user value its
    // argument, such as the step to paste at. It settles twice, so that what the first round sets
    // off can be handled too.
    void Command(int code, const SValue& value = {})
    {
        CtrlEvent event(nullptr, CtrlEvent::eCustom);
        event.SetUserID(SValue(code));
        event.SetUserValue(value);
        Editor().HandleControlEvent(event);
        Settle();
        Settle();
    }
    void SelectPad(int pad)
    {
        m_port->PostMessageToSynth(MT::e_selectPad, {EngineIndex(), pad}, {});
        Settle();
    }
    // Selected on steps of a track, while the audio side rests.
    void Select(unsigned track, std::initializer_list<int> steps) const
    {
        // Steps are also turned on, so a test need not lay them first. No message is sent, which
        // leaves the editor's rows unaware of the change.
        for (int s : steps)
        {
            StepOf(track, s).SetStepOn();
            StepOf(track, s).SetEditorSelected(true);
        }
    }
    // A track's steps: '.' off, 'x' on, 'S' on and selected.
    std::string Row(unsigned track) const
    {
        std::string out;
        const Track* t = Pattern().GetTrackPtr(track);
        for (unsigned i = 0; i < Pattern().GetNumberOfSteps(); ++i)
        {
            // A missing track or step reads as off, so a row of dots does not tell an empty track
            // from an absent one.
            const Step* step = t ? t->GetStep(static_cast<int>(i)) : nullptr;
            out += !step || !step->IsStepOn() ? '.' : step->IsEditorSelected() ? 'S' : 'x';
        }
        return out;
    }
    // Every track that holds a step, as "t:row", for before-and-after forms.
    std::string Form() const
    {
        // The step count comes first, so growing or shrinking shows even where no step changed.
        // Steps 0 and 2 of track 3 in a 4-step pattern give "4 3:x.x. ". Selection is part of the
        // form, but values such as Volume or Shift are not.
        std::string out = std::to_string(Pattern().GetNumberOfSteps()) + " ";
        for (unsigned t = 0; t < 64; ++t)
            if (const std::string r = Row(t); r.find_first_not_of('.') != std::string::npos)
                out += std::to_string(t) + ":" + r + " ";
        return out;
    }
    static std::string Dots(size_t n) { return std::string(n, '.'); }
    VCtrl::CtrlButton* Button(const char* name) const
    {
        VCtrl::CtrlButton* button = nullptr;
        // Looks the button up by name and class under the editor and writes it through a pointer
        // to the base class, hence the cast.
        VCtrl::Ctrl::Connect(reinterpret_cast<VCtrl::Ctrl**>(&button), &Editor(), VFoundation::SString(name), -1,
                             VCtrl::CtrlButton::TheClass(), nullptr);
        return button;
    }
    // The centre of a step of the editor's own row, in root coordinates.
    TPoint<int> PointIn(unsigned track, int step, float fx = 0.5f) const
    {
        // `fx` is the place across the step, from 0 at its left edge to 1 at its right. The result
        // holds for the layout of this moment, so ask again after a zoom, a scroll or a change of
        // the visible rows.
        const PatternEditorTrack& row = *Editor().GetTrackView(track);
        const VCtrl::GraphicsRect& area = row.GetStepAreas()->at(static_cast<size_t>(step));
        const TPoint<int> at = row.AbsoluteOffset();
        return {at.x + static_cast<int>(area.x + fx * area.width), at.y + row.Height() / 2};
    }
    std::vector<std::string> Alerts() const
    {
        // In the order they were shown, which the alert test relies on.
        std::vector<std::string> out;
        for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) out.push_back(call.text);
        return out;
    }
    // Counts since the recorder was last cleared.
    size_t Posted(uint32_t type) const { return m_recorder.Of(type).size(); }

    // Belongs to the control tree. It is set in SetUp and not released here.
    PatternPanel* m_page = nullptr;
    // A member of the fixture, so it is in place before any editor code runs and records alerts
    // for the whole test.
    VCtrl::ScriptedDialogs m_dialogs;
};

// --- nudges and the learnable buttons ------------------------------------------------

TEST_F(StepCommands, NudgesPickTheTrackTheSelectionOrThePatternAndUndoThenRedo)
{
    // The rows spell out which target wins. Option on a pattern button means the current track,
    // even with a selection. Without Option a selection comes before the whole pattern. The track
    // buttons mean the current track in either case.
    struct Case
    {
        const char* button;
        int modifiers;
        bool selection;
        uint32_t type;
        const char* undo;
        const char* track2; // pad 2 is current
        const char* track5;
    };
    // Track 2 ".x.x", track 5 "x...", step 3 of track 2 selected where asked.
    const Case cases[] = {
        {"NudgePatternForwardButton", 0, false, MT::e_nudgePatternForward, "Nudged pattern", "x.x.", ".x.."},
        {"NudgePatternBackButton", 0, false, MT::e_nudgePatternBackwards, "Nudged pattern", "x.x.", "...x"},
        {"NudgePatternForwardButton", 0, true, MT::e_nudgeSelectedForward, "Nudged selected steps", "Sx..", "x..."},
        {"NudgePatternBackButton", 0, true, MT::e_nudgeSelectedBackwards, "Nudged selected steps", ".xS.", "x..."},
        {"NudgePatternForwardButton", CtrlEvent::kOption, false, MT::e_nudgeTrackForward, "Nudged selected track",
         "x.x.", "x..."},
        {"NudgePatternBackButton", CtrlEvent::kOption, true, MT::e_nudgeTrackBackwards, "Nudged selected track",
         "x.S.", "x..."},
        {"NudgeTrackForwardButton", 0, false, MT::e_nudgeTrackForward, "Nudged selected track", "x.x.", "x..."},
        {"NudgeTrackBackButton", 0, true, MT::e_nudgeTrackBackwards, "Nudged selected track", "x.S.", "x..."},
    };
    // The current pad decides which track a track nudge moves. It stays 2 for all rows, while
    // track 5 shows whether anything else moved.
    SelectPad(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.button) + (c.modifiers ? " with option" : "") + (c.selection ? ", selection" : ""));
        Fresh(4);
        Lay(2, ".x.x");
        Lay(5, "x...");
        // Step 3 is the last of four, so a nudge forward has to wrap: the selected step lands on 0
        // and gives "Sx..". Backwards it lands on 2 and gives ".xS.".
        if (c.selection) Select(2, {3});
        const std::string before = Form();
        m_recorder.seen.clear();
        Drive().Hold(c.modifiers).ClickOn(*Button(c.button));
        // Let go at once, so the modifier does not reach the next row.
        Drive().Hold(0);
        Settle();
        const auto sent = m_recorder.Of(c.type);
        ASSERT_EQ(sent.size(), 1u);
        // The fifth index carries the pad for a track nudge only. For the pattern and the
        // selection it is -1.
        EXPECT_EQ(sent[0].indices,
                  (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex(),
                                        c.type == MT::e_nudgeTrackForward || c.type == MT::e_nudgeTrackBackwards ? 2 : -1,
                                        -1}));
        EXPECT_EQ(Row(2), c.track2);
        EXPECT_EQ(Row(5), c.track5);
        EXPECT_EQ(UndoTop(), c.undo);
        const std::string after = Form();
        // If the undo copy were taken after the nudge, this would bring back the nudged form.
        Undo();
        EXPECT_EQ(Form(), before) << "the snapshot was taken first";
        Redo();
        EXPECT_EQ(Form(), after);
    }
}

// First checks the binding the editor offers for each button, then sends what such a binding sends
// and expects the same result as a click.
TEST_F(StepCommands, TheSixButtonsAreLearnableGatedBindingsOfTheCurrentEngineAndTheNudgeBindingsClickTheirButtons)
{
    auto* root = dynamic_cast<RootControl*>(Editor().GetRoot());
    ASSERT_NE(root, nullptr);
    const struct
    {
        const char* button;
        uint32_t type;
        bool editorOnly;
    } rows[] = {{"NextTrackButton", MT::e_selectNextPad, false},
                {"PreviousTrackButton", MT::e_selectPreviousPad, false},
                {"NudgePatternBackButton", MT::e_updateNudgeBackFromBinding, true},
                {"NudgePatternForwardButton", MT::e_updateNudgeForwardFromBinding, true},
                {"NudgeTrackBackButton", MT::e_updateNudgeTrackBackFromBinding, true},
                {"NudgeTrackForwardButton", MT::e_updateNudgeTrackForwardFromBinding, true}};
    // Any engine but the first will do: with engine 0, a binding that ignored the current engine
    // would go unnoticed. Engines count from 0 in messages and from 1 in the path, so 2 reads
    // "Engine 3".
    m_port->PostMessageToSynth(MT::e_selectEngine, {2}, {});
    Settle();
    Settle();
    ASSERT_EQ(EngineIndex(), 2);
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.button);
        VCtrl::CtrlButton* button = Button(r.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(root->IsLearnable(button));
        VObjectRef<Binding> binding;
        Editor().GetBindingForControl(button, binding);
        ASSERT_TRUE(binding);
        EXPECT_EQ(std::string(binding->GetPath().CString()), "Engine 3");
        EXPECT_EQ(std::string(binding->GetName().CString()), button->GetDisplayName().StdString());
        EXPECT_FALSE(button->GetDisplayName().IsEmpty());
        EXPECT_EQ(binding->GetMin(), 0.0f);
        EXPECT_EQ(binding->GetMax(), 1.0f);
        EXPECT_EQ(binding->GetBindingType(), Binding::kGated);
        EXPECT_TRUE(binding->IsEnterTargetMode());
        EXPECT_FALSE(binding->GetNeedsIterp());
        // The two track selectors carry a message for the synth. The nudges go to the editor,
        // because only there is it known whether a selection or the whole pattern is meant.
        EXPECT_EQ(binding->IsEditorOnly(), r.editorOnly);
        ASSERT_TRUE(binding->GetMessagePrototype());
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), r.type);
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageIndex(0), 2);
    }
    VObjectRef<Binding> other;
    // A control that is not one of the six still gets a binding object, so the difference is in
    // its message type and not in a null result.
    Editor().GetBindingForControl(Editor().GetHorizontalScrollBar(), other);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetMessagePrototype()->GetMessageType(), 0u) << "no message type for another control";

    // The editor-only messages come back to the editor, which clicks the
    // button without modifiers: Option held on the keyboard changes nothing.
    SelectPad(1);
    // With a real click Option would turn a pattern nudge into a track nudge, as in the test
    // above. Seeing the pattern messages here shows that the held key was left out.
    g_heldKeys = CtrlEvent::kOption;
    const struct
    {
        uint32_t notice;
        uint32_t sent;
    } clicks[] = {{MT::e_updateNudgeForwardFromBinding, MT::e_nudgePatternForward},
                  {MT::e_updateNudgeBackFromBinding, MT::e_nudgePatternBackwards},
                  {MT::e_updateNudgeTrackForwardFromBinding, MT::e_nudgeTrackForward},
                  {MT::e_updateNudgeTrackBackFromBinding, MT::e_nudgeTrackBackwards}};
    for (const auto& c : clicks)
    {
        Fresh(4);
        Lay(1, "x...");
        m_recorder.seen.clear();
        // The value 1 stands for the button going down, the upper end of the 0 to 1 range checked
        // above.
        Notice(c.notice, {EngineIndex(), -1, -1, -1, -1, -1}, {1.0f});
        Settle();
        EXPECT_EQ(Posted(c.sent), 1u) << std::to_string(c.notice);
    }
    g_heldKeys = 0;
}

// --- duplicate -------------------------------------------------------------------------

TEST_F(StepCommands, DuplicateRepeatsTheSelectionOrTheWholePatternUpTo1024Steps)
{
    // The selection covers steps 2 and 3, so the copy goes to 4 and 5 and takes over the
    // selection.
    Fresh(16);
    Lay(3, "x.x.");
    Select(3, {2, 3});
    Command(PatternEditor::kDuplicate);
    EXPECT_EQ(Row(3), "x.xxSS" + Dots(10)) << "the copy follows the range, selected; the source is not";
    EXPECT_EQ(UndoTop(), "Duplicated notes");
    Undo();
    EXPECT_EQ(Row(3), "x.SS" + Dots(12));

    // One size that can double and one that is already at the limit. 16 gives 32, while 1024 would
    // give 2048 and stays at 1024.
    for (unsigned steps : {16u, 1024u})
    {
        SCOPED_TRACE(steps);
        Fresh(steps);
        Lay(0, "x..x");
        // The very last step, to show that the copy reaches the end: with 16 steps it must appear
        // again at 31.
        StepOf(9, static_cast<int>(steps) - 1).SetStepOn();
        const std::string before = Form();
        Command(PatternEditor::kDuplicate);
        const unsigned n = std::min(2 * steps, 1024u);
        // An ASSERT, because the substr below throws when the row is shorter than expected.
        ASSERT_EQ(Pattern().GetNumberOfSteps(), n);
        EXPECT_EQ(Row(0).substr(0, 4), "x..x");
        if (n > steps)
        {
            EXPECT_EQ(Row(0).substr(steps, 4), "x..x") << "the second half repeats the first";
            EXPECT_TRUE(StepOf(9, static_cast<int>(n) - 1).IsStepOn());
        }
        // Checked for both sizes: the entry is written even when the pattern could not grow.
        EXPECT_EQ(UndoTop(), "Duplicated pattern");
        Undo();
        EXPECT_EQ(Form(), before);
    }
}

// --- copy, cut, paste -------------------------------------------------------------------

TEST_F(StepCommands, PasteLandsTheCopiedSelectionAtTheClickedStepGrowingOrDroppingAsThePatternAllows)
{
    // `selected` is what is copied, `at` the step clicked, `grown` the step count afterwards and
    // `landed` where the copies must be.
    struct Case
    {
        const char* what;
        unsigned steps;
        std::vector<std::pair<unsigned, int>> selected; // track, step
        int at;
        unsigned grown;
        std::vector<std::pair<unsigned, int>> landed;
    };
    // The earliest selected step over all tracks lands on the clicked step and the others keep
    // their distance to it: 5, 6 and 8 pasted at 10 become 10, 11 and 13. The pattern doubles
    // until all of it fits. Steps 12 to 15 at 14 reach step 17 and need 32, and a paste that
    // reaches step 63 goes from 16 over 32 to 64. At 1024 steps 1024 and 1025 do not exist and are
    // dropped.
    const Case cases[] = {
        {"one track at 0", 16, {{4, 1}, {4, 3}}, 0, 16, {{4, 0}, {4, 2}}},
        {"one track at 9", 16, {{4, 1}, {4, 3}}, 9, 16, {{4, 9}, {4, 11}}},
        {"several tracks", 16, {{2, 5}, {7, 6}, {7, 8}}, 10, 16, {{2, 10}, {7, 11}, {7, 13}}},
        {"12..15 at 14 grows to 32", 16, {{1, 12}, {1, 13}, {1, 14}, {1, 15}}, 14, 32,
         {{1, 14}, {1, 15}, {1, 16}, {1, 17}}},
        {"grows twice", 16, {{0, 0}, {0, 3}}, 60, 64, {{0, 60}, {0, 63}}},
        {"1024 never grows: the tail is dropped", 1024, {{6, 100}, {6, 101}, {6, 102}, {6, 103}}, 1022, 1024,
         {{6, 1022}, {6, 1023}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh(c.steps);
        StepOf(4, 0).SetStepOn(); // kept, unselected, unless pasted over
        for (auto [t, s] : c.selected) Select(t, {s});
        StepOf(2, 0).SetStepOn(); // on but not selected: not copied
        Command(PatternEditor::kCopy);
        const VObjectRef<StepPattern> clip = m_torva->GetClipboard()->GetPattern();
        ASSERT_TRUE(clip);
        // Goes through all 64 tracks, so a step copied by mistake is found wherever it is. The
        // ASSERT stops at the first one and does not report thousands.
        for (unsigned t = 0; t < 64; ++t)
            for (unsigned i = 0; i < c.steps; ++i)
            {
                // The clipboard pattern may have no track at this place, which counts as off.
                const Step* step = clip->GetTrackPtr(t) ? clip->GetTrackPtr(t)->GetStep(static_cast<int>(i)) : nullptr;
                const bool wanted = std::find(c.selected.begin(), c.selected.end(),
                                              std::pair<unsigned, int>(t, static_cast<int>(i))) != c.selected.end();
                ASSERT_EQ(step && step->IsStepOn(), wanted) << "the clipboard holds only the selection: " << t << "/" << i;
            }
        // Cleared after the copy, so the two counts below belong to the paste alone.
        m_recorder.seen.clear();
        Command(PatternEditor::kPaste, SValue(c.at));
        ASSERT_EQ(Posted(MT::e_clearPatternSelections), 1u);
        ASSERT_EQ(Posted(MT::e_setPattern), 1u);
        ASSERT_EQ(Pattern().GetNumberOfSteps(), c.grown);
        for (auto [t, s] : c.landed)
            EXPECT_EQ(Row(t)[static_cast<size_t>(s)], 'S') << "landed selected at " << t << "/" << s;
        size_t selected = 0;
        for (unsigned t = 0; t < 64; ++t)
        {
            const std::string row = Row(t);
            // Adding up all tracks also shows that the steps the copy was taken from have lost
            // their selection.
            selected += static_cast<size_t>(std::count(row.begin(), row.end(), 'S'));
        }
        EXPECT_EQ(selected, c.landed.size()) << "only the pasted steps are selected";
        EXPECT_TRUE(StepOf(2, 0).IsStepOn());
    }
}

TEST_F(StepCommands, CutAndPasteRecordUndoEntriesAndLocksKeepWhatTheUserLocked)
{
    Fresh(16);
    Lay(3, "x.x.x");
    // Two steps with a gap between them, to show that the distance is kept: 2 and 4 pasted at 8
    // land on 8 and 10.
    Select(3, {2, 4});
    const std::string before = Form();
    Command(PatternEditor::kCut);
    EXPECT_EQ(Row(3), "x" + Dots(15));
    EXPECT_EQ(UndoTop(), "Cut steps");
    Undo();
    EXPECT_EQ(Form(), before) << "cut is undone";

    // Undoing the cut restored the pattern but left the clipboard alone, so the cut steps can
    // still be pasted.
    Command(PatternEditor::kPaste, SValue(8));
    EXPECT_EQ(Row(3), "x.x.x...S.S" + Dots(5));
    EXPECT_EQ(UndoTop(), "Pasted steps");
    Undo();
    EXPECT_EQ(Form(), before) << "paste is undone";
    Redo();
    EXPECT_EQ(Row(3), "x.x.x...S.S" + Dots(5));

    // A locked track of the target takes nothing; the others do.
    Fresh(16);
    Select(3, {0});
    Select(5, {1});
    Command(PatternEditor::kCopy);
    // An empty pattern as the target, so whatever is on afterwards came from the clipboard.
    Fresh(16);
    // The copied step 1 of this track would land on step 5. It is left out, and the rest of the
    // paste still goes through.
    TrackOf(5).Lock();
    Command(PatternEditor::kPaste, SValue(4));
    EXPECT_EQ(Row(3), "....S" + Dots(11));
    EXPECT_EQ(Row(5), Dots(16));

    // A locked pattern: neither paste nor duplicate replaces it.
    Fresh(16);
    Lay(0, "x");
    Pattern().Lock();
    // The clipboard still holds the earlier copy, so the paste below is turned down because of the
    // lock and not for lack of steps.
    const int entries = UndoCount();
    m_recorder.seen.clear();
    Command(PatternEditor::kPaste, SValue(4));
    Command(PatternEditor::kDuplicate);
    // Written straight into the steps, which the lock does not prevent. The second duplicate then
    // takes the path for a selection, while the first one took that for the whole pattern.
    Select(0, {0});
    Command(PatternEditor::kDuplicate);
    EXPECT_EQ(Posted(MT::e_setPattern), 0u);
    EXPECT_EQ(UndoCount(), entries);
    EXPECT_TRUE(Pattern().IsObjectLocked());
    EXPECT_EQ(Pattern().GetNumberOfSteps(), 16u);
    // A lock is respected silently, without an alert.
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(StepCommands, TheThreeAlertsComeFromRealClipboardStatesAndChangeNothing)
{
    Fresh(16);
    Lay(1, "x.x");
    // Nothing copied yet.
    Command(PatternEditor::kPaste, SValue(0));
    // A copy with nothing selected holds an empty pattern.
    Command(PatternEditor::kCopy);
    // The clipboard has a pattern this time, but no step in it is on. That is a different alert
    // from having no pattern at all.
    Command(PatternEditor::kPaste, SValue(0));
    EXPECT_EQ(Row(1), "x.x" + Dots(13)) << "unchanged";
    // A slot without a pattern: the clipboard's copy fails; a cut clears nothing.
    VObjectRef<StepPattern> none, held;
    // Takes the pattern out of the slot and keeps it alive in `held`, so the same object can be
    // put back after the cut.
    m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), none, held);
    m_recorder.seen.clear();
    // No block runs while the slot is empty.
    CtrlEvent cut(nullptr, CtrlEvent::eCustom);
    // Sent by hand and not through Command, whose Settle would run blocks on the empty slot.
    cut.SetUserID(SValue(static_cast<int>(PatternEditor::kCut)));
    Editor().HandleControlEvent(cut);
    VObjectRef<StepPattern> gone;
    // Back in place before anything settles.
    m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), held, gone);
    Settle();
    // The cut copies first, and as that failed it must not go on to clear the steps.
    EXPECT_EQ(Posted(MT::e_clearSelectedStepsInPattern), 0u);
    // Comparing the whole list fixes the number of alerts and their order as well as the texts.
    EXPECT_EQ(Alerts(), (std::vector<std::string>{
                            "Failed to get a handle to the clipboard pattern!",
                            "Didnt find any selected steps to paste!",
                            "Failed to copy the pattern, because there is no free capacity in the clipboard - Is "
                            "someone else writing to the same location?",
                        }));
    EXPECT_EQ(Row(1), "x.x" + Dots(13));
}

// --- drags ------------------------------------------------------------------------------

TEST_F(StepCommands, DraggingSelectedStepsMovesThemByStepsAndTracksAcrossALaneAndOneUndoRestores)
{
    Fresh(16);
    Lay(4, "..xx");
    Lay(6, "x");
    Select(4, {2, 3});
    // The steps were written directly, so the rows have to be told before the mouse can take hold
    // of them.
    Notice(MT::e_updatePattern, {EngineIndex(), -1, -1, SlotIndex()});
    const std::string before = Form();
    // Two steps right and two tracks on: steps 2 and 3 of track 4 become 4 and 5 of track 6, next
    // to the step already there.
    Drive().Drag(PointIn(4, 2), PointIn(6, 4));
    Settle();
    Settle();
    EXPECT_EQ(Row(4), Dots(16));
    EXPECT_EQ(Row(6), "x...SS" + Dots(10));
    EXPECT_EQ(UndoTop(), "Dragged pattern");
    EXPECT_TRUE(Editor().HasDragPatterns()) << "kept after the end";
    Undo();
    EXPECT_EQ(Form(), before) << "one undo restores the pattern from before the drag";

    // With track 5's lanes open, the pointer crosses them on its way up; all
    // 64 tracks shown, scrolled to the bottom rows.
    ShowPads(EngineState::kAllVisiblePads);
    // Stored before the header opens the track, because the lanes are laid out from this list when
    // it opens.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 5, {3, 0});
    // Sends the notification the header gives when it is switched open.
    Editor().GetTrackHeader(5)->NotifyListeners(CtrlEvent::eValueChanged, SValue(true), 0);
    Settle();
    ASSERT_EQ(Editor().GetLanes(5).size(), 2u);
    VCtrl::CtrlScrollView& view = *Editor().GetPatternScrollView();
    // The view starts at the content's height less its own, which shows the lowest rows. Low track
    // numbers are at the bottom.
    view.ScrollTo(-1, Editor().GetStepContainer()->Height() - view.Height());
    const VCtrl::TRect<int> shown = view.AbsoluteRect();
    // Makes sure that both ends of the drag are inside the view. Outside it, the press could miss
    // the row or the view could scroll and shift every point.
    ASSERT_GE(PointIn(4, 2).y, shown.y);
    ASSERT_LT(PointIn(6, 3).y, shown.y + shown.height);
    ASSERT_GE(PointIn(6, 3).y, shown.y);
    const PatternEditorGraph& lane = *Editor().GetLanes(5).back();
    // The same column as the press, so the move changes the track and leaves the step alone.
    const TPoint<int> overLane = {PointIn(4, 2).x, lane.AbsoluteOffset().y + lane.Height() / 2};
    Drive().Press(PointIn(4, 2));
    Drive().Move(overLane);
    Settle();
    EXPECT_EQ(Row(5), "..SS" + Dots(12)) << "a lane counts as its track";
    Drive().Move(PointIn(6, 3));
    Drive().Release(PointIn(6, 3));
    Settle();
    Settle();
    // One column right of the start, so steps 2 and 3 become 3 and 4. The step already on track 6
    // stays.
    EXPECT_EQ(Row(6), "x..SS" + Dots(11));
    // The stop over track 5 leaves nothing behind: each move starts again from the pattern as it
    // was before the drag.
    EXPECT_EQ(Row(5), Dots(16));
}

TEST_F(StepCommands, ACopyDragKeepsTheSourceAndADropOntoStepsLeavesThemInPlace)
{
    Fresh(16);
    Lay(2, "xx");
    Select(2, {0, 1});
    Lay(3, "...x");
    // A value of its own marks the step that is already there, so it can be told from a dragged
    // copy on the same place.
    StepOf(3, 3).SetGraphStatus(Step::Volume, 0.25f);
    Notice(MT::e_updatePattern, {EngineIndex(), -1, -1, SlotIndex()});
    // Held before the press and until after the release, so the whole gesture runs as a copy.
    Drive().Hold(CtrlEvent::kOption);
    Drive().Press(PointIn(2, 0));
    Drive().Move(PointIn(2, 2));
    Settle();
    EXPECT_EQ(Row(2), "xxSS" + Dots(12)) << "the first move copies; the source stays";
    // From step 0 to step 2 and one track on, so the copies are meant for steps 2 and 3 of track
    // 3. Step 3 is taken, and only the one on 2 appears.
    Drive().Move(PointIn(3, 2));
    Drive().Release(PointIn(3, 2));
    Drive().Hold(0);
    Settle();
    Settle();
    EXPECT_EQ(Row(2), "xx" + Dots(14)) << "later moves move the copy";
    EXPECT_EQ(Row(3), "..Sx" + Dots(12)) << "the background wins at step 3";
    EXPECT_FLOAT_EQ(StepOf(3, 3).GetGraphStatus(Step::Volume), 0.25f);
}

TEST_F(StepCommands, ADragInAZoomedViewScrollsToThePointerAndAPresetLoadCancelsIt)
{
    Fresh(64);
    Select(1, {2});
    // Zoomed in before any point is taken, so that the steps no longer fit into the view and there
    // is something to scroll.
    for (int i = 0; i < 3; ++i) Editor().DoZoomHorizontal(1);
    Notice(MT::e_updatePattern, {EngineIndex(), -1, -1, SlotIndex()});
    VCtrl::CtrlScrollView& view = *Editor().GetPatternScrollView();
    // Starts unscrolled, since the checks below read a scroll from the sign of X. The container
    // moves left, below 0, as later steps come into view.
    ASSERT_EQ(Editor().GetStepContainer()->X(), 0);
    const TPoint<int> start = PointIn(1, 2);
    // The right edge of the view in root coordinates, the ones the driver uses. The first move
    // stays 60 pixels inside it, the second goes 80 pixels beyond.
    const int right = view.AbsoluteOffset().x + view.Width();
    Drive().Press(start);
    Drive().Move({right - 60, start.y});
    Settle();
    EXPECT_EQ(Editor().GetStepContainer()->X(), 0) << "the step under the pointer is in view";
    Drive().Move({right + 80, start.y});
    Settle();
    EXPECT_LT(Editor().GetStepContainer()->X(), 0) << "the step under the pointer was not wholly visible";
    // A preset load drops the drag: the rest of the gesture posts nothing.
    Notice(MT::e_updatePresetLoaded, {});
    EXPECT_FALSE(Editor().HasDragPatterns());
    m_recorder.seen.clear();
    // The driver still holds the button, so the editor gets a move and a release that no longer
    // belong to a drag.
    Drive().Move({right + 200, start.y});
    Drive().Release({right + 200, start.y});
    Settle();
    EXPECT_EQ(Posted(MT::e_setPattern), 0u);
}

// --- lanes ------------------------------------------------------------------------------

TEST_F(StepCommands, LaneListsAddSortedDescendingRemoveOnTheTickAndChangeByPosition)
{
    const int e = EngineIndex();
    const auto lanes = [this, e](unsigned t) { return m_torva->GetEditorAutomationIndex(e, static_cast<int>(t)); };
    // Opens a track the way its header does, which lays out its lanes. Lists are stored first and
    // opened afterwards.
    const auto open = [this](unsigned t) {
        Editor().GetTrackHeader(t)->NotifyListeners(CtrlEvent::eValueChanged, SValue(true), 0);
        Settle();
    };
    // The list before, the item added and the list expected.
    struct Add
    {
        std::vector<unsigned> list;
        unsigned item;
        std::vector<unsigned> stored;
    };
    // The rows cover the edge cases. An empty list counts as one lane with item 0, so adding 3
    // gives 3 and 0. An item already there is added a second time. A list that was not in order is
    // sorted as a whole, so 1 and 7 with 9 become 9, 7 and 1.
    for (const Add& a : {Add{{}, 3, {3, 0}}, Add{{5, 0}, 2, {5, 2, 0}}, Add{{4}, 4, {4, 4}}, Add{{1, 7}, 9, {9, 7, 1}}})
    {
        m_torva->SetEditorAutomationIndex(e, 2, a.list);
        open(2);
        Editor().DoAddTrack(Editor().GetLaneControls(2).front().get(), 2, a.item);
        EXPECT_EQ(lanes(2), a.stored);
        EXPECT_EQ(Editor().GetLanes(2).size(), a.stored.size()) << "laid out at once";
    }
    // Closed lanes take no edits.
    m_torva->SetEditorAutomationIndex(e, 9, {1});
    // Track 9 was given a list but never opened, so neither call changes the list or leaves a
    // removal waiting.
    Editor().DoAddTrack(nullptr, 9, 2);
    Editor().DoRemoveTrack(nullptr, 9, 1);
    EXPECT_EQ(lanes(9), (std::vector<unsigned>{1}));
    EXPECT_EQ(Editor().GetPendingLaneRemovals(), 0u);

    // Removal waits for the tick; a one-lane track keeps its lane.
    m_torva->SetEditorAutomationIndex(e, 2, {5, 2, 0});
    m_torva->SetEditorAutomationIndex(e, 3, {6});
    open(2);
    open(3);
    Editor().DoRemoveTrack(Editor().GetLaneControls(2)[1].get(), 2, 2);
    // The request for the only lane is queued like the other, which is why two are pending. The
    // tick then decides and keeps the lane.
    Editor().DoRemoveTrack(Editor().GetLaneControls(3)[0].get(), 3, 6);
    EXPECT_EQ(lanes(2), (std::vector<unsigned>{5, 2, 0}));
    EXPECT_EQ(Editor().GetPendingLaneRemovals(), 2u);
    // Runs the editor's tick by itself, so the queue is worked off without anything else going on.
    Editor().ATC_Tick();
    EXPECT_EQ(lanes(2), (std::vector<unsigned>{5, 0}));
    EXPECT_EQ(lanes(3), (std::vector<unsigned>{6}));
    EXPECT_EQ(Editor().GetPendingLaneRemovals(), 0u);

    // A change by the strip's position; beyond the list the list is the item.
    Editor().DoChangeVisibleTrackAutomation(Editor().GetLaneControls(2)[1].get(), 2, 8);
    // The second strip was the sender, so the second entry changes from 0 to 8 and the first
    // stays.
    EXPECT_EQ(lanes(2), (std::vector<unsigned>{5, 8}));
    // The list has two entries and the editor no strip beyond them, so one is made by hand and
    // given position 4.
    auto fourth = VFoundation::MakeRef<PatternEditorGraphControls>(2u, &Editor());
    fourth->Init(4, {0, 0, 10, 10}, nullptr);
    Editor().DoChangeVisibleTrackAutomation(fourth.get(), 2, 7);
    EXPECT_EQ(lanes(2), (std::vector<unsigned>{7}));
    // Without a sender (Option in the strip's menu) every track gets the item.
    Editor().DoChangeVisibleTrackAutomation(nullptr, 2, 4);
    // A sample of tracks with and without open lanes, from the first to the last.
    for (unsigned t : {0u, 2u, 40u, 63u}) EXPECT_EQ(lanes(t), (std::vector<unsigned>{4})) << t;
    EXPECT_EQ(Editor().GetLanes(3).size(), 1u);
    EXPECT_EQ(Editor().GetLanes(3)[0]->GetGraphItem(), static_cast<Step::StepGraphItems>(4));
}

// --- batched undo of live steps -----------------------------------------------------------

TEST_F(StepCommands, StepsErasedByAHeldNoteWhilePlayingBecomeOneEntryPerBurstThatTurnsThemBackOn)
{
    Drive();
    Fresh(16);
    // With every step on, each one the playhead passes has something to erase, wherever playback
    // happens to start.
    for (int i = 0; i < 16; ++i) StepOf(0, i).SetStepOn();
    const std::string before = Form();
    State().SetNoteEraseEnabled(true);
    m_port->PostMessageToSynth(MT::e_setPlaybackState, {}, {true});
    Settle();
    ASSERT_TRUE(m_torva->GetTransportTimeInfo().IsPlaying());
    m_host.ClearEvents();
    // 0x90 is a note-on. Note 36 plays pad 0, whose track was filled above. It stays down until
    // the note-off, 0x80, further below.
    m_host.AddMidiEvent(0, 0x90, 36, 100);
    m_host.SendEvents();
    // About two steps at 120 BPM: 22 blocks of 512 frames.
    for (int b = 0; b < 22; ++b) Block();
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x80, 36, 0);
    m_host.SendEvents();
    Block();
    m_port->PostMessageToSynth(MT::e_setPlaybackState, {}, {false});
    Block();
    m_torva->RunEditorTick();
    const std::string row = Row(0);
    // Counted from the pattern and not fixed in advance, because the exact number depends on where
    // the blocks fall against the steps.
    const int erased = static_cast<int>(std::count(row.begin(), row.end(), '.'));
    ASSERT_GE(erased, 2) << Row(0);
    const MultiMessageUndoObject* open = Editor().GetPendingErasedSteps();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetNumberOfMessages(), erased);
    // The entry holds the opposite of what happened, so sending its messages is the undo.
    for (int i = 0; i < open->GetNumberOfMessages(); ++i)
        EXPECT_EQ(open->GetMessage(i)->GetMessageType(), static_cast<uint32_t>(MT::e_setStepOn));
    const int entries = UndoCount();
    RootDriver::AdvanceClock(400.0);
    Editor().ATC_Tick();
    EXPECT_EQ(UndoCount(), entries) << "0.4 s after the last step the entry is still open";
    // 0.4 s and 0.2 s make 0.6 s since the last step, past the half second after which the entry
    // is closed.
    RootDriver::AdvanceClock(200.0);
    Editor().ATC_Tick();
    ASSERT_EQ(UndoCount(), entries + 1);
    EXPECT_EQ(UndoTop(), "Erased steps");
    EXPECT_EQ(Editor().GetPendingErasedSteps(), nullptr);
    Undo();
    EXPECT_EQ(Form(), before) << "the erased steps are on again";
}

TEST_F(StepCommands, NotesPlayedLiveWhileRecordingBecomeOneEntryThatTurnsThemOff)
{
    Drive();
    Fresh(16);
    const std::string before = Form();
    m_port->PostMessageToSynth(MT::e_toggleRecord, {}, {true});
    m_port->PostMessageToSynth(MT::e_setPlaybackState, {}, {true});
    Settle();
    ASSERT_TRUE(m_torva->GetTransportTimeInfo().IsRecording());
    // Three notes on pad 0 a step apart (a step is about eleven blocks).
    for (int note = 0; note < 3; ++note)
    {
        // Each note is down for one block and up for eleven, so the next one falls about a step
        // later.
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0x90, 36, 100);
        m_host.SendEvents();
        Block();
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0x80, 36, 0);
        m_host.SendEvents();
        for (int b = 0; b < 11; ++b) Block();
        // The recorded steps reach the editor as messages, and the tick is where it takes them up.
        m_torva->RunEditorTick();
    }
    m_host.ClearEvents();
    const std::string taken = Form();
    // If nothing had been recorded, the undo at the end would pass without proving anything.
    ASSERT_NE(taken, before) << "the take wrote steps";
    const MultiMessageUndoObject* open = Editor().GetPendingRecordedSteps();
    ASSERT_NE(open, nullptr);
    // A lower bound only, as the step a note falls on depends on the timing of the blocks.
    EXPECT_GE(open->GetNumberOfMessages(), 2);
    for (int i = 0; i < open->GetNumberOfMessages(); ++i)
        EXPECT_EQ(open->GetMessage(i)->GetMessageType(), static_cast<uint32_t>(MT::e_setStepOff));
    // Stopping the transport hands the take over at once.
    m_port->PostMessageToSynth(MT::e_setPlaybackState, {}, {false});
    Settle();
    Settle();
    EXPECT_EQ(Editor().GetPendingRecordedSteps(), nullptr);
    EXPECT_EQ(UndoTop(), "Recorded steps");
    Undo();
    EXPECT_EQ(Form(), before) << "one undo takes the whole take back";
}

TEST_F(StepCommands, RecordedStepsJoinOneEntryWhileGapsStayUnderHalfASecondAndTheSixNoticesHandItOverAtOnce)
{
    Drive();
    Fresh(16);
    // Only the flag is set and no transport runs, so the test alone decides when a step arrives.
    m_torva->GetTransportTimeInfo().SetRecording(true);
    // Stands in for the audio side: it fills a record message for one step of track 3, writes the
    // same step into the pattern and has the editor take the message up at once.
    const auto record = [this](int step) {
        VObjectRef<VMessaging::Message> message = m_port->GetMessage(StepRecordMessage::TheClass());
        ASSERT_TRUE(message);
        message->SetMessageIndicies({EngineIndex(), 3, -1, SlotIndex(), 3, step});
        static_cast<StepRecordMessage*>(message.get())->GetStep().SetStepOn();
        // As the audio side does: the step into the pattern, the message on.
        StepOf(3, step).SetStepOn();
        ASSERT_TRUE(m_port->PostMessageToEditor(message));
        m_torva->RunEditorTick();
    };
    // Gaps of 0.2 s keep one burst; a gap of 0.6 s starts the next.
    const int entries = UndoCount();
    for (int s : {0, 1, 2})
    {
        record(s);
        RootDriver::AdvanceClock(200.0);
        Editor().ATC_Tick();
    }
    EXPECT_EQ(UndoCount(), entries);
    ASSERT_NE(Editor().GetPendingRecordedSteps(), nullptr);
    EXPECT_EQ(Editor().GetPendingRecordedSteps()->GetNumberOfMessages(), 3);
    // 0.6 s have already passed since the first step and the entry was still open: the time counts
    // from the last step. Now it is 0.2 s + 0.4 s = 0.6 s since that one, and the entry is closed.
    RootDriver::AdvanceClock(400.0);
    Editor().ATC_Tick();
    ASSERT_EQ(UndoCount(), entries + 1);
    EXPECT_EQ(UndoTop(), "Recorded steps");
    record(8);
    RootDriver::AdvanceClock(600.0);
    Editor().ATC_Tick();
    EXPECT_EQ(UndoCount(), entries + 2);
    // The newest burst goes first, so step 8 is off while steps 0 to 2 remain.
    Undo();
    EXPECT_EQ(Row(3), "xxx" + Dots(13)) << "the second burst is off again";
    Undo();
    EXPECT_EQ(Row(3), Dots(16));
    // The messages of the entry can only turn steps off. Redo therefore needs a copy of the
    // pattern, taken before the undo.
    Redo();
    EXPECT_EQ(Row(3), "xxx" + Dots(13)) << "redone from the snapshot";

    // Not recording: no entry.
    m_torva->GetTransportTimeInfo().SetRecording(false);
    // The step is in the pattern all the same. Only the undo entry depends on the recording flag.
    record(10);
    EXPECT_EQ(Editor().GetPendingRecordedSteps(), nullptr);
    m_torva->GetTransportTimeInfo().SetRecording(true);

    // Each notice either replaces or stores the pattern, or stops the transport or the recording.
    // The last two carry false, as only switching off ends a take.
    const struct
    {
        uint32_t type;
        std::initializer_list<VFoundation::VValue> values;
    } notices[] = {{MT::e_updateSelectedPatternChanged, {}}, {MT::e_updatePatternCycled, {}},
                   {MT::e_updatePatternRetroRecorded, {}},   {MT::e_updateStorePatternUndo, {}},
                   {MT::e_updatePlayButtonState, {false}},   {MT::e_updateRecordButtonState, {false}}};
    for (const auto& n : notices)
    {
        SCOPED_TRACE(std::to_string(n.type));
        const int count = UndoCount();
        record(12);
        Notice(n.type, {EngineIndex(), -1, -1, SlotIndex()}, n.values);
        EXPECT_EQ(UndoCount(), count + 1) << "handed over at once";
        EXPECT_EQ(Editor().GetPendingRecordedSteps(), nullptr);
        // The same notice again with nothing pending, to show that no empty entry is added.
        Notice(n.type, {EngineIndex(), -1, -1, SlotIndex()}, n.values);
        EXPECT_EQ(UndoCount(), count + 1) << "an empty entry is never handed over";
    }
    record(13);
    Notice(MT::e_updatePlayButtonState, {EngineIndex()}, {true});
    // The one case that must not close the entry, so the count of handed-over bursts depends on
    // the value and not just on the message type.
    EXPECT_NE(Editor().GetPendingRecordedSteps(), nullptr) << "play on hands nothing over";
}

TEST_F(StepCommands, TheRedoSnapshotIsAFullCopyOfThePatternAsItStandsNow)
{
    Fresh(32);
    Lay(7, "x.x");
    auto entry = MultiMessageUndoObject::NewTyped();
    entry->SetDescription(VFoundation::SString("Erased steps"));
    EXPECT_FALSE(Editor().GetRedoObject(*entry)) << "no message, no redo";
    auto message = VMessaging::TMessage<6, 3>::NewTyped();
    // The engine is in the first place and the slot in the fourth. These two tell GetRedoObject
    // which pattern to copy.
    message->SetMessageIndicies({EngineIndex(), 7, -1, SlotIndex(), 7, 0});
    entry->AddMessage(VFoundation::VObjectRefCast<VMessaging::Message>(message));
    const VObjectRef<UndoObject> redo = Editor().GetRedoObject(*entry);
    auto* snapshot = dynamic_cast<AllocationUndoObject*>(redo.get());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetDescription().StdString(), "Erased steps");
    EXPECT_EQ(snapshot->GetIndex(0), EngineIndex());
    EXPECT_EQ(snapshot->GetIndex(3), SlotIndex());
    // The snapshot names the editor as its own provider, so an undo after a redo can ask for a new
    // copy in turn.
    EXPECT_EQ(snapshot->GetRedoProvider(), &Editor());
    auto* copy = dynamic_cast<StepPattern*>(snapshot->GetObject().get());
    ASSERT_NE(copy, nullptr);
    // It must be another object: later edits of the pattern would otherwise change the snapshot
    // too.
    EXPECT_NE(copy, &Pattern());
    EXPECT_EQ(copy->GetNumberOfSteps(), 32u);
    EXPECT_TRUE(copy->GetTrackPtr(7)->GetStep(2)->IsStepOn());
    // Slot 99 does not exist, so there is no pattern to copy and the result is a null reference.
    message->SetMessageIndex(3, 99);
    auto missing = MultiMessageUndoObject::NewTyped();
    missing->AddMessage(VFoundation::VObjectRefCast<VMessaging::Message>(message));
    EXPECT_FALSE(Editor().GetRedoObject(*missing)) << "a missing pattern";
    message->SetMessageIndex(0, -1);
    EXPECT_FALSE(Editor().GetRedoObject(*missing)) << "engine -1";
}

// --- pictures ----------------------------------------------------------------------------

class StepCommandsGolden : public StepCommands
{
protected:
    // A groove on tracks 0 to 7 of a 16-step bank.
    void Groove()
    {
        Fresh(16);
        // Each track repeats every 2, 3 or 4 steps and starts at its own offset: track 0 has the
        // even steps, track 1 has 2, 5, 8, 11 and 14. Volumes go through 0.4, 0.55, 0.7 and 0.85.
        // Nothing is random, so the picture is the same on every run.
        for (unsigned t = 0; t < 8; ++t)
            for (int s = 0; s < 16; ++s)
                if ((s + static_cast<int>(t)) % (2 + t % 3) == 0)
                {
                    StepOf(t, s).SetStepOn();
                    StepOf(t, s).SetGraphStatus(Step::Volume, 0.4f + 0.15f * static_cast<float>((s + t) % 4));
                }
    }
    void ExpectPage(const char* name)
    {
        Tick(2);
        // The whole root is drawn, then the page is cut out at this place and size. The golden
        // holds the page alone, with whatever the root draws over it.
        const VCtrl::TRect<int> at = m_page->AbsoluteRect();
        const VObjectRef<VCtrl::VImage> whole = TorvaTest::DrawRoot(Root(), Root().Width(), Root().Height());
        ASSERT_TRUE(whole);
        VCtrl::OffscreenGraphicsContext offscreen;
        // A scale of 1 gives one image pixel for each unit of the layout.
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(at.width), static_cast<unsigned>(at.height), 1.0f, 0, 0));
        offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {at.width, at.height}, {at.x, at.y},
                                                  {at.width, at.height});
        // The drawing has to be finished before the image is read for the comparison.
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor", name));
    }
};

// Mid-gesture: three selected steps of track 3 held two steps right and one
// track up, over the steps of track 4, which stay.
TEST_F(StepCommandsGolden, GoldenASelectionDraggedTwoStepsRightAndOneTrackUpOverExistingSteps)
{
    Groove();
    // Steps 3 and 5 are part of the groove, and Select also turns step 2 on. Moved by two, they go
    // to 4, 5 and 7 of track 4, where step 5 is already taken.
    Select(3, {2, 3, 5});
    Notice(MT::e_updatePattern, {EngineIndex(), -1, -1, SlotIndex()});
    Drive().Press(PointIn(3, 2));
    Drive().Move(PointIn(3, 3));
    Drive().Move(PointIn(4, 4));
    Settle();
    // Taken while the button is still down, so the picture shows the drag itself. The release
    // follows only to end the gesture.
    ExpectPage("step-drag.png");
    Drive().Release(PointIn(4, 4));
    Settle();
}

TEST_F(StepCommandsGolden, GoldenATrackWithThreeLanesInTheirOrder)
{
    Groove();
    // The empty list opens with one lane, and the two added below make the three that are checked.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 2, {});
    Editor().GetTrackHeader(2)->NotifyListeners(CtrlEvent::eValueChanged, SValue(true), 0);
    Settle();
    Editor().DoAddTrack(Editor().GetLaneControls(2).front().get(), 2,
                        static_cast<unsigned>(Step::FilterCutoff));
    Editor().DoAddTrack(Editor().GetLaneControls(2).front().get(), 2,
                        static_cast<unsigned>(Step::Pan));
    ASSERT_EQ(Editor().GetLanes(2).size(), 3u);
    ExpectPage("lanes-added.png");
}

} // namespace
