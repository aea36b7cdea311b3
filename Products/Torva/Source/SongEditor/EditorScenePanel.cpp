/*
 * Shows a window of sixteen scenes out of 96 and turns clicks on its controls into messages to the
 * synth. Data runs in a loop: a control event reaches HandleControlEvent or one of the On...
 * methods, these post through Send, and HandleMessage later hears of the change and calls
 * SetSelectedScene, UpdateSceneState or RefreshAll, which read the scene manager again. The
 * window's position lives in the scene manager, the selection in the page. Undo entries are built
 * from the scene manager's present state, so they must be taken before the message that changes it
 * is posted. Controls the skin does not supply stay null, hence the pointer checks throughout.
 */
#include "EditorScenePanel.h"

#include "Binding.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlCell.h"
#include "CtrlEvent.h"
#include "CtrlMatrix.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "EditorScene.h"
#include "EditorText.h"
#include "FileDialog.h"
#include "FlashingButton.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "Paths.h"
#include "PatternSelectors.h"
#include "RootControl.h"
#include "Scene.h"
#include "SceneManager.h"
#include "SceneUpdateMessage.h"
#include "StepPattern.h"
#include "ToolTipProviders.h"
#include "UndoManager.h"
#include "VLog.h"

#include <algorithm>

V_IMPLEMENT_CLASS_RECORD(EditorScenePanel, VCtrl::CtrlPanel, "EditorScenePanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EditorScenePanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorScenePanel)

namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// The id given to the controls that report to HandleControlEvent. Several controls can share it
// because that method tells them apart by sender pointer, not by id.
constexpr int kListenedID = 999;

// Title and widths of one details column, passed to AddColumn in this order. Equal minimum and
// maximum pin the width, as with the engine column at 40.
struct ColumnSpec
{
    const char* title;
    int width;
    unsigned minimum;
    unsigned maximum;
};

// Needs as many entries as m_columns has, three, since CreateTable indexes both with the same
// counter. UpdateTable writes patterns to column 1 and power to column 2, so the order matters
// too.
constexpr ColumnSpec kColumns[] = {
    {"Engine", 40, 40, 40},
    {"Pattern", 189, 0, VCtrl::CtrlTableColumn::kNoMaximumWidth},
    {"Power", 50, 0, VCtrl::CtrlTableColumn::kNoMaximumWidth},
};

void Alert(const char* text)
{
    VCtrl::FileDialog::AlertBox(text);
}

void UndoFailed(const char* trace)
{
    // The trace is passed as an argument to "%s", so a percent sign inside it prints as it stands
    // instead of being read as a format.
    VFoundation::VLog::Trace("%s", trace);
    Alert(Defines::kUndoFailureText);
}

} // namespace

EditorScenePanel::EditorScenePanel() : CtrlPanel(TheClass())
{
    SetBoundsResizeMode(3);
    // The order of these calls matters: ConnectControls looks up by name what the skin made,
    // CreateSlots needs the matrix it found and CreateTable the table.
    LoadSkin();
    ConnectControls();
    CreateSlots();
    CreateTable();
    SetSelectedScene(0);
}

EditorScenePanel::~EditorScenePanel()
{
    // The port and the undo history outlive the editor's controls.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
    // Entries made here carry this page as their redo provider, a plain pointer that would dangle
    // once the page is gone.
    if (m_editorDelegate)
        if (UndoManager* undo = m_editorDelegate->GetUndoManager()) undo->ForgetRedoProvider(this);
}

void EditorScenePanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
}

bool EditorScenePanel::Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    const bool done = CtrlPanel::Init(id, rect, parent, listener);
    // Without a scene manager there is nothing to read yet; SetSceneEditorDelegate does the same
    // refresh when one arrives.
    if (m_scenes) RefreshAll();
    return done;
}

// --- building

void EditorScenePanel::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    // With no resource path there is no skin to load, and the page goes on without its named
    // controls.
    if (skin.IsEmpty()) return;
    skin.AppendPathComponent(SString(kSkinFolder));
    skin.AppendPathComponent(SString(kSkinName));
    InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, true);
}

