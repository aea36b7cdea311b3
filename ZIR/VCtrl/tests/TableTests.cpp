// Tables: the panel's selection rules over click sequences and flags, a
// 3 x 20 table driven by real clicks, drags and wheels in a headless root,
// the panel's drawing on the recording context, cells and cell hosts,
// skins, and the golden picture of a table beside a list box.
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlListBox.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "CtrlTableViewPanelStyle.h"
#include "CtrlTextBox.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlCell;
using VCtrl::CtrlCellHost;
using VCtrl::CtrlEvent;
using VCtrl::CtrlListBox;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::CtrlTableColumn;
using VCtrl::CtrlTableHeader;
using VCtrl::CtrlTableHeaderCell;
using VCtrl::CtrlTableView;
using VCtrl::CtrlTableViewPanel;
using VCtrl::CtrlScrollView;
using VCtrl::CtrlTableViewPanelStyle;
using VCtrl::VMouse;
using VCtrl::ITableSortDelegate;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr int kShift = CtrlEvent::kShift;
constexpr int kCommand = CtrlEvent::kCommand;

// Counts value changes from whatever it listens to, and other event ids pass uncounted. It is
// registered by address, so it has to be removed from its senders before it goes away.
class ValueChangeCounter : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& event) override
    {
        if (event.GetEventID() == CtrlEvent::eValueChanged) ++count;
    }
    int count = 0;
};

// The result is compared as a vector, so the order of the indices matters too; the expected lists
// are ascending.
std::vector<int> Selected(const VCtrl::MultiSelection& selection)
{
    std::vector<int> out;
    selection.GetSelected(out);
    return out;
}

// --- Selection rules -------------------------------------------------------------

// One press or release on row (or column) i with the modifiers.
struct Step
{
    // True for a press, false for the release. The two are separate steps because a press on a
    // selected row acts differently from its release.
    bool down;
    int index;
    int modifiers;
};

std::vector<Step> Click(int index, int modifiers = 0) { return {{true, index, modifiers}, {false, index, modifiers}}; }

// Takes the first list by value and appends to that copy, so a sequence can be reused as a
// building block, for example Then(Click(3), Click(6, kShift)).
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a whole sequence leaves behind, not what one step does. The event count covers every step
// since the counter was last reset.
struct Outcome
{
    std::vector<int> selected;
    // The row from which shift extends, or -1 when nothing is selected.
    int anchor;
    int events;
};

struct SelectionCase
{
    const char* name;
    std::vector<Step> steps;
    Outcome multiple; // several may be selected
    Outcome single;   // one at most
};

// The one table of rules for rows and columns, with one outcome for multiple selection and one for
// single. In every case the single mode reports twice as many events as the multiple mode, because
// each request that acts counts two there instead of one.
std::vector<SelectionCase> SelectionCases()
{
    // A press without its release, to show that the press alone leaves {3, 5} and the event count
    // untouched.
    const std::vector<Step> pressOnSelected = {{true, 5, 0}};
    // Traced for the plain click: the press selects 3 and the release selects it again, so 2
    // events with several rows allowed and 4 with one. A shift click acts on the press only, which
    // gives 2 + 1 = 3 or 4 + 2 = 6.
    return {
        {"plain click", Click(3), {{3}, 3, 2}, {{3}, 3, 4}},
        {"shift extends from the anchor", Then(Click(3), Click(6, kShift)), {{3, 4, 5, 6}, 3, 3}, {{6}, 6, 6}},
        {"shift upwards", Then(Click(6), Click(2, kShift)), {{2, 3, 4, 5, 6}, 6, 3}, {{2}, 2, 6}},
        {"command adds", Then(Click(3), Click(5, kCommand)), {{3, 5}, 3, 3}, {{5}, 5, 6}},
        {"command on the selected row", Then(Click(3), Click(3, kCommand)), {{}, -1, 3}, {{3}, 3, 6}},
        {"a press on a selected row keeps the selection until the release",
         Then(Then(Click(3), Click(5, kCommand)), pressOnSelected), {{3, 5}, 3, 3}, {{5}, 5, 6}},
        {"the release then leaves the row alone", Then(Then(Click(3), Click(5, kCommand)), Click(5)), {{5}, 5, 4},
         {{5}, 5, 8}},
        {"toggling the anchor out leaves none, shift then starts afresh",
         Then(Then(Click(2, kCommand), Click(2, kCommand)), Click(6, kShift)), {{6}, 6, 3}, {{6}, 6, 6}},
        {"shift and command releases change nothing", {{false, 4, kShift}, {false, 4, kCommand}}, {{}, -1, 0}, {{}, -1, 0}},
        {"a plain press on an unselected row selects it", {{true, 7, 0}}, {{7}, 7, 1}, {{7}, 7, 2}},
    };
}

// A table of three columns and ten rows without a root. Steps go straight to the column or header
// as events, so the selection rules are tested apart from hit testing and layout.
class TableSelection : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_table = CtrlTableView::NewTyped();
        for (const char* title : {"A", "B", "C"})
        {
            // Width 60, minimum 20, maximum 200. The three widths add up to 180, which the test of
            // the panel's size relies on.
            VObjectRef<CtrlTableColumn> column = m_table->AddColumn(SString(title), 60, 20, 200);
            for (int r = 0; r < 10; ++r) column->AddCell(SString("x"));
        }
        // Registered after the table is filled, so nothing that happens while it is built reaches
        // the counter.
        Panel().AddListener(&m_counter, CtrlEvent::eValueChanged);
    }
    void TearDown() override
    {
        // The counter is a member of the fixture and registered by address, so it is taken off
        // while the panel still exists.
        Panel().RemoveListener(&m_counter);
        // Members are destroyed only after TearDown. Without this line the table would be released
        // after the library is already down.
        m_table = nullptr;
        VCtrl::UninitializeLibrary();
    }
    CtrlTableViewPanel& Panel() const { return *m_table->GetTableViewPanel(); }
    // Sends each step to the middle column as if one of its cells had been clicked. Indices must
    // stay below 10, since GetCellAt gives an empty handle past the last row.
    void RunRows(const std::vector<Step>& steps)
    {
        CtrlTableColumn& column = *m_table->GetColumnAt(1);
        for (const Step& s : steps)
            column.HandleControlEvent(CtrlEvent(column.GetCellAt(static_cast<unsigned>(s.index)).get(),
                                                s.down ? CtrlEvent::eMouseLButtonDown : CtrlEvent::eMouseLButtonUp,
                                                {5, 5}, s.modifiers));
    }
    // The same for header cells. The index is folded by remainder, so 3 and 6 both land on column
    // 0, 5 on column 2 and 7 on column 1.
    void RunColumns(const std::vector<Step>& steps)
    {
        CtrlTableHeader& header = *m_table->GetTableHeader();
        for (const Step& s : steps)
        {
            // Three columns: the sequences' indices fold onto them.
            Ctrl* cell = header.GetChildAtIndex(static_cast<unsigned>(s.index % 3));
            header.HandleControlEvent(CtrlEvent(cell, s.down ? CtrlEvent::eMouseLButtonDown : CtrlEvent::eMouseLButtonUp,
                                                {5, 5}, s.modifiers));
        }
    }

    VObjectRef<CtrlTableView> m_table;
    ValueChangeCounter m_counter;
};

