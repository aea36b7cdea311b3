#pragma once
// For the factory, preset and persistence tests: the instrument's start-up
// once per process (every node class registered), the built bundle's factory
// presets put where a host loading the bundle would find them, and the
// user's effect folders of the test's private HOME.

#include "Application.h"
#include "Paths.h"
#include "StderrCapture.h"
#include "Startup.h"

#include <filesystem>
#include <mutex>
#include <string>

namespace TorvaTest {

inline void StartInstrumentOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The start traces the classes not built yet; they are not these tests'.
        StderrCapture capture;
        Torva2Startup::Start();
        capture.Finish();
    });
}

// While in scope, the module seems loaded from the built bundle, so the
// factory folders are the bundle's "Contents/Resources/Effects" and
// "Effect Chains" that the build wrote.
class ScopedBuiltBundle
{
public:
    ScopedBuiltBundle()
    {
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, TORVA2_BINARY);
    }
    ~ScopedBuiltBundle() { Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, ""); }
    ScopedBuiltBundle(const ScopedBuiltBundle&) = delete;
    ScopedBuiltBundle& operator=(const ScopedBuiltBundle&) = delete;
};

// The user's effect and chain folders, emptied; made again on use.
inline std::string UserEffectsFolder()
{
    return Paths::GetUserEffectsPath().CString();
}
inline std::string UserChainsFolder()
{
    return Paths::GetUserEffectsChainPath().CString();
}
inline void ClearUserPresetFolders()
{
    std::error_code error;
    std::filesystem::remove_all(UserEffectsFolder(), error);
    std::filesystem::remove_all(UserChainsFolder(), error);
}

} // namespace TorvaTest