void EditorScenePanel::ConnectControls()
{
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    Connect(&m_selectors, SString("Selectors"), -1, nullptr);
    if (Connect(&m_snapshotToNext, SString("SnapshotToNextButton"), kListenedID, this))
        m_snapshotToNext->SetToolTipProvider(&names);
    if (Connect(&m_clearAll, SString("ClearAllButton"), kListenedID, this)) m_clearAll->SetToolTipProvider(&names);
    if (Connect(&m_triggerNext, SString("TriggerNextSceneButton"), -1, nullptr))
    {
        m_triggerNext->SetToolTipProvider(&names);
        // The trigger buttons listen to mouse down and up separately rather than to a value
        // change, so the synth gets both the press (true) and the release (false), as it does from
        // a learned momentary control.
        m_triggerNext->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { OnTriggerNextScene(true); });
        m_triggerNext->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) { OnTriggerNextScene(false); });
    }
    if (Connect(&m_triggerPrev, SString("TriggerPrevSceneButton"), -1, nullptr))
    {
        m_triggerPrev->SetToolTipProvider(&names);
        m_triggerPrev->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { OnTriggerPrevScene(true); });
        m_triggerPrev->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) { OnTriggerPrevScene(false); });
    }
    if (Connect(&m_startModes, SString("StartModeButtonGroup"), kListenedID, this))
    {
        m_startModes->SetToolTipProvider(&names);
        for (const auto& button : m_startModes->GetButtons())
            if (button) button->SetToolTipProvider(&names);
    }
    // Controls are given only the provider's address, so it is static and outlives each of them.
    static VCtrl::ToolTipTextProvider s_textToolTip;
    if (Connect(&m_nameBox, SString("NameTextBox"), kListenedID, this)) m_nameBox->SetToolTipProvider(&s_textToolTip);
    if (Connect(&m_table, SString("DetailsTable"), kListenedID, this)) m_table->SetToolTipProvider(&names);
    Connect(&m_matrix, SString("ScenesPanel"), -1, nullptr);
    // Bank n starts at scene n * 16: bank 2 gives base 32, and bank 5 gives 80, the last base. A
    // negative value counts as bank 0, because the cast to unsigned would otherwise make it a huge
    // scene number.
    if (Connect(&m_banks, SString("BankButtons"),
                [this](const CtrlEvent&) {
                    if (m_banks) SetBaseSceneID(static_cast<unsigned>(std::max(m_banks->IntValue(), 0)) * kNumSlots);
                },
                -1))
    {
        m_banks->SetToolTipProvider(&names);
        for (const auto& button : m_banks->GetButtons())
            if (button) button->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    }
}

void EditorScenePanel::CreateSlots()
{
    // No matrix means no slots: all of m_slots stays null, which is why the other methods test a
    // slot before using it.
    if (!m_matrix) return;
    // Child rectangles are left alone while the sixteen slots are added one by one, and released
    // again after the loop.
    m_matrix->PreventChildRectsBeingUpdated(true);
    m_matrix->SetClipSelf(false);
    m_matrix->SetClipChildren(false);
    for (unsigned k = 0; k < kNumSlots; ++k)
    {
        VObjectRef<EditorScene> slot = VFoundation::MakeRef<EditorScene>(this);
        // The page is the slot's listener, so the custom events of its menu arrive in
        // HandleControlEvent.
        slot->Init(static_cast<int>(EditorScene::kNoScene), VCtrl::TRect<int>(0, 0, 10, 10), m_matrix, this);
        // One cache id for all sixteen slots: their grounds differ only by state, so they can
        // share the cached drawings.
        slot->SetDrawingCacheUID(SString("scene"));
        // The page holds a reference to each slot next to the matrix being its parent, so the
        // pointers handed out by GetSlot stay valid while the page lives.
        m_slots[k] = slot;
    }
    m_matrix->PreventChildRectsBeingUpdated(false);
    SetBaseSceneID(0);
    // Without a scene manager no slot is re-targeted: they show 0 to 15.
    for (unsigned k = 0; k < kNumSlots; ++k) m_slots[k]->SetID(k);
}

