// The built-in folder variables under the test's install root, for a named
// installing user and for none; the install root itself; and kro_run, which
// must print the model exactly as the library dumps it.
#include "EngineTestSupport.h"
#include "PlatformFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using EngineTests::InstallRoot;

// Flattens the parser's variables into a map so tests can look them up by name. If a name came
// twice, the later value would win, and the parser's order is lost, so checks of order and count
// read parser.variables directly.
std::map<std::string, std::string> Variables(const CInstallScriptParser& parser)
{
    std::map<std::string, std::string> values;
    for (const auto& variable : parser.variables) values[variable->name.StdString()] = variable->value.StdString();
    return values;
}

// Answers from memory, so a test sets the install root without touching the process environment.
// Reading a text file fails for any path, and the account's home is a fixed path that no real
// account needs to have.
class FakeFacts : public VFoundation::Platform::IFolderFacts
{
public:
    std::map<std::string, std::string> environment;
    std::optional<std::string> GetEnvironment(const char* name) const override
    {
        const auto found = environment.find(name);
        // An unset name gives nullopt rather than an empty string, which keeps "not set" apart
        // from the "set but empty" case in the table below.
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    std::string AccountHomeFolder() const override { return "/account/home"; }
    bool ReadTextFile(const std::string&, std::string&) const override { return false; }
    uid_t UserID() const override { return getuid(); }
};

TEST(FolderMap, InstallRootIsAnAbsolutePathOrNothing)
{
    FakeFacts facts;
    EXPECT_EQ(VFoundation::Platform::InstallRoot(facts), "");
    // Pairs of the variable's value and the root it must give. Trailing slashes are cut, so
    // "/stage/root//" gives "/stage/root" and "/" gives nothing; a relative path is refused rather
    // than resolved.
    const std::pair<const char*, const char*> cases[] = {
        {"/stage/root", "/stage/root"}, {"/stage/root//", "/stage/root"}, {"/", ""}, {"relative/root", ""}, {"", ""},
    };
    for (const auto& [value, root] : cases)
    {
        facts.environment["VENDRASIL_INSTALL_ROOT"] = value;
        EXPECT_EQ(VFoundation::Platform::InstallRoot(facts), root) << value;
        // With no root the prefix is empty and "/opt" stays "/opt"; with "/stage/root" it becomes
        // "/stage/root/opt".
        EXPECT_EQ(VFoundation::Platform::UnderInstallRoot(facts, "/opt"), std::string(root) + "/opt") << value;
    }
    facts.environment["VENDRASIL_INSTALL_ROOT"] = "/stage";
    EXPECT_EQ(VFoundation::Platform::InstallingUserHomeFolder(facts, "tester"), "/stage/home/tester");
    // The user name becomes one path component. Joined unchecked, "../etc" would give
    // "/stage/home/../etc", which is "/stage/etc", so such names yield an empty path.
    for (const char* refused : {"", ".", "..", "a/b", "../etc"})
        EXPECT_EQ(VFoundation::Platform::InstallingUserHomeFolder(facts, refused), "") << refused;
    facts.environment.erase("VENDRASIL_INSTALL_ROOT");
    // Without a root the account database decides. The expected side asks the same helper, because
    // where root's home lies depends on the system.
    EXPECT_EQ(VFoundation::Platform::InstallingUserHomeFolder(facts, "root"),
              VFoundation::Platform::AccountHomeFolderOfUser("root"));
    EXPECT_EQ(VFoundation::Platform::AccountHomeFolderOfUser("no-such-user-here"), "");
}

TEST(FolderMap, EveryFolderOfTheInstallingUserLiesUnderTheRoot)
{
    const std::string root = InstallRoot();
    ASSERT_FALSE(root.empty());
    const std::string home = root + "/home/tester";
    fs::create_directories(home + "/.config");
    // Must be written before the parser is made, since its constructor works out the folders. It
    // names the desktop alone, so Documents below shows the default, while Schreibtisch shows
    // $HOME replaced by the home under the root.
    TestTools::WriteText(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");

    const CInstallScriptParser parser("tester");
    const auto values = Variables(parser);
    // TEMP_FOLDER is missing here because its name differs from run to run; it gets its own checks
    // below.
    const std::map<std::string, std::string> expected = {
        {"PROFILE_FOLDER", home},
        {"DESKTOP_FOLDER", home + "/Schreibtisch"},
        {"DOCUMENTS_FOLDER", home + "/Documents"},
        {"USER_APP_SUPPORT", home + "/.local/share"},
        {"OS_FOLDER", root + "/usr/local/share"},
        {"SYSTEM_APP_SUPPORT", root + "/usr/local/share"},
        {"FONT_FOLDER", root + "/usr/local/share/fonts"},
        {"VST_FOLDER", root + "/usr/local/lib/lxvst"},
        {"AU_FOLDER", root + "/usr/local/lib/Vendrasil/Components"},
        {"RTAS_FOLDER", root + "/usr/local/lib/Vendrasil/Plug-ins"},
        {"PROGRAMFILES_FOLDER", root + "/opt"},
        {"SYSTEM_FOLDER", root + "/usr"},
        {"CWD_FOLDER", ""},
        {"UNAME", "tester"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(values.at(name), value) << name;

    // The run's own temporary folder: new, private, below R/tmp.
    const std::string temp = values.at("TEMP_FOLDER");
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(temp.rfind(root + "/tmp/Dorvane-", 0), 0u) << temp;
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a directory would fail the S_ISDIR check.
    ASSERT_EQ(lstat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // In the order the parser defines them, UNAME last; nothing outside R.
    const char* const order[] = {"PROFILE_FOLDER", "OS_FOLDER", "TEMP_FOLDER", "DESKTOP_FOLDER", "DOCUMENTS_FOLDER",
                                 "RTAS_FOLDER", "CWD_FOLDER", "SYSTEM_APP_SUPPORT", "USER_APP_SUPPORT", "FONT_FOLDER",
                                 "PROGRAMFILES_FOLDER", "SYSTEM_FOLDER", "VST_FOLDER", "AU_FOLDER", "UNAME"};
    // Stops the test on a mismatch, because the loop indexes both lists with the same i. The 15
    // names are 14 folders and UNAME.
    ASSERT_EQ(parser.variables.Count(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
    {
        const auto& variable = parser.variables[i];
        EXPECT_EQ(variable->name, order[i]);
        // UNAME holds a name, not a path, and CWD_FOLDER is empty here, so neither can start with
        // the root.
        if (variable->name != "UNAME" && !variable->value.IsEmpty())
        {
            EXPECT_EQ(variable->value.StdString().rfind(root + "/", 0), 0u) << variable->name.StdString();
        }
    }
    EXPECT_NE(values.at("PROFILE_FOLDER"), std::getenv("HOME"));
}

TEST(FolderMap, WithoutAUserTheProcessHomeServes)
{
    // With no user name the home comes from HOME and the data folder from XDG_DATA_HOME, so the
    // test environment has to set both.
    const CInstallScriptParser parser;
    const auto values = Variables(parser);
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(values.at("PROFILE_FOLDER"), home);
    EXPECT_EQ(values.at("DOCUMENTS_FOLDER"), home + "/Documents");
    EXPECT_EQ(values.at("USER_APP_SUPPORT"), std::getenv("XDG_DATA_HOME"));
    EXPECT_EQ(values.count("UNAME"), 0u);
    // The 15 variables of a named user less UNAME, which is left out rather than defined empty.
    EXPECT_EQ(parser.variables.Count(), 14u);
}

TEST(FolderMap, TheRunFolderGoesOnlyWhenEmpty)
{
    std::string emptyFolder;
    std::string usedFolder;
    {
        // The parser's destructor removes the run folder, so each parser lives in a block of its
        // own and the path is copied out to be checked afterwards.
        const CInstallScriptParser parser("tester");
        emptyFolder = parser.FindVariable("TEMP_FOLDER")->value.StdString();
    }
    {
        const CInstallScriptParser parser("tester");
        usedFolder = parser.FindVariable("TEMP_FOLDER")->value.StdString();
        TestTools::WriteText(usedFolder + "/left", "x");
        EXPECT_NE(usedFolder, emptyFolder);
    }
    EXPECT_FALSE(fs::exists(emptyFolder));
    EXPECT_TRUE(fs::exists(usedFolder + "/left"));
}

// A root of its own for one test, the shared one back afterwards.
class OwnRoot
{
public:
    // The shared root is read before the variable is overwritten; m_shared is declared first and
    // so is initialised first. The counter gives each instance its own path, and remove_all clears
    // what an earlier run of the program left there. Declare an OwnRoot before the parser that is
    // to use it.
    OwnRoot() : m_shared(InstallRoot()), m_root(TestTools::TempPath("own-root-" + std::to_string(++s_count)))
    {
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        setenv("VENDRASIL_INSTALL_ROOT", m_root.c_str(), 1);
    }
    ~OwnRoot()
    {
        setenv("VENDRASIL_INSTALL_ROOT", m_shared.c_str(), 1);
        fs::remove_all(m_root);
    }
    const std::string& Path() const { return m_root; }

private:
    static inline int s_count = 0;
    std::string m_shared, m_root;
};

TEST(FolderMap, TheTemporaryFolderARunMadeInAFreshRootGoesWithItsRunFolder)
{
    OwnRoot root;
    const std::string tmp = root.Path() + "/tmp";
    {
        const CInstallScriptParser parser("tester");
        // The root began empty, so constructing the parser has made tmp as well as the run folder
        // in it.
        EXPECT_TRUE(fs::is_directory(tmp));
    }
    EXPECT_FALSE(fs::exists(tmp)) << "nothing of the run is left in the root";

    // What a script left there stays, and so does the folder holding it.
    std::string used;
    {
        const CInstallScriptParser parser("tester");
        used = parser.FindVariable("TEMP_FOLDER")->value.StdString();
        TestTools::WriteText(used + "/left", "x");
    }
    EXPECT_TRUE(fs::exists(used + "/left"));
    // A folder that was there before is never the run's to remove.
    fs::remove_all(tmp);
    // Made afresh and left empty, so the folder's survival shows that being empty is not enough
    // for it to be removed; the run must also have created it.
    fs::create_directories(tmp);
    {
        const CInstallScriptParser parser("tester");
    }
    EXPECT_TRUE(fs::is_directory(tmp));
}

TEST(FolderMap, TheLogFolderMovesBelowTheRootLikeTheBuiltInFolders)
{
    OwnRoot root;
    const std::string r = root.Path();
    // The value is the text after "APPLICATION_LOGPATH, " and the folder is what the variable
    // holds after loading. Of two comma-separated fields the last one counts. A path already below
    // the root is not prefixed twice, and a relative one stays as it is.
    struct Case
    {
        const char* value;
        std::string folder;
    } cases[] = {
        {"/var/log/Torva2", r + "/var/log/Torva2"},
        {"unused, /Library/Logs/Vendrasil", r + "/Library/Logs/Vendrasil"},
        {"x, $USER_APP_SUPPORT$/Logs", r + "/home/tester/.local/share/Logs"},
        {"/KEEP/var/log/Torva2", r + "/var/log/Torva2"}, // below the root already
        {"Logs/relative", "Logs/relative"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        std::string value = c.value;
        // The root is known only at run time, so the five characters "/KEEP" hold its place:
        // "/KEEP/var/log/Torva2" becomes the root followed by "/var/log/Torva2".
        if (value.rfind("/KEEP", 0) == 0) value.replace(0, 5, r);
        // The empty {Variables} block is needed, because loading refuses {Pages} unless both
        // blocks before it are defined.
        const std::string script = EngineTests::WriteScript(
            "logpath.kro", "{Dorvane}\n{Variables}\n{GlobalSetup}\nAPPLICATION_NAME, Torva2\nAPPLICATION_LOGPATH, " +
                               value + "\n{Pages}\nWelcome, hello\n");
        CInstallScriptParser parser("tester");
        ASSERT_TRUE(parser.Load(script));
        EXPECT_EQ(parser.FindVariable("APPLICATION_LOGPATH")->value.StdString(), c.folder);
    }
}

// Takes the real process facts but places the program inside a bundle on a disc. The empty string
// from MakeRunFolder stands for a run folder that was not made, which leaves TEMP_FOLDER empty.
class BundleFacts : public InstallerFolders::IFacts
{
public:
    const VFoundation::Platform::IFolderFacts& Process() const override
    {
        return VFoundation::Platform::SystemFolderFacts();
    }
    std::string ApplicationPath() const override { return "/media/dvd/Dorvane.app/Contents/x86_64-linux/Dorvane"; }
    std::string MakeRunFolder(const std::string&) const override { return std::string(); }
};

TEST(FolderMap, WorkingFolderHoldsTheInstallersBundle)
{
    const BundleFacts facts;
    const CInstallScriptParser parser("tester", facts);
    // Four components are cut from the program's path: Dorvane, x86_64-linux, Contents and
    // Dorvane.app, which leaves "/media/dvd".
    EXPECT_EQ(parser.FindVariable("CWD_FOLDER")->value, "/media/dvd");
    EXPECT_EQ(parser.FindVariable("TEMP_FOLDER")->value, "");
    // A relative path keeps what it cannot cut.
    EXPECT_EQ(InstallerFolders::BundleParentFolder("Dorvane.app/Contents/x86_64-linux/Dorvane").StdString(),
              "Dorvane.app");
}

// Drops the one line that must differ between two runs, since each parser makes a run folder of
// its own. A dump without that line comes back unchanged.
std::string WithoutTempFolder(const std::string& dump)
{
    const size_t at = dump.find("variable TEMP_FOLDER=");
    if (at == std::string::npos) return dump;
    return dump.substr(0, at) + dump.substr(dump.find('\n', at) + 1);
}

TEST(FolderMap, KroRunPrintsTheLibrarysDump)
{
    const std::string script = EngineTests::WriteScript(
        "driver.kro", "{Dorvane}\n{Variables}\nDEST, $VST_FOLDER$/Torva2\n{GlobalSetup}\nAPPLICATION_NAME, Torva2\n"
                      "{Pages}\nWelcome, hello\n{PreRun}\nNoOp\n{Exclusive}\nA\n{MainInstall}\n"
                      "{Section}, 99, Core, Core files, Optional, MACOSX\nNoOp\nSkipInstructions, 1, 1\n");
    CInstallScriptParser parser("tester");
    ASSERT_TRUE(parser.Load(script));
    const std::string output = TestTools::TempPath("kro_run.txt");
    ASSERT_EQ(TestTools::RunWithOutput({KRO_RUN_PROGRAM, "-u", "tester", script}, output), 0);
    const std::string printed = TestTools::ReadText(output);
    // The program's output is the library's dump plus one closing line about the {PreRun} block,
    // so a change to the dump format needs no change here.
    EXPECT_EQ(WithoutTempFolder(printed), WithoutTempFolder(DumpScriptModel(parser)) + "prerun show-window=1\n");
    EXPECT_NE(printed.find("variable TEMP_FOLDER=" + InstallRoot() + "/tmp/Dorvane-"), std::string::npos);

    TestTools::WriteText(TestTools::TempPath("bad.kro"), "{Dorvane}\n{Pages}\n");
    // Both failures exit with 1 and the text tells them apart: a script that breaks a rule prints
    // the rule, a file that is not there prints "load false".
    EXPECT_EQ(TestTools::RunWithOutput({KRO_RUN_PROGRAM, TestTools::TempPath("bad.kro")}, output), 1);
    EXPECT_EQ(TestTools::ReadText(output),
              "error Variables and Global setup must have been defined before the pages section\n");
    EXPECT_EQ(TestTools::RunWithOutput({KRO_RUN_PROGRAM, TestTools::TempPath("missing.kro")}, output), 1);
    EXPECT_EQ(TestTools::ReadText(output), "load false\n");
}

} // namespace
