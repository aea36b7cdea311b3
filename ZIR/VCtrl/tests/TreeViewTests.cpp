// Tree views: expanding and contracting over a recording delegate with the
// selection remapped, indents, the arrow's life, the two ways a cell joins a
// tree column, class records, the text's room when drawn, a two-column tree
// clicked through a headless root, and the golden picture.
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "CtrlTableViewPanel.h"
#include "CtrlTreeView.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"
#include "VColour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlCell;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::CtrlTableColumn;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// A node's name and what the second column shows of it (its name and "+"
// when empty); a lazy node gets that many children only when it opens.
struct Item
{
    // Passing an int after the name selects this constructor, as "n5" with 2 does; passing a
    // string selects the next one, which sets a detail and no lazy children.
    explicit Item(std::string n, int lazy = 0) : name(std::move(n)), lazyChildren(lazy) {}
    Item(std::string n, std::string d) : name(std::move(n)), lazyChildren(0), detail(std::move(d)) {}
    std::string name;
    int lazyChildren;
    std::string detail;
};

// The fallback gives "n0+" for n0, the same text ExpectRows builds for the second column. Only the
// golden picture's nodes carry a detail, so there "Acoustic" shows "2 kits".
std::string DetailOf(const Item& item) { return item.detail.empty() ? item.name + "+" : item.detail; }

using Node = VFoundation::TreeNode<Item>;
using TreeView = VCtrl::CtrlTreeView<Item>;
using TreeColumn = VCtrl::CtrlTreeColumn<Item>;
using CellNode = VCtrl::CtrlCellNode<Item>;

// Answers cells named after the nodes (the second column's "name+") and
// writes down every call in order.
class RecordingDelegate : public VCtrl::ICtrlTreeViewDelegate<Item>
{
public:
    // A positive lazy count is reported as children before any exist, which is what makes the
    // arrow of a node like n5 usable while its child list is still empty. A null node has none.
    bool DoesNodeHaveChildren(Node* node) const override
    {
        return node && (!node->children.empty() || node->payload.lazyChildren > 0);
    }
    void NodeIsAboutToExpand(Node* node) override
    {
        calls.push_back("about to expand " + node->payload.name);
        // Children added at the first opening stay in the node tree after the row is contracted,
        // so without this return a second opening would add n5.0 and n5.1 again.
        if (!node->children.empty()) return;
        // The children are named after their parent and index: n5 with a count of 2 gets n5.0 and
        // n5.1.
        for (int i = 0; i < node->payload.lazyChildren; ++i)
            node->AddNewChild(node->payload.name + "." + std::to_string(i));
    }
    VObjectRef<CtrlCell> GetCellForNodeAndColumn(Node* node, VObjectRef<CtrlTableColumn> column) override
    {
        // Logged before either branch, so a request answered with an empty reference is recorded
        // too.
        calls.push_back("cell " + node->payload.name + " in " + column->GetTitle().StdString());
        // The tree column needs a cell made by the column itself, since that one is tied to the
        // node and has the arrow. Any other column gets a plain text cell.
        if (column->IsKindOfClass(TreeColumn::TheClass()))
        {
            VObjectRef<CtrlCell> cell = static_cast<TreeColumn*>(column.get())->MakeCellForNode(node);
            cell->SetText(SString(node->payload.name.c_str()));
            return cell;
        }
        // Reached only for columns other than the tree column, so the tree column still gets its
        // row for a skipped node and the two columns drift apart.
        if (node->payload.name == skip) return {};
        VObjectRef<CtrlCell> cell = CtrlCell::NewTyped();
        cell->SetText(SString(DetailOf(node->payload).c_str()));
        return cell;
    }
    void NodeDidExpand(Node* node) override { calls.push_back("did expand " + node->payload.name); }
    void NodeIsAboutToContract(Node* node) override { calls.push_back("about to contract " + node->payload.name); }
    void NodeDidContract(Node* node) override { calls.push_back("did contract " + node->payload.name); }

    std::vector<std::string> calls;
    std::string skip; // the second column shows no cell for this node
};

std::vector<std::string> Texts(const CtrlTableColumn& column)
{
    std::vector<std::string> out;
    // The cast is unchecked and relies on the column having only cells as children.
    for (const VObjectRef<Ctrl>& c : column.Children()) out.push_back(static_cast<CtrlCell*>(c.get())->GetText().StdString());
    return out;
}

std::vector<int> Selected(const TreeView& view)
{
    std::vector<int> out;
    // The result is compared as an ordered list, so the expected rows in the tests are written in
    // ascending order.
    view.GetTableViewPanel()->GetRowSelections().GetSelected(out);
    return out;
}