TEST_F(TableSelection, ClickSequencesFollowTheRulesUnderEveryCombinationOfTheFourFlags)
{
    // The four low bits of the counter stand for the four flags, so 16 rounds cover every
    // combination. Round 6, for example, allows rows and several columns, but neither several rows
    // nor columns at all.
    for (int flags = 0; flags < 16; ++flags)
    {
        const bool multiRows = (flags & 1) != 0;
        const bool allowRows = (flags & 2) != 0;
        const bool multiColumns = (flags & 4) != 0;
        const bool allowColumns = (flags & 8) != 0;
        for (const SelectionCase& c : SelectionCases())
        {
            SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
            // Both kinds are allowed before clearing, so the flags left by the previous round
            // cannot get in the way. The flags under test come after it, on an empty selection.
            Panel().SetAllowsRowSelection(true);
            Panel().SetAllowsColumnSelection(true);
            Panel().ClearRowSelection();
            Panel().ClearColumnSelection();
            Panel().SetAllowsMultiRowSelection(multiRows);
            Panel().SetAllowsRowSelection(allowRows);
            Panel().SetAllowsMultiColumnSelection(multiColumns);
            Panel().SetAllowsColumnSelection(allowColumns);

            // Reset after the setup, because clearing and setting flags may send events of their
            // own.
            m_counter.count = 0;
            RunRows(c.steps);
            // With selection switched off the whole sequence must leave no row, no anchor and no
            // event.
            const Outcome none{{}, -1, 0};
            const Outcome& rows = !allowRows ? none : (multiRows ? c.multiple : c.single);
            EXPECT_EQ(Selected(Panel().GetRowSelections()), rows.selected);
            EXPECT_EQ(Panel().GetRowSelections().GetAnchor(), rows.anchor);
            EXPECT_EQ(m_counter.count, rows.events);
            EXPECT_TRUE(Selected(Panel().GetColumnSelections()).empty()) << "rows leave the columns alone";

            // The columns, through the header, by the same rules and their own flags.
            Panel().ClearRowSelection();
            m_counter.count = 0;
            RunColumns(c.steps);
            const Outcome& columns = !allowColumns ? none : (multiColumns ? c.multiple : c.single);
            std::vector<int> expected;
            // Folds the expected indices as RunColumns folds the steps: {3, 5} becomes {0, 2}.
            // Sorting and removing duplicates then gives the form Selected() returns.
            for (int i : columns.selected) expected.push_back(i % 3);
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            // Ranges do not survive the folding. A click on 3 and a shift click on 6 both hit
            // column 0 and select only {0}, while folding {3, 4, 5, 6} gives {0, 1, 2}. The filter
            // goes by the case's name, so a new case with a shift range needs "shift" in it.
            if (std::string(c.name).find("shift") == std::string::npos)
            {
                EXPECT_EQ(Selected(Panel().GetColumnSelections()), expected);
                EXPECT_EQ(Panel().GetColumnSelections().GetAnchor(), columns.anchor < 0 ? -1 : columns.anchor % 3);
                EXPECT_EQ(m_counter.count, columns.events);
            }
            EXPECT_TRUE(Selected(Panel().GetRowSelections()).empty()) << "columns leave the rows alone";
        }
    }
}

// Also covers the column ranges that the combined test has to leave out.
TEST_F(TableSelection, ColumnsAreOffByDefaultAndShiftSelectsARangeOfColumns)
{
    EXPECT_FALSE(Panel().AllowsColumnSelection());
    EXPECT_FALSE(Panel().AllowsMultiColumnSelection());
    RunColumns(Click(1));
    EXPECT_TRUE(Selected(Panel().GetColumnSelections()).empty());
    EXPECT_EQ(m_counter.count, 0);
    Panel().SetAllowsColumnSelection(true);
    Panel().SetAllowsMultiColumnSelection(true);
    // Indices 0 and 2 need no folding, so this range is a real one: from the anchor 0 to 2, with
    // column 1 filled in between.
    RunColumns(Then(Click(0), Click(2, kShift)));
    EXPECT_EQ(Selected(Panel().GetColumnSelections()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Panel().GetColumnSelections().GetAnchor(), 0);
}

TEST_F(TableSelection, SelectAllRowsOnlyWhereSeveralRowsMayBeSelected)
{
    m_table->SelectAllRows();
    EXPECT_EQ(Selected(Panel().GetRowSelections()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Panel().GetRowSelections().GetAnchor(), 0);
    // Ten rows are selected, but listeners hear of it once, not once per row.
    EXPECT_EQ(m_counter.count, 1);

    Panel().ClearRowSelection();
    m_counter.count = 0;
    // Switched off after the selection was cleared, so an empty result means the call did nothing
    // rather than that it removed rows.
    m_table->SetAllowsMultiRowSelection(false);
    m_table->SelectAllRows();
    EXPECT_TRUE(Selected(Panel().GetRowSelections()).empty());
    EXPECT_EQ(m_counter.count, 0);

    // Mend: a table that allows no row selection gets none from here.
    m_table->SetAllowsMultiRowSelection(true);
    // Several rows are allowed again at this point, so it is this flag alone that stops the call.
    m_table->SetAllowsRowSelection(false);
    m_table->SelectAllRows();
    EXPECT_TRUE(Selected(Panel().GetRowSelections()).empty());
    EXPECT_EQ(m_counter.count, 0);

    // An empty table: nothing selected, and still told.
    m_table->SetAllowsRowSelection(true);
    m_table->RemoveAllColumns();
    m_table->SelectAllRows();
    EXPECT_TRUE(Selected(Panel().GetRowSelections()).empty());
    // The event comes even though no row exists, so a listener cannot take an event to mean that
    // something is selected.
    EXPECT_EQ(m_counter.count, 1);
    // Removing all columns brings the panel back to 10 x 10, unlike narrowing a column, which
    // leaves its width alone.
    EXPECT_EQ(Panel().GetRect(), TRect<int>(0, 0, 10, 10));
    EXPECT_EQ(m_table->GetTableHeader()->ChildCtrlCount(), 0u);
}

// Ids follow the same pattern as the rows in a column: index plus one. The sizes are sums of
// column widths and the height of the tallest column.
TEST_F(TableSelection, ThePanelTakesOnlyColumnsNumbersThemAndNeverShrinks)
{
    EXPECT_FALSE(Panel().AddChild(CtrlCell::NewTyped().get()));
    EXPECT_FALSE(Panel().AddChild(nullptr));
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(m_table->GetColumnAt(i)->ID(), static_cast<int>(i + 1));
    // Past the last column or row the handles are empty, so callers can test them instead of
    // checking the range first.
    EXPECT_FALSE(m_table->GetColumnAt(3));
    EXPECT_FALSE(m_table->GetCellAt(0, 10));
    EXPECT_EQ(m_table->GetCellAt(2, 9)->GetText().StdString(), "x");
    EXPECT_EQ(Panel().GetNumberOfRows(), 10u);
    // 3 * 60 wide; the height below is 10 rows * 20.
    EXPECT_EQ(Panel().Width(), 180);
    EXPECT_EQ(Panel().Height(), 200);
    Panel().SetColumnWidth(0, 100);
    // 100 + 60 + 60. The next column moves to x 100 so that no gap or overlap appears.
    EXPECT_EQ(Panel().Width(), 220);
    EXPECT_EQ(m_table->GetColumnAt(1)->X(), 100);
    // The widths now add up to 30 + 60 + 60 = 150, yet the panel stays at 220 while the column
    // itself does become 30 wide.
    Panel().SetColumnWidth(0, 30);
    EXPECT_EQ(Panel().Width(), 220) << "narrower columns leave the panel's width";
    EXPECT_EQ(m_table->GetColumnAt(0)->Width(), 30);
    m_table->GetColumnAt(0)->AddCell(SString("eleventh"));
    // One column with 11 rows is enough: 11 * 20 = 220, although the other two still have ten.
    EXPECT_EQ(Panel().Height(), 220);
}

// --- A real table in a headless root ---------------------------------------------

class SortRecorder : public ITableSortDelegate
{
public:
    // No preferred direction for any column, so the header cells start without an arrow.
    SortDirection GetDefaultSortDirection(VObjectRef<CtrlTableColumn>) const override { return kSortNone; }
    void SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column) override
    {
        // Keeps a bare pointer, used only to compare identities. The fixture holds the columns for
        // as long as the calls are read.
        calls.emplace_back(direction, column.get());
    }
    std::vector<std::pair<int, CtrlTableColumn*>> calls;
};

// A table of 250 x 200 at (10, 10) inside a 400 x 300 root. Its content is 300 wide and 20 * 20 =
// 400 high, more than fits either way, so both directions can scroll.
class TableInRoot : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 300), nullptr);
        m_table = CtrlTableView::NewTyped();
        m_table->Init(1, {10, 10, 250, 200}, m_root.get());
        // Bars that do not overlay take room from the body, which is why the layout test subtracts
        // their thickness.
        m_table->SetShouldOverlayScrollBars(false);
        // The numbers are width, minimum and maximum. The three columns cover the cases of a drag:
        // limits on both sides here, equal limits in the next, and no upper limit in the last.
        m_columns[0] = m_table->AddColumn(SString("Name"), 100, 40, 160);
        m_columns[1] = m_table->AddColumn(SString("Fixed"), 100, 100, 100);
        m_columns[2] = m_table->AddColumn(SString("Open"), 100, 50, CtrlTableColumn::kNoMaximumWidth);
        for (int c = 0; c < 3; ++c)
        {
            // Holds the layout back while 20 cells go in, so the column arranges its rows once,
            // when the lock is released below.
            m_columns[c]->PreventChildRectsBeingUpdated(true);
            for (int r = 0; r < 20; ++r)
            {
                char text[16];
                std::snprintf(text, sizeof text, "r%dc%d", r, c);
                m_columns[c]->AddCell(SString(text));
            }
            m_columns[c]->PreventChildRectsBeingUpdated(false);
        }
        // Called once the rows exist. The wheel test relies on it and expects a step of 20, the
        // height of a row.
        m_table->UpdateScrollDelta();
    }
    void TearDown() override
    {
        // The cursor belongs to the whole process, and the header test leaves it changed on the
        // way. Setting the arrow keeps one test from influencing the next.
        VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
        // The order matters: first the handles to the table and columns, then the root, and the
        // library last, since the objects need it until they are gone.
        m_table = nullptr;
        for (auto& c : m_columns) c = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    CtrlTableViewPanel& Panel() const { return *m_table->GetTableViewPanel(); }
    // The cast relies on the header holding one header cell per column, in column order. The
    // reference is good only while that column stays in the table.
    CtrlTableHeaderCell& HeaderCell(int column) const
    {
        return *static_cast<CtrlTableHeaderCell*>(m_table->GetTableHeader()->GetChildAtIndex(static_cast<unsigned>(column)));
    }
    // Root coordinates of a point in a header cell.
    TPoint<int> InHeader(int column, int x, int y = 10) const
    {
        // Read anew for each call, so a point follows its cell after a resize. In a drag both ends
        // are worked out before the drag begins.
        const TRect<int> r = HeaderCell(column).AbsRect();
        return {r.x + x, r.y + y};
    }

    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlTableView> m_table;
    VObjectRef<CtrlTableColumn> m_columns[3];
};

