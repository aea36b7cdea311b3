#pragma once
// What the file instructions share: the argument and option readers, the
// path rules applied after expansion, and the file-system steps that never
// follow a link (the installer runs as root, so a link planted in a folder it
// writes or removes must not redirect it).

#include "InstallLog.h"
#include "SString.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstallScriptParser;

namespace InstructionSupport {

// Split at every comma, each trimmed at both ends; an empty field between two
// commas counts, a comma at the very end adds none.
std::vector<std::string> SplitArguments(const std::string& text);

// "" gives 0, "full" 0777, anything else is octal up to its first non-octal
// character (none gives 0); kept in 16 bits.
uint16_t ReadPermissionArgument(const std::string& argument);

// What stands after the first "[" (or from the start) up to the first "]"
// (or to the end) of the whole argument text.
std::string ReadOptionText(const std::string& argumentText);

// Expanded as a path when there is a parser, separators made the host's.
std::string ExpandPath(const CInstallScriptParser* parser, const std::string& text);
std::string ExpandText(const CInstallScriptParser* parser, const std::string& text);

// Absolute, with no "." or ".." component.
bool IsPlainAbsolutePath(const std::string& path);

enum class PathUse
{
    Read,
    Change
};

// Expands a path argument in place and applies the path rules: it may name
// no variable that is empty, and must be absolute and plain once expanded. A
// path the instruction changes has the links of its existing folders resolved
// once (the last component is kept: a link there is replaced or refused, never
// followed), and under an install root it must stay below the root;
// refuseProtected also refuses "/" and the folder map's own folders (see
// IsProtectedPath). Returns the failure row's text after "<name>. ", empty
// when the path may be used.
std::string PreparePathArgument(const CInstallScriptParser* parser, std::string& path, PathUse use,
                                bool refuseProtected = false);
// "/" or one of the built-in folders of the folder map itself.
bool IsProtectedPath(const CInstallScriptParser* parser, const std::string& path);

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteRow(const VFoundation::VObjectRef<CInstallLog>& log, const std::string& text, bool succeeded);
void AddEntry(const VFoundation::VObjectRef<CInstallLog>& log, const std::string& path, UninstallEntryKind kind);

// lstat-based tests: a link is neither a folder nor a file here.
bool ExistsNoFollow(const std::string& path);
bool IsRealFolder(const std::string& path);
bool IsLink(const std::string& path);

// 0755 for a folder or a file with an execute bit, else 0644.
uint16_t DefaultModeFor(const std::string& sourcePath);

// Creates the folder with its missing parents; the last level gets exactly
// the mode when it was made here. False when something other than a folder
// (a link too) stands in the way. created tells whether the last level is new.
bool CreateFolder(const std::string& path, uint16_t mode, bool* created = nullptr);

// One file, or one link copied as a link. The data goes to a new file beside
// the destination which then replaces it, so a link planted at the
// destination is replaced, never written through. mode 0: the default mode.
bool CopyOneItem(const std::string& source, const std::string& destination, uint16_t mode);
// A file or a whole folder (links inside copied as links).
bool CopyTree(const std::string& source, const std::string& destination, uint16_t defaultFolderMode);

// A file gets the mode; a folder gets it with its entries, and everything
// below when recursive. Links are never changed, followed or descended.
bool ChangeMode(const std::string& path, uint16_t mode, bool recursive);

// Removes an empty folder (not a link).
bool RemoveEmptyFolder(const std::string& path);

} // namespace InstructionSupport
