/*
 * Works out where a user's folders lie from environment variables, the account database and
 * user-dirs.dirs, and creates private temporary folders. The lookups draw on an IFolderFacts, with
 * ProcessFolderFacts as the live one, and settle on the first usable source: an absolute variable
 * or a valid file entry, then a fallback. An empty string is the answer when no folder can be
 * named, and callers pass it on instead of building a path from it. Nothing is cached, so a
 * changed variable shows in the next call.
 */
#include "PlatformFolders.h"

#include "PlatformFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace {

// Holds no state, which lets SystemFolderFacts share one constant instance among all callers.
class ProcessFolderFacts final : public IFolderFacts
{
public:
    std::optional<std::string> GetEnvironment(const char* name) const override
    {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    }

    std::string AccountHomeFolder() const override
    {
        // sysconf gives -1 when the system sets no fixed limit; the buffer is then 16384 bytes.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd entry {};
        passwd* found = nullptr;
        // A missing account is reported as a return of 0 with found left null, so both are tested.
        // The entry's strings point into buffer, so the folder is copied out before buffer goes
        // away.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
            return std::string();
        return std::string(found->pw_dir);
    }

    bool ReadTextFile(const std::string& path, std::string& text) const override { return ReadWholeFile(path, text); }

    uid_t UserID() const override { return getuid(); }
};

bool IsAbsolute(const std::optional<std::string>& value)
{
    return value && !value->empty() && (*value)[0] == '/';
}

// Stops at one character so that the root survives: "/a//" becomes "/a", and "///" becomes "/".
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

const IFolderFacts& SystemFolderFacts()
{
    static const ProcessFolderFacts facts;
    return facts;
}

std::string HomeFolder(const IFolderFacts& facts)
{
    const std::optional<std::string> home = facts.GetEnvironment("HOME");
    if (IsAbsolute(home)) return WithoutTrailingSlashes(*home);
    return WithoutTrailingSlashes(facts.AccountHomeFolder());
}

// Reads the text line by line without running a shell. With key XDG_MUSIC_DIR and home "/home/u",
// the line XDG_MUSIC_DIR="$HOME/Music/" gives "/home/u/Music". A malformed line is skipped and
// leaves the result of an earlier valid line in place.
std::string ParseUserDirsEntry(const std::string& text, const std::string& key, const std::string& home)
{
    std::istringstream lines(text);
    std::string line;
    std::string result;
    while (std::getline(lines, line))
    {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, key.size(), key) != 0) continue;
        size_t pos = start + key.size();
        // The "=" must follow the key at once. This keeps a longer name that merely begins with
        // the key from matching, and refuses a space before the "=", as a shell would.
        if (pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        if (pos >= line.size() || line[pos] != '"') continue;
        const size_t close = line.find('"', pos + 1);
        if (close == std::string::npos) continue;
        std::string value = line.substr(pos + 1, close - pos - 1);
        // Only "$HOME/..." and absolute paths are allowed in this file.
        if (value.rfind("$HOME", 0) == 0)
        {
            // 5 is the length of "$HOME". What follows must be empty or begin with a slash, so
            // "$HOME" alone gives home itself, while "$HOMEWORK/x" is another variable and is
            // skipped.
            std::string rest = value.substr(5);
            if (!rest.empty() && rest[0] != '/') continue;
            value = home + rest;
        }
        else if (value.empty() || value[0] != '/')
            continue;
        // The last valid line wins, as with a shell's sourcing of the file.
        result = WithoutTrailingSlashes(value);
    }
    return result;
}

namespace {

// An XDG base folder: the variable when absolute, else below home.
std::string BaseFolder(const IFolderFacts& facts, const char* variable, const char* belowHome)
{
    const std::optional<std::string> value = facts.GetEnvironment(variable);
    if (IsAbsolute(value)) return WithoutTrailingSlashes(*value);
    const std::string home = HomeFolder(facts);
    return home.empty() ? std::string() : home + belowHome;
}

} // namespace

std::string ConfigHomeFolder(const IFolderFacts& facts)
{
    return BaseFolder(facts, "XDG_CONFIG_HOME", "/.config");
}

std::string DataHomeFolder(const IFolderFacts& facts)
{
    return BaseFolder(facts, "XDG_DATA_HOME", "/.local/share");
}

std::string StateHomeFolder(const IFolderFacts& facts)
{
    return BaseFolder(facts, "XDG_STATE_HOME", "/.local/state");
}

// An unreadable file and a missing or malformed entry both lead to the fallback below home.
// Without a home the result is empty, even if the config folder is known.
std::string UserDirFolder(const IFolderFacts& facts, const char* key, const char* fallbackName)
{
    const std::string home = HomeFolder(facts);
    if (home.empty()) return std::string();
    const std::string config = ConfigHomeFolder(facts);
    std::string text;
    if (!config.empty() && facts.ReadTextFile(config + "/user-dirs.dirs", text))
    {
        std::string found = ParseUserDirsEntry(text, std::string("XDG_") + key + "_DIR", home);
        if (!found.empty()) return found;
    }
    return home + "/" + fallbackName;
}

