/*
 * Tests the application layer against real files, a loaded shared object and real child processes.
 * The first two tests build bundles on disk, hand them to Application and read back its global
 * string slots; these slots and the bundle reference are static, so the test class clears them
 * before each of its tests. The process tests start programs and check how they are reaped, then
 * compare process facts with the system's. The last test runs the event loop and clipboard calls
 * without hooks and then with recording ones. The environment must provide TORVA_TEST_ROOT and
 * XDG_DATA_HOME.
 */
#include "Application.h"
#include "PlatformBundle.h"
#include "PlatformHooks.h"
#include "PlatformProcess.h"
#include "VProcess.h"
#include "VRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VFoundation;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::string Root()
{
    return std::getenv("TORVA_TEST_ROOT");
}

// Makes the missing parents too, one mkdir for each prefix that ends at a slash or at the end:
// "/a/b" makes "/a", then "/a/b". Starting at 1 skips the leading slash. Results are ignored, so
// folders that exist do no harm.
void MakeFolders(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/') mkdir(path.substr(0, pos).c_str(), 0755);
}

// The folders come first because ofstream creates none. The identifier goes into the XML
// unescaped, so it must hold no markup characters.
void WriteInfoPlist(const std::string& bundle, const std::string& identifier)
{
    MakeFolders(bundle + "/Contents/Resources");
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "  <key>CFBundleIdentifier</key>\n  <string>" << identifier << "</string>\n"
        << "  <key>CFBundleVersion</key>\n  <string>2.0.1</string>\n</dict>\n</plist>\n";
}

// The fixture shared object, built by the build system.
std::string FixtureLibrary() { return TORVA_BUNDLE_FIXTURE; }

// Copies the bytes but not the file mode, so a copy that is to be executed needs a chmod. Both
// streams close on return, which flushes the copy before it is used.
void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

class ApplicationFacts : public testing::Test
{
protected:
    void SetUp() override
    {
        // Zeroing makes each slot an empty C string, so no test reads what an earlier one left.
        std::memset(Application::ms_moduleGlobalStrings, 0, sizeof Application::ms_moduleGlobalStrings);
        Application::ms_hBundleRef = nullptr;
    }
};

} // namespace

TEST_F(ApplicationFacts, FillsItsSlotsFromARealBundle)
{
    const std::string library = FixtureLibrary();
    if (library.empty()) GTEST_SKIP() << "no compiler for the bundle fixture";
    const std::string bundle = Root() + "/Plugins/Torva2.vst";
    MakeFolders(bundle + "/Contents/x86_64-linux");
    WriteInfoPlist(bundle, "com.Vendrasil.Torva2");
    const std::string binary = bundle + "/Contents/x86_64-linux/Torva2.so";
    // The library is copied into the bundle before it is loaded, so that addresses in it belong to
    // a file below the bundle's folder.
    CopyFile(library, binary);

    void* handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    void* anchor = dlsym(handle, "BundleFixtureAnchor");
    ASSERT_NE(anchor, nullptr);
    // Goes from an address inside the loaded library back to the bundle; the expected path is the
    // folder above Contents, not the binary's own.
    Application::BundleRef found = Platform::BundleForAddress(anchor);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path, bundle);
    EXPECT_EQ(found->identifier, "com.Vendrasil.Torva2");
    EXPECT_EQ(Platform::BundleWithIdentifier("com.Vendrasil.Torva2"), found);
    EXPECT_EQ(Platform::BundleOfThisModule(), nullptr) << "the test program stands in no bundle";

    // This one call is expected to fill the names, the paths and the combined manufacturer/module
    // string checked below.
    Application::SetModuleBundleRef(found);
    EXPECT_EQ(Application::GetModuleName(), "Torva2");
    EXPECT_EQ(Application::GetManufacturerName(), "Vendrasil");
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringBundleIdentifier), "com.Vendrasil.Torva2");
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringManufacturerAndModule), "Vendrasil/Torva2");
    EXPECT_EQ(Application::GetApplicationFilename(), "Torva2");
    EXPECT_EQ(Application::GetApplicationPath(), binary.c_str());
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringSystemSupportPath),
              "/usr/local/share/Vendrasil/Torva2");
    const std::string support = std::string(std::getenv("XDG_DATA_HOME")) + "/Vendrasil/Torva2";
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringUserSupportPath), support.c_str());
    struct stat st {};
    ASSERT_EQ(stat(support.c_str(), &st), 0);
    // The test does not make this folder itself, so setting the bundle is expected to have done
    // it, open to its owner alone. The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Application::GetModuleVersionMajorMinorRevision(), 0);

    // Where the module lives goes into the first free key.
    const SString other = "/elsewhere/Torva2.so";
    // Occupies key 0 with another path, so the module's own must go to key 1. It is written by
    // absolute path and read back through the bundle identifier, so both must lead to the same
    // store.
    VRegistry::WriteStringForKeyAbsolute("Vendrasil/Torva2/binlocation_0", other, true);
    Application::UpdateModulePathsInRegistry();
    // The repeat must find the path already stored under key 1 and leave key 2 unset.
    Application::UpdateModulePathsInRegistry();
    VRegistry torva("com.Vendrasil.Torva2");
    EXPECT_EQ(torva.ReadStringForKey("binlocation_0", ""), other);
    EXPECT_EQ(torva.ReadStringForKey("binlocation_1", ""), binary.c_str());
    EXPECT_EQ(torva.ReadStringForKey("binlocation_2", "none"), "none");
    torva.WriteStringForKey("binlocation_1", SString(binary.c_str()).CopyWithUpperCase());
    Application::UpdateModulePathsInRegistry();
    EXPECT_EQ(torva.ReadStringForKey("binlocation_2", "none"), "none") << "letter case does not count";
    dlclose(handle);
}

