// The step row's edits on the real instrument, through the pattern editor's
// bench: every edit operation as one table (the message the audio side
// drains, the undo entry, the model after it), the command ids as custom
// events through the row, the step menu's enabling and its "Delete", writing
// a template into a track, the lock and selection mends, no edit lost when a
// gesture posts more than the queue holds (with and without the host's
// audio thread), and the golden step menu.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "Clipboard.h"
#include "GoldenImage.h"
#include "InsertablePattern.h"
#include "InsertablePatterns.h"
#include "MessageType.h"
#include "PatternEditMessages.h"
#include "PatternEditorTrack.h"
#include "Paths.h"
#include "FactoryTemplates.h"
#include "OffscreenGraphicsContext.h"
#include "RootPicture.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using Cmd = PatternEditorTrack::Command;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using TorvaTest::PostedMessage;

// What a test expects of one drained message: the values given are
// compared, the rest are not.
struct Expected
{
    // ExpectMessages compares this on each message, so a wrong kind of message fails even when its
    // indices agree.
    uint32_t type;
    // A prefix: the drained message's indices are cut to this length before the comparison, so
    // trailing ones left out here go unchecked.
    std::vector<int32_t> indices;
    // Compared from the front, in type as well as in number. An empty list means that the
    // message's values are not looked at, and extra values in the message are no failure.
    std::vector<SValue> values;
};

// The templates every test here finds, in this order.
struct TestTemplate
{
    // The stem of the file that SetUp writes; ".patterntemplate" is added there.
    const char* file;
    const char* name;
    const char* steps; // '1' on, '0' off
};
constexpr TestTemplate kTemplates[] = {
    {"a", "Three", "101"},
    {"b", "Long", "1100101011110000"},
    {"c", "Empty", ""},
};
// These index both kTemplates and the list of InsertablePatterns, so they hold only while the two
// keep the same order.
constexpr unsigned kThree = 0;
constexpr unsigned kLong = 1;
constexpr unsigned kEmpty = 2;

// The bench with the three templates on disk and the helpers the tests share. Row(0) is the row
// under test in most of them. The usual course is to lay out rows and steps, Settle, TakeDrained
// to drop what the preparation posted, make the edit, Settle again and then compare messages, undo
// entries and model.
class StepEdits : public TorvaTest::PatternEditorTestBench
{
protected:
    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is asked for
        // here before the bench is used.
        if (HasFatalFailure()) return;
        const std::string folder = Paths::GetPatternTemplatePath().StdString();
        for (const TestTemplate& t : kTemplates)
        {
            InsertablePattern pattern;
            pattern.SetName(VFoundation::VFixedString<64>(t.name));
            // The flags set the template's length as well: "101" gives three elements, which a
            // longer range repeats.
            pattern.SetSteps(Flags(t.steps));
            ASSERT_TRUE(pattern.SaveToFile(SString((folder + "/" + t.file + ".patterntemplate").c_str())));
        }
        InsertablePatterns::UninitializeClass(); // read again from this bundle
        // Exactly the table's files and no others, or the constants above would point at the wrong
        // templates.
        ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 3u);
    }
    // The list is dropped before the bench goes down, so that the next test reads its own folder
    // and not these three templates.
    void TearDown() override
    {
        InsertablePatterns::UninitializeClass();
        PatternEditorTestBench::TearDown();
    }

    // Anything but '1' counts as off, so the text's length is the number of elements.
    static std::vector<bool> Flags(const std::string& text)
    {
        std::vector<bool> flags;
        for (char c : text) flags.push_back(c == '1');
        return flags;
    }
    // The track's steps as Lay writes them: 'x' on, 'T' on and tied, '.' off.
    std::string Steps(unsigned track, int count) const
    {
        std::string out;
        for (int i = 0; i < count; ++i)
        {
            const Step& step = StepOf(track, i);
            // Off is asked first: a tie on a step that is off does not show and reads as '.'.
            out += !step.IsStepOn() ? '.' : step.IsTiedToPrevious() ? 'T' : 'x';
        }
        return out;
    }
    // On ('x') or off ('.') only.
    std::string Ons(unsigned track, int count) const
    {
        std::string out;
        for (int i = 0; i < count; ++i) out += StepOf(track, i).IsStepOn() ? 'x' : '.';
        return out;
    }
    // Indices of a step message of the current pattern.
    std::vector<int32_t> StepIndices(int track, int step) const
    {
        // The track stands twice, second for the pad and fifth for the track within the pattern in
        // the fourth. Messages about a whole track use the same form with step -1.
        return {EngineIndex(), track, -1, SlotIndex(), track, step};
    }
    // Hands over what the recorder has seen and empties it, so that the next call returns later
    // messages alone. Call Settle first, or posts still under way turn up in the following take.
    std::vector<PostedMessage> TakeDrained()
    {
        std::vector<PostedMessage> out = m_recorder.seen;
        m_recorder.seen.clear();
        return out;
    }
    // The order counts: message i is held against expectation i. An ASSERT in here leaves this
    // helper only, so the calling test goes on to its undo and model checks after a mismatch.
    static void ExpectMessages(const std::vector<PostedMessage>& seen, const std::vector<Expected>& expected)
    {
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].type, expected[i].type) << MessageType::kMessageTypeStrings[seen[i].type];
            std::vector<int32_t> indices = seen[i].indices;
            // With {engine, pad} expected, for example, only the first two indices are compared. A
            // message with fewer indices than expected is filled up with zeros.
            indices.resize(expected[i].indices.size());
            EXPECT_EQ(indices, expected[i].indices);
            for (size_t v = 0; v < expected[i].values.size(); ++v)
            {
                ASSERT_LT(v, seen[i].values.size());
                // The type is compared separately because the next check turns both sides into
                // doubles, where an integer 1 and a float 1.0 are the same.
                EXPECT_EQ(seen[i].values[v].GetValueType(), expected[i].values[v].GetValueType()) << "value " << v;
                EXPECT_DOUBLE_EQ(seen[i].values[v].ValueAsDouble(), expected[i].values[v].ValueAsDouble())
                    << "value " << v;
            }
        }
    }
    // A custom event to the row, as a menu item or the step editor sends it.
    void Command(int id, const SValue& argument = SValue())
    {
        // The row is both sender and receiver, and the id travels as the event's user id with the
        // argument as its user value.
        Row(0).HandleControlEvent(CtrlEvent(&Row(0), SValue(id), argument, &Row(0)));
    }
    // Opens the menu of Row(0) as a press on that step would. With -1 the row has no edit step,
    // but a point is still needed, so the press lands on step 0. The result is whatever menu is
    // open after Settle, so callers check it before use.
    VObjectRef<VCtrl::CtrlOptionMenu> ShowMenuAt(int step)
    {
        Row(0).SetEditStep(step);
        const VCtrl::TPoint<int> at = PointOfStep(0, step < 0 ? 0 : step);
        Row(0).DoShowMenu(Row(0).AbsoluteToRelativePoint(at));
        Settle();
        return OpenMenu();
    }
    // The menu's rows less its dividers.
    static std::vector<MenuRow> Items(const VCtrl::CtrlOptionMenu& menu)
    {
        std::vector<MenuRow> rows = Rows(menu);
        // A divider is a row with an empty title.
        std::erase_if(rows, [](const MenuRow& row) { return row.title.empty(); });
        return rows;
    }
};

