// Download package files: what our writer emits, how the reader turns a
// package into addresses, local paths and check values, and the packages it
// refuses because they would place a file outside their own folder.
#include "DownloadPackage.h"
#include "FileStructure.h"
#include "StderrCapture.h"

#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Sixty-four lowercase hex digits, the full length of a SHA-256 in text. The test of left-out
// entries uses the three-character "ABC" as its malformed counterpart.
const std::string kSHA(64, 'a');

// The value is pasted in unescaped, so a caller must not pass quotes, ampersands or angle
// brackets; the escaping is covered by the writer test instead.
std::string Str(const char* name, const std::string& value)
{
    return std::string("<VString name=\"") + name + "\" string=\"" + value + "\" />";
}

// A package in the layout of the file format, one element per line.
std::string PackageText(const std::string& files, const std::string& webLocation = "https://dl.example.com/kits",
                        const std::string& folder = "Kit Folder", const std::string& exeMac = "Install Kit.app",
                        const std::string& rootAttributes = " DownloadSize=\"3000000000\"")
{
    // The count attribute says 9 whatever the list holds. Cases with no entry, with two or with
    // ten therefore also show that the reader goes by the elements it finds and not by the count.
    // The root attributes bring their own leading space, because they are joined straight onto the
    // tag name.
    return "<root" + rootAttributes + ">" + Str("ExePathW64", "setup64.exe") + Str("ExePathW32", "setup32.exe") +
           Str("ExePathMac", exeMac) + Str("WebLocation", webLocation) + Str("UserDescription", "Brushes") +
           Str("DownloadFolderName", folder) + "<VObjectArray name=\"Structures\" count=\"9\">" + files +
           "</VObjectArray></root>";
}

// The default CRC is the largest unsigned 32-bit value, which a signed 32-bit parse could not
// hold. Passing an empty string for the attributes gives an entry without any check value.
std::string Entry(const std::string& path, const std::string& attributes = " CRC=\"4294967295\"")
{
    return "<FileStructure" + attributes + ">" + Str("FilePath", path) + "</FileStructure>";
}

// Gives a test its own scratch folder and a way to feed package text to the reader. The folder is
// made and removed around each test, so no package file carries over to the next.
class DownloadPackageTest : public ::testing::Test
{
protected:
    void SetUp() override { m_folder = TorvaTest::MakeScratchFolder("package"); }
    void TearDown() override { fs::remove_all(m_folder); }

    // Goes through a real file, since the reader takes a path and derives the package name from
    // it. Repeated calls overwrite the same file. The Downloads folder handed over is not created
    // beforehand.
    bool Read(const std::string& text, DownloadPackage& package)
    {
        const fs::path path = m_folder / "Brushes.qvfdownload";
        WriteWholeFile(path, text);
        // Without this, a test that reads several packages would find the log lines of earlier
        // ones mixed in with those of the last.
        m_lines.clear();
        return ReadDownloadPackage(path.c_str(), (m_folder / "Downloads").c_str(), package,
                                   [this](const char* line) { m_lines.emplace_back(line); });
    }

    fs::path m_folder;
    std::vector<std::string> m_lines;
};

