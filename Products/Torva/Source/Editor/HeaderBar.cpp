#include "HeaderBar.h"

#include "MessageType.h"

HeaderBar::HeaderBar(Torva* torva) : m_torva(torva) {}

HeaderBar::~HeaderBar() = default;

void HeaderBar::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    default:
        break;
    }
}
