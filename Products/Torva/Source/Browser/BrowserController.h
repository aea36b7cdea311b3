#pragma once
// What the browser page shows and where it is. Stand-in: it keeps the
// objects it is given and a current path, and counts its calls (see
// STANDINS.md). Editor thread.

#include "EditorDelegateUser.h"
#include "Message.h"
#include "MessagePort.h"
#include "SString.h"
#include "StubCalls.h"
#include "VObject.h"

class AllocationManager;
class AudioFileManager;

class BrowserController : public VFoundation::VObject, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(BrowserController)
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    BrowserController();
    ~BrowserController() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }
    void SetAudioFileManager(AudioFileManager* files)
    {
        m_audioFiles = files;
        m_calls.Count("SetAudioFileManager");
    }
    void SetMessagePort(Port* port)
    {
        m_port = port;
        m_calls.Count("SetMessagePort");
    }
    void SetAllocationManager(AllocationManager* allocation)
    {
        m_allocation = allocation;
        m_calls.Count("SetAllocationManager");
    }
    void NavigateToLastRegistryLocation() { m_calls.Count("NavigateToLastRegistryLocation"); }
    const VFoundation::SString& GetCurrentPath() const { return m_currentPath; }
    void RefreshCurrentPath() { m_calls.Count("RefreshCurrentPath"); }
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    AudioFileManager* m_audioFiles = nullptr;
    Port* m_port = nullptr;
    AllocationManager* m_allocation = nullptr;
    VFoundation::SString m_currentPath;
};
