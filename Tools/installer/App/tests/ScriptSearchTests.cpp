// The script search over a bundle folder of the test's own: the listing's
// order, the names it skips, the names the bundle suggests, the refusals of a
// raised run for another user and the dialog; and a scrambled script read
// and parsed in memory.
#include "Application.h"
#include "ApplicationFolders.h"
#include "InstallScriptParser.h"
#include "InstallScriptSearch.h"
#include "InstallerEngineLibrary.h"
#include "ScratchFiles.h"
#include "ScriptScrambler.h"
#include "ScriptedDialogs.h"
#include "VCtrlLibrary.h"
#include "VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;

// Runs the search inside the test process. The search learns its base folder from the application
// path that SetBundle stores, and m_dialogs answers and records the dialogs, so no display is
// needed.
class ScriptSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary(true);
        VCtrl::InitializeLibrary();
        InitializeInstallerEngine();
        m_dir = TorvaTest::MakeScratchFolder("script-search");
        m_base = m_dir / "Products";
        fs::create_directories(m_base);
        // Set explicitly, because a umask such as 002 would leave the folder group-writable and
        // the guarded cases would refuse every script in it.
        fs::permissions(m_base, fs::perms(0755));
        SetBundle("Torva2 osx");
        setenv("VENDRASIL_INSTALL_ROOT", (m_dir / "root").c_str(), 1);
        unsetenv("PKEXEC_UID");
        unsetenv("SUDO_UID");
    }
    void TearDown() override
    {
        // The environment and the module's application path belong to the whole process, so what
        // is set here would otherwise leak into the next test.
        unsetenv("PKEXEC_UID");
        unsetenv("VENDRASIL_INSTALL_ROOT");
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, "");
        fs::remove_all(m_dir);
        VCtrl::UninitializeLibrary();
    }

    void SetBundle(const std::string& name)
    {
        // Only the string is stored; no bundle is created on disk. The base folder is four levels
        // above the executable: x86_64-linux, Contents, the .app folder, then Products.
        const std::string executable = (m_base / (name + ".app") / "Contents/x86_64-linux/Dorvane").string();
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable.c_str());
    }
    // Files (and their folders) only their owner may write.
    void Make(const std::vector<std::string>& files)
    {
        for (const std::string& file : files)
        {
            const fs::path path = m_base / file;
            fs::create_directories(path.parent_path());
            // Climbs from the file's folder up to m_base, which keeps its own mode. The names must
            // be relative and stay below m_base, since the loop ends only on reaching it.
            for (fs::path folder = path.parent_path(); folder != m_base; folder = folder.parent_path())
                fs::permissions(folder, fs::perms(0755));
            TorvaTest::WriteWholeFile(path, "{Dorvane}\n");
            fs::permissions(path, fs::perms(0644));
        }
    }
    // A raised run for somebody other than root: the test's own user, or
    // (run as root) another account, which root's files still satisfy.
    void GuardFor() { setenv("PKEXEC_UID", std::to_string(getuid() == 0 ? 65534 : getuid()).c_str(), 1); }
    // The found path below the base folder, or "" for none.
    std::string Found()
    {
        SString path;
        if (!FindInstallScript(path)) return "";
        // A purely lexical step, which leaves links unresolved: a link a.kro that points to b.kro
        // is still reported as a.kro.
        return fs::path(path.StdString()).lexically_relative(m_base).string();
    }

    fs::path m_dir;
    fs::path m_base;
    ScriptedDialogs m_dialogs;
};

TEST_F(ScriptSearch, TheListingThenTheBundlesNamesAreTriedInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        const char* found;
    };
    // The first five cases settle the listing, which takes .kro files alone. The later ones have
    // no usable .kro and go through the fixed names: the bundle's name, Installer/ with that name,
    // Installer/InstallScript, then InstallScript. Each of these drops the winner of the case
    // before, so the next name in line has to answer.
    const Case cases[] = {
        {"a folder's own files first, then by name", {"Sub/a.kro", "z.kro", "y.kro"}, "y.kro"},
        {"sub-folders in name order", {"B/a.kro", "A/z.kro"}, "A/z.kro"},
        {"Win in any case is skipped", {"AWin.kro", "bwIN.kro", "c.kro"}, "c.kro"},
        {"Mac gets no preference", {"AMac.kro", "B.kro"}, "AMac.kro"},
        {"extensions compare exactly", {"a.KRO", "b.kro"}, "b.kro"},
        {"the bundle's name without \" osx\"", {"Torva2.krox", "Installer/Torva2.krox", "InstallScript.krox"},
         "Torva2.krox"},
        {"then Installer/ and the name", {"Installer/Torva2.krox", "Installer/InstallScript.krox"},
         "Installer/Torva2.krox"},
        {"then Installer/InstallScript", {"Installer/InstallScript.krox", "InstallScript.krox"},
         "Installer/InstallScript.krox"},
        {"then InstallScript", {"InstallScript.krox", "Win.kro"}, "InstallScript.krox"},
        {"a scrambled script is no listing's", {"a.krox", "Torva2.krox"}, "Torva2.krox"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(m_base)) fs::remove_all(entry.path());
        Make(c.files);
        EXPECT_EQ(Found(), c.found);
    }
    // Every case finds a script, so neither an alert nor a file dialog may have come up in the
    // whole loop.
    EXPECT_TRUE(m_dialogs.Calls().empty());
}

