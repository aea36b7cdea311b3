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
class ColoursPanel;
namespace VCtrl {
class CtrlButton;
class CtrlEvent;
class CtrlLabel;
class CtrlListBox;
class CtrlOptionMenu;
class CtrlSlider;
class CtrlTempoBox;
class VWindow;
class ZIRRuntimeWindow;
} // namespace VCtrl
class EditorEngineSelectors;
class ExportPanel;
class OptionsPanel;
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
    // The preferences dialog: made on the first request and kept; the
    // scale changing elsewhere reaches it once it exists.
    void ShowOptionsPanel();
    OptionsPanel* GetOptionsPanel() const { return m_optionsPanel.get(); }
    void UIScaleChanged();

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
    // The same with the dialog in the editor's window: returns at once, done
    // hears (written, cancelled) once the user has answered.
    using SaveDone = std::function<void(bool saved, bool cancelled)>;
    void SaveThen(const VFoundation::SString& extension, const VFoundation::SString& filterDescription,
                  DialogPath& location, const SaveFunction& save, bool saveAs, SaveDone done);
    // The whole state as a preset; true only when it was written, and then
    // the instrument counts as saved. Its dialog is modal: for callers that
    // need the answer before they go on (the standalone shell's save
    // question, the allocation manager before a new preset). Editor thread.
    bool SavePreset(bool saveAs);
    // The file menu's preset save: the dialog in the editor's window, the
    // instrument marked saved once the file is written; done hears whether
    // it was.
    void SavePresetThen(bool saveAs, std::function<void(bool saved)> done = {});
    // A loaded file moves its kind's location; an engine outside 0..7 means
    // the current one. Editor thread.
    void UpdatePath(const VFoundation::VString& path, int engine) override;
    // Loads a mapping file with the audio side held, or saves the bindings.
    // Editor thread.
    void OpenMappings();
    void SaveMappings();
    // What the dialogs' answers do: load the chosen file.
    void LoadChosen(const VFoundation::SString& chosen, DialogPath& location);
    void LoadMappings(const VFoundation::SString& chosen);
    const DialogPath& GetPresetDialogPath() const { return m_presetPath; }
    const DialogPath& GetMappingDialogPath() const { return m_mappingPath; }
    const DialogPath& GetVexoDialogPath() const { return m_vexoPath; }
    // An engine outside 0..7 means the current one.
    const PathInfo& GetEnginePaths(int engine) const { return m_enginePaths[EngineOrCurrent(engine)]; }

    // What makes the missing-files dialog on the first e_runFindFile (the
    // real dialog unless a test sets its own); with none the message shows
    // nothing.
    void SetFileFindPanelFactory(IFileFindPanel::Factory factory) { m_fileFindPanelFactory = std::move(factory); }
    IFileFindPanel* GetFileFindPanel() const { return m_fileFindPanel.get(); }

    // Made on the first e_updateExportAsAudio and kept; null until then.
    ExportPanel* GetExportPanel() const { return m_exportPanel.get(); }
    // Made on the first e_updateOpenAbout and kept; null until then.
    AboutPanel* GetAboutPanel() const { return m_aboutPanel.get(); }


    // --- the options menu and the undo controls (editor thread)
    static constexpr int kUndoHistorySteps = 16;
    static constexpr const char kUndoUnresponsiveAlert[] =
        "Undo manager is unresponsive.  Please save your work in a new file and restart.";
    // Built afresh from the current settings and shown below OptionsButton.
    void ShowOptionsMenu();
    // One request: fired at once when the manager is ready, else counted and
    // run by a later tick.
    void UndoRequest();
    void RedoRequest();
    // The buttons' enables for the learn state, then at most one waiting step.
    void RefreshUndo(bool learn);
    // The most recent steps, below the pressed history button; the point is
    // not used.
    void DoShowUndoRedoMenu(const VCtrl::TPoint<int>& point, bool redo);
    int GetPendingUndoCount() const { return m_pendingUndoCount; }
    int GetPendingRedoCount() const { return m_pendingRedoCount; }

    // --- The tools and help menus and the consoles (HeaderBarTools.cpp).
    // Editor thread.
    static constexpr const char kMIDIConsoleSkinName[] = "MIDIDisplayPanel.skin";
    static constexpr const char kMIDIConsoleTitle[] = "Torva2 MIDI Console";
    static constexpr const char kColourConsoleTitle[] = "Torva colours";
    static constexpr int kMIDIConsoleLines = 100;
    static constexpr const char kResetQuestion[] =
        "Are you sure you want to reset Torva 2 to its default state? This action cannot be undone!";
    static constexpr const char kOverwriteDefaultQuestion[] =
        "You already have a default preset, do you want to overwrite it?";
    static constexpr const char kClearDefaultQuestion[] = "Are you sure you want to remove your default preset?";
    static constexpr const char kSaveFailedAlert[] = "Failed to save file to disk.";
    static constexpr const char kStepEditRefusedAlert[] =
        "Not enough memory was ready for that pattern edit, so it was not applied in full. Please make the edit "
        "again.";
    static constexpr const char kStateTooLargeAlert[] =
        "This instrument's state is too large for the host's project to hold, so the host keeps its last state "
        "that fit (or the state without its patterns). Clear patterns or steps you do not use, then save the "
        "project again.";
    // The rows, read from the options and the instrument as they are now.
    void BuildToolsMenu(VCtrl::CtrlOptionMenu& menu);
    void BuildHelpMenu(VCtrl::CtrlOptionMenu& menu);
    // The root's shared menu, built and hung below the button.
    void ShowToolsMenu();
    void ShowHelpMenu();
    // The three ask first, in the editor's window; No changes nothing.
    void ResetTorva();
    void SaveDefaultPreset();
    void ClearDefaultPreset();
    // What a yes to them does.
    void ResetTorvaAnswered();
    void WriteDefaultPreset();
    void TrashDefaultPreset();
    void FindMissingFiles();
    void ExportAsAudio();
    // The address in the setting key, opened only when it is a web address;
    // the hit only then. False when nothing opened.
    bool OpenWebPage(const char* key, const char* hit);
    void ResetUISize();
    void ResetUIScale();
    void ShowMIDIConsole();
    void ShowDeveloperConsole();
    void ShowColourConsole();
    // The developer windows let go of the editor's root and are released;
    // the editor calls it before its root goes.
    void ReleaseDeveloperWindows();
    const std::vector<VFoundation::SString>& GetConsoleLines() const { return m_consoleLines; }
    VCtrl::VWindow* GetMIDIConsoleWindow() const { return m_midiConsoleWindow.get(); }
    VCtrl::CtrlListBox* GetMIDIConsoleOutput() const { return m_midiConsoleOutput; }
    VCtrl::CtrlButton* GetMIDIConsoleFilter(int which) const;
    VCtrl::ZIRRuntimeWindow* GetDeveloperConsole() const { return m_developerConsole.get(); }
    VCtrl::VWindow* GetColourConsoleWindow() const { return m_colourConsoleWindow.get(); }
    ColoursPanel* GetColourConsolePanel() const { return m_colourConsolePanel.get(); }
    // What writes the default preset; none: the instrument's whole state.
    // Tests make the write fail or throw.
    void SetDefaultPresetWriter(std::function<bool(const VFoundation::SString&)> writer)
    {
        m_defaultPresetWriter = std::move(writer);
    }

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
    void ConsoleStep();
    void MakeMIDIConsole();
    void ShowMenuBelow(VCtrl::CtrlButton* button, void (HeaderBar::*build)(VCtrl::CtrlOptionMenu&));
    void PostToEditorAndDrain(uint32_t type);
    void StallStep();
    void ShowKitName();
    void ShowExportPanel();
    void ShowAboutPanel();
    void ShowFileFindPanel();
    void PostGlobal(uint32_t type, const VFoundation::VValue& value);
    void SendToSynth(uint32_t type);
    bool IsLearning() const;
    // Options menu and undo controls.
    void AddFollowEntries(VCtrl::CtrlOptionMenu& menu);
    void AddPrerollEntries(VCtrl::CtrlOptionMenu& menu);
    void AddRecordingEntries(VCtrl::CtrlOptionMenu& menu);
    void AddMetronomeEntries(VCtrl::CtrlOptionMenu& menu);
    void PostFollowSettings();
    void Request(bool redo);
    void PendingUndoStep();
    bool IsSlicing() const;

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
    std::vector<VFoundation::SString> m_consoleLines;
    VFoundation::SString m_lastHostTitle;

    // --- the file menu and the content file dialogs
    bool HandleFileCommand(uint32_t type);
    void PostFileCommand(uint32_t type);
    size_t EngineOrCurrent(int engine) const;
    PathInfo& CurrentEnginePaths() { return m_enginePaths[EngineOrCurrent(-1)]; }
    void ProposeName(const VFoundation::SString& extension, VFoundation::SString& name) const;
    // True with the remembered file when a save may go there unasked; else
    // false with the name the dialog proposes.
    bool PlainSavePath(const VFoundation::SString& extension, const DialogPath& location, bool saveAs,
                       VFoundation::SString& path) const;
    // Writes, alerts on failure (in the window or modally), moves the
    // location and the labels on success.
    bool WriteSaved(const VFoundation::SString& extension, DialogPath& location, const SaveFunction& save,
                    const VFoundation::SString& path, bool inWindow);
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
    VFoundation::VObjectRef<OptionsPanel> m_optionsPanel;

    // The tools and help menus' windows.
    VFoundation::VObjectRef<VCtrl::VWindow> m_midiConsoleWindow;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_midiConsolePanel;
    VCtrl::CtrlListBox* m_midiConsoleOutput = nullptr;
    VCtrl::CtrlButton* m_midiConsoleNotes = nullptr;
    VCtrl::CtrlButton* m_midiConsoleCCs = nullptr;
    VCtrl::CtrlButton* m_midiConsoleOther = nullptr;
    VFoundation::VObjectRef<VCtrl::ZIRRuntimeWindow> m_developerConsole;
    VFoundation::VObjectRef<VCtrl::VWindow> m_colourConsoleWindow;
    VFoundation::VObjectRef<ColoursPanel> m_colourConsolePanel;
    std::function<bool(const VFoundation::SString&)> m_defaultPresetWriter;

    // Steps asked for while the undo manager waited for the audio side.
    int m_pendingUndoCount = 0;
    int m_pendingRedoCount = 0;
    // The unresponsive alert's modal loop pumps the timer: this tick must
    // not run inside it.
    bool m_showingUndoAlert = false;
};
