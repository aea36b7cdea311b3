// Every test in this program sees one mount table of its own, whatever the
// machine has mounted: the browser's source list lists the drives, and every
// whole-window picture shows the source list. A test that points the table
// elsewhere goes back to this one when it sets an empty path.

#include "PlatformVolumes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class FixedMountsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        const char* root = std::getenv("TORVA_TEST_ROOT");
        ASSERT_TRUE(root && *root);
        const std::string path = std::string(root) + "/fixed-mountinfo";
        std::ofstream(path) << "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n";
        VFoundation::Platform::SetDefaultMountInfoPath(path);
    }
    void TearDown() override { VFoundation::Platform::SetDefaultMountInfoPath(""); }
};

[[maybe_unused]] testing::Environment* const g_fixedMounts = testing::AddGlobalTestEnvironment(new FixedMountsEnvironment);

} // namespace
