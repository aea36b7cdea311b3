// The slot menu's audio drag-out: the current engine's selected pattern
// rendered to a WAV file in the private temporary folder on the strip's own
// job server, its progress in a callout under the slot, and, once written,
// the file offered as a drag from the callout's drag button.
#include "PatternSelectors.h"

#include "AnalyticsHelper.h"
#include "ApplicationFolders.h"
#include "AudioOutputs.h"
#include "CtrlAnchorPanel.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"
#include "CtrlRoot.h"
#include "ExportJob.h"
#include "FileDialog.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "StepPattern.h"
#include "VFileManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Gives the full path for a new file, or an empty string when the slot has no pattern or no unique
// name can be had. The pattern's own name goes through SafeName first, because it becomes part of
// a file name.
SString PatternSelectors::GetSafePatternName(const SString& extension, int slot) const
{
    const StepPattern* pattern = m_delegate ? m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), slot) : nullptr;
    if (!pattern) return SString();
    const SString folder = VFoundation::ApplicationFolders::GetTempFolder();
    const SString name = PatternSelector::SafeName(SString(pattern->GetNameOfPattern().CString()));
    const SString file = VFoundation::VFileManager::GetUniqueFilename(folder, name, SString(), extension, INT_MAX, false,
                                                                      SString("-"), SString());
    if (file.IsEmpty()) return SString();
    SString path(folder);
    path.AppendPathComponent(file);
    return path;
}

// Runs once, at the first export; the panel is then kept and reused, which is why DoExportAsAudio
// resets its controls each time. Controls are found by their name in the skin, and later code
// tests each pointer before using it.
void PatternSelectors::BuildExportPopup()
{
    m_exportPopup = VCtrl::CtrlAnchorPanel::NewTyped();
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kExportSkinName));
        m_exportPopup->InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    m_exportPopup->Connect(&m_exportProgress, SString("ExportProgress"), -1, nullptr);
    m_exportPopup->Connect(&m_exportLabel, SString("ExportLabel"), -1, nullptr);
    m_exportPopup->Connect(&m_exportDragButton, SString("ExportDragButton"), -1, nullptr);
    m_exportPopup->Connect(&m_exportCancel, SString("ExportCancel"), [this](const CtrlEvent&) { DoCancelExport(); }, -1);
    if (m_exportDragButton)
        m_exportDragButton->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { DoStartFileDrag(); });
}