// A hidden root with six top nodes n0..n5 (rows 0 to 5): n2 has children
// c0 (with grandchild g0), c1, c2; n5 is filled only when it opens.
class TreeFixture : public testing::Test
{
protected:
    // Tests also call this by hand, after TearDown, to start a case from fresh rows. The library
    // comes first because the view and columns need it, and the nodes exist before the column is
    // handed a pointer to their root.
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = std::make_unique<Node>("root");
        for (int i = 0; i < 6; ++i) m_root->AddNewChild("n" + std::to_string(i), i == 5 ? 2 : 0);
        Node* n2 = Top(2);
        n2->AddNewChild("c0")->AddNewChild("g0");
        n2->AddNewChild("c1");
        n2->AddNewChild("c2");

        // Assigning a new delegate clears the calls and the skipped name left by an earlier round
        // in the same test.
        m_delegate = RecordingDelegate();
        m_view = VFoundation::MakeRef<TreeView>();
        m_view->SetRect(0, 0, 300, 400);
        m_view->m_delegate = &m_delegate;
        m_tree = m_view->AddRootColumn(m_root.get(), SString("Name"), 150, 0, CtrlTableColumn::kNoMaximumWidth);
        // Copied before the first row joins below, because a cell gets its indent as it joins the
        // column.
        m_tree->m_indentFirstLevel = m_indentFirstLevel;
        m_other = m_view->AddColumn(SString("Info"), 100, 0, CtrlTableColumn::kNoMaximumWidth);
        // The top rows are put in directly, without asking the delegate, so its call list is still
        // empty when a test begins.
        for (const auto& child : m_root->children) AddTopRow(child.get());
    }
    // References to the columns and the view are dropped before the nodes, which the cells point
    // to without owning, and the library is shut down only when nothing made from it is left in
    // the fixture.
    void TearDown() override
    {
        m_tree = nullptr;
        m_other = nullptr;
        m_view = nullptr;
        m_root.reset();
        VCtrl::UninitializeLibrary();
    }

    Node* Top(int i) const { return m_root->children[static_cast<size_t>(i)].get(); }
    void AddTopRow(Node* node)
    {
        VObjectRef<CtrlCell> cell = m_tree->MakeCellForNode(node);
        cell->SetText(SString(node->payload.name.c_str()));
        // Joining goes through SetParent, not AddChild, because AddChild would bring back the
        // plain column's resize modes and lose the indent.
        cell->SetParent(m_tree.get());
        // Each row needs an entry in both columns at the same index; the view matches them by
        // position only.
        m_other->AddCell(SString((node->payload.name + "+").c_str()));
    }
    VObjectRef<CtrlCell> Row(unsigned row) const { return m_tree->GetCellAt(row); }
    // The cast holds because the rows of this column come from MakeCellForNode. The column keeps
    // the cell alive, not the returned reference, so do not use the result after the row has been
    // contracted away.
    CellNode& NodeCell(unsigned row) const { return *static_cast<CellNode*>(m_tree->GetCellAt(row).get()); }
    // Clearing first makes each toggle switch a row on. A row listed twice would be switched off
    // again, so the list must have no duplicates.
    void Select(const std::vector<int>& rows)
    {
        m_view->ClearRowSelection();
        for (const int r : rows) m_view->ToggleRowSelection(static_cast<unsigned>(r));
    }
    // Both columns, each row's first-column text.
    void ExpectRows(const std::vector<std::string>& names) const
    {
        // Checks both columns from one list, so it fits only trees whose items have no detail and
        // whose second column skips no row.
        EXPECT_EQ(Texts(*m_tree), names);
        std::vector<std::string> second;
        for (const std::string& n : names) second.push_back(n + "+");
        EXPECT_EQ(Texts(*m_other), second);
    }

    std::unique_ptr<Node> m_root;
    RecordingDelegate m_delegate;
    VObjectRef<TreeView> m_view;
    VObjectRef<TreeColumn> m_tree;
    VObjectRef<CtrlTableColumn> m_other;
    bool m_indentFirstLevel = true; // for the rows made in SetUp
};

// --- Expanding, contracting and the selection ------------------------------------

struct RemapCase
{
    const char* name;
    // Each index counts the rows as they stand after the previous expansion: {2, 3} opens n2, then
    // c0, which has just appeared at row 3.
    std::vector<unsigned> opened; // rows expanded first, in order
    // Like the row to act on, these are indices after the expansions above, not rows of the closed
    // tree.
    std::vector<int> selected;
    bool expand; // else contract
    unsigned row;
    std::vector<std::string> rows;
    std::vector<int> after;
};

