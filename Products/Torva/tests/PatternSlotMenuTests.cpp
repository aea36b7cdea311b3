// The slot menu on the real instrument, read and chosen through the bench's
// menu reader: its rows and enabling, every action's messages, undo entry
// and model after the audio side applied it, the rename through the root's
// field editor, the slot operations, the alerts and the lock rule.

#include "PatternSlotsTestBench.h"

#include "Clipboard.h"
#include "CtrlPopupEditBox.h"
#include "FieldDriver.h"
#include "MessageType.h"
#include "ScriptedDialogs.h"
#include "Torva2_EditBox.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VFoundation::SString;
using VFoundation::VObjectRef;

// A test reaches an action the way a user does: a right press opens the slot's menu, ChooseIn or
// ChooseInSubmenu picks the row by its title, and Settle lets the audio side take the messages.
// After that the recorder, the undo list and the model are compared. Slots are counted from 0 in
// the code and in the messages, but from 1 in the undo titles and the names from SlotName.
class PatternSlotMenu : public PatternSlotsTestBench
{
protected:
    // The menu of a slot, opened by a right press on it.
    VObjectRef<VCtrl::CtrlOptionMenu> MenuOf(unsigned slot)
    {
        Drive().RightClick(CentreOfSlot(slot));
        // May be null when no menu opened, so callers assert on it.
        return OpenMenu();
    }
    // An assertion that fails in here leaves only this helper and not the test that called it; the
    // test's own checks afterwards then fail too.
    void ChooseIn(unsigned slot, const std::string& title)
    {
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = MenuOf(slot);
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*menu, title));
    }
    void ChooseInSubmenu(unsigned slot, const std::string& submenu, const std::string& title)
    {
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = MenuOf(slot);
        ASSERT_TRUE(menu);
        // The submenu is a plain pointer out of the menu, used only while the reference to the
        // menu is held.
        VCtrl::CtrlOptionMenu* sub = SubmenuNamed(*menu, submenu);
        ASSERT_NE(sub, nullptr) << submenu;
        Choose(ItemNamed(*sub, title));
    }
    // Slot 0 gives "S1" and slot 23 gives "S24".
    static std::string SlotName(int slot) { return SString::WithFormat<8>("S%d", slot + 1).StdString(); }
    // Names every slot "S<n>" so that the submenus' rows say which slot is which.
    void NameSlots()
    {
        // Every slot is used without a null check, so all 24 must hold a pattern when this is
        // called. Tests that remove patterns name the slots first.
        for (int i = 0; i < 24; ++i)
            PatternIn(i)->SetNameOfPattern(VFoundation::VFixedString<64>(SlotName(i).c_str()));
    }
};

