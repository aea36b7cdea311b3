/*
 * Binds the controls of a skin to the parameters of one modulator slot. The panel's ID is the
 * slot, and a control's place in m_controls is its parameter number. Values come in through
 * Update, which reads the base value from one column of the modulator and the depth of the current
 * source, m_source, from another. Edits go out as messages to the synth through PostParameter, and
 * nothing here writes to the model directly. A skin has to be loaded first, because conversions,
 * event handlers and the display panel all depend on the controls it supplies.
 */
#include "QuellixChildPanel.h"
#include "RelaxedCell.h"

#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlRoot.h"
#include "IEditorDelegate.h"
#include "IQuellixHost.h"
#include "Message.h"
#include "MessageType.h"
#include "ModulatedControls.h"
#include "Options.h"
#include "Paths.h"
#include "QuellixDisplayPanel.h"
#include "QuellixPanel.h"
#include "QuellixRateConversions.h"
#include "QuellixTriggerPanel.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "UndoAllocator.h"
#include "VLog.h"
#include "VStringTokenizer.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS_RECORD(QuellixChildPanel, VCtrl::CtrlCollapsePanel, "QuellixChildPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(QuellixChildPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(QuellixChildPanel)

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlPopupButton;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

using ParameterMessage = VMessaging::TMessage<1, 4>;
// A switch or a menu keeps a button's height however tall its row is.
constexpr int kButtonHeight = 20;
// Depths smaller than this count as no modulation in the tool tip, which then shows the base value
// alone.
constexpr float kDepthThreshold = 1e-6f;
// The root's option menus stand at 6000.
constexpr int16_t kTriggerPopupZOrder = 5000;

bool IsPart(int value)
{
    return value == QuellixBase::ePartPrimary || value == QuellixBase::ePartDepth || value == QuellixBase::ePartBoth;
}

// Controls of these two kinds carry no modulation depth, so they get neither the double click
// handler nor the menu row that removes modulation.
bool IsButtonLike(Ctrl* control)
{
    return dynamic_cast<CtrlPopupButton*>(control) || dynamic_cast<CtrlButton*>(control);
}

} // namespace

// A null cls falls back to this class's own record, so a derived class passes its own. An empty
// skinName leaves the panel without controls until LoadSkinFile is called.
QuellixChildPanel::QuellixChildPanel(const SString& skinName, VFoundation::VClass* cls)
    : CtrlCollapsePanel(cls ? cls : TheClass())
{
    if (!skinName.IsEmpty()) LoadSkin(skinName);
}

QuellixChildPanel::~QuellixChildPanel() = default;

// --- skin

void QuellixChildPanel::LoadSkin(const SString& skinName)
{
    SString path = Paths::GetResourcePath();
    // Without a resource path there is nothing to load, and the panel keeps whatever controls it
    // had.
    if (path.IsEmpty()) return;
    path.AppendPathComponent("Quellix");
    path.AppendPathComponent(skinName + ".skin");
    LoadSkinFile(path);
}

