#include "BindingMap.h"

#include "IMemoryManagerDelegate.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "Options.h"

#include <algorithm>
#include <cstring>

V_IMPLEMENT_CLASS_RECORD(BindingMap, VFoundation::VObject, "BindingMap")
V_IMPLEMENT_CLASS_NO_FACTORY(BindingMap)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(BindingMap)

BindingMap::BindingMap(Port* port, unsigned numHostParameters, IBindingMapDelegate* delegate,
                       IMemoryManagerDelegate* memoryDelegate)
    : VObject(TheClass()), m_port(port), m_delegate(delegate), m_memoryDelegate(memoryDelegate),
      m_names(numHostParameters), m_values(new std::atomic<float>[numHostParameters]),
      m_locked(Options::ReadBoolean("BindingsLocked", false))
{
    for (unsigned i = 0; i < numHostParameters; ++i) m_values[i].store(0.0f, std::memory_order_relaxed);
    LifecycleTrace::Record("+BindingMap");
}

BindingMap::~BindingMap()
{
    LifecycleTrace::Record("-BindingMap");
}

float BindingMap::GetVSTParameter(unsigned index) const noexcept
{
    return index < m_names.size() ? m_values[index].load(std::memory_order_relaxed) : 0.0f;
}

void BindingMap::SetVSTParameter(unsigned index, float value) noexcept
{
    if (index < m_names.size()) m_values[index].store(value, std::memory_order_relaxed);
}

void BindingMap::GetHostParameterName(unsigned index, char* text, size_t capacity) const
{
    if (!text || capacity == 0) return;
    text[0] = '\0';
    if (index >= m_names.size()) return;
    const std::string& name = m_names[index];
    const size_t n = std::min(name.size(), capacity - 1);
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
}

void BindingMap::SetHostParameterName(unsigned index, const VFoundation::SString& name)
{
    if (index < m_names.size()) m_names[index] = name.CString();
}

int BindingMap::GetFreeCCIndex(int channel) const
{
    std::lock_guard<std::mutex> guard(m_bindingsLock);
    for (int controller = 1; controller <= 127; ++controller)
    {
        if (controller == 7 || controller == 10) continue; // volume and pan stay free for the host
        const auto found = m_ccBindings.find({channel, controller});
        if (found == m_ccBindings.end() || found->second.empty()) return controller;
    }
    return kNoFreeController;
}

bool BindingMap::AddMIDICCBinding(int channel, int controller, const VFoundation::VObjectRef<Binding>& binding)
{
    if (!binding) return false;
    std::lock_guard<std::mutex> guard(m_bindingsLock);
    std::vector<VFoundation::VObjectRef<Binding>>& slot = m_ccBindings[{channel, controller}];
    const bool alreadyHere = std::find(slot.begin(), slot.end(), binding) != slot.end();
    if (!alreadyHere && slot.size() >= kMaxBindingsPerController) return false;
    for (auto& [key, list] : m_ccBindings)
        if (&list != &slot) list.erase(std::remove(list.begin(), list.end(), binding), list.end());
    if (!alreadyHere) slot.push_back(binding);
    binding->SetMIDIChannelAndController(channel, controller);
    if (binding->GetMessagePrototype().GetMessageType() == MessageType::e_setInstoMIDIGraphValue &&
        std::find(m_graphBindings.begin(), m_graphBindings.end(), binding) == m_graphBindings.end())
        m_graphBindings.push_back(binding);
    return true;
}

bool BindingMap::GetGraphBinding(int engine, int pattern, int track, int item, int& channel, int& controller) const
{
    std::lock_guard<std::mutex> guard(m_bindingsLock);
    for (const auto& binding : m_graphBindings)
    {
        const Binding::Prototype& message = binding->GetMessagePrototype();
        if (message.GetMessageIndex(0) == engine && message.GetMessageIndex(3) == pattern &&
            message.GetMessageIndex(4) == track && message.GetMessageValue(1).ValueAsInt() == item)
        {
            channel = binding->GetMIDIChannel();
            controller = binding->GetMIDIController();
            return true;
        }
    }
    return false;
}

std::vector<VFoundation::VObjectRef<Binding>> BindingMap::GetCCBindingsWithMessageType(uint32_t type, int channel,
                                                                                       int controller) const
{
    std::vector<VFoundation::VObjectRef<Binding>> found;
    std::lock_guard<std::mutex> guard(m_bindingsLock);
    const auto slot = m_ccBindings.find({channel, controller});
    if (slot == m_ccBindings.end()) return found;
    for (const auto& binding : slot->second)
        if (binding->GetMessagePrototype().GetMessageType() == type) found.push_back(binding);
    return found;
}

void BindingMap::AddHostBinding(unsigned parameter, VFoundation::VObjectRef<Binding>& binding) noexcept
{
    m_calls.Add(kAddHostBinding, parameter);
    if (parameter >= kMaxHostBindings || !binding) return;
    VFoundation::VObjectRef<Binding> old = std::move(m_hostBindings[parameter]);
    m_hostBindings[parameter] = binding;
    if (!old) ++m_hostBindingCount;
    if (old && m_memoryDelegate) m_memoryDelegate->ReturnObjectToPool(old);
}

void BindingMap::RemoveBinding(VFoundation::VObjectRef<Binding>& binding) noexcept
{
    m_calls.Add(kRemoveBinding);
    for (auto& held : m_hostBindings)
        if (held && held == binding && m_memoryDelegate)
        {
            m_memoryDelegate->ReturnObjectToPool(held);
            --m_hostBindingCount;
        }
}

void BindingMap::RemoveAllBindings() noexcept
{
    m_calls.Add(kRemoveAllBindings);
    for (auto& held : m_hostBindings)
        if (held && m_memoryDelegate) m_memoryDelegate->ReturnObjectToPool(held);
    m_hostBindingCount = 0;
}

unsigned BindingMap::GetIndexOfHostBindingWithMatchingPrototype(const VMessaging::Message* message,
                                                                Binding& out) noexcept
{
    if (!message || m_hostBindingCount == 0) return static_cast<unsigned>(-1);
    for (unsigned i = 0; i < kMaxHostBindings; ++i)
    {
        const Binding* binding = m_hostBindings[i].get();
        if (!binding || !binding->GetMessagePrototype().MatchesOtherMessage(*message)) continue;
        out.SetBindingType(binding->GetBindingType());
        out.SetRange(binding->GetMinimum(), binding->GetMaximum());
        out.SetValueFunctions(binding->GetStuffFunction(), binding->GetReadFunction());
        out.GetMessagePrototype().CopyFrom(binding->GetMessagePrototype());
        return i;
    }
    return static_cast<unsigned>(-1);
}
