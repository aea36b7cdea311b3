#pragma once
// The download package file ("qvfdownload"): a set of files under one base
// address, with the folder that receives them on the user's disk. A package
// from the network never places a file outside its own folder: every path in
// it is relative and plain, and its base address is https.

#include "FileDownloader.h"
#include "FileStructure.h"
#include "SString.h"
#include "VObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DownloadPackageFile
{
    VFoundation::SString url;
    VFoundation::SString localPath;
    VInternet::FileChecks checks;
};

// The package as read; all empty when it could not be read.
struct DownloadPackage
{
    VFoundation::SString source;
    VFoundation::SString description;
    VFoundation::SString packageFolder; // every local path lies inside it
    VFoundation::SString executablePath;
    VFoundation::SString packageName;
    int64_t totalSize = 0;
    std::string packageBytes;
    std::vector<DownloadPackageFile> files;
};

// What the developer tool writes.
struct DownloadPackageContents
{
    VFoundation::SString exePathW64;
    VFoundation::SString exePathW32;
    VFoundation::SString exePathMac;
    VFoundation::SString webLocation;
    VFoundation::SString userDescription;
    VFoundation::SString downloadFolderName;
    std::vector<VFoundation::VObjectRef<FileStructure>> files;
    int64_t downloadSize = 0;
};

using PackageLog = std::function<void(const char* line)>;

// Any thread. False, with the package emptied, when the file cannot be read
// or parsed, has no root, or names an unsafe folder, installer path or base
// address; the caller then shows ShowPackageFailedAlert. A file entry with
// an unsafe path is left out with one log line.
bool ReadDownloadPackage(const VFoundation::SString& path, const VFoundation::SString& destinationFolder,
                         DownloadPackage& package, const PackageLog& log);
// Any thread: false when the file could not be saved.
bool WriteDownloadPackage(const VFoundation::SString& path, const DownloadPackageContents& contents);

// Main thread: the alert of a package that failed to open.
void ShowPackageFailedAlert(const VFoundation::SString& packagePath, const char* localizedTitle);
std::string PackageFailedAlertText(const VFoundation::SString& packagePath);

// The path rules of a package: relative, "/"-separated, no empty, "." or
// ".." component, no backslash or control character.
bool IsSafeRelativePackagePath(const std::string& path);
// https anywhere; plain http only to 127.0.0.1.
bool IsAcceptedWebLocation(const std::string& location);
