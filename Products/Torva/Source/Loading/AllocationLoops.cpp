// Loops across pads: opening a slicing run and loading its file for the
// slicer page, then committing the slices to pads and layers with their
// pattern.
#include "AllocationManager.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Defines.h"
#include "Engine.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "SliceAnalysis.h"
#include "SliceAnalyzer.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "VFileManager.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;
using MT = MessageType::EMessageType;

namespace {

// Every slice layer starts with this attack (layer parameter AmpEnvAttack, base value).
constexpr int kAttackParameter = Layer::AmpEnvAttack;
constexpr float kSliceAttack = 0.1f;

} // namespace

// --- opening a run and loading its file

void AllocationManager::DoLoadLoopOnPath(const VString& path, int engine, int pad, int layer, int pattern,
                                         bool previewAfterLoad, bool killRunningJobs)
{
    Port* port = GetMessagePort();
    if (m_torva && port && !m_torva->IsSlicerOpen())
    {
        std::lock_guard<std::recursive_mutex> editorLock(m_torva->EditorMutex());
        // The engine is copied twice below: as the last loads left it.
        WaitForSynthSide();
        const SString name = path.GetLastPathComponent().CopyWithPathExtensionDeleted();
        if (UndoAllocator* undo = m_torva->GetUndoAllocator())
            undo->CreateEngineUndo(SString::WithFormat<4096>("Sliced %s", name.CString()), engine);
        if (UndoManager* history = m_torva->GetUndoManager()) history->DoAddClearMarker();
        PostToEditor(MT::e_switchToSlicerPanel);
        if (Engine* current = m_torva->GetEngine(engine))
            if (VObjectRef<VMessaging::Message> message = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass()))
            {
                // The slicer page keeps the first copy it gets, to restore on cancel.
                auto copy = VFoundation::MakeRef<Engine>(static_cast<unsigned>(engine), m_torva,
                                                         m_torva->GetSongInfo());
                copy->CopyFrom(*current, true);
                message->Initialize();
                message->SetMessageType(MT::e_notifySlicePanelNewProcessStarted);
                message->GetMessageValue(0).SetValueToObject(copy.get());
                port->PostMessageToEditor(message);
            }
        // The page is in place and the slicer-open flag raised before the job runs.
        port->ProcessEditorMessages();
        PostToSynth(MT::e_bypassTrack, {engine}, {VValue(SValue(true))}, false);
    }
    auto job = MakeJob<LoadingData>([this](LoadingData& d, std::atomic<float>& p,
                                           std::atomic<bool>& a) { return LoopLoadBody(d, p, a); },
                                    LoadingData(path, engine, pad, layer, pattern, previewAfterLoad));
    job->data.completedCallback = [this](LoadingData& d) { LoopCompletion(d); };
    job->data.progressCallback = [this](LoadingData& d, float q) { LoopProgress(d, q); };
    QueueJob(job, killRunningJobs);
}

bool AllocationManager::LoopLoadBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (!FileExists(d.path))
    {
        d.errorText = SString(kFileMissingText);
        return false;
    }
    d.loadingStarted.store(true, std::memory_order_release);
    if (a) return true;
    // A truncated REX copy exists only in the cache; the slicer wants the loop itself.
    if (d.path.HasPathExtension(Defines::kFileExtensionTruncated, true)) return false;
    if (a) return true;
    p = 0.0f;
    VObjectRef<AudioFile> file = m_audioFiles ? m_audioFiles->LoadSample(d.path, p, a, true, true)
                                              : VObjectRef<AudioFile>();
    if (!file)
    {
        d.errorText = m_audioFiles ? m_audioFiles->GetLastReason() : SString();
        return false;
    }
    d.loadedObject = VFoundation::VObjectRefCast<VFoundation::VObject>(file);
    const SliceAnalysis* master = file->GetMasterSliceAnalysis().get();
    if (!master || master->GetNumberOfSlices() == 0) file->ConstructMasterSliceAnalysis();
    if (d.previewAfterLoad) DoPreviewAudioFile(file, AudioFileMarkers(file.get()), false, AudioFileMarkers(0, 0), true);
    // Published last: the tick reads the loaded file once it sees the mark.
    d.fileLoaded.store(true, std::memory_order_release);
    return true;
}

bool AllocationManager::PostSlicerFileNotice(LoadingData& d)
{
    if (!d.fileLoaded.exchange(false, std::memory_order_acq_rel)) return false;
    PostToEditor(MT::e_notifySlicePanelFileLoadedSlicingStarted, {VValue(d.loadedObject.get())}, true);
    return true;
}

void AllocationManager::LoopProgress(LoadingData& d, float q)
{
    bool posted = false;
    if (std::fabs(d.progress - q) >= 0.000001f)
    {
        d.progress = q;
        SendNotificationMessage(d.path, q);
        PostToEditor(MT::e_notifySlicePanelLoadProgress, {VValue(SValue(q))});
        posted = true;
    }
    if (d.loadingStarted.exchange(false, std::memory_order_acq_rel))
    {
        PostToEditor(MT::e_notifySlicePanelLoadingStarted, {}, true);
        posted = true;
    }
    if (PostSlicerFileNotice(d)) posted = true;
    // The slicer page reacts within this tick.
    if (posted)
        if (Port* port = GetMessagePort()) port->ProcessEditorMessages();
}