// Pins the format from both ends: first the exact text the writer emits, then what the reader
// makes of that same file. One entry carries all its check values and the other only a CRC, so
// absent values are covered too.
TEST_F(DownloadPackageTest, TheWriterEmitsTheLayoutAndTheReaderReadsItBack)
{
    DownloadPackageContents contents;
    contents.exePathW64 = "setup64.exe";
    contents.exePathW32 = "setup32.exe";
    contents.exePathMac = "Install Kit.app";
    contents.webLocation = "https://dl.example.com/kits";
    // The ampersand and angle brackets must be escaped on the way out and come back unchanged on
    // the way in.
    contents.userDescription = "Brushes & <Mallets>";
    contents.downloadFolderName = "Kit Folder";
    // The spaces and the slash matter below: they are percent-encoded in the address and kept as
    // they are in the local path.
    auto first = VObjectRef<FileStructure>(new FileStructure("Sub Dir/a b.wav", 4294967295u));
    // 3000000000 lies above 2147483647, the signed 32-bit limit, so a size squeezed through a
    // plain int anywhere on the way would come back wrong.
    first->SetSize(3000000000ull);
    first->SetSHA256(kSHA);
    contents.files.push_back(first);
    contents.files.push_back(VObjectRef<FileStructure>(new FileStructure("readme.txt", 7)));
    // Set apart from the entries. Their sizes add up to 3000000000, as the second has none, so
    // finding 3000000007 in the output shows that the writer takes this field and does not sum the
    // files.
    contents.downloadSize = 3000000007ll;
    const fs::path path = m_folder / "Brushes.qvfdownload";
    ASSERT_TRUE(WriteDownloadPackage(path.c_str(), contents));

    // The second entry has neither a SHA256 nor a Size attribute: values that were not set are
    // omitted, not written as zero or as an empty string.
    const std::string golden =
        "<root DownloadSize=\"3000000007\">\n"
        "    <VString name=\"ExePathW64\" string=\"setup64.exe\" />\n"
        "    <VString name=\"ExePathW32\" string=\"setup32.exe\" />\n"
        "    <VString name=\"ExePathMac\" string=\"Install Kit.app\" />\n"
        "    <VString name=\"WebLocation\" string=\"https://dl.example.com/kits\" />\n"
        "    <VString name=\"UserDescription\" string=\"Brushes &amp; &lt;Mallets&gt;\" />\n"
        "    <VString name=\"DownloadFolderName\" string=\"Kit Folder\" />\n"
        "    <VObjectArray name=\"Structures\" count=\"2\">\n"
        "        <FileStructure CRC=\"4294967295\" SHA256=\"" + kSHA + "\" Size=\"3000000000\">\n"
        "            <VString name=\"FilePath\" string=\"Sub Dir/a b.wav\" />\n"
        "        </FileStructure>\n"
        "        <FileStructure CRC=\"7\">\n"
        "            <VString name=\"FilePath\" string=\"readme.txt\" />\n"
        "        </FileStructure>\n"
        "    </VObjectArray>\n"
        "</root>\n";
    const std::string written = ReadWholeFile(path);
    // A search rather than a comparison, so text before or after the root element is allowed,
    // while whitespace, order and quoting within it must match exactly.
    EXPECT_NE(written.find(golden), std::string::npos) << written;

    DownloadPackage package;
    std::vector<std::string> lines;
    // Calls the reader directly, because the fixture's helper would overwrite the file the writer
    // has just made.
    ASSERT_TRUE(ReadDownloadPackage(path.c_str(), (m_folder / "Downloads").c_str(), package,
                                    [&lines](const char* line) { lines.emplace_back(line); }));
    const std::string folder = (m_folder / "Downloads" / "Kit Folder").string();
    ASSERT_EQ(package.files.size(), 2u);
    // The slash inside the file path becomes %2F and the space %20, so the whole path is one
    // segment behind the web location. The slash that joins the two parts stays plain.
    EXPECT_EQ(package.files[0].url.StdString(), "https://dl.example.com/kits/Sub%20Dir%2Fa%20b.wav");
    EXPECT_EQ(package.files[0].localPath.StdString(), folder + "/Sub Dir/a b.wav");
    EXPECT_TRUE(package.files[0].checks.hasCRC);
    EXPECT_EQ(package.files[0].checks.crc, 4294967295u);
    EXPECT_TRUE(package.files[0].checks.hasSize);
    EXPECT_EQ(package.files[0].checks.size, 3000000000ull);
    EXPECT_EQ(package.files[0].checks.sha256, kSHA);
    EXPECT_EQ(package.files[1].checks.crc, 7u);
    // A size that was not listed is told by its flag, which keeps it apart from a listed size of
    // zero.
    EXPECT_FALSE(package.files[1].checks.hasSize);
    EXPECT_TRUE(package.files[1].checks.sha256.empty());
    EXPECT_EQ(package.totalSize, 3000000007ll);
    EXPECT_EQ(package.description.StdString(), "Brushes & <Mallets>");
    EXPECT_EQ(package.packageFolder.StdString(), folder);
    EXPECT_EQ(package.executablePath.StdString(), folder + "/Install Kit.app");
    EXPECT_EQ(package.packageName.StdString(), "Brushes");
    EXPECT_EQ(package.source.StdString(), path.string());
    // The reader keeps the file's bytes as they were read, including whatever surrounds the root
    // element.
    EXPECT_EQ(package.packageBytes, written);
    // One heading, then address and local path for each file in package order.
    const std::vector<std::string> expectedLines = {
        " =============== New files being added =============== ",
        "https://dl.example.com/kits/Sub%20Dir%2Fa%20b.wav -> " + folder + "/Sub Dir/a b.wav",
        "https://dl.example.com/kits/readme.txt -> " + folder + "/readme.txt",
    };
    EXPECT_EQ(lines, expectedLines);
}

