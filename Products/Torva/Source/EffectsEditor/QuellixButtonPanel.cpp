/*
 * Runs the macro knobs and the modulation source buttons. User actions leave through the
 * delegate's message port: a source click goes to both the editor and the synth, a macro edit to
 * the synth. Incoming messages arrive in HandleMessage, which rereads names and values, flashes a
 * button, moves a knob or changes the highlight. The constructor loads the skin and fills the
 * control arrays; SetDelegate later registers for messages and copies the macro state in. An array
 * entry stays null when the skin lacks that control, so the pointers are tested before use.
 */
#include "QuellixButtonPanel.h"
#include "RelaxedCell.h"

#include "Animation.h"
#include "Binding.h"
#include "CToolTipProviderRequest.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Options.h"
#include "OptionKeys.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "VFixedString.h"
#include "VLog.h"
#include "VPath.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

V_IMPLEMENT_CLASS(QuellixButtonPanel, VCtrl::CtrlPanel)

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using MT = MessageType::EMessageType;

namespace {

using MainMessage = VMessaging::TMessage<6, 3>;

// Each style has its own drawing cache name. A button that changes style must change both
// together, or it would share cached drawings with buttons of the other style.
constexpr char kStyleNormal[] = "QuellixButtonStyle";
constexpr char kStyleHighlight[] = "QuellixButtonStyleHighlight";
constexpr char kCacheNormal[] = "qlixbut";
constexpr char kCacheHighlight[] = "qlixbuthlight";

// The format must take exactly one int. The result is cut at 31 characters by snprintf, so it
// suits short labels and control names only.
SString Numbered(const char* format, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return SString(text);
}

// Macros count from 0 in the code and from 1 on screen, so macro 0 is "Macro 1". DoUpdate compares
// stored names with this text to decide whether the button shows the short form.
SString DefaultMacroName(int macro)
{
    return Numbered("Macro %d", macro + 1);
}

// Both ends count, and the test relies on the slot sources having consecutive values.
bool IsSlotSource(int source)
{
    return source >= Defines::Slot1 && source <= Defines::Slot16;
}

bool IsMacroSource(int source)
{
    return source >= Defines::Macro1 && source <= Defines::Macro4;
}

// At most `bytes` bytes of the text, never ending inside a character.
std::string WholeCharacters(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    // The byte at end is the first one to be cut off. With a limit of 4 and three plain letters
    // followed by a two-byte character, end starts on that character's second byte, steps back to
    // 3, and only the three letters are kept.
    size_t end = bytes;
    // Back over continuation bytes (10xxxxxx) to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The field editor's rectangle: 150 by 20, centred on the control.
TRect<int> CentredEditRect(const Ctrl& control)
{
    // The 75 and 10 are half of the editor's size: a control 50 wide at x 100 gives a left edge of
    // 100 + 25 - 75 = 50.
    const TRect<int> r = control.AbsRect();
    return TRect<int>(r.x + r.width / 2 - 75, r.y + r.height / 2 - 10, 150, 20);
}

} // namespace

QuellixButtonPanel::QuellixButtonPanel() : CtrlPanel(TheClass())
{
    LoadSkin();
}

QuellixButtonPanel::~QuellixButtonPanel()
{
    // No message reaches a half-destroyed panel.
    m_registration.Reset();
    // The list holds weak references, so a fade that has ended locks to null and is skipped. One
    // still running was made with a pointer to a button of this panel and must leave the root
    // before the button goes.
    for (const std::weak_ptr<VCtrl::Animation>& weak : m_flashAnimations)
        if (std::shared_ptr<VCtrl::Animation> running = weak.lock())
            if (VCtrl::CtrlRoot* root = GetRoot()) root->RemoveAnimation(running);
}

// Finds the controls by name, and skips a name the skin does not have. The constructor calls this
// before a delegate is set, so the handlers wired here look up m_delegate when they fire instead
// of capturing it.
void QuellixButtonPanel::LoadSkin()
{
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty())
    {
        path.AppendPathComponent("Quellix");
        path.AppendPathComponent("QuellixButtonPanel.skin");
        if (!InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, false))
            VFoundation::VLog::Trace("QuellixButtonPanel: no skin at %s\n", path.CString());
    }
    for (int k = 0; k < kMacroCount; ++k)
    {
        VCtrl::CtrlKnob* knob = nullptr;
        if (!Connect(&knob, Numbered("Macro%d", k), [this, k](const CtrlEvent&) { MacroChanged(k); }, 0)) continue;
        m_macros[static_cast<size_t>(k)] = knob;
        // Skin names count from 0 and shown names from 1: the knob "Macro0" gets the label "Macro
        // 1". The map is keyed by the knob, which is how EditMacro and the tooltip find the
        // conversion.
        m_conversions.emplace(knob, ConversionFunctions::PercentConversion(Numbered("Macro %d", k + 1)));
        knob->SetListener(CtrlEvent::eMouseLButtonDblClick, [this, k](const CtrlEvent&) { MacroDoubleClicked(k); });
        knob->SetListener(CtrlEvent::eMouseRButtonDown,
                          [this, k](const CtrlEvent& e) { ShowMacroMenu(k, e.GetPoint()); });
        knob->SetToolTipProvider(this);
    }
    for (int i = 0; i < kSourceCount; ++i)
    {
        if (i > 0)
        {
            CtrlButton* flash = nullptr;
            if (Connect(&flash, Numbered("FlashSrc%d", i), 0, nullptr))
            {
                // Drawn over the source button; out of the hit test (z-order
                // 0), so the presses go through to it.
                flash->SetEnabled(false);
                flash->SetZOrder(0);
                flash->SetAlpha(0.0f);
                m_flashes[static_cast<size_t>(i)] = flash;
            }
        }
        CtrlButton* button = nullptr;
        if (!Connect(&button, Numbered("Src%d", i), [this, i](const CtrlEvent&) { SourceClicked(i); }, i)) continue;
        m_sources[static_cast<size_t>(i)] = button;
        // GetToolTipText reads the source back from this ID and compares the button with the array
        // entry, so ID and index must agree.
        button->SetID(i);
        button->SetValue(i == 0);
        button->SetDisplayName(DisplayNameOf(i));
        // Entering and leaving are posted to the editor side only; unlike a click, they send
        // nothing to the synth.
        button->SetListener(CtrlEvent::eMouseEntered, [this, i](const CtrlEvent&) {
            if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(i)});
        });
        button->SetListener(CtrlEvent::eMouseExited, [this, i](const CtrlEvent&) {
            if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                port->PostGlobalMessageToEditor(MT::e_quellixSourceExited, {SValue(i)});
        });
        button->SetListener(CtrlEvent::eMouseRButtonDown,
                            [this, i](const CtrlEvent& e) { ShowSourceMenu(i, e.GetPoint()); });
        // The panel's: a name the button shortens is shown whole there.
        button->SetToolTipProvider(this);
        // Source 0 keeps the style and cache name it got from the skin.
        if (i > 0)
        {
            button->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString(kStyleNormal)));
            button->SetDrawingCacheUID(SString(kCacheNormal));
        }
    }
}

