// The track menu on the real instrument: one table of enabling and labels
// over locks, selection, clipboard and samples; every action through the
// bench with its messages, undo entry and the model after Settle; the mends
// (undoable Cut and Paste, the paste span, Insert beside a selection, no
// paste onto locks); the alerts that can be reached; the menu's pictures.
#include "PatternEditorTrackControlsBench.h"

#include "Clipboard.h"
#include "CtrlColourOptionMenu.h"
#include "GoldenImage.h"
#include "InsertablePatterns.h"
#include "LayerTestSupport.h"
#include "MenuConstructor.h"
#include "MessageType.h"
#include "Paths.h"
#include "VColour.h"

#include <filesystem>

// The factory templates the build wrote.
#define TORVA2_BUNDLE_TEMPLATES TORVA_BUILD_FOLDER "/Torva2.vst/Contents/Resources/Pattern Templates"

namespace TorvaTest {
namespace {

using MT = MessageType::EMessageType;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;

// In menu order, with the dividers left out. The positions matter: the table test pairs letter i
// of its string with row i, swaps the labels at 12 and 13 by lock state, and expects submenus at
// 14 and 15. An entry added here shifts all of these.
const std::vector<std::string> kEntries = {
    "Cut",           "Cut with pad",     "Copy",      "Copy with pad",      "Paste",
    "Paste with pad", "Clear track",     "Clear all tracks", "Clear pad", "Select tracks' pad",
    "Lock all tracks", "Unlock all tracks", "Lock track", "Lock track and pad", "Insert",
    "Set colour label..."};

// Fixture for the track menu tests. Headers 0 to 3 show tracks 0 to 3, so a header number in a
// test is also its track and pad number. The helpers open the menu, choose from it, and read the
// model back as text.
class TrackMenu : public TrackHeaderBench
{
protected:
    void SetUp() override
    {
        TrackHeaderBench::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so its failure has to be
        // picked up here before the headers are laid out.
        if (HasFatalFailure()) return;
        LayOutHeaders({{0}, {1}, {2}, {3}});
    }
    // Opened by a right press on the header's name, as the musician opens it.
    VFoundation::VObjectRef<CtrlOptionMenu> Open(size_t header)
    {
        Drive().RightClickOn(*Header(header).GetNameLabel());
        return OpenMenu();
    }
    // The rows without the dividers.
    static std::vector<MenuRow> Entries(const CtrlOptionMenu& menu)
    {
        std::vector<MenuRow> rows;
        // Rows gives one row for each item, dividers included, so the same i serves both lists;
        // the divider test has to look at the item itself.
        for (size_t i = 0; i < menu.Count(); ++i)
            if (!dynamic_cast<const VCtrl::CtrlOptionMenuDivider*>(menu.GetItem(i))) rows.push_back(Rows(menu)[i]);
        return rows;
    }
    // Returns void because ASSERT_TRUE needs that. A failed ASSERT leaves this helper only, and
    // the calling test goes on.
    void ChooseIn(size_t header, const std::string& title)
    {
        const auto menu = Open(header);
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*menu, title));
        // The choice takes effect through posted messages, so the model and the undo list are read
        // only after this.
        Settle();
    }
    // Puts a new layer with a generated sine into layer slot 0 of the pad, in place of what was
    // there. The returned reference is to the layer the pad holds, so it is good only until the
    // next swap.
    Layer& LoadSample(unsigned pad)
    {
        // The file is made once for a fixture object, which googletest creates anew for each test;
        // further calls in the same test load it again.
        if (m_sine.empty()) m_sine = LayerTest::MakeSine("TrackMenuKick.wav", "2000s");
        // EXPECT, not ASSERT, follows this load, because an ASSERT cannot be used in a function
        // that returns a value.
        VFoundation::VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(m_sine.c_str()));
        EXPECT_TRUE(file);
        auto layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(EngineIndex()), pad, 0u,
                                                 static_cast<ILayerSerializationDelegate*>(m_torva),
                                                 m_torva->GetSongInfo());
        layer->SetAudioFile(file, true);
        VFoundation::VObjectRef<Layer> old;
        PadOf(pad).SwapLayer(0, layer, old);
        return *PadOf(pad).GetLayerPtr(0);
    }
    // Writes the first steps of a track as text: x is on, X is on and selected, a dot is off, _ is
    // off but selected, ? means there is no such step. So "xxXXXxxx" is eight steps on with 2, 3
    // and 4 selected.
    std::string Steps(unsigned track, int count) const
    {
        std::string s;
        for (int i = 0; i < count; ++i)
        {
            const Step* step = TrackOf(track).GetStep(i);
            s += !step ? '?' : step->IsStepOn() ? (step->IsEditorSelected() ? 'X' : 'x') : (step->IsEditorSelected() ? '_' : '.');
        }
        return s;
    }
    // The factory templates, in the bench's bundle, read afresh.
    static void UseFactoryTemplates()
    {
        const std::string folder = Paths::GetPatternTemplatePath().CString();
        // Without overwrite_existing the copy would throw as soon as one of the files is already
        // in the folder.
        std::filesystem::copy(TORVA2_BUNDLE_TEMPLATES, folder,
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        // The list is static and outlives a test, so it is dropped before it is built again from
        // the folder just filled.
        InsertablePatterns::UninitializeClass();
        InsertablePatterns::BuildPatternList();
    }
    std::string m_sine;
};

