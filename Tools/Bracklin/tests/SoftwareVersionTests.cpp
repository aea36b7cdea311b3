// Versions from dotted text and from bundles' Info.plist files on disk: the
// two readers' different defaults, the executable-to-bundle step and the
// cases that give the mismatch marker.
#include "ProductsFixture.h"
#include "SoftwareVersion.h"

#include <gtest/gtest.h>

namespace {

using namespace BracklinTest;

// Compares the printed form of versions read from dotted text and from bundles' Info.plist with
// literal strings, so a failing case shows the four parts at once. The text tests go through
// GetSoftwareVersionFromString; the bundle tests write folders under m_folder and pass a path to
// GetSoftwareVersionAtPath. Text that is too short and a plist value that is too short fill up
// differently, and the two tables keep that difference fixed.
std::string Text(const SoftwareVersion& version)
{
    return version.GetVersionAsString().StdString();
}

TEST(SoftwareVersionFromText, MissingPartsReadAsMinusOneExceptTheLast)
{
    // An absent second or third part gives -1, an absent fourth gives 0: "7" becomes 7.-1.-1.0. A
    // part that is there but has no digits, as in "2..3" or "x", gives 0; digits count up to the
    // first other character, so "3b" is 3. A number too large for an int stops at 2147483647.
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3.4", "1.2.3.4"},   {"1.2.3", "1.2.3.0"},     {"1.2", "1.2.-1.0"},
        {"7", "7.-1.-1.0"},       {"2..3", "2.0.3.0"},      {"1.2.3.4.5", "1.2.3.4"},
        {"3b.x.-4.9z", "3.0.-4.9"}, {"", "0.-1.-1.0"},       {"99999999999.1.1.1", "2147483647.1.1.1"},
    };
    for (const auto& [text, expected] : cases)
    {
        SoftwareVersion version;
        EXPECT_EQ(Text(version.GetSoftwareVersionFromString(text)), expected) << text;
    }
    // One -1 is enough for a mismatch: "1.2" leaves the third part at -1, while "1.2.3" lacks just
    // the fourth, which reads as 0.
    SoftwareVersion twoParts;
    EXPECT_TRUE(twoParts.GetSoftwareVersionFromString("1.2").IsSoftwareMismatched());
    EXPECT_FALSE(twoParts.GetSoftwareVersionFromString("1.2.3").IsSoftwareMismatched());
}

TEST(SoftwareVersionMarkers, NewVersionsAreMismatchedAndTheOrderKeepsTies)
{
    const SoftwareVersion fresh;
    EXPECT_EQ(Text(fresh), "-1.-1.-1.-1");
    EXPECT_TRUE(fresh.IsSoftwareMismatched());
    EXPECT_FALSE(fresh.IsNonSoftware());
    const SoftwareVersion none(-2, -2, -2, -2);
    EXPECT_TRUE(none.IsNonSoftware());
    EXPECT_FALSE(none.IsSoftwareMismatched());

    // As the name map compares its copies: greater or equal.
    EXPECT_TRUE(SoftwareVersion(3, -1, -1, -1) > SoftwareVersion(2, -1, -1, -1));
    // Equal versions compare as greater, so this operator does not fit where a strict order is
    // required, such as std::sort.
    EXPECT_TRUE(SoftwareVersion(2, -1, -1, -1) > SoftwareVersion(2, -1, -1, -1));
    EXPECT_FALSE(SoftwareVersion(1, -1, -1, -1) > SoftwareVersion(2, -1, -1, -1));
    EXPECT_TRUE(SoftwareVersion(-1, -1, -1, -1) > SoftwareVersion());
    // Parts compare as numbers: 2 is below 10, though "2" sorts after "10" as text.
    EXPECT_FALSE(SoftwareVersion(1, 2, 0, 0) > SoftwareVersion(1, 10, 0, 0));
}

class SoftwareVersionOfBundle : public ::testing::Test
{
protected:
    std::string m_folder = Home() + "/VersionBundles";
    void TearDown() override { fs::remove_all(m_folder); }
};

TEST_F(SoftwareVersionOfBundle, MissingTrailingPartsReadAsZero)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.2", "1.2.0.0"},    {"5", "5.0.0.0"},     {"1.2.3.4.5", "1.2.3.4"},
        {"", "0.0.0.0"},       {"2.0.1", "2.0.1.0"}, {"2.0.1.0", "2.0.1.0"},
    };
    int n = 0;
    for (const auto& [value, expected] : cases)
    {
        const std::string executable = MakeBundle(m_folder, "P" + std::to_string(n++).append(".vst"), value);
        SoftwareVersion version;
        EXPECT_EQ(Text(version.GetSoftwareVersionAtPath(executable.c_str())), expected) << value;
    }
}

TEST_F(SoftwareVersionOfBundle, TheBundleIsFoundFromItsExecutableOrItselfAndOtherwiseNothingReads)
{
    const std::string executable = MakeBundle(m_folder, "Kit.vst", "4.3.2.1");
    const std::string bundle = m_folder + "/Kit.vst";
    // The older binary folder names the bundle three levels up as well.
    WriteAll(bundle + "/Contents/MacOS/Kit", "binary");
    const std::string noVersion = MakeBundle(m_folder, "Bare.vst", std::nullopt);
    const std::string noPlist = MakeBundle(m_folder, "Empty.vst", "1.0", false);
    // The plist ends after the key, with no value and no closing tags.
    WriteAll(m_folder + "/Broken.vst/Contents/Info.plist", "<plist><dict><key>CFBundleVersion</key>");
    WriteAll(m_folder + "/loose.so", "binary");

    const std::pair<std::string, const char*> cases[] = {
        {executable, "4.3.2.1"},
        {bundle + "/Contents/MacOS/Kit", "4.3.2.1"},
        {bundle, "4.3.2.1"},
        {noVersion, "-1.-1.-1.-1"},
        {noPlist, "-1.-1.-1.-1"},
        {m_folder + "/Broken.vst", "-1.-1.-1.-1"},
        {m_folder + "/loose.so", "-1.-1.-1.-1"},
        {m_folder + "/nothing/Contents/x86_64-linux/none", "-1.-1.-1.-1"},
    };
    for (const auto& [path, expected] : cases)
    {
        SoftwareVersion version(9, 9, 9, 9);
        EXPECT_EQ(Text(version.GetSoftwareVersionAtPath(path.c_str())), expected) << path;
    }
}

} // namespace
