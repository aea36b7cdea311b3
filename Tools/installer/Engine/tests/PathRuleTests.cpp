// The path rules every path-taking instruction shares, under an install root
// of the test's own: a ".." component, an empty variable, a relative path and
// a folder that is a link out of the root are each refused with one failure
// row, and nothing changes outside the root. A link that stays inside the
// root is followed once, and the row and the record name the real place.
#include "FileInstructionTestSupport.h"

#include <map>
#include <unistd.h>

using namespace FileInstructionTests;

namespace {

// Built by appending: GCC 12 warns wrongly about a literal added to a string.
std::string Joined(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts) text.append(part);
    return text;
}

// Every file, folder and link below folder with what it holds or points at;
// the install's own log seals (var/lib below the root) are left out.
std::map<std::string, std::string> Listing(const std::string& folder)
{
    std::map<std::string, std::string> listing;
    std::error_code ignored;
    if (!fs::exists(folder, ignored)) return listing;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path& path = it->path();
        if (path == fs::path(folder) / "var")
        {
            it.disable_recursion_pending();
            continue;
        }
        if (fs::is_symlink(fs::symlink_status(path)))
            listing[path.string()] = Joined({"link ", fs::read_symlink(path).string()});
        else if (fs::is_directory(fs::symlink_status(path)))
            listing[path.string()] = Joined({"folder ", std::to_string(ModeOf(path.string()))});
        else
            listing[path.string()] = Joined({TestTools::ReadText(path.string()), " ", std::to_string(ModeOf(path.string()))});
    }
    return listing;
}

class PathRules : public FileInstructionTest
{
public:
    void SetUp() override
    {
        FileInstructionTest::SetUp();
        m_previousRoot = std::getenv("VENDRASIL_INSTALL_ROOT");
        fs::create_directories(P("@/root"));
        setenv("VENDRASIL_INSTALL_ROOT", P("@/root").c_str(), 1);
        char here[4096] = {};
        m_previousFolder = getcwd(here, sizeof here) ? here : "/";
        fs::create_directories(P("@/cwd"));
        ASSERT_EQ(chdir(P("@/cwd").c_str()), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(chdir(m_previousFolder.c_str()), 0);
        setenv("VENDRASIL_INSTALL_ROOT", m_previousRoot.c_str(), 1);
    }

    // A fresh tree: a source file and folder, a file outside the root that
    // a script must never reach, a link from inside the root to outside it
    // and one that stays inside.
    void Prepare()
    {
        for (const char* folder : {"@/root", "@/outside", "@/cwd", "@/src", "@/data"}) fs::remove_all(P(folder));
        fs::create_directories(P("@/root/real"));
        fs::create_directories(P("@/cwd"));
        File("@/src/a.txt", "payload");
        File("@/src/tree/b.txt", "tree");
        File("@/outside/keep.txt", "keep");
        File("@/outside/sub/x.txt", "keep");
        File("@/root/dest/keep.txt", "inside");
        File("@/root/dest/sub/x.txt", "inside");
        fs::create_directory_symlink(P("@/outside"), P("@/root/linked"));
        fs::create_directory_symlink(P("@/root/real"), P("@/root/linkin"));
        m_parser.variables.RemoveAllObjects();
        Variable("EMPTY", "");
        Variable("BLANK", "  ");
        Variable("HOLLOW", "$EMPTY$/sub");
        Variable("DEST", "@/root/dest");
    }

    std::string m_previousRoot;
    std::string m_previousFolder;
};

TEST_F(PathRules, EveryInstructionRefusesABadPathWithOneFailureRowAndChangesNothingOutsideTheRoot)
{
    // {} stands for the path under test.
    const std::vector<std::pair<const char*, const char*>> instructions = {
        {"WriteFile", "WriteFile, {}, hello, Overwrite"},
        {"WriteFile", "WriteFile, {}, more, Append"},
        {"CopyFile", "CopyFile, @/src/a.txt, {}"},
        {"CopyDirectory", "CopyDirectory, @/src/tree, {}, [recursive]"},
        {"CopyDirectory", "CopyDirectoryMT, @/src/tree, {}, [recursive]"},
        {"CreateDirectory", "CreateDirectory, {}"},
        {"DeleteFile", "DeleteFile, {}"},
        {"DeleteDirectory", "DeleteDirectory, {}, [recursive force]"},
        {"ChangePermissions", "ChangePermissions, {}, 700, recursive"},
        {"ChangeOwner", "ChangeOwner, {}, root, recursive"},
        {"RenameItem", "RenameItem, {}, @/root/dest/renamed"},
        {"RenameItem", "RenameItem, @/root/dest/keep.txt, {}"},
        {"CInstallRexDLLInstruction", "InstallREX, @/src/a.txt, {}"},
    };
    struct BadPath
    {
        const char* name;
        const char* path;
        const char* why; // the row after "<instruction>. "
    };
    const BadPath paths[] = {
        {"a parent component", "$DEST$/../../outside/keep.txt",
         "Path @/root/dest/../../outside/keep.txt is not a plain absolute path"},
        {"a current-folder component", "$DEST$/./keep.txt", "Path @/root/dest/./keep.txt is not a plain absolute path"},
        {"an empty variable", "$EMPTY$/keep.txt", "Path $EMPTY$/keep.txt uses the empty variable EMPTY"},
        {"a blank variable", "$BLANK$/keep.txt", "Path $BLANK$/keep.txt uses the empty variable BLANK"},
        {"an empty variable inside another", "$HOLLOW$/x.txt", "Path $HOLLOW$/x.txt uses the empty variable EMPTY"},
        {"a relative path", "keep.txt", "Path keep.txt is not a plain absolute path"},
        {"a relative path with folders", "sub/x.txt", "Path sub/x.txt is not a plain absolute path"},
        {"a folder linked out of the root", "@/root/linked/keep.txt",
         "Path @/root/linked/keep.txt leads to @/outside/keep.txt outside the install root @/root"},
        {"a missing folder below a link out of the root", "@/root/linked/new/keep.txt",
         "Path @/root/linked/new/keep.txt leads to @/outside/new/keep.txt outside the install root @/root"},
        {"an absolute path outside the root", "@/outside/sub",
         "Path @/outside/sub leads to @/outside/sub outside the install root @/root"},
    };
    for (const auto& [name, line] : instructions)
        for (const BadPath& bad : paths)
        {
            SCOPED_TRACE(Joined({line, " with ", bad.name}));
            Prepare();
            const auto outside = Listing(P("@/outside"));
            const auto inside = Listing(P("@/root"));
            std::string text = line;
            text.replace(text.find("{}"), 2, bad.path);
            const RunResult run = RunLine(text);
            EXPECT_FALSE(run.result);
            EXPECT_EQ(run.rows, std::vector<std::string>{Joined({"-", name, ". ", P(bad.why)})});
            EXPECT_TRUE(run.entries.empty());
            // Nothing written anywhere: not outside, not in the working
            // folder, not inside the root, not at the machine's root.
            EXPECT_EQ(Listing(P("@/outside")), outside);
            EXPECT_EQ(Listing(P("@/root")), inside);
            EXPECT_TRUE(Listing(P("@/cwd")).empty());
            EXPECT_TRUE(Listing(P("@/data")).empty());
            EXPECT_FALSE(fs::exists("/keep.txt"));
        }
}

TEST_F(PathRules, ALinkInsideTheRootIsFollowedOnceAndTheRealPlaceIsRecorded)
{
    Prepare();
    RunResult run = RunLine("WriteFile, @/root/linkin/serial.txt, 1234, Overwrite");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.rows, Expand({"+WriteFile. Path=@/root/real/serial.txt, value=1234"}));

