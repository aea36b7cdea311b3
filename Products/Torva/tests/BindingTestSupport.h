#pragma once
// What the binding tests share: the start-up calls the bindings rely on, and
// a small factory of bindings.

#include "Binding.h"
#include "BindingMap.h"
#include "IMemoryManagerDelegate.h"
#include "Message.h"
#include "MessageType.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace TorvaTest {

// The instrument's start-up makes these two calls; the tests make them here.
inline void StartBindings()
{
    MessageType::RegisterMessageTypeNames();
    Binding::ReplaceBindingType(Binding::kFlipFlop, "Flip Flop");
}

class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override { StartBindings(); }
};

// A binding on a TMessage<6,3> (or <4,4>) prototype of the given type and indices.
inline VFoundation::VObjectRef<Binding> MakeBinding(const char* path, const char* name, uint32_t type,
                                                     std::initializer_list<int32_t> indices,
                                                     Binding::BindingType law = Binding::kContinuous,
                                                     bool effectMessage = false)
{
    VFoundation::VObjectRef<Binding> binding = Binding::NewTyped();
    binding->SetPath(path);
    binding->SetName(name);
    binding->SetBindingType(law);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VFoundation::VObjectRef<VMessaging::Message> prototype =
        effectMessage ? VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<4, 4>::NewTyped())
                      : VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<6, 3>::NewTyped());
    prototype->SetMessageType(type);
    prototype->SetMessageIndicies(indices);
    binding->SetMessagePrototype(prototype);
    return binding;
}

// The main object's current engine, pad, layer and pattern.
class FakeSelection : public IBindingMapDelegate
{
public:
    int GetCurrentEngineIndex() const noexcept override { return engine; }
    int GetCurrentPadOfCurrentEngineIndex() const noexcept override { return pad; }
    int GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept override { return layer; }
    int GetCurrentPatternOfCurrentEngineIndex() const noexcept override { return pattern; }
    int engine = 0, pad = 0, layer = 0, pattern = 0;
};

// The editor-thread hand-back: keeps what it is given (room reserved, so the
// audio side never allocates here) until the test lets it go.
class FakeHandBack : public IMemoryManagerDelegate
{
public:
    FakeHandBack() { returned.reserve(40000); }
    MemoryManager* GetMemoryManager() const override { return nullptr; }
    bool ReturnVObjectToPool(VFoundation::VObjectRef<VFoundation::VObject>& object) noexcept override
    {
        if (returned.size() < returned.capacity()) returned.push_back(std::move(object));
        object.reset();
        return true;
    }
    std::vector<VFoundation::VObjectRef<VFoundation::VObject>> returned;
};

// A map on a real port with the two delegates faked.
class BindingMapTest : public BindingTest
{
protected:
    using Port = BindingMap::Port;
    void SetUp() override
    {
        BindingTest::SetUp();
        m_port = std::make_unique<Port>(64);
        m_port->RegisterMessageOfType(VMessaging::TMessage<4, 4>::TheClass(), 64);
        m_port->editorMessagingEnabled = true;
        m_map = VFoundation::MakeRef<BindingMap>(m_port.get(), 128, &m_selection, &m_handBack);
    }
    void TearDown() override
    {
        m_map.reset();
        m_handBack.returned.clear();
        m_port.reset();
    }

    std::unique_ptr<Port> m_port;
    FakeSelection m_selection;
    FakeHandBack m_handBack;
    VFoundation::VObjectRef<BindingMap> m_map;
};

} // namespace TorvaTest
