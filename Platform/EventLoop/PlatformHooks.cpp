#include "PlatformHooks.h"

#include <mutex>
#include <utility>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace {

struct TickEntry
{
    int id;
    TickFunction function;
};

std::mutex& HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<TickEntry>& TickEntries()
{
    static std::vector<TickEntry> entries;
    return entries;
}

int g_nextTickID = 1;
EventLoopHooks g_eventLoop;
ClipboardHook g_clipboard;

} // namespace

int AddUserInterfaceTickFunction(TickFunction function)
{
    std::lock_guard<std::mutex> guard(HookMutex());
    const int id = g_nextTickID++;
    TickEntries().push_back({id, std::move(function)});
    return id;
}

void RemoveUserInterfaceTickFunction(int id)
{
    std::lock_guard<std::mutex> guard(HookMutex());
    std::vector<TickEntry>& entries = TickEntries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->id == id)
        {
            entries.erase(it);
            return;
        }
    }
}

void RunUserInterfaceTick()
{
    // Run a copy, so that a function may add or remove tick functions.
    std::vector<TickEntry> entries;
    {
        std::lock_guard<std::mutex> guard(HookMutex());
        entries = TickEntries();
    }
    for (TickEntry& entry : entries)
        if (entry.function) entry.function();
}

void SetEventLoopHooks(EventLoopHooks hooks)
{
    std::lock_guard<std::mutex> guard(HookMutex());
    g_eventLoop = std::move(hooks);
}

EventLoopHooks GetEventLoopHooks()
{
    std::lock_guard<std::mutex> guard(HookMutex());
    return g_eventLoop;
}

void SetClipboardHook(ClipboardHook hook)
{
    std::lock_guard<std::mutex> guard(HookMutex());
    g_clipboard = std::move(hook);
}

ClipboardHook GetClipboardHook()
{
    std::lock_guard<std::mutex> guard(HookMutex());
    return g_clipboard;
}

} // namespace Platform

} // namespace VFoundation
