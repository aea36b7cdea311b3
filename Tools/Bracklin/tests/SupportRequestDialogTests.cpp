// The support request against the loopback server: the form's bytes, the
// address check, each reply with its alert and whether the dialog stays,
// an aborted request, the account's name and address, and the body cap.
#include "Bracklin.h"
#include "DialogFixture.h"
#include "GUIHelper.h"
#include "Language.h"
#include "LoopbackServer.h"
#include "ScriptedDialogs.h"
#include "SupportRequestDialog.h"

#include <gtest/gtest.h>

namespace {

using BracklinTest::TranslatedDialogTest;
using BracklinTest::RecordingListener;
using TestTools::LoopbackServer;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Runs the support dialog against a server in the test's own process and checks both ends: the
// bytes that arrive there, and the alerts, boxes and close notices on the dialog's side. A test
// queues its replies first, opens the dialog with Show, sends with a real click and then ticks
// until the outcome is there, since the request finishes later than the click. ScriptedDialogs
// records the alerts. The body cap is checked directly on RequestBody, without a server.
constexpr const char kPath[] = "/curl/createTicket.php";

// Keeps one dialog and one listener for a whole test, so repeated calls of Show reopen the same
// dialog, as the account test needs.
class Support : public TranslatedDialogTest
{
protected:
    void SetUp() override
    {
        TranslatedDialogTest::SetUp();
    }
    void TearDown() override
    {
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        // The dialog was given a pointer to m_listener, and members are destroyed in reverse
        // order, so the listener would go first. Letting the dialog go here, before the base class
        // takes its own things down, avoids that.
        m_dialog = nullptr;
        TranslatedDialogTest::TearDown();
    }
    SupportRequestDialog& Show(const LoopbackServer& server, const char* message = "", const char* details = "")
    {
        // The listener is attached once, when the dialog is made. The ticket address is set on
        // every call, because a test may bring a new server with another URL.
        if (!m_dialog)
        {
            m_dialog = SupportRequestDialog::NewTyped();
            m_dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
            m_dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        }
        EXPECT_TRUE(m_dialog->SetTicketURL(SString(server.URL(kPath).c_str())));
        m_dialog->ShowDialog(VString(message), VString(details));
        Ticks(10);
        return *m_dialog;
    }
    // Returns right after the click without waiting for a reply; the caller ticks until IsSending
    // ends or the listener has heard something.
    void Send(const char* email)
    {
        m_dialog->GetEmailBox()->SetText(SString(email));
        m_drive->ClickOn(*m_dialog->GetSendButton());
    }
    // The three values must come in already percent-encoded, as they are put in unchanged. The
    // address typed by the user goes into useremail; the email field at the end is a fixed one.
    static std::string Form(const std::string& message, const std::string& email, const std::string& details)
    {
        return "subject=Auto%20generated%20Bracklin%20support%20request&message=" + message + "&useremail=" + email +
               "&attachment=" + details + "&email=support%40vendrasil.invalid";
    }

