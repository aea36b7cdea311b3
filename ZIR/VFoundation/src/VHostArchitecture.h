#pragma once

#include "SString.h"
#include "VString.h"

#include <cstdint>
#include <string>

namespace VFoundation {

class VHostFactsReader;

class VHostArchitecture
{
public:
    class VCPUInfo
    {
    public:
        enum Vendor : std::int32_t
        {
            Unknown = 0,
            Intel = 1,
            AMD = 2,
            ARM = 3,
        };

        // Reads the processor values; library start-up calls it once. The
        // values come from the facts reader, so a test that needs other
        // processor facts puts its own reader in place (SetFactsReader) and
        // calls this again; they are never written from outside.
        static void InitializeClass();
        static Vendor GetCPUVendor();
        // Throws std::out_of_range for a value without a name.
        static const SString& ToString(Vendor vendor);

        static bool HasFPU() { return ms_bHasFPU; }
        static bool HasMMX() { return ms_bHasMMX; }
        static bool HasSSE() { return ms_bHasSSE; }
        static bool HasSSE2() { return ms_bHasSSE2; }
        static bool HasSSE3() { return ms_bHasSSE3; }
        static bool HasSSE3_Supp() { return ms_bHasSSE3_Supp; }
        static bool HasSSE4_1() { return ms_bHasSSE4_1; }
        static bool HasSSE4_2() { return ms_bHasSSE4_2; }
        static bool HasAES() { return ms_bHasAES; }
        static bool HasAVX() { return ms_bHasAVX; }
        static bool HasFMA() { return ms_bHasFMA; }
        static std::uint64_t CacheSizeL1() { return ms_cacheSizeL1; }
        static std::uint64_t CacheSizeL2() { return ms_cacheSizeL2; }
        static std::uint64_t CacheSizeL3() { return ms_cacheSizeL3; }
        static std::uint64_t BusFrequency() { return ms_busFrequency; }
        static std::int32_t CPUType() { return ms_cpuType; }
        static std::int32_t CPUSubType() { return ms_cpuSubType; }
        static bool HasHyperThreading() { return ms_bHasHyperThreading; }

    private:
        // Written only by InitializeClass.
        static bool ms_bHasFPU;
        static bool ms_bHasMMX;
        static bool ms_bHasSSE;
        static bool ms_bHasSSE2;
        static bool ms_bHasSSE3;
        static bool ms_bHasSSE3_Supp;
        static bool ms_bHasSSE4_1;
        static bool ms_bHasSSE4_2;
        static bool ms_bHasAES;
        static bool ms_bHasAVX;
        static bool ms_bHasFMA;
        static std::uint64_t ms_cacheSizeL1;
        static std::uint64_t ms_cacheSizeL2;
        static std::uint64_t ms_cacheSizeL3;
        static std::uint64_t ms_busFrequency;
        static std::int32_t ms_cpuType;
        static std::int32_t ms_cpuSubType;
        static bool ms_bHasHyperThreading;
    };

    static bool IsHostBigEndian() { return false; }
    static bool IsHostLittleEndian() { return true; }

    static void Swap2Bytes(void* bytes);
    static void Swap4Bytes(void* bytes);
    static void Swap8Bytes(void* bytes);
    static std::uint32_t SwapBigEndianDWORDToHost(std::uint32_t value);

    static std::int32_t ProcessorCount();
    static double ProcessorSpeed(); // MHz
    static VString ProcessorName();
    static std::uint64_t PhysicalMemoryTotal();
    static VString HostName();
    static VString UserName();

    static std::int32_t OperatingSystemVersionMajor();
    static std::int32_t OperatingSystemVersionMinor();
    static std::int32_t OperatingSystemVersionUpdate();
    static bool OperatingSystemIs64bit();
    static VString OperatingSystemName(bool detailed);

    // A process-wide buffer that every call overwrites.
    static const char* GetSystemLanguage();

    // Replaces text with the host report.
    static void DumpFixedHostPropertiesToString(SString& text, bool detailed);

    // Null puts the Linux readers back. The reader must outlive its use.
    static void SetFactsReader(const VHostFactsReader* reader);
    static const VHostFactsReader& FactsReader();
};

} // namespace VFoundation
