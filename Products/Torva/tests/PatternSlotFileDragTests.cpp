// The pattern slots with files and drawn cursors, on the real instrument:
// the three drag cursors the strip draws from the dragged slot and picks by
// the keys; pattern, bank and MIDI files (the instrument's own writer, mido)
// dropped on a slot through the root's drag mapper and loaded by the real
// allocation manager; a slot dragged out of the window as a MIDI file that
// mido reads back.
#include "PatternSlotsTestBench.h"
#include "PatternSlotPictures.h"

#include "AllocationManager.h"
#include "ApplicationFolders.h"
#include "CDragMapper.h"
#include "CStaticTimer.h"
#include "CtrlEvent.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "PatternSelector.h"
#include "PatternSelectors.h"
#include "SoxProbe.h"
#include "StepPattern.h"
#include "VImage.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VString.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace TorvaTest {
namespace {

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

// Files the tests write themselves go to the slot-files folder through PathOf; files the
// instrument makes for a drag go to its own folder, TempFolder. On, NameIn and MidoNotes turn a
// slot or a file into plain values to compare, and DragOut plays the pointer for the tests that
// leave the window.
class PatternSlotFiles : public PatternSlotsTestBench
{
protected:
    void SetUp() override
    {
        PatternSlotsTestBench::SetUp();
        // A fatal failure in the base's SetUp returns from that function only, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        fs::create_directories(TestTools::TempPath("slot-files"));
    }
    static std::string PathOf(const std::string& name) { return TestTools::TempPath("slot-files/" + name); }
    static std::string TempFolder() { return VFoundation::ApplicationFolders::GetTempFolder().StdString(); }