// --- Every edit operation ---------------------------------------------------------

TEST_F(StepEdits, EachOperationPostsItsMessageWithItsUndoEntryAndTheAudioSideAppliesIt)
{
    using Self = std::remove_reference_t<decltype(*this)>;
    // These three fix the type of the expected value, which ExpectMessages compares along with the
    // number.
    const auto i = [](int v) { return SValue(v); };
    const auto f = [](float v) { return SValue(v); };
    const auto b = [](bool v) { return SValue(v); };
    struct Case
    {
        const char* name;
        // Run before the drain and the undo count, so whatever it posts or records is not charged
        // to the edit.
        std::function<void(Self&)> before;
        std::function<void(PatternEditorTrack&)> edit;
        // A function and not a list, since the engine and slot indices come from the bench at run
        // time.
        std::function<std::vector<Expected>(Self&)> expected;
        // The newest entry's description. With nullptr the undo count must stay as it was.
        const char* undo; // nullptr: none
        std::function<void(Self&)> after;
    };
    // Not 0, so that a message carrying the row's number in place of its track's would fail:
    // Row(0) shows track 2.
    const int t = 2;
    const std::vector<Case> cases = {
        {"note on: volume, duration and tie as passed", nullptr,
         [](PatternEditorTrack& r) { r.DoSendNoteOnMessage(3, 0.5f, 0.75f, true); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOn, s.StepIndices(t, 3), {f(0.5f), f(0.75f), b(true)}}}; },
         nullptr,
         [&](Self& s) {
             // The model is read after Settle, so this shows that the message was applied and not
             // merely posted.
             EXPECT_TRUE(s.StepOf(t, 3).IsStepOn());
             EXPECT_FLOAT_EQ(s.StepOf(t, 3).GetGraphStatus(Step::Volume), 0.5f);
         }},
        {"note on with the drag-edit item Pan: volume 1", [&](Self& s) { s.Row(0).SetDragEditItem(Step::Pan); },
         [](PatternEditorTrack& r) { r.DoSendNoteOnMessage(4, 0.25f, 1.0f, false); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOn, s.StepIndices(t, 4), {f(1.0f), f(1.0f), b(false)}}}; },
         nullptr, [&](Self& s) { EXPECT_FLOAT_EQ(s.StepOf(t, 4).GetGraphStatus(Step::Volume), 1.0f); }},
        {"note on for another track", nullptr,
         [](PatternEditorTrack& r) { r.DoSendNoteOnMessage(1, 0.8f, 1.0f, false, 9); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOn, s.StepIndices(9, 1), {f(0.8f)}}}; },
         nullptr, [&](Self& s) { EXPECT_EQ(s.Steps(9, 3), ".x."); }},
        {"note on over an on step of that duration: nothing, whatever the velocity",
         [&](Self& s) {
             s.Lay(t, "..x");
             // The same 0.5 that the edit passes. The step is on and the duration agrees, so
             // nothing goes out and the volume stays 1 although the edit asks for 0.1.
             s.StepOf(t, 2).SetGraphStatus(Step::Duration, 0.5f);
         },
         [](PatternEditorTrack& r) { r.DoSendNoteOnMessage(2, 0.1f, 0.5f, false); },
         [&](Self&) { return std::vector<Expected>{}; }, nullptr,
         [&](Self& s) { EXPECT_FLOAT_EQ(s.StepOf(t, 2).GetGraphStatus(Step::Volume), 1.0f); }},
        {"note on of another duration over an on step is sent",
         [&](Self& s) {
             s.Lay(t, "..x");
             // 0.5 here against 0.25 in the edit: the difference lets the message through, and the
             // new volume 0.1 goes with it.
             s.StepOf(t, 2).SetGraphStatus(Step::Duration, 0.5f);
         },
         [](PatternEditorTrack& r) { r.DoSendNoteOnMessage(2, 0.1f, 0.25f, false); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOn, s.StepIndices(t, 2), {f(0.1f), f(0.25f)}}}; },
         nullptr, [&](Self& s) { EXPECT_FLOAT_EQ(s.StepOf(t, 2).GetGraphStatus(Step::Volume), 0.1f); }},
        {"note on of duration 0 switches the step off, unlinked", [&](Self& s) { s.Lay(t, "xTT"); },
         [](PatternEditorTrack& r) { r.DoSendNoteOnMessage(1, 1.0f, 0.0f, false); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOff, s.StepIndices(t, 1), {b(false)}}}; },
         nullptr, [&](Self& s) { EXPECT_EQ(s.Ons(t, 3), "x.x"); }},
        {"note off, linked, on a pad with lengths: the tied note goes",
         [&](Self& s) {
             // The link matters on a pad whose notes have lengths: switching off step 1 of "xTTx"
             // then takes steps 0 to 2 and leaves the separate note on step 3.
             s.MakeDurationPad(t);
             s.Lay(t, "xTTx");
         },
         [](PatternEditorTrack& r) { r.DoSendNoteOffMessage(1, true); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOff, s.StepIndices(t, 1), {b(true)}}}; },
         nullptr, [&](Self& s) { EXPECT_EQ(s.Steps(t, 4), "...x"); }},
        {"velocity of the Volume item, clamped", [&](Self& s) { s.Lay(t, "x"); },
         [](PatternEditorTrack& r) { r.DoSendVelocitySetMessage(0, -0.5f); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepVelocity, s.StepIndices(t, 0), {f(0.0f)}}}; },
         nullptr, [&](Self& s) { EXPECT_FLOAT_EQ(s.StepOf(t, 0).GetGraphStatus(Step::Volume), 0.0f); }},
        {"velocity of another item: the graph value, clamped",
         [&](Self& s) {
             s.Lay(t, "x");
             // With an item other than Volume the same call posts e_setStepGraphState, which names
             // the item in its first value.
             s.Row(0).SetDragEditItem(Step::Pan);
         },
         [](PatternEditorTrack& r) { r.DoSendVelocitySetMessage(0, 1.5f); },
         [&](Self& s) {
             // 1.5 is clamped to 1.0 before it is sent, just as -0.5 became 0 in the case above.
             return std::vector<Expected>{{MT::e_setStepGraphState, s.StepIndices(t, 0), {i(Step::Pan), f(1.0f), b(true)}}};
         },
         nullptr, [&](Self& s) { EXPECT_FLOAT_EQ(s.StepOf(t, 0).GetGraphStatus(Step::Pan), 1.0f); }},
        {"clear the track", [&](Self& s) { {
             s.Lay(t, "x.x");
             // A step on a second track tells the two clears apart: it stays when the track is
             // cleared and goes when the pattern is. Both record the same undo text.
             s.Lay(5, "x");
         } },
         [](PatternEditorTrack& r) { r.DoSendClearMessage(false); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_clearTrack, s.StepIndices(t, -1), {}}}; }, "Clear track",
         [&](Self& s) {
             EXPECT_EQ(s.Steps(t, 3), "...");
             EXPECT_EQ(s.Steps(5, 1), "x");
         }},
        {"clear the pattern", [&](Self& s) { {
             s.Lay(t, "x.x");
             s.Lay(5, "x");
         } },
         [](PatternEditorTrack& r) { r.DoSendClearMessage(true); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_clearPattern, s.StepIndices(t, -1), {}}}; }, "Clear track",
         [&](Self& s) {
             EXPECT_EQ(s.Steps(t, 3), "...");
             EXPECT_EQ(s.Steps(5, 1), ".");
         }},
        {"quantise the track's timing",
         [&](Self& s) {
             s.Lay(t, "x");
             // An uneven value to start from. The check afterwards asks only that it has changed,
             // not what it has become.
             s.StepOf(t, 0).SetGraphStatus(Step::Shift, 0.9f);
         },
         [](PatternEditorTrack& r) { r.DoSendQuantizeMessage(false); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_quantizeTrackTiming, s.StepIndices(t, -1), {}}}; },
         "Quantizing patterns' timing",
         [&](Self& s) { EXPECT_NE(s.StepOf(t, 0).GetGraphStatus(Step::Shift), 0.9f); }},
        {"reset the track's velocity",
         [&](Self& s) {
             s.Lay(t, "x");
             s.StepOf(t, 0).SetGraphStatus(Step::Volume, 0.2f);
         },
         [](PatternEditorTrack& r) { r.DoSendQuantizeMessage(true); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_quantizeTrackVelocity, s.StepIndices(t, -1), {}}}; },
         "Quantizing patterns' velocity",
         [&](Self& s) { EXPECT_NE(s.StepOf(t, 0).GetGraphStatus(Step::Volume), 0.2f); }},
        {"quantise the pattern's timing", nullptr, [](PatternEditorTrack& r) { r.DoSendPatternQuantizeMessage(false); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_quantizePatternTiming, s.StepIndices(t, -1), {}}}; },
         "Quantizing patterns' timing", nullptr},
        {"reset the pattern's velocity",
         [&](Self& s) {
             // Track 7 is not the row's track, so a change there shows that the command reaches
             // the whole pattern, although its message names the row's track.
             s.Lay(7, "x");
             s.StepOf(7, 0).SetGraphStatus(Step::Volume, 0.2f);
         },
         [](PatternEditorTrack& r) { r.DoSendPatternQuantizeMessage(true); },
         [&](Self& s) { return std::vector<Expected>{{MT::e_quantizePatternVelocity, s.StepIndices(t, -1), {}}}; },
         "Quantizing patterns' velocity",
         [&](Self& s) { EXPECT_NE(s.StepOf(7, 0).GetGraphStatus(Step::Volume), 0.2f); }},
        {"lock the track", nullptr, [](PatternEditorTrack& r) { r.DoSendLockMessage(false); },
         [&](Self& s) {
             // True because the track starts unlocked: the value sent is the opposite of the
             // present state. There is no step index.
             return std::vector<Expected>{{MT::e_lockTrack, {s.EngineIndex(), t, -1, s.SlotIndex(), t}, {b(true)}}};
         },
         nullptr, [&](Self& s) { EXPECT_TRUE(s.TrackOf(t).IsObjectLocked()); }},
        {"lock the track and its pad", nullptr, [](PatternEditorTrack& r) { r.DoSendLockMessage(true); },
         [&](Self& s) {
             // Two messages in this order, the track's and then the pad's. The pad's carries
             // engine and pad and no slot, as the lock belongs to the pad and not to a pattern.
             return std::vector<Expected>{{MT::e_lockTrack, {s.EngineIndex(), t, -1, s.SlotIndex(), t}, {b(true)}},
                                          {MT::e_lockPad, {s.EngineIndex(), t}, {b(true)}}};
         },
         nullptr,
         [&](Self& s) {
             EXPECT_TRUE(s.TrackOf(t).IsObjectLocked());
             EXPECT_TRUE(s.PadOf(t).IsObjectLocked());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(16);
        // The lock commands turn over the state they find, so the pad has to start unlocked for
        // the expected true. The last case leaves it locked.
        PadOf(t).SetLockState(false);
        LayOutRows({{t}});
        if (c.before) c.before(*this);
        Settle();
        // Preparation has been applied by now. Its messages are dropped here and the undo count is
        // read after them, which leaves both measures to the edit alone.
        TakeDrained();
        const int undoBefore = UndoCount();
        c.edit(Row(0));
        Settle();
        ExpectMessages(TakeDrained(), c.expected(*this));
        if (c.undo)
        {
            // Fatal, since front() in the next line needs an entry. The newest entry stands first.
            ASSERT_EQ(UndoCount(), undoBefore + 1);
            EXPECT_EQ(UndoDescriptions().front(), c.undo);
        }
        else
        {
            EXPECT_EQ(UndoCount(), undoBefore);
        }
        if (c.after) c.after(*this);
    }
}

