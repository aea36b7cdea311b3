/*
 * Shows the global modulator slots as a scrolling stack, with an editor for an occupied slot and a
 * type menu for an empty one. User actions do not touch the stack: they post messages to the audio
 * side, and the answers arriving in HandleMessage mark the list for a rebuild. DoUpdate then reads
 * the modulators from the delegate and refills the stack, keeping the editors whose class still
 * fits. m_editors holds plain pointers to the editors in the stack and is renewed on every
 * rebuild; messages and ticks are passed on through it. The current source is remembered here so
 * that editors made later start with it.
 */
#include "QuellixPanel.h"
#include "RelaxedCell.h"

#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Options.h"
#include "Paths.h"
#include "QuellixChildPanel.h"
#include "QuellixSequencerPanel.h"
#include "QuellixSourcePanels.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "VLog.h"
#include "VPath.h"
#include "VStringTokenizer.h"

#include <cctype>
#include <cstdio>
#include <utility>

V_IMPLEMENT_CLASS(QuellixPanel, VCtrl::CtrlPanel)

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using MT = MessageType::EMessageType;

namespace {

// CreateRemoveBehaviourMap numbers these words by position from 0, and StringToRemoveBehaviour
// casts that number to RemoveBehaviour. Their order must therefore match the enum's values, and
// the spelling is what the stored option is compared with.
constexpr char kBehaviourList[] = "Prompt, AlwaysClear, NeverClear, ClearOnModifier";

// Stays empty when there is no resource path, which the callers test before trying to load a skin.
SString SkinPath(const char* name)
{
    SString path = Paths::GetResourcePath();
    if (path.IsEmpty()) return path;
    path.AppendPathComponent("Quellix");
    path.AppendPathComponent(name);
    return path;
}

// Zero without a scroller or a bar, so callers can subtract the result unconditionally.
int VerticalBarWidth(const VCtrl::CtrlScrollContainer* scroller)
{
    const VCtrl::CtrlScrollBar* bar = scroller ? scroller->GetVerticalScrollBar() : nullptr;
    return bar ? bar->Width() : 0;
}

// Creates an editor of the concrete class and returns it as the shared base, so that
// GetPanelForModulator has one return type.
template <class Panel>
VObjectRef<QuellixChildPanel> Make()
{
    return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<Panel>());
}

} // namespace

QuellixPanel::QuellixPanel() : CtrlPanel(TheClass()), VCtrl::CAutoTimerCallback(1)
{
    // The stack has to exist before the timer starts, since a tick may rebuild the list.
    LoadSkin();
    StartTimerCallbacks();
}

// Ends the two ways in, ticks and messages, before the members they work on are destroyed.
QuellixPanel::~QuellixPanel()
{
    StopTimerCallbacks();
    m_registration.Reset();
}