TEST_F(TreeFixture, ExpandingAndContractingRemapTheSelectionAboveInsideAndBelowTheNode)
{
    // In the first case three children go in at rows 3 to 5, so the selected row 4 becomes 4 + 3 =
    // 7. In the third, n2 has four rows below it (c0, g0, c1, c2 at 3 to 6): 4 and 5 vanish with
    // them, 2 stays and 8 becomes 4. In the fourth only g0 at row 4 goes, so 6 becomes 5.
    const std::vector<RemapCase> cases = {
        {"children go below, later selected rows move down",
         {}, {1, 4}, true, 2, {"n0", "n1", "n2", "c0", "c1", "c2", "n3", "n4", "n5"}, {1, 7}},
        {"a node without children changes neither rows nor selection",
         {}, {1, 4}, true, 0, {"n0", "n1", "n2", "n3", "n4", "n5"}, {1, 4}},
        {"contracting drops selected descendants and moves later rows up by their count",
         {2, 3}, {2, 4, 5, 8}, false, 2, {"n0", "n1", "n2", "n3", "n4", "n5"}, {2, 4}},
        {"contracting a child leaves rows above and the node itself",
         {2, 3}, {0, 3, 4, 6}, false, 3, {"n0", "n1", "n2", "c0", "c1", "c2", "n3", "n4", "n5"}, {0, 3, 5}},
        {"a node with children filled as it opens",
         {}, {5}, true, 5, {"n0", "n1", "n2", "n3", "n4", "n5", "n5.0", "n5.1"}, {5}},
    };
    for (const RemapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs closed rows and an unfilled n5, so the fixture is rebuilt. The calls
        // stay paired: the framework's own TearDown later undoes the last SetUp.
        TearDown();
        SetUp();
        for (const unsigned row : c.opened) m_view->ExpandCell(Row(row));
        Select(c.selected);
        if (c.expand)
            m_view->ExpandCell(Row(c.row));
        else
            m_view->ContractCell(Row(c.row));
        ExpectRows(c.rows);
        EXPECT_EQ(Selected(*m_view), c.after);
    }
}

TEST_F(TreeFixture, DelegateCallsComeInOrderAndTheChildrenAreReadOnlyAfterTheNotice)
{
    // n5 has no children until the notice adds them, so cell requests for n5.0 and n5.1 prove that
    // the view reads the child list after the notice. The requests go row by row, and within a row
    // column by column.
    m_view->ExpandCell(Row(5));
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"about to expand n5", "cell n5.0 in Name", "cell n5.0 in Info",
                                                          "cell n5.1 in Name", "cell n5.1 in Info", "did expand n5"}));
    m_delegate.calls.clear();
    // Contracting only removes rows, so no cell is requested between its two notices.
    m_view->ContractCell(Row(5));
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"about to contract n5", "did contract n5"}));

    // An empty cell, or one that shows no node, opens and closes nothing.
    m_delegate.calls.clear();
    // Rows on both sides of row 2 are selected, so a wrong shift or drop would show below.
    Select({1, 3});
    // The second cell is the plain one in the Info column beside n2. Its row has children, but the
    // cell itself stands for no node.
    for (const VObjectRef<CtrlCell>& odd : {VObjectRef<CtrlCell>(), m_other->GetCellAt(2)})
    {
        m_view->ExpandCell(odd);
        m_view->ContractCell(odd);
        EXPECT_FALSE(m_view->DoesCellHaveChildren(odd));
    }
    ExpectRows({"n0", "n1", "n2", "n3", "n4", "n5"});
    EXPECT_EQ(Selected(*m_view), (std::vector<int>{1, 3}));
    EXPECT_TRUE(m_delegate.calls.empty());

    // Contracting needs no delegate; expanding does.
    m_view->ExpandCell(Row(2));
    // From here the view must work from its own rows: n2's children are on show and have to go
    // without any notice being sent.
    m_view->m_delegate = nullptr;
    m_view->ContractCell(Row(2));
    ExpectRows({"n0", "n1", "n2", "n3", "n4", "n5"});
    m_view->ExpandCell(Row(2));
    ExpectRows({"n0", "n1", "n2", "n3", "n4", "n5"});
    // n5 already holds n5.0 and n5.1 from the first expansion, yet the answer is false, because it
    // is the delegate that says whether a node has children.
    EXPECT_FALSE(m_tree->DoesCellHaveChildren(Row(5)));
}