TEST_F(StepEdits, WithoutADelegateNoOperationPostsOrRecords)
{
    LayOutRows({{0}});
    // A row made by itself and not through LayOutRows, so it has no delegate to reach the
    // instrument by.
    auto lone = VFoundation::MakeRef<PatternEditorTrack>(0u);
    Settle();
    TakeDrained();
    const int undo = UndoCount();
    lone->DoSendNoteOnMessage(0, 1.0f, 1.0f, false);
    lone->DoSendNoteOffMessage(0, true);
    lone->DoSendVelocitySetMessage(0, 0.5f);
    lone->DoSendClearMessage(true);
    lone->DoSendQuantizeMessage(true);
    lone->DoSendPatternQuantizeMessage(false);
    lone->DoSendLockMessage(true);
    lone->InsertEuclidPattern(kThree, 0, 7);
    // The whole range of the row's own ids. The neighbours 8999 and 9013 are shown to do nothing
    // in the next test.
    for (int id : {9000, 9001, 9002, 9003, 9004, 9005, 9006, 9007, 9008, 9009, 9010, 9011, 9012})
        lone->HandleControlEvent(CtrlEvent(lone.get(), SValue(id), SValue(0), lone.get()));
    Settle();
    EXPECT_TRUE(TakeDrained().empty());
    EXPECT_EQ(UndoCount(), undo);
    // The road itself also takes a null instrument: it returns false and does not follow the
    // pointer.
    EXPECT_FALSE(PatternEditMessages::Send(nullptr, MT::e_setStepOn, {0}));
    EXPECT_FALSE(PatternEditMessages::ApplyPendingEditsIfIdle(nullptr));
}

