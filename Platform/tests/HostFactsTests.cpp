// The processor maker as the platform layer reads it: from the identification
// text, and from the running processor against what the kernel reports.
#include "PlatformHostFacts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using VFoundation::VHostFactsReader;
using Vendor = VHostFactsReader::Vendor;

// Holds the vendor look-up to an exact match: another case, a missing last letter, an empty text
// or another maker gives kUnknown. The second test compares the kernel's text by itself, without
// the function checked first.
TEST(PlatformHostFacts, VendorFromIdentification)
{
    struct Case
    {
        const char* identification;
        Vendor vendor;
    };
    const Case cases[] = {
        {"GenuineIntel", Vendor::kIntel}, {"AuthenticAMD", Vendor::kAMD},  {"CentaurHauls", Vendor::kUnknown},
        {"genuineintel", Vendor::kUnknown}, {"GenuineInte", Vendor::kUnknown}, {"", Vendor::kUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VFoundation::VHostFactsLinux::VendorFromIdentification(c.identification), c.vendor)
            << c.identification;
}

TEST(PlatformHostFacts, ProcessorVendorAgreesWithTheKernel)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, identification;
    while (std::getline(cpuinfo, line))
    {
        // With a start position of 0, rfind matches at the beginning of the line or not at all.
        if (line.rfind("vendor_id", 0) == 0)
        {
            // In "vendor_id\t: GenuineIntel" the colon is at 10, so the text starts at 12, past
            // the colon and one space. The first entry is enough.
            identification = line.substr(line.find(':') + 2);
            break;
        }
    }
    if (identification.empty())
        GTEST_SKIP() << "the kernel names no vendor_id";

    const Vendor expected = identification == "GenuineIntel"   ? Vendor::kIntel
                            : identification == "AuthenticAMD" ? Vendor::kAMD
                                                               : Vendor::kUnknown;
    EXPECT_EQ(VHostFactsReader::Linux().ReadCPU().vendor, expected) << identification;
}