void EditorScenePanel::CreateTable()
{
    if (!m_table) return;
    m_table->SetAllowsRowSelection(true);
    m_table->SetAllowsMultiRowSelection(true);
    m_table->SetAllowsColumnSelection(false);
    m_table->SetAllowsMultiColumnSelection(false);
    // Columns come before rows, since a row exists only as one cell added to each column.
    // AddColumn's result is checked at each later use.
    for (size_t c = 0; c < m_columns.size(); ++c)
    {
        const ColumnSpec& column = kColumns[c];
        m_columns[c] = m_table->AddColumn(SString(column.title), column.width, column.minimum, column.maximum);
    }
    for (unsigned row = 0; row < kNumEngines; ++row)
    {
        // The engine number is counted from 1 and written just once; UpdateTable rewrites only the
        // other two columns, which start out empty.
        if (m_columns[0]) m_columns[0]->AddCell(SString::WithFormat<8>("%u", row + 1));
        for (size_t c = 1; c < m_columns.size(); ++c)
            if (m_columns[c]) m_columns[c]->AddCell(SString());
    }
}

// --- delegates

void EditorScenePanel::SetSceneEditorDelegate(SceneManager* scenes)
{
    // The cast picks the overload for the interface. Passing the SceneManager pointer as it is
    // would choose this same method again and recurse without end.
    SetSceneEditorDelegate(static_cast<ISceneEditorDelegate*>(scenes));
}

// Null detaches the page: the slots keep what they last showed, and display updates do nothing
// until another scene manager is set.
void EditorScenePanel::SetSceneEditorDelegate(ISceneEditorDelegate* scenes)
{
    m_scenes = scenes;
    if (!m_scenes) return;
    // The base the manager kept, shown at once.
    const unsigned base = GetBaseScene();
    for (unsigned k = 0; k < kNumSlots; ++k)
        if (m_slots[k]) m_slots[k]->SetID(base + k);
    RefreshAll();
}

void EditorScenePanel::SetEditorDelegate(IEditorDelegate* delegate)
{
    m_editorDelegate = delegate;
    if (!delegate) return;
    // Registers once per port. The same port again is skipped, while a different one first loses
    // the old registration, so messages are not handled twice. A null delegate returns above with
    // m_registeredWith kept, so the destructor can still unregister.
    if (IEditorDelegate::Port* port = delegate->GetMessagePort(); port && port != m_registeredWith)
    {
        if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    // Controls the skin lacked are left out. The page is passed along as learn delegate, and
    // GetBindingForControl later describes the binding of each of these three.
    if (ILearningController* learning = delegate->GetLearningController())
        for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_triggerNext), static_cast<VCtrl::Ctrl*>(m_triggerPrev),
                                     static_cast<VCtrl::Ctrl*>(m_snapshotToNext)})
            if (control) learning->AddLearnableControl(control, this, false);
    if (m_selectors)
    {
        m_selectors->SetDelegate(delegate);
        m_selectors->SetSerializationDelegate(delegate);
    }
}

void EditorScenePanel::PostMessagingInitialized()
{
    Send(MT::e_sceneRequestState);
}

// --- display

unsigned EditorScenePanel::GetBaseScene() const
{
    // The clamp to 80 keeps base + 15 within scene 95, so a slot never stands for a scene that
    // does not exist. A stored base of 90 is read as 80.
    return m_scenes ? std::min(m_scenes->GetBaseSceneID(), kLastBase) : 0;
}

// True for the sixteen scenes from the base on: base 32 shows 32 to 47. Callers rely on it before
// they use scene - GetBaseScene() as an index into m_slots.
bool EditorScenePanel::IsVisible(unsigned scene) const
{
    const unsigned base = GetBaseScene();
    return scene >= base && scene < base + kNumSlots;
}

EditorScene* EditorScenePanel::GetSlot(unsigned k) const
{
    return k < kNumSlots ? m_slots[k].get() : nullptr;
}

void EditorScenePanel::SetBaseSceneID(unsigned base)
{
    if (!m_scenes || base == GetBaseScene()) return;
    m_scenes->SetBaseSceneID(base);
    // Read back rather than taken from the argument, because GetBaseScene limits what was stored;
    // the slots must be numbered from the same base that IsVisible uses.
    const unsigned clamped = GetBaseScene();
    for (unsigned k = 0; k < kNumSlots; ++k)
        if (m_slots[k]) m_slots[k]->SetID(clamped + k);
    RefreshAll();
}