    run = RunLine("CopyFile, @/src/a.txt, @/root/linkin/a.txt");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.entries, Expand({"[File],@/root/real/a.txt"}));

    run = RunLine("CopyDirectory, @/src/tree, @/root/linkin/tree, [recursive]");
    EXPECT_TRUE(run.result);
    for (const std::string& entry : run.entries) EXPECT_EQ(entry.find(P("@/root/linkin")), std::string::npos) << entry;
    EXPECT_FALSE(run.entries.empty());

    // The whole of what was written, and the link left as it was.
    const std::map<std::string, std::string> expected = {
        {P("@/root/dest"), "folder 493"},
        {P("@/root/dest/keep.txt"), "inside 420"},
        {P("@/root/dest/sub"), "folder 493"},
        {P("@/root/dest/sub/x.txt"), "inside 420"},
        {P("@/root/linked"), Joined({"link ", P("@/outside")})},
        {P("@/root/linkin"), Joined({"link ", P("@/root/real")})},
        {P("@/root/real"), "folder 493"},
        {P("@/root/real/serial.txt"), "1234 420"},
        {P("@/root/real/a.txt"), "payload 420"},
        {P("@/root/real/tree"), "folder 493"},
        {P("@/root/real/tree/b.txt"), "tree 420"},
    };
    EXPECT_EQ(Listing(P("@/root")), expected);
    EXPECT_TRUE(Listing(P("@/cwd")).empty());
}

TEST_F(PathRules, AWiderRootTakesTheLinkedFolderAtItsRealPlaceAndTheOtherRulesHold)
{
    Prepare();
    // The test's whole folder as the root: the linked folder now lies inside it.
    setenv("VENDRASIL_INSTALL_ROOT", P("@").c_str(), 1);
    RunResult run = RunLine("CopyFile, @/src/a.txt, @/root/linked/a.txt");
    EXPECT_TRUE(run.result);
    // The record names the real file, a path the uninstaller accepts.
    EXPECT_EQ(run.entries, Expand({"[File],@/outside/a.txt"}));
    EXPECT_EQ(TestTools::ReadText(P("@/outside/a.txt")), "payload");

    run = RunLine("WriteFile, $EMPTY$/serial.txt, 1, Overwrite");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows, std::vector<std::string>{"-WriteFile. Path $EMPTY$/serial.txt uses the empty variable EMPTY"});
    EXPECT_FALSE(fs::exists("/serial.txt"));
    setenv("VENDRASIL_INSTALL_ROOT", P("@/root").c_str(), 1);
}

} // namespace
