// The record trust check of a program raised for another user: the invoking
// user is injected as nobody while the test runs as root, and each way of
// tampering with a sealed record makes Load refuse it with nothing touched.
#include "InstallScriptParser.h"
#include "RecordSeal.h"
#include "UninstallTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

using namespace UninstallTests;
using Verdict = RecordTrust::Verdict;

// A user who is neither root nor the invoking nobody, for the ownership rows.
constexpr uid_t kDaemon = 1;

// Installs a record for nobody as the installer does (sealed, given to the
// user) naming one real file.
std::string InstallRecord(const std::string& folder, const std::string& name, const std::string& item)
{
    fs::create_directories(folder);
    CInstallScriptParser installer("nobody");
    {
        // The log gets a pointer to the installer, so it is declared after it and destroyed first.
        // The block ends before the path is returned, so callers receive a finished record.
        CInstallLog log(&installer);
        EXPECT_TRUE(log.Open(folder.c_str(), name.c_str()));
        log.AddUninstallEntry(item.c_str(), UninstallEntryKind::File);
    }
    return folder + "/" + name + "_uninstaller.tuv";
}

// The tamper function gets the application name besides the two paths, because the seal is found
// by that name and not through the record's folder.
struct TrustCase
{
    const char* name;
    std::function<void(const std::string& folder, const std::string& record, const std::string& app)> tamper;
    Verdict verdict;
};

TEST(RecordTrust, ATamperedRecordIsRefusedWhenRaisedForAnotherUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "the checks apply to a program running as root";
    ScopedVariable invoking("SUDO_UID", "65534");
    // An ASSERT, since without an invoking user the rows below would not be testing the trust
    // check at all.
    ASSERT_EQ(RecordTrust::RaisedForUser(), std::optional<uid_t>(kNobody));
    const std::string base = Folder("trust");
    const std::string item = base + "/Item.wav";
    MakeFile(item);

    // The untouched record is believed.
    {
        // Proves that an untouched record loads under these settings; otherwise the refusals below
        // could come from the setup and not from the tampering.
        const std::string record = InstallRecord(base + "/good", "Good", item);
        CUninstallScriptParser parser("nobody");
        ASSERT_TRUE(parser.Load(record.c_str()));
        EXPECT_EQ(Describe(parser), std::vector<std::string> {"0 " + item});
    }

    const TrustCase cases[] = {
        {"a byte changed after sealing",
         [](const std::string&, const std::string& record, const std::string&) {
             std::string text = TestTools::ReadText(record);
             // Overwrites the last character, so the length stays the same and only the content
             // gives the change away.
             text.back() = 'X';
             TestTools::WriteText(record, text);
         },
         Verdict::kSealDiffers},
        {"a line appended after sealing",
         [](const std::string&, const std::string& record, const std::string&) {
             TestTools::WriteText(record, TestTools::ReadText(record) + "[Folder],/etc\n");
         },
         Verdict::kSealDiffers},
        {"no seal",
         [](const std::string&, const std::string&, const std::string& app) {
             fs::remove(RecordSeal::PathFor(app));
         },
         Verdict::kNoSeal},
        {"the seal of another record of the same name",
         [&](const std::string& folder, const std::string&, const std::string& app) {
             // Both records use one application name, so the second install replaces the seal that
             // the first record is then checked against.
             InstallRecord(folder + "/other", app, item);
         },
         Verdict::kSealDiffers},
        {"a seal another user may write",
         [](const std::string&, const std::string&, const std::string& app) {
             // A seal that others may write counts as no seal, even though its content is still
             // the one the installer wrote.
             chmod(RecordSeal::PathFor(app).c_str(), 0666);
         },
         Verdict::kNoSeal},
        {"the record replaced by a link to a sealed one",
         [&](const std::string& folder, const std::string& record, const std::string& app) {
             // The link's target is a properly sealed record, so the verdict has to come from the
             // link and not from the content behind it.
             const std::string real = InstallRecord(folder + "/real", app, item);
             fs::remove(record);
             fs::create_symlink(real, record);
         },
         Verdict::kNotRegularFile},
        {"a group-writable record",
         [](const std::string&, const std::string& record, const std::string&) { chmod(record.c_str(), 0664); },
         Verdict::kWritableByOthers},
        {"a record in a folder others may write",
         [](const std::string& folder, const std::string&, const std::string&) { chmod(folder.c_str(), 0777); },
         Verdict::kUnsafeFolder},
        {"a record in a folder of a third user",
         [](const std::string& folder, const std::string&, const std::string&) {
             // An ASSERT inside this function leaves only the function, so the row would go on and
             // fail at its verdict too.
             ASSERT_EQ(lchown(folder.c_str(), kDaemon, kDaemon), 0);
         },
         Verdict::kUnsafeFolder},
        {"a record owned by a third user",
         [](const std::string&, const std::string& record, const std::string&) {
             ASSERT_EQ(lchown(record.c_str(), kDaemon, 0), 0);
         },
         Verdict::kWrongOwner},
    };
    int index = 0;
    for (const TrustCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A name of its own for each row, Case1 onwards, keeps one row's seal from being replaced
        // or removed by another's.
        const std::string app = "Case" + std::to_string(++index);
        const std::string folder = base + "/" + app;
        const std::string record = InstallRecord(folder, app, item);
        c.tamper(folder, record, app);
        CUninstallScriptParser parser("nobody");
        EXPECT_FALSE(parser.Load(record.c_str()));
        // Checks the reason as well as the refusal, so a row can't pass because some other rule
        // happened to turn the record down.
        EXPECT_EQ(parser.GetTrustVerdict(), c.verdict);
        EXPECT_TRUE(parser.GetOptions().IsEmpty());
        EXPECT_TRUE(Exists(item));
    }
}

TEST(RecordTrust, ARootRunNeedsNoSealButAUserRaisedRunDoes)
{
    const std::string folder = Folder("direct");
    const std::string record = folder + "/Plain_uninstaller.tuv";
    // Written directly and not through the installer's log, so no seal is made for this name.
    TestTools::WriteText(record, "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,NeverSealed\n[File]," + folder + "/a\n");
    // Keeps the file mode from deciding the outcome: a group-writable record would be refused
    // before the missing seal mattered.
    chmod(record.c_str(), 0644);
    {
        ScopedVariable none("SUDO_UID", nullptr);
        CUninstallScriptParser parser("tester");
        EXPECT_TRUE(parser.Load(record.c_str())) << "run directly: no seal needed";
    }
    {
        // An invoking user of 0 is root, so no less privileged user stands behind the run and the
        // record is taken as in a direct one.
        ScopedVariable rootItself("SUDO_UID", "0");
        CUninstallScriptParser parser("root");
        EXPECT_TRUE(parser.Load(record.c_str())) << "raised by root itself";
    }
    if (geteuid() != 0) return;
    // The same rule must hold when the invoking user is given by PKEXEC_UID instead of SUDO_UID.
    // The record that loaded twice above is now refused for lack of a seal.
    ScopedVariable invoking("PKEXEC_UID", "65534");
    CUninstallScriptParser parser("nobody");
    EXPECT_FALSE(parser.Load(record.c_str()));
    EXPECT_EQ(parser.GetTrustVerdict(), Verdict::kNoSeal);
}

} // namespace
