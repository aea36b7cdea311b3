// The loading hub's frame: settings, the job record, how a load becomes a
// job, the delegate and the finished jobs, the editor tick, the notices, the
// save question and the dispatch by file kind.
#include "AllocationManager.h"

#include "AnimationCurves.h"
#include "AudioFile.h"
#include "Editor.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "HeaderBar.h"
#include "IPathDelegate.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Defines.h"
#include "SynthEditorBase.h"
#include "Torva.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VRegistry.h"
#include "VThread.h"
#include "VoiceManager.h"

#include <algorithm>
#include <cmath>
#include <thread>

using VFoundation::SString;
using VFoundation::VJob;
using VFoundation::VJobServer;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MT = MessageType::EMessageType;

namespace {

// Blocks come at least this often while the host processes.
constexpr double kNoBlockSeconds = 0.2;

} // namespace

// --- the record

AllocationManager::LoadingData::LoadingData() = default;

// Leaves the four target indices at their default of 0, where the preview constructor sets them to
// -1.
AllocationManager::LoadingData::LoadingData(const SString& filePath) : path(filePath) {}

AllocationManager::LoadingData::LoadingData(const SString& filePath, int engine, int pad, int layer, int pattern,
                                            bool preview)
    : path(filePath), engineIndex(engine), padIndex(pad), layerIndex(layer), patternIndex(pattern),
      previewAfterLoad(preview)
{
}

// The preview form: with -1 in engine, pad, layer and pattern the record names no slot of the
// model.
AllocationManager::LoadingData::LoadingData(const SString& filePath, bool loop, const AudioFileMarkers& markers)
    : path(filePath), engineIndex(-1), padIndex(-1), layerIndex(-1), patternIndex(-1), loopPreview(loop),
      previewMarkers(markers)
{
}

// Atomics and the mutex cannot be copied, so the compiler can supply no copy constructor. The
// members take their defaults first, then the assignment fills them.
AllocationManager::LoadingData::LoadingData(const LoadingData& other)
{
    *this = other;
}

// A field added to the record must be added here too, or jobs start without it, as MakeJob assigns
// the caller's record to the job's own. Each atomic is read by itself, so copying a record that
// another thread is writing can mix old and new values.
AllocationManager::LoadingData& AllocationManager::LoadingData::operator=(const LoadingData& other)
{
    if (this == &other) return *this;
    path = other.path;
    errorText = other.errorText;
    progress.store(other.progress.load());
    engineIndex = other.engineIndex;
    padIndex = other.padIndex;
    layerIndex = other.layerIndex;
    patternIndex = other.patternIndex;
    simulatedProgress.store(other.simulatedProgress.load());
    loadedObject = other.loadedObject;
    previewAfterLoad = other.previewAfterLoad;
    loadingStarted.store(other.loadingStarted.load());
    fileLoaded.store(other.fileLoaded.load());
    loopPreview = other.loopPreview;
    previewMarkers = other.previewMarkers;
    progressCallback = other.progressCallback;
    completedCallback = other.completedCallback;
    failedCallback = other.failedCallback;
    Callback observer;
    {
        // The observer is copied out under the other record's lock and stored under this one's.
        // The two locks are never held together, so two records assigned to each other on two
        // threads cannot deadlock.
        std::lock_guard<std::mutex> lock(other.m_observerLock);
        observer = other.m_progressObserver;
    }
    SetProgressObserver(std::move(observer));
    return *this;
}

AllocationManager::LoadingData::~LoadingData() = default;

// Only the object goes. The path, the error text, the progress and the callbacks stay readable
// afterwards.
void AllocationManager::LoadingData::Reset()
{
    loadedObject.reset();
}

void AllocationManager::LoadingData::SetProgressObserver(Callback observer)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_progressObserver = std::move(observer);
}

