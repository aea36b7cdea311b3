// The registration instructions on real trees: the REX library bundle put in
// place by version with its folder, mode and owner steps and the link rules
// of the copies; data paths written with their time for all users and for
// the installing user; file types that only log.
#include "FileInstructionTestSupport.h"
#include "RegistrationInstructions.h"
#include "VDate.h"
#include "UIDScope.h"
#include "VRegistry.h"

#include <functional>
#include <unistd.h>

using namespace FileInstructionTests;

namespace {

// Runs InstallREX, RegisterDataPath and RegisterFileType from script lines and checks four things:
// the result, the report rows, the install record's entries and what is on disk. The fixture hides
// the variable UNAME, so the step that gives files to a user stays out of the way until a test
// renames the variable back. In paths, "@" stands for the test's own folder, expanded by P and
// Expand. Checks that change owner or act as another user need root and are skipped or left off
// without it; they expect the account nobody to have the id kNobody.
constexpr uid_t kNobody = 65534;

uid_t OwnerOf(const std::string& path)
{
    struct stat status {};
    // lstat looks at a link itself, not at its target. A missing path gives uid_t(-1), which
    // matches neither of the owners the tests expect.
    return lstat(path.c_str(), &status) == 0 ? status.st_uid : uid_t(-1);
}

// The helpers are public because the functions in the case table call them on a Registration
// reference from outside the class.
class Registration : public FileInstructionTest
{
public:
    void SetUp() override
    {
        // The base must set up first, as the parser's variables are changed right after. Renaming
        // UNAME hides it but keeps the variable, so a test can bring it back by the opposite
        // renaming.
        FileInstructionTest::SetUp();
        // Most cases install without a user to give the library to.
        m_parser.FindVariable("UNAME")->name = "NOT_UNAME";
    }

    // A bundle with a marker file; version nullptr writes no Info.plist.
    void Bundle(const std::string& path, const char* version, const std::string& marker)
    {
        // The marker text tells afterwards whose contents are in place, the offered bundle's or
        // the earlier one's.
        File(path + "/Contents/Resources/marker", marker);
        // The library gets a mode of its own so that a case can see whether the instruction's
        // permission step went below the bundle folder.
        File(path + "/Contents/x86_64-linux/REX.so", "library", 0755);
        if (version)
            File(path + "/Contents/Info.plist",
                 std::string("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleVersion</key><string>") +
                     version + "</string></dict></plist>\n");
    }

