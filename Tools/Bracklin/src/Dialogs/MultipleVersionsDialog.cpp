/*
 * Shows a table of product files whose versions disagree. RowsFor flattens the product list into
 * rows, and SetConflictingVersions takes them over and calls RebuildTable, which makes the columns
 * once and then adds three text cells and a button for each row. The text cells name the dialog as
 * their tooltip provider, so GetToolTipText later decides from the cell's width whether its text
 * needs one. The confirm button is disabled as the opening animation starts and enabled when it
 * has finished.
 */
#include "MultipleVersionsDialog.h"

#include "CtrlCellHost.h"
#include "CtrlScrollBar.h"
#include "CtrlStyle.h"
#include "FileDialog.h"
#include "GUIHelper.h"
#include "GraphicsContext.h"
#include "InstallerFolders.h"
#include "Paths.h"
#include "Software.h"
#include "TableColumns.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(MultipleVersionsDialog, DialogBase)

MultipleVersionsDialog::MultipleVersionsDialog(VFoundation::VClass* cls) : DialogBase(cls ? cls : TheClass())
{
    LoadSkin();
}

MultipleVersionsDialog::~MultipleVersionsDialog() = default;

SString MultipleVersionsDialog::InstructionText()
{
    // The folders the installer writes plug-ins to; not translated.
    const SString folders = SString(InstallerFolders::kPlugInFolder) + " or " + InstallerFolders::kAUFolder;
    return SString::WithFormat<512>("We recommend copying your plugin from %s to your custom location.",
                                    folders.CString());
}

void MultipleVersionsDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("MultipleVersionsDialog.skin"), false, false, false,
        false);
    SetPanelSize(Width(), Height());
    Connect(m_title, "Title", 0, nullptr);
    Connect(m_divider, "Divider", 0, nullptr);
    Connect(m_instructionLabel, "InstructionLabel", 0, nullptr);
    Connect(m_instructionLabel2, "InstructionLabel2", 0, nullptr);
    Connect(m_table, "TableView", 0, nullptr);
    Connect(m_confirmButton, "ConfirmButton", [this](const VCtrl::CtrlEvent&) { NotifyAndHide(); }, 0);
    if (m_table)
    {
        m_table->SetAllowsRowSelection(true);
        m_table->SetAllowsMultiRowSelection(false);
        m_table->SetAllowsColumnSelection(false);
        if (VCtrl::CtrlScrollBar* bar = m_table->GetVerticalScrollBar()) bar->SetWheelDelta(10);
    }
    if (m_instructionLabel2) m_instructionLabel2->SetValue(VFoundation::VString(InstructionText()));
    SortChildrenByZOrder(false);
}

void MultipleVersionsDialog::AnimatingInWillStart()
{
    // The base class goes first, here and in AnimatingInFinished, so the button state set
    // afterwards is the one that stands.
    DialogBase::AnimatingInWillStart();
    if (m_confirmButton) m_confirmButton->SetUserEnableState(false);
}

void MultipleVersionsDialog::AnimatingInFinished()
{
    DialogBase::AnimatingInFinished();
    if (m_confirmButton) m_confirmButton->SetUserEnableState(true);
}

std::vector<MultipleVersionsDialog::ConflictingVersion>
MultipleVersionsDialog::RowsFor(const std::vector<Software>& products)
{
    std::vector<ConflictingVersion> rows;
    for (const Software& product : products)
    {
        // The test is per product, not per file: a mismatched product with three files gives three
        // rows under one name, including files that agree with each other, while a matching
        // product gives none.
        if (!product.GetVersion().IsSoftwareMismatched()) continue;
        const SString name = product.GetDisplayName();
        for (const Software::VersionAndPath& file : product.GetProgramFiles())
            rows.push_back({name, file.version.GetVersionAsString(), file.path});
    }
    return rows;
}

void MultipleVersionsDialog::SetConflictingVersions(std::vector<ConflictingVersion>& rows)
{
    m_rows = std::move(rows);
    // A moved-from vector is valid but its contents are unspecified; clearing it makes sure the
    // caller gets it back empty.
    rows.clear();
    RebuildTable();
}

