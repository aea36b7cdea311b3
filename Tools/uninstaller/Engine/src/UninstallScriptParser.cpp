/*
 * Turns an uninstall record into a list of entries and removes what each one names. Load opens the
 * file once, reads it whole, has the trust check judge those same bytes when the process was
 * raised for another user, and only then parses the lines. ParseLine refuses paths that are not
 * plain absolute ones or that name a protected folder, and the removal tests the form of a path
 * again. Files and folders are first looked up without following links, and an item already gone
 * counts as removed.
 */
#include "UninstallScriptParser.h"

#include "InstallerFolders.h"
#include "PlatformFiles.h"
#include "PlatformFolders.h"
#include "PlatformPreferences.h"
#include "UIDScope.h"
#include "VFileManager.h"
#include "VRegistry.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS_NAMED(CUninstallScriptParser::CUninstallOption, VFoundation::VObject, "CUninstallOption")

namespace {

constexpr size_t kMaximumLine = 2047;
// Far beyond any record an install writes; a larger file is no record.
constexpr size_t kMaximumRecordBytes = size_t(256) << 20;
// Default handed to a registry read; getting it back means that there is no such value.
constexpr const char kNotThere[] = "DOESNT-EXIST";

bool HasControlCharacter(const std::string& text)
{
    // Unsigned, so that the bytes of UTF-8 letters, 0x80 and up, do not turn negative and pass for
    // control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// "/opt/a" passes; "/", "opt/a", "/opt//a", "/opt/../a" and "/opt/a/" do not. Protected folders
// are compared as whole strings, so an item below one is still accepted. A null list leaves that
// comparison out.
bool IsSafeEntryPath(const std::string& path, const std::vector<std::string>* protectedFolders)
{
    if (path.size() < 2 || path[0] != '/' || HasControlCharacter(path)) return false;
    size_t start = 1;
    // The <= gives a trailing slash one more round: in "/a/" the last start is 3, equal to the
    // size, and the empty part found there is refused.
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    if (protectedFolders)
        for (const std::string& folder : *protectedFolders)
            if (folder == path) return false;
    return true;
}

// "/opt/a" gives "/opt", and "/a" gives "/".
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Without a slash npos + 1 wraps to 0, and the whole text is the name.
std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// The item's folder, opened without following a link at any level, and the
// item's own status (never its target's).
struct ItemAt
{
    enum class State
    {
        kPresent,
        kGone,   // the item, or a folder above it, no longer exists
        kRefused // a link above it, or a folder that cannot be opened
    };
    State state = State::kRefused;
    int parent = -1;
    std::string name;
    // Filled in only for kPresent, so callers look at the state first.
    struct stat status {};

    explicit ItemAt(const std::string& path) : name(NameOf(path))
    {
        parent = VFoundation::Platform::OpenFolderNoFollow(ParentOf(path));
        if (parent < 0)
        {
            // Only ENOENT means gone, which the removals treat as done. Any other error is a
            // refusal and fails the entry.
            state = errno == ENOENT ? State::kGone : State::kRefused;
            return;
        }
        if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            state = State::kPresent;
        else
            state = errno == ENOENT ? State::kGone : State::kRefused;
    }
    ~ItemAt()
    {
        if (parent >= 0) close(parent);
    }
    // A copy would close the same descriptor a second time.
    ItemAt(const ItemAt&) = delete;
    ItemAt& operator=(const ItemAt&) = delete;
};

// A link that points to a folder does not count as one.
bool IsRealFolderAt(int folder, const char* name)
{
    struct stat status {};
    return fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// Whether the open folder holds any entry, hidden ones included.
bool HoldsAnything(int folder)
{
    // closedir closes the descriptor it works on, so the listing gets a duplicate and the caller
    // keeps its own. When the folder cannot be listed the answer is true, which makes RemoveFolder
    // keep it.
    const int listing = dup(folder);
    if (listing < 0) return true;
    DIR* directory = fdopendir(listing);
    if (!directory)
    {
        // fdopendir takes the descriptor over only when it succeeds.
        close(listing);
        return true;
    }
    bool any = false;
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            any = true;
            break;
        }
    }
    closedir(directory);
    return any;
}

// The installer's folder map without its side effects: the run's temporary
// folder is not made, its base is protected instead.
class MapFacts final : public InstallerFolders::IFacts
{
public:
    const VFoundation::Platform::IFolderFacts& Process() const override
    {
        return VFoundation::Platform::SystemFolderFacts();
    }
    std::string ApplicationPath() const override { return std::string(); }
    std::string MakeRunFolder(const std::string& base) const override { return base; }
};

// tooLong runs parallel to the result, one flag per line. A final newline adds no empty line:
// "a\nb\n" gives two lines, while "a\n\nb" gives three. One trailing '\r' is dropped before the
// length is measured.
std::vector<std::string> SplitLines(const std::string& text, std::vector<bool>& tooLong)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        tooLong.push_back(line.size() > kMaximumLine);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

CUninstallScriptParser::CUninstallOption::CUninstallOption(VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass())
{
}

CUninstallScriptParser::CUninstallOption::~CUninstallOption() = default;

// A false return has two meanings that m_refused tells apart: the line is no entry at all, or it
// is one that may not be used. The other fields are set only after the checks, so a false return
// leaves them as they were.
bool CUninstallScriptParser::CUninstallOption::ParseLine(const SString& line,
                                                         const std::vector<std::string>* protectedFolders)
{
    m_refused = false;
    UninstallRecordEntry entry;
    if (!ParseUninstallRecordLine(line.StdString(), entry))
    {
        // Never split: the tail of an over-long line would read as an entry of its own.
        m_refused = line.GetLength() > kMaximumLine;
        return false;
    }
    switch (entry.kind)
    {
    case UninstallEntryKind::File:
    case UninstallEntryKind::Folder:
    case UninstallEntryKind::Shared:
        m_refused = !IsSafeEntryPath(entry.path, protectedFolders);
        break;
    case UninstallEntryKind::Registry:
        m_refused = !VFoundation::Platform::IsValidPreferenceDomain(entry.domain) ||
                    HasControlCharacter(entry.domain) || entry.key.empty();
        break;
    // Taken without a check, because Remove does nothing for this kind.
    case UninstallEntryKind::RegisterDLL: break;
    }
    if (m_refused) return false;
    m_kind = entry.kind;
    m_displayText = entry.displayText;
    // A registry entry has no path, so its display text is kept here instead.
    m_path = entry.kind == UninstallEntryKind::Registry ? entry.displayText : entry.path;
    m_domain = entry.domain;
    m_key = entry.key;
    m_value = entry.value;
    m_scope = entry.kind == UninstallEntryKind::Registry ? (entry.userScope ? "user" : "machine") : "";
    return true;
}

// True means that nothing is left to do for the entry, not that something was removed.
bool CUninstallScriptParser::CUninstallOption::Remove(const SString& userName)
{
    // Resource forks are no items of their own here.
    if (m_kind != UninstallEntryKind::Registry && NameOf(m_path.StdString()) == "rsrc") return true;
    switch (m_kind)
    {
    case UninstallEntryKind::File:
    case UninstallEntryKind::Shared: return RemoveFileOrBundle();
    case UninstallEntryKind::Folder: return RemoveFolder();
    case UninstallEntryKind::Registry: return RemoveRegistryValue(userName);
    case UninstallEntryKind::RegisterDLL: return true;
    }
    return false;
}

// Tells a bundle by its folders on disk, not by its name: a real Contents folder with Resources
// and one of two binaries folders in it. A bundle goes as a whole tree, anything else is handed to
// the Trash.
bool CUninstallScriptParser::CUninstallOption::RemoveFileOrBundle()
{
    const std::string path = m_path.StdString();
    if (!IsSafeEntryPath(path, nullptr)) return false;
    std::fprintf(stderr, "Its not a bundle using the bundle check methd.. manual check %s...\n", path.c_str());
    bool bundle = false;
    {
        // The block closes the item's descriptor before the removal starts; only the answer in
        // bundle leaves it.
        const ItemAt item(path);
        if (item.state == ItemAt::State::kGone) return true;
        if (item.state == ItemAt::State::kRefused) return false;
        if (S_ISDIR(item.status.st_mode))
        {
            // The item may have been exchanged since its status was taken. If it is a link or a
            // file by now, these flags make the open fail and it is not treated as a bundle.
            const int folder = openat(item.parent, item.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder >= 0 && IsRealFolderAt(folder, "Contents"))
            {
                std::fprintf(stderr, "Contents exist %s...\n", (path + "/Contents").c_str());
                const int contents = openat(folder, "Contents", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (contents >= 0)
                {
                    // MacOS wins when both are there, but the choice changes only the message
                    // below.
                    const char* binaries = IsRealFolderAt(contents, "MacOS")          ? "MacOS"
                                           : IsRealFolderAt(contents, "x86_64-linux") ? "x86_64-linux"
                                                                                     : nullptr;
                    if (binaries && IsRealFolderAt(contents, "Resources"))
                    {
                        std::fprintf(stderr, "MacOS and Resources exist %s...\n",
                                     (path + "/Contents/" + binaries).c_str());
                        bundle = true;
                    }
                    close(contents);
                }
            }
            if (folder >= 0) close(folder);
        }
    }
    if (bundle) return VFileManager::RemoveDirectoryTreeAtPath(m_path);
    std::fprintf(stderr, "File but not bundle...\n");
    // Moved through its folder's descriptor: a link put above it meanwhile fails the move.
    return VFoundation::Platform::MoveToTrash(path, VFoundation::Platform::SystemTrashFacts(), true);
}

// Contents are never deleted here: each removal is a single unlinkat, which fails on a folder that
// still holds something. A folder therefore goes only if the entries handled before it have
// emptied it.
bool CUninstallScriptParser::CUninstallOption::RemoveFolder()
{
    const std::string path = m_path.StdString();
    if (!IsSafeEntryPath(path, nullptr)) return false;
    const ItemAt item(path);
    if (item.state == ItemAt::State::kGone) return true;
    if (item.state == ItemAt::State::kRefused) return false;
    // A link put where the folder was goes itself; what it points to stays.
    if (S_ISLNK(item.status.st_mode)) return unlinkat(item.parent, item.name.c_str(), 0) == 0;
    // Something that is neither folder nor link has taken the name. It is not what was recorded,
    // so it stays and the entry counts as done.
    if (!S_ISDIR(item.status.st_mode)) return true;
    // A package that still holds something fails here and is reported, while a plain folder in the
    // same state counts as done further down.
    if (VFileManager::IsFilePackageAtPath(m_path)) return unlinkat(item.parent, item.name.c_str(), AT_REMOVEDIR) == 0;
    const int folder = openat(item.parent, item.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    const bool holds = HoldsAnything(folder);
    close(folder);
    // Files the user added, or items of other products, keep the folder.
    if (holds) return true;
    if (unlinkat(item.parent, item.name.c_str(), AT_REMOVEDIR) == 0) return true;
    // Something may be added between the listing and the removal. The folder is then kept like any
    // other that is not empty; systems may report this with either error.
    return errno == ENOTEMPTY || errno == EEXIST;
}

bool CUninstallScriptParser::CUninstallOption::RemoveRegistryValue(const SString& userName)
{
    const bool userScope = m_scope == "user";
    // Filled only for a user's value. It lives until the function returns, so the read and the
    // delete both run under the same switch.
    std::optional<UIDScope> scope;
    if (userScope)
    {
        scope.emplace(userName, true);
        // As root, the user's values are never touched in root's own preferences.
        if (!scope->IsActingAs() && scope->GetPreviousID() == 0) return false;
    }
    VFoundation::VRegistry store(m_domain);
    SString value(kNotThere);
    store.ReadStringForKeyInScope(m_key, value, userScope);
    // A value that is already absent counts as removed.
    if (value == kNotThere) return true;
    return store.DeletePreferenceValueInScope(m_key, userScope);
}

CUninstallScriptParser::CUninstallScriptParser(const SString& userName) : m_userName(userName) {}

// Lists the folders that no entry may name as a whole, starting with "/". An empty user name is
// passed on as null.
std::vector<std::string> CUninstallScriptParser::ProtectedFolders(const std::string& userName)
{
    const MapFacts facts;
    const InstallerFolders::FolderMap map =
        InstallerFolders::MakeFolderMap(facts, userName.empty() ? nullptr : userName.c_str());
    std::vector<std::string> folders = {"/"};
    for (const SString* folder : {&map.profile, &map.os, &map.temp, &map.desktop, &map.documents, &map.rtas, &map.cwd,
                                  &map.systemAppSupport, &map.userAppSupport, &map.font, &map.programFiles,
                                  &map.system, &map.vst, &map.au})
    {
        // Accepted entry paths never end in a slash, so "/opt/" has to become "/opt" for the two
        // to compare equal. The size test keeps "/" itself.
        std::string text = folder->StdString();
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        if (!text.empty()) folders.push_back(text);
    }
    return folders;
}

bool CUninstallScriptParser::Load(const SString& recordPath)
{
    // Results of an earlier Load go first, so a failed call leaves no old entries behind.
    m_options.RemoveAllObjects();
    m_applicationName = SString();
    m_refusedLines = 0;
    m_verdict = RecordTrust::Verdict::kTrusted;

    // Opened once: every check below is of this file, and what is parsed is
    // what was read.
    const int file = open(recordPath.CString(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
    {
        // With O_NOFOLLOW a link in the last place gives ELOOP. Other errors leave the verdict as
        // it was set above, so it is the return value that tells whether a record was loaded.
        if (errno == ELOOP) m_verdict = RecordTrust::Verdict::kNotRegularFile;
        return false;
    }
    struct stat status {};
    std::string bytes;
    // O_NONBLOCK in the open keeps a pipe from holding the program up before it is turned down
    // here. The size is tested now and again while reading, because the file may grow in between.
    bool readable = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                    static_cast<uint64_t>(status.st_size) <= kMaximumRecordBytes;
    if (!readable) m_verdict = RecordTrust::Verdict::kNotRegularFile;
    // An interrupted read is tried again. A read error or too many bytes clears readable; the end
    // of the file leaves it set.
    while (readable)
    {
        char buffer[65536];
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) readable = false;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaximumRecordBytes) readable = false;
    }
    UninstallRecord header;
    // The header is parsed before the trust check because the check needs the application name
    // from it.
    if (!readable || ParseUninstallRecord(bytes, header) != UninstallRecordResult::kRead)
    {
        close(file);
        return false;
    }
    // The file must still be open here, since the check finds the real path through its
    // descriptor. When the process was not raised for a user, the verdict stays at kTrusted.
    if (const std::optional<uid_t> user = RecordTrust::RaisedForUser())
        m_verdict = RecordTrust::Check(file, status, bytes, header.applicationName, *user);
    close(file);
    if (m_verdict != RecordTrust::Verdict::kTrusted)
    {
        std::fprintf(stderr, "The uninstall record %s is not used: %s\n", recordPath.CString(),
                     RecordTrust::Describe(m_verdict));
        return false;
    }

    m_applicationName = header.applicationName;
    m_protectedFolders = ProtectedFolders(m_userName.StdString());
    std::vector<bool> tooLong;
    const std::vector<std::string> lines = SplitLines(bytes, tooLong);
    // The first three lines are the header: two markers and the application name. Blank lines
    // after it go through ParseLine as well, which finds no entry in them and does not count them
    // as refused.
    for (size_t i = 3; i < lines.size(); ++i)
    {
        if (tooLong[i])
        {
            // A refused line is counted and left out; the rest of the record still loads.
            ++m_refusedLines;
            continue;
        }
        auto option = VFoundation::MakeRef<CUninstallOption>();
        if (option->ParseLine(SString(lines[i]), &m_protectedFolders))
            m_options.AddObjectTyped(option);
        else if (option->RefusedEntry())
            ++m_refusedLines;
    }
    return true;
}