TEST_F(TreeFixture, ContractingRemovesGrandchildrenAndReopeningShowsOnlyClosedChildren)
{
    m_view->ExpandCell(Row(2));
    NodeCell(2).GetDisclosureButton()->SetValue(true);
    m_view->ExpandCell(Row(3));
    // ExpandCell leaves the arrow's value alone, so it is set by hand here. This lets the check
    // after reopening tell a fresh c0 cell from one that was kept.
    NodeCell(3).GetDisclosureButton()->SetValue(true);
    ExpectRows({"n0", "n1", "n2", "c0", "g0", "c1", "c2", "n3", "n4", "n5"});
    // The list covers the whole open subtree, not just direct children: row 4 is the grandchild
    // g0.
    EXPECT_EQ(m_tree->GetRowIndiciesForChildrenOfCell(Row(2)), (std::vector<unsigned>{3, 4, 5, 6}));

    m_view->ContractCell(Row(2));
    ExpectRows({"n0", "n1", "n2", "n3", "n4", "n5"});
    m_view->ExpandCell(Row(2));
    ExpectRows({"n0", "n1", "n2", "c0", "c1", "c2", "n3", "n4", "n5"});
    EXPECT_FALSE(NodeCell(3).GetDisclosureButton()->BoolValue()) << "a fresh child row starts closed";
    // Row 3 is c0, which still has g0 to show, while row 4 is now the leaf c1.
    EXPECT_TRUE(NodeCell(3).GetDisclosureButton()->IsEnabled());
    EXPECT_FALSE(NodeCell(4).GetDisclosureButton()->IsEnabled()) << "a leaf has no usable arrow";
    // The rows are laid out once the insertions end, one row height apart.
    for (unsigned r = 0; r < 9; ++r) EXPECT_EQ(Row(r)->Y(), static_cast<int>(r) * 20);
    // The second column is laid out with the same 20 pixel rows, so the two stay level.
    EXPECT_EQ(m_other->GetCellAt(8)->Y(), 8 * 20);
}

TEST_F(TreeFixture, AnEmptyAnswerLeavesThatColumnWithoutTheRow)
{
    // c0 goes in at Info row 3 and c1 is skipped, but c2 is still inserted at row 5. By then n3+
    // has moved to row 4, so c2+ lands after it instead of next to c0+.
    m_delegate.skip = "c1";
    m_view->ExpandCell(Row(2));
    EXPECT_EQ(Texts(*m_tree), (std::vector<std::string>{"n0", "n1", "n2", "c0", "c1", "c2", "n3", "n4", "n5"}));
    // The next child still goes after the next row: keeping the columns
    // even is the delegate's job.
    EXPECT_EQ(Texts(*m_other), (std::vector<std::string>{"n0+", "n1+", "n2+", "c0+", "n3+", "c2+", "n4+", "n5+"}));
}

TEST_F(TreeFixture, TwoTreeColumnsMakeExpandAndContractDoNothing)
{
    ASSERT_EQ(m_view->GetTreeColumn(), m_tree.get());
    m_view->ExpandCell(Row(2));
    VObjectRef<TreeColumn> second = TreeColumn::NewTyped();
    // The second tree column joins the panel directly. With two of them the view cannot tell which
    // one is meant, and GetTreeColumn answers null.
    second->SetParent(m_view->GetTableViewPanel());
    EXPECT_EQ(m_view->GetTreeColumn(), nullptr);
    Select({1});
    m_view->ContractCell(Row(2));
    m_view->ExpandCell(Row(6));
    // Nine rows are the six top ones plus the three children opened before the second column
    // joined; the contraction did not remove them.
    EXPECT_EQ(Texts(*m_tree).size(), 9u);
    EXPECT_EQ(Selected(*m_view), (std::vector<int>{1}));
    // The eight calls are two notices plus a cell for each of three children in two columns: 2 + 3
    // * 2.
    EXPECT_EQ(m_delegate.calls.size(), 8u) << "only the first expansion reached the delegate";
}

// --- Cells joining the column --------------------------------------------------------

