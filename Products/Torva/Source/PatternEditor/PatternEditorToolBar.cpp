/*
 * Turns control events into edit messages, and update notices back into control values. LoadSkin
 * ties the skin's named controls to handlers; an edit handler reads its control, finds its target
 * through the delegate's current engine, pad and slot, and sends a message instead of writing to
 * the model. HandleMessage later receives the notices and calls DoUpdate, which shows what the
 * model then holds. Until SetDelegate has supplied a delegate, the edits do nothing. View,
 * drag-edit and duplicate go to the toolbar's listeners as numbered requests. GetRedoObject closes
 * the loop for undo entries made by RecordUndo.
 */
#include "PatternEditorToolBar.h"

#include "AllocationManager.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "Engine.h"
#include "FileDialog.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PatternEditMessages.h"
#include "PatternEditorBackingPanel.h"
#include "PatternSelectors.h"
#include "StepPattern.h"
#include "ToolTipProviders.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VFixedString.h"

#include <cmath>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MainMessage = VMessaging::TMessage<6, 3>;

V_IMPLEMENT_CLASS(PatternEditorToolBar, VCtrl::CtrlPanel)

namespace {

// A Resolution used directly as a popup item index, which works because LoadSkin adds the step
// lengths in enum order.
constexpr int kDefaultStepItem = StepPattern::Sixteenth;

// At most `limit` bytes, never ending inside a UTF-8 sequence.
std::string KeepBytes(std::string text, size_t limit)
{
    // Text that already fits comes back unchanged, so the loop below may read text[limit]: that
    // index lies inside the string.
    if (text.size() <= limit) return text;
    // The byte at `end` is the first one dropped. If it is a continuation byte (10xxxxxx), the cut
    // would split a character, so `end` moves back to that character's lead byte, which is dropped
    // too. With limit 63 and a two-byte character at bytes 62 and 63, `end` goes from 63 to 62 and
    // 62 bytes are kept.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The closure keeps the pointer, not a copy of the text, so `text` must live as long as the
// control. The callers here pass string literals.
void SetFixedToolTip(VCtrl::Ctrl* control, const char* text)
{
    if (!control) return;
    control->SetToolTipFunction(
        [text](const VCtrl::CToolTipProviderRequest*, VString& out, VCtrl::TRect<int>&, unsigned&) { out = VString(text); });
}

} // namespace

// The skin is loaded during construction, before there is a delegate, so the controls start with
// the defaults given in LoadSkin until SetDelegate runs DoUpdate.
PatternEditorToolBar::PatternEditorToolBar() : CtrlPanel(TheClass())
{
    SetBoundsResizeMode(3);
    LoadSkin();
}

// m_registeredWith is null if no delegate with a port was ever set; then there is nothing to
// unregister.
PatternEditorToolBar::~PatternEditorToolBar()
{
    // The port outlives the editor's controls.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
}

// Fills the control pointers by skin name. A pointer can stay null when its control isn't found,
// so set-up code runs under a successful Connect or a null check, and the other methods test the
// pointer again before use. An empty resource path skips the skin but still runs the connections.
void PatternEditorToolBar::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, false, false);
    }
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    VCtrl::ToolTipBoolProvider& onOff = VCtrl::SharedOnOffToolTip();
    // Connect is given this provider's address for the graph knob. Being static, it outlives this
    // call and the control that uses it.
    static VCtrl::ToolTipLongPercentageProvider s_percent;

    Connect(&m_selectors, SString("Selectors"), -1, nullptr);
    // Shared by both halves of the tempo fraction: whole numbers from 1 up to the engine's
    // maximum, starting at 1, so an untouched pair reads 1/1 and the denominator can't be set to 0
    // within that range.
    const auto setUpTempo = [](VCtrl::CtrlValueBox* box) {
        if (!box) return;
        box->SetMinMax(1.0f, static_cast<float>(Defines::kEngineMaxTempoModifier), 1.0f);
        box->SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
        box->SetValue(1);
    };
    Connect(&m_tempoNum, SString("TempoNum"), [this](const CtrlEvent&) { DoSendTempoChange(true); }, &names, -1);
    setUpTempo(m_tempoNum);
    Connect(&m_tempoDenom, SString("TempoDenom"), [this](const CtrlEvent&) { DoSendTempoChange(false); }, &names, -1);
    setUpTempo(m_tempoDenom);
    if (Connect(&m_stepLength, SString("StepLengthCombo"), [this](const CtrlEvent&) { DoSendStepLengthChangeMessage(); },
                -1))
    {
        // The items go in by rising Resolution value, so item index and enum value are the same
        // number. DoUpdate depends on this when it passes GetResolution() to SetValue; another
        // order would show the wrong step length.
        m_stepLength->RemoveAllItems();
        for (int r = 0; r < StepPattern::kNumberOfResolutions; ++r)
            m_stepLength->AddItem(SString(StepPattern::ToString(static_cast<StepPattern::Resolution>(r)).c_str()));
        m_stepLength->SetValue(kDefaultStepItem);
        SetFixedToolTip(m_stepLength, "Length of time each step lasts");
    }
    // The plus button needs its own tooltip function because, besides giving the display name, it
    // sets the rectangle's y to 10, which the shared name provider used for the minus button is
    // not asked to do.
    if (Connect(&m_plus, SString("PlusButton"), [this](const CtrlEvent& e) { DoIncreaseLength(e.GetModifiers()); }, -1))
        m_plus->SetToolTipFunction([this](const VCtrl::CToolTipProviderRequest*, VString& out, VCtrl::TRect<int>& rect,
                                          unsigned&) {
            out = VString(m_plus->GetDisplayName());
            rect.y = 10;
        });
    Connect(&m_minus, SString("MinusButton"), [this](const CtrlEvent& e) { DoDecreaseLength(e.GetModifiers()); }, &names,
            -1);
    if (Connect(&m_length, SString("LengthBox"), [this](const CtrlEvent&) { DoSendPatternLengthChangeMessage(); }, -1))
    {
        m_length->SetMinMax(1.0f, static_cast<float>(StepPattern::kMaxNumberOfSteps), 1.0f);
        m_length->SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
        m_length->SetValue(static_cast<int>(StepPattern::kDefaultNumberOfSteps));
        SetFixedToolTip(m_length, "Number of steps in the pattern");
    }
    if (Connect(&m_name, SString("PatternNameBox"),
                [this](const CtrlEvent&) {
                    if (m_name) DoSendPatternNameChangeMessage(CurrentPattern(), CurrentEngine(), m_name->GetText().StdString());
                },
                -1))
    {
        m_name->SetText(SString("Empty Pattern"));
        SetFixedToolTip(m_name, "Name of the pattern");
    }
    Connect(&m_repeat, SString("RepeatButton"), [this](const CtrlEvent&) { SendRequest(kDuplicateRequest, 0); }, &names,
            -1);
    Connect(&m_quantize, SString("QuantizeButton"), [this](const CtrlEvent&) { DoSendQuantize(); }, &names, -1);
    Connect(&m_swing, SString("SwingKnob"), [this](const CtrlEvent&) { DoSendSwingDepth(); }, -1);
    Connect(&m_swingDrop, SString("SwingDrop"),
            [this](const CtrlEvent& e) { DoShowSwingMenu(e.GetPoint(), false); }, -1);
    // Runs after the knob and its drop button have been connected, since it sets up the knob
    // through those pointers.
    SetUpSwing();
    Connect(&m_instoGraph, SString("InstoGraph"), [this](const CtrlEvent&) { DoSendGraphRecordValue(); }, &s_percent, -1);
    if (Connect(&m_dragEdit, SString("DragEdit"), [this](const CtrlEvent&) { DoDragEditChanged(); }, -1))
    {
        m_dragEdit->RemoveAllItems();
        for (Step::StepGraphItems item : DragEditItems()) m_dragEdit->AddItem(SString(Step::ToString(item).c_str()));
        SetFixedToolTip(m_dragEdit, "When the mouse is dragged up and down over a step, which graph is changed");
    }
    // The choice is stored by display name, not by number, and the name of item 0 is the default
    // when nothing is stored.
    const SString storedItem =
        Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorDragEditType),
                            SString(Step::ToString(static_cast<Step::StepGraphItems>(0)).c_str()));
    const Step::StepGraphItems item = Step::StringToStepGraphItems(storedItem.StdString());
    // A stored name that matches no item must not become the drag item, so a result at or past
    // kNumberOfStepGraphItems falls back to item 0. This has to follow the filling of the popup,
    // because the selection is made by title.
    SetDraggingChangeItem(item < Step::kNumberOfStepGraphItems ? item : static_cast<Step::StepGraphItems>(0));

    Connect(&m_gated, SString("Gated"),
            [this](const CtrlEvent&) {
                // The first argument is the negated button state, which UpdateGatedAndRestart
                // negates again: button on gives inverted = false and so gate = true. The second
                // argument says which of the two flags this button owns.
                if (m_gated) UpdateGatedAndRestart(!m_gated->BoolValue(), true);
            },
            &onOff, -1);
    Connect(&m_restart, SString("Restart"),
            [this](const CtrlEvent&) {
                if (m_restart) UpdateGatedAndRestart(!m_restart->BoolValue(), false);
            },
            &onOff, -1);
    Connect(&m_remix, SString("Remix"), [this](const CtrlEvent&) { DoSendRemixChange(); }, &onOff, -1);
    if (Connect(&m_view, SString("View"), [this](const CtrlEvent&) { DoViewChanged(); }, &onOff, -1))
    {
        SString stored = Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                                             PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::MultiTrack));
        // Older settings named the multi-track view so.
        if (stored == SString("Graphs") || stored == SString("MultiGraph"))
            stored = PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::MultiTrack);
        // On means single graph, off means multi-track. DoViewChanged casts the button's 1 or 0
        // straight back to TrackViewMode, so the two agree only while SingleGraph is 1 and
        // MultiTrack is 0.
        m_view->SetValue(PatternEditorBackingPanel::StringToTrackViewMode(stored) == PatternEditorBackingPanel::SingleGraph);
    }
    Connect(&m_copyToNext, SString("CopyToNext"), [this](const CtrlEvent&) { DoCopyToNext(); }, &names, -1);
    if (Connect(&m_options, SString("OptionsButton"), [this](const CtrlEvent&) { DoShowOptionsMenu(); }, &names, -1))
        m_options->SetUserEnableState(false);
    // The compact layout depends on the toolbar's width, so it is worked out again whenever the
    // rectangle changes.
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) { UpdateCompactLayout(); });
}

