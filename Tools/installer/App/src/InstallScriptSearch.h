#pragma once
// Where the installer finds its script: relative to the folder that holds
// its bundle (the base folder), first any plain script below it, then the
// names the product's bundle suggests, then the user's choice in a dialog.
// A raised run for another user only takes a script that user and root alone
// can change. Main thread.

#include "SString.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

// The bundle's name without its extension and without one trailing " osx",
// " OSX", " Mac", " mac" or " MAC".
VFoundation::SString GetApplicationBaseName();
// The folder holding the bundle and the bundle itself, from the
// application path (<base>/<Name>.app/Contents/x86_64-linux/<Name>).
VFoundation::SString GetInstallerBaseFolder();
VFoundation::SString GetInstallerBundlePath();

// Whether a found script may be taken; the refusals tell the user.
using ScriptAcceptance = std::function<bool(const VFoundation::SString& path)>;

// Tries <base>/<name>.kro, then <base>/<name>.krox: true at the first file
// that exists (and is accepted, when a check is given). path receives the
// last path tried.
bool FindScriptWithName(const VFoundation::SString& baseFolder, const VFoundation::SString& name,
                        VFoundation::SString& path, const ScriptAcceptance& accept = {});

// The whole search; false when no script was found or chosen (the user has
// been told).
bool FindInstallScript(VFoundation::SString& path);

// The user a raised run works for, when it is somebody other than root: the
// one who asked for the rights. Nothing for a run nobody raised.
std::optional<uid_t> ScriptGuardUser();
// Whether the script at path (and each folder up to the base folder, or up
// to "/" outside it) can be changed only by root and the guard user; always
// true without one. A refusal shows its alert.
bool AcceptInstallScript(const VFoundation::SString& path, const VFoundation::SString& baseFolder);

// Reads the script the run parses, in its plain form: a "krox" file is made
// plain in memory, as its plain copy would read. The file is opened without
// following a link and, for a guard user, checked again once open. False
// when it cannot be read or fails the check.
bool ReadInstallScript(const VFoundation::SString& path, std::string& text);

constexpr const char kScriptNotFoundAlert[] =
    "Unable to automatically locate the InstallScript.\nThis file should normally be located in\n"
    "CWD/Installer/InstallScript.kro\nPlease find the file required.";
constexpr const char kScriptDialogTitle[] = "Please choose the install script";
constexpr const char kScriptFilterDescription[] = "Vendrasil install script files";
constexpr const char kScriptNeededAlert[] = "This application needs an install script (*.kro) to run. Please try again later";
constexpr const char kScriptRefusedAlert[] =
    "The install script at %s may be changed by other users. It will not be run.";
