#pragma once
// Where the REX library comes from: the environment variable
// TORVA_REX_LIBRARY when set, else the all-users setting "REXLibraryPath";
// none by default. Loaded once per process, at class initialisation.

#include "PlatformREX.h"

#include <string>

class REXLoader
{
public:
    static constexpr const char kLibraryVariable[] = "TORVA_REX_LIBRARY";
    static constexpr const char kLibraryPathSetting[] = "REXLibraryPath";
    static constexpr const char kExtensions[] = "rcy, rex, rx2, rex2, rcso";

    // The configured path; empty when none is.
    static std::string ConfiguredPath();
    // True when the six calls are bound; `why` says otherwise. Any thread.
    static bool Load(std::string* why = nullptr);
    // Null until a load succeeded. Any thread.
    static const REX::Calls* GetCalls() { return REX::GetCalls(); }
    // A load failed for want of the library: the next editor tick tells the
    // user, once per process. Any thread.
    static void NoteMissingLibrary();
    // Shows that alert when one is due. Editor thread.
    static void ShowPendingAlert();
    static constexpr const char kMissingLibraryText[] =
        "REX loops need the REX library, which is not installed. Set the all-users setting REXLibraryPath (or the "
        "environment variable TORVA_REX_LIBRARY) to the library's absolute path.";
};
