/*
 * Fills a three-column table from a text file of comma-separated lines. ShowDialog calls
 * UpdateTables, which reads the lines, makes the columns once and passes each line to AddRow;
 * AddRow has ParseLine and SplitFields take it apart, then adds a cell to each column. The buttons
 * hold their own copy of a path and hand it to the static Run or Reveal, which check it at the
 * click and share one alert for failure.
 */
#include "HistoryDialog.h"

#include "Application.h"
#include "CtrlCellHost.h"
#include "CtrlEvent.h"
#include "CtrlImageView.h"
#include "CtrlScrollBar.h"
#include "FileDialog.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "SystemDialog.h"
#include "TableColumns.h"
#include "VFileManager.h"
#include "VImage.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(HistoryDialog, DialogBase)

namespace {

std::string Stripped(const std::string& text)
{
    // The carriage return is in the set because the file is read in binary: a line that ended in
    // CR LF still carries the CR, and it would otherwise stay in the last field.
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

HistoryDialog::HistoryDialog(VFoundation::VClass* cls) : DialogBase(cls ? cls : TheClass()) { LoadSkin(); }

void HistoryDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("HistoryDialog.skin"), false, false, false, false);
    SetPanelSize(Width(), Height());
    Connect(m_table, "TableView", 0, nullptr);
    Connect(m_doneButton, "DoneButton", [this](const VCtrl::CtrlEvent&) { NotifyAndHide(-1); }, 0);
    if (m_table)
    {
        m_table->SetHeaderHeight(0);
        m_table->SetAllowsRowSelection(true);
        m_table->SetAllowsMultiRowSelection(false);
        m_table->SetAllowsColumnSelection(false);
    }
    if (m_doneButton) m_doneButton->SetText(GUIHelper::Translate("Done"));
    SortChildrenByZOrder(false);
}

void HistoryDialog::ShowDialog()
{
    // The rows are filled in before the base class shows the dialog, so it does not come up with
    // the rows of an earlier showing.
    UpdateTables();
    DialogBase::ShowDialog();
}

std::vector<std::string> HistoryDialog::SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    // Only a line of nothing but blanks has no fields; a lone "," has two empty ones.
    if (Stripped(line).empty()) return fields;
    size_t at = 0;
    while (true)
    {
        std::string field;
        size_t end = at; // where the field's text ends: its separator or the line's end
        const size_t first = line.find_first_not_of(" \t", at);
        bool quoted = false;
        if (first != std::string::npos && line[first] == '"')
        {
            // A doubled quote adds one quote and a single quote ends the loop. For "a,""b""" x,c
            // the loop collects a,"b" and stops at the quote before the blank.
            size_t i = first + 1;
            for (; i < line.size(); ++i)
            {
                if (line[i] != '"')
                    field += line[i];
                else if (i + 1 < line.size() && line[i + 1] == '"')
                    field += line[++i];
                else
                    break;
            }
            // An unclosed quote is read as a plain field.
            if (i < line.size())
            {
                quoted = true;
                // The search for the separator starts at the closing quote, so commas inside the
                // quotes are passed over. Text between that quote and the separator is kept: the
                // example above ends as a,"b" x.
                end = std::min(line.find(',', i), line.size());
                field += line.substr(i + 1, end - i - 1);
            }
        }
        if (!quoted)
        {
            end = std::min(line.find(',', at), line.size());
            // This replaces whatever the quoted loop had gathered. With an unclosed quote, "a,b
            // splits at the comma into "a and b, and the quote mark stays in the first field.
            field = line.substr(at, end - at);
        }
        fields.push_back(Stripped(field));
        if (end >= line.size()) break;
        // After a trailing comma this equals the line's length, which find and substr still
        // accept, so "a," gives a second, empty field before the loop ends.
        at = end + 1;
    }
    return fields;
}

bool HistoryDialog::ParseLine(const std::string& line, Entry& entry)
{
    entry = Entry();
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.empty()) return false;
    // True with an empty entry still makes a row: AddRow gives it a blank name and no buttons, so
    // the line is not silently left out.
    if (fields.size() > 3) return true;
    entry.name = fields[0];
    if (fields.size() > 1) entry.folder = fields[1];
    if (fields.size() > 2) entry.file = fields[2];
    return true;
}

