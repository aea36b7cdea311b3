#pragma once
// The editor's header bar: the transport, the master level with the logo as
// its meter, the tempo, learn mode and the engine strip. Its buttons post
// edits to the audio side and show only what the audio side answers; the
// tick lights the meter and the indicators. It also holds the parts that
// other subsystems reach (saving the preset, the export dialog, the
// missing-files dialog) and the names of the loaded preset, engines and kits.

#include "CAutoTimerCallback.h"
#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IFileFindPanel.h"
#include "ILearnDelegate.h"
#include "IPathDelegate.h"
#include "IRedoProvider.h"
#include "Message.h"
#include "SString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "VObject.h"

class AboutPanel;
namespace VCtrl {
class CtrlButton;
class CtrlEvent;
class CtrlLabel;
class CtrlSlider;
class CtrlTempoBox;
} // namespace VCtrl
class EditorEngineSelectors;
class ExportPanel;
class Torva;
class TorvaLogo;

class HeaderBar : public VCtrl::CtrlPanel,
                  public EditorDelegateUser,
                  public VMessaging::IMessageHandler,
                  public VCtrl::CAutoTimerCallback,
                  public IRedoProvider,
                  public ILearnDelegate,
                  public IPathDelegate
{
public:
    V_DECLARE_CLASS(HeaderBar)

    static constexpr const char kSkinName[] = "HeaderBar.skin";
    // 0 dB on the decibel curve.
    static constexpr float kUnityGain = 0.7937005f;
    static constexpr int kIndicatorTicks = 10;
    static constexpr double kStallSeconds = 2.0;
    static constexpr const char kMasterGainUndo[] = "Master channel gain";
    static constexpr const char kRetroUndo[] = "Retro recorded";

    // Made by class name from the root skin: the instrument comes with the
    // delegate.
    HeaderBar() : HeaderBar(nullptr) {}
    explicit HeaderBar(Torva* torva);
    ~HeaderBar() override;
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;

    // Loads "HeaderBar.skin" and connects what it finds; every control is
    // optional.
    void LoadSkin();
    void SetDelegate(IEditorDelegate* delegate) override;

    // Editor thread.
    void HandleMessage(VMessaging::Message* message) override;
    void ATC_Tick() override;
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    // In song mode the song editor takes the grab at once; otherwise the
    // current pattern is replaced by a copy holding the recorded steps.
    void GrabRetroRecording();
    void UpdateHostName(const VFoundation::SString& name);
    void SetMemoryUsage(uint64_t bytes);
    // The window's scale changed; counted until the preferences dialog
    // exists to take it.
    void UIScaleChanged() { ++m_uiScaleChanges; }
    int GetUIScaleChangeCount() const { return m_uiScaleChanges; }

    // --- the file menu and the content file dialogs (HeaderBarFiles.cpp)
    // One remembered dialog location.
    struct DialogPath
    {
        VFoundation::SString folder;
        VFoundation::SString fileName; // with its extension
        // Until a file of this kind was saved or loaded every save asks.
        bool firstUse = true;
    };
    // The six locations of one engine.
    struct PathInfo
    {
        DialogPath engine, kit, pad, pattern, patternBank, midiPattern;
    };
    // Writes the file at the full path; true when it was written.
    using SaveFunction = std::function<bool(const VFoundation::SString&)>;
    static constexpr const char kSaveFailedText[] = "Failed to save file to disk.";
    static constexpr const char kNoSynthControlText[] = "Failed to aquire control of the synth process thread";
    static constexpr const char kMappingLoadFailedText[] =
        "Unable to load the mapping. More detailed information can be found in the run time log";
    // Open mappings asks this often whether the audio side is held, sleeping
    // this long after each no.
    static constexpr int kSynthLockChecks = 6;
    static constexpr unsigned kSynthLockSleepMs = 125;

    // Every location in the documents root with its default name.
    // Construction, after the skin.
    void SetupDialogPaths();
    // The file menu below LoadButton, built afresh on each click. Editor thread.
    void ShowFileMenu();
    // The open dialog for one kind; the choice moves the location and goes to
    // the allocation manager. Editor thread.
    void Load(const VFoundation::SString& extension, const VFoundation::SString& filterDescription,
              const VFoundation::SString& noun, DialogPath& location);
    // Writes one kind: straight to the remembered file when it may, else
    // where the save dialog says. True when written; a cancel sets
    // *cancelled and changes nothing, a failure alerts and changes nothing.
    // Editor thread.
    bool Save(const VFoundation::SString& extension, const VFoundation::SString& filterDescription,
              DialogPath& location, const SaveFunction& save, bool saveAs, bool* cancelled = nullptr);
    // The whole state as a preset; true only when it was written, and then
    // the instrument counts as saved. Editor thread (also the standalone
    // shell's save question and the allocation manager before a new preset).
    bool SavePreset(bool saveAs);
    // A loaded file moves its kind's location; an engine outside 0..7 means
    // the current one. Editor thread.
    void UpdatePath(const VFoundation::VString& path, int engine) override;
    // Loads a mapping file with the audio side held, or saves the bindings.
    // Editor thread.
    void OpenMappings();
    void SaveMappings();
    const DialogPath& GetPresetDialogPath() const { return m_presetPath; }
    const DialogPath& GetMappingDialogPath() const { return m_mappingPath; }
    const DialogPath& GetVexoDialogPath() const { return m_vexoPath; }
    // An engine outside 0..7 means the current one.
    const PathInfo& GetEnginePaths(int engine) const { return m_enginePaths[EngineOrCurrent(engine)]; }

    // What makes the missing-files dialog on the first e_runFindFile; with
    // none the message shows nothing.
    void SetFileFindPanelFactory(IFileFindPanel::Factory factory) { m_fileFindPanelFactory = std::move(factory); }
    IFileFindPanel* GetFileFindPanel() const { return m_fileFindPanel.get(); }

    // Made on the first e_updateExportAsAudio and kept; null until then.
    ExportPanel* GetExportPanel() const { return m_exportPanel.get(); }
    // Made on the first e_updateOpenAbout and kept; null until then.
    AboutPanel* GetAboutPanel() const { return m_aboutPanel.get(); }

    // The menus and the undo controls come later; until then these hooks
    // are what their buttons and the tick call.
    std::function<void()> onOptionsMenu, onToolsMenu, onHelpMenu, onUndoButton, onRedoButton,
        onUndoHistory, onRedoHistory, onUndoRefresh;

    // The MIDI console's parts, made by the help menu; until then every
    // line waits and the monitor flag is lowered on each tick.
    struct Console
    {
        std::function<bool()> isVisible;
        std::function<void(const VFoundation::SString&)> push;
        VCtrl::CtrlButton* notes = nullptr;
        VCtrl::CtrlButton* controllers = nullptr;
        VCtrl::CtrlButton* other = nullptr;
    };
    void SetConsole(Console console) { m_console = std::move(console); }
    const std::vector<VFoundation::SString>& GetConsoleLines() const { return m_consoleLines; }

    VCtrl::Ctrl* GetControl(const std::string& name) const;
    VCtrl::CtrlButton* GetButton(const std::string& name) const;
    VCtrl::CtrlSlider* GetGlobalGain() const { return m_globalGain; }
    VCtrl::CtrlTempoBox* GetTempoBox() const { return m_tempoBox; }
    const ConversionFunctions& GetGainConverter() const { return m_gainConverter; }
    bool IsAudioStalled() const { return m_audioStalled; }
    // The calendar clock of the stall test, in seconds; tests move it.
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    const VFoundation::SString& GetLastHostTitle() const { return m_lastHostTitle; }

private:
    static constexpr int kEngines = 8;

    void ConnectControls();
    void ConnectGlobalGain();
    void PostGain();
    void RecordGainUndo();
    void ResetGain();
    void EditGain();
    void ShowGainMenu(const VCtrl::CtrlEvent& event);
    void ApplyEdit(const VCtrl::CtrlEvent& event);
    void LearnButtonChanged();
    void LearnStateChanged(bool learn);
    void SongStateChanged(bool touchValues);
    void SetButtonState(VCtrl::CtrlButton* button, bool on);
    void SetTempoUnlessModal(float tempo);
    void ConsoleLine(const VMessaging::Message& message);
    void StallStep();
    void ShowKitName();
    void ShowExportPanel();
    void ShowAboutPanel();
    void PostGlobal(uint32_t type, const VFoundation::VValue& value);
    void SendToSynth(uint32_t type);
    bool IsLearning() const;

    Torva* m_torva;
    VCtrl::CtrlSlider* m_globalGain = nullptr;
    VCtrl::CtrlTempoBox* m_tempoBox = nullptr;
    EditorEngineSelectors* m_engineSelectors = nullptr;
    VCtrl::CtrlLabel* m_presetLabel = nullptr;
    VCtrl::CtrlLabel* m_kitLabel = nullptr;
    TorvaLogo* m_masterVU = nullptr;
    VCtrl::CtrlLabel* m_memoryUsageBox = nullptr;
    VCtrl::CtrlButton* m_midiIndi = nullptr;
    VCtrl::CtrlButton* m_voiceIndi = nullptr;
    VCtrl::CtrlButton* m_metroVolLearnButton = nullptr;
    VCtrl::CtrlButton* m_optionsButton = nullptr;
    VCtrl::CtrlButton* m_panicButton = nullptr;
    VCtrl::CtrlButton* m_quantizeButton = nullptr;
    VCtrl::CtrlButton* m_playButton = nullptr;
    VCtrl::CtrlButton* m_recButton = nullptr;
    VCtrl::CtrlButton* m_retroButton = nullptr;
    VCtrl::CtrlButton* m_learnButton = nullptr;
    VCtrl::CtrlButton* m_undoButton = nullptr;
    VCtrl::CtrlButton* m_redoButton = nullptr;
    VCtrl::CtrlButton* m_undoHistory = nullptr;
    VCtrl::CtrlButton* m_redoHistory = nullptr;
    VCtrl::CtrlButton* m_metroButton = nullptr;
    VCtrl::CtrlButton* m_songButton = nullptr;
    VCtrl::CtrlButton* m_loopButton = nullptr;
    VCtrl::CtrlButton* m_restartButton = nullptr;
    VCtrl::CtrlButton* m_loadButton = nullptr;
    VCtrl::CtrlButton* m_toolButton = nullptr;
    VCtrl::CtrlButton* m_helpButton = nullptr;

    ConversionFunctions m_gainConverter;
    // The level outside any drag: what the undo entry of the next press keeps.
    float m_settledGain = 0.0f;
    int m_midiIndicatorTicks = 0;
    int m_voiceIndicatorTicks = 0;
    bool m_audioStalled = false;
    std::function<double()> m_clock;
    Console m_console;
    std::vector<VFoundation::SString> m_consoleLines;
    VFoundation::SString m_lastHostTitle;

    // --- the file menu and the content file dialogs
    bool HandleFileCommand(uint32_t type);
    void PostFileCommand(uint32_t type);
    size_t EngineOrCurrent(int engine) const;
    PathInfo& CurrentEnginePaths() { return m_enginePaths[EngineOrCurrent(-1)]; }
    void ProposeName(const VFoundation::SString& extension, VFoundation::SString& name) const;
    void ShowPresetName(const VFoundation::SString& fileName);
    void ShowKitFileName(const VFoundation::SString& fileName);
    bool HoldAudioSide();
    void ReleaseAudioSide(bool held);
    DialogPath m_presetPath;
    DialogPath m_mappingPath;
    DialogPath m_vexoPath;
    std::array<PathInfo, kEngines> m_enginePaths;
    IFileFindPanel::Factory m_fileFindPanelFactory;
    std::unique_ptr<IFileFindPanel> m_fileFindPanel;
    VFoundation::VObjectRef<ExportPanel> m_exportPanel;
    VFoundation::VObjectRef<AboutPanel> m_aboutPanel;
    int m_uiScaleChanges = 0;
};
