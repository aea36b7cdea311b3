/*
 * Lists the audio file load requests that are still open and lets the user settle them, either by
 * picking files in dialogs or by having a job search a chosen folder. m_requests is a local copy
 * in which the index equals the table row; handled copies are closed there and CarryBackClosed
 * passes them to the manager. A manual pass keeps its state in m_manualFind between dialog
 * answers. A scan runs on m_jobServer, whose notices only store job references under m_jobLock for
 * ATC_Tick to pick up. Either way ends by refreshing the list or closing the panel, depending on
 * whether the manager still has an open request.
 */
#include "FileFindPanel.h"

#include "AnimationCurves.h"
#include "ApplicationFolders.h"
#include "AudioFileManager.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "Defines.h"
#include "Editor.h"
#include "FileDialog.h"
#include "FileFindJob.h"
#include "FileTypes.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Options.h"
#include "Paths.h"
#include "Torva.h"
#include "VFileManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VCtrl::FileDialog;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS_RECORD(FileFindPanel, VCtrl::CtrlPanel, "FileFindPanel")
V_IMPLEMENT_CLASS_FACTORY(FileFindPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(FileFindPanel)

namespace {

// The values index m_columns, so the shapes array in LoadSkin and the indices array in
// DoUpdateList must keep this order.
enum Column : int
{
    kFileColumn = 0,
    kEngineColumn,
    kPadColumn,
    kLayerColumn,
};

constexpr const char kLocateFormat[] = "Please locate %s";
constexpr const char kFailedFormat[] = "Failed to load audio file on path %s";
constexpr const char kChooseMessage[] = "Please choose a start location for finding the files";
constexpr const char kChooseTitle[] = "Please choose a search location";

bool IsRegularFile(const SString& path)
{
    struct stat info{};
    // stat follows symbolic links, so a link to a regular file passes; a directory or a missing
    // path does not.
    return ::stat(path.CString(), &info) == 0 && S_ISREG(info.st_mode);
}

SString HostPath(const SString& path)
{
    // MakePathUseHostSeparator changes its argument in place, so it works on a copy and the
    // caller's stored path stays as it was.
    SString host(path);
    VFoundation::VFileManager::MakePathUseHostSeparator(host);
    return host;
}

} // namespace

// One pass of the open dialogs over the selected rows. Lives in the dialog
// between the answers; the copy of the requests is the dialog's own list.
struct FileFindPanel::ManualFind
{
    // Snapshot of the selection, indexed like m_requests. Rebuilding the list during a pass would
    // make these row numbers point at other requests.
    std::vector<bool> selected;
    // First row not yet visited; it is already one past current while the dialog for current is
    // out.
    size_t next = 0;
    size_t current = 0;
    SString startFolder;
    SString chosenFolder;
    // Rows with a matching name in chosenFolder, kept from the yes/no question until its answer.
    std::vector<size_t> others;
    // Counts cancels since the last question about going on. Each question resets it and raises
    // threshold by one step, so the questions become rarer.
    int cancels = 0;
    int threshold = kCancelThresholdStep;
    bool waiting = false;  // a dialog is out
    bool stepping = false; // the loop of ManualFindStep runs
};

FileFindPanel::FileFindPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    m_lastLocation = VFoundation::VString(
        Options::ReadString(SString(kLastLocationKey), VFoundation::ApplicationFolders::GetUserDocumentsFolder()));
    LoadSkin();
    StartTimerCallbacks();
}

FileFindPanel::~FileFindPanel()
{
    // A tick on another thread may be about to call this object.
    StopTimerCallbacks();
    // The job's notices reach this object: they end before it goes.
    if (m_jobServer)
    {
        // The server exists only after a first scan, so a panel that never scanned has nothing to
        // end here.
        m_jobServer->KillAllJobs();
        m_jobServer->StopServer();
    }
}