// A null delegate is ignored and the previous one stays in use. The base class must get the
// delegate first, because DoUpdate and the Current... methods read m_delegate.
void PatternEditorToolBar::SetDelegate(IEditorDelegate* delegate)
{
    if (!delegate) return;
    EditorDelegateUser::SetDelegate(delegate);
    // Registration happens once per port: setting a delegate with the same port again changes
    // nothing, and a new port is taken only after leaving the old one, so notices don't arrive
    // from two ports and the destructor has a single port to leave.
    if (IEditorDelegate::Port* port = delegate->GetMessagePort(); port && port != m_registeredWith)
    {
        if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    DoUpdate();
    if (m_selectors)
    {
        m_selectors->SetDelegate(delegate);
        m_selectors->SetSerializationDelegate(delegate);
    }
    // Learning is optional for a delegate, and controls missing from the skin are skipped.
    if (ILearningController* learning = delegate->GetLearningController())
        for (VCtrl::Ctrl* control : LearnableControls())
            if (control) learning->AddLearnableControl(control, this, false);
}

// --- the model

int PatternEditorToolBar::CurrentEngine() const
{
    // Without a delegate the index is -1, and the same holds for the slot and the pad below.
    return m_delegate ? m_delegate->GetCurrentEngineIndex() : -1;
}

int PatternEditorToolBar::CurrentPattern() const
{
    return m_delegate ? m_delegate->GetCurrentPatternOfCurrentEngineIndex() : -1;
}

int PatternEditorToolBar::CurrentPad() const
{
    return m_delegate ? m_delegate->GetCurrentPadOfCurrentEngineIndex() : -1;
}

// Null means either no delegate or an empty slot. Callers that treat an empty slot as something to
// fill check m_delegate separately.
StepPattern* PatternEditorToolBar::CurrentPatternPtr() const
{
    return m_delegate ? m_delegate->GetPattern(CurrentEngine(), CurrentPattern()) : nullptr;
}

// An empty slot counts as editable because setting its length or name allocates a pattern there.
bool PatternEditorToolBar::IsPatternEditable() const
{
    const StepPattern* pattern = CurrentPatternPtr();
    return !pattern || !pattern->IsObjectLocked();
}

// Works in two parts: the pattern's controls, with defaults for an empty slot, then the engine's.
// The graph knob, the view and the drag-edit choice are not read here; they are set from their own
// message, the options or SetDraggingChangeItem.
void PatternEditorToolBar::DoUpdate()
{
    if (!m_delegate) return;
    const StepPattern* pattern = CurrentPatternPtr();
    bool editable = true;
    if (!pattern)
    {
        // Slots count from 0 but are shown from 1: the empty slot 4 reads "Pattern 5". The text is
        // for display and isn't sent to the model.
        if (m_name) m_name->SetText(SString::WithFormat<32>("Pattern %d", CurrentPattern() + 1));
        if (m_length) m_length->SetValue(static_cast<int>(StepPattern::kDefaultNumberOfSteps));
        if (m_stepLength) m_stepLength->SetValue(kDefaultStepItem);
    }
    else
    {
        if (m_name) m_name->SetText(SString(pattern->GetNameOfPattern().CString()));
        if (m_length) m_length->SetValue(static_cast<int>(pattern->GetNumberOfSteps()));
        if (m_stepLength) m_stepLength->SetValue(static_cast<int>(pattern->GetResolution()));
        editable = !pattern->IsObjectLocked();
    }
    // A locked pattern disables the controls that would change it. Hidden ones are disabled as
    // well, whatever the lock says.
    for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_name), static_cast<VCtrl::Ctrl*>(m_length),
                                 static_cast<VCtrl::Ctrl*>(m_stepLength), static_cast<VCtrl::Ctrl*>(m_minus),
                                 static_cast<VCtrl::Ctrl*>(m_plus), static_cast<VCtrl::Ctrl*>(m_repeat),
                                 static_cast<VCtrl::Ctrl*>(m_quantize)})
        if (control) control->SetEnabled(editable && control->IsVisible());
    const Engine* engine = m_delegate->GetEngine(CurrentEngine());
    // With no engine the swing, tempo and mode controls keep what they showed before.
    if (!engine) return;
    if (m_swing) m_swing->SetValue(engine->GetSwingTemplateDepth());
    if (m_tempoNum) m_tempoNum->SetValue(static_cast<int>(engine->GetTempoNumerator()));
    if (m_tempoDenom) m_tempoDenom->SetValue(static_cast<int>(engine->GetTempoDenominator()));
    // The sync mode is a pair of flags: 1 is restart, 2 is gated, so 3 turns on both buttons. An
    // empty slot shows both off.
    const int mode = pattern ? static_cast<int>(pattern->GetSyncMode()) : 0;
    if (m_gated) m_gated->SetValue((mode & 2) != 0);
    if (m_restart) m_restart->SetValue((mode & 1) != 0);
    // An empty slot has no remix state to read, so the button is left as it is.
    if (m_remix && pattern) m_remix->SetValue(pattern->IsMonoModeActive());
}

