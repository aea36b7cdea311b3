/*
 * Finds the configured REX library path, loads the library and passes a missing-library notice
 * from any thread to the editor thread through two process-wide flags.
 */
#include "REXLoader.h"

#include "FileDialog.h"
#include "SString.h"
#include "VRegistry.h"

#include <atomic>
#include <cstdlib>

std::string REXLoader::ConfiguredPath()
{
    // A variable that is set but empty counts as unset, and the stored setting is read instead.
    if (const char* path = std::getenv(kLibraryVariable); path && *path) return path;
    VFoundation::SString value;
    VFoundation::VRegistry::ReadStringForKeyAbsolute(VFoundation::SString("com/Vendrasil/Torva2/REXLibraryPath"),
                                                     value, false);
    return value.StdString();
}

bool REXLoader::Load(std::string* why)
{
    const std::string path = ConfiguredPath();
    std::string error;
    const bool loaded = REX::LoadLibrary(path, &error) != nullptr;
    if (why) *why = path.empty() && !loaded ? std::string("no REX library is configured") : error;
    return loaded;
}

namespace {

std::atomic<bool> g_noted{false};
std::atomic<bool> g_pending{false};

} // namespace

void REXLoader::NoteMissingLibrary()
{
    // Only the first call finds g_noted false, and nothing resets it, so the alert falls due once
    // at most.
    if (!g_noted.exchange(true)) g_pending.store(true);
}

void REXLoader::ShowPendingAlert()
{
    if (g_pending.exchange(false)) VCtrl::FileDialog::AlertBox(kMissingLibraryText);
}