TEST_F(TreeFixture, IndentsFollowTheDepthAndTheFirstLevelFlag)
{
    // The top rows are the hidden root's children; c0 is a grandchild, g0 below it.
    struct Case
    {
        bool firstLevel;
        int child, grandchild, third;
    };
    // Each level adds 20 pixels. With the first level indented, depths 1, 2 and 3 start at 20, 40
    // and 60; without it, one step less.
    for (const Case c : {Case{true, 20, 40, 60}, Case{false, 0, 20, 40}})
    {
        SCOPED_TRACE(c.firstLevel);
        // Must be set before SetUp, which copies it to the column ahead of making the rows.
        m_indentFirstLevel = c.firstLevel;
        TearDown();
        SetUp();
        m_view->ExpandCell(Row(2));
        m_view->ExpandCell(Row(3));
        EXPECT_EQ(Row(2)->X(), c.child);
        EXPECT_EQ(Row(3)->X(), c.grandchild);
        EXPECT_EQ(Row(4)->X(), c.third);
        EXPECT_EQ(Row(3)->GetAxisResizeMode(Ctrl::Left), (Ctrl::AxisResizeInfo{Ctrl::FixedNear, float(c.grandchild)}));
        EXPECT_EQ(Row(3)->GetAxisResizeMode(Ctrl::Right), (Ctrl::AxisResizeInfo{Ctrl::FixedNear, 0.0f}));
        EXPECT_EQ(Row(3)->GetAxisResizeMode(Ctrl::Top).mode, Ctrl::None);
        // g0 starts at 40 or 60 but is still 150 wide, so the part past the column's edge does not
        // show; drawing has to allow for that when it shortens text.
        EXPECT_EQ(Row(4)->Width(), 150) << "every row is the column's width, reaching past its edge";
    }
}

TEST_F(TreeFixture, SetParentKeepsTheIndentWhileTheInheritedAddChildUndoesIt)
{
    // g0 is not on show here, as n2 is closed. The indent therefore comes from the node's place in
    // the tree, 3 * 20 = 60, and not from the rows around it.
    Node* deep = Top(2)->children[0]->children[0].get(); // g0, depth 3
    VObjectRef<CtrlCell> joined = m_tree->MakeCellForNode(deep);
    joined->SetParent(m_tree.get());
    EXPECT_EQ(joined->X(), 60);
    // IDs count from one: six rows exist, so the cell joining at row 6 gets 7.
    EXPECT_EQ(joined->ID(), 7);
    // A cell joined this way reports only the button press to the column; the AddChild path below
    // also reports the release.
    EXPECT_EQ(*joined->GetEventListForListener(m_tree.get()), uint64_t(CtrlEvent::eMouseLButtonDown));
    EXPECT_EQ(static_cast<CellNode*>(joined.get())->GetOwner(), m_tree.get());

    VObjectRef<CtrlCell> added = m_tree->MakeCellForNode(deep);
    EXPECT_TRUE(m_tree->AddChild(added.get()));
    EXPECT_EQ(added->X(), 0) << "the plain column's resize modes come back";
    EXPECT_EQ(*added->GetEventListForListener(m_tree.get()),
              uint64_t(CtrlEvent::eMouseLButtonDown | CtrlEvent::eMouseLButtonUp));

    VObjectRef<CtrlCell> plain = CtrlCell::NewTyped();
    EXPECT_FALSE(m_tree->AddChildToArrayOnly(plain.get()));
    plain->SetParent(m_tree.get());
    // A row index equal to the number of rows means not found. Six top rows plus the two cells
    // joined above make 8.
    EXPECT_EQ(m_tree->GetRowIndexOfCell(plain), 8u) << "a plain cell never becomes a row";
    EXPECT_EQ(m_tree->ChildCtrlCount(), 8u);
}

TEST_F(TreeFixture, ALazyNodesArrowIsDisabledAndUnplacedUntilItJoinsAndUsableAfter)
{
    Node* lazy = m_root->AddNewChild("lazy", 3);
    // The Info entry goes in now and the tree cell joins further down, both at row 6, so the
    // columns are even before the node is opened.
    m_other->AddCell(SString("lazy+"));
    VObjectRef<CtrlCell> cell = m_tree->MakeCellForNode(lazy);
    cell->SetText(SString("lazy"));
    CtrlCell* raw = cell.get();
    auto* button = static_cast<CellNode*>(raw)->GetDisclosureButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_FALSE(button->IsVisible());
    EXPECT_EQ(button->GetRect(), (TRect<int>(0, 0, 0, 0)));
    EXPECT_EQ(button->GetParent(), nullptr);

    cell->SetParent(m_tree.get());
    // Joining is what enables the arrow: the delegate can be reached through the column, and it
    // counts the three lazy children.
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_EQ(button->GetRect(), (TRect<int>(2, 2, 16, 16)));
    EXPECT_EQ(button->GetParent(), raw);
    EXPECT_FLOAT_EQ(button->GetArrowScaling(), 0.4f);
    EXPECT_TRUE(button->IsDynamicCtrl());
    EXPECT_FALSE(button->BoolValue());

    // The arrow opens and closes the node through the column and the view.
    button->SetValue(true);
    // The column hears of the change through this notification, as it would after a click. The
    // delegate then adds lazy.0 to lazy.2, so the last row in both columns belongs to lazy.2.
    button->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(Texts(*m_tree).back(), "lazy.2");
    EXPECT_EQ(Texts(*m_other).back(), "lazy.2+");
    button->SetValue(false);
    button->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(Texts(*m_tree).back(), "lazy");
    EXPECT_EQ(Texts(*m_other).back(), "lazy+");
}

