#include "PlatformPreferences.h"

#include "PlatformFolders.h"
#include "PlatformUsers.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace Platform {

const char kAllUsersPreferencesVariable[] = "TORVA_PREFERENCES_ALL_USERS";
const char kAllUsersPreferencesFolder[] = "/usr/local/etc/preferences";

namespace {

// What identifies one version of a file: replacing it changes the inode,
// writing in place changes size or times.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    long ctimeSeconds = 0;
    long ctimeNanoseconds = 0;

    bool operator==(const FileStamp& other) const
    {
        return std::tie(exists, device, inode, size, mtimeSeconds, mtimeNanoseconds, ctimeSeconds, ctimeNanoseconds) ==
               std::tie(other.exists, other.device, other.inode, other.size, other.mtimeSeconds, other.mtimeNanoseconds,
                        other.ctimeSeconds, other.ctimeNanoseconds);
    }
};

FileStamp StampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeSeconds = st.st_mtim.tv_sec;
    stamp.mtimeNanoseconds = st.st_mtim.tv_nsec;
    stamp.ctimeSeconds = st.st_ctim.tv_sec;
    stamp.ctimeNanoseconds = st.st_ctim.tv_nsec;
    return stamp;
}

using Values = PreferenceValues;

struct DomainCache
{
    bool loaded = false;
    FileStamp stamp;
    Values values;
};

std::mutex& StoreMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, DomainCache>& Caches()
{
    static std::map<std::string, DomainCache> caches;
    return caches;
}

enum class LoadResult
{
    kLoaded,
    kMissing,
    kUnreadable,
};

LoadResult LoadValues(const IPreferenceFileFormat& format, const std::string& path, Values& values)
{
    values.clear();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kUnreadable;
    // A file made for the first write and not yet filled holds no values.
    if (st.st_size == 0) return LoadResult::kLoaded;
    if (format.Read(path, values)) return LoadResult::kLoaded;
    values.clear();
    return LoadResult::kUnreadable;
}

bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Brings the cache up to date with the file; called with the store mutex held.
void Refresh(const IPreferenceFileFormat& format, DomainCache& cache, const std::string& path)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const FileStamp before = StampOf(path);
        if (cache.loaded && before == cache.stamp) return;
        Values values;
        const LoadResult result = LoadValues(format, path, values);
        // The file was replaced while it was read: read the new one.
        if (!(StampOf(path) == before)) continue;
        if (result == LoadResult::kUnreadable) format.Unreadable(path, std::string());
        cache.values = std::move(values);
        cache.stamp = before;
        cache.loaded = true;
        return;
    }
}

