// The account against servers of the test's own on 127.0.0.1 (the loopback
// server over http with scripted replies, the echo server over https with
// the test CA), and the remembered password in a Secret Service of the
// test's own.
#include "Application.h"
#include "Bracklin.h"
#include "BracklinFixture.h"
#include "HTTPSServer.h"
#include "KeyChain.h"
#include "LogFile.h"
#include "LoginJob.h"
#include "LoopbackServer.h"
#include "NameMapRefresh.h"
#include "Paths.h"
#include "PlatformHTTP.h"
#include "SecretServiceSession.h"
#include "UserAccount.h"
#include "VRegistry.h"
#include "WebEndpoints.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

using BracklinTest::ReadAll;
using BracklinTest::SecretServiceSession;
using BracklinTest::WriteAll;
using TestTools::LoopbackServer;
using VFoundation::SString;
namespace fs = std::filesystem;

constexpr const char kUser[] = "Ann Lee@drums~x";
constexpr const char kEncodedUser[] = "Ann%20Lee%40drums%7Ex";
constexpr const char kPassword[] = "kick&snare 42";
constexpr const char kToken[] = "tok-7f3a9c";

const char kGoodMap[] = "<root version=\"5\"><VDictionary><VDictionaryPair><VString string=\"TRV\"/>"
                        "<VString string=\"Torva Drums\"/></VDictionaryPair></VDictionary></root>\n";
const char kOldMap[] = "<root version=\"1\"><VDictionary/></root>\n";

class Account : public BracklinTest::BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        for (const char* key : {"UserName", "webusername", "RememberMe", "AutoLogin"})
            Bracklin::Settings().DeletePreferenceValue(key);
        Bracklin::Initialize();
    }
    void TearDown() override
    {
        for (const char* key : {"UserName", "webusername", "RememberMe", "AutoLogin"})
            Bracklin::Settings().DeletePreferenceValue(key);
        VFoundation::Platform::SetHTTPTestCAFile("");
        BundleTest::TearDown();
    }
    UserAccount& TheAccount() { return *Bracklin::GetBracklin()->GetUserAccount(); }
    UserAccount& AccountAt(const LoopbackServer& server)
    {
        EXPECT_TRUE(TheAccount().SetServiceAddress(SString(server.URL("/").c_str())));
        return TheAccount();
    }
    // The reply for each path, whatever the order of the requests.
    static std::string MapPath() { return Paths::GetNameMapUserPath().StdString(); }
};

TEST_F(Account, LoginPostsTheEncodedNameAndTheDigestThenFetchesDetailsAndMap)
{
    LoopbackServer server;
    server.AddReply({200, std::string(kToken) + "\r\n"});
    server.AddReply({200, "<root><user email=\"ann@example.org\" firstname=\"Ann\" city=\"Leeds\"/></root>"});
    server.AddReply({200, kGoodMap});
    WriteAll(MapPath(), kOldMap);
    UserAccount& account = AccountAt(server);

    auto job = LoginJob::NewTyped();
    job->Initialize(kUser, kPassword, false);
    ASSERT_TRUE(job->DoJob());
    EXPECT_EQ(job->GetResult(), 0);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/curl/login.php"); // nothing in the address
    ASSERT_EQ(requests[0].Header("Content-Type").size(), 1u);
    EXPECT_EQ(requests[0].Header("Content-Type")[0], "application/x-www-form-urlencoded");
    const std::string digest = VCryptography::VCrypto::MD5(kPassword).StdString();
    EXPECT_EQ(requests[0].body, std::string("username=") + kEncodedUser + "&password=" + digest);
    EXPECT_EQ(requests[1].target, std::string("/curl/userinfo.php?qvsid=") + "tok-7f3a9c");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].target, "/bracklinnamemap");

    EXPECT_EQ(account.GetLoginToken().StdString(), kToken); // the line end trimmed
    EXPECT_EQ(account.GetUserName().StdString(), kUser);
    EXPECT_EQ(account.GetPassword().StdString(), kPassword);
    const UserDetails details = account.GetUserDetails();
    EXPECT_EQ(details.email.StdString(), "ann@example.org");
    EXPECT_EQ(details.firstName.StdString(), "Ann");
    EXPECT_EQ(details.city.StdString(), "Leeds");
    EXPECT_TRUE(details.lastName.IsEmpty());
    EXPECT_EQ(ReadAll(MapPath()), kGoodMap);
    // Remember was off: nothing written.
    EXPECT_TRUE(Bracklin::Settings().ReadStringForKey("UserName", "").IsEmpty());
}