TEST_F(TableInRoot, CellClicksReachThePanelThroughTheColumns)
{
    RootDriver drive(*m_root);
    drive.ClickOn(*m_columns[1]->GetCellAt(4));
    EXPECT_EQ(Selected(Panel().GetRowSelections()), (std::vector<int>{4}));
    // Hold gives the driver back, so the click can follow in the same statement. The modifier
    // stays held until the next Hold.
    drive.Hold(kShift).ClickOn(*m_columns[1]->GetCellAt(7));
    EXPECT_EQ(Selected(Panel().GetRowSelections()), (std::vector<int>{4, 5, 6, 7}));
    // Clicked in another column than before: selection belongs to the table's rows, so column 0
    // can take row 5 out of the range made through column 1.
    drive.Hold(kCommand).ClickOn(*m_columns[0]->GetCellAt(5));
    EXPECT_EQ(Selected(Panel().GetRowSelections()), (std::vector<int>{4, 6, 7}));
    EXPECT_EQ(drive.Under(RootDriver::CentreOf(*m_columns[0]->GetCellAt(2))), m_columns[0]->GetCellAt(2).get());
    // The body starts below the header.
    EXPECT_EQ(m_columns[0]->GetCellAt(0)->AbsRect().y, 10 + 20);
}

// The new width is the old one plus the distance dragged, kept within the column's limits. The
// header cell, the columns to the right and the panel all have to follow.
TEST_F(TableInRoot, AHeaderDragResizesTheColumnWithinItsLimitsAndGrowsThePanel)
{
    RootDriver drive(*m_root);
    // The band of a resizable column shows the left-right cursor.
    drive.Move(InHeader(0, 97));
    EXPECT_TRUE(HeaderCell(0).IsOverResizeEdge());
    EXPECT_EQ(VMouse::GetCursor(), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kLeftRightCursor));
    // From 97 to 137 is 40 pixels, so 100 becomes 140. The grab point keeps its distance from the
    // edge, which does not jump to the pointer.
    drive.Drag(InHeader(0, 97), InHeader(0, 137));
    EXPECT_EQ(m_columns[0]->Width(), 140);
    EXPECT_EQ(HeaderCell(0).Width(), 140);
    EXPECT_EQ(m_columns[1]->X(), 140);
    EXPECT_EQ(HeaderCell(1).X(), 140);
    // 140 + 100 + 100: the panel grows with the column.
    EXPECT_EQ(Panel().Width(), 340);
    EXPECT_FALSE(HeaderCell(0).IsResizing());
    // Clamped to the maximum, then to the minimum.
    drive.Drag(InHeader(0, 137), InHeader(0, 400));
    EXPECT_EQ(m_columns[0]->Width(), 160);
    // The cell is 160 wide now, so 157 is again three pixels from its edge. The drag asks for far
    // less than nothing and stops at 40.
    drive.Drag(InHeader(0, 157), InHeader(0, -300));
    EXPECT_EQ(m_columns[0]->Width(), 40);
    EXPECT_EQ(Panel().Width(), 360) << "the panel never shrinks by itself";

    // Equal limits: no band, the arrow, and the press is a click on the header.
    drive.Move(InHeader(1, 97));
    EXPECT_FALSE(HeaderCell(1).IsOverResizeEdge());
    EXPECT_EQ(VMouse::GetCursor(), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    // Allowed here so that the press shows up as a selected column; otherwise a click on the
    // header would leave no trace to check.
    m_table->SetAllowsColumnSelection(true);
    drive.Drag(InHeader(1, 96), InHeader(1, 99));
    EXPECT_EQ(m_columns[1]->Width(), 100);
    EXPECT_TRUE(Panel().IsColumnSelected(1));

    // No maximum: as wide as dragged.
    drive.Drag(InHeader(2, 97), InHeader(2, 597));
    // 100 plus the 500 pixels dragged. The end point lies beyond the root's 400 pixels, so a drag
    // goes on after the pointer has left the root.
    EXPECT_EQ(m_columns[2]->Width(), 600);
    // The sum of 740 is above the 360 the panel had reached, so it grows again, counting the first
    // column at its present 40.
    EXPECT_EQ(Panel().Width(), 40 + 100 + 600);
}

