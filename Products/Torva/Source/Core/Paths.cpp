/*
 * Derives each path from one of three bases, the bundle, the user's data root or the documents
 * folder, by appending fixed components. An unknown base gives an empty text that passes unchanged
 * through Join and Created, so callers test the result for emptiness. Nothing is cached here: each
 * call asks for its base again. Folder creation runs through ConstructFolderAsRequired, which
 * treats two folders below the data root as private and any other as ordinary.
 */
#include "Paths.h"

#include "Application.h"
#include "ApplicationFolders.h"
#include "Defines.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PlatformBundle.h"
#include "PlatformFolders.h"
#include "VFileManager.h"
#include "VLog.h"

#include <initializer_list>
#include <unistd.h>

using VFoundation::ApplicationFolders;
using VFoundation::SString;
using VFoundation::VFileManager;

namespace {

constexpr unsigned short kFolderMode = 0755;

// Empty stays empty: a relative path would land wherever the host's working
// folder happens to be.
SString Join(const SString& base, std::initializer_list<const char*> components)
{
    if (base.IsEmpty()) return SString();
    SString path(base);
    for (const char* component : components)
        path.AppendPathComponent(component);
    return path;
}

SString ProductFolderIn(const SString& folder)
{
    return Join(folder, {Defines::kDeveloperName, Defines::kName});
}

SString Bundle(std::initializer_list<const char*> components)
{
    return Join(Paths::GetBundlePath(), components);
}

SString Root(std::initializer_list<const char*> components)
{
    return Join(Paths::GetUserLocalRootPath(), components);
}

SString DocumentsRoot(std::initializer_list<const char*> components)
{
    return Join(Paths::GetUserLocalDocumentsPath(), components);
}

SString WithoutTrailingSeparators(SString path)
{
    // The length test keeps "/" itself: "/a/b//" becomes "/a/b", while "//" stops at "/".
    while (path.GetLength() > 1 && path.HasSuffix("/", false))
        path.Truncate(path.GetLength() - 1);
    return path;
}

bool IsPrivateFolder(const SString& path)
{
    const SString folder = WithoutTrailingSeparators(path);
    const SString root = Paths::GetUserLocalRootPath();
    // With an empty root both joins below would be empty too, and an empty path would then count
    // as private.
    if (root.IsEmpty()) return false;
    // Whole texts are compared: "Temp/" under the root matches once trimmed, "Temp/x" does not and
    // is made as an ordinary folder.
    return folder == Join(root, {Paths::kTempFolderName}) || folder == Join(root, {Paths::kMessageLogFolderName});
}

// Hands the path back even when the folder could not be made; the failure is only traced, so a
// caller must not take a non-empty result as proof that the folder exists.
SString Created(const SString& path)
{
    Paths::ConstructFolderAsRequired(path);
    return path;
}

} // namespace

SString Paths::GetBundlePath()
{
    SString executable(Application::GetApplicationPath());
    if (executable.IsEmpty()) return SString();
    // For ".../Contents/x86_64-linux/a.so" this gives ".../Contents/x86_64-linux"; its last
    // component matches the binary folder's name, and one more step up gives ".../Contents". A
    // module loaded from elsewhere fails the match, so the bundle paths are empty for it.
    SString binaries = executable.GetDirectoryComponent();
    if (binaries.GetLastPathComponent() != VFoundation::Platform::kBundleBinaryFolder)
    {
        VFoundation::VLog::Trace("Paths: %s stands in no bundle\n", executable.CString());
        return SString();
    }
    return binaries.GetDirectoryComponent();
}

SString Paths::GetResourcePath()
{
    // Two nested folders of the same name: this is the inner one, which holds the styles, while
    // metronomes, templates and effects sit one level up, in the folder GetSystemFolderPath
    // returns.
    return Bundle({"Resources", "Resources"});
}

SString Paths::GetSystemFolderPath()
{
    return Bundle({"Resources"});
}

SString Paths::GetMetronomesPath()
{
    return Bundle({"Resources", "Metronomes"});
}

SString Paths::GetUserLocalRootPath()
{
    return ProductFolderIn(ApplicationFolders::GetUserApplicationSupportFolder());
}

SString Paths::GetUserLocalSystemPath()
{
    return Root({kSystemFolderName});
}

