#pragma once
// A tree of values shown as the rows of a table. Every row is one node: the
// first column (a tree column) indents it by its depth and gives it a
// disclosure arrow, and opening the arrow inserts the node's children as
// new rows directly below it, in every column, with the row selection kept
// on the same nodes. The tree belongs to the view's owner; the view and its
// cells only point into it, so the owner keeps the shown nodes alive and
// unchanged while their rows exist. Editor thread.
//
// Cells join a tree column through their SetParent. The AddChild a tree
// column inherits from the table column lays the row out as a plain table
// row afterwards (no indent, presses and releases heard): owners use
// SetParent.

#include "CtrlCell.h"
#include "CtrlDisclosureButton.h"
#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "LayoutString.h"
#include "TreeNode.h"
#include "VColour.h"
#include "VString.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace VCtrl {

// What a cell asks of its tree column, and the column of its view.
class ICtrlTreeViewInternalDelegate
{
public:
    virtual ~ICtrlTreeViewInternalDelegate() = default;
    virtual void ExpandCell(VObjectRef<CtrlCell> cell) = 0;
    virtual void ContractCell(VObjectRef<CtrlCell> cell) = 0;
    virtual bool DoesCellHaveChildren(VObjectRef<CtrlCell> cell) = 0;
};

// What the owner of the tree supplies: cells for nodes, and whether a node
// can be opened; it hears of every opening and closing.
template <class T>
class ICtrlTreeViewDelegate
{
public:
    using Node = VFoundation::TreeNode<T>;
    virtual ~ICtrlTreeViewDelegate() = default;
    // Also true for a node whose children are filled only when it opens.
    virtual bool DoesNodeHaveChildren(Node* node) const = 0;
    // Before the children are read: the owner may fill them now.
    virtual void NodeIsAboutToExpand(Node* node) = 0;
    // The cell showing the node in that column; empty shows none there. For
    // the tree column, normally that column's MakeCellForNode.
    virtual VObjectRef<CtrlCell> GetCellForNodeAndColumn(Node* node, VObjectRef<CtrlTableColumn> column) = 0;
    virtual void NodeDidExpand(Node* node) = 0;
    virtual void NodeIsAboutToContract(Node* node) = 0;
    virtual void NodeDidContract(Node* node) = 0;
};

namespace TreeViewDetail {

// Named after the template and T's run-time name; an existing record of the
// name is adopted, so every user of one instance shares one record.
template <class T>
VClass* RecordFor(VFoundation::VClassHolder& slot, const char* templateName, VClass* (*parentOf)(),
                  VFoundation::VClassFactory factory)
{
    if (VClass* c = slot.load(std::memory_order_acquire)) return c;
    const std::string name = std::string(templateName) + "_" + typeid(T).name();
    return VClass::MakeTemplateClassRecord(slot, name.c_str(), parentOf, factory);
}

// The number of ancestors; the root has depth 0.
template <class T>
unsigned DepthOf(const VFoundation::TreeNode<T>* node)
{
    unsigned depth = 0;
    for (const VFoundation::TreeNode<T>* p = node ? node->parent : nullptr; p; p = p->parent) ++depth;
    return depth;
}

} // namespace TreeViewDetail

// One row of a tree column: the node's text after its disclosure arrow. A
// change of the arrow's value opens or closes the node through the column.
template <class T>
class CtrlCellNode : public CtrlCell, public ICtrlListener
{
public:
    using Node = VFoundation::TreeNode<T>;
    static constexpr float kArrowScaling = 0.4f;