void HistoryDialog::UpdateTables()
{
    if (!m_table) return;
    std::vector<std::string> lines;
    {
        // A file that cannot be opened gives no lines and so no rows, without an alert. The inner
        // scope closes it before the table is touched.
        std::ifstream file(Paths::GetHistoryFilePath().StdString(), std::ios::binary);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
    }
    if (!m_columns[0])
    {
        // 96 is the two button columns of 48 each. A table 400 wide with a visible bar of 15
        // leaves 289 for the name; one of 380 without a bar leaves 284, which is raised to 285.
        int width = m_table->Width() - 96;
        if (VCtrl::CtrlScrollBar* bar = m_table->GetVerticalScrollBar())
            if (bar->IsVisible()) width -= bar->Width();
        if (width <= 284) width = 285;
        m_columns[0] = m_table->AddColumn(SString("Name"), width, 285, 0);
        m_columns[1] = m_table->AddColumn(SString("Run"), kButtonColumnWidth, kButtonColumnWidth, kButtonColumnWidth);
        m_columns[2] =
            m_table->AddColumn(SString("Reveal"), kButtonColumnWidth, kButtonColumnWidth, kButtonColumnWidth);
        for (auto& column : m_columns)
            if (column) column->SetChildDimension(unsigned(kRowHeight));
    }
    // AddRow uses all three columns without testing them, so filling stops here if one could not
    // be made.
    if (!m_columns[0] || !m_columns[1] || !m_columns[2]) return;
    // A named local, so the batch lasts until the last row has been added.
    TableColumns::Batch batch(*m_table, {m_columns[0].get(), m_columns[1].get(), m_columns[2].get()});
    const auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("LeftLabelStyle"));
    for (const std::string& line : lines) AddRow(SString(line.c_str()), style);
}

void HistoryDialog::AddRow(const SString& line, const VObjectRef<VCtrl::CtrlStyle>& style)
{
    Entry entry;
    if (!ParseLine(line.StdString(), entry)) return;
    auto nameCell = m_columns[0]->AddCell(SString(entry.name.c_str()));
    if (style && nameCell) nameCell->SetStyle(style);

    const auto addButton = [](VCtrl::CtrlTableColumn& column, const std::string& target, const char* icon,
                              void (*handler)(const SString&)) {
        // The host is added even for an empty target, so each column gets one child per row and
        // the later buttons stay level with their names.
        auto host = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
        host->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        column.AddChild(host.get());
        if (target.empty()) return;
        auto view = VCtrl::CtrlImageView::NewTyped();
        view->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        // 20 by 20 at (14, 2) whatever size the row gives the host.
        const VCtrl::Ctrl::AxisResizeInfo top{VCtrl::Ctrl::FixedNear, 2.0f}, left{VCtrl::Ctrl::FixedNear, 14.0f},
            size{VCtrl::Ctrl::FixedFar, 20.0f};
        host->SetHostedControl(view.get(), {top, left, size, size});
        view->SetRect(14, 2, 20, 20);
        view->SetImage(VCtrl::VImage::LoadImage(Paths::GetResourcesFolder(), SString(icon)));
        // The listener runs long after the entry in AddRow is gone, so it captures a copy of the
        // path.
        const SString path(target.c_str());
        view->SetListener(VCtrl::CtrlEvent::eMouseLButtonDown, [path, handler](const VCtrl::CtrlEvent&) { handler(path); });
    };
    // A line is ordered name, folder, file, but the columns are name, run, reveal: the third field
    // therefore goes to column 1 and the second to column 2.
    addButton(*m_columns[1], entry.file, "RunIcon.png", &HistoryDialog::Run);
    addButton(*m_columns[2], entry.folder, "RevealIcon.png", &HistoryDialog::Reveal);
}

void HistoryDialog::ShowUnableToLaunch()
{
    SystemDialog::ShowAlertDialog(SString(GUIHelper::Translate("Something went wrong!")).CString(),
                                  SString(GUIHelper::Translate("UnableToLaunch")).CString());
}

void HistoryDialog::Reveal(const SString& folder)
{
    if (!folder.IsEmpty() && VFoundation::VFileManager::DirectoryExistsAtPath(folder))
        VCtrl::FileDialog::NavigateToItemInFileBrowser(folder);
    else
        ShowUnableToLaunch();
}

void HistoryDialog::Run(const SString& file)
{
    // The history file is outside input: only a plain file of the user's own
    // is started, never through a link.
    struct stat info{};
    // The order matters: info is filled only if lstat succeeds. lstat describes a link itself and
    // not its target, so a path whose last part is a link fails the regular-file test.
    const bool startable = !file.IsEmpty() && ::lstat(file.CString(), &info) == 0 && S_ISREG(info.st_mode) &&
                           info.st_uid == ::geteuid();
    // A result of 0 counts as a failed start and gets the same alert as a refused file.
    if (!startable || Application::RunExternalProcessAsync(file.CString(), "", true) == 0) ShowUnableToLaunch();
}
