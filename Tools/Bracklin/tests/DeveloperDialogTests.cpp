// The package builder over an off-screen root: its skin, the choosers and
// what they fill in, a scan on the dialog's real job server that ends by
// itself or by Abort, and its picture.
#include "DeveloperDialog.h"
#include "DialogFixture.h"
#include "DownloadPackage.h"
#include "ScratchFiles.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using BracklinTest::RecordingListener;
using BracklinTest::TranslatedDialogTest;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

TEST(DeveloperDialogSkin, EveryConnectedControlExistsWithItsClass)
{
    VCtrl::InitializeLibrary();
    const SkinLint::Entry entry = {"Tools/Bracklin/Resources/DeveloperDialog.skin",
                                   {{"Scan", "CtrlButton"},
                                    {"Cancel", "CtrlButton"},
                                    {"Browse", "CtrlButton"},
                                    {"ExeW32Browse", "CtrlButton"},
                                    {"ExeW64Browse", "CtrlButton"},
                                    {"ExeMacBrowse", "CtrlButton"},
                                    {"RootPath", "CtrlTextBox"},
                                    {"WebLocation", "CtrlTextBox"},
                                    {"UserText", "CtrlTextBox"},
                                    {"ExecutableW64", "CtrlTextBox"},
                                    {"ExecutableW32", "CtrlTextBox"},
                                    {"ExecutableMac", "CtrlTextBox"},
                                    {"DownloadName", "CtrlTextBox"},
                                    {"ProgressBar", "CtrlProgressBar"},
                                    {"Title", "CtrlLabel"},
                                    {"RootPathLabel", "CtrlLabel"},
                                    {"WebLocationLabel", "CtrlLabel"},
                                    {"UserTextLabel", "CtrlLabel"},
                                    {"DownloadNameLabel", "CtrlLabel"},
                                    {"ExecutableW64Label", "CtrlLabel"},
                                    {"ExecutableW32Label", "CtrlLabel"},
                                    {"ExecutableMacLabel", "CtrlLabel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

class Developer : public TranslatedDialogTest
{
protected:
    void SetUp() override
    {
        TranslatedDialogTest::SetUp();
        m_scratch = TorvaTest::MakeScratchFolder("developer");
        m_tree = m_scratch / "Brush Kit";
        fs::create_directories(m_tree / "Samples");
        BracklinTest::WriteAll((m_tree / "Samples/Kick.wav").string(), "kick bytes");
        m_package = m_scratch / "Out" / "Brush Kit.qvfdownload";
        fs::create_directories(m_package.parent_path());
    }
    void TearDown() override
    {
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        m_dialog = nullptr;
        fs::remove_all(m_scratch);
        TranslatedDialogTest::TearDown();
    }
    DeveloperDialog& Show()
    {
        m_dialog = DeveloperDialog::NewTyped();
        m_dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        m_dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        m_dialog->ShowDialog();
        Ticks(12);
        return *m_dialog;
    }
    void Fill(DeveloperDialog& dialog, const char* webLocation)
    {
        dialog.GetRootPath()->SetText(SString(m_tree.string()));
        dialog.GetWebLocation()->SetText(SString(webLocation));
        dialog.GetUserText()->SetText(SString("Brushes and mallets"));
        dialog.GetDownloadName()->SetText(SString("Brush Kit"));
        dialog.GetExecutableMac()->SetText(SString((m_tree / "Setup.app/Contents/x86_64-linux/Setup").string()));
    }
    static std::vector<std::string> AlertTexts(const ScriptedDialogs& dialogs)
    {
        std::vector<std::string> texts;
        for (const auto& call : dialogs.Calls(ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }

    fs::path m_scratch;
    fs::path m_tree;
    fs::path m_package;
    VObjectRef<DeveloperDialog> m_dialog;
    RecordingListener m_listener;
};

TEST_F(Developer, EachExecutableBrowseFillsItsBoxAndABundleBecomesItsExecutable)
{
    struct Case
    {
        const char* chosen;
        const char* stored;
        bool alert;
    };
    const Case cases[] = {
        {"/kits/MyInstaller.app", "/kits/MyInstaller.app/Contents/x86_64-linux/MyInstaller", true},
        {"/kits/Old Setup.APP", "/kits/Old Setup.APP/Contents/x86_64-linux/Old Setup", true},
        {"/kits/setup64.exe", "/kits/setup64.exe", false},
        {"/kits/Dorvane.app/Contents/x86_64-linux/Dorvane", "/kits/Dorvane.app/Contents/x86_64-linux/Dorvane", false},
    };
    DeveloperDialog& dialog = Show();
    const std::pair<VCtrl::CtrlButton*, VCtrl::CtrlTextBox*> browses[] = {
        {dialog.GetExeMacBrowseButton(), dialog.GetExecutableMac()},
        {dialog.GetExeW64BrowseButton(), dialog.GetExecutableW64()},
        {dialog.GetExeW32BrowseButton(), dialog.GetExecutableW32()},
    };
    for (const Case& c : cases)
        for (const auto& [button, box] : browses)
        {
            ScriptedDialogs dialogs;
            for (const auto& [other, otherBox] : browses) otherBox->SetText(SString("untouched"));
            dialogs.QueuePath(c.chosen);
            m_drive->ClickOn(*button);
            EXPECT_EQ(box->GetText().StdString(), c.stored) << c.chosen;
            for (const auto& [other, otherBox] : browses)
            {
                if (otherBox != box)
                {
                    EXPECT_EQ(otherBox->GetText().StdString(), "untouched");
                }
            }
            EXPECT_EQ(AlertTexts(dialogs),
                      c.alert ? std::vector<std::string>{DeveloperDialog::kBundleAlert} : std::vector<std::string>{})
                << c.chosen;
            const auto opens = dialogs.Calls(ScriptedDialogs::Kind::OpenFile);
            ASSERT_EQ(opens.size(), 1u);
            EXPECT_EQ(opens[0].title, "Please choose the executable file");
            ASSERT_EQ(opens[0].filters.size(), 2u);
            EXPECT_EQ(opens[0].filters[0].extension.StdString(), "exe");
            EXPECT_EQ(opens[0].filters[1].extension.StdString(), "app");
            EXPECT_EQ(opens[0].filters[1].label.StdString(), "Executables");
        }
    // A cancelled chooser changes nothing.
    ScriptedDialogs dialogs;
    dialog.GetExecutableMac()->SetText(SString("kept"));
    m_drive->ClickOn(*dialog.GetExeMacBrowseButton());
    EXPECT_EQ(dialog.GetExecutableMac()->GetText().StdString(), "kept");
    EXPECT_TRUE(AlertTexts(dialogs).empty());
}

TEST_F(Developer, TheFolderChooserFillsTheRootPath)
{
    DeveloperDialog& dialog = Show();
    ScriptedDialogs dialogs;
    dialogs.QueuePath(m_tree.string());
    m_drive->ClickOn(*dialog.GetBrowseButton());
    EXPECT_EQ(dialog.GetRootPath()->GetText().StdString(), m_tree.string());
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Choose scan folder");
    EXPECT_EQ(calls[0].text, "Please choose the scan folder...");
    m_drive->ClickOn(*dialog.GetBrowseButton()); // cancelled
    EXPECT_EQ(dialog.GetRootPath()->GetText().StdString(), m_tree.string());
}

// The scan ends by itself: the next tick says so, resets and closes; the
// package carries the web location without its trailing "/".
TEST_F(Developer, AScanThatFinishesByItselfClosesWithJobFinished)
{
    DeveloperDialog& dialog = Show();
    Fill(dialog, "https://dl.example.com/kits/");
    ScriptedDialogs dialogs;
    dialogs.QueuePath(m_package.string());
    m_drive->ClickOn(*dialog.GetScanButton());
    const auto saves = dialogs.Calls(ScriptedDialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Please choose a folder to save to...");
    EXPECT_EQ(saves[0].proposedName, "Brush Kit.qvfdownload");
    ASSERT_EQ(saves[0].filters.size(), 1u);
    EXPECT_EQ(saves[0].filters[0].extension.StdString(), "qvfdownload");
    EXPECT_EQ(saves[0].filters[0].label.StdString(), "QV directory structure files");
    ASSERT_NE(dialog.GetJob(), nullptr);
    EXPECT_EQ(dialog.GetScanButton()->GetText().StdString(), "Abort");

    ASSERT_TRUE(TickUntil([&] { return !m_listener.heard.empty(); }));
    EXPECT_EQ(dialog.GetJob(), nullptr);
    EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{DeveloperDialog::kFinishedAlert});
    EXPECT_EQ(dialog.GetScanButton()->GetText().StdString(), "Scan");
    EXPECT_EQ(dialog.GetProgressBar()->GetValue(), 0.0f);

    DownloadPackage package;
    ASSERT_TRUE(ReadDownloadPackage(m_package.c_str(), (m_scratch / "Downloads").c_str(), package, nullptr));
    ASSERT_EQ(package.files.size(), 1u);
    EXPECT_EQ(package.files[0].url.StdString(), "https://dl.example.com/kits/Samples%2FKick.wav");
    EXPECT_EQ(package.description.StdString(), "Brushes and mallets");
    EXPECT_EQ(package.executablePath.StdString(),
              (m_scratch / "Downloads/Brush Kit/Setup.app/Contents/x86_64-linux/Setup").string());
}

TEST_F(Developer, AbortDuringAScanClosesWithJobFinishedAndWritesNothing)
{
    for (int i = 0; i < 4000; ++i)
        BracklinTest::WriteAll((m_tree / "Many" / (std::to_string(i) + ".wav")).string(), std::string(4096, 'x'));
    DeveloperDialog& dialog = Show();
    Fill(dialog, "https://dl.example.com/kits");
    ScriptedDialogs dialogs;
    m_drive->ClickOn(*dialog.GetScanButton()); // save cancelled: no scan
    EXPECT_EQ(dialog.GetJob(), nullptr);
    EXPECT_EQ(dialog.GetScanButton()->GetText().StdString(), "Scan");

    dialogs.QueuePath(m_package.string());
    m_drive->ClickOn(*dialog.GetScanButton());
    ASSERT_NE(dialog.GetJob(), nullptr);
    m_drive->ClickOn(*dialog.GetScanButton()); // Abort
    EXPECT_EQ(dialog.GetScanButton()->GetText().StdString(), "Scan");
    ASSERT_TRUE(TickUntil([&] { return !m_listener.heard.empty(); }));
    EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{DeveloperDialog::kFinishedAlert});
    EXPECT_EQ(dialog.GetProgressBar()->GetValue(), 0.0f);
    // The dropped scan goes before the dialog does.
    m_root->RemoveChild(m_dialog.get());
    m_dialog = nullptr;
    EXPECT_FALSE(fs::exists(m_package));
}

TEST_F(Developer, GoldenDeveloperPicture)
{
    DeveloperDialog& dialog = Show();
    Fill(dialog, "https://dl.example.com/kits/brush");
    dialog.GetRootPath()->SetText(SString("/home/ann/Kits/Brush Kit"));
    dialog.GetExecutableMac()->SetText(SString("/home/ann/Kits/Brush Kit/Dorvane.app/Contents/x86_64-linux/Dorvane"));
    dialog.GetExecutableW64()->SetText(SString("/home/ann/Kits/Brush Kit/Setup64.exe"));
    dialog.GetProgressBar()->SetValue(0.4f);
    auto picture = Picture(dialog);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "developer-dialog.png"));
}

} // namespace
