/*
 * Forms the root of the editor's control tree and adds two services: mapping controls to MIDI or
 * host parameters, and telling the host about drags. m_learnGroups pairs registered controls with
 * a delegate that supplies their Binding, often not until it is first needed. Messages from the
 * instrument switch learn mode and mark the bindings stale; the next tick in learn mode copies the
 * BindingMap into m_currentBindings and rebuilds the captions, which Draw lays over the controls.
 * In learn mode a left press on a registered control makes it the target; outside it the same
 * press can open a host edit, which the release closes.
 */
#include "RootControl.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlFocusPanel.h"
#include "CtrlKeepAlive.h"
#include "CtrlOptionMenu.h"
#include "CtrlStyle.h"
#include "CtrlToolTip.h"
#include "GraphicsContext.h"
#include "GraphicsContextQuartz.h"
#include "GraphicsContextScopes.h"
#include "IEditorDelegate.h"
#include "InWindowDialogs.h"
#include "ILearnDelegate.h"
#include "KeyboardAccelerator.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "Styles.h"
#include "Torva.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

V_IMPLEMENT_CLASS_RECORD(RootControl, VCtrl::CtrlRoot, "RootControl")
V_IMPLEMENT_CLASS_NO_FACTORY(RootControl)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(RootControl)

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::KeepAlive;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

using InstrumentMessage = VMessaging::TMessage<6, 3>;

// Messages carry a copy, so the audio side is not handed the object that a group keeps and may
// later replace or overwrite.
RootControl::BindingRef CopyOf(const Binding& binding)
{
    return RootControl::BindingRef(new Binding(binding));
}

SString Numbered(const char* format, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return SString(text);
}

} // namespace

RootControl::RootControl(IScalingFactorDelegate* delegate, const TRect<int>& rect, bool inStandalone)
    : CtrlRoot(delegate, rect, TheClass()), m_inStandalone(inStandalone)
{
    // Every instance makes a root: a later one finds the process's styles
    // loaded and leaves them alone.
    Styles::EnsureStylesLoaded();
}

RootControl::~RootControl()
{
    // The port's handler list holds a plain pointer to this root, so it has to be taken out before
    // the object goes.
    DetachFromInstrument();
}

void RootControl::DetachFromInstrument()
{
    if (!m_port) return;
    // Looks under the same message class that SetDelegate registered with; another class would
    // leave the pointer in its list. A second call finds m_port null and does nothing.
    if (auto* list = m_port->EditorHandlers().Find(InstrumentMessage::TheClass()))
        std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
    m_port = nullptr;
}

bool RootControl::IsStandaloneHost(const char* product, const char* vendor)
{
    return std::strcmp(product, "Standalone") == 0 && std::strcmp(vendor, "Vendrasil") == 0;
}

void RootControl::SetDelegate(IEditorDelegate* delegate)
{
    // Leaving the old port first keeps this root registered with one port at most, even when the
    // same delegate is set twice. A null delegate ends below with the earlier binding copies still
    // in place.
    DetachFromInstrument();
    EditorDelegateUser::SetDelegate(delegate);
    if (!delegate) return;
    if (IEditorDelegate::Port* port = delegate->GetMessagePort())
    {
        port->RegisterHandler(InstrumentMessage::TheClass(), this, port->EditorHandlers());
        m_port = port;
    }
    m_currentBindings.clear();
    if (BindingMap* map = delegate->GetBindingMap()) map->CopyBindings(m_currentBindings);
    m_learnTargetColour = Styles::GetNamedColour(SString("LearnTargetColour"));
    m_learnTextColour = Styles::GetNamedColour(SString("LearnTextColour"));
}

void RootControl::SetTorva(Torva* torva)
{
    m_torva = torva;
    if (!torva) return;
    // Zeroed and terminated: a host may fill the whole buffer.
    char product[256] = {};
    char vendor[256] = {};
    torva->getHostProductString(product);
    torva->getHostVendorString(vendor);
    product[sizeof product - 1] = '\0';
    vendor[sizeof vendor - 1] = '\0';
    m_inStandalone = IsStandaloneHost(product, vendor);
}

// --- the registry

