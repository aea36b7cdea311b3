/*
 * Keeps the scenes and a queue of pending switches, sorted by their sample offset from the start
 * of the current block. Messages edit scenes in place, with a notice to the editor, or queue a
 * switch. For each block the queue needs ProcessStartOfBlock first, then ComputeBlockEnd and
 * ProcessSceneChanges for each piece of the block, then ProcessEndOfBlock to carry the rest over.
 * A switch that falls due becomes pattern messages to the synth, and only an activation moves the
 * stored current scene.
 */
#include "SceneManager.h"

#include "Engine.h"
#include "EngineState.h"
#include "ISceneDelegate.h"
#include "LifecycleTrace.h"
#include "Message.h"
#include "MessageType.h"
#include "SceneUpdateMessage.h"
#include "SerializationNode.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "VLog.h"
#include "VString.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

using MT = MessageType::EMessageType;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VLog;

V_IMPLEMENT_CLASS(SceneManager, SelfSerializableObject)

namespace {

constexpr int kNumEngines = Scene::kNumEngines;

// Samples from the block start to the next whole beat (or bar) at or after
// `delta`; a change less than 0.00001 beats past a line stays on it.
unsigned QuantisedDelta(const TimeInfo& time, Scene::Start start, unsigned delta)
{
    // With 24000 samples per beat, position 4.25 and delta 0, the beat case gives floor(5.24999) =
    // 5, so the switch lands 0.75 beats or 18000 samples ahead. At exactly 4.0 the floor stays 4
    // and the result is 0.
    const double ppq = time.GetSongPosition();
    const double spb = time.SamplesPerBeat();
    double moved = delta;
    if (start == Scene::kBeat)
        moved = (std::floor(ppq + 0.99999 + delta / spb) - ppq) * spb;
    else if (start == Scene::kBar)
    {
        // Bars are counted from position 0. With 4 beats per bar and position 5, floor(1.25 +
        // 0.99999) = 2 gives beat 8, which is 3 beats ahead.
        const double bpb = time.BeatsPerBar();
        const double beats = ppq + delta / spb;
        moved = (std::floor(beats / bpb + 0.99999) * bpb - ppq) * spb;
    }
    else
        return delta;
    // Written as a negated test so that a NaN, as from zero samples per beat, also ends as 0. This
    // and the next test keep the cast within the range of unsigned, outside which it is undefined.
    if (!(moved > 0.0)) return 0;
    if (moved >= 4294967295.0) return 4294967295u;
    return static_cast<unsigned>(moved);
}

// Null for anything but a string. The text still belongs to the value, so it must be used while
// the message is alive.
const SString* TextOf(const VFoundation::VValue& value)
{
    if (value.GetValueType() != SValue::kValueString || !value.ValueAsObject()) return nullptr;
    return static_cast<const VFoundation::VString*>(value.ValueAsObject());
}

} // namespace

SceneManager::SceneManager() : SelfSerializableObject(TheClass())
{
    LifecycleTrace::Record("+SceneManager");
}

SceneManager::~SceneManager()
{
    LifecycleTrace::Record("-SceneManager");
}

// Null detaches: without a port the notices, including the one below, do nothing. The port is set
// first so that a newly attached editor hears of the scene states.
void SceneManager::SetTorva(Torva* torva) noexcept
{
    m_delegate = torva;
    m_port = torva ? torva->GetMessagePort() : nullptr;
    PostNotice(MT::e_sceneStatesChanged);
}

// --- notices

void SceneManager::PostNotice(uint32_t type) noexcept
{
    if (m_port) m_port->PostGlobalMessageToEditor(type, {});
}

void SceneManager::PostNotice(uint32_t type, int value) noexcept
{
    if (m_port) m_port->PostGlobalMessageToEditor(type, {VFoundation::VValue(value)});
}

void SceneManager::PostEngineNotice(uint32_t type, int engine) noexcept
{
    if (m_port) m_port->PostMessageToEditor(type, {engine}, {});
}

