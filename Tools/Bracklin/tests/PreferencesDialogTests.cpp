// The preferences over an off-screen root: the texts from the language, the
// folder chooser answered by the scripted dialogs, the beta option's stored
// forms and the lock while the download manager holds queued packages.
#include "Bracklin.h"
#include "DialogFixture.h"
#include "DownloadManager.h"
#include "DownloadsFixture.h"
#include "GUIHelper.h"
#include "Language.h"
#include "Paths.h"
#include "PreferencesDialog.h"
#include "ScriptedDialogs.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

namespace {

using BracklinTest::TranslatedDialogTest;
using BracklinTest::Home;
namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::VObjectRef;

class Preferences : public TranslatedDialogTest
{
protected:
    void SetUp() override
    {
        TranslatedDialogTest::SetUp();
        for (const char* key : {"DownloadLocation", "CheckForBetaUpdates"})
            Bracklin::Settings().DeletePreferenceValue(key);
    }
    void TearDown() override
    {
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        m_dialog = nullptr;
        for (const char* key : {"DownloadLocation", "CheckForBetaUpdates"})
            Bracklin::Settings().DeletePreferenceValue(key);
        TranslatedDialogTest::TearDown();
    }
    PreferencesDialog& Show()
    {
        m_dialog = PreferencesDialog::NewTyped();
        m_dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        m_dialog->ShowDialog();
        Ticks(10);
        return *m_dialog;
    }
    static std::string Stored(const char* key) { return Bracklin::Settings().ReadStringForKey(key, "<none>").StdString(); }
    // A real package on the download list, never handed out; none with false.
    static void Queue(bool one)
    {
        DownloadManager& manager = DownloadsTest::Manager();
        if (!one) return DownloadsTest::RemoveAll(manager);
        DownloadsTest::Package package;
        package.files = {{"a.wav"}};
        const std::string path = DownloadsTest::WritePackage(Home() + "/queued/Kit.qvfdownload", package);
        manager.StartNewDownloads(SString(path.c_str()), SString((Home() + "/queued/dl").c_str()), SString());
    }

    VObjectRef<PreferencesDialog> m_dialog;
};

TEST_F(Preferences, TextsComeFromTheLanguageAndTheLocationFromTheSetting)
{
    Bracklin::Settings().WriteStringForKey("DownloadLocation", "/srv/kits");
    PreferencesDialog& dialog = Show();
    EXPECT_EQ(dialog.GetTitle()->StringValue().StdString(), "Preferences");
    EXPECT_EQ(dialog.GetDownloadsLabel()->StringValue().StdString(), "Download location");
    EXPECT_EQ(dialog.GetBetaLabel()->StringValue().StdString(), "Updates include beta versions");
    EXPECT_EQ(dialog.GetDoneButton()->GetText().StdString(), "Done");
    EXPECT_EQ(dialog.GetDownloadLoc()->GetText().StdString(), "/srv/kits");
    EXPECT_FALSE(dialog.GetLockedLabel()->IsVisible());
}

TEST_F(Preferences, BrowseStoresOnlyAConfirmedFolderAndTypedTextIsNotStored)
{
    const std::string chosen = Home() + "/Chosen Kits";
    fs::create_directories(chosen);
    ScriptedDialogs dialogs;
    PreferencesDialog& dialog = Show();
    const std::string start = dialog.GetDownloadLoc()->GetText().StdString();
    EXPECT_EQ(start, Paths::GetDownloadsPath().StdString());

    dialogs.QueuePath(""); // cancelled
    m_drive->ClickOn(*dialog.GetBrowseButton());
    EXPECT_EQ(Stored("DownloadLocation"), "<none>");
    EXPECT_EQ(dialog.GetDownloadLoc()->GetText().StdString(), start);

    dialogs.QueuePath(chosen);
    m_drive->ClickOn(*dialog.GetBrowseButton());
    const auto calls = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "Please choose a download location");
    EXPECT_TRUE(calls[1].canCreateFolders);
    EXPECT_EQ(dialog.GetDownloadLoc()->GetText().StdString(), chosen);
    EXPECT_EQ(Stored("DownloadLocation"), chosen) << "written at once";

