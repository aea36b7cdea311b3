#pragma once
// An undo entry that posts several messages together, for edits that touched
// several targets at once (the mute of several engines, several scenes).

#include "UndoObject.h"
#include "VObjectArray.h"

class MultiMessageUndoObject : public UndoObject
{
public:
    V_DECLARE_CLASS(MultiMessageUndoObject)

    explicit MultiMessageUndoObject(VFoundation::VClass* cls = nullptr);
    ~MultiMessageUndoObject() override;

    // Editor side.
    void ClearMessage() override;
    // Its own message first, then the added ones in the order they came;
    // every place is empty afterwards.
    void Process() override;

    // The entry keeps its own reference. Editor side.
    void AddMessage(const VFoundation::VObjectRef<VMessaging::Message>& message);
    using UndoObject::GetMessage;
    // Empty outside 0 .. count - 1, and for a place already posted.
    VFoundation::VObjectRef<VMessaging::Message> GetMessage(int32_t index) const;
    int32_t GetNumberOfMessages() const { return static_cast<int32_t>(m_messages->GetCount()); }
    // Room for that many, so adding up to them allocates nothing; only while
    // the entry holds none. Editor side.
    void ReserveMessages(uint64_t count);

    // Kept for the panel that made the entry; nothing here reads it.
    int32_t GetTag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }

private:
    VFoundation::VObjectRef<VFoundation::VObjectArrayTmpl<VMessaging::Message>> m_messages;
    int32_t m_tag = 0;
};