IFileFindPanel::Factory FileFindPanel::MakeFactory()
{
    // The same Torva serves as instrument and as delegate. The Holder takes over the counted
    // reference, which keeps the panel alive for its owner.
    return [](Torva* torva) -> std::unique_ptr<IFileFindPanel> {
        VObjectRef<FileFindPanel> panel = NewTyped();
        if (!panel) return nullptr;
        panel->SetTorva(torva);
        panel->SetDelegate(torva);
        return std::make_unique<Holder>(std::move(panel));
    };
}

// Gives up early when the resource path is empty or the skin does not load. The controls are then
// never connected, which is why other methods test each control pointer before using it.
void FileFindPanel::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    if (skin.IsEmpty()) return;
    skin.AppendPathComponent(kSkinName);
    if (!InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false)) return;

    Ctrl* finished = nullptr;
    Connect(&finished, "Finished", [this](const CtrlEvent&) { Close(); }, 0);
    Connect(&m_manualButton, "ManualButton", [this](const CtrlEvent&) { DoManualFind(); }, 0);
    Connect(&m_autoButton, "AutoButton", [this](const CtrlEvent&) { DoAutoFind(); }, 0);
    Connect(&m_abortButton, "AbortButton",
            [this](const CtrlEvent&) {
                // Only asks the job to stop. The panel returns to its list later, when the abort
                // notice has been stored and a tick picks it up. The local reference keeps the job
                // alive during the call.
                if (VObjectRef<FileFindJob> job = RunningJob()) job->AbortJob();
            },
            0);
    Connect(&m_removeButton, "RemoveButton",
            [this](const CtrlEvent&) {
                DoRemoveSelected();
                DoUpdateButtonState();
            },
            0);
    Connect(&m_selectAllButton, "SelectAll",
            [this](const CtrlEvent&) {
                if (m_table) m_table->SelectAllRows();
                DoUpdateButtonState();
            },
            0);
    Connect(&m_selectNoneButton, "SelectNone",
            [this](const CtrlEvent&) {
                if (m_table) m_table->ClearRowSelection();
                DoUpdateButtonState();
            },
            0);
    Connect(&m_table, "FileList", 0, nullptr);
    Connect(&m_holdingPanel, "HoldingPanel", 0, nullptr);
    Connect(&m_scanningPanel, "ScanningPanel", 0, nullptr);
    Connect(&m_scanLabel, "ScanLabel", 0, nullptr);
    Connect(&m_progressBar, "ProgressBar", 0, nullptr);
    Connect(&m_titleLabel, "TitleLabel", 0, nullptr);

    if (m_table)
    {
        m_table->SetAllowsRowSelection(true);
        m_table->SetAllowsMultiRowSelection(true);
        m_table->SetAllowsColumnSelection(false);
        struct Shape
        {
            const char* title;
            int width;
            unsigned minimum;
            unsigned maximum;
        };
        // The file column gets what the three 50-wide columns leave over: in a table 500 wide it
        // starts at 350, within its limits of 340 and 600.
        const Shape shapes[] = {{"Filename", m_table->Width() - 150, 340, 600},
                                {"Engine", 50, 50, 50},
                                {"Pad", 50, 50, 50},
                                {"Layer", 50, 50, 50}};
        for (size_t c = 0; c < std::size(shapes); ++c)
            m_columns[c] = m_table->AddColumn(SString(shapes[c].title), shapes[c].width, shapes[c].minimum,
                                              shapes[c].maximum);
        // The browser's list look: light names on dark rows.
        if (auto style = CtrlStyle::FindStyleWithName(SString("BrowserListViewRowsStyle")))
            m_table->GetTableViewPanel()->SetStyle(style);
        if (auto style = CtrlStyle::FindStyleWithName(SString("BrowserListViewHeaderStyle")))
            m_table->GetTableHeader()->SetStyle(style);
        m_cellStyle = CtrlStyle::FindStyleWithName(SString("BrowserListItemStyle"));
        // Clicks on rows change the selection without passing through any button handler, so the
        // buttons have to be refreshed from here as well.
        if (VCtrl::CtrlPanel* rows = m_table->GetTableViewPanel())
            rows->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { DoUpdateButtonState(); });
    }
    if (m_scanLabel)
    {
        m_scanLabel->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
        if (Ctrl* current = m_scanLabel->GetChildWithName(SString("CurrentScan"), true))
            current->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(2));
    }
    // The scanning controls start disabled; DoAutoFind and EndScanning swap their state with that
    // of the holding panel.
    if (m_scanningPanel) m_scanningPanel->SetUserEnableState(false);
}

