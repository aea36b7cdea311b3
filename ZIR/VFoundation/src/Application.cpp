/*
 * Keeps the identity of the running module (bundle, names, paths, version) in fixed static string
 * slots, where an empty slot means "not set yet". Setting a bundle or the names fills the related
 * slots, and the path, instance and registry functions then read them, so the names should be in
 * place before those run. The single-instance part takes a lock named after the module, listens
 * for later starts and hands their arguments to a handler on the user-interface tick. The rest
 * starts external programs, passes run-loop, foreground and clipboard calls to platform hooks, and
 * makes random identifiers.
 */
#include "Application.h"

#include "ApplicationFolders.h"
#include "PlatformBundle.h"
#include "PlatformFolders.h"
#include "PlatformHooks.h"
#include "PlatformInstance.h"
#include "PlatformProcess.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>

using VFoundation::SString;
using VFoundation::VString;

// SetModuleAndManufacturer assigns the platform layer's bundle lookup to a BundleRef, so the
// public type must stay the same as the platform's.
static_assert(std::is_same_v<Application::BundleRef, VFoundation::Platform::BundleRef>);

Application::BundleRef Application::ms_hBundleRef = nullptr;
void* Application::ms_hAppWindow = nullptr;
// Zero-filled plain arrays need no constructor, so the slots read as empty strings even to code
// that runs during static initialisation.
char Application::ms_moduleGlobalStrings[Application::kGlobalStringCount][Application::kGlobalStringSize] = {};
int32_t Application::ms_version_major = 0;
int32_t Application::ms_version_minor = 0;
int32_t Application::ms_version_revision = 0;

namespace {

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < Application::kGlobalStringCount;
}