void QuellixChildPanel::LoadSkinFile(const SString& path)
{
    // Everything that points into the earlier skin is dropped before the new one is read.
    // m_conversions is keyed by control pointer, so SetConversion has to be called again after
    // each load.
    m_controls.clear();
    m_conversions.clear();
    m_display = nullptr;
    m_title = nullptr;
    m_triggerButton = nullptr;
    m_optionsButton = nullptr;
    InitializeSkinFromXMLDefinitionFileNamed(VString(path), false, false, false, false);
    if (Connect(&m_title, SString("Title"), 0, nullptr) && m_title)
    {
        // Out of the hit test: a press selects the slot, a double click folds it.
        m_title->SetZOrder(0);
        // Picks up a name that was set before the skin existed; SetDisplayName handles later
        // changes.
        m_title->SetValue(VString(GetDisplayName()));
    }
    else
        m_title = nullptr;
    // Controls are numbered from 0 without gaps, and the first name that is not found ends the
    // search: with Control0, Control1 and Control3 in a skin, only the first two are wired. The
    // same number serves as list index, control ID and parameter number, so renumbering a skin
    // changes which parameter each knob edits.
    for (int i = 0;; ++i)
    {
        Ctrl* control = nullptr;
        if (!Connect(&control, this, SString::WithFormat<32>("Control%d", i), i, nullptr, nullptr) || !control) break;
        control->SetListener(CtrlEvent::eValueChanged, [this, i](const CtrlEvent& e) { ControlChanged(i, e); });
        control->SetToolTipProvider(this);
        m_controls.push_back(control);
    }
    if (Connect(&m_triggerButton, SString("Trigger"), 0, nullptr) && m_triggerButton)
        m_triggerButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { ShowTriggerPanel(); });
    else
        m_triggerButton = nullptr;
    if (Connect(&m_optionsButton, SString("Options"), 0, nullptr) && m_optionsButton)
        m_optionsButton->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { ShowOptionsMenu(); });
    else
        m_optionsButton = nullptr;
    // Has to follow the loop above, since it walks m_controls.
    AddEventHandlers();
    SetIconicTarget(Top);
    if (!Connect(&m_display, SString("DisplayPanel"), 0, nullptr)) m_display = nullptr;
    if (m_display) m_display->UpdateStyle();
    m_layout.SetMaxButtonHeight(kButtonHeight);
    m_layout.Take(*this);
    m_layout.Fit();
    // Folded, the rows were left as they were; a width changed meanwhile
    // is taken up when the editor opens again.
    SetExpandEndNotification([](VCtrl::CtrlCollapsePanel* panel) {
        static_cast<QuellixChildPanel*>(panel)->m_layout.Fit();
    });
}

void QuellixChildPanel::SetRect(int x, int y, int width, int height)
{
    // Compared before the base call, which changes the size that Width and Height report. A plain
    // move does not lay the rows out again, and neither does a size change while the panel is
    // folded or in motion; the notification set in LoadSkinFile catches up once it has opened.
    const bool resized = width != Width() || height != Height();
    CtrlCollapsePanel::SetRect(x, y, width, height);
    if (resized && !IsIconic() && !IsCollapsing() && !IsExpanding()) m_layout.Fit();
}

void QuellixChildPanel::SetDisplayName(const SString& name)
{
    CtrlCollapsePanel::SetDisplayName(name);
    if (m_title) m_title->SetValue(VString(name));
}

void QuellixChildPanel::AddEventHandlers()
{
    for (Ctrl* control : m_controls)
    {
        // The undo entry first: the press comes before any value moves.
        control->SetListener(CtrlEvent::eMouseLButtonDown,
                             [this, control](const CtrlEvent& e) { RecordUndo(control, e); });
        control->SetListener(CtrlEvent::eMouseRButtonDown,
                             [this, control](const CtrlEvent& e) { ShowContextMenu(control, e.GetPoint()); });
        // Two quick clicks on a switch or a menu are ordinary use and must not reset its
        // parameter.
        if (IsButtonLike(control)) continue;
        control->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, control](const CtrlEvent&) {
            // The option is read at each double click, so a changed setting works at once on
            // panels that are already open.
            if (Options::ReadBoolean(SString("DoubleClickResets"), true))
                ResetParameter(control->ID());
            else
                StartTypedEntry(control);
        });
    }
}

Ctrl* QuellixChildPanel::GetControl(int index) const
{
    // Any index outside the list gives null, which callers use as their range check.
    return index >= 0 && index < GetControlCount() ? m_controls[static_cast<size_t>(index)] : nullptr;
}

Modulator* QuellixChildPanel::GetModulator() const
{
    // The ID doubles as the slot number, so a panel without a valid slot yields null here, just as
    // one without a delegate does. Every caller tests for that before it reads a parameter.
    const int slot = ID();
    if (!m_delegate || slot < 0 || slot >= Torva::kNumModulators) return nullptr;
    return LoadShared(std::as_const(*m_delegate).GetGlobalModulator(slot));
}

// --- refresh