// Each case arranges track 1 or the clipboard, opens the menu of header 1 and compares all sixteen
// rows. The cases share one instrument, so what one leaves behind must be reset in the loop or do
// no harm to the next.
TEST_F(TrackMenu, EnablingAndLabelsFollowLocksSelectionClipboardAndSamples)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        // Read against the entry list: in "nynynnyynyyyyyyy" Cut, Copy, both Pastes and Clear pad
        // are off and the rest on. Selecting steps turns letters 0 and 2 to y; a sample on the pad
        // turns letter 8 to y.
        std::string enabled; // one letter per entry of kEntries: 'y' or 'n'
        const char* lockLabel;
        const char* combinedLabel;
    };
    const std::vector<Case> cases = {
        {"plain", [this] {}, "nynynnyynyyyyyyy", "Lock track", "Lock track and pad"},
        {"steps selected",
         [this] {
             Lay(1, "x.x.");
             StepOf(1, 0).SetEditorSelected(true);
         },
         "yyyynnyynyyyyyyy", "Lock track", "Lock track and pad"},
        {"track locked, steps selected",
         [this] {
             Lay(1, "x.x.");
             StepOf(1, 0).SetEditorSelected(true);
             // Of the first nine entries only Copy survives a locked track, since it changes
             // nothing. One locked track also disables Clear all tracks.
             TrackOf(1).SetLockState(true);
         },
         "nnynnnnnnyyyyyyy", "Unlock track", "Unlock track and lock pad"},
        {"pad locked", [this] { PadOf(1).SetLockState(true); }, "nnnynnyynyyyyyyy", "Lock track",
         "Lock track and unlock pad"},
        {"both locked",
         [this] {
             PadOf(1).SetLockState(true);
             TrackOf(1).SetLockState(true);
         },
         "nnnnnnnnnyyyyyyy", "Unlock track", "Unlock track and pad"},
        {"pad with a sample", [this] { LoadSample(1); }, "nynynnyyyyyyyyyy", "Lock track",
         "Lock track and pad"},
        {"locked pad with a sample",
         [this] {
             LoadSample(1);
             PadOf(1).SetLockState(true);
         },
         "nnnynnyynyyyyyyy", "Lock track", "Lock track and unlock pad"},
        {"clipboard holds a selection",
         [this] {
             Lay(2, "x...");
             StepOf(2, 0).SetEditorSelected(true);
             ASSERT_TRUE(m_torva->GetClipboard()->CopyPattern(m_torva, EngineIndex(), SlotIndex()));
             // Deselected again so that no selection is left: Cut and Copy go back to n, and Paste
             // is the only letter that differs from the plain case.
             StepOf(2, 0).SetEditorSelected(false);
         },
         "nynyynyynyyyyyyy", "Lock track", "Lock track and pad"},
        {"empty track slot",
         [this] {
             VFoundation::VObjectRef<Track> none, old;
             // Swaps a null reference into slot 1, so the header has no track behind it. The first
             // nine entries are off and the lock labels read as for an unlocked track.
             Pattern().SetTrack(none, 1, old);
         },
         "nnnnnnnnnyyyyyyy", "Lock track", "Lock track and pad"},
        {"clipboard holds a pad and a track",
         [this] {
             // This case has to stay last. The loop's clean-up lets go of the clipboard's pattern
             // only, so the pad and track copied here would enable "Paste with pad" in any case
             // after it.
             ASSERT_TRUE(m_torva->GetClipboard()->CopyPad(m_torva, EngineIndex(), 2));
             ASSERT_TRUE(m_torva->GetClipboard()->CopyTrack(m_torva, EngineIndex(), SlotIndex(), 2));
         },
         "nynynyyynyyyyyyy", "Lock track", "Lock track and pad"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new pattern takes away the steps, selection, track locks and emptied slot of the
        // previous case.
        FreshPattern(16);
        // Pads belong to the engine and not to the pattern, so their locks and the layer of pad 1
        // are reset separately.
        for (unsigned t = 0; t < 4; ++t) PadOf(t).SetLockState(false);
        VFoundation::VObjectRef<Layer> none, old;
        PadOf(1).SwapLayer(0, none, old);
        c.arrange();
        const auto menu = Open(1);
        ASSERT_TRUE(menu);
        const std::vector<MenuRow> rows = Entries(*menu);
        // Must hold before the loop, which uses the row number to index both the entry list and
        // the string of letters.
        ASSERT_EQ(rows.size(), kEntries.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            std::string title = kEntries[i];
            if (i == 12) title = c.lockLabel;
            if (i == 13) title = c.combinedLabel;
            EXPECT_EQ(rows[i].title, title);
            EXPECT_EQ(rows[i].enabled, c.enabled[i] == 'y') << title;
        }
        EXPECT_TRUE(rows[14].submenu && rows[15].submenu);
        // Closes the menu so that the next case builds its own from the new state.
        menu->Disappear();
        m_torva->GetClipboard()->GetPattern() = nullptr;
    }
}