// Selects a scene and scrolls the window just far enough to show it, in steps of four. It only
// changes the display and posts nothing, so it can answer a selection message without causing
// another.
void EditorScenePanel::SetSelectedScene(unsigned scene)
{
    if (scene == m_selected) return;
    m_selected = scene;
    // Scrolling back puts the scene in the first four slots: with base 16, scene 10 gives 10 / 4 *
    // 4 = 8, so it lands in slot 2.
    if (m_scenes && scene < GetBaseScene()) SetBaseSceneID(scene / 4 * 4);
    const unsigned base = GetBaseScene();
    const unsigned upper = !m_scenes ? kNumSlots : base >= kLastBase ? kNumScenes : base + kNumSlots;
    // Scrolling forward puts the scene in the last four slots: with base 0, scene 18 gives 6 - 2 =
    // 4, a window of 4 to 19 with the scene in slot 14. Scene 95 gives 83 - 3 = 80. The
    // subtraction cannot wrap, since scene is at least 16 here.
    if (scene >= upper) SetBaseSceneID(std::min(scene - 12 - (scene - 12) % 4, kLastBase));
    if (m_scenes) RefreshAll();
    // The lit bank is the one the scene belongs to, not the one the window starts in: scene 18
    // lights bank 1 even when the base is 4.
    if (m_banks) m_banks->SetValue(static_cast<int>(scene / kNumSlots));
}

void EditorScenePanel::RefreshAll()
{
    // Goes over all 96 scenes, but UpdateSceneState returns at once for those outside the window,
    // so at most sixteen are read.
    for (unsigned scene = 0; scene < kNumScenes; ++scene) UpdateSceneState(scene);
    UpdateTriggerButtons();
}

void EditorScenePanel::UpdateTriggerButtons()
{
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    // In MIDI learn both buttons are enabled even at the ends of the range, so that either can be
    // picked for learning. Otherwise next is off at scene 95 and previous at scene 0. A root of
    // another class, or none, counts as not learning.
    const bool learning = root && root->GetMIDILearnState();
    if (m_triggerNext) m_triggerNext->SetEnabled(learning || m_selected < kNumScenes - 1);
    if (m_triggerPrev) m_triggerPrev->SetEnabled(learning || m_selected > 0);
}

void EditorScenePanel::UpdateSceneState(unsigned scene)
{
    if (!m_scenes || scene >= kNumScenes || !IsVisible(scene)) return;
    const Scene& shown = m_scenes->GetScene(scene);
    const VString name(SString(shown.GetName().CString()));
    if (EditorScene* slot = m_slots[scene - GetBaseScene()].get())
    {
        slot->SetID(scene);
        slot->SetSelected(scene == m_selected);
        slot->SetUsed(shown.IsUsed());
        slot->SetName(name);
    }
    // The start mode, name box and table belong to the selected scene alone; updates of other
    // scenes end at their slot.
    if (scene != m_selected) return;
    if (m_startModes) m_startModes->SetValue(static_cast<int>(shown.GetStart()));
    if (m_nameBox) m_nameBox->SetValue(name);
    UpdateTable();
}

void EditorScenePanel::UpdateTable()
{
    if (!m_table || !m_scenes || m_selected >= kNumScenes) return;
    const Scene& scene = m_scenes->GetScene(m_selected);
    for (unsigned row = 0; row < kNumEngines; ++row)
    {
        // Both texts start empty in each row, so an unused scene or an engine without an entry
        // clears what the previous selection left in the cells.
        SString pattern;
        SString power;
        const SceneEngine* entry = scene.GetEngine(static_cast<int>(row));
        if (scene.IsUsed() && entry)
        {
            const StepPattern* found =
                m_editorDelegate ? m_editorDelegate->GetPattern(static_cast<int>(row), static_cast<int>(entry->GetPattern()))
                                 : nullptr;
            // Patterns are stored from 0 and shown from 1: a stored 4 reads "5: " and the
            // pattern's name. An index for which no pattern is found, or a page without editor
            // delegate, gives "<missing>".
            pattern = found ? SString::WithFormat<128>("%d: %s", static_cast<int>(entry->GetPattern()) + 1,
                                                       found->GetNameOfPattern().CString())
                            : SString("<missing>");
            power = SString(entry->IsPatternPowerOn() ? "On" : "Off");
        }
        if (m_columns[1])
            if (VObjectRef<VCtrl::CtrlCell> cell = m_columns[1]->GetCellAt(row)) cell->SetText(pattern);
        if (m_columns[2])
            if (VObjectRef<VCtrl::CtrlCell> cell = m_columns[2]->GetCellAt(row)) cell->SetText(power);
    }
    m_table->Invalidate();
}

