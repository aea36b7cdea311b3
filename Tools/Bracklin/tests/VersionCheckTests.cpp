// The version service's request and replies and the version update job,
// against servers of the test's own on 127.0.0.1 (scripted http replies,
// and the echo server over https with the test CA).
#include "HTTPSServer.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "ProductsFixture.h"
#include "QVVersionInfo.h"
#include "SerializationNode.h"
#include "UserAccount.h"
#include "VersionUpdateJob.h"

#include <gtest/gtest.h>

namespace {

using BracklinTest::ReadAll;
using BracklinTest::WriteAll;
using TestTools::LoopbackServer;
using VFoundation::SString;

// An empty platform or version leaves the attribute out altogether, which is how tests make offers
// that lack one. Values are pasted in unescaped, so a test can send a bare ampersand, and `extra`
// must begin with a space.
std::string Product(const std::string& name, const std::string& version, const std::string& extra = "",
                    const std::string& platform = "linux")
{
    std::string element = "<QVProductInfo name=\"" + name + "\"";
    if (!platform.empty()) element += " platform=\"" + platform + "\"";
    if (!version.empty()) element += " version=\"" + version + "\"";
    return element + extra + "/>";
}

// The count attribute stays "1" however many products are passed. The job reads the elements
// themselves: ten products under this same count are all stepped through in the all-products test.
std::string Reply(const std::string& products)
{
    return "<?xml version=\"1.0\"?>\n<root><QVVersionInfo name=\"versionInfo\">"
           "<VObjectArray_QVProductInfo name=\"products\" count=\"1\">" +
           products + "</VObjectArray_QVProductInfo></QVVersionInfo></root>\n";
}

// The address starts with the mark {BASE}, as the server's port is not known here. Pass the
// finished reply through WithBase() before serving it, or the offer keeps an address the job
// refuses.
std::string Offer(const std::string& name, const std::string& version, const std::string& extra = "",
                  const std::string& platform = "linux")
{
    return Product(name, version,
                   " downloadUrl=\"{BASE}files/" + name + ".pkg\" filename=\"" + name + ".pkg\"" + extra, platform);
}

// Makes an installed product without touching the disk; the registry path is made up from the
// name. Two different versions give a mismatched product, and an empty list one without program
// files.
Software Installed(const std::string& name, std::vector<SoftwareVersion> versions)
{
    Software software;
    software.UpdateFromRegistryPath(SString(name.c_str()), SString(("vendrasil/test/" + name).c_str()));
    software.UpdateVersion(versions);
    return software;
}

// Log checks work in pairs: MarkLog() sets the starting point and LoggedSince() returns what was
// written after it. A test that reads the log more than once marks it again in between.
class VersionCheck : public BracklinTest::ProductsTestOn<BracklinTest::BundleTest>
{
protected:
    void SetUp() override
    {
        ProductsTestOn::SetUp();
        // Marked after the base has set up, so that its start-up lines are not taken for lines of
        // the test.
        MarkLog();
    }
    void TearDown() override
    {
        // The CA file is set through a static function and outlives the test object, so it is
        // cleared here and does not carry over into later tests.
        VFoundation::Platform::SetHTTPTestCAFile("");
        ProductsTestOn::TearDown();
    }
    // Must come before the request it is meant for. The ASSERT ends this helper alone; the calling
    // test records the failure and runs on.
    void ServeFrom(const std::string& base)
    {
        ASSERT_TRUE(Bracklin::GetBracklin()->GetUserAccount()->SetServiceAddress(SString(base.c_str())));
    }
    static std::string WithBase(std::string text, const std::string& base)
    {
        // Each pass replaces the first mark left, 6 being the length of "{BASE}". The search
        // restarts at the beginning, so `base` must not contain the mark itself or the loop would
        // not end.
        for (size_t at; (at = text.find("{BASE}")) != std::string::npos;) text.replace(at, 6, base);
        return text;
    }
    static size_t Count(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        // Moves on by one character, not by the word's length, so overlapping matches would be
        // counted too. The phrases searched for here do not overlap.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    }
};

TEST_F(VersionCheck, TheOneProductRequestEncodesTheNameAndAddsPlatformAndSwitchesInOrder)
{
    LoopbackServer server;
    // One reply serves all four requests, as the server repeats its last one.
    server.AddReply({200, Reply(Product("x", "3.1.0.2"))});
    ServeFrom(server.URL("/"));
    const struct
    {
        bool beta, autoUpdate;
        const char* tail;
    } cases[] = {{false, false, "&platform=linux"},
                 {true, false, "&platform=linux&beta=true"},
                 {true, true, "&platform=linux&beta=true&tryAutoUpdate=true"},
                 {false, true, "&platform=linux&tryAutoUpdate=true"}};
    for (const auto& c : cases)
    {
        QVVersionInfo info;
        EXPECT_TRUE(info.Initialize("Big Product&x=1#2", c.beta, c.autoUpdate));
    }
    const auto requests = server.Requests();
    // ASSERT, because the loop below indexes four requests.
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(requests[i].method, "POST");
        // The space turns into an underscore before the name is encoded; then & becomes %26, =
        // becomes %3D and # becomes %23. So "1#2" arrives as "1%232", which is %23 followed by the
        // 2. The switches follow the platform in fixed order, and one that is off is left out
        // rather than sent as false.
        EXPECT_EQ(requests[i].target,
                  std::string("/curl/productversioninfo.php?product=Big_Product%26x%3D1%232") + cases[i].tail);
        // Although the method is POST, everything travels in the query.
        EXPECT_TRUE(requests[i].body.empty());
    }
}

TEST_F(VersionCheck, OverHttpsWithTheTestCATheRequestArrivesAndANonXMLAnswerIsLoggedAndRefused)
{
    TestTools::HTTPSServer server;
    // The server needs outside programs; a machine without them skips the test instead of failing
    // it.
    if (!server.IsRunning()) GTEST_SKIP() << "openssl or python3 missing";
    // Set before the request, since the server's certificate comes from the test's own CA.
    VFoundation::Platform::SetHTTPTestCAFile(server.CAFile());
    ServeFrom(server.URL("/"));
    QVVersionInfo info;
    // The echo server answers with what arrived, which is no "root" document.
    EXPECT_FALSE(info.Initialize("Torva 2", true, false));
    const std::string log = LoggedSince();
    EXPECT_NE(log.find("Failed to parse XML data we got back. Here it is!"), std::string::npos) << log;
    // The refused answer is written to the log, and the echo server's answer repeats the request.
    // That makes the log the place to see what arrived over https.
    EXPECT_NE(log.find("method POST\npath /curl/productversioninfo.php"), std::string::npos) << log;
    EXPECT_NE(log.find("product=Torva_2&platform=linux&beta=true"), std::string::npos) << log;
    // The refused reply filled in nothing, so the fresh record still has no version.
    EXPECT_EQ(info.GetVersionState(SoftwareVersion(1, 0, 0, 0)), QVVersionInfo::kNoVersion);
}

TEST_F(VersionCheck, AmpersandsInTheReplyAndTheBetaFlag)
{
    LoopbackServer server;
    // The address holds a bare ampersand, which is not well-formed XML, and the file name an
    // escaped one. Both must come back exactly as sent: the reply still parses and "&amp;" is not
    // decoded. The type counts as beta because it contains the word, whatever its case.
    server.AddReply({200, Reply(Product("A", "1.0.0.0",
                                        " downloadUrl=\"https://h/f?a=1&b=2\" filename=\"a&amp;b.pkg\" type=\"public BETA\""))});
    server.AddReply({200, Reply(Product("A", "1.0.0.0", " type=\"Release\""))});
    ServeFrom(server.URL("/"));
    QVVersionInfo info;
    ASSERT_TRUE(info.Initialize("A", false, false));
    EXPECT_EQ(info.GetDownloadURL().StdString(), "https://h/f?a=1&b=2");
    EXPECT_EQ(info.GetFilename().StdString(), "a&amp;b.pkg");
    EXPECT_TRUE(info.IsBetaVersion());
    // "version" stays an attribute of the product, not the node's number.
    EXPECT_EQ(info.GetSoftwareVersion(), SoftwareVersion(1, 0, 0, 0));
    // The same record is filled a second time, so the beta flag from the first reply has to be
    // overwritten.
    ASSERT_TRUE(info.Initialize("A", false, false));
    EXPECT_FALSE(info.IsBetaVersion());
    // A product node read straight in keeps the fields it lacks.
    VFoundation::SerializationNode node("QVProductInfo", "A", 1);
    // The node carries a file name and no version: the name changes to b.pkg and the version stays
    // at 1.0.0.0.
    node.SetAttribute("filename", "b.pkg");
    info.SetStateWithSerializationNode(node);
    EXPECT_EQ(info.GetFilename().StdString(), "b.pkg");
    EXPECT_EQ(info.GetSoftwareVersion(), SoftwareVersion(1, 0, 0, 0));
}

TEST_F(VersionCheck, FailedRepliesLogTheirLinesBoundedAndLeaveTheRecord)
{
    // A control byte near the front and 5000 letters after it, to show in one page both that the
    // log escapes such bytes and that it cuts long text.
    const std::string page = "<html><body>\x01" + std::string(5000, 'x') + "</body></html>";
    const struct
    {
        LoopbackServer::Reply reply;
        const char* line;
    } cases[] = {{{200, page}, "Failed to parse XML data we got back. Here it is!"},
                 {{200, ""}, "Got back zero length data from URL:"},
                 {{404, "gone"}, "Failed to download data from URL:"}};
    for (const auto& c : cases)
    {
        LoopbackServer server;
        server.AddReply({200, Reply(Product("A", "2.0.0.0"))});
        server.AddReply(c.reply);
        ServeFrom(server.URL("/"));
        QVVersionInfo info;
        ASSERT_TRUE(info.Initialize("A", false, false));
        // Marked again so that the log read below holds the failed request alone.
        MarkLog();
        EXPECT_FALSE(info.Initialize("A", false, false)) << c.line;
        const std::string log = LoggedSince();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // The page is longer than 5000 characters, so a log below 2600 means it was cut.
        EXPECT_LT(log.size(), 2600u);
        EXPECT_EQ(log.find('\x01'), std::string::npos);
        if (c.reply.status == 200 && !c.reply.body.empty())
        {
            // The control byte appears as the four characters \x01, followed by the start of the
            // letters.
            EXPECT_NE(log.find("<html><body>\\x01xxx"), std::string::npos) << log;
        }
        EXPECT_EQ(info.GetSoftwareVersion(), SoftwareVersion(2, 0, 0, 0));
    }
}

// These replies are well formed and merely lack something: the info node, the list, a product, or
// the product's version. Initialize therefore returns true, unlike for a reply that cannot be
// read, and the missing version shows in the state.
TEST_F(VersionCheck, ReplyWithoutAProductGivesNoVersion)
{
    LoopbackServer server;
    server.AddReply({200, "<root/>"});
    server.AddReply({200, "<root><QVVersionInfo name=\"versionInfo\"/></root>"});
    server.AddReply({200, Reply("")});
    server.AddReply({200, Reply(Product("A", ""))});
    ServeFrom(server.URL("/"));
    for (int i = 0; i < 4; ++i)
    {
        QVVersionInfo info;
        EXPECT_TRUE(info.Initialize("A", false, false));
        EXPECT_EQ(info.GetVersionState(SoftwareVersion(1, 0, 0, 0)), QVVersionInfo::kNoVersion) << i;
        EXPECT_FALSE(info.DoesServerHoldNewerVersion(SoftwareVersion(1, 0, 0, 0)));
    }
}

TEST(VersionState, OfferedAgainstInstalled)
{
    const SoftwareVersion mismatched(-1, -1, -1, -1), none(-2, -2, -2, -2);
    const struct
    {
        const char* offered;
        SoftwareVersion installed;
        int state;
    } cases[] = {
        {"3.1.0.2", {3, 1, 0, 1}, 2}, {"3.1.0.2", {3, 1, 0, 2}, 0}, {"3.1.0.2", {3, 2, 0, 0}, 1},
        {"3.1", {3, 0, 0, 0}, 1},     {"3.1", {2, 0, 0, 0}, 1},     {"3.1.0", {3, 0, 9, 9}, 2},
        {"3.1.0", {3, 1, 0, 0}, 0},   {"1.0.0.0", mismatched, 2},   {"1.0.0.0", none, 2},
        {"", {1, 0, 0, 0}, 3},        {"10.0.0.0", {9, 9, 9, 9}, 2}, {"2.0.0.1", {2, 0, 0, 0}, 2},
    };
    for (const auto& c : cases)
    {
        VFoundation::SerializationNode node("QVProductInfo", "A", 1);
        node.SetAttribute("version", c.offered);
        QVVersionInfo info;
        info.SetStateWithSerializationNode(node);
        EXPECT_EQ(info.GetVersionState(c.installed), c.state)
            << c.offered << " against " << c.installed.GetVersionAsString().StdString();
        // The yes-or-no answer agrees with state 2 and no other.
        EXPECT_EQ(info.DoesServerHoldNewerVersion(c.installed), c.state == 2);
    }
}

TEST(VersionOffer, OnlyAddressesOfTheServiceAndPlainFileNamesAreTaken)
{
    const struct
    {
        const char* address;
        const char* base;
        bool safe;
    } addresses[] = {
        {"https://service.example/files/a.pkg", "https://service.example/", true},
        {"https://SERVICE.example:8443/a.pkg?x=1&y=2", "https://service.example/", true},
        {"http://service.example/a.pkg", "https://service.example/", false},
        {"https://elsewhere.example/a.pkg", "https://service.example/", false},
        {"https://service.example@elsewhere.example/a", "https://service.example/", false},
        {"file:///etc/passwd", "https://service.example/", false},
        {"/tmp/a.pkg", "https://service.example/", false},
        {"https://service.example/a b", "https://service.example/", false},
        {"http://127.0.0.1:9/a.pkg", "http://127.0.0.1:8/", true},
        {"http://127.0.0.1:9/a.pkg", "https://127.0.0.1/", false},
        {"", "https://service.example/", false},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(VersionUpdateJob::IsSafeDownloadURL(c.address, c.base), c.safe) << c.address;
    // A name has to be a single path component. Both slashes, a leading dot, a double dot
    // anywhere, a control character and an empty name are refused; spaces and single dots inside
    // are fine, as in "Torva2 2.1.pkg".
    const struct
    {
        const char* name;
        bool plain;
    } names[] = {{"Torva2 2.1.pkg", true}, {"", false},       {"../a.pkg", false}, {"a/b.pkg", false},
                 {"a\\b.pkg", false},      {".hidden", false}, {"a..b", false},     {"a\nb", false}};
    for (const auto& c : names) EXPECT_EQ(VersionUpdateJob::IsPlainFileName(c.name), c.plain) << c.name;
}

// The job, with the name map off unless a test wants it.
class VersionJob : public VersionCheck
{
protected:
    // Calls DoJob() directly instead of queueing the job, so the checks, the progress and the log
    // are complete on return.
    VFoundation::VObjectRef<VersionUpdateJob> Run(const std::vector<Software>& installed, bool beta,
                                                  bool nameMap = false)
    {
        auto job = VersionUpdateJob::NewTyped();
        job->Initialize(installed, beta, nameMap);
        EXPECT_TRUE(job->DoJob());
        return job;
    }
    // Names what the job hands on, which can be fewer than the checks it marked: GetChecks() has
    // an entry for each installed product, in the order given to Run(), while this list is
    // filtered.
    static std::vector<std::string> Updated(VersionUpdateJob& job)
    {
        std::vector<VersionUpdateJob::SoftwareVersionCheck> updates;
        job.GetSoftwareThatRequiresUpdates(updates);
        std::vector<std::string> names;
        for (const auto& u : updates) names.push_back(u.product.GetProductName().StdString());
        return names;
    }
};

TEST_F(VersionJob, TheAllProductsReplyMarksOnlyNewerOffersForThisPlatform)
{
    LoopbackServer server;
    const std::string base = server.URL("/");
    // Newer and Mismatched are the two offers that should count without beta. Another platform or
    // none is passed over, while "LINUX" matches whatever its case. Product names do not get that
    // freedom: "CASE" is not the installed "case". The stray Software element is skipped because
    // of its class.
    server.AddReply({200, WithBase(Reply(Offer("Newer", "2.0.0.0") + Offer("Windows", "9.0.0.0", "", "Windows") +
                                         Offer("Mac", "9.0.0.0", "", "mac") + Offer("NoPlatform", "9.0.0.0", "", "") +
                                         Offer("beta", "9.0.0.0", " type=\"Beta\"") + Offer("same", "1.0.0.0") +
                                         Offer("CASE", "9.0.0.0") + Offer("NotInstalled", "9.0.0.0") +
                                         Offer("Older", "0.9.0.0") + Offer("Mismatched", "1.0.0.0", "", "LINUX") +
                                         "<Software name=\"stray\"/>"),
                                   base)});
    ServeFrom(base);
    const SoftwareVersion one(1, 0, 0, 0);
    const std::vector<Software> installed = {Installed("Newer", {one}),  Installed("Windows", {one}),
                                             Installed("Mac", {one}),    Installed("NoPlatform", {one}),
                                             Installed("beta", {one}),   Installed("same", {one}),
                                             Installed("case", {one}),   Installed("Absent", {one}),
                                             Installed("Older", {one}),
                                             Installed("Mismatched", {one, SoftwareVersion(1, 1, 0, 0)})};
    auto job = Run(installed, false);
    EXPECT_EQ(Updated(*job), (std::vector<std::string>{"Newer", "Mismatched"}));
    EXPECT_EQ(server.CountRequests(), 1u); // no request per product
    const auto& checks = job->GetChecks();
    // Index 0 is Newer, the first installed product, not the first offer in the reply.
    EXPECT_EQ(checks[0].downloadURL.StdString(), base + "files/Newer.pkg");
    EXPECT_EQ(checks[0].fileName.StdString(), "Newer.pkg");
    EXPECT_EQ(checks[0].newVersion, SoftwareVersion(2, 0, 0, 0));
    EXPECT_FALSE(checks[0].beta);
    // Ten product elements of the right class: a step of 1/9 each.
    EXPECT_NEAR(job->JobProgress(), 10.0f / 9.0f, 1e-4);
    const std::string log = LoggedSince();
    EXPECT_NE(log.find("+-------------------------------------------------------------+\n"
                       "                CHECKING FOR PRODUCT UPDATES                   \n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tNewer has an update on path " + base + "files/Newer.pkg"), std::string::npos);
    EXPECT_EQ(Count(log, "Checking for update to"), 4u); // Newer, same, Older, Mismatched

    // With beta on the beta offer counts and carries its flag.
    auto withBeta = Run(installed, true);
    EXPECT_EQ(Updated(*withBeta), (std::vector<std::string>{"Newer", "beta", "Mismatched"}));
    // Index 4 is the installed product named "beta".
    EXPECT_TRUE(withBeta->GetChecks()[4].beta);
}

TEST_F(VersionJob, UnsafeOffersAndProductsWithoutProgramFilesAreNotReturned)
{
    LoopbackServer server;
    const std::string base = server.URL("/");
    // Away points at another host and Path carries folders in its file name. The versions of all
    // four offers are newer, so whatever is dropped is dropped for another reason.
    server.AddReply({200, WithBase(Reply(Product("Away", "2.0.0.0",
                                                 " downloadUrl=\"https://elsewhere.example/a.pkg\" filename=\"a.pkg\"") +
                                         Product("Path", "2.0.0.0",
                                                 " downloadUrl=\"{BASE}a.pkg\" filename=\"../../.bashrc\"") +
                                         Offer("NoFiles", "2.0.0.0") + Offer("Good", "2.0.0.0")),
                                   base)});
    ServeFrom(base);
    const SoftwareVersion one(1, 0, 0, 0);
    // NoFiles is installed with an empty version list, which ranks below the offer. It is
    // therefore marked as needing an update, and left out when the updates are collected.
    auto job = Run({Installed("Away", {one}), Installed("Path", {one}), Installed("NoFiles", {}),
                    Installed("Good", {one})},
                   false);
    EXPECT_TRUE(job->GetChecks()[2].needsUpdate); // marked, but not handed on
    EXPECT_EQ(Updated(*job), (std::vector<std::string>{"Good"}));
    const std::string log = LoggedSince();
    // A refused offer leaves a line with the product's name, so that its absence from the list can
    // be explained.
    EXPECT_NE(log.find("Away offers an update at an address or file name that is not taken"), std::string::npos);
    EXPECT_NE(log.find("Path offers an update at an address or file name that is not taken"), std::string::npos);
}

TEST_F(VersionJob, AFailedOrUnreadableAllProductsReplyFallsBackToOneRequestPerProduct)
{
    const std::string noInfo = "<root><Other name=\"x\"/></root>";
    const std::string noProducts = "<root><QVVersionInfo name=\"versionInfo\"/></root>";
    // Five ways for the first request to be of no use: a failed download, an empty body, text that
    // is not XML, and two documents that parse but lack a node the job needs. Each has its own log
    // line, and all lead to the same fallback.
    const struct
    {
        LoopbackServer::Reply reply;
        const char* line;
    } cases[] = {{{500, "down"}, "Failed to download data from URL:"},
                 {{200, ""}, "Got back zero length data from URL:"},
                 {{200, "<html>busy</html>"}, "Failed to parse XML data we got back. Here it is!"},
                 {{200, noInfo}, "Failed to find versionInfo (xml file is ...)"},
                 {{200, noProducts}, "Failed to find products (xml file is ...)"}};
    for (const auto& c : cases)
    {
        LoopbackServer server;
        const std::string base = server.URL("/");
        // The first reply breaks the all-products request, the second answers for A, and the 404
        // answers for B b and, being repeated as the last reply, for C.
        server.AddReply(c.reply);
        server.AddReply({200, WithBase(Reply(Offer("A", "2.0.0.0")), base)});
        server.AddReply({404, "none"});
        ServeFrom(base);
        MarkLog();
        const SoftwareVersion one(1, 0, 0, 0);
        auto job = Run({Installed("A", {one}), Installed("B b", {one}), Installed("C", {one})}, true);
        const auto requests = server.Requests();
        // One request for all products plus one for each of the three installed.
        ASSERT_EQ(requests.size(), 4u) << c.line;
        // The all-products request is a GET without a query, whereas the requests for single
        // products name the product, the platform and the beta switch.
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, "/curl/productversioninfo.php");
        EXPECT_EQ(requests[1].target, "/curl/productversioninfo.php?product=A&platform=linux&beta=true");
        EXPECT_EQ(requests[2].target, "/curl/productversioninfo.php?product=B_b&platform=linux&beta=true");
        EXPECT_EQ(requests[3].target, "/curl/productversioninfo.php?product=C&platform=linux&beta=true");
        // A failed request for one product does not stop the others or mark its product.
        EXPECT_EQ(Updated(*job), (std::vector<std::string>{"A"}));
        const std::string log = LoggedSince();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(Count(log, "Checking for update to "), 3u);
        EXPECT_NE(log.find("Checking for update to B b"), std::string::npos);
        // Three products: a step of 1/2 each.
        EXPECT_NEAR(job->JobProgress(), 1.5f, 1e-5);
    }
}

TEST_F(VersionJob, ProgressStepsFollowTheCountOfListedProducts)
{
    // The step is 1 divided by the count less one. Five products give 5 times 1/4, which is 1.25;
    // a single product would divide by zero, so its step is 1. Nothing is installed here, which
    // shows that the listed products are counted and not the installed ones.
    for (int listed : {1, 5})
    {
        LoopbackServer server;
        std::string products;
        for (int i = 0; i < listed; ++i) products += Product(std::string(1, char('a' + i)), "1.0.0.0");
        server.AddReply({200, Reply(products)});
        ServeFrom(server.URL("/"));
        auto job = Run({}, false);
        EXPECT_NEAR(job->JobProgress(), listed == 1 ? 1.0f : 1.25f, 1e-5) << listed;
    }
}

// Raises the stop flag while the name map is being fetched.
class StoppedDuringNameMap : public VersionUpdateJob
{
public:
    V_DECLARE_CLASS(StoppedDuringNameMap)
    StoppedDuringNameMap() : VersionUpdateJob(nullptr, TheClass()) {}

protected:
    void RefreshNameMap() override
    {
        // The base call comes first, so the map is fetched and stored as usual and the stop is
        // found right after it.
        VersionUpdateJob::RefreshNameMap();
        RequestAbort();
    }
};
V_IMPLEMENT_CLASS(StoppedDuringNameMap, VersionUpdateJob)

TEST_F(VersionJob, TheNameMapComesFirstAndAStopDuringItEndsTheLoopBeforeItsFirstProduct)
{
    const char goodMap[] = "<root version=\"5\"><VDictionary/></root>\n";
    LoopbackServer server;
    server.AddReply({200, goodMap});
    server.AddReply({200, Reply(Offer("A", "2.0.0.0"))});
    const std::string base = server.URL("/");
    ServeFrom(base);
    auto stopping = StoppedDuringNameMap::NewTyped();
    StoppedDuringNameMap& job = *stopping;
    job.Initialize({Installed("A", {SoftwareVersion(1, 0, 0, 0)})}, false, true);
    // A stopped job still returns true, so the result does not tell a stop from a finished check.
    ASSERT_TRUE(job.DoJob());
    const auto requests = server.Requests();
    // The product list is still requested after the stop; the flag takes effect at the loop over
    // the products. The newer offer for A thus arrives and is not looked at.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/bracklinnamemap");
    EXPECT_EQ(requests[1].target, "/curl/productversioninfo.php");
    // The map is stored byte for byte in the user's copy, although the job was stopped.
    EXPECT_EQ(ReadAll(Paths::GetNameMapUserPath().StdString()), goodMap);
    EXPECT_FALSE(job.GetChecks()[0].needsUpdate);
    EXPECT_FLOAT_EQ(job.JobProgress(), 0.0f);
    EXPECT_NE(LoggedSince().find("Checking for updated definition files"), std::string::npos);

    // Stop already raised: no name map at all.
    LoopbackServer second;
    second.AddReply({200, Reply(Offer("A", "2.0.0.0"))});
    ServeFrom(second.URL("/"));
    auto stopped = VersionUpdateJob::NewTyped();
    stopped->Initialize({Installed("A", {SoftwareVersion(1, 0, 0, 0)})}, false, true);
    // Raised before the job starts. The name map is skipped this time, while the request for all
    // products goes out as before.
    stopped->RequestAbort();
    stopped->DoJob();
    ASSERT_EQ(second.CountRequests(), 1u);
    EXPECT_EQ(second.Requests()[0].target, "/curl/productversioninfo.php");
}

TEST_F(VersionJob, ABadNameMapReplyLeavesTheUserCopy)
{
    const char oldMap[] = "<root version=\"1\"><VDictionary/></root>\n";
    // Gives the user a copy with content of its own, so that an overwrite or a deletion would
    // show.
    WriteAll(Paths::GetNameMapUserPath().StdString(), oldMap);
    LoopbackServer server;
    // The status is 200, so the map has to be refused for its content and not for a failed
    // download.
    server.AddReply({200, "<html>not a map</html>"});
    server.AddReply({200, Reply("")});
    ServeFrom(server.URL("/"));
    Run({}, false, true);
    EXPECT_EQ(ReadAll(Paths::GetNameMapUserPath().StdString()), oldMap);
}

} // namespace
