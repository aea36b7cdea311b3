// Preset loads: the native whole-state preset with the audio side held, and
// the older product's presets imported by message.
#include "AllocationManager.h"

#include "AnalyticsHelper.h"
#include "AnimationCurves.h"
#include "AudioFileManager.h"
#include "CombLines.h"
#include "Defines.h"
#include "Engine.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "IPathDelegate.h"
#include "MessageType.h"
#include "SceneUpdateMessage.h"
#include "SerializationNode.h"
#include "SynthEditorBase.h"
#include "Torva.h"
#include "UndoManager.h"
#include "VRegistry.h"
#include "VLog.h"
#include "VThread.h"
#include "VexoFileImporter.h"
#include "VoiceManager.h"

#include <cstdio>
#include <string>
#include <thread>

using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;
using MT = MessageType::EMessageType;

namespace {

constexpr char kPanelText[] = "Loading preset";
constexpr char kNoControlText[] = "Failed to aquire control of the synth process thread";
constexpr char kUnreadableText[] = "Unable to load the preset";
// The older product's own text for a file without its engine record.
constexpr char kVexoNoContentText[] = "Failed to restore vexo engine from XML";
constexpr unsigned kPollMs = 125;
// The flag is looked at after posting and after each of the first ten
// sleeps; the eleventh ends the wait.
constexpr int kSleepsBeforeGivingUp = 11;
constexpr float kPresetStep = 0.1f;
constexpr float kVexoStep = 1.0f / 110.0f;

// The preset bodies add without the cap of the other loaders.
void Add(std::atomic<float>& progress, float step)
{
    progress.store(progress.load() + step);
}

} // namespace

// --- shared by both starters

void AllocationManager::ShowPresetPanel()
{
    m_presetPanelEnded = false;
    SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditorBase() : nullptr;
    if (!editor || editor->IsDialogControlVisible()) return;
    VObjectRef<ImportPanel> panel = VFoundation::MakeRef<ImportPanel>(SString(kPanelText));
    panel->SetX(0);
    panel->SetY(0);
    // A preset half restored cannot be left: the load always runs to its end.
    if (VCtrl::Ctrl* cancel = panel->GetChildWithName(ImportPanel::kCancelName, true))
        cancel->SetUserEnableState(false);
    editor->AddDialogControlWithAnimation(panel.get(), VCtrl::Ctrl::Top, 500.0f,
                                          &VCtrl::AnimationCurves::Exponential, true);
}

void AllocationManager::PresetProgressObserver(LoadingData& data)
{
    // A tick of the job's last moments must not take the full bar back.
    if (!m_presetPanelEnded) ShowPresetProgress(data.progress.load());
}

void AllocationManager::ShowPresetProgress(float progress)
{
    SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditorBase() : nullptr;
    VCtrl::CtrlPanel* overlay = editor ? editor->GetDialogOverlay() : nullptr;
    if (!overlay) return;
    if (VCtrl::Ctrl* bar = overlay->GetChildWithName(ImportPanel::kProgressBarName, true)) bar->SetValue(progress);
}

void AllocationManager::EndPresetPanel(bool findMissingFiles)
{
    // Posted from the job, the removal could reach the editor before any
    // tick showed the end, and the simulated bar waits at 0.85: the editor
    // tick fills the bar and only then posts the removal behind it.
    DeferToEditor([this, findMissingFiles] {
        m_presetPanelEnded = true;
        ShowPresetProgress(1.0f);
        PostToEditor(MT::e_removeDialog, {}, true);
        PostToEditor(MT::e_updateAll);
        PostToEditor(MT::e_updatePresetLoaded);
        if (findMissingFiles && m_audioFiles) m_audioFiles->StartFileRequestRoutine();
    });
}

void AllocationManager::NoteRecentPreset(const SString& path)
{
    m_recentPresets.AddItemToList(path);
    VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
    m_recentPresets.SaveToRegistry(SString(kRecentPresetsKey), store);
}

void AllocationManager::DeferToEditor(std::function<void()> call)
{
    Handover hold(m_handoverLock);
    m_deferredCalls.push_back(std::move(call));
}

// --- the native preset

void AllocationManager::DoLoadPresetOnPath(const VString& path)
{
    RecordContentLoad(FileTypes::kLoadPreset, -1, -1, -1);
    if (!GetMessagePort()) return;
    SavePresetBeforeLoadingNew([this, path] { QueuePresetLoad(path); });
}