// Each entry: what it posts (type and indices), its undo entry, the model.
TEST_F(TrackMenu, ClearSelectAndLockEntriesPostTheirMessagesAndUndo)
{
    const int e = EngineIndex(), p = SlotIndex();
    struct Case
    {
        std::string entry;
        // Indices in order: engine, pad, one that stays -1 here, pattern slot, track, and a last
        // one also -1 here. A -1 means not addressed, so Clear track names track 2 but no pad,
        // while Lock track names both.
        std::vector<std::pair<uint32_t, std::vector<int32_t>>> posts;
        std::string undo; // empty: none
    };
    const std::vector<Case> cases = {
        {"Clear track", {{MT::e_clearTrack, {e, -1, -1, p, 2, -1}}}, "Cleared track"},
        {"Clear all tracks", {{MT::e_clearPattern, {e, -1, -1, p, -1, -1}}}, "Cleared pattern"},
        {"Select tracks' pad", {{MT::e_selectPad, {e, 2, -1, -1, -1, -1}}}, ""},
        {"Lock all tracks", {{MT::e_lockAllTracks, {e, -1, -1, p, -1, -1}}}, ""},
        {"Unlock all tracks", {{MT::e_unlockAllTracks, {e, -1, -1, p, -1, -1}}}, ""},
        {"Lock track", {{MT::e_lockTrack, {e, 2, -1, p, 2, -1}}}, ""},
        {"Lock track and pad", {{MT::e_lockTrack, {e, 2, -1, p, 2, -1}}, {MT::e_lockPad, {e, 2, -1, -1, -1, -1}}}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // Besides clearing the steps this gives an unlocked track. After "Lock all tracks" the
        // label would otherwise read "Unlock track", and the later "Lock track" cases would not
        // find their entry.
        FreshPattern(16);
        Lay(2, "x.x.x.x.");
        Lay(3, "xxxx");
        // The combined entry carries the title in the table only while the pad is unlocked.
        PadOf(2).SetLockState(false);
        const int before = UndoCount();
        const std::string top = UndoTop();
        // Emptied after the arranging, so that the list holds just what the chosen entry posts.
        m_recorder.seen.clear();
        ChooseIn(2, c.entry);
        std::vector<std::pair<uint32_t, std::vector<int32_t>>> posted;
        for (const PostedMessage& m : m_recorder.seen)
        {
            std::vector<int32_t> indices = m.indices;
            // Brings each list to six places, filled up with -1, so that a message with fewer
            // indices still compares with the table.
            indices.resize(6, -1);
            posted.push_back({m.type, indices});
        }
        // Compares the whole list in order: an extra message fails, and the combined entry must
        // post the track's lock before the pad's.
        EXPECT_EQ(posted, c.posts);
        EXPECT_EQ(UndoCount(), before + (c.undo.empty() ? 0 : 1));
        if (!c.undo.empty()) { EXPECT_EQ(UndoTop(), c.undo); }
        if (c.entry == "Clear track")
        {
            EXPECT_EQ(Steps(2, 8), "........");
            // The neighbouring track shows that the clearing stops at the menu's own track.
            EXPECT_EQ(Steps(3, 4), "xxxx");
            Undo();
            EXPECT_EQ(Steps(2, 8), "x.x.x.x.");
        }
        if (c.entry == "Clear all tracks")
        {
            EXPECT_EQ(Steps(3, 4), "....");
            Undo();
            EXPECT_EQ(Steps(3, 4), "xxxx");
        }
        if (c.entry == "Select tracks' pad")
        {
            EXPECT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), 2);
        }
        // Track 40 lies well beyond the four headers on show, so the lock has to reach the whole
        // pattern and not just the visible tracks.
        if (c.entry == "Lock all tracks") { EXPECT_TRUE(TrackOf(40).IsObjectLocked()); }
        if (c.entry == "Lock track")
        {
            EXPECT_TRUE(TrackOf(2).IsObjectLocked() && !TrackOf(3).IsObjectLocked());
        }
        if (c.entry == "Lock track and pad") { EXPECT_TRUE(TrackOf(2).IsObjectLocked() && PadOf(2).IsObjectLocked()); }
    }
}

