#pragma once
// The platform's standard folders, from which the product derives its content,
// user-data and log folders. Each is empty when the platform gives none.

#include "SString.h"

namespace VFoundation {

class ApplicationFolders
{
public:
    static SString GetUserHomeFolder();
    static SString GetUserDocumentsFolder();
    static SString GetUserApplicationSupportFolder();
    static SString GetSystemApplicationSupportFolder();
    static SString GetDesktopFolder();
    // The XDG user dir DOWNLOAD, else home + "Downloads"; empty without a
    // home. Main thread.
    static SString GetDownloadsFolder();
    // The fonts folder of the whole machine, below the install root.
    static SString GetFontsFolder();
    // Private to the user and the module, with a trailing "/".
    static SString GetTempFolder();
};

} // namespace VFoundation
