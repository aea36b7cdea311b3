/*
 * Loads the panel's skin from the resource folder, then binds the label and progress bar by name,
 * sets the bar to zero and shows the text; the binding has to follow the load, since the skin
 * supplies those children.
 */
#include "ImportPanel.h"

#include "Paths.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(ImportPanel, VCtrl::CtrlPanel)

ImportPanel::ImportPanel(const SString& text) : CtrlPanel(TheClass())
{
    // Outside a bundle there is no resource folder: the panel stays empty.
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(skin, false, false, false, false);
    }
    SetDisplayName(SString(kDisplayName));
    Connect(m_label, SString(kLabelName), -1, nullptr);
    Connect(m_progressBar, SString(kProgressBarName), -1, nullptr);
    if (m_progressBar) m_progressBar->SetValue(0.0f);
    if (m_label) m_label->SetValue(text);
}

ImportPanel::~ImportPanel() = default;