RootControl::LearnGroup* RootControl::FindMutableGroup(const Ctrl* control)
{
    // Without this test a null control would match a group whose reference is empty. The pointer
    // returned below reaches into the vector and holds until a group is added or removed.
    if (!control) return nullptr;
    for (LearnGroup& group : m_learnGroups)
        if (group.control.get() == control) return &group;
    return nullptr;
}

const RootControl::LearnGroup* RootControl::FindGroup(const Ctrl* control) const
{
    return const_cast<RootControl*>(this)->FindMutableGroup(control);
}

Binding* RootControl::GetBindingOf(const Ctrl* control) const
{
    const LearnGroup* group = FindGroup(control);
    return group ? group->binding.get() : nullptr;
}

void RootControl::EnsureBinding(LearnGroup& group)
{
    // Gives a deferred group its binding on first need. The delegate receives a fresh object
    // through the group's own reference and may leave that reference null, so callers test
    // group.binding again afterwards.
    if (group.binding || !group.delegate) return;
    group.binding = Binding::NewTyped();
    group.delegate->GetBindingForControl(group.control.get(), group.binding);
}

// A null argument or a control already registered is ignored. A deferred control joins without a
// binding and gets one from EnsureBinding later; an immediate one asks its delegate now and joins
// only if that yields a binding.
void RootControl::AddLearnableControl(Ctrl* control, ILearnDelegate* delegate, bool immediate)
{
    if (!control || !delegate || FindGroup(control)) return;
    // Marks the copies stale but doesn't schedule a refresh; that takes UpdateCurrentBindings or
    // m_refreshDue set directly.
    m_bindingsChanged = true;
    if (!immediate)
    {
        m_learnGroups.push_back(LearnGroup{VObjectRef<Ctrl>(control), {}, delegate, {}, {}, {}});
        if (m_learnMode) Invalidate();
        return;
    }
    BindingRef binding;
    delegate->GetBindingForControl(control, binding);
    if (!binding) return;
    // Another control that stands for the same binding: the group it has
    // takes the new contents.
    for (LearnGroup& group : m_learnGroups)
        if (group.binding && *group.binding == *binding)
        {
            *group.binding = *binding;
            // No group is made for this control then, so FindGroup won't find it and a press on it
            // can't make it the learn target.
            return;
        }
    m_learnGroups.push_back(LearnGroup{VObjectRef<Ctrl>(control), binding, delegate, {}, {}, {}});
}

void RootControl::RebindLearnableControl(Ctrl* control)
{
    LearnGroup* group = FindMutableGroup(control);
    if (!group) return;
    if (group->delegate)
    {
        group->binding = Binding::NewTyped();
        group->delegate->GetBindingForControl(group->control.get(), group->binding);
    }
    m_bindingsChanged = true;
    m_refreshDue = true;
}

void RootControl::RemoveLearnableControl(Ctrl* control, bool removeBindings)
{
    // The removal message goes out before the group is erased, because erasing may drop the last
    // reference to the binding that is copied into it.
    std::erase_if(m_learnGroups, [&](const LearnGroup& group) {
        if (group.control.get() != control) return false;
        if (removeBindings && group.binding) RemoveBinding(*group.binding);
        return true;
    });
    m_bindingsChanged = true;
}

void RootControl::UpdateCurrentBindings(bool force)
{
    // Two flags work together: m_bindingsChanged says that something differs, m_refreshDue lets
    // ATC_Tick act on it. A false argument with nothing changed costs no refresh.
    if (force || m_bindingsChanged) m_refreshDue = true;
}

void RootControl::PostInitializeUpdateBindings()
{
    // Deferred controls get their bindings here in one go. The forced update then makes the
    // captions due even if no change was flagged.
    for (LearnGroup& group : m_learnGroups)
        if (group.control) EnsureBinding(group);
    UpdateCurrentBindings(true);
    Invalidate();
}

// --- messages to the audio side

void RootControl::PostToSynth(uint32_t type, std::initializer_list<VValue> values)
{
    IEditorDelegate::Port* port = GetDelegate() ? GetDelegate()->GetMessagePort() : nullptr;
    if (!port) return;
    // A refused message takes its binding copy back with it.
    port->PostAllocatableMessageToSynth(type, {}, values, InstrumentMessage::TheClass());
}

