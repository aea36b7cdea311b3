/*
 * Keeps two stacks of entries and moves steps between them: AddUndoObject pushes a new edit and
 * empties the redo stack, while PopAndFire takes the top of one stack, asks the entry's provider
 * for an inverse, pushes that on the other stack and posts the entry. The busy clock runs from a
 * queued checkpoint until HandleMessage sees the answer, and while it runs DoUndo and DoRedo do
 * nothing. The mutex is recursive because operations call one another while holding it, as
 * PopAndFire does with IsReady. Only slots below a stack's count are live; what lies above is
 * leftover storage.
 */
#include "UndoManager.h"

#include "Editor.h"
#include "IRedoProvider.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "RootControl.h"
#include "Torva.h"
#include "UndoDisplay.h"
#include "VLog.h"

#include <algorithm>
#include <new>
#include <utility>

using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

class StopWatchClock : public IUndoBusyClock
{
public:
    void Start() override { m_watch.RestartTimer(); }
    void Stop() override { m_watch.StopTimer(); }
    bool IsRunning() const override { return m_watch.IsRunning(); }
    double GetElapsedSeconds() const override { return m_watch.GetElapsedTime(); }

private:
    VFoundation::VStopWatch m_watch{false};
};

} // namespace

UndoManager::UndoManager(UndoPort* port, IUndoManagerDelegate* delegate, Torva* torva)
    : m_torva(torva), m_delegate(delegate), m_port(port), m_busyClock(std::make_unique<StopWatchClock>())
{
    LifecycleTrace::Record("+UndoManager");
    m_maxSteps = std::max<int32_t>(
        1, Options::ReadInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), kDefaultMaxUndoSteps));
    Reserve();
    m_overlay = UndoDisplay::NewTyped();
    // HandleMessage gets the checkpoint's answer through this registration, and that answer is
    // what stops the busy clock.
    if (m_torva && m_port)
        m_port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, m_port->EditorHandlers());
}

