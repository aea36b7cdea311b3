#pragma once
// The "Objects" page of the runtime window: one row per registered class with
// its created, existing and peak counts, its instance size and the memory its
// live instances take. Refreshes itself on the editor tick while it shows;
// "Snap!" lists only the classes whose counters moved since it was pressed.
// Editor thread; other threads change the counters atomically meanwhile.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "ITableSortDelegate.h"

#include <cstdint>
#include <map>
#include <vector>

namespace VCtrl {

class CtrlButton;
class CtrlLabel;
class CtrlRoot;
class CtrlSearchBox;
class CtrlTableColumn;
class CtrlTableView;

class CtrlZIRRuntimeObjectPanel : public CtrlPanel, public CAutoTimerCallback, public ITableSortDelegate
{
public:
    V_DECLARE_CLASS(CtrlZIRRuntimeObjectPanel)
    static constexpr uint16_t kRefreshTicks = 120; // visible ticks between refreshes
    static constexpr const char kNoRootAlert[] = "You havent seet a root to track!";

    // One class's counters at one moment.
    struct VClassSnapshot
    {
        VClassSnapshot() = default;
        explicit VClassSnapshot(VClass* cls);
        bool SameCountsAs(const VClassSnapshot& other) const
        {
            return created == other.created && existing == other.existing && peak == other.peak;
        }

        int32_t created = 0;
        int32_t existing = 0;
        int32_t peak = 0;
        uint64_t memory = 0;
        VClass* cls = nullptr;
    };

    explicit CtrlZIRRuntimeObjectPanel(VClass* cls = nullptr);
    ~CtrlZIRRuntimeObjectPanel() override;

    // Only a page in a root ticks.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    void ATC_Tick() override;
    SortDirection GetDefaultSortDirection(VObjectRef<CtrlTableColumn> column) const override;
    void SortByColumnAndMode(SortDirection direction, VObjectRef<CtrlTableColumn> column) override;

    // Not owned: whoever sets it keeps the root alive, or clears it first.
    void SetRootToTrack(CtrlRoot* root) { m_rootToTrack = root; }
    CtrlRoot* GetRootToTrack() const { return m_rootToTrack; }

    // The export of "Export cache": every cached image of the tracked root
    // as PNG into a folder the user picks.
    void ExportCache();

    CtrlTableView* GetTableView() const { return m_tableView.get(); }
    CtrlSearchBox* GetSearchBox() const { return m_searchBox.get(); }
    CtrlButton* GetSnapButton() const { return m_snapButton.get(); }
    CtrlButton* GetHideZeroButton() const { return m_hideZeroButton.get(); }
    CtrlButton* GetExportButton() const { return m_exportButton.get(); }
    CtrlLabel* GetMemoryLabel() const { return m_memoryLabel.get(); }
    uint64_t GetTotalMemory() const { return m_totalMemory; }
    // Cells made for rows since construction: reuse keeps this still.
    uint64_t GetCellsCreated() const { return m_cellsCreated; }

    // The share text of "% of Mem", and the cut every short text gets.
    static VFoundation::SString ShareText(int32_t existing, unsigned long size, uint64_t total);
    // Used for an image name in a file name: its last component, "/" and
    // ".." taken out, so no save lands outside the chosen folder.
    static VFoundation::SString SafeFileName(const VFoundation::SString& name);

protected:
    void UpdateTable();
    void UpdateMemoryUsage();
    void GetClassList(std::vector<VClassSnapshot>& rows);
    void FilterClassList(std::vector<VClassSnapshot>& rows) const;
    void SortClassList(std::vector<VClassSnapshot>& rows) const;
    void BuildTable(unsigned rowCount);
    void UpdateRow(unsigned row, VClass* cls);
    void GrabSnapshot();

private:
    // The registry's records, copied under its lock: a registration on
    // another thread never shows half done.
    std::vector<VClass*> m_classes;
    VObjectRef<CtrlTableView> m_tableView;
    VObjectRef<CtrlTableColumn> m_nameColumn;
    VObjectRef<CtrlTableColumn> m_sizeColumn;
    VObjectRef<CtrlTableColumn> m_createdColumn;
    VObjectRef<CtrlTableColumn> m_existingColumn;
    VObjectRef<CtrlTableColumn> m_maxColumn;
    VObjectRef<CtrlTableColumn> m_memoryColumn;
    VObjectRef<CtrlTableColumn> m_shareColumn;
    VObjectRef<CtrlSearchBox> m_searchBox;
    VFoundation::SString m_filter;
    VObjectRef<CtrlButton> m_snapButton;
    std::map<VClass*, VClassSnapshot> m_snapshot;
    bool m_refreshNow = true;
    uint16_t m_tickCount = 0;
    uint64_t m_totalMemory = 0;
    SortDirection m_sortDirection = kSortDown;
    VObjectRef<CtrlTableColumn> m_sortColumn;
    VObjectRef<CtrlLabel> m_memoryLabel;
    VObjectRef<CtrlButton> m_hideZeroButton;
    VObjectRef<CtrlButton> m_exportButton;
    CtrlRoot* m_rootToTrack = nullptr; // not owned
    uint64_t m_cellsCreated = 0;
};

} // namespace VCtrl
