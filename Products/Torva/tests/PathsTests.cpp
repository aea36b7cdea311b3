/*
 * Each test calls the path functions against a folder tree of its own and checks two things: the
 * returned string, and what the call left on disk. A Layout builds that tree and redirects the
 * home folder, the data folder and the module's executable path into it, so it has to exist before
 * the Paths calls under test. These redirections, the umask and the stored options are
 * process-wide, so a test that changes one affects whatever runs after it until the value is set
 * again. The modes expected below assume the umask of 022 that the fixture sets.
 */
#include "Paths.h"

#include "Application.h"
#include "OptionKeys.h"
#include "Options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// TORVA_TEST_ROOT must be set: getenv gives null for a missing name, and a std::string cannot be
// built from null.
std::string TestRoot()
{
    return std::getenv("TORVA_TEST_ROOT");
}

// lstat looks at the entry itself, so a link that leads to a folder does not count as a folder
// here.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A link whose target is gone still exists by this test, because lstat does not follow it.
bool Exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Drops the file type and keeps the permission, set-id and sticky bits: 040755 becomes 0755. A
// missing path gives 0, because st starts zeroed and lstat then leaves no mode in it.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Points the user's folders and the module's executable into a fresh folder
// of the test's own, as a host loading the bundle from there would see them.
struct Layout
{
    // The other three strings are built from base, so base has to stay first in the member
    // declaration, which sets the order of initialisation.
    explicit Layout(const std::string& name)
        : base(TestRoot() + "/" + name), home(base + "/home"), data(base + "/data"),
          bundle(base + "/Plug-Ins/Torva2.vst/Contents")
    {
        // An existing folder is accepted and not emptied, so checks that something was not made
        // need a test root without leftovers.
        fs::create_directories(home);
        fs::create_directories(data);
        fs::create_directories(bundle + "/x86_64-linux");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           (bundle + "/x86_64-linux/Torva2.so").c_str());
    }
    // Clears the executable path so that a later test does not find this layout's bundle.
    ~Layout() { Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, ""); }

    // The constructor makes data but not this folder below it, which lets a test see whether a
    // call created it.
    std::string Root() const { return data + "/Vendrasil/Torva2"; }
    std::string Documents() const { return home + "/Documents/Vendrasil/Torva2"; }

    std::string base, home, data, bundle;
};

class PathsTest : public testing::Test
{
protected:
    // umask returns the mask it replaces, which TearDown puts back. With 022 a folder asked for as
    // 0777 comes out as 0755.
    void SetUp() override { m_oldMask = umask(022); }
    void TearDown() override { umask(m_oldMask); }

    mode_t m_oldMask = 0;
};

} // namespace

