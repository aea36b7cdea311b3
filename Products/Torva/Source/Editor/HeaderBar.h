#pragma once
// The editor's header bar. Headless until the editor shell lands: it holds the
// parts that other subsystems reach (saving the preset, the export dialog, the
// missing-files dialog) and takes the editor-side messages meant for them.

#include "Message.h"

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

private:
    Torva* m_torva;
};