void QuellixChildPanel::Update(int index)
{
    if (!m_delegate) return;
    if (index == -1)
        for (int i = 0; i < GetControlCount(); ++i) UpdateThisParam(i);
    else
        UpdateThisParam(index);
}

void QuellixChildPanel::UpdateThisParam(int index)
{
    Ctrl* control = GetControl(index);
    const Modulator* modulator = GetModulator();
    // A control in a modal state is left alone, so that a refresh does not change it under the
    // user's hand.
    if (!control || !modulator || control->IsModal()) return;
    const float value = modulator->GetParameter(index, Defines::ActualParameter);
    if (QuellixBase* quellix = AsQuellix(control))
    {
        quellix->SetValue(value, QuellixBase::ePartPrimary);
        quellix->SetValue(modulator->GetParameter(index, m_source), QuellixBase::ePartDepth);
    }
    else if (auto* popup = dynamic_cast<CtrlPopupButton*>(control))
    {
        // Maps the normalised value to an item index: with five items, 0.5 becomes 2 and 1.0
        // becomes 4. The count is unsigned, so the test for more than one item also keeps an empty
        // menu from wrapping around at count - 1.
        const size_t count = popup->GetItemCount();
        popup->SetValue(count > 1 ? static_cast<int>(std::floor(value * static_cast<float>(count - 1))) : 0);
    }
    else if (auto* button = dynamic_cast<CtrlButton*>(control))
        button->SetValue(value >= 0.5f);
    else
        control->SetValue(value);
    m_refreshed = true;
}

void QuellixChildPanel::SetQuellixSource(Defines::QuellixSources source)
{
    // Stored before the refresh at the end, because UpdateThisParam reads the depth column from
    // m_source.
    m_source = source;
    // The atomic flag, not the gain row the audio thread rewrites.
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    // The range test comes before the polarity lookup because the source arrives as a plain
    // integer in a message. Source 0, a source out of range or a missing Torva all count as
    // bipolar.
    const bool unipolar =
        torva && source > 0 && source < Defines::kNumberOfQuellixSources && torva->GetModulationPolarity(source);
    for (Ctrl* control : m_controls)
        if (QuellixBase* quellix = AsQuellix(control))
        {
            // A modulator takes depths from the global sources only.
            quellix->ShouldDrawSecondary(source > Defines::Random);
            quellix->SetPolarState(!unipolar);
        }
    // Each depth belongs to one source, so every control has to be read again after a change.
    Update(-1);
}

void QuellixChildPanel::SetID(int id)
{
    CtrlCollapsePanel::SetID(id);
    if (m_delegate) Update(-1);
    // Slots follow one another in the source numbering from Slot1, which is 5, so ID 0 shows
    // source 5 and ID 2 shows source 7. The display gets its source here and its delegate in
    // SetDelegate, not while the skin loads, so both calls belong after the load.
    if (m_display) m_display->SetQuellixSource(static_cast<Defines::QuellixSources>(id + Defines::Slot1));
}

void QuellixChildPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    if (m_display) m_display->SetDelegate(delegate);
}

void QuellixChildPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_quellixSourceChanged:
        SetQuellixSource(static_cast<Defines::QuellixSources>(message->GetMessageValue(0).ValueAsInt()));
        break;
    // The source is the same, but going through SetQuellixSource again rereads its polarity and
    // redraws the knobs to match.
    case MessageType::e_updateModulationSourcePolarStateChanged: SetQuellixSource(m_source); break;
    case MessageType::e_updateModulationSourceParamChanged:
    {
        // The first value is a slot and the second a parameter, with -1 for all of them. Messages
        // about other slots are ignored.
        if (message->GetMessageValue(0).ValueAsInt() != ID()) break;
        const int which = message->GetMessageValue(1).ValueAsInt();
        if (which == -1)
            Update(-1);
        else if (which >= 0 && which < GetControlCount())
            Update(which);
        break;
    }
    default: break;
    }
}

