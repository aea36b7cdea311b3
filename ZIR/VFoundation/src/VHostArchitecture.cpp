#include "VHostArchitecture.h"

#include "PlatformHostFacts.h"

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

std::atomic<const VHostFactsReader*> g_reader{nullptr};

// ---------------------------------------------------------------------------
// Text helpers: numbers never depend on the locale.

void AppendFormatted(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormatted(std::string& text, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written > 0)
        text.append(buffer, std::size_t(written) < sizeof(buffer) ? std::size_t(written) : sizeof(buffer) - 1);
}

// Like "%0<width>.<precision>f" in the C locale.
void AppendFixed(std::string& text, double value, int precision, int width)
{
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, precision);
    if (ec != std::errc())
        return;
    std::string_view number(digits, std::size_t(end - digits));
    if (!number.empty() && number.front() == '-')
    {
        text.push_back('-');
        number.remove_prefix(1);
        --width;
    }
    for (int pad = width - int(number.size()); pad > 0; --pad)
        text.push_back('0');
    text.append(number);
}

struct SystemVersionNumbers
{
    std::int32_t major = 0, minor = 0, update = 0;
};

SystemVersionNumbers ReadSystemVersion()
{
    SystemVersionNumbers numbers;
    const std::string version = VHostArchitecture::FactsReader().SystemVersion();
    std::vector<std::string_view> parts;
    std::string_view rest(version);
    while (!rest.empty())
    {
        const auto dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        if (!part.empty())
            parts.push_back(part);
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    std::int32_t* targets[3] = {&numbers.major, &numbers.minor, &numbers.update};
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i)
    {
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), value);
        *targets[i] = ec == std::errc() ? value : 0;
    }
    return numbers;
}

