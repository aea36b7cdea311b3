#pragma once
// The strip along the top of the pattern page: the current pattern's name,
// length, step length, sync and remix modes, the engine's tempo multiplier,
// quantize, duplicate, copy to the next free slot, the view and drag-edit
// choices, and the 24 slot buttons. Every edit goes to the audio side as a
// message, most after their undo entry; the controls are read back from the
// model when the update notices come. Learning and the compact layout live
// in PatternEditorToolBarLearn.cpp. Editor thread.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"
#include "Message.h"
#include "Step.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class Binding;
class PatternSelectors;
class StepPattern;
class UndoObject;
namespace VCtrl {
class CtrlButton;
class CtrlKnob;
class CtrlPopupButton;
class CtrlTextBox;
class CtrlValueBox;
} // namespace VCtrl

class PatternEditorToolBar : public VCtrl::CtrlPanel,
                             public EditorDelegateUser,
                             public VMessaging::IMessageHandler,
                             public ILearnDelegate,
                             public IRedoProvider
{
public:
    V_DECLARE_CLASS(PatternEditorToolBar)

    static constexpr const char kSkinFolder[] = "Patterns";
    static constexpr const char kSkinName[] = "Toolbar.skin";
    static constexpr unsigned kMaxNameLength = 63;
    static constexpr int kSlots = 24;
    // The user ids of the requests the step editor hears.
    static constexpr int kDuplicateRequest = 3;
    static constexpr int kViewRequest = 4;
    static constexpr int kDragEditRequest = 10;
    // Below this width the name box is narrow.
    static constexpr int kWideThreshold = 1101;
    static constexpr int kNarrowNameWidth = 100;
    static constexpr int kWideNameWidth = 150;
    static constexpr const char kNoFreeSlotText[] = "No available empty patterns could be found";
    static constexpr const char kCopyFailedText[] = "An error occured whilst copying the pattern";

    PatternEditorToolBar();
    ~PatternEditorToolBar() override;

    void LoadSkin();
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // Reads every control back from the model; fires no handler.
    void DoUpdate();
    void SetDraggingChangeItem(Step::StepGraphItems item);
    // The toolbar shows no tool.
    void SetToolType(int) {}
    Step::StepGraphItems GetDraggingChangeItem() const { return m_dragItem; }

    void DoSendPatternNameChangeMessage(int pattern, int engine, const std::string& name);
    void DoSendStepLengthChangeMessage();
    void DoSendSyncModeChangeMessage(bool restart, bool gated);
    void DoSendPatternLengthChangeMessage();
    void UpdateGatedAndRestart(bool inverted, bool gated);
    void DoIncreaseLength(int modifiers);
    void DoDecreaseLength(int modifiers);
    void DoSendRemixChange();
    void DoSendTempoChange(bool numerator);
    void DoSendQuantize();
    void DoCopyToNext();
    void DoViewChanged();
    void DoDragEditChanged();
    void DoSendGraphRecordValue();

    // --- learning and the compact layout (PatternEditorToolBarLearn.cpp)
    // The controls learned, in the order they are registered.
    std::vector<VCtrl::Ctrl*> LearnableControls() const;
    // A binding's editor-only message operating its control; false for other types.
    bool HandleBindingMessage(VMessaging::Message& message);
    void DoShowOptionsMenu();
    void UpdateCompactLayout();

    // The drag-edit items: display names of graph items 0 .. 38 but 9, 10 and the nameless.
    static std::vector<Step::StepGraphItems> DragEditItems();

    // --- swing templates (PatternEditorToolBarSwing.cpp)
    static constexpr const char kSwingDescription[] = "Swing Depth";
    static constexpr const char kExtractItem[] = "Extract timing from current pattern";
    static constexpr const char kImportMIDIItem[] = "Import MIDI template";
    static constexpr const char kImportVexoItem[] = "Import Vexo shuffle";
    static constexpr const char kTemplateMissingText[] =
        "Failed to find swing template in the collection. Refreshing the template list now - has something else "
        "deleted the file?";
    static constexpr const char kTemplateLoadFailedFormat[] =
        "Failed to load swing template on path\n%s\nHas something else deleted the file?";
    static constexpr const char kSaveLocationTitle[] = "Please select the location to save to";
    static constexpr const char kSwingFilesDescription[] = "Torva swing template files";
    static constexpr const char kGrooveSaveFailedText[] =
        "Failed to save swing template due to an internal error. Please consult the run time log for more information";
    static constexpr const char kImportTitle[] = "Please choose the file(s) you wish to import";
    static constexpr const char kMIDIFilesDescription[] = "MIDI files";
    static constexpr const char kVexoExtension[] = "txt";
    static constexpr const char kVexoFilesDescription[] = "VEXO swing template files";
    static constexpr const char kOverwriteFormat[] =
        "A file named %s already exists in your swing template folder. Do you want to overwrite it?";
    static constexpr const char kContinueQuestion[] = "Do you want to continue trying to import the other files?";

    // Template k of the list (read again now) becomes the engine's template.
    void SetSwingTemplate(int templateIndex, int engine);
    // A template extracted from the pattern in that slot, saved where the user says.
    void DoCreateGrooveForPattern(int engine, int pattern);
    void ImportMIDITemplate();
    void ImportVEXOTemplate();
    // The template menu at the point in the knob's coordinates; only while
    // the current engine exists.
    void DoShowSwingMenu(const VCtrl::TPoint<int>& point, bool withResetAndEdit);
    // The four requests; false for other types.
    bool HandleSwingMessage(VMessaging::Message& message);
    const ConversionFunctions* GetConversion(const VCtrl::Ctrl* control) const;
    VCtrl::CtrlButton* GetSwingDrop() const { return m_swingDrop; }

    VCtrl::Ctrl* GetSwingGroup() const;
    VCtrl::Ctrl* GetQuantizeGroup() const;
    VCtrl::Ctrl* GetViewGroup() const;
    VCtrl::Ctrl* GetGateGroup() const;

    PatternSelectors* GetSelectors() const { return m_selectors; }
    VCtrl::CtrlValueBox* GetTempoNum() const { return m_tempoNum; }
    VCtrl::CtrlValueBox* GetTempoDenom() const { return m_tempoDenom; }
    VCtrl::CtrlPopupButton* GetStepLengthCombo() const { return m_stepLength; }
    VCtrl::CtrlButton* GetPlusButton() const { return m_plus; }
    VCtrl::CtrlButton* GetMinusButton() const { return m_minus; }
    VCtrl::CtrlValueBox* GetLengthBox() const { return m_length; }
    VCtrl::CtrlTextBox* GetPatternNameBox() const { return m_name; }
    VCtrl::CtrlButton* GetRepeatButton() const { return m_repeat; }
    VCtrl::CtrlButton* GetQuantizeButton() const { return m_quantize; }
    VCtrl::CtrlKnob* GetSwingKnob() const { return m_swing; }
    VCtrl::CtrlKnob* GetInstoGraph() const { return m_instoGraph; }
    VCtrl::CtrlPopupButton* GetDragEdit() const { return m_dragEdit; }
    VCtrl::CtrlButton* GetGated() const { return m_gated; }
    VCtrl::CtrlButton* GetRestart() const { return m_restart; }
    VCtrl::CtrlButton* GetRemix() const { return m_remix; }
    VCtrl::CtrlButton* GetView() const { return m_view; }
    VCtrl::CtrlButton* GetCopyToNext() const { return m_copyToNext; }
    VCtrl::CtrlButton* GetOptionsButton() const { return m_options; }

private:
    int CurrentEngine() const;
    int CurrentPattern() const;
    int CurrentPad() const;
    StepPattern* CurrentPatternPtr() const;
    // Empty, or a pattern that is not locked.
    bool IsPatternEditable() const;
    void SendRequest(int id, int value);
    // Posts a message of the main class; `taken` runs once a message was had.
    bool Post(uint32_t type, std::initializer_list<int32_t> indices, const VFoundation::SValue& value0,
              const std::function<void()>& taken = {});
    // An undo entry of the toolbar's: value 0 as given, values 1 and 2 zero.
    void RecordUndo(const char* text, uint32_t type, std::initializer_list<int32_t> indices,
                    const VFoundation::SValue& before);
    // The knob's handlers, the menu's Reset and Edit, the imports' shared run.
    void SetUpSwing();
    void DoSendSwingDepth();
    void DoSwingPressed();
    void DoResetSwing(bool fire);
    void DoStartSwingEdit();
    void ImportTemplates(bool midi);

    PatternSelectors* m_selectors = nullptr;
    VCtrl::CtrlValueBox* m_tempoNum = nullptr;
    VCtrl::CtrlValueBox* m_tempoDenom = nullptr;
    VCtrl::CtrlPopupButton* m_stepLength = nullptr;
    VCtrl::CtrlButton* m_plus = nullptr;
    VCtrl::CtrlButton* m_minus = nullptr;
    VCtrl::CtrlValueBox* m_length = nullptr;
    VCtrl::CtrlTextBox* m_name = nullptr;
    VCtrl::CtrlButton* m_repeat = nullptr;
    VCtrl::CtrlButton* m_quantize = nullptr;
    VCtrl::CtrlKnob* m_swing = nullptr;
    VCtrl::CtrlButton* m_swingDrop = nullptr;
    std::map<const VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    VCtrl::CtrlKnob* m_instoGraph = nullptr;
    VCtrl::CtrlPopupButton* m_dragEdit = nullptr;
    VCtrl::CtrlButton* m_gated = nullptr;
    VCtrl::CtrlButton* m_restart = nullptr;
    VCtrl::CtrlButton* m_remix = nullptr;
    VCtrl::CtrlButton* m_view = nullptr;
    VCtrl::CtrlButton* m_copyToNext = nullptr;
    VCtrl::CtrlButton* m_options = nullptr;
    Step::StepGraphItems m_dragItem = static_cast<Step::StepGraphItems>(0);
    IEditorDelegate::Port* m_registeredWith = nullptr;
};
