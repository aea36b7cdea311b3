/*
 * Wires 24 skin buttons to the pattern selection of the delegate's current engine and keeps their
 * look in step with it. A press lights its slot through DoSelectPattern and then posts the choice.
 * Notices from the port enter HandleMessage and reach the same DoSelectPattern, which does not
 * post, so a notice is not answered with another message. UpdateStyles derives each look from the
 * mark, the delegate's current index, the button's value and the pattern's content. The
 * constructor runs without a delegate, so SetDelegate has to follow before patterns show or
 * messages go out.
 */
#include "PatternSelectors.h"

#include "Clipboard.h"
#include "CtrlAnchorPanel.h"
#include "ExportJob.h"
#include "CtrlEvent.h"
#include "MessageType.h"
#include "PatternConvertor.h"
#include "PatternEditMessages.h"
#include "Paths.h"
#include "StepPattern.h"
#include "UndoAllocator.h"

#include <string>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using MainMessage = VMessaging::TMessage<6, 3>;

V_IMPLEMENT_CLASS(PatternSelectors, VCtrl::CtrlPanel)

PatternSelectors::PatternSelectors(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    LoadSkin();
}

PatternSelectors::~PatternSelectors()
{
    // Job notices reach this object from the server's worker thread, so the server is stopped
    // while the members they touch still exist.
    StopExportServer();
    // The port outlives the editor's controls.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
}

void PatternSelectors::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    for (unsigned i = 0; i < kNumberOfSlots; ++i)
    {
        PatternSelector* selector = nullptr;
        const SString name = SString::WithFormat<16>("Key%u", i);
        Connect(&selector, name, [this, i](const CtrlEvent&) { DoSendPatternChangeMessage(i); }, static_cast<int>(i));
        // Stays null when no control was connected under that name. Code that walks the array
        // tests for this, so a missing key merely drops its slot.
        m_selectors[i] = selector;
        if (!selector) continue;
        selector->SetListener(CtrlEvent::eMouseRButtonDown,
                              [this, i](const CtrlEvent& event) { DoShowRightClickMenu(i, event.GetPoint()); });
        selector->SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent&) { ClearMark(); });
    }
    // Has to precede UpdateStyles: with no delegate yet, the button's own value is the sole sign
    // of which slot is current.
    if (m_selectors[0]) m_selectors[0]->SetValue(true);
    UpdateStyles();
}

IEditorDelegate::Port* PatternSelectors::GetPort() const
{
    return m_delegate ? m_delegate->GetMessagePort() : nullptr;
}

void PatternSelectors::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    // Setting the same port again does not register twice. A null port leaves the old registration
    // standing, which is why m_registeredWith and not GetPort is used to unregister.
    if (IEditorDelegate::Port* port = GetPort(); port && port != m_registeredWith)
    {
        if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    for (PatternSelector* selector : m_selectors)
        if (selector) selector->SetDelegate(delegate);
    if (m_convertor) m_convertor->SetDelegate(delegate);
    if (m_delegate)
    {
        const int current = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
        if (current >= 0) DoSelectPattern(static_cast<unsigned>(current));
    }
}

void PatternSelectors::SetSerializationDelegate(ISerializationDelegate* delegate)
{
    for (PatternSelector* selector : m_selectors)
        if (selector) selector->SetSerializationDelegate(delegate);
}

void PatternSelectors::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_updateAll:
    case MessageType::e_updatePresetLoaded:
    case MessageType::e_updateEngineSelectionChanged:
        // DoSelectPattern restyles as well, but it is skipped when the current index is negative.
        // This call covers that case, in which the lit button stays as it was.
        UpdateStyles();
        if (m_delegate && m_delegate->GetCurrentPatternOfCurrentEngineIndex() >= 0)
            DoSelectPattern(static_cast<unsigned>(m_delegate->GetCurrentPatternOfCurrentEngineIndex()));
        break;
    case MessageType::e_updateSelectedPatternChanged:
        // Index 3 holds the slot, the same place DoSendPatternChangeMessage fills. A message with
        // three or fewer indices, or with a negative slot, changes nothing.
        if (message->GetNumberOfMessageIndicies() > 3 && message->GetMessageIndex(3) >= 0)
            DoSelectPattern(static_cast<unsigned>(message->GetMessageIndex(3)));
        break;
    case MessageType::e_updatePatternStates:
    case MessageType::e_updatePatternName: UpdateStyles(); break;
    default: break;
    }
}

void PatternSelectors::DoSelectPattern(unsigned slot)
{
    // Writes to all the buttons, so it does not matter which were on before. A slot of 24 or more
    // would match none and turn them all off.
    for (unsigned i = 0; i < kNumberOfSlots; ++i)
        if (m_selectors[i]) m_selectors[i]->SetValue(i == slot);
    UpdateStyles();
}

void PatternSelectors::DoSendPatternChangeMessage(unsigned slot)
{
    DoSelectPattern(slot);
    if (!m_delegate) return;
    PatternEditMessages::Send(m_delegate, MessageType::e_selectPattern,
                              {m_delegate->GetCurrentEngineIndex(), -1, -1, static_cast<int32_t>(slot), -1, -1},
                              SValue(false));
}

void PatternSelectors::DoSendMessage(uint32_t type, unsigned slot)
{
    if (!m_delegate) return;
    PatternEditMessages::Send(m_delegate, type,
                              {m_delegate->GetCurrentEngineIndex(), -1, -1, static_cast<int32_t>(slot), -1, -1});
}

bool PatternSelectors::IsPatternLocked(unsigned slot) const
{
    const StepPattern* pattern =
        m_delegate ? m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), static_cast<int>(slot)) : nullptr;
    // Without a delegate or a pattern the slot counts as unlocked.
    return pattern && pattern->IsObjectLocked();
}

void PatternSelectors::UpdateStyles()
{
    const int current = m_delegate ? m_delegate->GetCurrentPatternOfCurrentEngineIndex() : -1;
    const int engine = m_delegate ? m_delegate->GetCurrentEngineIndex() : -1;
    for (unsigned i = 0; i < kNumberOfSlots; ++i)
    {
        PatternSelector* selector = m_selectors[i];
        if (!selector) continue;
        const int slot = static_cast<int>(i);
        PatternSelector::ESelectorState state = PatternSelector::kSelectorEmpty;
        // The order of the tests is the priority: a slot both marked and current shows as marked
        // until ClearMark. BoolValue lights a pressed slot before the delegate's index has
        // followed, so with current 2 and a press on 5, slot 5 gets the current look at once. An
        // index or mark of -1 matches no slot.
        if (slot == m_markedSlot)
            state = PatternSelector::kSelectorMarked;
        else if (slot == current || selector->BoolValue())
            state = PatternSelector::kSelectorCurrent;
        else if (m_delegate)
        {
            const StepPattern* pattern = m_delegate->GetPattern(engine, slot);
            if (pattern && !pattern->IsEmpty(false)) state = PatternSelector::kSelectorFilled;
        }
        selector->SetSelectorState(state);
    }
}

void PatternSelectors::ClearMark()
{
    m_markedSlot = -1;
    UpdateStyles();
    Invalidate();
}