SString QuellixButtonPanel::DisplayNameOf(int source)
{
    if (source < 0 || source >= kSourceCount) return SString();
    const char* name = Defines::ToString(static_cast<Defines::QuellixSources>(source));
    std::string spaced;
    // Puts a space before each capital but not at the start: "ActualParameter" becomes "Actual
    // Parameter", while "Slot1" stays whole because a digit is not a capital. A null name gives an
    // empty text. The cast matters, since isupper is undefined for negative char values.
    for (const char* c = name; c && *c; ++c)
    {
        if (std::isupper(static_cast<unsigned char>(*c)) && !spaced.empty()) spaced += ' ';
        spaced += *c;
    }
    return SString(spaced);
}

CtrlButton* QuellixButtonPanel::GetSourceButton(int source) const
{
    return source >= 0 && source < kSourceCount ? m_sources[static_cast<size_t>(source)] : nullptr;
}

CtrlButton* QuellixButtonPanel::GetFlashButton(int source) const
{
    // Source 0 is refused as well, because LoadSkin connects no flash button for it.
    return source > 0 && source < kSourceCount ? m_flashes[static_cast<size_t>(source)] : nullptr;
}

VCtrl::CtrlKnob* QuellixButtonPanel::GetMacroKnob(int macro) const
{
    return macro >= 0 && macro < kMacroCount ? m_macros[static_cast<size_t>(macro)] : nullptr;
}