void PatternEditorToolBar::SetDraggingChangeItem(Step::StepGraphItems item)
{
    // The item is kept even when the skin has no popup, so GetDraggingChangeItem still answers
    // correctly.
    m_dragItem = item;
    if (!m_dragEdit) return;
    m_dragEdit->SetSelectionToItemWithTitle(SString(Step::ToString(item).c_str()));
    m_dragEdit->Invalidate();
}

// Leaving items out means a position in this list is not a StepGraphItems value: whatever follows
// Duration and Link has moved up. Code using the popup therefore converts through the title, not
// the index.
std::vector<Step::StepGraphItems> PatternEditorToolBar::DragEditItems()
{
    std::vector<Step::StepGraphItems> items;
    for (int i = 0; i <= 38; ++i)
    {
        if (i == Step::Duration || i == Step::Link) continue;
        const auto item = static_cast<Step::StepGraphItems>(i);
        if (!Step::ToString(item).empty()) items.push_back(item);
    }
    return items;
}

// --- posting

void PatternEditorToolBar::SendRequest(int id, int value)
{
    // The id comes first in the event and its argument second; listeners tell requests apart by
    // the id.
    NotifyListeners(CtrlEvent(this, SValue(id), SValue(value)));
}

bool PatternEditorToolBar::Post(uint32_t type, std::initializer_list<int32_t> indices, const SValue& value0,
                                const std::function<void()>& taken)
{
    // Index 0 is the engine, 1 the pad and 3 the pattern slot, with -1 where an index doesn't
    // apply. Callers may give fewer than six, as the tempo edit does with the engine alone. Values
    // 1 and 2 go out as zero.
    return PatternEditMessages::Send(m_delegate, type, indices, value0, SValue(0), SValue(0), taken);
}