    static VFoundation::VClassHolder ms_theClass;
    static VClass* TheClass()
    {
        return TreeViewDetail::RecordFor<T>(ms_theClass, "CtrlCellNode", &CtrlCell::TheClass, &New);
    }
    static VObjectRef<VFoundation::VObject> New()
    {
        return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<CtrlCellNode>());
    }
    static VObjectRef<CtrlCellNode> NewTyped() { return VFoundation::MakeRef<CtrlCellNode>(); }
    // Only the string instance has a class style (no shadow, left-aligned).
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlCellNode(VClass* cls = nullptr) : CtrlCell(cls ? cls : TheClass()) {}
    ~CtrlCellNode() override
    {
        // Someone else may still hold the button.
        if (m_button) m_button->RemoveListener(this);
    }

    // The text after a shown arrow, shortened by the style's rule to the
    // room it has; then the arrow. No background.
    void Draw(GraphicsContext& context) override
    {
        GraphicsRect box = GetBoundsAsGraphicsRect(false);
        if (m_button && m_button->IsVisible())
        {
            box.x += static_cast<float>(m_button->GetRect().Right());
            box.width = std::max(0.0f, box.width - static_cast<float>(m_button->Width()));
        }
        // An indented row reaches past its column's right edge, where it is
        // clipped: the text is shortened to what shows, so a long name ends
        // in the style's ellipsis instead of being cut off mid-letter.
        if (const Ctrl* column = GetParent())
            box.width = std::clamp(static_cast<float>(column->Width() - X()) - box.x, 0.0f, box.width);
        m_layout.SetString(CtrlStyle::ShortenStringUsingTextAttributes(this, GetText(), context, box.width));
        m_layout.SetColour(CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText())));
        m_layout.SetFont(CtrlStyle::GetFont(this, CtrlStyle::font));
        m_layout.SetHAlignment(
            static_cast<uint8_t>(CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignLeft)));
        m_layout.SetVAlignment(
            static_cast<uint8_t>(CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter)));
        m_layout.SetBounds(GraphicsSize(box.width, box.height));
        context.DrawText(m_layout, GraphicsPoint(box.x, box.y));
        if (!m_button || !m_button->IsVisible()) return;
        ChildDrawContext scope(context, m_button.get(), this);
        if (scope.Enter(false)) m_button->Draw(context);
    }

    using CtrlCell::SetRect;
    // The arrow follows the new height.
    void SetRect(int x, int y, int width, int height) override
    {
        CtrlCell::SetRect(x, y, width, height);
        UpdateDisclosureButton();
    }

    // The arrow takes the cell's text colour.
    void SetStyle(const VObjectRef<CtrlStyle>& style) override
    {
        CtrlCell::SetStyle(style);
        MakeButton();
        m_button->SetStyleAttribute(CtrlStyle::colText,
                                    CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText())));
    }

    // The cell's own arrow changed: open or close through the owner.
    void HandleControlEvent(const CtrlEvent& event) override
    {
        if (event.GetEventID() != CtrlEvent::eValueChanged || !m_owner || !m_button ||
            event.GetSender() != m_button.get())
            return;
        const VObjectRef<CtrlCell> self(this);
        if (m_button->BoolValue())
            m_owner->ExpandCell(self);
        else
            m_owner->ContractCell(self);
    }

    // The arrow is usable when the node has children, else when the owner
    // says it can have them (filled when it opens); never without an owner.
    // A usable arrow sits square at (2, 2) inside the row. Its open state is
    // left alone.
    void UpdateDisclosureButton()
    {
        MakeButton();
        bool usable = m_node && !m_node->children.empty();
        if (!usable && m_owner) usable = m_owner->DoesCellHaveChildren(VObjectRef<CtrlCell>(this));
        m_button->SetUserEnableState(usable);
        if (!usable) return;
        const int h = Height();
        m_button->Init(0, TRect<int>(2, 2, h - 4, h - 4), this, this);
    }

    // The tree column the cell was added to; not owned.
    void SetOwner(ICtrlTreeViewInternalDelegate* owner) { m_owner = owner; }
    ICtrlTreeViewInternalDelegate* GetOwner() const { return m_owner; }
    CtrlDisclosureButton* GetDisclosureButton() const { return m_button.get(); }

    Node* m_node = nullptr; // not owned: the tree's owner keeps it

private:
    void MakeButton()
    {
        if (m_button) return;
        m_button = CtrlDisclosureButton::NewTyped();
        m_button->SetDynamicCtrl(true);
        m_button->SetArrowScaling(kArrowScaling);
        m_button->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
        m_button->SetStyleAttribute(CtrlStyle::colBorder, SColour(VColour::Transparent()));
        m_button->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    }

    ICtrlTreeViewInternalDelegate* m_owner = nullptr; // not owned
    VObjectRef<CtrlDisclosureButton> m_button;
    LayoutString m_layout;
};

template <class T>
VFoundation::VClassHolder CtrlCellNode<T>::ms_theClass{nullptr};

template <>
VObjectRef<CtrlStyle> CtrlCellNode<VFoundation::VString>::GetClassStyle();

