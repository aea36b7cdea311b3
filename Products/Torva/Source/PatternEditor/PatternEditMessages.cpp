#include "PatternEditMessages.h"

#include "MessageType.h"
#include "Torva.h"
#include "VLog.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration Patience()
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(PatternEditMessages::kPatienceSeconds));
}

bool HostIsIdle(IEditorDelegate& delegate)
{
    return Torva::WallClockSeconds() - delegate.GetLastProcessTime() >= PatternEditMessages::kNoBlockSeconds;
}

void Fill(VMessaging::Message& message, uint32_t type, std::initializer_list<int32_t> indices,
          const VFoundation::SValue& value0, const VFoundation::SValue& value1, const VFoundation::SValue& value2)
{
    message.SetMessageType(type);
    message.SetMessageIndicies(indices);
    message.SetMessageValues({VFoundation::VValue(value0), VFoundation::VValue(value1), VFoundation::VValue(value2)});
}

void TraceLost(uint32_t type, const char* where)
{
    const char* name = type < MessageType::kNumberOfMessageTypeStrings ? MessageType::kMessageTypeStrings[type] : "?";
    VFoundation::VLog::Trace("Error: the pattern editor could not post %s %s; the edit is lost\n", name, where);
}

} // namespace

bool PatternEditMessages::ApplyPendingEditsIfIdle(IEditorDelegate* delegate)
{
    if (!delegate) return false;
    IEditorDelegate::Port* port = delegate->GetMessagePort();
    if (!port) return false;
    const uint64_t posted = port->SynthMessagesPosted();
    const Clock::time_point until = Clock::now() + Patience();
    for (;;)
    {
        if (port->HasSynthSideHandled(posted)) return true;
        // The host plays no blocks: nothing drains the queue but the
        // watchdog's every 21st tick, so this thread drains it now.
        if (HostIsIdle(*delegate))
        {
            if (Torva* torva = delegate->GetTorva()) torva->RunFallbackDrain();
            if (port->HasSynthSideHandled(posted)) return true;
        }
        if (Clock::now() >= until) return port->HasSynthSideHandled(posted);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool PatternEditMessages::SendFilled(IEditorDelegate* delegate, const std::function<void(Message&)>& fill,
                                     const std::function<void()>& taken)
{
    return SendThrough(delegate, fill, taken, MessageType::e_noMessage);
}

bool PatternEditMessages::SendThrough(IEditorDelegate* delegate, const std::function<void(Message&)>& fill,
                                      const std::function<void()>& taken, uint32_t type)
{
    if (!delegate) return false;
    IEditorDelegate::Port* port = delegate->GetMessagePort();
    if (!port) return false;
    VFoundation::VClass* const cls = VMessaging::TMessage<6, 3>::TheClass();
    bool first = true;
    Clock::time_point until{};
    bool waiting = false;
    for (;;)
    {
        VFoundation::VObjectRef<Message> message = port->GetMessage(cls);
        const bool pooled = static_cast<bool>(message);
        if (pooled)
        {
            fill(*message);
            type = message->GetMessageType();
            if (first)
            {
                first = false;
                if (taken) taken();
            }
            if (port->PostMessageToSynth(message)) return true;
        }
        // The pool is empty or the ring full: the audio side is behind.
        // What it applies goes back to the pool and out of the ring.
        if (!waiting)
        {
            waiting = true;
            until = Clock::now() + Patience();
        }
        const bool handled = ApplyPendingEditsIfIdle(delegate);
        // The audio side answers each edit with a notice drawn from the same
        // pool; they wait in the editor queue for this thread's drain. Handed
        // to their handlers now, they give their messages back.
        if (!pooled && handled)
        {
            if (Torva* torva = delegate->GetTorva())
                torva->ProcessEditorSide();
            else
                port->ProcessEditorMessages();
            port->ReleaseDisposedMessages();
        }
        if (Clock::now() >= until)
        {
            // One last try after the wait's own drain.
            if (VFoundation::VObjectRef<Message> last = port->GetMessage(cls))
            {
                fill(*last);
                type = last->GetMessageType();
                if (first && taken) taken();
                if (port->PostMessageToSynth(last)) return true;
            }
            TraceLost(type, "to the audio side");
            return false;
        }
    }
}

bool PatternEditMessages::Send(IEditorDelegate* delegate, uint32_t type, std::initializer_list<int32_t> indices,
                               const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                               const VFoundation::SValue& value2, const std::function<void()>& taken)
{
    // The list lives only for this call, as the fill does.
    return SendThrough(
        delegate, [&](Message& message) { Fill(message, type, indices, value0, value1, value2); }, taken, type);
}

bool PatternEditMessages::SendToEditor(IEditorDelegate* delegate, uint32_t type, std::initializer_list<int32_t> indices,
                                       const VFoundation::SValue& value0)
{
    if (!delegate) return false;
    IEditorDelegate::Port* port = delegate->GetMessagePort();
    if (!port) return false;
    VFoundation::VObjectRef<Message> message = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (message)
    {
        Fill(*message, type, indices, value0, {}, {});
        if (port->PostMessageToEditor(message)) return true;
    }
    TraceLost(type, "to the editor side");
    return false;
}