AudioFileManager* FileFindPanel::Manager() const
{
    // Null without an instrument. Callers then behave as if there were no requests at all.
    return m_torva ? m_torva->GetAudioFileManager() : nullptr;
}

VCtrl::CtrlButton* FileFindPanel::GetButton(const char* name) const
{
    // Gives null both when no child has this name and when the child is not a button.
    return dynamic_cast<VCtrl::CtrlButton*>(GetChildWithName(SString(name), true));
}

// --- showing and closing

void FileFindPanel::Show()
{
    if (!m_torva) return;
    SetDisplayName(SString("Find..."));
    SetRect(0, 0, kWidth, kHeight);
    // The order matters: rows must exist before they can be selected, and the button state is read
    // from the selection.
    DoUpdateList();
    if (m_table) m_table->SelectAllRows();
    DoUpdateButtonState();
    if (m_titleLabel) m_titleLabel->SetValue(VFoundation::VString(SString(kListingTitle)));
    if (SynthEditorBase* editor = m_torva->GetEditor())
        editor->AddDialogControlWithAnimation(this, Ctrl::Top, kShowMs, &VCtrl::AnimationCurves::Exponential, true);
}

void FileFindPanel::Close()
{
    // Reached from the Finished button and from the end of a manual pass or scan that leaves
    // nothing open. The engine index it posts is the one already current, so the selection itself
    // does not change.
    if (!m_torva) return;
    if (IEditorDelegate::Port* port = m_torva->GetMessagePort())
        port->PostMessageToSynth(MessageType::e_selectEngine, {m_torva->GetCurrentEngineIndex()}, {});
    if (SynthEditorBase* editor = m_torva->GetEditor())
        editor->RemoveDialogControlWithAnimation(this, Ctrl::Top, kShowMs, &VCtrl::AnimationCurves::Logarithmic);
}

// --- the list

SString FileFindPanel::DisplayName(const SString& path)
{
    // Strips just the one extension named in Defines; a file with another extension keeps it in
    // the list and in the dialog titles.
    SString name = HostPath(path).GetLastPathComponent();
    if (name.HasPathExtension(Defines::kFileExtensionTruncated, true)) name.DeletePathExtension();
    return name;
}

// Rebuilds m_requests from the manager before touching the table, so the copy is fresh even
// without a table. Row numbers taken before this call are no longer valid after it.
void FileFindPanel::DoUpdateList()
{
    m_requests.clear();
    if (AudioFileManager* manager = Manager())
        for (const AudioFileLoadRequest& request : manager->GetAudioFileRequests())
            if (request.IsOpen()) m_requests.push_back(request);
    if (!m_table) return;
    for (const ColumnRef& column : m_columns)
        if (column)
        {
            column->RemoveAllChildren();
            // Holds back the columns' layout while cells are added; the loop after the rows must
            // lift this again and lay each column out once.
            column->PreventChildRectsBeingUpdated(true);
        }
    for (const AudioFileLoadRequest& request : m_requests)
    {
        if (m_columns[kFileColumn])
            if (VObjectRef<VCtrl::CtrlCell> cell = m_columns[kFileColumn]->AddCell(DisplayName(request.GetPath())))
            {
                if (m_cellStyle) cell->SetStyle(m_cellStyle);
                cell->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
                cell->SetStyleAttribute(CtrlStyle::realTextOffset, 2.0f);
            }
        const uint32_t indices[] = {request.GetEngineIndex(), request.GetPadIndex(), request.GetLayerIndex()};
        // Stored indices count from zero and are shown from one: engine 0, pad 3, layer 1 appears
        // as 1, 4, 2. Subtracting kEngineColumn maps the column number to the place in indices.
        for (int c = kEngineColumn; c <= kLayerColumn; ++c)
            if (m_columns[c])
                if (VObjectRef<VCtrl::CtrlCell> cell =
                        m_columns[c]->AddCell(SString::WithFormat<16>("%u", indices[c - kEngineColumn] + 1)))
                    if (m_cellStyle) cell->SetStyle(m_cellStyle);
    }
    for (const ColumnRef& column : m_columns)
        if (column)
        {
            column->PreventChildRectsBeingUpdated(false);
            column->UpdateChildRects();
        }
    // Stretches short columns to the full table height. Checking the file column is enough, since
    // a request adds one cell to each column.
    if (m_columns[kFileColumn] && m_columns[kFileColumn]->Height() < m_table->Height())
        for (const ColumnRef& column : m_columns)
            if (column) column->SetRect(column->X(), column->Y(), column->Width(), m_table->Height());
    m_table->UpdateLayout();
    Invalidate();
}