// --- Command ids ----------------------------------------------------------------------

TEST_F(StepEdits, CommandIdsThroughTheRow)
{
    using Self = std::remove_reference_t<decltype(*this)>;
    // Again unlike the row's number 0, so that track and row cannot be mixed up unnoticed.
    const int t = 4;
    const auto b = [](bool v) { return SValue(v); };
    struct Case
    {
        int id;
        SValue argument;
        std::function<std::vector<Expected>(Self&)> expected;
        const char* undo;
    };
    // For commands that post one message about the whole track. The inner lambda takes type by
    // value because the parameter is gone by the time the table calls it.
    const auto track = [&](uint32_t type) {
        return [type, t](Self& s) { return std::vector<Expected>{{type, s.StepIndices(t, -1), {}}}; };
    };
    const std::vector<Case> cases = {
        {Cmd::kLockTrack, SValue(),
         [&](Self& s) {
             return std::vector<Expected>{{MT::e_lockTrack, {s.EngineIndex(), t, -1, s.SlotIndex(), t}, {b(true)}}};
         },
         nullptr},
        {Cmd::kUnlockAllTracks, SValue(),
         [&](Self& s) {
             // Meant for every track of the pattern, so the pad and track places hold -1 and no
             // value is expected.
             return std::vector<Expected>{{MT::e_unlockAllTracks, {s.EngineIndex(), -1, -1, s.SlotIndex()}, {}}};
         },
         nullptr},
        {Cmd::kLockTrackAndPad, SValue(),
         [&](Self& s) {
             return std::vector<Expected>{{MT::e_lockTrack, {s.EngineIndex(), t, -1, s.SlotIndex(), t}, {b(true)}},
                                          {MT::e_lockPad, {s.EngineIndex(), t}, {b(true)}}};
         },
         nullptr},
        {Cmd::kInsertTemplate, SValue(static_cast<int>(kThree)),
         [&](Self& s) {
             // "101" repeated over 16 steps is off wherever step % 3 is 1: steps 1, 4, 7, 10 and
             // 13. The other eleven are on. An off element is sent even where the step is off
             // already, hence sixteen messages.
             std::vector<Expected> out;
             for (int step = 0; step < 16; ++step)
                 out.push_back({step % 3 == 1 ? MT::e_setStepOff : MT::e_setStepOn, s.StepIndices(t, step), {}});
             return out;
         },
         "Inserted pattern"},
        {Cmd::kClearTrack, SValue(), track(MT::e_clearTrack), "Clear track"},
        {Cmd::kClearPattern, SValue(), track(MT::e_clearPattern), "Clear track"},
        {Cmd::kQuantizeTrackTiming, SValue(), track(MT::e_quantizeTrackTiming), "Quantizing patterns' timing"},
        {Cmd::kResetTrackVelocity, SValue(), track(MT::e_quantizeTrackVelocity), "Quantizing patterns' velocity"},
        {Cmd::kQuantizePatternTiming, SValue(), track(MT::e_quantizePatternTiming), "Quantizing patterns' timing"},
        {Cmd::kResetPatternVelocity, SValue(), track(MT::e_quantizePatternVelocity), "Quantizing patterns' velocity"},
        {Cmd::kDeleteStep, SValue(6),
         [&](Self& s) { return std::vector<Expected>{{MT::e_setStepOff, s.StepIndices(t, 6), {b(false)}}}; },
         nullptr},
        {Cmd::kSelectPad, SValue(), [&](Self& s) { return std::vector<Expected>{{MT::e_selectPad, {s.EngineIndex(), t}, {}}}; },
         nullptr},
        // Outside the table, or without an integer id: nothing.
        {42, SValue(), [&](Self&) { return std::vector<Expected>{}; }, nullptr},
        {8999, SValue(), [&](Self&) { return std::vector<Expected>{}; }, nullptr},
        {9013, SValue(), [&](Self&) { return std::vector<Expected>{}; }, nullptr},
        {-1, SValue(), [&](Self&) { return std::vector<Expected>{}; }, nullptr},
    };
    // Collected over the whole loop and checked once after it. It is declared outside because the
    // listeners hold it by reference.
    std::vector<CtrlEvent> passed;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        FreshPattern(16);
        PadOf(t).SetLockState(false);
        LayOutRows({{t}});
        // Set after LayOutRows, so that it sits on the row this case sends its command to.
        Row(0).SetListener(CtrlEvent::eCustom, [&](const CtrlEvent& event) { passed.push_back(event); });
        Settle();
        TakeDrained();
        const int undo = UndoCount();
        Command(c.id, c.argument);
        Settle();
        ExpectMessages(TakeDrained(), c.expected(*this));
        // One entry however many messages: the template's sixteen edits count as a single step
        // back.
        EXPECT_EQ(UndoCount(), undo + (c.undo ? 1 : 0));
        if (c.undo)
        {
            EXPECT_EQ(UndoDescriptions().front(), c.undo);
        }
    }
    // The four ids outside the table ran through the same loop, so this covers them too: they are
    // dropped, not handed on.
    EXPECT_TRUE(passed.empty()) << "the row's own commands are not passed on";

    // The step editor's commands go to the row's listeners unchanged.
    LayOutRows({{t}});
    Row(0).SetListener(CtrlEvent::eCustom, [&](const CtrlEvent& event) { passed.push_back(event); });
    TakeDrained();
    // The argument is ten times the id, so that a listener given the two in the wrong places would
    // be noticed.
    for (int id : {0, 1, 2, 3, 7, 10}) Command(id, SValue(id * 10));
    // Not custom, or an id that is no integer: ignored.
    Row(0).HandleControlEvent(CtrlEvent(&Row(0), CtrlEvent::eValueChanged));
    // Text that spells one of the row's ids is still not an integer id: the type decides, and
    // nothing is converted.
    Row(0).HandleControlEvent(CtrlEvent(&Row(0), SValue("9004"), SValue(), &Row(0)));
    Settle();
    EXPECT_TRUE(TakeDrained().empty());
    // Exactly the six commands sent above, so neither of the two ignored events reached the
    // listener. Fatal because the loop indexes by this size.
    ASSERT_EQ(passed.size(), 6u);
    for (size_t k = 0; k < passed.size(); ++k)
    {
        const int id = std::vector<int>{0, 1, 2, 3, 7, 10}[k];
        EXPECT_EQ(passed[k].GetUserID().ValueAsInt(), id);
        EXPECT_EQ(passed[k].GetUserValue().ValueAsInt(), id * 10);
        EXPECT_EQ(passed[k].GetSender(), &Row(0));
    }
}

