#pragma once
// The editor's header bar. Headless until the editor shell lands: it holds the
// parts that other subsystems reach (saving the preset, the export dialog, the
// missing-files dialog) and takes the editor-side messages meant for them.
// It sits in the editor's control tree and shows the names of the loaded
// preset, engines and kits, which the loading hub keeps up to date.

#include "Ctrl.h"
#include "EditorDelegateUser.h"
#include "IFileFindPanel.h"
#include "IPathDelegate.h"
#include "Message.h"
#include "SString.h"

#include <array>
#include <memory>
#include "VObject.h"

class AboutPanel;
class ExportPanel;
class Torva;

class HeaderBar : public VCtrl::Ctrl, public VMessaging::IMessageHandler, public IPathDelegate, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(HeaderBar)

    // Made by class name from the root skin: the instrument comes with the
    // delegate.
    HeaderBar() : HeaderBar(nullptr) {}
    explicit HeaderBar(Torva* torva);
    void SetDelegate(IEditorDelegate* delegate) override;
    ~HeaderBar() override;
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;

    // Editor thread.
    void HandleMessage(VMessaging::Message* message) override;
    // The window's scale changed; counted until the bar lays itself out.
    void UIScaleChanged() { ++m_uiScaleChanges; }
    int GetUIScaleChangeCount() const { return m_uiScaleChanges; }

    // Saves the whole state as a preset: to the last saved path, or (with
    // ask, or without one) where the save dialog says. True when saved,
    // false when the user cancelled or the file could not be written.
    // Editor thread.
    bool SavePreset(bool ask);
    const VFoundation::SString& GetPresetPath() const { return m_presetPath; }

    // By the path's extension: a preset names the preset, an engine or a kit
    // file the engine's engine or kit. Editor thread.
    void UpdatePath(const VFoundation::VString& path, int engine) override;
    const VFoundation::SString& GetPresetName() const { return m_presetName; }
    VFoundation::SString GetEngineName(int engine) const;
    VFoundation::SString GetKitName(int engine) const;

    // What makes the missing-files dialog on the first e_runFindFile; with
    // none the message shows nothing.
    void SetFileFindPanelFactory(IFileFindPanel::Factory factory) { m_fileFindPanelFactory = std::move(factory); }
    IFileFindPanel* GetFileFindPanel() const { return m_fileFindPanel.get(); }

    // Made on the first e_updateExportAsAudio and kept; null until then.
    ExportPanel* GetExportPanel() const { return m_exportPanel.get(); }
    // Made on the first e_updateOpenAbout and kept; null until then.
    AboutPanel* GetAboutPanel() const { return m_aboutPanel.get(); }

private:
    static constexpr int kEngines = 8;

    void ShowExportPanel();
    void ShowAboutPanel();

    Torva* m_torva;
    VFoundation::SString m_presetPath;
    VFoundation::SString m_presetName;
    std::array<VFoundation::SString, kEngines> m_engineNames;
    std::array<VFoundation::SString, kEngines> m_kitNames;
    IFileFindPanel::Factory m_fileFindPanelFactory;
    std::unique_ptr<IFileFindPanel> m_fileFindPanel;
    VFoundation::VObjectRef<ExportPanel> m_exportPanel;
    VFoundation::VObjectRef<AboutPanel> m_aboutPanel;
    int m_uiScaleChanges = 0;
};
