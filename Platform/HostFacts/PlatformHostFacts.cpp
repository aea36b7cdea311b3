/*
 * Answers questions about a Linux host from CPUID, sysconf, /proc and /sys files, the environment
 * and the password database. VHostFactsReader::Linux hands out one shared reader that has no
 * fields, so its methods need no order of calls. Several facts have a second source for when the
 * first gives nothing, and a fact that cannot be found comes back as zero, an empty string or a
 * default instead of an error. The parsing in VHostFactsLinux takes paths and strings as
 * arguments, so it also works on input other than the running system's.
 */
#include "PlatformHostFacts.h"

#include "PlatformFolders.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <cpuid.h>
#include <dirent.h>
#include <pwd.h>
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace VFoundation {

namespace {

// ---------------------------------------------------------------------------
// Linux readers

std::uint64_t XGetBV0()
{
    std::uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t(hi) << 32) | lo;
}

bool ReadFirstLine(const char* path, std::string& line)
{
    std::ifstream in(path);
    if (!in)
        return false;
    return bool(std::getline(in, line));
}

// from_chars does not skip blanks, hence the loop. Text after the digits is accepted, a minus sign
// is not, and value keeps its old content when no digits are found.
bool ParseUnsigned(std::string_view text, std::uint64_t& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end != text.data();
}

// "32K", "1024K", "36M" as written in /sys cache folders.
std::uint64_t ParseCacheSize(const std::string& text)
{
    // "32K" gives 32 << 10 = 32768. A number without a known suffix counts as bytes, and text that
    // does not start with a number gives 0.
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc())
        return 0;
    if (end != text.data() + text.size())
    {
        if (*end == 'K')
            value <<= 10;
        else if (*end == 'M')
            value <<= 20;
        else if (*end == 'G')
            value <<= 30;
    }
    return value;
}

std::uint64_t SysCacheSize(int level, const char* wantedType)
{
    for (int index = 0; index < 16; ++index)
    {
        const std::string folder = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::string levelText, typeText, sizeText;
        // Cache folders are numbered without gaps, so the first unreadable level file marks the
        // end; 16 merely bounds the loop.
        if (!ReadFirstLine((folder + "level").c_str(), levelText))
            break;
        if (!ReadFirstLine((folder + "type").c_str(), typeText) || !ReadFirstLine((folder + "size").c_str(), sizeText))
            continue;
        // A unified cache holds both instructions and data, so it satisfies either wanted type at
        // its level.
        if (levelText == std::to_string(level) && (typeText == wantedType || typeText == "Unified"))
            return ParseCacheSize(sizeText);
    }
    return 0;
}

std::uint64_t CacheSize(int sysconfName, int level, const char* wantedType)
{
    // sysconf may answer 0 or -1 when it does not know the size, and both lead to the /sys lookup.
    const long value = sysconf(sysconfName);
    if (value > 0)
        return std::uint64_t(value);
    return SysCacheSize(level, wantedType);
}