// Creates the folders of a scope: private for the user, readable by all for
// the machine-wide scope (which needs the rights to write there).
bool EnsureFolder(PreferenceScope scope, const std::string& folder)
{
    if (folder.empty()) return false;
    const mode_t mode = scope == PreferenceScope::kCurrentUser ? 0700 : 0755;
    size_t pos = 1;
    while (pos <= folder.size())
    {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos) next = folder.size();
        const std::string level = folder.substr(0, next);
        if (mkdir(level.c_str(), mode) != 0 && errno != EEXIST) return false;
        pos = next + 1;
    }
    if (scope == PreferenceScope::kCurrentUser)
    {
        const UserAccount* acting = ThreadActingUser();
        return EnsurePrivateFolder(folder, acting ? acting->uid : getuid());
    }
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileLock
{
public:
    FileLock(const std::string& path, mode_t mode)
    {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) return;
        while (flock(fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                close(fd);
                fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (fd >= 0)
        {
            flock(fd, LOCK_UN);
            close(fd);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

bool SameValue(const PreferenceValue& a, const PreferenceValue& b)
{
    return a.kind == b.kind && a.text == b.text;
}

// A default a read found missing, kept until the deferring scopes close.
struct KeptDefault
{
    PreferenceValue value;
    // What the file held under the key when the read found the default missing.
    bool seenStored = false;
    PreferenceValue seen;
};

struct KeptFile
{
    const IPreferenceFileFormat* format = nullptr;
    PreferenceScope scope = PreferenceScope::kCurrentUser;
    std::string domain;
    // As the reader's thread named it (a thread may act as another user).
    std::string folder;
    std::map<std::string, KeptDefault> values;
};

// Both with the store mutex held.
int& DeferredDepth()
{
    static int depth = 0;
    return depth;
}

std::map<std::string, KeptFile>& KeptFiles()
{
    static std::map<std::string, KeptFile> files;
    return files;
}

void DropKept(const std::string& path, const std::string& key)
{
    const auto file = KeptFiles().find(path);
    if (file != KeptFiles().end()) file->second.values.erase(key);
}

// The kept default of key while the file still holds what its read found;
// null otherwise (and a stale one is dropped). Store mutex held, cache fresh.
const KeptDefault* KeptFor(const std::string& path, const std::string& key, const DomainCache& cache)
{
    const auto file = KeptFiles().find(path);
    if (file == KeptFiles().end()) return nullptr;
    const auto kept = file->second.values.find(key);
    if (kept == file->second.values.end()) return nullptr;
    const auto stored = cache.values.find(key);
    const bool asSeen = stored == cache.values.end() ? !kept->second.seenStored
                                                     : kept->second.seenStored && SameValue(stored->second, kept->second.seen);
    if (asSeen) return &kept->second;
    file->second.values.erase(kept);
    return nullptr;
}

// Under the store mutex and the file's lock: re-reads the file (what other
// writers left), lets change(values, readable) alter its values and, when
// it reports a change, replaces the file in one step. An unreadable file is
// kept aside first rather than overwritten.
template <class Change>
bool ReplaceUnderLock(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                      const std::string& path, Change change)
{
    const mode_t fileMode = scope == PreferenceScope::kCurrentUser ? 0600 : 0644;
    FileLock lock(path + ".lock", fileMode);
    if (!lock.Held()) return false;

    DomainCache& cache = Caches()[path];
    cache.loaded = false;
    Values current;
    const LoadResult result = LoadValues(format, path, current);
    if (result == LoadResult::kUnreadable)
    {
        const std::string kept = path + ".unreadable-" + std::to_string(static_cast<long long>(time(nullptr)));
        if (rename(path.c_str(), kept.c_str()) != 0) return false;
        format.Unreadable(path, kept);
        current.clear();
    }
    if (!change(current, result != LoadResult::kUnreadable))
    {
        cache.values = std::move(current);
        cache.stamp = StampOf(path);
        cache.loaded = true;
        return true;
    }
    // The first file gets the private mode; a replacement keeps the old file's mode.
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
    if (made >= 0) close(made);
    if (!format.Write(path, domain, current))
    {
        if (made >= 0) unlink(path.c_str());
        return false;
    }
    cache.values = std::move(current);
    cache.stamp = StampOf(path);
    cache.loaded = true;
    return true;
}

} // namespace

bool IsValidPreferenceDomain(const std::string& domain)
{
    if (domain.empty() || domain.size() > 200 || domain[0] == '.') return false;
    for (char c : domain)
        if (c == '/' || c == '\0') return false;
    return true;
}

std::string PreferenceFolder(PreferenceScope scope)
{
    const IFolderFacts& facts = SystemFolderFacts();
    if (scope == PreferenceScope::kAllUsers)
    {
        const std::optional<std::string> overridden = facts.GetEnvironment(kAllUsersPreferencesVariable);
        if (overridden && !overridden->empty() && (*overridden)[0] == '/') return *overridden;
        // An install under a root of its own keeps the machine-wide values there too.
        return UnderInstallRoot(facts, kAllUsersPreferencesFolder);
    }
    // A thread acting as another user (a raised installer working for the
    // user who started it) uses that user's home, never the process's $HOME.
    if (const UserAccount* acting = ThreadActingUser())
    {
        const std::string home = InstallingUserHomeFolder(facts, acting->name);
        return home.empty() ? std::string() : home + "/.config/preferences";
    }
    const std::string config = ConfigHomeFolder(facts);
    return config.empty() ? std::string() : config + "/preferences";
}

std::string PreferenceFilePath(PreferenceScope scope, const std::string& domain)
{
    if (!IsValidPreferenceDomain(domain)) return std::string();
    const std::string folder = PreferenceFolder(scope);
    if (folder.empty()) return std::string();
    return folder + "/" + domain + ".xml";
}

bool ReadPreference(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                    const std::string& key, PreferenceValue& value)
{
    if (HasNul(key)) return false;
    const std::string path = PreferenceFilePath(scope, domain);
    if (path.empty()) return false;
    std::lock_guard<std::mutex> guard(StoreMutex());
    DomainCache& cache = Caches()[path];
    Refresh(format, cache, path);
    if (const KeptDefault* kept = KeptFor(path, key, cache))
    {
        value = kept->value;
        return true;
    }
    const auto found = cache.values.find(key);
    if (found == cache.values.end()) return false;
    value = found->second;
    return true;
}

bool WritePreference(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                     const std::string& key, const PreferenceValue& value)
{
    if (HasNul(key) || HasNul(value.text)) return false;
    const std::string path = PreferenceFilePath(scope, domain);
    if (path.empty()) return false;
    if (!EnsureFolder(scope, PreferenceFolder(scope))) return false;

    std::lock_guard<std::mutex> guard(StoreMutex());
    // A value set now wins over a default still waiting to be written.
    DropKept(path, key);
    return ReplaceUnderLock(format, scope, domain, path, [&](Values& current, bool) {
        // Already stored: nothing to write, and no flush to wait for (a
        // restore rewrites the same settings every time).
        if (const auto stored = current.find(key);
            stored != current.end() && stored->second.kind == value.kind && stored->second.text == value.text)
            return false;
        current[key] = value;
        return true;
    });
}

bool StoreMissingDefault(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                         const std::string& key, const PreferenceValue& value)
{
    {
        if (HasNul(key) || HasNul(value.text)) return false;
        std::lock_guard<std::mutex> guard(StoreMutex());
        if (DeferredDepth() > 0)
        {
            const std::string path = PreferenceFilePath(scope, domain);
            if (path.empty()) return false;
            DomainCache& cache = Caches()[path];
            Refresh(format, cache, path);
            KeptFile& file = KeptFiles()[path];
            file.format = &format;
            file.scope = scope;
            file.domain = domain;
            file.folder = PreferenceFolder(scope);
            KeptDefault& kept = file.values[key];
            kept.value = value;
            const auto found = cache.values.find(key);
            kept.seenStored = found != cache.values.end();
            kept.seen = kept.seenStored ? found->second : PreferenceValue();
            return true;
        }
    }
    return WritePreference(format, scope, domain, key, value);
}

DeferredDefaults::DeferredDefaults()
{
    std::lock_guard<std::mutex> guard(StoreMutex());
    ++DeferredDepth();
}

DeferredDefaults::~DeferredDefaults()
{
    // The kept values stay readable until their file holds them: the write
    // happens under the store mutex, as every write does.
    std::lock_guard<std::mutex> guard(StoreMutex());
    if (--DeferredDepth() > 0) return;
    for (const auto& entry : KeptFiles())
    {
        // Named, not bound: a lambda may not capture a structured binding in clang 14.
        const std::string& path = entry.first;
        const auto& file = entry.second;
        if (file.values.empty() || !EnsureFolder(file.scope, file.folder)) continue;
        ReplaceUnderLock(*file.format, file.scope, file.domain, path, [&](Values& current, bool readable) {
            bool changed = false;
            for (const auto& [key, kept] : file.values)
            {
                const auto stored = current.find(key);
                const bool asSeen = stored == current.end() ? !kept.seenStored
                                                            : kept.seenStored && SameValue(stored->second, kept.seen);
                // What another process stored since the read stays.
                if (readable && !asSeen) continue;
                if (stored != current.end() && SameValue(stored->second, kept.value)) continue;
                current[key] = kept.value;
                changed = true;
            }
            return changed;
        });
    }
    KeptFiles().clear();
}

bool RemovePreference(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                      const std::string& key)
{
    if (HasNul(key)) return false;
    const std::string path = PreferenceFilePath(scope, domain);
    if (path.empty()) return false;
    {
        std::lock_guard<std::mutex> guard(StoreMutex());
        DropKept(path, key);
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
    const mode_t fileMode = scope == PreferenceScope::kCurrentUser ? 0600 : 0644;

    std::lock_guard<std::mutex> guard(StoreMutex());
    FileLock lock(path + ".lock", fileMode);
    if (!lock.Held()) return false;
    DomainCache& cache = Caches()[path];
    cache.loaded = false;
    Values current;
    const LoadResult result = LoadValues(format, path, current);
    // A file that cannot be read is left as it is: nothing can be taken out of it.
    if (result == LoadResult::kUnreadable) return false;
    if (result == LoadResult::kMissing || current.erase(key) == 0)
    {
        cache.values = std::move(current);
        cache.stamp = StampOf(path);
        cache.loaded = true;
        return true;
    }
    if (!format.Write(path, domain, current)) return false;
    cache.values = std::move(current);
    cache.stamp = StampOf(path);
    cache.loaded = true;
    return true;
}

bool ReadPreferenceDomain(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                          PreferenceValues& values)
{
    values.clear();
    const std::string path = PreferenceFilePath(scope, domain);
    if (path.empty()) return false;
    std::lock_guard<std::mutex> guard(StoreMutex());
    DomainCache& cache = Caches()[path];
    // Synchronising: the stamp can miss a rewrite of the same size within
    // the file system's time resolution, so the file is read again.
    cache.loaded = false;
    Refresh(format, cache, path);
    values = cache.values;
    bool kept = false;
    if (const auto file = KeptFiles().find(path); file != KeptFiles().end())
    {
        std::vector<std::string> keys;
        for (const auto& entry : file->second.values) keys.push_back(entry.first);
        for (const std::string& key : keys)
            if (const KeptDefault* value = KeptFor(path, key, cache))
            {
                values[key] = value->value;
                kept = true;
            }
    }
    if (!kept && !StampOf(path).exists) return false;
    return true;
}

void ForgetPreferenceCaches()
{
    std::lock_guard<std::mutex> guard(StoreMutex());
    Caches().clear();
}

} // namespace Platform

} // namespace VFoundation
