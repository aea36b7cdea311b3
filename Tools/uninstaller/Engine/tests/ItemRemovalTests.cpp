// Removal of each entry kind on real items under the test's root: the rules
// per kind as one table, links that must never be followed, the tree removal
// and the package test, and preference values in both scopes.
#include "PlatformFiles.h"
#include "PlatformPreferences.h"
#include "StderrCapture.h"
#include "UninstallTestSupport.h"
#include "VFileManager.h"
#include "UIDScope.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

using namespace UninstallTests;
using VFoundation::VFileManager;

// Parses one record line straight into an entry, with no record file and no
// CUninstallScriptParser::Load. EXPECT_TRUE doesn't stop the test, so a line that fails to parse
// still hands back its option and the caller's Remove runs on it.
VFoundation::VObjectRef<CUninstallScriptParser::CUninstallOption> Option(const std::string& line)
{
    auto option = VFoundation::MakeRef<CUninstallScriptParser::CUninstallOption>();
    EXPECT_TRUE(option->ParseLine(line.c_str())) << line;
    return option;
}

// Builds the shape the manual bundle check looks for: a binaries folder beside Resources under
// Contents. The binaries argument is the folder's name, so "MacOS" and "x86_64-linux" give two
// bundles that differ in nothing else. It relies on MakeFile creating the folders above each file.
void MakeBundle(const std::string& path, const char* binaries)
{
    MakeFile(path + "/Contents/" + binaries + "/Thing", "elf");
    MakeFile(path + "/Contents/Resources/Icon.png", "png");
    MakeFile(path + "/Contents/Info.plist", "<plist/>");
}

// One row: make sets the item up, Remove runs once, then check looks at the disk. The result is
// kept apart from the check because true doesn't mean the item is gone: a [Folder] entry that
// still holds a file returns true and stays where it is.
struct RemovalCase
{
    const char* name;
    const char* tag;
    const char* item; // below the case's folder
    // Gets the full path of the item, not its folder. An empty function leaves the item missing,
    // which is how the vanished rows are made.
    std::function<void(const std::string& path)> make;
    bool result;
    std::function<void(const std::string& path)> check;
};

