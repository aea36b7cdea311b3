#pragma once
// The editor's header bar. Headless until the editor shell lands: it holds the
// parts that other subsystems reach (saving the preset, the export dialog, the
// missing-files dialog) and takes the editor-side messages meant for them.

#include "Message.h"
#include "VObject.h"

class ExportPanel;
class Torva;

class HeaderBar : public VMessaging::IMessageHandler
{
public:
    explicit HeaderBar(Torva* torva);
    ~HeaderBar() override;
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;

    // Editor thread.
    void HandleMessage(VMessaging::Message* message) override;

    // Made on the first e_updateExportAsAudio and kept; null until then.
    ExportPanel* GetExportPanel() const { return m_exportPanel.get(); }

private:
    void ShowExportPanel();

    Torva* m_torva;
    VFoundation::VObjectRef<ExportPanel> m_exportPanel;
};
