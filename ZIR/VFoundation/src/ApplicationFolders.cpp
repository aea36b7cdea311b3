#include "ApplicationFolders.h"

#include "Application.h"
#include "PlatformFolders.h"

namespace VFoundation {

SString ApplicationFolders::GetUserHomeFolder()
{
    return Platform::HomeFolder(Platform::SystemFolderFacts());
}

SString ApplicationFolders::GetUserDocumentsFolder()
{
    return Platform::UserDirFolder(Platform::SystemFolderFacts(), "DOCUMENTS", "Documents");
}

SString ApplicationFolders::GetUserApplicationSupportFolder()
{
    return Platform::DataHomeFolder(Platform::SystemFolderFacts());
}

SString ApplicationFolders::GetSystemApplicationSupportFolder()
{
    return Platform::SystemDataFolder();
}

SString ApplicationFolders::GetDesktopFolder()
{
    return Platform::UserDirFolder(Platform::SystemFolderFacts(), "DESKTOP", "Desktop");
}

SString ApplicationFolders::GetDownloadsFolder()
{
    return Platform::UserDirFolder(Platform::SystemFolderFacts(), "DOWNLOAD", "Downloads");
}

SString ApplicationFolders::GetFontsFolder()
{
    // The machine-wide fonts folder that fontconfig reads, below the install root.
    SString folder(Platform::UnderInstallRoot(Platform::SystemFolderFacts(), "/usr/local/share"));
    folder.AppendPathComponent("fonts");
    return folder;
}

SString ApplicationFolders::GetTempFolder()
{
    SString module = Application::GetModuleGlobalString(Application::kGlobalStringModuleName);
    if (module.IsEmpty()) module = "VFoundation";
    return Platform::PrivateTemporaryFolder(Platform::SystemFolderFacts(), module.StdString());
}

} // namespace VFoundation
