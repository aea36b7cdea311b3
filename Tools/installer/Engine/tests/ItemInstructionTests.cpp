// Renaming, writing and giving away single items on real temporary files:
// nothing replaced by a rename, overwrite and append, the folder chain, files
// that cannot be written, owners changed with and without the folders below,
// and links never followed.
#include "FileInstructionTestSupport.h"

#include <functional>
#include <unistd.h>

using namespace FileInstructionTests;

namespace {

// The fixture adds only an owner lookup; temporary paths, parser and line runner come from the
// base class. Each test hands itself to RunCases, so the lambdas in a table reach these helpers
// through their Items argument.
class Items : public FileInstructionTest
{
public:
    // Uses lstat, so a link reports its own owner and not its target's. When lstat fails the
    // result is uid_t(-2), which is neither 0 nor 65534, so a missing path fails every owner
    // comparison here instead of passing as root.
    uid_t OwnerOf(const std::string& path) const
    {
        struct stat status {};
        return lstat(P(path).c_str(), &status) == 0 ? status.st_uid : uid_t(-2);
    }
};

// One row of a test table. The tables fill it by position, so a change in field order has to be
// made in each table as well.
struct ItemCase
{
    const char* name;
    // Builds the starting files; it may be nullptr when the empty work folder is enough.
    std::function<void(Items&)> before;
    std::vector<const char*> lines; // run in order; the last one's result and rows are checked
    bool result;
    // The expected report rows, with "@" still unexpanded. In these tables a leading "+" goes with
    // a true result and "-" with a false one, while an empty list demands that nothing was
    // reported.
    std::vector<std::string> rows;
    // Looks at the disk after the run; nullptr where the result and rows already say enough.
    std::function<void(Items&)> check;
};

// Runs each case in a new, empty @/w, so files from one case cannot decide the next. The checks
// are EXPECT and not ASSERT, so a failing case is reported by name and the rest still run.
void RunCases(Items& test, const std::vector<ItemCase>& cases)
{
    for (const ItemCase& c : cases)
    {
        fs::remove_all(test.P("@/w"));
        fs::create_directories(test.P("@/w"));
        // An empty std::function throws when called, hence the test before both callbacks.
        if (c.before) c.before(test);
        RunResult run;
        // Each pass overwrites run, so the result of an earlier line is dropped. What that line
        // did shows only in the files that check reads afterwards.
        for (const char* line : c.lines) run = test.RunLine(line);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(run.rows, test.Expand(c.rows)) << c.name;
        if (c.check) c.check(test);
    }
}

std::string Text(Items& t, const char* path)
{
    return TestTools::ReadText(t.P(path));
}

TEST_F(Items, RenameMovesOneItemAndNeverReplaces)
{
    RunCases(*this, {
        {"a file moves", [](Items& t) { t.File("@/w/a.txt", "A"); }, {"RenameItem, @/w/a.txt, @/w/b.txt"}, true, {},
         [](Items& t) {
             // Both halves are needed: a copy would also produce b.txt but would leave a.txt
             // behind.
             EXPECT_FALSE(fs::exists(t.P("@/w/a.txt")));
             EXPECT_EQ(Text(t, "@/w/b.txt"), "A");
         }},
        {"onto an existing item: refused, no row, both kept",
         [](Items& t) {
             // The two files differ in content, so the check can tell a kept file from a replaced
             // one.
             t.File("@/w/a.txt", "A");
             t.File("@/w/b.txt", "B");
         },
         {"RenameItem, @/w/a.txt, @/w/b.txt"}, false, {},
         [](Items& t) {
             EXPECT_EQ(Text(t, "@/w/a.txt"), "A");
             EXPECT_EQ(Text(t, "@/w/b.txt"), "B");
         }},
        {"a missing source", nullptr, {"RenameItem, @/w/none, @/w/b.txt"}, false,
         {"-RenameItem. Source @/w/none doesnt exist"}, nullptr},
        {"a link is renamed itself",
         [](Items& t) {
             t.File("@/w/target.txt", "T");
             fs::create_symlink(t.P("@/w/target.txt"), t.P("@/w/link"));
         },
         {"RenameItem, @/w/link, @/w/moved"}, true, {},
         [](Items& t) {
             // The moved name must still be a link. Had the rename followed it, moved would be a
             // plain file and target.txt would be gone from its own name.
             EXPECT_TRUE(fs::is_symlink(t.P("@/w/moved")));
             EXPECT_EQ(Text(t, "@/w/target.txt"), "T");
         }},
        {"a dot-dot path is refused", [](Items& t) { t.File("@/w/a.txt", "A"); },
         {"RenameItem, @/w/../w/a.txt, @/w/b.txt"}, false, {"-RenameItem. Path @/w/../w/a.txt is not a plain absolute path"},
         [](Items& t) { EXPECT_TRUE(fs::exists(t.P("@/w/a.txt"))); }},
    });
}

TEST_F(Items, WriteFileOverwritesOrAppendsWithoutLineEnds)
{
    // The mode word is matched in the two spellings "Overwrite" and "overwrite"; the all-capitals
    // form appends. In the second case "one", then "two" with a line end, then "three" under
    // OVERWRITE give "onetwo\nthree", where an overwrite would have left just "three". A line end
    // appears only where $newline$ asks for it.
    RunCases(*this, {
        {"overwrite twice keeps the second", nullptr,
         {"WriteFile, @/w/t.txt, first, Overwrite", "WriteFile, @/w/t.txt, second, overwrite"}, true,
         {"+WriteFile. Path=@/w/t.txt, value=second"}, [](Items& t) { EXPECT_EQ(Text(t, "@/w/t.txt"), "second"); }},
        {"any other mode appends", nullptr,
         {"WriteFile, @/w/t.txt, one, Append", "WriteFile, @/w/t.txt, two$newline$, anything",
          "WriteFile, @/w/t.txt, three, OVERWRITE"},
         true, {"+WriteFile. Path=@/w/t.txt, value=three"},
         [](Items& t) { EXPECT_EQ(Text(t, "@/w/t.txt"), "onetwo\nthree"); }},
        {"a comma by its name", nullptr, {"WriteFile, @/w/t.txt, a$comma$b, Overwrite"}, true,
         {"+WriteFile. Path=@/w/t.txt, value=a,b"}, [](Items& t) { EXPECT_EQ(Text(t, "@/w/t.txt"), "a,b"); }},
        {"the folder chain is made, 0755, and the new file is 0644", nullptr,
         {"WriteFile, @/w/new/deeper/t.txt, x, Overwrite"}, true, {"+WriteFile. Path=@/w/new/deeper/t.txt, value=x"},
         [](Items& t) {
             // Both new levels are checked, since the upper one is made only on the way to the
             // lower.
             EXPECT_EQ(ModeOf(t.P("@/w/new")), 0755u);
             EXPECT_EQ(ModeOf(t.P("@/w/new/deeper")), 0755u);
             EXPECT_EQ(ModeOf(t.P("@/w/new/deeper/t.txt")), 0644u);
         }},
        {"an existing file keeps its mode", [](Items& t) { t.File("@/w/t.txt", "old", 0600); },
         {"WriteFile, @/w/t.txt, new, Overwrite"}, true, {"+WriteFile. Path=@/w/t.txt, value=new"},
         [](Items& t) { EXPECT_EQ(ModeOf(t.P("@/w/t.txt")), 0600u); }},
        {"a folder at the path cannot be written", [](Items& t) { fs::create_directories(t.P("@/w/t.txt")); },
         {"WriteFile, @/w/t.txt, x, Overwrite"}, false, {"-WriteFile. Path=@/w/t.txt, value=x"}, nullptr},
        {"a link at the path is not written through",
         [](Items& t) {
             // The victim's text differs from the "x" being written, so a write through the link
             // would show.
             t.File("@/w/victim.txt", "keep");
             fs::create_symlink(t.P("@/w/victim.txt"), t.P("@/w/t.txt"));
         },
         {"WriteFile, @/w/t.txt, x, Overwrite"}, false, {"-WriteFile. Path=@/w/t.txt, value=x"},
         [](Items& t) { EXPECT_EQ(Text(t, "@/w/victim.txt"), "keep"); }},
        {"a file where the folder should be", [](Items& t) { t.File("@/w/block", "x"); },
         {"WriteFile, @/w/block/inside/t.txt, x, Overwrite"}, false, {"-Failed to construct folder @/w/block/inside"},
         nullptr},
    });
}

TEST_F(Items, WriteFileWithoutAParserRefuses)
{
    // Building the instruction with a null parser is allowed; the refusal comes when it is
    // executed. No RunLine is involved here, so P has to expand the "@" in the whole line.
    const auto orphan = CreateInstructionFromLine(P("WriteFile, @/w/t.txt, x, Overwrite").c_str(), nullptr);
    // Written as try and catch because the message text is checked too, which EXPECT_THROW alone
    // does not do.
    try
    {
        ExecuteInstruction(*orphan);
        // Reached only if execution returned normally, which would otherwise let the test pass
        // without a check.
        ADD_FAILURE() << "it ran";
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Text().StdString(), "Parser is NULL. Cannot continue without the parser");
    }
}

