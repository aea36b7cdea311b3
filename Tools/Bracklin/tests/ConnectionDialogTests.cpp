// The connection check against servers of the test's own on 127.0.0.1: the
// loopback server over http and the echo server over https with the test
// CA. The dialog slides in over an off-screen root whose ticks the test
// drives; the requests run on the application's real "ConnectionServer".
#include "Bracklin.h"
#include "ConnectionDialog.h"
#include "DialogFixture.h"
#include "GUIHelper.h"
#include "HTTPSServer.h"
#include "Language.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using BracklinTest::DialogTest;
using BracklinTest::RecordingListener;
using TestTools::LoopbackServer;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Clock = std::chrono::steady_clock;

constexpr const char kPath[] = "/reg/CheckConnection.html";

class ConnectionCheck : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Bracklin::Initialize();
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        GUIHelper::ms_language = m_language.get();
    }
    void TearDown() override
    {
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        m_dialog = nullptr;
        GUIHelper::ms_language = nullptr;
        Bracklin::Settings().DeletePreferenceValue("TimeoutTime");
        VFoundation::Platform::SetHTTPTestCAFile("");
        DialogTest::TearDown();
    }

    // Made with the setting as given (null: none), shown, slid in.
    ConnectionDialog& Show(const std::string& url, const char* timeout = "1000")
    {
        if (timeout) Bracklin::Settings().WriteStringForKey("TimeoutTime", timeout);
        m_dialog = ConnectionDialog::NewTyped();
        EXPECT_TRUE(m_dialog->SetCheckURL(SString(url.c_str())));
        m_dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        m_dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        m_dialog->ShowDialog();
        Ticks(10);
        return *m_dialog;
    }
    static bool WaitFor(const std::function<bool()>& done, double seconds)
    {
        const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (Clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool ShowsError() const { return m_dialog->GetRetryButton()->IsVisible(); }
    bool Online() const { return Bracklin::GetBracklin()->online.load(); }
    // The rest of the slide-out, once the notification is due.
    bool Finished()
    {
        return TickUntil([&] { return !m_listener.heard.empty(); });
    }

    VObjectRef<Language> m_language;
    VObjectRef<ConnectionDialog> m_dialog;
    RecordingListener m_listener;
};

TEST_F(ConnectionCheck, TheCheckTextInsideOtherTextGoesOnlineAndEndsWithMinusOne)
{
    LoopbackServer server;
    server.AddReply({200, "<html><body><p>QV Server Connection Check: OK</p></body></html>"});
    ConnectionDialog& dialog = Show(server.URL(kPath));
    EXPECT_EQ(dialog.GetTitle()->StringValue().StdString(), "Checking internet connection...");
    EXPECT_FALSE(ShowsError());
    ASSERT_TRUE(Finished());
    ASSERT_EQ(m_listener.heard.size(), 1u);
    EXPECT_EQ(m_listener.heard[0].value, -1);
    EXPECT_TRUE(Online());
    ASSERT_EQ(server.CountRequests(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].path, kPath);
    EXPECT_EQ(m_dialog->GetParent(), nullptr);
}

TEST_F(ConnectionCheck, APageWithoutTheExactTextOrAnErrorStatusShowsTheErrorLines)
{
    struct Case
    {
        int status;
        const char* body;
        const char* reason; // part of the reason line; "" for an empty one
    };
    const Case cases[] = {
        {200, "qv server connection check: ok", ""},
        {200, "", ""},
        {404, "QV Server Connection Check: OK", "404"},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server;
        server.AddReply({c.status, c.body});
        ConnectionDialog& dialog = Show(server.URL(kPath));
        ASSERT_TRUE(TickUntil([&] { return ShowsError(); })) << c.body;
        EXPECT_TRUE(dialog.GetOfflineButton()->IsVisible());
        EXPECT_TRUE(dialog.GetErrorLabel1()->IsVisible());
        EXPECT_EQ(dialog.GetErrorLabel1()->StringValue().StdString(), "An error has occurred while connecting");
        EXPECT_EQ(dialog.GetRetryButton()->GetText().StdString(), "Retry");
        const std::string reason = dialog.GetErrorReason().StdString();
        if (*c.reason)
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        else
            EXPECT_EQ(reason, "") << c.body;
        EXPECT_EQ(reason.find("127.0.0.1"), std::string::npos) << "never the address";
        EXPECT_FALSE(dialog.IsChecking());
        EXPECT_FALSE(Online());
        EXPECT_TRUE(m_listener.heard.empty());
        m_root->RemoveChild(m_dialog.get());
    }
}

TEST_F(ConnectionCheck, ATimeOutShowsItsReasonIgnoresTheLateAnswerAndRetryRunsAtOnce)
{
    LoopbackServer slow;
    slow.AddReply({200, "QV Server Connection Check: OK", 0, 4000});
    ConnectionDialog& dialog = Show(slow.URL(kPath), "0.3");
    EXPECT_DOUBLE_EQ(dialog.GetTimeout(), 0.3);
    ASSERT_TRUE(WaitFor([&] { return slow.CountRequests() == 1; }, 5.0));
    Ticks(10); // a third of a second on the tick's clock
    ASSERT_TRUE(ShowsError());
    EXPECT_EQ(dialog.GetErrorReason().StdString(), ConnectionDialog::kTimedOutText);
    EXPECT_FALSE(dialog.IsChecking()) << "the job is dropped";

    // A late word about some other job changes nothing.
    VObjectRef<VInternet::DataDownloadJob> stranger = VFoundation::MakeRef<VInternet::DataDownloadJob>();
    dialog.JobCompleted(nullptr, stranger.get());
    dialog.JobAborted(nullptr, stranger.get());
    Ticks(3);
    EXPECT_TRUE(ShowsError());

    // The single worker is free again: the abandoned transfer ended.
    LoopbackServer fast;
    fast.AddReply({200, "QV Server Connection Check: OK"});
    ASSERT_TRUE(dialog.SetCheckURL(SString(fast.URL(kPath).c_str())));
    const auto retried = Clock::now();
    m_drive->ClickOn(*dialog.GetRetryButton());
    EXPECT_FALSE(ShowsError()) << "Retry hides the error lines";
    EXPECT_TRUE(dialog.IsChecking());
    ASSERT_TRUE(WaitFor([&] { return fast.CountRequests() == 1; }, 3.5));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - retried).count(), 2.5)
        << "not behind the request that still waits for its answer";
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_listener.heard[0].value, -1);

    // The slow server's answer comes when the dialog has long finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Ticks(10);
    EXPECT_EQ(m_listener.heard.size(), 1u);
    EXPECT_TRUE(Online());
}