    std::string Marker(const std::string& bundle) const
    {
        return fs::exists(P(bundle + "/Contents/Resources/marker")) ? TestTools::ReadText(P(bundle + "/Contents/Resources/marker"))
                                                                    : "<none>";
    }
};

// One InstallREX run: before builds the trees, line is executed, and result and rows are compared
// exactly, order included. Either function may be null when there is nothing to prepare or to
// check further.
struct RexCase
{
    const char* name;
    std::function<void(Registration&)> before;
    const char* line;
    bool result;
    std::vector<std::string> rows;
    std::function<void(Registration&)> check;
};

// The two rows of a successful install without an owner step, copy first and mode second. The mode
// is printed in decimal, so 0750 is expected as 7 x 64 + 5 x 8 = 488, and 0755 as 493.
const std::vector<std::string> kCopied(const char* destination, int mode)
{
    return {std::string("+CInstallRexDLLInstruction. Src=@/src/REX.bundle, Dst=") + destination,
            std::string("+CInstallRexDLLInstruction. Permission change Dst=") + destination + " to " +
                std::to_string(mode)};
}

TEST_F(Registration, InstallRexTableOfCases)
{
    // The permission field counts only as the third of exactly three fields. Without it the mode
    // is 0755 (493), an empty one gives 0, "full" gives 0777 (511), and a fourth field puts the
    // mode back to 0755 even though 700 was written.
    const std::vector<RexCase> cases = {
        {"a missing folder is made with the bits and filled without reading versions",
         [](Registration& t) { t.Bundle("@/src/REX.bundle", nullptr, "new"); },
         "InstallREX, @/src/REX.bundle, @/new/lib/REX.bundle, 750", true, kCopied("@/new/lib/REX.bundle", 488),
         [](Registration& t) {
             // Both folders made on the way get the bits as well as the bundle. The library inside
             // keeps its 0755, so the mode is not applied to the contents.
             EXPECT_EQ(ModeOf(t.P("@/new")), 0750u);
             EXPECT_EQ(ModeOf(t.P("@/new/lib")), 0750u);
             EXPECT_EQ(ModeOf(t.P("@/new/lib/REX.bundle")), 0750u);
             EXPECT_EQ(t.Marker("@/new/lib/REX.bundle"), "new");
             EXPECT_EQ(ModeOf(t.P("@/new/lib/REX.bundle/Contents/x86_64-linux/REX.so")), 0755u);
         }},
        {"no copy in place: a versioned offer is copied",
         [](Registration& t) {
             t.Bundle("@/src/REX.bundle", "1.0", "new");
             fs::create_directories(t.P("@/lib"));
         },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle", true, kCopied("@/lib/REX.bundle", 493),
         [](Registration& t) { EXPECT_EQ(t.Marker("@/lib/REX.bundle"), "new"); }},
        {"no copy in place: an offer without a version is skipped",
         [](Registration& t) {
             // Only the existing @/lib separates this from the first case: once the parent folder
             // is there, versions are read, and an offer without one is passed over. That counts
             // as success and leaves no row.
             t.Bundle("@/src/REX.bundle", nullptr, "new");
             fs::create_directories(t.P("@/lib"));
         },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle", true, {},
         [](Registration& t) { EXPECT_FALSE(fs::exists(t.P("@/lib/REX.bundle"))); }},
        {"an older offer is skipped",
         [](Registration& t) {
             // Skipping an older offer is also a success without rows, and the permissions stay
             // untouched although the line asks for "full".
             t.Bundle("@/src/REX.bundle", "3.0.1", "new");
             t.Bundle("@/lib/REX.bundle", "3.0.2", "old");
         },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle, full", true, {},
         [](Registration& t) { EXPECT_EQ(t.Marker("@/lib/REX.bundle"), "old"); }},
        {"an equal offer is copied again",
         [](Registration& t) {
             // Equal versions do not skip, so running an installer again renews the library and
             // its mode.
             t.Bundle("@/src/REX.bundle", "3.0.2", "new");
             t.Bundle("@/lib/REX.bundle", "3.0.2", "old");
         },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle, full", true, kCopied("@/lib/REX.bundle", 511),
         [](Registration& t) {
             EXPECT_EQ(t.Marker("@/lib/REX.bundle"), "new");
             EXPECT_EQ(ModeOf(t.P("@/lib/REX.bundle")), 0777u);
         }},
        {"a newer offer replaces an installed copy without a version",
         [](Registration& t) {
             // An installed bundle without a version counts as older than the offered 1.10. The
             // mode 0644 appears as 420 in the row.
             t.Bundle("@/src/REX.bundle", "1.10", "new");
             t.Bundle("@/lib/REX.bundle", nullptr, "old");
         },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle, 0644", true, kCopied("@/lib/REX.bundle", 420),
         [](Registration& t) { EXPECT_EQ(ModeOf(t.P("@/lib/REX.bundle")), 0644u); }},
        {"an empty permission field gives mode 0",
         [](Registration& t) { t.Bundle("@/src/REX.bundle", "1.0", "new"); },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle, ", true, kCopied("@/lib/REX.bundle", 0),
         [](Registration& t) { EXPECT_EQ(ModeOf(t.P("@/lib/REX.bundle")), 0u); }},
        {"four fields: the permissions are not read",
         [](Registration& t) { t.Bundle("@/src/REX.bundle", "1.0", "new"); },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle, 700, more", true, kCopied("@/lib/REX.bundle", 493),
         nullptr},
        {"a missing source", nullptr, "InstallREX, @/src/none, @/lib/REX.bundle", false,
         {"-CInstallRexDLLInstruction. Source file @/src/none doesnt exist"}, nullptr},
        {"a relative destination", [](Registration& t) { t.Bundle("@/src/REX.bundle", "1.0", "new"); },
         "InstallREX, @/src/REX.bundle, lib/REX.bundle", false,
         {"-CInstallRexDLLInstruction. Path lib/REX.bundle is not a plain absolute path"}, nullptr},
        {"a link in the destination's place is not written through",
         [](Registration& t) {
             // The offer is newer, 2.0 against 1.0, so the version rule cannot be what stops the
             // copy. The link is, and the single failure row shows that no permission step
             // follows.
             t.Bundle("@/src/REX.bundle", "2.0", "new");
             t.Bundle("@/outside/REX.bundle", "1.0", "outside");
             fs::create_directories(t.P("@/lib"));
             fs::create_directory_symlink(t.P("@/outside/REX.bundle"), t.P("@/lib/REX.bundle"));
         },
         "InstallREX, @/src/REX.bundle, @/lib/REX.bundle", false,
         {"-CInstallRexDLLInstruction. Src=@/src/REX.bundle, Dst=@/lib/REX.bundle"},
         [](Registration& t) { EXPECT_EQ(t.Marker("@/outside/REX.bundle"), "outside"); }},
        {"a plain library file into a new folder",
         [](Registration& t) { t.File("@/src/REX.so", "so", 0644); },
         "InstallREX, @\\src\\REX.so, @/so/REX.so", true,
         {"+CInstallRexDLLInstruction. Src=@/src/REX.so, Dst=@/so/REX.so",
          "+CInstallRexDLLInstruction. Permission change Dst=@/so/REX.so to 493"},
         [](Registration& t) { EXPECT_EQ(TestTools::ReadText(t.P("@/so/REX.so")), "so"); }},
    };
    for (const RexCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only these two trees are emptied between cases. A case that needs some other folder to
        // be absent must use a name no earlier case has made, as @/new and @/so are.
        fs::remove_all(P("@/src"));
        fs::remove_all(P("@/lib"));
        if (c.before) c.before(*this);
        const RunResult run = RunLine(c.line);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.rows, Expand(c.rows));
        EXPECT_TRUE(run.entries.empty()) << "the library stays when a product goes";
        if (c.check) c.check(*this);
    }
    // Too few fields are refused when the instruction is made, before anything runs. The exception
    // is caught by hand because its text is checked too, and ADD_FAILURE covers the case where
    // nothing is thrown.
    try
    {
        CreateInstructionFromLine("InstallREX, @/src/REX.bundle", &m_parser);
        ADD_FAILURE() << "made";
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Text().StdString(), "There are not enough arguments for the REX DLL operation to proceed");
    }
}

