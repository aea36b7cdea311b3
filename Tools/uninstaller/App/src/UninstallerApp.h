#pragma once
// The uninstaller program's steps: where a product's uninstall record is
// found, and one run from that search to the end of the window. The start,
// end, bundle and relaunch steps are the installer program's. Main thread.

#include "SString.h"

// The folder that holds the uninstaller's bundle
// (<folder>/<product> Uninstaller.app/Contents/x86_64-linux/Quillet), and the
// product's name: that folder's last component without its extension and
// without one trailing " Uninstaller".
VFoundation::SString GetProductFolder();
VFoundation::SString GetProductName();
// The bundle's Contents/Resources folder.
VFoundation::SString GetUninstallerResourcesFolder();
// The machine's log folder, under the install root when there is one.
VFoundation::SString GetUninstallLogFolder();

// The record's path: the first existing file among the product folder's
// named record, the log folder's, the bundle's path file, a product folder
// scan and the user's choice. False when none was found or chosen (the user
// has been told).
bool FindUninstallRecord(VFoundation::SString& path);

// The search, the trusted load, the window and its event loop for the named
// user; the loop's status, or -1.
int RunUninstaller(const VFoundation::SString& userName);

constexpr const char kRecordFileSuffix[] = "_uninstaller.tuv";
constexpr const char kRecordTraceLine[] = "Trying to find uninstaller script on path %s\n";
// The product's name takes the place of %s: the user looks for that file.
constexpr const char kRecordNotFoundAlert[] =
    "Failed to find the uninstall script.\nIt is normally located in the directory you chose to install the main "
    "application to.\nIt has the file name %s_uninstaller.tuv.\nPlease select this file to continue the "
    "process";
constexpr const char kRecordDialogTitle[] = "Please choose the uninstall script";
constexpr const char kRecordFilterDescription[] = "Vendrasil uninstall script files";
constexpr const char kRecordNeededAlert[] =
    "This application needs an uninstall script (*.tuv) to run. Please try again later";
constexpr const char kCannotContinueAlert[] = "Cannot continue without the uninstall script. Please try again later.";
constexpr const char kRecordUntrustedAlert[] = "The uninstall record %s cannot be trusted and was not used.";
constexpr const char kRecordParseFailure[] = "Failed to parse the installation script. Cannot continue";
