// Web addresses go to the opener as one argument, and nothing else goes at all.
#include "PlatformProcess.h"
#include "ToolRunner.h"
#include "VURL.h"

#include <gtest/gtest.h>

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

class Opener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_record = TestTools::TempPath("opened.txt");
        m_script = TestTools::TempPath("opener.sh");
        std::ofstream(m_script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << m_record << "'\n";
        std::filesystem::permissions(m_script, std::filesystem::perms::owner_all);
        VURL::SetOpenerProgram(m_script);
    }
    void TearDown() override { VURL::SetOpenerProgram(""); }
    std::string Opened()
    {
        for (int i = 0; i < 400 && !std::filesystem::exists(m_record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        VFoundation::Platform::ReapFinishedChildren();
        return std::filesystem::exists(m_record) ? TestTools::ReadText(m_record) : std::string();
    }

    std::string m_record;
    std::string m_script;
};

TEST_F(Opener, AWebAddressIsHandedOverAsOneArgumentWithoutAShell)
{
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

} // namespace