TEST_F(PatternSlotMenu, ItsRowsAndTheirEnablingFollowTheSlotTheClipboardAndTheLock)
{
    // The rows are the same for every slot except for three things: whether Paste is enabled,
    // whether the lock row says lock or unlock, and whether the export is enabled. The rows whose
    // last flag is set are those that open a submenu.
    const auto rows = [](bool paste, const char* lock, bool exportable) {
        return std::vector<MenuRow>{{"Rename pattern", true},
                                    {"", false},
                                    {"Cut", true},
                                    {"Copy", true},
                                    {"Paste", paste},
                                    {"", false},
                                    {"Clear pattern", true},
                                    {"Clear all patterns", true},
                                    {"", false},
                                    {lock, true},
                                    {"", false},
                                    {"Reset pattern velocity", true},
                                    {"Quantize pattern timing", true},
                                    {"Extract groove from pattern", true},
                                    {"Convert timing", true},
                                    {"", false},
                                    {"Swap with...", true, false, false, true},
                                    {"Copy to...", true, false, false, true},
                                    {"Move to...", true, false, false, true},
                                    {"", false},
                                    {"Export as audio (stops playback)...", exportable}};
    };
    ASSERT_EQ(SlotIndex(), 0);
    auto menu = MenuOf(0);
    ASSERT_TRUE(menu);
    std::vector<MenuRow> shown = Rows(*menu);
    // Dividers read as disabled rows without a title.
    for (MenuRow& row : shown)
        if (row.title.empty()) row.enabled = false;
    EXPECT_EQ(shown, rows(false, "Lock pattern", true));
    EXPECT_EQ(Strip().GetMarkedSlot(), 0);
    EXPECT_EQ(Slot(0).GetSelectorState(), PatternSelector::kSelectorMarked);
    menu->Disappear();
    // Opened again and left unread (the bench's reader drops the shared
    // menu's handlers), then closed by a press outside it.
    Drive().RightClick(CentreOfSlot(0));
    EXPECT_EQ(Strip().GetMarkedSlot(), 0);
    Drive().Click(RootDriver::CentreOf(*Page()));
    EXPECT_FALSE(OpenMenu());
    EXPECT_EQ(Strip().GetMarkedSlot(), -1) << "the close clears the mark";
    // Slot 0 is the current one as well, and that look comes back once the mark is gone.
    EXPECT_EQ(Slot(0).GetSelectorState(), PatternSelector::kSelectorCurrent);

    // The second case changes the slot, its lock and the clipboard together: Paste is now enabled,
    // the lock row offers to unlock, and the export is disabled.
    PatternIn(4)->InvertLockState();
    m_torva->GetClipboard()->CopyPattern(m_torva, EngineIndex(), 1);
    menu = MenuOf(4);
    shown = Rows(*menu);
    for (MenuRow& row : shown)
        if (row.title.empty()) row.enabled = false;
    EXPECT_EQ(shown, rows(true, "Unlock pattern", false));
    menu->Disappear();

    // The submenus list every slot that holds a pattern, the marked one too.
    NameSlots();
    // Only after the naming, which needs a pattern in every slot.
    RemovePattern(2);
    RemovePattern(17);
    menu = MenuOf(4);
    // That leaves 22 titles, S1 to S24 without S3 and S18. S5 is among them although its own menu
    // is the one that is open.
    std::vector<std::string> expected;
    for (int i = 0; i < 24; ++i)
        if (i != 2 && i != 17) expected.push_back(SlotName(i));
    for (const char* sub : {"Swap with...", "Copy to...", "Move to..."})
    {
        ASSERT_NE(SubmenuNamed(*menu, sub), nullptr);
        EXPECT_EQ(Titles(*SubmenuNamed(*menu, sub)), expected) << sub;
    }
    menu->Disappear();
}