TEST_F(ApplicationFacts, IdentifiersAndNamesAtTheEdges)
{
    const std::string bundle = Root() + "/Single.app";
    WriteInfoPlist(bundle, "com.single");
    Application::SetModuleBundleRef(Platform::BundleAtPath(bundle));
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringBundleIdentifier), "com.single");
    // An identifier of two parts has no middle part to serve as manufacturer.
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringManufacturer), "");

    Application::SetModuleGlobalString(Application::kGlobalStringBundleIdentifier, "com.Nobody.Missing");
    // The comparison is exact, so any further output to stderr during the call would fail it.
    CaptureStderr();
    Application::SetModuleAndManufacturer("Missing", "Nobody");
    EXPECT_EQ(GetCapturedStderr(), "ThisBundle == 0\n");
    EXPECT_EQ(Application::GetApplicationPath(), "");

    // Clears what the steps above left, so the values below come from the next two calls.
    std::memset(Application::ms_moduleGlobalStrings, 0, sizeof Application::ms_moduleGlobalStrings);
    Application::SetModuleGlobalString(Application::kGlobalStringManufacturer, "Vendrasil");
    Application::SetApplicationFilename("Bracklin.app");
    EXPECT_EQ(Application::GetModuleName(), "Bracklin");
    EXPECT_EQ(Application::GetModuleGlobalString(Application::kGlobalStringManufacturerAndModule), "Vendrasil/Bracklin");

    // A slot holds at most 1023 bytes, always terminated, never half a character.
    const std::string longText = std::string(1022, 'a') + "\xC3\xA9" + "tail";
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, longText.c_str());
    const char* slot = Application::ms_moduleGlobalStrings[Application::kGlobalStringApplicationPath];
    // The text is cut at 1022, not 1023: byte 1023 would be the first half of the two-byte
    // character.
    EXPECT_EQ(std::strlen(slot), 1022u);
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, std::string(5000, 'b').c_str());
    // slot points into the static array, so it shows the new text without being fetched again.
    EXPECT_EQ(std::strlen(slot), 1023u);
    // The neighbouring slot was zeroed above, so a write past the end of this one would show here.
    EXPECT_EQ(Application::ms_moduleGlobalStrings[Application::kGlobalStringApplicationPath + 1][0], '\0');
}