// Resets the callout, places it, prepares the job from the stored options, and then hands it to
// the server. From there the work is driven by ATC_Tick, which picks up what JobCompleted and
// JobAborted flag. The export stays open after rendering, until the drag ends or the user cancels.
void PatternSelectors::DoExportAsAudio()
{
    VCtrl::CtrlRoot* root = GetRoot();
    // One export at a time: a second would leave the first's notices to a
    // job that is not yet written.
    if (!root || !m_delegate || IsExportHeld()) return;
    root->SetModalCtrl(nullptr);
    if (!m_exportPopup) BuildExportPopup();

    if (m_exportProgress)
    {
        m_exportProgress->SetEnabled(true);
        m_exportProgress->SetValue(0.0f);
    }
    if (m_exportLabel) m_exportLabel->SetValue(VFoundation::VString(kPreparingText));
    if (m_exportDragButton)
    {
        m_exportDragButton->SetEnabled(false);
        m_exportDragButton->SetValue(false);
    }

    const int slot = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    PatternSelector* button = slot >= 0 ? GetSelector(static_cast<unsigned>(slot)) : nullptr;
    if (button)
    {
        const int w = m_exportPopup->Width();
        const int h = m_exportPopup->Height();
        // Centres the callout under the slot button. For a button at x 100, 40 wide, and a callout
        // 200 wide, x is 100 + 20 - 100 = 20; the pointer offset of 100 then lands on 120, the
        // button's middle.
        const VCtrl::TRect<int> at(button->X() + button->Width() / 2 - w / 2, button->GetRect().Bottom(), w, h);
        m_exportPopup->Appear(at, this, w / 2, VCtrl::Ctrl::Top, kPointerSize);
    }

    m_exportPath = GetSafePatternName(SString("wav"), slot);

    VObjectRef<ExportJob> job = VFoundation::MakeRef<ExportJob>(this);
    job->SetTorva(m_delegate->GetTorva());
    job->SetEditorDelegate(m_delegate);
    std::vector<int32_t> used;
    m_delegate->GetUsedAudioOutputs(used);
    std::vector<AudioOutputs::EAudioOutputs> outputs;
    for (int32_t location : used) outputs.push_back(static_cast<AudioOutputs::EAudioOutputs>(location));
    const std::vector<SString> files{m_exportPath};
    // On failure m_exportJob is still null and no ticking has begun, so DoCancelExport can finish
    // at once without waiting for a notice.
    if (!job->InitializeMultiExport(false, outputs, files, true, m_delegate->GetCurrentEngineIndex()))
    {
        // The pop-up stays in its rendering look until Cancel.
        VCtrl::FileDialog::AlertBox(this, kInitFailedText);
        return;
    }

    // Held to 1 or 2: a missing option reads as 0 and becomes 1, a stored 5 becomes 2.
    const int normalize = std::max(1, std::min(2, static_cast<int>(Options::ReadInteger(
                                                     SString(OptionKeys::kOptionKeyExportNormalizeMode), 0))));
    job->SetNormalizeMode(static_cast<ExportJob::NormalizeMode>(normalize));
    const SString tail = Options::ReadString(SString(OptionKeys::kOptionKeyExportTailSecs), SString("0"));
    // The tail is stored as text. Text without a leading number gives 0, "3.7" gives 3, and values
    // outside 0 to kMaxTailSeconds are pulled to the nearer end.
    const long seconds = std::strtol(tail.CString(), nullptr, 10);
    job->SetTailLength(static_cast<double>(std::clamp<long>(seconds, 0, kMaxTailSeconds)));
    job->SetLoopMode(Options::ReadBoolean(SString(OptionKeys::kOptionKeyExportLoopMode), false));
    job->SetAutoCropMode(Options::ReadBoolean(SString(OptionKeys::kOptionKeyExportAutoCropMode), false));

    // The flags are cleared before the job is published in m_heldJob and queued. Cleared later,
    // they could wipe out the notice of a job that ends quickly, and the export would wait for
    // ever.
    m_exportFinished.store(false, std::memory_order_relaxed);
    m_exportAborted.store(false, std::memory_order_relaxed);
    m_exportCancelled = false;
    m_exportReady = false;
    m_exportJob = job;
    // m_exportJob keeps the job alive; m_heldJob is a bare pointer that the notices compare
    // against and do not dereference.
    m_heldJob.store(job.get(), std::memory_order_release);

    // The server is made at the first export and serves the later ones until StopExportServer.
    if (!m_exportServer)
    {
        m_exportServer = VFoundation::MakeRef<VFoundation::VJobServer>(kExportServerName, 1u, 1u);
        m_exportServer->SetPriority(VFoundation::VThread::kHighestPriority);
        m_exportServer->StartServer();
    }
    SetTicking(true);
    // The job takes the audio side over while it renders: playback stops.
    if (!m_exportServer->AddJobBlocking(job, true)) EndExport();
}

// Does no more than raise a flag; the controls are left to ATC_Tick. The pointer test drops a
// notice from a job that EndExport or StopExportServer has already let go.
void PatternSelectors::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    if (job && job == m_heldJob.load(std::memory_order_acquire)) m_exportFinished.store(true, std::memory_order_release);
}

void PatternSelectors::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    if (job && job == m_heldJob.load(std::memory_order_acquire)) m_exportAborted.store(true, std::memory_order_release);
}

