/*
 * Loads the page skin, creates the stack that holds the strips and arranges strips and chain
 * editor for the page's height and mode. A change of the page's rect or of the mode group runs
 * LayoutPage, which ends by handing the mode to the page through UpdateDisplayMode; a mode-switch
 * message takes the same path by setting the group and notifying it. Wheel events from the strips
 * go to the horizontal scroll bar while a timer keeps the sliders from reacting. A page must add
 * its strips after this constructor and then call FinishChannelRow.
 */
#include "MixerPanelBase.h"

#include "Binding.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixSlider.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "EffectChainPanel.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Message.h"
#include "MessageType.h"
#include "Paths.h"
#include "VLog.h"
#include "VXMLFile.h"

#include <chrono>

V_IMPLEMENT_CLASS_RECORD(MixerPanelBase, VCtrl::CtrlPanel, "MixerPanelBase")
V_IMPLEMENT_CLASS_NO_FACTORY(MixerPanelBase)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(MixerPanelBase)

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace MT = MessageType;

namespace {
using MainMessage = VMessaging::TMessage<6, 3>;
}

MixerPanelBase::MixerPanelBase(VFoundation::VClass* cls)
    : CtrlPanel(VObjectRef<VCtrl::CtrlStyle>(), cls ? cls : TheClass()),
      m_channelSkinNode(SString("root"), SString(), 1)
{
    // The timer runs only while a wheel gesture lasts.
    m_wheelTimer.Stop();
    // LoadSkin installs the listeners but does not run LayoutPage itself: that calls
    // UpdateDisplayMode, which is still pure virtual while this constructor runs.
    LoadSkin();
}

MixerPanelBase::~MixerPanelBase()
{
    // The timer's callback captures this page, so it stops before anything is taken apart.
    m_wheelTimer.Stop();
    // The registry holds the page as the buttons' delegate: they leave with it.
    if (ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr)
        for (int i = 0; i < 3; ++i)
            if (VCtrl::CtrlButton* button = GetModeButton(i)) learning->RemoveLearnableControl(button, false);
    // The scroller lets go of the stack before the reference to it is dropped.
    if (m_channelScroller) m_channelScroller->SetScrollingControl(nullptr);
    m_channelStack.reset();
}

SString MixerPanelBase::MixerSkinPath(const char* name)
{
    SString path = Paths::GetResourcePath();
    // An empty result means there is no resource folder; callers test for it before loading.
    if (path.IsEmpty()) return path;
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent(name);
    return path;
}

void MixerPanelBase::LoadSkin()
{
    const SString page = MixerSkinPath("Mixer.skin");
    // A missing page skin is only traced. The page goes on without its controls, which is why the
    // methods below test each control pointer.
    if (page.IsEmpty() || !InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(page), false, false, false, false))
        VFoundation::VLog::Trace("MixerPanelBase: no page skin at %s\n", page.CString());
    if (!m_channelSkinLoaded)
    {
        // Set before the read, so a failed read is not tried again by a later LoadSkin.
        m_channelSkinLoaded = true;
        // A failed read leaves the node empty; the strips then build from nothing.
        const SString strip = MixerSkinPath("MixerChannel.skin");
        if (!strip.IsEmpty()) VFoundation::VXMLFile::Load(strip, m_channelSkinNode);
    }

    Connect(&m_channelScroller, SString("ChannelScroller"), 0, nullptr);
    if (m_channelScroller)
    {
        if (VCtrl::CtrlScrollView* view = m_channelScroller->GetScrollView())
            view->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        if (VCtrl::CtrlScrollBar* bar = m_channelScroller->GetHorizontalScrollBar())
            bar->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("ScrollbarStyle")));
        // The stack's height depends on the scroller's size, so it is fitted again on each change.
        m_channelScroller->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) { FitStackHeight(); });
    }

    // When the skin is loaded again, the old stack is detached before the assignment below
    // replaces it.
    if (m_channelScroller && m_channelStack) m_channelScroller->SetScrollingControl(nullptr);
    m_channelStack = VFoundation::MakeRef<VCtrl::CtrlAutoStackBox>(VCtrl::CtrlStyle::GetInvisibleStyle(), nullptr);
    m_channelStack->SetSpacing(1, 0, 0, 0, 0, false);
    // Holds back the strips' layout while they are being added; FinishChannelRow turns it on
    // again.
    m_channelStack->PreventChildRectsBeingUpdated(true);
    if (m_channelScroller)
    {
        const VCtrl::CtrlScrollBar* bar = m_channelScroller->GetHorizontalScrollBar();
        // The bar's height is taken off here whether or not the row overflows. FitStackHeight and
        // LayoutPage later give it back when the row fits.
        m_channelStack->SetRect(0, 0, m_channelScroller->Width(), m_channelScroller->Height() - (bar ? bar->Height() : 0));
        m_channelScroller->SetScrollingControl(m_channelStack.get());
    }

    if (Connect(&m_effectPanel, SString("EffectPanel"), 0, nullptr)) m_effectPanel->SetMinDimension(kEffectPanelHeight);
    Connect(&m_effectViewPopup, SString("EffectViewGroup"), [this](const CtrlEvent&) { UpdateVisibleEffect(); }, 0);

    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent& e) {
        // Only the page's own rect counts. LayoutPage moves children itself, and their events must
        // not start it again.
        if (e.GetSender() == this) LayoutPage();
    });
    Connect(&m_modeGroup, SString("ModeGroup"), [this](const CtrlEvent&) { LayoutPage(); }, 0);
}