TEST_F(TableInRoot, SortClicksCallTheDelegateWithDirectionsTwoThenAlternating)
{
    SortRecorder sorter;
    m_table->SetSortDelegate(&sorter);
    // The starting state comes from the recorder, whose default direction is kSortNone.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(HeaderCell(c).GetSortDirection(), ITableSortDelegate::kSortNone);
    RootDriver drive(*m_root);
    // The sort area is the square of the header's height left of the band.
    for (int i = 0; i < 3; ++i) drive.Click(InHeader(0, 85));
    // Column 1 has not been sorted yet, so it starts with direction 2 again although column 0 has
    // just had three clicks. Both 76 and 85 fall into the 20 pixel square.
    drive.Click(InHeader(1, 76));
    ASSERT_EQ(sorter.calls.size(), 4u);
    EXPECT_EQ(sorter.calls[0], std::make_pair(2, m_columns[0].get()));
    EXPECT_EQ(sorter.calls[1], std::make_pair(1, m_columns[0].get()));
    EXPECT_EQ(sorter.calls[2], std::make_pair(2, m_columns[0].get()));
    EXPECT_EQ(sorter.calls[3], std::make_pair(2, m_columns[1].get()));
    // Only one column shows an arrow at a time; sorting by column 1 has cleared the one on column
    // 0.
    EXPECT_EQ(HeaderCell(0).GetSortDirection(), ITableSortDelegate::kSortNone);
    EXPECT_EQ(HeaderCell(1).GetSortDirection(), ITableSortDelegate::kSortDown);
    // Outside the sort area a click selects, not sorts.
    m_table->SetAllowsColumnSelection(true);
    drive.Click(InHeader(0, 20));
    EXPECT_EQ(sorter.calls.size(), 4u);
    EXPECT_TRUE(Panel().IsColumnSelected(0));

    // Sets the arrow from code without asking the delegate to sort: the number of calls is still 4
    // further down.
    m_table->SetSortDirectionAndColumn(ITableSortDelegate::kSortUp, m_columns[1]);
    EXPECT_EQ(HeaderCell(1).GetSortDirection(), ITableSortDelegate::kSortUp);
    EXPECT_EQ(HeaderCell(0).GetSortDirection(), ITableSortDelegate::kSortNone);
    // A column that is not in the table matches no header cell, so the call takes away the arrow
    // that was there.
    m_table->SetSortDirectionAndColumn(ITableSortDelegate::kSortUp, CtrlTableColumn::NewTyped());
    EXPECT_EQ(HeaderCell(1).GetSortDirection(), ITableSortDelegate::kSortNone);
    EXPECT_EQ(m_table->GetTableHeader()->GetCellWithTitle(SString("Open")).get(), &HeaderCell(2));
    EXPECT_EQ(m_table->GetTableHeader()->GetCellWithColumn(m_columns[1]).get(), &HeaderCell(1));

    // Without a delegate the arrows go and the whole cell selects.
    m_table->SetSortDelegate(nullptr);
    EXPECT_EQ(HeaderCell(0).GetSortDelegate(), nullptr);
    // This point lay in the sort area before. With no delegate it selects the column and the
    // recorder hears nothing more.
    drive.Click(InHeader(1, 85));
    EXPECT_EQ(sorter.calls.size(), 4u);
    EXPECT_TRUE(Panel().IsColumnSelected(1));
}

TEST_F(TableInRoot, HorizontalWheelMovesHeaderAndBodyTogetherAVerticalOneOnlyTheBody)
{
    RootDriver drive(*m_root);
    const TPoint<int> body = RootDriver::CentreOf(*m_columns[0]->GetCellAt(3));
    const CtrlTableHeader& header = *m_table->GetTableHeader();
    ASSERT_EQ(m_table->GetVerticalScrollBar()->GetWheelDelta(), 20) << "one row a wheel step";
    // Shift turns the wheel sideways. The columns are 300 wide in a body of less than 250, so
    // there is room to move, and a negative step shifts the content left.
    drive.Hold(kShift).Wheel(body, -1.0f);
    EXPECT_LT(Panel().X(), 0);
    EXPECT_EQ(header.X(), Panel().X());
    // Kept to show that the vertical steps that follow leave the horizontal position as it is.
    const int x = Panel().X();
    drive.Hold(0).Wheel(body, -2.0f);
    EXPECT_LT(Panel().Y(), 0);
    // The header must stay in view while the rows scroll under it, so its y does not change.
    EXPECT_EQ(header.Y(), 0);
    EXPECT_EQ(header.X(), x);
    EXPECT_EQ(Panel().X(), x);
}

TEST_F(TableInRoot, LayoutLeavesRoomForTheHeaderUntilItIsRemoved)
{
    CtrlScrollView& view = *m_table->GetScrollView();
    CtrlScrollView& headerView = *m_table->GetHeaderScrollView();
    // The thickness of the bars is read from the table, so the test does not depend on its value.
    const int t = m_table->GetScrollbarMajorDimension();
    EXPECT_EQ(headerView.GetName().StdString(), "HeaderScrollContainerView");
    EXPECT_TRUE(headerView.IsDynamicCtrl());
    // Header and body views share one horizontal bar. That is what keeps their columns lined up
    // when the table scrolls.
    EXPECT_EQ(headerView.GetHorizontalScrollBar(), m_table->GetHorizontalScrollBar());
    EXPECT_EQ(view.GetRect(), TRect<int>(0, 20, 250 - t, 200 - 20 - t));
    // As wide as the body, not as the table, so the header too stops where the vertical bar
    // begins.
    EXPECT_EQ(headerView.GetRect(), TRect<int>(0, 0, 250 - t, 20));
    EXPECT_EQ(m_table->GetVerticalScrollBar()->GetRect(), TRect<int>(250 - t, 20, t, 200 - 20 - t));
    EXPECT_EQ(m_table->GetMinRect().height, 200 - t - 20);
    // Has to reach both sides: the body moves down to 30 and the header cells become 30 high.
    m_table->SetHeaderHeight(30);
    EXPECT_EQ(view.GetRect().y, 30);
    EXPECT_EQ(HeaderCell(0).Height(), 30);
    m_table->RemoveHeader();
    // The header's view is hidden, not destroyed, so the reference taken above can still be used
    // here.
    EXPECT_FALSE(headerView.IsVisible());
    EXPECT_EQ(view.GetRect(), TRect<int>(0, 0, 250 - t, 200 - t));
    EXPECT_EQ(m_table->GetVerticalScrollBar()->GetRect(), TRect<int>(250 - t, 0, t, 200 - t));
}

TEST_F(TableInRoot, ACellHostPassesARealButtonsAndKnobsValues)
{
    VObjectRef<CtrlCellHost> buttonCell = CtrlCellHost::NewTyped();
    VObjectRef<CtrlCellHost> knobCell = CtrlCellHost::NewTyped();
    // The hosts are cells, so a column accepts them like any other row. They become rows 20 and
    // 21, at y 400 and 420.
    m_columns[0]->AddChild(buttonCell.get());
    m_columns[0]->AddChild(knobCell.get());
    VObjectRef<VCtrl::CtrlButton> button = VCtrl::CtrlButton::NewTyped();
    VObjectRef<VCtrl::CtrlKnob> knob = VCtrl::CtrlKnob::NewTyped();
    buttonCell->SetHostedControl(button.get());
    knobCell->SetHostedControl(knob.get());
    EXPECT_EQ(button->GetRect(), TRect<int>(0, 0, 100, 20)) << "the control fills its cell";
    ValueChangeCounter heard;
    buttonCell->AddListener(&heard, CtrlEvent::eValueChanged);
    knobCell->AddListener(&heard, CtrlEvent::eValueChanged);

    RootDriver drive(*m_root);
    // The new rows lie far below the visible part, and a real click can only hit what shows. 1000
    // is more than the 440 pixels of content, so the table ends up at its last rows.
    m_table->ScrollTo(-1, 1000);
    drive.ClickOn(*button);
    EXPECT_TRUE(button->BoolValue());
    EXPECT_TRUE(buttonCell->BoolValue());
    // The listener is on the cell, not on the button, so this event has been passed on by the
    // host.
    EXPECT_EQ(heard.count, 1);
    // Values go the other way too: setting the cell changes the control inside it.
    buttonCell->SetValue(false);
    EXPECT_FALSE(button->BoolValue());

    const TPoint<int> centre = RootDriver::CentreOf(*knob);
    drive.Drag(centre, {centre.x, centre.y - 10});
    EXPECT_GT(knob->FloatValue(), 0.0f);
    EXPECT_FLOAT_EQ(knobCell->FloatValue(), knob->FloatValue());
    // At least one more than the button's single event; a drag may report several changes on its
    // way, so the exact number is left open.
    EXPECT_GE(heard.count, 2);
    knobCell->SetValue(0.25f);
    EXPECT_FLOAT_EQ(knob->FloatValue(), 0.25f);
    // The counter is a local, while both cells live on in the fixture's column, so it has to be
    // taken off before the test ends.
    buttonCell->RemoveListener(&heard);
    knobCell->RemoveListener(&heard);

    // A text box's text; nothing else has one.
    VObjectRef<VCtrl::CtrlTextBox> text = VCtrl::CtrlTextBox::NewTyped();
    text->SetText(SString("Kick"));
    VObjectRef<CtrlCellHost> textCell = CtrlCellHost::NewTyped();
    textCell->SetHostedControl(text.get());
    EXPECT_EQ(textCell->StringValue().StdString(), "Kick");
    // A knob has a value but no text, and the host answers with an empty string.
    EXPECT_EQ(knobCell->StringValue().StdString(), "");
    // A new control replaces the old one among the cell's children.
    textCell->SetHostedControl(VCtrl::CtrlButton::NewTyped().get());
    EXPECT_EQ(textCell->ChildCtrlCount(), 1u);
    // The text box is still alive through the test's own handle, but its link to the cell has been
    // cut.
    EXPECT_EQ(text->GetParent(), nullptr);
}