// Turns the notices into changes of the callout. It goes on running after the render is done, so
// that closing a finished callout is noticed as well. The m_exportCancelled test keeps a cancelled
// export, whose callout is gone too, from being cancelled again on each tick.
void PatternSelectors::ATC_Tick()
{
    if (!m_exportJob) return;
    // A click outside closes the callout: with it gone nothing could drag
    // or cancel, so that ends the export as Cancel does.
    if (!m_exportCancelled && m_exportPopup && !m_exportPopup->GetRoot())
    {
        DoCancelExport();
        // Cancelling a finished export ends it at once and clears m_exportJob, which the lines
        // below dereference.
        if (!m_exportJob) return;
    }
    if (m_exportProgress && m_exportProgress->IsHierarchyVisible())
        m_exportProgress->SetValue(m_exportJob->JobProgress());
    // The exchange reads and clears in one step, so each notice is handled once.
    const bool finished = m_exportFinished.exchange(false, std::memory_order_acq_rel);
    // A cancelled render ends as the job's success: nothing was written.
    if (finished && m_exportCancelled)
    {
        EndExport();
        return;
    }
    if (finished)
    {
        if (m_exportProgress)
        {
            m_exportProgress->SetValue(1.0f);
            m_exportProgress->SetEnabled(false);
        }
        AnalyticsHelper::SubmitHit(kUsageCategory, "-", -1);
        if (m_exportDragButton) m_exportDragButton->SetEnabled(true);
        if (m_exportLabel) m_exportLabel->SetValue(VFoundation::VString(kReadyText));
        m_exportReady = true;
    }
    if (m_exportAborted.exchange(false, std::memory_order_acq_rel)) EndExport();
}

void PatternSelectors::DoStartFileDrag()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || m_exportPath.IsEmpty()) return;
    // The path is copied into its own object first, since the member is cleared before the drag
    // starts.
    const VObjectRef<VFoundation::VString> path = VFoundation::VString::NewString(m_exportPath.CString());
    // A second press has nothing to drag.
    m_exportPath = SString();
    root->StartDragFromSourceWithObject(this, path.get());
}

// While the job is still running this only asks it to stop and hides the callout; m_exportJob
// stays set until the notice reaches ATC_Tick, which calls EndExport. Until then the export still
// counts as under way.
void PatternSelectors::DoCancelExport()
{
    if (m_exportJob)
    {
        m_exportCancelled = true;
        m_exportJob->AbortJob();
        m_exportJob->RequestAbort();
    }
    if (m_exportPopup) m_exportPopup->Disappear();
    // A job that never ran (a failed start) or has ended has no notice to come.
    if (!m_exportJob || m_exportReady) EndExport();
}

void PatternSelectors::DragEnded(VFoundation::VObject const*)
{
    EndExport();
}

void PatternSelectors::DragAborted(VFoundation::VObject const*)
{
    EndExport();
}

// The common end of a drag, a cancel, an abort and a refused job. m_heldJob is cleared before the
// job is released, so a late notice matches nothing. The path is merely forgotten: the written
// file stays in the temporary folder.
void PatternSelectors::EndExport()
{
    m_heldJob.store(nullptr, std::memory_order_release);
    m_exportJob = nullptr;
    m_exportCancelled = false;
    m_exportReady = false;
    m_exportPath = SString();
    SetTicking(false);
    if (m_exportPopup) m_exportPopup->Disappear();
    if (VCtrl::CtrlRoot* root = GetRoot()) root->SetModalCtrl(nullptr);
    m_markedSlot = -1;
    UpdateStyles();
    Invalidate();
}

// Unlike EndExport this leaves the controls alone. The order matters: the job is told to stop
// before the server is stopped, and the strip's reference to the job is dropped only after that.
void PatternSelectors::StopExportServer()
{
    // The job's notices reach this strip: none may come once it goes.
    SetTicking(false);
    m_heldJob.store(nullptr, std::memory_order_release);
    if (m_exportJob)
    {
        m_exportJob->AbortJob();
        m_exportJob->RequestAbort();
    }
    if (m_exportServer) m_exportServer->StopServer();
    m_exportServer = nullptr;
    m_exportJob = nullptr;
}