// Packages that are unusual but still accepted. Reading succeeds in each case, even where no file
// comes out of it.
TEST_F(DownloadPackageTest, ReaderEdgeCases)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> urls;
        int64_t totalSize;
        bool hasCRC; // of the first file
    };
    const std::string base = "https://dl.example.com/kits/";
    // The reader puts its own slash between web location and path without looking at what is
    // there, so a location ending in one gives "kits//a.wav". A list under the wrong element or
    // the wrong name is passed over and yields an empty package, not a failure. A missing
    // DownloadSize reads as 0, and the strings may follow the list that depends on them.
    const Case cases[] = {
        {"empty file list", PackageText(""), {}, 3000000000ll, false},
        {"web location ending in a slash", PackageText(Entry("a.wav"), "https://dl.example.com/kits/"),
         {base + "/a.wav"}, 3000000000ll, true},
        {"string as element text",
         "<root>" + Str("WebLocation", "https://dl.example.com/kits") +
             "<VString name=\"DownloadFolderName\">Kit</VString><VObjectArray name=\"Structures\">"
             "<FileStructure CRC=\"1\"><VString name=\"FilePath\">t.wav</VString></FileStructure>"
             "</VObjectArray></root>",
         {base + "t.wav"}, 0, true},
        {"file list under another element name",
         "<root>" + Str("WebLocation", "https://dl.example.com/kits") + Str("DownloadFolderName", "Kit") +
             "<VArray name=\"Structures\">" + Entry("a.wav") + "</VArray></root>",
         {}, 0, false},
        {"file list under another name",
         "<root>" + Str("WebLocation", "https://dl.example.com/kits") + Str("DownloadFolderName", "Kit") +
             "<VObjectArray name=\"Files\">" + Entry("a.wav") + "</VObjectArray></root>",
         {}, 0, false},
        {"other entries skipped, order kept",
         PackageText(Entry("1.wav") + "<Unknown CRC=\"1\"/>" + Str("x", "y") + Entry("2.wav")),
         {base + "1.wav", base + "2.wav"}, 3000000000ll, true},
        {"missing CRC and size", PackageText(Entry("a.wav", ""), "https://dl.example.com/kits", "Kit", "", ""),
         {base + "a.wav"}, 0, false},
        {"strings before or after the list",
         "<root DownloadSize=\"5\"><VObjectArray name=\"Structures\">" + Entry("a.wav") + "</VObjectArray>" +
             Str("DownloadFolderName", "Kit") + Str("WebLocation", "https://dl.example.com/kits") + "</root>",
         {base + "a.wav"}, 5, true},
    };
    for (const Case& c : cases)
    {
        // A new package per case, so that nothing read earlier can satisfy a later expectation.
        DownloadPackage package;
        ASSERT_TRUE(Read(c.text, package)) << c.name;
        std::vector<std::string> urls;
        for (const auto& file : package.files) urls.push_back(file.url.StdString());
        EXPECT_EQ(urls, c.urls) << c.name;
        EXPECT_EQ(package.totalSize, c.totalSize) << c.name;
        // Some cases expect no files, and those have no first entry to look at.
        if (!package.files.empty())
        {
            EXPECT_EQ(package.files[0].checks.hasCRC, c.hasCRC) << c.name;
        }
    }
}