TEST_F(PathsTest, EveryOperationGivesItsPathAndCreatesOnlyItsOwnFolders)
{
    enum Base
    {
        kBundle,
        kRoot,
        kDocuments,
    };
    struct Case
    {
        const char* what;
        // Deferred, so the path is worked out after the row's Layout is in place, and can be asked
        // for a second time.
        std::function<SString()> call;
        Base base;
        const char* rest; // below the base, "" for the base itself
        mode_t createdMode;  // 0: must not be created
    };
    const Case cases[] = {
        {"bundle", [] { return Paths::GetBundlePath(); }, kBundle, "", 0},
        {"resources", [] { return Paths::GetResourcePath(); }, kBundle, "/Resources/Resources", 0},
        {"factory content", [] { return Paths::GetSystemFolderPath(); }, kBundle, "/Resources", 0},
        {"metronomes", [] { return Paths::GetMetronomesPath(); }, kBundle, "/Resources/Metronomes", 0},
        {"root", [] { return Paths::GetUserLocalRootPath(); }, kRoot, "", 0},
        {"user system", [] { return Paths::GetUserLocalSystemPath(); }, kRoot, "/System", 0},
        {"temp", [] { return Paths::GetTempPath(); }, kRoot, "/Temp", 0700},
        {"searches", [] { return Paths::GetSearchesPath(); }, kRoot, "/Searches", 0755},
        {"factory shortlists", [] { return Paths::GetShortlistsPath(true); }, kBundle, "/Resources/Shortlists", 0755},
        {"user shortlists", [] { return Paths::GetShortlistsPath(false); }, kRoot, "/Shortlists", 0755},
        {"factory swing", [] { return Paths::GetSwingTemplatePath(true); }, kBundle, "/Resources/Swing Templates",
         0755},
        {"user swing", [] { return Paths::GetSwingTemplatePath(false); }, kRoot, "/System/Swing Templates", 0755},
        {"pattern templates", [] { return Paths::GetPatternTemplatePath(); }, kBundle, "/Resources/Pattern Templates",
         0755},
        {"recordings", [] { return Paths::GetTempSamplesPath(); }, kRoot, "/Recorded Samples", 0},
        {"message logs", [] { return Paths::GetMessageLogPath(); }, kRoot, "/MessageLogs", 0},
        {"content packs", [] { return Paths::GetContentPackDatabasePath(); }, kRoot, "/System/ContentPacks.xml", 0},
        {"favourites", [] { return Paths::GetFavouritesPath(); }, kRoot, "/System/Favourites.xml", 0},
        {"searches file", [] { return Paths::GetSearchDatabasePath(); }, kRoot, "/System/Searches.xml", 0},
        {"shortlists file", [] { return Paths::GetShortlistsDatabasePath(); }, kRoot, "/System/Shortlists.xml", 0},
        {"default preset", [] { return Paths::GetDefaultPresetPath(); }, kRoot, "/System/DefaultPreset.torva", 0},
        {"documents", [] { return Paths::GetUserLocalDocumentsPath(); }, kDocuments, "", 0},
        {"default documents", [] { return Paths::GetDefaultUserDocumentsFolder(); }, kDocuments, "", 0},
        {"user styles", [] { return Paths::GetGlobalStylesPath(true); }, kDocuments, "/Styles", 0},
        {"factory styles", [] { return Paths::GetGlobalStylesPath(false); }, kBundle, "/Resources/Resources/Styles", 0},
        {"factory effects", [] { return Paths::GetSystemEffectsPath(); }, kBundle, "/Resources/Effects", 0},
        {"user effects", [] { return Paths::GetUserEffectsPath(); }, kDocuments, "/Effects", 0},
        {"factory chains", [] { return Paths::GetSystemEffectsChainPath(); }, kBundle, "/Resources/Effect Chains", 0},
        {"user chains", [] { return Paths::GetUserEffectsChainPath(); }, kDocuments, "/Effect Chains", 0},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new tree for each row (row0, row1 and so on), so a folder made by one row cannot pass
        // for the work of another.
        const Layout layout("row" + std::to_string(row++));
        const std::string base = c.base == kBundle ? layout.bundle : c.base == kRoot ? layout.Root() : layout.Documents();
        const std::string expected = base + c.rest;

        EXPECT_EQ(c.call().StdString(), expected);
        if (c.createdMode == 0)
        {
            // The bundle folder is there already, made by Layout, so its own row cannot ask for
            // its absence.
            if (expected != layout.bundle)
            {
                EXPECT_FALSE(Exists(expected)) << expected;
            }
            EXPECT_FALSE(Exists(layout.Root())) << "the root was made";
            EXPECT_FALSE(Exists(layout.Documents())) << "the documents root was made";
        }
        else
        {
            // The mode checks below need the folder, so a missing one ends the test here.
            ASSERT_TRUE(IsFolder(expected));
            EXPECT_EQ(ModeOf(expected), c.createdMode);
            // The parents it had to make are ordinary folders.
            EXPECT_EQ(ModeOf(fs::path(expected).parent_path()), 0755u);
            // A second call finds it and keeps it.
            EXPECT_EQ(c.call().StdString(), expected);
        }
    }
}

TEST_F(PathsTest, TheDocumentsSettingMovesUserContentButNotTheDefault)
{
    const Layout layout("documents");
    // This folder is not created: the functions are expected to name it whether or not it exists.
    const std::string elsewhere = layout.base + "/Music/Torva";
    ASSERT_TRUE(Options::WriteString(OptionKeys::kOptionKeyGlobalLocalPath, elsewhere.c_str()));

    EXPECT_EQ(Paths::GetUserLocalDocumentsPath().StdString(), elsewhere);
    EXPECT_EQ(Paths::GetUserEffectsPath().StdString(), elsewhere + "/Effects");
    EXPECT_EQ(Paths::GetUserEffectsChainPath().StdString(), elsewhere + "/Effect Chains");
    EXPECT_EQ(Paths::GetGlobalStylesPath(true).StdString(), elsewhere + "/Styles");
    EXPECT_EQ(Paths::GetDefaultUserDocumentsFolder().StdString(), layout.Documents());
    // Factory folders stay in the bundle.
    EXPECT_EQ(Paths::GetGlobalStylesPath(false).StdString(), layout.bundle + "/Resources/Resources/Styles");
    EXPECT_EQ(Paths::GetSystemEffectsPath().StdString(), layout.bundle + "/Resources/Effects");

    // An emptied setting falls back to the default instead of a relative path.
    ASSERT_TRUE(Options::WriteString(OptionKeys::kOptionKeyGlobalLocalPath, ""));
    EXPECT_EQ(Paths::GetUserEffectsPath().StdString(), layout.Documents() + "/Effects");
}