// The observer runs on a copy, outside the lock. It may therefore set or clear the observer of the
// same record, which would deadlock on this non-recursive mutex if the lock were still held.
void AllocationManager::LoadingData::RunProgressObserver()
{
    Callback observer;
    {
        std::lock_guard<std::mutex> lock(m_observerLock);
        observer = m_progressObserver;
    }
    if (observer) observer(*this);
}

bool AllocationManager::LoadingData::HasProgressObserver() const
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    return static_cast<bool>(m_progressObserver);
}

// The standard callbacks know the record only as a LoadingData reference; being virtual, their
// Reset call also empties this list.
void AllocationManager::MultipleFileLoadingData::Reset()
{
    LoadingData::Reset();
    loadedFiles.clear();
}

// --- construction

AllocationManager::AllocationManager(Port* port, AudioFileManager* audioFiles, MemoryManager* memory,
                                     MIDIMap* midiMap, Torva* torva)
    : m_port(port), m_audioFiles(audioFiles), m_memory(memory), m_midiMap(midiMap), m_torva(torva),
      m_sliceSensitivity(Defines::kDefaultSliceSensitivity), m_chopCount(Defines::kDefaultChops)
{
    m_playPreview = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorPlayPreview), true);
    m_previewInPlace = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorPreviewInPlace), false);
    m_autoSlice = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorAutoSlice), true);
    m_useMultipleLayers = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorMultipleLayers), false);
    m_forceUndo = true;
    m_clearLayersOnLoad = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorResetLayerOnLoad), false);
    VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
    m_recentPresets.LoadFromRegistry(SString(kRecentPresetsKey), store);
    StartServer();
    LifecycleTrace::Record("+AllocationManager");
}

AllocationManager::~AllocationManager()
{
    // Must come first: once tick and worker have ended, nothing else touches the lists saved and
    // cleared below. Finished jobs still waiting for a tick are released without their callbacks.
    Shutdown();
    VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
    m_recentPresets.SaveToRegistry(SString(kRecentPresetsKey), store);
    WriteButtonStatesToRegistry();
    {
        Handover hold(m_handoverLock);
        m_pendingDialogText.reset();
        m_currentJob.reset();
        m_finishedJobs.clear();
    }
    m_previewJobs.clear();
    LifecycleTrace::Record("-AllocationManager");
}

void AllocationManager::StartServer()
{
    // Does nothing while a server exists. After StopServer the reference is empty, so a new call
    // builds a fresh server.
    if (m_jobServer) return;
    m_jobServer = VFoundation::MakeRef<VJobServer>("Alloc server", 20, 1);
    m_jobServer->SetPriority(VFoundation::VThread::kHighestPriority);
    m_jobServer->StartServer();
}

void AllocationManager::Shutdown()
{
    // The tick goes first because ATC_Tick reads m_jobServer, which StopServer empties. A second
    // call finds no server and returns.
    StopTimerCallbacks();
    StopServer();
}

void AllocationManager::StopServer()
{
    if (!m_jobServer) return;
    m_jobServer->KillAllJobs();
    m_jobServer->StopServer();
    // With the reference empty, a later QueueJob drops its job without a word.
    m_jobServer.reset();
}

// --- settings

void AllocationManager::WriteButtonStatesToRegistry()
{
    // SetUseMultipleLayers does not call this itself, so its value is stored with the next change
    // of another button or at destruction. The clear-layers option is only read by this class and
    // so is not written here.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorPlayPreview), m_playPreview);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorPreviewInPlace), m_previewInPlace);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorAutoSlice), m_autoSlice);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorMultipleLayers), m_useMultipleLayers);
}

void AllocationManager::SetPreviewPlaybackState(bool play)
{
    m_playPreview = play;
    WriteButtonStatesToRegistry();
}

void AllocationManager::SetAutoAllocateState(bool inPlace)
{
    m_previewInPlace = inPlace;
    PostToEditor(MT::e_updatePreviewModeChanged);
    WriteButtonStatesToRegistry();
}