void QuellixChildPanel::ATC_Tick()
{
    // Skipped while the synth thread is locked or the panel is hidden, so the moving positions
    // simply stand still until a later tick.
    if (!m_delegate || m_delegate->IsSynthThreadLocked() || !IsHierarchyVisible()) return;
    m_refreshed = false;
    const Modulator* modulator = GetModulator();
    if (!modulator) return;
    for (Ctrl* control : m_controls)
        if (QuellixBase* quellix = AsQuellix(control))
        {
            // A negative result is taken as no live value, and the position then rests on the
            // knob's base value. With a base of 0.4, a live 0.7 shows 0.7 and a live -1 shows 0.4.
            const float live = modulator->GetLastQuellixParameter(control->ID());
            quellix->SetModulationPosition(live >= 0.0f ? live : quellix->FloatValue(QuellixBase::ePartPrimary));
        }
}

// --- edits

bool QuellixChildPanel::PostParameter(int parameter, int column, float value)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return false;
    // The pool only: an edit without a message is dropped, and the next
    // refresh shows the model again.
    VObjectRef<VMessaging::Message> message = port->GetMessage(ParameterMessage::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("QuellixChildPanel: no message for parameter %d, the edit is dropped\n", parameter);
        return false;
    }
    message->SetMessageType(MessageType::e_setModulationSourceParameter);
    message->SetMessageIndex(0, -1);
    // The receiver tells the four values apart by position alone: slot, parameter, column, value.
    // Column 0 is the base value and any higher column is the depth from the source of that
    // number.
    message->SetMessageValue(0, SValue(ID()));
    message->SetMessageValue(1, SValue(parameter));
    message->SetMessageValue(2, SValue(column));
    message->SetMessageValue(3, SValue(value));
    const bool posted = port->PostMessageToSynth(message);
    if (!posted) VFoundation::VLog::Trace("QuellixChildPanel: the queue is full, parameter %d is dropped\n", parameter);
    return posted;
}

void QuellixChildPanel::ControlChanged(int index, const CtrlEvent& event)
{
    Ctrl* control = GetControl(index);
    if (!control) return;
    if (QuellixBase* quellix = AsQuellix(control))
    {
        const float base = quellix->FloatValue(QuellixBase::ePartPrimary);
        const float depth = quellix->FloatValue(QuellixBase::ePartDepth);
        // A modulation knob names the part that moved in the event's user value. Anything other
        // than depth or both is taken as an edit of the base value.
        const int part = event.GetUserValue().ValueAsInt();
        if (part == QuellixBase::ePartDepth)
            PostParameter(index, m_source, depth);
        else if (part == QuellixBase::ePartBoth)
        {
            PostParameter(index, 0, base);
            // ActualParameter is the base value's own column, so sending the depth there would
            // overwrite the base posted just above.
            if (m_source != Defines::ActualParameter) PostParameter(index, m_source, depth);
        }
        else
            PostParameter(index, 0, base);
        return;
    }
    if (auto* popup = dynamic_cast<CtrlPopupButton*>(control))
        PostParameter(index, 0, popup->FloatValue());
    else if (auto* button = dynamic_cast<CtrlButton*>(control))
        PostParameter(index, 0, button->BoolValue() ? 1.0f : 0.0f);
    else
        PostParameter(index, 0, control->FloatValue());
}

void QuellixChildPanel::RecordUndo(Ctrl* control, const CtrlEvent& event)
{
    // A modulation knob announces its press twice, the first time naming the
    // part; the plain press records, once.
    if (IsPart(event.GetUserValue().ValueAsInt())) return;
    UndoAllocator* undo = m_delegate ? m_delegate->GetUndoAllocator() : nullptr;
    if (!undo) return;
    QuellixBase* quellix = AsQuellix(control);
    // The drag mode tells which column is about to change, so the undo entry covers the current
    // source's depth for a depth drag and the base value for anything else.
    const bool depthDrag = quellix && quellix->GetCurrentDragMode() == QuellixBase::eDragSecondary;
    undo->CreateModulationParameterUndo(ID(), control->ID(), depthDrag ? m_source : Defines::ActualParameter);
}