void PatternEditorToolBar::RecordUndo(const char* text, uint32_t type, std::initializer_list<int32_t> indices,
                                      const SValue& before)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    // All six indices are read by position below, so a list of any other length records nothing.
    if (!undo || indices.size() != 6) return;
    const int32_t* i = indices.begin();
    // The toolbar passes itself along with the entry, since it implements IRedoProvider and
    // GetRedoObject builds the opposite step from the same message type and indices.
    undo->AddUndoObject(this, SString(text), type, i[0], i[1], i[2], i[3], i[4], i[5], before, SValue(0), SValue(0));
}

// --- the pattern edits

void PatternEditorToolBar::DoSendPatternLengthChangeMessage()
{
    if (!m_delegate || !m_length) return;
    const int engine = CurrentEngine();
    const int slot = CurrentPattern();
    Engine* target = m_delegate->GetEngine(engine);
    if (!target) return;
    // Taken before the edit splits into its three routes (allocate, replace, change the count), so
    // the undo holds the pattern as it was.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePatternUndo(SString("Changed pattern length"), engine, slot);
    const int n = m_length->IntValue();
    StepPattern* pattern = m_delegate->GetPattern(engine, slot);
    if (!pattern)
    {
        // An empty slot has no step count to change. A new pattern of n steps is allocated there
        // instead, and no length message is posted.
        if (AllocationManager* allocation = m_delegate->GetAllocationManager())
            allocation->DoAllocatePattern(static_cast<unsigned>(n), static_cast<unsigned>(engine),
                                          static_cast<unsigned>(slot));
        return;
    }
    // The model already has this length, so there is nothing to post.
    if (static_cast<unsigned>(n) == pattern->GetNumberOfSteps()) return;
    const unsigned allocated = pattern->GetNumberOfAllocatedSteps();
    // A count can be changed in place only within the steps already allocated. With 16 allocated,
    // going to 12 posts just the count; going to 32 builds a copy with room for 32 and posts it as
    // the slot's new pattern.
    if (allocated < static_cast<unsigned>(n) || allocated == 0)
    {
        auto copy = VFoundation::MakeRef<StepPattern>(pattern, target, static_cast<unsigned>(slot), static_cast<unsigned>(n));
        Post(MessageType::e_setPattern, {engine, -1, -1, slot}, SValue(copy.get()));
        return;
    }
    Post(MessageType::e_setPatternStepCount, {engine, -1, -1, slot}, SValue(n));
}

