#pragma once
// One step of the undo history: what puts the model back as it was before an
// edit. This kind holds one pooled message for the audio side; the others
// (MultiMessageUndoObject, AllocationUndoObject) hold several, or a copy of a
// model object. Entries live on the editor side; only their messages cross.

#include "Message.h"
#include "MessagePort.h"
#include "SString.h"
#include "VObject.h"

class AudioFileManager;
class IRedoProvider;

using UndoPort = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

class UndoObject : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(UndoObject)

    explicit UndoObject(VFoundation::VClass* cls = nullptr);
    ~UndoObject() override;
    UndoObject(const UndoObject&) = delete;
    UndoObject& operator=(const UndoObject&) = delete;

    // Hands what the entry holds back to the port's pools unposted: an entry
    // dropped without firing must not shrink them. Editor side.
    virtual void ClearMessage();
    // Posts what the entry holds to the audio side; it holds nothing after.
    // Editor side.
    virtual void Process();
    // e_undoRedoCheckpoint behind the entry's messages; false when no port
    // or the port could not queue it. Editor side.
    bool SendCheckpoint();

    const VFoundation::VObjectRef<VMessaging::Message>& GetMessage() const { return m_message; }
    void SetMessage(VFoundation::VObjectRef<VMessaging::Message> message) { m_message = std::move(message); }
    UndoPort* GetPort() const { return m_port; }
    void SetPort(UndoPort* port) { m_port = port; }
    AudioFileManager* GetAudioFileManager() const { return m_audioFileManager; }
    void SetAudioFileManager(AudioFileManager* manager) { m_audioFileManager = manager; }
    IRedoProvider* GetRedoProvider() const { return m_redoProvider; }
    void SetRedoProvider(IRedoProvider* provider) { m_redoProvider = provider; }
    const VFoundation::SString& GetDescription() const { return m_description; }
    void SetDescription(const VFoundation::SString& description) { m_description = description; }

protected:
    // Back to its pool when the port takes it; released otherwise.
    void Dispose(VFoundation::VObjectRef<VMessaging::Message>& message);
    // To the audio side through the port; released without one.
    void Post(VFoundation::VObjectRef<VMessaging::Message>& message);

private:
    VFoundation::VObjectRef<VMessaging::Message> m_message;
    UndoPort* m_port = nullptr;
    AudioFileManager* m_audioFileManager = nullptr;
    IRedoProvider* m_redoProvider = nullptr;
    VFoundation::SString m_description;
};