void SceneManager::SetStoredCurrentScene(int scene) noexcept
{
    m_storedCurrentScene.store(scene, std::memory_order_relaxed);
}

// The caller must have checked m_delegate. Null means the engine or its state is missing, and the
// callers then give up their whole loop.
const EngineState* SceneManager::EngineStateFor(int engine) const noexcept
{
    if (!m_delegate->GetEngine(engine))
    {
        VLog::Trace("Error: failed to get engine %d\n", engine);
        return nullptr;
    }
    const EngineState* state = m_delegate->GetEngineState(engine);
    if (!state) VLog::Trace("Error: failed to get engine state %d\n", engine);
    return state;
}

// The format must take exactly one int. A negative index from a message arrives as a huge unsigned
// value, so this one comparison rejects it too, and the cast prints it as the original negative
// number.
bool SceneManager::IsValidScene(unsigned scene, const char* format) const noexcept
{
    if (scene < kNumScenes) return true;
    VLog::Trace(format, static_cast<int>(scene));
    return false;
}

// --- the scenes

const Scene& SceneManager::GetScene(unsigned int scene) const
{
    if (scene >= kNumScenes)
    {
        VLog::Trace("Error: unexpected get scene id %d\n", static_cast<int>(scene));
        throw std::out_of_range("scene");
    }
    return m_scenes[scene];
}

void SceneManager::ClearAllScenes() noexcept
{
    for (Scene& scene : m_scenes) scene.Clear();
}

// The current scene becomes 0 here, not the -1 that a load without a stored scene gives, so a
// following "next" goes to scene 1.
void SceneManager::Reset() noexcept
{
    m_editorBase.store(0, std::memory_order_relaxed);
    SetStoredCurrentScene(0);
    ClearAllScenes();
    PostNotice(MT::e_sceneStatesChanged);
    PostNotice(MT::e_scenesLoaded);
}

void SceneManager::ClearScene(unsigned scene) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene triggered %d\n")) return;
    m_scenes[scene].Clear();
    PostNotice(MT::e_sceneStateChanged, static_cast<int>(scene));
}

// Captures what each engine plays now. The scene's name and start mode are left as they were.
void SceneManager::SnapshotScene(unsigned scene, bool songRunning) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene selected %d\n") || !m_delegate) return;
    Scene& target = m_scenes[scene];
    for (int engine = 0; engine < kNumEngines; ++engine)
    {
        const EngineState* state = EngineStateFor(engine);
        if (!state) return;
        const unsigned pattern = m_delegate->GetCurrentPatternForEngine(static_cast<unsigned>(engine));
        // In song mode a powered engine counts as on only while its gate is enabled; outside it
        // the gate is ignored. An engine with power on and its gate off is thus stored as off
        // during a song and as on otherwise.
        bool power = state->IsPatternPowerOn() && (!songRunning || state->IsGateEnabled());
        const StepPattern* current = m_delegate->GetPattern(engine, static_cast<int>(pattern));
        // A missing or empty pattern has nothing to play, so its engine is stored as off whatever
        // its power says.
        if (!current || current->IsEmpty(false)) power = false;
        SceneEngine* entry = target.GetEngine(engine);
        entry->SetPattern(pattern);
        entry->SetPatternPower(power);
    }
    target.SetUsed(true);
    PostNotice(MT::e_sceneStateChanged, static_cast<int>(scene));
}

void SceneManager::SetSceneStartMode(unsigned scene, Scene::Start start) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene start mode set %d\n")) return;
    m_scenes[scene].SetStart(start);
    PostNotice(MT::e_sceneStateChanged, static_cast<int>(scene));
}

void SceneManager::SetSceneName(unsigned scene, const SString& name) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene name set %d\n")) return;
    m_scenes[scene].SetName(name.CString());
    PostNotice(MT::e_sceneStateChanged, static_cast<int>(scene));
}

