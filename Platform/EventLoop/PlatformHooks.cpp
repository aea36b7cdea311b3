#include "PlatformHooks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <time.h>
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

// Never destroyed: a housekeeping thread of an instance the host never
// closed may still tick while the process exits. Built in static storage, not
// on the heap, so a plug-in unloaded with dlclose leaves nothing behind.
template <class T>
T& Immortal()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T();
    return *object;
}

std::mutex& HookMutex()
{
    return Immortal<std::mutex>();
}

// Its buffer is given back whenever the last function leaves.
std::vector<TickEntry>& TickEntries()
{
    return Immortal<std::vector<TickEntry>>();
}

int g_nextTickID = 1;
// Every running tick holds a ticket; a removal waits for the tickets taken
// before it, whose copies of the list may still call the removed function.
uint64_t g_nextTicket = 0;
std::multiset<uint64_t>& ActiveTickets()
{
    return Immortal<std::multiset<uint64_t>>();
}
std::condition_variable& TickEnded()
{
    return Immortal<std::condition_variable>();
}
thread_local int t_tickDepth = 0;
// Bounded, so that a remover holding a lock that a running tick waits for
// is not held for ever.
constexpr auto kLongestRemovalWait = std::chrono::seconds(2);
EventLoopHooks g_eventLoop;
ClipboardHook g_clipboard;
ForegroundHook g_foreground;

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
    std::unique_lock<std::mutex> guard(HookMutex());
    std::vector<TickEntry>& entries = TickEntries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->id == id)
        {
            entries.erase(it);
            break;
        }
    }
    if (entries.empty()) std::vector<TickEntry>().swap(entries);
    // From inside a tick the caller's own ticket is among the running ones.
    if (t_tickDepth > 0) return;
    const uint64_t before = g_nextTicket;
    TickEnded().wait_for(guard, kLongestRemovalWait, [before] {
        return ActiveTickets().empty() || *ActiveTickets().begin() >= before;
    });
}

void RunUserInterfaceTick()
{
    // Run a copy, so that a function may add or remove tick functions.
    std::vector<TickEntry> entries;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> guard(HookMutex());
        entries = TickEntries();
        ticket = g_nextTicket++;
        ActiveTickets().insert(ticket);
    }
    struct Done
    {
        uint64_t ticket;
        ~Done()
        {
            --t_tickDepth;
            {
                std::lock_guard<std::mutex> guard(HookMutex());
                ActiveTickets().erase(ActiveTickets().find(ticket));
            }
            TickEnded().notify_all();
        }
    } done{ticket};
    ++t_tickDepth;
    for (TickEntry& entry : entries)
        if (entry.function) entry.function();
}

namespace {

std::atomic<int> g_openWindows{0};

} // namespace

double MonotonicMicroseconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void NoteEditorWindowOpened()
{
    g_openWindows.fetch_add(1, std::memory_order_acq_rel);
}

void NoteEditorWindowClosed()
{
    int open = g_openWindows.load(std::memory_order_acquire);
    while (open > 0 && !g_openWindows.compare_exchange_weak(open, open - 1, std::memory_order_acq_rel)) {
    }
}

int OpenEditorWindowCount()
{
    return g_openWindows.load(std::memory_order_acquire);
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

void SetForegroundHook(ForegroundHook hook)
{
    std::lock_guard<std::mutex> guard(HookMutex());
    g_foreground = std::move(hook);
}

ForegroundHook GetForegroundHook()
{
    std::lock_guard<std::mutex> guard(HookMutex());
    return g_foreground;
}

} // namespace Platform

} // namespace VFoundation
