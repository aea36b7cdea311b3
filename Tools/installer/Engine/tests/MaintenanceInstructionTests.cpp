// Folder and file maintenance on real trees: creation with modes, permission
// changes, deletion to the Trash under the test's data folder with its
// .trashinfo files, hidden entries, refused system folders, links removed
// themselves and never followed.
#include "FileInstructionTestSupport.h"

#include <functional>

using namespace FileInstructionTests;

namespace {

// Adds the two paths at which a deleted item must turn up, both under the test's own data folder,
// so the user's real Trash is not involved.
class Maintenance : public FileInstructionTest
{
public:
    // The name may be a path inside a trashed folder, such as "kit/a.txt".
    std::string Trashed(const std::string& name) const { return P("@/data/Trash/files/" + name); }
    // The suffix follows the full name, extension included: "x.txt" becomes "x.txt.trashinfo".
    std::string TrashInfo(const std::string& name) const { return P("@/data/Trash/info/" + name + ".trashinfo"); }
};

// One row of the table, filled by position. Unlike a sequence of lines, each case here runs a
// single line, so its result and rows belong to that line alone.
struct MaintenanceCase
{
    const char* name;
    // Builds the tree after the folders have been cleared; nullptr means the line starts with
    // nothing there.
    std::function<void(Maintenance&)> before;
    const char* line;
    bool result;
    // Expected rows with "@" unexpanded; modes in them are printed in decimal.
    std::vector<std::string> rows;
    std::function<void(Maintenance&)> check;
};

// Puts all cases through one loop, which resets folders and variables before each. A case must
// therefore build all it needs in its own before step.
TEST_F(Maintenance, TableOfCases)
{
    const std::vector<MaintenanceCase> cases = {
        {"an existing folder counts as created",
         [](Maintenance& t) { fs::create_directories(t.P("@/m/here")); }, "CreateDirectory, @/m/here", true,
         {"+CreateDirectory. DST=@/m/here"}, nullptr},
        {"one argument creates 0755 with its parents", nullptr, "CreateDirectory, @/m/a/b", true,
         {"+CreateDirectory. DST=@/m/a/b"}, [](Maintenance& t) { EXPECT_EQ(ModeOf(t.P("@/m/a/b")), 0755u); }},
        {"a given mode", nullptr, "CreateDirectory, @/m/c, 750", true, {"+CreateDirectory. DST=@/m/c"},
         [](Maintenance& t) { EXPECT_EQ(ModeOf(t.P("@/m/c")), 0750u); }},
        {"Recursive in capitals is not recursive",
         [](Maintenance& t) {
             // One file lies directly in the folder and one a level deeper, because a plain run
             // treats them differently.
             t.File("@/m/t/f.txt");
             t.File("@/m/t/in/g.txt");
         },
         "ChangePermissions, @/m/t, 700, Recursive", true, {"+ChangePermissions. Permission change Dst=@/m/t to 448"},
         [](Maintenance& t) {
             // Mode 700 is read as octal but reported in decimal: 7 x 64 = 448. In the same way
             // the 750 of the next case appears as 7 x 64 + 5 x 8 = 488.
             EXPECT_EQ(ModeOf(t.P("@/m/t")), 0700u);
             EXPECT_EQ(ModeOf(t.P("@/m/t/f.txt")), 0700u);
             // The deeper file keeps 0644, so without the exact word "recursive" the change stops
             // at the folder and its direct files.
             EXPECT_EQ(ModeOf(t.P("@/m/t/in/g.txt")), 0644u);
         }},
        {"recursive reaches everything below",
         [](Maintenance& t) { t.File("@/m/t/in/g.txt"); }, "ChangePermissions, @/m/t, 750, recursive", true,
         {"+ChangePermissions. Permission change Dst=@/m/t to 488"},
         [](Maintenance& t) { EXPECT_EQ(ModeOf(t.P("@/m/t/in/g.txt")), 0750u); }},
        {"an empty permission sets mode 0", [](Maintenance& t) { t.File("@/m/f.txt"); }, "ChangePermissions, @/m/f.txt, ",
         true, {"+ChangePermissions. Permission change Dst=@/m/f.txt to 0"},
         [](Maintenance& t) { EXPECT_EQ(ModeOf(t.P("@/m/f.txt")), 0u); }},
        {"nothing to change", nullptr, "ChangePermissions, @/m/none, 755", false,
         {"-ChangePermissions. Source file @/m/none doesnt exist"}, nullptr},
        {"force from a folder named workforce",
         [](Maintenance& t) { t.File("@/workforce/x.txt"); }, "DeleteFile, @/workforce/x.txt, keep", true,
         {"+DeleteFile. File=@/workforce/x.txt"},
         [](Maintenance& t) {
             // The option field says "keep", and the only "force" on the line is inside the folder
             // name. The file still arrives in the Trash with mode 0700, so the word counts there
             // too.
             EXPECT_EQ(ModeOf(t.Trashed("x.txt")), 0700u);
             EXPECT_TRUE(fs::exists(t.TrashInfo("x.txt")));
         }},
        {"a folder given to DeleteFile goes to the Trash whole", [](Maintenance& t) { t.File("@/m/kit/a.txt"); },
         "DeleteFile, @/m/kit", true, {"+DeleteFile. File=@/m/kit"},
         [](Maintenance& t) {
             EXPECT_FALSE(fs::exists(t.P("@/m/kit")));
             // The folder is moved as one piece: a.txt keeps its place under kit, and the one info
             // file checked is that of kit itself.
             EXPECT_TRUE(fs::exists(t.Trashed("kit/a.txt")));
             EXPECT_TRUE(fs::exists(t.TrashInfo("kit")));
         }},
        {"a missing file", nullptr, "DeleteFile, @/m/none", false, {"-DeleteFile. File @/m/none doesnt exist"}, nullptr},
        {"not empty, no options: nothing deleted", [](Maintenance& t) { t.File("@/m/kit/a.txt"); },
         "DeleteDirectory, @/m/kit", false, {"-DeleteDirectory. Cannot delete @/m/kit as it is not empty and not recursive"},
         [](Maintenance& t) { EXPECT_TRUE(fs::exists(t.P("@/m/kit/a.txt"))); }},
        {"only hidden entries counts as empty", [](Maintenance& t) { t.File("@/m/kit/.hidden"); },
         "DeleteDirectory, @/m/kit", true, {"+DeleteDirectory. Folder=@/m/kit, Options=[Rec=False,Force=False]"},
         [](Maintenance& t) { EXPECT_TRUE(fs::exists(t.Trashed("kit/.hidden"))); }},
        {"recursive: files to the Trash, emptied folders removed",
         [](Maintenance& t) {
             // Both files must end up directly in the Trash as a.txt and b.txt, not as
             // kit/in/b.txt, because a recursive delete moves files one by one. File names from
             // different folders therefore share one level there.
             t.File("@/m/kit/a.txt");
             t.File("@/m/kit/in/b.txt");
         },
         "DeleteDirectory, @/m/kit, [recursive force]", true,
         {"+DeleteDirectory. Folder=@/m/kit, Options=[Rec=True,Force=True]"},
         [](Maintenance& t) {
             EXPECT_FALSE(fs::exists(t.P("@/m/kit")));
             EXPECT_TRUE(fs::exists(t.Trashed("a.txt")));
             EXPECT_TRUE(fs::exists(t.Trashed("b.txt")));
             EXPECT_TRUE(fs::exists(t.TrashInfo("b.txt")));
         }},
        {"a hidden file keeps a recursive delete false",
         [](Maintenance& t) {
             // The visible file is deleted, but .keep is passed over, so the folder in cannot be
             // emptied and the result is false. A false result from a recursive delete thus does
             // not mean that the tree is untouched.
             t.File("@/m/kit/a.txt");
             t.File("@/m/kit/in/.keep");
         },
         "DeleteDirectory, @/m/kit, [recursive]", false,
         {"-DeleteDirectory. Folder=@/m/kit, Options=[Rec=True,Force=False]"},
         [](Maintenance& t) {
             EXPECT_TRUE(fs::exists(t.P("@/m/kit/in/.keep")));
             EXPECT_FALSE(fs::exists(t.P("@/m/kit/a.txt")));
         }},
        {"a link in a tree being emptied is removed itself",
         [](Maintenance& t) {
             // Lies outside the folder being deleted and is reachable from it only through the
             // link.
             t.File("@/precious/data.txt", "keep");
             t.File("@/m/kit/a.txt");
             fs::create_directory_symlink(t.P("@/precious"), t.P("@/m/kit/link"));
         },
         "DeleteDirectory, @/m/kit, [recursive force]", true,
         {"+DeleteDirectory. Folder=@/m/kit, Options=[Rec=True,Force=True]"},
         [](Maintenance& t) {
             EXPECT_EQ(TestTools::ReadText(t.P("@/precious/data.txt")), "keep");
             // The mode is checked as well as the text, because a forced delete may change modes
             // before moving. An unchanged 0644 shows that it did not reach through the link.
             EXPECT_EQ(ModeOf(t.P("@/precious/data.txt")), 0644u);
             // The link is treated as an item of its own and goes to the Trash still a link.
             EXPECT_TRUE(fs::is_symlink(t.Trashed("link")));
         }},
        {"the root refused", nullptr, "DeleteDirectory, /, [recursive force]", false,
         {"-DeleteDirectory. Refusing to change the folder / itself"}, nullptr},
        {"a folder-map root refused", [](Maintenance& t) { t.File("@/vst/plug.so"); }, "DeleteDirectory, $VST_FOLDER$, [recursive]",
         false, {"-DeleteDirectory. Refusing to change the folder @/vst itself"},
         [](Maintenance& t) { EXPECT_TRUE(fs::exists(t.P("@/vst/plug.so"))); }},
        {"a folder-map root refused for a recursive mode change", [](Maintenance& t) { t.File("@/vst/plug.so"); },
         "ChangePermissions, $VST_FOLDER$/, 777, recursive", false,
         {"-ChangePermissions. Refusing to change the folder @/vst/ itself"},
         [](Maintenance& t) { EXPECT_EQ(ModeOf(t.P("@/vst/plug.so")), 0644u); }},
    };
    for (const MaintenanceCase& row : cases)
    {
        // Adds the case name to each failure below, including those inside the callbacks.
        SCOPED_TRACE(row.name);
        // @/data has to go too, since it holds the Trash. Several cases delete items called kit or
        // a.txt, and leftovers would satisfy or disturb a later check.
        for (const char* folder : {"@/m", "@/data", "@/workforce", "@/precious", "@/vst"}) fs::remove_all(P(folder));
        // Clearing comes before the definition below, so every case starts with just VST_FOLDER
        // set by this loop.
        m_parser.variables.RemoveAllObjects();
        Variable("VST_FOLDER", "@/vst");
        if (row.before) row.before(*this);
        const RunResult run = RunLine(row.line);
        EXPECT_EQ(run.result, row.result);
        EXPECT_EQ(run.rows, Expand(row.rows));
        // Holds for successful and refused lines alike: none of these cases may leave an entry.
        EXPECT_TRUE(run.entries.empty());
        if (row.check) row.check(*this);
    }
}

TEST_F(Maintenance, ChangePermissionsNeedsTwoArguments)
{
    // The exception comes while the instruction is being built, before anything runs. The number
    // of fields decides, not their content: "ChangePermissions, @/m/f.txt, " in the table has an
    // empty second field and is accepted as mode 0.
    EXPECT_THROW(CreateInstructionFromLine(P("ChangePermissions, @/m").c_str(), &m_parser), VFoundation::VException);
}

} // namespace
