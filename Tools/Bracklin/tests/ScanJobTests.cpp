// The package scan over real folders on a real job server: what it lists,
// leaves out and measures, checked against Python's zlib and hashlib, read
// back by the package reader, and the scans that must write nothing.
#include "DownloadPackage.h"
#include "DownloadsFixture.h"
#include "ScanJob.h"
#include "ScratchFiles.h"
#include "ToolRunner.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VJob.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using DownloadsTest::RandomBytes;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Reads the package with ElementTree and measures each listed file itself.
constexpr const char kVerifyScript[] = R"(
import hashlib, os, sys, zlib
import xml.etree.ElementTree as ET
package, folder = sys.argv[1], sys.argv[2]
root = ET.parse(package).getroot()
total = 0
for entry in root.iter('FileStructure'):
    path = entry.find('VString').get('string')
    data = open(os.path.join(folder, path), 'rb').read()
    total += len(data)
    print(path, int(entry.get('CRC')) == zlib.crc32(data),
          entry.get('SHA256') == hashlib.sha256(data).hexdigest(), int(entry.get('Size')) == len(data))
print('total', int(root.get('DownloadSize')) == total)
)";

// Records how the server ended the job.
struct Outcome : VFoundation::IVJobDelegate
{
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    // The server reports from its own thread, hence the atomic flags. They are never reset, so
    // each run needs an Outcome of its own.
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob*) override { completed = true; }
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob*) override { aborted = true; }
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    bool Ended() const { return completed || aborted; }
    std::atomic<bool> completed{false};
    std::atomic<bool> aborted{false};
};

// Gives up after 30 seconds, so a job that never ends fails the test instead of hanging it.
bool WaitFor(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ScanJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scratch = TorvaTest::MakeScratchFolder("scanjob");
        m_tree = m_scratch / "Kit Tree";
        // Beside the scanned folder and not in it, so the scan never meets its own output.
        m_package = m_scratch / "Kit Tree.qvfdownload";
        fs::create_directories(m_tree);
        ASSERT_TRUE(m_server.StartServer());
    }
    void TearDown() override
    {
        // Stopped before the folder is removed, so no job is left reading files in it.
        m_server.StopServer();
        fs::remove_all(m_scratch);
    }
    void Put(const std::string& relative, const std::string& bytes)
    {
        fs::create_directories((m_tree / relative).parent_path());
        WriteWholeFile(m_tree / relative, bytes);
    }
    // The job keeps the address of outcome, which therefore has to outlive it. The arguments carry
    // the awkward cases: an ampersand that XML must escape, an installer path with a backslash,
    // and one outside the scanned folder.
    VObjectRef<ScanJob> NewJob(Outcome& outcome, const std::string& exeMac = "")
    {
        auto job = VFoundation::MakeRef<ScanJob>(&outcome);
        job->Initialize(m_tree.c_str(), m_package.c_str(), "http://127.0.0.1:8080/kits", "Brushes & Mallets",
                        "Brush Kit", (m_tree / "Win\\setup64.exe").c_str(), "/home/ann/setup32.exe",
                        exeMac.c_str());
        return job;
    }
    // Queued on the server; true when it ended completed.
    bool Run(const VObjectRef<ScanJob>& job, Outcome& outcome)
    {
        // Hands the server a reference of its own. The result is true only for a completed job; an
        // aborted one and a wait that ran out both give false.
        EXPECT_TRUE(m_server.AddJobBlocking(VObjectRef<VFoundation::VJob>(job.get()), true));
        EXPECT_TRUE(WaitFor([&] { return outcome.Ended(); }));
        return outcome.completed.load();
    }

    fs::path m_scratch;
    fs::path m_tree;
    fs::path m_package;
    VFoundation::VJobServer m_server{"DeveloperServer", 10, 1};
};

