#pragma once
// The browser controller's tests start each case in a first-start home: no
// browser databases, no pack waiting to be installed, and one local volume
// in a mount table of the fixture's own (the controller lists volumes).

#include "IBrowserChangeDelegate.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PlatformVolumes.h"
#include "ScratchFiles.h"
#include "VDiskInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace TorvaTest {

// The variable's value, empty when it is not set.
inline std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Writes down every change notice by name, in the order they arrive.
struct BrowserChangeLog : IBrowserChangeDelegate
{
    explicit BrowserChangeLog(std::vector<std::string>& log) : log(log) {}
    void BrowserPathDidChange() override { log.push_back("Path"); }
    void CurrentShortlistDidChange() override { log.push_back("CurrentShortlist"); }
    void ContentPacksDidChange() override { log.push_back("ContentPacks"); }
    void FavouritesDidChange() override { log.push_back("Favourites"); }
    void SearchesDidChange() override { log.push_back("Searches"); }
    void ShortlistsDidChange() override { log.push_back("Shortlists"); }
    void SearchFilterDidChange() override { log.push_back("SearchFilter"); }
    std::vector<std::string>& log;
};

class BrowserHomeTest : public testing::Test
{
protected:
    // `mountsName`: the mount table's file under TORVA_TEST_ROOT.
    explicit BrowserHomeTest(const char* mountsName) : m_mountsName(mountsName) {}
    void SetUp() override
    {
        std::filesystem::remove_all(Env("XDG_DATA_HOME") + "/Vendrasil");
        Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyInstallThisPack), VFoundation::SString());
        const std::string mounts = Env("TORVA_TEST_ROOT") + "/" + m_mountsName;
        WriteWholeFile(mounts, "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
        VFoundation::Platform::SetMountInfoPath(mounts);
    }
    void TearDown() override
    {
        VFoundation::Platform::SetMountInfoPath("");
        VFoundation::VDiskInfo::UninitializeClass();
    }

private:
    std::string m_mountsName;
};

} // namespace TorvaTest
