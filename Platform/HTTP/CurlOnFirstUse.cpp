// libcurl is loaded the first time anything asks it for work, not when the
// binary is: most instances never open a connection, and libcurl with the
// libraries it pulls in is a good part of what the loader relocates. The
// entry points below stand in for libcurl's own under the same names (hidden,
// as every symbol of ours is, so they never stand in for libcurl's calls to
// itself) and forward to the library Debian ships. Without it, every call
// fails the way libcurl fails when it cannot start: no handle, an error code.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "PlatformHTTP.h"
#include "PlatformLibraryEntry.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace VFoundation {

namespace Platform {

namespace {

struct CurlEntries
{
    CURLcode (*globalInit)(long);
    void (*globalCleanup)();
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyPause)(CURL*, int);
    void (*free)(void*);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
    CURLM* (*multiInit)();
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiAddHandle)(CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMcode (*multiPoll)(CURLM*, curl_waitfd[], unsigned, int, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    CURLU* (*url)();
    void (*urlCleanup)(CURLU*);
    CURLUcode (*urlSet)(CURLU*, CURLUPart, const char*, unsigned);
    CURLUcode (*urlGet)(CURLU*, CURLUPart, char**, unsigned);
};

const char* const kLibraryName = "libcurl.so.4";

// Never unloaded: libcurl's TLS back end keeps process-wide state.
const CurlEntries* Load()
{
    static CurlEntries entries{};
    void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    const bool found =
        FindEntry(library, "curl_global_init", entries.globalInit) &&
        FindEntry(library, "curl_global_cleanup", entries.globalCleanup) &&
        FindEntry(library, "curl_easy_init", entries.easyInit) &&
        FindEntry(library, "curl_easy_cleanup", entries.easyCleanup) &&
        FindEntry(library, "curl_easy_setopt", entries.easySetopt) &&
        FindEntry(library, "curl_easy_getinfo", entries.easyGetinfo) &&
        FindEntry(library, "curl_easy_perform", entries.easyPerform) &&
        FindEntry(library, "curl_easy_pause", entries.easyPause) &&
        FindEntry(library, "curl_free", entries.free) && FindEntry(library, "curl_slist_append", entries.slistAppend) &&
        FindEntry(library, "curl_slist_free_all", entries.slistFreeAll) &&
        FindEntry(library, "curl_multi_init", entries.multiInit) &&
        FindEntry(library, "curl_multi_cleanup", entries.multiCleanup) &&
        FindEntry(library, "curl_multi_add_handle", entries.multiAddHandle) &&
        FindEntry(library, "curl_multi_remove_handle", entries.multiRemoveHandle) &&
        FindEntry(library, "curl_multi_perform", entries.multiPerform) &&
        FindEntry(library, "curl_multi_poll", entries.multiPoll) &&
        FindEntry(library, "curl_multi_info_read", entries.multiInfoRead) &&
        FindEntry(library, "curl_url", entries.url) &&
        FindEntry(library, "curl_url_cleanup", entries.urlCleanup) &&
        FindEntry(library, "curl_url_set", entries.urlSet) &&
        FindEntry(library, "curl_url_get", entries.urlGet);
    return found ? &entries : nullptr;
}

const CurlEntries* Library()
{
    static const CurlEntries* const library = Load();
    return library;
}

// The process-wide set-up is made on first use and undone when the last
// HTTPGlobalInit is answered by its HTTPGlobalCleanup.
std::mutex g_setUpMutex;
std::atomic<bool> g_setUp{false};
int g_users = 0;

const CurlEntries* Ready()
{
    const CurlEntries* library = Library();
    if (!library || g_setUp.load(std::memory_order_acquire)) return library;
    std::lock_guard<std::mutex> lock(g_setUpMutex);
    if (!g_setUp.load(std::memory_order_relaxed))
    {
        if (library->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        g_setUp.store(true, std::memory_order_release);
    }
    return library;
}

// Each of setopt's options says the type of its one argument.
CURLcode SetOption(const CurlEntries& library, CURL* handle, CURLoption option, va_list arguments)
{
    if (option < CURLOPTTYPE_OBJECTPOINT) return library.easySetopt(handle, option, va_arg(arguments, long));
    if (option < CURLOPTTYPE_FUNCTIONPOINT) return library.easySetopt(handle, option, va_arg(arguments, void*));
    if (option < CURLOPTTYPE_OFF_T) return library.easySetopt(handle, option, va_arg(arguments, void (*)()));
    if (option < CURLOPTTYPE_BLOB) return library.easySetopt(handle, option, va_arg(arguments, curl_off_t));
    return library.easySetopt(handle, option, va_arg(arguments, void*));
}

} // namespace

bool HTTPGlobalInit()
{
    std::lock_guard<std::mutex> lock(g_setUpMutex);
    ++g_users;
    return true;
}

void HTTPGlobalCleanup()
{
    std::lock_guard<std::mutex> lock(g_setUpMutex);
    if (g_users > 0) --g_users;
    if (g_users > 0 || !g_setUp.load(std::memory_order_relaxed)) return;
    Library()->globalCleanup();
    g_setUp.store(false, std::memory_order_release);
}

bool HTTPLibraryLoaded()
{
    void* library = ::dlopen(kLibraryName, RTLD_LAZY | RTLD_NOLOAD);
    if (library) ::dlclose(library);
    return library != nullptr;
}

} // namespace Platform

} // namespace VFoundation