// The clipboard holds a whole scene, so the name, start mode and used flag are replaced along with
// the patterns. Before the first copy or cut this does nothing and posts no notice.
void SceneManager::PasteSceneFromClipboard(unsigned scene) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene paste id %d\n") || !m_clipboardFull) return;
    m_scenes[scene].CopyFrom(m_clipboard);
    PostNotice(MT::e_sceneStateChanged, static_cast<int>(scene));
}

void SceneManager::UpdateScene(unsigned scene, const Scene& from) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene update id %d\n")) return;
    m_scenes[scene].CopyFrom(from);
    PostNotice(MT::e_sceneStateChanged, static_cast<int>(scene));
}

// --- messages

void SceneManager::HandleMessage(VMessaging::Message* message) noexcept
{
    if (!message) return;
    const auto value = [message](unsigned i) -> const VFoundation::VValue& { return message->GetMessageValue(i); };
    // Read on demand, since value 0 is not a scene index in every message: for next and previous
    // it is the on/off state.
    const auto scene = [&value]() { return static_cast<unsigned>(value(0).ValueAsInt()); };
    const bool songRunning = m_delegate && m_delegate->GetSongEditorDelegate() &&
                             m_delegate->GetSongEditorDelegate()->IsActive();
    switch (message->GetMessageType())
    {
    // Only a notice goes back, without scene data.
    case MT::e_sceneRequestState: PostNotice(MT::e_scenesLoaded); break;
    case MT::e_sceneClearAll:
        ClearAllScenes();
        PostNotice(MT::e_sceneStatesChanged);
        break;
    case MT::e_sceneClear: ClearScene(scene()); break;
    // Moves the selection alone: nothing is queued and no pattern changes, but next and previous
    // count from here afterwards.
    case MT::e_sceneSelect:
        if (!IsValidScene(scene(), "Error: unexpected scene triggered %d\n")) break;
        SetStoredCurrentScene(static_cast<int>(scene()));
        PostNotice(MT::e_sceneSelectionChanged, static_cast<int>(scene()));
        break;
    case MT::e_sceneTrigger:
        if (value(1).ValueAsBool())
            AddSceneChangeNoGateCheck(scene(), 0, true);
        else
            QueueRelease(scene(), 0);
        break;
    case MT::e_sceneTriggerNext: TriggerNeighbour(value(0).ValueAsBool(), 1); break;
    case MT::e_sceneTriggerPrev: TriggerNeighbour(value(0).ValueAsBool(), -1); break;
    case MT::e_sceneSnapshot: SnapshotScene(scene(), songRunning); break;
    case MT::e_sceneSnapshotToNext:
    {
        // Takes the lowest unused slot, so with scenes 0, 1 and 3 used the snapshot goes to 2.
        // With no free slot, only the notice is sent.
        unsigned free = 0;
        while (free < kNumScenes && m_scenes[free].IsUsed()) ++free;
        if (free == kNumScenes)
            PostNotice(MT::e_scenesFull, 1);
        else
            SnapshotScene(free, songRunning);
        break;
    }
    case MT::e_sceneSetStartMode:
        SetSceneStartMode(scene(), static_cast<Scene::Start>(value(1).ValueAsInt()));
        break;
    // A value that is not a string clears the name.
    case MT::e_sceneSetName:
        if (const SString* text = TextOf(value(1)))
            SetSceneName(scene(), *text);
        else
            SetSceneName(scene(), SString());
        break;
    case MT::e_sceneCutToClipboard:
    case MT::e_sceneCopyToClipboard:
        if (!IsValidScene(scene(), "Error: unexpected scene copy id %d\n")) break;
        // The copy must come before the clear that ends a cut, or the clipboard would receive the
        // emptied scene.
        m_clipboard.CopyFrom(m_scenes[scene()]);
        m_clipboardFull = true;
        if (message->GetMessageType() == MT::e_sceneCutToClipboard) ClearScene(scene());
        break;
    case MT::e_scenePasteFromClipboard: PasteSceneFromClipboard(scene()); break;
    case MT::e_sceneReplaceScene:
        // The class is checked because the cast below is unchecked; another message of this type
        // is ignored.
        if (message->IsKindOfClass(SceneUpdateMessage::TheClass()))
            UpdateScene(scene(), static_cast<SceneUpdateMessage*>(message)->GetScene());
        break;
    default: break;
    }
}

