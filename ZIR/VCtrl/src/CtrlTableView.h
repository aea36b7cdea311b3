#pragma once
// The toolkit's table: a scroll container over a table view panel of
// columns, with a header of column titles above it that scrolls sideways
// with the body (both views share the one horizontal bar) and stays in
// place vertically. Editor thread.

#include "CtrlScrollContainer.h"
#include "CtrlTableHeader.h"
#include "CtrlTableViewPanel.h"

namespace VCtrl {

class CtrlScrollView;
class CtrlTableViewPanelStyle;

class CtrlTableView : public CtrlScrollContainer
{
public:
    V_DECLARE_CLASS(CtrlTableView)
    static constexpr int kDefaultHeaderHeight = 20;
    // The style name a store leaves out.
    static constexpr const char kDefaultStyleName[] = "CtrlTableView::Default";

    explicit CtrlTableView(VClass* cls = nullptr);
    ~CtrlTableView() override;

    // The container's keys, "intHeaderHeight", then the panel's and the
    // header's style names; a restore lays out.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The content is the panel, always: nothing changes.
    void SetScrollingControl(Ctrl* content) override;
    // The container's room less the header's.
    TRect<int> GetMinRect() const override;
    void UpdateLayout() override;

    virtual void ToggleRowSelection(unsigned row);
    virtual void AddRowToSelectionContiguous(unsigned row);
    virtual void AddRowToSelection(unsigned row);
    virtual void ToggleColumnSelection(unsigned column);
    virtual void AddColumnToSelectionContiguous(unsigned column);
    virtual void AddColumnToSelection(unsigned column);

    // Null: the panel's class style, and for the header the panel's style.
    void Initialize(CtrlTableViewPanelStyle* panelStyle, CtrlStyle* headerStyle);
    // A column of that width, resizable in the header when the limits
    // differ (kNoMaximumWidth: none), with the given header cell or a plain one.
    VObjectRef<CtrlTableColumn> AddColumn(const VFoundation::SString& title, int width, unsigned minimumWidth,
                                          unsigned maximumWidth,
                                          VObjectRef<CtrlTableHeaderCell> headerCell = VObjectRef<CtrlTableHeaderCell>());
    // Every header cell, cell and column; the panel back to 10 x 10.
    void RemoveAllColumns();
    VObjectRef<CtrlTableColumn> GetColumnAt(unsigned index) const { return m_panel->GetColumnAt(index); }
    VObjectRef<CtrlCell> GetCellAt(unsigned column, unsigned row) const { return m_panel->GetCellAt(column, row); }

    bool IsRowSelected(unsigned row) const { return m_panel->IsRowSelected(row); }
    void ClearRowSelection() { m_panel->ClearRowSelection(); }
    void SelectAllRows() { m_panel->SelectAllRows(); }
    void SetAllowsRowSelection(bool allow) { m_panel->SetAllowsRowSelection(allow); }
    void SetAllowsMultiRowSelection(bool allow) { m_panel->SetAllowsMultiRowSelection(allow); }
    void SetAllowsColumnSelection(bool allow) { m_panel->SetAllowsColumnSelection(allow); }
    void SetAllowsMultiColumnSelection(bool allow) { m_panel->SetAllowsMultiColumnSelection(allow); }

    void SetSortDelegate(ITableSortDelegate* delegate) { m_header->SetSortDelegate(delegate); }
    void SetSortDirectionAndColumn(ITableSortDelegate::SortDirection direction, VObjectRef<CtrlTableColumn> column)
    {
        m_header->SetSortDirectionAndColumn(direction, std::move(column));
    }

    CtrlTableViewPanel* GetTableViewPanel() const { return m_panel.get(); }
    CtrlTableHeader* GetTableHeader() const { return m_header.get(); }
    CtrlScrollView* GetHeaderScrollView() const { return m_headerView.get(); }

    void SetHeaderHeight(int height);
    int GetHeaderHeight() const { return m_headerHeight; }
    // The header takes no room from then on.
    void RemoveHeader();
    // One wheel step scrolls one row of the first column.
    void UpdateScrollDelta();

private:
    int m_headerHeight = kDefaultHeaderHeight;
    VObjectRef<CtrlScrollView> m_headerView;
    VObjectRef<CtrlTableViewPanel> m_panel;
    VObjectRef<CtrlTableHeader> m_header;
};

} // namespace VCtrl