void RootControl::RemoveBinding(const Binding& binding)
{
    const BindingRef copy = CopyOf(binding);
    PostToSynth(MessageType::e_removeBinding, {VValue(copy.get())});
}

void RootControl::DoSendLearnRequest()
{
    if (!GetDelegate() || !m_learnTarget) return;
    LearnGroup* group = FindMutableGroup(m_learnTarget.get());
    if (!group || !group->delegate) return;
    EnsureBinding(*group);
    if (!group->binding) return;
    const BindingRef copy = CopyOf(*group->binding);
    PostToSynth(MessageType::e_setTargetLearnBinding, {VValue(copy.get())});
}

void RootControl::DoSendClearLearnRequest()
{
    if (!GetDelegate()) return;
    GetDelegate()->SendMessageToSynth(MessageType::e_clearTargetLearnBinding, -1, -1, -1, -1, -1, -1,
                                   VFoundation::SValue(0), VFoundation::SValue(0), VFoundation::SValue(0));
}

// --- learn mode

void RootControl::SetMIDILearnState(bool learn)
{
    // Guards the tool tip as well: a second switch on would save the null now in place over the
    // real tip, and switching off could not bring it back.
    if (learn == m_learnMode) return;
    m_learnMode = learn;
    if (learn)
    {
        m_savedToolTip = VObjectRef<VCtrl::CtrlToolTip>(GetToolTip());
        SetToolTip(nullptr);
    }
    else
    {
        DoSendClearLearnRequest();
        if (m_savedToolTip) SetToolTip(m_savedToolTip.get());
        m_savedToolTip = nullptr;
        // The pictures of the marks are only worth their memory while shown.
        for (LearnGroup& group : m_learnGroups) group.marks = {};
    }
    Invalidate();
}

void RootControl::InvalidateTarget()
{
    if (!m_learnTarget) return;
    Invalidate(m_learnTarget->AbsRect(), m_learnTarget.get());
    m_learnTarget->Invalidate();
}

void RootControl::ForgetTarget()
{
    if (!m_learnTarget) return;
    // The rectangle has to be taken while the target is still set.
    Invalidate(m_learnTarget->AbsRect(), m_learnTarget.get());
    m_learnTarget = nullptr;
}

void RootControl::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_updateMIDILearnStateChanged:
        SetMIDILearnState(message->GetMessageValue(0).ValueAsBool());
        break;
    case MessageType::e_updateBindingChanged:
        // The change is just flagged here and the tick does the copying, so a burst of these
        // messages between two ticks costs one refresh. Outside learn mode the refresh waits until
        // the mode is entered.
        m_bindingsChanged = true;
        UpdateCurrentBindings(false);
        if (m_learnTarget)
            InvalidateTarget();
        else
            Invalidate();
        break;
    default: break;
    }
}

namespace {

// Channel and parameter are counted from one on screen, while the controller is shown as stored:
// major 0 with minor 7 reads "M 1.7", and host major 4 reads "H 5".
SString CaptionFor(const Binding& bound)
{
    char text[32];
    if (bound.IsMIDI())
        std::snprintf(text, sizeof text, "M %d.%d", bound.GetMajorIndex() + 1, bound.GetMinorIndex());
    else
        std::snprintf(text, sizeof text, "H %d", bound.GetMajorIndex() + 1);
    return SString(text);
}

} // namespace

void RootControl::GetBindingDrawString(const BindingRef& binding, SString& caption) const
{
    caption = SString("");
    if (!binding) return;
    for (const BindingRef& current : m_currentBindings)
        if (current && *current == *binding)
        {
            caption = CaptionFor(*current);
            return;
        }
}