    VObjectRef<SupportRequestDialog> m_dialog;
    RecordingListener m_listener;
};

TEST_F(Support, TheFormEncodesEveryValueInTheServicesOrder)
{
    LoopbackServer server;
    server.AddReply({200, "OK\n\n"});
    ScriptedDialogs dialogs;
    SupportRequestDialog& dialog = Show(server, "Kick & snare drop out_1.", "host=Ardent&x=1\nline two");
    EXPECT_EQ(dialog.GetTitle()->StringValue().StdString(), "Support Request");
    EXPECT_EQ(dialog.GetSendButton()->GetText().StdString(), "Send");
    EXPECT_FALSE(dialog.GetProgressPanel()->IsVisible());
    Send("ann+kits@example.org");
    // Checked before any further tick: the click itself must bring up the progress panel.
    EXPECT_TRUE(dialog.GetProgressPanel()->IsVisible());
    ASSERT_TRUE(TickUntil([&] { return !m_listener.heard.empty(); }));
    ASSERT_EQ(server.CountRequests(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kPath);
    // A space becomes %20 and not a plus sign, and a real plus becomes %2B. The & and = inside
    // values are encoded so they cannot split the form, while the dot and the underscore stay as
    // they are.
    EXPECT_EQ(request.body, Form("Kick%20%26%20snare%20drop%20out_1.", "ann%2Bkits%40example.org",
                                 "host%3DArdent%26x%3D1%0Aline%20two"));
    const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Success!");
    EXPECT_EQ(alerts[0].text, "Your support request has been submitted and will be handled shortly");
    EXPECT_FALSE(dialog.GetProgressPanel()->IsVisible());
}

TEST_F(Support, ABlankOrAtLessAddressAlertsAndSendsNothing)
{
    LoopbackServer server;
    ScriptedDialogs dialogs;
    SupportRequestDialog& dialog = Show(server);
    // An empty text, one of blanks alone and one without an @. The dialog stays open after each,
    // so the next can be sent from it.
    for (const char* email : {"", "   \t", "ann.example.org"})
    {
        Send(email);
        EXPECT_FALSE(dialog.IsSending()) << '"' << email << '"';
    }
    const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[2].text, SupportRequestDialog::kAddressAlert);
    // Gives a request sent by mistake time to reach the server before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.CountRequests(), 0u);
}

TEST_F(Support, EachReplyHasItsAlertAndOnlyTheKnownOnesClose)
{
    struct Case
    {
        int status;
        const char* body;
        const char* title;
        const char* text;
        bool closes;
    };
    // Success needs exactly "OK" and two line feeds: one line feed, or the same with carriage
    // returns, gets the general error. The open-ticket reply closes the dialog although its title
    // reports a failure, because the user has nothing left to retry.
    const Case cases[] = {
        {200, "OK\n\n", "Success!", "Your support request has been submitted and will be handled shortly", true},
        {200, "ERROR:has open tickets", "Something went wrong!",
         "You have an existing ticket in our support system. We will contact you soon", true},
        {200, "OK\n", "Something went wrong!", "An error was encountered. Please try again later, or via our website",
         false},
        {200, "OK\r\n\r\n", "Something went wrong!",
         "An error was encountered. Please try again later, or via our website", false},
        {500, "", "Something went wrong!", "An error was encountered. Please try again later, or via our website",
         false},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server;
        server.AddReply({c.status, c.body});
        ScriptedDialogs dialogs;
        // The listener outlives the single case, so an earlier close would otherwise count for
        // this one.
        m_listener.heard.clear();
        SupportRequestDialog& dialog = Show(server);
        Send("ann@example.org");
        // Waits for the end of sending and not for the listener, which hears nothing when the
        // dialog stays open.
        ASSERT_TRUE(TickUntil([&] { return !dialog.IsSending(); })) << c.body;
        // Further ticks let a second alert or a late close show up before they are counted.
        Ticks(20);
        const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
        ASSERT_EQ(alerts.size(), 1u) << c.body;
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].text, c.text);
        EXPECT_EQ(!m_listener.heard.empty(), c.closes) << c.body;
        // A closed dialog has left its parent; the next Show opens the same object again.
        EXPECT_EQ(dialog.GetParent() == nullptr, c.closes) << c.body;
        if (!c.closes)
        {
            // A dialog that stays must keep the typed address, so that the user can send again.
            EXPECT_EQ(dialog.GetEmailBox()->GetText().StdString(), "ann@example.org");
        }
    }
}

TEST_F(Support, AnAbortedRequestClosesSilentlyAndOneFinishingAfterCancelIsReported)
{
    ScriptedDialogs dialogs;
    {
        LoopbackServer server;
        LoopbackServer::Reply stall;
        stall.stall = true;
        server.AddReply(stall);
        Show(server);
        Send("ann@example.org");
        // The request must have reached the server before the jobs are killed, else there might be
        // nothing under way to abort.
        ASSERT_TRUE(TickUntil([&] { return server.CountRequests() == 1; }));
        Bracklin::GetBracklin()->GetConnectionServer().KillAllJobs();
        ASSERT_TRUE(TickUntil([&] { return !m_listener.heard.empty(); }));
    }
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Alert).empty());

    LoopbackServer slow;
    slow.AddReply({200, "OK\n\n", 0, 400});
    m_listener.heard.clear();
    SupportRequestDialog& dialog = Show(slow);
    Send("ann@example.org");
    // Clicked with no ticks in between, while the request is still under way. Cancel closes the
    // dialog but does not stop the request, whose alert still comes.
    m_drive->ClickOn(*dialog.GetCancelButton());
    // Both conditions are needed: the listener hears Cancel at once, while sending ends with the
    // reply.
    ASSERT_TRUE(TickUntil([&] { return !dialog.IsSending() && !m_listener.heard.empty(); }));
    EXPECT_EQ(m_listener.heard.size(), 1u) << "Cancel notified once; the late reply closes nothing";
    ASSERT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert)[0].title, "Success!");
}