TEST_F(TreeFixture, TheArrowFollowsTheCellsTextColour)
{
    auto style = CtrlStyle::NewTyped();
    style->SetAttribute(CtrlStyle::colText, SColour(10, 20, 30, 255));
    NodeCell(2).SetStyle(style);
    // The colour is looked up on the button although the style was set on the cell. The default
    // colour passed last is only a fallback, so a match shows that the button really finds the
    // cell's colour.
    EXPECT_EQ(CtrlStyle::GetColour(NodeCell(2).GetDisclosureButton(), CtrlStyle::colText, SColour()),
              SColour(10, 20, 30, 255));
}

// --- Drawing --------------------------------------------------------------------------

TEST_F(TreeFixture, TextStartsAfterAShownArrowAndIsShortenedToWhatShowsOfTheRow)
{
    auto style = CtrlStyle::NewTyped();
    style->SetAttribute(CtrlStyle::enumTextShortenAlgorithm,
                        static_cast<unsigned char>(VCtrl::GraphicsContext::kReductionEnd));
    m_view->ExpandCell(Row(2));
    m_view->ExpandCell(Row(3)); // g0 at row 4, indent 60
    struct Case
    {
        unsigned row;
        // The width is what remains visible of the column: 150 less the indent, less 18 if an
        // arrow is shown.
        std::vector<float> drawn; // x, y, width, height of the text box
        std::string shown;
    };
    // 10 pixels a letter; the column is 150 wide and the top rows are indented 20;
    // the cut ends in an ellipsis.
    const std::vector<Case> cases = {
        {2, {18, 0, 112, 20}, "abcdefghij\xE2\x80\xA6"}, // after the arrow: 150 - 20 - 18 show
        {1, {0, 0, 130, 20}, "abcdefghijkl\xE2\x80\xA6"}, // no arrow: from the cell's left edge
        {4, {0, 0, 90, 20}, "abcdefgh\xE2\x80\xA6"}, // indent 60: 90 show
        {3, {18, 0, 92, 20}, "abcdefgh\xE2\x80\xA6"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        CellNode& cell = NodeCell(c.row);
        cell.SetStyle(style);
        // Seventeen letters need 170 pixels, more than the widest box of 130, so the text is cut
        // in each case.
        cell.SetText(SString("abcdefghijklmnopq"));
        VCtrl::TestSupport::RecordingGraphicsContext g;
        cell.Draw(g);
        const auto texts = VCtrl::TestSupport::CallsNamed(g, "DrawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(std::vector<float>(texts[0].args.begin(), texts[0].args.begin() + 4), c.drawn);
        EXPECT_EQ(texts[0].text, c.shown);
        const auto log = g.GetLog();
        // rfind with position 0 tests whether the entry starts with DrawRect, so arguments later
        // in the line do not matter.
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("DrawRect", 0) == 0; }),
                  0)
            << "no background of its own";
    }
}

// --- Class records ---------------------------------------------------------------------

