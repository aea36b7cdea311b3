// The record search over product folders of the test's own: each of the six
// places in turn, the order between them, the names the scan passes over,
// and a record the trust check refuses.
#include "Application.h"
#include "CtrlRoot.h"
#include "FileDialogPanels.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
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

// Builds a product folder in a scratch directory and calls the uninstaller's lookup and run
// functions in this process, with scripted dialogs in place of real ones. The lookup takes its
// starting point from process-wide state, the registered application path and the
// VENDRASIL_INSTALL_ROOT variable, so SetUp sets both before a test calls it and TearDown clears
// them. Tests place files with Make, then check the returned path and the dialogs recorded along
// the way. PictureDialogs adds drawing to the scripted answers, and the last tests go through
// RunUninstaller to see how a failed lookup or a bad record ends a run.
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
        // The user ids left by pkexec or sudo are removed, so a test run started through either
        // behaves like any other. The one test that needs such an id sets it itself.
        unsetenv("PKEXEC_UID");
        unsetenv("SUDO_UID");
        SetProduct("Torva2");
    }
    void TearDown() override
    {
        // Environment variables and the application path outlive the fixture object, so they are
        // reset here even when a test returned early.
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
        // Nothing is created at this path; only its text is registered. The product folder lies
        // four levels above it: x86_64-linux, Contents, the bundle, then the product.
        const fs::path executable = m_product / "Torva2 Uninstaller.app/Contents/x86_64-linux/Quillet";
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable.c_str());
    }
    // The default text is no valid record, which is enough for the lookup tests: they check where
    // a file is and what it is called, not what it holds.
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
    // The bundle keeps its name in SetProduct and only the folder around it changes. Both "
    // Uninstaller" and ".app" at the end of the folder's name must be dropped to give "Torva2".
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
        // Besides the record that should win, most cases also make one in a later place, so a
        // wrong order returns the wrong path instead of passing by luck.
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
             // a.path names a record that exists, so the log folder wins by order and not because
             // the path file leads nowhere.
             Make(t.m_resources / "a.path", (t.m_dir / "elsewhere.tuv").string());
             Make(t.m_dir / "elsewhere.tuv");
             Make(t.Logs() / "Torva2_uninstaller.tuv");
             return t.Logs() / "Torva2_uninstaller.tuv";
         },
         false},
        {"the path file, past a folder named like one",
         [](RecordLookup& t) {
             // 0.path is a folder and must be passed over. Both b.path and c.path name existing
             // files, and b.path must win. The old record in the product folder would satisfy the
             // scan, which comes later.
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
             // gone.tuv is not made, so the search has to go on to the scan. There it passes over
             // a folder, a hidden file, another product's name and a wrong extension; of the two
             // names left, "Torva2 old_uninstaller.tuv" comes before "Torva2 z.tuv".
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
        // Clears the product and log folders of the previous case. Records elsewhere in m_dir may
        // stay, since no path file names them any more.
        fs::remove_all(m_dir / "Vendrasil");
        fs::remove_all(m_root);
        SetProduct("Torva2");
        const fs::path expected = c.place(*this);
        ScriptedDialogs dialogs;
        // The answer is queued only for the dialog case; the count of file dialogs below shows
        // that the other four were settled without asking.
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
    // With no answer queued the chooser returns nothing, which brings the second alert after the
    // one that announces the missing record.
    EXPECT_FALSE(FindUninstallRecord(found));
    const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].text.find("It has the file name Torva2_uninstaller.tuv.\n"), std::string::npos)
        << alerts[0].text;
    // The placeholder must have been replaced by the product's name before the text is shown.
    EXPECT_EQ(alerts[0].text.find("PRODUCT_NAME"), std::string::npos);
    EXPECT_EQ(alerts[1].text, kRecordNeededAlert);
    const auto opens = dialogs.Calls(ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].title, "Please choose the uninstall script");
    EXPECT_EQ(opens[0].startFolder, m_product.string());
    ASSERT_EQ(opens[0].filters.size(), 1u);
    EXPECT_EQ(opens[0].filters[0].label.StdString(), kRecordFilterDescription);

    // A chosen path where nothing is finds nothing, and says nothing more.
    dialogs.ClearCalls();
    dialogs.QueuePath((m_dir / "missing.tuv").string());
    EXPECT_FALSE(FindUninstallRecord(found));
    // Only the first alert appears this time: the one saying a record is needed belongs to a
    // chooser left without a choice, not to a choice that leads nowhere.
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
}

// Answers as the scripted dialogs do and draws every alert and file dialog
// as the drawn dialogs show them, each compared with its golden picture.
class PictureDialogs : public ScriptedDialogs
{
public:
    std::vector<std::string> goldens; // taken in order, one per dialog

