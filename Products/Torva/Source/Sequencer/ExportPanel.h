#pragma once
// The "Export Audio" dialog: what to render (all engines' current patterns,
// the current engine's pattern, or the song), how to lay the files out (one
// stereo mixdown, one chosen output, every used output to its own file), the
// clipping, tail, loop and crop choices, the destination, and the export job
// with its progress, clipping question and errors. Every choice lives in the
// settings, so the dialog reopens as it was left.
//
// Editor thread, but for the job notices: the job server calls them on its
// worker, and they only raise the two flags that the next tick acts on.

#include "AudioOutputs.h"
#include "CAutoTimerCallback.h"
#include "Ctrl.h"
#include "EditorDelegateUser.h"
#include "Message.h"
#include "VJob.h"

#include <atomic>
#include <functional>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlButtonGroup;
class CtrlPopupButton;
class CtrlProgressBar;
class CtrlTextBox;
} // namespace VCtrl
class ExportJob;
class Torva;

class ExportPanel : public VCtrl::CtrlPanel,
                    public VCtrl::CAutoTimerCallback,
                    public EditorDelegateUser,
                    public VFoundation::IVJobDelegate,
                    public VMessaging::IMessageHandler,
                    public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(ExportPanel)

    static constexpr int kWidth = 524;
    static constexpr int kHeight = 334;
    static constexpr float kAnimationMs = 500.0f;
    static constexpr int kMaxTailSeconds = 60;
    static constexpr const char kSkinName[] = "ExportPanel.skin";
    static constexpr const char kUsageCategory[] = "data.export.all-as-audio";

    // The values of the source and output-type groups.
    enum Source : int
    {
        kAllEnginePatterns = 0,
        kCurrentEnginePattern = 1,
        kSong = 2,
    };
    enum OutputType : int
    {
        kStereoMixdown = 0,
        kSingleOutput = 1,
        kAllAssignedOutputs = 2,
    };

    // Loads the skin from the resource folder and connects every control it
    // has; without the skin the dialog has no controls and does nothing.
    explicit ExportPanel(VFoundation::VClass* cls = nullptr);
    ~ExportPanel() override;

    void SetTorva(Torva* torva) { m_torva = torva; }
    // Also hears the editor-side notices, for the song switch.
    void SetDelegate(IEditorDelegate* delegate) override;

    // Refreshes the controls and slides the dialog in, unless there is no
    // main object or an export runs (then only the progress bar hides).
    void Show();
    // Reads every setting into the controls.
    void Refresh();
    // The start button: asks for the destination and queues the export. A
    // start while one runs is ignored.
    void PromptAndStartJob();
    // The destination dialog, in the editor's window; done hears the path
    // the files are named from and the folder they must stay in. Nothing
    // on a cancel.
    using PathChosen = std::function<void(const VFoundation::SString& path, const VFoundation::SString& folder)>;
    void PromptForPath(PathChosen done);
    // Queues the export to the chosen destination.
    void StartJob(const VFoundation::SString& answer, const VFoundation::SString& folder,
                  const std::vector<AudioOutputs::EAudioOutputs>& outputs, bool mixdown, bool song, int engine);
    // The cancel button: aborts the running export, else closes the dialog.
    void Cancel();

    void HandleMessage(VMessaging::Message* message) override;
    // Job server's worker.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    // The user-interface tick: progress, completion, the clipping question.
    void ATC_Tick() override;
    // The mouse going down on the single-output list.
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;

    bool IsRunning() const { return m_running; }
    ExportJob* GetJob() const { return m_job.get(); }
    VFoundation::VJobServer* GetJobServer() const { return m_server.get(); }
    const std::vector<AudioOutputs::EAudioOutputs>& GetUsedOutputs() const { return m_usedOutputs; }
    int GetNormalizeMode() const { return m_normalizeMode; }
    double GetTailSeconds() const { return m_tailSeconds; }

    // The whole seconds of a typed tail: its leading integer, within 0..60.
    static int ParseTailSeconds(const VFoundation::SString& text);

private:
    void ConnectControls();
    void Close();
    void SubmitUsageReport();
    void ShowError();

    Torva* m_torva = nullptr;
    VCtrl::CtrlButtonGroup* m_source = nullptr;
    VCtrl::CtrlButtonGroup* m_outputType = nullptr;
    VCtrl::CtrlPopupButton* m_singleOutput = nullptr;
    VCtrl::CtrlPopupButton* m_normalize = nullptr;
    VCtrl::CtrlTextBox* m_tail = nullptr;
    VCtrl::CtrlButton* m_loop = nullptr;
    VCtrl::CtrlButton* m_autoCrop = nullptr;
    VCtrl::CtrlProgressBar* m_progress = nullptr;
    std::vector<AudioOutputs::EAudioOutputs> m_usedOutputs;
    int m_normalizeMode = 0;
    double m_tailSeconds = 0.0;
    VFoundation::VObjectRef<VFoundation::VJobServer> m_server;
    VFoundation::VObjectRef<ExportJob> m_job;
    bool m_running = false;
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_aborted{false};
    IEditorDelegate* m_registeredWith = nullptr;
};
