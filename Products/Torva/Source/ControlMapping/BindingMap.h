#pragma once
// Every binding of one instrument, filed by source: 16 MIDI channels by 128
// controller numbers, and the host's 128 automation parameters, each slot
// holding up to eight bindings in the order they came. The map adds, replaces
// and removes bindings as the editor's binding messages reach the audio side,
// turns controller and host values into posted messages through each
// binding's smoother and law, names the host parameters, follows effect moves
// and stores its bindings.
//
// The live tables belong to the audio thread (and to a restore while the audio
// side is held); the map has no lock. Readers on other threads (the editor,
// the host's thread, export and import jobs) read only the snapshot the writer
// publishes after every change (BindingSnapshot). Host values are atomic.

#include "Binding.h"
#include "BindingSnapshot.h"
#include "Message.h"
#include "MessagePort.h"
#include "SelfSerializableObject.h"
#include "SerializationNode.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

class IBindingMapDelegate
{
public:
    virtual ~IBindingMapDelegate() = default;
    // The current engine, its current pad, that pad's current layer and the
    // engine's current pattern. Any thread.
    virtual int GetCurrentEngineIndex() const noexcept = 0;
    virtual int GetCurrentPadOfCurrentEngineIndex() const noexcept = 0;
    virtual int GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept = 0;
    virtual int GetCurrentPatternOfCurrentEngineIndex() const noexcept = 0;
};

class IMemoryManagerDelegate;