// The two locks start out different and each choice flips both: track locked and pad open become
// track open and pad locked, then back again. Setting both to one common value would fail here.
TEST_F(TrackMenu, CombinedEntryTurnsEachLockOverFromItsOwnState)
{
    PostForTrack(MT::e_lockTrack, 2, SValue(true));
    const auto menu = Open(2);
    ASSERT_TRUE(menu);
    EXPECT_NE(ItemNamed(*menu, "Unlock track"), nullptr);
    Choose(ItemNamed(*menu, "Unlock track and lock pad"));
    Settle();
    EXPECT_FALSE(TrackOf(2).IsObjectLocked());
    EXPECT_TRUE(PadOf(2).IsObjectLocked());
    ChooseIn(2, "Lock track and unlock pad");
    EXPECT_TRUE(TrackOf(2).IsObjectLocked());
    EXPECT_FALSE(PadOf(2).IsObjectLocked());
}

TEST_F(TrackMenu, CutAndCopyPutExactlyTheSelectionInTheClipboardAndCutIsUndoable)
{
    Lay(1, "xxxxxxxx");
    Lay(2, "x.x.x.x.");
    // The selection spans two tracks, though the menu is opened on track 1 alone: steps 2 to 4
    // there and step 4 on track 2.
    for (int s : {2, 3, 4}) StepOf(1, s).SetEditorSelected(true);
    StepOf(2, 4).SetEditorSelected(true);
    ChooseIn(1, "Copy");
    // A borrowed pointer into the clipboard's own reference, so it is read before the next entry
    // is chosen.
    const StepPattern* clip = m_torva->GetClipboard()->GetPattern().get();
    ASSERT_NE(clip, nullptr);
    // Step 1 is on in the pattern but was not selected.
    EXPECT_EQ(clip->GetTrackPtr(1)->GetStep(1)->IsStepOn(), false) << "what was not selected is off in the copy";
    EXPECT_TRUE(clip->GetTrackPtr(1)->GetStep(3)->IsStepOn());
    EXPECT_EQ(Steps(1, 8), "xxXXXxxx") << "Copy leaves the pattern";

    const int before = UndoCount();
    m_recorder.seen.clear();
    ChooseIn(1, "Cut");
    const auto cleared = m_recorder.Of(MT::e_clearSelectedStepsInPattern);
    ASSERT_EQ(cleared.size(), 1u);
    // The message names no track, as the clearing covers the selection of the whole pattern; that
    // is why step 4 of track 2 goes too.
    EXPECT_EQ(cleared[0].indices, (std::vector<int32_t>{EngineIndex(), -1, -1, SlotIndex(), -1, -1}));
    EXPECT_EQ(Steps(1, 8), "xx...xxx");
    EXPECT_EQ(Steps(2, 8), "x.x...x.");
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoTop(), "Cut steps");
    Undo();
    EXPECT_EQ(Steps(1, 8), "xxXXXxxx") << "the cut steps come back";
    // The capital X shows that undo restores the selection along with the notes.
    EXPECT_EQ(Steps(2, 8), "x.x.X.x.");
}

