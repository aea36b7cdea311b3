#include "VFontManager.h"

#include "PlatformText.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;

namespace VCtrl {

std::vector<VFontManager::DynamicallyLoadedFont> VFontManager::ms_dynamicallyLoadedFonts;

namespace {

// Guards the list. Held only to read or change it, never while fontconfig
// or the text layer's locks are taken, so any thread may look up.
std::mutex& ListMutex()
{
    static std::mutex mutex;
    return mutex;
}

// One load at a time: a path is read and added once, and the full-name
// check and the add make one step. Taken before the text layer's locks.
std::mutex& LoadingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// How many of the text layer's dropped files the list has forgotten;
// written under the list's lock.
std::atomic<size_t>& ForgottenDrops()
{
    static std::atomic<size_t> count{0};
    return count;
}

bool IsReadableFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

void LogFailure(const std::string& reason)
{
    std::fprintf(stderr, "Failed to load font: %s\n", reason.c_str());
}

} // namespace

VFontManager::DynamicallyLoadedFont::DynamicallyLoadedFont(DynamicallyLoadedFont&& other) noexcept
    : m_fullName(std::move(other.m_fullName)), m_path(std::move(other.m_path)), m_flags(other.m_flags),
      m_loaded(other.m_loaded)
{
    other.m_loaded = false;
}

VFontManager::DynamicallyLoadedFont&
VFontManager::DynamicallyLoadedFont::operator=(DynamicallyLoadedFont&& other) noexcept
{
    if (this != &other)
    {
        Unload();
        m_fullName = std::move(other.m_fullName);
        m_path = std::move(other.m_path);
        m_flags = other.m_flags;
        m_loaded = other.m_loaded;
        other.m_loaded = false;
    }
    return *this;
}

VFontManager::DynamicallyLoadedFont::~DynamicallyLoadedFont()
{
    Unload();
}

bool VFontManager::DynamicallyLoadedFont::LoadFromFile(const SString& path)
{
    const std::lock_guard<std::mutex> loading(LoadingMutex());
    return Load(path);
}

bool VFontManager::DynamicallyLoadedFont::Load(const SString& path)
{
    Unload();
    const std::string file = path.StdString();
    if (!IsReadableFile(file)) return false;

    std::string fullName, reason;
    if (!VFoundation::Platform::ReadFontFullName(file, fullName, reason))
    {
        LogFailure(reason);
        return false;
    }
    // fontconfig takes a second file of the same font without a word, and
    // which one then draws is its choice; the first one loaded stays the font.
    ForgetDroppedFiles();
    std::string loadedFrom;
    {
        const std::lock_guard<std::mutex> list(ListMutex());
        for (const DynamicallyLoadedFont& loaded : ms_dynamicallyLoadedFonts)
            if (&loaded != this && loaded.m_loaded && loaded.m_fullName.StdString() == fullName)
            {
                loadedFrom = loaded.m_path.StdString();
                break;
            }
    }
    if (!loadedFrom.empty())
    {
        LogFailure("\"" + file + "\": the font \"" + fullName + "\" is already loaded from \"" + loadedFrom + "\"");
        return false;
    }
    if (!VFoundation::Platform::AddApplicationFontFile(file, reason))
    {
        LogFailure(reason);
        return false;
    }
    m_fullName = SString(fullName.c_str());
    m_path = path;
    m_loaded = true;
    return true;
}

bool VFontManager::DynamicallyLoadedFont::Unload()
{
    m_loaded = false;
    m_fullName = SString();
    m_path = SString();
    return true;
}

bool VFontManager::LoadFontDynamically(const SString& path, int32_t flags)
{
    const std::lock_guard<std::mutex> loading(LoadingMutex());
    // A dropped file's entry goes first, so that its path loads anew.
    ForgetDroppedFiles();
    {
        const std::lock_guard<std::mutex> list(ListMutex());
        for (const DynamicallyLoadedFont& loaded : ms_dynamicallyLoadedFonts)
            if (loaded.m_path == path) return true;
    }
    DynamicallyLoadedFont font;
    if (!font.Load(path)) return false;
    font.m_flags = flags;
    const std::lock_guard<std::mutex> list(ListMutex());
    ms_dynamicallyLoadedFonts.push_back(std::move(font));
    return true;
}

std::optional<VFontManager::LoadedFont> VFontManager::GetDynamicallyLoadedFont(const SString& name)
{
    ForgetDroppedFiles();
    const std::lock_guard<std::mutex> list(ListMutex());
    for (const DynamicallyLoadedFont& loaded : ms_dynamicallyLoadedFonts)
        if (loaded.m_fullName == name) return LoadedFont(loaded.m_fullName, loaded.m_path, loaded.m_flags);
    return std::nullopt;
}

void VFontManager::ForgetDroppedFiles()
{
    const size_t from = ForgottenDrops().load(std::memory_order_acquire);
    if (VFoundation::Platform::DroppedApplicationFontFileCount() <= from) return;
    // Asked outside the list's lock: the text layer's lock may be held long.
    const std::vector<std::string> dropped = VFoundation::Platform::DroppedApplicationFontFiles(from);
    const std::lock_guard<std::mutex> list(ListMutex());
    // Another thread may have forgotten some first, and a load after that
    // may have added one of the paths again: only the rest count.
    const size_t forgotten = ForgottenDrops().load(std::memory_order_relaxed);
    for (size_t i = forgotten > from ? forgotten - from : 0; i < dropped.size(); ++i)
        std::erase_if(ms_dynamicallyLoadedFonts, [&](const DynamicallyLoadedFont& loaded) {
            return loaded.m_path.StdString() == dropped[i];
        });
    if (from + dropped.size() > forgotten) ForgottenDrops().store(from + dropped.size(), std::memory_order_release);
}

std::vector<SString> VFontManager::GetSystemFontFamilyList()
{
    std::vector<SString> list;
    for (const std::string& family : VFoundation::Platform::FontFamilyList()) list.emplace_back(family.c_str());
    return list;
}

} // namespace VCtrl