using VFoundation::Platform::Library;
using VFoundation::Platform::Ready;

extern "C" {

CURLcode curl_global_init(long flags)
{
    const auto* library = Library();
    return library ? library->globalInit(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup()
{
    if (const auto* library = Library()) library->globalCleanup();
}

CURL* curl_easy_init()
{
    const auto* library = Ready();
    return library ? library->easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* handle)
{
    // A handle came from the library: it is loaded and set up.
    if (handle) Library()->easyCleanup(handle);
}

// libcurl's own signatures: their enums hold int values and are passed as
// int, which clang's promotion warning cannot know.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    if (!handle) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list arguments;
    va_start(arguments, option);
    const CURLcode result = VFoundation::Platform::SetOption(*Library(), handle, option, arguments);
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    if (!handle) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list arguments;
    va_start(arguments, info);
    // Every kind of information is answered through a pointer.
    void* target = va_arg(arguments, void*);
    va_end(arguments);
    return Library()->easyGetinfo(handle, info, target);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

CURLcode curl_easy_perform(CURL* handle)
{
    return handle ? Library()->easyPerform(handle) : CURLE_BAD_FUNCTION_ARGUMENT;
}

CURLcode curl_easy_pause(CURL* handle, int bitmask)
{
    return handle ? Library()->easyPause(handle, bitmask) : CURLE_BAD_FUNCTION_ARGUMENT;
}

void curl_free(void* p)
{
    if (p) Library()->free(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text)
{
    const auto* library = Ready();
    return library ? library->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    if (list) Library()->slistFreeAll(list);
}

CURLM* curl_multi_init()
{
    const auto* library = Ready();
    return library ? library->multiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    return multi ? Library()->multiCleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle)
{
    return multi ? Library()->multiAddHandle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle)
{
    return multi ? Library()->multiRemoveHandle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    return multi ? Library()->multiPerform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned count, int timeoutMs, int* ready)
{
    return multi ? Library()->multiPoll(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued)
{
    return multi ? Library()->multiInfoRead(multi, queued) : nullptr;
}

CURLU* curl_url()
{
    const auto* library = Ready();
    return library ? library->url() : nullptr;
}

void curl_url_cleanup(CURLU* url)
{
    if (url) Library()->urlCleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned flags)
{
    return url ? Library()->urlSet(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned flags)
{
    return url ? Library()->urlGet(url, part, content, flags) : CURLUE_BAD_HANDLE;
}

} // extern "C"
