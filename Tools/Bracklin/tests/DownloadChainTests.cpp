// The whole road of a package, with nothing stood in for but the desktop's
// file browser: a maker's folder scanned by the developer dialog on its job
// server, the package's files served on 127.0.0.1, fetched by the real
// download manager, shown on the downloads page over an off-screen root,
// and the row's run button clicked, which checks the files again and starts
// the package's installer, a small program that records how it was started.

#include "CtrlCellHost.h"
#include "DeveloperDialog.h"
#include "DialogFixture.h"
#include "DownloadPackage.h"
#include "DownloadPanel.h"
#include "DownloadsFixture.h"
#include "DownloadsPanel.h"
#include "LoopbackServer.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

using BracklinTest::Home;
using BracklinTest::ReadAll;
using BracklinTest::WriteAll;
using TestTools::LoopbackServer;
using VCtrl::ScriptedDialogs;
using DownloadsTest::RandomBytes;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

constexpr const char kInstaller[] = "Dorvane.app/Contents/x86_64-linux/Dorvane";

class DownloadChain : public BracklinTest::TranslatedDialogTest
{
protected:
    void SetUp() override
    {
        TranslatedDialogTest::SetUp();
        m_tree = Home() + "/made/Brush Kit";
        m_folder = Home() + "/Downloads/Vendrasil";
        m_kit = m_folder + "/Brush Kit";
        m_record = Home() + "/installer-started";
        for (const std::string& left : {Home() + "/made", m_folder, m_record}) fs::remove_all(left);
        fs::remove(Paths::GetHistoryFilePath().StdString());
        fs::create_directories(m_folder);
        Bracklin::Settings().WriteStringForKey("DownloadLocation", SString(m_folder.c_str()));

        // Over two read pieces, nested, and the entries the scan leaves out.
        Put("Samples/Kick 01.wav", RandomBytes((1u << 20) + 4321, 1));
        Put("Samples/Deeper/Snare.wav", RandomBytes(5000, 2));
        Put("Read Me.txt", "Brushes and mallets");
        Put(".hidden", "left out");
        Put("Samples/DS_STORE", "left out");
        // The installer: its arguments and user, written whole once it ran.
        Put(kInstaller, "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$(id -u)\" > '" + m_record + ".part'\nmv '" + m_record +
                            ".part' '" + m_record + "'\n");
        ::chmod((m_tree + "/" + kInstaller).c_str(), 0644);

        DownloadPanel::Outside& outside = DownloadPanel::GetOutside();
        const auto start = outside.start;
        outside.start = [this, start](const SString& program) {
            m_started.push_back(program.StdString());
            return start(program);
        };
        outside.reveal = [this](const SString& folder) { m_revealed.push_back(folder.StdString()); };
    }
    void TearDown() override
    {
        if (m_developer) m_root->RemoveChild(m_developer.get());
        m_developer = nullptr;
        if (m_page) m_root->RemoveChild(m_page.get());
        m_page = nullptr;
        DownloadsTest::RemoveAll(DownloadsTest::Manager());
        fs::remove(Paths::GetHistoryFilePath().StdString());
        DownloadPanel::ResetOutside();
        TranslatedDialogTest::TearDown();
    }
    void Put(const std::string& relative, const std::string& bytes)
    {
        WriteAll(m_tree + "/" + relative, bytes);
        if (relative[0] != '.' && relative.find("DS_STORE") == std::string::npos) m_visible[relative] = bytes;
    }