TEST_F(Items, ChangeOwnerWithAndWithoutTheFoldersBelow)
{
    // Giving files to another user needs root, and the checks also count on new files starting
    // with owner 0.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // Shared by the cases: one file directly in kit, one a level deeper, and a link in kit to a
    // file outside it. Together they separate the folder, its direct files, the deeper levels and
    // anything reached through a link.
    const auto tree = [](Items& t) {
        t.File("@/w/kit/a.wav");
        t.File("@/w/kit/sub/b.wav");
        t.File("@/w/outside.txt");
        fs::create_symlink(t.P("@/w/outside.txt"), t.P("@/w/kit/link"));
    };
    // The report row is the same for recursive and plain runs, so only the owners on disk tell
    // them apart. The option must be lower-case "recursive", and a further field after it changes
    // nothing.
    RunCases(*this, {
        {"not recursive: the folder and its files", tree, {"ChangeOwner, @/w/kit, nobody"}, true,
         {"+ChangeOwner. Owner changed to nobody on path @/w/kit"},
         [](Items& t) {
             // The test expects the name nobody to resolve to user id 65534, so it depends on the
             // system's user database.
             EXPECT_EQ(t.OwnerOf("@/w/kit"), 65534u);
             EXPECT_EQ(t.OwnerOf("@/w/kit/a.wav"), 65534u);
             // The deeper file keeps root as its owner, which marks where a plain run stops.
             EXPECT_EQ(t.OwnerOf("@/w/kit/sub/b.wav"), 0u);
             EXPECT_EQ(t.OwnerOf("@/w/outside.txt"), 0u) << "the link's target keeps its owner";
         }},
        {"Recursive in capitals is not recursive", tree, {"ChangeOwner, @/w/kit, nobody, Recursive"}, true,
         {"+ChangeOwner. Owner changed to nobody on path @/w/kit"},
         [](Items& t) { EXPECT_EQ(t.OwnerOf("@/w/kit/sub/b.wav"), 0u); }},
        {"recursive reaches everything below", tree, {"ChangeOwner, @/w/kit, nobody, recursive, ignored"}, true,
         {"+ChangeOwner. Owner changed to nobody on path @/w/kit"},
         [](Items& t) {
             EXPECT_EQ(t.OwnerOf("@/w/kit/sub"), 65534u);
             EXPECT_EQ(t.OwnerOf("@/w/kit/sub/b.wav"), 65534u);
             EXPECT_EQ(t.OwnerOf("@/w/outside.txt"), 0u) << "the link's target keeps its owner";
         }},
        {"an unknown user", tree, {"ChangeOwner, @/w/kit, no-such-user-here"}, false,
         {"-ChangeOwner. Owner changed to no-such-user-here on path @/w/kit"},
         [](Items& t) { EXPECT_EQ(t.OwnerOf("@/w/kit"), 0u); }},
        {"a missing path names the expanded path", nullptr, {"ChangeOwner, @\\w\\none, nobody"}, false,
         {"-ChangeOwner. Source file @/w/none doesnt exist"}, nullptr},
        {"the root is refused", nullptr, {"ChangeOwner, /, nobody, recursive"}, false,
         {"-ChangeOwner. Refusing to change the folder / itself"}, nullptr},
    });
}

} // namespace