UndoManager::~UndoManager()
{
    {
        Lock lock(m_mutex);
        // Dropped while the port is still at hand, so unfired messages return to their pools;
        // clearing the slots alone would release the entries without ClearMessage.
        Drop(m_undo, 0);
        Drop(m_redo, 0);
        m_undo.slots.clear();
        m_redo.slots.clear();
        if (m_overlay) m_overlay->Dismiss();
        m_overlay.reset();
    }
    // Mirrors the constructor's condition. The list holds a plain pointer to this object, which
    // would dangle if it stayed there.
    if (m_torva && m_port)
        if (VMessaging::HandlerList* list = m_port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
    LifecycleTrace::Record("-UndoManager");
}

void UndoManager::SetBusyClock(std::unique_ptr<IUndoBusyClock> clock)
{
    Lock lock(m_mutex);
    m_busyClock = clock ? std::move(clock) : std::make_unique<StopWatchClock>();
}

void UndoManager::Reserve()
{
    for (Stack* stack : {&m_undo, &m_redo})
    {
        try
        {
            // An oversized step limit makes reserve throw length_error and a lack of memory
            // bad_alloc; both are caught, as the reservation only saves later growth.
            stack->slots.reserve(static_cast<size_t>(m_maxSteps));
        }
        catch (const std::exception&)
        {
            // AddUndoRef grows the storage when it can
        }
    }
}

void UndoManager::Drop(Stack& stack, int newCount)
{
    while (stack.count > newCount)
    {
        --stack.count;
        if (const VObjectRef<UndoObject>& entry = stack.slots[static_cast<size_t>(stack.count)]) entry->ClearMessage();
    }
}

bool UndoManager::AddUndoRef(const VObjectRef<UndoObject>& entry, Stack& stack)
{
    if (!entry) return false;
    // With the default of 20, a push onto 19 entries first discards slot 0, shifts slots 1 to 18
    // down and refills slot 18, so the count stays 19. The test for a count above 0 serves a limit
    // of 1, where m_maxSteps - 1 is 0: an empty stack has nothing to discard and still takes its
    // one entry.
    if (stack.count > 0 && stack.count >= m_maxSteps - 1)
    {
        // The oldest goes; it was never fired, so its messages go home.
        if (stack.slots[0]) stack.slots[0]->ClearMessage();
        std::move(stack.slots.begin() + 1, stack.slots.begin() + stack.count, stack.slots.begin());
        --stack.count;
        stack.slots[static_cast<size_t>(stack.count)].reset();
    }
    // The count never exceeds the size, so push_back below runs only when they are equal and the
    // entry lands at index count either way.
    if (static_cast<size_t>(stack.count) < stack.slots.size())
    {
        stack.slots[static_cast<size_t>(stack.count)] = entry;
    }
    else
    {
        try
        {
            stack.slots.push_back(entry);
        }
        catch (const std::bad_alloc&)
        {
            VFoundation::VLog::Trace("%s, Failed to append ref to the undo stack...\n", "AddUndoRef");
            return false;
        }
    }
    ++stack.count;
    return true;
}

void UndoManager::ShowOverlay(const SString& description, bool undoing)
{
    if (!m_overlay) return;
    m_overlay->SetVisible(false);
    VCtrl::Ctrl* root = nullptr;
    if (m_torva)
        if (Editor* editor = m_torva->GetEditor()) root = editor->GetRoot();
    m_overlay->Init(0, VCtrl::TRect<int>(0, 0, 50, 20), root, nullptr);
    m_overlay->Display(description, undoing);
}

void UndoManager::PopAndFire(Stack& stack)
{
    if (stack.count == 0 || !m_port || !IsReady()) return;
    --stack.count;
    VObjectRef<UndoObject> entry = stack.slots[static_cast<size_t>(stack.count)];
    // An empty slot is popped and the call ends without a checkpoint, so the clock does not start.
    if (!entry) return;
    const bool undoing = &stack == &m_undo;
    if (entry->GetDescription().GetLength() > 0) ShowOverlay(entry->GetDescription(), undoing);
    // Built before the entry is applied, so it holds the model as it stands.
    if (IRedoProvider* provider = entry->GetRedoProvider())
        if (VObjectRef<UndoObject> inverse = provider->GetRedoObject(*entry))
        {
            // AddUndoRef sets no port, and without one the inverse could neither post nor hand
            // back its message. AddUndoObject would set it, but it also empties the redo stack and
            // pushes onto the undo stack, which would lose the remaining steps during a redo.
            inverse->SetPort(m_port);
            AddUndoRef(inverse, undoing ? m_redo : m_undo);
        }
    entry->Process();
    // Waiting only once the checkpoint is queued: a checkpoint that never
    // left would keep undo switched off for the rest of the session.
    if (entry->SendCheckpoint()) m_busyClock->Start();
}

void UndoManager::Peek(VObjectRef<UndoObject>& entry)
{
    Lock lock(m_mutex);
    if (m_undo.count > 0) entry = m_undo.slots[static_cast<size_t>(m_undo.count - 1)];
}

bool UndoManager::IsReady()
{
    Lock lock(m_mutex);
    return !m_busyClock->IsRunning();
}

// False whenever no answer is awaited, whatever time the clock shows. Exactly 15.0 seconds still
// counts as responsive.
bool UndoManager::IsUnresponsive()
{
    Lock lock(m_mutex);
    return m_busyClock->IsRunning() && m_busyClock->GetElapsedSeconds() > kUnresponsiveSeconds;
}

// Drops undo entries from the top up to and including the first one of the class; with no match
// the whole undo stack goes. An empty slot stops the search and stays. The redo stack is left
// alone.
void UndoManager::DoClearToKindOfClass(const VFoundation::VClass* cls)
{
    Lock lock(m_mutex);
    while (m_undo.count > 0)
    {
        const VObjectRef<UndoObject>& top = m_undo.slots[static_cast<size_t>(m_undo.count - 1)];
        if (!top) return;
        const bool match = top->IsKindOfClass(cls);
        Drop(m_undo, m_undo.count - 1);
        if (match) return;
    }
}

void UndoManager::DoClear()
{
    Lock lock(m_mutex);
    Drop(m_undo, 0);
    Drop(m_redo, 0);
}

// Entries hold the provider as a plain pointer, so a provider must be forgotten before it is
// destroyed. The entries stay and can still fire, but PopAndFire then records no inverse for them.
void UndoManager::ForgetRedoProvider(IRedoProvider* provider)
{
    if (!provider) return;
    Lock lock(m_mutex);
    // Every slot, also those above the count that a push may not overwrite.
    for (Stack* stack : {&m_undo, &m_redo})
        for (const VObjectRef<UndoObject>& entry : stack->slots)
            if (entry && entry->GetRedoProvider() == provider) entry->SetRedoProvider(nullptr);
}

void UndoManager::DoForceClear()
{
    Lock lock(m_mutex);
    Drop(m_undo, 0);
    Drop(m_redo, 0);
    // Swapped out so the storage itself goes, with every entry it held.
    std::vector<VObjectRef<UndoObject>>().swap(m_undo.slots);
    std::vector<VObjectRef<UndoObject>>().swap(m_redo.slots);
    Reserve();
}

void UndoManager::DoAddClearMarker()
{
    Lock lock(m_mutex);
    m_clearMarker = m_undo.count;
}

void UndoManager::DoClearToMarker()
{
    Lock lock(m_mutex);
    if (m_clearMarker < 0) return;
    // With the marker at 3 and 5 entries, the newest two go; with only 2 entries left, min keeps
    // both. The marker works once, as it is then reset to -1.
    Drop(m_undo, std::min(m_undo.count, m_clearMarker));
    m_clearMarker = -1;
}

void UndoManager::DoUndo()
{
    Lock lock(m_mutex);
    PopAndFire(m_undo);
}

void UndoManager::DoRedo()
{
    Lock lock(m_mutex);
    PopAndFire(m_redo);
}

bool UndoManager::CanUndo()
{
    Lock lock(m_mutex);
    return m_undo.count > 0;
}

bool UndoManager::CanRedo()
{
    Lock lock(m_mutex);
    return m_redo.count > 0;
}

int UndoManager::GetNumUndoSteps()
{
    Lock lock(m_mutex);
    return m_undo.count;
}

int UndoManager::GetNumRedoSteps()
{
    Lock lock(m_mutex);
    return m_redo.count;
}

// Index 0 is the newest entry: of 3 entries, index 0 reads slot 2, index 2 reads slot 0, and index
// 3 gives an empty string.
SString UndoManager::Description(const Stack& stack, unsigned index)
{
    if (index >= static_cast<unsigned>(stack.count)) return SString();
    const VObjectRef<UndoObject>& entry = stack.slots[static_cast<size_t>(stack.count) - 1 - index];
    return entry ? entry->GetDescription() : SString();
}

SString UndoManager::GetUndoDescription(unsigned index)
{
    Lock lock(m_mutex);
    return Description(m_undo, index);
}

SString UndoManager::GetRedoDescription(unsigned index)
{
    Lock lock(m_mutex);
    return Description(m_redo, index);
}

bool UndoManager::AddUndoObject(const VObjectRef<UndoObject>& entry)
{
    if (!entry) return false;
    Lock lock(m_mutex);
    entry->SetPort(m_port);
    // A new edit makes the recorded redo steps stale, since they were built from the model before
    // it. They go even when the push below fails.
    Drop(m_redo, 0);
    return AddUndoRef(entry, m_undo);
}

bool UndoManager::AddUndoObject(IRedoProvider* provider, const SString& description, uint32_t type, int32_t index0,
                                int32_t index1, int32_t index2, const SValue& value0, const SValue& value1,
                                const SValue& value2)
{
    return AddUndoObject(provider, description, type, index0, index1, index2, -1, -1, -1, value0, value1, value2);
}

bool UndoManager::AddUndoObject(IRedoProvider* provider, const SString& description, uint32_t type, int32_t index0,
                                int32_t index1, int32_t index2, int32_t index3, int32_t index4, int32_t index5,
                                const SValue& value0, const SValue& value1, const SValue& value2)
{
    Lock lock(m_mutex);
    VObjectRef<UndoObject> entry;
    GetUndoObject(entry, provider, description, type, index0, index1, index2, index3, index4, index5, value0, value1,
                  value2);
    return entry && AddUndoObject(entry);
}

void UndoManager::GetUndoObject(VObjectRef<UndoObject>& entry, IRedoProvider* provider, const SString& description,
                                uint32_t type, int32_t index0, int32_t index1, int32_t index2, const SValue& value0,
                                const SValue& value1, const SValue& value2)
{
    GetUndoObject(entry, provider, description, type, index0, index1, index2, -1, -1, -1, value0, value1, value2);
}

void UndoManager::GetUndoObject(VObjectRef<UndoObject>& entry, IRedoProvider* provider, const SString& description,
                                uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                                int32_t index4, int32_t index5, const SValue& value0, const SValue& value1,
                                const SValue& value2)
{
    Lock lock(m_mutex);
    if (!m_port) return;
    VObjectRef<VMessaging::Message> message = m_port->GetAllocatableMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (!message) return;
    message->SetMessageType(type);
    message->SetMessageIndicies({index0, index1, index2, index3, index4, index5});
    message->SetMessageValue(0, value0);
    message->SetMessageValue(1, value1);
    message->SetMessageValue(2, value2);
    VObjectRef<UndoObject> made = UndoObject::NewTyped();
    made->SetMessage(std::move(message));
    made->SetRedoProvider(provider);
    made->SetDescription(description);
    // Assigned last, so a failure above leaves the caller's entry as it was. The port is set only
    // when the entry is pushed.
    entry = std::move(made);
}

void UndoManager::GetUndoObject(VObjectRef<UndoObject>& entry, IRedoProvider* provider, const UndoObject& existing,
                                const SValue& value0, const SValue& value1, const SValue& value2)
{
    // Process empties a plain entry, so a provider must call this before the entry fires;
    // PopAndFire asks for the inverse first. Only the three values are new, while type, indices
    // and description are copied.
    const VMessaging::Message* held = existing.GetMessage().get();
    if (!held || held->GetNumberOfMessageIndicies() < 6) return;
    GetUndoObject(entry, provider, existing.GetDescription(), held->GetMessageType(), held->GetMessageIndex(0),
                  held->GetMessageIndex(1), held->GetMessageIndex(2), held->GetMessageIndex(3),
                  held->GetMessageIndex(4), held->GetMessageIndex(5), value0, value1, value2);
}

void UndoManager::HandleMessage(VMessaging::Message* message)
{
    if (!message || message->GetMessageType() != MessageType::e_undoRedoComplete) return;
    Lock lock(m_mutex);
    m_busyClock->Stop();
}