// --- Cells -------------------------------------------------------------------------

class CountingCell : public CtrlCell
{
public:
    // Counts the request and then passes it on, so the cell behaves as usual.
    void Invalidate() override
    {
        ++invalidations;
        CtrlCell::Invalidate();
    }
    int invalidations = 0;
};

TEST(TableCells, ACellDrawsOnlyItsTextAndAnUnchangedTextDoesNotInvalidate)
{
    // The inner block makes sure that every handle in this test is released before the library is
    // taken down.
    VCtrl::InitializeLibrary();
    {
        auto cell = VFoundation::MakeRef<CountingCell>();
        cell->SetRect(0, 0, 80, 20);
        // Setting the rectangle may invalidate as well, so counting starts after it.
        cell->invalidations = 0;
        cell->SetText(SString("Snare"));
        EXPECT_EQ(cell->invalidations, 1);
        cell->SetText(SString("Snare"));
        EXPECT_EQ(cell->invalidations, 1);
        RecordingGraphicsContext g;
        cell->Draw(g);
        // Stops the test unless there is exactly one call, since the lines below read the first
        // entry.
        ASSERT_EQ(g.GetCalls().size(), 1u) << testing::PrintToString(g.GetLog());
        EXPECT_EQ(g.GetCalls()[0].name, "DrawText");
        EXPECT_EQ(g.GetCalls()[0].text, "Snare");

        // Without a control, the base values and no text.
        VObjectRef<CtrlCellHost> empty = CtrlCellHost::NewTyped();
        // With nothing to pass it to, the host keeps the value itself: 0.5 comes back as a float
        // and reads as false.
        empty->SetValue(0.5f);
        EXPECT_FLOAT_EQ(empty->FloatValue(), 0.5f);
        EXPECT_FALSE(empty->BoolValue());
        EXPECT_EQ(empty->StringValue().StdString(), "");
        empty->SetText(SString("hidden"));
        RecordingGraphicsContext h;
        empty->Draw(h);
        EXPECT_TRUE(h.GetCalls().empty()) << "a host never draws its own text";
    }
    VCtrl::UninitializeLibrary();
}

// --- Drawing -------------------------------------------------------------------------