    void ShowAlert(const char* title, const char* text, const std::vector<SString>& buttons) override
    {
        // The base class still records the call, so the drawing comes on top of the scripted
        // behaviour and does not replace it.
        ScriptedDialogs::ShowAlert(title, text, buttons);
        Draw(VCtrl::AlertPanel::SizeFor(SString(text)), [&](VCtrl::CtrlRoot& root) {
            auto panel = VFoundation::MakeRef<VCtrl::AlertPanel>();
            panel->Build(root, SString(title), SString(text), buttons);
            return VFoundation::VObjectRef<VCtrl::Ctrl>(panel.get());
        });
    }
    bool RunFilePanel(const VCtrl::FileDialog::PanelRequest& request, std::vector<SString>& chosen) override
    {
        // Drawn from the request before the scripted answer is taken, so the picture shows the
        // chooser as it opens.
        Draw(VCtrl::FileBrowserPanel::PreferredSize(), [&](VCtrl::CtrlRoot& root) {
            auto panel = VFoundation::MakeRef<VCtrl::FileBrowserPanel>();
            panel->Build(root, request);
            return VFoundation::VObjectRef<VCtrl::Ctrl>(panel.get());
        });
        return ScriptedDialogs::RunFilePanel(request, chosen);
    }

private:
    void Draw(const VCtrl::TSize<int>& size,
              const std::function<VFoundation::VObjectRef<VCtrl::Ctrl>(VCtrl::CtrlRoot&)>& build)
    {
        // Guards front() below against an empty list. A failed ASSERT leaves only Draw, so the
        // dialog call itself still goes on and returns its scripted answer.
        ASSERT_FALSE(goldens.empty()) << "a dialog more than expected";
        VCtrl::TestSupport::HeadlessHostView host;
        int parent = 0;
        auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 1, 1), nullptr);
        root->InitializeWithNSView(&parent, VCtrl::TRect<int>(0, 0, size.width, size.height));
        root->SetRectAndResizeParent(0, 0, size.width, size.height);
        // The panel's local reference ends when build returns; this one holds the panel until the
        // picture has been compared.
        const auto keep = build(*root);
        host.DisplayAll();
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*host.GetImage(), TORVA_UNINSTALLER_GOLDEN_DIR,
                                                      goldens.front().c_str()));
        // Removed even after a mismatch, so the next dialog is still compared with its own
        // picture.
        goldens.erase(goldens.begin());
        root->Uninitialize();
    }
};

TEST_F(RecordLookup, GoldenPicturesOfTheNotFoundAlertAndTheRecordChooser)
{
    // A fixed place, so the chooser's path bar reads the same everywhere.
    const fs::path fixed = "/tmp/QuilletRecordPictures";
    // A run that broke off may have left files here, which would change the chooser's listing.
    // TearDown knows nothing of this folder, so the test also removes it at the end.
    fs::remove_all(fixed);
    const fs::path product = fixed / "Vendrasil/Torva2";
    fs::create_directories(product / "Torva2 Uninstaller.app/Contents/Resources");
    fs::create_directories(product / "Kits");
    // The name fits but the extension is .tux, so the lookup does not take it and goes on to the
    // dialogs.
    TorvaTest::WriteWholeFile(product / "Torva2_uninstaller.tux", "x");
    Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                       (product / "Torva2 Uninstaller.app/Contents/x86_64-linux/Quillet").c_str());
    PictureDialogs dialogs;
    dialogs.goldens = {"record-not-found-alert.png", "record-chooser.png", "record-needed-alert.png"};
    SString found;
    EXPECT_FALSE(FindUninstallRecord(found));
    // Together with the check in Draw this means exactly three dialogs, in the order alert,
    // chooser, alert.
    EXPECT_TRUE(dialogs.goldens.empty()) << "dialogs not shown: " << dialogs.goldens.size();
    fs::remove_all(fixed);
}

TEST_F(RecordLookup, NoRecordOrAnUntrustedOneEndsTheRunWithNothingRemoved)
{
    {
        ScriptedDialogs dialogs;
        EXPECT_EQ(RunUninstaller(SString("nobody")), -1);
        const auto alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
        ASSERT_FALSE(alerts.empty());
        // The lookup's own alerts come first, so only the last one is compared.
        EXPECT_EQ(alerts.back().text, kCannotContinueAlert);
    }
    // The part above runs for every user; the skip leaves out only what follows.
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
    // A single alert shows that the refusal ends the run at once, with neither a chooser's alerts
    // nor the general closing message after it. The item named in the record must still exist.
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
        // Unlike a missing or refused record, which gives -1, an unreadable one leaves
        // RunUninstaller as an exception that its caller has to catch.
        RunUninstaller(SString("nobody"));
        ADD_FAILURE() << "no error";
    }
    catch (const std::exception& error)
    {
        EXPECT_STREQ(error.what(), kRecordParseFailure);
    }
}

} // namespace
