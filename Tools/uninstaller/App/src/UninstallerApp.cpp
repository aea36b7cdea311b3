/*
 * Finds the uninstall record of the product this process was started beside, loads it and hands it
 * to the window. The folders and the product's name are derived from the application path, apart
 * from the log folder, so that path must be set before any search. FindUninstallRecord passes its
 * candidates through Take in a fixed order and turns to the user last. RunUninstaller returns -1
 * when there is no usable record, throws when a record will not parse, and otherwise returns the
 * window's status.
 */
#include "UninstallerApp.h"

#include "Application.h"
#include "FileDialog.h"
#include "PlatformFolders.h"
#include "UninstallScriptParser.h"
#include "UninstallerUI.h"
#include "VException.h"
#include "VFileManager.h"
#include "VLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

using VFoundation::SString;
namespace Platform = VFoundation::Platform;

namespace {

constexpr const char kUninstallerSuffix[] = " Uninstaller";
// The path file holds one path without a line end.
constexpr size_t kPathFileLimit = 1023;

SString WithoutComponents(SString path, int count)
{
    for (int i = 0; i < count; ++i) path.DeleteLastPathComponent();
    return path;
}

bool IsPlainFile(const SString& path)
{
    bool isFolder = false;
    return VFoundation::VFileManager::FileExistsAtPath(path, &isFolder) && !isFolder;
}

// The empty test is what lets the finders below return an empty string for "nothing". On failure
// path keeps its old value, so the next candidate can be tried.
bool Take(const SString& candidate, SString& path)
{
    if (candidate.IsEmpty() || !IsPlainFile(candidate)) return false;
    path = candidate;
    return true;
}

// The first "*.path" file of the bundle's resources by name: the record's
// full path. Nothing when it cannot be read.
SString PathFromPathFile()
{
    const SString resources = GetUninstallerResourcesFolder();
    auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(resources.CString(), "path", true, true, false,
                                                                      false);
    if (!listing) return SString();
    for (const auto& entry : *listing)
    {
        if (entry->isDirectory) continue;
        // The first entry that is not a folder decides: if it cannot be opened the result is
        // empty, and later files are not tried.
        const int descriptor = open(entry->filename.CString(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return SString();
        std::string text(kPathFileLimit, '\0');
        size_t got = 0;
        // One read may return less than was asked for, so it goes on until the limit, the end of
        // the file or an error. An error keeps the bytes already read.
        while (got < kPathFileLimit)
        {
            const ssize_t n = read(descriptor, text.data() + got, kPathFileLimit - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        close(descriptor);
        text.resize(got);
        // A path ends at its first zero byte, as a C string would.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        return SString(text.c_str());
    }
    return SString();
}

// Plain visible "tuv" files directly inside the product folder, by name,
// whose name without extension holds the product's name.
SString ScanProductFolder(const SString& folder, const SString& product)
{
    auto listing =
        VFoundation::VFileManager::DirectoryContentsAtPath(folder.CString(), "tuv", true, true, true, false);
    if (!listing) return SString();
    const std::string name = product.StdString();
    for (const auto& entry : *listing)
    {
        if (entry->isDirectory || entry->isHidden) continue;
        const std::string stem =
            entry->filename.GetLastPathComponent().CopyWithPathExtensionDeleted().StdString();
        // The product's name may stand anywhere in the stem: for Torva2 both "Torva2_uninstaller"
        // and "Old Torva2 copy" match. The first match in the listing wins.
        if (stem.find(name) != std::string::npos && IsPlainFile(entry->filename)) return entry->filename;
    }
    return SString();
}

} // namespace

SString GetProductFolder()
{
    // /opt/Torva2/Torva2 Uninstaller.app/Contents/x86_64-linux/Quillet loses four components and
    // becomes /opt/Torva2.
    return WithoutComponents(SString(Application::GetApplicationPath()), 4);
}

SString GetProductName()
{
    std::string name = GetProductFolder().GetLastPathComponent().CopyWithPathExtensionDeleted().StdString();
    const std::string suffix(kUninstallerSuffix);
    // The length is compared first, since the subtraction would wrap round for names shorter than
    // the 12 characters of the suffix. "Torva2 Uninstaller" becomes "Torva2"; "Torva2" stays as it
    // is.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return SString(name.c_str());
}

SString GetUninstallerResourcesFolder()
{
    return WithoutComponents(SString(Application::GetApplicationPath()), 2).CopyWithPathComponentAppended("Resources");
}

SString GetUninstallLogFolder()
{
    return SString(Platform::UnderInstallRoot(Platform::SystemFolderFacts(), "/var/log/Vendrasil").c_str());
}

bool FindUninstallRecord(SString& path)
{
    const SString folder = GetProductFolder();
    const SString product = GetProductName();
    const SString recordName = product + kRecordFileSuffix;

    // The copy beside the product wins over the one in the log folder when both exist.
    if (Take(folder.CopyWithPathComponentAppended(recordName), path)) return true;

    const SString logged = GetUninstallLogFolder().CopyWithPathComponentAppended(recordName);
    VFoundation::VLog::Trace(kRecordTraceLine, logged.CString());
    if (Take(logged, path)) return true;

    // The path file is read, and after it the folder scanned, only when both named records are
    // absent.
    if (Take(PathFromPathFile(), path)) return true;
    if (Take(ScanProductFolder(folder, product), path)) return true;

    VCtrl::FileDialog::AlertBox(SString::WithFormat<2047>(kRecordNotFoundAlert, product.CString()).CString());
    SString chosen;
    if (!VCtrl::FileDialog::RunOpenFileDialog(
            kRecordDialogTitle, folder,
            VCtrl::FileDialog::FileFilter::GetSingleFilters("tuv", kRecordFilterDescription), chosen))
    {
        VCtrl::FileDialog::AlertBox(kRecordNeededAlert);
        return false;
    }
    // The user's choice has to pass the same plain-file test; if it fails, the caller's alert is
    // the one the user sees.
    return Take(chosen, path);
}

int RunUninstaller(const SString& userName)
{
    SString path;
    if (!FindUninstallRecord(path))
    {
        VCtrl::FileDialog::AlertBox(kCannotContinueAlert);
        return -1;
    }
    CUninstallScriptParser parser(userName);
    if (!parser.Load(path))
    {
        // A record we cannot believe is never worked on as root.
        if (parser.GetTrustVerdict() != RecordTrust::Verdict::kTrusted)
        {
            VCtrl::FileDialog::AlertBox(SString::WithFormat<2047>(kRecordUntrustedAlert, path.CString()).CString());
            return -1;
        }
        // Nothing here catches this; it leaves through RunArguments to the error reporting that
        // main wraps around it.
        throw std::runtime_error(kRecordParseFailure);
    }
    // The window keeps a pointer to this local parser. That holds because the call returns only
    // after the event loop has ended.
    return RunUninstallerWindow(parser);
}
