// The install log's rows and files, the uninstall record's reader rules, and
// what closing leaves behind: modes, owners and the record's seal.
#include "EngineTestSupport.h"
#include "InstallLog.h"
#include "RecordSeal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using VFoundation::MakeRef;
using VFoundation::VObjectRef;

// Splits at line feeds without adding an empty line for a final one: "a\n\nb\n" gives "a", "" and
// "b". A last line with no line feed is kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        // If no line feed is left, end is npos and the length is huge; substr then stops at the
        // end of the text, and the next line leaves the loop.
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// Give each test its own name: opening a log appends to files that exist, so a shared folder and
// log name would mix their rows.
std::string MakeFolder(const std::string& name)
{
    const std::string folder = EngineTests::InstallRoot() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

// Looks at the path itself, not at what a link points to. A failure is recorded without stopping
// the test, and the zeroed struct keeps the caller's later comparisons defined.
struct stat StatusOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(InstallLog, RowsAreCutOrPaddedToTheirWidths)
{
    const std::string folder = MakeFolder("rows");
    {
        // The log is closed by its destructor, so the block has to end before the files are read.
        CInstallLog log;
        ASSERT_TRUE(log.Open(folder.c_str(), "Rows"));
        log.WriteTableHeader();
        // Rows and exceptions have different widths: 700 characters are cut to 600 here, and the
        // 300 of the exception below to 240.
        log.WriteRow(std::string(700, 'a').c_str(), true);
        log.WriteRow("abc", false);
        log.WriteException(std::string(300, 'e').c_str());
        log.WriteException("short");
    }
    const std::vector<std::string> lines = Lines(TestTools::ReadText(folder + "/Rows_installLog.log"));
    // One line from opening, three for the table header, two rows, two exceptions and the closing
    // border make nine.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], CInstallLog::BorderLine());
    // The border is 11 characters for the first column, 240 dashes and a closing plus sign. Rows
    // of 600 are wider than the border, exceptions fit it exactly.
    EXPECT_EQ(lines[1].size(), 252u);
    EXPECT_EQ(lines[2].size(), 252u);
    EXPECT_EQ(lines[4], "|         |" + std::string(600, 'a') + "|");
    EXPECT_EQ(lines[5], "| Failure |abc" + std::string(597, ' ') + "|");
    EXPECT_EQ(lines[6], "|Exception|" + std::string(240, 'e') + "|");
    EXPECT_EQ(lines[7].size(), 252u);
    EXPECT_EQ(lines[8], CInstallLog::BorderLine()) << "closing ends the table";
    EXPECT_EQ(TestTools::ReadText(folder + "/Rows_uninstaller.tuv"),
              "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Rows\n\n\n");
}

TEST(InstallLog, NamesThatAreNoPlainFileNameOpenNothing)
{
    const std::string folder = MakeFolder("names");
    // The name becomes the start of two file names, so separators of either kind, a leading dot,
    // control characters and an empty name are refused.
    for (const char* name : {"", "a/b", "../up", ".hidden", "back\\slash", "tab\tname", "line\nfeed"})
    {
        CInstallLog log;
        EXPECT_FALSE(log.Open(folder.c_str(), name)) << name;
        EXPECT_TRUE(log.GetLogPath().IsEmpty());
    }
    // Refusal comes before anything is created, so not even an empty file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    CInstallLog log;
    EXPECT_TRUE(log.Open(folder.c_str(), "Torva 2.1 (x64)"));
}

TEST(InstallLog, ALinkPlantedAsTheLogIsNotFollowed)
{
    const std::string folder = MakeFolder("planted");
    const std::string target = folder + "/target";
    TestTools::WriteText(target, "keep\n");
    // The link has exactly the name the log would get, so an open that followed it would append to
    // the target.
    std::filesystem::create_symlink(target, folder + "/Planted_installLog.log");
    {
        CInstallLog log;
        EXPECT_FALSE(log.Open(folder.c_str(), "Planted"));
    }
    EXPECT_EQ(TestTools::ReadText(target), "keep\n");
    // When the log cannot be opened the record is not started either, so there is no half-made
    // pair.
    EXPECT_FALSE(std::filesystem::exists(folder + "/Planted_uninstaller.tuv"));
}

TEST(InstallLog, EntriesAreTaggedAndTextsThatWouldBreakTheRecordAreRefused)
{
    const std::string folder = MakeFolder("entries");
    {
        CInstallLog log;
        ASSERT_TRUE(log.Open(folder.c_str(), "Entries"));
        log.AddUninstallEntry("/opt/a", UninstallEntryKind::File);
        log.AddUninstallEntry("/opt", UninstallEntryKind::Folder);
        log.AddUninstallEntry("d,k,v,machine", UninstallEntryKind::Registry);
        log.AddUninstallEntry("/usr/lib/shared.so", UninstallEntryKind::Shared);
        log.AddUninstallEntry("x.dll", UninstallEntryKind::RegisterDLL);
        // No kind has the value 7, so no tag fits and the record gets no line for it.
        log.AddUninstallEntry("/opt/b", static_cast<UninstallEntryKind>(7));
        // Written as it is, this text would add a second entry, "[Folder],/etc", to the record. It
        // is refused whole instead of being cut at the line feed.
        log.AddUninstallEntry("/opt/evil\n[Folder],/etc", UninstallEntryKind::File);
        // Longer than the 2047 characters the reader accepts in a line, so the entry would be lost
        // when read back.
        log.AddUninstallEntry(std::string(3000, 'x').c_str(), UninstallEntryKind::File);
    }
    EXPECT_EQ(TestTools::ReadText(folder + "/Entries_uninstaller.tuv"),
              "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Entries\n\n\n[File],/opt/a\n[Folder],/opt\n"
              "[Registry],d,k,v,machine\n[Shared],/usr/lib/shared.so\n[RegisterDLL],x.dll\n");
    const std::string log = TestTools::ReadText(folder + "/Entries_installLog.log");
    EXPECT_NE(log.find("|Exception|Uninstall entry refused"), std::string::npos);
}

struct ReaderCase
{
    const char* name;
    std::string text;
    UninstallRecordResult result;
    std::string applicationName;
    // kind, path or domain.key, value, scope
    std::vector<std::string> entries;
};

// Puts an entry into one string so that a whole record compares as a list. A path entry starts
// with its kind's number, as in "0 /a" for a file, and a registry entry with R.
std::string Describe(const UninstallRecordEntry& entry)
{
    if (entry.kind == UninstallEntryKind::Registry)
        return "R " + entry.domain + "|" + entry.key + "|" + entry.value + "|" + (entry.userScope ? "user" : "machine") +
               "|" + entry.displayText;
    return std::to_string(static_cast<int>(entry.kind)) + " " + entry.path;
}

TEST(UninstallRecordReader, TableOfRecords)
{
    // The same header the log writes on opening, here for the application name Torva2.
    const std::string head = "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n";
    using R = UninstallRecordResult;
    // In a registry line the first two fields are domain and key. From four fields on, the last is
    // the scope and everything between is the value, so "d,k,a,b,c,user" has the value "a,b,c". A
    // scope other than exactly "user" means machine, and "d,k" alone is dropped, so six lines give
    // five entries. In the length cases "[File],/" counts for 8 characters, and the tail of an
    // over-long line must not be read as an entry of its own.
    const ReaderCase cases[] = {
        {"no entries", head, R::kRead, "Torva2", {}},
        {"every kind", head + "[File],/a\n[Folder],/b\n[Shared],/c\n[RegisterDLL],/d\n", R::kRead, "Torva2",
         {"0 /a", "1 /b", "3 /c", "4 /d"}},
        {"a comma in a path stays", head + "[File],/a,b c\n", R::kRead, "Torva2", {"0 /a,b c"}},
        {"registry fields",
         head + "[Registry],d,k,v,user\n[Registry],d,k,,machine\n[Registry],d,k,v\n[Registry],d,k,a,b,c,user\n"
                "[Registry],d,k\n[Registry],d,k,v,User\n",
         R::kRead, "Torva2",
         {"R d|k|v|user|defaults d.k", "R d|k||machine|defaults d.k", "R d|k|v|machine|defaults d.k",
          "R d|k|a,b,c|user|defaults d.k", "R d|k|v|machine|defaults d.k"}},
        {"empty paths, blanks and stray lines skipped",
         head + "[Folder]\n[Folder],\n   \n\nstray\n [File],/x\n[file],/y\n[File] ,/z\n[File],/ok\n", R::kRead, "Torva2",
         {"0 /ok"}},
        {"a repeated header is passed over", head + "[File],/1\n" + head + "[File],/2\n", R::kRead, "Torva2",
         {"0 /1", "0 /2"}},
        {"carriage returns before the line feed go", "{Dorvane}\r\n{UninstallScript}\r\nAPPLICATION_NAME, Torva2 \r\n[File],/a\r\n",
         R::kRead, "Torva2", {"0 /a"}},
        {"an over-long line is dropped whole",
         head + "[File],/" + std::string(2100, 'a') + "[File],/etc/passwd\n[File],/after\n", R::kRead, "Torva2",
         {"0 /after"}},
        {"a line of exactly 2047 is kept", head + "[File],/" + std::string(2047 - 8, 'b') + "\n", R::kRead, "Torva2",
         {"0 /" + std::string(2047 - 8, 'b')}},
        {"comma in the name", "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva,2\n", R::kBadHeader, "", {}},
        {"wrong first line", "{Dorvane} \n{UninstallScript}\nAPPLICATION_NAME,T\n", R::kBadHeader, "", {}},
        {"wrong second line", "{Dorvane}\n{Uninstall}\nAPPLICATION_NAME,T\n", R::kBadHeader, "", {}},
        {"wrong name key", "{Dorvane}\n{UninstallScript}\nNAME,T\n", R::kBadHeader, "", {}},
        {"no name line", "{Dorvane}\n{UninstallScript}\n", R::kBadHeader, "", {}},
        {"empty", "", R::kBadHeader, "", {}},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UninstallRecord record;
        // On a bad header the name and the entries must stay empty, so nothing of a rejected
        // record can be acted on.
        ASSERT_EQ(ParseUninstallRecord(c.text, record), c.result);
        EXPECT_EQ(record.applicationName, c.applicationName);
        std::vector<std::string> described;
        for (const UninstallRecordEntry& entry : record.entries) described.push_back(Describe(entry));
        EXPECT_EQ(described, c.entries);
    }
    UninstallRecord record;
    // A file that is not there has its own result, distinct from a file whose header is wrong.
    EXPECT_EQ(ReadUninstallRecord(EngineTests::InstallRoot() + "/no-such.tuv", record), UninstallRecordResult::kMissing);
}

TEST(InstallLog, ClosingMakesBothFilesReadableByAllAndSealsTheRecord)
{
    const std::string folder = MakeFolder("closing");
    CInstallScriptParser parser("tester");
    {
        CInstallLog log(&parser);
        ASSERT_TRUE(log.Open(folder.c_str(), "Closing"));
        log.AddUninstallEntry("/opt/Closing", UninstallEntryKind::Folder);
    }
    const std::string record = folder + "/Closing_uninstaller.tuv";
    // The mask 07777 covers the set-id and sticky bits too, so the mode must be exactly 0644.
    for (const std::string& path : {folder + "/Closing_installLog.log", record})
        EXPECT_EQ(StatusOf(path).st_mode & 07777, 0644u) << path;
    // Sealing needs root. An ordinary account gets the record without a seal, and the checks below
    // do not apply to it.
    if (geteuid() != 0)
    {
        EXPECT_EQ(RecordSeal::Verify(record, "Closing"), RecordSeal::Check::kMissing) << "no seal without root";
        return;
    }
    EXPECT_EQ(RecordSeal::Verify(record, "Closing"), RecordSeal::Check::kMatches);
    const struct stat seal = StatusOf(RecordSeal::PathFor("Closing"));
    EXPECT_EQ(seal.st_mode & 07777, 0600u);
    EXPECT_EQ(seal.st_uid, 0u);
    EXPECT_EQ(StatusOf(RecordSeal::Folder()).st_mode & 07777, 0700u);
    // The application name has to become a single file name: a slash turns into an underscore, and
    // so does a leading dot. ".." becomes "_." and with ".seal" added gives "_..seal".
    EXPECT_EQ(RecordSeal::PathFor("a/b"), RecordSeal::Folder() + "/a_b.seal");
    EXPECT_EQ(RecordSeal::PathFor(".."), RecordSeal::Folder() + "/_..seal");

    // A line added afterwards breaks the seal; a missing seal is told apart.
    TestTools::WriteText(record, TestTools::ReadText(record) + "[Folder],/etc\n");
    EXPECT_EQ(RecordSeal::Verify(record, "Closing"), RecordSeal::Check::kDiffers);
    EXPECT_EQ(RecordSeal::Verify(record, "Other"), RecordSeal::Check::kMissing);
}

TEST(InstallLog, TheInstallingUserGetsBothFiles)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
    const std::string folder = MakeFolder("owned");
    CInstallScriptParser parser("nobody");
    {
        auto log = MakeRef<CInstallLog>(&parser);
        ASSERT_TRUE(log->Open(folder.c_str(), "Owned"));
        log->WriteRow("one row", true);
    }
    for (const char* name : {"/Owned_installLog.log", "/Owned_uninstaller.tuv"})
    {
        const struct stat st = StatusOf(folder + name);
        // Expects the account "nobody" to have the id 65534. The group stays 0, since the owner
        // alone is changed.
        EXPECT_EQ(st.st_uid, 65534u) << name;
        EXPECT_EQ(st.st_gid, 0u) << name;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
    }
    // Giving the record to another user must not break its seal.
    EXPECT_EQ(RecordSeal::Verify(folder + "/Owned_uninstaller.tuv", "Owned"), RecordSeal::Check::kMatches);

    // Without UNAME the files stay the installing account's.
    CInstallScriptParser anonymous;
    {
        CInstallLog log(&anonymous);
        ASSERT_TRUE(log.Open(folder.c_str(), "Root"));
    }
    EXPECT_EQ(StatusOf(folder + "/Root_installLog.log").st_uid, 0u);
}

} // namespace