TEST_F(Registration, InstallRexGivesTheLibraryToTheInstallingUser)
{
    m_parser.FindVariable("NOT_UNAME")->name = "UNAME";
    Bundle("@/src/REX.bundle", "1.0", "new");
    // An unknown user does not stop the copy or the mode change, which come first. The failure is
    // in the third row, and it makes the whole instruction fail.
    m_parser.FindVariable("UNAME")->SetValue("no-such-user-here");
    RunResult run = RunLine("InstallREX, @/src/REX.bundle, @/lib/REX.bundle");
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.rows.size(), 3u);
    EXPECT_EQ(run.rows[2], P("-CInstallRexDLLInstruction. Owner changed on path @/lib/REX.bundle"));

    // The part above works under any account, so the skip comes only here.
    if (geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    m_parser.FindVariable("UNAME")->SetValue("nobody");
    // The bundle from the first run is still in place with the same version 1.0. The second run
    // gets as far as the owner step only because equal versions are copied again.
    run = RunLine("InstallREX, @/src/REX.bundle, @/lib/REX.bundle");
    EXPECT_TRUE(run.result);
    ASSERT_EQ(run.rows.size(), 3u);
    EXPECT_EQ(run.rows[2], P("+CInstallRexDLLInstruction. Owner changed on path @/lib/REX.bundle"));
    EXPECT_EQ(OwnerOf(P("@/lib/REX.bundle")), kNobody);
    // Unlike the mode, the owner is changed all the way down to the files inside the bundle.
    EXPECT_EQ(OwnerOf(P("@/lib/REX.bundle/Contents/x86_64-linux/REX.so")), kNobody);
}

