// The record reader: records the installer's log writes read back entry for
// entry, the reader's rules as one table, and the entries the path rules drop.
#include "InstallScriptParser.h"
#include "UninstallTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace UninstallTests;

// Two logs opened on the same folder and name write one record, and the reader must return both
// runs in the order written. Entries repeated in the second run, such as shared.so, are kept twice
// and not merged.
TEST(UninstallRecordReader, ReadsBothRunsOfARecordTheInstallerAppended)
{
    const std::string folder = Folder("appended");
    for (int run = 1; run <= 2; ++run)
    {
        // Declared inside the loop so that each run's log is destroyed before the next one opens
        // the same file, and both are finished before the parser reads it.
        CInstallLog log;
        ASSERT_TRUE(log.Open(folder.c_str(), "Torva2"));
        const std::string n = std::to_string(run);
        log.AddUninstallEntry(("/opt/Torva2/run" + n).c_str(), UninstallEntryKind::Folder);
        log.AddUninstallEntry(("/opt/Torva2/run" + n + "/a,b.wav").c_str(), UninstallEntryKind::File);
        // The value here is "x,y". The reader takes the domain and key from the front and the
        // scope from the end, so the comma stays in the value, as the expected text "x,y|user"
        // shows.
        log.AddUninstallEntry(("com.vendrasil.Torva2,Key" + n + ",x,y,user").c_str(), UninstallEntryKind::Registry);
        log.AddUninstallEntry("/usr/lib/shared.so", UninstallEntryKind::Shared);
        log.AddUninstallEntry("x.dll", UninstallEntryKind::RegisterDLL);
    }
    CUninstallScriptParser parser("tester");
    ASSERT_TRUE(parser.Load((folder + "/Torva2_uninstaller.tuv").c_str()));
    EXPECT_EQ(parser.GetApplicationName().StdString(), "Torva2");
    // Zero although x.dll is a relative path: the path rules don't apply to RegisterDLL entries.
    EXPECT_EQ(parser.GetRefusedLineCount(), 0u);
    std::vector<std::string> expected;
    for (const char* n : {"1", "2"})
    {
        // The leading number is the entry kind as Describe prints it: 0 file, 1 folder, 2
        // registry, 3 shared and 4 RegisterDLL.
        expected.push_back(std::string("1 /opt/Torva2/run") + n);
        expected.push_back(std::string("0 /opt/Torva2/run") + n + "/a,b.wav");
        expected.push_back(std::string("2 defaults com.vendrasil.Torva2.Key") + n + " | com.vendrasil.Torva2|Key" + n +
                           "|x,y|user");
        expected.push_back("3 /usr/lib/shared.so");
        expected.push_back("4 x.dll");
    }
    EXPECT_EQ(Describe(parser), expected);
    // Index 2 is the registry entry of the first run. Its display text carries domain and key but
    // neither value nor scope.
    EXPECT_EQ(parser.GetOptions()[2]->GetDisplayText().StdString(), "defaults com.vendrasil.Torva2.Key1");
}

struct ReaderCase
{
    const char* name;
    std::string text;
    bool loads;
    std::vector<std::string> entries;
    // Counts entries that were recognised and then dropped. Blank, stray and unknown-tag lines are
    // passed over without being counted, so their row keeps the default of 0.
    uint64_t refused = 0;
};