// --- delegate and refresh

void QuellixButtonPanel::SetDelegate(IEditorDelegate* delegate)
{
    // The base stores the delegate first, since DoUpdate reads m_delegate and not the argument.
    EditorDelegateUser::SetDelegate(delegate);
    // Runs before the null test on purpose: registering with a null port still leaves the earlier
    // one, so a removed delegate gets no more calls through it.
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr, MainMessage::TheClass(), this);
    if (!delegate) return;
    DoUpdate();
    ILearningController* learning = delegate->GetLearningController();
    for (int k = 0; k < kMacroCount; ++k)
    {
        VCtrl::CtrlKnob* knob = m_macros[static_cast<size_t>(k)];
        if (!knob) continue;
        // The panel is passed along with the knob because its GetBindingForControl builds the
        // binding for that knob.
        if (learning) learning->AddLearnableControl(knob, this, false);
        knob->SetValue(delegate->GetMacroValue(k));
    }
}

void QuellixButtonPanel::DoUpdate()
{
    // Rereads everything from the delegate instead of using the message that prompted it, so one
    // method serves preset loads, renames and source changes alike.
    if (!m_delegate) return;
    for (int k = 0; k < kMacroCount; ++k)
        if (VCtrl::CtrlKnob* knob = m_macros[static_cast<size_t>(k)])
        {
            knob->SetValue(m_delegate->GetMacroValue(k));
            knob->SetDisplayName(m_delegate->GetMacroName(k));
            knob->Invalidate();
        }
    // Covers slots and macros in one run. Whatever is not a slot is taken for a macro below, so
    // the macro sources must directly follow the slot sources.
    for (int i = kFirstSlotSource; i < kFirstMacroSource + kMacroCount; ++i)
    {
        CtrlButton* button = m_sources[static_cast<size_t>(i)];
        if (!button) continue;
        SString text;
        if (IsSlotSource(i))
        {
            // Held while it is read: the audio side may re-seat the slot.
            const VObjectRef<Modulator> modulator(LoadShared(std::as_const(*m_delegate).GetGlobalModulator(i - kFirstSlotSource)));
            // An empty slot shows its number counted from 1, so index 0 reads "S 1".
            text = modulator ? modulator->GetName() : Numbered("S %d", i - kFirstSlotSource + 1);
        }
        else
        {
            const int macro = i - kFirstMacroSource;
            const SString& name = m_delegate->GetMacroName(macro);
            // A macro that still has its default name is shortened, "Macro 2" to "M 2"; another
            // name is shown as it is.
            text = name.StdString() == DefaultMacroName(macro).StdString() ? Numbered("M %d", macro + 1) : name;
        }
        // Setting the text only when it differs spares unchanged buttons on each refresh.
        if (button->GetText().StdString() != text.StdString()) button->SetText(text);
    }
}

// --- source buttons

void QuellixButtonPanel::SelectSource(int source)
{
    // Stores and marks but posts nothing. SourceClicked's own message can therefore come back
    // through HandleMessage without starting another round. A source outside the range leaves
    // every button released.
    m_selected = source;
    for (int i = 0; i < kSourceCount; ++i)
        if (CtrlButton* button = m_sources[static_cast<size_t>(i)]) button->SetValue(i == source);
}

void QuellixButtonPanel::SourceClicked(int source)
{
    // The editor side is told before the synth. The buttons are marked even when there is no port
    // or the synth's post fails, so the display follows the click either way.
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
    {
        port->PostGlobalMessageToEditor(MT::e_quellixSourceChanged, {SValue(source)});
        if (!port->PostGlobalMessageToSynth(MT::e_quellixSourceChanged, {SValue(source)}))
            VFoundation::VLog::Trace("QuellixButtonPanel: no message to select source %d\n", source);
    }
    SelectSource(source);
}

