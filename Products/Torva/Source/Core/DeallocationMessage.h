#pragma once
// The message that carries an object the audio thread dropped to the editor
// thread, where the memory manager releases it or pools it again.

#include "Message.h"

class DeallocationMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(DeallocationMessage)

    DeallocationMessage();
    ~DeallocationMessage() override;

    // Takes over the reference; `object` is empty afterwards. Any thread.
    void SetObject(VFoundation::VObjectRef<VFoundation::VObject>&& object) noexcept
    {
        m_object = std::move(object);
    }
    // Hands the reference out, leaving the message empty. Any thread.
    VFoundation::VObjectRef<VFoundation::VObject> TakeObject() noexcept { return std::move(m_object); }
    bool HoldsObject() const noexcept { return static_cast<bool>(m_object); }

    // The port recycles messages on the editor thread: what no handler took
    // is released there. Editor thread.
    void Uninitialize() override;

private:
    VFoundation::VObjectRef<VFoundation::VObject> m_object;
};
