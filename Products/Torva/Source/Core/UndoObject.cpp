/*
 * Moves an entry's message either to the audio side or back to its pool, and drops the reference
 * both ways, so Process cannot post the same message twice.
 */
#include "UndoObject.h"

#include "MessageType.h"

V_IMPLEMENT_CLASS(UndoObject, VFoundation::VObject)

UndoObject::UndoObject(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

UndoObject::~UndoObject() = default;

void UndoObject::Dispose(VFoundation::VObjectRef<VMessaging::Message>& message)
{
    if (!message) return;
    if (m_port)
    {
        message->Uninitialize();
        m_port->DisposeOfMessage(message);
    }
    message.reset();
}

void UndoObject::Post(VFoundation::VObjectRef<VMessaging::Message>& message)
{
    if (!message) return;
    // A message the queue refuses goes back to its pool inside the port.
    if (m_port) m_port->PostMessageToSynth(message);
    message.reset();
}

void UndoObject::ClearMessage()
{
    // Without a port the message stays held; calling Dispose would release it instead of returning
    // it to a pool.
    if (m_port) Dispose(m_message);
}

void UndoObject::Process()
{
    if (m_port) Post(m_message);
}

bool UndoObject::SendCheckpoint()
{
    return m_port && m_port->PostGlobalMessageToSynth(MessageType::e_undoRedoCheckpoint, {});
}