// The rows share one trash, so the names looked up in it must stay distinct: a second Kick.wav row
// could pass on the file the first one left there.
TEST(ItemRemoval, EachKindsRuleOnRealItems)
{
    const RemovalCase cases[] = {
        {"a plain file goes to the trash", "[File]", "Kick.wav", [](auto& p) { MakeFile(p); }, true,
         [](auto& p) {
             EXPECT_FALSE(Exists(p));
             EXPECT_TRUE(InTrash("Kick.wav"));
         }},
        {"a bundle with our binaries folder is deleted outright", "[File]", "Torva2.vst",
         [](auto& p) { MakeBundle(p, "x86_64-linux"); }, true,
         [](auto& p) {
             // Moving to the trash would empty this path just as well, so the next check on the
             // trash's files folder is what tells outright deletion from a move.
             EXPECT_FALSE(Exists(p));
             EXPECT_FALSE(Exists(TrashFolder() + "/files/Torva2.vst"));
         }},
        {"a bundle with MacOS is deleted outright", "[File]", "Old.app", [](auto& p) { MakeBundle(p, "MacOS"); }, true,
         [](auto& p) { EXPECT_FALSE(Exists(p)); }},
        {"a folder of another shape goes to the trash", "[File]", "Loose",
         [](auto& p) { MakeFile(p + "/Contents/Resources/a"); }, true,
         [](auto& p) {
             // Loose has Contents/Resources but no binaries folder beside it, so it doesn't pass
             // as a bundle and takes the route of a plain item.
             EXPECT_FALSE(Exists(p));
             EXPECT_TRUE(InTrash("Loose"));
         }},
        {"a vanished file is success", "[File]", "Gone.wav", [](auto&) {}, true, [](auto&) {}},
        {"a vanished folder above is success", "[File]", "NoFolder/Gone.wav", [](auto&) {}, true, [](auto&) {}},
        {"a shared file goes to the trash", "[Shared]", "Shared.so", [](auto& p) { MakeFile(p); }, true,
         [](auto&) { EXPECT_TRUE(InTrash("Shared.so")); }},
        {"a folder holding a file stays", "[Folder]", "Kits", [](auto& p) { MakeFile(p + "/Mine.kit"); }, true,
         [](auto& p) { EXPECT_TRUE(Exists(p + "/Mine.kit")); }},
        {"a hidden entry keeps a folder too", "[Folder]", "Hidden", [](auto& p) { MakeFile(p + "/.keep"); }, true,
         [](auto& p) { EXPECT_TRUE(Exists(p + "/.keep")); }},
        {"an empty folder is removed", "[Folder]", "Empty", [](auto& p) { fs::create_directories(p); }, true,
         [](auto& p) { EXPECT_FALSE(Exists(p)); }},
        {"a non-empty package fails", "[Folder]", "Pack.bundle", [](auto& p) { MakeFile(p + "/Contents/a"); }, false,
         [](auto& p) { EXPECT_TRUE(Exists(p + "/Contents/a")); }},
        {"an empty package is removed", "[Folder]", "Empty.component", [](auto& p) { fs::create_directories(p); },
         true, [](auto& p) { EXPECT_FALSE(Exists(p)); }},
        {"a file where a folder was stays", "[Folder]", "NotAFolder", [](auto& p) { MakeFile(p); }, true,
         [](auto& p) { EXPECT_TRUE(Exists(p)); }},
        {"a vanished folder is success", "[Folder]", "GoneFolder", [](auto&) {}, true, [](auto&) {}},
        {"an item named rsrc is left alone", "[File]", "Thing/rsrc", [](auto& p) { MakeFile(p); }, true,
         [](auto& p) { EXPECT_TRUE(Exists(p)); }},
        {"a folder whose name only starts with rsrc is removed", "[Folder]", "rsrcdata",
         [](auto& p) { fs::create_directories(p); }, true, [](auto& p) { EXPECT_FALSE(Exists(p)); }},
        {"a file inside a folder rsrc is removed", "[File]", "rsrc/Sound.wav", [](auto& p) { MakeFile(p); }, true,
         [](auto& p) { EXPECT_FALSE(Exists(p)); }},
        {"a RegisterDLL entry does nothing", "[RegisterDLL]", "Lib.dll", [](auto& p) { MakeFile(p); }, true,
         [](auto& p) { EXPECT_TRUE(Exists(p)); }},
        {"a bundle holding a hidden file is emptied, then fails", "[File]", "Hidden.app",
         [](auto& p) {
             // Deletion takes the visible Contents first and leaves .DS_Store, so the bundle's own
             // folder isn't empty and can't be removed. Remove then returns false with the bundle
             // already half gone: a failure doesn't put anything back.
             MakeBundle(p, "MacOS");
             MakeFile(p + "/.DS_Store");
         },
         false,
         [](auto& p) {
             EXPECT_TRUE(Exists(p + "/.DS_Store"));
             EXPECT_FALSE(Exists(p + "/Contents"));
         }},
    };
    const std::string base = Folder("kinds");
    int index = 0;
    for (const RemovalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The index is raised here and only read on the next line, so the two must stay in this
        // order. The sixth row gets kinds/6/NoFolder/Gone.wav while only kinds/6 is created, which
        // leaves the folder above the item missing as that row wants.
        const std::string path = base + "/" + std::to_string(++index) + "/" + c.item;
        fs::create_directories(base + "/" + std::to_string(index));
        c.make(path);
        auto option = Option(std::string(c.tag) + "," + path);
        // EXPECT rather than ASSERT, so a wrong result still lets the check report the state on
        // disk, and the later rows still run.
        EXPECT_EQ(option->Remove("tester"), c.result);
        c.check(path);
    }
}

// Pins the exact text and order of the messages. The bundle gives three (manual check, Contents
// found, binaries and Resources found) and the plain file two, so a change to the wording or to
// the order of the checks in the engine has to be matched here.
TEST(ItemRemoval, TheBundleCheckIsReportedOnStandardError)
{
    const std::string base = Folder("messages");
    MakeBundle(base + "/B.vst", "x86_64-linux");
    MakeFile(base + "/f.txt");
    // Started after the items are made, so that only what the two removals print is compared.
    TorvaTest::StderrCapture capture;
    EXPECT_TRUE(Option("[File]," + base + "/B.vst")->Remove("tester"));
    EXPECT_TRUE(Option("[File]," + base + "/f.txt")->Remove("tester"));
    // The x86_64-linux bundle is reported with the same "MacOS and Resources exist" wording as a
    // MacOS one; only the path after it shows which binaries folder was found.
    EXPECT_EQ(capture.Finish(), "Its not a bundle using the bundle check methd.. manual check " + base +
                                  "/B.vst...\nContents exist " + base + "/B.vst/Contents...\nMacOS and Resources exist " +
                                  base + "/B.vst/Contents/x86_64-linux...\nIts not a bundle using the bundle check "
                                  "methd.. manual check " + base + "/f.txt...\nFile but not bundle...\n");
}

