/*
 * Finds the bundle folder that an executable, a code address or a path belongs to, and keeps one
 * record per folder for the whole process. The lookups by executable and by path resolve the name
 * first and then meet in RecordFor, which reuses a record or reads Info.plist to make one. An
 * address is first turned into its module's file name. The mutex guards the shared list, and
 * nothing here removes a record, so returned pointers stay valid while the list exists.
 */
#include "PlatformBundle.h"

#include <climits>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <tinyxml.h>

namespace VFoundation {

namespace Platform {

const char kBundleBinaryFolder[] = "x86_64-linux";

namespace {

std::mutex g_bundleMutex;

std::deque<std::unique_ptr<BundleRecord>>& Records()
{
    // Built on first use, so a lookup made during another unit's static initialisation still finds
    // a constructed list.
    static std::deque<std::unique_ptr<BundleRecord>> records;
    return records;
}

std::string Parent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    // A slash at position 0 is the root itself: "/a" gives "/" and not an empty text.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the path is then used as given.
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// Made under g_bundleMutex.
BundleRef RecordFor(const std::string& bundlePath, const std::string& executable)
{
    for (const auto& record : Records())
    {
        // Paths are compared as text, so callers pass resolved ones; otherwise a symbolic link
        // would give the same folder a second record.
        if (record->path == bundlePath)
        {
            // A record made by BundleAtPath has no executable yet. The first one found later is
            // filled in, and it is not replaced after that.
            if (record->executable.empty() && !executable.empty()) record->executable = executable;
            return record.get();
        }
    }
    auto record = std::make_unique<BundleRecord>();
    record->path = bundlePath;
    record->executable = executable;
    // The result is ignored on purpose: a bundle without a readable list still gets a record, with
    // no identifier.
    ReadPropertyList(bundlePath + "/Contents/Info.plist", record->info);
    auto found = record->info.find("CFBundleIdentifier");
    if (found != record->info.end()) record->identifier = found->second;
    Records().push_back(std::move(record));
    // The list holds pointers, so growing it does not move the records handed out earlier.
    return Records().back().get();
}

} // namespace

std::string BundlePathForExecutable(const std::string& executable)
{
    const std::string binaries = Parent(executable);
    const std::string contents = Parent(binaries);
    const std::string folder = LastComponent(binaries);
    // For "/opt/Synth/Contents/x86_64-linux/Synth.so" the folder is "x86_64-linux" and its parent
    // "Contents", so the result is "/opt/Synth". Any other layout gives an empty text.
    if (LastComponent(contents) != "Contents" || (folder != kBundleBinaryFolder && folder != "MacOS")) return std::string();
    return Parent(contents);
}

BundleRef BundleForExecutable(const std::string& executable)
{
    if (executable.empty()) return nullptr;
    const std::string resolved = Canonical(executable);
    const std::string bundlePath = BundlePathForExecutable(resolved);
    if (bundlePath.empty() || !IsFolder(bundlePath + "/Contents")) return nullptr;
    std::lock_guard<std::mutex> guard(g_bundleMutex);
    return RecordFor(bundlePath, resolved);
}

BundleRef BundleForAddress(const void* address)
{
    Dl_info info {};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return nullptr;
    std::string binary = info.dli_fname;
    // The main program is reported by the name it was started with.
    if (binary.find('/') == std::string::npos) binary = Canonical("/proc/self/exe");
    return BundleForExecutable(binary);
}

BundleRef BundleOfThisModule()
{
    // The function's own address lies in the module this code is linked into, so that module's
    // bundle is found.
    return BundleForAddress(reinterpret_cast<const void*>(&BundleOfThisModule));
}

BundleRef BundleAtPath(const std::string& path)
{
    if (path.empty()) return nullptr;
    std::string bundlePath = Canonical(path);
    if (!IsFolder(bundlePath + "/Contents")) return nullptr;
    std::lock_guard<std::mutex> guard(g_bundleMutex);
    return RecordFor(bundlePath, std::string());
}

BundleRef BundleWithIdentifier(const std::string& identifier)
{
    // Records without an identifier hold an empty text, which an empty search would match. Only
    // bundles already recorded by another lookup can be found.
    if (identifier.empty()) return nullptr;
    std::lock_guard<std::mutex> guard(g_bundleMutex);
    for (const auto& record : Records())
        if (record->identifier == identifier) return record.get();
    return nullptr;
}

bool ReadPropertyList(const std::string& path, std::map<std::string, std::string>& values)
{
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) return false;
    const TiXmlElement* plist = document.RootElement();
    if (!plist || std::string(plist->Value()) != "plist") return false;
    const TiXmlElement* dict = plist->FirstChildElement("dict");
    if (!dict) return false;
    // Only direct children of the outer dict are visited, so keys inside nested dicts are not
    // picked up.
    for (const TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key"))
    {
        const TiXmlElement* value = key->NextSiblingElement();
        if (!value || !key->GetText()) continue;
        const std::string kind = value->Value();
        // Numbers are kept as their text, and an empty element gives an empty text. Other kinds,
        // such as arrays, are skipped. A repeated key keeps its last value.
        if (kind == "string" || kind == "integer" || kind == "real")
            values[key->GetText()] = value->GetText() ? value->GetText() : "";
    }
    return true;
}

} // namespace Platform

} // namespace VFoundation