// Shift adds 8, option doubles, a plain click adds 1, and shift wins if both keys are held. From
// 12 these give 20, 24 and 13. The result is capped at the maximum, then sent as if typed into the
// box.
void PatternEditorToolBar::DoIncreaseLength(int modifiers)
{
    if (!m_length) return;
    const int current = m_length->IntValue();
    const int step = (modifiers & CtrlEvent::kShift) ? 8 : (modifiers & CtrlEvent::kOption) ? current : 1;
    m_length->SetValue(std::min(current + step, static_cast<int>(StepPattern::kMaxNumberOfSteps)));
    DoSendPatternLengthChangeMessage();
}

// Shift takes away 8, option halves, a plain click takes 1; shift again wins over option. Halving
// uses integer division, so 5 loses 2 and becomes 3. The floor is 1: 4 with shift would be -4 and
// becomes 1.
void PatternEditorToolBar::DoDecreaseLength(int modifiers)
{
    if (!m_length) return;
    const int current = m_length->IntValue();
    const bool shift = (modifiers & CtrlEvent::kShift) != 0;
    const int step = ((modifiers & CtrlEvent::kOption) && !shift) ? current / 2 : shift ? 8 : 1;
    m_length->SetValue(std::max(current - step, 1));
    DoSendPatternLengthChangeMessage();
}

