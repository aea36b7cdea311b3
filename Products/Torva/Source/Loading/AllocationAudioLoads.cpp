// Audio files onto layers: the choice between the slicer and one layer, the
// single and the multiple-file loads with their wait dialog, the new layer
// itself and the clearing of one layer.
#include "AllocationManager.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "CombLines.h"
#include "Defines.h"
#include "EngineState.h"
#include "FileTypes.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "PadState.h"
#include "SynthEditorBase.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VFixedString.h"
#include "VoiceManager.h"

#include <algorithm>

using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MT = MessageType::EMessageType;

namespace {

using PadName = VFoundation::VFixedString<64>;

// What a layer whose pad is named after its sample is called.
SString PadNameFor(int pad, const AudioFile& file)
{
    // Pad indices count from 0 and names from 1: pad 0 with a file named Kick becomes "P1 Kick".
    // PrepareLayer compares a pad's name with this exact text to recognise an automatic name, so
    // with a changed format it would take pads named the old way for pads the musician named.
    return SString::WithFormat<63>("P%d %s", pad + 1, file.GetNameOfFile().CString());
}

// A REX loop put on one layer loads in its truncated form.
SString LayerLoadName(const SString& path)
{
    // The extension is appended, so the file's own one stays in the name. A path that already ends
    // in the truncated form comes back unchanged instead of getting the extension twice.
    SString name = path;
    if (FileTypes::IsREXFile(name) && !name.HasPathExtension(Defines::kFileExtensionTruncated, true))
        name.AppendPathExtension(Defines::kFileExtensionTruncated);
    return name;
}

// Gives 0 when the file's information can't be read. To OfferWaitDialog such a file counts as
// small, and a missing one adds nothing to the sum in MultipleLoadBody.
uint64_t FileSize(const SString& path)
{
    VFoundation::VFileInfo info;
    return VFoundation::VFileManager::GetFileInfo(path, info, VFoundation::VFileManager::kFileInfoLength) ? info.lengthInBytes
                                                                                                  : 0;
}

} // namespace

// --- choosing the road

void AllocationManager::DoLoadAudioFileOnPath(const VString& path, int engine, int pad, int layer, int pattern,
                                              bool preview, bool killRunningJobs, bool asOneSample, bool slice)
{
    // The marker is a file beside the audio file, so one marker turns automatic slicing off for
    // every file in that folder.
    SString marker = path.GetDirectoryComponent();
    marker.AppendPathComponent(Defines::kNoSliceMarkerName);
    marker.AppendPathExtension(Defines::kFileExtensionNoSlice);
    const bool noSlice = VFoundation::VFileManager::FileExistsAtPath(marker);
    // An explicit slice request wins over both asOneSample and the marker; those two only hold
    // back the automatic choice. With m_autoSlice on and a marker in the folder, a plain load goes
    // to one layer, while slice = true still opens the slicer.
    if (slice || (m_autoSlice.load() && !asOneSample && !noSlice))
    {
        // The preview is started here, which is why the loop load gets false for its own preview:
        // otherwise the file would be heard twice. The loop's kill flag comes from preview, not
        // from killRunningJobs.
        if (preview) DoPreviewFile(path, false, AudioFileMarkers(0, 0));
        DoLoadLoopOnPath(path, engine, pad, layer, pattern, false, !preview);
        return;
    }
    DoLoadAudioFileOnPath(path, engine, pad, layer, preview, killRunningJobs);
}

// --- the single load

void AllocationManager::DoLoadAudioFileOnPath(const VString& path, int engine, int pad, int layer, bool preview,
                                              bool killRunningJobs)
{
    PostToEditor(MT::e_closeSlicingPanel);
    // The -1 stands where a loop load names its pattern slot; a load onto one layer has none.
    auto job = MakeJob<LoadingData>([this](LoadingData& d, std::atomic<float>& p,
                                           std::atomic<bool>& a) { return SingleLoadBody(d, p, a); },
                                    LoadingData(path, engine, pad, layer, -1, preview));
    QueueJob(job, killRunningJobs);
}

VObjectRef<ImportPanel> AllocationManager::MakeWaitDialog(const SString& text)
{
    VObjectRef<ImportPanel> dialog = VFoundation::MakeRef<ImportPanel>(text);
    dialog->SetX(0);
    dialog->SetY(0);
    if (VCtrl::Ctrl* cancel = dialog->GetCancelButton())
        cancel->SetListener(VCtrl::CtrlEvent::eValueChanged, [this](const VCtrl::CtrlEvent&) {
            // The job is copied out under the lock and killed outside it. The reference keeps the
            // job alive if m_currentJob changes in between, and the job server never runs while
            // m_handoverLock is held.
            VObjectRef<VFoundation::VJob> running;
            {
                Handover hold(m_handoverLock);
                running = m_currentJob;
            }
            if (running && m_jobServer) m_jobServer->KillJob(running.get());
            // Asked for even when no job was found, so that Cancel closes the dialog in that case
            // too.
            RequestDialogRemoval();
        });
    return dialog;
}