TEST_F(ScriptSearch, TheNamedTriesTakeThePlainFormFirstAndKeepTheLastPathTried)
{
    Make({"Setup.kro", "Setup.krox", "Other.krox"});
    SString path;
    EXPECT_TRUE(FindScriptWithName(SString(m_base.c_str()), "Setup", path));
    EXPECT_EQ(path.StdString(), (m_base / "Setup.kro").string());
    EXPECT_TRUE(FindScriptWithName(SString(m_base.c_str()), "Other", path));
    EXPECT_EQ(path.StdString(), (m_base / "Other.krox").string());
    // The backslash in the name is turned into a slash. The path is filled in even though the call
    // fails, so a caller has to go by the result and not by whether the path is empty.
    EXPECT_FALSE(FindScriptWithName(SString(m_base.c_str()), "Installer\\None", path));
    EXPECT_EQ(path.StdString(), (m_base / "Installer/None.krox").string());
}

TEST_F(ScriptSearch, TheBaseNameLosesExactlyOneOfTheFiveEndings)
{
    // The ending counts only with its space and in one of the listed spellings: "Torva2 Osx" and
    // "Torva2osx" stay whole. It is taken off once, so "Torva2 Mac osx" keeps its " Mac".
    const std::pair<const char*, const char*> cases[] = {
        {"Torva2 osx", "Torva2"},       {"Torva2 OSX", "Torva2"},          {"Torva2 Mac", "Torva2"},
        {"Torva2 mac", "Torva2"},       {"Torva2 MAC", "Torva2"},          {"Torva2 Mac osx", "Torva2 Mac"},
        {"Torva2 Osx", "Torva2 Osx"},   {"Torva2osx", "Torva2osx"},        {"Torva2", "Torva2"},
    };
    for (const auto& [bundle, base] : cases)
    {
        SetBundle(bundle);
        EXPECT_EQ(GetApplicationBaseName().StdString(), base) << bundle;
    }
}

TEST_F(ScriptSearch, ARaisedRunSkipsScriptsOtherUsersCouldChange)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil; // on a.kro, which the listing meets first
        bool guarded;
        const char* found;
    };
    const fs::path a = m_base / "a.kro";
    // In the guarded cases a.kro would win by name, so finding b.kro proves that a.kro was passed
    // over and the search went on. A base folder open to others spoils everything in it, which
    // leaves nothing to find. The last case repeats the link without a raised run, where it is
    // accepted.
    const Case cases[] = {
        {"a linked script", [&] { fs::remove(a); fs::create_symlink(m_base / "b.kro", a); }, true, "b.kro"},
        {"a group-writable script", [&] { fs::permissions(a, fs::perms::group_write, fs::perm_options::add); },
         true, "b.kro"},
        {"a script in a folder others may write",
         [&] {
             // Two folders are needed because a folder's mode counts for each script in it. 0
             // comes first in name order and is opened to others, while 1 stays at 0755 and
             // supplies the result. Renaming keeps the files' own 0644, so the folder alone is at
             // fault.
             fs::create_directories(m_base / "0");
             fs::create_directories(m_base / "1");
             fs::permissions(m_base / "1", fs::perms(0755));
             fs::rename(a, m_base / "0/a.kro");
             fs::rename(m_base / "b.kro", m_base / "1/b.kro");
             fs::permissions(m_base / "0", fs::perms(0757));
         },
         true, "1/b.kro"},
        {"a base folder others may write",
         [&] { fs::permissions(m_base, fs::perms(0775)); }, true, ""},
        {"nobody raised the run", [&] { fs::remove(a); fs::create_symlink(m_base / "b.kro", a); }, false,
         "a.kro"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(m_base)) fs::remove_all(entry.path());
        // Needed after the case that sets the base folder to 0775; with that mode left over, later
        // guarded cases would be refused for the wrong reason.
        fs::permissions(m_base, fs::perms(0755));
        Make({"a.kro", "b.kro"});
        c.spoil();
        if (c.guarded)
            GuardFor();
        else
            unsetenv("PKEXEC_UID");
        m_dialogs.ClearCalls();
        EXPECT_EQ(Found(), c.found);
        const auto alerts = m_dialogs.Calls(ScriptedDialogs::Kind::Alert);
        if (c.guarded)
        {
            // An ASSERT, since the next check reads the first alert. That one has to be the
            // refusal, even where the search finds nothing and goes on to further alerts.
            ASSERT_FALSE(alerts.empty());
            EXPECT_NE(alerts[0].text.find("may be changed by other users. It will not be run."), std::string::npos)
                << alerts[0].text;
        }
        else
            EXPECT_TRUE(alerts.empty());
    }
}