// An empty slot has no resolution to change, so nothing is sent and the popup keeps the user's
// choice until the next DoUpdate.
void PatternEditorToolBar::DoSendStepLengthChangeMessage()
{
    if (!m_delegate || !m_stepLength) return;
    const StepPattern* pattern = CurrentPatternPtr();
    if (!pattern) return;
    const int engine = CurrentEngine();
    const int pad = CurrentPad();
    const int slot = CurrentPattern();
    // Read before posting, because undo needs the value that the message is about to replace.
    const int before = static_cast<int>(pattern->GetResolution());
    const int resolution =
        static_cast<int>(StepPattern::StringToResolution(m_stepLength->GetTitleOfSelectedItem().StdString()));
    // The undo entry is made in the callback, so an edit for which no message could be had leaves
    // no entry behind. The callback refers to this method's locals, so it must run before the
    // method returns.
    Post(MessageType::e_setPatternStepLength, {engine, pad, -1, slot, -1, -1}, SValue(resolution), [&] {
        RecordUndo("Change step length", MessageType::e_setPatternStepLength, {engine, pad, -1, slot, -1, -1},
                   SValue(before));
    });
}

// Each button owns one flag, but the message carries both, so the other flag is taken from the
// model. With mode 1 (restart on), switching the gate on arrives as inverted = false, gated = true
// and sends mode 3.
void PatternEditorToolBar::UpdateGatedAndRestart(bool inverted, bool gated)
{
    const StepPattern* pattern = CurrentPatternPtr();
    if (!pattern) return;
    const int mode = static_cast<int>(pattern->GetSyncMode());
    bool restart = (mode & 1) != 0;
    bool gate = (mode & 2) != 0;
    if (gated)
        gate = !inverted;
    else
        restart = !inverted;
    DoSendSyncModeChangeMessage(restart, gate);
}

void PatternEditorToolBar::DoSendSyncModeChangeMessage(bool restart, bool gated)
{
    if (!m_delegate) return;
    const StepPattern* pattern = CurrentPatternPtr();
    if (!pattern) return;
    // The inverse of the bit tests in DoUpdate: restart adds 1 and gated adds 2, giving 0 to 3.
    const int mode = (restart ? 1 : 0) + (gated ? 2 : 0);
    const int engine = CurrentEngine();
    const int pad = CurrentPad();
    const int slot = CurrentPattern();
    const int before = static_cast<int>(pattern->GetSyncMode());
    Post(MessageType::e_setPatternSyncMode, {engine, pad, -1, slot, -1, -1}, SValue(mode), [&] {
        RecordUndo("Change sync mode", MessageType::e_setPatternSyncMode, {engine, pad, -1, slot, -1, -1},
                   SValue(before));
    });
}

// The button already shows the new state while the pattern still holds the old one. The undo entry
// therefore takes its value from the pattern, and before the message goes out.
void PatternEditorToolBar::DoSendRemixChange()
{
    if (!m_delegate || !m_remix) return;
    const StepPattern* pattern = CurrentPatternPtr();
    if (!pattern) return;
    const int engine = CurrentEngine();
    const int slot = CurrentPattern();
    RecordUndo("Changed remix mode", MessageType::e_setPatternMonoMode, {engine, -1, -1, slot, -1, -1},
               SValue(pattern->IsMonoModeActive()));
    m_delegate->SendMessageToSynth(MessageType::e_setPatternMonoMode, engine, -1, -1, slot, -1, -1,
                                   SValue(m_remix->BoolValue()), SValue(0), SValue(0));
}

// The slot comes before the engine in the parameters, the reverse of the message indices. Both are
// passed in because a name can also arrive by message for a slot that isn't the current one.
void PatternEditorToolBar::DoSendPatternNameChangeMessage(int pattern, int engine, const std::string& name)
{
    if (!m_delegate) return;
    auto fixed = VFoundation::MakeRef<VFoundation::VFixedString<64>>(SString(KeepBytes(name, kMaxNameLength).c_str()));
    Post(MessageType::e_setPatternName, {engine, -1, -1, pattern}, SValue(fixed.get()), [&] {
        // Naming an empty slot brings a pattern into being with the default number of steps. A
        // slot that already holds a pattern needs nothing more than the name message.
        if (m_delegate->GetPattern(engine, pattern)) return;
        if (AllocationManager* allocation = m_delegate->GetAllocationManager())
            allocation->DoAllocatePattern(StepPattern::kDefaultNumberOfSteps, static_cast<unsigned>(engine),
                                          static_cast<unsigned>(pattern));
    });
}

