#pragma once
// The editor's header bar. Headless until the editor shell lands: it holds the
// parts that other subsystems reach (saving the preset, the export dialog, the
// missing-files dialog) and takes the editor-side messages meant for them.

#include "IFileFindPanel.h"
#include "Message.h"

#include <memory>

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

    // What makes the missing-files dialog on the first e_runFindFile; with
    // none the message shows nothing.
    void SetFileFindPanelFactory(IFileFindPanel::Factory factory) { m_fileFindPanelFactory = std::move(factory); }
    IFileFindPanel* GetFileFindPanel() const { return m_fileFindPanel.get(); }

private:
    Torva* m_torva;
    IFileFindPanel::Factory m_fileFindPanelFactory;
    std::unique_ptr<IFileFindPanel> m_fileFindPanel;
};
