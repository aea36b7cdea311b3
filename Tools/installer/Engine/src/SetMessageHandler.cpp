/*
 * Keeps the current handler in three process-wide atomic pointers, filled together by registration
 * and emptied one by one on removal. Nothing here owns the handler, and a getter may return null,
 * so callers test the pointer before use.
 */
#include "SetMessageHandler.h"

#include <atomic>

namespace {

std::atomic<CSetMessageHandler*> g_messageHook {nullptr};
std::atomic<CSetMessageHandler*> g_rebootHook {nullptr};
std::atomic<CSetMessageHandler*> g_notificationHook {nullptr};

// Compares and clears in one atomic step, so a hook that a newer handler has taken over meanwhile
// keeps it.
void ClearIfHeld(std::atomic<CSetMessageHandler*>& hook, CSetMessageHandler* handler)
{
    CSetMessageHandler* expected = handler;
    hook.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

} // namespace

void RegisterSetMessageHandler(CSetMessageHandler* handler)
{
    g_messageHook.store(handler, std::memory_order_release);
    g_rebootHook.store(handler, std::memory_order_release);
    g_notificationHook.store(handler, std::memory_order_release);
}

void UnregisterSetMessageHandler(CSetMessageHandler* handler)
{
    if (!handler) return;
    ClearIfHeld(g_messageHook, handler);
    ClearIfHeld(g_rebootHook, handler);
    ClearIfHeld(g_notificationHook, handler);
}

CSetMessageHandler* GetMessageHook()
{
    return g_messageHook.load(std::memory_order_acquire);
}

CSetMessageHandler* GetRebootHook()
{
    return g_rebootHook.load(std::memory_order_acquire);
}

CSetMessageHandler* GetNotificationHook()
{
    return g_notificationHook.load(std::memory_order_acquire);
}