TEST_F(Support, SignedInTheBoxesComeFromTheAccountOfflineTheyKeepTheirText)
{
    LoopbackServer server;
    // The first reply answers the login, the second the request for the user's details.
    server.AddReply({200, "tok-1\r\n"});
    server.AddReply({200, "<root><user email=\"ann@example.org\" firstname=\"Ann\"/></root>"});
    UserAccount& account = *Bracklin::GetBracklin()->GetUserAccount();
    ASSERT_TRUE(account.SetServiceAddress(SString(server.URL("/").c_str())));
    ASSERT_EQ(account.Login("ann", "pw", false), 0);
    account.GetUserDetailsFromWeb();

    SupportRequestDialog& dialog = Show(server, "first", "one");
    // The account already has its details here, so the empty box shows that being online decides,
    // not what the account knows.
    EXPECT_TRUE(dialog.GetUserNameBox()->GetText().IsEmpty()) << "offline";
    dialog.GetEmailBox()->SetText(SString("typed@example.org"));
    Bracklin::GetBracklin()->online = true;
    Show(server, "second", "two");
    // The login name, not the first name "Ann" from the details.
    EXPECT_EQ(dialog.GetUserNameBox()->GetText().StdString(), "ann");
    // Opening while online replaces the address typed before.
    EXPECT_EQ(dialog.GetEmailBox()->GetText().StdString(), "ann@example.org");
    EXPECT_EQ(dialog.GetMessageBox()->GetLabel()->GetItemCount(), 2u) << "each opening adds a line";
    EXPECT_EQ(dialog.GetDetailsBox()->GetLabel()->GetItemCount(), 2u);
}

TEST_F(Support, ABodyOverTheCapIsCutWithTheMarker)
{
    // The letter m needs no encoding, so the message alone fills the cap and the other fields
    // force a cut.
    const std::string message(SupportRequestDialog::kMaximumBodyLength, 'm');
    const std::string details(40, 'd');
    const std::string body =
        SupportRequestDialog::RequestBody(SString(message.c_str()), SString("a@b"), SString(details.c_str()))
            .StdString();
    EXPECT_LE(body.size(), SupportRequestDialog::kMaximumBodyLength);
    // The marker is a line feed and "[cut]" in encoded form. Finding it right before useremail
    // shows that the cut fell on the message, with the fields after it complete.
    EXPECT_NE(body.find("%0A%5Bcut%5D&useremail=a%40b&attachment=" + details + "&email="), std::string::npos)
        << "the message is cut and marked; the short details stay whole";
    // A multi-byte character is never split.
    std::string accents;
    while (accents.size() < SupportRequestDialog::kMaximumBodyLength) accents += "\xC3\xA9";
    // Each accented letter is two bytes and takes six once encoded, so the text is about three
    // times the cap and a cut by length could fall inside a letter.
    const std::string cut =
        SupportRequestDialog::RequestBody(SString(accents.c_str()), SString("a@b"), SString()).StdString();
    EXPECT_LE(cut.size(), SupportRequestDialog::kMaximumBodyLength);
    // A whole %C3%A9 must stand before the marker; half a letter would leave %C3 there.
    EXPECT_NE(cut.find("%C3%A9%0A%5Bcut%5D"), std::string::npos);
}

TEST_F(Support, GoldenSupportPicture)
{
    // Gives the dialog a valid address to open with; nothing is sent, so no reply is queued.
    LoopbackServer server;
    SupportRequestDialog& dialog = Show(server, "The kit browser stays empty.", "Torva2 2.1.0, Linux x86_64");
    dialog.GetEmailBox()->SetText(SString("musician@example.org"));
    auto picture = Picture(dialog);
    ASSERT_TRUE(picture);
    // The whole dialog is compared, so a change to its layout, texts or colours needs a new stored
    // picture.
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "support-dialog.png"));
}

} // namespace
