#pragma once
// Every file and folder the product manager reads or writes. Main thread,
// except where a function says otherwise.

#include "SString.h"

class Paths
{
public:
    // The bundle's Resources folder: the executable less two components.
    static VFoundation::SString GetResourcesFolder();
    static VFoundation::SString GetLanguageFolder();
    static VFoundation::SString GetNameMapSystemPath();
    // The user's data folder of the product manager, made (0700, it holds
    // the running downloads) with every missing level.
    static VFoundation::SString GetSystemPath();
    static VFoundation::SString GetNameMapUserPath();
    static VFoundation::SString GetRunningDownloadsPath();
    static VFoundation::SString GetScrapeDownloadsPath();
    // Not made here: the log opens it (LogFile).
    static VFoundation::SString GetLogFileFolder();
    static VFoundation::SString GetLogFilePath();
    static VFoundation::SString GetHistoryFilePath();
    // The "DownloadLocation" setting, else the Downloads folder + "Vendrasil";
    // never made here.
    static VFoundation::SString GetDownloadsPath();

    // The log folder, made 0700 when missing; false when it cannot be had.
    static bool MakeLogFileFolder();
};