void QuellixButtonPanel::PostToSynth(uint32_t type, std::initializer_list<VFoundation::VValue> values)
{
    // A missing port and a refused post are both only traced; callers get no result and cannot
    // tell whether the message went out.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port || !port->PostGlobalMessageToSynth(type, values))
        VFoundation::VLog::Trace("QuellixButtonPanel: message %u not posted\n", type);
}

void QuellixButtonPanel::ShowSourceMenu(int source, const TPoint<int>& point)
{
    CtrlButton* button = GetSourceButton(source);
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !button || !m_delegate) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    Torva* torva = m_delegate->GetTorva();
    // Read once as the menu opens. The item then sends the opposite of this captured value, so a
    // source shown as unipolar is asked to become not unipolar. Without a Torva the state counts
    // as not unipolar.
    const bool unipolar = torva && torva->GetModulationPolarity(source);
    menu->AddCheckItem(unipolar, SString("Unipolar"), [this, source, unipolar](const CtrlEvent&) {
        PostToSynth(MT::e_setModulationSourcePolarMode, {SValue(source), SValue(!unipolar)});
    }, true);
    menu->AddItem(SString("Remove all modulation from this source"),
                  [this, source](const CtrlEvent&) { RemoveAllFromSource(source); }, true, nullptr);
    menu->AddItem(SString("Remove all modulation from Torva"),
                  [this](const CtrlEvent&) { RemoveAllFromEverySource(); }, true, nullptr);
    // A slot can be renamed only while it holds a modulator, whereas a macro can be renamed at any
    // time. Other sources get no rename item.
    if (IsSlotSource(source) && LoadShared(std::as_const(*m_delegate).GetGlobalModulator(source - kFirstSlotSource)))
    {
        menu->AddDivider();
        menu->AddItem(SString("Rename"), [this, source](const CtrlEvent&) { RenameSlot(source - kFirstSlotSource); },
                      true, nullptr);
    }
    else if (IsMacroSource(source))
    {
        menu->AddDivider();
        menu->AddItem(SString("Rename"), [this, source](const CtrlEvent&) {
            RenameMacro(source - kFirstMacroSource, GetSourceButton(source));
        }, true, nullptr);
    }
    menu->Appear(point, button, 0);
}

void QuellixButtonPanel::RemoveAllFromSource(int source)
{
    // The fixed wording takes 79 characters, which leaves 80 of the usable 159 for the source's
    // name. A longer name would be cut by snprintf, not written past the end.
    char question[160];
    std::snprintf(question, sizeof question, "Are you sure you want to remove all modulation for %s? We cannot undo this action",
                  Defines::ToString(static_cast<Defines::QuellixSources>(source)));
    // The port outlives every editor window; this panel may not see the answer.
    IEditorDelegate* delegate = m_delegate;
    FileDialog::DialogYesNo(this, question, [delegate, source](int answer) {
        IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
        if (answer == FileDialog::kYes && port)
            port->PostGlobalMessageToSynth(MT::e_removeModulationSourceDestinations, {SValue(source)});
    });
}

void QuellixButtonPanel::RemoveAllFromEverySource()
{
    IEditorDelegate* delegate = m_delegate;
    FileDialog::DialogYesNo(this, kRemoveAllQuestion, [delegate](int answer) {
        IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
        // Any answer but yes ends here. After a yes each source gets its own message, and a
        // refused one is traced while the loop goes on, so a full queue can leave some sources
        // uncleared.
        if (answer != FileDialog::kYes || !port) return;
        // Every source but the base value.
        for (int source = 1; source < kSourceCount; ++source)
            if (!port->PostGlobalMessageToSynth(MT::e_removeModulationSourceDestinations, {SValue(source)}))
                VFoundation::VLog::Trace("QuellixButtonPanel: no message to clear source %d\n", source);
    });
}