void RootControl::ATC_Tick()
{
    CtrlRoot::ATC_Tick();
    if (!GetDelegate() || !m_learnMode || !m_refreshDue) return;
    m_refreshDue = false;
    m_bindingsChanged = false;
    m_currentBindings.clear();
    if (BindingMap* map = GetDelegate()->GetBindingMap()) map->CopyBindings(m_currentBindings);
    // Equal bindings have equal names: look each group up by its name
    // rather than walking every binding for every group.
    std::unordered_multimap<std::string_view, size_t> byName;
    // The keys are views, not copies, so m_currentBindings must stay untouched while the map is in
    // use.
    byName.reserve(m_currentBindings.size());
    for (size_t i = 0; i < m_currentBindings.size(); ++i)
        if (const Binding* b = m_currentBindings[i].get()) byName.emplace(b->GetName().CString(), i);
    for (LearnGroup& group : m_learnGroups)
    {
        if (!group.binding) continue;
        // The list size stands for no match. Entries with one name needn't come out in list order
        // and may be unequal bindings, so each candidate is compared and the lowest index wins:
        // matches at 7 and 3 take the caption of 3, as the walk in GetBindingDrawString would.
        size_t first = m_currentBindings.size();
        const auto [from, to] = byName.equal_range(group.binding->GetName().CString());
        for (auto it = from; it != to; ++it)
            if (it->second < first && *m_currentBindings[it->second] == *group.binding) first = it->second;
        group.caption = first < m_currentBindings.size() ? CaptionFor(*m_currentBindings[first]) : SString("");
    }
    Invalidate();
}

bool RootControl::RemoveAllChildren()
{
    // Target, modal control and focus control are dropped first, so these references don't outlast
    // the tree they point into.
    m_learnTarget = nullptr;
    SetModalCtrl(nullptr);
    SetFocusCtrl(nullptr);
    return CtrlRoot::RemoveAllChildren();
}

// --- mouse

bool RootControl::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // A handler may release the root while it runs; this holds it until the method returns. The
    // same guard recurs below for that reason.
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - GetOffset().x, point.y - GetOffset().y);
    Ctrl* control = DrillDownToChildAtPoint(p, CtrlEvent::eMouseLButtonDown);
    if (!m_learnMode)
    {
        // Runs before the press is passed on, so the host hears of the edit's start before the
        // control can change its value.
        DoSendBeginEditMessage(control);
        return CtrlRoot::OnMouseLButtonDown(point, modifiers);
    }
    if (FindGroup(control))
    {
        // Called on both sides of the assignment: first the old target's outline is marked for
        // repainting, then the new one's. The press stops here, so the control doesn't react to it
        // while learning.
        InvalidateTarget();
        m_learnTarget = VObjectRef<Ctrl>(control);
        InvalidateTarget();
        DoSendLearnRequest();
        return true;
    }
    ForgetTarget();
    return CtrlRoot::OnMouseLButtonDown(point, modifiers);
}

void RootControl::DoSendBeginEditMessage(Ctrl* control)
{
    LearnGroup* group = FindMutableGroup(control);
    if (!group || !GetDelegate() || !group->delegate) return;
    EnsureBinding(*group);
    if (!m_torva || !group->binding) return;
    const BindingMap* map = m_torva->GetBindingMap();
    // Looks for a host binding that matches the control's own. Without one the edit number becomes
    // -1, which OnMouseMove and OnMouseLButtonUp read as no edit running.
    const unsigned index = map ? map->GetIndexOfHostBindingWithMatchingPrototype(*group->binding) : BindingMap::kNotFound;
    m_editParameter = index == BindingMap::kNotFound ? -1 : static_cast<int>(index);
    m_editedControl = VObjectRef<Ctrl>(control);
    if (m_editParameter == -1) return;
    m_lastEditParameter = m_editParameter;
    SetDraggedHostParameter(m_editParameter);
    m_torva->beginEdit(m_editParameter);
}

bool RootControl::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    // The base class goes first so that the dragged control already has its new value. That value
    // is written to the binding map and then read back through getParameter, so the host receives
    // what the instrument reports.
    const bool handled = CtrlRoot::OnMouseMove(point, modifiers);
    if (m_editParameter != -1 && m_torva && m_editedControl)
    {
        if (BindingMap* map = m_torva->GetBindingMap())
            map->SetVSTParameter(static_cast<unsigned>(m_editParameter), m_editedControl->FloatValue());
        m_torva->SendAutomationToHost(m_editParameter, m_torva->getParameter(m_editParameter), false);
    }
    return handled;
}

