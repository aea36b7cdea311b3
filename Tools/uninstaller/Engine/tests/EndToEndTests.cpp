// One product installed by the installer engine and removed again by the
// uninstaller engine, with no display: a payload with files, folders, a
// bundle, FLAC content made by the flac command and an include list; a script
// with copies, decoding, conditionals, both preference scopes, the file and
// registration instructions, ExitSection and one failing copy. What stays
// under the install root afterwards is exactly what the record never names,
// plus the log, the record, the seal, the preference files and the Trash.
#include "InstallScriptParser.h"
#include "InstallerThread.h"
#include "PlatformPreferences.h"
#include "RecordSeal.h"
#include "SoxProbe.h"
#include "UninstallTestSupport.h"
#include "UninstallerThread.h"
#include "VException.h"
#include "VFileManager.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <pwd.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

using namespace UninstallTests;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VJob;
using VFoundation::VObjectRef;
using VFoundation::Platform::PreferenceScope;

constexpr const char kApplication[] = "Torva2E2E";
constexpr const char kDomain[] = "com.vendrasil.Torva2E2E";

// Every item under the root without following links: its kind, and a
// regular file's bytes.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::file_status status = it->symlink_status();
        // The test's own script folder and tool output are no part of the machine.
        if (it->path() == root + "/work" || it->path() == root + "/tool-output.txt")
        {
            // Skipping the entry alone would still descend into work and list what is inside it;
            // this call stops that.
            it.disable_recursion_pending();
            continue;
        }
        // The "file:" prefix keeps a file whose bytes spell "folder" or "link" from comparing
        // equal to a real folder or link.
        std::string value = fs::is_directory(status) ? "folder" : fs::is_symlink(status) ? "link" : "file:";
        if (fs::is_regular_file(status)) value += TestTools::ReadText(it->path().string());
        items[it->path().string()] = value;
    }
    return items;
}

// Polls every 2 ms for up to 120 seconds. True means released, by completion or by abort, so
// callers check the state afterwards; false means the time ran out.
bool WaitForRelease(const VJob& job)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (job.GetState() != VJob::kStateReleasedAfterCompletion && job.GetState() != VJob::kStateReleasedAfterAbort)
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Makes 0.2 seconds of a 440 Hz sine, 8820 frames of 24-bit stereo at 44100 Hz, and encodes it as
// FLAC under whatever extension path has. The intermediate source.wav is removed at the end, so it
// does not stay in the payload folder.
void MakeContent(const std::string& path, const std::string& work)
{
    fs::create_directories(fs::path(path).parent_path());
    const std::string wav = work + "/source.wav";
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-b", "24", "-c", "2", wav, "synth", "0.2", "sine",
                              "440"}),
              0);
    ASSERT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-f", "-o", path, wav}), 0);
    fs::remove(wav);
}

// Goes by the effective user id; an id without a passwd entry gives an empty name, which SetUp
// rejects.
std::string CurrentUserName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

// Uses lstat, so a link reports its own owner. A path that cannot be examined gives uid_t(-1),
// which matches no expected owner.
uid_t OwnerOf(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_uid : uid_t(-1);
}

