// The slicer page's loading job: on "Slice server" it extracts the step
// pattern from the frozen slices and has the allocation manager put the
// slices on the pads and the pattern into the current pattern. Its progress
// and end reach the page on the editor thread through the page's tick.
#include "SlicePanel.h"

#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "SliceAnalyzer.h"
#include "SliceWaveEditor.h"
#include "StepPattern.h"
#include "Torva.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using VFoundation::VObjectRef;

void SlicePanel::AllocateAudioFile(bool force)
{
    if (!m_audioFile || !m_audioFile->GetUserSliceAnalysis() || !m_delegate || !m_allocation || !m_jobServer) return;
    DoEnableControls(false);
    auto job = VFoundation::MakeRef<LoopLoadJob>(this, &SlicePanel::RunJob);

    // The job works on what it is given here, never on the page: Done and
    // Cancel release the page's file, and a re-slice replaces its analysis.
    LoopLoadData data;
    data.force = force;
    data.engineIndex = m_delegate->GetCurrentEngineIndex();
    data.patternIndex = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    data.analysis = VFoundation::MakeRef<SliceAnalysis>(*m_audioFile->GetUserSliceAnalysis(),
                                                        m_audioFile->GetRegion(),
                                                        static_cast<int>(m_audioFile->GetNumberOfFrames()));
    data.file = m_audioFile;
    data.torva = m_delegate->GetTorva();
    data.allocation = m_allocation;
    data.multipleLayers = m_allocation->GetUseMultipleLayers();
    data.autoAllocate = m_allocation->GetAutoAllocateState();
    data.extractionMode = static_cast<int>(m_allocation->GetExtractionMode());
    data.progressFunction = [this](LoopLoadData& d, float progress) { OnJobProgress(d, progress); };
    data.completionFunction = [this](LoopLoadData& d) { OnJobCompleted(d); };
    data.failureFunction = [](LoopLoadData&) {};
    job->data = std::move(data);

    m_jobServer->KillAllJobs();
    m_jobServer->AddJobBlocking(VFoundation::VObjectRefCast<VFoundation::VJob>(job), true);
}

// "Slice server"'s worker.
bool SlicePanel::RunJob(LoopLoadData& data, std::atomic<float>&, std::atomic<bool>& abort)
{
    data.extractionStarted.store(true, std::memory_order_release);
    if (!data.torva || !data.file || !data.analysis || !data.allocation) return true;
    SPadLayout layout;
    for (auto& pad : layout.slices)
        for (int32_t& entry : pad) entry = -1;
    VObjectRef<StepPattern> pattern = VFoundation::MakeRef<StepPattern>();
    // The extraction and the allocation read the live pads, whose replaced
    // layers the editor thread frees under its mutex: the job reads under it
    // too. Waiting for it ends when the job is killed, so a page going away
    // (holding the mutex while it stops its server) never waits on the job.
    std::unique_lock<std::recursive_mutex> model(data.torva->EditorMutex(), std::defer_lock);
    while (!model.try_lock())
    {
        if (abort.load()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SliceAnalyzer::ExtractPatternFromAnalysis(*data.torva, *data.file, *data.analysis, pattern, false,
                                              data.multipleLayers, layout);
    if (!abort.load() && (data.autoAllocate || data.force))
        data.allocation->DoAllocateLoop(data.file, pattern, layout, data.analysis, data.engineIndex, data.patternIndex);
    pattern.reset();
    return true;
}

void SlicePanel::OnJobProgress(LoopLoadData& data, float progress)
{
    if (std::fabs(progress - data.lastProgress) >= 0.000001f)
    {
        data.lastProgress = progress;
        if (m_sliceEditor) m_sliceEditor->SetLoadingProgress(progress);
    }
    if (data.loadingStarted.exchange(false, std::memory_order_acq_rel)) HandleSlicingStarted(m_audioFile, true);
    data.extractionStarted.store(false, std::memory_order_release);
}

void SlicePanel::OnJobCompleted(LoopLoadData&)
{
    if (m_sliceEditor)
    {
        m_sliceEditor->SetLoadingState(SliceWaveEditor::kWaveReady);
        m_sliceEditor->UpdateDisplay(false);
    }
    DoEnableControls(true);
    DoUpdateControlsBasedOnSlicingMode();
}

// --- the job slots

namespace {

template <class T>
VObjectRef<T> Exchange(std::atomic<T*>& slot, T* value)
{
    return VObjectRef<T>::Adopt(slot.exchange(value, std::memory_order_acq_rel));
}

} // namespace

void SlicePanel::JobStarted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    auto* ours = dynamic_cast<LoopLoadJob*>(job);
    if (!ours) return;
    VObjectRef<LoopLoadJob> held(ours);
    Exchange(m_runningJob, held.Detach());
}

void SlicePanel::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    auto* ours = dynamic_cast<LoopLoadJob*>(job);
    if (!ours) return;
    // Finished first, then out of the running slot: a tick putting the job
    // back meanwhile sees it finished and takes it out again itself.
    VObjectRef<LoopLoadJob> held(ours);
    Exchange(m_finishedJob, held.Detach());
    LoopLoadJob* expected = ours;
    if (m_runningJob.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        VObjectRef<LoopLoadJob>::Adopt(ours); // the slot's count goes
}

void SlicePanel::JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job)
{
    JobCompleted(server, job);
}

VObjectRef<SlicePanel::LoopLoadJob> SlicePanel::TakeRunningJob()
{
    return Exchange(m_runningJob, static_cast<LoopLoadJob*>(nullptr));
}

VObjectRef<SlicePanel::LoopLoadJob> SlicePanel::TakeFinishedJob()
{
    return Exchange(m_finishedJob, static_cast<LoopLoadJob*>(nullptr));
}

void SlicePanel::PutBackRunningJob(VObjectRef<LoopLoadJob> job)
{
    if (!job) return;
    LoopLoadJob* raw = job.get();
    LoopLoadJob* empty = nullptr;
    // A job started meanwhile is the running one now.
    if (!m_runningJob.compare_exchange_strong(empty, raw, std::memory_order_acq_rel)) return;
    job.Detach();
    // It ended while the tick held it: its end went to the finished slot,
    // and it leaves the running one again.
    if (m_finishedJob.load(std::memory_order_acquire) == raw)
    {
        LoopLoadJob* expected = raw;
        if (m_runningJob.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            VObjectRef<LoopLoadJob>::Adopt(raw);
    }
}