void QuellixPanel::LoadSkin()
{
    SetBoundsResizeMode(3);
    // The utility tab's size until the shell gives the page its own.
    SetRect(0, 0, 360, 736);
    const SString path = SkinPath("QuellixPanel.skin");
    // A missing skin is traced and not fatal: m_scroller then stays null and the stack becomes a
    // direct child of this panel.
    if (path.IsEmpty() ||
        !InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, true))
        VFoundation::VLog::Trace("QuellixPanel: no skin at %s\n", path.CString());
    m_scroller = dynamic_cast<VCtrl::CtrlScrollContainer*>(GetChildWithName(SString("ScrollView"), true));
    m_stack = VFoundation::MakeRef<VCtrl::CtrlAutoStackBox>(VCtrl::CtrlStyle::GetInvisibleStyle(), nullptr);
    m_stack->SetSpacing(0, 0, 0, 0, 0, true);
    m_stack->SetRect(0, 0, m_scroller ? m_scroller->Width() : Width(), 0);
    m_stack->SetAxisResizeMode(Ctrl::Left, Ctrl::FixedNear, 0.0f);
    m_stack->SetAxisResizeMode(Ctrl::AxisResizeEdge::Right, Ctrl::FixedNear, 0.0f);
    if (m_scroller)
    {
        if (VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("ScrollbarStyle")))
            if (VCtrl::CtrlScrollBar* bar = m_scroller->GetVerticalScrollBar()) bar->SetStyle(style);
        m_scroller->SetScrollingControl(m_stack.get());
        // The stack follows the page's width; the slots are stretched across it.
        m_scroller->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
            if (!m_scroller || !m_stack) return;
            const TRect<int>& r = m_stack->GetRect();
            // The scroll bar's width is taken off so that the slots do not run beneath it: a
            // scroller 360 wide with a bar of 12 gives a stack of 348.
            m_stack->SetRect(r.x, r.y, m_scroller->Width() - VerticalBarWidth(m_scroller), r.height);
            m_stack->UpdateChildRects();
        });
    }
    else
        AddChild(m_stack.get());
    // Layout is held back while the rows are added, so the stack is not arranged anew for every
    // one of them.
    m_stack->PreventChildRectsBeingUpdated(true);
    for (int s = 0; s < kSlotCount; ++s) AddEmptySlotChildPanel(static_cast<unsigned char>(s));
    m_stack->PreventChildRectsBeingUpdated(false);
    if (m_scroller)
        if (VCtrl::CtrlScrollView* view = m_scroller->GetScrollView())
            view->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
}

void QuellixPanel::SetDelegate(IEditorDelegate* delegate)
{
    // The base call comes first because it stores the delegate that DoUpdate reads. Without a
    // delegate the registration gets a null port and the list is left as it is.
    EditorDelegateUser::SetDelegate(delegate);
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr,
                            VMessaging::TMessage<6, 3>::TheClass(), this);
    if (delegate) DoUpdate();
}

// Searches by ID, not by position: a slot whose modulator type has no editor gets no panel, which
// shifts the positions of those after it. Null if the slot has no panel.
Ctrl* QuellixPanel::GetSlotPanel(int slot) const
{
    if (!m_stack) return nullptr;
    for (size_t i = 0; i < m_stack->ChildCtrlCount(); ++i)
        if (Ctrl* child = m_stack->GetChildAtIndex(i); child && child->ID() == slot) return child;
    return nullptr;
}

// Null for an empty slot, because m_editors lists editors and not the empty-slot panels.
QuellixChildPanel* QuellixPanel::EditorOfSlot(int slot) const
{
    for (QuellixChildPanel* editor : m_editors)
        if (editor->ID() == slot) return editor;
    return nullptr;
}

// --- the list

void QuellixPanel::AddEmptySlotChildPanel(unsigned char slot)
{
    if (!m_stack) return;
    VObjectRef<VCtrl::CtrlPanel> panel = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    const SString path = SkinPath("EmptySlot.skin");
    if (path.IsEmpty() ||
        !panel->InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, false))
        VFoundation::VLog::Trace("QuellixPanel: no empty-slot skin at %s\n", path.CString());
    VCtrl::CtrlLabel* label = nullptr;
    if (panel->Connect(&label, SString("SlotID"), 0, nullptr))
    {
        char text[16];
        // Slots count from 0 inside and from 1 on screen, so slot 0 reads "Slot 1".
        std::snprintf(text, sizeof text, "Slot %d", slot + 1);
        label->SetValue(VFoundation::VString(text));
    }
    VCtrl::CtrlButton* type = nullptr;
    // The slot is captured by value, as the handler runs long after this call has returned.
    panel->Connect(&type, SString("TypePopup"), [this, slot](const CtrlEvent& event) {
        ShowTypeMenu(dynamic_cast<VCtrl::CtrlButton*>(event.GetSender()), slot);
    }, 0);
    // Without its skin the panel has no height of its own; 30 keeps the row visible.
    const int height = panel->Height() > 0 ? panel->Height() : 30;
    panel->Init(slot, TRect<int>(0, 0, m_stack->Width(), height), m_stack.get());
}