bool RootControl::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - GetOffset().x, point.y - GetOffset().y);
    Ctrl* control = DrillDownToChildAtPoint(p, CtrlEvent::eMouseLButtonUp);
    if (!control) control = GetModalCtrl();
    // Ends the edit before the learn mode test below, so the host gets its endEdit even if learn
    // mode came on during the drag. The number is passed on before it is reset to -1.
    if (m_torva && m_editParameter != -1)
    {
        m_torva->endEdit(m_editParameter);
        m_lastEditParameter = m_editParameter;
        m_editParameter = -1;
        m_editedControl = nullptr;
        SetDraggedHostParameter(-1);
    }
    // The press on the target was swallowed, so its release is swallowed too; the control would
    // otherwise see a release without a press.
    if (m_learnMode && control && control == m_learnTarget.get()) return true;
    return CtrlRoot::OnMouseLButtonUp(point, modifiers);
}

bool RootControl::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    if (m_learnMode) return true;
    return CtrlRoot::OnMouseLButtonDblClick(point, modifiers);
}

bool RootControl::OnMouseRButtonUp(const TPoint<int>& point, int modifiers)
{
    if (m_learnMode) return true;
    return CtrlRoot::OnMouseRButtonUp(point, modifiers);
}

bool RootControl::OnModifiersChanged(int modifiers)
{
    if (!m_learnMode) CtrlRoot::OnModifiersChanged(modifiers);
    return true;
}

bool RootControl::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!m_learnMode) return CtrlRoot::OnMouseRButtonDown(point, modifiers);
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - GetOffset().x, point.y - GetOffset().y);
    Ctrl* control = DrillDownToChildAtPoint(p, CtrlEvent::eMouseRButtonDown);
    if (!FindGroup(control))
    {
        // A press beside an open menu lands on its blanking panel, which
        // closes the menu; swallowed here the menu would stay open.
        if (dynamic_cast<VCtrl::CtrlFocusPanel*>(control)) return CtrlRoot::OnMouseRButtonDown(point, modifiers);
        return true;
    }
    m_learnTarget = VObjectRef<Ctrl>(control);
    ShowLearnMenu(p, control);
    CtrlRoot::OnMouseRButtonDown(point, modifiers);
    return true;
}

// --- the learn menu

void RootControl::ShowLearnMenu(const TPoint<int>& point, Ctrl* control)
{
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = GetOptionMenu(true, true, true, {});
    if (!menu) return;
    // The items hold a counted reference to the control and don't read m_learnTarget, since the
    // focus listener below clears the target when the menu loses the focus.
    const VObjectRef<Ctrl> held(control);
    // The sub menus read in the shipped menu style, as the menu does.
    auto midi = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    for (int c = 0; c < static_cast<int>(BindingMap::kNumChannels); ++c)
    {
        auto channel = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
        // Titles count channels from one, arguments from zero: c = 0 and n = 7 appear as "Channel
        // 1" and "CC 7" and call BindToMIDICC with 0 and 7.
        for (int n = 0; n < static_cast<int>(BindingMap::kNumControllers); ++n)
            channel->AddItem(Numbered("CC %d", n), [this, held, c, n](const CtrlEvent&) { BindToMIDICC(held.get(), c, n); },
                             true, nullptr);
        midi->AddSubMenu(Numbered("Channel %d", c + 1), channel, true, nullptr);
    }
    auto host = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    for (int p = 0; p < static_cast<int>(BindingMap::kNumHostParameters); ++p)
        host->AddItem(Numbered("Param %d", p + 1), [this, held, p](const CtrlEvent&) { BindToHost(held.get(), p); }, true,
                      nullptr);
    menu->AddSubMenu(SString("Bind to MIDI"), midi, true, nullptr);
    menu->AddSubMenu(SString("Bind to Host"), host, true, nullptr);
    menu->SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent&) {
        m_learnTarget = nullptr;
        Invalidate();
    });
    menu->AddDivider();
    menu->AddItem(SString("Clear current mapping"), [this, held](const CtrlEvent&) { ClearMapping(held.get()); }, true,
                  nullptr);
    menu->Appear(point, this, 0);
    Invalidate();
}

