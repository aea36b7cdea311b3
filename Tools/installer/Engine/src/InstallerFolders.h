#pragma once
// The folders an install script names through the built-in variables. Every
// system folder lies under the install root R ($VENDRASIL_INSTALL_ROOT, empty
// without it); the user's folders belong to the installing user (UNAME), never
// to the raised process's own $HOME.

#include "PlatformFolders.h"
#include "SString.h"

#include <string>

namespace InstallerFolders {

// The system folders below R.
constexpr const char kSystemDataFolder[] = "/usr/local/share";
constexpr const char kFontFolder[] = "/usr/local/share/fonts";
constexpr const char kPlugInFolder[] = "/usr/local/lib/lxvst";
constexpr const char kAUFolder[] = "/usr/local/lib/Vendrasil/Components";
constexpr const char kRTASFolder[] = "/usr/local/lib/Vendrasil/Plug-ins";
constexpr const char kProgramFilesFolder[] = "/opt";
constexpr const char kSystemFolder[] = "/usr";
constexpr const char kHomesFolder[] = "/home";
constexpr const char kTemporaryFolder[] = "/tmp";

// The user folders below a user's home.
constexpr const char kUserDataFolder[] = ".local/share";

// Where the folders come from; tests give their own.
class IFacts
{
public:
    virtual ~IFacts() = default;
    // Environment, the process's own home and its files.
    virtual const VFoundation::Platform::IFolderFacts& Process() const = 0;
    // The installer's executable inside its bundle; empty when unknown.
    virtual std::string ApplicationPath() const = 0;
    // Makes a new private (0700) folder inside base for this run; empty on failure.
    virtual std::string MakeRunFolder(const std::string& base) const = 0;
};

// The running process's facts.
const IFacts& SystemFacts();

// The built-in folders in the order the parser defines them.
struct FolderMap
{
    VFoundation::SString profile;          // PROFILE_FOLDER
    VFoundation::SString os;               // OS_FOLDER
    VFoundation::SString temp;             // TEMP_FOLDER
    VFoundation::SString desktop;          // DESKTOP_FOLDER
    VFoundation::SString documents;        // DOCUMENTS_FOLDER
    VFoundation::SString rtas;             // RTAS_FOLDER
    VFoundation::SString cwd;              // CWD_FOLDER
    VFoundation::SString systemAppSupport; // SYSTEM_APP_SUPPORT
    VFoundation::SString userAppSupport;   // USER_APP_SUPPORT
    VFoundation::SString font;             // FONT_FOLDER
    VFoundation::SString programFiles;     // PROGRAMFILES_FOLDER
    VFoundation::SString system;           // SYSTEM_FOLDER
    VFoundation::SString vst;              // VST_FOLDER
    VFoundation::SString au;               // AU_FOLDER
};

// The user folders come from the named user's home (R/home/<name> under a
// root, else the account's), or from the process's own home without a name.
// TEMP_FOLDER is made here, a new 0700 folder under R/tmp.
FolderMap MakeFolderMap(const IFacts& facts, const char* userName);

// The folder that holds the application bundle of an executable at
// <folder>/<Name>.app/Contents/x86_64-linux/<Name>.
VFoundation::SString BundleParentFolder(const VFoundation::SString& applicationPath);

} // namespace InstallerFolders
