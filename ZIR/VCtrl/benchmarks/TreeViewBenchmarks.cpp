// Tree views: opening a node with 500 children in a two-column view, and
// closing it again.
#include "CtrlTreeView.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using VCtrl::CtrlCell;
using VCtrl::CtrlTableColumn;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Node = VFoundation::TreeNode<std::string>;

// Answers the view's questions about nodes and supplies the cells when a node opens. The expand
// and contract notices are empty because nothing here needs to react to them.
class Delegate : public VCtrl::ICtrlTreeViewDelegate<std::string>
{
public:
    bool DoesNodeHaveChildren(Node* node) const override { return !node->children.empty(); }
    void NodeIsAboutToExpand(Node*) override {}
    VObjectRef<CtrlCell> GetCellForNodeAndColumn(Node* node, VObjectRef<CtrlTableColumn> column) override
    {
        VObjectRef<CtrlCell> cell;
        // The tree column makes a cell tied to the node; any other column gets a plain one. The
        // test compares pointers, so the tree member must be set before a node is opened.
        if (column.get() == tree)
            cell = tree->MakeCellForNode(node);
        else
            cell = CtrlCell::NewTyped();
        // Both kinds get the node's own text, so "Sound 7" appears in each column of its row.
        cell->SetText(SString(node->payload.c_str()));
        return cell;
    }
    void NodeDidExpand(Node*) override {}
    void NodeIsAboutToContract(Node*) override {}
    void NodeDidContract(Node*) override {}

    // Does not own the column; the fixture keeps the reference that holds it alive.
    VCtrl::CtrlTreeColumn<std::string>* tree = nullptr;
};

// A view with a folder of 500 sounds between two other rows.
struct Fixture
{
    // Builds the nodes first, then the view and its columns, and last the top-level cells. The
    // delegate learns of the tree column as soon as that exists, before any node can be opened.
    Fixture()
    {
        for (const char* name : {"Favourites", "Sounds", "Shortlists"}) root.AddNewChild(name);
        // Index 1 is "Sounds", the second name added above, so the names' order matters here and
        // for the folder cell.
        for (int i = 0; i < 500; ++i) root.children[1]->AddNewChild("Sound " + std::to_string(i));
        view = VFoundation::MakeRef<VCtrl::CtrlTreeView<std::string>>();
        view->SetRect(0, 0, 400, 600);
        view->m_delegate = &delegate;
        tree = view->AddRootColumn(&root, SString("Name"), 250, 0, CtrlTableColumn::kNoMaximumWidth);
        delegate.tree = tree.get();
        VObjectRef<CtrlTableColumn> other = view->AddColumn(SString("Kind"), 100, 0, CtrlTableColumn::kNoMaximumWidth);
        // The top-level rows are made by hand, one cell per column for each node, so that a row
        // index means the same node in both columns.
        for (const auto& child : root.children)
        {
            tree->MakeCellForNode(child.get())->SetParent(tree.get());
            other->AddCell(SString("folder"));
        }
        folder = tree->GetCellAt(1);
    }

    Node root{"root"};
    // Declared before the view and so destroyed after it: the view holds this object's address.
    // The same goes for the root node given to the tree column.
    Delegate delegate;
    VObjectRef<VCtrl::CtrlTreeView<std::string>> view;
    VObjectRef<VCtrl::CtrlTreeColumn<std::string>> tree;
    VObjectRef<CtrlCell> folder;
};

// Times opening only; the folder is closed again with the clock stopped, so each pass starts from
// three rows.
void BM_TreeExpandFiveHundredChildren(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        Fixture f;
        // Selects "Shortlists", the row below the folder. Opening puts 500 rows above it, so the
        // selected row moves from 2 to 502 and back on closing.
        f.view->AddRowToSelection(2);
        for (auto _ : state)
        {
            f.view->ExpandCell(f.folder);
            state.PauseTiming();
            f.view->ContractCell(f.folder);
            state.ResumeTiming();
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TreeExpandFiveHundredChildren)->Unit(benchmark::kMillisecond);

// The reverse of the expand benchmark: the folder is opened with the clock stopped, and only
// removing the 500 rows is timed. Each pass ends closed, ready for the next opening.
void BM_TreeContractFiveHundredChildren(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        Fixture f;
        // Again a selected row below the folder, so closing has to bring it up from 502 to 2.
        f.view->AddRowToSelection(2);
        for (auto _ : state)
        {
            state.PauseTiming();
            f.view->ExpandCell(f.folder);
            state.ResumeTiming();
            f.view->ContractCell(f.folder);
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TreeContractFiveHundredChildren)->Unit(benchmark::kMillisecond);

} // namespace