void RootControl::BindToMIDICC(Ctrl* control, int channel, int controller)
{
    LearnGroup* group = FindMutableGroup(control);
    if (!group || !group->delegate) return;
    EnsureBinding(*group);
    if (group->binding)
    {
        // The chosen channel and controller travel as separate values beside an unchanged copy.
        // Neither the group's binding nor its caption is altered here; the caption follows when
        // the bindings are next read back.
        const BindingRef copy = CopyOf(*group->binding);
        PostToSynth(MessageType::e_bindToMIDICC, {VValue(channel), VValue(controller), VValue(copy.get())});
    }
    m_learnTarget = nullptr;
    Invalidate();
}

void RootControl::BindToHost(Ctrl* control, int parameter)
{
    LearnGroup* group = FindMutableGroup(control);
    if (!group || !group->delegate) return;
    InvalidateTarget();
    m_learnTarget = VObjectRef<Ctrl>(control);
    EnsureBinding(*group);
    if (group->binding)
    {
        // The copy is rewritten as a host binding for the parameter, while the group's own binding
        // stays as it was. "Param 5" in the menu arrives as 4 and is sent as 4.
        const BindingRef copy = CopyOf(*group->binding);
        copy->SetMIDI(false);
        copy->SetMajorIndex(parameter);
        PostToSynth(MessageType::e_bindToVSTParameter, {VValue(parameter), VValue(copy.get())});
    }
    m_learnTarget = nullptr;
    Invalidate();
}

void RootControl::ClearMapping(Ctrl* control)
{
    LearnGroup* group = FindMutableGroup(control);
    if (!group) return;
    // The group stays registered and keeps its binding, so the control can be mapped again.
    // Blanking the caption right away saves waiting for the next refresh.
    if (group->binding) RemoveBinding(*group->binding);
    group->caption = SString("");
    Invalidate();
}

// --- keys

namespace {

VCtrl::CtrlOptionMenu* OpenMenuOf(const VCtrl::CtrlRoot& root)
{
    if (auto* menu = dynamic_cast<VCtrl::CtrlOptionMenu*>(root.GetModalCtrl())) return menu;
    // The toolkit holds an open pop-up menu as the focus control.
    if (auto* menu = dynamic_cast<VCtrl::CtrlOptionMenu*>(root.GetFocusCtrl()); menu && menu->IsOpen()) return menu;
    // A control that opens the shared menu from its right press and answers
    // the press takes the focus back from the menu once its handler returns:
    // the menu still gets the keys while it is open.
    const VObjectRef<VCtrl::CtrlOptionMenu>& shared = root.PeekOptionMenu();
    return shared && shared->IsOpen() ? shared.get() : nullptr;
}

} // namespace

bool RootControl::OnKeyDown(int key, int modifiers)
{
    const KeepAlive keep(this);
    // Keys go to the open menu, then to the frontmost dialog, then to the accelerator. A key the
    // menu refuses moves on; with a dialog up, its answer is final and the accelerator isn't
    // asked.
    if (VCtrl::CtrlOptionMenu* menu = OpenMenuOf(*this))
        if (menu->OnKeyDown(key, modifiers)) return true;
    // A dialog in the window is modal: Return and Escape answer it, and no
    // command runs behind it.
    if (VCtrl::Ctrl* dialog = VCtrl::InWindowDialogs::Frontmost(this))
    {
        // Answering a dialog can close it from inside its own handler, so it is held until the
        // call returns.
        const KeepAlive keepDialog(dialog);
        return dialog->OnKeyDown(key, modifiers);
    }
    return m_torva && m_torva->GetKeyboardAccelerator().KeyTriggered(key, modifiers);
}

bool RootControl::OnKeyUp(int key, int modifiers)
{
    const KeepAlive keep(this);
    // Unlike a key press, a release ends with the open menu even when the menu refuses it.
    if (VCtrl::CtrlOptionMenu* menu = OpenMenuOf(*this)) return menu->OnKeyUp(key, modifiers);
    if (VCtrl::Ctrl* dialog = VCtrl::InWindowDialogs::Frontmost(this))
    {
        const KeepAlive keepDialog(dialog);
        return dialog->OnKeyUp(key, modifiers);
    }
    return false;
}

// --- drawing

namespace {

bool Covers(const TRect<int>& local, const TRect<int>& bounds)
{
    return local.x <= bounds.x && local.y <= bounds.y && local.Right() >= bounds.Right() &&
           local.Bottom() >= bounds.Bottom();
}

} // namespace

