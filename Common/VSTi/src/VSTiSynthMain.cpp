/*
 * Holds the entry points called from outside and shows exceptions as alerts instead of letting
 * them cross the C boundary. InitMachOLibrary has to come first: it finds the module's own file,
 * reads its version, creates the plug-in description and starts the libraries through it. Each
 * request for a plug-in then asks that description for a new effect, and ExitMachOLibrary takes
 * the description down. The state flags and image path are plain statics, so start and stop must
 * not overlap.
 */
#include "VSTiSynthMain.h"

#include "Application.h"
#include "AudioEffectX.h"
#include "FileDialog.h"
#include "ISynthInfo.h"
#include "PlatformBundle.h"
#include "PortAudioStandalone.h"
#include "VException.h"
#include "VFileManager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <string>

namespace {

bool didInitMachO = false;
bool didShutdownMachO = false;
VFoundation::Platform::BundleRef gBundleRef = nullptr;
char g_imagePath[PATH_MAX] = {};

const char kNoImage[] = "DIDNT GET THE DYLIB HEADER\n";

// Our own image: the loader's name for it, resolved because hosts load
// plug-ins through symbolic links.
bool FindOwnImage()
{
    Dl_info info {};
    // The address of a function in this module makes dladdr report this module and not the host
    // program.
    if (dladdr(reinterpret_cast<const void*>(&InitMachOLibrary), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return false;
    std::string path = info.dli_fname;
    // Linked into a program, the image is the program itself.
    if (path.find('/') == std::string::npos) path = "/proc/self/exe";
    // With a caller's buffer, realpath needs room for PATH_MAX characters, which is the size of
    // g_imagePath.
    if (!realpath(path.c_str(), g_imagePath)) return false;
    return true;
}

void ReadModuleVersion()
{
    int major = 0, minor = 0, build = 0, revision = 0;
    VFoundation::VFileManager::GetVersionsInformationForExecutable(g_imagePath, major, minor, build, revision);
    // The lookup yields four numbers, of which Application takes three; the build number is
    // dropped here.
    Application::ms_version_major = major;
    Application::ms_version_minor = minor;
    Application::ms_version_revision = revision;
}

} // namespace

namespace VSTi {

const char* ModuleImagePath()
{
    return g_imagePath;
}

ModuleState GetModuleState()
{
    return {didInitMachO, didShutdownMachO};
}

void ResetModuleStateForTesting()
{
    didInitMachO = false;
    didShutdownMachO = false;
}

void AlertCurrentException() noexcept
{
    // The outer try catches what the alert itself may throw, because an exception leaving a
    // noexcept function ends the process.
    try
    {
        try
        {
            // Rethrows the exception being handled so that the handlers below can sort it by type.
            // With none in flight this would end the process, so the function belongs inside a
            // catch block.
            throw;
        }
        catch (const VFoundation::VException& e)
        {
            VCtrl::FileDialog::AlertBox(e.Text().IsEmpty() ? "Unknown exception" : e.Text().CString());
        }
        catch (const std::exception& e)
        {
            VCtrl::FileDialog::AlertBox(e.what());
        }
        catch (const char* text)
        {
            VCtrl::FileDialog::AlertBox(text);
        }
        catch (...)
        {
            VCtrl::FileDialog::AlertBox("Unknown exception");
        }
    }
    catch (...)
    {
    }
}

} // namespace VSTi

extern "C" void InitMachOLibrary()
{
    if (didInitMachO)
    {
        didInitMachO = true;
        return;
    }
    try
    {
        if (!FindOwnImage())
        {
            std::fputs(kNoImage, stderr);
            return;
        }
        // Outside the bundle layout there is no bundle; the start goes on.
        gBundleRef = VFoundation::Platform::BundleForExecutable(g_imagePath);
        // The bundle and version are stored before the description is created, so its start can
        // already ask Application for them.
        Application::SetModuleBundleRef(gBundleRef);
        ReadModuleVersion();
        InitializeSynthInfo();
        if (ISynthInfo* info = ISynthInfo::Get()) info->InitializeSynth(2400);
        // Set last, so a start that failed stays marked as not done: exit will not undo it, and a
        // further call tries again.
        didInitMachO = true;
    }
    catch (...)
    {
        VSTi::AlertCurrentException();
    }
}

extern "C" void ExitMachOLibrary()
{
    if (didInitMachO && !didShutdownMachO)
    {
        try
        {
            if (ISynthInfo* info = ISynthInfo::Get()) info->UninitializeSynth();
            // The balancing UninitializeSynth already makes this call itself, so
            // UninitializeSynthInfo must bear being called twice. Here it also covers a start
            // count still above zero.
            UninitializeSynthInfo();
        }
        catch (...)
        {
            VSTi::AlertCurrentException();
        }
    }
    didInitMachO = false;
    didShutdownMachO = true;
}

AEffect* vendrasil_vstmain(audioMasterCallback audioMaster, int)
{
    try
    {
        // A host must answer the version query with something other than 0, or it gets no plug-in.
        // The query passes a null effect because none exists yet.
        if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        ISynthInfo* info = ISynthInfo::Get();
        if (!info) return nullptr;
        AudioEffectX* synth = info->NewSynth(audioMaster);
        // The host receives the C structure inside the object; the object itself stays alive until
        // the host closes it through dispose.
        return synth ? synth->getAeffect() : nullptr;
    }
    catch (...)
    {
        VSTi::AlertCurrentException();
    }
    return nullptr;
}

extern "C" AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return vendrasil_vstmain(audioMaster, 2400);
}

extern "C" AEffect* main_macho(audioMasterCallback audioMaster)
{
    return vendrasil_vstmain(audioMaster, 2300);
}

extern "C" const void* GetMachHeader()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void*>(&GetMachHeader), &info) == 0) return nullptr;
    // The address at which the image holding this very function was loaded.
    return info.dli_fbase;
}

// The shell's answers pass unchanged; an exception is shown and answers 0.
template <class Call>
int ForwardToShell(Call call)
{
    try
    {
        return call();
    }
    catch (...)
    {
        VSTi::AlertCurrentException();
    }
    return 0;
}

extern "C" int StandAloneMain(int argc, char** argv)
{
    // Capturing by reference is enough, because the call has finished before ForwardToShell
    // returns.
    return ForwardToShell([&] { return Impl_StandAloneMain(argc, argv); });
}

extern "C" int PostLoadInitialize()
{
    return ForwardToShell([] { return Impl_PostLoadInitialize(); });
}

extern "C" int PreUnloadUninitialize()
{
    return ForwardToShell([] { return Impl_PreUnloadUninitialize(); });
}
