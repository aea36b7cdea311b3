#pragma once
// One row of the downloads page: a download's name with its state, a
// statistics line, a progress bar and the run/pause, remove and reveal
// buttons. Every tick reads the download's state (first match of marked,
// complete, with errors, paused, checking, in queue, downloading) and sets
// the texts, the progress and the run button's look. Main thread; the
// download's values are updated by the job threads and read here without a
// lock, except where the download takes its own.
//
// The run button starts a program the network delivered: only after every
// file of the package matched its size and SHA-256 again, and only an
// executable that is a regular file inside the package folder.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "CtrlProgressBar.h"
#include "DownloadAggregate.h"
#include "ICtrlToolTipProvider.h"

#include <cstdint>
#include <functional>
#include <string>

class DownloadPanel : public VCtrl::CtrlPanel, public VCtrl::CAutoTimerCallback, public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(DownloadPanel)

    static constexpr double kFileSampleSeconds = 0.5;
    static constexpr double kPackageSampleSeconds = 5.0;
    static constexpr const char kUnverifiedText[] =
        "This download cannot be verified, so it will not be started. Its folder is shown instead.";

    // What the run and reveal buttons reach outside the program; tests
    // record them. The clock answers seconds.
    struct Outside
    {
        std::function<double()> clock;
        std::function<int32_t(const VFoundation::SString& program)> start;
        std::function<void(const VFoundation::SString& document)> open;
        std::function<void(const VFoundation::SString& folder)> reveal;
    };
    static Outside& GetOutside();
    static void ResetOutside();
    // The toolkit's Yes/No question ("Confirm"); true for Yes.
    static bool Ask(const std::string& question);

    explicit DownloadPanel(VFoundation::VClass* cls = nullptr);
    ~DownloadPanel() override;

    void LoadSkin();
    void Initialize(DownloadAggregate* aggregate);
    void HandlePauseButtonEvent();
    void PromptAndRemoveDownload();
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    void ATC_Tick() override;

    // 0 to 1: the completed files and the running ones' share; a download
    // without files is complete.
    static float Progress(DownloadAggregate& aggregate);
    // Empty when every file of the package matches its size and SHA-256 and
    // the executable is a regular file inside the package folder; else why not.
    static std::string VerifyForRun(const DownloadAggregate& aggregate);
    // Everything under the folder, recursively; links are not followed.
    static uint64_t FolderSize(const std::string& folder);

    DownloadAggregate* GetAggregate() const { return m_aggregate.get(); }
    VCtrl::CtrlLabel* GetNameLabel() const { return m_nameLabel; }
    VCtrl::CtrlLabel* GetStatsLabel() const { return m_statsLabel; }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar; }
    VCtrl::CtrlButton* GetRunButton() const { return m_runButton; }
    VCtrl::CtrlButton* GetClearButton() const { return m_clearButton; }
    VCtrl::CtrlButton* GetRevealButton() const { return m_revealButton; }
    const VFoundation::SString& GetRunToolTip() const { return m_runToolTip; }
    const std::string& GetRunButtonStyleName() const { return m_runStyleName; }

private:
    void Reveal() const;
    void RunInstaller();
    void WriteErrorsLog() const;
    VFoundation::VString SpeedLine(const VFoundation::VString& bytesText);
    void StartSample();
    void StopSample() { m_sampling = false; }

    VFoundation::VObjectRef<DownloadAggregate> m_aggregate;
    VCtrl::CtrlLabel* m_nameLabel = nullptr;
    VCtrl::CtrlLabel* m_statsLabel = nullptr;
    VCtrl::CtrlProgressBar* m_progressBar = nullptr;
    VCtrl::CtrlButton* m_runButton = nullptr;
    VCtrl::CtrlButton* m_clearButton = nullptr;
    VCtrl::CtrlButton* m_revealButton = nullptr;
    VCtrl::CtrlPanel* m_buttonPanel = nullptr;
    // The sample stopwatch, on the injected clock.
    bool m_sampling = false;
    double m_sampleStart = 0.0;
    uint64_t m_lastSize = 0;
    VFoundation::SString m_runToolTip;
    std::string m_runStyleName;
};
