// The software update dialog as the musician sees it: it slides in over an
// off-screen root, its job runs on the application's real "ConnectionServer"
// against a scripted server on 127.0.0.1, and the test's ticks read and
// click the dialog.
#include "CtrlCellHost.h"
#include "CtrlImageView.h"
#include "CtrlStyle.h"
#include "DownloadManager.h"
#include "DownloadsFixture.h"
#include "LocalSystem.h"
#include "LoopbackServer.h"
#include "PanelsFixture.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SoftwareUpdateDialog.h"
#include "UserAccount.h"
#include "VColour.h"

#include <gtest/gtest.h>

namespace {

using namespace BracklinTest;
using TestTools::LoopbackServer;

// Builds one product element for this platform whose download address lies under `base`. Pass
// `Base()` so that the offer points at the same host as the service address. The arguments are
// pasted in without XML escaping, and `extra` needs its own leading space: " type=\"Beta\""
// becomes one more attribute after the file name.
std::string Offer(const std::string& name, const std::string& version, const std::string& base,
                  const std::string& extra = "")
{
    return "<QVProductInfo name=\"" + name + "\" platform=\"linux\" version=\"" + version + "\" downloadUrl=\"" +
           base + "files/" + name + ".pkg\" filename=\"" + name + ".pkg\"" + extra + "/>";
}

// Wraps the elements in the two named nodes the job looks up, "versionInfo" and inside it
// "products". Without either name the job treats the reply as unreadable and asks for each product
// on its own.
std::string Reply(const std::string& products)
{
    return "<root><QVVersionInfo name=\"versionInfo\"><VObjectArray_QVProductInfo name=\"products\">" + products +
           "</VObjectArray_QVProductInfo></QVVersionInfo></root>";
}

// Each test gets its own server, dialog and listener. A test scripts the replies first, then calls
// Show() and waits with UntilChoosing() or UntilHeard(), since the check runs beside the ticks and
// its end has to be waited for.
class UpdateDialog : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A setting left behind by another test would decide whether beta offers count, so each
        // test starts without one and writes it where it needs it.
        Bracklin::Settings().DeletePreferenceValue("CheckForBetaUpdates");
        // From here on the job's requests go to this fixture's server. It must be set before
        // Show(), which starts the check.
        ASSERT_TRUE(Bracklin::GetBracklin()->GetUserAccount()->SetServiceAddress(SString(m_server.URL("/").c_str())));
    }
    void TearDown() override
    {
        // A dialog still on screen is a child of the root, which the base fixture owns. It is
        // taken off before the reference is dropped and before the base tears the root down.
        if (m_dialog && m_dialog->GetParent()) m_root->RemoveChild(m_dialog.get());
        // The dialog was given the address of m_listener, a member declared after m_dialog and so
        // destroyed before it. Dropping the reference here avoids relying on the order of the
        // member destructors.
        m_dialog = nullptr;
        m_server.Stop();
        Bracklin::Settings().DeletePreferenceValue("CheckForBetaUpdates");
        PanelTest::TearDown();
    }
    static LocalSystem& Local() { return *Bracklin::GetBracklin()->GetLocalSystem(); }
    // No name map at either address, then the all-products reply.
    void Serve(const std::string& products, int delayMs = 0)
    {
        // Replies are handed out in the order they were added, so these two must stand before the
        // product reply.
        m_server.AddReply({404, "none"});
        m_server.AddReply({404, "none"});
        // The delay goes on the product reply alone; the two 404 answers come at once.
        LoopbackServer::Reply reply{200, Reply(products)};
        reply.delayMs = delayMs;
        m_server.AddReply(reply);
    }
    std::string Base() const { return m_server.URL("/"); }
    // The dialog is made on the first call and shown again on later ones, so a second Show() in
    // one test meets whatever state the first left behind. The job appears some ticks after
    // ShowDialog(), hence the loop of at most ten single ticks.
    SoftwareUpdateDialog& Show()
    {
        if (!m_dialog)
        {
            m_dialog = SoftwareUpdateDialog::NewTyped();
            m_dialog->SetRootPanel(VFoundation::VObjectRef<VCtrl::Ctrl>(m_root.get()));
            m_dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        }
        m_dialog->ShowDialog();
        // Seen at the tick that queues it: a quick check may end at the next.
        for (int tick = 0; tick < 10 && !m_dialog->GetJob(); ++tick) Ticks(1);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_NE(m_dialog->GetJob(), nullptr);
        return *m_dialog;
    }
    // Until the list is built and the dialog has grown.
    bool UntilChoosing()
    {
        // Both conditions are needed: the column shows that the list exists, and 430 is the full
        // height the dialog grows to from the 170 it has while checking. Clicks made during the
        // growth could miss their control.
        return TickUntil([&] { return m_dialog->GetColumn(0) && m_dialog->Height() == 430; });
    }
    bool UntilHeard()
    {
        // True as soon as one event is recorded. Clear m_listener.heard before waiting for a
        // second showing, or this returns at once on the old event.
        return TickUntil([&] { return !m_listener.heard.empty(); });
    }
    // The check box of a row is a button hosted inside the cell of column 0. Call it after
    // UntilChoosing(), as the column is used without a null check. The result is a plain pointer
    // into the dialog's cell, and null if the cell hosts no button.
    VCtrl::CtrlButton* Box(unsigned row) const
    {
        auto host = m_dialog->GetColumn(0)->GetCellAt(row);
        auto* cellHost = dynamic_cast<VCtrl::CtrlCellHost*>(host.get());
        return cellHost ? dynamic_cast<VCtrl::CtrlButton*>(cellHost->GetHostedControl()) : nullptr;
    }
    // Reads cells downwards until GetCellAt gives none, so the length of the result is the row
    // count. A column that does not exist gives an empty list.
    std::vector<std::string> Column(int i) const
    {
        std::vector<std::string> texts;
        VCtrl::CtrlTableColumn* column = m_dialog->GetColumn(i);
        for (unsigned row = 0; column && column->GetCellAt(row); ++row)
            texts.push_back(column->GetCellAt(row)->GetText().StdString());
        return texts;
    }
    static std::vector<DownloadsTest::Listed> Downloads() { return DownloadsTest::ListedDownloads(); }

    LoopbackServer m_server;
    VCtrl::ScriptedDialogs m_dialogs;
    VFoundation::VObjectRef<SoftwareUpdateDialog> m_dialog;
    RecordingListener m_listener;
};

