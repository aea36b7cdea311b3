#pragma once
// The missing-files dialog: one row per layer still waiting for a file the
// last load could not find, with the ways to get them back: locate each
// file by hand (and then the others lying in the same folder), have a
// folder tree scanned on "FindServer", or drop rows. Every answer reaches
// the layers through the synth as an allocation message.
//
// Editor thread, but for the job notices: the job server calls them on its
// worker, and they only store the job for the next tick to act on.

#include "AudioFileLoadRequest.h"
#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "EditorDelegateUser.h"
#include "IFileFindPanel.h"
#include "VJob.h"
#include "VString.h"

#include <memory>
#include <mutex>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlLabel;
class CtrlProgressBar;
class CtrlTableColumn;
class CtrlTableView;
} // namespace VCtrl
class AudioFileManager;
class FileFindJob;
class Torva;

class FileFindPanel : public VCtrl::CtrlPanel,
                      public EditorDelegateUser,
                      public VFoundation::IVJobDelegate,
                      public VCtrl::CAutoTimerCallback,
                      public IFileFindPanel
{
public:
    V_DECLARE_CLASS(FileFindPanel)

    using ColumnRef = VFoundation::VObjectRef<VCtrl::CtrlTableColumn>;

    static constexpr const char kSkinName[] = "FileFindPanel.skin";
    static constexpr const char kLastLocationKey[] = "FileFindLastLocation";
    static constexpr const char kServerName[] = "FindServer";
    static constexpr int kWidth = 650;
    static constexpr int kHeight = 400;
    static constexpr float kShowMs = 500.0f;
    static constexpr float kScanMs = 750.0f;
    static constexpr float kDoneMs = 125.0f;
    static constexpr const char kListingTitle[] = "The listed audio files could not be found whilst loading";
    static constexpr const char kScanningTitle[] = "Scanning folders to find missing files...";
    static constexpr const char kKeepFindingQuestion[] = "Do you wish to keep finding other files from this selection?";
    // Cancels in a row before the question first comes, and again each time.
    static constexpr int kCancelThresholdStep = 2;

    explicit FileFindPanel(VFoundation::VClass* cls = nullptr);
    ~FileFindPanel() override;

    // Set right after creation; without it every operation does nothing.
    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

    // What the header bar holds: the dialog is counted, and the editor's
    // dialog layer holds it too while it shows.
    class Holder final : public IFileFindPanel
    {
    public:
        explicit Holder(VFoundation::VObjectRef<FileFindPanel> panel) : m_panel(std::move(panel)) {}
        void Show() override { m_panel->Show(); }
        FileFindPanel* GetPanel() const { return m_panel.get(); }

    private:
        VFoundation::VObjectRef<FileFindPanel> m_panel;
    };
    // The header bar's maker of the dialog.
    static IFileFindPanel::Factory MakeFactory();

    void Show() override;
    void Close();
    void DoUpdateList();
    void DoUpdateButtonState();
    // One file dialog after another over the selected rows; each answer
    // arrives through a completion, so the host's idle call never waits.
    void DoManualFind();
    void DoAutoFind();
    void DoRemoveSelected();
    bool LoadAndAllocateFile(const VFoundation::SString& path, size_t index);
    std::vector<size_t> FindOtherRequestsInThisFolder(const VFoundation::SString& folder, size_t index) const;
    void StartServer();

    // Job server's worker.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob* job) override;
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    // Applies a finished scan; shows the running scan's progress and folder.
    void ATC_Tick() override;

    // The name a row shows: the path's last part, without a "truncated"
    // extension in any case, in host separators.
    static VFoundation::SString DisplayName(const VFoundation::SString& path);
    // The folder the open dialog for a request starts in: the nearest
    // existing folder of its path, else the fallback.
    static VFoundation::SString StartFolderFor(const VFoundation::SString& path, const VFoundation::SString& fallback);
    // Where a request's file would lie in the folder; empty when its last
    // component names no file ("", "." or "..").
    static VFoundation::SString PathInFolder(const VFoundation::SString& folder, const VFoundation::SString& path);

    VCtrl::CtrlTableView* GetTable() const { return m_table; }
    const ColumnRef& GetColumn(int index) const { return m_columns[static_cast<size_t>(index)]; }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar; }
    VCtrl::CtrlPanel* GetHoldingPanel() const { return m_holdingPanel; }
    VCtrl::CtrlPanel* GetScanningPanel() const { return m_scanningPanel; }
    VCtrl::CtrlLabel* GetScanLabel() const { return m_scanLabel; }
    VCtrl::CtrlLabel* GetTitleLabel() const { return m_titleLabel; }
    VCtrl::CtrlButton* GetButton(const char* name) const;
    VFoundation::VJobServer* GetJobServer() const { return m_jobServer.get(); }
    const VFoundation::VString& GetLastLocation() const { return m_lastLocation; }
    bool IsScanning() const { return m_scanning; }
    bool IsFinding() const { return static_cast<bool>(m_manualFind); }
    // The requests behind the rows, row by row.
    const std::vector<AudioFileLoadRequest>& GetListedRequests() const { return m_requests; }

