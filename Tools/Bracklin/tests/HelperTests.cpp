// The service addresses and authority, the remaining-time and byte texts, the integer
// attribute setter and the system alert.
#include "GUIHelper.h"
#include "ScriptedDialogs.h"
#include "SerializationNode.h"
#include "SystemDialog.h"
#include "ToolRunner.h"
#include "VXMLFile.h"
#include "WebEndpoints.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

using VFoundation::SString;

TEST(WebEndpoints, EveryAddressIsTheBaseFollowedByItsPathWithoutADoubledSlash)
{
    const std::string host = kHost.StdString();
    ASSERT_EQ(host, "https://service.vendrasil.invalid/");
    const struct
    {
        const SString* address;
        const char* path;
    } rows[] = {
        {&kConnectionURL, "reg/CheckConnection.html"},
        {&kLoginURL, "curl/login.php?username="},
        {&kUserInfoURL, "curl/userinfo.php?qvsid="},
        {&kForgotPasswordURL, "account/login/"},
        {&kNoUserAccountURL, "index.php?page=52&bp=h"},
        {&kCreateTicketURL, "curl/createTicket.php"},
        {&kVersionCheckURL, "curl/productversioninfo.php?product="},
        {&kVersionCheckAllProductsURL, "curl/productversioninfo.php"},
        {&kNameMapURL, "bracklinnamemap"},
        {&kNameMapURL2, "BracklinNameMap.xml"},
        {&kSupportURL, "bracklinfaq"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.address->StdString(), host + row.path);

    for (const char* base : {"https://h.example/", "https://h.example", "https://h.example//", "https://h.example/api/"})
    {
        const std::string address = WebEndpoints::Address(WebEndpoints::NormalisedBaseAddress(base), "curl/x.php");
        EXPECT_EQ(address.find("//", 8), std::string::npos) << base << " gives " << address;
        EXPECT_EQ(address.substr(address.size() - 11), "/curl/x.php");
    }
    EXPECT_EQ(WebEndpoints::Address("", "curl/x.php"), "");
}

TEST(WebEndpoints, OnlyHttpsOrPlainHttpToTheLoopbackIsAccepted)
{
    struct Case
    {
        const char* base;
        bool accepted;
    } cases[] = {
        {"https://service.example.com/", true},
        {"https://service.example.com:8443/api/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.0.0.1/", true},
        {"http://service.example.com/", false},
        {"http://localhost:8080/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"https://user:secret@service.example.com/", false},
        {"ftp://service.example.com/", false},
        {"HTTPS://service.example.com/", false},
        {"https:///", false},
        {"https://service example.com/", false},
        {"https://service.example.com/\n", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WebEndpoints::IsAcceptedBaseAddress(c.base), c.accepted) << c.base;
        EXPECT_EQ(WebEndpoints::NormalisedBaseAddress(c.base).empty(), !c.accepted) << c.base;
    }
    // The environment wins over the build, even with a bad value (refused later).
    EXPECT_EQ(WebEndpoints::ChooseBaseAddress("http://x/", "https://built/"), "http://x/");
    EXPECT_EQ(WebEndpoints::ChooseBaseAddress(nullptr, "https://built/"), "https://built/");
}

TEST(WebEndpoints, TheServiceAuthorityIsOnlyAReadableRegularFile)
{
    const std::string folder = TestTools::TempPath("authority");
    std::filesystem::create_directories(folder);
    TestTools::WriteText(folder + "/ca.pem", "-----BEGIN CERTIFICATE-----\n");
    TestTools::WriteText(folder + "/locked.pem", "");
    std::filesystem::permissions(folder + "/locked.pem", std::filesystem::perms::none);
    const bool root = ::geteuid() == 0; // reads what it likes
    struct Case
    {
        const char* name; // null: unset
        bool used, refused;
    } cases[] = {
        {nullptr, false, false},       {"", false, false},
        {"ca.pem", true, false},       {"missing.pem", false, true},
        {".", false, true},            {"locked.pem", root, !root},
    };
    for (const Case& c : cases)
    {
        const std::string path = c.name && *c.name ? folder + "/" + c.name : std::string();
        if (c.name)
            ::setenv("VENDRASIL_SERVICE_CA_FILE", path.c_str(), 1);
        else
            ::unsetenv("VENDRASIL_SERVICE_CA_FILE");
        bool refused = !c.refused;
        EXPECT_EQ(WebEndpoints::ServiceAuthorityFile(&refused), c.used ? path : std::string()) << path;
        EXPECT_EQ(refused, c.refused) << path;
    }
    ::unsetenv("VENDRASIL_SERVICE_CA_FILE");
}

TEST(GUIHelperTexts, RemainingTimesReadRightAtEveryLength)
{
    constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
    struct Case
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "Calculating..."},
        {-5, "Calculating..."},
        {std::numeric_limits<double>::quiet_NaN(), "Calculating..."},
        {0.4, "About 0 seconds"},
        {45, "About 45 seconds"},
        {59.9, "About 59 seconds"},
        {90, "About 1 minutes"},
        {155, "About 3 minutes"},
        {3 * kHour + 40 * kMinute, "About 4 hours"},
        {3 * kHour + 20 * kMinute, "About 3 hours"},
        {kDay + 5 * kHour + 50 * kMinute, "About 1 days and 6 hours"},
        {kDay + 5 * kHour + 20 * kMinute, "About 1 days and 5 hours"},
        {3 * kDay + 23 * kHour, "About 3 days"},
        // Past the 32-bit millisecond count and past a year.
        {30 * kDay, "About 30 days"},
        {400 * kDay, "About 400 days"},
        {std::numeric_limits<double>::infinity(), "About 104166666 days"},
    };
    for (const Case& c : cases) EXPECT_EQ(GUIHelper::ConvertTimeToString(c.seconds).StdString(), c.text) << c.seconds;
}

