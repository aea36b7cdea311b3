#pragma once

// The machine facts behind the host-facts class, read from Linux: CPUID,
// sysconf, /proc, /sys, uname and /etc/os-release.

#include <cstdint>
#include <string>

namespace VFoundation {

// Where the machine facts come from. The process uses the Linux readers
// (CPUID, sysconf, /proc, /sys, uname, /etc/os-release); tests put a reader of
// their own in place with VHostArchitecture::SetFactsReader.
class VHostFactsReader
{
public:
    // Processor makers, as the processor names itself.
    enum class Vendor : std::int32_t
    {
        kUnknown,
        kIntel,
        kAMD,
        kARM,
    };

    struct CPU
    {
        bool fpu = false;
        bool mmx = false;
        bool sse = false;
        bool sse2 = false;
        bool sse3 = false;
        bool ssse3 = false;
        bool sse4_1 = false;
        bool sse4_2 = false;
        bool aes = false;
        bool avx = false; // only when the operating system saves the AVX state
        bool fma = false;
        std::uint64_t cacheL1 = 0; // bytes, instruction cache
        std::uint64_t cacheL2 = 0;
        std::uint64_t cacheL3 = 0;
        std::uint64_t busFrequency = 0; // Hz
        std::int32_t cpuType = 0;
        std::int32_t cpuSubType = 0;
        std::int32_t logicalMax = 0;  // 0 when unknown
        std::int32_t physicalMax = 0; // 0 when unknown
        Vendor vendor = Vendor::kUnknown;
    };

    virtual ~VHostFactsReader() = default;

    virtual CPU ReadCPU() const = 0;
    virtual std::int32_t ProcessorCount() const = 0;
    virtual std::uint64_t ProcessorFrequencyHz() const = 0; // 0 when unknown
    virtual std::string ProcessorName() const = 0;
    virtual std::uint64_t PhysicalMemoryBytes() const = 0;
    virtual std::string HostName() const = 0;
    virtual std::string UserName() const = 0;
    virtual std::string UserHome() const = 0;
    virtual std::string SystemVersion() const = 0;      // dotted release text, e.g. "6.1.0-18-amd64"
    virtual std::string SystemDistribution() const = 0; // e.g. "Debian GNU/Linux 12 (bookworm)"
    virtual std::string Machine() const = 0;            // e.g. "x86_64"
    virtual std::string PreferredLanguage() const = 0;  // e.g. "en-US"

    // The readers of the running Linux system.
    static const VHostFactsReader& Linux();
};

// The Linux readers' parsing steps, open for tests on files of their own.
namespace VHostFactsLinux {
// PRETTY_NAME (else NAME) of an os-release file; empty when neither is there.
std::string ReadDistributionName(const char* osReleasePath);
// Physical cores: distinct (package, core) pairs under a cpu topology folder
// such as "/sys/devices/system/cpu"; 0 when none can be read.
std::int32_t CountPhysicalCores(const char* cpuFolder);
// A language tag from locale names such as "de_DE.UTF-8" or "pt_BR:en"; "en"
// for the C and POSIX locales and for empty text.
std::string LanguageFromLocale(const std::string& localeText);
// The maker of the 12-character CPUID vendor identification ("GenuineIntel").
VHostFactsReader::Vendor VendorFromIdentification(const std::string& identification);
} // namespace VHostFactsLinux

} // namespace VFoundation