void AllocationManager::SetAutoSliceMode(bool autoSlice)
{
    m_autoSlice = autoSlice;
    PostToEditor(MT::e_updateSliceModeChanged);
    WriteButtonStatesToRegistry();
}

void AllocationManager::HandleMessage(VMessaging::Message* message)
{
    // Only this option is read again. The button states are held in memory and written from there,
    // so a registry change made elsewhere does not replace them.
    if (message && message->GetMessageType() == MT::e_registryOptionsChanged)
        m_clearLayersOnLoad = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorResetLayerOnLoad), false);
}

// --- posting

void AllocationManager::PrepareTimeStretch(unsigned options)
{
    if (!options || !m_torva) return;
    if (VoiceManager* voices = m_torva->GetVoiceManager()) voices->PrepareTimeStretch(options);
}

bool AllocationManager::PostToSynth(uint32_t type, std::initializer_list<int32_t> indices,
                                    std::initializer_list<VFoundation::VValue> values, bool allocate)
{
    // The port is loaded once into a local, so the test and the post use the same pointer even if
    // SetMessagePort clears the link in between. A cleared link returns false without a trace
    // line.
    Port* port = GetMessagePort();
    if (!port) return false;
    const bool posted = allocate ? port->PostAllocatableMessageToSynth(type, indices, values,
                                                                       VMessaging::TMessage<6, 3>::TheClass())
                                 : port->PostMessageToSynth(type, indices, values);
    if (!posted)
        VFoundation::VLog::Trace("AllocationManager: message %u did not reach the synth (%s)\n", type,
                    allocate ? "the queue is full" : "no pooled message or the queue is full");
    return posted;
}

bool AllocationManager::PostToEditor(uint32_t type, std::initializer_list<VFoundation::VValue> values, bool allocate)
{
    Port* port = GetMessagePort();
    if (!port) return false;
    if (!allocate) return port->PostGlobalMessageToEditor(type, values);
    return port->PostAllocatableMessageToEditor(type, {}, values, VMessaging::TMessage<6, 3>::TheClass());
}

void AllocationManager::SendNotificationMessage(const SString& filePath, float progress)
{
    Port* port = GetMessagePort();
    if (!port) return;
    VObjectRef<VMessaging::Message> message = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (!message) return;
    message->SetMessageType(MT::e_notifyFileLoadProgress);
    // Every index is set to -1 and the third value emptied, so nothing from an earlier use of a
    // pooled message can travel along.
    for (unsigned long i = 0; i < message->GetNumberOfMessageIndicies(); ++i) message->SetMessageIndex(i, -1);
    VObjectRef<VString> text = VFoundation::MakeRef<VString>(filePath);
    message->GetMessageValue(0).SetValueToObject(text.get());
    message->GetMessageValue(1).SetValueToFloat(progress);
    message->GetMessageValue(2) = VFoundation::SValue();
    port->PostMessageToEditor(message);
}

// --- jobs

bool AllocationManager::FileExists(const SString& path)
{
    // For a truncated copy its own path is not tested: the last extension is removed and the
    // remaining path must exist.
    if (FileTypes::IsREXFile(path) && path.HasPathExtension(Defines::kFileExtensionTruncated, true))
        return VFoundation::VFileManager::FileExistsAtPath(path.CopyWithPathExtensionDeleted());
    return VFoundation::VFileManager::FileExistsAtPath(path);
}

// The two job types are separate template instances, so each needs its own cast. A further job
// type must be added here, or the tick will release its finished jobs without running any
// callback. A null job gives null.
AllocationManager::LoadingData* AllocationManager::RecordOf(VJob* job)
{
    if (auto* single = dynamic_cast<LoadJob*>(job)) return &single->data;
    if (auto* multiple = dynamic_cast<MultipleFileJob*>(job)) return &multiple->data;
    return nullptr;
}