// Separates two cases: a link somewhere above the entry makes Remove fail, while a link that is
// the entry itself is removed without touching its target. The outside folder stands for data that
// isn't the product's, and its files are checked after each stage.
TEST(ItemRemoval, ALinkPlantedForAnInstalledFolderIsRemovedAsALink)
{
    const std::string base = Folder("planted");
    const std::string outside = Folder("outside-the-product");
    MakeFile(outside + "/Precious.wav");
    MakeFile(outside + "/Sub/Deep.wav");
    // Installed: Sounds and Sounds/Precious.wav; then Sounds was swapped for a link.
    fs::create_directory_symlink(outside, base + "/Sounds");
    EXPECT_FALSE(Option("[File]," + base + "/Sounds/Precious.wav")->Remove("tester"))
        << "a link above the entry fails it";
    EXPECT_FALSE(Option("[Folder]," + base + "/Sounds/Sub")->Remove("tester"));
    // Here the last component is the link, so only the link goes. The outside folder isn't empty,
    // so following the link would have kept it under the rule for folders that hold files.
    EXPECT_TRUE(Option("[Folder]," + base + "/Sounds")->Remove("tester"));
    EXPECT_FALSE(Exists(base + "/Sounds"));
    EXPECT_TRUE(Exists(outside + "/Precious.wav"));
    EXPECT_TRUE(Exists(outside + "/Sub/Deep.wav"));

    // A link planted as a bundle's inner folder is deleted, not descended.
    MakeBundle(base + "/P.app", "MacOS");
    // MakeBundle has made a real Resources folder, which must go before a link can take its name.
    // With Resources a link, P.app no longer counts as a bundle to delete outright.
    fs::remove_all(base + "/P.app/Contents/Resources");
    fs::create_directory_symlink(outside, base + "/P.app/Contents/Resources");
    EXPECT_TRUE(Option("[File]," + base + "/P.app")->Remove("tester")) << "moved to the trash, link and all";
    EXPECT_TRUE(Exists(outside + "/Precious.wav"));
    // Q.app keeps a real Resources folder, so it does pass as a bundle and is deleted entry by
    // entry. The link lies one level deeper and must be unlinked there; descending into it would
    // delete Precious.wav and Sub/Deep.wav.
    MakeBundle(base + "/Q.app", "MacOS");
    fs::create_directory_symlink(outside, base + "/Q.app/Contents/Resources/Linked");
    EXPECT_TRUE(Option("[File]," + base + "/Q.app")->Remove("tester"));
    EXPECT_FALSE(Exists(base + "/Q.app"));
    EXPECT_TRUE(Exists(outside + "/Precious.wav"));
    EXPECT_TRUE(Exists(outside + "/Sub/Deep.wav"));
}

// Calls the platform function directly, below the entry rules, so the refusal is shown to come
// from MoveToTrash itself and not only from Remove.
TEST(ItemRemoval, ATrashMoveThroughALinkedFolderIsRefused)
{
    const std::string base = Folder("trash-link");
    const std::string outside = Folder("trash-link-outside");
    MakeFile(outside + "/Elsewhere.wav");
    fs::create_directory_symlink(outside, base + "/Linked");
    const auto facts = VFoundation::Platform::SystemTrashFacts();
    EXPECT_FALSE(VFoundation::Platform::MoveToTrash(base + "/Linked/Elsewhere.wav", facts, true));
    EXPECT_TRUE(Exists(outside + "/Elsewhere.wav"));
    // A missing item is a failure at this level, whereas Remove on an entry for a vanished file
    // reports success. A caller that wants the milder answer has to tell the two apart itself.
    EXPECT_FALSE(VFoundation::Platform::MoveToTrash(base + "/Missing.wav", facts, true));
    // The link itself is an item of its own.
    EXPECT_TRUE(VFoundation::Platform::MoveToTrash(base + "/Linked", facts, true));
    EXPECT_FALSE(Exists(base + "/Linked"));
    EXPECT_TRUE(Exists(outside + "/Elsewhere.wav"));
    EXPECT_TRUE(InTrash("Linked"));
}