TEST(TreeClasses, OneRecordPerTypeNamedAfterItWithTheTableParents)
{
    // This test has no fixture, so it starts and stops the library itself. The inner block makes
    // the references go out of scope before the library is shut down.
    VCtrl::InitializeLibrary();
    {
        using StringCell = VCtrl::CtrlCellNode<VFoundation::VString>;
        using StringColumn = VCtrl::CtrlTreeColumn<VFoundation::VString>;
        // The expected name is built from typeid because its text differs between compilers. A
        // record per item type needs such a name to be told apart in a lookup by name.
        EXPECT_EQ(std::string(CellNode::TheClass()->Name()), std::string("CtrlCellNode_") + typeid(Item).name());
        EXPECT_EQ(std::string(StringColumn::TheClass()->Name()),
                  std::string("CtrlTreeColumn_") + typeid(VFoundation::VString).name());
        EXPECT_NE(CellNode::TheClass(), StringCell::TheClass());
        EXPECT_NE(TreeColumn::TheClass(), StringColumn::TheClass());
        EXPECT_EQ(CellNode::TheClass()->Parent(), CtrlCell::TheClass());
        EXPECT_EQ(TreeColumn::TheClass()->Parent(), CtrlTableColumn::TheClass());

        // Two views of one type share the records; made by name they work too.
        auto one = VFoundation::MakeRef<TreeView>();
        auto two = VFoundation::MakeRef<TreeView>();
        // A null root node is enough here, since only the column's class is examined and no row is
        // made.
        auto first = one->AddRootColumn(nullptr, SString("A"), 100, 0, 200);
        auto second = two->AddRootColumn(nullptr, SString("B"), 100, 0, 200);
        EXPECT_EQ(first->Class(), second->Class());
        EXPECT_EQ(VFoundation::VClass::ClassForClassName(TreeColumn::TheClass()->Name()), TreeColumn::TheClass());
        EXPECT_EQ(one->Class(), VCtrl::CtrlTableView::TheClass()) << "the view has no record of its own";
        VObjectRef<VFoundation::VObject> made = CellNode::TheClass()->NewInstance();
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->IsKindOfClass(CtrlCell::TheClass()));
        // A cell made through its record starts without a style of its own, so its look comes from
        // the class style.
        EXPECT_FALSE(static_cast<CellNode*>(made.get())->GetAssignedStyle());

        // The string cell's class style: no shadow, left-aligned.
        auto cell = StringCell::NewTyped();
        EXPECT_FALSE(cell->GetEffectiveStyle()->GetBoolAttribute(CtrlStyle::optDrawShadow));
        EXPECT_EQ(CtrlStyle::GetHorizontalTextAlignment(cell.get(), -1), VCtrl::GraphicsContext::kAlignLeft);
    }
    VCtrl::UninitializeLibrary();
}

// --- In a headless root -----------------------------------------------------------------

TEST_F(TreeFixture, ClickingArrowsInARootExpandsAndCollapsesWithTheSelectionOnTheSameNodes)
{
    auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 320, 420), nullptr);
    m_view->Init(1, {10, 10, 300, 400}, root.get());
    {
        // The driver lives in its own block, so it is gone before the view is detached and the
        // root uninitialized.
        RootDriver drive(*root);
        drive.ClickOn(*m_other->GetCellAt(4));
        EXPECT_EQ(Selected(*m_view), (std::vector<int>{4})) << "a row is selected through the table's panel";

        // A real click both flips the arrow and opens the node, unlike ExpandCell, which needs the
        // value set by hand. Three rows appear above n4, so its selection moves from 4 to 7.
        drive.ClickOn(*NodeCell(2).GetDisclosureButton());
        ExpectRows({"n0", "n1", "n2", "c0", "c1", "c2", "n3", "n4", "n5"});
        EXPECT_EQ(Selected(*m_view), (std::vector<int>{7})) << "n4 is still the one selected";
        EXPECT_TRUE(NodeCell(2).GetDisclosureButton()->BoolValue());

        drive.ClickOn(*NodeCell(3).GetDisclosureButton());
        ExpectRows({"n0", "n1", "n2", "c0", "g0", "c1", "c2", "n3", "n4", "n5"});
        drive.ClickOn(*Row(4)); // g0: selected at the press
        EXPECT_EQ(Selected(*m_view), (std::vector<int>{4}));
        // With both nodes open n4 is at row 8. Holding Command adds it to g0's selection instead
        // of replacing it.
        drive.Hold(CtrlEvent::kCommand).ClickOn(*m_other->GetCellAt(8));
        drive.Hold(0);
        EXPECT_EQ(Selected(*m_view), (std::vector<int>{4, 8}));

        // The four rows below n2 go, so n4 moves from 8 to 4. The expected list holds the number 4
        // as it did for g0, but now it stands for another node.
        drive.ClickOn(*NodeCell(2).GetDisclosureButton());
        ExpectRows({"n0", "n1", "n2", "n3", "n4", "n5"});
        EXPECT_EQ(Selected(*m_view), (std::vector<int>{4})) << "g0 went with its row; n4 is back at row 4";
        EXPECT_FALSE(NodeCell(2).GetDisclosureButton()->BoolValue());
        drive.Tick(8);
    }
    // The fixture keeps its reference to the view until TearDown, later than this root lives, so
    // the view is detached first.
    m_view->SetParent(nullptr);
    root->Uninitialize();
}

// --- The picture -------------------------------------------------------------------------