SString EditorScenePanel::GetDetailsText(unsigned column, unsigned row) const
{
    if (column >= m_columns.size() || !m_columns[column]) return {};
    const VObjectRef<VCtrl::CtrlCell> cell = m_columns[column]->GetCellAt(row);
    return cell ? cell->GetText() : SString();
}

// --- messages

bool EditorScenePanel::Send(uint32_t type, const SValue& v0, const SValue& v1, const SValue& v2)
{
    // False without an editor delegate, otherwise the delegate's own answer. The six -1 arguments
    // are the same for all messages of this page; only the type and the three values vary.
    return m_editorDelegate && m_editorDelegate->SendMessageToSynth(type, -1, -1, -1, -1, -1, -1, v0, v1, v2);
}

void EditorScenePanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    // The scene index travels as value 0. Negative numbers become 0 before the cast to unsigned;
    // the upper end is left to the cases, through IsVisible, UpdateSceneState's range check or
    // std::min.
    const auto sceneOf = [message]() {
        return static_cast<unsigned>(std::max(message->GetMessageValue(0).ValueAsInt(), 0));
    };
    switch (message->GetMessageType())
    {
    // The slots drop their held styles first, so that the refresh after it sets their states with
    // new ones.
    case MT::e_flushStyleSheets:
        for (const VObjectRef<EditorScene>& slot : m_slots)
            if (slot) slot->FlushStyles();
        if (m_scenes) RefreshAll();
        break;
    case MT::e_sceneSnapshotToNext:
        // A learned control's press, acting like a click (the undo entry first).
        if (m_snapshotToNext) m_snapshotToNext->NotifyListeners(CtrlEvent::eValueChanged);
        break;
    // The learn state decides whether the trigger buttons are enabled, and RefreshAll ends by
    // updating them.
    case MT::e_updateMIDILearnStateChanged:
        if (m_scenes) RefreshAll();
        break;
    case MT::e_updatePatternName: UpdateTable(); break;
    case MT::e_scenesLoaded:
        if (m_scenes)
        {
            // A negative stored id means scene 0 is selected. The refresh afterwards is needed
            // because SetSelectedScene returns early when the number has not changed, although the
            // scenes' contents may have.
            const int stored = m_scenes->GetStoredCurrentSceneID();
            SetSelectedScene(stored < 0 ? 0 : static_cast<unsigned>(stored));
            RefreshAll();
        }
        break;
    case MT::e_sceneStateChanged: UpdateSceneState(sceneOf()); break;
    case MT::e_sceneStatesChanged:
        if (m_scenes) RefreshAll();
        break;
    case MT::e_scenesFull: Alert(kScenesFullText); break;
    case MT::e_sceneChangeCued:
    case MT::e_sceneChangeActivated:
    {
        const unsigned scene = sceneOf();
        // A mark for a scene outside the window is dropped, not kept for when the window scrolls
        // to it.
        if (!IsVisible(scene)) break;
        EditorScene* slot = m_slots[scene - GetBaseScene()].get();
        if (!slot) break;
        if (message->GetMessageType() == MT::e_sceneChangeCued)
            slot->StartCuedAnimation();
        else
            slot->StartActivatedAnimation();
        break;
    }
    case MT::e_sceneChangesCleared:
        for (const VObjectRef<EditorScene>& slot : m_slots)
            if (slot) slot->StopAnimation();
        break;
    case MT::e_sceneSelectionChanged: SetSelectedScene(std::min(sceneOf(), kNumScenes - 1)); break;
    default: break;
    }
}