void QuellixPanel::ShowTypeMenu(VCtrl::CtrlButton* button, unsigned char slot)
{
    VCtrl::CtrlRoot* root = button ? button->GetRoot() : nullptr;
    // Without a root there is nothing to supply the popup menu, so a missing or detached button
    // shows none.
    if (!root) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
    {
        const SString title(VFoundation::VStringTokenizer::ConvertFromCamelCase(Modulator::ToString(type)).c_str());
        // Type and slot are copied into the handler, which runs when the user picks the item,
        // after this loop has ended.
        menu->AddItem(title, [this, type, slot](const CtrlEvent&) { InsertModulator(type, slot); }, true, nullptr);
    }
    menu->SetIsAttachedMenu();
    // The offset of one button height opens the menu at the button's lower edge.
    menu->Appear(VCtrl::TPoint<int>(0, button->Height()), button, 0);
}

// A type not listed yields a null reference, and DoUpdate then leaves that slot without a panel. A
// new modulator type needs a case here.
VObjectRef<QuellixChildPanel> QuellixPanel::GetPanelForModulator(Modulator::ModulatorType type)
{
    switch (type)
    {
    case Modulator::kLFO: return Make<QuellixLFOPanel>();
    case Modulator::kMorphingLFO: return Make<QuellixMorphLFOPanel>();
    case Modulator::kSampleAndHold: return Make<QuellixSampleAndHoldPanel>();
    case Modulator::kADEnvelope: return Make<QuellixEnvPanel>();
    case Modulator::kMiniSequencer: return Make<QuellixSequencerPanel>();
    case Modulator::kMaths: return Make<QuellixMathPanel>();
    case Modulator::kConstant: return Make<QuellixConstantPanel>();
    case Modulator::kBouncingBall: return Make<QuellixBouncingBallPanel>();
    default: return {};
    }
}

// The height an editor is created with. A type outside the known range gives 0; the test of both
// bounds is needed because the value comes from a cast integer.
int QuellixPanel::InitialHeightFor(Modulator::ModulatorType type)
{
    switch (type)
    {
    case Modulator::kMiniSequencer: return 150;
    case Modulator::kConstant: return 80;
    default: return type >= 0 && type < Modulator::kNumberOfModulatorTypes ? 135 : 0;
    }
}

// Builds the header title. Slot 2 with a modulator named Wobble gives the long type name followed
// by " ( Wobble - Slot 3 )"; with the default name it is just " ( Slot 3 )".
SString QuellixPanel::PanelNameFor(const Modulator& modulator, int slot)
{
    std::string name = Modulator::GetLongNameForModulator(modulator.GetModulationType(), true).StdString();
    name += " ( ";
    if (!modulator.IsNameDefault())
    {
        name += modulator.GetName().StdString();
        name += " - ";
    }
    char number[24];
    std::snprintf(number, sizeof number, "Slot %d )", slot + 1);
    name += number;
    return SString(name);
}

void QuellixPanel::SetNameOfPanel(const Modulator& modulator, Modulator::ModulatorType, int slot, Ctrl& panel)
{
    const SString name = PanelNameFor(modulator, slot);
    panel.SetDisplayName(name);
    panel.Invalidate();
}

