// Table columns: their rows (only cells, ids by position), inserting and
// removing in the middle, and the selection requests that real clicks on
// the cells send to the table, recorded by a fake table.
#include "Ctrl.h"
#include "CtrlCellWithTextAndButton.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "RootDriver.h"
#include "SerializationNode.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlCell;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlTableColumn;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// The table's side: each request as one line; its selection is a set.
class RecordingTable : public VCtrl::ICtrlTableViewInternalDelegate
{
public:
    // The answer comes from the set the test fills, while the requests below only write to the
    // log. A row's state therefore stays as the case set it from the press to the release.
    bool IsRowSelected(unsigned row) const override { return selected.count(row) != 0; }
    void ToggleRowSelection(unsigned row) override { log.push_back("toggle " + std::to_string(row)); }
    void AddRowToSelectionContiguous(unsigned row) override { log.push_back("extend " + std::to_string(row)); }
    void AddRowToSelection(unsigned row) override { log.push_back("select " + std::to_string(row)); }
    void ClearRowSelection() override { log.push_back("clear"); }
    // No click on a cell is expected to ask about columns. The column requests still log a line,
    // so one that slipped through would break the comparison of the log.
    bool IsColumnSelected(unsigned) const override { return false; }
    void ToggleColumnSelection(unsigned) override { log.push_back("column"); }
    void AddColumnToSelectionContiguous(unsigned) override { log.push_back("column"); }
    void AddColumnToSelection(unsigned) override { log.push_back("column"); }
    void ClearColumnSelection() override { log.push_back("column"); }
    void SetColumnWidth(unsigned, unsigned) override { log.push_back("width"); }

    std::set<unsigned> selected;
    Log log;
};

// The library is set up and taken down around each test. Handles held in a test body are gone
// before TearDown runs, so the library outlives them.
class TableColumn : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }

    // Starts with height 0 and lets the added cells stretch the column: three texts give 3 * 20 =
    // 60. The width of 100 is set first and the rows take it over.
    static VObjectRef<CtrlTableColumn> Column(std::initializer_list<const char*> texts)
    {
        auto column = CtrlTableColumn::NewTyped();
        column->SetRect(0, 0, 100, 0);
        for (const char* text : texts) column->AddCell(SString(text));
        return column;
    }
    // Each row as "text:id@y".
    static Log Rows(const CtrlTableColumn& column)
    {
        Log rows;
        for (const VObjectRef<Ctrl>& row : column.Children())
        {
            // The unchecked cast holds because a column refuses children that are not cells, which
            // the test of the rows proves with a plain Ctrl.
            const auto* cell = static_cast<const CtrlCell*>(row.get());
            rows.push_back(cell->GetText().StdString() + ":" + std::to_string(cell->ID()) + "@" +
                           std::to_string(cell->Y()));
        }
        return rows;
    }
};

