#include "Styles.h"

#include "CtrlStyle.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "VColour.h"
#include "VFileManager.h"
#include "VFontManager.h"

#include <filesystem>
#include <string>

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
    const std::filesystem::path target = std::filesystem::canonical(link.StdString(), error);
    if (error) return false;
    const std::filesystem::path base = std::filesystem::canonical(folder.StdString(), error);
    if (error) return false;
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
    bool isFolder = false;
    if (VFileManager::FileExistsAtPath(path, &isFolder) && !isFolder) VCtrl::CtrlStyle::LoadStyleSheet(path);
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
    const bool differs = sheetPath != defaultPath;

    if (auto fonts = VFileManager::DirectoryContentsAtPath(defaultPath.CString(), "ttf", true, true, true, false))
        for (const auto& entry : *fonts)
            if (!entry->isDirectory) VCtrl::VFontManager::LoadFontDynamically(entry->filename, 1);

    for (const char* file : {kColoursFileName, kFontsFileName, kStylesFileName})
    {
        LoadIfPresent(Joined(defaultPath, file));
        if (differs) LoadIfPresent(Joined(sheetPath, file));
    }
}

VCtrl::SColour Styles::GetNamedColour(const SString& name)
{
    static const VCtrl::SColour kWhite(255, 255, 255, 255);
    if (name.IsEmpty()) return kWhite;
    const VFoundation::VObjectRef<VCtrl::VColour> colour = VCtrl::VColour::FindNamedColour(name);
    return colour ? VCtrl::SColour(*colour) : kWhite;
}