// Each row: what the audio side drained, the newest undo entry, and the
// model after it applied; undo brings the pattern back.
TEST_F(PatternSlotMenu, EveryActionRecordsItsUndoEntryFirstAndPostsItsMessages)
{
    const int e = EngineIndex();
    const struct
    {
        const char* item;
        std::vector<uint32_t> posted;
        int slotIndex; // index 3 of the first post
        const char* undo; // "" for none
        bool cleared;     // slot 6's notes gone
    } rows[] = {
        {"Cut", {MT::e_clearPattern}, 6, "Cut pattern", true},
        {"Copy", {}, -1, "", false},
        {"Paste", {MT::e_selectPattern, MT::e_setPattern}, 6, "Pasting pattern", false},
        {"Clear pattern", {MT::e_clearPattern}, 6, "Clearing pattern", true},
        {"Clear all patterns", {MT::e_clearAllPatterns}, 0, "Clearing all patterns", true},
        {"Reset pattern velocity", {MT::e_quantizePatternVelocity}, 6, "Quantizing patterns' velocity", false},
        {"Quantize pattern timing", {MT::e_quantizePatternTiming}, 6, "Quantizing patterns' timing", false},
        {"Extract groove from pattern", {}, -1, "", false},
        {"Lock pattern", {MT::e_lockPattern}, 6, "", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.item);
        // The slot and the clipboard are filled afresh for each row, so no row depends on what the
        // one before it did.
        PutPattern(6, 16, "x.x.T", "Six");
        // A volume of its own on the first step gives the velocity reset something to change.
        PatternIn(6)->GetTrackPtr(0)->GetStep(0)->SetGraphStatus(Step::Volume, 0.3f);
        m_torva->GetClipboard()->CopyPattern(m_torva, e, 6);
        // Taken after the volume is set, so undo has to bring back that value too and not just the
        // notes.
        const std::string before = PatternForm(6);
        const int undoBefore = UndoCount();
        // Cleared only now, so that the posts and notices compared below come from the chosen row
        // alone.
        m_recorder.seen.clear();
        m_notices.notices.Clear();
        ChooseIn(6, row.item);
        Settle();
        EXPECT_EQ(PostedTypes(), row.posted);
        if (!row.posted.empty())
        {
            EXPECT_EQ(m_recorder.seen[0].indices[0], e);
            EXPECT_EQ(m_recorder.seen[0].indices[3], row.slotIndex);
        }
        // This row does not clear the mark itself, and the close cannot do it here because reading
        // the menu dropped its handlers. The test clears it by hand, so the check after it holds
        // for every row.
        if (std::string(row.item) == "Extract groove from pattern")
        {
            EXPECT_EQ(Strip().GetMarkedSlot(), 6) << "left to the menu's close";
            Strip().SetMarkedSlot(-1);
        }
        EXPECT_EQ(Strip().GetMarkedSlot(), -1) << "the mark goes";
        if (std::string(row.undo).empty())
            EXPECT_EQ(UndoCount(), undoBefore);
        else
        {
            EXPECT_EQ(UndoCount(), undoBefore + 1);
            EXPECT_EQ(UndoTop(), row.undo);
        }
        // For the rows that are not meant to clear, this also makes sure the notes are still
        // there.
        EXPECT_EQ(PatternIn(6)->IsEmpty(false), row.cleared);
        if (std::string(row.item) == "Paste")
        {
            // The clipboard was filled from this same slot, so the name shows that a paste took
            // place: "Six" becomes "Six (Copy)".
            EXPECT_STREQ(PatternIn(6)->GetNameOfPattern().CString(), "Six (Copy)");
            EXPECT_EQ(SlotIndex(), 6) << "paste selects the slot";
        }
        if (std::string(row.item) == "Reset pattern velocity") {
            EXPECT_NE(PatternIn(6)->GetTrackPtr(0)->GetStep(0)->GetGraphStatus(Step::Volume), 0.3f);
        }
        if (std::string(row.item) == "Extract groove from pattern") {
            EXPECT_EQ(m_notices.notices.CountOf(MT::e_extractGrooveFromPattern), 1) << "to the editor side";
        }
        if (std::string(row.item) == "Lock pattern")
        {
            EXPECT_TRUE(PatternIn(6)->IsObjectLocked());
            // Locking leaves no undo entry, so it is taken back by hand.
            PatternIn(6)->InvertLockState();
        }
        if (!std::string(row.undo).empty())
        {
            // A single undo has to restore the whole pattern, also after Paste and after clearing
            // all.
            Undo();
            EXPECT_EQ(PatternForm(6), before) << "undo";
        }
        // Paste has moved the selection to slot 6, so slot 0 is selected again before the next
        // row.
        Drive().Click(CentreOfSlot(0));
        Settle();
    }
}