// Refills the whole stack from the delegate's modulators. A slot ends up with an empty-slot panel,
// its previous editor or a new editor, and the scroll position is carried over.
void QuellixPanel::DoUpdate()
{
    // Cleared before the work, so a request raised during the rebuild is not lost but served
    // later.
    m_updatePending = false;
    if (!m_stack) return;
    ++m_rebuilds;
    // Read before the rectangle is reset below, which would put it at 0.
    const int rememberedY = m_stack->Y();
    // The pointers go before the panels do: editors that are not kept are released when this
    // function ends.
    m_editors.clear();
    const int width = m_scroller ? m_scroller->Width() : Width();
    m_stack->SetRect(0, 0, width, 0);
    m_stack->SetIntraSpacing(kSlotSpacing);

    // The previous panels, one per slot in slot order, kept alive while the
    // stack is refilled.
    std::vector<VObjectRef<Ctrl>> previous(kSlotCount);
    // The ID is checked against the slot range because it is used as an index into the vector.
    for (size_t i = 0; i < m_stack->ChildCtrlCount(); ++i)
        if (Ctrl* child = m_stack->GetChildAtIndex(i); child && child->ID() >= 0 && child->ID() < kSlotCount)
            previous[static_cast<size_t>(child->ID())] = VObjectRef<Ctrl>(child);
    m_stack->RemoveAllChildren();
    m_stack->PreventChildRectsBeingUpdated(true);
    const int barWidth = m_scroller ? m_scroller->GetScrollbarMajorDimension() : 0;
    for (int s = 0; s < kSlotCount; ++s)
    {
        // Held while it is read: the audio side may re-seat the slot meanwhile.
        const VObjectRef<Modulator> modulator =
            m_delegate ? VObjectRef<Modulator>(LoadShared(std::as_const(*m_delegate).GetGlobalModulator(s))) : VObjectRef<Modulator>();
        if (!modulator)
        {
            AddEmptySlotChildPanel(static_cast<unsigned char>(s));
            continue;
        }
        const auto type = static_cast<Modulator::ModulatorType>(modulator->GetModulationType());
        // Built even when the old editor will be kept, since its class is what the old one is
        // compared with. In that case it is dropped again unused.
        VObjectRef<QuellixChildPanel> editor = GetPanelForModulator(type);
        if (!editor) continue;
        Ctrl* before = previous[static_cast<size_t>(s)].get();
        // The kept panel must be of the new editor's class or derive from
        // it; a panel whose class is only a base of the new one is no match.
        if (before && before->IsKindOfClass(editor->Class()))
        {
            // The class check permits this cast. An empty-slot panel is a plain CtrlPanel, fails
            // the check and is replaced by a new editor.
            auto* kept = static_cast<QuellixChildPanel*>(before);
            m_stack->AddChild(kept);
            m_editors.push_back(kept);
            // A kept editor still has its ID, delegate and listeners from when it was made, so
            // refreshing its controls against the new modulator is enough.
            kept->Update(-1);
            // A fresh modulator of the same class may carry another name.
            SetNameOfPanel(*modulator, type, s, *kept);
            continue;
        }
        QuellixChildPanel* made = editor.get();
        m_editors.push_back(made);
        made->Init(s, TRect<int>(0, 0, m_stack->Width() - barWidth, InitialHeightFor(type)), m_stack.get());
        // Set ahead of the source, because an editor's Update does nothing until it has a
        // delegate.
        made->SetDelegate(m_delegate);
        made->SetID(s);
        // A new editor has not seen the earlier source messages, so it is given the source
        // remembered from them.
        made->SetQuellixSource(m_source);
        made->SetAxisResizeMode(Ctrl::AxisResizeEdge::Right, Ctrl::FixedNear, 0.0f);
        // An editor that folds or unfolds changes its height, and the others in the stack have to
        // move accordingly.
        made->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
            if (m_stack) m_stack->UpdateChildRects();
        });
        // Pressing the mouse on an editor makes its slot the current source.
        made->SetListener(CtrlEvent::eMouseLButtonDown, [this, s](const CtrlEvent&) { SelectSlot(s); });
        SetNameOfPanel(*modulator, type, s, *made);
    }
    m_stack->PreventChildRectsBeingUpdated(false);
    // Must follow the release of the layout lock and precede the next line, which reads the
    // resulting height.
    m_stack->UpdateChildRects();
    m_stack->SetRect(0, 0, width - VerticalBarWidth(m_scroller), m_stack->Height());
    if (m_scroller)
    {
        // One scroll step is a sixteenth of the stack's height, for example 100 for a stack of
        // 1600, so it has to be set again after each rebuild.
        m_scroller->UpdateVerticalScrollDelta(static_cast<float>(m_stack->Height()) * 0.0625f);
        // The stack's y is negative when scrolled down, so a remembered -200 becomes an offset of
        // 200.
        m_scroller->ScrollTo(-1, -rememberedY);
    }
    Invalidate();
}