TEST_F(TrackMenu, CutWithPadReleasesTheSamplesClearsTheTrackAndUndoBringsBoth)
{
    LoadSample(2);
    Lay(2, "x..x..x.");
    // The pad's full form is kept so that the end of the test can compare everything undo brings
    // back, not just the waveform.
    const std::string padBefore = PadForm(EngineIndex(), 2);
    m_recorder.seen.clear();
    ChooseIn(2, "Cut with pad");
    const auto released = m_recorder.Of(MT::e_deallocatePadSamples);
    const auto cleared = m_recorder.Of(MT::e_clearTrack);
    ASSERT_EQ(released.size(), 1u);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(released[0].indices[1], 2);
    // Unlike the plain "Clear track" entry, this message carries the pad as well as the track.
    EXPECT_EQ(cleared[0].indices, (std::vector<int32_t>{EngineIndex(), 2, -1, SlotIndex(), 2, -1}));
    // The texts count from one: index 2 is pad 3.
    EXPECT_EQ(UndoTop(), "Cut pad 3 of engine 1 and its track");
    // Either outcome will do: no layer in the slot, or a layer whose waveform is no longer valid.
    EXPECT_FALSE(PadOf(2).GetLayerPtr(0) && PadOf(2).GetLayerPtr(0)->IsWaveformValid());
    EXPECT_EQ(Steps(2, 8), "........");
    EXPECT_TRUE(m_torva->GetClipboard()->HasPasteablePad());
    EXPECT_TRUE(m_torva->GetClipboard()->HasPasteableTrack());
    Undo();
    // One Undo restores both the track and the pad, since the cut made a single entry.
    EXPECT_EQ(Steps(2, 8), "x..x..x.");
    ASSERT_NE(PadOf(2).GetLayerPtr(0), nullptr);
    EXPECT_TRUE(PadOf(2).GetLayerPtr(0)->IsWaveformValid());
    EXPECT_EQ(PadForm(EngineIndex(), 2), padBefore);
}

TEST_F(TrackMenu, PasteWithPadPutsPadAndTrackInPlace)
{
    LoadSample(1);
    Lay(1, "x.xx");
    PadOf(1).SetName("Snare");
    // Copied from header 1 and pasted on header 3, so an action that went back to the source pad
    // would show up.
    ChooseIn(1, "Copy with pad");
    EXPECT_TRUE(m_recorder.Of(MT::e_deallocatePadSamples).empty()) << "Copy with pad clears nothing";
    m_recorder.seen.clear();
    ChooseIn(3, "Paste with pad");
    ASSERT_EQ(m_recorder.Of(MT::e_setPad).size(), 1u);
    const auto track = m_recorder.Of(MT::e_pastePadTrack);
    ASSERT_EQ(track.size(), 1u);
    // Both pad and track are those of the target header.
    EXPECT_EQ(track[0].indices, (std::vector<int32_t>{EngineIndex(), 3, -1, SlotIndex(), 3, -1}));
    EXPECT_EQ(UndoTop(), "Pasted pad 4 of engine 1 and its track");
    EXPECT_EQ(std::string(PadOf(3).GetName().CString()), "Snare");
    EXPECT_EQ(Steps(3, 4), "x.xx");
    EXPECT_EQ(Header(3).GetNameLabel()->StringValue().StdString(), "Snare") << "the header took the new name";
    Undo();
    EXPECT_EQ(Steps(3, 4), "....");
    EXPECT_NE(std::string(PadOf(3).GetName().CString()), "Snare");
}

