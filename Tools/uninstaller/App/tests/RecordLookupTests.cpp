// The record search over product folders of the test's own: each of the six
// places in turn, the order between them, the names the scan passes over,
// and a record the trust check refuses.
#include "Application.h"
#include "InstallerEngineLibrary.h"
#include "ScratchFiles.h"
#include "ScriptedDialogs.h"
#include "UninstallerApp.h"
#include "UninstallerEngineLibrary.h"
#include "VCtrlLibrary.h"
#include "VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;

class RecordLookup : public ::testing::Test
{
public:
    void SetUp() override
    {
        VFoundation::InitializeLibrary(true);
        VCtrl::InitializeLibrary();
        InitializeInstallerEngine();
        InitializeUninstallerEngine();
        m_dir = TorvaTest::MakeScratchFolder("record-lookup");
        m_root = m_dir / "root";
        setenv("VENDRASIL_INSTALL_ROOT", m_root.c_str(), 1);
        unsetenv("PKEXEC_UID");
        unsetenv("SUDO_UID");
        SetProduct("Torva2");
    }
    void TearDown() override
    {
        unsetenv("PKEXEC_UID");
        unsetenv("VENDRASIL_INSTALL_ROOT");
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, "");
        fs::remove_all(m_dir);
        VCtrl::UninitializeLibrary();
    }

    // The bundle <folder>/<folder's name> Uninstaller.app inside the product
    // folder named folder.
    void SetProduct(const std::string& folder)
    {
        m_product = m_dir / "Vendrasil" / folder;
        m_resources = m_product / "Torva2 Uninstaller.app/Contents/Resources";
        fs::create_directories(m_resources);
        const fs::path executable = m_product / "Torva2 Uninstaller.app/Contents/x86_64-linux/Quillet";
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable.c_str());
    }
    static void Make(const fs::path& path, const std::string& text = "x")
    {
        fs::create_directories(path.parent_path());
        TorvaTest::WriteWholeFile(path, text);
    }
    fs::path Logs() const { return m_root / "var/log/Vendrasil"; }

    fs::path m_dir, m_root, m_product, m_resources;
};

TEST_F(RecordLookup, TheProductFolderAndNameComeFromTheBundlesPlace)
{
    EXPECT_EQ(GetProductFolder().StdString(), m_product.string());
    EXPECT_EQ(GetProductName().StdString(), "Torva2");
    EXPECT_EQ(GetUninstallerResourcesFolder().StdString(), m_resources.string());
    EXPECT_EQ(GetUninstallLogFolder().StdString(), Logs().string());
    SetProduct("Torva2 Uninstaller");
    EXPECT_EQ(GetProductName().StdString(), "Torva2");
    SetProduct("Torva2.app");
    EXPECT_EQ(GetProductName().StdString(), "Torva2");
}

