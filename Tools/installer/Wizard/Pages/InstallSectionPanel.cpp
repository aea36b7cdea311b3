/*
 * Lets the user tick the optional sections of an install script and shows what the choice adds up
 * to. The page and the script parser hold the same section objects: a tick changes a section's
 * selected flag, and the size line is summed again from those flags. A press on a row's name flips
 * the box and raises its value-changed event, so both ways of ticking end in OnSectionToggled.
 * Sections named as exclusive act like radio buttons, and a choice among them rebuilds the rows to
 * redraw the boxes. Listeners know their section only by row number, so the list of optional
 * sections must keep its order while rows exist.
 */
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "InstructionSupport.h"

#include "CtrlCellHost.h"
#include "CtrlTableViewPanelStyle.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(CInstallSectionPanel, IInstallerUIPanel)

namespace {

constexpr int kTableID = 64;
constexpr int kCheckColumnWidth = 20;

// Bars only while scrolling, over the content.
void HideBarsUntilNeeded(VCtrl::CtrlScrollContainer& container)
{
    container.SetShouldShowVerticalScrollBar(false);
    container.SetShouldShowHorizontalScrollBar(false);
    container.SetShouldAutoHideScrollBars(true);
    container.SetShouldOverlayScrollBars(true);
}

} // namespace

CInstallSectionPanel::CInstallSectionPanel(const SString& options, CInstallScriptParser* parser,
                                           VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Install Options", parser)
{
    // The base class only stores the pointer, so this test comes before the first use of the
    // parser.
    if (!parser) throw std::runtime_error("Script parser is NULL inside Install Section Panel");
    // Filled only here, in script order; a position in this list is the row number used everywhere
    // else. The references point at the parser's own sections, so a flag set through a row is seen
    // by the size sum.
    for (const auto& section : parser->sections)
        if (section->optional) m_optionalSections.push_back(section);

    m_table = VFoundation::MakeRef<VCtrl::CtrlTableView>();
    m_table->Initialize(dynamic_cast<VCtrl::CtrlTableViewPanelStyle*>(GetTableViewStyle().get()), nullptr);
    Place(*m_table, {}, Near(0), Near(30), Near(160), Near(30), kTableID);
    m_table->SetAllowsRowSelection(false);
    m_table->SetAllowsMultiRowSelection(false);
    m_table->SetAllowsColumnSelection(false);
    m_table->SetAllowsMultiColumnSelection(false);
    m_table->SetHeaderHeight(0);
    HideBarsUntilNeeded(*m_table);
    StyleScrollBars(*m_table);
    m_table->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
        // The columns do not exist until BuildRows, while the table may be resized earlier. The
        // check column is made first, so testing the name column covers both.
        if (m_nameColumn) m_nameColumn->SetWidth(std::max(0, m_table->Width() - m_checkColumn->Width()));
    });

    m_headingLabel = AddLabel(GetLabelStyle(true), "Please choose the components you wish to install", Near(0),
                              Near(0), Near(0), Extent(20));
    m_sizeLabel = AddLabel(GetSmallLabelStyle(), "", Near(0), FromFar(25), Near(0), Near(5));
    m_descriptionBox = VFoundation::MakeRef<VCtrl::CtrlListBox>();
    Place(*m_descriptionBox, GetListBoxStyle(), FromFar(150), Near(30), Near(5), Near(30));
    ConfigureTextList(*m_descriptionBox);
    HideBarsUntilNeeded(*m_descriptionBox);
    // Both calls write into controls, so they must follow the creation of the description box and
    // the size label.
    ShowDescription(-1);
    UpdateSizeLabel();

    const InstallerPageOptions tokens(options, parser);
    // Token 0 replaces the heading and token 1 the stage title; a missing token leaves the
    // default. A third token of exactly "No-Size" hides the size line, which is still kept up to
    // date.
    if (const auto heading = tokens.ExpandedToken(0)) m_headingLabel->SetValue(VFoundation::VString(heading->c_str()));
    if (const auto title = tokens.ExpandedToken(1)) m_stageTitle = *title;
    if (tokens.Token(2) == std::optional<std::string>("No-Size")) m_sizeLabel->SetVisible(false);

    // The rows are built on either path, since ApplyExclusiveChoice ends in BuildRows.
    if (parser->exclusiveNames.IsEmpty())
        BuildRows();
    else
        ApplyExclusiveChoice(*parser->exclusiveNames[0]);
}

CInstallSectionPanel::~CInstallSectionPanel() = default;

bool CInstallSectionPanel::Shown()
{
    ShowDescription(-1);
    return true;
}

void CInstallSectionPanel::SetRect(int x, int y, int width, int height)
{
    CInstallerStagePage::SetRect(x, y, width, height);
    // The name column takes what the check column leaves: a table 400 wide gives it 380. The lower
    // bound of 0 matters while the table is narrower than the 20-pixel check column.
    if (m_nameColumn) m_nameColumn->SetWidth(std::max(0, m_table->Width() - m_checkColumn->Width()));
}

bool CInstallSectionPanel::IsExclusive(const SString& name) const
{
    // The names must match exactly, case included.
    for (const auto& exclusive : m_parser->exclusiveNames)
        if (exclusive->StdString() == name.StdString()) return true;
    return false;
}

VCtrl::CtrlButton* CInstallSectionPanel::GetCheckBox(size_t row) const
{
    if (!m_checkColumn) return nullptr;
    const auto cell = m_checkColumn->GetCellAt(static_cast<unsigned>(row));
    // A dynamic_cast of a null pointer gives null, so a missing cell falls through to the null
    // result.
    const auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(cell.get());
    return host ? dynamic_cast<VCtrl::CtrlButton*>(host->GetHostedControl()) : nullptr;
}