std::vector<bool> FileFindPanel::SelectedRows() const
{
    // Sized to m_requests, so callers may index it by row without a check; without a table nothing
    // counts as selected.
    std::vector<bool> selected(m_requests.size(), false);
    if (!m_table) return selected;
    for (size_t row = 0; row < m_requests.size(); ++row) selected[row] = m_table->IsRowSelected(static_cast<unsigned>(row));
    return selected;
}

void FileFindPanel::DoUpdateButtonState()
{
    const std::vector<bool> selected = SelectedRows();
    const bool any = std::find(selected.begin(), selected.end(), true) != selected.end();
    // These buttons need at least one selected row, while Select All stays available so that an
    // empty selection can be undone.
    for (VCtrl::CtrlButton* button : {m_manualButton, m_autoButton, m_abortButton, m_removeButton, m_selectNoneButton})
        if (button) button->SetUserEnableState(any);
    if (m_selectAllButton) m_selectAllButton->SetUserEnableState(true);
}

void FileFindPanel::CarryBackClosed(const std::vector<AudioFileLoadRequest>& requests)
{
    // The vector may mix open and closed copies: FinishManualFind passes the whole list,
    // DoRemoveSelected just the ones it closed.
    if (AudioFileManager* manager = Manager()) manager->CloseAudioFileRequests(requests);
}

void FileFindPanel::DoRemoveSelected()
{
    // Refused during a manual pass, because rebuilding the list would shift the row numbers that
    // the pass holds.
    if (!m_torva || m_manualFind) return;
    const std::vector<bool> selected = SelectedRows();
    std::vector<AudioFileLoadRequest> removed;
    for (size_t row = 0; row < m_requests.size(); ++row)
        if (selected[row] && m_requests[row].IsOpen())
        {
            removed.push_back(m_requests[row]);
            // Closes the copy and not the entry in m_requests; the row disappears because
            // DoUpdateList reads the manager again after the hand-over.
            removed.back().Close();
        }
    CarryBackClosed(removed);
    DoUpdateList();
    if (m_table) m_table->SelectAllRows();
    DoUpdateButtonState();
}

// --- locating by hand

SString FileFindPanel::StartFolderFor(const SString& path, const SString& fallback)
{
    std::string folder = HostPath(path).GetDirectoryComponent().StdString();
    // Climbs to the nearest folder that still exists. For /a/b/c/x.wav with only /a left, it tries
    // /a/b/c, then /a/b, and stops at /a.
    while (!folder.empty() && !VFoundation::VFileManager::DirectoryExistsAtPath(SString(folder.c_str())) &&
           folder.find('/') != std::string::npos)
        folder.erase(folder.rfind('/'));
    // The size test rejects an empty result and the bare root, so a path with no surviving folder
    // below the root starts the dialog at the fallback.
    if (folder.size() < 2 || !VFoundation::VFileManager::DirectoryExistsAtPath(SString(folder.c_str())))
        return fallback;
    return SString(folder.c_str());
}