// Six selected steps (2..7) into a pattern of five: the pattern doubles to
// ten and every selected step lands, from step 0, on its own track; the
// paste is one undo step; a locked track of the target keeps its steps.
TEST_F(TrackMenu, PasteDoublesAShortPatternKeepsEveryStepAndIsUndoable)
{
    FreshPattern(8);
    Lay(1, "..xxxxxx");
    Lay(2, "..x..x..");
    // The earliest selected step that is on, step 2, becomes step 0 of the paste, so each step
    // lands two places earlier than it was.
    for (int s = 2; s < 8; ++s) StepOf(1, s).SetEditorSelected(true);
    // Lands on step 3 (5 - 2). Step 2 of this track is on but not selected, so it is not pasted.
    StepOf(2, 5).SetEditorSelected(true);
    // Checked after the paste at step 2, which is 4 - 2.
    StepOf(1, 4).SetGraphStatus(Step::Volume, 0.25f);
    ChooseIn(1, "Copy");
    // The clipboard holds its own pattern and survives this. The span is 7 - 2 + 1 = 6 steps, one
    // more than the five here, so a single doubling to 10 is enough.
    FreshPattern(5);
    Lay(2, "xxxxx");
    Lay(3, "x.x.x");
    PostForTrack(MT::e_lockTrack, 3, SValue(true));
    const std::string before3 = Steps(3, 5);
    const int undoBefore = UndoCount();
    m_recorder.seen.clear();
    ChooseIn(1, "Paste");
    ASSERT_EQ(m_recorder.Of(MT::e_setPattern).size(), 1u);
    EXPECT_EQ(m_recorder.Of(MT::e_clearPatternSelections).size(), 1u);
    EXPECT_EQ(Pattern().GetNumberOfSteps(), 10u);
    EXPECT_EQ(Steps(1, 10), "XXXXXX....") << "all six, the last one too";
    EXPECT_FLOAT_EQ(StepOf(1, 2).GetGraphStatus(Step::Volume), 0.25f) << "graph values come along";
    EXPECT_EQ(Steps(2, 5), "xxxXx") << "an unselected step of the clipboard leaves the target as it was";
    EXPECT_EQ(Steps(3, 5), before3) << "a locked track keeps its steps";
    EXPECT_EQ(UndoCount(), undoBefore + 1);
    EXPECT_EQ(UndoTop(), "Pasted steps");
    Undo();
    // The length goes back together with the steps, in the one undo.
    EXPECT_EQ(Pattern().GetNumberOfSteps(), 5u);
    EXPECT_EQ(Steps(1, 5), ".....");
    EXPECT_EQ(Steps(2, 5), "xxxxx");
}

TEST_F(TrackMenu, PasteOfOneStepKeepsTheLengthAndALockedPatternIsLeftAlone)
{
    Lay(1, "....x");
    StepOf(1, 4).SetEditorSelected(true);
    ChooseIn(1, "Copy");
    // Deselected so that the X at step 0 can only come from the paste.
    StepOf(1, 4).SetEditorSelected(false);
    ChooseIn(1, "Paste");
    EXPECT_EQ(Pattern().GetNumberOfSteps(), 16u);
    // Step 4 moves to step 0, and the source step remains.
    EXPECT_EQ(Steps(1, 5), "X...x");

    // This locks the pattern itself and not a track. The clipboard still holds a step, so the
    // refusal comes from the lock.
    Pattern().SetLockState(true);
    const int before = UndoCount();
    m_recorder.seen.clear();
    ChooseIn(2, "Paste");
    EXPECT_TRUE(m_recorder.seen.empty()) << "nothing posted onto a locked pattern";
    EXPECT_EQ(UndoCount(), before);
    EXPECT_TRUE(Alerts().empty());
}

