/*
 * Binds the six REX entry points at run time and hands them out as one table. LoadLibrary runs
 * Load once per process; Load checks the path, opens the library, binds into a local table and
 * copies it to g_calls only when it is complete. g_loaded is set last, so GetCalls on another
 * thread sees either null or a full table. A failure leaves its reason in g_error for every later
 * caller.
 */
#include "PlatformREX.h"

#include "PlatformLibraryEntry.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>

namespace REX {

namespace {

using VFoundation::Platform::FindEntry;

std::once_flag g_once;
Calls g_calls;
std::atomic<bool> g_loaded{false};
std::string g_error;

// Neither the library nor its folder may be writable by group or others:
// whoever could replace it would run code in every host that loads us.
bool IsSafeToLoad(const std::string& path, std::string& why)
{
    if (path.empty() || path[0] != '/')
    {
        why = "the REX library path must be absolute: " + path;
        return false;
    }
    struct stat file = {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
    {
        why = "no REX library at " + path;
        return false;
    }
    // For "/x.so" the last slash is at 0, so the folder becomes "/" rather than an empty path.
    const std::string folder = path.substr(0, path.find_last_of('/') == 0 ? 1 : path.find_last_of('/'));
    struct stat dir = {};
    // A sticky folder passes although others may write there, since the sticky bit keeps them from
    // replacing a file that is not theirs.
    if (::stat(folder.c_str(), &dir) != 0 || (file.st_mode & (S_IWGRP | S_IWOTH)) ||
        ((dir.st_mode & (S_IWGRP | S_IWOTH)) && !(dir.st_mode & S_ISVTX)))
    {
        why = "the REX library or its folder may be written by others: " + path;
        return false;
    }
    return true;
}

void Load(const std::string& path)
{
    if (!IsSafeToLoad(path, g_error)) return;
    // RTLD_NOW makes an unresolved symbol fail here instead of at the first call.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* why = ::dlerror();
        g_error = std::string("the REX library could not be loaded: ") + (why ? why : path.c_str());
        return;
    }
    Calls calls;
    const bool all = FindEntry(library, "REXCreate", calls.REXCreate) &&
                     FindEntry(library, "REXDelete", calls.REXDelete) &&
                     FindEntry(library, "REXSetOutputSampleRate", calls.REXSetOutputSampleRate) &&
                     FindEntry(library, "REXGetInfo", calls.REXGetInfo) &&
                     FindEntry(library, "REXGetSliceInfo", calls.REXGetSliceInfo) &&
                     FindEntry(library, "REXRenderSlice", calls.REXRenderSlice);
    if (!all)
    {
        ::dlclose(library);
        g_error = "the REX library lacks one of its six calls: " + path;
        return;
    }
    // Kept loaded for the process: voices may hold composites it made.
    g_calls = calls;
    g_loaded.store(true, std::memory_order_release);
}

} // namespace

const Calls* LoadLibrary(const std::string& path, std::string* error)
{
    std::call_once(g_once, [&path] { Load(path); });
    if (error) *error = g_error;
    return GetCalls();
}

const Calls* GetCalls() { return g_loaded.load(std::memory_order_acquire) ? &g_calls : nullptr; }

} // namespace REX