    dialog.GetDownloadLoc()->SetText(SString("/typed/elsewhere"));
    m_drive->ClickOn(*dialog.GetDoneButton());
    Ticks(20);
    EXPECT_EQ(Stored("DownloadLocation"), chosen);
}

TEST_F(Preferences, TheChooserOpensAtTheLocationOrTheFolderItWillBeMadeInNeverInDocuments)
{
    const std::string downloads = Paths::GetDownloadsPath().StdString(); // not made before a download
    ASSERT_FALSE(fs::exists(downloads));
    fs::create_directories(fs::path(downloads).parent_path());
    fs::create_directories(Home() + "/Kits/Acoustic");
    fs::create_directories(Home() + "/Documents");
    struct Case
    {
        const char* stored; // null: the default location
        std::string opens;
    } cases[] = {
        {nullptr, fs::path(downloads).parent_path().string()},
        {"/KITS", Home() + "/Kits/Acoustic"},
        {"/KITS/Later/Deeper", Home() + "/Kits/Acoustic"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "default");
        if (c.stored)
        {
            std::string stored = c.stored;
            stored.replace(0, 5, Home() + "/Kits/Acoustic");
            Bracklin::Settings().WriteStringForKey("DownloadLocation", stored.c_str());
        }
        ScriptedDialogs dialogs;
        PreferencesDialog& dialog = Show();
        m_drive->ClickOn(*dialog.GetBrowseButton());
        const auto calls = dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].folder, c.opens) << "the folder the chooser shows";
        EXPECT_NE(calls[0].folder, Home() + "/Documents");
        m_root->RemoveChild(m_dialog.get());
    }
    EXPECT_FALSE(fs::exists(downloads)) << "opening the chooser makes no folder";
}

TEST_F(Preferences, TheBetaBoxReadsTrueOrYesInAnyCaseAndStoresTrueOrFalse)
{
    const std::pair<const char*, bool> cases[] = {{"YES", true}, {"True", true}, {"no", false},
                                                  {"1", false},  {nullptr, false}};
    for (const auto& [stored, checked] : cases)
    {
        if (stored)
            Bracklin::Settings().WriteStringForKey("CheckForBetaUpdates", stored);
        else
            Bracklin::Settings().DeletePreferenceValue("CheckForBetaUpdates");
        PreferencesDialog& dialog = Show();
        EXPECT_EQ(dialog.GetBetaButton()->BoolValue(), checked) << (stored ? stored : "none");
        m_root->RemoveChild(m_dialog.get());
    }
    Bracklin::Settings().DeletePreferenceValue("CheckForBetaUpdates");
    PreferencesDialog& dialog = Show();
    m_drive->ClickOn(*dialog.GetBetaButton());
    EXPECT_EQ(Stored("CheckForBetaUpdates"), "True");
    m_drive->ClickOn(*dialog.GetBetaButton());
    EXPECT_EQ(Stored("CheckForBetaUpdates"), "False");
}

TEST_F(Preferences, QueuedDownloadsLockTheLocationUntilTheTickAfterTheQueueEmpties)
{
    PreferencesDialog& dialog = Show();
    Queue(true);
    Ticks(1);
    EXPECT_FALSE(dialog.GetBrowseButton()->IsEnabled());
    EXPECT_FALSE(dialog.GetDownloadLoc()->IsEnabled());
    EXPECT_TRUE(dialog.GetLockedLabel()->IsVisible());
    ScriptedDialogs dialogs;
    m_drive->ClickOn(*dialog.GetBrowseButton());
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory).empty()) << "locked: no chooser";

    Queue(false);
    Ticks(1);
    EXPECT_TRUE(dialog.GetBrowseButton()->IsEnabled());
    EXPECT_TRUE(dialog.GetDownloadLoc()->IsEnabled());
    EXPECT_FALSE(dialog.GetLockedLabel()->IsVisible());
}

TEST_F(Preferences, GoldenPreferencesAndLockedPictures)
{
    Bracklin::Settings().WriteStringForKey("DownloadLocation", "/home/musician/Downloads/Vendrasil");
    Bracklin::Settings().WriteStringForKey("CheckForBetaUpdates", "True");
    PreferencesDialog& dialog = Show();
    auto picture = Picture(dialog);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "preferences-dialog.png"));
    Queue(true);
    Ticks(1);
    picture = Picture(dialog);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "preferences-locked.png"));
}

} // namespace