void AllocationManager::QueuePresetLoad(const VString& path)
{
    if (!GetMessagePort()) return;
    ShowPresetPanel();
    auto job = MakeJob<LoadingData>([this](LoadingData& d, std::atomic<float>& p,
                                           std::atomic<bool>& a) { return PresetBody(d, p, a); },
                                    LoadingData(path));
    job->data.SetProgressObserver([this](LoadingData& d) { PresetProgressObserver(d); });
    // The recent list belongs to the editor thread. A preset restored by a
    // job that a later load marked aborted is loaded all the same.
    job->data.completedCallback = [this](LoadingData& d) {
        NoteRecentPreset(d.path);
        StandardCompletion(d);
    };
    job->data.failedCallback = [this](LoadingData& d) {
        if (d.fileLoaded) NoteRecentPreset(d.path);
        StandardFailure(d);
    };
    QueueJob(job, true);
}

bool AllocationManager::HoldAudioSide()
{
    // The token and the flag share one budget of sleeps.
    int sleeps = 0;
    const auto waitFor = [&](const auto& ready) {
        while (!ready())
        {
            VFoundation::VThread::Sleep(kPollMs);
            if (++sleeps >= kSleepsBeforeGivingUp) return false;
        }
        return true;
    };
    if (!waitFor([this] { return m_torva->TryTakeHoldToken(); })) return false;
    // Seen held only once the answering drain has handed the audio side over.
    if (PostToSynth(MT::e_lockSynthThread, {}, {}, false) &&
        waitFor([this] { return m_torva->IsSynthThreadLocked() && m_torva->IsAudioSideHeld(); }))
        return true;

    // The lock may still wait in the queue: the unlock goes right behind it
    // and whoever drains next handles both. Drained here only when the lock
    // was answered late, once the block that answered it has ended: the
    // audio side skips its drains while the flag is up.
    const bool unlockPosted = PostToSynth(MT::e_unlockSynthThread, {}, {}, true);
    if (m_torva->IsSynthThreadLocked())
    {
        while (!m_torva->TryLockSynth()) std::this_thread::yield();
        m_torva->ProcessMessages();
        if (!unlockPosted) m_torva->SetSynthThreadLocked(false);
        m_torva->UnlockSynth();
    }
    m_torva->GiveBackHoldToken();
    return false;
}

void AllocationManager::ReleaseAudioSide()
{
    // This drain carries out the unlock: the audio thread reads no queue
    // while the flag is up, and the drain stops right after it.
    m_torva->ProcessMessages();
    // An unlock the queue refused must not leave the audio side silent.
    if (m_torva->IsSynthThreadLocked()) m_torva->SetSynthThreadLocked(false);
    m_torva->UnlockSynth();
    m_torva->GiveBackHoldToken();
}

bool AllocationManager::PresetBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>&)
{
    p = 0.0f;
    if (!m_torva || !GetMessagePort()) return false;
    if (!HoldAudioSide())
    {
        d.errorText = SString(kNoControlText);
        PostToEditor(MT::e_removeDialog, {}, true);
        return false;
    }
    d.simulatedProgress = true;
    // A block that began before the flag rose must not run beside the
    // restore, nor one that read the flag just before: the synth lock stays
    // with this job until the audio side is given back.
    while (!m_torva->TryLockSynth()) std::this_thread::yield();
    if (!m_torva->Serialize(d.path, true, false))
    {
        PostToSynth(MT::e_unlockSynthThread, {}, {}, true);
        PostToEditor(MT::e_removeDialog, {}, true);
        ReleaseAudioSide();
        DeferToEditor([] { VCtrl::FileDialog::AlertBox(kUnreadableText); });
        return false;
    }
    d.fileLoaded = true;
    if (UndoManager* undo = m_torva->GetUndoManager()) undo->DoClear();
    PostToSynth(MT::e_unlockSynthThread, {}, {}, true);
    Add(p, kPresetStep);
    m_torva->SetNeedsSave(false);
    ReleaseAudioSide();
    p = 1.0f;
    // The search for the samples the state could not find: the restore has
    // already asked the editor for it, and a second ask would run it twice.
    EndPresetPanel(false);
    AnalyticsHelper::SubmitHit(SString("data.open"), SString("preset"), -1);
    return true;
}

// --- the older product's preset

void AllocationManager::DoLoadVexoPresetOnPath(const VString& path)
{
    RecordContentLoad(FileTypes::kLoadVexoPreset, -1, -1, -1);
    if (!GetMessagePort()) return;
    SavePresetBeforeLoadingNew([this, path] { QueueVexoPresetLoad(path); });
}

void AllocationManager::QueueVexoPresetLoad(const VString& path)
{
    if (!GetMessagePort()) return;
    ShowPresetPanel();
    auto job = MakeJob<LoadingData>([this](LoadingData& d, std::atomic<float>& p,
                                           std::atomic<bool>& a) { return VexoPresetBody(d, p, a); },
                                    LoadingData(path));
    job->data.SetProgressObserver([this](LoadingData& d) { PresetProgressObserver(d); });
    job->data.completedCallback = [this](LoadingData& d) { VexoPresetCompletion(d); };
    job->data.failedCallback = [this](LoadingData& d) {
        if (d.fileLoaded) NoteRecentPreset(d.path);
        StandardFailure(d);
    };
    QueueJob(job, true);
}

