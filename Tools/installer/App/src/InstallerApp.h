#pragma once
// The installer program's steps, shared with the uninstaller: the start and
// end of the libraries, the bundle and identity, the relaunch with
// administrator rights, and one installer run from the script search to the
// end of the wizard. Main thread.

#include "SString.h"

#include <functional>

class CInstallerUI;

// The one record the run keeps: the user the install is for. The raised copy
// knows that user only from its command line.
struct CInstallerRunContext
{
    void InitialiseWithUserName(const VFoundation::SString& name) { userName = name; }
    VFoundation::SString userName;
};

// The foundation (with its flag), the toolkit with its X11 application, the
// engine's classes, the splash factory and the installer's styles.
void StartUpApplication();
void ShutDownApplication();
// The main bundle and the application file name "Dorvane".
void RegisterApplicationBundle();

// Asks for administrator rights and runs the executable of that name beside
// this one with "-rootmode -uid <login>", waiting for it; true when it was
// started. A refused tool, a failed start and a refusal show their alerts; a
// dismissal shows nothing.
bool ElevateAndRelaunch(const VFoundation::SString& executableName);

// Whether the name after "-rootmode" may be used: it must be the login of
// the user who asked for the rights, when somebody did. A mismatch shows its
// alert.
bool CheckRootModeUser(const VFoundation::SString& name);

// The script search, load, wizard and event loop; the loop's status, or -1.
int RunInstaller(CInstallerRunContext& context);

// Quit requests (the window's close and the toolkit's quit, SIGTERM and
// SIGINT included) go to the wizard's close question. Null removes it.
void InstallQuitCommandHandler(CInstallerUI* window);

// Runs an entry's work: an error that escapes it shows the entry's alert for
// its kind and makes the status -1.
int RunReportingErrors(const std::function<int()>& run);

// The maker's support address shown when a script does not load.
const char* SupportEmailAddress();

constexpr const char kCreateAuthorisationAlert[] = "Failed to create the authorisation with status %d";
// The elevator program's path, then the setting that names another.
constexpr const char kElevatorMissingAlert[] =
    "The program that asks for administrator rights, %s, is missing. Install it (it comes with polkit), or name "
    "another in %s, and start again.";
constexpr const char kCopyAuthorisationAlert[] = "Failed to copy the authorisation with status %d";
constexpr const char kUserMismatchAlert[] = "The user name given does not match the user who started the installer";
constexpr const char kParseFailureAlert[] =
    "Failed to parse the installation script.\nCannot continue with execution.\nPlease contact Vendrasil "
    "technical support\n";
constexpr const char kCaughtVExceptionAlert[] = "Caught vexception in main function. Cannot continue operation";
constexpr const char kCaughtUnknownAlert[] = "Caught unknown exception in main function. Cannot continue operation";