TEST(ApplicationProcesses, StartsProgramsWithoutAShellAndReapsThem)
{
    EXPECT_EQ(Application::RunExternalProcessAsync((Root() + "/no/such/program").c_str(), "x", false), 0);

    // A shell would split this name at the space and semicolon and expand the $( ). The file
    // appears under exactly this name only if the argument is passed on unchanged.
    const std::string target = Root() + "/spawned a;b $(x)";
    const int32_t pid = Application::RunExternalProcessAsync("/usr/bin/touch", target.c_str(), false);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Turns the user interface tick until the finished child has been collected, for ten seconds
    // at most; the count check below fails if time runs out.
    while (Platform::PendingChildCount() > 0 && std::chrono::steady_clock::now() < deadline)
    {
        Platform::RunUserInterfaceTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Platform::PendingChildCount(), 0u);
    // Cleared so that an old ECHILD cannot satisfy the check. waitpid would return 0 for a running
    // child and the pid for one not yet reaped.
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "already reaped";
    EXPECT_EQ(errno, ECHILD);
    struct stat st {};
    EXPECT_EQ(stat(target.c_str(), &st), 0) << "the argument reached the program untouched";

    // An application bundle starts its own binary.
    const std::string bundle = Root() + "/Tool.app";
    MakeFolders(bundle + "/Contents/x86_64-linux");
    CopyFile("/usr/bin/touch", bundle + "/Contents/x86_64-linux/Tool");
    chmod((bundle + "/Contents/x86_64-linux/Tool").c_str(), 0755);
    const int32_t toolPid = Application::RunExternalProcessAsync(bundle.c_str(), (Root() + "/from-bundle").c_str(), false);
    ASSERT_GT(toolPid, 0);
    int status = -1;
    // Here the test reaps the child itself, so ReapFinishedProcesses must also drop an entry whose
    // status is already gone.
    EXPECT_EQ(waitpid(toolPid, &status, 0), toolPid);
    EXPECT_EQ(stat((Root() + "/from-bundle").c_str(), &st), 0);
    Application::ReapFinishedProcesses();
    EXPECT_EQ(Platform::PendingChildCount(), 0u);
}

TEST(ApplicationProcesses, ReportsProcessFacts)
{
    EXPECT_EQ(VProcess::GetProcessID(), getpid());
    const uint64_t before = VProcess::GetMemoryCurrentRSS();
    // More than 1 MiB is a rough check that the figure is in bytes; a count of pages or kilobytes
    // would be far smaller.
    EXPECT_GT(before, 1u << 20);
    std::vector<char> block(64u << 20);
    // Writing to the pages makes them resident. Of the 64 MiB, 48 must show up, which leaves 16
    // for other changes in the process.
    std::memset(block.data(), 1, block.size());
    EXPECT_GT(VProcess::GetMemoryCurrentRSS(), before + (48u << 20));
    EXPECT_EQ(block[12345], 1);

    const SString guid = VCryptography::VCrypto::CreateGUID();
    // The fixed 4 and the 8, 9, A or B are the version and variant digits of a random GUID.
    EXPECT_THAT(guid.StdString(),
                testing::MatchesRegex("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}"));
    EXPECT_NE(guid, VCryptography::VCrypto::CreateGUID());
}

TEST(ApplicationHooks, EventLoopAndClipboardWaitForTheToolkit)
{
    EXPECT_EQ(ApplicationRunLoop::RunEventLoop(), 0);
    EXPECT_FALSE(VClipboard::CopyStringToSystemClipboard("text"));

    std::vector<std::string> calls;
    Platform::SetEventLoopHooks({[&] { calls.push_back("run"); }, [&](double s) { calls.push_back("for " + std::to_string(s)); },
                                 [&] { calls.push_back("end"); }});
    Platform::SetClipboardHook([&](const std::string& text) {
        calls.push_back("copy " + text);
        return true;
    });
    // The result is 0 with and without hooks, so the recorded calls are what proves that the hook
    // ran.
    EXPECT_EQ(ApplicationRunLoop::RunEventLoop(), 0);
    EXPECT_EQ(ApplicationRunLoop::RunEventLoopForPeriod(0.5), 0);
    EXPECT_EQ(ApplicationRunLoop::EndEventLoop(), 0);
    EXPECT_TRUE(VClipboard::CopyStringToSystemClipboard("/Kits/a.wav"));
    EXPECT_THAT(calls, testing::ElementsAre("run", "for 0.500000", "end", "copy /Kits/a.wav"));
    // The hooks hold a reference to the local calls and must be removed before it goes out of
    // scope. The EXPECT checks above do not return early, so this is reached even when one fails.
    Platform::SetEventLoopHooks({});
    Platform::SetClipboardHook(nullptr);
}