// --- changes

void QuellixPanel::PostSourceChanged(int source)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    // Posted to both sides. The editor's copy comes back through HandleMessage, which is where
    // m_source changes, not here.
    port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(source)});
    if (!port->PostGlobalMessageToSynth(MT::e_quellixSourceChanged, {SValue(source)}))
        VFoundation::VLog::Trace("QuellixPanel: no message to select source %d\n", source);
}

void QuellixPanel::InsertModulator(int type, unsigned char slot)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // The slot is checked before anything is allocated.
    if (!port || slot >= kSlotCount) return;
    VObjectRef<Modulator> modulator = Modulator::AllocateModulator(static_cast<Modulator::ModulatorType>(type));
    if (!modulator) return;
    const TimeInfo* time = m_delegate->GetTimeInfo();
    // Falls back to 44100 when no time information is available.
    const float rate = time ? time->GetSampleRate() : 44100.0f;
    // Set before posting, while the modulator is still known to this side alone.
    modulator->SetSampleRate(rate, rate, 1);
    // The message carries the modulator to the audio side.
    if (!port->PostGlobalMessageToSynth(MT::e_setModulationSource,
                                        {SValue(static_cast<int>(slot)),
                                         SValue(static_cast<VFoundation::VObject*>(modulator.get()))}))
    {
        VFoundation::VLog::Trace("QuellixPanel: no message to put a modulator into slot %d\n", slot);
        return;
    }
    // Reached when the modulator was posted. Slot 2 is selected as source 7. The list itself
    // changes later, when the audio side's answer asks for a rebuild.
    PostSourceChanged(slot + Defines::Slot1);
}

void QuellixPanel::SelectSlot(int slot)
{
    PostSourceChanged(slot + Defines::Slot1);
}

// The two messages number things differently: for slot 2 the depth removal takes the source, 7,
// and the clearing takes the slot, 2. The depths are posted first, while the slot still has its
// modulator.
void QuellixPanel::ClearSlot(int slot, bool depthsToo)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    if (depthsToo) port->PostGlobalMessageToSynth(MT::e_removeModulationSourceDestinations, {SValue(slot + Defines::Slot1)});
    port->PostGlobalMessageToSynth(MT::e_clearModulationSource, {SValue(slot)});
}

void QuellixPanel::RemoveModulator(int slot, int modifiers)
{
    if (slot < 0 || slot >= kSlotCount || !m_delegate) return;
    // An option that was never stored reads as Prompt. Text that matches no behaviour gives
    // kNotRecognised, which falls to the default below and clears the slot but leaves the depths.
    const RemoveBehaviour behaviour =
        StringToRemoveBehaviour(Options::ReadString(SString(kRemoveBehaviourKey), SString("Prompt")));
    switch (behaviour)
    {
    case Prompt:
    {
        // Answered later; the completion holds the port, which outlives
        // every editor window, not this panel.
        IEditorDelegate* delegate = m_delegate;
        VCtrl::FileDialog::DialogYesNoCancel(this, kRemoveQuestion, [delegate, slot](int answer) {
            // Cancel posts nothing. Yes removes the depths and then clears the slot; another
            // answer just clears it. The handler captures the delegate and slot, not this panel,
            // which may be closed by the time the answer comes.
            IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
            if (!port || answer == VCtrl::FileDialog::kCancel) return;
            if (answer == VCtrl::FileDialog::kYes)
                port->PostGlobalMessageToSynth(MT::e_removeModulationSourceDestinations,
                                               {SValue(slot + Defines::Slot1)});
            port->PostGlobalMessageToSynth(MT::e_clearModulationSource, {SValue(slot)});
        });
        break;
    }
    case AlwaysClear: ClearSlot(slot, true); break;
    // The depths go when the option key was held, otherwise just the modulator.
    case ClearOnModifier: ClearSlot(slot, (modifiers & CtrlEvent::kOption) != 0); break;
    case NeverClear:
    default: ClearSlot(slot, false); break;
    }
}