// A pattern of 1024 steps is never lengthened.
TEST_F(TrackMenu, PasteNeverGrowsAPatternOfTheLongestLength)
{
    FreshPattern(1024);
    Lay(1, "x");
    StepOf(1, 0).SetEditorSelected(true);
    // Steps 0 and 1023 make a span of 1023 - 0 + 1 = 1024, exactly the length of the pattern.
    StepOf(1, 1023).SetStepOn();
    StepOf(1, 1023).SetEditorSelected(true);
    ChooseIn(1, "Copy");
    ChooseIn(1, "Paste");
    EXPECT_EQ(Pattern().GetNumberOfSteps(), 1024u);
}

TEST_F(TrackMenu, InsertWritesTheTemplateAlongTheWholeTrack)
{
    UseFactoryTemplates();
    // Template 1 is used below, so there must be at least two.
    ASSERT_GT(InsertablePatterns::GetNumberOfInsertablePatterns(), 1u);
    const unsigned index = 1;
    const std::vector<bool> elements = InsertablePatterns::GetPatternAtIndex(index);
    // An empty template would make the modulo below divide by zero.
    ASSERT_FALSE(elements.empty());
    // All steps start on, so that the off elements of the template have something to turn off.
    Lay(2, "xxxxxxxxxxxxxxxx");
    // A volume other than 1 shows whether the insert resets the steps it turns on.
    for (int s = 0; s < 16; ++s) StepOf(2, s).SetGraphStatus(Step::Volume, 0.3f);
    // A selection on another track must not be turned off by an off element.
    Lay(5, "xxxx");
    for (int s = 0; s < 4; ++s) StepOf(5, s).SetEditorSelected(true);
    const auto menu = Open(2);
    ASSERT_TRUE(menu);
    CtrlOptionMenu* templates = SubmenuNamed(*menu, "Insert");
    ASSERT_NE(templates, nullptr);
    ASSERT_EQ(templates->Count(), InsertablePatterns::GetNumberOfInsertablePatterns());
    for (const MenuRow& row : Rows(*templates)) EXPECT_TRUE(row.title.empty() && row.image && row.enabled);
    m_recorder.seen.clear();
    // The submenu lists the templates in index order, so the item's position is the template's
    // index.
    Choose(templates->GetItem(index));
    Settle();
    EXPECT_EQ(UndoTop(), "Inserted pattern");
    ASSERT_FALSE(m_recorder.seen.empty());
    EXPECT_EQ(m_recorder.seen.front().type, MT::e_clearPatternSelections) << "the selection goes first";
    std::string expected;
    // The template repeats until the track is full: with four elements, step 5 takes element 1.
    for (int s = 0; s < 16; ++s) expected += elements[static_cast<size_t>(s) % elements.size()] ? 'x' : '.';
    EXPECT_EQ(Steps(2, 16), expected);
    for (int s = 0; s < 16; ++s)
    {
        if (StepOf(2, s).IsStepOn()) { EXPECT_FLOAT_EQ(StepOf(2, s).GetGraphStatus(Step::Volume), 1.0f) << s; }
    }
    // Lower case, because the selection itself was cleared before the steps were written.
    EXPECT_EQ(Steps(5, 4), "xxxx") << "the other track's steps stay on";
    const auto on = m_recorder.Of(MT::e_setStepOn);
    const auto off = m_recorder.Of(MT::e_setStepOff);
    EXPECT_EQ(on.size() + off.size(), 16u) << "every step is written";
    if (!on.empty())
    {
        // The last index is taken from the message itself, so this settles the first five and the
        // length of the list.
        EXPECT_EQ(on[0].indices, (std::vector<int32_t>{EngineIndex(), 2, -1, SlotIndex(), 2, on[0].indices[5]}));
    }
    // Sixteen step messages, yet a single Undo takes them all back.
    Undo();
    EXPECT_EQ(Steps(2, 16), "xxxxxxxxxxxxxxxx");

    // On a locked track nothing changes, yet the entry is recorded.
    PostForTrack(MT::e_lockTrack, 2, SValue(true));
    const int before = UndoCount();
    const auto again = Open(2);
    Choose(SubmenuNamed(*again, "Insert")->GetItem(index));
    Settle();
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(Steps(2, 16), "xxxxxxxxxxxxxxxx");
}