// Covers three things in turn: a full removal with a link inside the tree, the paths that are
// refused before anything is deleted, and a removal that fails halfway.
TEST(RemoveDirectoryTree, DeletesVisibleEntriesAndNeverFollowsALink)
{
    const std::string base = Folder("tree");
    const std::string outside = Folder("tree-outside");
    MakeFile(outside + "/keep");
    MakeFile(base + "/T/a/b/c.txt");
    MakeFile(base + "/T/z.txt");
    // Placed two levels down, so the rule is tested during the descent and not just on the path
    // passed in.
    fs::create_directory_symlink(outside, base + "/T/a/link");
    EXPECT_TRUE(VFileManager::RemoveDirectoryTreeAtPath((base + "/T").c_str()));
    EXPECT_FALSE(Exists(base + "/T"));
    EXPECT_TRUE(Exists(outside + "/keep"));
    EXPECT_FALSE(Exists(TrashFolder() + "/files/z.txt")) << "deleted at once";

    // Refused: no folder, a link itself, a link above, the root.
    MakeFile(base + "/file");
    fs::create_directories(base + "/real/inner");
    fs::create_directory_symlink(base + "/real", base + "/alias");
    // The last path is the real root of the file system, so the refusal has to come before the
    // first deletion. The path alias/inner names a real folder but reaches it through a link, and
    // the check after the loop shows that real/inner survived.
    for (const std::string& path : {base + "/file", base + "/alias", base + "/alias/inner", base + "/missing",
                                    std::string("/")})
        EXPECT_FALSE(VFileManager::RemoveDirectoryTreeAtPath(path.c_str())) << path;
    EXPECT_TRUE(Exists(base + "/real/inner"));

    // The first failure ends it: a hidden file keeps its folder and those above.
    MakeFile(base + "/H/a/.hidden");
    MakeFile(base + "/H/a/seen");
    MakeFile(base + "/H/b/later");
    // The hidden file isn't deleted, so removing folder a fails after its visible file has gone,
    // and the failure ends the walk before b. The last two checks rely on a being visited before
    // b.
    EXPECT_FALSE(VFileManager::RemoveDirectoryTreeAtPath((base + "/H").c_str()));
    EXPECT_TRUE(Exists(base + "/H/a/.hidden"));
    EXPECT_FALSE(Exists(base + "/H/a/seen"));
    EXPECT_TRUE(Exists(base + "/H/b/later")) << "entries after the failure are left";
}

// A folder counts as a package through either sign alone: the empty folders pass by extension, and
// Plain passes by Contents/Info.plist with no extension at all.
TEST(RemoveDirectoryTree, PackagesAreKnownByExtensionOrInfoFile)
{
    const std::string base = Folder("packages");
    // F.VST is in capitals to show that the extension is matched without regard to case.
    for (const char* name : {"A.app", "B.bundle", "C.vst", "D.component", "E.plugin", "F.VST"})
        fs::create_directories(base + "/" + name);
    MakeFile(base + "/Plain/Contents/Info.plist");
    fs::create_directories(base + "/NoInfo/Contents");
    fs::create_directories(base + "/Other.txt");
    // A package name isn't enough: this plain file and the link below it both end in .app and must
    // be turned down, the link even though it points to a real package.
    MakeFile(base + "/file.app");
    fs::create_directory_symlink(base + "/A.app", base + "/Link.app");
    for (const char* name : {"A.app", "B.bundle", "C.vst", "D.component", "E.plugin", "F.VST", "Plain"})
        EXPECT_TRUE(VFileManager::IsFilePackageAtPath((base + "/" + name).c_str())) << name;
    for (const char* name : {"NoInfo", "Other.txt", "file.app", "Link.app", "missing.app"})
        EXPECT_FALSE(VFileManager::IsFilePackageAtPath((base + "/" + name).c_str())) << name;
}

class RegistryRemoval : public ::testing::Test
{
protected:
    std::string m_domain = "com.vendrasil.UninstallTest";

    // The result of the read is ignored, so "absent" comes back only because a failed read leaves
    // the value as it was. Don't store the text "absent" in a test, since it couldn't be told from
    // a missing key. The last argument picks the scope: true for the user's values, false for the
    // machine's.
    static std::string Read(const std::string& domain, const char* key, bool user)
    {
        VFoundation::SString value("absent");
        VFoundation::VRegistry(domain.c_str()).ReadStringForKeyInScope(key, value, user);
        return value.StdString();
    }
};

