/*
 * Shows a copied product list as a two-column table. The constructor only prepares the table;
 * UpdateSoftware fetches the list, and UpdateTables creates the columns on first use and rebuilds
 * the rows. Row numbers double as indexes into m_products, which GetSelection depends on.
 */
#include "InstalledProductsPanel.h"

#include "Bracklin.h"
#include "BracklinWindow.h"
#include "CtrlScrollBar.h"
#include "CtrlStyle.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "TableColumns.h"
#include "VColour.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(InstalledProductsPanel, VCtrl::CtrlPanel)

InstalledProductsPanel::InstalledProductsPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    LoadSkin();
}

InstalledProductsPanel::~InstalledProductsPanel() = default;

void InstalledProductsPanel::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("InstalledProductsPanel.skin"), true, true, false,
        false);
    Connect(m_table, "TableView", 0, nullptr);
    if (!m_table) return;
    m_table->SetAllowsRowSelection(true);
    m_table->SetAllowsMultiRowSelection(true);
    m_table->SetAllowsColumnSelection(false);
    if (VCtrl::CtrlScrollBar* bar = m_table->GetVerticalScrollBar()) bar->SetWheelDelta(10);
}

void InstalledProductsPanel::UpdateSoftware()
{
    // Without an application the present list stays and its rows are rebuilt.
    if (Bracklin::Exists()) m_products = Bracklin::GetBracklin()->GetLocalSystem()->GetSoftware();
    UpdateTables();
}

void InstalledProductsPanel::UpdateTables()
{
    if (!m_table) return;
    // Columns are created once and reused. Their titles are translated at that moment, so the
    // language must be loaded before the first rebuild.
    if (!m_nameColumn)
    {
        m_nameColumn = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Name"), kNameWidth, kRowHeight);
        m_versionColumn = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Version"), kVersionWidth, kRowHeight);
    }
    // A selection names rows of the list being replaced: it would point at
    // other products once the rows are rebuilt.
    m_table->ClearRowSelection();
    // Declared before the loop and destroyed at the end of the method, so the batch spans every
    // row added.
    TableColumns::Batch batch(*m_table, {m_nameColumn.get(), m_versionColumn.get()});
    const auto leftLabel = VCtrl::CtrlStyle::FindStyleWithName(SString("LeftLabelStyle"));
    // A cell without a style draws the toolkit's dark control text, unreadable
    // on the table's dark rows.
    const auto centreLabel = VCtrl::CtrlStyle::FindStyleWithName(SString("CenterLabelStyle"));
    // Each pass adds exactly one cell to each column, which keeps row i on m_products[i]; skipping
    // a cell would shift the later rows.
    for (const Software& product : m_products)
    {
        auto name = m_nameColumn->AddCell(product.GetDisplayName());
        if (leftLabel) name->SetStyle(leftLabel);
        const SoftwareVersion& version = product.GetVersion();
        if (version.IsSoftwareMismatched())
        {
            auto cell = m_versionColumn->AddCellWithTextAndButton(SString("Multiple"));
            if (centreLabel) cell->SetStyle(centreLabel);
            cell->SetStyleAttribute(VCtrl::CtrlStyle::colText, VCtrl::SColour(VCtrl::VColour::Purple()));
            // Captures nothing and looks the window up at the click, so it does not depend on this
            // panel or product still existing.
            cell->SetButtonCallback([](const VCtrl::CtrlEvent&) {
                if (BracklinWindow::ms_appWindow) BracklinWindow::ms_appWindow->ShowMultipleVersionsDialog();
            });
            continue;
        }
        auto cell = m_versionColumn->AddCell(product.GetVersionAsString());
        if (centreLabel) cell->SetStyle(centreLabel);
        if (version.IsNonSoftware()) cell->SetText(SString("-"));
    }
}

std::vector<int> InstalledProductsPanel::GetSelection() const
{
    std::vector<int> rows;
    if (!m_table) return rows;
    // The indexes hold only while the rows match the list: after SetSoftware, UpdateTables must
    // run before they mean the right products.
    for (size_t i = 0; i < m_products.size(); ++i)
        if (m_table->IsRowSelected(unsigned(i))) rows.push_back(int(i));
    return rows;
}