TEST_F(TrackMenu, ColourLabelIsTheSharedGridAndPostsThePadColour)
{
    const auto menu = Open(3);
    ASSERT_TRUE(menu);
    CtrlOptionMenu* colours = SubmenuNamed(*menu, "Set colour label...");
    ASSERT_NE(colours, nullptr);
    ASSERT_EQ(colours->Count(), 1u) << "one grid entry";
    auto* grid = dynamic_cast<VCtrl::CtrlColourOptionMenuItem*>(colours->GetItem(0));
    ASSERT_NE(grid, nullptr);
    // Guards the loop over the swatches, which indexes the grid up to 63.
    ASSERT_EQ(grid->GetSwatchCount(), 64u);
    const std::vector<VCtrl::SColour> palette = MenuConstructor::GetMenuColourOptions();
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(grid->GetSwatchColour(i), palette[i]) << i;
    const VCtrl::TRect<int> at = grid->GetSwatchRect(9);
    // Moving to the middle of swatch 9 makes it the one that FireEvent applies; no click is
    // needed.
    grid->OnMouseMove({at.x + at.width / 2, at.y + at.height / 2}, 0);
    m_recorder.seen.clear();
    const int before = UndoCount();
    grid->FireEvent();
    Settle();
    const auto posted = m_recorder.Of(MT::e_setPadColour);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].indices[1], 3);
    EXPECT_EQ(UndoCount(), before) << "no undo entry for a colour";
    EXPECT_EQ(PadOf(3).GetPadColour(), palette[9]);
}

// The alerts a musician can reach: a clipboard whose selected steps are
// all off has no range to paste.
TEST_F(TrackMenu, PasteOfASelectionWithoutNotesAlertsAndChangesNothing)
{
    Lay(1, "x...");
    // Step 2 is selected but off, which is enough for Copy to fill the clipboard and for Paste to
    // be enabled, but gives the paste no note to measure its range from.
    StepOf(1, 2).SetEditorSelected(true);
    ChooseIn(1, "Copy");
    m_recorder.seen.clear();
    ChooseIn(1, "Paste");
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Didnt find any selected steps to paste!"});
    EXPECT_TRUE(m_recorder.seen.empty());

    // A menu built while the clipboard held a pattern, chosen after it let go.
    const auto menu = Open(1);
    // The order matters: Paste was enabled when the menu was built, and the handler finds the
    // pattern gone only when it runs.
    m_torva->GetClipboard()->GetPattern() = nullptr;
    // Drops the first alert so that the list below holds only the second.
    m_dialogs.ClearCalls();
    Choose(ItemNamed(*menu, "Paste"));
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Failed to get a handle to the clipboard pattern!"});
}

TEST_F(TrackMenu, GoldenTrackMenu)
{
    UseFactoryTemplates();
    // A locked track with a selected step gives the picture both kinds of row: the "Unlock"
    // labels, Copy enabled and the other editing entries greyed.
    PostForTrack(MT::e_lockTrack, 1, SValue(true));
    Lay(1, "x.x.");
    StepOf(1, 0).SetEditorSelected(true);
    const auto menu = Open(1);
    ASSERT_TRUE(menu);
    // Making the entry the target opens its submenu, which is asserted next so that the picture is
    // not taken without it.
    menu->SetTargetItem(ItemNamed(*menu, "Insert"));
    ASSERT_NE(menu->GetOpenSubMenu(), nullptr);
    EXPECT_TRUE(Snapshot("track-menu.png", "pattern-editor"));
}

TEST_F(TrackMenu, GoldenTrackColourMenu)
{
    const auto menu = Open(1);
    ASSERT_TRUE(menu);
    menu->SetTargetItem(ItemNamed(*menu, "Set colour label..."));
    ASSERT_NE(menu->GetOpenSubMenu(), nullptr);
    EXPECT_TRUE(Snapshot("track-colour-menu.png", "pattern-editor"));
}

} // namespace
} // namespace TorvaTest
