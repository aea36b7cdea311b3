/*
 * Pins down how FileTypes classifies files: by extension through name-only entries, by directory
 * entry through a real folder listing, and by path for REX loops and older formats. The tables
 * hold literal numbers, so renumbering a kind, category or loader shows up here. Tests that need
 * real files create them under a temporary path first, then set times or read the listing. The
 * last test works on class-wide state, the icon font, and ends with the class initialised again.
 */
#include "FileTypes.h"

#include "ToolRunner.h"
#include "VFileInfo.h"
#include "VFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utime.h>
#include <vector>

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VFileManager;
namespace fs = std::filesystem;

namespace {

// Sets the name and leaves the other fields at their VFileInfo defaults, so whatever FileTypes
// answers for such an entry rests on the name. The extension table relies on this when it expects
// no entry to count as a folder.
VFileInfo FileNamed(const std::string& name)
{
    VFileInfo entry;
    entry.filename = name;
    return entry;
}

// The UTF-8 form of one code point of the private-use area (0 gives "").
std::string Glyph(unsigned codePoint)
{
    // Without this case zero would come out as the three bytes E0 80 80 instead of the empty
    // string that the table expects for kinds with no icon.
    if (codePoint == 0) return "";
    // Three-byte encoding, right for code points from 0x800 to 0xFFFF. 0xE917 splits into 0xE,
    // 0x24 and 0x17 and gives the bytes EE A4 97.
    return {static_cast<char>(0xE0 | (codePoint >> 12)), static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
            static_cast<char>(0x80 | (codePoint & 0x3F))};
}

void SetModificationTime(const std::string& path, time_t when)
{
    utimbuf times{when, when};
    // ASSERT_EQ returns from the enclosing function, which is why this helper must return void. A
    // failure ends the helper, while the calling test runs on with the failure recorded.
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

} // namespace

// One row states the answer of each query for one extension, so a new extension needs a single new
// row. Rows that differ in case, such as wav, WAV and Wav, must agree throughout.
TEST(FileTypes, EveryExtensionHasItsKindDescriptionGlyphCategoryAndLoader)
{
    struct Case
    {
        const char* extension;
        int kind;
        const char* description;
        unsigned glyph;
        int category;
        int loader;
        bool audio, pattern, ownFile;
    };
    // Knowing a kind is not the same as supporting it: mp3 has its own kind 4, an icon and loader
    // 4, yet is described as Unknown, falls in category 5 and is in none of the three supported
    // lists. Unrecognised extensions share kind 20, category 5 and loader 4. An extension may be
    // in two lists, as torvapattern is both a pattern and an own file.
    const Case cases[] = {
        {"wav", 2, "Wave", 0xE917, 0, 4, true, false, false},
        {"WAV", 2, "Wave", 0xE917, 0, 4, true, false, false},
        {"Wav", 2, "Wave", 0xE917, 0, 4, true, false, false},
        {"aif", 3, "AIF", 0xE917, 0, 4, true, false, false},
        {"aiff", 3, "AIFF", 0xE917, 0, 4, true, false, false},
        {"AIFF", 3, "AIFF", 0xE917, 0, 4, true, false, false},
        {"mp3", 4, "Unknown", 0xE917, 5, 4, false, false, false},
        {"rcy", 5, "Recycle", 0xE919, 0, 4, true, false, false},
        {"rex", 5, "Recycle", 0xE919, 0, 4, true, false, false},
        {"rcso", 5, "Recycle", 0xE919, 0, 4, true, false, false},
        {"rx2", 6, "REX 2", 0xE919, 0, 4, true, false, false},
        {"REX2", 6, "REX 2", 0xE919, 0, 4, true, false, false},
        {"mid", 7, "MIDI", 0xE90D, 1, 7, false, true, false},
        {"torvapad", 8, "Pad", 0xE90E, 2, 3, false, false, true},
        {"torvakit", 9, "Kit", 0xE90C, 2, 2, false, false, true},
        {"torvapattern", 10, "Pattern", 0xE90F, 1, 5, false, true, true},
        {"TorvaBank", 11, "Bank", 0xE908, 1, 6, false, true, false},
        {"torvaengine", 12, "Engine", 0xE909, 2, 1, false, false, true},
        {"torva", 13, "Preset", 0xE914, 2, 0, false, false, true},
        {"VXO", 14, "Vexo song", 0xE913, 2, 8, false, false, true},
        {"vxo", 14, "Vexo song", 0xE913, 2, 8, false, false, true},
        {"KIT", 15, "Vexo kit", 0xE90B, 2, 9, false, false, true},
        {"V01", 16, "Vexo V01", 0xE90A, 1, 10, false, true, true},
        {"v24", 17, "Vexo V24", 0xE912, 1, 11, false, true, true},
        {"sampler", 18, "Internal sampler format", 0, 0, 4, true, false, false},
        {"txt", 20, "Unknown", 0, 5, 4, false, false, false},
        {"xyz", 20, "Unknown", 0, 5, 4, false, false, false},
        {"truncated", 20, "Unknown", 0, 5, 4, false, false, false},
        {"", 20, "Unknown", 0, 5, 4, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        const SString extension(c.extension);
        // The dot is added only for a non-empty extension: "wav" gives "Take 1.wav", while the
        // empty row gives "Take 1" and so tests a name with no extension at all.
        const VFileInfo entry = FileNamed(std::string("Take 1") + (*c.extension ? "." : "") + c.extension);
        EXPECT_EQ(FileTypes::GetKnownItemType(entry), c.kind);
        EXPECT_EQ(FileTypes::GetFileTypeDescription(entry).StdString(), c.description);
        EXPECT_EQ(FileTypes::GetIconStringForFileType(entry).StdString(), Glyph(c.glyph));
        EXPECT_EQ(FileTypes::GetFileType(entry), c.category);
        EXPECT_EQ(FileTypes::GetFileTypeForExtension(extension), c.loader);
        EXPECT_EQ(FileTypes::IsSupportedAudioFile(extension), c.audio);
        EXPECT_EQ(FileTypes::IsSupportedPatternFile(extension), c.pattern);
        EXPECT_EQ(FileTypes::IsSupportedFile(extension), c.ownFile);
        // An entry is supported when at least one of the three extension lists takes it, so a
        // change to one list must show here as well.
        EXPECT_EQ(FileTypes::IsSupportedFileType(entry), c.audio || c.pattern || c.ownFile);
        EXPECT_FALSE(FileTypes::CanFileIdentifiedBeTreatedAsFolder(entry));

        // Each part of the kind table answers for its own part only.
        const int audioKind = FileTypes::GetKnownItemTypeForAudioFile(extension);
        const int patternKind = FileTypes::GetKnownItemTypeForPatternFile(extension);
        const int presetKind = FileTypes::GetKnownItemTypeForPresetFile(extension);
        // Kind 20 is the answer for no match. A known extension must be claimed by exactly one
        // part, even torvapattern, which two of the supported lists accept; an unknown one by
        // none.
        const int answers = (audioKind != 20) + (patternKind != 20) + (presetKind != 20);
        EXPECT_EQ(answers, c.kind == 20 ? 0 : 1);
        if (answers == 1)
        {
            // The two parts that do not match return 20 and the known kinds lie below it, so the
            // minimum is the one real answer: for wav, {2, 20, 20} gives 2.
            EXPECT_EQ(std::min({audioKind, patternKind, presetKind}), c.kind);
        }
    }
}

// Checks what the name-only table cannot: folders, links and hidden files as a real listing
// reports them.
TEST(FileTypes, ListedEntriesOfARealFolder)
{
    const std::string folder = TestTools::TempPath("Browser");
    fs::create_directories(folder);
    // The three spellings of kick.wav are separate files, as Tools.app and Tools.APP below are
    // separate folders. This needs a case-sensitive file system; elsewhere they would merge and
    // the final count would fall short.
    for (const char* name : {"KICK.WAV", "kick.Wav", "kick.wav", "Song.vxo", "Notes.txt", ".DS_Store", ".hidden.wav",
                             "Icon DS_Store.wav", "track.mp3", "Groove.mid"})
        TestTools::WriteText(folder + "/" + name, "x");
    for (const char* name : {"Plain", "Tools.app", "Tools.APP", "Drums.wav"})
        fs::create_directories(folder + "/" + name);
    // Links to folders must be told from the folders themselves: Link expects kind 1 and category
    // 4, Plain kind 0 and category 3.
    fs::create_directory_symlink(folder + "/Plain", folder + "/Link");
    fs::create_directory_symlink(folder + "/Tools.app", folder + "/Linked.app");

    struct Expected
    {
        bool supported;
        int kind;
        int category;
        const char* description;
    };
    // Support and kind are separate answers: .hidden.wav and "Icon DS_Store.wav" keep the Wave
    // kind but are not supported. Being a folder outranks the extension, so Drums.wav is a Folder.
    // The .app rule is exact about case, unlike the extension rules: Tools.app is refused and
    // Tools.APP accepted, and a link named Linked.app is refused too.
    const std::map<std::string, Expected> expected = {
        {"KICK.WAV", {true, 2, 0, "Wave"}},       {"kick.Wav", {true, 2, 0, "Wave"}},
        {"kick.wav", {true, 2, 0, "Wave"}},       {"Song.vxo", {true, 14, 2, "Vexo song"}},
        {"Notes.txt", {false, 20, 5, "Unknown"}}, {".DS_Store", {false, 20, 5, "Unknown"}},
        {".hidden.wav", {false, 2, 0, "Wave"}},   {"Icon DS_Store.wav", {false, 2, 0, "Wave"}},
        {"track.mp3", {false, 4, 5, "Unknown"}},  {"Groove.mid", {true, 7, 1, "MIDI"}},
        {"Plain", {true, 0, 3, "Folder"}},        {"Tools.app", {false, 0, 3, "Folder"}},
        {"Tools.APP", {true, 0, 3, "Folder"}},    {"Drums.wav", {true, 0, 3, "Folder"}},
        {"Link", {true, 1, 4, "Folder"}},         {"Linked.app", {false, 1, 4, "Folder"}},
    };

    VFileManager::FileInfoArray entries;
    ASSERT_TRUE(VFileManager::DirectoryContentsAtPath(entries, folder.c_str(), nullptr, true, false, false, true));
    size_t seen = 0;
    for (uint64_t i = 0; i < entries.Count(); ++i)
    {
        const VFileInfo& entry = *entries[i];
        const std::string name = entry.filename.StdString();
        // The two directory entries are skipped before counting, so the total holds whether or not
        // the listing includes them.
        if (name == "." || name == "..") continue;
        ++seen;
        SCOPED_TRACE(name);
        const auto it = expected.find(name);
        // Must stop the test here, since the lines below dereference the iterator and the end
        // iterator has no element.
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(FileTypes::IsSupportedFileType(entry), it->second.supported);
        EXPECT_EQ(FileTypes::GetKnownItemType(entry), it->second.kind);
        EXPECT_EQ(FileTypes::GetFileType(entry), it->second.category);
        EXPECT_EQ(FileTypes::GetFileTypeDescription(entry).StdString(), it->second.description);
        // Categories 3 (folder) and 4 (link to a folder) are the two that can be opened as
        // folders. Tools.app counts as one even though it is not supported.
        EXPECT_EQ(FileTypes::CanFileIdentifiedBeTreatedAsFolder(entry), it->second.category >= 3 &&
                                                                              it->second.category <= 4);
    }
    // The loop catches entries that were not expected; this count catches expected ones that the
    // listing left out.
    EXPECT_EQ(seen, expected.size());
    // The same kinds when the listing gives full paths.
    VFileInfo full = FileNamed(folder + "/.hidden.wav");
    // The string now starts with the folder's path, so looking for the hidden-file dot at its
    // first character would not be enough.
    EXPECT_FALSE(FileTypes::IsSupportedFileType(full));
    full.filename = folder + "/Song.vxo";
    EXPECT_TRUE(FileTypes::IsSupportedFileType(full));
}

TEST(FileTypes, DialogFiltersAndAudioExtensionsInOrder)
{
    // The vector starts with one entry to show that the call appends and keeps what the caller put
    // there.
    std::vector<FileTypes::FileFilter> filters = {{SString("All Files"), SString("*")}};
    FileTypes::GetAudioFileFilters(filters);
    const std::vector<std::pair<std::string, std::string>> expectedFilters = {
        {"*", "All Files"},          {"wav", "Microsoft Wave File"}, {"aif", "AIF File"},
        {"aiff", "AIFF File"},       {"rcy", "Recycle File"},        {"rex", "Recycle File"},
        {"rx2", "Recycle File"},     {"rex2", "Recycle File"},       {"rcso", "Recycle File"},
    };
    // A wrong size ends the test before the loop could index past the end of the shorter vector.
    ASSERT_EQ(filters.size(), expectedFilters.size());
    for (size_t i = 0; i < filters.size(); ++i)
    {
        EXPECT_EQ(filters[i].extension.StdString(), expectedFilters[i].first);
        EXPECT_EQ(filters[i].label.StdString(), expectedFilters[i].second);
    }

    // Again a starting entry that must survive. The order after it differs from the filters (rx2
    // comes before rex here), and sampler appears in this list but not among the dialog filters.
    std::vector<SString> extensions = {"flac"};
    FileTypes::GetAudioFileExtensions(extensions);
    const std::vector<std::string> expected = {"flac", "wav", "aif", "aiff", "rcy", "rx2", "rex", "rex2", "rcso",
                                               "sampler"};
    ASSERT_EQ(extensions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(extensions[i].StdString(), expected[i]);
}

TEST(FileTypes, ExtensionsCompareWithoutCase)
{
    EXPECT_TRUE(FileTypes::DoesFileHaveExtension("WAV", "wav"));
    EXPECT_TRUE(FileTypes::DoesFileHaveExtension("TorvaKit", "torvakit"));
    // The whole extension has to match; a shared beginning is not enough.
    EXPECT_FALSE(FileTypes::DoesFileHaveExtension("wav", "wave"));
    EXPECT_FALSE(FileTypes::DoesFileHaveExtension("", "wav"));
}

TEST(FileTypes, REXPathsIncludeTruncatedOnes)
{
    struct Case
    {
        const char* path;
        bool rex;
    };
    // The last extension of the last path component decides, so a folder named Loops.rx2 and a
    // file named Break.rx2.wav do not count. A trailing .truncated is the exception: it is looked
    // through to the extension before it.
    const Case cases[] = {
        {"/Loops/Break.rx2", true},   {"/Loops/Break.REX", true},         {"Break.rcy", true},
        {"Break.rex2", true},         {"Break.rcso", true},               {"/Loops/Break.rx2.truncated", true},
        {"Break.wav", false},         {"/Loops.rx2/Break", false},        {"Break", false},
        {"Break.rx2.wav", false},     {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::IsREXFile(SString(c.path)), c.rex) << c.path;
}

TEST(FileTypes, OlderProductFilesAndTheirReplacements)
{
    struct Case
    {
        const char* path;
        const char* replacement;
    };
    // Replacements come back in lower case and without a dot, whatever the case of the input.
    // Other paths give an empty string, including a current .torva file and a path where just the
    // folder carries the old extension.
    const Case cases[] = {
        {"/Old/Groove.V01", "torvapattern"}, {"/Old/Bank.V24", "torvabank"}, {"/Old/Drums.KIT", "torvakit"},
        {"/Old/Song.VXO", "torva"},          {"/Old/song.vxo", "torva"},     {"/Old/Song.torva", ""},
        {"/Old.VXO/Song", ""},               {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::GetFileExtensionForVexoFile(SString(c.path)).StdString(), c.replacement) << c.path;
}

TEST(FileTypes, ModificationDatesOfRealFiles)
{
    const std::string folder = TestTools::TempPath("Loops");
    fs::create_directories(folder);
    const std::string loop = folder + "/Loop.rx2";
    const std::string kick = folder + "/Kick.wav";
    TestTools::WriteText(loop, "REX");
    TestTools::WriteText(kick, "RIFF");
    // Has to follow the writes, because writing a file sets its modification time to the present.
    SetModificationTime(loop, 1000000000);
    SetModificationTime(kick, 1234567890);

    EXPECT_EQ(FileTypes::GetLastFileModificationDate(SString(loop)), 1000000000u);
    EXPECT_EQ(FileTypes::GetLastFileModificationDate(SString(kick)), 1234567890u);
    // A truncated path takes its loop's date.
    EXPECT_EQ(FileTypes::GetLastFileModificationDate(SString(loop + ".truncated")), 1000000000u);

    // No file there, or a folder: the current time.
    for (const std::string& path : {folder + "/Missing.wav", folder, std::string(), folder + "/Missing.rx2.truncated"})
    {
        SCOPED_TRACE(path);
        // The clock may tick during the call, so the result is held between two readings instead
        // of being compared with one. The last path covers a truncated name whose loop does not
        // exist either.
        const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
        const uint64_t date = FileTypes::GetLastFileModificationDate(SString(path));
        const uint64_t after = static_cast<uint64_t>(std::time(nullptr));
        EXPECT_GE(date, before);
        EXPECT_LE(date, after);
    }
}

TEST(FileTypes, TheIconFontIsMadeOnceAndFailsSoftlyWithoutItsFile)
{
    FileTypes::TheClass(); // registering the class runs its initialiser
    VFoundation::VObjectRef<VCtrl::VFont> font = FileTypes::GetIconFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetName().StdString(), "Vendrasil-Torva2-Browser");
    EXPECT_EQ(font->GetSize(), 32);
    // The font object exists and keeps its name and size even though the font file is not found;
    // drawing then falls back to another family. These expectations hold only where the icon font
    // is not installed.
    EXPECT_FALSE(font->IsFound());
    EXPECT_EQ(font->GetDrawingFamily().StdString(), "DejaVu Sans");
    EXPECT_TRUE(FileTypes::TheClass()->NewInstance().IsEmpty());

    FileTypes::InitializeClass();
    // Initialising again while the font exists must keep the same object, so references handed out
    // earlier still match the class's own.
    EXPECT_EQ(FileTypes::GetIconFont().get(), font.get());
    FileTypes::UninitializeClass();
    EXPECT_FALSE(FileTypes::GetIconFont());
    // Shows that the class can be initialised again after being torn down, and leaves the font in
    // place for later tests in the same process.
    FileTypes::InitializeClass();
    EXPECT_TRUE(FileTypes::GetIconFont());
}
