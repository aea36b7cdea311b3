#pragma once
// The host-automation and MIDI-learn bindings. Stand-in: the stored value and
// the name of each host parameter, no bindings.

#include "Message.h"
#include "MessagePort.h"
#include "SString.h"
#include "VObject.h"

#include <atomic>
#include <string>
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
    bool IsLocked() const { return m_locked; }

private:
    Port* m_port;
    IBindingMapDelegate* m_delegate;
    IMemoryManagerDelegate* m_memoryDelegate;
    std::vector<std::string> m_names;
    std::unique_ptr<std::atomic<float>[]> m_values;
    bool m_locked;
};
