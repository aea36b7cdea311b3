// End to end with the real instrument: loaded by the tests' VST 2 host, it
// records where its binary lies in the test's preference store, and the
// scan finds the version of its bundle's Info.plist through that record.
#include "LocalSystemScanJob.h"
#include "PlatformBundle.h"
#include "ProductsFixture.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

namespace {

using namespace BracklinTest;

TEST_F(ProductsTest, TheLoadedInstrumentsOwnRecordLeadsTheScanToItsBundleVersion)
{
    constexpr const char kRegistryPath[] = "Vendrasil/Torva2";
    VFoundation::VRegistry torva{SString("com.Vendrasil.Torva2")};
    for (int n = 0; n < 32; ++n) torva.DeletePreferenceValue(SString::WithFormat<32>("binlocation_%d", n));
    VFoundation::VRegistry::WriteStringForKeyAbsolute(std::string(Software::kInstalledProductsKey) + "/Torva2",
                                                      kRegistryPath, true);
    {
        TorvaTest::VST2TestHost host;
        std::string error;
        ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_NE(host.Instantiate(), nullptr);
        host.Close();
    }
    const std::string binary = fs::canonical(TORVA2_BINARY).string();
    EXPECT_EQ(fs::canonical(BinLocation(kRegistryPath, 0)).string(), binary);

    std::map<std::string, std::string> info;
    ASSERT_TRUE(VFoundation::Platform::ReadPropertyList(
        fs::path(binary).parent_path().parent_path().string() + "/Info.plist", info));
    SoftwareVersion expected;
    expected.GetSoftwareVersionFromString(info.at("CFBundleVersion").c_str());
    ASSERT_FALSE(expected.IsSoftwareMismatched()) << "the bundle carries four parts";

    auto job = LocalSystemScanJob::NewTyped();
    job->Initialize();
    ASSERT_TRUE(job->DoJob());
    ASSERT_EQ(job->GetProducts().size(), 1u);
    const Software& product = job->GetProducts()[0];
    EXPECT_EQ(product.GetVersion(), expected) << product.GetVersionAsString().StdString();
    ASSERT_EQ(product.GetProgramFiles().size(), 1u);
    EXPECT_EQ(fs::canonical(product.GetProgramFiles()[0].path.StdString()).string(), binary);
}

} // namespace
