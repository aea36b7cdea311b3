// Host facts: the report and the derived values from injected facts, and the
// Linux readers against what the system says through other channels.
#include "PlatformHostFacts.h"
#include "VHostArchitecture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

using namespace VFoundation;

namespace {

// A reader whose answers are plain public members. A test changes one fact and the next call
// returns it, without registering the reader again; the processor features are the exception, as
// they are copied into a table by InitializeClass.
class FakeFacts : public VHostFactsReader
{
public:
    CPU cpu;
    std::int32_t processors = 12;
    std::uint64_t frequencyHz = 2600000000ull;
    std::string processorName = "Test CPU @ 2.60GHz";
    std::uint64_t memory = 16ull << 30;
    std::string hostName = "studio";
    std::string userName = "ada";
    std::string userHome = "/home/ada";
    std::string version = "6.1.0-18-amd64";
    std::string distribution = "Debian GNU/Linux 12 (bookworm)";
    std::string machine = "x86_64";
    std::string language = "de-DE";

    CPU ReadCPU() const override { return cpu; }
    std::int32_t ProcessorCount() const override { return processors; }
    std::uint64_t ProcessorFrequencyHz() const override { return frequencyHz; }
    std::string ProcessorName() const override { return processorName; }
    std::uint64_t PhysicalMemoryBytes() const override { return memory; }
    std::string HostName() const override { return hostName; }
    std::string UserName() const override { return userName; }
    std::string UserHome() const override { return userHome; }
    std::string SystemVersion() const override { return version; }
    std::string SystemDistribution() const override { return distribution; }
    std::string Machine() const override { return machine; }
    std::string PreferredLanguage() const override { return language; }
};

class HostFactsTest : public ::testing::Test
{
protected:
    // The reader has to be set before InitializeClass, which fills the feature table from
    // whichever reader is current. SSE3 is left unset while the supplemental set is on, so the
    // report must show the two separately, and 12 logical on 6 physical processors make
    // hyperthreading true.
    void SetUp() override
    {
        facts.cpu.fpu = facts.cpu.mmx = facts.cpu.sse = facts.cpu.sse2 = true;
        facts.cpu.ssse3 = true;
        facts.cpu.avx = true;
        facts.cpu.logicalMax = 12;
        facts.cpu.physicalMax = 6;
        VHostArchitecture::SetFactsReader(&facts);
        VHostArchitecture::VCPUInfo::InitializeClass();
    }

    // The fixture and its facts are destroyed after this, so the pointer must not stay registered.
    // Filling the table again also removes the invented features, and tests without the fixture,
    // such as ProcessorCountFollowsTheAffinityMask, then get the values of the real host.
    void TearDown() override
    {
        VHostArchitecture::SetFactsReader(nullptr);
        VHostArchitecture::VCPUInfo::InitializeClass();
    }

    std::string Report(bool detailed)
    {
        // The text starts out filled, and the expected report begins with a line break, so the
        // dump has to replace the old content instead of appending to it.
        SString text("left over");
        VHostArchitecture::DumpFixedHostPropertiesToString(text, detailed);
        return text.StdString();
    }

    // The memory line of the report.
    std::string MemoryLine(std::uint64_t bytes)
    {
        facts.memory = bytes;
        const std::string report = Report(false);
        // The line is cut out without its line break. Should it be absent, find gives npos and
        // substr throws, so the test fails instead of comparing an empty text.
        const auto start = report.find("Physical Memory:");
        return report.substr(start, report.find('\n', start) - start);
    }

    // Its address is what SetUp registers. The framework builds a new fixture for each test, so
    // changes made in one do not reach the next.
    FakeFacts facts;
};

} // namespace

