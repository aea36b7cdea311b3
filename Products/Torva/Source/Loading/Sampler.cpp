#include "Sampler.h"

#include "LifecycleTrace.h"
#include "Message.h"

V_IMPLEMENT_CLASS(Sampler, VFoundation::VObject)

Sampler::Sampler() : VObject(TheClass())
{
    LifecycleTrace::Record("+Sampler");
}

Sampler::~Sampler()
{
    LifecycleTrace::Record("-Sampler");
}

void Sampler::HandleMessage(VMessaging::Message* message) noexcept
{
    if (message) m_calls.Add(kMessage, message->GetMessageType());
}