TEST_F(PatternSlotMenu, ARenameTypedInTheFieldEditorCommitsOnFocusLossAndKeeps63Characters)
{
    const int e = EngineIndex();
    VCtrl::CtrlRoot& root = Root();
    const struct
    {
        int slot;
        bool hasPattern;
        std::string typed;
        std::string name;
    } rows[] = {{5, true, "Verse", "Verse"},
                {7, false, "Chorus", "Chorus"},
                {9, true, std::string(80, 'q'), std::string(63, 'q')},
                {10, true, std::string(62, 'q').append("\xC3\xA9"), std::string(62, 'q')}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.slot);
        if (!row.hasPattern) RemovePattern(row.slot);
        m_recorder.seen.clear();
        // Taken before the rename opens: every fetch drops the box's listeners.
        VCtrl::CtrlPopupEditBox* box = root.GetFieldEditor();
        ASSERT_NE(box, nullptr);
        ChooseIn(static_cast<unsigned>(row.slot), "Rename pattern");
        const VCtrl::TRect<int> button = Slot(static_cast<unsigned>(row.slot)).AbsRect();
        // The box is 150 by 20 and centred on the slot, whatever the slot's size. For a slot at x
        // 100 and 40 wide the centre is 120, so the box starts at 45.
        EXPECT_EQ(box->GetEditBoxRect(),
                  VCtrl::TRect<int>(button.x + button.width / 2 - 75, button.y + button.height / 2 - 10, 150, 20));
        auto* field = static_cast<VCtrl::Torva2_TextField*>(box->GetPlatformField());
        ASSERT_NE(field, nullptr);
        VCtrl::TestSupport::FieldDriver keys(*field);
        // The backspace goes first, so that nothing the field opened with is left in the name.
        keys.Tap(XK_BackSpace);
        keys.Type(row.typed);
        // The host takes the keyboard away: the field ends and commits.
        field->EndEditingFromHost();
        Settle();
        Settle();
        // For the row without a pattern this shows that the rename made one; for all of them it
        // guards the name read next.
        ASSERT_NE(PatternIn(row.slot), nullptr);
        EXPECT_EQ(std::string(PatternIn(row.slot)->GetNameOfPattern().CString()), row.name);
        const std::vector<PostedMessage> names = m_recorder.Of(MT::e_setPatternName);
        // Exactly one name message: ending the field must not commit twice.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].indices[3], row.slot);
        EXPECT_EQ(names[0].indices[0], e);
        if (!row.hasPattern)
        {
            ASSERT_EQ(m_recorder.Of(MT::e_setPattern).size(), 1u) << "an empty slot gets a pattern first";
            // The order counts, since the name needs a pattern in the slot to go to.
            EXPECT_EQ(m_recorder.seen.front().type, MT::e_setPattern);
            EXPECT_EQ(PatternIn(row.slot)->GetNumberOfSteps(), 16u);
        }
        EXPECT_EQ(Strip().GetMarkedSlot(), -1);
    }
}

