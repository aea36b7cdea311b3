#pragma once
// The installed-products page: one table row per product with its display
// name and version. A product whose program files disagree shows "Multiple"
// in purple with a button that opens the multiple-versions dialog through
// the running main window; one without program files shows "-". The page
// keeps its own copy of the list and rebuilds its rows from it; each column
// lays out once per rebuild, after its rows are in. Main thread.

#include "CtrlPanel.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "Software.h"

#include <vector>

class InstalledProductsPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(InstalledProductsPanel)

    static constexpr int kNameWidth = 285;
    static constexpr int kVersionWidth = 85;
    static constexpr int kRowHeight = 24;

    explicit InstalledProductsPanel(VFoundation::VClass* cls = nullptr);
    ~InstalledProductsPanel() override;

    void LoadSkin();
    // A copy of the application's installed products, then UpdateTables.
    void UpdateSoftware();
    void UpdateTables();
    // Indexes into the page's copy of the list.
    std::vector<int> GetSelection() const;

    // Tests and callers that hold a list of their own.
    void SetSoftware(std::vector<Software> products) { m_products = std::move(products); }
    const std::vector<Software>& GetSoftware() const { return m_products; }

    VCtrl::CtrlTableView* GetTable() const { return m_table.get(); }
    VCtrl::CtrlTableColumn* GetNameColumn() const { return m_nameColumn.get(); }
    VCtrl::CtrlTableColumn* GetVersionColumn() const { return m_versionColumn.get(); }

private:
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_nameColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_versionColumn;
    std::vector<Software> m_products;
};