SString FileFindPanel::PathInFolder(const SString& folder, const SString& path)
{
    // Just the file name of the stored path survives: folder /s and stored path /old/kit/kick.wav
    // give /s/kick.wav. An empty result means that the path has no usable name.
    const SString name = HostPath(path).GetLastPathComponent();
    const std::string n = name.StdString();
    // A stored path is outside input: its last part must name a file in
    // the folder, never the folder itself or its parent.
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos) return SString();
    return HostPath(folder).CopyWithPathComponentAppended(name);
}

bool FileFindPanel::LoadAndAllocateFile(const SString& path, size_t index)
{
    AudioFileManager* manager = Manager();
    if (!manager || index >= m_requests.size()) return false;
    // Loads the file once and uses it for this request and for the others that wait for the same
    // stored path.
    VObjectRef<AudioFile> file = manager->LoadSample(path);
    AudioFileLoadRequest& request = m_requests[index];
    if (!file)
    {
        const std::string alert = SString::WithFormat<4096>(kFailedFormat, path.CString()).StdString();
        // A failed load closes this request too, so the pass does not ask for it again. Others
        // with the same stored path stay open.
        request.Close();
        FileDialog::AlertBox(this, alert.c_str());
        return false;
    }
    // Requests are matched by the path they were stored with, not by the one just chosen. If three
    // layers miss the same kick.wav, one answer settles all three.
    const std::string stored = request.GetPath().StdString();
    FileFindJob::SendAllocationMessage(m_torva, file, request, request.GetSampleRegion(), request.GetLoopRegion());
    request.Close();
    for (AudioFileLoadRequest& other : m_requests)
    {
        if (!other.IsOpen() || other.GetPath().StdString() != stored) continue;
        // Sends the other request's own sample and loop regions, since requests can share a file
        // and still use different parts of it.
        FileFindJob::SendAllocationMessage(m_torva, file, other, other.GetSampleRegion(), other.GetLoopRegion());
        other.Close();
    }
    return true;
}

std::vector<size_t> FileFindPanel::FindOtherRequestsInThisFolder(const SString& folder, size_t index) const
{
    std::vector<size_t> found;
    for (size_t i = 0; i < m_requests.size(); ++i)
    {
        // The selection is not consulted, so open rows that the user left unselected can be
        // offered as well.
        if (i == index || !m_requests[i].IsOpen()) continue;
        const SString candidate = PathInFolder(folder, m_requests[i].GetPath());
        if (!candidate.IsEmpty() && IsRegularFile(candidate)) found.push_back(i);
    }
    return found;
}

void FileFindPanel::DoManualFind()
{
    // One pass at a time, and none during a scan, since both work on the same requests.
    if (!m_torva || m_manualFind || m_scanning) return;
    m_manualFind = std::make_unique<ManualFind>();
    m_manualFind->selected = SelectedRows();
    m_manualFind->startFolder = m_lastLocation;
    ManualFindStep();
}