// Holds one simulated machine below m_root. SetUp builds the folders and the payload, the test
// takes m_before, Install and CheckInstalled cover the first half, and Allowed states which
// differences may remain once the uninstaller has run.
class EndToEnd : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        m_root = InstallRoot();
        m_user = std::string(GetParam()) == "self" ? CurrentUserName() : GetParam();
        if (m_user == "nobody" && geteuid() != 0) GTEST_SKIP() << "installing for another user needs root";
        ASSERT_FALSE(m_user.empty());
        // The machine as it stands before the install: its system folders
        // and the user's home.
        chmod(m_root.c_str(), 0755);
        // Made before the snapshot, so these count as having been there; otherwise the ones left
        // over would show up as unexpected changes.
        for (const char* folder : {"/opt", "/usr/local/share", "/usr/local/lib/lxvst", "/usr/lib", "/tmp"})
            fs::create_directories(m_root + folder);
        if (m_user == "nobody")
        {
            fs::create_directories(m_root + "/home/nobody");
            ASSERT_EQ(chown((m_root + "/home/nobody").c_str(), kNobody, kNobody), 0);
        }
        MakePayload();
    }

    // The payload lies under m_root and so inside both snapshots: an install that moved or altered
    // its source files would show up in the diff.
    void MakePayload()
    {
        m_payload = m_root + "/payload";
        const std::string& p = m_payload;
        MakeFile(p + "/Readme.txt", "read me\n");
        MakeFile(p + "/Torva2.vst/Contents/x86_64-linux/Torva2.so", "elf");
        MakeFile(p + "/Torva2.vst/Contents/Resources/Skin.xml", "<skin/>");
        MakeFile(p + "/Torva2.vst/Contents/Info.plist", "<plist/>");
        MakeFile(p + "/Docs/Manual.pdf", "pdf");
        MakeFile(p + "/Docs/Tutorials/First.txt", "first");
        // Three encoded files but only two in the list below; CheckInstalled expects Kick and Hat
        // as .wav files and no NotListed.wav.
        MakeContent(p + "/Kits/Kick.zoqca", p);
        MakeContent(p + "/Kits/Sub/Hat.zoqca", p);
        MakeContent(p + "/Kits/NotListed.zoqca", p);
        TestTools::WriteText(p + "/kits.list", "Kits\n2\n" + p + "/Kits/Kick.zoqca\n" + p + "/Kits/Sub/Hat.zoqca\n");
        MakeFile(p + "/REX.bundle/Contents/x86_64-linux/REX.so", "library");
        MakeFile(p + "/REX.bundle/Contents/Info.plist",
                 "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleVersion</key><string>1.7"
                 "</string></dict></plist>\n");
        MakeFile(p + "/REX.bundle/Contents/Resources/marker", "rex");
    }

    std::string Script() const
    {
        // The branches have visible outcomes. EDITION starts as Demo and must be Full after the
        // pre-run; Missing.txt sits behind a FileExists test and must not appear in $DEST$;
        // NotThere.txt has no such guard and gives the expected failure; Never.txt follows
        // ExitSection. Readme.txt is renamed after its copy, so the file left behind has a name no
        // copy used.
        return "{Dorvane}\n"
               "{Variables}\n"
               "PAYLOAD, " + m_payload + "\n"
               "EDITION, Demo\n"
               "LIST, " + m_payload + "/kits.list\n"
               "DEST, $PROGRAMFILES_FOLDER$/Torva2\n"
               "{GlobalSetup}\n"
               "APPLICATION_NAME, " + kApplication + "\n"
               "APPLICATION_LOGPATH, $SYSTEM_APP_SUPPORT$/Vendrasil/Logs\n"
               "{Pages}\n"
               "Welcome, welcome.txt\n"
               "{PreRun}\n"
               "If FolderExists, $PAYLOAD$, 1, 2\n"
               "CopyVariable, EDITION, Full\n"
               "NoOp\n"
               "{MainInstall}\n"
               "{Section},100, Core, Core files, Required\n"
               "CopyDirectory, $PAYLOAD$/Docs, $DEST$/Docs, [recursive justcopy]\n"
               "CopyFile, $PAYLOAD$/Torva2.vst, $VST_FOLDER$/Torva2.vst\n"
               "CopyFile, $PAYLOAD$/Readme.txt, $DEST$/Readme.txt\n"
               "CopyDirectory, $PAYLOAD$/Kits, $SYSTEM_APP_SUPPORT$/Vendrasil/Torva2/Kits, [recursive wave LIST]\n"
               "CreateDirectory, $SYSTEM_APP_SUPPORT$/Vendrasil/Torva2/UserKits\n"
               "WriteRegistryEntry, $DEST$, " + kDomain + ", InstallPath\n"
               "WriteRegistryEntry, $EDITION$, " + kDomain + ", Edition, user\n"
               "If FileExists, $PAYLOAD$/Missing.txt, 1, 2\n"
               "CopyFile, $PAYLOAD$/Missing.txt, $DEST$/Missing.txt\n"
               "CopyFile, $PAYLOAD$/NotThere.txt, $DEST$/NotThere.txt\n"
               "WriteFile, $DEST$/Serial.txt, 1234, Overwrite\n"
               "RenameItem, $DEST$/Readme.txt, $DEST$/ReadMe.txt\n"
               "ChangeOwner, $DEST$/Docs, $UNAME$, recursive\n"
               "InstallREX, $PAYLOAD$/REX.bundle, $SYSTEM_FOLDER$/lib/REX.bundle\n"
               "RegisterDataPath, $DEST$, vendrasil/Torva2E2EData, DataPath, Time, machine\n"
               "ExitSection\n"
               "CopyFile, $PAYLOAD$/Readme.txt, $DEST$/Never.txt\n";
    }

    // The wizard's part before the installer thread: the log folder (recorded
    // when made here), the log with its header blocks and the record.
    VObjectRef<CInstallLog> StartInstallLog(CInstallScriptParser& parser)
    {
        SString name = parser.FindVariable("APPLICATION_NAME")->value;
        SString folder = parser.FindVariable("APPLICATION_LOGPATH")->value;
        parser.ExpandVariables(name, true);
        parser.ExpandVariables(folder, true);
        // Asked before the folder is made: afterwards it would exist either way, and a folder that
        // was already there could not be told from one that has to be recorded.
        const bool made = !VFoundation::VFileManager::DirectoryExistsAtPath(folder);
        if (made)
        {
            EXPECT_TRUE(VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes(folder, 0777));
        }
        auto log = MakeRef<CInstallLog>(&parser);
        EXPECT_TRUE(log->Open(folder, name));
        log->WriteHostProperties();
        log->WriteVariables(&parser);
        log->WritePages(parser.pages);
        log->WriteSections(parser.sections);
        log->WriteTableHeader();
        // Goes in ahead of the installer thread's entries, so the newest-first walk reaches it
        // after them. By then the folder still holds the log and the record, and Allowed lists it
        // as staying.
        if (made) log->AddUninstallEntry(folder, UninstallEntryKind::Folder);
        m_logFolder = folder.StdString();
        return log;
    }

    // Loads the script, runs its pre-run part, then the installer job to its end. Fatal failures
    // return from here only, so the test asks HasFatalFailure before going on.
    void Install()
    {
        CInstallScriptParser parser(m_user.c_str());
        const std::string script = m_root + "/work/e2e.kro";
        fs::create_directories(m_root + "/work");
        TestTools::WriteText(script, Script());
        try
        {
            ASSERT_TRUE(parser.Load(script.c_str()));
            EXPECT_TRUE(parser.RunPreRun());
        }
        catch (const std::exception& error)
        {
            FAIL() << "the script: " << error.what();
        }
        catch (const VFoundation::VException& error)
        {
            FAIL() << "the script: " << error.Text().StdString();
        }
        EXPECT_EQ(parser.FindVariable("EDITION")->value.StdString(), "Full");
        VFoundation::VJobServer server("Job Server", 1, 1);
        {
            // StartInstallLog runs first, as an argument, so the log is open and has its header
            // before the job exists.
            auto job = MakeRef<CInstallerThread>(nullptr, &parser, StartInstallLog(parser));
            ASSERT_TRUE(server.AddJobBlocking(job, true));
            ASSERT_TRUE(WaitForRelease(*job));
            EXPECT_EQ(job->GetState(), VJob::kStateReleasedAfterCompletion);
        }
        server.StopServer();
        fs::remove(script);
    }

    // The values the install wrote are there before the uninstall.
    void CheckInstalled()
    {
        const std::string dest = m_root + "/opt/Torva2";
        EXPECT_TRUE(Exists(dest + "/ReadMe.txt"));
        EXPECT_FALSE(Exists(dest + "/Never.txt")) << "after ExitSection";
        EXPECT_FALSE(Exists(dest + "/Missing.txt"));
        EXPECT_TRUE(Exists(m_root + "/usr/local/lib/lxvst/Torva2.vst/Contents/x86_64-linux/Torva2.so"));
        const std::string kits = m_root + "/usr/local/share/Vendrasil/Torva2/Kits";
        // A frame count above zero shows the copy was decoded into audio sox can read, not just
        // renamed.
        EXPECT_GT(TestTools::SoxFrames(kits + "/Kick.wav"), 0);
        EXPECT_GT(TestTools::SoxFrames(kits + "/Sub/Hat.wav"), 0);
        EXPECT_FALSE(Exists(kits + "/NotListed.wav"));
        const std::string log = TestTools::ReadText(m_logFolder + "/" + kApplication + "_installLog.log");
        EXPECT_NE(log.find("| Failure |CopyFile"), std::string::npos) << "the failing copy is reported";
        SString machine("absent");
        VFoundation::VRegistry(kDomain).ReadStringForKeyInScope("InstallPath", machine, false);
        EXPECT_EQ(machine.StdString(), dest);
        EXPECT_TRUE(Exists(UserPreferenceFile()));
    }

    std::string UserPreferenceFile() const
    {
        // The process is root in this case, so a lookup for the current user would not lead to
        // nobody's home; the path is spelled out instead.
        if (m_user == "nobody") return m_root + "/home/nobody/.config/preferences/" + kDomain + ".xml";
        return VFoundation::Platform::PreferenceFilePath(PreferenceScope::kCurrentUser, kDomain);
    }

    // What may differ between before and after: exact paths, and whole trees.
    std::pair<std::vector<std::string>, std::vector<std::string>> Allowed() const
    {
        // The two lists differ in strictness: an exact path must have changed, while for a tree
        // only its top must, and what lies below may. Needs m_before and m_logFolder, so it comes
        // after the snapshot and Install.
        const std::string& r = m_root;
        const std::string record = m_logFolder + "/" + kApplication + "_uninstaller.tuv";
        std::vector<std::string> exact = {
            // The log, the record and the folders holding them.
            r + "/usr/local/share/Vendrasil", m_logFolder, m_logFolder + "/" + kApplication + "_installLog.log", record,
            // WriteFile and RenameItem.
            r + "/opt/Torva2", r + "/opt/Torva2/Serial.txt", r + "/opt/Torva2/ReadMe.txt",
            // CreateDirectory, and the folder above it.
            r + "/usr/local/share/Vendrasil/Torva2", r + "/usr/local/share/Vendrasil/Torva2/UserKits"};
        // The preference files, without the removed values, and their folders.
        const std::string machineFolder = VFoundation::Platform::PreferenceFolder(PreferenceScope::kAllUsers);
        // Climbs from the preference folder and adds the folders that were not there before. With
        // root /r, folder /r/a/b/c and /r/a in the snapshot, it adds c and b and stops at a. The
        // length test ends the climb at the root, which m_before does not contain; without it the
        // loop would reach /, whose parent is itself, and go on forever.
        for (std::string folder = machineFolder; folder.size() > r.size() && !m_before.count(folder); folder = fs::path(folder).parent_path().string())
            exact.push_back(folder);
        exact.push_back(VFoundation::Platform::PreferenceFilePath(PreferenceScope::kAllUsers, kDomain));
        SString dataDomain;
        SString dataKey;
        VFoundation::VRegistry::DomainAndKeyForAbsolutePath("vendrasil/Torva2E2EData/DataPath", dataDomain, dataKey);
        exact.push_back(VFoundation::Platform::PreferenceFilePath(PreferenceScope::kAllUsers, dataDomain.StdString()));
        const std::string user = UserPreferenceFile();
        exact.push_back(user);
        // The store's lock files beside them.
        for (size_t i = 0, count = exact.size(); i < count; ++i)
            if (exact[i].size() > 4 && exact[i].compare(exact[i].size() - 4, 4, ".xml") == 0) exact.push_back(exact[i] + ".lock");
        // The same climb from the user's file. A folder added by both climbs does no harm, as the
        // test only looks paths up.
        for (std::string folder = fs::path(user).parent_path().string(); folder.size() > r.size() && !m_before.count(folder);
             folder = fs::path(folder).parent_path().string())
            exact.push_back(folder);
        // The seal's path is expected only when the test runs as root; listing it otherwise would
        // demand a change from a run that is not meant to make it.
        if (geteuid() == 0)
        {
            exact.push_back(RecordSeal::PathFor(kApplication));
            for (std::string folder = RecordSeal::Folder(); folder.size() > r.size() && !m_before.count(folder);
                 folder = fs::path(folder).parent_path().string())
                exact.push_back(folder);
        }
        // InstallREX, and the Trash.
        const std::vector<std::string> trees = {r + "/usr/lib/REX.bundle", TrashFolder()};
        return {exact, trees};
    }

    std::string m_root;
    std::string m_user;
    std::string m_payload;
    std::string m_logFolder;
    std::map<std::string, std::string> m_before;
};