    std::vector<int> On(int slot, unsigned track = 0) const
    {
        // The result holds step indices from 0, so "x...x" gives 0 and 4. It is empty both for a
        // slot without a pattern and for a track with no step on; a test that must tell the two
        // apart checks PatternIn first.
        std::vector<int> on;
        const StepPattern* pattern = PatternIn(slot);
        const Track* steps = pattern ? pattern->GetTrackPtr(track) : nullptr;
        for (int s = 0; steps && s < static_cast<int>(steps->GetTrackLength()); ++s)
            if (steps->GetStep(s)->IsStepOn()) on.push_back(s);
        return on;
    }
    std::string NameIn(int slot) const
    {
        const StepPattern* pattern = PatternIn(slot);
        return pattern ? pattern->GetNameOfPattern().CString() : "(none)";
    }
    // Slot `from` pressed, dragged past the threshold and out over the
    // window's left edge.
    void DragOut(unsigned from)
    {
        const TPoint<int> start = CentreOfSlot(from);
        Drive().Press(start);
        Drive().Move({start.x + 10, start.y});
        Drive().Move({start.x + 30, start.y});
        // The height stays the same and only x leaves the window, with the button still down, so
        // the drag ends outside and not on another slot.
        Drive().Move({-20, start.y});
        Drive().Release({-20, start.y});
        Settle();
    }
    // The note-on keys mido reads in the file, in order, as "k k k".
    static std::string MidoNotes(const std::string& path)
    {
        // The notes are listed track after track, not merged by time, and print adds the newline
        // that the expected texts end with. Velocity 0 is left out because it means a note-off.
        const std::string script = "import sys, mido\n"
                                   "f = mido.MidiFile(sys.argv[1])\n"
                                   "print(' '.join(str(m.note) for t in f.tracks for m in t\n"
                                   "               if m.type == 'note_on' and m.velocity > 0))\n";
        return TestTools::Capture({"/usr/bin/python3", "-c", script, path});
    }
};

// --- the cursors

TEST_F(PatternSlotFiles, TheThreeCursorsAreTheSlotUnderArrowAndBadgeChosenByTheKeys)
{
    PutPattern(1, 16, "x.x.", "Dragged");
    const TPoint<int> start = CentreOfSlot(1);
    // The press within the slot's own rectangle, which is what the cursors' hot spot is compared
    // with below.
    const TPoint<int> press(start.x - Slot(1).AbsoluteOffset().x, start.y - Slot(1).AbsoluteOffset().y);
    Drive().Press(start);
    // One pixel beyond the drag distance is enough to start the drag, and the cursors are made by
    // then.
    Drive().Move({start.x + PatternSelector::kDragDistance + 1, start.y});
    ASSERT_TRUE(Slot(1).IsDragStarted());

    using K = PatternSelectors::DragCursorKind;
    const int w = Slot(1).Width(), h = Slot(1).Height();
    // The badge is a square at the lower left. For a slot 40 wide and 60 high it starts at (2, 18)
    // with sides of 36, so it ends at 38 across and 54 down.
    const VCtrl::TRect<int> badge(2, h - w - 2, w - 4, w - 4);
    VCtrl::VImage* images[3] = {};
    for (K kind : {PatternSelectors::kSwapCursor, PatternSelectors::kCopyCursor, PatternSelectors::kMoveCursor})
    {
        VCtrl::VImage* image = Strip().GetDragCursorImage(kind);
        VCtrl::VMouseCursor* cursor = Strip().GetDragCursorOfKind(kind);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(static_cast<int>(image->GetWidth()), w + 10);
        EXPECT_EQ(static_cast<int>(image->GetHeight()), h + 15);
        EXPECT_EQ(TPoint<int>(cursor->GetHotspotX(), cursor->GetHotspotY()), press) << "the hot spot is the press";
        // The kind is used as the index, so the three kinds have to stay 0, 1 and 2; the swap
        // cursor is read back as the first one at the end.
        images[kind] = image;
    }
    // The slot shows through at 0.65: its body above the arrow is translucent.
    const uint32_t corner = images[0]->GetPixel(static_cast<unsigned>(w / 2), 2u);
    EXPECT_GT(corner >> 24, 0x80u);
    EXPECT_LT(corner >> 24, 0xC0u);
    // Right beside the press point lies the arrow's opaque tip.
    EXPECT_EQ(images[0]->GetPixel(static_cast<unsigned>(press.x + 1), static_cast<unsigned>(press.y + 3)) >> 24, 0xFFu);
    // The three differ in the badge alone (its outline's soft edge aside).
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
        {
            // Each pair is compared pixel by pixel over the whole picture, which is 10 wider and
            // 15 higher than the slot.
            int inside = 0, outside = 0;
            for (int y = 0; y < h + 15; ++y)
                for (int x = 0; x < w + 10; ++x)
                {
                    if (images[a]->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) ==
                        images[b]->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y))) continue;
                    // The badge is widened by 2 pixels on each side to take in the soft edge. For
                    // the 40 by 60 slot that is 0 to 39 across and 16 to 55 down.
                    const bool inBadge =
                        x >= badge.x - 2 && x < badge.Right() + 2 && y >= badge.y - 2 && y < badge.Bottom() + 2;
                    (inBadge ? inside : outside)++;
                }
            EXPECT_GT(inside, 4) << a << " and " << b;
            EXPECT_EQ(outside, 0) << a << " and " << b;
        }

    // Option decides between swap and copy, and Shift turns a copy into a move. Shift without
    // Option changes nothing, which the last row holds fast.
    const struct
    {
        int modifiers;
        K kind;
    } steps[] = {{0, PatternSelectors::kSwapCursor},
                 {CtrlEvent::kOption, PatternSelectors::kCopyCursor},
                 {CtrlEvent::kOption | CtrlEvent::kShift, PatternSelectors::kMoveCursor},
                 {CtrlEvent::kShift, PatternSelectors::kSwapCursor}};
    int x = 0;
    for (const auto& step : steps)
    {
        Hold(step.modifiers);
        const TPoint<int> over = CentreOfSlot(4);
        // The keys are changed first and the pointer moved after, since the cursor is looked at
        // after a move. The offsets from the centre run -4, -2, 0 and 2, so each row is a real
        // movement and stays over slot 4.
        Drive().Move({over.x - 4 + 2 * x++, over.y});
        EXPECT_EQ(VCtrl::VMouse::GetCursor(), Strip().GetDragCursorOfKind(step.kind)) << step.modifiers;
        EXPECT_EQ(Slot(1).GetDragCursor(nullptr, nullptr), Strip().GetDragCursorOfKind(step.kind));
    }
    Hold(0);
    // Back to where the drag began before letting go, so that it does not end as a drop on slot 4.
    Drive().Move(start);
    Drive().Release(start);
    Settle();

    // A picture that cannot be started keeps the last drag's cursors.
    Slot(2).SetRect(Slot(2).X(), Slot(2).Y(), 0, Slot(2).Height());
    Strip().MakeDragCursors(&Slot(2), {0, 0});
    EXPECT_EQ(Strip().GetDragCursorImage(PatternSelectors::kSwapCursor), images[0]);
}

// --- files dropped from the desktop