void FileFindPanel::ManualFindStep()
{
    // A scripted or modal backend answers before its call returns: its
    // answer only clears the wait, and this loop goes on, so the answers
    // never nest one inside the other.
    if (!m_manualFind || m_manualFind->stepping) return;
    m_manualFind->stepping = true;
    while (m_manualFind && !m_manualFind->waiting)
    {
        ManualFind& find = *m_manualFind;
        // Besides unselected rows this skips rows closed since the pass began, for instance by an
        // earlier answer that settled several requests with the same path.
        while (find.next < m_requests.size() && !(find.selected[find.next] && m_requests[find.next].IsOpen()))
            ++find.next;
        if (find.next >= m_requests.size())
        {
            // Destroys the pass, and find with it, so nothing may follow but the return; the
            // stepping flag goes along with the pass.
            FinishManualFind();
            return;
        }
        // Advances before the dialog opens, so a cancelled row is not asked for twice and
        // ManualFindHasMore looks only at later rows.
        find.current = find.next++;
        const AudioFileLoadRequest& request = m_requests[find.current];
        const SString start = StartFolderFor(request.GetPath(), find.startFolder);
        const SString name = DisplayName(request.GetPath());
        const SString title = SString::WithFormat<2048>(kLocateFormat, name.CString());
        std::vector<FileDialog::FileFilter> filters;
        FileTypes::GetAudioFileFilters(filters);
        // Must be set before the dialog call. An answer given inside the call clears it, and
        // setting it afterwards would leave the loop waiting for an answer that had already come.
        find.waiting = true;
        // The callback holds a copy, which keeps the panel alive while the dialog is out.
        const VObjectRef<FileFindPanel> keep(this);
        FileDialog::RunOpenFileDialog(this, title, start, filters, name,
                                      [this, keep](bool confirmed, const SString& path) {
                                          ManualFindChosen(confirmed, path);
                                      });
    }
    // An answer given inside the dialog call may have finished the pass, so m_manualFind is tested
    // again and find is not used after that call.
    if (m_manualFind) m_manualFind->stepping = false;
}

void FileFindPanel::ManualFindResume()
{
    if (!m_manualFind) return;
    // If the loop is still running further up the stack, the call below returns at once and that
    // loop carries on; otherwise the call starts a new loop.
    m_manualFind->waiting = false;
    ManualFindStep();
}

bool FileFindPanel::ManualFindHasMore() const
{
    // Needs a running pass; the caller has already tested m_manualFind.
    const ManualFind& find = *m_manualFind;
    for (size_t i = find.next; i < m_requests.size(); ++i)
        if (find.selected[i] && m_requests[i].IsOpen()) return true;
    return false;
}

void FileFindPanel::ManualFindChosen(bool confirmed, const SString& path)
{
    if (!m_manualFind) return;
    ManualFind& find = *m_manualFind;
    const VObjectRef<FileFindPanel> keep(this);
    if (confirmed && !path.IsEmpty())
    {
        const SString folder = HostPath(path).GetDirectoryComponent();
        // Serves as the fallback for later rows; a request whose own folder, or a parent of it,
        // still exists opens there instead.
        find.startFolder = folder;
        m_lastLocation = VFoundation::VString(folder);
        if (LoadAndAllocateFile(path, find.current))
        {
            find.others = FindOtherRequestsInThisFolder(folder, find.current);
            if (!find.others.empty())
            {
                std::string text = "The selected directory appears to contain other matching files\n"
                                   "The files we think match are:\n\n";
                for (size_t i : find.others) text += DisplayName(m_requests[i].GetPath()).StdString() + "\n";
                text += "\nWould you like to use this path for these files as well?";
                find.chosenFolder = folder;
                FileDialog::DialogYesNo(this, text.c_str(),
                                        [this, keep](int button) { ManualFindAskedForOthers(button); });
                // Leaves waiting set, so no further file dialog opens until the yes/no answer
                // resumes the pass.
                return;
            }
        }
        ManualFindResume();
        return;
    }
    // A cancel with nothing left to find asks nothing: the pass ends anyway.
    if (ManualFindHasMore() && ++find.cancels >= find.threshold)
    {
        find.cancels = 0;
        find.threshold += kCancelThresholdStep;
        FileDialog::DialogYesNo(this, kKeepFindingQuestion,
                                [this, keep](int button) { ManualFindAskedToKeepGoing(button); });
        return;
    }
    ManualFindResume();
}

void FileFindPanel::ManualFindAskedForOthers(int button)
{
    if (!m_manualFind) return;
    ManualFind& find = *m_manualFind;
    // Each load may close further rows in others. If rows 2 and 5 share a stored path, loading row
    // 2 settles both and the open test skips row 5.
    if (button == FileDialog::kYes)
        for (size_t i : find.others)
            if (i < m_requests.size() && m_requests[i].IsOpen())
                LoadAndAllocateFile(PathInFolder(find.chosenFolder, m_requests[i].GetPath()), i);
    find.others.clear();
    ManualFindResume();
}