class PanelDrawing : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }

    // Builds a panel whose columns are 50 wide and lie edge to edge. The cells are empty, so they
    // add no text to the log, and each style key has its own colour, so a logged call shows which
    // key it used.
    static VObjectRef<CtrlTableViewPanel> Make(int columns, int rows)
    {
        VObjectRef<CtrlTableViewPanel> panel = CtrlTableViewPanel::NewTyped();
        panel->SetSpacing(0, 0, 0, 0, 0, false);
        auto style = CtrlTableViewPanelStyle::NewTyped();
        style->SetAttribute(CtrlStyle::colFill, SColour(255, 255, 255, 255));
        style->SetAttribute(CtrlStyle::colAltFill, SColour(1, 1, 1, 255));
        style->SetAttribute(CtrlTableViewPanelStyle::colRowSelection, SColour(2, 2, 2, 255));
        style->SetAttribute(CtrlTableViewPanelStyle::colSecRowSelection, SColour(3, 3, 3, 255));
        style->SetAttribute(CtrlTableViewPanelStyle::colRowDivider, SColour(4, 4, 4, 255));
        style->SetAttribute(CtrlTableViewPanelStyle::colSelectedRowDivider, SColour(5, 5, 5, 255));
        style->SetAttribute(CtrlTableViewPanelStyle::colColDivider, SColour(6, 6, 6, 255));
        style->SetAttribute(CtrlTableViewPanelStyle::colColSelection, SColour(7, 7, 7, 255));
        style->SetAttribute(CtrlStyle::colBorder, SColour(8, 8, 8, 255));
        style->SetAttribute(CtrlStyle::optDrawBorder, true);
        panel->SetStyle(style);
        for (int c = 0; c < columns; ++c)
        {
            VObjectRef<CtrlTableColumn> column = CtrlTableColumn::NewTyped();
            column->SetRect(0, 0, 50, 0);
            // Setting the parent is what adds the column to the panel.
            column->SetParent(panel.get());
            // Matters here because one test asks for 10,000 rows a column; without the lock each
            // added row could arrange all the others again.
            column->PreventChildRectsBeingUpdated(true);
            for (int r = 0; r < rows; ++r) column->AddCell(SString());
            column->PreventChildRectsBeingUpdated(false);
        }
        return panel;
    }
    static std::vector<std::string> Log(CtrlTableViewPanel& panel)
    {
        RecordingGraphicsContext g;
        panel.Draw(g);
        return g.GetLog();
    }
    // rfind with position 0 can match only at the start, so this counts lines that begin with the
    // prefix. Prefixes end in a comma or a full number to keep 0 apart from 0.5.
    static int CountStarting(const std::vector<std::string>& log, const std::string& prefix)
    {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(PanelDrawing, RowsDividersHighlightSelectedColumnsAndBorderInOrder)
{
    VObjectRef<CtrlTableViewPanel> panel = Make(2, 4);
    panel->SetAllowsColumnSelection(true);
    panel->AddRowToSelection(1);
    // Toggling adds row 2 but leaves the anchor on 1, so the two selected rows draw in different
    // colours.
    panel->ToggleRowSelection(2);
    panel->AddColumnToSelection(1);
    panel->HighlightRow(3);
    const std::vector<std::string> log = Log(*panel);
    std::vector<std::string> drawn;
    // Keeps the drawing calls and drops the rest of the log, so the list below does not depend on
    // how the panel sets up its state.
    for (const std::string& s : log)
        if (s.rfind("Draw", 0) == 0) drawn.push_back(s);
    // A row's fill starts one pixel in and down and is 19 high, which leaves the divider free: row
    // 1 at y 20 gives (1, 21, 99, 19). The line under a row takes the selected colour when the row
    // after it is selected, so those at 20 and 40 do and the one at 60 does not.
    const std::vector<std::string> expected = {
        "DrawRectSolid(0, 0, 100, 80) rgba(255,255,255,255)",
        // Row 0: the top line too; the next row is selected.
        "DrawLine(0, 20, 100, 20) rgba(5,5,5,255) w=1 s=0",
        "DrawLine(0, 0, 100, 0) rgba(5,5,5,255) w=1 s=0",
        // Row 1: the anchor.
        "DrawRectSolid(1, 21, 99, 19) rgba(2,2,2,255)",
        "DrawLine(0, 40, 100, 40) rgba(5,5,5,255) w=1 s=0",
        // Row 2: secondary.
        "DrawRectSolid(1, 41, 99, 19) rgba(3,3,3,255)",
        "DrawLine(0, 60, 100, 60) rgba(4,4,4,255) w=1 s=0",
        // Row 3: alternate and highlighted, no line below the last row.
        "DrawRectSolid(1, 61, 99, 19) rgba(1,1,1,255)",
        "DrawRoundedRect(0, 60, 100, 20, 5) rgba(2,2,2,255) w=2 s=0",
        // The second column: its divider, its right edge, its selection.
        "DrawLine(50.5, 0.5, 50.5, 79.5) rgba(6,6,6,255) w=1 s=0",
        "DrawLine(100.5, 0.5, 100.5, 79.5) rgba(6,6,6,255) w=1 s=0",
        "DrawRect(49, 1, 52, 78) rgba(7,7,7,255) w=2.5 s=0",
        "DrawRect(0.5, 0.5, 99, 79) rgba(8,8,8,255) w=1 s=0",
    };
    EXPECT_EQ(drawn, expected) << testing::PrintToString(log);
}

TEST_F(PanelDrawing, ASingleRowOrASingleColumnDrawsNoDividers)
{
    VObjectRef<CtrlTableViewPanel> oneRow = Make(2, 1);
    const std::vector<std::string> rowLog = Log(*oneRow);
    // Horizontal lines start at x 0, and the divider between the two columns stands at 50.5. One
    // row has no horizontal line at all, not even the top one.
    EXPECT_EQ(CountStarting(rowLog, "DrawLine(0,"), 0) << testing::PrintToString(rowLog);
    EXPECT_EQ(CountStarting(rowLog, "DrawLine(50.5"), 1);
    VObjectRef<CtrlTableViewPanel> oneColumn = Make(1, 3);
    const std::vector<std::string> columnLog = Log(*oneColumn);
    // Three rows give the top line and the two between them; there is none below the last row.
    EXPECT_EQ(CountStarting(columnLog, "DrawLine(0,"), 3) << testing::PrintToString(columnLog);
    EXPECT_EQ(CountStarting(columnLog, "DrawLine(50.5"), 0);
}

TEST_F(PanelDrawing, RowsOutsideTheUpdateRectAreSkipped)
{
    VObjectRef<CtrlTableViewPanel> panel = Make(3, 10000);
    RecordingGraphicsContext g;
    // The panel lies at the origin, so the absolute and the local rectangle are the same: 100
    // pixels from y 2000, five rows high.
    g.SetAbsoluteUpdateRect(TRect<int>(0, 2000, 150, 100));
    g.SetLocalUpdateRect(TRect<int>(0, 2000, 150, 100));
    panel->Draw(g);
    const std::vector<std::string> log = g.GetLog();
    // Rows 99 to 105 touch the rect (a divider on an edge shows half): 4 of
    // them alternate, and none of the other 9,993 rows is drawn.
    EXPECT_EQ(CountStarting(log, "DrawRectSolid(1,"), 4) << testing::PrintToString(log);
    // One line for each of the seven rows. The top line of the panel belongs to row 0, which is
    // outside the rectangle.
    EXPECT_EQ(CountStarting(log, "DrawLine(0,"), 7);
}

// --- Skins ---------------------------------------------------------------------------

TEST(TableSkins, EveryClassIsMadeByNameAndRoundTripsItsKeys)
{
    VCtrl::InitializeLibrary();
    {
        auto named = CtrlTableViewPanelStyle::NewTyped();
        named->SetObjectName(SString("TableTestPanel"));
        // Registered before the skin is read, because the skin refers to the style by this name. A
        // style that already has the name gives way to this one.
        CtrlStyle::RegisterObject(named, CtrlStyle::kNameClashReplace);
        const std::string skin =
            "<root>\n"
            "  <CtrlTableView name=\"T\" rect=\"0, 0, 200, 100\" intHeaderHeight=\"24\" TablePanelStyle=\"TableTestPanel\"/>\n"
            "  <CtrlTableViewPanel name=\"P\" rect=\"0, 0, 10, 10\" optMultiRowSelection=\"false\""
            " optAllowColumnSelection=\"true\"/>\n"
            "  <CtrlTableHeader name=\"H\" rect=\"0, 0, 10, 20\"/>\n"
            "  <CtrlTableHeaderCell name=\"HC\" rect=\"0, 0, 10, 20\" text=\"Title\"/>\n"
            "  <CtrlCell name=\"C\" rect=\"0, 0, 10, 20\" text=\"Cell\"/>\n"
            "  <CtrlCellHost name=\"CH\" rect=\"0, 0, 10, 20\"/>\n"
            "  <CtrlListBox name=\"L\" rect=\"0, 0, 100, 60\"/>\n"
            "  <CtrlListBox name=\"L2\" rect=\"0, 0, 100, 60\" optSupportsSelection=\"true\" intLineHeight=\"18\""
            " optShowsSelection=\"false\"/>\n"
            "</root>\n";
        SerializationNode node;
        ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(skin.data(), skin.size(), node));
        VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
        // Creates a child for each element from its class name and gives it the element's
        // attributes.
        panel->InitializeSkinFromSerializationNode(node, false, false, false, true);
        // Gives back bare pointers that the panel owns, so they are good as long as the panel
        // holds its children.
        const auto find = [&](const char* name) { return panel->GetChildWithName(SString(name), false); };
        auto* table = dynamic_cast<CtrlTableView*>(find("T"));
        auto* body = dynamic_cast<CtrlTableViewPanel*>(find("P"));
        auto* bare = dynamic_cast<CtrlListBox*>(find("L"));
        auto* list = dynamic_cast<CtrlListBox*>(find("L2"));
        ASSERT_TRUE(table && body && bare && list);
        EXPECT_TRUE(dynamic_cast<CtrlTableHeader*>(find("H")));
        EXPECT_EQ(dynamic_cast<CtrlTableHeaderCell*>(find("HC"))->GetText().StdString(), "Title");
        EXPECT_EQ(dynamic_cast<CtrlCell*>(find("C"))->GetText().StdString(), "Cell");
        EXPECT_TRUE(dynamic_cast<CtrlCellHost*>(find("CH")));

        EXPECT_EQ(table->GetHeaderHeight(), 24);
        // The height from the skin must also reach the layout, so the body starts directly below a
        // header of 24.
        EXPECT_EQ(table->GetScrollView()->GetRect().y, 24);
        // The same object, not an equal one: the name in the skin has been looked up in the
        // registered styles.
        EXPECT_EQ(table->GetTableViewPanel()->GetEffectiveStyle().get(), named.get());
        EXPECT_FALSE(body->AllowsMultiRowSelection());
        // The skin sets two of the four flags. This one and the last are left out and show the
        // defaults: rows allowed, several columns not.
        EXPECT_TRUE(body->AllowsRowSelection());
        EXPECT_TRUE(body->AllowsColumnSelection());
        EXPECT_FALSE(body->AllowsMultiColumnSelection());
        // Skin defaults of the list box: no mouse selection, lines 15 high.
        EXPECT_FALSE(bare->SupportsMouseSelection());
        EXPECT_TRUE(bare->ShowsSelectedLine());
        EXPECT_EQ(bare->GetLabel()->GetLineHeight(), 15u);
        EXPECT_TRUE(list->SupportsMouseSelection());
        EXPECT_FALSE(list->ShowsSelectedLine());
        EXPECT_EQ(list->GetLabel()->GetLineHeight(), 18u);
        EXPECT_TRUE(list->GetLabel()->IsDynamicCtrl());

        // Stored: only what differs, the style names without the default one.
        SerializationNode stored(SString("CtrlTableView"), SString());
        table->Serialize(stored, VFoundation::ISerializable::kSerializeStore);
        stored.RemoveDefaultAttributes(true);
        EXPECT_EQ(stored.GetAttributeAsString(SString("intHeaderHeight")).StdString(), "24");
        EXPECT_EQ(stored.GetAttributeAsString(SString("TablePanelStyle")).StdString(), "TableTestPanel");
        VObjectRef<CtrlTableView> copy = CtrlTableView::NewTyped();
        // Closes the circle: the stored attributes alone must give a new table the same header
        // height and the same style object.
        copy->Serialize(stored, VFoundation::ISerializable::kSerializeRestore);
        EXPECT_EQ(copy->GetHeaderHeight(), 24);
        EXPECT_EQ(copy->GetTableViewPanel()->GetEffectiveStyle().get(), named.get());

        auto fallback = CtrlTableViewPanelStyle::NewTyped();
        fallback->SetObjectName(SString(CtrlTableView::kDefaultStyleName));
        // Gives both parts a style with the default name, so that storing the table must leave
        // both style names out.
        copy->Initialize(fallback.get(), fallback.get());
        SerializationNode plain(SString("CtrlTableView"), SString());
        copy->Serialize(plain, VFoundation::ISerializable::kSerializeStore);
        plain.RemoveDefaultAttributes(true);
        EXPECT_FALSE(plain.HasAttributeNamed(SString("TablePanelStyle")));
        EXPECT_FALSE(plain.HasAttributeNamed(SString("TableHeaderPanelStyle")));

        SerializationNode flags(SString("CtrlTableViewPanel"), SString());
        body->Serialize(flags, VFoundation::ISerializable::kSerializeStore);
        flags.RemoveDefaultAttributes(true);
        EXPECT_EQ(flags.GetAttributeAsString(SString("optMultiRowSelection")).StdString(), "false");
        EXPECT_EQ(flags.GetAttributeAsString(SString("optAllowColumnSelection")).StdString(), "true");
        // Row selection is still on, which is the default, so it is not written. The two flags
        // above differ from their defaults and are.
        EXPECT_FALSE(flags.HasAttributeNamed(SString("optAllowRowSelection")));

        SerializationNode listKeys(SString("CtrlListBox"), SString());
        list->Serialize(listKeys, VFoundation::ISerializable::kSerializeStore);
        listKeys.RemoveDefaultAttributes(true);
        EXPECT_EQ(listKeys.GetAttributeAsString(SString("intLineHeight")).StdString(), "18");
        EXPECT_EQ(listKeys.GetAttributeAsString(SString("optShowsSelection")).StdString(), "false");
        // Stays in the stored form although the skin text above never mentions it.
        EXPECT_TRUE(listKeys.HasAttributeNamed(SString("optWrapAtBorder")));
        EXPECT_FALSE(listKeys.HasAttributeNamed(SString("LabelStyle")));
    }
    VCtrl::UninitializeLibrary();
}