// The edit box belongs to the root and is shared with RenameMacro, so both listeners are set again
// on each opening. The button's text is not touched here: the new name is sent to the synth, and
// the button follows when a change message leads to DoUpdate.
void QuellixButtonPanel::RenameSlot(int slot)
{
    CtrlButton* button = GetSourceButton(slot + kFirstSlotSource);
    VCtrl::CtrlRoot* root = GetRoot();
    VCtrl::CtrlPopupEditBox* box = root ? root->GetFieldEditor() : nullptr;
    if (!box || !button) return;
    box->SetSendValueChangeMessageWhenFocusLost(true);
    box->SetListener(CtrlEvent::eValueChanged, [this, root, slot](const CtrlEvent& event) {
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        // An emptied field falls back to the short name of the modulator's type. If the slot has
        // no modulator by then, the name sent is empty.
        if (typed.IsEmpty() && m_delegate)
            if (const VObjectRef<Modulator> modulator(LoadShared(std::as_const(*m_delegate).GetGlobalModulator(slot))); modulator)
                typed = SString(Modulator::GetShortNameForModulator(modulator->GetModulationType()));
        // The fixed string keeps at most 63 bytes; cut here, between whole
        // characters, a long name never ends in half a character.
        auto name = VFoundation::MakeRef<VFoundation::VFixedString<64>>(
            WholeCharacters(typed.StdString(), VFoundation::VFixedString<64>::Capacity()).c_str());
        PostToSynth(MT::e_setModulationSourceName,
                    {SValue(slot), SValue(static_cast<VFoundation::VObject*>(name.get()))});
        root->HideFieldEditBox();
    });
    box->SetListener(CtrlEvent::eFocusLost, [root](const CtrlEvent&) { root->HideFieldEditBox(); });
    box->ShowEditBox(CentredEditRect(*button), button->GetText(), nullptr, nullptr, true);
}

// --- macros

void QuellixButtonPanel::MacroChanged(int macro)
{
    // ResetMacro and EditMacro arrive here too, by notifying the knob's listeners, so a macro
    // value set in this panel has a single way out to the synth.
    VCtrl::CtrlKnob* knob = GetMacroKnob(macro);
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!knob || !port) return;
    if (!port->PostMessageToSynth(MT::e_setMacroValue, {macro, -1, -1, -1, -1, -1}, {SValue(knob->FloatValue())}))
        VFoundation::VLog::Trace("QuellixButtonPanel: macro %d's value not posted\n", macro + 1);
}

void QuellixButtonPanel::ResetMacro(int macro)
{
    VCtrl::CtrlKnob* knob = GetMacroKnob(macro);
    if (!knob) return;
    knob->SetValue(0.0f);
    knob->Invalidate();
    // Setting the value does not replace this step: the notification is what leads to
    // MacroChanged, which posts the 0.
    knob->NotifyListeners(CtrlEvent::eValueChanged);
}

void QuellixButtonPanel::EditMacro(int macro)
{
    VCtrl::CtrlKnob* knob = GetMacroKnob(macro);
    // Only connected knobs are keys, so a null knob from an invalid macro number finds nothing and
    // is turned away below.
    auto found = m_conversions.find(knob);
    VCtrl::CtrlRoot* root = GetRoot();
    if (!knob || found == m_conversions.end() || !root) return;
    found->second.StartEdit(root, knob, [](const CtrlEvent& e) {
        // The callback works on the event's sender and captures nothing, so it holds no pointer to
        // this panel.
        Ctrl* sender = e.GetSender();
        if (!sender) return;
        sender->SetValue(e.GetUserValue().ValueAsFloat());
        sender->Invalidate();
        sender->NotifyListeners(CtrlEvent::eValueChanged);
    });
}

void QuellixButtonPanel::MacroDoubleClicked(int macro)
{
    // The second argument is the default, so a double click resets unless the option has been
    // stored as false.
    if (Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true))
        ResetMacro(macro);
    else
        EditMacro(macro);
}

void QuellixButtonPanel::ShowMacroMenu(int macro, const TPoint<int>& point)
{
    VCtrl::CtrlKnob* knob = GetMacroKnob(macro);
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !knob) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this, macro](const CtrlEvent&) { ResetMacro(macro); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this, macro](const CtrlEvent&) { EditMacro(macro); }, true, nullptr);
    menu->AddItem(SString("Rename"), [this, macro](const CtrlEvent&) { RenameMacro(macro, GetMacroKnob(macro)); },
                  true, nullptr);
    menu->Appear(point, knob, 0);
}