TEST_F(PatternSlotMenu, CopyMoveAndSwapOntoOtherSlotsAndOntoThemselves)
{
    // The submenus list patterns by name. Slots 2 and 7 get names of their own right after this,
    // and the others keep S1 to S24, so "Two" and "Seven" each match one row.
    NameSlots();
    const int e = EngineIndex();
    PutPattern(2, 16, "x..x", "Two");
    PutPattern(7, 16, "..x.", "Seven");
    const std::string two = PatternForm(2);
    const std::string seven = PatternForm(7);

    // Move 2 to 8 (slot 7): the copy lands, then the source clears.
    m_recorder.seen.clear();
    ChooseInSubmenu(2, "Move to...", "Seven");
    Settle();
    // The source is cleared only after the copy has been posted; the other way round there would
    // be nothing left to copy.
    EXPECT_EQ(PostedTypes(), (std::vector<uint32_t>{MT::e_setPattern, MT::e_clearPattern}));
    // Index 0 is the engine and index 3 the slot that is written, here the target 7. The clear
    // that follows carries the source, 2, in the same place.
    EXPECT_EQ(m_recorder.seen[0].indices, (std::vector<int32_t>{e, -1, -1, 7, -1, -1}));
    EXPECT_EQ(m_recorder.seen[1].indices[3], 2);
    EXPECT_EQ(UndoTop(), "Moved pattern 3 to 8");
    EXPECT_STREQ(PatternIn(7)->GetNameOfPattern().CString(), "Two");
    EXPECT_TRUE(PatternIn(2)->IsEmpty(false)) << "not left in both slots";
    EXPECT_FALSE(PatternIn(7)->IsEmpty(false));
    // One undo puts both slots back: a move is a single entry although it posts two messages.
    Undo();
    EXPECT_EQ(PatternForm(2), two);
    EXPECT_EQ(PatternForm(7), seven);

    // Copy 3 to 8.
    m_recorder.seen.clear();
    ChooseInSubmenu(2, "Copy to...", "Seven");
    Settle();
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_setPattern});
    EXPECT_EQ(UndoTop(), "Copied pattern 3 to 8");
    EXPECT_STREQ(PatternIn(7)->GetNameOfPattern().CString(), "Two");
    EXPECT_FALSE(PatternIn(2)->IsEmpty(false));
    // Taken back, so that the swap starts from the same two patterns.
    Undo();
    EXPECT_EQ(PatternForm(7), seven);

    // Swap 3 and 8.
    m_recorder.seen.clear();
    ChooseInSubmenu(2, "Swap with...", "Seven");
    Settle();
    ASSERT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_swapPatterns});
    // A swap names the clicked slot in index 3 and the other one in its first value, and needs
    // only this one message for both.
    EXPECT_EQ(m_recorder.seen[0].indices[3], 2);
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 7);
    EXPECT_EQ(UndoTop(), "Swapped patterns");
    EXPECT_STREQ(PatternIn(2)->GetNameOfPattern().CString(), "Seven");
    EXPECT_STREQ(PatternIn(7)->GetNameOfPattern().CString(), "Two");
    Undo();
    EXPECT_EQ(PatternForm(2), two);

    // Onto itself: a copy posts a copy of the same, a swap posts equal
    // slots, a move does nothing at all.
    const int undoCount = UndoCount();
    m_recorder.seen.clear();
    ChooseInSubmenu(2, "Copy to...", "Two");
    Settle();
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_setPattern});
    EXPECT_EQ(PatternForm(2), two);
    m_recorder.seen.clear();
    ChooseInSubmenu(2, "Swap with...", "Two");
    Settle();
    ASSERT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_swapPatterns});
    EXPECT_EQ(m_recorder.seen[0].values[0].ValueAsInt(), 2);
    EXPECT_EQ(PatternForm(2), two);
    m_recorder.seen.clear();
    ChooseInSubmenu(2, "Move to...", "Two");
    Settle();
    // A move onto itself that went through would clear its own source after the copy and lose the
    // pattern.
    EXPECT_TRUE(m_recorder.seen.empty());
    EXPECT_EQ(UndoCount(), undoCount + 2);
    EXPECT_EQ(PatternForm(2), two);
    EXPECT_EQ(Strip().GetMarkedSlot(), -1);
}

TEST_F(PatternSlotMenu, TheClipboardAlertsSayWhatFailed)
{
    // Alerts go to this object while it lives, so they can be read back and do not wait for an
    // answer.
    VCtrl::ScriptedDialogs dialogs;
    RemovePattern(3);
    m_torva->GetClipboard()->CopyPattern(m_torva, EngineIndex(), 3); // empties the clipboard
    m_recorder.seen.clear();
    ChooseIn(3, "Cut");
    Settle();
    // (No snapshot can be taken of a slot without a pattern.)
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_clearPattern}) << "a cut clears even when the copy failed";
    ChooseIn(3, "Copy");
    std::vector<VCtrl::ScriptedDialogs::Call> alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    // One alert comes from the cut and one from the copy, both with the same text.
    ASSERT_EQ(alerts.size(), 2u);
    for (const auto& alert : alerts) EXPECT_EQ(alert.text, "Failed to copy the pattern, because of a clipboard error?");

    // Paste with nothing pasteable: the entry and the selection come first.
    dialogs.ClearCalls();
    m_recorder.seen.clear();
    // Called directly, because the menu shows Paste disabled when there is nothing to paste.
    Strip().DoPaste(4);
    Settle();
    // The slot is selected, but no pattern is set after it. The undo entry stays as well, although
    // the paste failed.
    EXPECT_EQ(PostedTypes(), std::vector<uint32_t>{MT::e_selectPattern});
    EXPECT_EQ(UndoTop(), "Pasting pattern");
    alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Failed to paste the pattern, because of a clipboard error?");
}