void MultipleVersionsDialog::RebuildTable()
{
    // The rows are already stored by now, so GetRows returns them even when there is no table to
    // show them in.
    if (!m_table) return;
    // The columns are kept for later calls, and so are the headings as first translated. Their
    // widths add up to 235 + 85 + 360 + 50 = 730.
    if (!m_columns[0])
    {
        m_columns[0] = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Name"), kNameWidth, kRowHeight);
        m_columns[1] = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Version"), kVersionWidth, kRowHeight);
        m_columns[2] = TableColumns::AddFixed(*m_table, SString("Path"), kPathWidth, kRowHeight);
        m_columns[3] = TableColumns::AddFixed(*m_table, SString(), kButtonWidth, kRowHeight);
    }
    // Stays alive to the end of the function, so that it spans the adding of all the rows.
    TableColumns::Batch batch(*m_table, {m_columns[0].get(), m_columns[1].get(), m_columns[2].get(),
                                         m_columns[3].get()});
    const auto left = VCtrl::CtrlStyle::FindStyleWithName(SString("LeftLabelStyle"));
    const auto centre = VCtrl::CtrlStyle::FindStyleWithName(SString("CenterLabelStyle"));
    for (const ConflictingVersion& row : m_rows)
    {
        // The order must match columns 0 to 2; pointers save copying the strings. Column 3 has no
        // text and is filled by AddShowButton.
        const SString* texts[3] = {&row.name, &row.version, &row.path};
        for (int column = 0; column < 3; ++column)
        {
            auto cell = m_columns[column]->AddCell(*texts[column]);
            // The version in column 1 is centred, the name and path are set to the left.
            const auto& style = column == 1 ? centre : left;
            if (style) cell->SetStyle(style);
            cell->SetToolTipProvider(this);
        }
        AddShowButton(row.path);
    }
}

void MultipleVersionsDialog::AddShowButton(const SString& path)
{
    VCtrl::CtrlTableColumn* column = m_columns[3].get();
    // Before RebuildTable has made the columns, a call from outside does nothing.
    if (!column) return;
    auto host = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
    host->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    column->AddChild(host.get());
    auto button = VCtrl::CtrlButton::NewTyped();
    button->SetText(SString("Show"));
    button->SetIsMomentary(true);
    if (auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("DarkerButtonStyle"))) button->SetStyle(style);
    // Two pixels in from every edge of the row, whatever size it is given.
    const VCtrl::Ctrl::AxisResizeInfo margin{VCtrl::Ctrl::FixedNear, 2.0f};
    host->SetHostedControl(button.get(), {margin, margin, margin, margin});
    // In a column 50 wide this is a button of 46 by 20 at (2, 2), which agrees with the margins
    // given to the host.
    button->SetRect(2, 2, column->Width() - 4, kRowHeight - 4);
    // The path is captured by value: the argument refers into m_rows, which the next
    // SetConflictingVersions replaces.
    button->SetListener(VCtrl::CtrlEvent::eValueChanged,
                        [path](const VCtrl::CtrlEvent&) { VCtrl::FileDialog::NavigateToItemInFileBrowser(path); });
}

void MultipleVersionsDialog::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                                            VCtrl::TRect<int>&)
{
    // The request may name a control that is not a cell; the cast then gives null and the text is
    // left as it came.
    const auto* cell = dynamic_cast<const VCtrl::CtrlCell*>(request.GetCtrl());
    if (!cell) return;
    const auto style = cell->GetEffectiveStyle();
    // Without a font the text cannot be measured, so no tooltip is given.
    if (!style || !style->HasAttribute(VCtrl::CtrlStyle::font)) return;
    const auto font = VCtrl::CtrlStyle::GetFont(cell, VCtrl::CtrlStyle::font);
    if (!font) return;
    // Only text wider than its cell gets a tooltip: in a cell 360 wide, text measuring 400 does
    // and text measuring exactly 360 does not.
    if (VCtrl::GraphicsContext::MeasureStringSize(cell->GetText(), *font).width > cell->Width())
        text = cell->GetText();
}
