#include "HeaderBar.h"

#include "ExportPanel.h"
#include "MessageType.h"
#include "Torva.h"

HeaderBar::HeaderBar(Torva* torva) : m_torva(torva) {}

HeaderBar::~HeaderBar() = default;

void HeaderBar::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_updateExportAsAudio:
        ShowExportPanel();
        break;
    default:
        break;
    }
}

void HeaderBar::ShowExportPanel()
{
    if (!m_exportPanel)
    {
        m_exportPanel = ExportPanel::NewTyped();
        m_exportPanel->SetTorva(m_torva);
        m_exportPanel->SetDelegate(m_torva);
    }
    m_exportPanel->Show();
}