void FileFindPanel::ManualFindAskedToKeepGoing(int button)
{
    if (!m_manualFind) return;
    // Any answer but yes ends the pass; rows not yet visited stay open and return to the list.
    if (button != FileDialog::kYes)
    {
        FinishManualFind();
        return;
    }
    ManualFindResume();
}

bool FileFindPanel::AnyRequestOpen() const
{
    AudioFileManager* manager = Manager();
    if (!manager) return false;
    // Asks the manager and not m_requests, so requests added since the list was built count too.
    // The local copy ensures that both iterators belong to the same vector.
    const std::vector<AudioFileLoadRequest> requests = manager->GetAudioFileRequests();
    return std::any_of(requests.begin(), requests.end(), [](const AudioFileLoadRequest& r) { return r.IsOpen(); });
}

void FileFindPanel::FinishManualFind()
{
    // The pass ends first, so the list may be rebuilt again. The closed copies must then reach the
    // manager before AnyRequestOpen asks it, or settled requests would still count as open.
    m_manualFind.reset();
    CarryBackClosed(m_requests);
    if (!AnyRequestOpen())
    {
        if (AudioFileManager* manager = Manager()) manager->ClearAudioFileRequests();
        m_requests.clear();
        Close();
        return;
    }
    DoUpdateList();
    DoUpdateButtonState();
}

// --- the folder scan

void FileFindPanel::StartServer()
{
    // Created at the first scan and then reused until the destructor stops it.
    if (m_jobServer) return;
    m_jobServer = VFoundation::MakeRef<VFoundation::VJobServer>(kServerName, 1, 1);
    m_jobServer->SetPriority(static_cast<VFoundation::VThread::ePriority>(2));
    m_jobServer->StartServer();
}

void FileFindPanel::DoAutoFind()
{
    if (!m_torva || m_scanning || m_manualFind) return;
    const VObjectRef<FileFindPanel> keep(this);
    FileDialog::RunChooseDirectoryDialog(
        this, SString(kChooseTitle), m_lastLocation, SString(kChooseMessage), SString(), true,
        [this, keep](bool confirmed, const SString& folder) {
            // Tested again because things may have changed while the dialog was out, such as a
            // scan started from another one.
            if (!confirmed || folder.IsEmpty() || !m_torva || m_scanning) return;
            m_lastLocation = VFoundation::VString(folder);
            Options::WriteString(SString(kLastLocationKey), folder);
            m_scanning = true;
            if (m_holdingPanel) m_holdingPanel->SetUserEnableState(false);
            if (m_scanningPanel) m_scanningPanel->SetUserEnableState(true);
            if (m_scanLabel) m_scanLabel->SetValue(VFoundation::VString());
            if (m_titleLabel) m_titleLabel->SetValue(VFoundation::VString(SString(kScanningTitle)));
            if (m_progressBar) m_progressBar->SetValue(0.0f);
            // The lower edge of the scanning strip becomes the new panel height: a strip at 300
            // that is 80 high gives 380.
            const int bottom = m_scanningPanel ? m_scanningPanel->Y() + m_scanningPanel->Height() : Height();
            // The scan's end waits for the strip to be out: a shrink begun
            // under a running grow would be undone by it.
            m_growing = GetRoot() != nullptr;
            SetRectAnimated({X(), Y(), Width(), bottom}, kScanMs, &VCtrl::AnimationCurves::Logarithmic,
                            [this, keep](const VCtrl::Animation*) { m_growing = false; });
            StartServer();
            VObjectRef<FileFindJob> job = VFoundation::MakeRef<FileFindJob>(this);
            job->SetSearchRoot(folder);
            // The job gets the manager's requests and not the selected rows, so the selection does
            // not narrow a scan.
            job->SetRequests(Manager() ? Manager()->GetAudioFileRequests() : std::vector<AudioFileLoadRequest>());
            job->SetInstrument(m_torva);
            if (!m_jobServer->AddJobBlocking(VObjectRef<VFoundation::VJob>(job), true))
            {
                // Nothing runs: the dialog goes back to its list.
                EndScanning(!m_requests.empty());
            }
        });
}