void RootControl::Draw(VCtrl::GraphicsContext& context)
{
    const KeepAlive keep(this);
    VCtrl::CtrlFocusPanel* panel = nullptr;
    // The open menu's panel is hidden while the tree is drawn, so that the learn marks go over the
    // controls but under the menu. A panel that was hidden already is forgotten, otherwise the end
    // of this method would show it.
    if (const VObjectRef<VCtrl::CtrlOptionMenu> menu = GetOptionMenu(false, false, false, {}))
    {
        panel = dynamic_cast<VCtrl::CtrlFocusPanel*>(menu->GetParent());
        if (panel && panel->IsVisible())
            panel->SetVisible(false, false);
        else
            panel = nullptr;
    }
    const VObjectRef<Ctrl> keepPanel(panel);

    CtrlRoot::Draw(context);
    if (m_learnMode) DrawLearnOverlay(context);

    if (!panel) return;
    // Made visible before the early returns below, which would otherwise leave the menu hidden.
    panel->SetVisible(true, false);
    const TRect<int>& update = context.GetAbsoluteUpdateRect();
    const bool whole = update.IsEmpty() || Covers(context.GetLocalUpdateRect(), GetBounds());
    if (!whole && panel->AbsRect().Intersection(update).IsEmpty()) return;
    VCtrl::ClipRectContext clip(context, update.IsEmpty() ? GetBounds() : update);
    VCtrl::ChildDrawContext scope(context, panel, panel->GetParent());
    if (!scope.Enter(true)) return;
    if (VCtrl::GraphicsRenderer* renderer = panel->GetRenderer().get())
    {
        if (panel->IsEnabled())
            renderer->Draw(context, panel);
        else
            renderer->DrawDisabled(context, panel);
    }
}

void RootControl::DrawLearnMarks(VCtrl::GraphicsContext& context, LearnGroup& group, int x, int y, int w, int h,
                                 const VObjectRef<VCtrl::VFont>& font)
{
    using GC = VCtrl::GraphicsContext;
    const VCtrl::SColour& colour = m_learnTargetColour;
    // The arms of the corner marks take a quarter of each side: 40 by 20 gives 10 and 5. The far
    // edges sit at w - 1 and h - 1, the last pixels inside the rectangle. A side under four pixels
    // gives an arm length of zero.
    const int qw = w / 4, qh = h / 4;
    const GC::eLineStyle solid = GC::kLineStyleSolid;
    context.DrawLine(x, y, x + qw, y, colour, 1.0f, solid);
    context.DrawLine(x, y, x, y + qh, colour, 1.0f, solid);
    context.DrawLine(x + w - qw - 1, y, x + w, y, colour, 1.0f, solid);
    context.DrawLine(x + w - 1, y, x + w - 1, y + qh, colour, 1.0f, solid);
    context.DrawLine(x, y + h - 1, x + qw, y + h - 1, colour, 1.0f, solid);
    context.DrawLine(x, y + h - 1, x, y + h - qh, colour, 1.0f, solid);
    context.DrawLine(x + w - qw - 1, y + h - 1, x + w - 1, y + h - 1, colour, 1.0f, solid);
    context.DrawLine(x + w - 1, y + h - 1, x + w - 1, y + h - qh - 1, colour, 1.0f, solid);
    if (group.caption.IsEmpty()) return;
    VCtrl::GraphicsRect box(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    box.PixelAlign();
    VCtrl::LayoutString& layout = group.layout;
    layout.SetString(group.caption);
    layout.SetFont(font);
    layout.SetColour(m_learnTextColour);
    layout.SetHAlignment(static_cast<uint8_t>(GC::kAlignHCenter));
    layout.SetVAlignment(static_cast<uint8_t>(GC::kAlignVCenter));
    layout.SetBounds(VCtrl::GraphicsSize(box.width, box.height));
    context.DrawText(layout, VCtrl::GraphicsPoint(box.x, box.y));
}

VCtrl::VImage* RootControl::LearnMarksImage(LearnGroup& group, int width, int height, double scale,
                                            const VObjectRef<VCtrl::VFont>& font)
{
    LearnGroup::Marks& marks = group.marks;
    // The picture is reused while what shaped it is the same: caption, size, scale, both colours
    // and the font, compared by address. Anything new that affects the drawing has to join this
    // test and the assignment below.
    if (marks.image && marks.caption == group.caption && marks.width == width && marks.height == height &&
        marks.scale == scale && marks.marks == m_learnTargetColour && marks.text == m_learnTextColour &&
        marks.font == font.get())
        return marks.image.get();
    // Dropped before the attempt, so a failed drawing leaves no stale picture. The null returned
    // then sends the caller to direct drawing, and the next draw tries again.
    marks.image.reset();
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height),
                                static_cast<float>(scale), 0, 0))
        return nullptr;
    DrawLearnMarks(*offscreen.GetGraphicsContext(), group, 0, 0, width, height, font);
    if (!offscreen.StopDrawing()) return nullptr;
    marks = {offscreen.GetImage(), group.caption, width, height, scale, m_learnTargetColour, m_learnTextColour,
             font.get()};
    return marks.image.get();
}