TEST_F(RecordLookup, EachPlaceIsFoundInTurnAndAnEarlierOneWins)
{
    struct Case
    {
        const char* name;
        std::function<fs::path(RecordLookup&)> place; // makes the record (and what it needs); its path
        bool dialog;                                  // only the dialog's answer names it
    };
    const Case cases[] = {
        {"the product folder",
         [](RecordLookup& t) {
             Make(t.Logs() / "Torva2_uninstaller.tuv");
             Make(t.m_product / "Torva2_uninstaller.tuv");
             return t.m_product / "Torva2_uninstaller.tuv";
         },
         false},
        {"the log folder",
         [](RecordLookup& t) {
             Make(t.m_resources / "a.path", (t.m_dir / "elsewhere.tuv").string());
             Make(t.m_dir / "elsewhere.tuv");
             Make(t.Logs() / "Torva2_uninstaller.tuv");
             return t.Logs() / "Torva2_uninstaller.tuv";
         },
         false},
        {"the path file, past a folder named like one",
         [](RecordLookup& t) {
             fs::create_directories(t.m_resources / "0.path");
             Make(t.m_resources / "b.path", (t.m_dir / "kept/Torva2.tuv").string());
             Make(t.m_resources / "c.path", (t.m_dir / "never.tuv").string());
             Make(t.m_dir / "never.tuv");
             Make(t.m_dir / "kept/Torva2.tuv");
             Make(t.m_product / "Torva2 old_uninstaller.tuv");
             return t.m_dir / "kept/Torva2.tuv";
         },
         false},
        {"the scan, when the path file names nothing",
         [](RecordLookup& t) {
             Make(t.m_resources / "a.path", (t.m_dir / "gone.tuv").string());
             fs::create_directories(t.m_product / "Torva2 folder.tuv");
             Make(t.m_product / ".Torva2 hidden.tuv");
             Make(t.m_product / "Other_uninstaller.tuv");
             Make(t.m_product / "Torva2 old_uninstaller.txt");
             Make(t.m_product / "Torva2 old_uninstaller.tuv");
             Make(t.m_product / "Torva2 z.tuv");
             return t.m_product / "Torva2 old_uninstaller.tuv";
         },
         false},
        {"the dialog",
         [](RecordLookup& t) {
             Make(t.m_dir / "chosen.tuv");
             return t.m_dir / "chosen.tuv";
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir / "Vendrasil");
        fs::remove_all(m_root);
        SetProduct("Torva2");
        const fs::path expected = c.place(*this);
        ScriptedDialogs dialogs;
        if (c.dialog) dialogs.QueuePath(expected.string());
        SString found;
        ASSERT_TRUE(FindUninstallRecord(found));
        EXPECT_EQ(found.StdString(), expected.string());
        EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::OpenFile).size(), c.dialog ? 1u : 0u);
    }
}

TEST_F(RecordLookup, TheDialogIsTheLastResortWithItsTextsAndFilter)
{
    ScriptedDialogs dialogs;
    SString found;
    EXPECT_FALSE(FindUninstallRecord(found));
    const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].text, kRecordNotFoundAlert);
    EXPECT_EQ(alerts[1].text, kRecordNeededAlert);
    const auto opens = dialogs.Calls(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].title, kRecordDialogTitle);
    EXPECT_EQ(opens[0].startFolder, m_product.string());
    ASSERT_EQ(opens[0].filters.size(), 1u);
    EXPECT_EQ(opens[0].filters[0].label.StdString(), kRecordFilterDescription);

    // A chosen path where nothing is finds nothing, and says nothing more.
    dialogs.ClearCalls();
    dialogs.QueuePath((m_dir / "missing.tuv").string());
    EXPECT_FALSE(FindUninstallRecord(found));
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
}

TEST_F(RecordLookup, NoRecordOrAnUntrustedOneEndsTheRunWithNothingRemoved)
{
    {
        ScriptedDialogs dialogs;
        EXPECT_EQ(RunUninstaller(SString("nobody")), -1);
        const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back().text, kCannotContinueAlert);
    }
    if (geteuid() != 0) GTEST_SKIP() << "the trust check applies to a program running as root";
    // An unsealed record naming a real file, raised for somebody else.
    const fs::path item = m_dir / "Item.wav";
    Make(item);
    const fs::path record = m_product / "Torva2_uninstaller.tuv";
    Make(record, "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n[File]," + item.string() + "\n");
    setenv("PKEXEC_UID", "65534", 1);
    ScriptedDialogs dialogs;
    EXPECT_EQ(RunUninstaller(SString("nobody")), -1);
    const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "The uninstall record " + record.string() + " cannot be trusted and was not used.");
    EXPECT_TRUE(fs::exists(item));
}

TEST_F(RecordLookup, ARecordThatDoesNotParseRaisesTheLoadError)
{
    Make(m_product / "Torva2_uninstaller.tuv", "not a record\n");
    ScriptedDialogs dialogs;
    try
    {
        RunUninstaller(SString("nobody"));
        ADD_FAILURE() << "no error";
    }
    catch (const std::exception& error)
    {
        EXPECT_STREQ(error.what(), kRecordParseFailure);
    }
}

} // namespace
