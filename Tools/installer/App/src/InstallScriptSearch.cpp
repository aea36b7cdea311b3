/*
 * Works out from the application path where the install script may lie, picks one and reads it
 * into memory as plain text. FindInstallScript passes each candidate it finds through
 * AcceptInstallScript, which may refuse it on a raised run, and the search then goes on.
 * ReadInstallScript later opens the chosen path and repeats the check on the open file. Nothing is
 * cached: the folders are derived again at each call, so the application path must be set before
 * the search.
 */
#include "InstallScriptSearch.h"

#include "Application.h"
#include "FileDialog.h"
#include "PlatformElevation.h"
#include "PlatformUsers.h"
#include "ScriptScrambler.h"
#include "VFileManager.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using VFoundation::SString;

namespace {

// The leading space is part of each ending, so "TorvaMac" keeps its name while "Torva Mac" becomes
// "Torva".
constexpr const char* kBundleEndings[] = {" osx", " OSX", " Mac", " mac", " MAC"};

std::string WithHostSeparators(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Works on its own copy of path, so the caller's string stays as it was.
SString WithoutComponents(SString path, int count)
{
    for (int i = 0; i < count; ++i) path.DeleteLastPathComponent();
    return path;
}

// Looks only at the last three letters before the extension: "Torva2 Win.kro" and "Darwin.kro"
// both match. The size check keeps size() - 3 from wrapping round, and the casts are needed
// because tolower is undefined for negative char values.
bool EndsWithWinInAnyCase(const SString& fileName)
{
    const std::string stem = fileName.CopyWithPathExtensionDeleted().StdString();
    if (stem.size() < 3) return false;
    const std::string tail = stem.substr(stem.size() - 3);
    return std::tolower(static_cast<unsigned char>(tail[0])) == 'w' &&
           std::tolower(static_cast<unsigned char>(tail[1])) == 'i' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'n';
}

// Matches whole components: "/a/bc" is not inside "/a/b", since the character after the prefix is
// "c" and not a slash. A folder is not inside itself, and an empty folder holds nothing.
bool IsInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

} // namespace

SString GetInstallerBundlePath()
{
    return WithoutComponents(SString(Application::GetApplicationPath()), 3);
}

SString GetInstallerBaseFolder()
{
    return WithoutComponents(SString(Application::GetApplicationPath()), 4);
}

// "/opt/Torva2 osx.app/Contents/x86_64-linux/Dorvane" gives "Torva2 osx.app", then "Torva2 osx",
// then "Torva2". The loop stops after one ending, so "Torva Mac osx" keeps " Mac".
SString GetApplicationBaseName()
{
    std::string name = GetInstallerBundlePath().GetLastPathComponent().CopyWithPathExtensionDeleted().StdString();
    for (const char* ending : kBundleEndings)
    {
        const std::string suffix(ending);
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            name.erase(name.size() - suffix.size());
            break;
        }
    }
    return SString(name.c_str());
}

bool FindScriptWithName(const SString& baseFolder, const SString& name, SString& path, const ScriptAcceptance& accept)
{
    const std::string stem = WithHostSeparators(baseFolder.CopyWithPathComponentAppended(name).StdString());
    for (const char* extension : {".kro", ".krox"})
    {
        // The extension is added as text, so a name with a dot keeps all of it: "Torva 2.1"
        // becomes "Torva 2.1.kro". A refused .kro still leaves the .krox to be tried.
        path = SString((stem + extension).c_str());
        if (VFoundation::VFileManager::FileExistsAtPath(path) && (!accept || accept(path))) return true;
    }
    return false;
}

std::optional<uid_t> ScriptGuardUser()
{
    const std::optional<uid_t> invoking = VFoundation::Platform::InvokingUserID();
    if (!invoking || *invoking == 0) return std::nullopt;
    return invoking;
}

bool AcceptInstallScript(const SString& path, const SString& baseFolder)
{
    const std::optional<uid_t> guard = ScriptGuardUser();
    if (!guard) return true;
    const std::string file = path.StdString();
    // Chooses where the check of the parent folders ends: at the base folder for a script below
    // it, at "/" for one the user picked elsewhere.
    const std::string base = IsInside(file, baseFolder.StdString()) ? baseFolder.StdString() : std::string("/");
    if (VFoundation::Platform::IsProtectedFromOtherUsers(file, base, *guard)) return true;
    VCtrl::FileDialog::AlertBox(SString::WithFormat<2047>(kScriptRefusedAlert, file.c_str()).CString());
    return false;
}

bool FindInstallScript(SString& path)
{
    const SString base = GetInstallerBaseFolder();
    const ScriptAcceptance accept = [&](const SString& found) { return AcceptInstallScript(found, base); };

    if (auto listing = VFoundation::VFileManager::DirectoryContentsAtPathRecursive(base.CString(), "kro", true))
        for (const auto& entry : *listing)
        {
            // Tested before accept, so a skipped "win" script raises no refusal alert.
            if (EndsWithWinInAnyCase(entry->filename.GetLastPathComponent())) continue;
            if (!accept(entry->filename)) continue;
            path = entry->filename;
            return true;
        }

    const SString baseName = GetApplicationBaseName();
    // For "Torva2" this tries up to eight paths, from Torva2.kro and Torva2.krox to
    // InstallScript.krox. Each try overwrites path, even when it fails.
    for (const SString& name : {baseName, SString("Installer/") + baseName, SString("Installer/InstallScript"),
                                SString("InstallScript")})
        if (FindScriptWithName(base, name, path, accept)) return true;

    VCtrl::FileDialog::AlertBox(kScriptNotFoundAlert);
    SString chosen;
    const bool picked = VCtrl::FileDialog::RunOpenFileDialog(
        kScriptDialogTitle, base, VCtrl::FileDialog::FileFilter::GetSingleFilters("kro", kScriptFilterDescription),
        chosen);
    // The order matters: accept runs last, so a cancelled dialog or another extension is not
    // checked. A refused choice shows the refusal alert and then this one.
    if (!picked || !chosen.HasPathExtension("kro", false) || !accept(chosen))
    {
        VCtrl::FileDialog::AlertBox(kScriptNeededAlert);
        return false;
    }
    path = chosen;
    return true;
}

bool ReadInstallScript(const SString& path, std::string& text)
{
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link.
    const int descriptor = open(path.CString(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    const std::optional<uid_t> guard = ScriptGuardUser();
    // Checks the descriptor and not the path, so the file examined is the one read below even if
    // the path is replaced meanwhile.
    bool ok = !guard || VFoundation::Platform::IsProtectedFromOtherUsers(descriptor, *guard);
    std::string bytes;
    char buffer[65536];
    while (ok)
    {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0)
        {
            // A read error drops what was gathered; text is assigned only after the whole file was
            // read.
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    if (!ok) return false;
    if (!path.HasPathExtension("krox", true))
    {
        text = std::move(bytes);
        return true;
    }
    // As the plain copy would be written: up to the first byte that became
    // zero, then one line feed.
    text = UnscrambleScriptText(bytes);
    // The scrambled bytes 0x73 0x0A become "i" and zero; the text is cut at the zero and ends as
    // "i" and a line feed.
    const size_t end = text.find('\0');
    if (end != std::string::npos) text.erase(end);
    text.push_back('\n');
    return true;
}