TEST_F(RegistryRemoval, AValueIsRemovedOnlyWhenItIsSet)
{
    VFoundation::VRegistry store(m_domain.c_str());
    ASSERT_TRUE(store.WriteStringForKeyInScope("Path", "/opt/Torva2", false));
    ASSERT_TRUE(store.WriteStringForKeyInScope("Keep", "1", false));
    EXPECT_TRUE(Option("[Registry]," + m_domain + ",Path,/opt/Torva2,machine")->Remove("tester"));
    EXPECT_EQ(Read(m_domain, "Path", false), "absent");
    EXPECT_EQ(Read(m_domain, "Keep", false), "1");

    // No longer set: success without touching the file.
    const std::string file = VFoundation::Platform::PreferenceFilePath(VFoundation::Platform::PreferenceScope::kAllUsers,
                                                                       m_domain);
    // Taken after the first removal, because that one rewrites the file. The time is compared as
    // well as the text, since a rewrite with the same bytes would pass on the text alone.
    const std::string before = TestTools::ReadText(file);
    const auto changed = fs::last_write_time(file);
    EXPECT_TRUE(Option("[Registry]," + m_domain + ",Path,x,machine")->Remove("tester"));
    EXPECT_EQ(TestTools::ReadText(file), before);
    EXPECT_EQ(fs::last_write_time(file), changed);
    // A domain with no file at all is success too, and the removal must not create an empty file
    // on the way.
    EXPECT_TRUE(Option("[Registry],com.vendrasil.NeverWritten,Path,x,machine")->Remove("tester"));
    EXPECT_FALSE(Exists(VFoundation::Platform::PreferenceFilePath(VFoundation::Platform::PreferenceScope::kAllUsers,
                                                                  "com.vendrasil.NeverWritten")));
}

TEST_F(RegistryRemoval, UserValuesAreRemovedAsTheUserOrNotAtAll)
{
    // Acting as another user needs root, so an ordinary run checks only its own value and leaves
    // the rest.
    if (geteuid() != 0)
    {
        // Without rights the user's own values are this process's.
        VFoundation::VRegistry(m_domain.c_str()).WriteStringForKeyInScope("Mine", "v", true);
        EXPECT_TRUE(Option("[Registry]," + m_domain + ",Mine,v,user")->Remove("tester"));
        EXPECT_EQ(Read(m_domain, "Mine", true), "absent");
        return;
    }
    // The test acts as nobody further down, so that user must be able to pass through the root
    // folder to reach its home. The home is also given to nobody, or the preference file couldn't
    // be created in it.
    chmod(InstallRoot().c_str(), 0755);
    const std::string home = InstallRoot() + "/home/nobody";
    fs::create_directories(home);
    ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    const std::string userFile = home + "/.config/preferences/" + m_domain + ".xml";
    {
        // The write must happen inside this scope: user values belong to whoever the process acts
        // as, and the next write, after the block, goes to root's own store under the same key.
        UIDScope asUser("nobody", true);
        ASSERT_TRUE(asUser.IsActingAs());
        ASSERT_TRUE(VFoundation::VRegistry(m_domain.c_str()).WriteStringForKeyInScope("Who", "u", true));
    }
    // Root's own value of the same key must survive every refusal below.
    ASSERT_TRUE(VFoundation::VRegistry(m_domain.c_str()).WriteStringForKeyInScope("Who", "root's", true));
    // A name that can't be found and an empty name must both fail. Falling back to the process's
    // own user would delete root's value, which the line after the loop rules out.
    for (const char* user : {"no-such-user-here", ""})
        EXPECT_FALSE(Option("[Registry]," + m_domain + ",Who,u,user")->Remove(user)) << user;
    EXPECT_EQ(Read(m_domain, "Who", true), "root's");

    EXPECT_TRUE(Option("[Registry]," + m_domain + ",Who,u,user")->Remove("nobody"));
    EXPECT_EQ(Read(m_domain, "Who", true), "root's");
    EXPECT_TRUE(Exists(userFile));
    struct stat status {};
    // Removing a value as root would leave the file owned by root, and the user could then no
    // longer change their own preferences.
    ASSERT_EQ(lstat(userFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody) << "rewritten as the user";
    {
        UIDScope asUser("nobody", true);
        EXPECT_EQ(Read(m_domain, "Who", true), "absent");
    }
}

} // namespace
