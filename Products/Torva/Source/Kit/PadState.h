#pragma once
// The runtime state of one pad, kept inside its engine's state: note state,
// step suppression, meter, graph-record values, modulated layer display
// values, the automation lanes of the pad's track, the layer selection, the
// browser folder and the layer waveform views. The audio thread writes most
// fields while editor timers read them; every such field is atomic. The
// automation list is assigned by the editor thread and emptied by the audio
// thread; the browser folder is written by the loading job and read by the
// editor thread under a small lock of its own (never taken by the audio thread).

#include "VFixedString.h"
#include "VObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A held meter raised to the larger magnitude of two values. Audio thread.
inline void RaiseHeldLevel(std::atomic<float>& level, float a, float b) noexcept
{
    const float magnitude = std::max(std::fabs(a), std::fabs(b));
    if (magnitude > level.load(std::memory_order_relaxed)) level.store(magnitude, std::memory_order_relaxed);
}

// A selection: the anchor is the current item, bit i of items marks item i.
struct SelectionPair
{
    int32_t anchor;
    uint64_t items;

    static SelectionPair SelectionWithAnchor(int32_t i) noexcept
    {
        return {i, i >= 0 && i < 64 ? uint64_t(1) << i : 0};
    }
    bool operator==(const SelectionPair&) const = default;
};

// A selection pair behind two atomics (a reader may see the anchor of one
// selection with the items of the next, for one tick).
class AtomicSelection
{
public:
    explicit AtomicSelection(SelectionPair initial) noexcept : m_anchor(initial.anchor), m_items(initial.items) {}
    SelectionPair Load() const noexcept
    {
        return {m_anchor.load(std::memory_order_relaxed), m_items.load(std::memory_order_relaxed)};
    }
    void Store(SelectionPair pair) noexcept
    {
        m_anchor.store(pair.anchor, std::memory_order_relaxed);
        m_items.store(pair.items, std::memory_order_relaxed);
    }

private:
    std::atomic<int32_t> m_anchor;
    std::atomic<uint64_t> m_items;
};

// The automation lanes shown for a track: fixed room for the most a restore
// reads, so that emptying the list on the audio thread frees nothing. The
// room is made by the first write of a list that is not empty and kept until
// the list goes: most pads never show a lane, and their states then stay a
// few pages, packed together.
class TrackAutomationTypes
{
public:
    static constexpr unsigned kCapacity = 1024;

    TrackAutomationTypes() noexcept : m_count(0) {}
    ~TrackAutomationTypes();
    TrackAutomationTypes(const TrackAutomationTypes&) = delete;
    TrackAutomationTypes& operator=(const TrackAutomationTypes&) = delete;
    // Entries past the capacity are dropped; with no room to be had, the
    // list is left empty. Editor thread (set-up threads; allocates once).
    void Assign(const uint32_t* types, unsigned count) noexcept;
    // Audio thread.
    void Clear() noexcept { m_count.store(0, std::memory_order_release); }
    // Any thread.
    unsigned Size() const noexcept { return m_count.load(std::memory_order_acquire); }
    // Entry i below Size() (0 where the list never held one).
    uint32_t operator[](unsigned i) const noexcept
    {
        uint32_t* entries = m_entries.load(std::memory_order_acquire);
        return entries ? std::atomic_ref<uint32_t>(entries[i]).load(std::memory_order_relaxed) : 0;
    }
    // As Assign, from another list.
    void CopyFrom(const TrackAutomationTypes& other) noexcept;

private:
    // The room, made by the first caller that needs it (null when none
    // could be had). Set-up threads.
    uint32_t* Room() noexcept;

    std::atomic<unsigned> m_count;
    // Only the first Size() are ever read, each written before the count
    // that covers it; the pointer is published before any count above 0.
    std::atomic<uint32_t*> m_entries{nullptr};
};