TEST_F(ScanJobTest, ThePackageHoldsEveryVisibleFileWithZlibsCRCAndHashlibsSHA)
{
    // 3145728 + 17 bytes: the odd 17 leave a short last piece, so the checksums must carry over
    // from piece to piece and stop at the right byte.
    Put("Kick 01.wav", RandomBytes((3u << 20) + 17, 1)); // over three read pieces
    Put("empty.txt", "");
    Put("Sub Dir/a b.wav", RandomBytes(4000, 2));
    Put("Sub Dir/Deeper/c.txt", "snare");
    Put("Sub Dir/ds_store", "kept: only the capitals are left out");
    Put("Sub Dir/Ds_Store", "kept too");
    Put("Sub Dir/DS_STORE", "left out");
    Put("Old DS_STORE/left out.txt", "left out by its folder");
    Put(".hidden", "hidden");
    Put(".git/config", "hidden folder");
    Put("Sub Dir/.secret", "hidden");
    Put("Setup.app/Contents/x86_64-linux/Setup", "#!/bin/sh\n");
    // Opening a pipe for reading blocks until something writes to it, so a scan that treated it as
    // a file could hang here.
    ASSERT_EQ(::mkfifo((m_tree / "pipe").c_str(), 0600), 0);  // unreadable: no regular file
    fs::create_symlink(m_tree / "Kick 01.wav", m_tree / "link.wav"); // unreadable: never followed

    Outcome outcome;
    auto job = NewJob(outcome, (m_tree / "Setup.app/Contents/x86_64-linux/Setup").string());
    ASSERT_TRUE(Run(job, outcome));
    EXPECT_NEAR(job->JobProgress(), 1.0f, 1e-5f); // the two unreadable entries counted too

    const std::string report = (m_scratch / "verify.txt").string();
    // The script measures the files on disk with Python's own libraries, so the checksums do not
    // rest on this program's code. It prints one line for each file and a closing line for the
    // total.
    ASSERT_EQ(TestTools::RunWithOutput({"/usr/bin/python3", "-c", kVerifyScript, m_package.string(), m_tree.string()},
                                       report),
              0)
        << ReadWholeFile(report);
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(report));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "total True");
    // The total is taken off before the sort, which would move it in among the files.
    lines.pop_back();
    // Only the set of files matters here. The sort is by byte, so capitals come before small
    // letters and "Sub Dir/Ds_Store" stands before "Sub Dir/a b.wav".
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "Kick 01.wav True True True",
        "Setup.app/Contents/x86_64-linux/Setup True True True",
        "Sub Dir/Deeper/c.txt True True True",
        "Sub Dir/Ds_Store True True True",
        "Sub Dir/a b.wav True True True",
        "Sub Dir/ds_store True True True",
        "empty.txt True True True",
    };
    EXPECT_EQ(lines, expected);

    // The real reader takes it: every entry safe, the paths and addresses.
    DownloadPackage package;
    ASSERT_TRUE(ReadDownloadPackage(m_package.c_str(), (m_scratch / "Downloads").c_str(), package, nullptr));
    EXPECT_EQ(package.files.size(), expected.size());
    EXPECT_EQ(package.description.StdString(), "Brushes & Mallets");
    // The sizes of the seven listed files, the empty one adding nothing: 3145745 + 4000 + 5 + 36 +
    // 8 + 10 = 3149804.
    EXPECT_EQ(package.totalSize, int64_t((3u << 20) + 17 + 4000 + 5 + 36 + 8 + 10));
    const std::string folder = (m_scratch / "Downloads" / "Brush Kit").string();
    EXPECT_EQ(package.executablePath.StdString(), folder + "/Setup.app/Contents/x86_64-linux/Setup");
    // Looked up by path, since the place of a file in the package depends on the file system's
    // order.
    const auto deeper = std::find_if(package.files.begin(), package.files.end(), [&](const DownloadPackageFile& f) {
        return f.localPath.StdString() == folder + "/Sub Dir/Deeper/c.txt";
    });
    ASSERT_NE(deeper, package.files.end());
    // The relative path is escaped as a single piece, so its slashes become %2F just as the space
    // becomes %20. The slash before it belongs to the base address.
    EXPECT_EQ(deeper->url.StdString(), "http://127.0.0.1:8080/kits/Sub%20Dir%2FDeeper%2Fc.txt");
    EXPECT_EQ(deeper->checks.size, 5u);
    // The installers outside the folder or with "\" as written by the rule.
    const std::string text = ReadWholeFile(m_package);
    EXPECT_NE(text.find("name=\"ExePathW64\" string=\"Win/setup64.exe\""), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"ExePathW32\" string=\"home/ann/setup32.exe\""), std::string::npos) << text;
}

// The package lists the files in the order of the file manager's recursive
// listing: each folder's own files as the file system gives them, then its
// sub-folders in turn.
TEST_F(ScanJobTest, FilesFollowTheFileManagersListingOrder)
{
    // Since 7 and 12 share no factor, i * 7 % 12 gives each number from 0 to 11 once, in the order
    // 0, 7, 2, 9, 4 and so on. The files are thus created out of name order, which helps to tell a
    // sorted list from the file system's own.
    for (const char* folder : {"", "B/", "A/", "A/Deep/", "C c/", "A/Deep/er/"})
        for (int i = 0; i < 12; ++i) Put(std::string(folder) + "f" + std::to_string((i * 7) % 12) + ".wav", "x");
    Put("A/.hidden", "x");
    Put(".git/config", "x");
    Put("B/DS_STORE", "x");
    ASSERT_EQ(::mkfifo((m_tree / "A/pipe").c_str(), 0600), 0);
    // A link back to a folder that is scanned anyway: following it would list the files of A a
    // second time.
    fs::create_directory_symlink(m_tree / "A", m_tree / "B/link");

    Outcome outcome;
    ASSERT_TRUE(Run(NewJob(outcome), outcome));
    DownloadPackage package;
    ASSERT_TRUE(ReadDownloadPackage(m_package.c_str(), (m_scratch / "Downloads").c_str(), package, nullptr));
    const std::string folder = (m_scratch / "Downloads" / "Brush Kit/").string();
    std::vector<std::string> scanned;
    // Cuts off the download folder the reader put in front, which leaves the path relative to the
    // kit as on the listing's side.
    for (const DownloadPackageFile& file : package.files) scanned.push_back(file.localPath.StdString().substr(folder.size()));

    std::vector<std::string> listed;
    const auto listing = VFoundation::VFileManager::DirectoryContentsAtPathRecursive(m_tree.c_str(), nullptr, false);
    ASSERT_TRUE(listing);
    for (const auto& entry : *listing)
    {
        const std::string path = entry->filename.StdString();
        // Drops what the listing returns but the scan leaves out. Hidden names are not filtered
        // here, so the listing itself must omit them for the count below to hold.
        if (entry->isSymlink || path.find("DS_STORE") != std::string::npos || path.find("pipe") != std::string::npos)
            continue;
        listed.push_back(ScanJob::RelativePath(SString(m_tree.string()), entry->filename).StdString());
    }
    // Six folders with twelve files each. The fixed number keeps two lists that are short in the
    // same way from passing as equal.
    EXPECT_EQ(listed.size(), 72u);
    EXPECT_EQ(scanned, listed);
}

