#pragma once
// Installs a built Conduvel2 bundle under a private install root, as the
// installer lays it out, and points VENDRASIL_INSTALL_ROOT at that root: the
// clients then find it where they look for it in a real system.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TestTools {

// The folder the clients look in under the root.
inline std::string ConduvelBundleUnder(const std::string& root)
{
    return root + "/usr/local/share/Vendrasil/Conduvel/Conduvel2.bundle";
}

// Keeps the executable of a bundle loaded until the process ends, as a host
// that never unloads its plug-ins does: the leak checker then never sees
// the library's thread-local and process-wide data vanish under it.
inline void KeepConduvelLoaded(const std::string& bundle)
{
    dlopen((bundle + "/Contents/x86_64-linux/Conduvel2.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// Copies the bundle (folders 0755, files 0644) to the clients' place under
// $TORVA_TEST_ROOT/install, sets the root and keeps the installed executable
// loaded. Answers the installed bundle's path.
inline std::string InstallConduvelBundle(const std::string& builtBundle)
{
    namespace fs = std::filesystem;
    const char* testRoot = std::getenv("TORVA_TEST_ROOT");
    const std::string root = std::string(testRoot ? testRoot : "/tmp") + "/install";
    const std::string target = ConduvelBundleUnder(root);
    fs::remove_all(target);
    fs::create_directories(fs::path(target).parent_path());
    fs::copy(builtBundle, target, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(target))
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    chmod(target.c_str(), 0755);
    setenv("VENDRASIL_INSTALL_ROOT", root.c_str(), 1);
    KeepConduvelLoaded(target);
    return target;
}

} // namespace TestTools