// Returns true when a dialog was requested. The caller then owes a RequestDialogRemoval on each
// way out, which both load bodies do through their leave lambda.
bool AllocationManager::OfferWaitDialog(LoadingData& data, uint64_t bytes, const char* text)
{
    // The limit itself still counts as small: only a size above kLargeFileBytes brings the dialog.
    if (bytes <= kLargeFileBytes) return false;
    {
        // Only the text is handed over here, under the lock; the job body builds no control
        // itself.
        Handover hold(m_handoverLock);
        m_pendingDialogText = SString(text);
    }
    // The overlay and its bar are looked up again at each report and no pointer is kept, because
    // the dialog may not be up yet or may already have been closed by Cancel.
    data.SetProgressObserver([this](LoadingData& d) {
        SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditorBase() : nullptr;
        if (!editor || !editor->IsDialogControlVisible() || !editor->GetDialogOverlay()) return;
        if (VCtrl::Ctrl* bar = editor->GetDialogOverlay()->GetChildWithName(ImportPanel::kProgressBarName, true))
            bar->SetValue(d.progress);
    });
    return true;
}

// Returns true both for a finished load and for an abort, and false only for a failure, with the
// reason in d.errorText. The abort flag is read again after each slow step, so a cancelled job
// stops before it changes the layer.
bool AllocationManager::SingleLoadBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (!FileExists(d.path))
    {
        d.errorText = SString(kFileMissingText);
        return false;
    }
    if (a) return true;
    // Measured on the path as given, since the truncated name made below need not exist on disk.
    const bool shown = OfferWaitDialog(d, FileSize(d.path), kLargeFileText);
    // Every way out from here takes the dialog away.
    const auto leave = [&](bool result) {
        if (shown) RequestDialogRemoval();
        return result;
    };
    const SString name = LayerLoadName(d.path);
    if (a) return leave(true);
    // The reader writes straight into the job's progress, as this job has just the one file.
    // MultipleLoadBody has to give it a counter of its own.
    VObjectRef<AudioFile> file = m_audioFiles ? m_audioFiles->LoadSample(name, p, a, true, true) : VObjectRef<AudioFile>();
    d.loadedObject = VFoundation::VObjectRefCast<VFoundation::VObject>(file);
    if (!file)
    {
        d.errorText = m_audioFiles ? m_audioFiles->GetLastReason() : SString();
        return leave(false);
    }
    if (a) return leave(true);
    // The preview starts before the wait for the synth side, so the musician hears the file
    // without that delay.
    if (d.previewAfterLoad)
    {
        DoPreviewAudioFile(file, AudioFileMarkers(file.get()), false, AudioFileMarkers(0, 0), true);
        if (a) return leave(true);
    }
    // The editor may have changed the pad while the file loaded.
    WaitForSynthSide(&a);
    if (a) return leave(true);
    DoAllocateAudioFile(file, AudioFileMarkers(file.get()), d.engineIndex, d.padIndex, d.layerIndex, true, false,
                        false, true);
    // The range check comes before the cast: a pad index of -1 would turn into a huge unsigned
    // one.
    if (EngineState* state = m_torva ? m_torva->GetEngineState(d.engineIndex) : nullptr)
        if (d.padIndex >= 0 && d.padIndex < EngineState::kNumberOfPads)
            state->GetPadState(static_cast<unsigned>(d.padIndex)).SetBrowserLocation(name.GetDirectoryComponent());
    p = 1.0f;
    return leave(true);
}

// --- the new layer

void AllocationManager::DoAllocateAudioFile(VObjectRef<AudioFile> file, const AudioFileMarkers& region, int engine,
                                            int pad, int layer, bool makeUndo, bool forcePadName,
                                            bool keepOldLayerSettings, bool namePad)
{
    // The result is dropped here: a locked pad or layer leaves the model as it was and the caller
    // isn't told.
    AllocateLayer(file, region, engine, pad, layer, makeUndo, forcePadName, keepOldLayerSettings, namePad);
}

// Preparing only reads and posting only sends, and a refused layer posts nothing. The halves are
// separate so that DoAllocateLoop can prepare all its slices before it posts the first.
bool AllocationManager::AllocateLayer(const VObjectRef<AudioFile>& file, const AudioFileMarkers& region, int engine,
                                      int pad, int layer, bool makeUndo, bool forcePadName, bool keepOldLayerSettings,
                                      bool namePad)
{
    LayerPost post;
    return PrepareLayer(file, region, engine, pad, layer, forcePadName, keepOldLayerSettings, namePad, post) &&
           PostLayer(post, makeUndo);
}

