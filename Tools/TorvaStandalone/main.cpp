// torva2-standalone: runs the instrument as an application. It loads the
// bundle (beside this program, or the one --bundle names), calls its three
// standalone entries in order and unloads it. Exit status 0 after a clean
// run; 2 for an unknown argument or when the bundle cannot be loaded or lacks
// the entries; 1 when the instrument cannot start.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char kBinaryInBundle[] = "/Contents/x86_64-linux/Torva2.so";

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string OwnFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return ".";
    std::string own(path.data(), size_t(length));
    const size_t slash = own.rfind('/');
    return slash == std::string::npos ? "." : own.substr(0, slash);
}

// A bundle folder or its binary.
std::string BinaryOf(const std::string& bundle)
{
    return IsFile(bundle) ? bundle : bundle + kBinaryInBundle;
}

std::string FindBinary(const std::string& named)
{
    if (!named.empty()) return BinaryOf(named);
    const std::string own = OwnFolder();
    for (const std::string& candidate : {own + "/Torva2.vst", own + "/../lib/vst/Torva2.vst"})
        if (IsFile(candidate + kBinaryInBundle)) return candidate + kBinaryInBundle;
    return own + "/Torva2.vst" + kBinaryInBundle;
}

} // namespace

int main(int argc, char** argv)
{
    std::string named;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--bundle") == 0)
        {
            if (i + 1 >= argc)
            {
                std::fprintf(stderr, "torva2-standalone: --bundle needs a path\n");
                return 2;
            }
            named = argv[++i];
        }
        else if (std::strncmp(argv[i], "--bundle=", 9) == 0) named = argv[i] + 9;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::printf("usage: %s [--bundle <Torva2.vst>]\n", argv[0]);
            return 0;
        }
        else
        {
            // Named before anything loads: a mistyped option never goes unseen.
            std::fprintf(stderr, "torva2-standalone: unknown argument \"%s\"\nusage: %s [--bundle <Torva2.vst>]\n",
                         argv[i], argv[0]);
            return 2;
        }
    }
    const std::string binary = FindBinary(named);
    void* module = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        std::fprintf(stderr, "torva2-standalone: cannot load %s: %s\n", binary.c_str(), dlerror());
        return 2;
    }
    using Step = int (*)();
    using Main = int (*)(int, char**);
    auto postLoad = reinterpret_cast<Step>(dlsym(module, "PostLoadInitialize"));
    auto standAloneMain = reinterpret_cast<Main>(dlsym(module, "StandAloneMain"));
    auto preUnload = reinterpret_cast<Step>(dlsym(module, "PreUnloadUninitialize"));
    if (!postLoad || !standAloneMain || !preUnload)
    {
        std::fprintf(stderr, "torva2-standalone: %s has no standalone entries\n", binary.c_str());
        dlclose(module);
        return 2;
    }
    int status = postLoad();
    if (status == 0) status = standAloneMain(argc, argv);
    const int unloaded = preUnload();
    dlclose(module);
    return status == 0 && unloaded == 0 ? 0 : 1;
}