void MixerPanelBase::FinishChannelRow()
{
    if (!m_channelStack) return;
    m_channelStack->PreventChildRectsBeingUpdated(false);
    // One scroll step is half the first strip's width, so a strip 80 wide gives 40. An empty row
    // keeps the scroller's step.
    if (m_channelScroller && m_channelStack->ChildCtrlCount() > 0)
        if (const Ctrl* first = m_channelStack->GetChildAtIndex(0))
            m_channelScroller->UpdateHorizontalScrollDelta(static_cast<float>(first->Width()) * 0.5f);
}

// --- delegate and learning

void MixerPanelBase::SetDelegate(IEditorDelegate* delegate)
{
    // Stored even when null; the learning part below is then skipped.
    EditorDelegateUser::SetDelegate(delegate);
    ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr;
    if (!learning) return;
    for (int i = 0; i < 3; ++i)
        if (VCtrl::CtrlButton* button = GetModeButton(i)) learning->AddLearnableControl(button, this, false);
}

void MixerPanelBase::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    // Whatever the caller passed in is replaced by a new binding.
    binding.reset();
    binding = Binding::NewTyped();
    binding->SetPath("Mixer");
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kTrigger);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    binding->SetEnterTargetMode(false);
    binding->SetEditorOnly(true);
    binding->SetNeedsIterp(false);
    // The prototype carries only the message type. Pages override this method and add their page
    // number to it afterwards.
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    // The null test matters: GetModeButton returns null for a missing button, and a null control
    // would otherwise match it.
    if (control && control == GetModeButton(0))
    {
        binding->SetName("Mix");
        prototype->SetMessageType(MT::e_switchToMixPanel);
    }
    else if (control && control == GetModeButton(1))
    {
        binding->SetName("Sends");
        prototype->SetMessageType(MT::e_switchToSendsPanel);
    }
    else
    {
        binding->SetName("Effects");
        prototype->SetMessageType(MT::e_switchToEffectPanel);
    }
    binding->SetMessagePrototype(prototype);
}

// --- controls

VCtrl::CtrlButton* MixerPanelBase::GetModeButton(int index) const
{
    if (!m_modeGroup || index < 0) return nullptr;
    const auto& buttons = m_modeGroup->GetButtons();
    return static_cast<size_t>(index) < buttons.size() ? buttons[static_cast<size_t>(index)].get() : nullptr;
}

int MixerPanelBase::GetDisplayMode() const
{
    return m_modeGroup ? m_modeGroup->IntValue() : kMix;
}

Ctrl* MixerPanelBase::GetChannelArea() const
{
    return m_channelScroller ? m_channelScroller->GetParent() : nullptr;
}