// The first column of a tree view: its rows are node cells, indented 20
// pixels a level, and a press selects the row at once.
template <class T>
class CtrlTreeColumn : public CtrlTableColumn, public ICtrlTreeViewInternalDelegate
{
public:
    using Node = VFoundation::TreeNode<T>;
    using Cell = CtrlCellNode<T>;
    static constexpr int kIndentPerLevel = 20;

    static VFoundation::VClassHolder ms_theClass;
    static VClass* TheClass()
    {
        return TreeViewDetail::RecordFor<T>(ms_theClass, "CtrlTreeColumn", &CtrlTableColumn::TheClass, &New);
    }
    static VObjectRef<VFoundation::VObject> New()
    {
        return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<CtrlTreeColumn>());
    }
    static VObjectRef<CtrlTreeColumn> NewTyped() { return VFoundation::MakeRef<CtrlTreeColumn>(); }

    explicit CtrlTreeColumn(VClass* cls = nullptr) : CtrlTableColumn(cls ? cls : TheClass()) {}
    ~CtrlTreeColumn() override
    {
        // Rows held elsewhere must not reach back into this column.
        for (const VObjectRef<Ctrl>& row : Children())
            if (row && row->IsKindOfClass(Cell::TheClass())) static_cast<Cell*>(row.get())->SetOwner(nullptr);
    }

    // A new cell for the node with its arrow brought up to date; not yet a row.
    VObjectRef<CtrlCell> MakeCellForNode(Node* node)
    {
        VObjectRef<Cell> cell = Cell::NewTyped();
        cell->m_node = node;
        cell->UpdateDisclosureButton();
        return cell;
    }

    // The rows of every shown descendant of the cell's node (not the node
    // itself), ascending.
    std::vector<unsigned> GetRowIndiciesForChildrenOfCell(VObjectRef<CtrlCell> cell) const
    {
        std::vector<unsigned> rows;
        if (!cell || !cell->IsKindOfClass(Cell::TheClass())) return rows;
        const Node* node = static_cast<const Cell*>(cell.get())->m_node;
        if (!node) return rows;
        const unsigned count = static_cast<unsigned>(ChildCtrlCount());
        for (unsigned row = 0; row < count; ++row)
        {
            const Ctrl* c = GetChildAtIndex(row);
            if (!c || !c->IsKindOfClass(Cell::TheClass())) continue;
            const Node* shown = static_cast<const Cell*>(c)->m_node;
            for (const Node* p = shown ? shown->parent : nullptr; p; p = p->parent)
                if (p == node)
                {
                    rows.push_back(row);
                    break;
                }
        }
        return rows;
    }

    // Only node cells: indented by depth, heard on presses only, owned by
    // this column, numbered by the rows after the addition.
    bool AddChildToArrayOnly(Ctrl* child) override
    {
        if (!child || !child->IsKindOfClass(Cell::TheClass())) return false;
        if (!CtrlAutoSizeBox::AddChildToArrayOnly(child)) return false;
        auto* cell = static_cast<Cell*>(child);
        const AxisResizeInfo modes[4] = {{None, 0.0f},
                                         {FixedNear, static_cast<float>(IndentOf(cell->m_node))},
                                         {None, 0.0f},
                                         {FixedNear, 0.0f}};
        cell->SetAxisResizeModes(modes);
        cell->AddListener(this, CtrlEvent::eMouseLButtonDown);
        cell->SetOwner(this);
        cell->UpdateDisclosureButton();
        cell->SetID(static_cast<int>(ChildCtrlCount()));
        UpdateChildRects();
        return true;
    }

    // Always from the top; each row's x is its indent, every row the
    // column's inner width wide (so indented rows reach past the right edge).
    void UpdateChildRects() override
    {
        if (!CanUpdateChildRects()) return;
        const auto [n, s, t, b, l, r, vertical, fromTop] = GetMetrics();
        const int d = static_cast<int>(GetChildDimension());
        TRect<int> row = vertical ? TRect<int>(l, t, Width() - l - r, d) : TRect<int>(l, t, d, Height() - t - b);
        // The column's own extent first: a change of it resizes the rows by
        // their modes (an indented row would lose its indent from its width),
        // so the rows are placed after it.
        SetRect(RectFittingChildren());
        // A row's SetRect may reach back into the tree: walk a copy.
        const std::vector<VObjectRef<Ctrl>> rows(Children().begin(), Children().end());
        for (const VObjectRef<Ctrl>& c : rows)
        {
            if (!c) continue;
            if (vertical)
            {
                const AxisResizeInfo left = c->GetAxisResizeMode(Left);
                if (left.mode == FixedNear) row.x = static_cast<int>(left.value);
                c->SetRect(row);
                row.y += d + s;
            }
            else
            {
                c->SetRect(row);
                row.x += d + s;
            }
        }
    }

    // Forwarded to the view; nothing (or false) without one.
    void ExpandCell(VObjectRef<CtrlCell> cell) override
    {
        if (m_treeView) m_treeView->ExpandCell(std::move(cell));
    }
    void ContractCell(VObjectRef<CtrlCell> cell) override
    {
        if (m_treeView) m_treeView->ContractCell(std::move(cell));
    }
    bool DoesCellHaveChildren(VObjectRef<CtrlCell> cell) override
    {
        return m_treeView && m_treeView->DoesCellHaveChildren(std::move(cell));
    }

    // Not owned.
    void SetTreeView(ICtrlTreeViewInternalDelegate* view) { m_treeView = view; }
    ICtrlTreeViewInternalDelegate* GetTreeView() const { return m_treeView; }

    int IndentOf(const Node* node) const
    {
        const int depth = static_cast<int>(TreeViewDetail::DepthOf<T>(node));
        return kIndentPerLevel * (m_indentFirstLevel ? depth : std::max(depth - 1, 0));
    }

    // Off: the root's children sit flush left like the root.
    bool m_indentFirstLevel = true;