void EditorScenePanel::HandleControlEvent(const CtrlEvent& event)
{
    const Ctrl* sender = event.GetSender();
    if (!sender) return;
    // Slot menu events come first, as they carry the choice as user id and the scene as user value
    // and are not value changes. The On... methods check the scene's range themselves.
    if (event.EventID() == CtrlEvent::eCustom && sender->IsKindOfClass(EditorScene::TheClass()))
    {
        const int scene = event.GetUserValue().ValueAsInt();
        switch (event.GetUserID().ValueAsInt())
        {
        case EditorScene::kCut: OnCutSceneToClipboard(scene); break;
        case EditorScene::kCopy: OnCopySceneToClipboard(scene); break;
        case EditorScene::kPaste: OnPasteSceneFromClipboard(scene); break;
        default: break;
        }
        return;
    }
    if (event.EventID() != CtrlEvent::eValueChanged) return;
    if (sender == m_snapshotToNext)
    {
        // The undo entry goes first: it records the scenes as they are now. All 96 are taken
        // because the message names no target scene.
        SendAllScenesToUndoManager(VString("Snapshot to next Scene"));
        Send(MT::e_sceneSnapshotToNext);
    }
    else if (sender == m_clearAll)
        OnClearAll();
    else if (sender == m_startModes)
    {
        const VCtrl::CtrlRoot* root = GetRoot();
        // The Option key counts whether the event or the root reports it.
        StartModeChanged(event.GetModifiers() | (root ? root->GetModifiers() : 0));
    }
    else if (sender == m_nameBox)
        NameChanged();
}

void EditorScenePanel::StartModeChanged(int modifiers)
{
    if (!m_startModes) return;
    const int mode = m_startModes->IntValue();
    // With Option held the mode goes to all 96 scenes, one message each, under a single undo
    // entry, so one undo step takes back the whole change.
    if (modifiers & CtrlEvent::kOption)
    {
        SendAllScenesToUndoManager(VString("Change all Scene start modes"));
        for (unsigned scene = 0; scene < kNumScenes; ++scene)
            Send(MT::e_sceneSetStartMode, SValue(static_cast<int>(scene)), SValue(mode));
        return;
    }
    SendSceneToUndoManager(m_selected, VString("Change Scene start mode"));
    Send(MT::e_sceneSetStartMode, SValue(static_cast<int>(m_selected)), SValue(mode));
}

void EditorScenePanel::NameChanged()
{
    if (!m_nameBox) return;
    SendSceneToUndoManager(m_selected, VString("Change Scene name"));
    // Cut here, on a character boundary, rather than mid-sequence by the scene.
    const SString name = EditorText::CutToBytes(SString(m_nameBox->StringValue()), Scene::kNameCapacity);
    Send(MT::e_sceneSetName, SValue(static_cast<int>(m_selected)), SValue(name));
}

// --- the scene operations

void EditorScenePanel::OnSceneTrigger(unsigned scene, bool pressed)
{
    // Trigger and select clamp to scene 95, whereas the methods that change a scene ignore an
    // index out of range rather than edit a different scene.
    Send(MT::e_sceneTrigger, SValue(static_cast<int>(std::min(scene, kNumScenes - 1))), SValue(pressed));
}

void EditorScenePanel::OnSceneSelect(unsigned scene)
{
    Send(MT::e_sceneSelect, SValue(static_cast<int>(std::min(scene, kNumScenes - 1))));
}

void EditorScenePanel::OnSceneSnapshot(unsigned scene)
{
    if (scene >= kNumScenes) return;
    // Undo, then snapshot, then select: the entry must hold the scene from before the snapshot,
    // and the selection moves to the scene just written.
    SendSceneToUndoManager(scene, VString("Snapshot to Scene"));
    Send(MT::e_sceneSnapshot, SValue(static_cast<int>(scene)));
    OnSceneSelect(scene);
}