TEST_F(ScriptSearch, WithNothingFoundTheDialogIsAskedAndOnlyAPlainScriptAnswers)
{
    // The name contains Win, so the listing skips this file and the search has to fall back to the
    // dialog although a .kro file is present.
    Make({"SetupWin.kro"});
    const fs::path elsewhere = m_dir / "Elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms(0755));
    // Empty files will do, because the search judges an answer by its name and does not parse it.
    for (const char* name : {"Chosen.kro", "Chosen.KRO", "Chosen.krox"}) TorvaTest::WriteWholeFile(elsewhere / name, "");
    struct Case
    {
        std::string answer; // empty cancels
        bool found;
    };
    const Case cases[] = {
        {(elsewhere / "Chosen.kro").string(), true},
        {(elsewhere / "Chosen.KRO").string(), false},
        {(elsewhere / "Chosen.krox").string(), false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        m_dialogs.ClearCalls();
        m_dialogs.QueuePath(c.answer);
        SString path;
        EXPECT_EQ(FindInstallScript(path), c.found);
        if (c.found)
        {
            EXPECT_EQ(path.StdString(), c.answer);
        }

        const auto calls = m_dialogs.Calls();
        // A usable answer gives two calls, the alert and the file dialog. A cancelled dialog or a
        // wrong extension adds a third, the alert that a script is needed; the dialog is not shown
        // again.
        ASSERT_EQ(calls.size(), c.found ? 2u : 3u);
        EXPECT_EQ(calls[0].text, kScriptNotFoundAlert);
        EXPECT_EQ(calls[1].kind, ScriptedDialogs::Kind::OpenFile);
        EXPECT_EQ(calls[1].title, "Please choose the install script");
        EXPECT_EQ(calls[1].startFolder, m_base.string());
        ASSERT_EQ(calls[1].filters.size(), 1u);
        EXPECT_EQ(calls[1].filters[0].extension.StdString(), "kro");
        EXPECT_EQ(calls[1].filters[0].label.StdString(), "Vendrasil install script files");
        if (!c.found)
        {
            EXPECT_EQ(calls[2].text, kScriptNeededAlert);
        }
    }
}

TEST_F(ScriptSearch, AScrambledScriptIsParsedFromMemory)
{
    const std::string script = "{Dorvane}\n{Variables}\nPRODUCT, Torva2\n{GlobalSetup}\nAPPLICATION_NAME, $PRODUCT$\n"
                               "APPLICATION_LOGPATH, " + (m_dir / "log").string() + "\n{Pages}\nCompletionView, Done\n";
    // Written outside the base folder and removed after scrambling, so that the search meets only
    // the .krox and the later look for .kro files in m_dir finds none left by the test itself.
    TorvaTest::WriteWholeFile(m_dir / "plain.kro", script);
    ASSERT_TRUE(ScrambleScriptFile(SString((m_dir / "plain.kro").c_str()), SString((m_base / "Torva2.krox").c_str())));
    fs::remove(m_dir / "plain.kro");
    fs::permissions(m_base / "Torva2.krox", fs::perms(0644));

    const fs::path temp = VFoundation::ApplicationFolders::GetTempFolder().StdString();
    // A temporary folder that does not exist counts as an empty listing, so the comparison also
    // notices when reading the script creates files there.
    auto listing = [&] {
        std::vector<std::string> names;
        if (fs::exists(temp))
            for (const auto& entry : fs::recursive_directory_iterator(temp)) names.push_back(entry.path().string());
        return names;
    };
    const std::vector<std::string> before = listing();

    SString found;
    ASSERT_TRUE(FindInstallScript(found));
    std::string text;
    ASSERT_TRUE(ReadInstallScript(found, text));
    // The added line feed comes from the scrambling round trip, as in the program's own -encrypt
    // and -decrypt modes.
    EXPECT_EQ(text, script + "\n");
    {
        CInstallScriptParser parser("nobody");
        ASSERT_TRUE(parser.Load(text.data(), text.size()));
        ASSERT_NE(parser.FindVariable("APPLICATION_NAME"), nullptr);
        // The parser keeps the value as written; $PRODUCT$ is not yet replaced by Torva2 at this
        // point.
        EXPECT_EQ(parser.FindVariable("APPLICATION_NAME")->value.StdString(), "$PRODUCT$");
    }
    EXPECT_EQ(listing(), before) << "a plain copy was written";
    // Covers the whole scratch folder, the install root included, in case a plain copy was written
    // somewhere other than the temporary folder.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir))
        EXPECT_NE(entry.path().extension(), ".kro") << entry.path();

    // Changed to group-writable after the search, it is refused once open.
    GuardFor();
    // found still holds the path from the earlier search, so the refusal has to come from
    // ReadInstallScript itself, which checks again at the time of reading.
    fs::permissions(m_base / "Torva2.krox", fs::perms::group_write, fs::perm_options::add);
    EXPECT_FALSE(ReadInstallScript(found, text));
    fs::permissions(m_base / "Torva2.krox", fs::perms::group_write, fs::perm_options::remove);
    fs::remove(m_base / "Torva2.krox");
    fs::create_symlink(m_dir / "elsewhere.krox", m_base / "Torva2.krox");
    EXPECT_FALSE(ReadInstallScript(found, text)) << "a link is never opened";
}

} // namespace