TEST_F(TableColumn, ANewColumnStacksRowsTwentyHighWithoutGapsButItsStoredFormDefaultsToFifty)
{
    auto column = CtrlTableColumn::NewTyped();
    EXPECT_EQ(column->GetChildDimension(), 20u);
    EXPECT_EQ(column->GetIntraSpacing(), 0u);
    for (unsigned margin : {column->GetTopSpacing(), column->GetBottomSpacing(), column->GetLeftSpacing(),
                            column->GetRightSpacing()})
        EXPECT_EQ(margin, 0u);
    EXPECT_TRUE(column->IsVertical());
    EXPECT_EQ(column->GetMinWidth(), 0u);
    // 4294967295 is the largest 32-bit unsigned value, so a new column has no practical upper
    // limit.
    EXPECT_EQ(column->GetMaxWidth(), 4294967295u);
    EXPECT_TRUE(column->IsResizable());
    EXPECT_TRUE(column->GetTitle().IsEmpty());
    EXPECT_EQ(column->GetDelegate(), nullptr);

    // Written, the column keeps its 20; read without it, 50.
    SerializationNode out(SString("CtrlTableColumn"), SString("c"));
    column->Serialize(out, VFoundation::ISerializable::kSerializeStore);
    // The 20 has to survive this step because the stored form's default is 50, not the 20 that
    // NewTyped sets.
    out.RemoveDefaultAttributes(false);
    EXPECT_EQ(out.GetAttributeAsString(SString("intChildDimension")).StdString(), "20");
    SerializationNode bare(SString("CtrlTableColumn"), SString("c"));
    // Restoring from a node without attributes overwrites the live 20. A stored column that leaves
    // out intChildDimension therefore comes back with rows 50 high.
    column->Serialize(bare, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(column->GetChildDimension(), 50u);
}

TEST_F(TableColumn, RowsAreItsCellsInOrderEachWithItsPositionPlusOneAsId)
{
    auto empty = CtrlTableColumn::NewTyped();
    auto foreign = CtrlCell::NewTyped();
    // A cell that is not found gives the number of rows, here 0. In an empty column that equals
    // the index of a first row, so callers have to compare the result with the row count.
    EXPECT_EQ(empty->GetRowIndexOfCell(foreign), 0u);
    EXPECT_FALSE(empty->GetCellAt(0));

    auto column = Column({"a", "b", "c"});
    // Row index 1 shows the pattern: its id is 1 + 1 = 2 and its y is 1 * 20 = 20.
    EXPECT_EQ(Rows(*column), (Log{"a:1@0", "b:2@20", "c:3@40"}));
    EXPECT_EQ(column->GetRect(), TRect<int>(0, 0, 100, 60));
    EXPECT_EQ(column->GetCellAt(1)->GetText().StdString(), "b");
    EXPECT_EQ(column->GetCellAt(1)->GetRect(), TRect<int>(0, 20, 100, 20));
    EXPECT_FALSE(column->GetCellAt(3));
    EXPECT_EQ(column->GetRowIndexOfCell(column->GetCellAt(2)), 2u);
    EXPECT_EQ(column->GetRowIndexOfCell(foreign), 3u) << "not a row: the number of rows";
    EXPECT_EQ(column->GetCellAt(0)->GetBoundsResizeMode(), 1);

    // Only cells: a plain control is refused and nothing changes.
    auto label = Ctrl::NewTyped();
    EXPECT_FALSE(column->AddChild(label.get()));
    EXPECT_FALSE(column->AddChildToArrayOnly(nullptr));
    // The refused control must not keep the column as its parent, or it would point at a column
    // that does not list it.
    EXPECT_EQ(label->GetParent(), nullptr);
    EXPECT_EQ(Rows(*column), (Log{"a:1@0", "b:2@20", "c:3@40"}));

    // AddChild numbers the row once and listens to it.
    auto added = CtrlCell::NewTyped();
    added->SetText(SString("d"));
    EXPECT_TRUE(column->AddChild(added.get()));
    EXPECT_EQ(Rows(*column).back(), "d:4@60");
    EXPECT_EQ(*added->GetEventListForListener(column.get()), 6u);
}

// The row passed in is the one to insert after. An index past the end falls back to row 0: with
// three rows, 7 puts the new cell at index 1, just as 0 would.
TEST_F(TableColumn, InsertingGoesAfterTheRowOrAfterRowZeroAndRenumbersTheRowsAfterIt)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> start;
        unsigned long row;
        Log after;
    };
    const Case cases[] = {
        {"after a middle row", {"a", "b", "c"}, 1, {"a:1@0", "b:2@20", "new:3@40", "c:4@60"}},
        {"after the last row", {"a", "b", "c"}, 2, {"a:1@0", "b:2@20", "c:3@40", "new:4@60"}},
        {"past the end", {"a", "b", "c"}, 7, {"a:1@0", "new:2@20", "b:3@40", "c:4@60"}},
        {"into an empty column", {}, 0, {"new:1@0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built by hand because Column() takes an initializer_list, which the vector in the case
        // cannot supply.
        auto column = CtrlTableColumn::NewTyped();
        column->SetRect(0, 0, 100, 0);
        for (const char* text : c.start) column->AddCell(SString(text));
        auto cell = CtrlCell::NewTyped();
        cell->SetText(SString("new"));
        column->InsertCell(c.row, cell);
        EXPECT_EQ(Rows(*column), c.after);
        EXPECT_FALSE(column->AreChildPositionsLocked());
        // Uses row 0, which is valid in every case by now, so it is the empty handle alone that
        // makes the call do nothing.
        column->InsertCell(0, VObjectRef<CtrlCell>());
        EXPECT_EQ(Rows(*column), c.after) << "an empty cell changes nothing";
    }

    // A column locked before stays locked: the rows wait for the lock to go.
    auto column = Column({"a", "b"});
    // With positions locked, the insertion below must add the cell but leave the layout alone.
    column->PreventChildRectsBeingUpdated(true);
    auto cell = CtrlCell::NewTyped();
    cell->SetText(SString("new"));
    column->InsertCell(0, cell);
    // Inserting has to put back the lock state it found. If it always unlocked at the end, a
    // caller adding several rows would get a layout after each one.
    EXPECT_TRUE(column->AreChildPositionsLocked());
    // Still 2 * 20, although the column now holds three cells; the third row counts once the lock
    // is released.
    EXPECT_EQ(column->GetRect().height, 40);
    column->PreventChildRectsBeingUpdated(false);
    EXPECT_EQ(Rows(*column), (Log{"a:1@0", "new:2@20", "b:3@40"}));
}

TEST_F(TableColumn, RemovingSkipsMissingRowsInAnyOrderAndTheRestKeepTheirIds)
{
    auto column = Column({"a", "b", "c", "d"});
    // Row 2 is "c" and row 0 is "a"; 9 does not exist and is passed over without stopping the
    // removal of 0.
    column->RemoveCells({2, 9, 0});
    // The rows close up but are not renumbered: "d" is now row 1 with id 4. After a removal an id
    // no longer tells the row's index.
    EXPECT_EQ(Rows(*column), (Log{"b:2@0", "d:4@20"}));
    EXPECT_EQ(column->GetRect().height, 40);
    column->RemoveCells({});
    EXPECT_EQ(Rows(*column), (Log{"b:2@0", "d:4@20"}));
}

// Each case presses and releases on row 1 and compares both halves separately. Command wins over
// shift, and with either modifier only the press makes a request.
TEST_F(TableColumn, ClicksOnTheCellsBecomeTheTablesSelectionRequests)
{
    struct Case
    {
        const char* name;
        int modifiers;
        bool rowSelected;
        Log onPress, onRelease;
    };
    const Case cases[] = {
        {"plain on an unselected row", 0, false, {"select 1"}, {"select 1"}},
        // A press on a selected row waits: the release decides.
        {"plain on a selected row", 0, true, {}, {"select 1"}},
        {"shift", CtrlEvent::kShift, false, {"extend 1"}, {}},
        {"command", CtrlEvent::kCommand, true, {"toggle 1"}, {}},
        {"command and shift", CtrlEvent::kCommand | CtrlEvent::kShift, false, {"toggle 1"}, {}},
    };
    auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 200, 200), nullptr);
    auto column = CtrlTableColumn::NewTyped();
    // The column sits at (10, 10) in the root, so row "b" covers y 30 to 50 there and its centre
    // is near (60, 40).
    column->Init(1, {10, 10, 100, 0}, root.get());
    for (const char* text : {"a", "b", "c"}) column->AddCell(SString(text));
    RecordingTable table;
    column->SetDelegate(&table);
    const TPoint<int> onB = RootDriver::CentreOf(*column->GetCellAt(1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the press, because the column asks the table whether the row is selected when
        // it decides what a plain press does.
        table.selected = c.rowSelected ? std::set<unsigned>{1} : std::set<unsigned>{};
        table.log.clear();
        RootDriver drive(*root);
        drive.Hold(c.modifiers);
        drive.Move(onB);
        drive.Press(onB);
        EXPECT_EQ(table.log, c.onPress);
        // Emptied between the two halves so that a request made by the press cannot pass for one
        // made by the release.
        table.log.clear();
        drive.Release(onB);
        EXPECT_EQ(table.log, c.onRelease);
        drive.Hold(0);
    }

    // A foreign cell's events and clicks without a table are ignored.
    table.log.clear();
    auto foreign = CtrlCell::NewTyped();
    // Handed to the column directly, since a real click could not come from a cell outside it.
    // Looking this cell up would give 3, the row count, so without a check a request for a missing
    // row would go out.
    column->HandleControlEvent(CtrlEvent(foreign.get(), CtrlEvent::eMouseLButtonDown, TPoint<int>(0, 0), 0));
    EXPECT_TRUE(table.log.empty());
    // The same click on "b" made requests above; without a delegate it must neither fail nor reach
    // the old table.
    column->SetDelegate(nullptr);
    RootDriver drive(*root);
    drive.Click(onB);
    EXPECT_TRUE(table.log.empty());
    // The test gives up its own handle first, so that it does not hold the column while the root
    // is torn down.
    column = nullptr;
    root->Uninitialize();
}

} // namespace

