#pragma once
// One engine's button in the header's strip: selects its engine, carries
// its mute, solo and pattern-power switches (option: all eight engines),
// glows with the engine's output level, shows whether something inside is
// muted or soloed, and opens the engine's context menu. Edits record their
// undo entry, then post; the look follows the audio side's notices.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "EditorDelegateUser.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"
#include "MessagePort.h"

#include <cstdint>

class UndoObject;
namespace VCtrl {
class CtrlButton;
class CtrlLabel;
} // namespace VCtrl

class EditorEngineSelector : public VCtrl::CtrlPanel,
                             public VMessaging::IMessageHandler,
                             public EditorDelegateUser,
                             public ILearnDelegate,
                             public VCtrl::CAutoTimerCallback,
                             public IRedoProvider
{
public:
    V_DECLARE_CLASS(EditorEngineSelector)

    static constexpr const char kSkinFolder[] = "Engines";
    static constexpr const char kSkinName[] = "EngineSelector.skin";
    // The narrowest button whose switches still sit in one row.
    static constexpr int kRowWidth = 44;
    static constexpr float kAttack = 4.6415809e-34f;
    static constexpr float kRelease = 0.81491274f;
    static constexpr const char kCopyFailedText[] =
        "Failed to copy the engine, because there is no free capacity in the clipboard - Is someone else writing to "
        "the same location?";
    static constexpr const char kPasteFailedText[] = "Failed to get a new engine from the clipboard!";
    static constexpr const char kResetAllQuestion[] =
        "Are you sure you want to reset all engines? This action cannot be undone!";

    EditorEngineSelector();
    ~EditorEngineSelector() override;

    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    // Narrower than kRowWidth the switches stack beside the name.
    void AutoResizeChildren(const VCtrl::TRect<int>& oldRect, const VCtrl::TRect<int>& newRect) override;
    // The level glow.
    void ATC_Tick() override;
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    void SetEngineIndex(unsigned index);
    void SetSelectionStatus(bool selected);

    // --- edits
    // Option held at the root: engines 0 to 7, else this one.
    void DoSendMessage(int type, bool state);
    // One message per engine touched, each holding its present state.
    VFoundation::VObjectRef<UndoObject> DoSetupUndo(int type, int modifiers, int);
    void DoCopyEngine(bool cut);
    void DoPasteEngine();
    void DoResetEngine();
    // Only an explicit Yes resets the eight engines and clears the history.
    void DoResetAllEngines();
    void BeginRename();

    unsigned GetEngineIndex() const { return m_engine; }
    float GetDisplayedLevel() const { return m_level; }
    VCtrl::CtrlButton* GetSelectionButton() const { return m_select; }
    VCtrl::CtrlButton* GetMuteButton() const { return m_mute; }
    VCtrl::CtrlButton* GetSoloButton() const { return m_solo; }
    VCtrl::CtrlButton* GetPatternPowerButton() const { return m_power; }
    VCtrl::CtrlButton* GetMutedIcon() const { return m_mutedIcon; }
    VCtrl::CtrlButton* GetSoloedIcon() const { return m_soloedIcon; }
    VCtrl::CtrlButton* GetLevelIndicator() const { return m_levelIndicator; }
    VCtrl::CtrlButton* GetStateIndicator() const { return m_stateIndicator; }
    VCtrl::CtrlLabel* GetNameLabel() const { return m_nameLabel; }

private:
    void Refresh();
    void ShowName(const VFoundation::SString& text, bool number);
    void PlaceControls(int width, int height);
    bool StateOf(int engine, int type) const;
    void ConnectSwitch(VCtrl::CtrlButton* button);
    void Alert(const char* text);

    unsigned m_engine = 0;
    float m_level = -1.0f;
    float m_attack = -1.0f;
    float m_release = -1.0f;
    VCtrl::CtrlStyle::StyleRef m_levelStyle;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;

    VCtrl::CtrlButton* m_select = nullptr;
    VCtrl::CtrlButton* m_mute = nullptr;
    VCtrl::CtrlButton* m_solo = nullptr;
    VCtrl::CtrlButton* m_power = nullptr;
    VCtrl::CtrlButton* m_mutedIcon = nullptr;
    VCtrl::CtrlButton* m_soloedIcon = nullptr;
    VCtrl::CtrlLabel* m_nameLabel = nullptr;
    VCtrl::CtrlButton* m_levelIndicator = nullptr;
    VCtrl::CtrlButton* m_stateIndicator = nullptr;
};