// Builds the new layer without touching the live one. It returns false for a missing file, port or
// model and for a locked pad or layer; post is filled only at the end, so a refusal leaves it as
// it was.
bool AllocationManager::PrepareLayer(const VObjectRef<AudioFile>& file, const AudioFileMarkers& region, int engine,
                                     int pad, int layer, bool forcePadName, bool keepOldLayerSettings, bool namePad,
                                     LayerPost& post)
{
    if (!file || !GetMessagePort() || !m_torva) return false;
    // A drop on a pad names no layer: the audio side would refuse the slot,
    // so the file goes to the pad's selected layer.
    if (layer < 0 || layer >= static_cast<int>(Pad::kNumberOfLayers))
        layer = std::clamp(m_torva->GetLayerSelections(engine, pad).anchor, 0,
                           static_cast<int32_t>(Pad::kNumberOfLayers) - 1);
    const VObjectRef<Pad> padObj = m_torva->GetPad(engine, pad);
    const VObjectRef<Layer> old = m_torva->GetLayer(engine, pad, layer);
    // A pad's lock protects its layers even when they aren't locked themselves. A pad or layer
    // that isn't there counts as unlocked.
    if (padObj && padObj->IsObjectLocked()) return false;
    if (old && old->IsObjectLocked()) return false;

    auto fresh = VFoundation::MakeRef<Layer>(static_cast<unsigned>(engine), static_cast<unsigned>(pad),
                                             static_cast<unsigned>(layer), m_torva, m_torva->GetSongInfo());
    // The copy must come before the file and markers are set below, or the old layer's would
    // replace them. With m_clearLayersOnLoad on and keepOldLayerSettings false, the layer keeps
    // what its constructor gave it.
    if ((!m_clearLayersOnLoad.load() || keepOldLayerSettings) && old) fresh->CopyFrom(*old, true);

    bool padNamed = false;
    if (namePad)
    {
        bool matched = false;
        unsigned withAudio = 0;
        if (padObj)
        {
            const SString current(padObj->GetName().CString());
            for (unsigned slot = 0; slot < Pad::kNumberOfLayers && !matched; ++slot)
                if (const Layer* held = padObj->GetLayerPtr(slot); held && held->GetAudioFilePtr())
                    matched = PadNameFor(pad, *held->GetAudioFilePtr()) == current;
            withAudio = padObj->GetNumberOfLayersWithValidAudioFiles();
        }
        // A name the musician chose is kept. Pad 0 called "P1 Kick", with Kick on its only filled
        // layer, becomes "P1 Snare" when Snare loads; called "Boom" it matches no file and stays.
        // With two or more filled layers even a matching name changes only under forcePadName,
        // which DoAllocateLoop sets.
        padNamed = (matched || withAudio == 0) && ((padObj && withAudio < 2) || forcePadName);
    }

    AudioFileMarkers clipped = region;
    if (file->GetAudioBuffer())
    {
        const uint32_t frames = file->GetNumberOfFrames();
        // In a file of 1000 frames a region of 400 to 1500 becomes 400 to 1000, and one of 1200 to
        // 1500 becomes the empty 1000 to 1000. A region ending inside the file is left alone.
        if (frames < clipped.GetEndSample()) clipped.Initialize(std::min(frames, clipped.GetStartSample()), frames);
    }
    fresh->SetAudioFile(file, true);
    fresh->GetStartEndMarkers() = clipped;
    // The loop starts out as the whole region, replacing any loop copied from the old layer.
    fresh->GetLoopMarkers() = clipped;
    // A stored region may be reversed or reach past a file that has since
    // shrunk: the layer is shared only once it lies in its sample.
    fresh->UpdateAllAudioMarkers();
    fresh->ResetHoldTime(false, true, true);
    post.file = file;
    post.fresh = fresh;
    post.engine = engine;
    post.pad = pad;
    post.layer = layer;
    post.namePad = padNamed;
    return true;
}