class BindingMap : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(BindingMap)

    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;
    using Message = VMessaging::Message;
    using BindingRef = VFoundation::VObjectRef<Binding>;
    using BindingVector = std::vector<BindingRef>;

    static constexpr unsigned kNumChannels = 16;
    static constexpr unsigned kNumControllers = 128;
    static constexpr unsigned kNumHostParameters = 128;
    static constexpr unsigned kMaxBindingsPerSlot = 8;
    static constexpr unsigned kNumControllerSlots = kNumChannels * kNumControllers;
    static constexpr unsigned kNumSlots = kNumControllerSlots + kNumHostParameters;
    static constexpr unsigned kMaxOutputCCBindings = kNumControllerSlots * kMaxBindingsPerSlot;
    static constexpr unsigned kMaxInterpolatingBindings = kNumSlots * kMaxBindingsPerSlot;
    // What the index lookups answer when nothing matches (-1).
    static constexpr unsigned kNotFound = 0xffffffffu;
    // What GetFreeCCIndex answers when the channel is full.
    static constexpr unsigned kNoFreeController = 666;

    // A controller binding that carries a step-graph value (MIDI out and
    // MIDI-file export look them up).
    struct SOutputCCBinding
    {
        int32_t channel;
        int32_t controller;
        Binding* binding; // held by the controller table
    };

    // Reserves every table and list to its maximum and reads "BindingsLocked".
    // The host table always has 128 parameters. Main thread.
    BindingMap(Port* port, unsigned numHostParameters, IBindingMapDelegate* delegate,
               IMemoryManagerDelegate* memoryDelegate);
    // Releases every binding. Main thread.
    ~BindingMap() override;

    // --- adding, changing and removing. Audio thread (or a restore while the
    // audio side is held). Bindings that leave go to the memory delegate, so
    // their last release happens on the editor thread.

    // Removes a binding equal to it, then appends it unless the slot holds 8.
    void AddHostBinding(unsigned index, BindingRef& binding) noexcept;
    void AddMIDICCBinding(unsigned channel, unsigned controller, BindingRef& binding) noexcept;
    // Removes the first binding equal to the given one (controllers channel by
    // channel, then host parameters); at most one per call.
    void HuntDownAndKillPreviousBindings(const BindingRef& binding) noexcept;
    void RemoveBinding(BindingRef& binding) noexcept;
    // Overwrites the first binding equal to the given one with it.
    void UpdateMatchingBinding(Binding& binding) noexcept;
    void RemoveAllBindings() noexcept;

    // --- host parameters

    // 0 and nothing for an index of 128 or more. Any thread.
    void SetVSTParameter(unsigned index, float value) noexcept;
    float GetVSTParameter(unsigned index) const noexcept;
    // At most 8 bytes with the terminator: "Host %d" (index + 1; "Host100" up
    // without the blank), "Multi", or the first 7 characters of the one
    // binding's name; empty for an index of 128 or more. Host thread (any
    // thread; reads the snapshot).
    void GetHostParameterName(unsigned index, char* text) const noexcept;

    // --- lookups. The const ones read the snapshot: any thread.

    // First host parameter with a binding of the same prototype type, indices
    // and name; kNotFound when none.
    unsigned GetIndexOfHostBindingWithMatchingPrototype(const Binding& binding) const noexcept;
    // First host parameter with a binding whose prototype matches the message,
    // fixed values included (by the binding's stuffer); the binding is copied
    // into found. Audio thread.
    unsigned GetIndexOfHostBindingWithMatchingPrototype(const Message* message, Binding& found) noexcept;
    // Smallest controller 1 .. 127 but 7 and 10 with no binding on the channel;
    // kNoFreeController when none.
    unsigned GetFreeCCIndex(unsigned channel) const noexcept;
    // The same, also passing over the controllers already promised in
    // alsoTaken (bindings posted but not yet added on the audio side).
    unsigned GetFreeCCIndex(unsigned channel, const std::bitset<128>& alsoTaken) const noexcept;
    // Hands a new controller binding to the audio side, which adds it (the
    // live tables are the audio thread's); false when no message was free.
    // Editor and job threads.
    bool PostMIDICCBinding(unsigned channel, unsigned controller, const BindingRef& binding);
    // The first graph-value controller binding (in the order they were added)
    // of that engine, pattern, track and graph.
    bool GetGraphBinding(int engine, int pattern, int track, int graph, unsigned& channel,
                         unsigned& controller) const noexcept;
    // The same answer for every graph item of one track at once, in one pass
    // over the live graph controllers: found[i] with its channel and
    // controller. Audio thread (the live list is its own).
    static constexpr int kNumberOfGraphItems = 93;
    struct GraphBindings
    {
        bool found[kNumberOfGraphItems];
        unsigned channel[kNumberOfGraphItems];
        unsigned controller[kNumberOfGraphItems];
    };
    void GetGraphBindings(int engine, int pattern, int track, GraphBindings& out) const noexcept;
    // New bindings made from the snapshot (each with its own prototype).
    // Editor and job threads.
    BindingVector GetCCBindingsWithMessageType(uint32_t messageType, unsigned channel, unsigned controller) const;
    BindingVector GetAllCCBindingsFor(int channel, int controller) const;
    // Controllers channel by channel, then host parameters.
    void CopyBindings(BindingVector& out) const;

    // --- effect moves. Audio thread.

    // layout[p]: the slot, before the move, of the effect now in slot p of the
    // chain (chain0, chain1, chain2). Nothing when layout is null.
    void UpdateEffectMessages(const int* layout, int chain0, int chain1, int chain2) noexcept;
    // True when the binding's slot number changed.
    bool ProcessEffectBinding(BindingRef& binding, const int* layout, int chain0, int chain1, int chain2) noexcept;
    bool UpdateEffectBinding(BindingRef& binding, const int* layout) noexcept;

    // --- processing. Audio thread.

    // value: the controller's 7-bit value times 1/127.
    void ProcessMIDICC(unsigned channel, unsigned controller, float value) noexcept;
    void ProcessHostAutomation(unsigned index, float value) noexcept;
    void PushABindingToInterpolator(BindingRef& binding, float value) noexcept;
    // One smoothing step of every running smoother, just before the to-synth
    // queue is drained.
    void UpdateInterpolatedParameters() noexcept;
    // One value into one posted message (dropped when the pool is empty).
    void ProcessABinding(Binding* binding, float value) noexcept;

    // --- the pools the bindings take from. An effect prototype's pool is
    // made on demand, so each road that brings a binding to the live tables
    // makes its pool whole first: the audio side then never finds a message
    // of it still owed.

    // For every binding the message carries. Every thread that posts to the
    // synth, before the post (the port's post hook); on the audio side's own
    // threads it only looks, since the bindings they post are live already.
    static void MakePoolsReadyFor(Port& port, const Message& message) noexcept;
    // For one binding. Set-up threads (a restore).
    static void MakePoolReadyFor(Port& port, const Binding& binding) noexcept;

    // --- persistence: "HostBindingCount%d", "Auto%dBinding%d",
    // "MIDI%dCC%dBindingCount", "MIDI%dCC%dBinding%d", version 2. Storing
    // reads the snapshot (any thread); restoring replaces every binding and
    // runs while the audio side is held.
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;

    // Loading a whole state leaves the bindings when set. Any thread.
    bool IsLocked() const noexcept { return m_bindingsLocked.load(std::memory_order_relaxed); }
    void SetLocked(bool locked) noexcept { m_bindingsLocked.store(locked, std::memory_order_relaxed); }

    // --- the live tables and lists. Audio thread (and tests).
    const BindingVector& GetMIDICCBindings(unsigned channel, unsigned controller) const noexcept;
    const BindingVector& GetHostBindings(unsigned index) const noexcept;
    const std::vector<Binding*>& GetInterpolationList() const noexcept { return m_interpolating; }
    const std::vector<SOutputCCBinding>& GetOutputCCList() const noexcept { return m_outputCCs; }