TEST_F(Registration, RegisterDataPathWritesTheValueAndItsTime)
{
    const std::string today = VFoundation::VDate::NowAsString("%Y%m%d").StdString();
    struct Case
    {
        const char* scopeWord;
        bool forUser;
    };
    int index = 0;
    // The scope word is compared with its case: "User" writes for all users just as "machine"
    // does, and only "user" writes for the installing user. The case that needs root stands last,
    // so its skip does not drop the other two.
    for (const Case& c : {Case {"machine", false}, Case {"User", false}, Case {"user", true}})
    {
        SCOPED_TRACE(c.scopeWord);
        if (c.forUser)
        {
            if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
            m_parser.FindVariable("NOT_UNAME")->name = "UNAME";
            m_parser.FindVariable("UNAME")->SetValue("nobody");
            // The write happens as nobody, who must be able to pass through the install root and
            // to create .config in a home folder of its own.
            chmod(EngineTests::InstallRoot().c_str(), 0755);
            const std::string home = EngineTests::InstallRoot() + "/home/nobody";
            fs::create_directories(home);
            chown(home.c_str(), kNobody, kNobody);
        }
        // A new number for each case gives each its own store, so a value left by an earlier case
        // cannot satisfy a later one. The key vendrasilr/Kits1 is stored in the domain
        // com.vendrasilr.Kits1.
        const std::string key = "vendrasilr/Kits" + std::to_string(++index);
        Variable("KITS", "C:\\Kits");
        const RunResult run = RunLine("RegisterDataPath, $KITS$\\Drums, " + key + ", DataPath, Time, " + c.scopeWord);
        EXPECT_TRUE(run.result);
        EXPECT_TRUE(run.rows.empty());
        EXPECT_TRUE(run.entries.empty());
        const std::string domain = "com.vendrasilr.Kits" + std::to_string(index);
        const std::string file = c.forUser ? EngineTests::InstallRoot() + "/home/nobody/.config/preferences/" + domain + ".xml"
                                           : EngineTests::InstallRoot() + "/usr/local/etc/preferences/" + domain + ".xml";
        ASSERT_TRUE(fs::exists(file));
        // The owner shows under which account the file was written, which its place alone would
        // not prove.
        EXPECT_EQ(OwnerOf(file), c.forUser ? kNobody : geteuid());
        VFoundation::VRegistry store(domain.c_str());
        VFoundation::SString value, time;
        if (c.forUser)
        {
            // The user's store belongs to whoever is acting, so it has to be read as nobody too.
            // The block ends the scope before the checks below.
            UIDScope scope("nobody", true);
            store.ReadStringForKeyInScope("DataPath", value, true);
            store.ReadStringForKeyInScope("DataPathTime", time, true);
        }
        else
        {
            store.ReadStringForKeyInScope("DataPath", value, false);
            store.ReadStringForKeyInScope("DataPathTime", time, false);
        }
        // The variable is expanded and the backslashes become slashes: $KITS$\Drums turns into
        // C:/Kits/Drums.
        EXPECT_EQ(value.StdString(), "C:/Kits/Drums");
        // The time is stored under the value name with the fourth field added, DataPath + Time. It
        // is fourteen digits, the first eight being the date; the last six are only checked to be
        // digits.
        ASSERT_EQ(time.StdString().size(), 14u) << time.StdString();
        EXPECT_EQ(time.StdString().find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(time.StdString().substr(0, 8), today);
    }
}

TEST_F(Registration, RegisterDataPathAndFileTypeFieldCounts)
{
    // RegisterDataPath takes exactly five fields, so four and six are both refused.
    // RegisterFileType needs at least six, and the loop further down shows that a seventh does no
    // harm.
    for (const char* line : {"RegisterDataPath, v, a/b, Name, Time", "RegisterDataPath, v, a/b, Name, Time, user, x",
                             "RegisterFileType, 1, 2, 3, 4, 5"})
    {
        SCOPED_TRACE(line);
        EXPECT_THROW(CreateInstructionFromLine(line, &m_parser), VFoundation::VException);
    }
    try
    {
        CreateInstructionFromLine("RegisterFileType, 1, 2, 3, 4, 5", &m_parser);
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Text().StdString(), "An argument is missing from the register file type operation. Please "
                                            "check you have given the Name, Root and Key");
    }
    for (const char* line : {"RegisterFileType, 1, 2, 3, 4, 5, 6", "RegisterFileType, 1, 2, 3, 4, 5, 6, 7"})
    {
        const RunResult run = RunLine(line);
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.rows, (std::vector<std::string> {"+RegisterFileType"}));
    }

    // A plain return, so the checks above still count as a pass for an ordinary account.
    if (geteuid() != 0) return;
    // As root, no user to act as: nothing is written for the user.
    const RunResult run = RunLine("RegisterDataPath, v, vendrasilr/NoUser, DataPath, Time, user");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows, (std::vector<std::string> {"-RegisterDataPath. Key=vendrasilr/NoUser: cannot act as user: UNAME is not defined"}));
    // The fixture has hidden UNAME, so there is no user to write for. The value must not end up in
    // the store for all users instead.
    EXPECT_FALSE(fs::exists(EngineTests::InstallRoot() + "/usr/local/etc/preferences/com.vendrasilr.NoUser.xml"));
}

} // namespace