TEST_F(Account, TheTokenIsPercentEncodedInTheDetailsAddress)
{
    LoopbackServer server;
    server.AddReply({200, "a b&c=d/e"});
    server.AddReply({404, "none"});
    UserAccount& account = AccountAt(server);
    ASSERT_EQ(account.Login(kUser, kPassword, false), 0);
    account.GetUserDetailsFromWeb();
    ASSERT_EQ(server.CountRequests(), 2u);
    EXPECT_EQ(server.Requests()[1].target, "/curl/userinfo.php?qvsid=a%20b%26c%3Dd%2Fe");
}

TEST_F(Account, AnswersToTheLoginGiveTheirResultCodes)
{
    struct Case
    {
        int status;
        std::string body;
        int result;
        const char* token;
    };
    const Case cases[] = {
        {200, "ERROR0", 1, ""},
        {200, "ERROR0\n", 1, ""}, // a line end after the refusal is not a token
        {200, "ERROR0\r\n", 1, ""},
        {200, "", 3, ""},
        {200, "\n", 3, ""},
        {500, "ERROR0", 2, ""},
        {404, "", 2, ""},
        {200, "ERROR01", 0, "ERROR01"},
        {200, "token with blanks  \n", 0, "token with blanks"},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server;
        server.AddReply({200, "earlier-token"});
        server.AddReply({c.status, c.body});
        UserAccount& account = AccountAt(server);
        ASSERT_EQ(account.Login("first", "pw1", false), 0);
        EXPECT_EQ(account.Login(kUser, kPassword, false), c.result) << c.body;
        EXPECT_EQ(account.GetLoginToken().StdString(), c.token) << c.body;
        // A failed login keeps the name and password it had.
        EXPECT_EQ(account.GetUserName().StdString(), c.result == 0 ? kUser : "first") << c.body;
        EXPECT_EQ(account.GetPassword().StdString(), c.result == 0 ? kPassword : "pw1") << c.body;
    }
}