// A plain TEST has no fixture to start the control library, so it is started and ended here. The
// table pairs control names with the class expected in the skin; a rename in the skin has to be
// followed here.
TEST(UpdateDialogSkin, EveryConnectedControlExistsWithItsClass)
{
    VCtrl::InitializeLibrary();
    const SkinLint::Entry entry = {"Tools/Bracklin/Resources/UpdateDialog.skin",
                                   {{"CancelButton", "CtrlButton"},
                                    {"ConfirmButton", "CtrlButton"},
                                    {"ProgressBar", "CtrlProgressBar"},
                                    {"ProgressLabel", "CtrlLabel"},
                                    {"InstructionLabel", "CtrlLabel"},
                                    {"Title", "CtrlLabel"},
                                    {"TableView", "CtrlTableView"},
                                    {"Divider", "CtrlPanel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

TEST(UpdateDialogSetting, BetaUpdatesAreIncludedForTrueOrYesInAnyCase)
{
    // The whole value has to match, whatever its case: "yes please" begins with yes and still
    // counts as false, and so does "1".
    const struct
    {
        const char* value;
        bool beta;
    } cases[] = {{"true", true}, {"YES", true}, {"True", true}, {"1", false}, {"", false}, {"yes please", false}};
    for (const auto& c : cases) EXPECT_EQ(SoftwareUpdateDialog::IncludeBetaFromSetting(c.value), c.beta) << c.value;
}

TEST_F(UpdateDialog, ChecksThenListsTheUpdatesAndConfirmDownloadsOnlyTheCheckedOnes)
{
    Bracklin::Settings().WriteStringForKey("CheckForBetaUpdates", "YES");
    // Kit has two installed versions, which the list shows as "Multiple". Current is already at
    // the version offered below, so it must not get a row.
    Local().SetSoftware({Product("Torva2", {"1.0"}), Product("Kit", {"1.0", "1.1"}), Product("Current", {"2.0"})});
    m_server.AddReply({404, "none", 0, 1500}); // the name map takes its time
    m_server.AddReply({404, "none"});
    m_server.AddReply({200, Reply(Offer("Torva2", "2.0.0.0", Base()) +
                                  Offer("Kit", "1.5.0.0", Base(), " type=\"Beta\"") +
                                  Offer("Current", "2.0.0.0", Base()))});
    SoftwareUpdateDialog& dialog = Show();
    EXPECT_EQ(dialog.Height(), 170);
    EXPECT_EQ(dialog.GetInstructionLabel()->StringValue().StdString(), "Checking for product updates...");
    // The name map's delay of 1500 ms holds the dialog in its checking state long enough to read
    // the label and the visible controls.
    ASSERT_TRUE(TickUntil([&] {
        return dialog.GetProgressLabel()->StringValue().StdString() == "Checking for updated definition files";
    }));
    EXPECT_TRUE(dialog.GetProgressBar()->IsVisible());
    EXPECT_FALSE(dialog.GetConfirmButton()->IsVisible());
    EXPECT_FALSE(dialog.GetTable()->IsVisible());
    ASSERT_TRUE(UntilChoosing());
    Ticks(2);

    EXPECT_EQ(dialog.Width(), 550);
    EXPECT_EQ(dialog.GetInstructionLabel()->StringValue().StdString(), "Please select which updates to download...");
    EXPECT_TRUE(dialog.GetTable()->IsVisible());
    EXPECT_FALSE(dialog.GetProgressBar()->IsVisible());
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Torva2", "Kit"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"1.0.0.0", "Multiple"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"2.0.0.0", "1.5.0.0"}));
    // Row 1 is Kit: the "Multiple" text is drawn in purple to stand out from a plain version.
    EXPECT_EQ(VCtrl::CtrlStyle::GetColour(dialog.GetColumn(2)->GetCellAt(1).get(), VCtrl::CtrlStyle::colText,
                                          VCtrl::SColour()),
              VCtrl::SColour(VCtrl::VColour::Purple()));
    for (unsigned row = 0; row < 2; ++row)
    {
        // Both rows host an image view in column 4; what differs is whether it has an image.
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(dialog.GetColumn(4)->GetCellAt(row).get());
        ASSERT_NE(host, nullptr);
        auto* image = dynamic_cast<VCtrl::CtrlImageView*>(host->GetHostedControl());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(bool(image->GetImage()), row == 1) << "the beta mark only on the beta offer";
    }
    ASSERT_TRUE(Box(0) && Box(1));
    EXPECT_TRUE(Box(0)->BoolValue() && Box(1)->BoolValue());
    EXPECT_TRUE(dialog.GetConfirmButton()->IsUserEnabled());

    // Both boxes start checked. Clearing both disables Confirm, and checking Kit again enables it,
    // which leaves the selection {false, true}.
    m_drive->ClickOn(*Box(0));
    m_drive->ClickOn(*Box(1));
    EXPECT_FALSE(dialog.GetConfirmButton()->IsUserEnabled());
    m_drive->ClickOn(*Box(1));
    EXPECT_TRUE(dialog.GetConfirmButton()->IsUserEnabled());
    EXPECT_EQ(dialog.GetSelection(), (std::vector<bool>{false, true}));

    m_drive->ClickOn(*dialog.GetConfirmButton());
    // Read without a tick in between: the downloads are queued by the click itself.
    ASSERT_EQ(Downloads().size(), 1u);
    EXPECT_EQ(Downloads()[0].source.StdString(), Base() + "files/Kit.pkg");
    EXPECT_EQ(Downloads()[0].folder, Paths::GetDownloadsPath());
    EXPECT_EQ(Downloads()[0].fileName.StdString(), "Kit.pkg");
    ASSERT_TRUE(UntilHeard());
    // Listeners tell the endings apart by value: 1 here, 0 for Cancel in the list, -1 for a check
    // that ends without reaching the list.
    EXPECT_EQ(m_listener.heard[0].value, 1);
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

TEST_F(UpdateDialog, ACheckWithoutUpdatesSaysSoAndNotifiesMinusOne)
{
    Local().SetSoftware({Product("Torva2", {"2.0"})});
    Serve(Offer("Torva2", "2.0.0.0", Base()) + Offer("Other", "9.0.0.0", Base()));
    Show();
    ASSERT_TRUE(UntilHeard());
    EXPECT_EQ(m_listener.heard[0].value, -1);
    const auto alerts = m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Check complete");
    EXPECT_EQ(alerts[0].text, "All software is up to date");
    EXPECT_TRUE(Downloads().empty());
}

TEST_F(UpdateDialog, CancelStopsTheCheckWithoutAnAlertAndInTheListNotifiesZero)
{
    Local().SetSoftware({Product("Torva2", {"1.0"})});
    // The delay keeps the check in its first request when Cancel is clicked.
    m_server.AddReply({404, "none", 0, 1500});
    m_server.AddReply({404, "none"});
    // The server repeats its last reply once the script is used up, so the check of the second
    // showing is answered too.
    m_server.AddReply({200, Reply(Offer("Torva2", "2.0.0.0", Base()))});
    SoftwareUpdateDialog& dialog = Show();
    m_drive->ClickOn(*dialog.GetCancelButton());
    // Cancel during the check raises the job's stop flag and leaves the dialog open until the job
    // has ended; the event comes after that.
    EXPECT_TRUE(dialog.GetJob() && dialog.GetJob()->IsAbortRequested()) << "stopped, still open";
    ASSERT_TRUE(UntilHeard());
    EXPECT_EQ(m_listener.heard[0].value, -1);
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());

    // The second showing runs its own check, to the list; Cancel there is 0.
    m_listener.heard.clear();
    Show();
    ASSERT_TRUE(UntilChoosing());
    Ticks(2);
    EXPECT_EQ(Column(1), std::vector<std::string>{"Torva2"});
    m_drive->ClickOn(*dialog.GetCancelButton());
    ASSERT_TRUE(UntilHeard());
    EXPECT_EQ(m_listener.heard[0].value, 0);
    EXPECT_TRUE(Downloads().empty());
}

TEST_F(UpdateDialog, HiddenWhileCheckingTheCheckStopsAndNothingOfItShowsLater)
{
    Local().SetSoftware({Product("Torva2", {"1.0"})});
    m_server.AddReply({404, "none", 0, 800});
    m_server.AddReply({404, "none"});
    m_server.AddReply({200, Reply(Offer("Torva2", "2.0.0.0", Base()))});
    SoftwareUpdateDialog& dialog = Show();
    ASSERT_NE(dialog.GetJob(), nullptr);
    dialog.HideDialog();
    // Hiding lets go of the job at once, though its request is still waiting on the server.
    EXPECT_EQ(dialog.GetJob(), nullptr);
    Ticks(10);
    EXPECT_EQ(dialog.GetParent(), nullptr);
    // Long enough for the dropped job to have ended.
    TickUntil([] { return false; }, 1.5);
    EXPECT_TRUE(m_listener.heard.empty());
    EXPECT_TRUE(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
    // Still the checking height: the late reply built no list.
    EXPECT_EQ(dialog.Height(), 170);
}

TEST_F(UpdateDialog, GoldenCheckingAndChoosing)
{
    Local().SetSoftware({Product("Torva2", {"1.0"}), Product("Kit", {"1.0", "1.1"})});
    m_server.AddReply({404, "none", 0, 1500});
    m_server.AddReply({404, "none"});
    m_server.AddReply({200, Reply(Offer("Torva2", "2.1.0.0", Base()) +
                                  Offer("Kit", "1.5.0.0", Base(), " type=\"Beta\""))});
    Bracklin::Settings().WriteStringForKey("CheckForBetaUpdates", "true");
    SoftwareUpdateDialog& dialog = Show();
    // The label fills once the job reports its first step. A picture taken before that would lack
    // the text.
    ASSERT_TRUE(TickUntil([&] { return !dialog.GetProgressLabel()->StringValue().IsEmpty(); }));
    // The bar's sweep moves with time: drawn at rest.
    dialog.GetProgressBar()->SetVisible(false);
    auto checking = Picture(dialog);
    // Put back before the test goes on, so the switch to the list starts from the state a real
    // check leaves.
    dialog.GetProgressBar()->SetVisible(true);
    ASSERT_TRUE(checking);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*checking, BRACKLIN_GOLDEN_DIR, "update-dialog-checking.png"));
    ASSERT_TRUE(UntilChoosing());
    Ticks(2);
    auto choosing = Picture(dialog);
    ASSERT_TRUE(choosing);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*choosing, BRACKLIN_GOLDEN_DIR, "update-dialog-choosing.png"));
}

} // namespace