// One handler serves both boxes; the message type picks the half of the fraction and also tells
// the undo which engine setting to keep. The setting belongs to the engine, so no slot is given.
void PatternEditorToolBar::DoSendTempoChange(bool numerator)
{
    VCtrl::CtrlValueBox* box = numerator ? m_tempoNum : m_tempoDenom;
    if (!m_delegate || !box) return;
    const int engine = CurrentEngine();
    const uint32_t type = numerator ? MessageType::e_setEngineTempoNum : MessageType::e_setEngineTempoDenom;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineSettingUndo(engine, type);
    Post(type, {engine}, SValue(box->IntValue()));
}

void PatternEditorToolBar::DoSendQuantize()
{
    if (!m_delegate) return;
    const int engine = CurrentEngine();
    const int slot = CurrentPattern();
    const int pad = CurrentPad();
    // The undo must hold the timing from before the quantize message, so it is taken first.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePatternUndo(SString("Quantizing patterns' timing"), engine, slot);
    const StepPattern* pattern = CurrentPatternPtr();
    // Tells the receiver whether the pattern has steps selected in the editor. An empty slot
    // counts as having none.
    const bool selected = pattern && pattern->AreStepsSelectedInTheEditor();
    m_delegate->SendMessageToSynth(MessageType::e_quantizePatternTiming, engine, pad, -1, slot, pad, -1, SValue(selected),
                                   SValue(0), SValue(0));
}

// Copies into the first free slot after the current one and then selects it. The search doesn't
// wrap round: from slot 22 only slot 23 is tried, and from slot 23 the user is told at once that
// none is free.
void PatternEditorToolBar::DoCopyToNext()
{
    if (!m_delegate) return;
    const int engine = CurrentEngine();
    const int slot = CurrentPattern();
    Engine* target = m_delegate->GetEngine(engine);
    // Free: empty, or nothing on and every graph at its default, and not
    // locked; anything less would be overwritten for good.
    int found = -1;
    for (int s = slot + 1; s < kSlots && found < 0; ++s)
    {
        const StepPattern* candidate = m_delegate->GetPattern(engine, s);
        if (!candidate || (candidate->IsEmpty(true) && !candidate->IsObjectLocked())) found = s;
    }
    if (found < 0)
    {
        VCtrl::FileDialog::AlertBox(this, kNoFreeSlotText);
        return;
    }
    const StepPattern* source = m_delegate->GetPattern(engine, slot);
    if (!source || !target)
    {
        VCtrl::FileDialog::AlertBox(this, kCopyFailedText);
        return;
    }
    // The copy is made for the target engine and the slot found, then filled from the source, and
    // is posted only once its contents and name are complete.
    auto copy = VFoundation::MakeRef<StepPattern>(target, static_cast<unsigned>(found));
    copy->CopyFrom(*source, true);
    const std::string base = source->GetNameOfPattern().CString();
    // The suffix gives way: the name keeps at most 63.
    const std::string name = KeepBytes(base + " (Copy)", kMaxNameLength);
    copy->SetNameOfPattern(VFoundation::VFixedString<64>(name.c_str()));
    // The pattern is posted before the selection, so the slot has its contents by the time it
    // becomes the current one.
    Post(MessageType::e_setPattern, {engine, -1, -1, found}, SValue(copy.get()));
    Post(MessageType::e_selectPattern, {engine, -1, -1, found}, SValue(false));
}

void PatternEditorToolBar::DoViewChanged()
{
    if (!m_view) return;
    // Saved by name for the next LoadSkin, then announced as a number to the listeners.
    const int v = m_view->BoolValue() ? 1 : 0;
    Options::WriteString(SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                         PatternEditorBackingPanel::ToString(static_cast<PatternEditorBackingPanel::TrackViewMode>(v)));
    SendRequest(kViewRequest, v);
}

