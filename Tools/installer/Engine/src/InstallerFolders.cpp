/*
 * Turns the install root, the installing user and the executable's location into the fourteen
 * paths that a script's variables start from. MakeFolderMap takes its outside knowledge from an
 * IFacts object, and SystemFacts supplies the one that reads the running process. Building a map
 * also touches the disk, because the run folder is made on the way.
 */
#include "InstallerFolders.h"

#include "Application.h"
#include "VPath.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

using VFoundation::SString;
namespace Platform = VFoundation::Platform;

namespace InstallerFolders {

namespace {

class ProcessFacts final : public IFacts
{
public:
    const Platform::IFolderFacts& Process() const override { return Platform::SystemFolderFacts(); }

    std::string ApplicationPath() const override { return Application::GetApplicationPath().StdString(); }

    std::string MakeRunFolder(const std::string& base) const override
    {
        // An existing base is accepted. mkdir makes one level only, so a missing parent ends here
        // with an empty string.
        if (mkdir(base.c_str(), 0755) != 0 && errno != EEXIST) return std::string();
        std::string pattern = base + "/Dorvane-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so it gets a writable copy with its
        // own terminating null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) return std::string();
        return std::string(buffer.data());
    }
};

// An empty home stays empty; joining it would give "/.local/share", a path at the file system's
// root.
SString UserFolder(const std::string& home, const char* sub)
{
    return home.empty() ? SString() : SString(home + "/" + sub);
}

} // namespace

const IFacts& SystemFacts()
{
    static const ProcessFacts facts;
    return facts;
}

SString BundleParentFolder(const SString& applicationPath)
{
    SString folder = applicationPath;
    // Four cuts remove the file, platform folder, Contents and bundle:
    // /opt/D/App.app/Contents/x86_64-linux/App becomes /opt/D.
    for (int i = 0; i < 4; ++i) VFoundation::VPath::DeleteLastPathComponent(folder);
    return folder;
}

FolderMap MakeFolderMap(const IFacts& facts, const char* userName)
{
    const Platform::IFolderFacts& process = facts.Process();
    const std::string root = Platform::InstallRoot(process);
    FolderMap map;

    if (userName)
    {
        const std::string home = Platform::InstallingUserHomeFolder(process, userName);
        map.profile = home;
        map.desktop = Platform::UserDirFolderOfHome(process, home, "DESKTOP", "Desktop");
        map.documents = Platform::UserDirFolderOfHome(process, home, "DOCUMENTS", "Documents");
        map.userAppSupport = UserFolder(home, kUserDataFolder);
    }
    else
    {
        map.profile = Platform::HomeFolder(process);
        map.desktop = Platform::UserDirFolder(process, "DESKTOP", "Desktop");
        map.documents = Platform::UserDirFolder(process, "DOCUMENTS", "Documents");
        map.userAppSupport = Platform::DataHomeFolder(process);
    }

    map.os = root + kSystemDataFolder;
    map.temp = facts.MakeRunFolder(root + kTemporaryFolder);
    map.rtas = root + kRTASFolder;
    map.cwd = BundleParentFolder(facts.ApplicationPath());
    map.systemAppSupport = root + kSystemDataFolder;
    map.font = root + kFontFolder;
    map.programFiles = root + kProgramFilesFolder;
    map.system = root + kSystemFolder;
    map.vst = root + kPlugInFolder;
    map.au = root + kAUFolder;
    return map;
}

} // namespace InstallerFolders