class PadState : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(PadState)

    static constexpr int kNumberOfGraphs = 93;
    static constexpr int kNumberOfLayers = 8;
    static constexpr int kNumberOfLayerParameters = 42;
    static constexpr int kNumberOfAuxSends = 4;
    static constexpr unsigned kBrowserLocationCapacity = 259;

    struct LayerWaveDisplaySettings
    {
        float start = 0.0f;
        float end = 1.0f;
        bool operator==(const LayerWaveDisplaySettings&) const = default;
    };

    PadState();
    ~PadState() override;
    PadState(const PadState&) = delete;
    PadState& operator=(const PadState&) = delete;

    // Every field to its initial value. Audio thread (the browser folder is
    // emptied under its lock only when it is not already empty).
    void Initialize() noexcept;
    // Everything but the graph-record dirty flag and the modulated values.
    // Off the audio thread.
    void CopyFrom(const PadState& other);

    // What CopyFrom takes of a pad, in a few hundred bytes rather than the
    // state's pages: the export holds one for every pad while it renders.
    struct Saved
    {
        bool noteOn = false;
        uint32_t lastVelocity = 0;
        double lastPitch = 0.0;
        int32_t suppression = 0;
        bool automationVisible = false;
        std::vector<uint32_t> automationTypes;
        uint32_t currentLayer = 0;
        SelectionPair layerSelection{0, 0};
        std::string browserLocation;
        // Empty while every graph holds -1, as nearly every pad's do.
        std::vector<int32_t> graphRecord;
        LayerWaveDisplaySettings waveViews[kNumberOfLayers];
        float level[2] = {};
    };
    // Off the audio thread, as CopyFrom.
    void SaveTo(Saved& saved) const;
    // What CopyFrom from the pad saved gives.
    void RestoreFrom(const Saved& saved);
    void SwapWith(PadState& other);
    // Automation hidden, current layer 0 and no automation types.
    bool IsInDefaultState() const noexcept;

    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;

    // Levels: the largest magnitude since the last clear, left from a voice's
    // (min, max) of the left channel, right from the right's. Audio thread
    // raises, editor thread reads and clears.
    void ClearLevels() noexcept;
    void UpdateLevels(float minLeft, float maxLeft, float minRight, float maxRight) noexcept;
    float GetLevel(int channel) const noexcept { return m_level[channel].load(std::memory_order_relaxed); }

    // Audio thread setters; any thread getters.
    void SetNoteState(bool on) noexcept { m_noteOn.store(on, std::memory_order_relaxed); }
    bool IsNoteOn() const noexcept { return m_noteOn.load(std::memory_order_relaxed); }
    void SetLastVelocity(uint32_t velocity) noexcept { m_lastVelocity.store(velocity, std::memory_order_relaxed); }
    uint32_t GetLastVelocity() const noexcept { return m_lastVelocity.load(std::memory_order_relaxed); }
    void SetLastPitch(double pitch) noexcept { m_lastPitch.store(pitch, std::memory_order_relaxed); }
    double GetLastPitch() const noexcept { return m_lastPitch.load(std::memory_order_relaxed); }
    void SetPadSuppressed(int32_t count) noexcept { m_suppression.store(count, std::memory_order_relaxed); }
    void DecrementPadSupression() noexcept;
    int32_t GetPadSupression() const noexcept { return m_suppression.load(std::memory_order_relaxed); }

    void SetTrackAutomationVisible(bool visible) noexcept { m_automationVisible.store(visible, std::memory_order_relaxed); }
    bool IsTrackAutomationVisible() const noexcept { return m_automationVisible.load(std::memory_order_relaxed); }
    // Editor thread.
    void SetTrackAutomationType(const uint32_t* types, unsigned count) noexcept { m_automationTypes.Assign(types, count); }
    TrackAutomationTypes& GetTrackAutoType() noexcept { return m_automationTypes; }
    const TrackAutomationTypes& GetTrackAutoType() const noexcept { return m_automationTypes; }
    uint32_t GetCurrentLayer() const noexcept { return m_currentLayer.load(std::memory_order_relaxed); }

    // Graph 0 .. 92 (others ignored): a controller value 0 .. 127 or -1.
    void SetGraphRecordLastCC(int graph, int32_t value) noexcept;
    void GetGraphRecordLastCC(int32_t* out) const noexcept;
    bool IsGraphRecordLastCCDirty() const noexcept { return m_graphRecordDirty.load(std::memory_order_relaxed); }
    void ClearGraphRecordLastCC() noexcept;
    // Moves on after every write that may leave a graph value other than -1
    // (a set, a copy, an exchange), in any pad state: a reader that cleared
    // every pad of an engine and sees the same number again knows they all
    // still hold -1 and are not dirty. Any thread.
    static uint32_t GetGraphRecordRevision() noexcept
    {
        return s_graphRecordRevision.load(std::memory_order_acquire);
    }

    // Layer 0 .. 7 and parameter or aux within its table, unchecked; -1.0 means none.
    // Inline: the voices and the layer stage write them every sub-block.
    void SetLayerQuellixValue(int layer, int parameter, float value) noexcept
    {
        m_layerValues[layer][parameter].store(value, std::memory_order_relaxed);
    }
    float GetLayerQuellixValue(int layer, int parameter) const noexcept
    {
        return m_layerValues[layer][parameter].load(std::memory_order_relaxed);
    }
    void SetLayerQuellixValueAux(int layer, int aux, float value) noexcept
    {
        m_layerAuxValues[layer][aux].store(value, std::memory_order_relaxed);
    }
    float GetLayerQuellixValueAux(int layer, int aux) const noexcept
    {
        return m_layerAuxValues[layer][aux].load(std::memory_order_relaxed);
    }

    void SetLayerSelection(SelectionPair selection) noexcept { m_layerSelection.Store(selection); }
    SelectionPair GetLayerSelection() const noexcept { return m_layerSelection.Load(); }
    // Editor thread.
    void SetLayerWaveDisplaySettings(int layer, const LayerWaveDisplaySettings& settings) noexcept;
    LayerWaveDisplaySettings GetLayerWaveDisplaySettings(int layer) const noexcept;

    // The folder of the last audio file loaded onto the pad: empty unless the
    // path is an existing folder; cut to 259 characters. Loading job and
    // editor threads.
    bool HasBrowserLocation() const;
    void SetBrowserLocation(const VFoundation::SString& path);
    VFoundation::SString GetBrowserLocation() const;

