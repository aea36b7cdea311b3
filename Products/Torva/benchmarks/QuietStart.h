#pragma once

// How the benchmarks start the instrument: the start-up's trace lines would
// bury the figures, and a run must not read or write the user's own folders.
#include "Application.h"
#include "ISynthInfo.h"
#include "SynthInfo.h"
#include "VST2Interface.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace TorvaBench {

// The host a benchmark's instrument talks to: it only tells its version.
inline intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Private data and configuration folders in a new folder named after `prefix`.
inline void UsePrivateFolders(const std::string& prefix)
{
    std::string folder = prefix + "XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    for (const char* sub : {"data", "config"}) std::filesystem::create_directories(folder + "/" + sub);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
}

// Runs `start` with standard error sent to /dev/null and hands back its result.
template <class Start>
auto Quietly(Start&& start)
{
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    auto result = start();
    dup2(saved, 2);
    close(saved);
    return result;
}

#ifdef TORVA_PACK_FOLDER
// A new bundle named after `prefix` whose resource folder is the build's
// pack, made the module's own; its folder holding "Torva2.vst".
inline std::string UseBundleWithBuiltPack(const std::string& prefix)
{
    std::string root = prefix + "XXXXXX";
    if (!mkdtemp(root.data())) std::abort();
    const std::string contents = root + "/Torva2.vst/Contents";
    std::filesystem::create_directories(contents + "/x86_64-linux");
    std::filesystem::create_directories(contents + "/Resources");
    std::filesystem::create_directory_symlink(TORVA_PACK_FOLDER, contents + "/Resources/Resources");
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                       (contents + "/x86_64-linux/Torva2.so").c_str());
    return root;
}
#endif

// The library started as a host's first load starts it.
inline void StartLibrary()
{
    InitializeSynthInfo();
    ISynthInfo::Get()->InitializeSynth(2400);
}

} // namespace TorvaBench
