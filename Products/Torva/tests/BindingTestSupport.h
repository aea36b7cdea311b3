#pragma once
// What the binding tests share: the start-up calls the bindings rely on, and
// a small factory of bindings.

#include "Binding.h"
#include "Message.h"
#include "MessageType.h"

#include <gtest/gtest.h>

#include <initializer_list>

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

} // namespace TorvaTest