void SceneManager::TriggerNeighbour(bool on, int step) noexcept
{
    const int stored = GetStoredCurrentSceneID();
    if (on)
    {
        // With no stored scene both directions start at scene 0. Otherwise the step stops at
        // either end without wrapping: previous from 0 and next from the last scene do nothing.
        int next = stored < 0 ? 0 : stored + step;
        if (stored >= 0 && (next < 0 || next >= static_cast<int>(kNumScenes))) return;
        AddSceneChangeNoGateCheck(static_cast<unsigned>(next), 0, true);
        return;
    }
    // With changes still queued the release must follow them, and QueueRelease then ignores the 0
    // passed as scene. With an empty queue the pressed scene has already been activated and is the
    // stored one, so that one is released.
    if (m_numChanges != 0)
        QueueRelease(0, 0);
    else if (stored >= 0)
        AddSceneChangeNoGateCheck(static_cast<unsigned>(stored), 0, false);
}

// --- the queue

void SceneManager::QueueRelease(unsigned scene, unsigned delta) noexcept
{
    if (m_numChanges == 0)
    {
        AddSceneChangeNoGateCheck(scene, delta, false);
        return;
    }
    // Only the activations queued now: the releases added below are not walked.
    const unsigned queued = m_numChanges;
    // Copied out first because each insertion below shifts the entries of m_changes.
    SceneChange activations[kMaxChanges];
    unsigned count = 0;
    for (unsigned i = 0; i < queued; ++i)
        if (m_changes[i].on) activations[count++] = m_changes[i];
    for (unsigned i = 0; i < count; ++i) AddSceneChangeNoGateCheck(activations[i].scene, activations[i].delta, false);
}

void SceneManager::AddSceneChange(unsigned scene, unsigned delta, bool on) noexcept
{
    if (on)
        AddSceneChangeNoGateCheck(scene, delta, true);
    else
        QueueRelease(scene, delta);
}

void SceneManager::AddSceneChangeNoGateCheck(unsigned scene, unsigned delta, bool on) noexcept
{
    if (!IsValidScene(scene, "Error: unexpected scene selected %d\n")) return;
    // Only activations wait for the scene's start mode; releases keep the delta they came with.
    // Without time information an activation keeps its delta too.
    if (on && m_delegate)
        if (const TimeInfo* time = m_delegate->GetTimeInfo())
            delta = QuantisedDelta(*time, m_scenes[scene].GetStart(), delta);
    // The array has a fixed size, so a change that finds it full is dropped, and no cue notice is
    // sent for it.
    if (m_numChanges >= kMaxChanges) return;
    const SceneChange change{scene, delta, on};
    // Sorted insertion after every equal entry: arrival order is kept.
    unsigned at = m_numChanges;
    while (at > 0 && SceneChange::CompareDelta(change, m_changes[at - 1])) --at;
    // Shifts from the back so that no entry is overwritten before it is moved. Adding 480 to 0,
    // 480, 960 moves 960 to index 3 and puts the new change at index 2.
    for (unsigned i = m_numChanges; i > at; --i) m_changes[i] = m_changes[i - 1];
    m_changes[at] = change;
    ++m_numChanges;
    // A delta of 0 means no wait, so only a later activation is announced as cued.
    if (delta != 0 && on) PostNotice(MT::e_sceneChangeCued, static_cast<int>(scene));
}

// Gives the end of the piece that can be rendered before the next switch. With changes at 0, 200
// and 700 in a block of 512, start 0 gives 200 and start 200 gives 512. Changes at the start
// itself are passed over, as ProcessSceneChanges handles those; otherwise the piece would have no
// length.
unsigned SceneManager::ComputeBlockEnd(unsigned start, unsigned end) const noexcept
{
    for (unsigned i = 0; i < m_numChanges; ++i)
        if (m_changes[i].delta > start) return m_changes[i].delta < end ? m_changes[i].delta : end;
    return end;
}