TEST(TreeGoldenPictures, ThreeLevelsWithOpenAndClosedArrowsASelectedRowAndAShortenedName)
{
    VCtrl::InitializeLibrary();
    {
        // The nodes and the delegate are declared before the view and so are destroyed after it,
        // which matters because the view is given only their addresses.
        Node root("Kits");
        Node* acoustic = root.AddNewChild("Acoustic", "2 kits");
        Node* studio = acoustic->AddNewChild("Studio kit", "16 pads");
        studio->AddNewChild("Kick", "pad 1");
        studio->AddNewChild("Snare with brushes, long room", "pad 2");
        // AddNewChild returns the new child, so the chained call puts Ride under the jazz kit and
        // not beside it.
        acoustic->AddNewChild("Jazz kit", "12 pads")->AddNewChild("Ride", "pad 9");
        root.AddNewChild("Electronic", "1 kit")->AddNewChild("Eighties", "8 pads");
        root.AddNewChild("Percussion", "empty");
        RecordingDelegate delegate;

        auto top = VCtrl::CtrlPanel::NewTyped();
        auto frame = CtrlStyle::NewTyped();
        frame->SetAttribute(CtrlStyle::colFill, SColour(236, 238, 242, 255));
        top->SetStyle(frame);
        top->SetRect(0, 0, 300, 200);

        auto text = CtrlStyle::NewTyped();
        text->SetAttribute(CtrlStyle::colText, SColour(20, 24, 32, 255));
        text->SetAttribute(CtrlStyle::enumTextShortenAlgorithm,
                           static_cast<unsigned char>(VCtrl::GraphicsContext::kReductionMiddle));
        // The style is assigned to each tree cell below. The class style as parent still supplies
        // what it does not set, such as left alignment and no shadow.
        text->AddParentStyle(CtrlStyle::GetClassStyle(VCtrl::CtrlCellNode<VFoundation::VString>::TheClass()));

        auto view = VFoundation::MakeRef<TreeView>();
        view->Init(0, {8, 8, 284, 184}, top.get());
        view->SetShouldOverlayScrollBars(false);
        view->SetAllowsMultiRowSelection(false);
        view->m_delegate = &delegate;
        auto tree = view->AddRootColumn(&root, SString("Kit"), 190, 0, CtrlTableColumn::kNoMaximumWidth);
        tree->m_indentFirstLevel = false; // the root is hidden: its children sit flush left
        auto pads = view->AddColumn(SString("Pads"), 80, 0, CtrlTableColumn::kNoMaximumWidth);
        for (const auto& child : root.children)
        {
            VObjectRef<CtrlCell> cell = tree->MakeCellForNode(child.get());
            cell->SetText(SString(child->payload.name.c_str()));
            cell->SetParent(tree.get());
            pads->AddCell(SString(DetailOf(child->payload).c_str()));
        }
        // Open Acoustic and its studio kit; the jazz kit and the rest stay closed.
        const auto open = [&](unsigned row) {
            auto* cell = static_cast<CellNode*>(tree->GetCellAt(row).get());
            view->ExpandCell(tree->GetCellAt(row));
            // Expanding does not turn the arrow, so it is set here for the picture to show it
            // open. The cell pointer is still valid, since expansion only inserts rows below it.
            cell->GetDisclosureButton()->SetValue(true);
        };
        open(0);
        // Row 1 is the studio kit only once Acoustic is open, so the order of these two calls
        // matters.
        open(1);
        // Done after opening, because the expansions create new cells that would otherwise miss
        // the style.
        for (unsigned r = 0; r < tree->ChildCtrlCount(); ++r) tree->GetCellAt(r)->SetStyle(text);
        // Row 2 is Kick: the rows now run Acoustic, Studio kit, Kick, the long snare name, Jazz
        // kit, Electronic, Percussion.
        view->AddRowToSelection(2);

        for (float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(scale);
            VCtrl::OffscreenGraphicsContext offscreen;
            ASSERT_TRUE(offscreen.StartDrawing(300, 200, scale, 0, 0));
            // The panel is drawn directly through its renderer, so the picture needs no root or
            // window.
            top->GetRenderer()->Draw(*offscreen.GetGraphicsContext(), top.get());
            ASSERT_TRUE(offscreen.StopDrawing());
            // Each scale has its own golden picture, so the doubled drawing is compared in its own
            // right and not as an enlargement of the first.
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR,
                                                          scale == 1.0f ? "tree-view.png" : "tree-view@2x.png"));
        }
    }
    VCtrl::UninitializeLibrary();
}

} // namespace