void RootControl::DrawLearnOverlay(VCtrl::GraphicsContext& context)
{
    using GC = VCtrl::GraphicsContext;
    const TRect<int>& update = context.GetAbsoluteUpdateRect();
    const bool whole = update.IsEmpty() || Covers(context.GetLocalUpdateRect(), GetBounds());
    const VObjectRef<VCtrl::CtrlStyle> style = GetEffectiveStyle();
    const GC::FontRef font = style ? style->GetFontAttribute(VCtrl::CtrlStyle::font) : GC::FontRef();
    // On a cairo target each group's marks are a picture made once: 300
    // groups of eight lines and a caption cost more to draw than to copy.
    // A picture only where it lands on whole device pixels, so it shows
    // exactly what direct drawing would.
    auto* cairo = dynamic_cast<VCtrl::GraphicsContextQuartz*>(&context);
    VFoundation::Platform::CairoMatrix matrix;
    if (cairo) matrix = cairo->GetPlatformContext().GetMatrix();
    // Rules out rotation, skew, mirroring and unequal scales, because the picture is made for one
    // positive scale in both directions.
    const bool plainScale = cairo && matrix.yx == 0.0 && matrix.xy == 0.0 && matrix.xx == matrix.yy && matrix.xx > 0.0;
    const auto onPixel = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    for (LearnGroup& group : m_learnGroups)
    {
        Ctrl* control = group.control.get();
        // A registered control may be disabled, hidden or taken out of the tree; it gets no marks
        // then, though its group remains.
        if (!control || !control->IsEnabled() || !control->IsVisibleWithParents() || !control->IsDescendantOf(this))
            continue;
        const TRect<int> r = control->AbsRect();
        if (!whole && r.Intersection(update).IsEmpty()) continue;
        if (plainScale && r.width > 0 && r.height > 0)
        {
            const double s = matrix.xx;
            const double dx = s * (r.x + context.GetOffset().x) + matrix.x0;
            const double dy = s * (r.y + context.GetOffset().y) + matrix.y0;
            // With a scale of 1.25 and no offsets, x = 4 and width 40 land on 5 and 50 and pass;
            // width 41 gives 51.25, so that control is drawn directly.
            if (onPixel(dx) && onPixel(dy) && onPixel(s * r.width) && onPixel(s * r.height))
                if (VCtrl::VImage* image = LearnMarksImage(group, r.width, r.height, s, font))
                {
                    context.DrawImage(*image,
                                      VCtrl::GraphicsRect(0.0f, 0.0f, static_cast<float>(image->GetWidth()),
                                                          static_cast<float>(image->GetHeight())),
                                      VCtrl::GraphicsRect(r), 1.0f);
                    continue;
                }
        }
        // Clipped so that direct drawing ends at the control's edge as the picture does; the top
        // right arm, for one, is drawn as far as x + w.
        VCtrl::ClipRectContext clip(context, r);
        DrawLearnMarks(context, group, r.x, r.y, r.width, r.height, font);
    }
    // Comes after the loop so that the marks of neighbouring controls don't cover the target's
    // frame.
    if (m_learnTarget) context.DrawRect(m_learnTarget->AbsRect(), m_learnTargetColour, 2.0f, GC::kLineStyleSolid);
}