TEST_F(ConnectionCheck, ATimeOutOfZeroShowsTheErrorWithoutARequest)
{
    LoopbackServer server;
    ConnectionDialog& dialog = Show(server.URL(kPath), "0");
    EXPECT_TRUE(ShowsError()) << "as soon as it has slid in";
    EXPECT_EQ(dialog.GetErrorReason().StdString(), ConnectionDialog::kTimedOutText);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.CountRequests(), 0u);
}

TEST_F(ConnectionCheck, WithoutTheSettingTheTimeOutIsTenSeconds)
{
    LoopbackServer server;
    ConnectionDialog& dialog = Show(server.URL(kPath), nullptr);
    EXPECT_DOUBLE_EQ(dialog.GetTimeout(), 10.0);
}

TEST_F(ConnectionCheck, OfflineEndsWithOneAndStaysOffline)
{
    LoopbackServer server;
    server.AddReply({404, "gone"});
    ConnectionDialog& dialog = Show(server.URL(kPath));
    ASSERT_TRUE(TickUntil([&] { return ShowsError(); }));
    m_drive->ClickOn(*dialog.GetOfflineButton());
    ASSERT_TRUE(Finished());
    ASSERT_EQ(m_listener.heard.size(), 1u);
    EXPECT_EQ(m_listener.heard[0].value, 1);
    EXPECT_FALSE(Online());
}

TEST_F(ConnectionCheck, OnlyAnAddressOfTheAcceptedFormIsAsked)
{
    auto dialog = ConnectionDialog::NewTyped();
    const SString before = dialog->GetCheckURL();
    for (const char* refused : {"http://example.com/reg/CheckConnection.html", "ftp://127.0.0.1/x",
                                "https://user:secret@example.com/x", "https://exa mple.com/"})
    {
        EXPECT_FALSE(dialog->SetCheckURL(SString(refused))) << refused;
        EXPECT_EQ(dialog->GetCheckURL(), before);
    }
}

TEST_F(ConnectionCheck, OverHTTPSTheTestAuthorityIsNeededAndWithoutItNoRequestArrives)
{
    TestTools::HTTPSServer server;
    ASSERT_TRUE(server.IsRunning()) << "openssl or the Python https server did not start";
    const std::string url = server.URL("/say/%3Cp%3EQV%20Server%20Connection%20Check:%20OK%3C/p%3E") + kPath;

    VFoundation::Platform::SetHTTPTestCAFile(server.CAFile());
    Show(url);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_listener.heard[0].value, -1);
    EXPECT_TRUE(Online());
    const std::string recorded = server.RecordedRequests();
    EXPECT_NE(recorded.find("say /say/"), std::string::npos) << recorded;

    Bracklin::GetBracklin()->online = false;
    m_listener.heard.clear();
    VFoundation::Platform::SetHTTPTestCAFile("");
    ConnectionDialog& untrusted = Show(url);
    ASSERT_TRUE(TickUntil([&] { return ShowsError(); }));
    EXPECT_FALSE(untrusted.GetErrorReason().IsEmpty()) << "the client's message for the refused certificate";
    EXPECT_FALSE(Online());
    EXPECT_EQ(server.RecordedRequests(), recorded) << "no request line reached the server";
}

TEST_F(ConnectionCheck, GoldenCheckingAndErrorPictures)
{
    LoopbackServer waiting;
    LoopbackServer::Reply stall;
    stall.stall = true;
    waiting.AddReply(stall);
    ConnectionDialog& checking = Show(waiting.URL(kPath));
    auto picture = Picture(checking);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "connection-checking.png"));
    m_root->RemoveChild(m_dialog.get());
    m_dialog = nullptr;
    waiting.Stop();

    LoopbackServer failing;
    failing.AddReply({404, "gone"});
    ConnectionDialog& error = Show(failing.URL(kPath));
    ASSERT_TRUE(TickUntil([&] { return ShowsError(); }));
    picture = Picture(error);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "connection-error.png"));
}

} // namespace
