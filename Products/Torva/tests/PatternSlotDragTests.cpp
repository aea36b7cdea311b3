// The pattern slots as drop targets on the real instrument: another slot
// dropped with no key, option, or option and shift swaps, copies or moves
// and selects the target, each with its undo entry; a drop on the dragged
// slot itself changes nothing; what else a slot takes and refuses.
#include "PatternSlotsTestBench.h"

#include "BrowserDragList.h"
#include "CtrlEvent.h"
#include "MessageType.h"
#include "PatternSelector.h"
#include "StepPattern.h"
#include "VString.h"

#include <gtest/gtest.h>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Calls a slot's drag handlers directly, without the mouse: List builds a browser payload from
// paths, Drop plays one slot being dropped on another. Slot indices count from 0 while the undo
// texts count from 1, so a drop from 2 to 5 reads "pattern 3 to 6".
class PatternSlotDrop : public PatternSlotsTestBench
{
protected:
    // Only the filename of each entry is set and no file is created here, so the tests that use it
    // judge a list by its paths and their number.
    static VObjectRef<BrowserDragList> List(const std::vector<std::string>& paths)
    {
        auto items = VFoundation::MakeRef<BrowserDragList::Items>();
        for (const std::string& path : paths)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(path.c_str());
            items->AddObjectTyped(info);
        }
        VObjectRef<BrowserDragList> list = BrowserDragList::NewTyped();
        list->SetList(items);
        return list;
    }
    // True when the target took both the enter and the drop and, for two different slots, showed
    // the drag-over state in between. That state is read before the drop because the drop clears
    // it. Settle runs before the return, so callers compare patterns and undo state at once.
    bool Drop(unsigned from, unsigned to, int modifiers)
    {
        // The handlers get the same modifiers as arguments, so held keys and passed keys agree.
        // Hold(0) below keeps them from reaching the next drop.
        Hold(modifiers);
        const bool entered = Slot(to).DragEnter(nullptr, &Slot(from), {2, 2}, modifiers);
        const bool over = Slot(to).IsDragOver();
        const bool taken = Slot(to).OnDroppedObject({2, 2}, modifiers, &Slot(from), nullptr);
        Hold(0);
        Settle();
        return entered && taken && (from == to || over);
    }
};