bool AllocationManager::VexoPresetBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    Port* port = GetMessagePort();
    if (!port || !m_torva) return false;
    p = 0.0f;
    // Everything is read and converted before the first message goes: a
    // broken file, or a load stopped meanwhile, leaves the instrument as it was.
    const auto leave = [&](bool result) {
        PostToEditor(MT::e_removeDialog, {}, true);
        return result;
    };
    VexoFileImporter::ClassInit();
    Add(p, kVexoStep);
    VFoundation::SerializationNode root(SString("root"), SString(""), 1);
    std::string error;
    if (!VexoFileImporter::LoadPreset(d.path, root, error))
    {
        d.errorText = SString(error.c_str());
        return leave(false);
    }
    Add(p, kVexoStep);
    const VexoFileImporter::MasterData master = VexoFileImporter::GetMasterDataFromVexoPreset(root);
    Add(p, 2.0f * kVexoStep);
    if (a) return leave(true);
    VObjectRef<Engine> engines[VexoFileImporter::kNumberOfPresetEngines];
    for (int i = 0; i < VexoFileImporter::kNumberOfPresetEngines; ++i)
    {
        engines[i] = VexoFileImporter::GetEngineFromVexoPreset(d.path, root, i, m_audioFiles, m_torva);
        if (i + 1 == VexoFileImporter::kNumberOfPresetEngines) break;
        Add(p, kVexoStep);
        if (a) return leave(true);
    }
    const std::vector<Scene> scenes = VexoFileImporter::GetScenesFromVexoPreset(root);
    // A file with neither an engine nor a scene of the older product (an
    // empty tree, a native preset, an older kit) would only reset: refused
    // before anything goes.
    bool holdsContent = false;
    for (const auto& engine : engines) holdsContent = holdsContent || engine;
    for (int k = 0; k < VexoFileImporter::kNumberOfPresetScenes && !holdsContent; ++k)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Scene%d", k);
        holdsContent = root.GetChildWithClassAndInstanceName(SString("CScene"), SString(name)) != nullptr;
    }
    if (!holdsContent)
    {
        d.errorText = SString(kVexoNoContentText);
        return leave(false);
    }

    // The run, in the order the audio side applies it; not stopped halfway.
    PostToSynth(MT::e_panic, {}, {}, true);
    PostToSynth(MT::e_resetTorva, {}, {}, true);
    PostToSynth(MT::e_toggleMetronome, {}, {VValue(false)}, true);
    PostToSynth(MT::e_toggleQuantize, {}, {VValue(false)}, true);
    if (UndoManager* undo = m_torva->GetUndoManager()) undo->DoClear();
    PostToSynth(MT::e_setTempo, {}, {VValue(master.tempo)}, true);
    PostToSynth(MT::e_setMasterChannelTune, {-1, -1, -1, -1, -1, -1}, {VValue(master.tune)}, true);
    PostToSynth(MT::e_setMasterChannelGain, {}, {VValue(master.gain)}, true);
    for (int i = 0; i < VexoFileImporter::kNumberOfPresetEngines; ++i)
    {
        if (!engines[i]) continue;
        PrepareTimeStretch(VoiceManager::TimeStretchOptionsOf(*engines[i]));
        CombLines::PrepareFor(*engines[i]);
        PostToSynth(MT::e_loadEngine, {i}, {VValue(engines[i].get())}, true);
        engines[i].reset();
    }
    for (size_t k = 0; k < scenes.size(); ++k)
    {
        Add(p, kVexoStep);
        VObjectRef<SceneUpdateMessage> message = port->GetAllocatableMessageTyped<SceneUpdateMessage>();
        if (!message) continue;
        message->Init(static_cast<int32_t>(k), scenes[k]);
        if (!port->PostMessageToSynthDerived(message))
            VFoundation::VLog::Trace("AllocationManager: scene %zu did not reach the synth\n", k);
    }
    d.fileLoaded = true;
    // Not drained here: the audio thread applies the run in order, or the
    // editor's fallback drain while the host plays no audio.
    m_torva->SetNeedsSave(false);
    p = 1.0f;
    EndPresetPanel(true);
    AnalyticsHelper::SubmitHit(SString("data.open"), SString("vexo.preset"), -1);
    return true;
}

void AllocationManager::VexoPresetCompletion(LoadingData& d)
{
    NoteRecentPreset(d.path);
    PostToSynth(MT::e_songSetActive, {}, {VValue(false), VValue(true)}, false);
    if (m_pathDelegate) m_pathDelegate->UpdatePath(VString(d.path), d.engineIndex);
}