private:
    ICtrlTreeViewInternalDelegate* m_treeView = nullptr; // not owned
};

template <class T>
VFoundation::VClassHolder CtrlTreeColumn<T>::ms_theClass{nullptr};

// A table whose first column is a tree column. Made directly, never by
// class name: its class is the table view's. The owner sets m_delegate.
template <class T>
class CtrlTreeView : public CtrlTableView, public ICtrlTreeViewInternalDelegate
{
public:
    using Node = VFoundation::TreeNode<T>;
    using Column = CtrlTreeColumn<T>;
    using Cell = CtrlCellNode<T>;

    CtrlTreeView() = default;
    ~CtrlTreeView() override
    {
        std::vector<VObjectRef<Ctrl>> columns;
        GetChildrenWithClass(Column::TheClass(), columns, true);
        for (const VObjectRef<Ctrl>& column : columns) static_cast<Column*>(column.get())->SetTreeView(nullptr);
    }

    // The tree column, without rows: the caller adds the first cells
    // (MakeCellForNode, then SetParent). The root is not used. Once a view.
    VObjectRef<Column> AddRootColumn(Node* /*root*/, const VFoundation::SString& title, unsigned width,
                                     unsigned minimumWidth, unsigned maximumWidth)
    {
        VObjectRef<Column> column = Column::NewTyped();
        column->SetRect(0, 0, static_cast<int>(width), 0);
        column->SetParent(GetTableViewPanel());
        column->SetTitle(title);
        column->SetSizeRange(minimumWidth, maximumWidth);
        column->SetTreeView(this);
        GetTableHeader()->AddCellForColumn(column);
        return column;
    }

    // Only when exactly one tree column lies below the view.
    Column* GetTreeColumn() const
    {
        std::vector<VObjectRef<Ctrl>> found;
        GetChildrenWithClass(Column::TheClass(), found, true);
        return found.size() == 1 ? static_cast<Column*>(found.front().get()) : nullptr;
    }

    // The node's direct children as new rows below it in every column, all
    // closed; the selection stays on the same rows' nodes. A cell without a
    // node has nothing to open, and the delegate never hears of it.
    void ExpandCell(VObjectRef<CtrlCell> cell) override
    {
        Column* tree = GetTreeColumn();
        Node* node = NodeOf(cell);
        if (!m_delegate || !node || !tree) return;
        const unsigned r = tree->GetRowIndexOfCell(cell);
        std::vector<int> selected = TakeSelection();
        const std::vector<VObjectRef<CtrlTableColumn>> columns = TableColumns();

        m_delegate->NodeIsAboutToExpand(node);
        {
            // One layout per column at the end, not one per inserted row.
            const LayoutHold hold(columns);
            unsigned long p = r;
            for (const std::shared_ptr<Node>& child : node->children)
            {
                if (!child) continue;
                for (const VObjectRef<CtrlTableColumn>& column : columns)
                    column->InsertCell(p, m_delegate->GetCellForNodeAndColumn(child.get(), column));
                for (int& row : selected)
                    if (row > static_cast<int>(r)) ++row;
                ++p;
            }
        }
        for (const int row : selected) ToggleRowSelection(static_cast<unsigned>(row));
        m_delegate->NodeDidExpand(node);
    }