// Whole-pattern replacements leave a locked slot as it is; a swap only
// moves patterns and goes ahead; conversion is in its own tests.
TEST_F(PatternSlotMenu, PasteCopyAndMoveOntoALockedSlotPostNothing)
{
    NameSlots();
    PutPattern(2, 16, "x...", "Two");
    PutPattern(7, 16, "..x.", "Seven");
    PatternIn(7)->InvertLockState();
    // With a pattern on the clipboard Paste is enabled, so only the lock can be what stops it.
    m_torva->GetClipboard()->CopyPattern(m_torva, EngineIndex(), 2);
    const std::string seven = PatternForm(7);
    const int undoCount = UndoCount();
    // Both take slot 2 as the source and the locked slot 7 as the target.
    for (const auto& [sub, item] : {std::pair{"Copy to...", "Seven"}, std::pair{"Move to...", "Seven"}})
    {
        SCOPED_TRACE(sub);
        m_recorder.seen.clear();
        ChooseInSubmenu(2, sub, item);
        Settle();
        EXPECT_TRUE(m_recorder.seen.empty());
    }
    m_recorder.seen.clear();
    ChooseIn(7, "Paste");
    Settle();
    EXPECT_TRUE(m_recorder.seen.empty());
    EXPECT_EQ(UndoCount(), undoCount) << "nothing recorded either";
    EXPECT_EQ(PatternForm(7), seven);
    // A move that cleared its source without having written the target would lose the pattern.
    EXPECT_FALSE(PatternIn(2)->IsEmpty(false)) << "the move left its source";

    // Index 2 receives the locked pattern, and its lock comes along.
    ChooseInSubmenu(2, "Swap with...", "Seven");
    Settle();
    EXPECT_STREQ(PatternIn(2)->GetNameOfPattern().CString(), "Seven");
    EXPECT_TRUE(PatternIn(2)->IsObjectLocked()) << "the lock goes with its pattern";
}

TEST_F(PatternSlotMenu, GoldenMenuWithCopyToOpen)
{
    NameSlots();
    for (int i : {1, 4, 6}) PutPattern(i, 16, "x.x.", nullptr);
    // Named again, because the three slots have just been given new patterns and the submenu shows
    // the names.
    NameSlots();
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = MenuOf(4);
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenuItem* copy = ItemNamed(*menu, "Copy to...");
    ASSERT_NE(copy, nullptr);
    Drive().Move(RootDriver::CentreOf(*copy));
    // If the move alone has not opened the submenu, a click on the row is tried before waiting.
    if (!menu->GetOpenSubMenu()) Drive().Click(RootDriver::CentreOf(*copy));
    // At most 30 steps of 50 on the bench's clock, 1500 in all, so a submenu that never opens ends
    // in the assertion below and not in an endless loop.
    for (int i = 0; i < 30 && !menu->GetOpenSubMenu(); ++i)
    {
        AdvanceClock(50);
        Drive().Pump(1);
        Tick();
    }
    ASSERT_NE(menu->GetOpenSubMenu(), nullptr) << "hovering opens the submenu";
    EXPECT_TRUE(Snapshot("slot-menu.png", "pattern-editor"));
    // Closed again, since the menu is shared and would otherwise stay open past the picture.
    menu->Disappear();
}

} // namespace
} // namespace TorvaTest
