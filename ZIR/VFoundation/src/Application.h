#pragma once
// Process-wide facts about the loaded module (its bundle, names, paths and
// version) and a few process services: starting another program, the event
// loop, the clipboard and random identifiers.

#include "SString.h"
#include "VString.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace VFoundation::Platform {
struct BundleRecord;
}

class Application
{
public:
    enum EGlobalString : int
    {
        kGlobalStringModuleName = 1,
        kGlobalStringBundleIdentifier = 3,
        kGlobalStringManufacturer = 4,
        kGlobalStringManufacturerAndModule = 5,
        kGlobalStringApplicationFilename = 6,
        kGlobalStringApplicationPath = 7,
        kGlobalStringSystemSupportPath = 12,
        kGlobalStringUserSupportPath = 13,
        kGlobalStringCount = 14,
    };

    static constexpr unsigned int kGlobalStringSize = 1024;

    using BundleRef = const VFoundation::Platform::BundleRecord*;

    // Called first thing when the module loads; fills the slots from the
    // bundle's identifier ("com.<manufacturer>.<module>").
    static void SetModuleBundleRef(BundleRef bundle);
    static void SetModuleAndManufacturer(const char* module, const char* manufacturer);
    static void Uninitialize();
    static void SetAppWindow(void* window);

    static VFoundation::VString GetModuleName();
    static VFoundation::VString GetManufacturerName();
    static VFoundation::VString GetApplicationFilename();
    static void SetApplicationFilename(const char* text);
    static VFoundation::VString GetApplicationPath();
    static VFoundation::VString GetModuleGlobalString(EGlobalString slot);
    // Texts longer than 1023 bytes are cut (at a character boundary).
    static void SetModuleGlobalString(EGlobalString slot, const char* text);
    static int32_t GetModuleVersionMajorMinorRevision();

    // Starts the program (or the application bundle) at path with one
    // argument, without a shell; the process identifier, 0 on failure. The
    // flag has no effect. Finished children are reaped on later calls and on
    // the user-interface tick.
    static int32_t RunExternalProcessAsync(const char* path, const char* argument, bool flag);
    // The same with a list of arguments, each handed over as one argument
    // (no shell). 0 when nothing is at path; a launch that fails writes
    // "Failed to launch task" to standard error and answers 0.
    static int32_t RunExternalProcessAsync(const char* path, const std::vector<VFoundation::SString>& arguments);
    // Reaps the programs started here that have ended; the number reaped.
    static int ReapFinishedProcesses();

    // True when no other process of this user runs this module: this one
    // then holds the module's instance lock for the rest of its life and
    // listens for the arguments of later starts. The answer is kept. Main
    // thread.
    static bool ProcessIsFirstInstance();
    // A later start hands its file arguments to the first instance; true
    // when it took them. Main thread.
    static bool ForwardArgumentsToFirstInstance(const std::vector<VFoundation::SString>& arguments);
    // The first instance hears each forwarded list on its user-interface
    // tick (null: none). PollForwardedArguments reads what has arrived now
    // and answers how many lists were handed on. Main thread.
    using ForwardedArgumentsHandler = std::function<void(const std::vector<VFoundation::SString>& arguments)>;
    static void SetForwardedArgumentsHandler(ForwardedArgumentsHandler handler);
    static int PollForwardedArguments();
    // Brings the application's window to the front with the focus. Main
    // thread.
    static void SetAsForegroundProcess();

    // Records the executable's path in the first free of 32 "binlocation_%d"
    // keys of the module's own preference domain.
    static void UpdateModulePathsInRegistry();

    static BundleRef ms_hBundleRef;
    static void* ms_hAppWindow;
    static char ms_moduleGlobalStrings[kGlobalStringCount][kGlobalStringSize];
    static int32_t ms_version_major;
    static int32_t ms_version_minor;
    static int32_t ms_version_revision;
};

namespace VFoundation {

// The platform event loop; the GUI toolkit supplies it through its hooks.
class ApplicationRunLoop
{
public:
    static int RunEventLoop();
    static int RunEventLoopForPeriod(double seconds);
    static int EndEventLoop();
};

class VClipboard
{
public:
    // False when no clipboard is available or it refused the text.
    static bool CopyStringToSystemClipboard(const SString& text);
};

} // namespace VFoundation

namespace VCryptography {

class VCrypto
{
public:
    // A random version 4 UUID in braces, 38 characters.
    static VFoundation::SString CreateGUID();
    // The MD5 digest of the text's bytes up to its first zero byte, as 32
    // lower-case hexadecimal digits. A digest the web service asks for, not
    // a protection of anything. Any thread.
    static VFoundation::SString MD5(const VFoundation::SString& text);
};

} // namespace VCryptography