TEST_F(PatternSlotFiles, PatternBankAndMidoFilesDroppedOnASlotLoadThroughTheDragMapper)
{
    // The instrument's own files, written from the current slot and the bank.
    PutPattern(SlotIndex(), 16, "x...x...x...x...", "Dropped");
    const std::string patternFile = PathOf("Dropped.torvapattern");
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(patternFile.c_str())));
    // Odd slots get a hit on step 0 and even ones on step 2, and each has its own name, so a
    // pattern loaded into the wrong slot would show.
    for (int slot = 0; slot < 24; ++slot)
        PutPattern(slot, 16, slot % 2 ? "x" : "..x", ("Bank " + std::to_string(slot)).c_str());
    const std::string bankFile = PathOf("All.torvabank");
    ASSERT_TRUE(m_torva->SerializeCurrentPatternBank(SString(bankFile.c_str())));
    // A groove from another tool: keys 36 on the quarters.
    const std::string midiFile = PathOf("Groove.mid");
    // The times are deltas in ticks. A note lasts 60 and the next starts 420 later, so the hits
    // are 480 ticks, one beat, apart. With 16 steps to four beats they fall on steps 0, 4, 8 and
    // 12.
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(type=0, ticks_per_beat=480)\n"
                               "t = mido.MidiTrack(); f.tracks.append(t)\n"
                               "for s in range(4):\n"
                               "    t.append(mido.Message('note_on', channel=9, note=36, velocity=100, time=0 if s == 0 else 420))\n"
                               "    t.append(mido.Message('note_off', channel=9, note=36, time=60))\n"
                               "f.save(sys.argv[1])\n";
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", script, midiFile}), 0);
    // With all slots empty, whatever is found after a drop can only have come from the file.
    for (int slot = 0; slot < 24; ++slot) RemovePattern(slot);
    Settle();

    EXPECT_TRUE(DropFiles(CentreOfSlot(5), {patternFile}));
    SettleLoads();
    EXPECT_EQ(NameIn(5), "Dropped");
    EXPECT_EQ(On(5), (std::vector<int>{0, 4, 8, 12}));
    EXPECT_FALSE(Slot(5).IsDragOver()) << "the drag's end cleared the hover";

    EXPECT_TRUE(DropFiles(CentreOfSlot(9), {midiFile}));
    SettleLoads();
    // On gives an empty list for a missing pattern too, so the pattern itself is asked for first.
    ASSERT_NE(PatternIn(9), nullptr);
    EXPECT_EQ(On(9), (std::vector<int>{0, 4, 8, 12})) << "key 36 is pad 1";

    // A bank fills all 24 slots from the first one, whichever slot it is dropped on. It also
    // replaces the two patterns that were loaded into slots 5 and 9 above.
    EXPECT_TRUE(DropFiles(CentreOfSlot(2), {bankFile}));
    SettleLoads();
    for (int slot = 0; slot < 24; ++slot)
    {
        EXPECT_EQ(NameIn(slot), "Bank " + std::to_string(slot));
        EXPECT_EQ(On(slot), slot % 2 ? std::vector<int>{0} : std::vector<int>{2}) << slot;
    }

    // While a file hovers, the slot under it pulses; leaving clears it.
    DragFilesOver(CentreOfSlot(7), {patternFile});
    EXPECT_TRUE(Slot(7).IsDragOver());
    DragFilesAway(CentreOfSlot(7));
    EXPECT_FALSE(Slot(7).IsDragOver());
}

// --- a slot dragged out as MIDI