TEST_F(HostFactsTest, DetailedReportHasEveryLineInOrder)
{
    // Compared as one text, so order, padding and blank lines all count. Several values are
    // derived: 16 << 30 bytes print as 16.000 GB, 2600000000 Hz as 2600.000 MHz, and
    // "6.1.0-18-amd64" gives 6, 1 and build 0.
    EXPECT_EQ(Report(true), "\nDetecting host architecture:\n"
                            "HostName:           studio\n"
                            "UserName:           ada\n"
                            "UserHome:           /home/ada\n"
                            "Byte order:         Little-endian\n"
                            "Physical Memory:    16.000 GB\n"
                            "CPU speed:          2600.000 MHz\n"
                            "Number of CPUs:     12\n"
                            "Processor name:     Test CPU @ 2.60GHz\n"
                            " FPU:             Yes\n"
                            " MMX:             Yes\n"
                            " SSE:             Yes\n"
                            " SSE2:            Yes\n"
                            " SSE3:            No\n"
                            " SSE3_Supp:       Yes\n"
                            " Hyperthreading:  Yes\n"
                            "Operating system:   Linux\n"
                            "OS major version:   6\n"
                            "   minor version:   1\n"
                            "           build:   0\n"
                            "\n");
}

TEST_F(HostFactsTest, PlainReportLeavesOutFeaturesAndBuild)
{
    // A speed below 1000 MHz shows the padding: 800000000 Hz is printed as 0800.000, with four
    // digits before the point.
    facts.frequencyHz = 800000000ull;
    facts.version = "10.13.6";
    const std::string report = Report(false);
    EXPECT_NE(report.find("CPU speed:          0800.000 MHz\n"), std::string::npos);
    // One search text runs from the processor name into the operating system and from the minor
    // version into the closing blank line, which proves that nothing stands in between.
    EXPECT_NE(report.find("Processor name:     Test CPU @ 2.60GHz\nOperating system:   Linux\n"
                          "OS major version:   10\n   minor version:   13\n\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("FPU"), std::string::npos);
    EXPECT_EQ(report.find("build:"), std::string::npos);
}

TEST_F(HostFactsTest, MemoryLineRoundsUpInTheLargestFittingUnit)
{
    struct Case
    {
        std::uint64_t bytes;
        const char* line;
    };
    // A unit is used only when the amount is more than one of it, and the figure is then rounded
    // up to a whole number. Exactly 1 << 30 bytes therefore stay 1024.000 MB, while 16 GB and one
    // byte become 17.000 GB. 1536 * 1024 + 7 bytes are a little over 1.5 MB and give 2.000 MB.
    // Plain bytes are printed without decimals.
    const Case cases[] = {
        {16ull << 30, "Physical Memory:    16.000 GB"},
        {(16ull << 30) + 1, "Physical Memory:    17.000 GB"},
        {1ull << 30, "Physical Memory:    1024.000 MB"},
        {3ull << 40, "Physical Memory:    3.000 TB"},
        {(1ull << 40) + (1ull << 16), "Physical Memory:    2.000 TB"},
        {1ull << 40, "Physical Memory:    1024.000 GB"},
        {1536 * 1024 + 7, "Physical Memory:    2.000 MB"},
        {2048, "Physical Memory:    2.000 kB"},
        {1024, "Physical Memory:    1024 B"},
        {0, "Physical Memory:    0 B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryLine(c.bytes), c.line) << c.bytes;
}

TEST_F(HostFactsTest, ProcessorTableComesFromTheReader)
{
    using Info = VHostArchitecture::VCPUInfo;
    EXPECT_TRUE(Info::HasAVX());
    EXPECT_FALSE(Info::HasFMA());
    EXPECT_TRUE(Info::HasHyperThreading());
    // Physical and logical counts are now equal, so hyperthreading has to turn false. The change
    // counts only after InitializeClass has run again, because the answer comes from the table.
    facts.cpu.physicalMax = 12;
    facts.cpu.cacheL2 = 1 << 20;
    Info::InitializeClass();
    EXPECT_FALSE(Info::HasHyperThreading());
    EXPECT_EQ(Info::CacheSizeL2(), 1u << 20);

    // An exact comparison of doubles works here because 2600000000 / 1000000 is a whole number
    // that a double holds exactly.
    EXPECT_EQ(VHostArchitecture::ProcessorSpeed(), 2600.0);
    EXPECT_EQ(VHostArchitecture::ProcessorCount(), 12);
    EXPECT_EQ(VHostArchitecture::ProcessorName().StdString(), "Test CPU @ 2.60GHz");
    EXPECT_EQ(VHostArchitecture::HostName().StdString(), "studio");
    EXPECT_EQ(VHostArchitecture::UserName().StdString(), "ada");
    EXPECT_EQ(VHostArchitecture::PhysicalMemoryTotal(), 16ull << 30);

    using Facts = VHostFactsReader::Vendor;
    for (const auto& [fact, vendor] : {std::pair{Facts::kUnknown, Info::Unknown}, std::pair{Facts::kIntel, Info::Intel},
                                       std::pair{Facts::kAMD, Info::AMD}, std::pair{Facts::kARM, Info::ARM}})
    {
        // The vendor takes effect without another InitializeClass, unlike the features above: it
        // is asked of the reader at the call.
        facts.cpu.vendor = fact;
        EXPECT_EQ(Info::GetCPUVendor(), vendor);
    }
    EXPECT_EQ(Info::ToString(Info::ARM).StdString(), "ARM");
    EXPECT_EQ(Info::ToString(Info::Unknown).StdString(), "Unknown");
    // The cast makes a value for which there is no name; it has to end in an exception and not in
    // some text.
    EXPECT_THROW(Info::ToString(Info::Vendor(4)), std::out_of_range);
}

TEST_F(HostFactsTest, SystemVersionAndName)
{
    struct Case
    {
        const char* version;
        int major, minor, update;
    };
    // Missing parts count as 0, as in "10.15" and "5". An empty part is passed over, so "4..19.2x"
    // gives 4, 19 and 2, the last read up to its first non-digit. A part without leading digits
    // counts as 0 but keeps its place, so "abc.7" gives 0, 7 and 0.
    const Case cases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"10.13.6", 10, 13, 6}, {"10.15", 10, 15, 0},
                          {"5", 5, 0, 0},              {"", 0, 0, 0},          {"4..19.2x", 4, 19, 2},
                          {"abc.7", 0, 7, 0}};
    for (const Case& c : cases)
    {
        // Nothing is set up again between the cases, so each call has to parse the text the reader
        // gives at that moment.
        facts.version = c.version;
        EXPECT_EQ(VHostArchitecture::OperatingSystemVersionMajor(), c.major) << c.version;
        EXPECT_EQ(VHostArchitecture::OperatingSystemVersionMinor(), c.minor) << c.version;
        EXPECT_EQ(VHostArchitecture::OperatingSystemVersionUpdate(), c.update) << c.version;
    }

    facts.version = "6.1.76";
    EXPECT_EQ(VHostArchitecture::OperatingSystemName(false).StdString(), "Linux");
    EXPECT_EQ(VHostArchitecture::OperatingSystemName(true).StdString(),
              "Linux Debian GNU/Linux 12 (bookworm) (6.1.76)");
    // An empty distribution is how a reader says that it found none; the long name then puts
    // "unknown" in its place and keeps the version.
    facts.distribution.clear();
    EXPECT_EQ(VHostArchitecture::OperatingSystemName(true).StdString(), "Linux unknown (6.1.76)");

    EXPECT_TRUE(VHostArchitecture::OperatingSystemIs64bit());
    // The answer follows the machine text of the reader, not the pointer size of the running
    // program, which is the same for both checks.
    facts.machine = "i686";
    EXPECT_FALSE(VHostArchitecture::OperatingSystemIs64bit());
}

TEST_F(HostFactsTest, SystemLanguageIsCopiedIntoOneBuffer)
{
    const char* first = VHostArchitecture::GetSystemLanguage();
    EXPECT_STREQ(first, "de-DE");
    // 300 characters are more than the buffer takes, so the copy has to be cut to 255 and still be
    // terminated.
    facts.language = std::string(300, 'x');
    const char* second = VHostArchitecture::GetSystemLanguage();
    // Both calls return the same address, so the second has overwritten the text of the first. A
    // caller who needs the value for longer has to copy it before the next call.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second), std::string(255, 'x'));
}

TEST(HostFacts, ByteSwaps)
{
    unsigned char four[] = {1, 2, 3, 4};
    VHostArchitecture::Swap4Bytes(four);
    // The array has no terminator, so both strings are built with an explicit length of four.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(four), 4), std::string("\x04\x03\x02\x01", 4));
    unsigned char two[] = {0xAB, 0xCD};
    VHostArchitecture::Swap2Bytes(two);
    EXPECT_EQ(two[0], 0xCD);
    unsigned char eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    VHostArchitecture::Swap8Bytes(eight);
    // Byte i trades places with byte 7 - i: the ends are swapped, and position 3 gets the 5 from
    // position 4.
    EXPECT_EQ(eight[0], 8);
    EXPECT_EQ(eight[3], 5);
    EXPECT_EQ(eight[7], 1);
    // The value is reversed only because the host is little-endian, which the next two checks
    // state outright; on a big-endian host it would have to come back unchanged.
    EXPECT_EQ(VHostArchitecture::SwapBigEndianDWORDToHost(0x11223344u), 0x44332211u);
    EXPECT_TRUE(VHostArchitecture::IsHostLittleEndian());
    EXPECT_FALSE(VHostArchitecture::IsHostBigEndian());
}

TEST(HostFacts, LinuxParsersReadRealFiles)
{
    const std::filesystem::path root = std::filesystem::path(std::getenv("TORVA_TEST_ROOT")) / "hostfacts";
    std::filesystem::create_directories(root);

    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is read. PRETTY_NAME has to win although NAME comes first, and the quotes are
    // removed.
    std::ofstream(root / "os-release") << "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
                                          "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    EXPECT_EQ(VHostFactsLinux::ReadDistributionName((root / "os-release").c_str()), "Debian GNU/Linux 12 (bookworm)");
    // Without PRETTY_NAME the reader falls back to NAME, here in single quotes.
    std::ofstream(root / "name-only") << "ID=alpine\nNAME='Alpine Linux'\n";
    EXPECT_EQ(VHostFactsLinux::ReadDistributionName((root / "name-only").c_str()), "Alpine Linux");
    // A file that cannot be opened gives an empty name, the same value that the long system name
    // turns into "unknown".
    EXPECT_EQ(VHostFactsLinux::ReadDistributionName((root / "missing").c_str()), "");

    // Four logical processors on two cores of one package, and one folder
    // without topology.
    const std::filesystem::path cpus = root / "cpu";
    // The index is the logical processor and the value its core. Only the pairs of package and
    // core count: (0,0) and (0,1) each occur twice, so four processors make two cores.
    const int cores[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        const auto topology = cpus / ("cpu" + std::to_string(i)) / "topology";
        std::filesystem::create_directories(topology);
        std::ofstream(topology / "physical_package_id") << "0\n";
        std::ofstream(topology / "core_id") << cores[i] << "\n";
    }
    // The name cpufreq begins like a processor folder but has no number, and cpu9 has no topology;
    // neither may add a core.
    std::filesystem::create_directories(cpus / "cpufreq");
    std::filesystem::create_directories(cpus / "cpu9");
    EXPECT_EQ(VHostFactsLinux::CountPhysicalCores(cpus.c_str()), 2);
    EXPECT_EQ(VHostFactsLinux::CountPhysicalCores((root / "none").c_str()), 0);

    struct Case
    {
        const char* locale;
        const char* tag;
    };
    // Only the first entry of a list counts, the encoding after '.' and the modifier after '@' are
    // dropped, and '_' becomes '-': "pt_BR:en_US" gives "pt_BR" and then "pt-BR". C, POSIX and an
    // empty locale name no language and become "en".
    const Case cases[] = {{"de_DE.UTF-8", "de-DE"}, {"pt_BR:en_US", "pt-BR"}, {"C.UTF-8", "en"},
                          {"POSIX", "en"},           {"", "en"},               {"sr_RS@latin", "sr-RS"},
                          {"fr", "fr"}};
    for (const Case& c : cases)
        EXPECT_EQ(VHostFactsLinux::LanguageFromLocale(c.locale), c.tag) << c.locale;
}

TEST(HostFacts, LinuxReaderAgreesWithTheSystem)
{
    const VHostFactsReader& reader = VHostFactsReader::Linux();
    const VHostFactsReader::CPU cpu = reader.ReadCPU();
    // The compiler's own processor check serves as the second source. It returns an int that need
    // not be 1, hence the conversion to bool before comparing.
    EXPECT_EQ(cpu.avx, bool(__builtin_cpu_supports("avx")));
    EXPECT_EQ(cpu.sse4_2, bool(__builtin_cpu_supports("sse4.2")));
    EXPECT_EQ(cpu.ssse3, bool(__builtin_cpu_supports("ssse3")));
    // SSE2 belongs to the x86-64 baseline, so it can be demanded of any machine that runs this
    // test.
    EXPECT_TRUE(cpu.sse2);
    EXPECT_GT(cpu.logicalMax, 0);

    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, modelName;
    while (std::getline(cpuinfo, line))
    {
        // rfind with position 0 looks at the start of the line only, which makes it a prefix test.
        if (line.rfind("model name", 0) == 0)
        {
            // The value starts two characters after the colon, behind the blank that follows it.
            modelName = line.substr(line.find(':') + 2);
            break;
        }
    }
    if (!modelName.empty())
    {
        std::string name = reader.ProcessorName();
        // The name may come padded with leading blanks, which are removed here. Comparing only the
        // length of modelName also ignores anything that follows it.
        name.erase(0, name.find_first_not_of(' '));
        EXPECT_EQ(name.substr(0, modelName.size()), modelName);
    }

    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    meminfo >> key >> kilobytes;
    ASSERT_EQ(key, "MemTotal:");
    // The file counts in units of 1024 bytes. The two sources need not agree to the byte, so a
    // difference of one percent is allowed.
    const double ratio = double(reader.PhysicalMemoryBytes()) / double(kilobytes * 1024);
    EXPECT_NEAR(ratio, 1.0, 0.01);

    EXPECT_EQ(reader.UserHome(), std::getenv("HOME"));
    EXPECT_EQ(reader.Machine(), "x86_64");
    EXPECT_FALSE(reader.SystemVersion().empty());
}

TEST(HostFacts, ProcessorCountFollowsTheAffinityMask)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    // The expected number is that of the processors this thread may run on, which can be fewer
    // than the machine has, for example in a container.
    EXPECT_EQ(VHostArchitecture::ProcessorCount(), CPU_COUNT(&allowed));

    int first = 0;
    // Finds the lowest permitted processor, as processor 0 may be excluded. The loop ends because
    // a running thread has at least one bit set.
    while (!CPU_ISSET(first, &allowed))
        ++first;
    int counted = 0;
    // On Linux the mask belongs to a thread, so narrowing it in a separate one leaves the test's
    // own thread and later tests as they were. If the mask cannot be set, counted stays 0 and the
    // last check fails.
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof(one), &one) == 0)
            counted = VHostArchitecture::ProcessorCount();
    });
    pinned.join();
    EXPECT_EQ(counted, 1);
}