TEST_F(Account, AStalledOrOversizedLoginEndsAsAFailedRequest)
{
    LoopbackServer server;
    server.AddReply({200, std::string(UserAccount::kMaximumAnswerLength + 1, 'x')});
    EXPECT_EQ(AccountAt(server).Login(kUser, kPassword, false), 2);

    // An abort of the job ends a login whose answer never comes.
    LoopbackServer stalled;
    LoopbackServer::Reply stall;
    stall.stall = true;
    stalled.AddReply(stall);
    UserAccount& account = AccountAt(stalled);
    auto job = LoginJob::NewTyped();
    job->Initialize(kUser, kPassword, false);
    std::thread worker([&] { job->DoJob(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    job->RequestAbort();
    worker.join();
    EXPECT_EQ(job->GetResult(), 2);
    EXPECT_TRUE(account.GetLoginToken().IsEmpty());
}

TEST_F(Account, ReloginWhileLoggedOutSendsNothing)
{
    LoopbackServer server;
    server.AddReply({200, kToken});
    UserAccount& account = AccountAt(server);
    EXPECT_EQ(account.Relogin(), 1);
    EXPECT_EQ(server.CountRequests(), 0u);
    ASSERT_EQ(account.Login(kUser, kPassword, false), 0);
    EXPECT_EQ(account.Relogin(), 0);
    ASSERT_EQ(server.CountRequests(), 2u);
    EXPECT_EQ(server.Requests()[1].body, server.Requests()[0].body);
}

TEST_F(Account, DetailsKeepRawAmpersandsAndEntitiesAndSurviveABadAnswer)
{
    LoopbackServer server;
    server.AddReply({200, kToken});
    server.AddReply({200, "<root><u street=\"Mill & Sons\" city=\"A&amp;B\" country=\"UK\"/></root>"});
    server.AddReply({200, "<html><body>Service down</body>"});
    server.AddReply({200, "<other><u city=\"Nowhere\"/></other>"});
    server.AddReply({200, "<root/>"});
    UserAccount& account = AccountAt(server);
    ASSERT_EQ(account.Login(kUser, kPassword, false), 0);
    account.GetUserDetailsFromWeb();
    EXPECT_EQ(account.GetUserDetails().street.StdString(), "Mill & Sons");
    EXPECT_EQ(account.GetUserDetails().city.StdString(), "A&amp;B");
    for (int i = 0; i < 3; ++i)
    {
        account.GetUserDetailsFromWeb();
        EXPECT_EQ(account.GetUserDetails().city.StdString(), "A&amp;B") << i;
        EXPECT_EQ(account.GetUserDetails().country.StdString(), "UK") << i;
    }
    EXPECT_EQ(server.CountRequests(), 5u);
}

TEST_F(Account, TheNameMapComesFromTheSecondAddressAfterA404)
{
    LoopbackServer server;
    server.AddReply({404, "<root version=\"9\"><VDictionary/></root>"}); // the body of a failure is not the map
    server.AddReply({200, kGoodMap});
    WriteAll(MapPath(), kOldMap);
    UserAccount& account = AccountAt(server);
    EXPECT_TRUE(NameMapRefresh::RefreshNameMap(account.AddressOf(kNameMapURL), account.AddressOf(kNameMapURL2),
                                               Paths::GetNameMapUserPath()));
    ASSERT_EQ(server.CountRequests(), 2u);
    EXPECT_EQ(server.Requests()[0].path, "/bracklinnamemap");
    EXPECT_EQ(server.Requests()[1].path, "/BracklinNameMap.xml");
    EXPECT_EQ(ReadAll(MapPath()), kGoodMap);
}

TEST_F(Account, ANameMapThatIsNotOneOrTooLargeLeavesTheUserCopyAsItWas)
{
    const std::string large = "<root version=\"9\"><VDictionary>" + std::string(NameMapRefresh::kMaximumMapLength, ' ') +
                              "</VDictionary></root>";
    const std::vector<std::string> answers = {
        "<html><head><title>404</title></head><body>moved</body></html>",
        "<root version=\"9\"><VDictionary><VDictionaryPair>", // cut short
        "<root version=\"9\"><Other/></root>",
        "<map><VDictionary/></map>",
        large,
    };
    for (const std::string& answer : answers)
    {
        LoopbackServer server;
        server.AddReply({200, answer});
        WriteAll(MapPath(), kOldMap);
        UserAccount& account = AccountAt(server);
        EXPECT_FALSE(NameMapRefresh::RefreshNameMap(account.AddressOf(kNameMapURL), account.AddressOf(kNameMapURL2),
                                                    Paths::GetNameMapUserPath()))
            << answer.substr(0, 40);
        EXPECT_EQ(ReadAll(MapPath()), kOldMap) << answer.substr(0, 40);
    }
    // No temporary file is left beside the map.
    for (const auto& entry : fs::directory_iterator(fs::path(MapPath()).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    // A plain-http map from elsewhere is never asked for.
    EXPECT_FALSE(NameMapRefresh::RefreshNameMap("http://example.org/map", "", Paths::GetNameMapUserPath()));
    EXPECT_EQ(ReadAll(MapPath()), kOldMap);
}

TEST_F(Account, OverHttpsWithTheTestCAThePasswordTravelsOnlyAsTheDigestInTheBody)
{
    TestTools::HTTPSServer server;
    if (!server.IsRunning()) GTEST_SKIP() << "openssl or python3 missing";
    VFoundation::Platform::SetHTTPTestCAFile(server.CAFile());
    UserAccount& account = TheAccount();
    ASSERT_TRUE(account.SetServiceAddress(SString(server.URL("/").c_str())));
    // The echo server answers with what arrived; that answer is the token.
    ASSERT_EQ(account.Login(kUser, kPassword, false), 0);
    const std::string echo = account.GetLoginToken().StdString();
    EXPECT_NE(echo.find("method POST\npath /curl/login.php\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("header Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    std::string hex;
    const std::string body = std::string("username=") + kEncodedUser + "&password=" +
                             VCryptography::VCrypto::MD5(kPassword).StdString();
    for (unsigned char c : body)
    {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_NE(echo.find("body " + hex), std::string::npos);
}

TEST_F(Account, UserInterfaceReadsWhileTheLoginJobWritesTheAccount)
{
    LoopbackServer server;
    server.AddReply({200, kToken});
    server.AddReply({200, "<root><u email=\"a@b.c\" city=\"Leeds\"/></root>"});
    server.AddReply({404, ""});
    UserAccount& account = AccountAt(server);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
        {
            auto job = LoginJob::NewTyped();
            job->Initialize(kUser, kPassword, false);
            job->DoJob();
        }
        done.store(true);
    });
    size_t seen = 0;
    while (!done.load())
    {
        const VFoundation::VString token = account.GetLoginToken();
        EXPECT_TRUE(token.IsEmpty() || token.StdString() == kToken);
        const UserDetails details = account.GetUserDetails();
        EXPECT_TRUE(details.city.IsEmpty() || details.city.StdString() == "Leeds");
        seen += account.GetUserName().GetLength();
    }
    worker.join();
    EXPECT_GT(seen + 1, 0u);
    EXPECT_EQ(account.GetUserDetails().email.StdString(), "a@b.c");
}

// ---------------------------------------------------------------------------
// The remembered password.

class RememberedAccount : public Account
{
protected:
    void SetUp() override
    {
        const std::string missing = SecretServiceSession::MissingPrograms();
        if (!missing.empty()) GTEST_SKIP() << "No Secret Service to test with: " << missing << " missing";
        m_session = &SecretServiceSession::Shared();
        if (!m_session->IsReady()) GTEST_FAIL() << "the test's session bus and keyring did not start";
        m_session->Tool({"clear", "service", KeyChain::kServiceName});
        Account::SetUp();
    }
    void TearDown() override
    {
        if (m_session) m_session->Tool({"clear", "service", KeyChain::kServiceName});
        Account::TearDown();
    }
    std::string Lookup(const std::string& account)
    {
        std::string secret;
        m_session->Tool({"lookup", "service", KeyChain::kServiceName, "account", account}, "", &secret);
        return secret;
    }
    size_t CountItems()
    {
        const std::string listing = m_session->Items(KeyChain::kServiceName);
        size_t n = 0;
        for (size_t at = listing.find("attribute.service"); at != std::string::npos;
             at = listing.find("attribute.service", at + 1))
            ++n;
        return n;
    }

    SecretServiceSession* m_session = nullptr;
};

TEST_F(RememberedAccount, ARememberedLoginKeepsOneItemAndANewPasswordReplacesItsSecret)
{
    LoopbackServer server;
    server.AddReply({200, kToken});
    UserAccount& account = AccountAt(server);
    ASSERT_EQ(account.Login(kUser, kPassword, true), 0);
    EXPECT_EQ(Lookup(kUser), kPassword);
    EXPECT_EQ(CountItems(), 1u);
    EXPECT_EQ(Bracklin::Settings().ReadStringForKey("UserName", "").StdString(), kUser);

    ASSERT_EQ(account.Login(kUser, "a new one", true), 0);
    EXPECT_EQ(Lookup(kUser), "a new one");
    EXPECT_EQ(CountItems(), 1u);

    // The next start reads both back.
    Bracklin::Uninitialize();
    Bracklin::Initialize();
    EXPECT_EQ(TheAccount().GetUserName().StdString(), kUser);
    EXPECT_EQ(TheAccount().GetPassword().StdString(), "a new one");
}

TEST_F(RememberedAccount, RememberOffStoresNothing)
{
    LoopbackServer server;
    server.AddReply({200, kToken});
    ASSERT_EQ(AccountAt(server).Login(kUser, kPassword, false), 0);
    EXPECT_EQ(CountItems(), 0u);
    EXPECT_EQ(Bracklin::Settings().ReadStringForKey("UserName", "<absent>").StdString(), "<absent>");
}

TEST_F(RememberedAccount, StartUpReadsTheOlderNameKeyAndCountsAnAbsentRememberAsOn)
{
    ASSERT_EQ(m_session->Tool({"store", "--label=x", "service", KeyChain::kServiceName, "account", "olduser"}, "oldpw"),
              0);
    struct Case
    {
        const char* remember; // null: absent
        bool read;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"True", true}, Case{"False", false}})
    {
        Bracklin::Uninitialize();
        Bracklin::Settings().WriteStringForKey("webusername", "olduser");
        if (c.remember)
            Bracklin::Settings().WriteStringForKey("RememberMe", c.remember);
        else
            Bracklin::Settings().DeletePreferenceValue("RememberMe");
        Bracklin::Initialize();
        EXPECT_EQ(TheAccount().GetUserName().StdString(), c.read ? "olduser" : "") << (c.remember ? c.remember : "-");
        EXPECT_EQ(TheAccount().GetPassword().StdString(), c.read ? "oldpw" : "") << (c.remember ? c.remember : "-");
    }
}

TEST_F(RememberedAccount, WithoutABusNothingIsStoredAndOneLineSaysSo)
{
    LoopbackServer server;
    server.AddReply({200, kToken});
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_EQ(AccountAt(server).Login(kUser, kPassword, true), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    EXPECT_EQ(CountItems(), 0u);
    // The name is still remembered; the password only in memory.
    EXPECT_EQ(Bracklin::Settings().ReadStringForKey("UserName", "").StdString(), kUser);
    Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
    const std::string log = ReadAll(Paths::GetLogFilePath().StdString());
    EXPECT_NE(log.find("The password could not be remembered: No session bus"), std::string::npos) << log;
    // No file stands in for the missing store.
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("TORVA_TEST_ROOT")))
    {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(ReadAll(entry.path().string()).find(kPassword), std::string::npos) << entry.path();
    }
}

// The test's bus starts nothing on demand: a keyring it started itself would
// be locked and put its password prompt on the test's display, and a store
// made while the test's own keyring was still coming up would wait on it.
TEST_F(RememberedAccount, TheTestsBusStartsNoServiceOnDemand)
{
    if (::access("/usr/bin/dbus-send", X_OK) != 0) GTEST_SKIP() << "dbus-send is not installed";
    const std::string out = TestTools::TempPath("activatable");
    ASSERT_EQ(TestTools::RunWithOutput({"/usr/bin/dbus-send", "--session", "--print-reply",
                                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus.ListActivatableNames"},
                                       out),
              0);
    const std::string names = ReadAll(out);
    EXPECT_NE(names.find("\"org.freedesktop.DBus\""), std::string::npos) << names;
    EXPECT_EQ(names.find("secrets"), std::string::npos) << names;
    EXPECT_EQ(names.find("keyring"), std::string::npos) << names;
}

// Nothing secret in the log, on standard error or in any file the test
// process wrote, after logins that stored, changed and refused.
TEST_F(RememberedAccount, NoFileLogOrErrorOutputHoldsThePasswordItsDigestOrTheToken)
{
    const std::string errors = TestTools::TempPath("account-stderr.txt");
    const int savedError = ::dup(2);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errorFile, 2);

    LoopbackServer server;
    server.AddReply({200, kToken});
    server.AddReply({200, "<root><u email=\"a@b.c\"/></root>"});
    server.AddReply({200, kGoodMap});
    server.AddReply({200, kToken});
    server.AddReply({500, "ERROR0"});
    server.AddReply({200, "ERROR0"});
    AccountAt(server);
    for (int i = 0; i < 2; ++i)
    {
        auto job = LoginJob::NewTyped();
        job->Initialize(kUser, kPassword, true);
        job->DoJob();
    }
    TheAccount().Login(kUser, kPassword, true);
    Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
    Bracklin::Uninitialize();

    ::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    ::close(errorFile);
    const std::string secrets[] = {kPassword, VCryptography::VCrypto::MD5(kPassword).StdString(), kToken};
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("TORVA_TEST_ROOT")))
    {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string text = ReadAll(entry.path().string());
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
    EXPECT_GT(files, 3u);
    EXPECT_EQ(Lookup(kUser), kPassword); // only the Secret Service holds it
}

} // namespace
