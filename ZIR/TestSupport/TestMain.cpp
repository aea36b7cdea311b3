// Test main shared by every test program. Before any test runs, HOME, the XDG
// folders and TMPDIR point into a fresh temporary folder, so no test can touch
// the real user's files; the folder is removed when the process ends cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string g_testHome;

void MakePrivateHome()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/torva-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
    {
        pattern = "/tmp/torva-test-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
    }
    g_testHome = pattern;
    const std::filesystem::path home(g_testHome);
    for (const char* sub : {"home", "config", "data", "runtime", "tmp"})
        std::filesystem::create_directories(home / sub);
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("HOME", (home / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    setenv("TORVA_TEST_ROOT", g_testHome.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    MakePrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(g_testHome, ec);
    return result;
}
