#pragma once
// A panel's place among the message port's editor-side handlers, held as a
// value: it unregisters when it goes, so a panel freed with its page (or a
// skin reload, or the editor closed) is never called again. Editor thread.

#include "IEditorDelegate.h"
#include "MessagePort.h"

class PortRegistration
{
public:
    PortRegistration() = default;
    ~PortRegistration() { Reset(); }
    PortRegistration(const PortRegistration&) = delete;
    PortRegistration& operator=(const PortRegistration&) = delete;

    // Leaves any earlier port first; a null port only leaves.
    void Register(IEditorDelegate::Port* port, const VFoundation::VClass* cls, VMessaging::IMessageHandler* handler)
    {
        Reset();
        if (!port || !cls || !handler) return;
        port->RegisterHandler(cls, handler, port->EditorHandlers());
        m_port = port;
        m_class = cls;
        m_handler = handler;
    }
    void Reset()
    {
        if (m_port) m_port->UnregisterHandler(m_class, m_handler);
        m_port = nullptr;
        m_class = nullptr;
        m_handler = nullptr;
    }
    IEditorDelegate::Port* GetPort() const { return m_port; }

private:
    IEditorDelegate::Port* m_port = nullptr;
    const VFoundation::VClass* m_class = nullptr;
    VMessaging::IMessageHandler* m_handler = nullptr;
};
