// The first instance in a fresh process, as a host that has just started
// meets it: dlopen the bundle, VSTPluginMain, rate, block, resume and one
// 512-frame block; then a second instance the same way while the first lives.
// Prints the process's CPU milliseconds (every thread) of each step, the
// page faults (minor) of the first instance (from the dlopen on) and of the
// later one, and the peak resident size. Run it many times: one run is one sample.
// A third argument makes that many more later instances after the timed ones,
// so that a profile (perf record) is mostly later instances.
//   TorvaFirstInstance [bundle .so [settled folder [more later instances]]]
#include "VST2Interface.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double CPUMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Private data and configuration folders: a run never reads the user's own.
// New ones, or `settled` (made by an earlier run, as a musician's are after
// the first start: the instrument writes its defaults there once).
std::string UsePrivateFolders(const char* settled)
{
    std::string folder = settled ? settled : "/tmp/torva-first-instanceXXXXXX";
    if (!settled && !mkdtemp(folder.data())) std::abort();
    for (const char* sub : {"data", "config"}) std::filesystem::create_directories(folder + "/" + sub);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    return folder;
}

struct Instance
{
    AEffect* effect = nullptr;
    double create = 0.0, firstBlock = 0.0;
};

Instance Start(AEffect* (*entry)(audioMasterCallback))
{
    constexpr int kBlock = 512;
    Instance made;
    const double t0 = CPUMilliseconds();
    made.effect = entry(&Host);
    const double t1 = CPUMilliseconds();
    if (!made.effect) return made;
    AEffect* effect = made.effect;
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    static std::vector<std::vector<float>> buffers;
    std::vector<float*> inputs, outputs;
    const int ins = effect->numInputs > 0 ? effect->numInputs : 0;
    const int outs = effect->numOutputs > 0 ? effect->numOutputs : 0;
    buffers.assign(static_cast<size_t>(ins + outs), std::vector<float>(kBlock, 0.0f));
    for (int c = 0; c < ins + outs; ++c) (c < ins ? inputs : outputs).push_back(buffers[static_cast<size_t>(c)].data());
    effect->processReplacing(effect, inputs.data(), outputs.data(), kBlock);
    made.create = t1 - t0;
    made.firstBlock = CPUMilliseconds() - t1;
    return made;
}

void Close(AEffect* effect)
{
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace

int main(int argc, char** argv)
{
    const char* binary = argc > 1 ? argv[1] : TORVA2_BINARY;
    const char* settled = argc > 2 && *argv[2] ? argv[2] : nullptr;
    const int more = argc > 3 ? std::atoi(argv[3]) : 0;
    const std::string folder = UsePrivateFolders(settled);
    const long f0 = MinorFaults();
    const double t0 = CPUMilliseconds();
    void* library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
    const double opened = CPUMilliseconds() - t0;
    if (!library)
    {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    if (!entry) return 1;
    const Instance first = Start(entry);
    const long f1 = MinorFaults();
    const Instance second = Start(entry);
    const long f2 = MinorFaults();
    if (!first.effect || !second.effect) return 1;
    std::vector<AEffect*> profiled;
    for (int i = 0; i < more; ++i)
        if (AEffect* effect = Start(entry).effect) profiled.push_back(effect);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("dlopen %.2f main %.2f block %.2f first %.2f later %.2f faults_first %ld faults_later %ld peak_MiB %.1f\n",
                opened, first.create, first.firstBlock, opened + first.create + first.firstBlock,
                second.create + second.firstBlock, f1 - f0, f2 - f1, static_cast<double>(usage.ru_maxrss) / 1024.0);
    for (AEffect* effect : profiled) Close(effect);
    Close(second.effect);
    Close(first.effect);
    if (!settled) std::filesystem::remove_all(folder);
    return 0;
}