private:
    struct Slot
    {
        BindingVector bindings;
        // Per binding: its identity hash (prototype type and indices, path,
        // name) to find equal bindings without touching them, and its place
        // in the output-CC list (0: not in it).
        std::array<uint64_t, kMaxBindingsPerSlot> keys{};
        std::array<uint64_t, kMaxBindingsPerSlot> outputOrders{};
    };

    static uint64_t IdentityKey(const Binding& binding) noexcept;
    static bool IsGraphBinding(const Binding& binding) noexcept;
    static unsigned ControllerSlot(unsigned channel, unsigned controller) noexcept
    {
        return channel * kNumControllers + controller;
    }
    static unsigned HostSlot(unsigned index) noexcept { return kNumControllerSlots + index; }

    void Append(unsigned slot, BindingRef& binding, bool midi, int32_t major, int32_t minor) noexcept;
    // Takes binding j out of its slot and out of both lists.
    BindingRef Take(unsigned slot, unsigned j) noexcept;
    void RemoveFromInterpolation(const Binding& binding) noexcept;
    void HandBack(BindingRef& binding) noexcept;
    void MarkChanged(unsigned slot) noexcept;
    void PublishChanges() noexcept;
    void HandBackIfLast(VFoundation::VObjectRef<Message>& prototype) noexcept;

    Port* m_port;
    IBindingMapDelegate* m_delegate;
    IMemoryManagerDelegate* m_memoryDelegate;
    std::vector<SOutputCCBinding> m_outputCCs;
    std::vector<Slot> m_slots; // controllers (channel-major), then host parameters
    std::unique_ptr<std::atomic<float>[]> m_hostValues;
    std::atomic<bool> m_bindingsLocked;
    std::vector<Binding*> m_interpolating;
    uint64_t m_nextOutputOrder = 1;
    BindingSnapshot m_snapshot;
    std::bitset<kNumSlots> m_changed;
    // The host parameters with a binding in their slot (audio thread).
    std::bitset<kNumHostParameters> m_hostFilled;
    std::array<uint16_t, kNumSlots> m_changedSlots{};
    unsigned m_changedCount = 0;
};
