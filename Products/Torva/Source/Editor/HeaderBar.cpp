#include "HeaderBar.h"

#include "AboutPanel.h"
#include "Defines.h"
#include "ExportPanel.h"
#include "FileDialog.h"
#include "MessageType.h"
#include "Paths.h"
#include "Torva.h"
#include "VString.h"

V_IMPLEMENT_CLASS_RECORD(HeaderBar, VCtrl::Ctrl, "HeaderBar")
V_IMPLEMENT_CLASS_FACTORY(HeaderBar)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(HeaderBar)

using VFoundation::SString;

HeaderBar::HeaderBar(Torva* torva) : Ctrl(TheClass()), m_torva(torva) {}

HeaderBar::~HeaderBar() = default;

void HeaderBar::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    m_torva = dynamic_cast<Torva*>(delegate);
}

void HeaderBar::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_runFindFile:
        if (!m_fileFindPanel && m_fileFindPanelFactory) m_fileFindPanel = m_fileFindPanelFactory(m_torva);
        if (m_fileFindPanel) m_fileFindPanel->Show();
        break;
    case MessageType::e_updateExportAsAudio:
        ShowExportPanel();
        break;
    case MessageType::e_updateOpenAbout:
        ShowAboutPanel();
        break;
    default:
        break;
    }
}

bool HeaderBar::SavePreset(bool ask)
{
    if (!m_torva) return false;
    SString path = m_presetPath;
    if (ask || path.IsEmpty())
    {
        SString chosen = path.IsEmpty() ? SString("Untitled") : path.GetLastPathComponent();
        const SString folder = path.IsEmpty() ? Paths::GetUserLocalDocumentsPath() : path.GetDirectoryComponent();
        if (!VCtrl::FileDialog::RunSaveFileDialogWithForcedExtension(
                SString("Save Preset"), folder,
                VCtrl::FileDialog::FileFilter::GetSingleFilters(SString(Defines::kFileExtensionPreset),
                                                                SString("Torva2 Preset")),
                chosen, SString(Defines::kFileExtensionPreset)))
            return false;
        path = chosen;
    }
    if (!m_torva->Serialize(path, false, false)) return false;
    m_torva->DidSave();
    m_presetPath = path;
    m_presetName = path.GetLastPathComponent().CopyWithPathExtensionDeleted();
    return true;
}

void HeaderBar::UpdatePath(const VFoundation::VString& path, int engine)
{
    const SString extension = path.GetPathExtension();
    const SString name = path.GetLastPathComponent().CopyWithPathExtensionDeleted();
    const bool engineKnown = engine >= 0 && engine < kEngines;
    if (extension.IsEmpty()) return;
    const auto is = [&](const char* kind) { return SString::stricmp(extension.CString(), kind) == 0; };
    if (is(Defines::kFileExtensionPreset))
    {
        m_presetName = name;
        m_presetPath = path;
    }
    else if (is(Defines::kFileExtensionEngine) && engineKnown)
        m_engineNames[static_cast<size_t>(engine)] = name;
    else if (is(Defines::kFileExtensionKit) && engineKnown)
        m_kitNames[static_cast<size_t>(engine)] = name;
}

SString HeaderBar::GetEngineName(int engine) const
{
    return engine >= 0 && engine < kEngines ? m_engineNames[static_cast<size_t>(engine)] : SString();
}

SString HeaderBar::GetKitName(int engine) const
{
    return engine >= 0 && engine < kEngines ? m_kitNames[static_cast<size_t>(engine)] : SString();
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

void HeaderBar::ShowAboutPanel()
{
    if (!m_aboutPanel)
    {
        m_aboutPanel = AboutPanel::NewTyped();
        m_aboutPanel->SetTorva(m_torva);
    }
    m_aboutPanel->Show();
}