// --- messages and tick

void QuellixPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
    case MT::e_updatePresetLoaded:
    case MT::e_updateModulationSourceChanged:
    // These only raise the flag; whether to rebuild now is decided after the switch.
    case MT::e_updateModulationSourcePolarStateChanged: m_updatePending = true; break;
    // A new name changes one title, so the list is not rebuilt for it.
    case MT::e_updateModulationSourceNameChanged:
    {
        const int slot = message->GetMessageValue(0).ValueAsInt();
        if (slot < 0 || slot >= kSlotCount || !m_delegate) break;
        const VObjectRef<Modulator> modulator(LoadShared(std::as_const(*m_delegate).GetGlobalModulator(slot)));
        // By the slot, never by position in the list: earlier slots may be empty.
        if (QuellixChildPanel* editor = EditorOfSlot(slot); editor && modulator)
            SetNameOfPanel(*modulator, static_cast<Modulator::ModulatorType>(modulator->GetModulationType()), slot,
                           *editor);
        break;
    }
    case MT::e_quellixSourceChanged:
        // Kept for editors created by a later rebuild; the existing ones get this message in the
        // loop below.
        m_source = static_cast<Defines::QuellixSources>(message->GetMessageValue(0).ValueAsInt());
        break;
    default: break;
    }
    // One rebuild for a drain of many answers (28 removals answer with 28
    // e_updateAll): at the drain's last message, or at the next tick.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // Tested for every message, not just those that raise the flag, so the last one in the queue
    // triggers the rebuild whatever its type. Without a port the queue cannot be asked and the
    // rebuild happens at once. It comes before the forwarding, so the message reaches the editors
    // of the new list.
    if (m_updatePending && (!port || port->EditorQueue().IsDrained())) DoUpdate();
    // No editor's handler rebuilds the list, so the list is walked as it is.
    for (size_t i = 0; i < m_editors.size(); ++i) m_editors[i]->HandleMessage(message);
}

void QuellixPanel::ATC_Tick()
{
    // Catches a rebuild that no message completed. It precedes the loop because it replaces the
    // contents of m_editors.
    if (m_updatePending) DoUpdate();
    for (QuellixChildPanel* editor : m_editors) editor->ATC_Tick();
}

// --- removal behaviours

const std::map<int, std::string>& QuellixPanel::CreateRemoveBehaviourMap()
{
    // Built on the first call and kept for the rest of the run, which lets ToString return
    // pointers into it.
    static const std::map<int, std::string> names = [] {
        std::map<int, std::string> made;
        std::string word;
        int value = 0;
        for (const char* c = kBehaviourList;; ++c)
        {
            // The terminator counts as a separator too; otherwise the last word would never be
            // stored.
            if (*c == ',' || *c == '\0')
            {
                made[value++] = word;
                word.clear();
                if (*c == '\0') break;
            }
            else if (!std::isspace(static_cast<unsigned char>(*c)))
                word += *c;
        }
        return made;
    }();
    return names;
}

// An unknown value gives an empty text, never null.
const char* QuellixPanel::ToString(int behaviour)
{
    const std::map<int, std::string>& names = CreateRemoveBehaviourMap();
    const auto found = names.find(behaviour);
    return found != names.end() ? found->second.c_str() : "";
}

// The match is exact and case-sensitive: "NeverClear" gives 2, "neverclear" gives kNotRecognised.
QuellixPanel::RemoveBehaviour QuellixPanel::StringToRemoveBehaviour(const SString& name)
{
    for (const auto& [value, text] : CreateRemoveBehaviourMap())
        if (text == name.StdString()) return static_cast<RemoveBehaviour>(value);
    return kNotRecognised;
}
