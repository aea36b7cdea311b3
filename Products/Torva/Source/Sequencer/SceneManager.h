#pragma once
// The 96 scenes, a one-scene clipboard and the queue of pending scene
// switches. A switch lands on its own sample: the main object ends each
// sub-block at the next queued change, and an activation sends the engines'
// pattern messages through the synth-side handlers at once.

#include "ISceneEditorDelegate.h"
#include "MessagePort.h"
#include "Scene.h"
#include "SelfSerializableObject.h"

#include <atomic>
#include <cstdint>

namespace VMessaging {
class Message;
}
class EngineState;
class ISceneDelegate;
class Torva;

struct SceneChange
{
    uint32_t scene = 0;
    // Sample within the current host block.
    uint32_t delta = 0;
    bool on = false;

    // By delta; at equal deltas an activation first.
    static bool CompareDelta(const SceneChange& a, const SceneChange& b) noexcept
    {
        return a.delta != b.delta ? a.delta < b.delta : a.on && !b.on;
    }
};

class SceneManager : public SelfSerializableObject, public ISceneEditorDelegate
{
public:
    V_DECLARE_CLASS(SceneManager)

    static constexpr unsigned kNumScenes = 96;
    static constexpr unsigned kMaxChanges = 128;
    static constexpr unsigned kNoBypass = 8;

    SceneManager();
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Before any block. Posts e_sceneStatesChanged.
    void SetTorva(Torva* torva) noexcept;

    // The scene messages; other types are ignored. Audio thread.
    void HandleMessage(VMessaging::Message* message) noexcept;
    // MIDI notes of scene triggers: a release before a quantised start still
    // switches the scene on and straight off at that start. Audio thread.
    void AddSceneChange(unsigned scene, unsigned delta, bool on) noexcept;
    // One change, moved to its scene's beat or bar; the 129th is dropped.
    // Audio thread.
    void AddSceneChangeNoGateCheck(unsigned scene, unsigned delta, bool on) noexcept;
    // The next queued change after start when it lies before end, else end. Audio thread.
    unsigned ComputeBlockEnd(unsigned start, unsigned end) const noexcept;
    // Applies the changes due at start. Audio thread.
    void ProcessSceneChanges(unsigned start, unsigned end) noexcept;
    // Empties the queue when the transport has just stopped. Audio thread.
    void ProcessStartOfBlock() noexcept;
    // Moves the pending changes into the next block. Audio thread.
    void ProcessEndOfBlock(unsigned frames) noexcept;
    // 8 is none. Audio thread.
    void SetBypassTrack(unsigned engine) noexcept { m_bypassEngine.store(engine, std::memory_order_relaxed); }
    unsigned GetBypassTrack() const noexcept { return m_bypassEngine.load(std::memory_order_relaxed); }
    // Clears every scene; the queue and the clipboard stay. Audio thread.
    void Reset() noexcept;

    // Audio thread; a scene outside 0 to 95 writes its trace and changes nothing.
    void ClearScene(unsigned scene) noexcept;
    void SnapshotScene(unsigned scene, bool songRunning) noexcept;
    void SetSceneStartMode(unsigned scene, Scene::Start start) noexcept;
    void SetSceneName(unsigned scene, const VFoundation::SString& name) noexcept;
    void PasteSceneFromClipboard(unsigned scene) noexcept;
    void UpdateScene(unsigned scene, const Scene& from) noexcept;

    // Pending changes. Audio thread.
    unsigned GetNumberOfPendingChanges() const noexcept { return m_numChanges; }
    const SceneChange& GetPendingChange(unsigned i) const noexcept { return m_changes[i]; }

    // The scenes page. Editor thread.
    const Scene& GetScene(unsigned int scene) const override;
    int GetStoredCurrentSceneID() const noexcept override { return m_storedCurrentScene.load(std::memory_order_relaxed); }
    unsigned int GetBaseSceneID() const noexcept override { return m_editorBase.load(std::memory_order_relaxed); }
    void SetBaseSceneID(unsigned int scene) noexcept override { m_editorBase.store(scene, std::memory_order_relaxed); }

    // The "Scenes" child of the whole state. Editor side, the audio thread held.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    bool IsValidScene(unsigned scene, const char* format) const noexcept;
    // The engine's state; null, with the trace line, for a missing engine or state.
    const EngineState* EngineStateFor(int engine) const noexcept;
    void ClearAllScenes() noexcept;
    void ActivateSceneOn(unsigned scene) noexcept;
    void ActivateSceneOff(unsigned scene) noexcept;
    // A deactivation for each queued activation, or for `scene` at `delta`
    // when nothing is queued.
    void QueueRelease(unsigned scene, unsigned delta) noexcept;
    void TriggerNeighbour(bool on, int step) noexcept;
    void ClearQueue() noexcept { m_numChanges = 0; }
    void SetStoredCurrentScene(int scene) noexcept;
    void PostNotice(uint32_t type) noexcept;
    void PostNotice(uint32_t type, int value) noexcept;
    void PostEngineNotice(uint32_t type, int engine) noexcept;

    ISceneDelegate* m_delegate = nullptr;
    Port* m_port = nullptr;
    Scene m_scenes[kNumScenes];
    std::atomic<int> m_storedCurrentScene{-1};
    Scene m_clipboard;
    bool m_clipboardFull = false;
    std::atomic<unsigned> m_bypassEngine{kNoBypass};
    SceneChange m_changes[kMaxChanges];
    unsigned m_numChanges = 0;
    std::atomic<unsigned> m_editorBase{0};
};