// Called from the knob's menu and from the source button's menu; centreOn only decides where the
// edit box appears. Unlike RenameSlot, this updates the button, the knob and the stored name
// itself, without a message.
void QuellixButtonPanel::RenameMacro(int macro, Ctrl* centreOn)
{
    VCtrl::CtrlRoot* root = GetRoot();
    VCtrl::CtrlPopupEditBox* box = root ? root->GetFieldEditor() : nullptr;
    if (!box || !centreOn || !m_delegate) return;
    box->SetSendValueChangeMessageWhenFocusLost(true);
    box->SetListener(CtrlEvent::eValueChanged, [this, root, macro](const CtrlEvent& event) {
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        // An empty field restores the default. For macro 0 the knob and the stored name become
        // "Macro 1" while the button reads "M 1", the same pairing DoUpdate produces.
        const bool reset = typed.IsEmpty();
        const SString name = reset ? DefaultMacroName(macro) : typed;
        if (CtrlButton* button = GetSourceButton(kFirstMacroSource + macro))
            button->SetText(reset ? Numbered("M %d", macro + 1) : typed);
        if (VCtrl::CtrlKnob* knob = GetMacroKnob(macro))
        {
            knob->SetDisplayName(name);
            knob->Invalidate();
        }
        // Written here, on the editor thread: the audio side never reads it.
        if (m_delegate) m_delegate->SetMacroName(macro, name);
        root->HideFieldEditBox();
    });
    box->SetListener(CtrlEvent::eFocusLost, [root](const CtrlEvent&) { root->HideFieldEditBox(); });
    // Starts from the stored name, not the button's text, so a default macro opens with "Macro 1"
    // and not with the short "M 1".
    box->ShowEditBox(CentredEditRect(*centreOn), m_delegate->GetMacroName(macro), nullptr, nullptr, true);
}

// --- learning and tooltips

void QuellixButtonPanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    // Cleared first, so the caller gets a null binding for a control that is not one of the macro
    // knobs.
    binding.reset();
    int macro = -1;
    // The null test matters because an array entry may itself be null, and a null control would
    // then match it.
    for (int k = 0; k < kMacroCount; ++k)
        if (control && control == m_macros[static_cast<size_t>(k)]) macro = k;
    if (macro < 0) return;
    binding = Binding::NewTyped();
    binding->SetPath("Global");
    binding->SetName(Numbered("Macro %d", macro + 1).CString());
    binding->SetBindingType(Binding::kContinuous);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetEnterTargetMode(false);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    // Has the type, indices and value position of the message MacroChanged posts, so a learned
    // controller and a drag ask for the same change. Keep the two in step. The 0 only fills the
    // place the stuffer writes to.
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    prototype->SetMessageType(MT::e_setMacroValue);
    prototype->SetMessageIndicies({macro, -1, -1, -1, -1, -1});
    prototype->SetMessageValues({SValue(0.0f)});
    binding->SetMessagePrototype(prototype);
}

void QuellixButtonPanel::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                                        TRect<int>&)
{
    // Emptied first, so a control that is not recognised below gets no text. The rectangle is left
    // as the caller passed it.
    text = VFoundation::VString();
    Ctrl* control = request.GetCtrl();
    if (!control) return;
    // Only macro knobs are in this map. Their tip is the current value, formatted by the same
    // conversion that typed entry uses.
    auto found = m_conversions.find(control);
    if (found != m_conversions.end())
    {
        text = VFoundation::VString(found->second.GetString(control->FloatValue(), true));
        return;
    }
    const int source = control->ID();
    // An ID alone proves nothing, as another control could carry the same number. Only the button
    // actually stored for that source gets its tip.
    if (control != GetSourceButton(source)) return;
    text = VFoundation::VString(SourceToolTip(source));
}

SString QuellixButtonPanel::SourceToolTip(int source) const
{
    const CtrlButton* button = GetSourceButton(source);
    if (!button) return SString();
    SString shown = button->GetDisplayName();
    // A slot's or a macro's own name after the source's, unless the button
    // still reads its number.
    const bool named = IsSlotSource(source) || IsMacroSource(source);
    // For a source that is neither a slot nor a macro this number means nothing, and the named
    // flag keeps it from being used.
    const SString number = IsSlotSource(source) ? Numbered("S %d", source - kFirstSlotSource + 1)
                                                : Numbered("M %d", source - kFirstMacroSource + 1);
    const std::string& text = button->GetText().StdString();
    // A slot whose button reads "S 3" shows just its display name; if the button reads "Wobble",
    // the tip adds ": Wobble" to it.
    if (named && !text.empty() && text != number.StdString())
    {
        shown += ": ";
        shown += button->GetText();
    }
    return shown;
}

