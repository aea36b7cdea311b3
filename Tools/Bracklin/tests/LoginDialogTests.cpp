// The login dialog over an off-screen root whose ticks the test drives,
// logging in at the loopback server on the application's real
// "ConnectionServer". The root has a host view of the test's own, so the
// toolkit's own text fields edit and the test types into them.
#include "Bracklin.h"
#include "DialogFixture.h"
#include "FieldDriver.h"
#include "GUIHelper.h"
#include "HeadlessHostView.h"
#include "Language.h"
#include "LoginDialog.h"
#include "LoopbackServer.h"
#include "Torva2_EditBox.h"
#include "VRegistry.h"

#include <X11/keysym.h>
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

// Each test makes a loopback server, points the user account at it and drives the dialog by ticks.
// What the dialog tells its listener ends up in m_listener, and what it sends is read back from
// the server.
class Login : public DialogTest
{
protected:
    // The driver holds on to the root it was made for, so it goes before that root is replaced and
    // a new one is made for the new root. The settings are cleared before any dialog exists, so
    // that each test begins with the defaults.
    void SetUp() override
    {
        DialogTest::SetUp();
        // A root in a host view, so the text boxes edit in real fields.
        m_drive.reset();
        m_root->Uninitialize();
        m_root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parent, VCtrl::TRect<int>(0, 0, kRootWidth, kRootHeight));
        m_root->SetRectAndResizeParent(0, 0, kRootWidth, kRootHeight);
        m_drive = std::make_unique<VCtrl::TestSupport::RootDriver>(*m_root);
        for (const char* key : {"UserName", "webusername", "RememberMe", "AutoLogin"})
            Bracklin::Settings().DeletePreferenceValue(key);
        Bracklin::Initialize();
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        // GUIHelper gets a plain pointer while m_language keeps the object alive. TearDown
        // therefore sets the pointer back to null before the fixture's members are destroyed.
        GUIHelper::ms_language = m_language.get();
        // The offline button leaves this false, so it is set again for every test.
        Bracklin::GetBracklin()->online = true;
    }
    // The dialog leaves the root before the base takes the root down.
    void TearDown() override
    {
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        m_dialog = nullptr;
        GUIHelper::ms_language = nullptr;
        for (const char* key : {"UserName", "webusername", "RememberMe", "AutoLogin"})
            Bracklin::Settings().DeletePreferenceValue(key);
        DialogTest::TearDown();
    }

    // Prepares the dialog without showing it, so a test can fill the fields before the slide-in
    // starts. The address is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    LoginDialog& Make(LoopbackServer& server)
    {
        EXPECT_TRUE(Bracklin::GetBracklin()->GetUserAccount()->SetServiceAddress(SString(server.URL("/").c_str())));
        m_dialog = LoginDialog::NewTyped();
        m_dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        m_dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        return *m_dialog;
    }
    // The 15 ticks carry the dialog past its slide-in; clicks and typing come after that.
    LoginDialog& Show(LoopbackServer& server)
    {
        LoginDialog& dialog = Make(server);
        dialog.ShowDialog();
        Ticks(15);
        return dialog;
    }
    // As if typed and committed: an edit still open would commit its own text.
    void Fill(const char* user, const char* password)
    {
        m_dialog->GetUserNameBox()->EndEdit();
        m_dialog->GetPasswordBox()->EndEdit();
        m_dialog->GetUserNameBox()->SetText(user);
        m_dialog->GetPasswordBox()->SetText(password);
    }
    // Also true at once when no login was ever started, so a caller who needs proof of one has to
    // count the server's requests.
    bool LoginEnded()
    {
        return TickUntil([&] { return !m_dialog->IsLoggingIn(); });
    }
    // Waits for the first event since the list was last cleared. A test that loops has to clear it
    // on each pass, or the event of the pass before would end the wait at once.
    bool Finished()
    {
        return TickUntil([&] { return !m_listener.heard.empty(); });
    }
    static bool Shown(const VCtrl::Ctrl* control) { return control && control->IsVisible(); }
    // A hidden line counts as empty, whatever text it still holds.
    std::string SecondLine() const
    {
        return Shown(m_dialog->GetErrorLine2()) ? m_dialog->GetErrorLine2()->StringValue().StdString() : "";
    }
    // The open field changes when the edit moves from one box to the other, so it is asked for
    // anew after each Tab. It is null when nothing is being edited.
    VCtrl::Torva2_TextField* Editing() const { return VCtrl::Torva2_TextField::EditingIn(m_root->GetHostView()); }

    VCtrl::TestSupport::HeadlessHostView m_host;
    int m_parent = 0;
    VObjectRef<Language> m_language;
    VObjectRef<LoginDialog> m_dialog;
    RecordingListener m_listener;
};