template <class Data>
VObjectRef<VFoundation::VLambdaJob<Data>> AllocationManager::MakeJob(
    typename VFoundation::VLambdaJob<Data>::Function body, const Data& record)
{
    // A body reads the model that the messages posted before it change: it
    // waits until the audio side has applied them (an object it would read
    // may just have been swapped out and handed back for freeing).
    auto fenced = [this, body = std::move(body)](Data& data, std::atomic<float>& progress,
                                                 std::atomic<bool>& abort) {
        // The abort flag goes into the wait, so a killed job does not sit out the full limit.
        WaitForSynthSide(&abort);
        // A job killed during the wait never enters its body. Its error text stays empty, so
        // StandardFailure would show no alert for it.
        if (abort.load()) return true;
        return body(data, progress, abort);
    };
    auto job = VFoundation::MakeRef<VFoundation::VLambdaJob<Data>>(this, std::move(fenced));
    // The job works on its own copy, so later changes to the caller's record do not reach it. The
    // standard callbacks then overwrite any the record brought along, while its progress observer
    // survives. A loader that needs other callbacks must set them on the returned job before
    // queueing it.
    job->data = record;
    SetupJobCallbacks(job->data);
    return job;
}

// The template's body is visible only in this source file, so callers elsewhere link against these
// two instances. A new record type needs its own instantiation here.
template VObjectRef<AllocationManager::LoadJob> AllocationManager::MakeJob<AllocationManager::LoadingData>(
    LoadJob::Function, const LoadingData&);
template VObjectRef<AllocationManager::MultipleFileJob>
AllocationManager::MakeJob<AllocationManager::MultipleFileLoadingData>(MultipleFileJob::Function,
                                                                       const MultipleFileLoadingData&);

// The callbacks capture this hub, so they must not run after it is gone; the destructor ends the
// tick and releases the jobs it holds.
void AllocationManager::SetupJobCallbacks(LoadingData& data)
{
    data.completedCallback = [this](LoadingData& d) { StandardCompletion(d); };
    data.failedCallback = [this](LoadingData& d) {
        // A failed or killed load has ended too: its row must not keep a bar.
        d.progress = 1.5f;
        // Sent here because StandardFailure sends no notice and returns at once when there is no
        // error text.
        if (!d.path.IsEmpty()) SendNotificationMessage(d.path, 1.5f);
        StandardFailure(d);
    };
    data.progressCallback = [this](LoadingData& d, float p) { StandardProgress(d, p); };
}