TEST_F(PathsTest, TemporaryAndLogFoldersStayPrivate)
{
    const Layout layout("private");
    // Asking for the log path makes nothing. ConstructFolderAsRequired does, and it gives this
    // path 0700 where the umask alone would allow 0755.
    const std::string logs = Paths::GetMessageLogPath().StdString();
    EXPECT_FALSE(Exists(logs));
    EXPECT_TRUE(Paths::ConstructFolderAsRequired(SString(logs)));
    EXPECT_EQ(ModeOf(logs), 0700u);

    // A temporary folder left open to others is closed again.
    const std::string temp = layout.Root() + "/Temp";
    fs::create_directories(temp);
    // chmod ignores the umask, so the folder really is 0777 before the call that must narrow it.
    chmod(temp.c_str(), 0777);
    EXPECT_EQ(Paths::GetTempPath().StdString(), temp);
    EXPECT_EQ(ModeOf(temp), 0700u);

    // A link planted in its place is refused, and nothing is made through it.
    const std::string target = layout.base + "/elsewhere";
    fs::create_directories(target);
    // The empty folder has to go first, since the link needs its name.
    fs::remove(temp);
    fs::create_directory_symlink(target, temp);
    EXPECT_FALSE(Paths::ConstructFolderAsRequired(SString(temp)));
    // Had the mode been applied through the link, the target would now be 0700.
    EXPECT_EQ(ModeOf(target), 0755u);
}

TEST_F(PathsTest, FoldersFollowTheUmaskAndRefuseWhatIsNoFolder)
{
    const Layout layout("umask");
    // A searches folder is 0755 under 022. Under 077 the same request loses the group and other
    // bits and gives 0700.
    umask(077);
    const std::string searches = Paths::GetSearchesPath().StdString();
    EXPECT_EQ(ModeOf(searches), 0700u);
    umask(022);

    const std::string file = layout.base + "/a file";
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Three refusals: a plain file in the folder's place, a plain file as a parent, and an empty
    // path. The call after them makes three missing levels at once.
    EXPECT_FALSE(Paths::ConstructFolderAsRequired(SString(file)));
    EXPECT_FALSE(Paths::ConstructFolderAsRequired(SString(file + "/below")));
    EXPECT_FALSE(Paths::ConstructFolderAsRequired(SString("")));
    EXPECT_TRUE(Paths::ConstructFolderAsRequired(SString(layout.base + "/a/b/c")));
    EXPECT_TRUE(IsFolder(layout.base + "/a/b/c"));
}

TEST_F(PathsTest, WithoutABundleNoFactoryPathIsGivenOrMade)
{
    const Layout layout("nobundle");
    // A factory path built on an empty bundle path could turn relative and land in the working
    // folder, so that is where the loop looks for a stray Resources folder.
    const std::string here = fs::current_path();
    // Two ways to have no bundle: no executable path at all, and a library that does not lie in a
    // Contents folder.
    for (const char* executable : {"", "/usr/lib/vst/Torva2.so"})
    {
        SCOPED_TRACE(executable);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable);
        EXPECT_TRUE(Paths::GetBundlePath().IsEmpty());
        EXPECT_TRUE(Paths::GetResourcePath().IsEmpty());
        EXPECT_TRUE(Paths::GetPatternTemplatePath().IsEmpty());
        EXPECT_TRUE(Paths::GetShortlistsPath(true).IsEmpty());
        EXPECT_TRUE(Paths::GetGlobalStylesPath(false).IsEmpty());
        EXPECT_FALSE(Exists(here + "/Resources"));
        // The user's folders do not depend on the bundle.
        EXPECT_EQ(Paths::GetShortlistsPath(false).StdString(), layout.Root() + "/Shortlists");
    }
}