const std::map<std::int32_t, SString>& VendorNames()
{
    static const std::map<std::int32_t, SString> names = [] {
        std::map<std::int32_t, SString> map;
        const std::string_view list = "Unknown, Intel, AMD, ARM";
        std::int32_t value = 0;
        std::size_t start = 0;
        while (start <= list.size())
        {
            const auto comma = list.find(',', start);
            const std::string_view item = list.substr(start, comma == std::string_view::npos ? list.npos : comma - start);
            std::string name;
            for (const char ch : item)
                if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\v' && ch != '\f')
                    name.push_back(ch);
            map.emplace(value++, SString(std::move(name)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        return map;
    }();
    return names;
}

std::string OperatingSystemNameText(bool detailed);
std::string HostReport(bool detailed);

} // namespace

// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------

bool VHostArchitecture::VCPUInfo::ms_bHasFPU = false;
bool VHostArchitecture::VCPUInfo::ms_bHasMMX = false;
bool VHostArchitecture::VCPUInfo::ms_bHasSSE = false;
bool VHostArchitecture::VCPUInfo::ms_bHasSSE2 = false;
bool VHostArchitecture::VCPUInfo::ms_bHasSSE3 = false;
bool VHostArchitecture::VCPUInfo::ms_bHasSSE3_Supp = false;
bool VHostArchitecture::VCPUInfo::ms_bHasSSE4_1 = false;
bool VHostArchitecture::VCPUInfo::ms_bHasSSE4_2 = false;
bool VHostArchitecture::VCPUInfo::ms_bHasAES = false;
bool VHostArchitecture::VCPUInfo::ms_bHasAVX = false;
bool VHostArchitecture::VCPUInfo::ms_bHasFMA = false;
std::uint64_t VHostArchitecture::VCPUInfo::ms_cacheSizeL1 = 0;
std::uint64_t VHostArchitecture::VCPUInfo::ms_cacheSizeL2 = 0;
std::uint64_t VHostArchitecture::VCPUInfo::ms_cacheSizeL3 = 0;
std::uint64_t VHostArchitecture::VCPUInfo::ms_busFrequency = 0;
std::int32_t VHostArchitecture::VCPUInfo::ms_cpuType = 0;
std::int32_t VHostArchitecture::VCPUInfo::ms_cpuSubType = 0;
bool VHostArchitecture::VCPUInfo::ms_bHasHyperThreading = false;

void VHostArchitecture::VCPUInfo::InitializeClass()
{
    const VHostFactsReader::CPU cpu = FactsReader().ReadCPU();
    ms_bHasFPU = cpu.fpu;
    ms_bHasMMX = cpu.mmx;
    ms_bHasSSE = cpu.sse;
    ms_bHasSSE2 = cpu.sse2;
    ms_bHasSSE3 = cpu.sse3;
    ms_bHasSSE3_Supp = cpu.ssse3;
    ms_bHasSSE4_1 = cpu.sse4_1;
    ms_bHasSSE4_2 = cpu.sse4_2;
    ms_bHasAES = cpu.aes;
    ms_bHasAVX = cpu.avx;
    ms_bHasFMA = cpu.fma;
    ms_cacheSizeL1 = cpu.cacheL1;
    ms_cacheSizeL2 = cpu.cacheL2;
    ms_cacheSizeL3 = cpu.cacheL3;
    ms_busFrequency = cpu.busFrequency;
    ms_cpuType = cpu.cpuType;
    ms_cpuSubType = cpu.cpuSubType;
    ms_bHasHyperThreading = cpu.logicalMax != cpu.physicalMax;
}

VHostArchitecture::VCPUInfo::Vendor VHostArchitecture::VCPUInfo::GetCPUVendor()
{
    switch (FactsReader().ReadCPU().vendor)
    {
    case VHostFactsReader::Vendor::kIntel: return Intel;
    case VHostFactsReader::Vendor::kAMD: return AMD;
    case VHostFactsReader::Vendor::kARM: return ARM;
    case VHostFactsReader::Vendor::kUnknown: break;
    }
    return Unknown;
}

const SString& VHostArchitecture::VCPUInfo::ToString(Vendor vendor)
{
    return VendorNames().at(vendor);
}

void VHostArchitecture::Swap2Bytes(void* bytes)
{
    auto* p = static_cast<unsigned char*>(bytes);
    std::swap(p[0], p[1]);
}

void VHostArchitecture::Swap4Bytes(void* bytes)
{
    auto* p = static_cast<unsigned char*>(bytes);
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

void VHostArchitecture::Swap8Bytes(void* bytes)
{
    auto* p = static_cast<unsigned char*>(bytes);
    for (int i = 0; i < 4; ++i)
        std::swap(p[i], p[7 - i]);
}

std::uint32_t VHostArchitecture::SwapBigEndianDWORDToHost(std::uint32_t value)
{
    return __builtin_bswap32(value);
}

std::int32_t VHostArchitecture::ProcessorCount()
{
    return FactsReader().ProcessorCount();
}

double VHostArchitecture::ProcessorSpeed()
{
    return double(FactsReader().ProcessorFrequencyHz()) * 1e-6;
}

VString VHostArchitecture::ProcessorName()
{
    return VString(FactsReader().ProcessorName().c_str());
}

std::uint64_t VHostArchitecture::PhysicalMemoryTotal()
{
    return FactsReader().PhysicalMemoryBytes();
}

VString VHostArchitecture::HostName()
{
    return VString(FactsReader().HostName().c_str());
}

VString VHostArchitecture::UserName()
{
    return VString(FactsReader().UserName().c_str());
}

std::int32_t VHostArchitecture::OperatingSystemVersionMajor()
{
    return ReadSystemVersion().major;
}

std::int32_t VHostArchitecture::OperatingSystemVersionMinor()
{
    return ReadSystemVersion().minor;
}

std::int32_t VHostArchitecture::OperatingSystemVersionUpdate()
{
    return ReadSystemVersion().update;
}

bool VHostArchitecture::OperatingSystemIs64bit()
{
    const std::string machine = FactsReader().Machine();
    return machine.find("64") != std::string::npos || machine == "s390x";
}

VString VHostArchitecture::OperatingSystemName(bool detailed)
{
    return VString(OperatingSystemNameText(detailed).c_str());
}

void VHostArchitecture::DumpFixedHostPropertiesToString(SString& text, bool detailed)
{
    text = HostReport(detailed);
}

namespace {

std::string OperatingSystemNameText(bool detailed)
{
    if (!detailed)
        return "Linux";
    const SystemVersionNumbers v = ReadSystemVersion();
    std::string distribution = VHostArchitecture::FactsReader().SystemDistribution();
    if (distribution.empty())
        distribution = "unknown";
    std::string text;
    AppendFormatted(text, "Linux %s (%d.%d.%d)", distribution.c_str(), v.major, v.minor, v.update);
    return text;
}

std::string HostReport(bool detailed)
{
    using VCPUInfo = VHostArchitecture::VCPUInfo;
    const VHostFactsReader& facts = VHostArchitecture::FactsReader();
    std::string text;
    text += "\nDetecting host architecture:\n";
    text += "HostName:           " + facts.HostName() + "\n";
    text += "UserName:           " + facts.UserName() + "\n";
    text += "UserHome:           " + facts.UserHome() + "\n";
    AppendFormatted(text, "Byte order:         %s-endian\n", "Little");

    const std::uint64_t bytes = facts.PhysicalMemoryBytes();
    const char* unit = nullptr;
    double amount = 0;
    if ((bytes >> 16) > (std::uint64_t(1) << 24))
    {
        amount = double(bytes >> 16) / double(std::uint64_t(1) << 24);
        unit = "TB";
    }
    else if (bytes > (std::uint64_t(1) << 30))
    {
        amount = double(bytes) / double(std::uint64_t(1) << 30);
        unit = "GB";
    }
    else if (bytes > (std::uint64_t(1) << 20))
    {
        amount = double(bytes) / double(std::uint64_t(1) << 20);
        unit = "MB";
    }
    else if (bytes > 1024)
    {
        amount = double(bytes) / 1024.0;
        unit = "kB";
    }
    if (unit)
    {
        text += "Physical Memory:    ";
        AppendFixed(text, std::ceil(amount), 3, 5);
        text += " ";
        text += unit;
        text += "\n";
    }
    else
    {
        AppendFormatted(text, "Physical Memory:    %d B\n", int(bytes));
    }

    text += "CPU speed:          ";
    AppendFixed(text, double(facts.ProcessorFrequencyHz()) * 1e-6, 3, 8);
    text += " MHz\n";
    AppendFormatted(text, "Number of CPUs:     %i\n", facts.ProcessorCount());
    AppendFormatted(text, "Processor name:     %s\n", facts.ProcessorName().c_str());
    if (detailed)
    {
        const auto yesNo = [](bool flag) { return flag ? "Yes" : "No"; };
        AppendFormatted(text, " FPU:             %s\n", yesNo(VCPUInfo::HasFPU()));
        AppendFormatted(text, " MMX:             %s\n", yesNo(VCPUInfo::HasMMX()));
        AppendFormatted(text, " SSE:             %s\n", yesNo(VCPUInfo::HasSSE()));
        AppendFormatted(text, " SSE2:            %s\n", yesNo(VCPUInfo::HasSSE2()));
        AppendFormatted(text, " SSE3:            %s\n", yesNo(VCPUInfo::HasSSE3()));
        AppendFormatted(text, " SSE3_Supp:       %s\n", yesNo(VCPUInfo::HasSSE3_Supp()));
        AppendFormatted(text, " Hyperthreading:  %s\n", yesNo(VCPUInfo::HasHyperThreading()));
    }
    AppendFormatted(text, "Operating system:   %s\n", OperatingSystemNameText(false).c_str());
    const SystemVersionNumbers v = ReadSystemVersion();
    AppendFormatted(text, "OS major version:   %i\n", v.major);
    AppendFormatted(text, "   minor version:   %i\n", v.minor);
    if (detailed)
        AppendFormatted(text, "           build:   %i\n", v.update);
    text += "\n";
    return text;
}

} // namespace

const char* VHostArchitecture::GetSystemLanguage()
{
    // One per thread: the start-up and the hit sender ask at once. Trivially
    // destroyed, so it never keeps an unloaded plug-in mapped.
    thread_local char buffer[256];
    const std::string language = FactsReader().PreferredLanguage();
    const std::size_t length = language.size() < 255 ? language.size() : 255;
    std::memcpy(buffer, language.data(), length);
    buffer[length] = 0;
    return buffer;
}

void VHostArchitecture::SetFactsReader(const VHostFactsReader* reader)
{
    g_reader.store(reader, std::memory_order_release);
}

const VHostFactsReader& VHostArchitecture::FactsReader()
{
    const VHostFactsReader* reader = g_reader.load(std::memory_order_acquire);
    return reader ? *reader : VHostFactsReader::Linux();
}

} // namespace VFoundation
