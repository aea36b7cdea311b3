/*
 * Extends the base entry with a list of further messages, which Process posts and ClearMessage
 * disposes of after the base class has dealt with its own. Both empty a place before handing its
 * message on, so the list no longer holds what has left it.
 */
#include "MultiMessageUndoObject.h"

V_IMPLEMENT_CLASS(MultiMessageUndoObject, UndoObject)

MultiMessageUndoObject::MultiMessageUndoObject(VFoundation::VClass* cls)
    : UndoObject(cls ? cls : TheClass()),
      m_messages(VFoundation::VObjectArrayTmpl<VMessaging::Message>::NewTyped())
{
}

MultiMessageUndoObject::~MultiMessageUndoObject() = default;

void MultiMessageUndoObject::AddMessage(const VFoundation::VObjectRef<VMessaging::Message>& message)
{
    m_messages->AddObjectTyped(message);
}

void MultiMessageUndoObject::ReserveMessages(uint64_t count)
{
    // An array that already holds places stays, since a new one would drop their messages.
    if (m_messages->IsEmpty()) m_messages = VFoundation::MakeRef<VFoundation::VObjectArrayTmpl<VMessaging::Message>>(count);
}

VFoundation::VObjectRef<VMessaging::Message> MultiMessageUndoObject::GetMessage(int32_t index) const
{
    // Negatives must be refused before the cast, where -1 would become a huge index.
    if (index < 0 || index >= GetNumberOfMessages()) return {};
    return m_messages->ObjectAtIndex(static_cast<uint64_t>(index));
}

void MultiMessageUndoObject::Process()
{
    UndoObject::Process();
    for (uint64_t i = 0; i < m_messages->GetCount(); ++i)
    {
        VFoundation::VObjectRef<VMessaging::Message> message = m_messages->ObjectAtIndex(i);
        m_messages->ReplaceObjectAtIndexTyped({}, i);
        Post(message);
    }
}

void MultiMessageUndoObject::ClearMessage()
{
    UndoObject::ClearMessage();
    for (uint64_t i = 0; i < m_messages->GetCount(); ++i)
    {
        VFoundation::VObjectRef<VMessaging::Message> message = m_messages->ObjectAtIndex(i);
        m_messages->ReplaceObjectAtIndexTyped({}, i);
        Dispose(message);
    }
    // Process leaves its emptied places counted; here they go too.
    m_messages->RemoveAllObjects();
}
