#pragma once
// The "Messages" page of the runtime window: one row per leaf bucket of a
// message logger's summary with the number of messages counted in it,
// filtered by name and sorted by name or count. Reads the logger only.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "ITableSortDelegate.h"

#include <cstdint>
#include <vector>

namespace VMessaging {
class MessageLogger;
}

namespace VCtrl {

class CtrlButton;
class CtrlSearchBox;
class CtrlTableColumn;
class CtrlTableView;

class CtrlZIRRuntimeMessagePanel : public CtrlPanel, public CAutoTimerCallback, public ITableSortDelegate
{
public:
    V_DECLARE_CLASS(CtrlZIRRuntimeMessagePanel)

    struct MessageCount
    {
        VFoundation::SString name;
        int32_t count = 0;
    };

    explicit CtrlZIRRuntimeMessagePanel(VClass* cls = nullptr);
    ~CtrlZIRRuntimeMessagePanel() override;

    // Only a page in a root ticks.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    void ATC_Tick() override;
    SortDirection GetDefaultSortDirection(VObjectRef<CtrlTableColumn> column) const override;
    void SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column) override;

    // Not owned; nothing shows while none is set.
    void SetMessageLogger(VMessaging::MessageLogger* logger) { m_logger = logger; }

    CtrlTableView* GetTableView() const { return m_tableView.get(); }
    CtrlTableColumn* GetNameColumn() const { return m_nameColumn.get(); }
    CtrlTableColumn* GetCountColumn() const { return m_countColumn.get(); }
    CtrlSearchBox* GetSearchBox() const { return m_searchBox.get(); }
    CtrlButton* GetHideZeroButton() const { return m_hideZeroButton.get(); }
    uint64_t GetCellsCreated() const { return m_cellsCreated; }

protected:
    void UpdateTable();
    void BuildTable(unsigned rowCount);
    void UpdateRow(unsigned index, const MessageCount& row);
    void GetCounts(std::vector<MessageCount>& rows) const;
    void FilterCounts(const std::vector<MessageCount>& in, std::vector<MessageCount>& out) const;

private:
    VObjectRef<CtrlTableView> m_tableView;
    VObjectRef<CtrlTableColumn> m_nameColumn;
    VObjectRef<CtrlTableColumn> m_countColumn;
    VObjectRef<CtrlSearchBox> m_searchBox;
    VFoundation::SString m_filter;
    bool m_refreshNow = true;
    uint16_t m_tickCount = 0;
    SortDirection m_sortDirection = kSortDown;
    VObjectRef<CtrlTableColumn> m_sortColumn;
    VObjectRef<CtrlButton> m_hideZeroButton;
    VMessaging::MessageLogger* m_logger = nullptr; // not owned
    uint64_t m_cellsCreated = 0;
};

} // namespace VCtrl
