#include "InstructionSupport.h"

#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "PlatformFolders.h"
#include "VFileManager.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace InstructionSupport {

namespace {

std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string Parent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool CopyData(int from, int to)
{
    for (;;)
    {
        const ssize_t moved = copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
        if (moved == 0) return true;
        if (moved > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
        break;
    }
    std::vector<char> buffer(size_t(1) << 20);
    for (;;)
    {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t put = write(to, buffer.data() + done, size_t(got - done));
            if (put < 0)
            {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// Mode changes below an open folder; links are skipped, folders entered only
// through O_NOFOLLOW.
bool ChangeModeBelow(int folder, uint16_t mode, bool recursive)
{
    const int listing = dup(folder);
    if (listing < 0) return false;
    DIR* directory = fdopendir(listing);
    if (!directory)
    {
        close(listing);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(directory))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat status {};
        if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode)) continue;
        if (S_ISDIR(status.st_mode))
        {
            const int inner = openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0)
            {
                ok = false;
                continue;
            }
            ok = fchmod(inner, mode) == 0 && ok;
            if (recursive) ok = ChangeModeBelow(inner, mode, true) && ok;
            close(inner);
        }
        else if (S_ISREG(status.st_mode))
        {
            const int file = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file < 0)
            {
                ok = false;
                continue;
            }
            ok = fchmod(file, mode) == 0 && ok;
            close(file);
        }
    }
    closedir(directory);
    return ok;
}

} // namespace

std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    if (text.empty()) return arguments;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos)
        {
            arguments.push_back(Trim(text.substr(start)));
            break;
        }
        arguments.push_back(Trim(text.substr(start, comma - start)));
        start = comma + 1;
        if (start == text.size()) break;
    }
    return arguments;
}

uint16_t ReadPermissionArgument(const std::string& argument)
{
    if (argument.empty()) return 0;
    if (argument == "full") return 0777;
    uint32_t value = 0;
    for (const char c : argument)
    {
        if (c < '0' || c > '7') break;
        value = (value << 3) | uint32_t(c - '0');
    }
    return uint16_t(value);
}

std::string ReadOptionText(const std::string& argumentText)
{
    const size_t open = argumentText.find('[');
    const size_t start = open == std::string::npos ? 0 : open + 1;
    const size_t close = argumentText.find(']', start);
    return argumentText.substr(start, close == std::string::npos ? std::string::npos : close - start);
}

std::string ExpandText(const CInstallScriptParser* parser, const std::string& text)
{
    VFoundation::SString expanded(text.c_str());
    if (parser) parser->ExpandVariables(expanded, true);
    return expanded.StdString();
}

std::string ExpandPath(const CInstallScriptParser* parser, const std::string& text)
{
    VFoundation::SString expanded(ExpandText(parser, text).c_str());
    VFoundation::VFileManager::MakePathUseHostSeparator(expanded);
    return expanded.StdString();
}

bool IsPlainAbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string_view part(path.data() + start, slash - start);
        if (part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The folders that exist resolved through their links, the missing ones and
// the last component appended as written. Empty when a folder cannot be
// resolved (a dangling link).
std::string ResolveFolders(const std::string& path)
{
    const std::string plain = WithoutTrailingSlashes(path);
    if (plain == "/") return plain;
    const size_t slash = plain.find_last_of('/');
    const std::string leaf = plain.substr(slash + 1);
    std::string existing = Parent(plain);
    // The missing folders, innermost first.
    std::vector<std::string> missing;
    while (existing != "/" && !ExistsNoFollow(existing))
    {
        missing.push_back(existing.substr(existing.find_last_of('/') + 1));
        existing = Parent(existing);
    }
    std::string resolved = RealPath(existing);
    if (resolved.empty()) return {};
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) resolved = Join(resolved, *name);
    return Join(resolved, leaf);
}

bool IsBelow(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

} // namespace

std::string PreparePathArgument(const CInstallScriptParser* parser, std::string& path, PathUse use,
                                bool refuseProtected)
{
    if (parser)
    {
        const std::string empty = parser->EmptyVariableIn(path);
        if (!empty.empty()) return Format("Path %s uses the empty variable %s", path.c_str(), empty.c_str());
    }
    path = ExpandPath(parser, path);
    if (!IsPlainAbsolutePath(path)) return Format("Path %s is not a plain absolute path", path.c_str());
    if (refuseProtected && IsProtectedPath(parser, path))
        return Format("Refusing to change the folder %s itself", path.c_str());
    if (use == PathUse::Read) return {};
    const std::string resolved = ResolveFolders(path);
    if (resolved.empty()) return Format("Path %s leads through a broken link", path.c_str());
    if (refuseProtected && IsProtectedPath(parser, resolved))
        return Format("Refusing to change the folder %s itself", resolved.c_str());
    const std::string root = VFoundation::Platform::InstallRoot(VFoundation::Platform::SystemFolderFacts());
    if (!root.empty())
    {
        const std::string realRoot = RealPath(root);
        if (!IsBelow(resolved, realRoot.empty() ? root : realRoot))
            return Format("Path %s leads to %s outside the install root %s", path.c_str(), resolved.c_str(),
                          root.c_str());
    }
    path = resolved;
    return {};
}