// Runs the changes due at start, in queue order, and removes them. The end should come from
// ComputeBlockEnd for the same start, so that no later change lies inside the piece.
void SceneManager::ProcessSceneChanges(unsigned start, unsigned end) noexcept
{
    unsigned applied = 0;
    while (applied < m_numChanges)
    {
        SceneChange& change = m_changes[applied];
        // A change whose time has already passed is moved up to the start, so it runs now instead
        // of blocking the queue.
        if (change.delta < start) change.delta = start;
        // The queue is sorted, so the entries after this one are not due either.
        if (change.delta != start) break;
        // Copied: an activation's pattern messages may queue further changes.
        const SceneChange due = change;
        ++applied;
        if (due.on)
            ActivateSceneOn(due.scene);
        else
            ActivateSceneOff(due.scene);
    }
    if (applied == 0) return;
    for (unsigned i = applied; i < m_numChanges; ++i) m_changes[i - applied] = m_changes[i];
    m_numChanges -= applied;
    // What remains belongs at or after the end. With changes at 0 and 200 and an end of 200, the
    // second one stays queued; one at 150 would fall inside a piece about to be rendered whole, so
    // the queue is dropped.
    if (m_numChanges != 0 && m_changes[0].delta < end)
    {
        VLog::Trace("Error: Scene change bad delta %d for block %d-%d\n", static_cast<int>(m_changes[0].delta),
                    static_cast<int>(start), static_cast<int>(end));
        ClearQueue();
    }
}

void SceneManager::ProcessStartOfBlock() noexcept
{
    if (!m_delegate) return;
    const TimeInfo* time = m_delegate->GetTimeInfo();
    // Cued switches die with the transport: a scene waiting for a bar that
    // will not come must not fire when the user presses play again.
    if (!time || !time->HasTransportChanged() || time->IsPlaying() || m_numChanges == 0) return;
    ClearQueue();
    PostNotice(MT::e_sceneChangesCleared);
}

void SceneManager::ProcessEndOfBlock(unsigned frames) noexcept
{
    for (unsigned i = 0; i < m_numChanges; ++i)
    {
        // By now every change inside the block should have run. The test also guards the unsigned
        // subtraction below, which would wrap to a huge delta.
        if (m_changes[i].delta < frames)
        {
            VLog::Trace("Error: Process end of block bad delta %d for block ending %d\n",
                        static_cast<int>(m_changes[i].delta), static_cast<int>(frames));
            ClearQueue();
            return;
        }
        // Offsets become relative to the next block: after 512 frames a change at 700 stands at
        // 188, and one at exactly 512 at 0.
        m_changes[i].delta -= frames;
    }
}

// --- switching

void SceneManager::ActivateSceneOn(unsigned sceneIndex) noexcept
{
    if (!m_delegate || sceneIndex >= kNumScenes) return;
    const Scene& scene = m_scenes[sceneIndex];
    const unsigned bypass = GetBypassTrack();
    for (int engine = 0; engine < kNumEngines; ++engine)
    {
        if (static_cast<unsigned>(engine) == bypass) continue;
        const EngineState* state = EngineStateFor(engine);
        if (!state) return;
        const SceneEngine& entry = *scene.GetEngine(engine);
        const int32_t pattern = static_cast<int32_t>(entry.GetPattern());
        const bool want = scene.IsUsed() && entry.IsPatternPowerOn();
        // Power is sent only when it differs from the engine's present state, while the start
        // further down is sent even to an engine that is already on.
        if (state->IsPatternPowerOn() != want)
            m_delegate->PostMessageToSynthImmediate(MT::e_setPatternPowerState, engine, -1, -1, pattern, -1, -1, want,
                                                    false, SValue());
        // A used scene selects its pattern even for an engine it keeps off, so the selection
        // matches the scene.
        if (scene.IsUsed())
            m_delegate->PostMessageToSynthImmediate(MT::e_selectPattern, engine, -1, -1, pattern, -1, -1, false,
                                                    SValue(), SValue());
        if (want)
            m_delegate->PostMessageToSynthImmediate(MT::e_startPattern, engine, -1, -1, pattern, -1, -1, false,
                                                    EngineState::kNoPhaseResync, SValue());
        PostEngineNotice(MT::e_updateEngineMixer, engine);
    }
    // Done once after the loop, when the messages for all engines have been posted.
    m_delegate->RecalculateMixerEffectiveMuteStatus();
    PostNotice(MT::e_updateGlobalMixer);
    // The stored scene moves only now, not when the switch was cued. While scene 5 waits for its
    // bar, next and previous still count from the scene before it.
    SetStoredCurrentScene(static_cast<int>(sceneIndex));
    PostNotice(MT::e_sceneSelectionChanged, static_cast<int>(sceneIndex));
    PostNotice(MT::e_sceneChangeActivated, static_cast<int>(sceneIndex));
}