VCtrl::CtrlCell* CInstallSectionPanel::GetNameCell(size_t row) const
{
    return m_nameColumn ? m_nameColumn->GetCellAt(static_cast<unsigned>(row)).get() : nullptr;
}

void CInstallSectionPanel::BuildRows()
{
    // The columns are made once and reused; later calls replace only their cells.
    if (!m_checkColumn)
    {
        m_checkColumn = m_table->AddColumn(SString("Install"), kCheckColumnWidth, kCheckColumnWidth, kCheckColumnWidth);
        m_nameColumn = m_table->AddColumn(SString("Name"), 400, 0, VCtrl::CtrlTableColumn::kNoMaximumWidth);
        m_nameColumn->SetWidth(std::max(0, m_table->Width() - m_checkColumn->Width()));
    }
    // Old cells go first, or each rebuild would add a second set of rows below them.
    m_checkColumn->RemoveAllChildren();
    m_nameColumn->RemoveAllChildren();
    for (size_t i = 0; i < m_optionalSections.size(); ++i)
    {
        const VObjectRef<CInstallerSection>& section = m_optionalSections[i];
        auto host = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
        m_checkColumn->AddChild(host.get());
        host->SetID(static_cast<int>(i));
        // Bordered: an unticked box is only its outline on the row.
        auto box = NewCheckBox();
        box->SetRect(0, 0, 10, 10);
        const Ctrl::AxisResizeInfo margins {Ctrl::FixedNear, 2.0f};
        host->SetHostedControl(box.get(), {margins, margins, margins, margins});
        // Margins of 2 on both sides of the 20-pixel column leave 16, which is the size given
        // here.
        box->SetRect(2, 2, 16, 16);
        // Set before the value-changed listener is attached, so filling a row can never count as a
        // toggle.
        box->SetValue(section->selected);

        auto name = m_nameColumn->AddCell(SString(section->name.StdString().c_str()));
        if (const auto label = GetLabelStyle(false)) name->SetStyle(label);
        name->SetStyleAttribute(CtrlStyle::realTextOffset, 3.0f);

        const int row = static_cast<int>(i);
        box->SetListener(CtrlEvent::eValueChanged, [this, row](const CtrlEvent&) { OnSectionToggled(row); });
        for (Ctrl* pointed : {static_cast<Ctrl*>(box.get()), static_cast<Ctrl*>(name.get())})
        {
            pointed->SetListener(CtrlEvent::eMouseEntered, [this, row](const CtrlEvent&) { ShowDescription(row); });
            pointed->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { ShowDescription(-1); });
        }
        // The name is part of the box: a press acts as a click on it.
        VCtrl::CtrlButton* target = box.get();
        name->SetListener(CtrlEvent::eMouseLButtonDown, [target](const CtrlEvent&) {
            // For an exclusive section the notification rebuilds the rows and removes this box
            // from its column. The extra reference keeps the box alive until NotifyListeners has
            // returned.
            const VObjectRef<VCtrl::CtrlButton> keep(target);
            target->SetValue(!target->BoolValue());
            target->NotifyListeners(CtrlEvent::eValueChanged);
        });
    }
    // Passing the same rectangle as old and new runs the layout for the new cells without resizing
    // the page.
    AutoResizeChildren(GetRect(), GetRect());
    Invalidate();
}

void CInstallSectionPanel::OnSectionToggled(size_t row)
{
    if (row >= m_optionalSections.size()) return;
    const VObjectRef<CInstallerSection> section = m_optionalSections[row];
    if (IsExclusive(section->name))
    {
        // An exclusive section is set, not flipped: a press on the one already chosen leaves it
        // chosen, and the rebuild ticks its box again.
        section->selected = true;
        ApplyExclusiveChoice(section->name);
    }
    else
        section->selected = !section->selected;
    UpdateSizeLabel();
}

void CInstallSectionPanel::ApplyExclusiveChoice(const SString& name)
{
    // Goes through all sections of the script, not just those with a row. It only clears flags;
    // OnSectionToggled sets the chosen one before calling.
    for (const auto& section : m_parser->sections)
        if (IsExclusive(section->name) && section->name.StdString() != name.StdString()) section->selected = false;
    BuildRows();
}

void CInstallSectionPanel::UpdateSizeLabel()
{
    int64_t total = 0;
    // Sections that are not optional count whatever their flag says.
    for (const auto& section : m_parser->sections)
        if (section->selected || !section->optional) total += section->size;
    const double megabytes = static_cast<double>(total) / 1024.0 / 1024.0;
    char text[64];
    // Megabytes are rounded up, so a single byte reads 1MB and 1.5 reads 2MB. Gigabytes start just
    // above 1000, not 1024: 1000.5 megabytes reads 0.98GB.
    if (megabytes > 1000.0)
        std::snprintf(text, sizeof text, "Components Size: %0.02fGB", megabytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "Components Size: %dMB", static_cast<int>(std::ceil(megabytes)));
    m_sizeLabel->SetValue(VFoundation::VString(text));
}

void CInstallSectionPanel::ShowDescription(int row)
{
    m_descriptionBox->ClearList();
    // Negative rows are caught before the cast to an unsigned type; -1 is what the mouse-exit
    // listeners pass.
    if (row < 0 || static_cast<size_t>(row) >= m_optionalSections.size())
    {
        m_descriptionBox->AddString(SString(kDefaultDescription));
        return;
    }
    const std::string description = m_optionalSections[static_cast<size_t>(row)]->description.StdString();
    m_descriptionBox->AddString(SString(InstructionSupport::ExpandText(m_parser, description).c_str()));
}