bool IsProtectedPath(const CInstallScriptParser* parser, const std::string& path)
{
    const std::string plain = WithoutTrailingSlashes(path);
    if (plain == "/" || plain.empty()) return true;
    if (!parser) return false;
    static const char* const kBuiltInFolders[] = {
        "PROFILE_FOLDER",     "OS_FOLDER",        "TEMP_FOLDER",         "DESKTOP_FOLDER",
        "DOCUMENTS_FOLDER",   "RTAS_FOLDER",      "CWD_FOLDER",          "SYSTEM_APP_SUPPORT",
        "USER_APP_SUPPORT",   "FONT_FOLDER",      "PROGRAMFILES_FOLDER", "SYSTEM_FOLDER",
        "VST_FOLDER",         "AU_FOLDER"};
    for (const char* name : kBuiltInFolders)
    {
        const CInstallerVariable* variable = parser->FindVariable(name);
        if (variable && !variable->value.StdString().empty() &&
            WithoutTrailingSlashes(variable->value.StdString()) == plain)
            return true;
    }
    return false;
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void WriteRow(const VFoundation::VObjectRef<CInstallLog>& log, const std::string& text, bool succeeded)
{
    if (log) log->WriteRow(text.c_str(), succeeded);
}

void AddEntry(const VFoundation::VObjectRef<CInstallLog>& log, const std::string& path, UninstallEntryKind kind)
{
    if (log) log->AddUninstallEntry(path.c_str(), kind);
}

bool ExistsNoFollow(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

bool IsRealFolder(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsLink(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

uint16_t DefaultModeFor(const std::string& sourcePath)
{
    struct stat status {};
    if (lstat(sourcePath.c_str(), &status) != 0) return 0644;
    if (S_ISDIR(status.st_mode) || (status.st_mode & 0111) != 0) return 0755;
    return 0644;
}

bool CreateFolder(const std::string& path, uint16_t mode, bool* created)
{
    if (created) *created = false;
    if (IsRealFolder(path)) return true;
    if (ExistsNoFollow(path) || path.empty() || path == "/") return false;
    const std::string parent = Parent(path);
    if (!IsRealFolder(parent) && !CreateFolder(parent, 0755, nullptr)) return false;
    if (mkdir(path.c_str(), mode) != 0) return errno == EEXIST && IsRealFolder(path);
    if (created) *created = true;
    // Exactly the mode asked, whatever the umask.
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    const bool ok = fchmod(folder, mode) == 0;
    close(folder);
    return ok;
}

bool CopyOneItem(const std::string& source, const std::string& destination, uint16_t mode)
{
    struct stat status {};
    if (lstat(source.c_str(), &status) != 0 || source == destination) return false;
    if (IsRealFolder(destination)) return false;
    const std::string folder = Parent(destination);
    std::string temporary;
    for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt)
    {
        const std::string candidate =
            Join(folder, Format(".%s.%d.%d.copying", destination.substr(destination.find_last_of('/') + 1).c_str(),
                                int(getpid()), attempt));
        if (S_ISLNK(status.st_mode))
        {
            std::vector<char> target(size_t(status.st_size > 0 ? status.st_size : 255) + 1);
            const ssize_t length = readlink(source.c_str(), target.data(), target.size() - 1);
            if (length < 0) return false;
            if (symlink(std::string(target.data(), size_t(length)).c_str(), candidate.c_str()) == 0)
                temporary = candidate;
            else if (errno != EEXIST)
                return false;
            continue;
        }
        if (!S_ISREG(status.st_mode)) return false;
        const int from = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0) return false;
        const int to = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (to < 0)
        {
            close(from);
            if (errno == EEXIST) continue;
            return false;
        }
        const uint16_t finalMode = mode ? mode : ((status.st_mode & 0111) ? 0755 : 0644);
        const bool ok = CopyData(from, to) && fchmod(to, finalMode) == 0;
        close(from);
        if (close(to) != 0 || !ok)
        {
            unlink(candidate.c_str());
            return false;
        }
        temporary = candidate;
    }
    if (temporary.empty()) return false;
    if (rename(temporary.c_str(), destination.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CopyTree(const std::string& source, const std::string& destination, uint16_t defaultFolderMode)
{
    if (!IsRealFolder(source)) return CopyOneItem(source, destination, 0);
    if (destination == source || destination.rfind(Join(source, ""), 0) == 0) return false;
    if (!CreateFolder(destination, defaultFolderMode)) return false;
    DIR* directory = opendir(source.c_str());
    if (!directory) return false;
    bool ok = true;
    while (const dirent* entry = readdir(directory))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ok = CopyTree(Join(source, entry->d_name), Join(destination, entry->d_name), defaultFolderMode) && ok;
    }
    closedir(directory);
    return ok;
}

bool ChangeMode(const std::string& path, uint16_t mode, bool recursive)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) return false;
    const int item = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (item < 0) return false;
    struct stat opened {};
    bool ok = fstat(item, &opened) == 0 && fchmod(item, mode) == 0;
    if (ok && S_ISDIR(opened.st_mode)) ok = ChangeModeBelow(item, mode, recursive);
    close(item);
    return ok;
}

bool RemoveEmptyFolder(const std::string& path)
{
    return IsRealFolder(path) && rmdir(path.c_str()) == 0;
}

} // namespace InstructionSupport