// The end of a held trigger. It leaves the selection and the pattern power alone, and an unused
// scene releases nothing.
void SceneManager::ActivateSceneOff(unsigned sceneIndex) noexcept
{
    if (!m_delegate || sceneIndex >= kNumScenes || !m_scenes[sceneIndex].IsUsed()) return;
    const Scene& scene = m_scenes[sceneIndex];
    const unsigned bypass = GetBypassTrack();
    for (int engine = 0; engine < kNumEngines; ++engine)
    {
        if (static_cast<unsigned>(engine) == bypass) continue;
        const EngineState* state = EngineStateFor(engine);
        if (!state) return;
        // An engine without power or with its gate off gets no stop message.
        if (!state->IsPatternPowerOn() || !state->IsGateEnabled()) continue;
        const StepPattern* current = m_delegate->GetPattern(
            engine, static_cast<int>(m_delegate->GetCurrentPatternForEngine(static_cast<unsigned>(engine))));
        if (!current) continue;
        const StepPattern::SyncMode sync = current->GetSyncMode();
        // Only patterns in Gate or Shot mode react to a release; in the other modes they play on.
        if (sync != StepPattern::Gate && sync != StepPattern::Shot) continue;
        const int32_t pattern = static_cast<int32_t>(scene.GetEngine(engine)->GetPattern());
        m_delegate->PostMessageToSynthImmediate(MT::e_stopPattern, engine, -1, -1, pattern, -1, -1, false, SValue(),
                                                SValue());
    }
}

// --- file form

void SceneManager::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString current("CurrentScene"), base("EditorBase");
    char name[16];
    if (VFoundation::IsStoring(mode))
    {
        for (unsigned i = 0; i < kNumScenes; ++i)
        {
            // Unused scenes are left out of the file, and so are a current scene of -1 and a base
            // scene of 0. Loading restores the same values for whatever is missing.
            if (!m_scenes[i].IsUsed()) continue;
            std::snprintf(name, sizeof name, "Scene%u", i);
            node.SerializeChild(SString(name), m_scenes[i], mode);
        }
        if (GetStoredCurrentSceneID() != -1) node.SetAttribute(current, static_cast<int32_t>(GetStoredCurrentSceneID()));
        if (GetBaseSceneID() != 0) node.SetAttribute(base, static_cast<uint32_t>(GetBaseSceneID()));
        return;
    }
    for (unsigned i = 0; i < kNumScenes; ++i)
    {
        std::snprintf(name, sizeof name, "Scene%u", i);
        // A scene without a node is cleared, or the one held before the load would remain in its
        // slot.
        if (!node.SerializeChild(SString(name), m_scenes[i], mode)) m_scenes[i].Clear();
    }
    SetStoredCurrentScene(node.HasAttributeNamed(current) ? node.GetAttribute<int32_t>(current) : -1);
    SetBaseSceneID(node.HasAttributeNamed(base) ? node.GetAttribute<uint32_t>(base) : 0);
    // Sent last, so that an editor reading the scenes on these notices finds the loaded state.
    PostNotice(MT::e_scenesLoaded);
    PostNotice(MT::e_sceneStatesChanged);
}
