#pragma once
// Standard folders on Linux: home, the XDG user dirs, the XDG data folders and a
// temporary folder private to the user. The facts the lookups read (environment,
// account, files) come through a small interface so tests can inject them.

#include <optional>
#include <string>
#include <sys/types.h>

namespace VFoundation {

namespace Platform {

class IFolderFacts
{
public:
    virtual ~IFolderFacts() = default;
    // The variable's value; nothing when it is unset.
    virtual std::optional<std::string> GetEnvironment(const char* name) const = 0;
    // The account database's home folder of the current user.
    virtual std::string AccountHomeFolder() const = 0;
    // The whole text of a file; false when it cannot be read.
    virtual bool ReadTextFile(const std::string& path, std::string& text) const = 0;
    virtual uid_t UserID() const = 0;
};

// The facts of the running process.
const IFolderFacts& SystemFolderFacts();

// The user's home: $HOME when it is absolute, else the account's home folder.
std::string HomeFolder(const IFolderFacts& facts);

// The value of one entry ("XDG_DOCUMENTS_DIR") of a user-dirs.dirs text, with
// $HOME expanded; empty when the entry is missing or malformed.
std::string ParseUserDirsEntry(const std::string& text, const std::string& key, const std::string& home);

// $XDG_CONFIG_HOME (absolute) or ~/.config.
std::string ConfigHomeFolder(const IFolderFacts& facts);
// $XDG_DATA_HOME (absolute) or ~/.local/share.
std::string DataHomeFolder(const IFolderFacts& facts);
// $XDG_STATE_HOME (absolute) or ~/.local/state: logs and history.
std::string StateHomeFolder(const IFolderFacts& facts);
// The XDG user dir named by key (without "XDG_" and "_DIR", e.g. "DOCUMENTS"),
// falling back to home/fallbackName.
std::string UserDirFolder(const IFolderFacts& facts, const char* key, const char* fallbackName);

// The machine-wide data folder, under the install root when there is one
// (see InstallRoot).
std::string SystemDataFolder(const IFolderFacts& facts);
std::string SystemDataFolder();

// The folder for this user's temporary files of one module, with a trailing "/":
// $XDG_RUNTIME_DIR/<module>/ when the runtime folder is usable, else
// ${TMPDIR:-/tmp}/<module>-<uid>/. The folder is created 0700 when missing; an
// existing one must be a real folder owned by the user (a group or other bits
// are taken away). Empty when no such folder can be had.
std::string PrivateTemporaryFolder(const IFolderFacts& facts, const std::string& module);

// Makes sure path is a folder owned by uid with mode 0700, creating it (one
// level) when missing. A symbolic link or a folder of another owner fails.
bool EnsurePrivateFolder(const std::string& path, uid_t uid);

// The install root: $VENDRASIL_INSTALL_ROOT when it is an absolute path,
// without trailing slashes ("/" itself is no root). Empty without it, and for
// a relative value. Every system folder the installer, the uninstaller and
// the product manager name lies below it, so tests install into a folder of
// their own.
std::string InstallRoot(const IFolderFacts& facts);

// An absolute system path placed under the install root (unchanged without one).
std::string UnderInstallRoot(const IFolderFacts& facts, const std::string& systemPath);

// The account database's home folder of the named user, without trailing
// slashes; empty when there is no such user.
std::string AccountHomeFolderOfUser(const std::string& userName);

// The home of the named user as the installer sees it: R/home/<name> under an
// install root R, else the account's home. Never $HOME, which belongs to the
// process (root's, in a raised installer). Empty for an unknown user and for a
// name that is no plain file name.
std::string InstallingUserHomeFolder(const IFolderFacts& facts, const std::string& userName);

// The XDG user dir (key as in UserDirFolder) of another user's home, read from
// that home's own .config/user-dirs.dirs, falling back to home/fallbackName.
std::string UserDirFolderOfHome(const IFolderFacts& facts, const std::string& home, const char* key,
                                const char* fallbackName);

} // namespace Platform

} // namespace VFoundation
