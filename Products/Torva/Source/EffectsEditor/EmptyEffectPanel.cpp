/*
 * Loads the panel's skin and turns menu choices into a change of the slot. A type picked in the
 * add menu goes to DoSendEffectChangeMessage, which obtains a message, then an undo entry, then
 * builds the effect and posts it; the entry joins the history only after the post succeeded. Paste
 * goes through EffectPanel::PasteEffect with the same chain indices and slot. Both menus need a
 * root, a delegate and an enabled panel, and the identity must be set before either is used.
 */
#include "EmptyEffectPanel.h"

#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "EffectPanel.h"
#include "IEditorDelegate.h"
#include "Message.h"
#include "MessageType.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VLog.h"

V_IMPLEMENT_CLASS_RECORD(EmptyEffectPanel, VCtrl::CtrlPanel, "EmptyEffectPanel")
V_IMPLEMENT_CLASS_FACTORY(EmptyEffectPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EmptyEffectPanel)

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

// Gives a null redo object for whatever entry it is asked about.
class NoAddRedo final : public IRedoProvider
{
public:
    VObjectRef<UndoObject> GetRedoObject(const UndoObject&) override { return {}; }
};

NoAddRedo& AddRedoProvider()
{
    // A function static, so the pointer handed to an undo entry stays valid after the panel that
    // made the entry is gone.
    static NoAddRedo provider;
    return provider;
}

} // namespace

EmptyEffectPanel::EmptyEffectPanel() : CtrlPanel(TheClass())
{
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty())
    {
        path.AppendPathComponent("Effects");
        path.AppendPathComponent("EmptyEffect.skin");
        // The skin's top control describes this panel itself.
        if (!InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), true, false, false, false))
            VFoundation::VLog::Trace("EmptyEffectPanel: no skin at %s\n", path.CString());
    }
    // Must follow the skin load, which supplies the control; without the button DoShowAddMenu
    // returns early.
    Connect(&m_addButton, SString("AddButton"), [this](const CtrlEvent&) { DoShowAddMenu(); }, 0);
    if (m_addButton) m_addButton->SetToolTipProvider(&VCtrl::SharedNameToolTip());
    SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& e) { DoShowContextMenu(e.GetPoint()); });
}

EmptyEffectPanel::~EmptyEffectPanel() = default;

void EmptyEffectPanel::SetIdentity(int engine, int pad, int layer)
{
    m_engine = engine;
    m_pad = pad;
    m_layer = layer;
}

void EmptyEffectPanel::DoShowAddMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_addButton || !m_delegate || !IsEnabled()) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->SetIsAttachedMenu();
    EffectPanel::AddTypeSubMenus(*menu, [this](Effect::EEffectType type) { DoSendEffectChangeMessage(type); });
    const VCtrl::TRect<int> button = m_addButton->AbsRect();
    const VCtrl::TRect<int> panel = AbsRect();
    // The point is relative to this panel: a button ending at 120 in a panel that starts at 100
    // gives y 19, one pixel above the button's end.
    menu->Appear(VCtrl::TPoint<int>(button.x - panel.x, button.Bottom() - panel.y - 1), this, 0);
}

void EmptyEffectPanel::DoShowContextMenu(const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_delegate || !IsEnabled()) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    const Clipboard* clipboard = m_delegate->GetClipboard();
    // The item is listed even when it is disabled. The chain indices and the slot are read when it
    // is chosen, not when the menu opens.
    menu->AddItem(SString("Paste"),
                  [this](const CtrlEvent&) { EffectPanel::PasteEffect(this, m_delegate, m_engine, m_pad, m_layer, ID()); },
                  clipboard && clipboard->HasPasteableEffect(), nullptr);
    menu->Appear(point, this, 0);
}

void EmptyEffectPanel::DoSendEffectChangeMessage(Effect::EEffectType type)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    // The message first: without one nothing is recorded for a change that
    // never happens.
    VObjectRef<VMessaging::Message> message = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (!message)
    {
        VFoundation::VLog::Trace("EmptyEffectPanel: no message for slot %d, nothing changes\n", ID());
        return;
    }
    // Requested before the post, while the change has not yet been sent. Without an allocator it
    // stays null and the change goes ahead with no undo.
    VObjectRef<UndoObject> entry;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->GetEffectUndo(entry, SString("Changed effect type"), m_engine, m_pad, m_layer,
                            static_cast<unsigned>(ID()));
    if (entry) entry->SetRedoProvider(&AddRedoProvider());

    VObjectRef<Effect> made;
    // For kNoEffect the reference stays null, and the null in value 1 is what empties the slot.
    if (type != Effect::kNoEffect)
    {
        made = VFoundation::MakeRef<Effect>(m_delegate->GetSongInfo());
        made->SetEffect(type, m_delegate->GetSongInfo(), true);
    }
    message->SetMessageType(MessageType::e_setEffect);
    message->SetMessageIndicies({m_engine, m_pad, m_layer, -1, -1, -1});
    message->SetMessageValue(0, SValue(ID()));
    message->SetMessageValue(1, SValue(made.get()));
    // Gives up this function's own reference before the message leaves the editor thread.
    made.reset();
    if (!port->PostMessageToSynth(message))
    {
        VFoundation::VLog::Trace("EmptyEffectPanel: the queue is full, the new effect of slot %d is dropped\n", ID());
        // The entry is never added to the manager on this path, as there is no change for it to
        // reverse.
        if (entry) entry->ClearMessage();
        return;
    }
    if (entry)
        if (UndoManager* manager = m_delegate->GetUndoManager()) manager->AddUndoObject(entry);
}