TEST_F(StepEdits, GrooveExtractionGoesToTheEditorSide)
{
    // An editor-side handler of the main class, as the step editor will be.
    struct Recorder : VMessaging::IMessageHandler
    {
        std::vector<PostedMessage> seen;
        // Copies what the test needs while the message is at hand, since it is inspected only
        // after the delivery is over. Other message types are let pass.
        void HandleMessage(VMessaging::Message* message) override
        {
            if (message->GetMessageType() != MT::e_extractGrooveFromPattern) return;
            PostedMessage m{message->GetMessageType(), {}, {}};
            for (unsigned k = 0; k < 4; ++k) m.indices.push_back(message->GetMessageIndex(k));
            seen.push_back(m);
        }
    } recorder;
    // Registered with the editor's handlers; the bench's m_recorder watches the other side, so the
    // two together tell where a message went.
    m_port->RegisterHandler(Message::TheClass(), &recorder, m_port->EditorHandlers());
    LayOutRows({{3}});
    TakeDrained();
    Command(Cmd::kExtractGroove);
    Settle();
    // The recorder lives on the stack, so its removal is asked for before the test ends, and the
    // editor tick follows while the object still exists.
    m_port->DeferEditorHandlerRemoval(Message::TheClass(), &recorder);
    m_torva->RunEditorTick();
    ASSERT_EQ(recorder.seen.size(), 1u);
    // The groove comes from the pattern as a whole, so pad and track are -1 although the command
    // went to the row of track 3.
    EXPECT_EQ(recorder.seen[0].indices, (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex()}));
    EXPECT_TRUE(m_recorder.Of(MT::e_extractGrooveFromPattern).empty()) << "not to the audio thread";
}

// --- The step menu ---------------------------------------------------------------------

