#pragma once
// The host-automation and MIDI-learn bindings. Stand-in: the stored value and
// the name of each host parameter, the MIDI controller bindings the pattern
// MIDI files make and read (editor and job threads), with no stored form;
// records the block's calls.

#include "Binding.h"
#include "Message.h"
#include "StandInCalls.h"
#include "MessagePort.h"
#include "SString.h"
#include "VObject.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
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

class Binding;
class IMemoryManagerDelegate;

class BindingMap : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(BindingMap)
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    // Main thread.
    BindingMap(Port* port, unsigned numHostParameters, IBindingMapDelegate* delegate,
               IMemoryManagerDelegate* memoryDelegate);
    ~BindingMap() override;

    unsigned GetNumHostParameters() const { return static_cast<unsigned>(m_names.size()); }
    // The stored normalised value; 0 outside the parameters. Any thread (the
    // host calls these from its automation and audio threads).
    float GetVSTParameter(unsigned index) const noexcept;
    void SetVSTParameter(unsigned index, float value) noexcept;
    // The parameter's name, at most `capacity` - 1 characters and the NUL;
    // empty outside the parameters. Main thread.
    void GetHostParameterName(unsigned index, char* text, size_t capacity) const;
    void SetHostParameterName(unsigned index, const VFoundation::SString& name);
    bool IsLocked() const { return m_locked.load(std::memory_order_relaxed); }
    // Written by e_lockBindings. Audio thread.
    void SetLocked(bool locked) noexcept { m_locked.store(locked, std::memory_order_relaxed); }

    static constexpr int kNoFreeController = 666;
    static constexpr size_t kMaxBindingsPerController = 8;
    // The lowest controller 1 .. 127, never 7 or 10, without a binding on
    // the channel; 666 when every one has one.
    int GetFreeCCIndex(int channel) const;
    // Stores the binding under (channel, controller), moving it from where
    // it was; at most 8 per controller (false for a ninth). Bindings of
    // e_setInstoMIDIGraphValue are also listed as graph bindings.
    bool AddMIDICCBinding(int channel, int controller, const VFoundation::VObjectRef<Binding>& binding);
    // The graph binding for (engine, pattern, track, item): its channel and
    // controller; false when there is none.
    bool GetGraphBinding(int engine, int pattern, int track, int item, int& channel, int& controller) const;
    // The bindings under (channel, controller) of that type.
    std::vector<VFoundation::VObjectRef<Binding>> GetCCBindingsWithMessageType(uint32_t type, int channel,
                                                                               int controller) const;
    enum Call
    {
        kHostAutomation, // a = index, b = value
        kMIDICC,         // a = channel, b = controller, c = value
        kAddMIDICCBinding,
        kAddHostBinding,       // a = parameter
        kUpdateMatchingBinding,
        kRemoveBinding,
        kRemoveAllBindings,
    };
    // The binding messages' road: the map keeps its own reference to what it
    // adds; a binding it lets go of goes back through the memory delegate.
    // The stand-in keeps one host binding per parameter and records the rest.
    // Audio thread.
    void AddHostBinding(unsigned parameter, VFoundation::VObjectRef<Binding>& binding) noexcept;
    void UpdateMatchingBinding(Binding&) noexcept { m_calls.Add(kUpdateMatchingBinding); }
    void RemoveBinding(VFoundation::VObjectRef<Binding>& binding) noexcept;
    void RemoveAllBindings() noexcept;
    // The parameter whose host binding's prototype matches the message (type
    // and indices), copied into `out`; -1 when none. Audio thread.
    unsigned GetIndexOfHostBindingWithMatchingPrototype(const VMessaging::Message* message, Binding& out) noexcept;
    Binding* GetHostBinding(unsigned parameter) const noexcept
    {
        return parameter < kMaxHostBindings ? m_hostBindings[parameter].get() : nullptr;
    }
    // Audio thread.
    void ProcessHostAutomation(unsigned index, float value) noexcept { m_calls.Add(kHostAutomation, index, value); }
    void ProcessMIDICC(int channel, int controller, float value) noexcept
    {
        m_calls.Add(kMIDICC, channel, controller, value);
    }
    void AddMIDICCBinding(int channel, int controller, Binding*) noexcept
    {
        m_calls.Add(kAddMIDICCBinding, channel, controller);
    }
    void UpdateInterpolatedParameters() noexcept { ++m_interpolationUpdates; }
    int64_t GetInterpolationUpdates() const noexcept { return m_interpolationUpdates; }
    StandInCalls<256>& Calls() noexcept { return m_calls; }

private:
    Port* m_port;
    IBindingMapDelegate* m_delegate;
    IMemoryManagerDelegate* m_memoryDelegate;
    std::vector<std::string> m_names;
    std::unique_ptr<std::atomic<float>[]> m_values;
    std::atomic<bool> m_locked;
    static constexpr unsigned kMaxHostBindings = 128;
    VFoundation::VObjectRef<Binding> m_hostBindings[kMaxHostBindings];
    unsigned m_hostBindingCount = 0;
    mutable std::mutex m_bindingsLock;
    std::map<std::pair<int, int>, std::vector<VFoundation::VObjectRef<Binding>>> m_ccBindings;
    std::vector<VFoundation::VObjectRef<Binding>> m_graphBindings;
    StandInCalls<256> m_calls;
    int64_t m_interpolationUpdates = 0;
};