void AllocationManager::WaitForSynthSide(const std::atomic<bool>* abort) const
{
    Port* port = GetMessagePort();
    if (!port) return;
    // The count is taken once, so messages posted during the wait do not prolong it.
    const uint64_t posted = port->SynthMessagesPosted();
    const auto limit = std::chrono::steady_clock::now() + kSynthWaitLimit;
    while (!port->HasSynthSideHandled(posted))
    {
        // Returns without telling the caller whether the audio side caught up. With the limit of
        // 1500 ms and sleeps of at least 500 microseconds, the loop makes about 3000 rounds at
        // most.
        if ((abort && abort->load()) || std::chrono::steady_clock::now() >= limit) return;
        // The host has stopped processing (or bypasses us): the caller may be
        // the editor thread, whose tick would otherwise drain in its place.
        if (m_torva && Torva::WallClockSeconds() - m_torva->GetLastProcessTime() > kNoBlockSeconds)
            m_torva->RunFallbackDrain();
        // Tested again because the drain above may just have handled the rest; then the loop ends
        // without another sleep.
        if (!port->HasSynthSideHandled(posted)) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void AllocationManager::QueueJob(const VObjectRef<VJob>& job, bool killRunningJobs)
{
    if (!m_jobServer) return;
    // Killing must come before adding, or the new job would be among those killed.
    if (killRunningJobs) m_jobServer->KillAllJobs();
    m_jobServer->AddJobBlocking(job, true);
}

void AllocationManager::JobQueued(VJobServer*, VJob*) {}

void AllocationManager::JobStarted(VJobServer*, VJob* job)
{
    Handover hold(m_handoverLock);
    // The reference keeps the job, and with it the record, alive while the tick reports its
    // progress.
    if (m_currentJob.get() != job) m_currentJob = VObjectRef<VJob>(job);
}

void AllocationManager::JobCompleted(VJobServer*, VJob* job)
{
    Handover hold(m_handoverLock);
    // Cleared only when it is this very job, so the end of one job cannot hide another that is
    // running.
    if (m_currentJob.get() == job) m_currentJob.reset();
    m_finishedJobs.emplace_back(job);
}

void AllocationManager::JobAborted(VJobServer* server, VJob* job)
{
    // Aborted jobs join the same queue. The tick tells them apart with WasCompletedSuccessfully
    // and runs the failure callback.
    JobCompleted(server, job);
}

void AllocationManager::JobReleasing(VJobServer*, VJob*) {}

// --- the editor tick

void AllocationManager::ATC_Tick()
{
    std::unique_lock<std::recursive_mutex> editorLock;
    // Taken before the hand-over lock and held for the whole tick. The hand-over lock is only
    // taken briefly inside it, so the worker never waits for a callback to end. Without an
    // instrument the lock object stays empty.
    if (m_torva) editorLock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());

    std::optional<SString> dialogText;
    VObjectRef<VJob> running;
    {
        Handover hold(m_handoverLock);
        // The swap empties the pending text, so one request builds one panel. With no editor the
        // text is dropped, not kept for a later one.
        dialogText.swap(m_pendingDialogText);
        running = m_currentJob;
    }
    // Not through the virtual form: a test's instrument may still be in its own
    // constructor when the first tick comes.
    SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditor() : nullptr;
    if (dialogText && editor)
        editor->AddDialogControlWithAnimation(MakeWaitDialog(*dialogText).get(), VCtrl::Ctrl::Top, 500.0f,
                                              &VCtrl::AnimationCurves::Exponential, true);
    // Comes after the showing: a load that asked for the panel and its removal between two ticks
    // gets both here. In the reverse order the panel would stay up. The exchange is evaluated
    // first, so the request is used up even without an editor.
    if (m_removeDialogRequested.exchange(false) && editor) editor->RemoveDialogControl();
    // What a worker handed over without waiting for it, such as an alert: run once.
    std::vector<std::function<void()>> deferred;
    {
        Handover hold(m_handoverLock);
        // Swapped out so the calls run without the lock. One that defers another call can take the
        // lock, and the new call waits for the next tick.
        deferred.swap(m_deferredCalls);
    }
    for (const auto& call : deferred) call();

    // Reported before the finished jobs. If this job ends meanwhile, its end notice of 1.5 still
    // comes last; the other way round a lower value could bring the bar back.
    if (running && m_jobServer)
        if (LoadingData* record = RecordOf(running.get()); record && record->progressCallback)
            record->progressCallback(*record, m_jobServer->CurrentJobProgress());
    running.reset();

    // With ten jobs waiting, eight run now and two on the next tick. Each is taken out under its
    // own short lock and its callbacks run unlocked, so a callback may queue a new load while the
    // worker reports through the same lock.
    for (int n = 0; n < kFinishedJobsPerTick; ++n)
    {
        VObjectRef<VJob> job;
        {
            Handover hold(m_handoverLock);
            if (m_finishedJobs.empty()) break;
            job = std::move(m_finishedJobs.front());
            m_finishedJobs.pop_front();
        }
        if (LoadingData* record = RecordOf(job.get()))
        {
            if (job->WasCompletedSuccessfully())
            {
                if (record->completedCallback) record->completedCallback(*record);
            }
            else if (record->failedCallback)
                record->failedCallback(*record);
        }
    }
}

void AllocationManager::StandardCompletion(LoadingData& data)
{
    // 1.5 lies above the 1.0 at which the bodies' progress steps stop, so it marks an ended load
    // and cannot be mistaken for a full bar.
    data.progress = 1.5f;
    SendNotificationMessage(data.path, 1.5f);
    // Must precede Reset, which would empty loadedObject and make this test true for every load.
    if (m_pathDelegate && !data.loadedObject) m_pathDelegate->UpdatePath(VString(data.path), data.engineIndex);
    data.Reset();
}

void AllocationManager::StandardFailure(LoadingData& data)
{
    // No error text means nothing to tell the user, as for a load killed before its body began.
    if (data.errorText.IsEmpty()) return;
    const SString text = SString::WithFormat<4096>(kFailureFormat, data.path.GetLastPathComponent().CString(),
                                                   data.errorText.CString());
    // The message is already built, so clearing the text first means a second call on this record
    // shows no second alert.
    data.errorText = SString();
    VCtrl::FileDialog::AlertBox(text.CString());
    data.Reset();
}

void AllocationManager::StandardProgress(LoadingData& data, float jobProgress)
{
    // A simulated bar grows by 0.02 a tick and stops at 0.85: from 0 it arrives on the 43rd tick,
    // where 0.84 + 0.02 is cut to 0.85. Otherwise the job's own progress is shown.
    const float next = data.simulatedProgress ? std::min(data.progress.load() + 0.02f, 0.85f) : jobProgress;
    // An unchanged value sends no message and does not run the observer, so a bar resting at 0.85
    // costs nothing.
    if (std::fabs(data.progress.load() - next) < 0.000001f) return;
    data.progress = next;
    SendNotificationMessage(data.path, next);
    data.RunProgressObserver();
}

// --- the save question

void AllocationManager::SavePresetBeforeLoadingNew(std::function<void()> goOn)
{
    // With nothing to save, goOn runs inside this call; otherwise it runs later from the answer,
    // so callers must not rely on either.
    if (!m_torva || !m_torva->NeedsSave())
    {
        goOn();
        return;
    }
    Editor* editor = m_torva->GetEditor();
    VCtrl::CtrlRoot* root = editor ? editor->GetRootControl() : nullptr;
    HeaderBar* bar = nullptr;
    if (root)
    {
        std::vector<VObjectRef<VCtrl::Ctrl>> bars;
        root->GetChildrenWithClass(HeaderBar::TheClass(), bars, true);
        if (bars.size() == 1) bar = static_cast<HeaderBar*>(bars.front().get());
    }
    // Asked in the editor's window; the load goes on only once answered (a
    // window closed meanwhile loads nothing).
    VCtrl::FileDialog::DialogSaveDontCancel(bar, kSaveQuestionText, [bar, goOn = std::move(goOn)](int answer) {
        if (answer == VCtrl::FileDialog::kCancel) return;
        if (answer == VCtrl::FileDialog::kDontSave || !bar)
        {
            goOn();
            return;
        }
        // A save that did not succeed leaves the load undone and the unsaved changes in place.
        // goOn is captured by copy because the outer handler may be gone when the save answers.
        bar->SavePresetThen(true, [goOn](bool saved) {
            if (saved) goOn();
        });
    });
}

// --- dispatch by file kind

void AllocationManager::DoLoadFile(const VString& path, int engine, int pad, int layer, int pattern, bool preview,
                                   bool killRunningJobs, bool asOneSample, bool slice)
{
    // The extension alone decides. Layer, preview, killRunningJobs, asOneSample and slice reach
    // only the audio loader. A kind without a case queues nothing and gives no notice.
    switch (FileTypes::GetFileTypeForExtension(path.GetPathExtension()))
    {
    case FileTypes::kLoadPreset: DoLoadPresetOnPath(path); break;
    case FileTypes::kLoadEngine: DoLoadEngineOnPath(path, engine); break;
    case FileTypes::kLoadKit: DoLoadKitOnPath(path, engine); break;
    case FileTypes::kLoadPad: DoLoadPadOnPath(path, engine, pad); break;
    case FileTypes::kLoadAudio:
        DoLoadAudioFileOnPath(path, engine, pad, layer, pattern, preview, killRunningJobs, asOneSample, slice);
        break;
    case FileTypes::kLoadPattern: DoLoadPatternFileOnPath(path, engine, pattern); break;
    case FileTypes::kLoadPatternBank: DoLoadPatternBankFileOnPath(path, engine); break;
    case FileTypes::kLoadMIDI: DoLoadMIDIFileOnPath(path, engine, pattern); break;
    case FileTypes::kLoadVexoPreset: DoLoadVexoPresetOnPath(path); break;
    case FileTypes::kLoadVexoKit: DoLoadVexoKitOnPath(path, engine); break;
    case FileTypes::kLoadVexoPattern: DoLoadVexoPatternOnPath(path, engine, pattern); break;
    case FileTypes::kLoadVexoPatternBank: DoLoadVexoPatternBankOnPath(path, engine); break;
    default: break;
    }
}

void AllocationManager::RecordContentLoad(int kind, int engine, int pad, int pattern)
{
    m_contentLoaderCalls.Add(kind, engine, pad, pattern);
}

void AllocationManager::QueueContentLoad(int kind, ContentBody body, const VString& path, int engine, int pad,
                                         int pattern)
{
    // Recorded before queueing, so the call shows even when the server is stopped and the job is
    // dropped.
    RecordContentLoad(kind, engine, pad, pattern);
    // On the worker the order is the wait for the audio side from MakeJob, then RunContentBody's
    // hold on the model, then the body itself.
    QueueJob(MakeJob<LoadingData>([this, body](LoadingData& d, std::atomic<float>& p,
                                               std::atomic<bool>& a) { return RunContentBody(body, d, p, a); },
                                  LoadingData(path, engine, pad, -1, pattern, false)),
             true);
}

bool AllocationManager::RunContentBody(ContentBody body, LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    // Registered before the model is held, so a restore that waits for the
    // hold has already told the body to stop.
    struct Running
    {
        AllocationManager& hub;
        Running(AllocationManager& owner, std::atomic<bool>& abort) : hub(owner)
        {
            // Declared before the model lock, this guard is destroyed after it on every return.
            // The pointer is therefore cleared once the model is free, and before the abort flag
            // it points to can go away.
            Handover hold(hub.m_handoverLock);
            hub.m_runningContentAbort = &abort;
        }
        ~Running()
        {
            Handover hold(hub.m_handoverLock);
            hub.m_runningContentAbort = nullptr;
        }
    } running(*this, a);
    std::unique_lock<std::recursive_mutex> model;
    if (m_torva) model = std::unique_lock<std::recursive_mutex>(m_torva->ModelMutex());
    // Tested again because the lock may have been waited for. If a restore raised the flag
    // meanwhile, running the body would put the file's content over the state just restored.
    if (a.load()) return true;
    return (this->*body)(d, p, a);
}

void AllocationManager::StopRunningContentLoad()
{
    Handover hold(m_handoverLock);
    // The store happens under the lock, so the guard in RunContentBody cannot withdraw the pointer
    // in between. This does not wait for the body to end; a caller that needs that takes the model
    // mutex afterwards.
    if (m_runningContentAbort) m_runningContentAbort->store(true);
}

void AllocationManager::AddProgress(std::atomic<float>& progress, float step)
{
    // Load and store are two steps, so only one thread may add to the same progress. At 0.95 a
    // step of 0.1 gives 1.0.
    progress.store(std::min(progress.load() + step, 1.0f));
}

void AllocationManager::ProgressFromRecord(const LoadingData& data, std::atomic<float>& progress)
{
    // Based on what the tick last showed, not on the previous step: with 0.3 shown, two calls
    // before the next tick both give 0.4.
    progress.store(std::min(data.progress.load() + 0.1f, 1.0f));
}

SString AllocationManager::FileStem(const SString& path)
{
    // Taking the last component first keeps a dot in a folder name out of it: "My.Kits/Deep.wav"
    // gives "Deep".
    return path.GetLastPathComponent().CopyWithPathExtensionDeleted();
}