TEST(ScanJobPaths, RelativeFormsOfPaths)
{
    struct Case
    {
        const char* folder;
        const char* path;
        const char* relative;
    };
    // The folder is cut off when the path begins with it, then at most one "/" and after it one
    // "\" go, and the remaining "\" turn into "/". So "/kits/\a\b" becomes "/\a\b", then "\a\b",
    // then "a\b" and at last "a/b". A path outside the folder passes through the same later steps,
    // which is why "//a" keeps one slash.
    const Case cases[] = {
        {"/kits/Brush", "/kits/Brush/Sub/a.wav", "Sub/a.wav"},
        {"/kits/Brush", "/home/ann/Setup", "home/ann/Setup"}, // outside: whole, less one "/"
        {"/kits/Brush", "/kits/brush/a.wav", "kits/brush/a.wav"}, // the comparison keeps case
        {"C:\\kits", "C:\\kits\\Win\\setup.exe", "Win/setup.exe"},
        {"/kits", "/kits/\\a\\b", "a/b"}, // one "/", then one "\"
        {"/kits", "//a", "/a"},
        {"/kits", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanJob::RelativePath(c.folder, c.path).StdString(), c.relative) << c.folder << " " << c.path;
}

// Nothing listed, an abort before or during the walk: no package, and an
// earlier one at the output path is left as it was.
TEST_F(ScanJobTest, ScansThatEndWithoutAPackageLeaveTheEarlierOneAlone)
{
    const std::string earlier = "<root>an earlier package</root>";
    // Any known text will do, as it is only compared byte for byte at the end.
    WriteWholeFile(m_package, earlier);
    {
        Put(".only-hidden", "x");
        Outcome outcome;
        // A folder with nothing to list ends as an abort, not as a completed job with an empty
        // package.
        EXPECT_FALSE(Run(NewJob(outcome), outcome));
        EXPECT_TRUE(outcome.aborted);
    }
    {
        Outcome outcome;
        auto job = VFoundation::MakeRef<ScanJob>(&outcome);
        // A folder that does not exist has to end without completing as well.
        job->Initialize((m_scratch / "missing").c_str(), m_package.c_str(), "", "", "", "", "", "");
        EXPECT_FALSE(Run(job, outcome));
    }
    // About 6 MB in 3000 files make the walk long enough for an abort from another thread to
    // arrive in the middle of it.
    for (int i = 0; i < 3000; ++i) Put("many/" + std::to_string(i) + ".wav", RandomBytes(2048, unsigned(i)));
    {
        Outcome outcome;
        auto job = NewJob(outcome);
        job->RequestAbort();
        // Run on this thread without the server, so the flag is certain to be up before the walk
        // begins. The progress of 0 shows that no file was counted.
        EXPECT_FALSE(job->DoJob());
        EXPECT_EQ(job->JobProgress(), 0.0f);
    }
    {
        // The abort comes from another thread while the walk runs.
        Outcome outcome;
        auto job = NewJob(outcome);
        std::thread aborter([&] {
            while (job->JobProgress() == 0.0f && !outcome.Ended()) std::this_thread::yield();
            // Sent once the progress has left 0, that is, after the walk has started. The check
            // for an ended job keeps the thread from spinning for ever if the progress never
            // moves.
            job->RequestAbort();
        });
        EXPECT_FALSE(Run(job, outcome));
        // The thread uses job and outcome by reference, so it has to finish before this block
        // ends.
        aborter.join();
        EXPECT_TRUE(outcome.aborted);
        EXPECT_LT(job->JobProgress(), 1.0f);
    }
    // Checked after all four failed scans, so a write by any of them would show.
    EXPECT_EQ(ReadWholeFile(m_package), earlier);
    // Initialize clears an earlier abort: the same job then writes.
    Outcome outcome;
    auto job = NewJob(outcome);
    job->RequestAbort();
    // Has to come after the abort request, since it is this call that makes the job usable again.
    job->Initialize(m_tree.c_str(), m_package.c_str(), "https://dl.example.com", "", "Kit", "", "", "");
    EXPECT_TRUE(Run(job, outcome));
    // Shows that the earlier text stayed because the scans wrote nothing, and not because the
    // output path could not be written.
    EXPECT_NE(ReadWholeFile(m_package), earlier);
}

} // namespace
