/*
 * Finds the style sheet folders, settles which one the setting selects, and loads it over the
 * default sheet into the toolkit's registries. The setting gives a name, the name is matched
 * against the listed folders to give a path, and LoadLocked reads the files of both sheets in a
 * fixed order. That load leaves a record in s_loaded, which EnsureStylesLoaded compares with the
 * disk to decide whether a new load is needed. The record is used only under s_loadMutex, and the
 * helpers whose names end in Locked expect their caller to hold it.
 */
#include "Styles.h"

#include "CtrlStyle.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "VColour.h"
#include "VFileManager.h"
#include "VFontManager.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VFileManager;

namespace {

constexpr const char kDefaultName[] = "Torva2";

SString Joined(const SString& folder, const char* name)
{
    SString path(folder);
    path.AppendPathComponent(name);
    return path;
}

// "Torva2" becomes "Torva2.style" inside the given folder. The name goes into the path as it is,
// so a name from the setting must pass IsPlainName first.
SString SheetFolder(const SString& stylesFolder, const SString& name)
{
    return Joined(stylesFolder, name.CString()).AppendPathExtension(Styles::kStyleSheetExtension);
}

// A name the setting may hold: one folder name, never a way out of the
// style folder.
bool IsPlainName(const SString& name)
{
    const std::string& text = name.StdString();
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos;
}

// Whether the link leads to a folder inside the style folder.
bool StaysInside(const SString& link, const SString& folder)
{
    std::error_code error;
    // Resolves links on both sides so that real locations are compared. It also fails for a path
    // that does not exist, so a dangling link is refused.
    const std::filesystem::path target = std::filesystem::canonical(link.StdString(), error);
    if (error) return false;
    const std::filesystem::path base = std::filesystem::canonical(folder.StdString(), error);
    if (error) return false;
    // For the base /styles, a target /styles/A.style gives "A.style", while /styles2/A.style gives
    // "../styles2/A.style" and is refused. Comparing whole components keeps a folder that merely
    // shares the prefix from passing.
    const auto relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

void AppendSheets(const SString& folder, std::vector<SString>& sheets)
{
    if (folder.IsEmpty() || !VFileManager::DirectoryExistsAtPath(folder)) return;
    auto listing = VFileManager::DirectoryContentsAtPath(folder.CString(), Styles::kStyleSheetExtension, true, true,
                                                         true, true);
    if (!listing) return;
    for (const auto& entry : *listing)
    {
        if (!entry->isDirectory || !entry->filename.HasPathExtension(Styles::kStyleSheetExtension, false)) continue;
        if (entry->isSymlink && !StaysInside(entry->filename, folder)) continue;
        sheets.push_back(entry->filename);
    }
}

void LoadIfPresent(const SString& path)
{
    // A folder that bears a sheet file's name is skipped as if the file were missing.
    bool isFolder = false;
    if (VFileManager::FileExistsAtPath(path, &isFolder) && !isFolder) VCtrl::CtrlStyle::LoadStyleSheet(path);
}

void LoadFonts(const SString& defaultPath)
{
    if (auto fonts = VFileManager::DirectoryContentsAtPath(defaultPath.CString(), "ttf", true, true, true, false))
        for (const auto& entry : *fonts)
            if (!entry->isDirectory) VCtrl::VFontManager::LoadFontDynamically(entry->filename, 1);
}

// The whole file, or none when it is no readable regular file.
std::optional<std::string> ReadBytes(const SString& path)
{
    const int fd = ::open(path.CString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info;
    // A folder can be opened read-only too, so the type is checked on the open descriptor before
    // reading.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    {
        std::string text;
        char buffer[16384];
        for (;;)
        {
            // A short read is not the end; only 0 is. An interrupted read is tried again, and
            // another error leaves bytes unset, so half a file never passes for a whole one. An
            // empty file gives an empty string, which differs from none.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<size_t>(n));
            else if (n == 0)
            {
                bytes = std::move(text);
                break;
            }
            else if (errno != EINTR)
                break;
        }
    }
    ::close(fd);
    return bytes;
}

// What the registries were last loaded from: the two sheet folders and each
// sheet file in load order with the bytes read just before its load.
struct LoadedStyles
{
    struct File
    {
        SString path;
        // None when the file was missing or unreadable at the load.
        std::optional<std::string> bytes;
    };
    bool valid = false;
    SString sheetPath, defaultPath;
    std::vector<File> files;
};

// Held for a whole load: the registries change only under it.
std::mutex s_loadMutex;
LoadedStyles s_loaded;

// For a sheet other than the default this gives six files: the default's colours, the sheet's
// colours, then fonts and styles in the same pairs. For the default sheet itself it gives three,
// so nothing is loaded twice.
std::vector<SString> SheetFiles(const SString& defaultPath, const SString& sheetPath)
{
    std::vector<SString> files;
    for (const char* file : {Styles::kColoursFileName, Styles::kFontsFileName, Styles::kStylesFileName})
    {
        files.push_back(Joined(defaultPath, file));
        if (sheetPath != defaultPath) files.push_back(Joined(sheetPath, file));
    }
    return files;
}

void LoadLocked(const SString& sheetPath, const SString& defaultPath)
{
    s_loaded.valid = false; // a load cut short leaves no record to trust
    LoadFonts(defaultPath);
    // Filled apart from s_loaded and moved in last, so an exception on the way leaves the record
    // invalid.
    LoadedStyles loaded{true, sheetPath, defaultPath, {}};
    for (const SString& file : SheetFiles(defaultPath, sheetPath))
    {
        // Read first: a file changed during its load reads as changed next time.
        loaded.files.push_back({file, ReadBytes(file)});
        LoadIfPresent(file);
    }
    s_loaded = std::move(loaded);
}

// Reads the recorded files again and compares contents, not times. Two missing reads compare
// equal, so a file absent then and now counts as unchanged, while one that has appeared or gone
// forces a load.
bool IsLoadedLocked(const SString& sheetPath, const SString& defaultPath)
{
    if (!s_loaded.valid || s_loaded.sheetPath != sheetPath || s_loaded.defaultPath != defaultPath) return false;
    for (const LoadedStyles::File& file : s_loaded.files)
        if (ReadBytes(file.path) != file.bytes) return false;
    return true;
}

} // namespace

SString Styles::GetDefaultStyleSheetName()
{
    return SString(kDefaultName);
}

SString Styles::GetDefaultStyleSheetPath()
{
    return SheetFolder(Paths::GetGlobalStylesPath(false), SString(kDefaultName));
}

std::vector<SString> Styles::GetStyleSheets()
{
    std::vector<SString> sheets;
    AppendSheets(Paths::GetGlobalStylesPath(true), sheets);
    // The user's folder must come first: GetPathToSelectedStyleSheet takes the first match.
    AppendSheets(Paths::GetGlobalStylesPath(false), sheets);
    return sheets;
}

SString Styles::GetRegistryDefinedStyleSheet()
{
    const SString name = Options::ReadString(SString(OptionKeys::kOptionKeyStyleSheetName), SString(kDefaultName));
    if (!IsPlainName(name)) return SString(kDefaultName);
    for (const bool user : {false, true})
    {
        const SString folder = Paths::GetGlobalStylesPath(user);
        if (!folder.IsEmpty() && VFileManager::DirectoryExistsAtPath(SheetFolder(folder, name))) return name;
    }
    return SString(kDefaultName);
}

SString Styles::GetPathToSelectedStyleSheet()
{
    const SString name = GetRegistryDefinedStyleSheet();
    // Compares the folder name without its extension, so "Torva2.style" matches "Torva2". A name
    // the listing leaves out falls through to the default sheet's path.
    for (const SString& path : GetStyleSheets())
        if (path.GetLastPathComponent().CopyWithPathExtensionDeleted() == name) return path;
    return GetDefaultStyleSheetPath();
}

void Styles::InitializeStyles()
{
    InitializeStyles(GetPathToSelectedStyleSheet());
}

void Styles::InitializeStyles(const SString& sheetPath)
{
    const SString defaultPath = GetDefaultStyleSheetPath();
    const std::lock_guard<std::mutex> lock(s_loadMutex);
    LoadLocked(sheetPath, defaultPath);
}

void Styles::EnsureStylesLoaded()
{
    const SString sheetPath = GetPathToSelectedStyleSheet();
    const SString defaultPath = GetDefaultStyleSheetPath();
    // One lock spans both the check and the load, so no other thread can load between them.
    const std::lock_guard<std::mutex> lock(s_loadMutex);
    if (IsLoadedLocked(sheetPath, defaultPath))
        LoadFonts(defaultPath); // a font added to the default sheet since still loads
    else
        LoadLocked(sheetPath, defaultPath);
}

void Styles::ForgetLoadedStyles()
{
    const std::lock_guard<std::mutex> lock(s_loadMutex);
    s_loaded = LoadedStyles{};
}

VCtrl::SColour Styles::GetNamedColour(const SString& name)
{
    static const VCtrl::SColour kWhite(255, 255, 255, 255);
    if (name.IsEmpty()) return kWhite;
    const VFoundation::VObjectRef<VCtrl::VColour> colour = VCtrl::VColour::FindNamedColour(name);
    return colour ? VCtrl::SColour(*colour) : kWhite;
}
