#include "DownloadsPanel.h"

#include "ApplicationFolders.h"
#include "Bracklin.h"
#include "CtrlCellHost.h"
#include "CtrlEvent.h"
#include "CtrlScrollBar.h"
#include "CtrlStyle.h"
#include "DownloadManager.h"
#include "DownloadPanel.h"
#include "FileDialog.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "VFileManager.h"
#include "VPath.h"
#include "VRegistry.h"
#include "VXMLFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(DownloadsPanel, VCtrl::CtrlPanel)

namespace {

uint64_t RealFreeSpace(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error ? 0 : uint64_t(space.available);
}

// The sum of the packages' "DownloadSize"; a file that does not load adds
// nothing, and a negative sum needs nothing.
uint64_t RequiredBytes(const std::vector<SString>& paths)
{
    int64_t sum = 0;
    for (const SString& path : paths)
    {
        VFoundation::SerializationNode root("root", "");
        if (!VFoundation::VXMLFile::Load(path, root)) continue;
        SString text;
        if (root.GetAttributeAsStringIfExists("DownloadSize", text)) sum += std::strtoll(text.CString(), nullptr, 10);
    }
    return sum < 0 ? 0 : uint64_t(sum);
}

// The folder itself, or the nearest parent that exists.
SString ExistingProbe(SString probe)
{
    while (probe.GetLength() >= 5 && !VFoundation::VFileManager::DirectoryExistsAtPath(probe))
        VFoundation::VPath::DeleteLastPathComponent(probe);
    return probe;
}

} // namespace

DownloadsPanel::FreeSpace& DownloadsPanel::GetFreeSpace()
{
    static FreeSpace freeSpace = RealFreeSpace;
    return freeSpace;
}

void DownloadsPanel::ResetFreeSpace()
{
    GetFreeSpace() = RealFreeSpace;
}

DownloadsPanel::DownloadsPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
    LoadSkin();
    AddDownloadPanels();
    StartTimerCallbacks();
}

DownloadsPanel::~DownloadsPanel()
{
    StopTimerCallbacks();
}

void DownloadsPanel::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("DownloadsPanel.skin"), true, true, false, false);
    Connect(m_table, "TableView", 0, nullptr);
    if (!m_table) return;
    m_table->SetAllowsMultiRowSelection(true);
    m_table->SetAllowsColumnSelection(false);
    m_table->SetHeaderHeight(0);
    SetListener(VCtrl::CtrlEvent::eRectChanged, [this](const VCtrl::CtrlEvent&) { FitHeaderCell(); });
}

void DownloadsPanel::FitHeaderCell()
{
    if (!m_column || !m_headerCell || !m_table) return;
    int width = m_table->Width();
    if (VCtrl::CtrlScrollBar* bar = m_table->GetVerticalScrollBar(); bar && bar->IsVisible()) width -= bar->Width();
    m_headerCell->SetWidth(width);
}

void DownloadsPanel::AddDownloadPanels()
{
    if (!m_table || !Bracklin::Exists()) return;
    DownloadManager& manager = *Bracklin::GetBracklin()->GetDownloadManager();
    std::vector<SString> identifiers = manager.GetAvailablePIDs();
    if (m_column && identifiers == m_identifiers) return;
    m_identifiers = std::move(identifiers);
    if (!m_column)
    {
        m_headerCell = VFoundation::MakeRef<VCtrl::CtrlTableHeaderCell>();
        m_column = m_table->AddColumn(SString(" "), m_table->Width(), 0, 0xFFFFFFFFu, m_headerCell);
        if (!m_column) return;
        m_column->SetChildDimension(kRowHeight);
    }
    m_column->RemoveAllChildren();
    m_column->SetRect(m_column->GetRect().x, 0, m_column->Width(), m_table->Height());
    m_column->PreventChildRectsBeingUpdated(true);
    for (const SString& identifier : m_identifiers)
    {
        auto row = DownloadPanel::NewTyped();
        row->Initialize(manager.GetDownloadsWithPID(identifier).get());
        auto host = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
        host->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        host->SetHostedControl(row.get());
        m_column->AddChild(host.get());
    }
    m_column->PreventChildRectsBeingUpdated(false);
}

void DownloadsPanel::ATC_Tick()
{
    if (Bracklin::Exists()) Bracklin::GetBracklin()->GetDownloadManager()->UpdateJobs();
    AddDownloadPanels();
}

void DownloadsPanel::OpenDownloadFile()
{
    const auto filters = VCtrl::FileDialog::FileFilter::GetSingleFilters(SString("qvfdownload"),
                                                                        SString("Vendrasil directory structure files"));
    std::vector<SString> paths;
    if (VCtrl::FileDialog::RunOpenFilesDialog(SString("Please choose the download file"),
                                              VFoundation::ApplicationFolders::GetDownloadsFolder(), filters, paths))
        OpenDownloadFiles(paths);
}

void DownloadsPanel::OpenDownloadFiles(const std::vector<SString>& paths)
{
    VString folder;
    if (!CheckDiskSpaceForDownloads(paths, folder) || paths.empty() || !Bracklin::Exists()) return;
    DownloadManager& manager = *Bracklin::GetBracklin()->GetDownloadManager();
    for (const SString& path : paths) manager.StartNewDownloads(path, SString(folder), SString());
}

bool DownloadsPanel::CheckDiskSpaceForDownloads(const std::vector<SString>& paths, VString& folder)
{
    const uint64_t required = RequiredBytes(paths);
    const SString defaultFolder = Paths::GetDownloadsPath();
    SString candidate = defaultFolder;
    for (;;)
    {
        const uint64_t available = GetFreeSpace()(ExistingProbe(candidate).StdString());
        if (required <= available)
        {
            folder = VString(candidate);
            if (candidate != defaultFolder &&
                DownloadPanel::Ask("You have specified a path that is different from the one specified in your preferences. Do you "
                    "wish to make this your new default location?"))
                Bracklin::Settings().WriteStringForKey("DownloadLocation", candidate);
            return true;
        }
        constexpr double kGB = 1024.0 * 1024.0 * 1024.0;
        char sizes[1024];
        std::snprintf(sizes, sizeof sizes,
                      " download ticket(s). These ticket(s) require\n\n%0.1fGB\n\nof disk space, but you only "
                      "have\n\n%0.1fGB\n\nof space available in the download location specified\n\n%s\n\n",
                      double(required) / kGB, double(available) / kGB, candidate.CString());
        const std::string question =
            "You have selected to start " + std::to_string(paths.size()) + sizes +
            "If you wish to continue to download, you will need to specify a new download location on your system.\n"
            "Do you wish to change your download location?\n(Click 'No' to cancel the process)";
        if (!DownloadPanel::Ask(question)) return false;
        SString chosen;
        if (!VCtrl::FileDialog::RunChooseDirectoryDialog(SString("Download location"), defaultFolder,
                                                         SString("Please select a new download location"), chosen,
                                                         true) ||
            chosen.IsEmpty())
            return false;
        candidate = chosen;
    }
}
