#pragma once
// The preferences dialog. Most controls only queue an action that runs on
// Confirm and never on Cancel; the interface scale, the style sheet and the
// documents folder are stored at once and put back by Cancel. A new scale is
// kept only when the musician says so two seconds later, so a scale that
// makes the window unusable undoes itself. The header bar makes the dialog
// once and calls Show on every request. Editor thread.

#include "Ctrl.h"
#include "GuiCallback.h"

#include <functional>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlButtonGroup;
class CtrlPopupButton;
class CtrlTextBox;
class CtrlValueStepper;
} // namespace VCtrl
class Torva;

class OptionsPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(OptionsPanel)

    static constexpr const char kSkinName[] = "OptionsPanel.skin";
    static constexpr const char kUsageCategory[] = "ui.open-preferences";
    static constexpr float kAnimationMs = 500.0f;
    static constexpr float kScaleKeepSeconds = 2.0f;
    static constexpr int kMinUndoStages = 1;
    static constexpr int kMaxUndoStages = 250;
    // More than this asks first.
    static constexpr int kUndoStagesWarning = 50;
    static constexpr int kDefaultUndoStages = 20;

    static constexpr const char kRestartNotice[] = "Changes will be applied the next time you start Torva";
    static constexpr const char kUndoMinimumAlert[] = "You must have a minimum of %d undo stages";
    static constexpr const char kUndoMemoryQuestion[] =
        "Are you sure you want this many undo stages? This can dramatically increase memory usage!";
    static constexpr const char kKeepScaleQuestion[] = "Do you want to keep this UI scaling ratio?";
    static constexpr const char kResetPathQuestion[] = "Are you sure you want to reset the Documents path to %s?";
    static constexpr const char kChooseFolderMessage[] = "Please choose a new Torva documents folder";

    // Runs LoadSkin.
    explicit OptionsPanel(VFoundation::VClass* cls = nullptr);
    ~OptionsPanel() override;

    void SetTorva(Torva* torva) { m_torva = torva; }
    // Reads every preference afresh, forgets the last showing's queue and
    // slides the dialog in over the dimmed editor; nothing while no
    // instrument is bound.
    void Show();
    // The scale changed elsewhere: no keep question any more, and the item
    // of the root's factor selected (the first item when none has it).
    void UIScaleChanged();

    // 1.0 to 3.0 in the order the scale items are listed.
    static const std::vector<float>& GetSupportedScaling();

    size_t GetPendingChangeCount() const { return m_pendingChanges.size(); }
    // -1 while no scale waits for the keep question.
    float GetPendingScaleFactor() const { return m_pendingScaleFactor; }
    int GetUndoStages() const { return m_undoStages; }

private:
    using Action = std::function<void()>;
    // A deferred on/off preference: its control, its key and the default
    // it is read with.
    struct Toggle
    {
        const char* name;
        const char* key;
        bool defaultValue;
        VCtrl::CtrlButton* OptionsPanel::*member;
    };
    static const Toggle kToggles[12];

    void LoadSkin();
    void FillMetronomes();
    void Queue(Action action) { m_pendingChanges.push_back(std::move(action)); }
    // Each change queues the write of the toggle's key from its state.
    void ConnectToggle(const Toggle& toggle);
    void ReadControls();
    void FillScaleItems();
    void FillStyleItems();

    void Confirm();
    void Cancel();
    void SlideOut();

    void StoreUndoStages();
    // The stepper and the stored count take the value.
    void TakeUndoStages(int value);
    void StoreRemoveBehaviour();
    void StoreShadingMode();
    void StoreMetronome();
    void StoreMIDINumbering();
    void RestartNotice();

    void ScaleChosen();
    // Root factor, window size and both keys.
    void ApplyScale(float factor, int width, int height);
    void AskToKeepScale(float oldFactor, int oldWidth, int oldHeight);
    void SelectScalePercent(int percent);

    void StyleChosen();
    void ApplyStyleSheet(const VFoundation::SString& name);

    void DocumentsPathTyped();
    void BrowseForDocuments();
    void ResetDocuments();
    void StoreDocuments(const VFoundation::SString& folder);

    Torva* m_torva = nullptr;
    VCtrl::CtrlButton* m_confirmButton = nullptr;
    VCtrl::CtrlButton* m_cancelButton = nullptr;
    bool m_optionsChanged = false;
    bool m_restartNoticeShown = false;
    int32_t m_undoStages = kDefaultUndoStages;
    std::vector<Action> m_pendingChanges;
    VCtrl::CtrlButton* m_multiButton = nullptr;
    VCtrl::CtrlButton* m_keyboardButton = nullptr;
    VCtrl::CtrlButton* m_extendedKeyboardButton = nullptr;
    VCtrl::CtrlButton* m_quantizeREXButton = nullptr;
    VCtrl::CtrlButton* m_preFadeButton = nullptr;
    VCtrl::CtrlButtonGroup* m_midiModeGroup = nullptr;
    VCtrl::CtrlTextBox* m_documentsPath = nullptr;
    VCtrl::CtrlValueStepper* m_undoStagesStepper = nullptr;
    VCtrl::CtrlButton* m_browseButton = nullptr;
    VCtrl::CtrlButton* m_resetPathButton = nullptr;
    VCtrl::CtrlPopupButton* m_metroType = nullptr;
    VCtrl::CtrlPopupButton* m_shadingMode = nullptr;
    VCtrl::CtrlPopupButton* m_uiScaling = nullptr;
    VCtrl::CtrlPopupButton* m_uiStyle = nullptr;
    VCtrl::CtrlButton* m_forceModeButton = nullptr;
    VCtrl::CtrlButton* m_autoAssign = nullptr;
    VCtrl::CtrlButton* m_resetLayersButton = nullptr;
    VCtrl::CtrlButton* m_activeSensingButton = nullptr;
    VCtrl::CtrlButton* m_retardButton = nullptr;
    VCtrl::CtrlButton* m_restoreOutputsButton = nullptr;
    VCtrl::CtrlPopupButton* m_remMod = nullptr;
    VCtrl::CtrlButton* m_yAxisPadVelocityButton = nullptr;
    float m_pendingScaleFactor = -1.0f;
    VCtrl::GuiCallback m_scaleKeepCallback;
    VFoundation::SString m_openingDocumentsPath;
    VFoundation::SString m_openingStyleSheet;
    int32_t m_openingScalePercent = 100;
    int32_t m_openingEditorWidth = 0;
    int32_t m_openingEditorHeight = 0;
};