TEST_F(StepEdits, TheMenusEnablingAsOneTable)
{
    struct Case
    {
        const char* name;
        const char* steps;       // track 0
        int selectedStep;        // -1: none selected
        // Set straight on the model's track, so no lock message is posted.
        bool locked;
        int clipboard;           // 0 none, 1 a pattern without a selection, 2 with one
        int pressed;             // the edit step
        // Cut, Copy, Paste, Duplicate, Delete, Quantize, Reset
        std::vector<bool> enabled;
        bool selects;            // the pressed step becomes the selection
    };
    // Cut and Copy need a selection, Paste a clipboard with selected steps, Duplicate a step that
    // is on. Delete needs the pressed step on or a selection somewhere, so it is enabled on an off
    // step beside a selection. A lock leaves Copy alone, even with a pasteable clipboard. The
    // press selects its step only if nothing was selected and there is an edit step.
    const std::vector<Case> cases = {
        {"an unselected on step, nothing selected", "..x.", -1, false, 0, 2, {0, 0, 0, 1, 1, 1, 1}, true},
        {"an unselected off step, nothing selected", "..x.", -1, false, 0, 1, {0, 0, 0, 1, 0, 1, 1}, true},
        {"a selected step", "..x.", 2, false, 0, 2, {1, 1, 0, 1, 1, 1, 1}, false},
        {"an off step beside a selection", "..x.", 2, false, 0, 1, {1, 1, 0, 1, 1, 1, 1}, false},
        {"a locked track", "..x.", 2, true, 2, 2, {0, 1, 0, 0, 0, 0, 0}, false},
        {"an empty pattern with a pasteable clipboard", "....", -1, false, 2, 1, {0, 0, 1, 0, 0, 1, 1}, true},
        {"a clipboard without selected steps", "....", -1, false, 1, -1, {0, 0, 0, 0, 0, 1, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(16);
        LayOutRows({{0}});
        Lay(0, c.steps);
        if (c.selectedStep >= 0) StepOf(0, c.selectedStep).SetEditorSelected(true);
        TrackOf(0).SetLockState(c.locked);
        Clipboard& clipboard = *m_torva->GetClipboard();
        clipboard.GetPattern().reset();
        if (c.clipboard)
        {
            // The pattern to copy needs a step that is on, which "...." lacks. One is laid for the
            // copy, and the case's own steps are put back straight after.
            Lay(0, "x");
            clipboard.CopyPattern(m_torva, EngineIndex(), SlotIndex());
            Lay(0, c.steps);
            ASSERT_TRUE(clipboard.HasPasteablePattern());
            // Marked on the clipboard's copy and not on the track. Both clipboard cases pass
            // HasPasteablePattern above, so this flag alone decides whether Paste is enabled.
            clipboard.GetPattern()->GetTrackPtr(0)->GetStep(0)->SetEditorSelected(c.clipboard == 2);
        }
        Settle();
        // From here on the recorder holds only what opening the menu posts, which the selection
        // check below counts.
        TakeDrained();
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = ShowMenuAt(c.pressed);
        ASSERT_TRUE(menu);
        const std::vector<MenuRow> items = Items(*menu);
        // The fourth title follows the selection: without one, the command speaks of the pattern
        // as a whole.
        const std::vector<std::string> titles = {"Cut", "Copy", "Paste",
                                                 c.selectedStep >= 0 ? "Duplicate selected steps" : "Duplicate pattern",
                                                 "Delete", "Quantize track timing", "Reset track velocity"};
        ASSERT_EQ(items.size(), titles.size());
        for (size_t k = 0; k < items.size(); ++k)
        {
            EXPECT_EQ(items[k].title, titles[k]);
            EXPECT_EQ(items[k].enabled, c.enabled[k]) << titles[k];
        }
        // Seven commands and two dividers make nine rows.
        EXPECT_EQ(Rows(*menu).size(), 9u) << "two dividers";
        const std::vector<PostedMessage> selection = m_recorder.Of(MT::e_setStepSelectionState);
        if (c.selects)
        {
            ASSERT_EQ(selection.size(), 1u);
            // Written out because the form differs from StepIndices: the pad's place holds -1 and
            // the track stands in the fifth place alone.
            EXPECT_EQ(selection[0].indices, (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex(), 0, c.pressed}));
            EXPECT_TRUE(selection[0].values[0].ValueAsBool());
            // The audio side selects a step that is on.
            EXPECT_EQ(StepOf(0, c.pressed).IsEditorSelected(), StepOf(0, c.pressed).IsStepOn());
        }
        else
        {
            EXPECT_TRUE(selection.empty());
        }
        // The menu, the lock and the clipboard are put back, so that the next case starts from its
        // own settings alone.
        menu->Disappear();
        TrackOf(0).SetLockState(false);
        clipboard.GetPattern().reset();
    }
}

TEST_F(StepEdits, DeleteFromTheMenuTakesTheTiedNoteOnAPadWithLengthsAndOneStepOnAOneShotPad)
{
    // Pad 0 gets notes with lengths and pad 1 stays one-shot. The two rows hold the same steps, so
    // the pad's kind is what makes the results differ.
    MakeDurationPad(0);
    FreshPattern(16);
    LayOutRows({{0}, {1}});
    Lay(0, "xTTx");
    Lay(1, "xTTx");
    // A selection elsewhere: the press selects nothing, and "Delete" takes
    // the pressed step as its pad's notes are made.
    Lay(5, "..........x");
    StepOf(5, 10).SetEditorSelected(true);
    Settle();
    // Step 1 lies inside the tied note, so the deletion has to reach back to step 0 as well as on
    // to step 2.
    ASSERT_TRUE(ShowMenuAt(1));
    ChooseByText("Delete");
    Settle();
    EXPECT_EQ(Ons(0, 4), "...x") << "the whole tied note";
    // The value is the link flag: the row sends one message, and the audio side takes the rest of
    // the note.
    EXPECT_TRUE(m_recorder.Of(MT::e_setStepOff).back().values[0].ValueAsBool());

    // The one-shot row: its own menu, one step off.
    Row(1).SetEditStep(1);
    // ShowMenuAt works on Row(0), so its steps are repeated here for the second row.
    Row(1).DoShowMenu(Row(1).AbsoluteToRelativePoint(PointOfStep(1, 1)));
    Settle();
    ASSERT_TRUE(OpenMenu());
    ChooseByText("Delete");
    Settle();
    // Step 1 alone is off. Step 2 was tied to it and still sounds, and so it is on.
    EXPECT_EQ(Ons(1, 4), "x.xx");
    EXPECT_FALSE(m_recorder.Of(MT::e_setStepOff).back().values[0].ValueAsBool());
    // Neither press posted a selection, because step 10 of track 5 was selected already.
    EXPECT_TRUE(m_recorder.Of(MT::e_setStepSelectionState).empty());
    EXPECT_TRUE(StepOf(5, 10).IsStepOn()) << "the selection was not what went";
}

// --- Writing a template ------------------------------------------------------------------

TEST_F(StepEdits, WritingATemplateAsOneTable)
{
    struct Case
    {
        const char* name;
        unsigned index;
        // Both ends belong to the range, so 2 to 5 is four steps. With -1 for both, the range runs
        // from the edit step to the track's end, or from step 0 if there is no edit step.
        int first, last, editStep;
        const char* before; // track 0, 16 steps
        const char* after;
        // One for each step written, on or off. None of these cases lays an on step that matches
        // the template's duration and would be skipped.
        int messages;
    };
    // The template starts with the range and not with the track. Written from step 5, "101" covers
    // steps 5 to 15, which is eleven messages, and step 5 takes its first element. Written over 2
    // to 5, "1100" switches on 2 and 3 and switches off 4 and 5, which were on.
    const std::vector<Case> cases = {
        {"a template shorter than the range repeats from the start", kThree, 0, 7, -1, "", "x.xx.xx.........", 8},
        {"a template longer than the range uses its beginning", kLong, 2, 5, -1, "....xx", "..xx............", 4},
        {"the whole track from the edit step", kThree, -1, -1, 5, "x", "x....x.xx.xx.xx.", 11},
        {"the whole track without an edit step", kLong, -1, -1, -1, "", "xx..x.x.xxxx....", 16},
        {"a template without elements writes nothing", kEmpty, 0, 15, -1, "x.x", "x.x.............", 0},
        {"an index beyond the list writes nothing", 7, 0, 15, -1, "x.x", "x.x.............", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(16);
        LayOutRows({{0}});
        Lay(0, c.before);
        Row(0).SetEditStep(c.editStep);
        Settle();
        TakeDrained();
        const int undo = UndoCount();
        Row(0).InsertEuclidPattern(c.index, c.first, c.last);
        Settle();
        EXPECT_EQ(Steps(0, 16), c.after);
        EXPECT_EQ(static_cast<int>(TakeDrained().size()), c.messages);
        // The entry is recorded even when nothing is written, as in the last two cases, so undo
        // there changes nothing.
        ASSERT_EQ(UndoCount(), undo + 1);
        EXPECT_EQ(UndoDescriptions().front(), "Inserted pattern");
        Undo();
        // The text before, filled up with '.' to 16 steps: the undo has to restore the steps
        // outside the range as well as those in it.
        EXPECT_EQ(Steps(0, 16), (std::string(c.before) + std::string(16 - std::strlen(c.before), '.')));
    }

    // A step that is on keeps its loudness; a new one is at full.
    FreshPattern(16);
    LayOutRows({{0}});
    Lay(0, "x");
    StepOf(0, 0).SetGraphStatus(Step::Duration, 0.5f); // not the template's duration: sent again
    // A quarter, which differs from the full loudness of a new step, so that the two can be told
    // apart below.
    StepOf(0, 0).SetGraphStatus(Step::Volume, 0.25f);
    Settle();
    TakeDrained();
    // Steps 0 to 2 are one pass of "101": step 0 was on, step 1 stays off and step 2 is new.
    Row(0).InsertEuclidPattern(kThree, 0, 2);
    Settle();
    EXPECT_FLOAT_EQ(StepOf(0, 0).GetGraphStatus(Step::Volume), 0.25f);
    EXPECT_FLOAT_EQ(StepOf(0, 2).GetGraphStatus(Step::Volume), 1.0f);
    // The first message is step 0's, and its first value is the volume: the old loudness is sent
    // with the step and not left for the audio side to keep.
    EXPECT_FLOAT_EQ(TakeDrained().front().values[0].ValueAsFloat(), 0.25f);

    // Without a pattern the entry is still recorded and nothing is sent.
    Row(0).SetStepAreas(nullptr);
    ASSERT_FALSE(Row(0).GetPattern());
    const int undo = UndoCount();
    Row(0).InsertEuclidPattern(kThree, 0, 2);
    Settle();
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_TRUE(TakeDrained().empty());
}

// The Parts' lock commands carried no value, which the audio side reads as
// "unlock"; and an off element on a selected step took the whole selection.
TEST_F(StepEdits, LockCommandsTurnTheLockOverAndATemplateClearsTheSelectionFirst)
{
    const int t = 3;
    LayOutRows({{t}});
    // The pad starts locked and the track unlocked. The command for both therefore has to send
    // opposite values, which a single shared value could not do.
    PadOf(t).SetLockState(true);
    Command(Cmd::kLockTrack);
    Settle();
    EXPECT_TRUE(TrackOf(t).IsObjectLocked()) << "locked, not unlocked";
    Command(Cmd::kLockTrack);
    Settle();
    EXPECT_FALSE(TrackOf(t).IsObjectLocked()) << "and back";
    Command(Cmd::kLockTrackAndPad);
    Settle();
    EXPECT_TRUE(TrackOf(t).IsObjectLocked());
    EXPECT_FALSE(PadOf(t).IsObjectLocked()) << "the pad turned over from its own state";
    // The argument says that the pad is included, not which state is wanted: the track goes from
    // locked to unlocked and the pad from unlocked to locked.
    Row(0).DoSendLockMessage(true);
    Settle();
    EXPECT_FALSE(TrackOf(t).IsObjectLocked());
    EXPECT_TRUE(PadOf(t).IsObjectLocked());
    // The pad's lock is put back by hand before the second half.
    PadOf(t).SetLockState(false);

    // Step 1 of the row and step 5 of track 9 selected; the template's off
    // element falls on step 1.
    FreshPattern(16);
    LayOutRows({{t}});
    Lay(t, ".x");
    Lay(9, ".....x");
    StepOf(t, 1).SetEditorSelected(true);
    StepOf(9, 5).SetEditorSelected(true);
    Settle();
    TakeDrained();
    Row(0).InsertEuclidPattern(kThree, 0, 2);
    Settle();
    const std::vector<PostedMessage> drained = TakeDrained();
    ASSERT_FALSE(drained.empty());
    // The selection has to go before the first step edit. Step 1 is selected and gets an off
    // element, and with the selection still standing that edit would take step 5 of track 9 too.
    EXPECT_EQ(drained.front().type, static_cast<uint32_t>(MT::e_clearPatternSelections));
    // The whole pattern's selection is meant, so pad, track and step are all -1.
    EXPECT_EQ(drained.front().indices, (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex(), -1, -1}));
    EXPECT_EQ(Steps(t, 3), "x.x");
    EXPECT_EQ(Steps(9, 6), ".....x") << "another track's selected step stays";
    EXPECT_FALSE(Pattern().AreStepsSelectedInTheEditor());
}

// --- No lost edit ----------------------------------------------------------------------------

TEST_F(StepEdits, TemplatesOverMoreStepsThanTheQueueHoldsLoseNoEdit)
{
    constexpr unsigned kSteps = 1024;
    const std::vector<unsigned> tracks = {0, 5, 17, 29, 40, 41, 52, 63};
    const std::vector<bool> flags = Flags(kTemplates[kLong].steps);
    // Eight tracks of 1024 steps make 8192 edits at most. If the ring could hold them all, the
    // test would pass without trying the overflow.
    ASSERT_LT(m_port->SynthQueueCapacity(), tracks.size() * kSteps) << "the gesture overflows the ring";
    // First with nothing taking messages but the bench and the gesture itself, then with the audio
    // thread draining while the rows post.
    for (bool audio : {false, true})
    {
        SCOPED_TRACE(audio ? "with the host's audio thread" : "with no block running");
        FreshPattern(kSteps);
        std::vector<RowSpec> rows;
        for (unsigned t : tracks) rows.push_back({t, 12});
        LayOutRows(rows, 1.0f);
        for (unsigned t : tracks) Lay(t, "x.x.x.x.");
        Settle();
        TakeDrained();
        // A step already on with the template's duration is not sent again.
        size_t skipped = 0;
        for (unsigned t : tracks)
            for (int i = 0; i < 8; ++i)
                skipped += StepOf(t, i).IsStepOn() && flags[static_cast<size_t>(i)] &&
                           StepOf(t, i).GetGraphStatus(Step::Duration) == 1.0f;
        if (audio) StartAudio();
        const int undo = UndoCount();
        // The rows post one after another with no Settle between them, so the queue gets no help
        // from the test while it fills.
        for (size_t r = 0; r < tracks.size(); ++r) Row(r).InsertEuclidPattern(kLong, -1, -1);
        Settle();
        // Stopped before the recorder and the model are read, so that no other thread works on
        // them during the checks.
        if (audio) StopAudio();
        size_t edits = m_recorder.Of(MT::e_setStepOn).size() + m_recorder.Of(MT::e_setStepOff).size();
        EXPECT_EQ(edits, tracks.size() * kSteps - skipped);
        for (unsigned t : tracks)
        {
            int wrong = 0;
            // The template's 16 elements repeat 64 times over the track. Counting the wrong steps
            // gives one failure a track and not up to 1024.
            for (unsigned i = 0; i < kSteps; ++i) wrong += StepOf(t, static_cast<int>(i)).IsStepOn() != flags[i % flags.size()];
            EXPECT_EQ(wrong, 0) << "track " << t;
        }
        // One entry for each row's gesture, although each is about a thousand edits.
        ASSERT_EQ(UndoCount(), undo + static_cast<int>(tracks.size()));
        // Each undo takes back one track's template, newest first.
        for (size_t r = tracks.size(); r-- > 0;)
        {
            Undo();
            // Nine steps are read, one more than were laid: the template switches step 8 on, so
            // the last '.' shows that the undo reached past the laid steps.
            EXPECT_EQ(Steps(tracks[r], 9), "x.x.x.x..") << "track " << tracks[r] << " restored";
            if (r > 0)
            {
                // Step 2 was laid on and is off in the template, so it tells a track that still
                // has its template from one already restored.
                EXPECT_EQ(StepOf(tracks[r - 1], 2).IsStepOn(), flags[2]) << "the one before keeps its template";
            }
        }
        // The counts above read the whole recorder, so the second pass must not find the first
        // one's messages.
        m_recorder.seen.clear();
    }
}

// With the audio side locked out nothing drains: the road waits its 50 ms,
// reports the post it could not make, and loses nothing it took.
TEST_F(StepEdits, APostTheAudioSideCannotTakeFailsAfterItsPatience)
{
    FreshPattern(1024);
    LayOutRows({{2}}, 1.0f);
    Settle();
    TakeDrained();
    // While the test holds this lock, the queue can only fill.
    ASSERT_TRUE(m_torva->TryLockSynth());
    int sent = 0;
    bool refused = false;
    std::chrono::steady_clock::duration refusal{};
    // The bound ends the loop if no post is ever refused; the check on refused then reports it.
    for (int i = 0; i < 8000 && !refused; ++i)
    {
        // Taken anew for each post, so that the time measured is that of the refused one alone and
        // not of the filling before it.
        const auto start = std::chrono::steady_clock::now();
        if (PatternEditMessages::Send(m_torva, MT::e_setStepOn, {EngineIndex(), 2, -1, SlotIndex(), 2, i % 1024}, SValue(1.0f), SValue(1.0f),
                                      SValue(false)))
        {
            ++sent;
            continue;
        }
        refused = true;
        refusal = std::chrono::steady_clock::now() - start;
    }
    // Released before the first check that can leave the test, so that a failure does not keep the
    // audio side locked out.
    m_torva->UnlockSynth();
    ASSERT_TRUE(refused) << "the queue and the pool are finite";
    // No less than the patience, since an early refusal would drop edits that a short wait could
    // still place. The upper limit is wide, to allow for a slow machine.
    EXPECT_GE(refusal, std::chrono::milliseconds(50));
    EXPECT_LT(refusal, std::chrono::milliseconds(1000));
    Settle();
    // Equality works both ways: no accepted post is lost, and the refused one was not applied
    // after all.
    EXPECT_EQ(static_cast<int>(m_recorder.Of(MT::e_setStepOn).size()), sent) << "every post it took was applied";
    EXPECT_TRUE(PatternEditMessages::Send(m_torva, MT::e_setStepOn, {EngineIndex(), 2, -1, SlotIndex(), 2, 0}, SValue(1.0f)))
        << "the road is open again";
}

// --- The golden menu ---------------------------------------------------------------------------

TEST_F(StepEdits, GoldenStepMenu)
{
    FreshPattern(16);
    LayOutRows({{0}, {1}, {2}});
    Lay(0, "x...x.x.x...x.xx");
    Lay(1, "..x...x...x...x.");
    Lay(2, "x.x.x.x.x.x.x.x.");
    // All three steps are on, and step 6, pressed below, is one of them, so the menu opens on a
    // selection and leaves it as it is.
    for (int i : {4, 6, 8}) StepOf(0, i).SetEditorSelected(true);
    Settle();
    ASSERT_TRUE(ShowMenuAt(6));
    Settle();
    // The root drawn whole, then the grid's corner with the menu cut out.
    const VCtrl::TPoint<int> origin = Row(0).AbsoluteOffset();
    // Drawn just large enough to hold the 400 by 220 cut that starts at the first row's corner.
    const auto root = TorvaTest::DrawRoot(Root(), origin.x + 400, origin.y + 220);
    ASSERT_TRUE(root);
    auto picture = VFoundation::MakeRef<VCtrl::VImage>(400u, 220u);
    for (unsigned y = 0; y < 220; ++y)
        for (unsigned x = 0; x < 400; ++x)
            picture->FillRect(x, y, 1, 1, root->GetPixel(static_cast<unsigned>(origin.x) + x, static_cast<unsigned>(origin.y) + y));
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "step-menu.png"));
    OpenMenu()->Disappear();
}