private:
    struct ManualFind;

    void LoadSkin();
    AudioFileManager* Manager() const;
    // The rows the table selects, as indices into the listed requests.
    std::vector<bool> SelectedRows() const;
    // The open dialog of the next selected request, or the end of the pass.
    void ManualFindStep();
    void ManualFindResume();
    bool ManualFindHasMore() const;
    void ManualFindChosen(bool confirmed, const VFoundation::SString& path);
    void ManualFindAskedForOthers(int button);
    void ManualFindAskedToKeepGoing(int button);
    void FinishManualFind();
    bool AnyRequestOpen() const;
    // The requests the dialog closed go from the manager's list, matched by
    // path and place, so a load elsewhere meanwhile keeps its own.
    void CarryBackClosed(const std::vector<AudioFileLoadRequest>& requests);
    void ApplyFinishedJob(const VFoundation::VObjectRef<FileFindJob>& job);
    void EndScanning(bool anyLeft);
    VFoundation::VObjectRef<FileFindJob> TakeFinishedJob();
    VFoundation::VObjectRef<FileFindJob> RunningJob() const;

    Torva* m_torva = nullptr;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_jobServer;
    // Stored by the job thread, taken by the tick.
    mutable std::mutex m_jobLock;
    VFoundation::VObjectRef<FileFindJob> m_finishedJob; // under m_jobLock
    VFoundation::VObjectRef<FileFindJob> m_runningJob;  // under m_jobLock
    VCtrl::CtrlTableView* m_table = nullptr;
    ColumnRef m_columns[4];
    VCtrl::CtrlProgressBar* m_progressBar = nullptr;
    VCtrl::CtrlButton* m_manualButton = nullptr;
    VCtrl::CtrlButton* m_autoButton = nullptr;
    VCtrl::CtrlButton* m_abortButton = nullptr;
    VCtrl::CtrlButton* m_removeButton = nullptr;
    VCtrl::CtrlButton* m_selectAllButton = nullptr;
    VCtrl::CtrlButton* m_selectNoneButton = nullptr;
    VCtrl::CtrlPanel* m_holdingPanel = nullptr;
    VCtrl::CtrlPanel* m_scanningPanel = nullptr;
    VCtrl::CtrlLabel* m_scanLabel = nullptr;
    VCtrl::CtrlLabel* m_titleLabel = nullptr;
    VFoundation::VString m_lastLocation;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_cellStyle;
    // The open requests the rows show, copied from the manager's list.
    std::vector<AudioFileLoadRequest> m_requests;
    std::unique_ptr<ManualFind> m_manualFind;
    bool m_scanning = false;
    bool m_growing = false;
};