void QuellixChildPanel::ResetParameter(int index)
{
    const Modulator* modulator = GetModulator();
    if (!modulator) return;
    // Only the base value returns to its default, which depends on the modulator's type. Depths
    // stay as they are; RemoveAllModulation clears those.
    PostParameter(index, 0, Modulator::GetDefaultParameterValue(modulator->GetModulationType(), index));
}

void QuellixChildPanel::RemoveAllModulation(int index)
{
    // Starts at 1 because column 0 is the base value, which has to survive. Each source gets its
    // own message, 28 in all, and each can be dropped on its own when no message is free or the
    // queue is full.
    for (int column = 1; column < Defines::kNumberOfQuellixSources; ++column) PostParameter(index, column, 0.0f);
}

void QuellixChildPanel::StartTypedEntry(Ctrl* control)
{
    auto found = m_conversions.find(control);
    VCtrl::CtrlRoot* root = GetRoot();
    // A control without a conversion has no way to turn text into a value, so typed entry does
    // nothing for it.
    if (found == m_conversions.end() || !root) return;
    found->second.StartEdit(root, control, [control](const CtrlEvent& e) { SetTypedValue(control, e.GetUserValue().ValueAsFloat()); });
}

void QuellixChildPanel::ShowContextMenu(Ctrl* control, const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !control) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    const int index = control->ID();
    menu->AddItem(SString("Reset"), [this, index](const CtrlEvent&) { ResetParameter(index); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this, control](const CtrlEvent&) { StartTypedEntry(control); }, true, nullptr);
    if (!IsButtonLike(control))
        menu->AddItem(SString("Remove all modulation from this control"),
                      [this, index](const CtrlEvent&) { RemoveAllModulation(index); }, true, nullptr);
    menu->Appear(point, control, 0);
}

// --- options

void QuellixChildPanel::ShowOptionsMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_optionsButton) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    const SString keepKey("ReplacedModulatorsRetainTriggers");
    // The setting as the menu is built decides, whatever happens to it later.
    const bool keep = Options::ReadBoolean(keepKey, false);
    // The slot list's removal procedure, with the keys held as the row was chosen.
    menu->AddItem(SString("Remove modulator"), [this](const CtrlEvent& event) {
        // The list is looked up when the row is chosen. A panel that does not stand inside a
        // QuellixPanel ignores the command.
        if (auto* list = dynamic_cast<QuellixPanel*>(GetParentWithClass(QuellixPanel::TheClass())))
            list->RemoveModulator(ID(), event.GetModifiers());
    }, true, nullptr);
    menu->AddDivider();
    for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
    {
        // The loop index is both the source of the title and the type passed on, so the
        // enumerators have to run from 0 without gaps.
        const SString title(VFoundation::VStringTokenizer::ConvertFromCamelCase(Modulator::ToString(type)).c_str());
        menu->AddItem(title, [this, type, keep](const CtrlEvent&) {
            ReplaceModulator(static_cast<Modulator::ModulatorType>(type), keep);
        }, true, nullptr);
    }
    menu->AddDivider();
    menu->AddCheckItem(keep, SString("Keep trigger data when replacing modulators"),
                       [keepKey, keep](const CtrlEvent&) { Options::WriteBoolean(keepKey, !keep); }, true);
    menu->Appear(VCtrl::TPoint<int>(0, m_optionsButton->Height()), m_optionsButton, 0);
}

void QuellixChildPanel::ReplaceModulator(Modulator::ModulatorType type, bool keepTriggers)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    // The replacement is fully set up, sample rate first and then the triggers if wanted, before
    // it is posted, because the audio side may take it up as soon as it arrives.
    VObjectRef<Modulator> replacement = Modulator::AllocateModulator(type);
    if (!replacement) return;
    // Without time information 44100 stands in, so the modulator never starts without a rate.
    const float rate = m_delegate->GetTimeInfo() ? m_delegate->GetTimeInfo()->GetSampleRate() : 44100.0f;
    replacement->SetSampleRate(rate, rate, 1);
    if (keepTriggers)
        if (const Modulator* current = GetModulator()) replacement->CopyTriggerSetup(*current);
    // Carried as an object: the audio side keeps it or hands it back.
    if (!port->PostMessageToSynth(MessageType::e_setModulationSource, {-1},
                                  {SValue(ID()), SValue(static_cast<VFoundation::VObject*>(replacement.get()))}))
        VFoundation::VLog::Trace("QuellixChildPanel: no message to replace slot %d's modulator\n", ID());
}

