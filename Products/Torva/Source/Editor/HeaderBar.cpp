#include "HeaderBar.h"

#include "MessageType.h"

HeaderBar::HeaderBar(Torva* torva) : m_torva(torva) {}

HeaderBar::~HeaderBar() = default;

void HeaderBar::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_runFindFile:
        if (!m_fileFindPanel && m_fileFindPanelFactory) m_fileFindPanel = m_fileFindPanelFactory(m_torva);
        if (m_fileFindPanel) m_fileFindPanel->Show();
        break;
    default:
        break;
    }
}
