#include "BindingMap.h"

#include "LifecycleTrace.h"
#include "Options.h"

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
