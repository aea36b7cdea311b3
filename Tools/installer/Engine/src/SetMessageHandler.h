#pragma once
// How instructions reach the wizard window: the window implements this
// interface and registers itself in three process-wide hooks (message, reboot,
// notification) when it is made. With a hook empty the instruction skips the
// call and succeeds. The hooks are set on the main thread and read from the
// installer thread.

#include "SString.h"

class CSetMessageHandler
{
public:
    virtual ~CSetMessageHandler() = default;

    // The text for the window's message line.
    virtual void SetMessage(const VFoundation::SString& text) = 0;
    virtual void SetRebootRequired() = 0;
    // Marks a notification pending and not yet dismissed.
    virtual void PostNotification(const VFoundation::SString& text) = 0;
    // True once the user has dismissed the notification.
    virtual bool IsNotificationDone() = 0;
};

// Puts the handler into all three hooks.
void RegisterSetMessageHandler(CSetMessageHandler* handler);
// Empties the hooks that hold this handler; the window calls it before it
// goes, so no instruction calls a handler that no longer exists.
void UnregisterSetMessageHandler(CSetMessageHandler* handler);

CSetMessageHandler* GetMessageHook();
CSetMessageHandler* GetRebootHook();
CSetMessageHandler* GetNotificationHook();