// --- trigger popup

QuellixChildPanel::Placement QuellixChildPanel::PlaceTriggerPopup(const VCtrl::TRect<int>& button, int width,
                                                                  int height, const VCtrl::TRect<int>& root)
{
    Placement p;
    // The popup is first centred on the button, and offset is the distance from its top to that
    // centre. For a button at y 300 with height 20 and a popup 200 high, the centre is 310, top is
    // 210 and offset is 100.
    const int centre = button.y + button.height / 2;
    int top = centre - height / 2;
    const int offset = centre - top;
    int moved = 0;
    // Moves up one pixel at a time, at most 99, until the bottom fits. With the root ending at
    // 380, the popup above goes from 210 to 180 and moved is 30, so the anchor becomes 130 and
    // still meets the button's centre at 310.
    while (top + height > root.y + root.height && moved < 99)
    {
        --top;
        ++moved;
    }
    if (top < root.y && moved < 99) top = root.y + 5;
    int left = button.x + button.width;
    // Past the root's right edge it opens on the button's other side, its
    // pointer on its right edge.
    if (left + width > root.x + root.width && button.x - width >= root.x)
    {
        // Taken only if the popup fits on that side; otherwise it stays on the right. With the
        // button at x 700 and 40 wide, a popup 300 wide in a root 900 wide would end at 1040, so
        // it opens at 400 instead.
        left = button.x - width;
        p.leftOfButton = true;
    }
    p.rect = VCtrl::TRect<int>(left, top, width, height);
    p.anchor = offset + moved;
    return p;
}

void QuellixChildPanel::ShowTriggerPanel()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_triggerButton) return;
    VObjectRef<QuellixTriggerPanel> panel = VFoundation::MakeRef<QuellixTriggerPanel>();
    panel->SetDelegate(m_delegate);
    panel->SetSlotIndex(static_cast<uint32_t>(ID()));
    const VCtrl::TRect<int> button = m_triggerButton->AbsoluteRect();
    const Placement p = PlaceTriggerPopup(button, panel->Width(), panel->Height(), root->GetRect());
    // The placement was worked out in the root's coordinates, while Appear is given a rectangle
    // relative to the button: a popup at 400, 210 for a button at 700, 300 becomes -300, -90.
    const VCtrl::TRect<int> relative(p.rect.x - button.x, p.rect.y - button.y, p.rect.width, p.rect.height);
    panel->Appear(relative, m_triggerButton, p.anchor, p.leftOfButton ? VCtrl::Ctrl::Right : VCtrl::Ctrl::Left, 20);
    // Over every page and panel of the editor, under the menus it opens.
    if (Ctrl* holder = panel->GetParent(); holder && holder != root)
    {
        // The order is set on the parent that holds the panel, and the root's children are then
        // sorted again for it to take effect.
        holder->SetZOrder(kTriggerPopupZOrder);
        root->SortChildrenByZOrder(false);
    }
}

QuellixTriggerPanel* QuellixChildPanel::GetTriggerPanel() const
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return nullptr;
    std::vector<VObjectRef<Ctrl>> found;
    // The search starts at the root, so the popup found may have been opened from another slot's
    // panel. If there are several, the last one in the list is returned.
    root->GetChildrenWithClass(QuellixTriggerPanel::TheClass(), found, true);
    return found.empty() ? nullptr : static_cast<QuellixTriggerPanel*>(found.back().get());
}

// --- conversions and tool tips