// --- List box ------------------------------------------------------------------------

class ListBox : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 300, 300), nullptr);
        m_list = CtrlListBox::NewTyped();
        // Set before Init, so the first layout already leaves room for the bars.
        m_list->SetShouldOverlayScrollBars(false);
        // OnLine counts in steps of 20, so this height and that helper have to change together.
        m_list->SetLineHeight(20);
        m_list->Init(1, {10, 10, 120, 100}, m_root.get());
        m_list->AddListener(&m_heard, CtrlEvent::eValueChanged);
    }
    void TearDown() override
    {
        // The counter is a member registered by address; it is taken off while the list still
        // exists.
        m_list->RemoveListener(&m_heard);
        m_list = nullptr;
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    void Fill(std::initializer_list<const char*> items)
    {
        for (const char* item : items) m_list->AddString(SString(item));
    }
    // Root coordinates of a point on drawn line i as it shows now.
    TPoint<int> OnLine(int line) const
    {
        const TRect<int> label = m_list->GetLabel()->AbsRect();
        return {label.x + 5, label.y + line * 20 + 10};
    }

    // Replaces real text measuring, so line breaks do not depend on the fonts installed. As the
    // first member it is in place before SetUp creates the list and goes last, after the list has
    // been released.
    VCtrl::TestSupport::ScopedFixedWidthMeasure m_measure{VCtrl::TestSupport::FixedWidthTextMeasure(10, 14)};
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlListBox> m_list;
    ValueChangeCounter m_heard;
};

TEST_F(ListBox, APressSelectsTheItemUnderItAndBelowTheLastLineNone)
{
    Fill({"Kick", "Snare", "Hat"});
    RootDriver drive(*m_root);
    drive.Click(OnLine(1));
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), 1);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "Snare");
    EXPECT_EQ(m_heard.count, 1) << "the press, not the release";
    // The box reaches from y 10 to 110 and three lines end at 70, so this point is inside the box
    // but below the text.
    drive.Click({20, 105});
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), -1);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "");
    // Losing the selection through a click counts as a change too.
    EXPECT_EQ(m_heard.count, 2);
    EXPECT_EQ(m_list->GetIndexOfItemWithText(SString("Hat")), 2);
    // The comparison respects upper and lower case; -1 means that no item has this text.
    EXPECT_EQ(m_list->GetIndexOfItemWithText(SString("hat")), -1);
    m_list->SetSelectedItem(2);
    EXPECT_EQ(m_heard.count, 2) << "setting from code tells no one";
    // Drops the selection along with the items, and listeners hear nothing: the count is still 2
    // at the end.
    m_list->ClearList();
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), -1);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "");
    m_list->SetSupportsMouseSelection(false);
    Fill({"Tom"});
    drive.Click(OnLine(0));
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), -1);
    EXPECT_EQ(m_heard.count, 2);
}

TEST_F(ListBox, ItemsWithLineFeedsAndWrappedLinesSelectAndReportTheirOwnItem)
{
    // The room is 120 less the bar: 10 characters of 10 pixels a line.
    Fill({"Kick\nSub", "Snare", "Overheads left and right", "Hat"});
    // Makes sure the items really wrap before lines are clicked: two lines for the first item, one
    // for the second, and the third broken into several.
    ASSERT_GE(m_list->GetLabel()->GetLines().size(), 6u);
    RootDriver drive(*m_root);
    drive.Click(OnLine(1));
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), 0);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "Kick\nSub");
    drive.Click(OnLine(2));
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "Snare");
    drive.Click(OnLine(4));
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), 2);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "Overheads left and right");
    m_list->SetSelectedItem(3);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "Hat");
    // There are only four items. Such an index is accepted, and reading the text then yields an
    // empty string.
    m_list->SetSelectedItem(9);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "") << "past the end reads nothing";

    // The highlight covers every line of the selected item.
    m_list->SetSelectedItem(0);
    RecordingGraphicsContext g;
    m_list->Draw(g);
    const std::vector<std::string> log = g.GetLog();
    // Looks for a filled rectangle with its top at 0.5 and a height of 39, which is two lines of
    // 20 less one pixel. One line alone would give about half of that.
    bool found = false;
    for (const VCtrl::TestSupport::RecordedCall& c : g.GetCalls())
        if (c.name == "DrawRectSolid" && c.args.size() == 4 && c.args[1] == 0.5f && c.args[3] == 39.0f) found = true;
    EXPECT_TRUE(found) << testing::PrintToString(log);
}

TEST_F(ListBox, SetTopItemPushStringAndTheHorizontalBarOnlyWhenWider)
{
    for (int i = 0; i < 12; ++i) m_list->AddString(SString(("item " + std::to_string(i)).c_str()));
    // The longest text has seven characters, 70 pixels at 10 each, so it fits the width and the
    // sideways bar stays hidden.
    EXPECT_FALSE(m_list->GetHorizontalScrollBar()->IsVisible());
    // Three lines of 20 are scrolled away, so the label moves to -60.
    m_list->SetTopItem(3);
    EXPECT_EQ(m_list->GetLabel()->Y(), -60);
    m_list->SetTopItem(100);
    EXPECT_EQ(m_list->GetLabel()->Y(), 100 - 240) << "as far as the content allows";
    m_list->SetTopItem(0);
    EXPECT_EQ(m_list->GetLabel()->Y(), 0);

    m_list->ClearList();
    Fill({"a", "b", "c"});
    m_list->SetSelectedItem(1);
    // The new string goes to the front and the limit of 3 drops "c" from the end. "b" moves from
    // index 1 to 2, and the selection moves with it.
    m_list->PushString(SString("new"), 3);
    EXPECT_EQ(m_list->GetLabel()->GetItemCount(), 3u);
    EXPECT_EQ(m_list->GetSelectedItemText().StdString(), "b") << "the selection stays on its item";
    // The list is now "newer", "new", "a"; "b" has been pushed out, and the selection goes with it
    // instead of passing to a neighbour.
    m_list->PushString(SString("newer"), 3);
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), -1) << "its item was the one dropped";
    m_list->ClearList();
    Fill({"a", "b", "c"});
    m_list->PushString(SString("new"), 3);
    EXPECT_EQ(m_list->GetLabel()->GetStringAtIndex(0).StdString(), "new");
    EXPECT_EQ(m_list->GetLabel()->GetStringAtIndex(2).StdString(), "b");
    // A limit of 0 means no limit: the three items stay and the list grows to four.
    m_list->PushString(SString("unlimited"), 0);
    EXPECT_EQ(m_list->GetLabel()->GetItemCount(), 4u);
}