// Holds no state and has const methods, which lets callers share the single instance.
class LinuxFactsReader final : public VHostFactsReader
{
public:
    CPU ReadCPU() const override
    {
        CPU cpu;
        unsigned a = 0, b = 0, c = 0, d = 0;
        // Leaf 0 puts the highest basic leaf in a, tested further down before leaf 1 overwrites
        // it. Failure returns the default CPU, with caches and processor counts left unread.
        if (!__get_cpuid(0, &a, &b, &c, &d))
            return cpu;
        char vendorText[13] = {};
        // The vendor text is spread over b, d, c in that order: "Genu", "ineI", "ntel". The
        // thirteenth byte stays zero and ends the string.
        std::memcpy(vendorText, &b, 4);
        std::memcpy(vendorText + 4, &d, 4);
        std::memcpy(vendorText + 8, &c, 4);
        cpu.vendor = VHostFactsLinux::VendorFromIdentification(vendorText);

        if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d))
        {
            cpu.fpu = d & (1u << 0);
            cpu.mmx = d & (1u << 23);
            cpu.sse = d & (1u << 25);
            cpu.sse2 = d & (1u << 26);
            cpu.sse3 = c & (1u << 0);
            cpu.ssse3 = c & (1u << 9);
            cpu.sse4_1 = c & (1u << 19);
            cpu.sse4_2 = c & (1u << 20);
            cpu.aes = c & (1u << 25);
            // AVX registers are usable only when the kernel saves their state
            // on a task switch (XMM and YMM bits of XCR0).
            const bool osSavesYMM = (c & (1u << 27)) && (XGetBV0() & 0x6) == 0x6;
            cpu.avx = (c & (1u << 28)) && osSavesYMM;
            // FMA instructions work on the AVX registers, so the processor's bit alone is not
            // enough.
            cpu.fma = (c & (1u << 12)) && cpu.avx;
        }

        // The first-level figure is the instruction cache, not the data cache or the sum of both.
        cpu.cacheL1 = CacheSize(_SC_LEVEL1_ICACHE_SIZE, 1, "Instruction");
        cpu.cacheL2 = CacheSize(_SC_LEVEL2_CACHE_SIZE, 2, "Unified");
        cpu.cacheL3 = CacheSize(_SC_LEVEL3_CACHE_SIZE, 3, "Unified");

        const long configured = sysconf(_SC_NPROCESSORS_CONF);
        cpu.logicalMax = configured > 0 ? std::int32_t(configured) : 0;
        cpu.physicalMax = VHostFactsLinux::CountPhysicalCores("/sys/devices/system/cpu");
        return cpu;
    }

    std::int32_t ProcessorCount() const override
    {
        // Only the processors this process may run on count.
        cpu_set_t set;
        CPU_ZERO(&set);
        // Fails when the kernel's processor mask is larger than cpu_set_t; the online count then
        // serves instead. A process pinned to 2 of 16 processors gets 2 here, while logicalMax
        // still tells the configured number. The answer is at least 1, so callers may divide by
        // it.
        if (sched_getaffinity(0, sizeof(set), &set) == 0)
        {
            const int count = CPU_COUNT(&set);
            if (count > 0)
                return count;
        }
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        return online > 0 ? std::int32_t(online) : 1;
    }

    std::uint64_t ProcessorFrequencyHz() const override
    {
        std::string line;
        std::uint64_t kHz = 0;
        for (const char* path : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                                 "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"})
        {
            // These files hold kHz: "3600000" becomes 3600000000 Hz. The base frequency is
            // preferred to the maximum.
            if (ReadFirstLine(path, line) && ParseUnsigned(line, kHz) && kHz > 0)
                return kHz * 1000;
        }
        std::ifstream in("/proc/cpuinfo");
        while (std::getline(in, line))
        {
            if (line.rfind("cpu MHz", 0) != 0)
                continue;
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                break;
            std::string_view text(line);
            text.remove_prefix(colon + 1);
            while (!text.empty() && text.front() == ' ')
                text.remove_prefix(1);
            double mhz = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mhz);
            // "cpu MHz : 2893.202" gives 2893202000. Rounding matters because the product may land
            // just below the whole number. The first such line decides, and if it cannot be parsed
            // the result is 0.
            if (ec == std::errc() && mhz > 0)
                return std::uint64_t(std::llround(mhz * 1e6));
            break;
        }
        return 0;
    }

    std::string ProcessorName() const override
    {
        char buffer[64] = {};
        unsigned a = 0, b = 0, c = 0, d = 0;
        // The name occupies three extended leaves, up to 0x80000004, so the processor must report
        // at least that one.
        if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000004u)
            return {};
        for (unsigned leaf = 0; leaf < 3; ++leaf)
        {
            __get_cpuid(0x80000002u + leaf, &a, &b, &c, &d);
            const unsigned words[4] = {a, b, c, d};
            // Each leaf yields 16 bytes, 48 in all, so the 64-byte zeroed buffer still ends the
            // text.
            std::memcpy(buffer + leaf * 16, words, 16);
        }
        return buffer;
    }

    std::uint64_t PhysicalMemoryBytes() const override
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        // Both factors are widened first, as the product can exceed 32 bits: 4194304 pages of 4096
        // bytes are 17179869184.
        return std::uint64_t(pages) * std::uint64_t(pageSize);
    }

    std::string HostName() const override
    {
        char buffer[256] = {};
        // A truncated name may come back without a terminator; the byte held back keeps the buffer
        // a valid string.
        if (gethostname(buffer, sizeof(buffer) - 1) != 0)
            return {};
        return buffer;
    }

    std::string UserName() const override
    {
        std::string name;
        // The entry's strings point into a buffer that is freed when WithPasswordEntry returns, so
        // the name is copied inside the callback.
        WithPasswordEntry([&](const passwd& entry) {
            if (entry.pw_name)
                name = entry.pw_name;
        });
        if (name.empty())
        {
            char buffer[256] = {};
            if (getlogin_r(buffer, sizeof(buffer) - 1) == 0)
                name = buffer;
        }
        return name;
    }

    std::string UserHome() const override
    {
        return Platform::HomeFolder(Platform::SystemFolderFacts());
    }

    std::string SystemVersion() const override
    {
        utsname names{};
        if (uname(&names) != 0)
            return {};
        return names.release;
    }

    std::string SystemDistribution() const override
    {
        std::string name = VHostFactsLinux::ReadDistributionName("/etc/os-release");
        if (name.empty())
            name = VHostFactsLinux::ReadDistributionName("/usr/lib/os-release");
        return name;
    }

    std::string Machine() const override
    {
        utsname names{};
        if (uname(&names) != 0)
            return {};
        return names.machine;
    }

    std::string PreferredLanguage() const override
    {
        // The first variable that is set and not empty decides, even when it names no language:
        // LC_ALL=C gives "en" although LANG may say de_DE.
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* value = std::getenv(variable);
            if (value && *value)
                return VHostFactsLinux::LanguageFromLocale(value);
        }
        return VHostFactsLinux::LanguageFromLocale("");
    }

