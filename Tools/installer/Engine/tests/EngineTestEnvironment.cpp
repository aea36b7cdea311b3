// Every engine test installs under the test's own folder: the install root is
// set before any test runs, and a test that runs an instruction without it
// (or with a root outside the test's folder) fails.
#include "EngineTestSupport.h"
#include "InstallerEngineLibrary.h"
#include "VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

void CheckInstallRoot(const IInstallerInstruction& instruction)
{
    const char* root = std::getenv("VENDRASIL_INSTALL_ROOT");
    const char* testFolder = std::getenv("TORVA_TEST_ROOT");
    if (!root || !testFolder || std::string(root).rfind(testFolder, 0) != 0)
        ADD_FAILURE() << "The instruction " << instruction.ClassName() << " ran without the test's install root";
}

class InstallRootEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* testFolder = std::getenv("TORVA_TEST_ROOT");
        ASSERT_NE(testFolder, nullptr);
        setenv("VENDRASIL_INSTALL_ROOT", testFolder, 1);
        SetInstructionRunCheck(&CheckInstallRoot);
        VFoundation::InitializeLibrary(true);
        InitializeInstallerEngine();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new InstallRootEnvironment);

} // namespace

namespace EngineTests {

std::string InstallRoot()
{
    const char* root = std::getenv("VENDRASIL_INSTALL_ROOT");
    return root ? root : "";
}

std::string WriteScript(const std::string& name, const std::string& text)
{
    const std::string path = TestTools::TempPath(name);
    TestTools::WriteText(path, text);
    return path;
}

std::string ScriptDump(const CInstallScriptParser& parser)
{
    const std::string dump = DumpScriptModel(parser);
    const CInstallScriptParser fresh("tester");
    size_t skip = fresh.variables.Count();
    size_t at = 0;
    while (skip > 0 && at < dump.size())
    {
        at = dump.find('\n', at) + 1;
        --skip;
    }
    return dump.substr(at);
}

} // namespace EngineTests