// The user name is looked at first: with both fields empty only its prompt and marker show, and
// the password's stay hidden until a name is there.
TEST_F(Login, AnEmptyFieldGetsItsPromptAndMarkerAndNothingIsSent)
{
    struct Case
    {
        const char* user;
        const char* password;
        bool userPrompt;
    };
    for (const Case& c : {Case{"", "pw", true}, Case{"", "", true}, Case{"ann", "", false}})
    {
        LoopbackServer server;
        // A good reply lies ready although none is expected, so a request sent by mistake would be
        // answered and counted.
        server.AddReply({200, "token"});
        LoginDialog& dialog = Show(server);
        Fill(c.user, c.password);
        m_drive->ClickOn(*dialog.GetLoginButton());
        Ticks(2);
        EXPECT_EQ(Shown(dialog.GetUserNamePrompt()), c.userPrompt) << c.user << "/" << c.password;
        EXPECT_EQ(Shown(dialog.GetUserNameErrorPointer()), c.userPrompt);
        EXPECT_EQ(Shown(dialog.GetPasswordPrompt()), !c.userPrompt);
        EXPECT_EQ(Shown(dialog.GetPasswordErrorPointer()), !c.userPrompt);
        EXPECT_EQ(dialog.GetUserNamePrompt()->StringValue().StdString(), "Please enter a username");
        EXPECT_EQ(dialog.GetPasswordPrompt()->StringValue().StdString(), "Please enter a password");
        EXPECT_FALSE(dialog.IsLoggingIn());
        EXPECT_EQ(server.CountRequests(), 0u);
        // The next pass makes a new dialog and a new server, so the old dialog is taken off the
        // root before its server goes.
        m_root->RemoveChild(m_dialog.get());
    }
}

// The second line tells the two kinds of failure apart. "ERROR0" with status 200, with or without
// a newline, points to the name and password; another status or an empty body points to the
// connection.
TEST_F(Login, EachFailureShowsItsTwoErrorLinesAndKeepsTheFields)
{
    struct Case
    {
        int status;
        const char* body;
        const char* secondLine;
    };
    const Case cases[] = {
        {200, "ERROR0", "your username and password are valid"},
        {200, "ERROR0\n", "your username and password are valid"},
        {500, "oops", "you have an active internet connection"},
        {200, "", "you have an active internet connection"},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server;
        LoopbackServer::Reply slow{c.status, c.body};
        // Holds the reply back for 150 ms, so that the login is still running when the progress
        // panel is checked and the second click is made.
        slow.delayMs = 150;
        server.AddReply(slow);
        LoginDialog& dialog = Show(server);
        Fill("ann", "secret");
        m_drive->ClickOn(*dialog.GetLoginButton());
        Ticks(1);
        EXPECT_TRUE(Shown(dialog.GetProgressPanel())) << c.body;
        // A second click while it runs sends nothing more.
        m_drive->ClickOn(*dialog.GetLoginButton());
        ASSERT_TRUE(LoginEnded()) << c.body;
        EXPECT_FALSE(Shown(dialog.GetProgressPanel()));
        EXPECT_TRUE(Shown(dialog.GetErrorLine1()));
        EXPECT_EQ(dialog.GetErrorLine1()->StringValue().StdString(), "An error has occurred, please check that");
        EXPECT_EQ(SecondLine(), c.secondLine) << c.body;
        EXPECT_EQ(dialog.GetUserNameBox()->GetText().StdString(), "ann");
        EXPECT_EQ(dialog.GetPasswordBox()->GetText().StdString(), "secret");
        // Two clicks but one request: the second click fell into the running login. The listener
        // has heard nothing either, so after a failure the dialog stays for another try.
        EXPECT_EQ(server.CountRequests(), 1u);
        EXPECT_TRUE(m_listener.heard.empty());
        m_root->RemoveChild(m_dialog.get());
    }
}