MixerPanelBase::StyleList MixerPanelBase::GetChannelColours()
{
    // The list has two entries even if a style is not found, so the pages' check for two styles
    // passes and such a strip gets an empty one.
    return {VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEvenStyle")),
            VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelOddStyle"))};
}

// --- layout

void MixerPanelBase::LayoutPage()
{
    Ctrl* area = GetChannelArea();
    EffectChainPanel* effects = m_effectPanel;
    VCtrl::CtrlScrollContainer* scroller = m_channelScroller;
    // If one of these is missing nothing is laid out, and the strips do not receive the mode
    // either.
    if (!area || !effects || !scroller || !m_modeGroup) return;
    int mode = m_modeGroup->IntValue();
    VCtrl::CtrlButton* third = GetModeButton(kEffects);
    const int width = Width();
    const int height = Height();

    // A height of exactly 384 still counts as short.
    if (height > kTallThreshold)
    {
        // No room is won by hiding the strips: the chain always shows.
        if (mode == kEffects)
        {
            // The Effects button is disabled next, so the group may not stay on it.
            // UpdateDisplayMode below then reads Mix.
            m_modeGroup->SetValue(kMix);
            mode = kMix;
        }
        // Besides blocking clicks, this makes HandleModeSwitch refuse a switch to Effects.
        if (third) third->SetEnabled(false);
        if (m_effectViewPopup) m_effectViewPopup->SetUserEnableState(false);
        effects->SetRect(0, 0, width, kEffectPanelHeight);
        effects->SetAxisResizeMode(Left, FixedNear, 0.0f);
        effects->SetAxisResizeMode(Bottom, None, 0.0f);
        effects->SetUserEnableState(true);
        scroller->SetUserEnableState(true);
        const int bottom = effects->GetRect().Bottom();
        // The area ends with the page: two pixels below the chain editor.
        area->SetRect(area->X(), bottom + 2, area->Width(), height - bottom - 2);
        area->SetAxisResizeMode(Top, FixedNear, static_cast<float>(bottom + 2));
    }
    else
    {
        if (third) third->SetEnabled(true);
        const int top = effects->Y();
        // The area grows up to the chain editor's top while its bottom edge stays: with that top
        // at 0 and the bottom at 300, the height becomes 300.
        area->SetRect(area->X(), top, area->Width(), area->GetRect().Bottom() - top);
        area->SetAxisResizeMode(Top, FixedNear, static_cast<float>(top));
        if (mode != kEffects)
        {
            effects->SetUserEnableState(false);
            scroller->SetUserEnableState(true);
            if (m_effectViewPopup) m_effectViewPopup->SetUserEnableState(false);
        }
        else
        {
            // In Effects mode on a short page the chain editor takes the strips' place, from the
            // scroller's left edge to the page's right edge and over the full height.
            scroller->SetUserEnableState(false);
            if (m_effectViewPopup) m_effectViewPopup->SetUserEnableState(true);
            effects->SetUserEnableState(true);
            const int left = scroller->X();
            effects->SetRect(left, 0, width - left, height);
            effects->SetAxisResizeMode(Left, FixedNear, static_cast<float>(left));
            effects->SetAxisResizeMode(Bottom, FixedNear, 0.0f);
        }
    }

    // The strips get their mode before they are laid out below, so that layout works on what the
    // mode shows.
    UpdateDisplayMode();
    if (m_channelStack)
    {
        const VCtrl::CtrlScrollBar* bar = scroller->GetHorizontalScrollBar();
        // Room for the bar is kept only when the row is wider than the scroller: a height of 300
        // with a bar of 15 gives 285 then, otherwise 300.
        const int room = scroller->Height() - (m_channelStack->Width() > scroller->Width() && bar ? bar->Height() : 0);
        const VCtrl::TRect<int>& r = m_channelStack->GetRect();
        m_channelStack->SetRect(r.x, r.y, r.width, room);
        for (const auto& strip : m_channelStack->Children())
            if (strip) strip->LayoutChildrenUsingAutoSizing();
    }
    Invalidate();
}

void MixerPanelBase::FitStackHeight()
{
    if (!m_channelScroller || !m_channelStack) return;
    const VCtrl::CtrlScrollBar* bar = m_channelScroller->GetHorizontalScrollBar();
    const bool overflows = m_channelScroller->Width() < m_channelStack->Width();
    const int height = m_channelScroller->Height() - (overflows && bar ? bar->Height() : 0);
    const VCtrl::TRect<int>& r = m_channelStack->GetRect();
    // Sets the rect only on a real change, so a width change that leaves the height alone costs no
    // new layout.
    if (r.height != height) m_channelStack->SetRect(r.x, r.y, r.width, height);
}

// --- mode switching

bool MixerPanelBase::HandleModeSwitch(VMessaging::Message* message, int pageNumber)
{
    // The message must not be null; MixerPanel checks that before calling.
    const uint32_t type = message->GetMessageType();
    int mode = 0;
    switch (type)
    {
    case MT::e_switchToMixPanel: mode = kMix; break;
    case MT::e_switchToSendsPanel: mode = kSends; break;
    case MT::e_switchToEffectPanel: mode = kEffects; break;
    default: return false;
    }
    // True means the type was a mode switch, not that the mode changed: another page's number or a
    // missing group also ends here.
    if (!m_modeGroup || message->GetMessageIndex(0) != pageNumber) return true;
    if (mode == kEffects)
    {
        // LayoutPage disables this button on tall pages, and a message must not get past that.
        const VCtrl::CtrlButton* third = GetModeButton(kEffects);
        if (!third || !third->IsEnabled()) return true;
    }
    m_modeGroup->SetValue(mode);
    // The notification is what runs LayoutPage, through the listener LoadSkin connected to the
    // group.
    m_modeGroup->NotifyListeners(CtrlEvent::eValueChanged);
    return true;
}

// --- the wheel

MixerPanelBase::EventFunction MixerPanelBase::GetScrollFun()
{
    return [this](const CtrlEvent& event) { ScrollByWheel(event); };
}

void MixerPanelBase::SetSlidersTakeWheel(bool take)
{
    std::vector<VObjectRef<Ctrl>> found;
    // The search covers nested children, since the sliders sit inside the strips. The two slider
    // classes are looked up separately, each with its own m_wheelEnabled.
    GetChildrenWithClass(VCtrl::CtrlSlider::TheClass(), found, true);
    for (const VObjectRef<Ctrl>& c : found)
        if (auto* slider = dynamic_cast<VCtrl::CtrlSlider*>(c.get())) slider->m_wheelEnabled = take;
    found.clear();
    GetChildrenWithClass(VCtrl::CtrlQuellixSlider::TheClass(), found, true);
    for (const VObjectRef<Ctrl>& c : found)
        if (auto* slider = dynamic_cast<VCtrl::CtrlQuellixSlider*>(c.get())) slider->m_wheelEnabled = take;
}

void MixerPanelBase::ScrollByWheel(const CtrlEvent& event)
{
    // The flag is raised by WheelTimerRun and not here, so wheel events before the timer's first
    // run come through this branch again.
    if (!m_wheelGestureActive)
    {
        // While the row scrolls, no fader under the pointer may move.
        SetSlidersTakeWheel(false);
        m_wheelTimer.Start([this] { WheelTimerRun(); }, std::chrono::duration<float>(kWheelGestureSeconds), true, false);
    }
    // Tells the next timer run that the gesture is still going on.
    m_wheelSeen = true;
    if (VCtrl::CtrlScrollBar* bar = m_channelScroller ? m_channelScroller->GetHorizontalScrollBar() : nullptr)
        bar->OnMouseWheel(event.GetPoint(), event.GetUserValue().ValueAsFloat(), event.GetModifiers());
}

void MixerPanelBase::WheelTimerRun()
{
    // A run that saw a wheel event keeps the gesture alive; the first run without one ends it and
    // gives the wheel back to the sliders. With a last event just after one run, the next run
    // still counts it and the one after ends the gesture, almost a second later.
    if (m_wheelSeen)
        m_wheelGestureActive = true;
    else
    {
        m_wheelTimer.Stop();
        SetSlidersTakeWheel(true);
        m_wheelGestureActive = false;
    }
    // Cleared on each run, so the next one judges only the events that come in between.
    m_wheelSeen = false;
}
