/*
 * Builds the program's paths from three roots: the executable's location for shipped resources,
 * the user's application support folder for data, and the platform's state folder for logs. The
 * other getters append to one of these. Asking for a path under the data folder also creates that
 * folder, while the log folder is created only through MakeLogFileFolder.
 */
#include "Paths.h"

#include "Application.h"
#include "ApplicationFolders.h"
#include "Bracklin.h"
#include "PlatformFolders.h"
#include "VFileManager.h"
#include "VRegistry.h"

using VFoundation::SString;

namespace {

// Private to the user: the running downloads and the log live below.
constexpr unsigned short kPrivateFolderBits = 0700;

SString Below(const SString& folder, const char* component)
{
    return folder.CopyWithPathComponentAppended(component);
}

// The mode applies only to a folder created here; an existing one keeps its own. The path comes
// back even if creation failed, so a caller that needs the folder has to test for it.
SString MadeFolder(const SString& path)
{
    if (!path.IsEmpty() && !VFoundation::VFileManager::DirectoryExistsAtPath(path))
        VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes(path, kPrivateFolderBits);
    return path;
}

} // namespace

SString Paths::GetResourcesFolder()
{
    // For example, /x/Contents/MacOS/app becomes /x/Contents and then /x/Contents/Resources.
    SString path(Application::GetApplicationPath());
    path.DeleteLastPathComponent();
    path.DeleteLastPathComponent();
    return Below(path, "Resources");
}

SString Paths::GetLanguageFolder()
{
    return Below(GetResourcesFolder(), "Languages");
}

SString Paths::GetNameMapSystemPath()
{
    return Below(GetResourcesFolder(), "NameMap.xml");
}

SString Paths::GetSystemPath()
{
    SString path = VFoundation::ApplicationFolders::GetUserApplicationSupportFolder();
    // Appending to an empty path would give a relative one, and the folder would be made under the
    // current directory.
    if (path.IsEmpty()) return path;
    path.AppendPathComponent("Vendrasil");
    path.AppendPathComponent("Bracklin");
    return MadeFolder(path);
}

SString Paths::GetNameMapUserPath()
{
    return Below(GetSystemPath(), "NameMap.xml");
}

SString Paths::GetRunningDownloadsPath()
{
    return Below(GetSystemPath(), "RunningDownloads");
}

SString Paths::GetScrapeDownloadsPath()
{
    return Below(GetSystemPath(), "ScrapeURL");
}

SString Paths::GetLogFileFolder()
{
    namespace Platform = VFoundation::Platform;
    const std::string state = Platform::StateHomeFolder(Platform::SystemFolderFacts());
    if (state.empty()) return SString();
    return Below(SString(state.c_str()), "Vendrasil");
}

SString Paths::GetLogFilePath()
{
    return Below(GetLogFileFolder(), "Vendrasil Bracklin.log");
}

SString Paths::GetHistoryFilePath()
{
    return Below(GetLogFileFolder(), "History.log");
}

SString Paths::GetDownloadsPath()
{
    SString location;
    // A stored location is used exactly as it is; "Vendrasil" is added only to the default.
    if (Bracklin::Settings().ReadStringForKeyInScope("DownloadLocation", location, true)) return location;
    return Below(VFoundation::ApplicationFolders::GetDownloadsFolder(), "Vendrasil");
}

bool Paths::MakeLogFileFolder()
{
    const SString folder = GetLogFileFolder();
    // The second existence test is what detects a failed creation.
    return !folder.IsEmpty() && VFoundation::VFileManager::DirectoryExistsAtPath(MadeFolder(folder));
}