TEST(GUIHelperTexts, ByteCountsInMegabytesOrGigabytes)
{
    constexpr double kMB = 1048576;
    struct Case
    {
        double done, total;
        const char* text;
    } cases[] = {
        {512 * kMB, 2048 * kMB, "0.5/2.0 GB"},
        {300 * kMB, 700 * kMB, "300.0/700.0 MB"},
        {10 * kMB, 0, "10.0/? MB"},
        {1024 * kMB, 1024 * kMB, "1024.0/1024.0 MB"},
        {0, 1024 * kMB + 1, "0.0/1.0 GB"},
        {0, 0, "0.0/? MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(GUIHelper::ConvertBytesToString(c.done, c.total).StdString(), c.text);
}

TEST(SerializationAttributes, ALongEqualToItsDefaultIsLeftOutOfTheFile)
{
    VFoundation::SerializationNode root("root", "", 1);
    VFoundation::SerializationNode* node = root.AddChildNode("DownloadAggregate", "a", 1);
    const long big = 5000000000L;
    node->SetAttribute<long>("size", big, 0L);
    node->SetAttribute<long>("done", 0L, 0L);
    node->SetAttribute<long>("crc", -1L, std::numeric_limits<long>::max());
    node->SetAttribute<long>("limit", std::numeric_limits<long>::max());
    root.RemoveDefaultAttributes(true);
    std::string text;
    ASSERT_TRUE(VFoundation::VXMLFile::SaveToText(root, text));
    EXPECT_NE(text.find("size=\"5000000000\""), std::string::npos) << text;
    EXPECT_EQ(text.find("done="), std::string::npos) << text;
    EXPECT_NE(text.find("crc=\"-1\""), std::string::npos) << text;
    EXPECT_NE(text.find("limit=\"9223372036854775807\""), std::string::npos) << text;

    VFoundation::SerializationNode read("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(text.data(), text.size(), read));
    EXPECT_EQ(read.GetChildAtIndex(0)->GetAttribute<long>("size"), big);
}

TEST(SystemDialog, TheAlertHasItsTitleTextAndOneOKButton)
{
    VCtrl::ScriptedDialogs dialogs;
    SystemDialog::ShowAlertDialog("Something went wrong!", "Grüße ✓ text");
    SystemDialog::ShowAlertDialog(nullptr, nullptr);
    const auto calls = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].title, "Something went wrong!");
    EXPECT_EQ(calls[0].text, "Grüße ✓ text");
    EXPECT_EQ(calls[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(calls[1].title, "");
    EXPECT_EQ(calls[1].text, "");
}
