#pragma once
// Bundles on Linux: <Name>.<ext>/Contents/x86_64-linux/<Name>.so (or the
// executable), with Contents/Info.plist and Contents/Resources/. A module finds
// its own bundle from the address of one of its symbols.

#include <map>
#include <string>

namespace VFoundation {

namespace Platform {

extern const char kBundleBinaryFolder[]; // "x86_64-linux"

struct BundleRecord
{
    std::string path;       // the bundle folder
    std::string executable; // the loaded binary, when known
    std::string identifier; // CFBundleIdentifier of the Info.plist
    std::map<std::string, std::string> info;
};

// Records live until the process ends; a reference is never freed by its user.
using BundleRef = const BundleRecord*;

// The bundle three levels above the binary holding address (found with
// dladdr); null when that binary does not stand in a bundle.
BundleRef BundleForAddress(const void* address);
// The bundle of the module this library is linked into (each plug-in and
// program links its own copy); null when the module stands in no bundle.
BundleRef BundleOfThisModule();
// The bundle whose binary is at executable; null outside the bundle layout.
BundleRef BundleForExecutable(const std::string& executable);
// The bundle folder itself; null when it has no Contents folder.
BundleRef BundleAtPath(const std::string& bundlePath);
// Among the bundles looked at so far.
BundleRef BundleWithIdentifier(const std::string& identifier);

// The folder three levels above a binary in Contents/x86_64-linux/, or
// Contents/MacOS/; empty when the binary does not stand there.
std::string BundlePathForExecutable(const std::string& executable);

// The top-level keys of a property list with string, integer or real values,
// as their texts. False when the file is no readable property list.
bool ReadPropertyList(const std::string& path, std::map<std::string, std::string>& values);

} // namespace Platform

} // namespace VFoundation