void EditorScenePanel::OnSceneClear(unsigned scene)
{
    // An unused scene has nothing to clear, so it is left alone and leaves no empty step in the
    // undo history.
    if (!m_scenes || scene >= kNumScenes || !m_scenes->GetScene(scene).IsUsed()) return;
    SendSceneToUndoManager(scene, VString("Clear Scene"));
    Send(MT::e_sceneClear, SValue(static_cast<int>(scene)));
    OnSceneSelect(scene);
}

void EditorScenePanel::OnClearAll()
{
    SendAllScenesToUndoManager(VString("Clear all Scenes"));
    Send(MT::e_sceneClearAll);
}

void EditorScenePanel::OnCutSceneToClipboard(int scene)
{
    if (scene < 0 || scene >= static_cast<int>(kNumScenes)) return;
    // Cutting changes the scene and so needs an undo entry; copying, below, leaves the scene as it
    // was and records none.
    SendSceneToUndoManager(static_cast<unsigned>(scene), VString("Cut Scene"));
    Send(MT::e_sceneCutToClipboard, SValue(scene));
    m_sceneCopied = true;
}

void EditorScenePanel::OnCopySceneToClipboard(int scene)
{
    if (scene < 0 || scene >= static_cast<int>(kNumScenes)) return;
    Send(MT::e_sceneCopyToClipboard, SValue(scene));
    m_sceneCopied = true;
}

void EditorScenePanel::OnPasteSceneFromClipboard(int scene)
{
    if (scene < 0 || scene >= static_cast<int>(kNumScenes)) return;
    // The entry holds the target scene as it was before the paste overwrites it.
    SendSceneToUndoManager(static_cast<unsigned>(scene), VString("Paste Scene"));
    Send(MT::e_scenePasteFromClipboard, SValue(scene));
}

void EditorScenePanel::OnTriggerNextScene(bool pressed)
{
    Send(MT::e_sceneTriggerNext, SValue(pressed));
}

void EditorScenePanel::OnTriggerPrevScene(bool pressed)
{
    Send(MT::e_sceneTriggerPrev, SValue(pressed));
}

// --- undo

VObjectRef<UndoObject> EditorScenePanel::GetSceneStateAsUndoMessage(unsigned scene)
{
    IEditorDelegate::Port* port = m_editorDelegate ? m_editorDelegate->GetMessagePort() : nullptr;
    // Null tells AddUndo that no entry could be made, which it reports with the alert. An index of
    // 96 or more ends here as well, before GetScene is asked for it.
    if (!port || !m_scenes || scene >= kNumScenes) return {};
    VObjectRef<SceneUpdateMessage> message =
        VFoundation::VObjectRefCast<SceneUpdateMessage>(port->GetMessage(SceneUpdateMessage::TheClass()));
    if (!message) return {};
    message->Init(static_cast<int32_t>(scene), m_scenes->GetScene(scene));
    VObjectRef<UndoObject> entry = UndoObject::NewTyped();
    entry->SetMessage(VFoundation::VObjectRefCast<VMessaging::Message>(message));
    entry->SetRedoProvider(this);
    // A default text; AddUndo or GetRedoObject replaces it with the name of the actual operation.
    entry->SetDescription(SString("Edited scene"));
    return entry;
}

// Packs one update message per scene, 96 in all, into a single entry. It is all or nothing: if one
// message cannot be had, the result is null, since a partial entry would restore only some of the
// scenes.
VObjectRef<UndoObject> EditorScenePanel::GetAllScenesStateAsUndoMessage()
{
    IEditorDelegate::Port* port = m_editorDelegate ? m_editorDelegate->GetMessagePort() : nullptr;
    if (!port || !m_scenes) return {};
    VObjectRef<MultiMessageUndoObject> entry = MultiMessageUndoObject::NewTyped();
    if (!entry)
    {
        VFoundation::VLog::Trace("Error: failure to allocate multi undo message\n");
        return {};
    }
    entry->SetPort(port);
    for (unsigned scene = 0; scene < kNumScenes; ++scene)
    {
        VObjectRef<SceneUpdateMessage> message =
            VFoundation::VObjectRefCast<SceneUpdateMessage>(port->GetMessage(SceneUpdateMessage::TheClass()));
        if (!message)
        {
            VFoundation::VLog::Trace("Error: failure to allocate multi undo sub message\n");
            // What was taken goes back to the pool.
            entry->ClearMessage();
            return {};
        }
        message->Init(static_cast<int32_t>(scene), m_scenes->GetScene(scene));
        entry->AddMessage(VFoundation::VObjectRefCast<VMessaging::Message>(message));
    }
    entry->SetRedoProvider(this);
    entry->SetDescription(SString("Edited scenes"));
    return VFoundation::VObjectRefCast<UndoObject>(entry);
}