    // The maker's road: the dialog's fields, its save chooser, Scan, and
    // ticks until the dialog closes.
    std::string MakePackage()
    {
        const std::string package = Home() + "/made/Brush Kit.qvfdownload";
        m_developer = DeveloperDialog::NewTyped();
        m_developer->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        m_developer->SetListener(&m_closed, VCtrl::CtrlEvent::GetDefaultEventList());
        m_developer->ShowDialog();
        Ticks(12);
        m_developer->GetRootPath()->SetText(SString(m_tree.c_str()));
        m_developer->GetWebLocation()->SetText(SString(m_server.URL("/kits/").c_str()));
        m_developer->GetUserText()->SetText(SString("Brush Kit"));
        m_developer->GetDownloadName()->SetText(SString("Brush Kit"));
        m_developer->GetExecutableMac()->SetText(SString((m_tree + "/" + kInstaller).c_str()));
        m_dialogs.QueuePath(package);
        m_drive->ClickOn(*m_developer->GetScanButton());
        EXPECT_TRUE(TickUntil([&] { return !m_closed.heard.empty(); }));
        const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
        EXPECT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.empty() ? "" : alerts[0].text, DeveloperDialog::kFinishedAlert);
        m_dialogs.ClearCalls();
        m_root->RemoveChild(m_developer.get());
        m_developer = nullptr;
        return package;
    }

    // Every file the package lists is served, under the path its address
    // names, with the bytes the maker's folder holds.
    void Serve(const std::string& packagePath)
    {
        DownloadPackage package;
        ASSERT_TRUE(ReadDownloadPackage(SString(packagePath.c_str()), SString(m_folder.c_str()), package, nullptr));
        std::map<std::string, std::string> listed;
        const std::string base = m_server.URL("");
        const std::string folder = package.packageFolder.StdString() + "/";
        for (const DownloadPackageFile& file : package.files)
        {
            const std::string relative = file.localPath.StdString().substr(folder.size());
            listed[relative] = ReadAll(m_tree + "/" + relative);
            LoopbackServer::Reply reply;
            reply.body = listed[relative];
            reply.honourRange = true;
            reply.lastModified = "Wed, 01 Jan 2025 10:00:00 GMT";
            m_server.SetReplyForPath(file.url.StdString().substr(base.size()), reply);
        }
        EXPECT_EQ(listed, m_visible) << "the visible files, nested ones too, and nothing else";
    }

    DownloadPanel* PageRow(unsigned index) const
    {
        auto cell = m_page->GetColumn() ? m_page->GetColumn()->GetCellAt(index) : nullptr;
        auto* host = dynamic_cast<VCtrl::CtrlCellHost*>(cell.get());
        return host ? dynamic_cast<DownloadPanel*>(host->GetHostedControl()) : nullptr;
    }

    // The musician's road: the package chosen on the downloads page, the
    // page ticked until its row shows the download complete.
    DownloadPanel* Download(const std::string& package)
    {
        m_page = DownloadsPanel::NewTyped();
        m_page->SetRect(0, 0, 900, 500);
        m_root->AddChild(m_page.get());
        m_dialogs.QueuePaths({package});
        m_page->OpenDownloadFile();
        VObjectRef<DownloadAggregate> kit = DownloadsTest::Manager().GetDownloadsWithPID(SString(package.c_str()));
        EXPECT_TRUE(kit);
        const auto shown = [&] {
            DownloadPanel* row = PageRow(0);
            return row && row->GetRunToolTip().StdString() == "Run installer";
        };
        return TickUntil(shown, 30.0) ? PageRow(0) : nullptr;
    }
    // The maker's folder scanned, served and downloaded: the row showing it.
    DownloadPanel* Downloaded()
    {
        const std::string package = MakePackage();
        Serve(package);
        return Download(package);
    }

    std::string m_tree;
    std::string m_folder;
    std::string m_kit; // where the package's files arrive
    std::string m_record;
    std::map<std::string, std::string> m_visible;
    LoopbackServer m_server;
    ScriptedDialogs m_dialogs;
    BracklinTest::RecordingListener m_closed;
    VObjectRef<DeveloperDialog> m_developer;
    VObjectRef<DownloadsPanel> m_page;
    std::vector<std::string> m_started;
    std::vector<std::string> m_revealed;
};

TEST_F(DownloadChain, AScannedPackageDownloadsAndItsRunButtonStartsTheInstallerAsTheUser)
{
    DownloadPanel* shown = Downloaded();
    ASSERT_NE(shown, nullptr);
    DownloadPanel& row = *shown;
    for (const auto& [relative, bytes] : m_visible) EXPECT_EQ(ReadAll(m_kit + "/" + relative), bytes) << relative;
    EXPECT_EQ(SString(row.GetNameLabel()->StringValue()).StdString(),
              "Brush Kit (100%. Please run the installer by clicking the \"play\" button.)");
    const std::string installer = m_kit + "/" + kInstaller;
    EXPECT_EQ(ReadAll(Paths::GetHistoryFilePath().StdString()), "Brush Kit," + m_kit + "," + installer + "\n");

    ASSERT_TRUE(row.GetRunButton()->IsEnabled());
    m_drive->ClickOn(*row.GetRunButton());
    EXPECT_EQ(m_started, std::vector<std::string>{installer});
    ASSERT_TRUE(DownloadsTest::WaitFor([&] { return fs::exists(m_record); }, 20.0));
    EXPECT_EQ(ReadAll(m_record), "0 " + std::to_string(::getuid()) + "\n") << "no arguments, as the user";
    struct stat info{};
    ASSERT_EQ(::stat(installer.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_TRUE(m_revealed.empty());
    EXPECT_TRUE(m_dialogs.Calls(ScriptedDialogs::Kind::Alert).empty());
}

TEST_F(DownloadChain, AFileChangedAfterTheDownloadIsNotStartedAndItsFolderIsShown)
{
    DownloadPanel* shown = Downloaded();
    ASSERT_NE(shown, nullptr);
    DownloadPanel& row = *shown;
    // The same size, one byte other.
    std::string kick = ReadAll(m_kit + "/Samples/Kick 01.wav");
    kick[kick.size() / 2] = static_cast<char>(~kick[kick.size() / 2]);
    WriteAll(m_kit + "/Samples/Kick 01.wav", kick);

    m_drive->ClickOn(*row.GetRunButton());
    EXPECT_TRUE(m_started.empty());
    EXPECT_EQ(m_revealed, std::vector<std::string>{m_kit});
    const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, DownloadPanel::kUnverifiedText);
    EXPECT_FALSE(fs::exists(m_record));
}

} // namespace
