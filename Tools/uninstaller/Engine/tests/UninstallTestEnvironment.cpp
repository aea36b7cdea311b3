// Every uninstaller test removes under the test's own folder: the install
// root is set before any test runs, and the raised-for-a-user mark of the
// environment the tests run in is cleared (tests that need it set it).
#include "InstallerEngineLibrary.h"
#include "UninstallerEngineLibrary.h"
#include "VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class InstallRootEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* testFolder = std::getenv("TORVA_TEST_ROOT");
        ASSERT_NE(testFolder, nullptr);
        setenv("VENDRASIL_INSTALL_ROOT", testFolder, 1);
        unsetenv("PKEXEC_UID");
        unsetenv("SUDO_UID");
        VFoundation::InitializeLibrary(true);
        InitializeInstallerEngine();
        InitializeUninstallerEngine();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new InstallRootEnvironment);

} // namespace