// Sends what PrepareLayer built, in a fixed order: undo snapshot, pad name, preparation, layer.
// DoAllocateLoop passes makeUndo as false because the slicing run took one engine snapshot when it
// opened.
bool AllocationManager::PostLayer(const LayerPost& post, bool makeUndo)
{
    if (!post.file || !post.fresh || !m_torva) return false;
    // The snapshot is taken before the new name is posted: taken after, it
    // could hold the new name, or read the pad while the audio side renames it.
    if (makeUndo)
        if (UndoAllocator* undo = m_torva->GetUndoAllocator())
        {
            const SString text = SString("Loaded ") + post.file->GetNameOfFile();
            if (post.namePad)
                undo->CreatePadUndo(text, post.engine, post.pad);
            else
                undo->CreateLayerUndo(text, post.engine, post.pad, post.layer);
        }
    if (post.namePad)
    {
        auto name = VFoundation::MakeRef<PadName>(PadNameFor(post.pad, *post.file));
        PostToSynth(MT::e_setPadName, {post.engine, post.pad, post.layer}, {VFoundation::VValue(name.get())}, true);
    }
    // Both preparations read the new layer's settings and run before the message goes out, so they
    // are done by the time the audio side gets the layer.
    if (post.fresh) PrepareTimeStretch(VoiceManager::TimeStretchOptionsOf(*post.fresh));
    if (post.fresh) CombLines::PrepareFor(*post.fresh);
    // The result tells whether the layer was posted; DoAllocateLoop sends the envelope reset and
    // the attack only after a true.
    return PostToSynth(MT::e_setLayer, {post.engine, post.pad, post.layer}, {VFoundation::VValue(post.fresh.get())},
                       true);
}

// --- several files in one job

void AllocationManager::DoLoadAudioFiles(const std::vector<FileTarget>& files, bool killRunningJobs)
{
    PostToEditor(MT::e_closeSlicingPanel);
    MultipleFileLoadingData record;
    record.files = files;
    auto job = MakeJob<MultipleFileLoadingData>(
        [this](MultipleFileLoadingData& d, std::atomic<float>& p, std::atomic<bool>& a) {
            return MultipleLoadBody(d, p, a);
        },
        record);
    QueueJob(job, killRunningJobs);
}

// Loads the files in list order and stops at the first that fails. Layers placed before that stay,
// each with its own undo step.
bool AllocationManager::MultipleLoadBody(MultipleFileLoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (a) return true;
    // The wait dialog follows the single-file rule over the whole list.
    uint64_t bytes = 0;
    // Several files below the limit can pass it together and so bring the dialog.
    for (const FileTarget& target : d.files) bytes += FileSize(std::get<0>(target));
    const bool shown = OfferWaitDialog(d, bytes, kMultipleFilesText);
    const auto leave = [&](bool result) {
        if (shown) RequestDialogRemoval();
        return result;
    };
    const float count = static_cast<float>(d.files.size());
    int done = 0;
    for (const auto& [path, engine, pad, layer] : d.files)
    {
        // The record names no file of its own: the failure's alert names
        // the one that stopped the list.
        if (!FileExists(path))
        {
            d.path = path;
            d.errorText = SString(kFileMissingText);
            return leave(false);
        }
        const SString name = LayerLoadName(path);
        if (a) return leave(true);
        // The reader's own progress stays inside; the job's runs over all files.
        std::atomic<float> reading{0.0f};
        VObjectRef<AudioFile> file = m_audioFiles ? m_audioFiles->LoadSample(name, reading, a, true, true)
                                                  : VObjectRef<AudioFile>();
        d.loadedObject = VFoundation::VObjectRefCast<VFoundation::VObject>(file);
        if (!file)
        {
            d.path = path;
            d.errorText = m_audioFiles ? m_audioFiles->GetLastReason() : SString();
            return leave(false);
        }
        // The record's list keeps a reference to each loaded file, while loadedObject covers just
        // the current one and is cleared once its layer is posted.
        d.loadedFiles.push_back(file);
        if (a) return leave(true);
        // The last file's layer may be on this pad: its posts applied first.
        WaitForSynthSide(&a);
        if (a) return leave(true);
        DoAllocateAudioFile(file, AudioFileMarkers(file.get()), static_cast<int>(engine), static_cast<int>(pad),
                            static_cast<int>(layer), true, false, false, true);
        d.loadedObject.reset();
        // With four files the bar moves to 0.25, 0.5, 0.75 and 1. An empty list never gets here,
        // so there is no division by zero.
        p = static_cast<float>(++done) / count;
    }
    p = 1.0f;
    return leave(true);
}

// --- clearing

void AllocationManager::DoClearLayer(int engine, int pad, int layer)
{
    if (MayClearLayer(engine, pad, layer)) PostToSynth(MT::e_deallocateSample, {engine, pad, layer}, {}, true);
}

bool AllocationManager::MayClearLayer(int engine, int pad, int layer) const
{
    if (!GetMessagePort() || !m_torva) return false;
    const VObjectRef<Pad> padObj = m_torva->GetPad(engine, pad);
    const VObjectRef<Layer> layerObj = m_torva->GetLayer(engine, pad, layer);
    // A missing layer refuses, as there is nothing to clear; a missing pad does not, it merely has
    // no lock to respect.
    return layerObj && !layerObj->IsObjectLocked() && !(padObj && padObj->IsObjectLocked());
}