SString Paths::GetTempPath()
{
    return Created(Root({kTempFolderName}));
}

SString Paths::GetSearchesPath()
{
    return Created(Root({"Searches"}));
}

SString Paths::GetShortlistsPath(bool factory)
{
    return Created(factory ? Bundle({"Resources", "Shortlists"}) : Root({"Shortlists"}));
}

SString Paths::GetSwingTemplatePath(bool factory)
{
    return Created(factory ? Bundle({"Resources", "Swing Templates"}) : Root({kSystemFolderName, "Swing Templates"}));
}

SString Paths::GetPatternTemplatePath()
{
    return Created(Bundle({"Resources", "Pattern Templates"}));
}

SString Paths::GetTempSamplesPath()
{
    return Root({"Recorded Samples"});
}

SString Paths::GetMessageLogPath()
{
    return Root({kMessageLogFolderName});
}

SString Paths::GetContentPackDatabasePath()
{
    return Root({kSystemFolderName, "ContentPacks.xml"});
}

SString Paths::GetFavouritesPath()
{
    return Root({kSystemFolderName, "Favourites.xml"});
}

SString Paths::GetSearchDatabasePath()
{
    return Root({kSystemFolderName, "Searches.xml"});
}

SString Paths::GetShortlistsDatabasePath()
{
    return Root({kSystemFolderName, "Shortlists.xml"});
}

SString Paths::GetDefaultPresetPath()
{
    SString path = Root({kSystemFolderName, "DefaultPreset"});
    // Keeps the empty case empty, so that an unknown root cannot turn into a bare file extension.
    if (!path.IsEmpty()) path.AppendPathExtension(Defines::kFileExtensionPreset);
    return path;
}

SString Paths::GetUserLocalDocumentsPath()
{
    const SString fallback = GetDefaultUserDocumentsFolder();
    const SString setting = Options::ReadString(SString(OptionKeys::kOptionKeyGlobalLocalPath), fallback);
    // The fallback passed to ReadString covers only an absent key; an entry stored as empty text
    // comes back empty and is caught here.
    return setting.IsEmpty() ? fallback : setting;
}

SString Paths::GetDefaultUserDocumentsFolder()
{
    return ProductFolderIn(ApplicationFolders::GetUserDocumentsFolder());
}

SString Paths::GetGlobalStylesPath(bool user)
{
    return user ? DocumentsRoot({"Styles"}) : Join(GetResourcePath(), {"Styles"});
}

SString Paths::GetSystemEffectsPath()
{
    return Bundle({"Resources", kEffectFolderName});
}

SString Paths::GetUserEffectsPath()
{
    return DocumentsRoot({kEffectFolderName});
}

SString Paths::GetSystemEffectsChainPath()
{
    return Bundle({"Resources", kEffectChainFolderName});
}

SString Paths::GetUserEffectsChainPath()
{
    return DocumentsRoot({kEffectChainFolderName});
}

bool Paths::ConstructFolderAsRequired(const SString& path)
{
    if (path.IsEmpty()) return false;
    if (IsPrivateFolder(path))
    {
        // The parents are ordinary user data; the folder itself holds host
        // chunks and logs and must be the user's alone (and no link).
        const SString parent = WithoutTrailingSeparators(path).GetDirectoryComponent();
        if (!VFileManager::DirectoryExistsAtPath(parent) &&
            !VFileManager::CreateFullDirectoryAtPathWithAttributes(parent, kFolderMode))
        {
            VFoundation::VLog::Trace("Paths: cannot create %s\n", parent.CString());
            return false;
        }
        // Runs on each call, even for a folder that already exists, so that its privacy is checked
        // again; ordinary folders return early below once they exist and keep the mode they have.
        if (VFoundation::Platform::EnsurePrivateFolder(WithoutTrailingSeparators(path).StdString(), getuid()))
            return true;
        VFoundation::VLog::Trace("Paths: %s is not a private folder of this user\n", path.CString());
        return false;
    }
    if (VFileManager::DirectoryExistsAtPath(path)) return true;
    if (VFileManager::CreateFullDirectoryAtPathWithAttributes(path, kFolderMode)) return true;
    VFoundation::VLog::Trace("Paths: cannot create %s\n", path.CString());
    return false;
}