// A bad entry costs only itself: the package is still accepted and its good entries are kept.
TEST_F(DownloadPackageTest, UnsafeEntriesAreLeftOutWithALogLine)
{
    // Ten entries, of which only the last is good. Empty and single-dot segments are refused
    // although they would stay inside the folder, and so is a backslash. A malformed SHA256 or a
    // negative CRC drops the entry instead of letting it through without that check.
    const std::string entries = Entry("../evil.sh") + Entry("/etc/passwd") + Entry("a/./b") + Entry("a//b") +
                                Entry("a\\b") + Entry("bad\nname") + Entry("") +
                                Entry("ok.wav", " CRC=\"1\" SHA256=\"ABC\"") + Entry("ok.wav", " CRC=\"-1\"") +
                                Entry("good/ok.wav");
    DownloadPackage package;
    ASSERT_TRUE(Read(PackageText(entries), package));
    ASSERT_EQ(package.files.size(), 1u);
    EXPECT_EQ(package.files[0].url.StdString(), "https://dl.example.com/kits/good%2Fok.wav");
    int leftOut = 0;
    for (const auto& line : m_lines)
        if (line.find("Leaving out a package entry") == 0)
        {
            ++leftOut;
            // The path with a line break must not spread its message over two log lines.
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    EXPECT_EQ(leftOut, 9);
}

// Faults in the folder name, the web location, the installer path or the document itself refuse
// the package as a whole, unlike a faulty entry.
TEST_F(DownloadPackageTest, UnsafePackagesAreRefusedWithTheAlert)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"folder name with a slash", PackageText(Entry("a.wav"), "https://dl.example.com", "a/b")},
        {"folder name ..", PackageText(Entry("a.wav"), "https://dl.example.com", "..")},
        {"empty folder name", PackageText(Entry("a.wav"), "https://dl.example.com", "")},
        {"http elsewhere", PackageText(Entry("a.wav"), "http://dl.example.com")},
        {"http to a host that starts like the loopback", PackageText(Entry("a.wav"), "http://127.0.0.10")},
        {"ftp", PackageText(Entry("a.wav"), "ftp://dl.example.com")},
        {"absolute installer path", PackageText(Entry("a.wav"), "https://dl.example.com", "Kit", "/bin/sh")},
        {"installer path leaving the folder", PackageText(Entry("a.wav"), "https://dl.example.com", "Kit", "../x")},
        {"no XML", "not a package"},
        {"another first element", "<package>" + Entry("a.wav") + "</package>"},
    };
    for (const Case& c : cases)
    {
        // A refused read must leave the package blank, so a caller cannot pick up half of its
        // contents.
        DownloadPackage package;
        EXPECT_FALSE(Read(c.text, package)) << c.name;
        EXPECT_TRUE(package.files.empty()) << c.name;
        EXPECT_TRUE(package.source.IsEmpty()) << c.name;
        EXPECT_TRUE(package.packageBytes.empty()) << c.name;
        EXPECT_EQ(package.totalSize, 0) << c.name;
    }
    DownloadPackage package;
    // Plain http is accepted for the loopback address itself, here with a port and a path behind
    // it.
    EXPECT_TRUE(Read(PackageText(Entry("a.wav"), "http://127.0.0.1:8080/x"), package));

    // Only the last component of the path appears in the text.
    EXPECT_EQ(PackageFailedAlertText("/some/where/Brushes.qvfdownload"),
              "The download file\n\nBrushes.qvfdownload\n\nhas failed to open.\nThis most likely indicates that it "
              "has become corrupted.\nPlease try to download this file again, or contact Vendrasil technical "
              "support");
    const char* display = std::getenv("DISPLAY");
    // Copied because the pointer from getenv may no longer be valid once the environment is
    // changed below.
    const std::string savedDisplay = display ? display : "";
    // With no display to show a window on, the alert has to reach stderr, where the capture can
    // read it.
    unsetenv("DISPLAY");
    TorvaTest::StderrCapture capture;
    ShowPackageFailedAlert("/some/where/Brushes.qvfdownload", "Something went wrong!");
    const std::string shown = capture.Finish();
    // Restored only if it was set before; otherwise an unset variable would come back as an empty
    // one, which is not the same to later tests.
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_NE(shown.find("Brushes.qvfdownload"), std::string::npos) << shown;
}

} // namespace