TEST_F(PatternSlotFiles, ASlotDraggedOutOfTheWindowIsAMidiFileOfItsPatternInThePrivateTemporaryFolder)
{
    Strip().SetSerializationDelegate(m_torva);
    PutPattern(2, 16, "x...x...x...x...", "Kick/Snare:Mix\\Up");
    // The slash, the colon and the backslash cannot stay in a file name, and each becomes an
    // underscore.
    const std::string expected = (fs::path(TempFolder()) / "Kick_Snare_Mix_Up.mid").string();
    // An earlier drag's file of that name is replaced.
    TestTools::WriteText(expected, "stale");
    DragOut(2);
    ASSERT_EQ(View().DragOuts().size(), 1u);
    ASSERT_EQ(View().DragOuts()[0].paths, std::vector<std::string>{expected});
    // Four steps on the first track come out as four notes on key 36.
    EXPECT_EQ(MidoNotes(expected), "36 36 36 36\n");
    for (const auto& entry : fs::directory_iterator(TempFolder()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << "nothing half-written is left";
    EXPECT_FALSE(Slot(2).IsDragStarted());
    // Dragging out leaves the pattern in its slot.
    EXPECT_EQ(PatternForm(2).empty(), false);

    // Whichever slot's mapper is asked, the file is the dragged slot's.
    VFoundation::VObjectArrayTmpl<VFoundation::VString> files;
    VObjectRef<VFoundation::VJob> job;
    int type = 0;
    // Slot 7 answers for slot 2, which is passed as the dragged object. The empty job afterwards
    // means the file is already complete when the call returns and there is nothing to wait for.
    EXPECT_TRUE(Slot(7).CreateFilesFromObject(&Slot(2), &Slot(2), &type, files, job));
    ASSERT_EQ(files.Count(), 1u);
    EXPECT_EQ(files[0]->StdString(), expected);
    EXPECT_EQ(type, PatternSelector::kMidiFileType);
    EXPECT_FALSE(job);

    // Nothing leaves without a pattern or without the writer.
    const struct
    {
        const char* what;
        bool writer;
        bool pattern;
    } rows[] = {{"no pattern", true, false}, {"no writer", false, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Strip().SetSerializationDelegate(row.writer ? m_torva : nullptr);
        if (row.pattern)
            PutPattern(3, 16, "x", "Nowhere");
        else
            RemovePattern(3);
        // Removed beforehand, so that the check at the end of the row cannot find an older file.
        fs::remove(fs::path(TempFolder()) / "Nowhere.mid");
        // The list of drags already holds the one from above, so the count is compared with itself
        // and not with zero.
        const size_t before = View().DragOuts().size();
        // A leftover entry shows that a refused call empties the list too; a caller never sees the
        // files of an earlier drag.
        files.AddObjectTyped(VFoundation::VString::NewString("/left/over"));
        EXPECT_FALSE(Slot(3).CreateFilesFromObject(&Slot(3), &Slot(3), &type, files, job));
        EXPECT_EQ(files.Count(), 0u) << "the list is emptied first";
        DragOut(3);
        EXPECT_EQ(View().DragOuts().size(), before);
        EXPECT_FALSE(fs::exists(fs::path(TempFolder()) / "Nowhere.mid"));
    }
}

// --- pictures

TEST_F(PatternSlotFiles, GoldenTheSwapCopyAndMoveCursorsOfASlot)
{
    PutPattern(3, 16, "x.x.", "Dragged");
    Strip().UpdateStyles();
    // The cursors are made directly with a fixed press point, so the picture does not depend on
    // where a pointer drag would have started.
    Strip().MakeDragCursors(&Slot(3), {9, 13});
    std::vector<SheetPiece> pieces;
    for (auto kind : {PatternSelectors::kSwapCursor, PatternSelectors::kCopyCursor, PatternSelectors::kMoveCursor})
    {
        VCtrl::VImage* image = Strip().GetDragCursorImage(kind);
        ASSERT_NE(image, nullptr);
        pieces.push_back({image, {0, 0, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())}, 4});
    }
    EXPECT_TRUE(MatchesSlotGolden(SlotSheet(pieces), "slot-drag-cursors.png"));
}

TEST_F(PatternSlotFiles, GoldenASlotDragHoveringAnotherSlot)
{
    for (int slot : {1, 2, 4, 6}) PutPattern(slot, 16, "x.x.");
    Strip().UpdateStyles();
    const TPoint<int> start = CentreOfSlot(1);
    Drive().Press(start);
    Drive().Move({start.x + 10, start.y});
    const TPoint<int> over = CentreOfSlot(4);
    Drive().Move(over);
    ASSERT_TRUE(Slot(4).IsDragOver());
    Drive().Pump(3); // the pulse at 75
    // The piece below takes only a raw pointer to this image, so this reference has to live until
    // the sheet is drawn.
    const VObjectRef<VCtrl::VImage> root = DrawRoot(Root(), Root().Width(), Root().Height());
    ASSERT_TRUE(root);
    const VCtrl::TRect<int> strip = Strip().AbsRect();
    const VCtrl::TRect<int> cut(strip.x, strip.y, 200, strip.height + 40);
    VCtrl::VMouseCursor* cursor = VCtrl::VMouse::GetCursor();
    ASSERT_EQ(cursor, Strip().GetDragCursorOfKind(PatternSelectors::kSwapCursor));
    // The cursor is not part of the root's drawing and is laid over it. Its corner is the pointer
    // less the hot spot: a pointer at x 100 with a hot spot of 12 puts it at 88.
    SheetPiece piece{root.get(), cut, 2, Strip().GetDragCursorImage(PatternSelectors::kSwapCursor),
                     {over.x - cursor->GetHotspotX(), over.y - cursor->GetHotspotY()}};
    EXPECT_TRUE(MatchesSlotGolden(SlotSheet({piece}), "slot-drop-hover.png"));
    // Let go over the slot it came from, so that the drag does not end as a swap with slot 4.
    Drive().Release(start);
    Settle();
}

} // namespace
} // namespace TorvaTest