// --- The factory set's previews -----------------------------------------------------------

// The bench with the bundle's template folder standing for the built one.
class FactoryTemplateSheet : public TorvaTest::PatternEditorTestBench
{
protected:
    // Puts a link to the built templates where the bundle's folder was. The old folder has to go
    // first, as a link cannot be made over an existing path, and the list is dropped last so that
    // it is read through the link.
    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        if (HasFatalFailure()) return;
        const std::filesystem::path folder = Folder();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory_symlink(TORVA_TEMPLATE_FOLDER, folder);
        InsertablePatterns::UninitializeClass();
    }
    void TearDown() override
    {
        // Removes the link itself and leaves the folder it points to alone. This comes before the
        // bench's own TearDown.
        std::filesystem::remove(Folder());
        InsertablePatterns::UninitializeClass();
        PatternEditorTestBench::TearDown();
    }
    // The path without its trailing slashes, because with one it would stand for the folder behind
    // the link and not for the link. A lone "/" is kept.
    static std::string Folder()
    {
        std::string folder = Paths::GetPatternTemplatePath().StdString();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
};

// Every factory preview, four times its size, beside its name.
TEST_F(FactoryTemplateSheet, GoldenPatternTemplates)
{
    const std::vector<FactoryTemplates::Template> factory = FactoryTemplates::All();
    // Names come from factory and pictures from the list by the same index, so the two must agree
    // in number.
    ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), factory.size());
    InsertablePatterns::GenerateImages();
    constexpr int kZoom = 4;
    // A preview of 8 pixels at four times its size, and a gap of 6: 38 pixels a row.
    constexpr int kRow = 8 * kZoom + 6;
    constexpr int kLabel = 120;
    // The label, 16 steps of 11 pixels at four times their size, and a gap: 120 + 704 + 16 = 840
    // pixels.
    constexpr int kColumn = kLabel + 16 * 11 * kZoom + 16;
    // Two templates a row, rounded up, so that an odd last one still gets its row: 5 templates
    // need 3.
    const int rows = static_cast<int>((factory.size() + 1) / 2);
    const int width = 2 * kColumn;
    const int height = rows * kRow + 6;
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0));
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    g.DrawRectSolid(0, 0, width, height, Named("EditorDarkest"));
    const VCtrl::SColour text = Named("EditorBrightest");
    const auto font = VCtrl::CtrlStyle::FindStyleWithName(VFoundation::SString("TrackStyle"))
                          ->GetFontAttribute(VCtrl::CtrlStyle::font);
    for (size_t i = 0; i < factory.size(); ++i)
    {
        // Even indices go left and odd ones right. Index 3, for example, is drawn at x 846 and y
        // 44.
        const int x = static_cast<int>(i % 2 == 0 ? 0 : kColumn) + 6;
        const int y = static_cast<int>(i / 2) * kRow + 6;
        g.DrawText(VCtrl::GraphicsRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(kLabel),
                                       static_cast<float>(8 * kZoom)),
                   VFoundation::SString(factory[i].name.c_str()), text, font, VCtrl::GraphicsContext::kAlignLeft,
                   VCtrl::GraphicsContext::kAlignVCenter);
        const VFoundation::VObjectRef<VCtrl::VImage> image = InsertablePatterns::GetImageAtIndex(static_cast<unsigned>(i));
        ASSERT_TRUE(image);
        // Each pixel as a square: the strip's own pixels, not a filtered scaling.
        for (unsigned py = 0; py < image->GetHeight(); ++py)
            for (unsigned px = 0; px < image->GetWidth(); ++px)
            {
                const uint32_t p = image->GetPixel(px, py);
                const int alpha = static_cast<int>(p >> 24);
                // Nothing to draw, and the division by alpha below needs it to be other than zero.
                if (alpha == 0) continue;
                // The image holds its colours multiplied by alpha, while SColour is given them
                // plain. A channel of 64 at alpha 128 becomes 64 * 255 / 128 = 127.
                const auto channel = [&](int shift) { return static_cast<int>((p >> shift & 0xFF) * 255 / alpha); };
                g.DrawRectSolid(x + kLabel + static_cast<int>(px) * kZoom, y + static_cast<int>(py) * kZoom, kZoom, kZoom,
                                VCtrl::SColour(channel(16), channel(8), channel(0), alpha));
            }
    }
    // The drawing has to be closed before its image is taken for the comparison.
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor",
                                                   "pattern-templates.png"));
}

} // namespace
