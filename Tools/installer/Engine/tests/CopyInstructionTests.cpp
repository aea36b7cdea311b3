// The copy instructions on real trees under the install root: argument and
// option texts, the include list, modes, the rows in order and the record's
// lines, links in the payload and planted in the destination, content files
// made by the flac tool decoded at the destination, owners as root.
#include "CopyDirectoryInstruction.h"
#include "CopyFileInstruction.h"
#include "FileInstructionTestSupport.h"
#include "InstructionSupport.h"

#include <pwd.h>
#include <sstream>
#include <unistd.h>

using namespace FileInstructionTests;

namespace {

// Pins how argument texts become settings, using the parsers and the getters of freshly built
// instructions. Nothing runs here, so paths such as /a need not exist.
TEST(InstructionArguments, PermissionAndOptionTexts)
{
    // Digits are read as octal up to the first character that is not one: "7a5" gives 07 and "abc"
    // gives 0, the same value as an empty text. "1777" keeps its sticky bit, so the value is not
    // cut to the nine permission bits.
    const std::pair<const char*, unsigned> permissions[] = {
        {"", 0}, {"full", 0777}, {"00777", 0777}, {"777", 0777}, {"755", 0755}, {"abc", 0}, {"7a5", 07}, {"1777", 01777}};
    for (const auto& [text, mode] : permissions)
        EXPECT_EQ(InstructionSupport::ReadPermissionArgument(text), mode) << text;

    struct OptionCase
    {
        // The instruction's arguments only; the instruction name in front of them is not part of
        // this text.
        const char* arguments;
        bool recursive, recorded;
        // 0 copies content files as they are, 1 decodes them to .wav and 2 writes .zoqlac, as the
        // content tests further down show on disk.
        int32_t contentMode;
        const char* listVariable;
    };
    // With just two arguments the content mode is 0, but an option text that names no mode gives
    // 1. justcopy wins over zoqlac when both are present. A word that is no known option, such as
    // KITLIST, becomes the name of the list variable.
    const OptionCase options[] = {
        {"/a, /b", false, true, 0, ""},
        {"/a, /b, [wave zoqlac]", false, true, 1, ""},
        {"/a, /b, [zoqlac]", false, true, 2, ""},
        {"/a, /b, [justcopy zoqlac]", false, true, 0, ""},
        {"/a, /b, [recursive]", true, true, 1, ""},
        {"/a, /b, [nonuninstall]", false, false, 1, ""},
        {"/a, /b, [recursive wave KITLIST]", true, true, 1, "KITLIST"},
        // Without brackets the option text is the whole argument text.
        {"/a, /b, recursive", true, true, 1, "/a,/b,"},
        {"/a, /b, , 755", false, true, 1, "/a,/b,,755"},
    };
    for (const OptionCase& row : options)
    {
        CCopyDirectoryInstruction copy(row.arguments);
        EXPECT_EQ(copy.IsRecursive(), row.recursive) << row.arguments;
        EXPECT_EQ(copy.RecordsForUninstall(), row.recorded) << row.arguments;
        EXPECT_EQ(copy.GetContentMode(), row.contentMode) << row.arguments;
        EXPECT_EQ(copy.GetListVariableName(), row.listVariable) << row.arguments;
    }
    // Fields are trimmed and an empty field in the middle is kept, so later arguments hold their
    // position. The empty field after a final comma is dropped: " a ,, b ," gives three fields,
    // not four.
    EXPECT_EQ(InstructionSupport::SplitArguments(" a ,, b ,"), (std::vector<std::string> {"a", "", "b"}));
    // A missing destination is refused by the constructor, before there is an instruction to run.
    EXPECT_THROW(CCopyFileInstruction("/a"), VFoundation::VException);
    EXPECT_THROW(CCopyDirectoryInstruction("/a"), VFoundation::VException);
}

// Source tree shared by the copy tests. Its top level holds three visible files, one hidden file
// and one subfolder, which is where the weights 3 (top level) and 4 (recursive) in the table come
// from; the hidden file is not counted.
class CopyInstructions : public FileInstructionTest
{
protected:
    void SetUp() override
    {
        // Must come first: it sets m_base, which File and P use to turn '@' into the test's own
        // folder.
        FileInstructionTest::SetUp();
        File("@/src/a.txt", "a");
        // The execute bit matters: a copy without a permission argument gives this file 0755 where
        // a.txt gets 0644.
        File("@/src/run.sh", "#!/bin/sh\n", 0755);
        // Has the content extension but no FLAC data, so it copies as is with justcopy and fails
        // as soon as an instruction tries to decode it.
        File("@/src/k.zoqca", "not flac");
        File("@/src/.hidden", "h");
        File("@/src/sub/b.txt", "b");
        fs::create_directories(P("@/dst"));
    }
};

// One instruction line with all it should leave behind. '@' in the texts stands for the test's
// folder and is replaced when the row is run.
struct CopyCase
{
    const char* name;
    std::vector<const char*> before; // extra files: "path"
    const char* line;
    bool result;
    // Compared as a whole vector, so both the order and the absence of further rows are checked.
    // "+" marks a success and "-" a failure.
    std::vector<std::string> rows;
    // Expected [File] and [Folder] lines of the record, in order. Empty means that nothing may be
    // recorded.
    std::vector<std::string> entries;
    // Only the paths named here are checked; an empty list checks no modes.
    std::vector<std::pair<std::string, unsigned>> modes; // 0xFFFF: absent
    // Expected weight after the run, which is also the expected progress except when a folder is
    // copied onto itself.
    int32_t weight;
};

TEST_F(CopyInstructions, TableOfCases)
{
    // Equals what ModeOf returns when lstat fails. Real modes are masked with 07777, so none can
    // be mistaken for it.
    const unsigned absent = 0xFFFF;
    // Log rows print modes in decimal: 420 is 0644, 488 is 0750, 493 is 0755 and 511 is 0777. In a
    // recursive copy the rows of a subfolder come before those of the files beside it. Without
    // recursion the subfolder is still made and recorded, but stays without its files. A list
    // file's first two lines are skipped, so a list with nothing after them selects every file. A
    // file that fails to decode still counts towards weight and progress, but gets no record
    // entry.
    const std::vector<CopyCase> cases = {
        {"file, no permission: 0644 and its row",
         {},
         "CopyFile, @/src/a.txt, @/dst/a.txt",
         true,
         {"+CopyFile. Src=@/src/a.txt, Dst=@/dst/a.txt", "+CopyFile. Permission change Dst=@/dst/a.txt to 420"},
         {"[File],@/dst/a.txt"},
         {{"@/dst/a.txt", 0644}},
         1},
        {"file with an execute bit, no permission: 0755",
         {},
         "CopyFile, @/src/run.sh, @/dst/run.sh",
         true,
         {"+CopyFile. Src=@/src/run.sh, Dst=@/dst/run.sh", "+CopyFile. Permission change Dst=@/dst/run.sh to 493"},
         {"[File],@/dst/run.sh"},
         {{"@/dst/run.sh", 0755}},
         1},
        {"full",
         {},
         "CopyFile, @/src/a.txt, @/dst/a.txt, full",
         true,
         {"+CopyFile. Src=@/src/a.txt, Dst=@/dst/a.txt", "+CopyFile. Permission change Dst=@/dst/a.txt to 511"},
         {"[File],@/dst/a.txt"},
         {{"@/dst/a.txt", 0777}},
         1},
        {"abc leaves the mode alone",
         {},
         "CopyFile, @/src/a.txt, @/dst/a.txt, abc",
         true,
         {"+CopyFile. Src=@/src/a.txt, Dst=@/dst/a.txt"},
         {"[File],@/dst/a.txt"},
         {{"@/dst/a.txt", 0644}},
         1},
        {"a folder copied whole",
         {},
         "CopyFile, @/src/sub, @/dst/sub, 750",
         true,
         {"+CopyFile. Src=@/src/sub, Dst=@/dst/sub", "+CopyFile. Permission change Dst=@/dst/sub to 488"},
         {"[File],@/dst/sub"},
         {{"@/dst/sub", 0750}, {"@/dst/sub/b.txt", 0750}},
         1},
        {"missing source",
         {},
         "CopyFile, @/src/none, @/dst/none",
         false,
         {"-CopyFile. Source file @/src/none doesnt exist"},
         {},
         {{"@/dst/none", absent}},
         1},
        {"relative paths refused",
         {},
         "CopyFile, a, @/dst/a.txt",
         false,
         {"-CopyFile. Path a is not a plain absolute path"},
         {},
         {{"@/dst/a.txt", absent}},
         1},
        {"dot-dot refused",
         {},
         "CopyDirectory, @/src/../src, @/out",
         false,
         {"-CopyDirectory. Path @/src/../src is not a plain absolute path"},
         {},
         {{"@/out", absent}},
         0},
        {"two arguments: top level, content copied as is, all recorded",
         {},
         "CopyDirectory, @/src, @/out",
         true,
         {"+CopyDirectory, Src=@/src/a.txt Dst=@/out/a.txt", "+CopyDirectory, Src=@/src/k.zoqca Dst=@/out/k.zoqca",
          "+CopyDirectory, Src=@/src/run.sh Dst=@/out/run.sh"},
         {"[Folder],@/out", "[Folder],@/out/sub", "[File],@/out/a.txt", "[File],@/out/k.zoqca",
          "[File],@/out/run.sh"},
         {{"@/out", 0755}, {"@/out/sub", 0755}, {"@/out/sub/b.txt", absent}, {"@/out/.hidden", absent},
          {"@/out/a.txt", 0644}, {"@/out/run.sh", 0755}},
         3},
        {"recursive, nonuninstall, justcopy, mode 700",
         {},
         "CopyDirectory, @/src, @/out, [recursive nonuninstall justcopy], 700",
         true,
         {"+CopyDirectory, Src=@/src/sub/b.txt Dst=@/out/sub/b.txt", "+CopyDirectory, Src=@/src/a.txt Dst=@/out/a.txt",
          "+CopyDirectory, Src=@/src/k.zoqca Dst=@/out/k.zoqca", "+CopyDirectory, Src=@/src/run.sh Dst=@/out/run.sh"},
         {},
         {{"@/out/sub", 0700}, {"@/out/sub/b.txt", 0700}, {"@/out/a.txt", 0700}},
         4},
        {"a damaged content file fails its row and the result, the rest is copied",
         {},
         "CopyDirectory, @/src, @/out, [ZOQCA]",
         false,
         {"+CopyDirectory, Src=@/src/a.txt Dst=@/out/a.txt", "-CopyDirectory, Src=@/src/k.zoqca Dst=@/out/k",
          "+CopyDirectory, Src=@/src/run.sh Dst=@/out/run.sh"},
         {"[Folder],@/out", "[Folder],@/out/sub", "[File],@/out/a.txt", "[File],@/out/run.sh"},
         {{"@/out/k.wav", absent}, {"@/out/k.zoqca", absent}},
         3},
        {"include list of two files in a tree",
         {"@/list.txt"},
         "CopyDirectory, @/src, @/out, [recursive justcopy LIST]",
         true,
         {"+CopyDirectory, Src=@/src/sub/b.txt Dst=@/out/sub/b.txt", "+CopyDirectory, Src=@/src/a.txt Dst=@/out/a.txt"},
         {"[Folder],@/out", "[Folder],@/out/sub", "[File],@/out/sub/b.txt", "[File],@/out/a.txt"},
         {{"@/out/run.sh", absent}},
         2},
        {"include list with only its first two lines copies all",
         {"@/short.txt"},
         "CopyDirectory, @/src, @/out, [justcopy SHORT]",
         true,
         {"+CopyDirectory, Src=@/src/a.txt Dst=@/out/a.txt", "+CopyDirectory, Src=@/src/k.zoqca Dst=@/out/k.zoqca",
          "+CopyDirectory, Src=@/src/run.sh Dst=@/out/run.sh"},
         {"[Folder],@/out", "[Folder],@/out/sub", "[File],@/out/a.txt", "[File],@/out/k.zoqca",
          "[File],@/out/run.sh"},
         {},
         3},
        {"onto itself",
         {},
         "CopyDirectory, @/src, @/src",
         false,
         {},
         {},
         {},
         3},
        {"missing source folder",
         {},
         "CopyDirectory, @/none, @/out",
         false,
         {"-CopyDirectory. Source dir @/none doesnt exist"},
         {},
         {{"@/out", absent}},
         0},
    };
    // The cases share one source tree and one parser, so what a case may change is reset at the
    // top of each round.
    for (const CopyCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Output left by the previous case would make the checks for absent paths fail and could
        // hide a file that was not copied.
        fs::remove_all(P("@/out"));
        fs::remove_all(P("@/dst"));
        fs::create_directories(P("@/dst"));
        // Drops everything the parser holds, so that LIST and SHORT are the only variables a case
        // can see and are not added again each round.
        m_parser.variables.RemoveAllObjects();
        // File expands '@' in the path but not in the text, so the text goes through P here to put
        // full source paths into the list.
        File("@/list.txt", P("first\nsecond\n@/src/sub/b.txt\n@/src/a.txt\n"));
        File("@/short.txt", "first\nsecond\n");
        Variable("LIST", "@/list.txt");
        Variable("SHORT", "@/short.txt");
        // Built here and not through RunLine because weight and progress are read from the
        // instruction after the run.
        auto instruction = CreateInstructionFromLine(P(row.line).c_str(), &m_parser);
        // An ASSERT, since the next line dereferences the result; a line the factory does not
        // accept ends the whole test.
        ASSERT_TRUE(instruction);
        const RunResult run = Run(*instruction);
        EXPECT_EQ(run.result, row.result);
        EXPECT_EQ(run.rows, Expand(row.rows));
        EXPECT_EQ(run.entries, Expand(row.entries));
        for (const auto& [path, mode] : row.modes) EXPECT_EQ(ModeOf(P(path)), mode) << path;
        // Run calls PrepareWeight before executing, so this is the weight counted from the source.
        // CopyFile weighs 1 even when its source is missing, while CopyDirectory with a missing
        // source folder weighs 0.
        EXPECT_EQ(instruction->GetWeight(), row.weight);
        // A copy onto itself copies nothing, so its progress stays.
        EXPECT_EQ(instruction->GetProgress(), std::string(row.name) == "onto itself" ? 0 : row.weight);
    }
    // Checked after all cases, including the copy of the folder onto itself, which must not empty
    // or remove its own source.
    EXPECT_EQ(TestTools::ReadText(P("@/src/a.txt")), "a");
}

// Two runs over the same tree: the first meets a link where a subfolder belongs and must fail, the
// second runs with that link removed and must succeed. After both, nothing outside the destination
// may have changed.
TEST_F(CopyInstructions, PayloadLinksStayLinksAndPlantedLinksAreReplaced)
{
    // Target of the planted file link. Writing through that link would replace "keep" with "a".
    File("@/victim.txt", "keep");
    // A link in the payload that points outside it. The copy must reproduce the link and not read
    // the file behind it.
    ASSERT_EQ(symlink("/etc/passwd", P("@/src/passwd").c_str()), 0);
    fs::create_directories(P("@/out/sub"));
    // Planted where the copy writes: a file link and a folder link.
    ASSERT_EQ(symlink(P("@/victim.txt").c_str(), P("@/out/a.txt").c_str()), 0);
    // Target of the planted folder link. It starts empty, so a single file written through the
    // link would show.
    fs::create_directories(P("@/elsewhere"));
    // Only sub goes, to free its name for the link; @/out and the link already planted in it stay.
    fs::remove_all(P("@/out/sub"));
    ASSERT_EQ(symlink(P("@/elsewhere").c_str(), P("@/out/sub").c_str()), 0);

    // @/out/sub is a link and not a real folder, so the copy may not enter it and the result is
    // false.
    const RunResult run = RunLine("CopyDirectory, @/src, @/out, [recursive justcopy], 644");
    EXPECT_FALSE(run.result) << "a folder that cannot be made stops the walk";
    EXPECT_TRUE(fs::is_empty(P("@/elsewhere")));

    // fs::remove deletes the link itself and leaves @/elsewhere in place for the last check.
    fs::remove(P("@/out/sub"));
    const RunResult again = RunLine("CopyDirectory, @/src, @/out, [recursive justcopy], 644");
    EXPECT_TRUE(again.result);
    EXPECT_TRUE(fs::is_symlink(P("@/out/passwd")));
    // The target text must be carried over unchanged, not rewritten to a path under the
    // destination.
    EXPECT_EQ(fs::read_symlink(P("@/out/passwd")), "/etc/passwd");
    // The planted link gives way to a regular file with the source's text, and the check on
    // victim.txt shows that the link was replaced and not followed.
    EXPECT_FALSE(fs::is_symlink(P("@/out/a.txt")));
    EXPECT_EQ(TestTools::ReadText(P("@/out/a.txt")), "a");
    EXPECT_EQ(TestTools::ReadText(P("@/victim.txt")), "keep");
    EXPECT_EQ(ModeOf("/etc/passwd"), 0644u);
    EXPECT_TRUE(fs::is_empty(P("@/elsewhere")));
}

// Derives from the base fixture directly, so the tree holds just the content files a test makes,
// without the undecodable k.zoqca.
class ContentCopy : public FileInstructionTest
{
protected:
    // Makes a 24-bit stereo sine tone with sox and encodes it with flac to the given path. The
    // ASSERTs leave only this helper when a tool fails; the calling test goes on.
    void MakeContent(const std::string& path, const char* seconds = "0.5")
    {
        // The folder has to exist before flac writes its output into it.
        fs::create_directories(fs::path(P(path)).parent_path());
        // Lies beside @/src and not in it, so the copy does not pick it up. Each call overwrites
        // it.
        const std::string wav = P("@/source.wav");
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-b", "24", "-c", "2", wav, "synth", seconds,
                                  "sine", "440"}),
                  0);
        ASSERT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-f", "-o", P(path), wav}), 0);
    }
};

