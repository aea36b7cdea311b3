/*
 * Loads the strip's controls from a skin and turns their events into window commands. Both
 * handlers end in Send, and so does UpdateStatus when it takes the selection off the downloads
 * tab. The page group stores its selection as a button index, while ShowTab and UpdateStatus find
 * buttons by name, so the order of buttons in the skin matters: index 0 has to be the products
 * page.
 */
#include "Toolbar.h"

#include "Bracklin.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "VWindowDelegate.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(Toolbar, VCtrl::CtrlPanel)

namespace {

// Without an application object the answer is offline, which disables whatever depends on it.
bool IsOnline()
{
    return Bracklin::Exists() && Bracklin::GetBracklin()->online.load();
}

} // namespace

Toolbar::Toolbar(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    LoadSkin();
}

Toolbar::~Toolbar() = default;

void Toolbar::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(Paths::GetResourcesFolder().CopyWithPathComponentAppended("Toolbar.skin"),
                                             true, true, false, false);
    Connect(m_updatesButton, "CheckForUpdatesButton", [this](const VCtrl::CtrlEvent&) { Send(kShowUpdatesCommand); },
            0);
    Connect(m_pageGroup, "PageGroup",
            [this](const VCtrl::CtrlEvent&) {
                Send(m_pageGroup && m_pageGroup->IntValue() == 0 ? kShowProductsCommand : kShowDownloadsCommand);
            },
            0);
    if (m_pageGroup)
        for (const auto& button : m_pageGroup->GetButtons())
            button->SetText(GUIHelper::Translate(button->GetName() == "DownloadButton" ? "Downloads" : "Licenses"));
    if (m_updatesButton) m_updatesButton->SetText(GUIHelper::Translate("Updates"));
}

void Toolbar::ShowTab(const SString& name)
{
    if (!m_pageGroup) return;
    // The match is exact: "Download" finds only a button named "DownloadButton".
    const SString wanted = name + "Button";
    const auto& buttons = m_pageGroup->GetButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (buttons[i]->GetName() != wanted) continue;
        m_pageGroup->SetValue(int(i));
        m_pageGroup->Invalidate();
        return;
    }
}

int Toolbar::GetActiveTabIndex() const
{
    return m_pageGroup ? m_pageGroup->IntValue() : -1;
}

void Toolbar::SetButtonEnablement(bool flag)
{
    // The online state is read at the time of the call, so a later change reaches the button only
    // through another call.
    if (m_updatesButton) m_updatesButton->SetEnabled(flag && IsOnline());
}

void Toolbar::UpdateStatus()
{
    if (!m_pageGroup) return;
    const auto& buttons = m_pageGroup->GetButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Here a name only has to contain "Download", and the first such button is the only one
        // handled.
        if (buttons[i]->GetName().StdString().find("Download") == std::string::npos) continue;
        buttons[i]->SetEnabled(IsOnline());
        if (m_pageGroup->IntValue() == int(i))
        {
            m_pageGroup->SetValue(0);
            Send(kShowProductsCommand);
        }
        break;
    }
    Invalidate();
}

void Toolbar::Send(int command)
{
    if (m_delegate) m_delegate->WindowCommand(command, nullptr);
}