// The common end of both Send...ToUndoManager methods. A null entry or a missing undo manager
// gives the alert alone, while a refusal by the undo manager is traced as well.
bool EditorScenePanel::AddUndo(const VObjectRef<UndoObject>& entry, const VString& text)
{
    UndoManager* undo = m_editorDelegate ? m_editorDelegate->GetUndoManager() : nullptr;
    if (!entry || !undo)
    {
        Alert(Defines::kUndoFailureText);
        return false;
    }
    entry->SetDescription(text);
    if (undo->AddUndoObject(entry)) return true;
    UndoFailed("Error: failure to add undo object\n");
    return false;
}

bool EditorScenePanel::SendAllScenesToUndoManager(const VString& text)
{
    return AddUndo(GetAllScenesStateAsUndoMessage(), text);
}

bool EditorScenePanel::SendSceneToUndoManager(unsigned scene, const VString& text)
{
    return AddUndo(GetSceneStateAsUndoMessage(scene), text);
}

// Builds the counterpart of an entry from the scenes' present state, in the same scope: all scenes
// for a multi-message entry, one scene for a replace message. Other entries, or a failure to
// build, give null.
VObjectRef<UndoObject> EditorScenePanel::GetRedoObject(const UndoObject& entry)
{
    VObjectRef<UndoObject> redo;
    if (entry.IsKindOfClass(MultiMessageUndoObject::TheClass()))
        redo = GetAllScenesStateAsUndoMessage();
    else if (const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
             message && message->GetMessageType() == MT::e_sceneReplaceScene)
    {
        // Value 0 of the replace message is the scene's index. The scene is also selected, so the
        // page moves to the one the step affects.
        const unsigned scene = static_cast<unsigned>(std::max(message->GetMessageValue(0).ValueAsInt(), 0));
        OnSceneSelect(scene);
        redo = GetSceneStateAsUndoMessage(scene);
    }
    // The redo step keeps the wording of the step it reverses, in place of the default text.
    if (redo) redo->SetDescription(entry.GetDescription());
    return redo;
}

// --- MIDI learn

void EditorScenePanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    // Cleared first, so a null control hands back an empty binding rather than whatever the caller
    // passed in.
    binding = {};
    if (!control) return;
    binding = Binding::NewTyped();
    binding->SetPath("Scenes");
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    // These are the trigger buttons' settings: momentary, from 0 to 1, with the state as a bool in
    // value 0, the same place OnTriggerNextScene and OnTriggerPrevScene put it. The snapshot
    // branch below overrides two of them.
    binding->SetBindingType(Binding::kMomentary);
    binding->SetStuffer(&Binding::StuffToValue0AsBool);
    binding->SetGetter(&Binding::GetValueFromValue0AsBool);
    binding->SetEnterTargetMode(false);
    binding->SetEditorOnly(false);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    if (control == m_triggerNext)
    {
        binding->SetName("Trigger next Scene");
        prototype->SetMessageType(MT::e_sceneTriggerNext);
    }
    else if (control == m_triggerPrev)
    {
        binding->SetName("Trigger previous Scene");
        prototype->SetMessageType(MT::e_sceneTriggerPrev);
    }
    else if (control == m_snapshotToNext)
    {
        binding->SetName("Snapshot To Next Scene");
        prototype->SetMessageType(MT::e_sceneSnapshotToNext);
        // A snapshot happens once per press and has no release, hence a trigger. Its message comes
        // to HandleMessage, which acts as if the button were clicked, so the undo entry is
        // recorded before the synth is asked.
        binding->SetBindingType(Binding::kTrigger);
        binding->SetEditorOnly(true);
    }
    binding->SetMessagePrototype(prototype);
}