void FileFindPanel::JobStarted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    // Just stores the reference, leaving all work on controls to ATC_Tick. A job of another type
    // is stored as null.
    m_runningJob = VObjectRef<FileFindJob>(dynamic_cast<FileFindJob*>(job));
}

void FileFindPanel::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    m_finishedJob = VObjectRef<FileFindJob>(dynamic_cast<FileFindJob*>(job));
}

void FileFindPanel::JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job)
{
    // An aborted job is handled like a finished one, so the requests it closed before the abort
    // are still carried back.
    JobCompleted(server, job);
}

VObjectRef<FileFindJob> FileFindPanel::TakeFinishedJob()
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    VObjectRef<FileFindJob> job = std::move(m_finishedJob);
    m_finishedJob = nullptr;
    // Cleared only when a finished job was taken; otherwise each tick would drop the running job
    // and the progress display and Abort button would lose it.
    if (job) m_runningJob = nullptr;
    return job;
}

VObjectRef<FileFindJob> FileFindPanel::RunningJob() const
{
    std::lock_guard<std::mutex> lock(m_jobLock);
    // Returns a counted reference made under the lock, so the job stays valid for the caller even
    // if a notice replaces the member.
    return m_runningJob;
}

void FileFindPanel::ApplyFinishedJob(const VObjectRef<FileFindJob>& job)
{
    // The job's closed copies find their requests by path and place: a load
    // elsewhere during the scan may have added or cleared requests.
    CarryBackClosed(job->GetRequests());
    // Read once after the carry-back; the same value then picks the length of the animation and
    // decides whether the panel closes.
    const bool anyLeft = AnyRequestOpen();
    if (!GetRoot())
    {
        // Nothing animates off screen.
        SetRect(X(), Y(), Width(), kHeight);
        EndScanning(anyLeft);
        return;
    }
    const VObjectRef<FileFindPanel> keep(this);
    // m_scanning stays true until the shrink has ended, so neither a new scan nor a manual pass
    // can begin while the panel is still moving.
    SetRectAnimated({X(), Y(), Width(), kHeight}, anyLeft ? kScanMs : kDoneMs, &VCtrl::AnimationCurves::Linear,
                    [this, keep, anyLeft](const VCtrl::Animation*) { EndScanning(anyLeft); });
}

void FileFindPanel::EndScanning(bool anyLeft)
{
    m_scanning = false;
    if (m_holdingPanel) m_holdingPanel->SetUserEnableState(true);
    if (m_scanningPanel) m_scanningPanel->SetUserEnableState(false);
    if (m_titleLabel) m_titleLabel->SetValue(VFoundation::VString(SString(kListingTitle)));
    // Refreshes the list even when the panel is about to close, so m_requests no longer holds the
    // settled requests.
    DoUpdateList();
    if (!anyLeft) Close();
}

void FileFindPanel::ATC_Tick()
{
    // A window closed under the grow took its animation along.
    if (m_growing && !GetRoot()) m_growing = false;
    // While the panel grows, a finished job is left in m_finishedJob and a later tick collects it.
    if (VObjectRef<FileFindJob> finished = m_growing ? VObjectRef<FileFindJob>() : TakeFinishedJob())
    {
        ApplyFinishedJob(finished);
        return;
    }
    if (!m_scanning) return;
    // No job is running between queuing and the start notice, nor after the finished job was
    // taken; the display then keeps its last values.
    if (VObjectRef<FileFindJob> running = RunningJob(); running && m_progressBar && m_scanLabel)
    {
        m_progressBar->SetValue(running->JobProgress());
        m_scanLabel->SetValue(VFoundation::VString(running->GetCurrentPath()));
    }
}