// Compares the machine before the install with the machine after the uninstall, in both
// directions: nothing outside Allowed may differ, and the paths Allowed names must differ.
TEST_P(EndToEnd, WhatStaysAfterTheUninstallIsExactlyWhatTheRecordNeverNamed)
{
    m_before = Snapshot(m_root);
    Install();
    if (HasFatalFailure()) return;
    CheckInstalled();
    const std::string record = m_logFolder + "/" + kApplication + "_uninstaller.tuv";
    if (m_user == "nobody")
    {
        EXPECT_EQ(OwnerOf(m_logFolder + "/" + kApplication + "_installLog.log"), kNobody);
        EXPECT_EQ(OwnerOf(record), kNobody);
        EXPECT_EQ(OwnerOf(UserPreferenceFile()), kNobody);
    }

    {
        // The uninstaller raised for nobody checks the record's seal too.
        ScopedVariable invoking("SUDO_UID", m_user == "nobody" ? "65534" : nullptr);
        // Declared before the job, which holds a plain pointer to it, so it is destroyed after the
        // job.
        CUninstallScriptParser parser(m_user.c_str());
        ASSERT_TRUE(parser.Load(record.c_str())) << RecordTrust::Describe(parser.GetTrustVerdict());
        EXPECT_EQ(parser.GetRefusedLineCount(), 0u);
        EXPECT_EQ(parser.GetApplicationName().StdString(), kApplication);
        VFoundation::VJobServer server("Job Server", 1, 1);
        auto job = MakeRef<CUninstallerThread>(nullptr, &parser);
        // A run ends at the end of the walk or at a shared file, so a record with n shared entries
        // takes n + 1 runs; ten cover nine questions, and the limit keeps a job that does not
        // finish from looping forever. A paused run returns true as well, hence the same completed
        // state.
        for (int run = 0; run < 10 && !job->IsFinished(); ++run)
        {
            ASSERT_TRUE(server.AddJobBlocking(job, true));
            ASSERT_TRUE(WaitForRelease(*job));
            ASSERT_EQ(job->GetState(), VJob::kStateReleasedAfterCompletion);
            if (job->IsAsking()) job->SetAnswer(true);
        }
        server.StopServer();
        EXPECT_TRUE(job->IsFinished());
        std::vector<std::string> failures;
        // Comparing names instead of a count makes a failing test print which entries were not
        // removed.
        for (const auto& failure : job->GetFailures()) failures.push_back(failure->GetDisplayText().StdString());
        EXPECT_EQ(failures, std::vector<std::string> {});
    }

    SString value("absent");
    VFoundation::VRegistry(kDomain).ReadStringForKeyInScope("InstallPath", value, false);
    // The word put in before the read must survive it: the value is gone from the machine scope.
    EXPECT_EQ(value.StdString(), "absent");
    EXPECT_EQ(TestTools::ReadText(UserPreferenceFile()).find("Edition"), std::string::npos);
    if (m_user == "nobody")
    {
        EXPECT_EQ(OwnerOf(UserPreferenceFile()), kNobody) << "rewritten as the user";
    }
    EXPECT_FALSE(TestTools::ReadText(record).empty()) << "the record stays";

    // The diff of the snapshots.
    const std::map<std::string, std::string> after = Snapshot(m_root);
    // Two passes: the first finds items that are new or have another kind or content, the second
    // items that have vanished, such as a payload file taken away.
    std::set<std::string> changed;
    for (const auto& [path, value] : after)
    {
        const auto before = m_before.find(path);
        if (before == m_before.end() || before->second != value) changed.insert(path);
    }
    for (const auto& [path, value] : m_before)
        if (!after.count(path)) changed.insert(path);
    const auto [exact, trees] = Allowed();
    std::set<std::string> unexpected;
    for (const std::string& path : changed)
    {
        bool allowed = std::find(exact.begin(), exact.end(), path) != exact.end();
        // The added slash keeps a sibling out: with tree /usr/lib/REX.bundle,
        // /usr/lib/REX.bundle/Contents matches and /usr/lib/REX.bundle2 does not.
        for (const std::string& tree : trees) allowed = allowed || path == tree || path.rfind(tree + "/", 0) == 0;
        if (!allowed) unexpected.insert(path);
    }
    EXPECT_EQ(unexpected, std::set<std::string> {});
    for (const std::string& path : exact) EXPECT_TRUE(changed.count(path)) << "missing from the diff: " << path;
    for (const std::string& tree : trees) EXPECT_TRUE(changed.count(tree)) << "missing from the diff: " << tree;
    // Trash moves leave their info files.
    EXPECT_TRUE(Exists(TrashFolder() + "/info/Manual.pdf.trashinfo"));
    EXPECT_TRUE(Exists(TrashFolder() + "/files/Kick.wav"));
    EXPECT_FALSE(Exists(TrashFolder() + "/files/Torva2.vst")) << "the bundle is deleted outright";
}

// Runs the test once per parameter; the nobody run skips itself unless the process is root.
INSTANTIATE_TEST_SUITE_P(Users, EndToEnd, ::testing::Values("self", "nobody"));

} // namespace
