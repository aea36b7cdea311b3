#pragma once
// The downloads page: one row (a DownloadPanel in a cell host) per download
// the manager lists, rebuilt only when the list of identifiers changes. Its
// tick hands the manager's servers their next job. It also opens package
// files the user picks, after checking the download location has room for
// them. Main thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeader.h"
#include "CtrlTableView.h"
#include "SString.h"
#include "VString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DownloadsPanel : public VCtrl::CtrlPanel, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(DownloadsPanel)

    static constexpr unsigned kRowHeight = 80;

    // Free bytes on the disk holding an existing folder; tests give their own.
    using FreeSpace = std::function<uint64_t(const std::string& folder)>;
    static FreeSpace& GetFreeSpace();
    static void ResetFreeSpace();

    explicit DownloadsPanel(VFoundation::VClass* cls = nullptr);
    ~DownloadsPanel() override;

    void LoadSkin();
    void AddDownloadPanels();
    void OpenDownloadFile();
    void OpenDownloadFiles(const std::vector<VFoundation::SString>& paths);
    // True with folder set when the location has room for the packages (or
    // the user chose one that has); false when the user cancelled.
    static bool CheckDiskSpaceForDownloads(const std::vector<VFoundation::SString>& paths,
                                           VFoundation::VString& folder);
    void ATC_Tick() override;

    VCtrl::CtrlTableView* GetTable() const { return m_table.get(); }
    VCtrl::CtrlTableColumn* GetColumn() const { return m_column.get(); }
    VCtrl::CtrlTableHeaderCell* GetHeaderCell() const { return m_headerCell.get(); }
    const std::vector<VFoundation::SString>& GetIdentifiers() const { return m_identifiers; }

private:
    void FitHeaderCell();

    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_column;
    VFoundation::VObjectRef<VCtrl::CtrlTableHeaderCell> m_headerCell;
    std::vector<VFoundation::SString> m_identifiers;
};