private:
    template <typename F>
    static void WithPasswordEntry(F&& use)
    {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf answers -1 when the system states no size, hence the fallback.
        std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
        passwd entry{};
        passwd* result = nullptr;
        // A user without an entry is reported as success with a null result, so both are tested;
        // use is not called then.
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result)
            use(entry);
    }
};

} // namespace

namespace VHostFactsLinux {

// PRETTY_NAME wins over NAME wherever the two stand in the file, and a repeated key takes its last
// value. An unreadable file yields an empty string, which makes SystemDistribution try its second
// path.
std::string ReadDistributionName(const char* osReleasePath)
{
    std::ifstream in(osReleasePath);
    std::string line, pretty, name;
    while (std::getline(in, line))
    {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
    }
    return pretty.empty() ? name : pretty;
}

// Counts distinct pairs of package and core. Threads of one core share a pair, while core numbers
// may repeat in another package: two packages of 8 cores with 2 threads each have 32 folders but
// 16 pairs. A processor whose ids cannot be read adds nothing, and an unreadable folder gives 0.
std::int32_t CountPhysicalCores(const char* cpuFolder)
{
    DIR* dir = opendir(cpuFolder);
    if (!dir)
        return 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> cores;
    while (const dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        // The digit test passes over neighbours such as "cpufreq" and "cpuidle".
        if (std::strncmp(name, "cpu", 3) != 0 || name[3] < '0' || name[3] > '9')
            continue;
        const std::string topology = std::string(cpuFolder) + "/" + name + "/topology/";
        std::string packageText, coreText;
        std::uint64_t package = 0, core = 0;
        if (ReadFirstLine((topology + "physical_package_id").c_str(), packageText) &&
            ReadFirstLine((topology + "core_id").c_str(), coreText) && ParseUnsigned(packageText, package) &&
            ParseUnsigned(coreText, core))
            cores.emplace(package, core);
    }
    closedir(dir);
    return std::int32_t(cores.size());
}

// Takes the first entry of a list and drops encoding and modifier: "pt_BR.UTF-8:pt" becomes
// "pt-BR". The cutting has to precede the comparison, so that "C.UTF-8" is recognised as "C" and
// gives "en".
std::string LanguageFromLocale(const std::string& localeText)
{
    std::string tag = localeText.substr(0, localeText.find(':'));
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX")
        return "en";
    for (char& ch : tag)
        if (ch == '_')
            ch = '-';
    return tag;
}

VHostFactsReader::Vendor VendorFromIdentification(const std::string& identification)
{
    // The match is exact, including case, so an unlisted vendor or an empty text gives kUnknown.
    if (identification == "GenuineIntel")
        return VHostFactsReader::Vendor::kIntel;
    if (identification == "AuthenticAMD")
        return VHostFactsReader::Vendor::kAMD;
    return VHostFactsReader::Vendor::kUnknown;
}

} // namespace VHostFactsLinux

const VHostFactsReader& VHostFactsReader::Linux()
{
    // Built on the first call, which the language makes safe between threads; the reference stays
    // valid until static objects are destroyed at exit.
    static const LinuxFactsReader reader;
    return reader;
}

} // namespace VFoundation