    // Every shown descendant's row goes, in every column; selected rows
    // among them are dropped, those below move up. Needs no delegate.
    void ContractCell(VObjectRef<CtrlCell> cell) override
    {
        Column* tree = GetTreeColumn();
        if (!tree) return;
        Node* node = NodeOf(cell);
        const bool tell = node && m_delegate;
        if (tell) m_delegate->NodeIsAboutToContract(node);
        const unsigned r = tree->GetRowIndexOfCell(cell);
        const std::vector<int> saved = TakeSelection();
        const std::vector<unsigned> shown = tree->GetRowIndiciesForChildrenOfCell(cell);

        std::vector<int> kept;
        for (const int row : saved)
        {
            if (std::binary_search(shown.begin(), shown.end(), static_cast<unsigned>(row))) continue;
            kept.push_back(row > static_cast<int>(r) ? row - static_cast<int>(shown.size()) : row);
        }
        if (!shown.empty())
        {
            const std::vector<VObjectRef<CtrlTableColumn>> columns = TableColumns();
            const LayoutHold hold(columns);
            for (const VObjectRef<CtrlTableColumn>& column : columns) column->RemoveCells(shown);
        }
        for (const int row : kept) ToggleRowSelection(static_cast<unsigned>(row));
        if (tell) m_delegate->NodeDidContract(node);
    }

    bool DoesCellHaveChildren(VObjectRef<CtrlCell> cell) override
    {
        Node* node = NodeOf(cell);
        return node && m_delegate && m_delegate->DoesNodeHaveChildren(node);
    }

    ICtrlTreeViewDelegate<T>* m_delegate = nullptr; // not owned: the owner implements it

private:
    // Suspends the columns' layouts while it lives; each lays out once as it
    // ends, unless its owner had suspended it already.
    class LayoutHold
    {
    public:
        explicit LayoutHold(const std::vector<VObjectRef<CtrlTableColumn>>& columns)
        {
            for (const VObjectRef<CtrlTableColumn>& column : columns)
            {
                if (column->AreChildPositionsLocked()) continue;
                column->PreventChildRectsBeingUpdated(true);
                m_held.push_back(column);
            }
        }
        ~LayoutHold()
        {
            for (const VObjectRef<CtrlTableColumn>& column : m_held) column->PreventChildRectsBeingUpdated(false);
        }
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        std::vector<VObjectRef<CtrlTableColumn>> m_held;
    };

    static Node* NodeOf(const VObjectRef<CtrlCell>& cell)
    {
        if (!cell || !cell->IsKindOfClass(Cell::TheClass())) return nullptr;
        return static_cast<Cell*>(cell.get())->m_node;
    }

    // The row selection, ascending, and cleared.
    std::vector<int> TakeSelection()
    {
        std::vector<int> rows;
        GetTableViewPanel()->GetRowSelections().GetSelected(rows);
        ClearRowSelection();
        return rows;
    }

    // Every table column below the view, the tree column too, depth first.
    std::vector<VObjectRef<CtrlTableColumn>> TableColumns() const
    {
        std::vector<VObjectRef<Ctrl>> found;
        GetChildrenWithClass(CtrlTableColumn::TheClass(), found, true);
        std::vector<VObjectRef<CtrlTableColumn>> columns;
        columns.reserve(found.size());
        for (const VObjectRef<Ctrl>& c : found) columns.emplace_back(static_cast<CtrlTableColumn*>(c.get()));
        return columns;
    }
};

extern template class CtrlCellNode<VFoundation::VString>;
extern template class CtrlTreeColumn<VFoundation::VString>;
extern template class CtrlTreeView<VFoundation::VString>;

} // namespace VCtrl