void AllocationManager::LoopCompletion(LoadingData& d)
{
    // A run can end before any progress tick saw it start: the page still
    // hears the start, then the file, then the end.
    if (d.loadingStarted.exchange(false, std::memory_order_acq_rel))
        PostToEditor(MT::e_notifySlicePanelLoadingStarted, {}, true);
    PostSlicerFileNotice(d);
    d.progress = 1.5f;
    SendNotificationMessage(d.path, 1.5f);
    PostToEditor(MT::e_notifySlicePanelLoadingComplete, {}, true);
    d.Reset();
}

// --- committing a run

void AllocationManager::DoAllocateLoop(VObjectRef<AudioFile> file, VObjectRef<StepPattern>& pattern,
                                       const SPadLayout& layout, VObjectRef<SliceAnalysis> analysis, int engine,
                                       int patternSlot)
{
    if (!GetMessagePort() || !file || !m_torva) return;
    const bool inPlace = m_previewInPlace.load();
    const ISliceAnalyzerController::EExtractionMode mode = m_extractionMode.load();
    const bool extract = inPlace || mode != ISliceAnalyzerController::kExtractSlicesOnly;
    const bool allocate = inPlace || mode != ISliceAnalyzerController::kExtractPatternOnly;
    const int currentPad = m_torva->GetCurrentPadOfCurrentEngineIndex();

    WaitForSynthSide();
    // Everything is read before anything is posted: the audio side applies
    // the posts meanwhile, and a read after one of them (the pad's name, its
    // other layers) would race it.
    std::vector<std::function<void()>> posts;
    // The slice's layer gets a fresh envelope with a short attack; a layer
    // kept by its lock keeps its envelope too.
    const auto placeSlice = [&](const AudioFileMarkers& part, int pad, int layer) {
        LayerPost post;
        if (!PrepareLayer(file, part, engine, pad, layer, true, false, true, post)) return;
        posts.emplace_back([this, post = std::move(post)] {
            if (!PostLayer(post, false)) return;
            PostToSynth(MT::e_resetLayerEnvelopes, {post.engine, post.pad, post.layer}, {}, true);
            PostToSynth(MT::e_setLayerParameter, {post.engine, post.pad, post.layer},
                        {VValue(SValue(kAttackParameter)), VValue(SValue(kSliceAttack)), VValue(SValue(0))}, true);
        });
    };

    if (analysis && allocate)
    {
        if (analysis->GetNumberOfSlices() > 1)
        {
            const AudioFileMarkers region = file->GetFileMarkers();
            for (int pad = 0; pad < SPadLayout::kPads; ++pad)
            {
                bool any = false;
                for (int layer = 0; layer < SPadLayout::kLayers; ++layer)
                {
                    const int32_t s = layout.slices[pad][layer];
                    if (s == -1)
                    {
                        // A layer without a slice is cleared as any layer is.
                        posts.emplace_back([this, engine, pad, layer] { DoClearLayer(engine, pad, layer); });
                        continue;
                    }
                    if (s < 0) continue;
                    const SliceAnalysis::SliceRef slice = analysis->GetSlice(static_cast<unsigned>(s));
                    if (!slice) continue;
                    placeSlice(analysis->GetMarkersRepresentingPoint(slice, region), pad, layer);
                    any = true;
                }
                if (!any)
                    posts.emplace_back(
                        [this, engine, pad] { PostToSynth(MT::e_deallocatePadSamples, {engine, pad}, {}, true); });
            }
        }
        else
            placeSlice(AudioFileMarkers(file.get()), currentPad, 0);
    }

    bool postPattern = false;
    if (pattern && extract)
    {
        StepPattern* old = m_torva->GetPattern(engine, patternSlot);
        postPattern = !old || !old->IsObjectLocked();
        if (old && postPattern)
        {
            pattern->SetMonoModeActive(old->IsMonoModeActive());
            for (unsigned track = 0; track < StepPattern::kMaxTracks; ++track)
                if (Track* kept = old->GetTrackPtr(track); kept && kept->IsObjectLocked())
                    if (Track* fresh = pattern->GetTrackPtr(track)) fresh->CopyFrom(*kept, true);
        }
    }

    for (const std::function<void()>& post : posts) post();
    if (postPattern)
    {
        DoPostPatternAllocation(pattern, static_cast<unsigned>(engine), static_cast<unsigned>(patternSlot));
        pattern.reset();
    }
}

VObjectRef<StepPattern> AllocationManager::DoAllocatePattern(unsigned steps, unsigned engine, unsigned patternSlot)
{
    Engine* owner = m_torva ? m_torva->GetEngine(static_cast<int>(engine)) : nullptr;
    if (!owner) return {};
    auto pattern = VFoundation::MakeRef<StepPattern>(owner, patternSlot);
    pattern->AllocateAllTracks(steps);
    VObjectRef<StepPattern> posted = pattern;
    DoPostPatternAllocation(posted, engine, patternSlot);
    return pattern;
}

void AllocationManager::DoPostPatternAllocation(VObjectRef<StepPattern>& pattern, unsigned engine,
                                                unsigned patternSlot)
{
    if (!pattern) return;
    PostToSynth(MT::e_setPattern, {static_cast<int32_t>(engine), -1, -1, static_cast<int32_t>(patternSlot)},
                {VValue(pattern.get())}, true);
}
