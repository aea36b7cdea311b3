// Web addresses go to the opener as one argument, and nothing else goes at all.
#include "PlatformProcess.h"
#include "ToolRunner.h"
#include "VURL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using VInternet::VURL;

TEST(VURL, OnlyAbsoluteWebAddressesCount)
{
    struct Case
    {
        const char* address;
        bool web;
    };
    const Case cases[] = {
        {"https://www.vendrasil.com/torva2/manual", true},
        {"http://example.org", true},
        {"https://example.org/a?b=c&d=$(e)", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"HTTPS://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"-https://example.org", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(VURL::IsWebAddress(c.address), c.web) << '"' << c.address << '"';
}

// Replaces the opener program with a small script that writes down how it was called, so the tests
// can check the exact arguments without starting a browser.
class Opener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_record = TestTools::TempPath("opened.txt");
        m_script = TestTools::TempPath("opener.sh");
        // An earlier test's record would read as this test's opening.
        std::filesystem::remove(m_record);
        std::ofstream(m_script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << m_record << "'\n";
        std::filesystem::permissions(m_script, std::filesystem::perms::owner_all);
        VURL::SetOpenerProgram(m_script);
    }
    // The opener program is set through a static call and outlives the fixture, so it is reset
    // here to keep this script out of later tests.
    void TearDown() override { VURL::SetOpenerProgram(""); }
    // The opener runs on its own, so this polls for its record for up to 400 times 5 ms, about two
    // seconds. A check that nothing was opened waits that long before it gets the empty string.
    std::string Opened()
    {
        for (int i = 0; i < 400 && !std::filesystem::exists(m_record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The shell creates the file for the redirect before printf fills it, so a file that has
        // just appeared may still be empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        VFoundation::Platform::ReapFinishedChildren();
        return std::filesystem::exists(m_record) ? TestTools::ReadText(m_record) : std::string();
    }

    std::string m_record;
    std::string m_script;
};

TEST_F(Opener, AWebAddressIsHandedOverAsOneArgumentWithoutAShell)
{
    // A shell would expand these substitutions and create a file named "pwned" in the working
    // directory; the test looks for both the unchanged text and the missing file.
    const std::string address = "https://example.org/x?y=$(touch${IFS}pwned)&z=`id`;exit";
    ASSERT_TRUE(VURL::OpenURL(address.c_str()));
    EXPECT_EQ(Opened(), "1|" + address);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(Opener, AnythingElseRunsNothing)
{
    EXPECT_FALSE(VURL::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(VURL::OpenURL("/bin/sh"));
    EXPECT_EQ(Opened(), "");
}

TEST_F(Opener, DocumentsOpenOnlyWhenTheyExistAndWebBasesAsJoined)
{
    const std::string folder = TestTools::TempPath("open-base");
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/manual page.pdf") << "x";
    const std::string sub = folder + "/sub";
    std::string backslashed = sub;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // The base and file pointers borrow from the strings above, which must stay alive and
    // unchanged while the table is in use.
    struct Case
    {
        const char* base;
        const char* file;
        bool opened;
        std::string argument;
    };
    // A missing half leaves the other to stand alone, and a local result must exist on disk to be
    // opened. A web base is joined with a slash and no look at the disk, and it keeps its
    // backslash, while backslashes in a local path become slashes. The space in "manual page.pdf"
    // is passed on unencoded.
    const Case cases[] = {
        {folder.c_str(), "manual page.pdf", true, "file://" + folder + "/manual page.pdf"},
        {folder.c_str(), nullptr, true, "file://" + folder},
        {nullptr, sub.c_str(), true, "file://" + sub},
        {nullptr, backslashed.c_str(), true, "file://" + folder + "/sub"},
        {folder.c_str(), "missing.pdf", false, ""},
        {nullptr, "no/such/file", false, ""},
        {nullptr, nullptr, false, ""},
        {"https://www.vendrasil.com", "support?a=1", true, "https://www.vendrasil.com/support?a=1"},
        {"https://example.org\\x", "y", true, "https://example.org\\x/y"},
        {"javascript:alert(1)", "x", false, ""},
        {"no-such-folder", "x", false, ""},
    };
    for (const Case& c : cases)
    {
        // Opened() stops waiting as soon as a record exists, so the previous case's record has to
        // go first.
        std::filesystem::remove(m_record);
        EXPECT_EQ(VURL::OpenURLWithDefaultBrowser(c.base, c.file), c.opened)
            << (c.base ? c.base : "NULL") << " + " << (c.file ? c.file : "NULL");
        EXPECT_EQ(Opened(), c.opened ? "1|" + c.argument : std::string()) << (c.file ? c.file : "NULL");
    }
}

TEST(VURL, EncodeRawURLKeepsOnlyUnreservedBytes)
{
    // Bytes are encoded one by one: the two bytes of the accented letter give "%C3%A9", and the
    // tilde is encoded as well. A percent sign becomes "%25", so text that is already encoded is
    // encoded again. The explicit length of 3 keeps the leading zero byte in the input.
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._", "AZaz09-._"},
        {"a b/c", "a%20b%2Fc"},
        {"~", "%7E"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
        {"%2F?&=+", "%252F%3F%26%3D%2B"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
    {
        // The old content shows that the result replaces the output string instead of being
        // appended, even for empty input.
        VFoundation::SString encoded("stale");
        VURL::EncodeRawURL(VFoundation::SString(in), encoded);
        EXPECT_EQ(encoded.StdString(), out) << in;
    }
}

TEST(VURL, ARegisteredObjectThatCopiesAndComparesItsAddress)
{
    VURL url(VFoundation::SString("https://example.org/a"));
    EXPECT_STREQ(url.ClassName(), "VURL");
    EXPECT_STREQ(VURL::TheClass()->Parent()->Name(), "VObject");
    const auto copy = VFoundation::VObjectRefCast<VURL>(url.Copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(*copy == url);
    EXPECT_TRUE(url.IsEqual(*copy));
    VURL other;
    EXPECT_EQ(other.GetAddress().StdString(), "");
    EXPECT_FALSE(url.IsEqual(other));
    // Equal text is not enough: an object of another class does not compare equal.
    EXPECT_FALSE(url.IsEqual(VFoundation::VString("https://example.org/a")));
    other = url;
    EXPECT_TRUE(other == url);
    // Changing the copy must leave the original's address alone, which shows that the two share no
    // state.
    copy->SetAddress(VFoundation::SString("https://example.org/b"));
    EXPECT_FALSE(*copy == url);
    EXPECT_EQ(url.GetAddress().StdString(), "https://example.org/a");
    EXPECT_TRUE(VURL::New());
}

} // namespace
