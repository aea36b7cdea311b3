#pragma once
// The scenes page: sixteen slots over the 96 scenes of the scene manager,
// the selected scene's start mode, name and contents, the bank buttons, the
// trigger, snapshot-to-next and clear-all buttons and the pattern slot
// strip. Every edit records its undo entry (one scene, or all 96) and then
// posts its scene message; the page shows what the scene manager's updates
// say. The shell creates it, hands it the scene manager and the editor
// delegate and calls PostMessagingInitialized once the editor's handlers are
// registered. Editor thread.

#include "CtrlPanel.h"
#include "CtrlTableColumn.h"
#include "EditorScene.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"
#include "Message.h"
#include "MessagePort.h"
#include "VString.h"

#include <array>
#include <cstdint>

class FlashingButton;
class IEditorDelegate;
class ISceneEditorDelegate;
class PatternSelectors;
class SceneManager;
namespace VCtrl {
class CtrlButtonGroup;
class CtrlMatrix;
class CtrlTableView;
class CtrlTextBox;
} // namespace VCtrl

class EditorScenePanel : public VCtrl::CtrlPanel,
                         public EditorDelegateUser,
                         public VCtrl::ICtrlListener,
                         public VMessaging::IMessageHandler,
                         public IRedoProvider,
                         public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorScenePanel)

    static constexpr unsigned kNumScenes = 96;
    static constexpr unsigned kNumSlots = 16;
    static constexpr unsigned kLastBase = kNumScenes - kNumSlots;
    static constexpr unsigned kNumEngines = 8;
    static constexpr const char kSkinFolder[] = "Scene";
    static constexpr const char kSkinName[] = "ScenePanel.skin";
    static constexpr const char kScenesFullText[] = "Maximum number of scened exceeded.";

    // Loads the skin and makes the sixteen slots.
    EditorScenePanel();
    ~EditorScenePanel() override;

    void Draw(VCtrl::GraphicsContext& context) override;
    bool Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    // Registers the page on the delegate's port, its three learnable
    // buttons and the pattern strip's delegates.
    void SetEditorDelegate(IEditorDelegate* delegate);
    void SetDelegate(IEditorDelegate* delegate) override { EditorDelegateUser::SetDelegate(delegate); }
    void SetSceneEditorDelegate(SceneManager* scenes);
    void SetSceneEditorDelegate(ISceneEditorDelegate* scenes);
    // Asks the scene manager for its state (e_scenesLoaded comes back).
    void PostMessagingInitialized();
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // --- display
    void SetSelectedScene(unsigned scene);
    void SetBaseSceneID(unsigned base);
    void UpdateSceneState(unsigned scene);
    void UpdateTable();
    // UpdateSceneState for every scene, then the trigger buttons.
    void RefreshAll();
    void UpdateTriggerButtons();

    // --- the scene operations (the slots call the first four)
    void OnSceneTrigger(unsigned scene, bool pressed);
    void OnSceneSelect(unsigned scene);
    void OnSceneSnapshot(unsigned scene);
    void OnSceneClear(unsigned scene);
    void OnCutSceneToClipboard(int scene);
    void OnCopySceneToClipboard(int scene);
    void OnPasteSceneFromClipboard(int scene);
    void OnTriggerNextScene(bool pressed);
    void OnTriggerPrevScene(bool pressed);
    void OnClearAll();

    // --- undo; false (with the trace and the alert) when no entry was added
    bool SendAllScenesToUndoManager(const VFoundation::VString& text);
    bool SendSceneToUndoManager(unsigned scene, const VFoundation::VString& text);
    VFoundation::VObjectRef<UndoObject> GetAllScenesStateAsUndoMessage();
    VFoundation::VObjectRef<UndoObject> GetSceneStateAsUndoMessage(unsigned scene);

    // --- what the shell and tests reach
    IEditorDelegate* GetEditorDelegate() const { return m_editorDelegate; }
    ISceneEditorDelegate* GetSceneEditorDelegate() const { return m_scenes; }
    unsigned GetSelectedScene() const { return m_selected; }
    // The first visible scene: the scene manager's, at most 80; 0 without it.
    unsigned GetBaseScene() const;
    bool IsSceneCopied() const { return m_sceneCopied; }
    EditorScene* GetSlot(unsigned k) const;
    PatternSelectors* GetSelectors() const { return m_selectors; }
    FlashingButton* GetSnapshotToNextButton() const { return m_snapshotToNext; }
    FlashingButton* GetClearAllButton() const { return m_clearAll; }
    FlashingButton* GetTriggerNextButton() const { return m_triggerNext; }
    FlashingButton* GetTriggerPrevButton() const { return m_triggerPrev; }
    VCtrl::CtrlButtonGroup* GetStartModeButtons() const { return m_startModes; }
    VCtrl::CtrlTextBox* GetNameTextBox() const { return m_nameBox; }
    VCtrl::CtrlTableView* GetDetailsTable() const { return m_table; }
    VCtrl::CtrlButtonGroup* GetBankButtons() const { return m_banks; }
    VCtrl::CtrlMatrix* GetScenesMatrix() const { return m_matrix; }
    // The text of a details cell (column 0 engine, 1 pattern, 2 power).
    VFoundation::SString GetDetailsText(unsigned column, unsigned row) const;

private:
    void LoadSkin();
    void ConnectControls();
    void CreateSlots();
    void CreateTable();
    bool Send(uint32_t type, const VFoundation::SValue& v0 = VFoundation::SValue(0),
              const VFoundation::SValue& v1 = VFoundation::SValue(0),
              const VFoundation::SValue& v2 = VFoundation::SValue(0));
    bool AddUndo(const VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::VString& text);
    void StartModeChanged(int modifiers);
    void NameChanged();
    bool IsVisible(unsigned scene) const;

    IEditorDelegate* m_editorDelegate = nullptr;
    ISceneEditorDelegate* m_scenes = nullptr;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;
    unsigned m_selected = 0;
    bool m_sceneCopied = false;
    std::array<VFoundation::VObjectRef<EditorScene>, kNumSlots> m_slots{};
    PatternSelectors* m_selectors = nullptr;
    FlashingButton* m_snapshotToNext = nullptr;
    FlashingButton* m_clearAll = nullptr;
    FlashingButton* m_triggerNext = nullptr;
    FlashingButton* m_triggerPrev = nullptr;
    VCtrl::CtrlButtonGroup* m_startModes = nullptr;
    VCtrl::CtrlTextBox* m_nameBox = nullptr;
    VCtrl::CtrlTableView* m_table = nullptr;
    VCtrl::CtrlMatrix* m_matrix = nullptr;
    VCtrl::CtrlButtonGroup* m_banks = nullptr;
    std::array<VFoundation::VObjectRef<VCtrl::CtrlTableColumn>, 3> m_columns{};
};