// --- messages

void QuellixButtonPanel::Flash(int source)
{
    CtrlButton* flash = GetFlashButton(source);
    VCtrl::CtrlRoot* root = GetRoot();
    if (!flash) return;
    // A repeated trigger can come during the fade. The old animation is removed first, so that two
    // of them never drive the same button's alpha, and the flash starts again from full.
    if (std::shared_ptr<VCtrl::Animation> running = m_flashAnimations[static_cast<size_t>(source)].lock())
        if (root) root->RemoveAnimation(running);
    flash->SetAlpha(1.0f);
    flash->Invalidate();
    // With no root nothing would run the fade, so the button is hidden again at once instead of
    // staying lit.
    if (!root)
    {
        flash->SetAlpha(0.0f);
        return;
    }
    auto fade = std::make_shared<VCtrl::CtrlAlphaAnimation>(flash, 0.0f, kFlashMs);
    // Stored as a weak reference, just enough for the next flash or the destructor to find a fade
    // that is still running.
    m_flashAnimations[static_cast<size_t>(source)] = fade;
    root->AddAnimation(fade);
}

void QuellixButtonPanel::Highlight(int mask)
{
    const VObjectRef<VCtrl::CtrlStyle> normal = VCtrl::CtrlStyle::FindStyleWithName(SString(kStyleNormal));
    const VObjectRef<VCtrl::CtrlStyle> lit = VCtrl::CtrlStyle::FindStyleWithName(SString(kStyleHighlight));
    // The base value's button is never restyled.
    for (int i = 1; i < kSourceCount; ++i)
    {
        CtrlButton* button = m_sources[static_cast<size_t>(i)];
        // Bit i stands for source i: a mask of 10, binary 1010, lights sources 1 and 3 and returns
        // the others to normal. The shift is done unsigned, so a set top bit is not dragged along
        // as a sign.
        const bool on = (static_cast<unsigned>(mask) >> i) & 1u;
        // m_highlighted remembers what was last applied, so repeating a mask restyles and redraws
        // nothing.
        if (!button || m_highlighted[static_cast<size_t>(i)] == on) continue;
        m_highlighted[static_cast<size_t>(i)] = on;
        button->SetStyle(on ? lit : normal);
        button->SetDrawingCacheUID(SString(on ? kCacheHighlight : kCacheNormal));
        button->Invalidate();
    }
}

void QuellixButtonPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updatePresetLoaded:
    case MT::e_updateModulationSourceChanged:
    case MT::e_updateModulationSourceNameChanged:
    case MT::e_updateModulationSourcePolarStateChanged: DoUpdate(); break;
    case MT::e_updateModulationSourceTriggered:
    {
        const int source = message->GetMessageValue(0).ValueAsInt();
        // Source 0 and numbers outside the range are dropped here, before Flash uses the number as
        // an index.
        if (source >= 1 && source < kSourceCount) Flash(source);
        break;
    }
    case MT::e_updateMacroChanged:
    {
        const int macro = message->GetMessageIndex(0);
        VCtrl::CtrlKnob* knob = GetMacroKnob(macro);
        // The macro number comes from the message, and GetMacroKnob turns one outside the range
        // into null.
        if (!knob) break;
        // A knob being dragged keeps the pointer's value.
        VCtrl::CtrlRoot* root = GetRoot();
        if (root && root->GetModalCtrl() == knob) break;
        // Listeners are not notified here, unlike in ResetMacro: that would lead to MacroChanged
        // and post the value straight back to the synth.
        knob->SetValue(message->GetMessageValue(0).ValueAsFloat());
        knob->Invalidate();
        break;
    }
    case MT::e_quellixSourceChanged: SelectSource(message->GetMessageValue(0).ValueAsInt()); break;
    case MT::e_highlightQuellixSource: Highlight(message->GetMessageValue(0).ValueAsInt()); break;
    default: break;
    }
}