TEST_F(Login, SuccessWritesRememberFromTheButtonAndNotifiesZero)
{
    for (bool remember : {false, true})
    {
        // Both passes share the listener, so the event of the first has to go before Finished can
        // wait for the second.
        m_listener.heard.clear();
        LoopbackServer server;
        server.AddReply({200, "token"});
        // Answers a further request that may follow the login. Its 404 does not spoil the login,
        // which still reports 0 and keeps its token.
        server.AddReply({404, ""});
        LoginDialog& dialog = Show(server);
        Fill("ann", "secret");
        dialog.GetRememberButton()->SetValue(remember);
        // Return in the dialog acts as the login button.
        EXPECT_TRUE(dialog.OnKeyDown(LoginDialog::kReturnKey, 0));
        ASSERT_TRUE(Finished());
        ASSERT_EQ(m_listener.heard.size(), 1u);
        EXPECT_EQ(m_listener.heard[0].value, 0);
        EXPECT_EQ(Bracklin::Settings().ReadStringForKey("RememberMe", "-").StdString(), remember ? "True" : "False");
        EXPECT_EQ(Bracklin::GetBracklin()->GetUserAccount()->GetLoginToken().StdString(), "token");
        // A key the dialog has no use for gives false, so it is left to others.
        EXPECT_FALSE(dialog.OnKeyDown('A', 0));
        m_root->RemoveChild(m_dialog.get());
    }
}

// The listener hears -1 for offline, where a login gives 0. With remember on, both the name and
// the password stay in the fields.
TEST_F(Login, OfflineNotifiesMinusOneAndEmptiesTheFieldsOnlyWithRememberOff)
{
    for (bool remember : {false, true})
    {
        m_listener.heard.clear();
        // The pass before has left this false. Without setting it again, the check below could not
        // tell whether this click changed it.
        Bracklin::GetBracklin()->online = true;
        LoopbackServer server;
        LoginDialog& dialog = Show(server);
        Fill("ann", "secret");
        dialog.GetRememberButton()->SetValue(remember);
        m_drive->ClickOn(*dialog.GetOfflineButton());
        ASSERT_TRUE(Finished());
        EXPECT_EQ(m_listener.heard[0].value, -1);
        EXPECT_FALSE(Bracklin::GetBracklin()->online.load());
        EXPECT_EQ(dialog.GetUserNameBox()->GetText().StdString(), remember ? "ann" : "");
        EXPECT_EQ(dialog.GetPasswordBox()->GetText().StdString(), remember ? "secret" : "");
        EXPECT_EQ(server.CountRequests(), 0u);
        m_root->RemoveChild(m_dialog.get());
    }
}

TEST_F(Login, TurningAutoLoginOnSwitchesRememberOnAndStoresIt)
{
    // Stored before the dialog is made, so remember is known to start as off and its later change
    // can only come from the auto-login button.
    Bracklin::Settings().WriteStringForKey("RememberMe", "False");
    LoopbackServer server;
    LoginDialog& dialog = Show(server);
    EXPECT_FALSE(dialog.GetRememberButton()->BoolValue());
    m_drive->ClickOn(*dialog.GetAutoLoginButton());
    Ticks(1);
    EXPECT_TRUE(dialog.GetAutoLoginButton()->BoolValue());
    EXPECT_TRUE(dialog.GetRememberButton()->BoolValue());
    EXPECT_EQ(Bracklin::Settings().ReadStringForKey("AutoLogin", "-").StdString(), "True");
    // Switching remember on this way writes no setting of its own.
    EXPECT_EQ(Bracklin::Settings().ReadStringForKey("RememberMe", "-").StdString(), "False");
    // A press on the label toggles the button.
    m_drive->ClickOn(*dialog.GetRememberLabel());
    // Remember was on after the click on auto-login, so this one press on its label turns it off.
    EXPECT_FALSE(dialog.GetRememberButton()->BoolValue());
}