std::string SystemDataFolder(const IFolderFacts& facts)
{
    return UnderInstallRoot(facts, "/usr/local/share");
}

std::string SystemDataFolder()
{
    return SystemDataFolder(SystemFolderFacts());
}

bool EnsurePrivateFolder(const std::string& path, uid_t uid)
{
    if (path.empty()) return false;
    // EEXIST is let through because the checks below decide whether what is already there will do.
    // A missing parent folder makes the call fail.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Look at the folder through a descriptor so that a swap between the check
    // and the fix cannot redirect the chmod.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_DIRECTORY refuses
    // anything that is not a folder.
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
    // Takes away group and other bits but adds none: 0755 becomes 0700, and 0550 becomes 0500.
    if (ok && (st.st_mode & 0077) != 0) ok = fchmod(fd, st.st_mode & 0700) == 0;
    // Gives the owner any missing bits, for instance when the umask cut them at creation. st still
    // holds the mode read before the line above, whose owner bits that line did not change, so
    // 0550 goes to 0500 and then to 0700.
    if (ok && (st.st_mode & 0700) != 0700) ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

std::string PrivateTemporaryFolder(const IFolderFacts& facts, const std::string& module)
{
    // The module becomes part of a single folder name, so a slash, "." or ".." is refused;
    // otherwise the result could lie outside the base folder.
    if (module.empty() || module.find('/') != std::string::npos || module == "." || module == "..")
        return std::string();
    const uid_t uid = facts.UserID();
    const std::optional<std::string> runtime = facts.GetEnvironment("XDG_RUNTIME_DIR");
    if (IsAbsolute(runtime))
    {
        const std::string folder = WithoutTrailingSlashes(*runtime) + "/" + module;
        // A runtime folder that is missing or fails the ownership check is no error; the search
        // moves on to the temporary folder.
        if (EnsurePrivateFolder(folder, uid)) return folder + "/";
    }
    const std::optional<std::string> tmp = facts.GetEnvironment("TMPDIR");
    const std::string base = IsAbsolute(tmp) ? WithoutTrailingSlashes(*tmp) : std::string("/tmp");
    // The user ID keeps users apart in a base they may share. A base of "/" is dropped to avoid a
    // double slash: module "kit" and uid 1000 give "/kit-1000".
    const std::string folder = (base == "/" ? std::string() : base) + "/" + module + "-" + std::to_string(uid);
    if (EnsurePrivateFolder(folder, uid)) return folder + "/";
    return std::string();
}

std::string InstallRoot(const IFolderFacts& facts)
{
    const std::optional<std::string> value = facts.GetEnvironment("VENDRASIL_INSTALL_ROOT");
    if (!IsAbsolute(value)) return std::string();
    const std::string root = WithoutTrailingSlashes(*value);
    // The root is used as a plain prefix, so "/" has to become empty: "/" + "/usr" would give
    // "//usr".
    return root == "/" ? std::string() : root;
}

std::string UnderInstallRoot(const IFolderFacts& facts, const std::string& systemPath)
{
    return InstallRoot(facts) + systemPath;
}

std::string AccountHomeFolderOfUser(const std::string& userName)
{
    if (userName.empty()) return std::string();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // The _r form writes into the local buffer, not into storage shared with other callers. An
    // unknown name leaves found null and yields an empty string.
    if (getpwnam_r(userName.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::string();
    return WithoutTrailingSlashes(found->pw_dir);
}

std::string InstallingUserHomeFolder(const IFolderFacts& facts, const std::string& userName)
{
    // The name is joined into a path below, so it must be one plain path part. An embedded null is
    // refused because c_str() would end the name there, while the joined path would keep the rest.
    if (userName.empty() || userName == "." || userName == ".." || userName.find('/') != std::string::npos ||
        userName.find('\0') != std::string::npos)
        return std::string();
    const std::string root = InstallRoot(facts);
    // Under an install root the account database is not asked, so the user need not exist on this
    // machine.
    if (!root.empty()) return root + "/home/" + userName;
    return AccountHomeFolderOfUser(userName);
}

// Uses the given home for the file's place, for "$HOME" in its entries and for the fallback.
// XDG_CONFIG_HOME is left out, unlike in UserDirFolder, because it describes the running process
// and not the owner of this home.
std::string UserDirFolderOfHome(const IFolderFacts& facts, const std::string& home, const char* key,
                                const char* fallbackName)
{
    if (home.empty()) return std::string();
    std::string text;
    if (facts.ReadTextFile(home + "/.config/user-dirs.dirs", text))
    {
        std::string found = ParseUserDirsEntry(text, std::string("XDG_") + key + "_DIR", home);
        if (!found.empty()) return found;
    }
    return home + "/" + fallbackName;
}

} // namespace Platform

} // namespace VFoundation