// Runs the same two files through both decoded forms and checks rows, record, modes and the files
// on disk.
TEST_F(ContentCopy, DecodedFilesAreRecordedAndTakeTheMode)
{
    MakeContent("@/src/kit/snare.zoqca");
    // The upper-case extension must be recognised like the lower-case one, and the base name must
    // keep its case.
    MakeContent("@/src/kit/KICK.ZOQCA");
    for (const char* options : {"[recursive wave]", "[recursive zoqlac]"})
    {
        SCOPED_TRACE(options);
        // Otherwise files of the first round would still be there in the second.
        fs::remove_all(P("@/out"));
        const bool wave = std::string(options).find("wave") != std::string::npos;
        const std::string ext = wave ? ".wav" : ".zoqlac";
        const RunResult run = RunLine(std::string("CopyDirectory, @/src, @/out, ") + options + ", 640");
        EXPECT_TRUE(run.result);
        // A row's destination has no extension, because the log names the path before the decoded
        // form adds one.
        EXPECT_EQ(run.rows, Expand({"+CopyDirectory, Src=@/src/kit/KICK.ZOQCA Dst=@/out/kit/KICK",
                                    "+CopyDirectory, Src=@/src/kit/snare.zoqca Dst=@/out/kit/snare"}));
        // The record, unlike the rows, must carry the real extension, since it lists the files as
        // they lie on disk.
        EXPECT_EQ(run.entries, Expand({"[Folder],@/out", "[Folder],@/out/kit", "[File],@/out/kit/KICK" + ext,
                                       "[File],@/out/kit/snare" + ext}));
        // The mode must reach the decoded file under its final name.
        EXPECT_EQ(ModeOf(P("@/out/kit/snare" + ext)), 0640u);
        EXPECT_EQ(ModeOf(P("@/out/kit/KICK" + ext)), 0640u);
        // The encoded file must not be left beside the decoded one.
        EXPECT_FALSE(fs::exists(P("@/out/kit/snare.zoqca")));
        if (wave)
        {
            const std::string info = P("@/soxi.txt");
            // soxi -b prints the bits per sample. 24 shows that decoding kept the source's depth
            // and did not reduce it to 16.
            ASSERT_EQ(TestTools::RunWithOutput({"/usr/bin/soxi", "-b", P("@/out/kit/snare.wav")}, info), 0);
            EXPECT_EQ(TestTools::ReadText(info), "24\n");
        }
    }
}