// The scope is "user" only when written exactly so: a missing scope and "User" both give machine.
// In the long line, the 8 characters of "[File],/" and 2040 letters put "[Folder],/etc" 2048
// characters in; the whole line counts as one refused entry, and its tail must not be read as an
// entry of its own.
TEST(UninstallRecordReader, TableOfRecords)
{
    const std::string& head = kHeader;
    // Both lie in the folder map under the test's root and must not be removable themselves, while
    // a product's folder below one of them, such as opt/Torva2, is kept.
    const std::string programs = InstallRoot() + "/opt";
    const std::string vst = InstallRoot() + "/usr/local/lib/lxvst";
    const ReaderCase cases[] = {
        {"no entries", head, true, {}},
        {"every kind", head + "[File],/a\n[Folder],/b\n[Shared],/c\n[RegisterDLL],d\n", true,
         {"0 /a", "1 /b", "3 /c", "4 d"}},
        {"registry scopes and values",
         head + "[Registry],d,k,v,user\n[Registry],d,k,,machine\n[Registry],d,k,v\n[Registry],d,k,v,User\n", true,
         {"2 defaults d.k | d|k|v|user", "2 defaults d.k | d|k||machine", "2 defaults d.k | d|k|v|machine",
          "2 defaults d.k | d|k|v|machine"}},
        {"blank, stray and repeated header lines pass", head + "\n  \nstray\n[file],/x\n" + head + "[File],/ok\n", true,
         {"0 /ok"}},
        {"carriage returns go", "{Dorvane}\r\n{UninstallScript}\r\nAPPLICATION_NAME, Torva2 \r\n[File],/a\r\n", true,
         {"0 /a"}},
        {"a long line hides no entry after 2047 characters",
         head + "[File],/" + std::string(2040, 'a') + "[Folder],/etc\n[File],/after\n", true, {"0 /after"}, 1},
        {"relative, dot and empty components are dropped and counted",
         head + "[File],opt/x\n[File],/opt/../etc/passwd\n[Folder],/opt/./x\n[File],/opt//x\n[Folder],/opt/x/\n"
                "[Shared],../x\n[File],/ok\n",
         true, {"0 /ok"}, 6},
        {"control characters are dropped", head + "[File],/opt/a\tb\n[File],/opt/\x1b[2J\n", true, {}, 2},
        {"the root and the folder map's folders are dropped",
         head + "[Folder],/\n[Folder]," + programs + "\n[Folder]," + vst + "\n[Folder]," + programs + "/Torva2\n", true,
         {"1 " + programs + "/Torva2"}, 3},
        {"a domain that is no plain file name is dropped",
         head + "[Registry],../../etc,k,v,machine\n[Registry],a/b,k,v,machine\n[Registry],,k,v\n[Registry],d,,v\n", true,
         {}, 4},
        {"a comma in the name", "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva,2\n", false, {}},
        {"a wrong first line", "{Dorvane} \n{UninstallScript}\nAPPLICATION_NAME,T\n", false, {}},
        {"no name line", "{Dorvane}\n{UninstallScript}\n", false, {}},
        {"empty", "", false, {}},
    };
    const std::string folder = Folder("table");
    int index = 0;
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + std::to_string(++index) + ".tuv";
        TestTools::WriteText(path, c.text);
        CUninstallScriptParser parser("tester");
        // Stops the whole table at the first row whose load result is wrong. For rows that fail to
        // load, the next two checks still apply: no entries and a count of 0.
        ASSERT_EQ(parser.Load(path.c_str()), c.loads);
        EXPECT_EQ(Describe(parser), c.entries);
        EXPECT_EQ(parser.GetRefusedLineCount(), c.refused);
    }
}

TEST(UninstallRecordReader, OnlyARegularFileIsRead)
{
    const std::string folder = Folder("kinds");
    const std::string record = folder + "/real.tuv";
    TestTools::WriteText(record, kHeader + "[File],/a\n");
    // Points to a valid record, so the link itself is the only ground for refusing it.
    fs::create_symlink(record, folder + "/link.tuv");
    fs::create_directories(folder + "/folder.tuv");
    // A plain blocking open of a fifo with no writer waits for one, so if Load opened it that way
    // the test would hang instead of failing.
    ASSERT_EQ(mkfifo((folder + "/fifo.tuv").c_str(), 0600), 0);
    for (const char* name : {"/link.tuv", "/folder.tuv", "/fifo.tuv", "/missing.tuv"})
    {
        CUninstallScriptParser parser("tester");
        EXPECT_FALSE(parser.Load((folder + name).c_str())) << name;
        EXPECT_TRUE(parser.GetOptions().IsEmpty());
    }
    CUninstallScriptParser parser("tester");
    EXPECT_TRUE(parser.Load(record.c_str()));
    // A second load starts afresh.
    TestTools::WriteText(record, kHeader);
    // Same parser as the load before, with the record now cut down to its header. The entry /a
    // from the first load must be gone, not carried over.
    EXPECT_TRUE(parser.Load(record.c_str()));
    EXPECT_TRUE(parser.GetOptions().IsEmpty());
}

} // namespace