TEST_F(PatternSlotDrop, ASlotDroppedOnAnotherSwapsCopiesOrMovesByTheKeysAndSelectsTheTarget)
{
    // targetIsOld is tested first below, so sourceKept only decides between the copy and the move.
    const struct
    {
        const char* what;
        int modifiers;
        const char* undo;
        bool sourceKept;  // the source slot still holds its pattern afterwards
        bool targetIsOld; // the target's old pattern went to the source
    } rows[] = {
        {"no key swaps", 0, "Swapped patterns", true, true},
        {"option copies", CtrlEvent::kOption, "Copied pattern 3 to 6", true, false},
        {"option and shift move", CtrlEvent::kOption | CtrlEvent::kShift, "Moved pattern 3 to 6", false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Both slots are filled anew for each row, with different names and step counts (16 and
        // 32), so a mix-up of source and target shows.
        PutPattern(2, 16, "x.x.x.x.", "Groove");
        PutPattern(5, 32, "xx..", "Fill");
        // Taken before the drop: these forms serve the checks after it and again after the undo.
        const std::string groove = PatternForm(2), fill = PatternForm(5);
        ASSERT_TRUE(Drop(2, 5, row.modifiers));
        EXPECT_FALSE(Slot(5).IsDragOver());
        EXPECT_FALSE(Slot(5).IsHighlighted());
        EXPECT_EQ(UndoTop(), row.undo);
        ASSERT_NE(PatternIn(5), nullptr);
        EXPECT_EQ(std::string(PatternIn(5)->GetNameOfPattern().CString()), "Groove");
        EXPECT_EQ(PatternIn(5)->GetNumberOfSteps(), 16u);
        // For the move, a null pattern, one without steps or one with another form all count as
        // cleared; null is tested first because the other two look into the pattern.
        if (row.targetIsOld)
            EXPECT_EQ(PatternForm(2), fill) << "the swap put the target's pattern in the source";
        else if (row.sourceKept)
            EXPECT_EQ(PatternForm(2), groove);
        else
            EXPECT_TRUE(!PatternIn(2) || PatternIn(2)->GetNumberOfSteps() == 0 || PatternForm(2) != groove)
                << "the move cleared the source";
        EXPECT_EQ(m_torva->GetCurrentPatternOfCurrentEngineIndex(), 5) << "the target is selected";
        // A single undo has to bring back both slots, whichever of them the drop changed.
        Undo();
        EXPECT_EQ(PatternForm(5), fill);
        EXPECT_EQ(PatternForm(2), groove);
    }
}

TEST_F(PatternSlotDrop, ADropOnTheDraggedSlotChangesNothingAndOnlySlotsOnePatternFileOrAPathAreTaken)
{
    PutPattern(3, 16, "x...", "Own");
    const std::string own = PatternForm(3);
    // The baseline is taken and the recorder emptied after PutPattern, so that only what the drops
    // cause is counted.
    const int undos = UndoCount();
    m_recorder.seen.clear();
    for (int modifiers : {0, static_cast<int>(CtrlEvent::kOption), CtrlEvent::kOption | CtrlEvent::kShift})
        EXPECT_TRUE(Drop(3, 3, modifiers));
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_TRUE(m_recorder.seen.empty()) << "no message";
    EXPECT_EQ(PatternForm(3), own);
    // The slot refuses itself here, although Drop(3, 3, ...) above returned true: enter and drop
    // report the event as handled even when nothing changes.
    EXPECT_FALSE(Slot(3).CanAcceptDraggedObject(nullptr, &Slot(3)));
    EXPECT_TRUE(Slot(3).CanAcceptDraggedObject(nullptr, &Slot(4)));

    // One pattern file passes; two fail by their number, and the single wav fails by its type.
    const struct
    {
        std::vector<std::string> paths;
        bool accepted;
    } lists[] = {
        {{"/tmp/Groove.torvapattern"}, true},
        {{"/tmp/A.torvapattern", "/tmp/B.torvapattern"}, false},
        {{"/tmp/Beat.wav"}, false},
    };
    for (const auto& row : lists)
    {
        // A fresh list for each row, since an accepted drop writes its target engine and slot
        // index into it.
        VObjectRef<BrowserDragList> list = List(row.paths);
        EXPECT_EQ(Slot(7).CanAcceptDraggedObject(nullptr, list.get()), row.accepted) << row.paths[0];
        EXPECT_EQ(Slot(7).OnDroppedObject({2, 2}, 0, list.get(), nullptr), row.accepted) << row.paths[0];
        if (row.accepted)
        {
            EXPECT_EQ(list->GetDropEngineIndex(), EngineIndex());
            EXPECT_EQ(list->GetFirstDropIndex(), 7);
        }
        EXPECT_FALSE(Slot(7).IsDragOver());
    }
    // The reference keeps the string alive while the raw pointer is passed to the calls below. A
    // plain path is accepted while hovering, yet the drop itself returns false.
    VObjectRef<VFoundation::VString> path = VFoundation::MakeRef<VFoundation::VString>("/tmp/none.torvapattern");
    EXPECT_TRUE(Slot(7).CanAcceptDraggedObject(nullptr, path.get()));
    EXPECT_TRUE(Slot(7).DragEnter(nullptr, path.get(), {2, 2}, 0));
    EXPECT_TRUE(Slot(7).IsDragOver());
    EXPECT_TRUE(Slot(7).DragExit(nullptr, path.get()));
    EXPECT_FALSE(Slot(7).IsDragOver());
    EXPECT_FALSE(Slot(7).OnDroppedObject({2, 2}, 0, path.get(), nullptr)) << "offered to the ancestors too";
    // An empty list is refused as well.
    EXPECT_FALSE(Slot(7).CanAcceptDraggedObject(nullptr, BrowserDragList::NewTyped().get()));
}

// Through the mouse: 5 pixels of movement start nothing, 6 start the drag
// (the slot pulses), and the release over another slot with option copies.
TEST_F(PatternSlotDrop, AMousePressMovedPastFivePixelsDragsTheSlotOntoTheOneUnderTheRelease)
{
    PutPattern(1, 16, "x.x.", "Dragged");
    PutPattern(4, 16, "....", "Under");
    const std::string under = PatternForm(4);
    const int undos = UndoCount();
    const VCtrl::TPoint<int> start = CentreOfSlot(1);
    Drive().Press(start);
    // Exactly kDragDistance is still a click, so the threshold is exclusive; the release there
    // must leave the undo count and slot 4 as they were.
    Drive().Move({start.x + PatternSelector::kDragDistance, start.y});
    EXPECT_FALSE(Slot(1).IsDragStarted());
    Drive().Release({start.x + PatternSelector::kDragDistance, start.y});
    Settle();
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(PatternForm(4), under);

    Drive().Press(start);
    // One pixel more, and this time vertically, so both axes are covered.
    Drive().Move({start.x, start.y + PatternSelector::kDragDistance + 1});
    EXPECT_TRUE(Slot(1).IsDragStarted());
    EXPECT_TRUE(Slot(1).IsHighlighted()) << "the dragged slot pulses";
    Settle();
    // Option goes down only after the drag has started and stays held through the release, which
    // is where the copy is chosen.
    Hold(CtrlEvent::kOption);
    Drive().Move(CentreOfSlot(4));
    EXPECT_TRUE(Slot(4).IsDragOver());
    Drive().Release(CentreOfSlot(4));
    Hold(0);
    Settle();
    EXPECT_FALSE(Slot(1).IsDragStarted());
    EXPECT_FALSE(Slot(1).IsHighlighted());
    EXPECT_FALSE(Slot(4).IsDragOver());
    EXPECT_EQ(UndoTop(), "Copied pattern 2 to 5");
    ASSERT_NE(PatternIn(4), nullptr);
    EXPECT_EQ(std::string(PatternIn(4)->GetNameOfPattern().CString()), "Dragged");
    EXPECT_EQ(std::string(PatternIn(1)->GetNameOfPattern().CString()), "Dragged");
    EXPECT_EQ(m_torva->GetCurrentPatternOfCurrentEngineIndex(), 4);

    // A Gate pattern plays while held: the drag that takes its release stops it.
    PatternIn(1)->SetSyncMode(StepPattern::Gate);
    // 20 pixels is well past the threshold; the assertion after the move makes sure that a drag,
    // not a click, receives the release.
    Drive().Press(start);
    Drive().Move({start.x + 20, start.y});
    ASSERT_TRUE(Slot(1).IsDragStarted());
    // Emptied once the drag is running, so the single stop message counted below comes from the
    // release and not from the press or the move.
    m_recorder.seen.clear();
    Drive().Release({start.x + 20, start.y});
    Settle();
    EXPECT_EQ(m_recorder.Of(MT::e_stopPattern).size(), 1u);
}

} // namespace
} // namespace TorvaTest