// Pins which ids change: copied files take the owner but stay in group 0, while folders made by
// the copy take the owner's group as well.
TEST_F(CopyInstructions, AsRootTheOwnerTakesFilesAndCreatedFolders)
{
    // Giving a file to another user needs privileges, so an ordinary test run reports this test as
    // skipped, not passed.
    if (geteuid() != 0) GTEST_SKIP() << "owner changes need root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const RunResult run = RunLine("CopyDirectory, @/src, @/out, [recursive justcopy], 644, nobody");
    EXPECT_TRUE(run.result);
    for (const char* path : {"@/out/a.txt", "@/out/sub/b.txt"})
    {
        struct stat status {};
        // lstat reads the entry itself, so a link in its place would not pass with its target's
        // owner.
        ASSERT_EQ(lstat(P(path).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, nobody->pw_uid) << path;
        EXPECT_EQ(status.st_gid, 0u) << path;
    }
    for (const char* path : {"@/out", "@/out/sub"})
    {
        struct stat status {};
        ASSERT_EQ(lstat(P(path).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, nobody->pw_uid) << path;
        EXPECT_EQ(status.st_gid, nobody->pw_gid) << path;
    }
    // The empty fourth field keeps the owner in fifth position. The log then holds an owner row
    // but no permission row, unlike the table's first case, and the mode still ends up 0644.
    const RunResult file = RunLine("CopyFile, @/src/a.txt, @/dst/a.txt, , nobody");
    EXPECT_TRUE(file.result);
    EXPECT_EQ(file.rows, Expand({"+CopyFile. Src=@/src/a.txt, Dst=@/dst/a.txt",
                                 "+CopyFile. Owner changed to nobody on path @/dst/a.txt"}));
    EXPECT_EQ(ModeOf(P("@/dst/a.txt")), 0644u);
}

} // namespace