private:
    void SetBrowserLocationText(const char* text);
    static void GraphRecordMoved() noexcept { s_graphRecordRevision.fetch_add(1, std::memory_order_release); }
    static inline std::atomic<uint32_t> s_graphRecordRevision{0};

    std::atomic<bool> m_noteOn;
    std::atomic<uint32_t> m_lastVelocity;
    std::atomic<double> m_lastPitch;
    std::atomic<int32_t> m_suppression;
    std::atomic<float> m_level[2];
    std::atomic<int32_t> m_graphRecord[kNumberOfGraphs];
    std::atomic<bool> m_graphRecordDirty;
    std::atomic<float> m_layerValues[kNumberOfLayers][kNumberOfLayerParameters];
    std::atomic<float> m_layerAuxValues[kNumberOfLayers][kNumberOfAuxSends];
    // The editor reads and keeps a layer's view while a layer replaced on the
    // audio thread resets it.
    struct WaveView
    {
        std::atomic<float> start{0.0f};
        std::atomic<float> end{1.0f};
    };
    WaveView m_waveViews[kNumberOfLayers];
    std::atomic<bool> m_automationVisible;
    std::atomic<uint32_t> m_currentLayer;
    AtomicSelection m_layerSelection;
    mutable std::mutex m_browserLocationLock;
    VFoundation::VFixedString<260> m_browserLocation;
    std::atomic<bool> m_hasBrowserLocation;
    TrackAutomationTypes m_automationTypes;
};