ConversionFunctions QuellixChildPanel::AddQuellixConvert(const ConversionFunctions& conversion)
{
    ConversionFunctions out(conversion);
    // Read once from the original conversion and kept by value, so the new description function
    // can add to this text without calling itself.
    const SString own = conversion.GetDescription();
    out.SetGetDescriptionFun([this, own](float) {
        IQuellixHost* host = m_delegate ? m_delegate->GetTorvaAsQuellixHost() : nullptr;
        // The source is looked up each time the text is wanted, so one conversion serves every
        // source. Up to Random the control's own description stands alone; above that, a source
        // named Slot1 and a description Rate give "Slot1 -> Rate:" and a line break.
        if (!host || m_source <= Defines::Random) return own;
        SString text = host->GetQuellixSourceDisplayName(m_source, false, false);
        text += " -> ";
        text += own;
        text += ":\n";
        return text;
    });
    return out;
}

void QuellixChildPanel::SetConversion(unsigned control, const ConversionFunctions& conversion)
{
    // A second call for the same control replaces its conversion, and an index the skin has no
    // control for is ignored.
    if (Ctrl* c = GetControl(static_cast<int>(control))) m_conversions.insert_or_assign(c, AddQuellixConvert(conversion));
}

bool QuellixChildPanel::IsSyncOn(unsigned syncControl) const
{
    // No sync control, or one the skin lacks, counts as synced, so such a rate is always read and
    // shown as a note value.
    if (syncControl == kNoSyncControl) return true;
    Ctrl* sync = GetControl(static_cast<int>(syncControl));
    if (!sync) return true;
    if (auto* button = dynamic_cast<CtrlButton*>(sync)) return button->BoolValue();
    return sync->FloatValue() >= 0.5f;
}

ConversionFunctions::TextToValue QuellixChildPanel::TextToFreq(unsigned syncControl) const
{
    // The switch is read at each conversion and not when the function is made, so the units follow
    // it at once. TextToFreq, FreqToText and FreqLabel need the same syncControl, or typed text
    // would be read in another unit than the one shown.
    return [this, syncControl](const SString& text) {
        return IsSyncOn(syncControl) ? QuellixRateConversions::SyncRateValue(text)
                                     : QuellixRateConversions::FreeRateValue(text);
    };
}

ConversionFunctions::ValueToText QuellixChildPanel::FreqToText(unsigned syncControl) const
{
    return [this, syncControl](float value) {
        return IsSyncOn(syncControl) ? QuellixRateConversions::SyncRateText(value)
                                     : QuellixRateConversions::FreeRateText(value);
    };
}

ConversionFunctions::ValueToLabel QuellixChildPanel::FreqLabel(unsigned syncControl) const
{
    return [this, syncControl](float) { return SString(IsSyncOn(syncControl) ? "note" : "Hz"); };
}

void QuellixChildPanel::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, VCtrl::TRect<int>&)
{
    text = VString();
    Ctrl* control = request.GetCtrl();
    auto found = control ? m_conversions.find(control) : m_conversions.end();
    // Controls without a conversion get an empty text.
    if (found == m_conversions.end()) return;
    QuellixBase* quellix = AsQuellix(control);
    float value = control->FloatValue();
    if (auto* button = dynamic_cast<CtrlButton*>(control)) value = button->BoolValue() ? 1.0f : 0.0f;
    if (quellix) value = quellix->FloatValue(QuellixBase::ePartPrimary);
    SString shown = found->second.GetString(value, true);
    if (quellix && m_source != Defines::ActualParameter)
    {
        const float depth = quellix->FloatValue(QuellixBase::ePartDepth);
        if (std::fabs(depth) >= kDepthThreshold)
        {
            // Shows where the full depth would take the value, held within 0 to 1: a base of 0.8
            // with a depth of 0.5 shows the text for 1.0, and 0.3 with -0.1 the text for 0.2.
            shown += " -> ";
            shown += found->second.GetString(std::clamp(value + depth, 0.0f, 1.0f), false);
        }
    }
    text = VString(shown);
}

VCtrl::ICtrlToolTipProvider::EToolTipPosition QuellixChildPanel::GetToolTipPosition() const
{
    return static_cast<EToolTipPosition>(0);
}