// Copies at most size - 1 bytes and always terminates; a cut never splits a
// UTF-8 sequence.
void CopyIntoSlot(char* slot, size_t size, const char* text)
{
    // Null is stored as an empty string, which puts the slot back to "not set".
    if (!text) text = "";
    size_t length = std::strlen(text);
    if (length > size - 1)
    {
        // If the first byte cut off is a continuation byte (10xxxxxx), the cut has landed inside a
        // character, so it moves back to the lead byte and drops the whole character. With size 4
        // and "abé", length starts at 3, text[3] is the second byte of é, and the result is "ab".
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    // The text may itself lie in the slot being written, and memmove allows the overlap where
    // memcpy would not.
    std::memmove(slot, text, length);
    slot[length] = '\0';
}

// The pointer leads into the shared slot, so a later write to that slot changes the text behind
// it; callers that go on to set slots copy it first.
const char* Slot(Application::EGlobalString slot)
{
    return Application::ms_moduleGlobalStrings[slot];
}

bool SlotIsEmpty(Application::EGlobalString slot)
{
    return Slot(slot)[0] == '\0';
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The module the instance lock is named after.
std::string InstanceModule()
{
    // GetModuleName may derive the name and fill other slots on the way. The fallback keeps the
    // lock and socket names from being built on an empty module name.
    const std::string module = Application::GetModuleName().StdString();
    return module.empty() ? std::string("VFoundation") : module;
}

struct FirstInstance
{
    bool checked = false;
    bool first = false;
    std::unique_ptr<VFoundation::Platform::InstanceListener> listener;
    Application::ForwardedArgumentsHandler handler;
    int tick = 0;
};

FirstInstance& Instance()
{
    static FirstInstance* instance = new FirstInstance(); // lives as long as the lock
    return *instance;
}

} // namespace

// Splits the identifier at its first two dots: "com.vendor.Sampler.Demo" gives the manufacturer
// "vendor" and the module "Sampler.Demo", later dots staying in the module. With fewer than two
// dots only the identifier is stored, and the names stay as they were.
void Application::SetModuleBundleRef(BundleRef bundle)
{
    ms_hBundleRef = bundle;
    if (!bundle || bundle->identifier.empty()) return;
    SetModuleGlobalString(kGlobalStringBundleIdentifier, bundle->identifier.c_str());
    const std::string identifier = Slot(kGlobalStringBundleIdentifier);
    const size_t first = identifier.find('.');
    if (first == std::string::npos) return;
    const size_t second = identifier.find('.', first + 1);
    if (second == std::string::npos) return;
    const std::string manufacturer = identifier.substr(first + 1, second - first - 1);
    const std::string module = identifier.substr(second + 1);
    // Set before the call below, because that call replaces the file name with the bundle folder's
    // own name when it finds the bundle.
    SetApplicationFilename(module.c_str());
    SetModuleAndManufacturer(module.c_str(), manufacturer.c_str());
}

void Application::SetModuleAndManufacturer(const char* module, const char* manufacturer)
{
    // Copied first because the arguments may point into the very slots that are rewritten next.
    const std::string moduleName = module ? module : "";
    const std::string manufacturerName = manufacturer ? manufacturer : "";
    SetModuleGlobalString(kGlobalStringModuleName, moduleName.c_str());
    SetModuleGlobalString(kGlobalStringManufacturer, manufacturerName.c_str());
    SetModuleGlobalString(kGlobalStringManufacturerAndModule, (manufacturerName + "/" + moduleName).c_str());

    // The application path is worked out only with a known bundle identifier; a failed lookup is
    // reported on stderr and the support paths are still filled.
    if (!SlotIsEmpty(kGlobalStringBundleIdentifier))
    {
        BundleRef bundle = VFoundation::Platform::BundleWithIdentifier(Slot(kGlobalStringBundleIdentifier));
        if (!bundle)
            std::fputs("ThisBundle == 0\n", stderr);
        else if (bundle->path.empty())
            std::fputs("bundleURL == 0\n", stderr);
        else
        {
            // The name is the bundle folder's without its extension: "/opt/vendor/Sampler.bundle"
            // gives "Sampler".
            SString filename = SString(bundle->path.c_str()).GetLastPathComponent();
            const int dot = filename.GetIndexOfCharReverse('.');
            if (dot >= 0) filename.Truncate(static_cast<unsigned int>(dot));
            SetApplicationFilename(filename.CString());
            std::string executable = bundle->executable;
            // A bundle that names no executable is taken to hold one called after its folder; the
            // ".so" form wins if that file exists, otherwise the bare name is stored without a
            // check.
            if (executable.empty())
            {
                const std::string binaries =
                    bundle->path + "/Contents/" + VFoundation::Platform::kBundleBinaryFolder + "/" + filename.CString();
                executable = IsRegularFile(binaries + ".so") ? binaries + ".so" : binaries;
            }
            SetModuleGlobalString(kGlobalStringApplicationPath, executable.c_str());
        }
    }

    // Support paths are filled only while empty, so a path set beforehand is kept, and a later
    // call with other names does not move them.
    if (SlotIsEmpty(kGlobalStringSystemSupportPath))
    {
        SString path = VFoundation::ApplicationFolders::GetSystemApplicationSupportFolder();
        path.AppendPathComponent(manufacturerName.c_str());
        path.AppendPathComponent(moduleName.c_str());
        SetModuleGlobalString(kGlobalStringSystemSupportPath, path.CString());
    }
    // The user folder is created only when its path is derived here; a path set beforehand is
    // neither checked nor created.
    if (SlotIsEmpty(kGlobalStringUserSupportPath))
    {
        SString path = VFoundation::ApplicationFolders::GetUserApplicationSupportFolder();
        path.AppendPathComponent(manufacturerName.c_str());
        path.AppendPathComponent(moduleName.c_str());
        SetModuleGlobalString(kGlobalStringUserSupportPath, path.CString());
        // The user's own data: private to the user.
        if (!VFoundation::VFileManager::DirectoryExistsAtPath(path))
            VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes(path, 0700, nullptr);
    }
}

// Only the bundle reference is cleared. The string slots, the instance lock state and the listener
// stay as they are.
void Application::Uninitialize()
{
    ms_hBundleRef = nullptr;
    VFoundation::Platform::ReapFinishedChildren();
}

void Application::SetAppWindow(void* window)
{
    ms_hAppWindow = window;
}

// Without a stored name, derives one from the application file name less its extension. That goes
// through SetModuleAndManufacturer, so this getter can also fill the path slots and create the
// user support folder.
VString Application::GetModuleName()
{
    if (!SlotIsEmpty(kGlobalStringModuleName)) return VString(Slot(kGlobalStringModuleName));
    SString derived(Slot(kGlobalStringApplicationFilename));
    derived.DeletePathExtension();
    if (!derived.IsEmpty())
    {
        const std::string manufacturer = Slot(kGlobalStringManufacturer);
        SetModuleAndManufacturer(derived.CString(), manufacturer.c_str());
    }
    return VString(Slot(kGlobalStringModuleName));
}

VString Application::GetManufacturerName()
{
    return VString(Slot(kGlobalStringManufacturer));
}

VString Application::GetApplicationFilename()
{
    return VString(Slot(kGlobalStringApplicationFilename));
}

void Application::SetApplicationFilename(const char* text)
{
    SetModuleGlobalString(kGlobalStringApplicationFilename, text);
}

VString Application::GetApplicationPath()
{
    return VString(Slot(kGlobalStringApplicationPath));
}

VString Application::GetModuleGlobalString(EGlobalString slot)
{
    if (!ValidSlot(slot)) return VString();
    return VString(Slot(slot));
}

void Application::SetModuleGlobalString(EGlobalString slot, const char* text)
{
    if (!ValidSlot(slot)) return;
    CopyIntoSlot(ms_moduleGlobalStrings[slot], kGlobalStringSize, text);
}

// Packs the version into one decimal number: 2.5.13 becomes 2005013. Minor and revision must stay
// below 1000, or they run into the field above.
int32_t Application::GetModuleVersionMajorMinorRevision()
{
    return ms_version_major * 1000000 + ms_version_minor * 1000 + ms_version_revision;
}

// Returns the process id, or 0 when nothing was started. A null argument passes no argument at
// all, while an empty string is still passed as one.
int32_t Application::RunExternalProcessAsync(const char* path, const char* argument, bool)
{
    VFoundation::Platform::ReapFinishedChildren();
    if (!path || !VFoundation::VFileManager::FileExistsAtPath(path)) return 0;
    const std::string program = VFoundation::Platform::ProgramForPath(path);
    if (program.empty())
    {
        std::fprintf(stderr, "Unknown ex with path for launch %s (%s)\n", path, argument ? argument : "");
        return 0;
    }
    std::vector<std::string> arguments;
    if (argument) arguments.emplace_back(argument);
    int error = 0;
    const pid_t pid = VFoundation::Platform::SpawnProgram(program, arguments, error);
    if (pid <= 0)
    {
        VFoundation::VLog::Trace("RunExternalProcessAsync: cannot start %s: %s\n", program.c_str(), std::strerror(error));
        return 0;
    }
    return static_cast<int32_t>(pid);
}

// Follows the same path as the single-argument form, but also turns an exception from the lookup,
// the copying or the launch into a return of 0.
int32_t Application::RunExternalProcessAsync(const char* path, const std::vector<SString>& arguments)
{
    VFoundation::Platform::ReapFinishedChildren();
    if (!path || !VFoundation::VFileManager::FileExistsAtPath(path)) return 0;
    try
    {
        const std::string program = VFoundation::Platform::ProgramForPath(path);
        std::vector<std::string> argumentTexts;
        argumentTexts.reserve(arguments.size());
        for (const SString& argument : arguments) argumentTexts.push_back(argument.StdString());
        int error = 0;
        // No program for the path counts as pid 0, so it shares the failure branch with a failed
        // launch.
        const pid_t pid = program.empty() ? 0 : VFoundation::Platform::SpawnProgram(program, argumentTexts, error);
        if (pid <= 0)
        {
            std::fputs("Failed to launch task\n", stderr);
            return 0;
        }
        return static_cast<int32_t>(pid);
    }
    catch (const std::exception&)
    {
        std::fprintf(stderr, "Unknown ex with path for launch %s\n", path);
        return 0;
    }
}

// The first call decides and later calls repeat its answer. A lock held elsewhere gives false; a
// lock that could not be made gives true, but with no listener, so later starts cannot reach this
// process.
bool Application::ProcessIsFirstInstance()
{
    namespace Platform = VFoundation::Platform;
    FirstInstance& instance = Instance();
    if (instance.checked) return instance.first;
    const std::string module = InstanceModule();
    const Platform::InstanceLock lock =
        Platform::AcquireInstanceLock(Platform::InstanceLockPath(Platform::SystemFolderFacts(), module));
    instance.checked = true;
    instance.first = lock != Platform::InstanceLock::kHeldElsewhere;
    // Without a lock file nothing can tell: this one runs, alone or not.
    if (lock != Platform::InstanceLock::kHeld)
    {
        if (instance.first) VFoundation::VLog::Trace("ProcessIsFirstInstance: no instance lock for %s\n", module.c_str());
        return instance.first;
    }
    instance.listener =
        Platform::InstanceListener::Listen(Platform::InstanceSocketPath(Platform::SystemFolderFacts(), module));
    if (!instance.listener)
        VFoundation::VLog::Trace("ProcessIsFirstInstance: later starts cannot hand over their files\n");
    // The tick is added even without a listener; PollForwardedArguments then returns 0 at once.
    instance.tick = Platform::AddUserInterfaceTickFunction([] { PollForwardedArguments(); });
    return true;
}

bool Application::ForwardArgumentsToFirstInstance(const std::vector<SString>& arguments)
{
    namespace Platform = VFoundation::Platform;
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (const SString& argument : arguments) texts.push_back(argument.StdString());
    // Built from the same folder facts and module name as the listener's path, so both processes
    // must have the same module name to meet.
    const std::string socketPath = Platform::InstanceSocketPath(Platform::SystemFolderFacts(), InstanceModule());
    // The first instance reads on its tick, thirty times a second.
    return Platform::ForwardInstanceArguments(socketPath, texts, 5.0);
}

void Application::SetForwardedArgumentsHandler(ForwardedArgumentsHandler handler)
{
    Instance().handler = std::move(handler);
}

// Returns how many argument lists reached the handler. Lists polled while no handler is set are
// skipped and not kept here, so the handler should be set before the tick runs.
int Application::PollForwardedArguments()
{
    FirstInstance& instance = Instance();
    if (!instance.listener) return 0;
    int handed = 0;
    for (const std::vector<std::string>& list : instance.listener->Poll())
    {
        if (!instance.handler) continue;
        std::vector<SString> arguments(list.begin(), list.end());
        instance.handler(arguments);
        ++handed;
    }
    return handed;
}

void Application::SetAsForegroundProcess()
{
    if (const VFoundation::Platform::ForegroundHook hook = VFoundation::Platform::GetForegroundHook()) hook();
}

int Application::ReapFinishedProcesses()
{
    return VFoundation::Platform::ReapFinishedChildren();
}

void Application::UpdateModulePathsInRegistry()
{
    const SString executable(Slot(kGlobalStringApplicationPath));
    const SString manufacturer(Slot(kGlobalStringManufacturer));
    const VString module = GetModuleName();
    // Looks for this executable in up to 32 numbered entries: a match in any letter case ends the
    // search, and the first empty entry takes the path. If all 32 hold other paths, nothing is
    // written.
    for (int n = 0; n < 32; ++n)
    {
        SString key;
        key.Format<4096>("%s/%s/binlocation_%d", manufacturer.CString(), module.CString(), n);
        SString stored;
        VFoundation::VRegistry::ReadStringForKeyAbsolute(key, stored, true);
        if (stored.IsEqualCaseInsensitive(executable)) return;
        if (stored.IsEmpty())
        {
            VFoundation::VRegistry::StoreMissingStringForKeyAbsolute(key, executable);
            return;
        }
    }
}

// ---------------------------------------------------------------------------

namespace VFoundation {

int ApplicationRunLoop::RunEventLoop()
{
    // The hooks are fetched on each call, so one installed later still takes effect. Without a run
    // hook the loop returns at once, and the result is 0 either way.
    const Platform::EventLoopHooks hooks = Platform::GetEventLoopHooks();
    if (hooks.run) hooks.run();
    return 0;
}

int ApplicationRunLoop::RunEventLoopForPeriod(double seconds)
{
    const Platform::EventLoopHooks hooks = Platform::GetEventLoopHooks();
    if (hooks.runFor) hooks.runFor(seconds);
    return 0;
}

int ApplicationRunLoop::EndEventLoop()
{
    const Platform::EventLoopHooks hooks = Platform::GetEventLoopHooks();
    if (hooks.end) hooks.end();
    return 0;
}

bool VClipboard::CopyStringToSystemClipboard(const SString& text)
{
    const Platform::ClipboardHook hook = Platform::GetClipboardHook();
    // Without a hook the answer is false and the text goes nowhere.
    return hook && hook(text.StdString());
}

} // namespace VFoundation

namespace VCryptography {

SString VCrypto::CreateGUID()
{
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on from what it has. Any other error gives an empty string, which callers must check for.
    while (got < sizeof bytes)
    {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return SString();
        }
        got += static_cast<size_t>(n);
    }
    // The version and variant replace the top bits and leave the rest random: 0xAB in byte 6
    // becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // variant 10
    static const char hex[] = "0123456789ABCDEF";
    std::string text = "{";
    for (int i = 0; i < 16; ++i)
    {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 38 characters with
        // the braces.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 15];
    }
    text += '}';
    return SString(text);
}

} // namespace VCryptography