TEST_F(TableColumn, AButtonCellIgnoresClicksUntilItHasACallbackThenCallsItOncePerChange)
{
    auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 200, 200), nullptr);
    auto column = CtrlTableColumn::NewTyped();
    column->Init(1, {10, 10, 100, 0}, root.get());
    column->AddCell(SString("a"));
    VObjectRef<VCtrl::CtrlCellWithTextAndButton> cell = column->AddCellWithTextAndButton(SString("Multiple"));
    ASSERT_TRUE(cell);
    // The returned handle and row 1 are the same object, so the caller can set the callback on it
    // without looking the cell up again.
    EXPECT_EQ(column->GetCellAt(1).get(), cell.get());
    EXPECT_EQ(cell->GetText().StdString(), "Multiple");
    EXPECT_TRUE(cell->IsKindOfClass(CtrlCell::TheClass()));
    EXPECT_EQ(VCtrl::CtrlCellWithTextAndButton::TheClass()->Parent(), CtrlCell::TheClass());
    EXPECT_EQ(CtrlCell::TheClass()->Parent(), VCtrl::CtrlPanel::TheClass());

    // The unseen button covers the whole row, so any point of it presses it.
    const auto& button = cell->GetButton();
    // The button's rectangle is relative to its cell, hence the origin 0, 0 although the cell is
    // the second row.
    EXPECT_EQ(button->GetRect(), TRect<int>(0, 0, cell->Width(), cell->Height()));
    EXPECT_EQ(button->GetStyle().get(), VCtrl::CtrlStyle::GetInvisibleStyle().get());
    RootDriver drive(*root);
    const TRect<int> at = cell->AbsRect();
    EXPECT_EQ(drive.Under({at.x + 2, at.y + 2}), button.get());
    EXPECT_EQ(drive.Under({at.Right() - 2, at.Bottom() - 2}), button.get());

    drive.ClickOn(*cell);
    // Read rather than assumed: the test leaves open whether a click without a callback changes
    // the button, and states later expectations relative to this value.
    const bool afterFirst = button->BoolValue();

    std::vector<bool> heard;
    // The lambda holds references to locals of this test, so it may run only while they live. The
    // sender it sees is the button, not the cell.
    cell->SetButtonCallback([&](const CtrlEvent& event) {
        EXPECT_EQ(event.GetSender(), button.get());
        heard.push_back(button->BoolValue());
    });
    drive.ClickOn(*cell);
    drive.Click({at.x + 3, at.Bottom() - 3});
    // Two clicks give exactly two entries, so press and release together report one change. If
    // afterFirst is false, the list reads true, false.
    EXPECT_EQ(heard, (std::vector<bool>{!afterFirst, afterFirst}));

    // A second callback replaces the first.
    int replaced = 0;
    cell->SetButtonCallback([&](const CtrlEvent&) { ++replaced; });
    drive.ClickOn(*cell);
    EXPECT_EQ(replaced, 1);
    // Still the two entries from before: the first callback was dropped, not kept beside the
    // second.
    EXPECT_EQ(heard.size(), 2u);

    // Made by its class name, as skins make it.
    VFoundation::VClass* named = VFoundation::VClass::ClassForClassName("CtrlCellWithTextAndButton");
    ASSERT_NE(named, nullptr);
    VObjectRef<VFoundation::VObject> made = named->NewInstance();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOfClass(VCtrl::CtrlCellWithTextAndButton::TheClass()));
    // Detaches the column, which this test still holds, before the root is torn down.
    column->SetParent(nullptr);
    root->Uninitialize();
}