void PatternEditorToolBar::DoDragEditChanged()
{
    if (!m_dragEdit) return;
    // Converted through the title because the popup leaves some items out. m_dragItem isn't
    // changed here; it follows when SetDraggingChangeItem is called.
    const Step::StepGraphItems item = Step::StringToStepGraphItems(m_dragEdit->GetTitleOfSelectedItem().StdString());
    SendRequest(kDragEditRequest, static_cast<int>(item));
}

void PatternEditorToolBar::DoSendGraphRecordValue()
{
    if (!m_delegate || !m_instoGraph) return;
    // Sends the knob's value for the current pad and slot without an undo entry.
    Post(MessageType::e_setInstoGraphValue, {CurrentEngine(), CurrentPad(), -1, CurrentPattern()},
         SValue(m_instoGraph->FloatValue()));
}

// --- messages

void PatternEditorToolBar::HandleMessage(VMessaging::Message* message)
{
    // Notices about the pattern or engine lead to a full DoUpdate, whichever slot they name, as it
    // reads the current one anyway. The others touch a single control or are passed on.
    if (!message || !m_delegate) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_updateAll:
    case MessageType::e_updatePresetLoaded:
    case MessageType::e_updateSelectedPatternChanged:
    case MessageType::e_updateEngineSelectionChanged:
    case MessageType::e_updatePattern:
    case MessageType::e_updatePatternName:
    case MessageType::e_updateEnginePatternPowerChanged:
    case MessageType::e_updatePatternSetting:
    case MessageType::e_updateEngineMultiplier: DoUpdate(); return;
    case MessageType::e_sendPatternNameChange:
    {
        SString text;
        message->GetMessageValue(0).ValueAsString(text);
        // Index 3 is the slot and index 0 the engine, so this names the pattern the sender meant,
        // not necessarily the one on show.
        DoSendPatternNameChangeMessage(message->GetMessageIndex(3), message->GetMessageIndex(0), text.StdString());
        return;
    }
    case MessageType::e_updateGraphRecord:
        // While the knob is modal an incoming value is dropped, so it doesn't replace the one
        // being set.
        if (m_instoGraph && !m_instoGraph->IsModal()) m_instoGraph->SetValue(message->GetMessageValue(0).ValueAsFloat());
        return;
    case MessageType::e_updateEngineSwing:
        if (const Engine* engine = m_delegate->GetEngine(CurrentEngine()); engine && m_swing)
            m_swing->SetValue(engine->GetSwingTemplateDepth());
        return;
    default:
        // Swing requests get the first look; a message goes to the binding handler only if that
        // one returned false.
        if (!HandleSwingMessage(*message)) HandleBindingMessage(*message);
        return;
    }
}

// Builds the redo step by reading the setting's present value from the model, so it has to be
// called before the undo is carried out. The entry's message tells which engine and slot to read,
// so this works even if another pattern has been selected since. Without an undo manager, a
// message or a pattern, the result is an empty reference.
VObjectRef<UndoObject> PatternEditorToolBar::GetRedoObject(const UndoObject& entry)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!undo || !message) return {};
    const StepPattern* pattern = m_delegate->GetPattern(message->GetMessageIndex(0), message->GetMessageIndex(3));
    if (!pattern) return {};
    SValue now;
    switch (message->GetMessageType())
    {
    case MessageType::e_setPatternStepLength: now = SValue(static_cast<int>(pattern->GetResolution())); break;
    case MessageType::e_setPatternName:
    {
        auto name = VFoundation::MakeRef<VFoundation::VFixedString<64>>(
            SString(KeepBytes(pattern->GetNameOfPattern().CString(), kMaxNameLength).c_str()));
        now = SValue(name.get());
        break;
    }
    case MessageType::e_setPatternSyncMode: now = SValue(static_cast<int>(pattern->GetSyncMode())); break;
    case MessageType::e_setPatternMonoMode: now = SValue(pattern->IsMonoModeActive()); break;
    // Other types leave `now` as constructed, and the redo object is still requested.
    default: break;
    }
    VObjectRef<UndoObject> redo;
    undo->GetUndoObject(redo, this, entry, now, SValue(0), SValue(0));
    return redo;
}
