#pragma once
// Every folder and fixed file of the product: inside the bundle's Contents
// folder (resources, factory content), in the user's data folder (the root,
// $XDG_DATA_HOME/Vendrasil/Torva2) and in the user's documents folder. Each
// call returns a new path text without a trailing separator; a path whose base
// folder is unknown is empty, and nothing is created for it. Folders are made
// 0755 under the umask, "Temp" and "MessageLogs" 0700. Editor and job threads.

#include "SString.h"

class Paths
{
public:
    static constexpr const char kSystemFolderName[] = "System";
    static constexpr const char kTempFolderName[] = "Temp";
    static constexpr const char kEffectFolderName[] = "Effects";
    static constexpr const char kEffectChainFolderName[] = "Effect Chains";
    static constexpr const char kMessageLogFolderName[] = "MessageLogs";

    // The bundle's Contents folder: the module's executable path without
    // "x86_64-linux/<name>.so". Empty when the module stands in no bundle.
    static VFoundation::SString GetBundlePath();

    static VFoundation::SString GetResourcePath();
    static VFoundation::SString GetSystemFolderPath();
    static VFoundation::SString GetMetronomesPath();

    static VFoundation::SString GetUserLocalRootPath();
    static VFoundation::SString GetUserLocalSystemPath();
    // Created when missing (private).
    static VFoundation::SString GetTempPath();
    // Created when missing.
    static VFoundation::SString GetSearchesPath();
    // factory: the bundle's shortlists; otherwise the user's. Created when missing.
    static VFoundation::SString GetShortlistsPath(bool factory);
    // factory: the bundle's swing templates; otherwise the user's. Created when missing.
    static VFoundation::SString GetSwingTemplatePath(bool factory);
    // Created when missing.
    static VFoundation::SString GetPatternTemplatePath();
    static VFoundation::SString GetTempSamplesPath();
    // Never created here; whoever writes logs makes it with ConstructFolderAsRequired (private).
    static VFoundation::SString GetMessageLogPath();
    static VFoundation::SString GetContentPackDatabasePath();
    static VFoundation::SString GetFavouritesPath();
    static VFoundation::SString GetSearchDatabasePath();
    static VFoundation::SString GetShortlistsDatabasePath();
    static VFoundation::SString GetDefaultPresetPath();

    // The setting "LocalDocumentsPath", by default GetDefaultUserDocumentsFolder
    // (an empty setting counts as unset).
    static VFoundation::SString GetUserLocalDocumentsPath();
    // The documents folder + "Vendrasil/Torva2", whatever the setting says.
    static VFoundation::SString GetDefaultUserDocumentsFolder();
    // user: the documents root's styles; otherwise the resources' styles.
    static VFoundation::SString GetGlobalStylesPath(bool user);
    static VFoundation::SString GetSystemEffectsPath();
    static VFoundation::SString GetUserEffectsPath();
    static VFoundation::SString GetSystemEffectsChainPath();
    static VFoundation::SString GetUserEffectsChainPath();

    // Makes the folder with every missing parent unless it exists; true when
    // it is a folder afterwards. The temporary and message-log folders are
    // made (and kept) private to the user; false for an empty path.
    static bool ConstructFolderAsRequired(const VFoundation::SString& path);
};