// With both fields filled, one request goes out without a click. With one field empty nothing is
// sent, and that field is opened for editing instead.
TEST_F(Login, AutoLoginStartsWhenTheSlideInEndsOrTheEmptyFieldGetsTheEdit)
{
    Bracklin::Settings().WriteStringForKey("AutoLogin", "True");
    struct Case
    {
        const char* user;
        const char* password;
        int requests;
        const char* editing; // "user", "password" or ""
    };
    for (const Case& c : {Case{"ann", "secret", 1, ""}, Case{"", "secret", 0, "user"}, Case{"ann", "", 0, "password"}})
    {
        LoopbackServer server;
        server.AddReply({200, "ERROR0"});
        LoginDialog& dialog = Make(server);
        // Filled before the dialog is shown, because the end of the slide-in is when the fields
        // are looked at.
        Fill(c.user, c.password);
        dialog.ShowDialog();
        Ticks(15);
        // Only the first case has a login to wait for, and "ERROR0" ends it; the other two pass
        // here at once.
        ASSERT_TRUE(LoginEnded());
        EXPECT_EQ(server.CountRequests(), static_cast<size_t>(c.requests)) << c.user << "/" << c.password;
        const std::string editing = dialog.GetUserNameBox()->IsEditing()   ? "user"
                                    : dialog.GetPasswordBox()->IsEditing() ? "password"
                                                                            : "";
        EXPECT_EQ(editing, c.editing) << c.user << "/" << c.password;
        m_root->RemoveChild(m_dialog.get());
    }
}

TEST_F(Login, TypingTabAndReturnLogInWithWhatWasTyped)
{
    LoopbackServer server;
    server.AddReply({200, "token"});
    server.AddReply({404, ""});
    LoginDialog& dialog = Show(server);
    ASSERT_TRUE(dialog.GetUserNameBox()->IsEditing()); // both empty: the name first
    ASSERT_NE(Editing(), nullptr);
    VCtrl::TestSupport::FieldDriver(*Editing()).Type("ann lee");
    // Tab closes the name's field and opens the password's, so Editing() gives another field from
    // here on.
    VCtrl::TestSupport::FieldDriver(*Editing()).Tap(XK_Tab, 0, "\t");
    ASSERT_TRUE(dialog.GetPasswordBox()->IsEditing());
    ASSERT_NE(Editing(), nullptr);
    VCtrl::TestSupport::FieldDriver(*Editing()).Type("pa ss");
    VCtrl::TestSupport::FieldDriver(*Editing()).Tap(XK_Return, 0, "\r");
    ASSERT_TRUE(Finished());
    EXPECT_EQ(m_listener.heard[0].value, 0);
    // At least one and not exactly one, as a further request may follow a login that succeeds.
    ASSERT_GE(server.CountRequests(), 1u);
    // The space in the name is sent as "%20". The password is hashed as typed, with its space, and
    // the hash is sent in its place.
    EXPECT_EQ(server.Requests()[0].body,
              "username=ann%20lee&password=" + VCryptography::VCrypto::MD5("pa ss").StdString());
}

TEST_F(Login, AClickOnLogInTakesTextStillBeingTyped)
{
    LoopbackServer server;
    server.AddReply({200, "ERROR0"});
    LoginDialog& dialog = Show(server);
    // The stored password is empty, so if the click did not take over the open field's text, the
    // dialog would ask for a password and no request would be counted.
    Fill("ann", "");
    dialog.GetPasswordBox()->StartEdit();
    ASSERT_NE(Editing(), nullptr);
    VCtrl::TestSupport::FieldDriver(*Editing()).Type("typed");
    m_drive->ClickOn(*dialog.GetLoginButton());
    ASSERT_TRUE(LoginEnded());
    ASSERT_EQ(server.CountRequests(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "username=ann&password=" + VCryptography::VCrypto::MD5("typed").StdString());
}

TEST_F(Login, GoldenDialogWithAPasswordAsBullets)
{
    LoopbackServer server;
    LoginDialog& dialog = Show(server);
    Fill("ann.lee", "secret");
    // Set by hand so that the picture does not depend on the default of the button.
    dialog.GetRememberButton()->SetValue(true);
    EXPECT_TRUE(dialog.GetPasswordBox()->IsPassword());
    SString colour;
    VCtrl::SColour text;
    // Looks at the text handed to drawing and not at the field's value, which still holds the
    // password.
    EXPECT_EQ(dialog.GetPasswordBox()->GetDrawText(text, *VCtrl::OffscreenGraphicsContext().GetGraphicsContext())
                  .StdString()
                  .find("secret"),
              std::string::npos);
    auto picture = Picture(dialog);
    // Ends the test when there is no picture, since the comparison below dereferences it.
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "login-dialog.png"));
}

} // namespace