TEST_F(ListBox, ATextFileReplacesTheItemsDropsTheSelectionAndShowsTheFirstLine)
{
    // The process id in the name keeps test runs at the same time from sharing the file.
    const std::string path = TestTools::TempPath("w-listtext-" + std::to_string(::getpid()) + ".txt");
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c",
                              "import sys\nopen(sys.argv[1], 'wb').write(b''.join(b'term %d\\r\\n' % i for i in range(12)))",
                              path}),
              0);
    for (int i = 0; i < 20; ++i) m_list->AddString(SString(("old " + std::to_string(i)).c_str()));
    m_list->SetSelectedItem(15);
    m_list->SetTopItem(15);
    // The list must really be scrolled here, or the check for 0 after loading would prove nothing.
    ASSERT_LT(m_list->GetLabel()->Y(), 0);

    EXPECT_TRUE(m_list->LoadTextFile(SString(path)));
    // Twelve lines, each with a line end, make twelve items: the last line feed does not start an
    // empty thirteenth.
    EXPECT_EQ(m_list->GetLabel()->GetItemCount(), 12u);
    // Items are split at the line feed only, so the carriage return before it stays part of the
    // text.
    EXPECT_EQ(m_list->GetLabel()->GetStringAtIndex(11).StdString(), "term 11\r");
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), -1);
    EXPECT_EQ(m_list->GetLabel()->Y(), 0);
    EXPECT_EQ(m_list->GetLabel()->Height(), 12 * 20) << "the label follows the new lines";

    m_list->SetTopItem(6);
    m_list->SetSelectedItem(2);
    // A file that cannot be read still empties the list, so callers must not count on the old
    // items after a false result.
    EXPECT_FALSE(m_list->LoadTextFile(SString(path + ".missing")));
    EXPECT_EQ(m_list->GetLabel()->GetItemCount(), 0u);
    EXPECT_EQ(m_list->GetIndexOfSelectedItem(), -1);
    EXPECT_EQ(m_list->GetLabel()->Y(), 0);
    EXPECT_LE(m_list->GetLabel()->Height(), m_list->Height()) << "nothing left to scroll from the old text";
    std::remove(path.c_str());
}

// The label lies on top of the box. If it took over the fill and border, it would paint over what
// the box has drawn.
TEST_F(ListBox, AFillOnTheBoxLeavesTheLabelTransparentAndBorderless)
{
    m_list->SetStyleAttribute(CtrlStyle::colFill, SColour(200, 10, 10, 255));
    m_list->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    m_list->SetStyleAttribute(CtrlStyle::colText, SColour(1, 2, 3, 255));
    const VObjectRef<CtrlStyle> label = m_list->GetLabel()->GetEffectiveStyle();
    EXPECT_EQ(label->GetColourAttribute(CtrlStyle::colFill).iAlpha(), 0);
    EXPECT_FALSE(label->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_EQ(label->GetColourAttribute(CtrlStyle::colText), SColour(1, 2, 3, 255)) << "other keys reach the label";
    // The box itself keeps the fill, so leaving it out concerns the label's style only.
    EXPECT_EQ(m_list->GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill), SColour(200, 10, 10, 255));
}

// --- The picture ---------------------------------------------------------------------

TEST(TableGoldenPictures, ATableWithHeaderSortSelectionsAndAHostedButtonBesideAListBox)
{
    VCtrl::InitializeLibrary();
    {
        // Declared before the table that refers to it, so it is destroyed after the table.
        SortRecorder sorter;
        auto top = VCtrl::CtrlPanel::NewTyped();
        auto frame = CtrlStyle::NewTyped();
        frame->SetAttribute(CtrlStyle::colFill, SColour(236, 238, 242, 255));
        top->SetStyle(frame);
        top->SetRect(0, 0, 420, 200);

        auto header = CtrlStyle::NewTyped();
        header->SetAttribute(CtrlStyle::colFill, SColour(200, 206, 218, 255));
        header->SetAttribute(CtrlStyle::colText, SColour(20, 24, 32, 255));
        header->SetAttribute(CtrlStyle::colAltText, SColour(20, 24, 32, 255));
        header->SetAttribute(CtrlStyle::colAltBorder, SColour(120, 126, 140, 255));
        auto table = CtrlTableView::NewTyped();
        // Only the header gets a style of its own; the null leaves the body without one from this
        // test.
        table->Initialize(nullptr, header.get());
        table->Init(0, {8, 8, 250, 184}, top.get());
        table->SetShouldOverlayScrollBars(false);
        table->SetAllowsColumnSelection(true);
        table->SetSortDelegate(&sorter);
        const char* titles[3] = {"Sound", "Pad", "On"};
        VObjectRef<CtrlTableColumn> columns[3];
        // The first column is 110 wide and the others 60, together 230, so the columns fit into
        // the table's 250.
        for (int c = 0; c < 3; ++c) columns[c] = table->AddColumn(SString(titles[c]), c == 0 ? 110 : 60, 40, 200);
        for (int r = 0; r < 7; ++r)
        {
            columns[0]->AddCell(SString((std::string("Sound ") + std::to_string(r + 1)).c_str()));
            columns[1]->AddCell(SString(std::to_string(r + 1).c_str()));
            // Puts the hosted button into the third row instead of a text cell. The continue skips
            // the text, so this column ends up with seven rows like the others.
            if (r == 2)
            {
                auto host = CtrlCellHost::NewTyped();
                columns[2]->AddChild(host.get());
                auto button = VCtrl::CtrlButton::NewTyped();
                button->SetText(SString("Mute"));
                button->SetValue(true);
                host->SetHostedControl(button.get());
                continue;
            }
            columns[2]->AddCell(SString(r % 2 ? "yes" : "no"));
        }
        table->SetSortDirectionAndColumn(ITableSortDelegate::kSortDown, columns[0]);
        table->AddRowToSelection(1);
        // Extends from the anchor 1 to 3, so the picture shows both the anchor's colour and the
        // secondary one.
        table->AddRowToSelectionContiguous(3);
        table->AddColumnToSelection(1);
        // Row 5 is outside the selected rows, so the highlight frame can be seen by itself.
        table->GetTableViewPanel()->HighlightRow(5);

        auto list = CtrlListBox::NewTyped();
        list->SetShouldOverlayScrollBars(false);
        list->Init(0, {270, 8, 140, 120}, top.get());
        list->SetStyleAttribute(CtrlStyle::colFill, SColour(255, 255, 255, 255));
        list->SetStyleAttribute(CtrlStyle::colText, SColour(20, 24, 32, 255));
        list->SetLineHeight(18);
        for (const char* item : {"Kick", "Snare", "Hat closed", "Hat open", "Tom"}) list->AddString(SString(item));
        list->SetSelectedItem(2);

        VCtrl::OffscreenGraphicsContext offscreen;
        // A scale of 1 gives one pixel per unit. Starting has to succeed before the context is
        // fetched in the next line.
        ASSERT_TRUE(offscreen.StartDrawing(420, 200, 1.0f, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        // Drawing from the top panel brings in the table, the hosted button and the list box as
        // its descendants.
        top->GetRenderer()->Draw(g, top.get());
        // Drawing is finished before the image is fetched for the comparison.
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "tables.png"));
    }
    VCtrl::UninitializeLibrary();
}

} // namespace
