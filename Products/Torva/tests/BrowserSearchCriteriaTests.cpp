// Search criteria against real files of exact sizes and lengths, the term
// checks, and the saved-search file read and written through real files.

#include "BrowserSearchObject.h"
#include "BrowserSearchOptions.h"
#include "BrowserTestTree.h"
#include "ScratchFiles.h"
#include "VAudioLibrary.h"
#include "VFileManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TorvaTest::BrowserTestTree;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;
using Options = BrowserSearchOptions;
using StringArray = VFoundation::VObjectArrayTmpl<VFoundation::VString>;

// Fills the fields directly and skips IsSearchTermValid, so a term the term check would refuse,
// such as "abc" for a length, can still be put to MatchesFile.
VObjectRef<Options> Criterion(Options::ESearchTypes type, const char* subOption, const char* term)
{
    auto option = Options::NewTyped();
    option->SearchType = type;
    option->SubOption = subOption;
    option->SearchFor = term;
    return option;
}

// Copies the array in order into plain strings, so that EXPECT_EQ compares text and sequence, not
// object references, and prints both lists on failure.
std::vector<std::string> Texts(const StringArray& strings)
{
    std::vector<std::string> texts;
    for (const auto& text : strings) texts.push_back(text->StdString());
    return texts;
}

// Shares one tree of real files among all tests of the suite. The folder listings are taken once,
// before any test runs, so the saved-search files that later tests write into the same tree never
// show up in s_entries. Tests must not alter the listed files, as the matching cases depend on
// their exact sizes and lengths.
class BrowserSearchCriteria : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        VAudio::InitializeLibrary();
        s_tree = new BrowserTestTree("search-criteria");
        // The counts are frames: at 44.1 kHz, 44,100 last 1 s, 22,050 last 0.5 s and 88,200 last 2
        // s. The length cases compare against these exact values.
        s_tree->Wav("Kick.wav", 44100);
        s_tree->Wav("Half.wav", 22050);
        s_tree->Aiff("Long.aif", 88200);
        // 1,048,576 is 1024 * 1024; the second file is one byte longer, so the pair sits on and
        // just past the one-megabyte boundary.
        s_tree->Text("Exact.bin", std::string(1048576, 'x'));
        s_tree->Text("Plus.bin", std::string(1048577, 'x'));
        // Has a sound file's extension but no sound in it, which tells matching by extension apart
        // from matching by the length of opened audio.
        s_tree->Text("Text.wav", "words, no sound\n");
        s_tree->Text("Notes.txt", "words\n");
        s_tree->Text("Loop.rx2", std::string("CAT ") + std::string(60, '\0'));
        s_tree->Text("Kit.torvakit", "<root/>");
        s_tree->Text("Groove.mid", "MThd");
        s_tree->Text("Beat.torvapattern", "<root/>");
        s_tree->Folder("Kicks");
        s_tree->Wav("Snares/Hat.wav", 10);
        // The root and Snares are listed separately so that Hat.wav, one level down, gets an entry
        // too.
        for (const char* folder : {"", "/Snares"})
        {
            const auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(
                (s_tree->Root() + folder).c_str(), nullptr, true, true, true, false);
            ASSERT_TRUE(listing);
            // Listed names are full paths. Cutting the root and the slash after it leaves keys
            // such as "Kick.wav" and "Snares/Hat.wav", which is how the case tables name their
            // files.
            for (const auto& entry : *listing)
                (*s_entries)[entry->filename.StdString().substr(s_tree->Root().size() + 1)] = entry;
        }
    }
    static void TearDownTestSuite()
    {
        // Drops the references to the listed entries but keeps the map itself, which is created
        // once at static initialisation.
        s_entries->clear();
        delete s_tree;
        s_tree = nullptr;
    }
    // Takes a path relative to the tree's root, spelled exactly as on disk; it has to be one of
    // the files or folders made in SetUpTestSuite.
    static const VFileInfo& Entry(const std::string& name)
    {
        const auto found = s_entries->find(name);
        EXPECT_NE(found, s_entries->end()) << name;
        return *found->second;
    }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite, and null
    // outside that span.
    static BrowserTestTree* s_tree;
    static std::map<std::string, VObjectRef<VFileInfo>>* s_entries;
};

BrowserTestTree* BrowserSearchCriteria::s_tree = nullptr;
std::map<std::string, VObjectRef<VFileInfo>>* BrowserSearchCriteria::s_entries =
    new std::map<std::string, VObjectRef<VFileInfo>>;

// Each row runs one criterion on one listed file. The rows sit on boundaries and on mismatched
// pairs, because a criterion that does not apply has to answer false and not fall back to some
// other comparison.
TEST_F(BrowserSearchCriteria, EveryTypeAndOperatorOnRealFiles)
{
    struct Case
    {
        Options::ESearchTypes type;
        const char* subOption;
        const char* term;
        const char* file;
        bool matches;
    };
    const Options::ESearchTypes name = Options::kSearchTypeFileName, length = Options::kSearchTypeAudioLength,
                                size = Options::kSearchTypeFileSize, kind = Options::kSearchTypeFileType;
    // "Contains" and "Does not contain" ignore case: "CK.W" is found in Kick.wav, and "ICK" makes
    // the negative form false. The starts and ends operators respect case, so "kick" does not
    // start Kick.wav. The operator's own text must match exactly as well: "contains" matches
    // nothing, nor does an operator borrowed from another type, nor a type value outside the four.
    // A file whose length can't be read fails every length comparison, even "Is 0" and "Less than
    // 100", so it is not treated as a sound of zero length.
    const Case cases[] = {
        // The name is the last component, extension included.
        {name, "Contains", "kick", "Kick.wav", true},
        {name, "Contains", "CK.W", "Kick.wav", true},
        {name, "Contains", "snare", "Kick.wav", false},
        {name, "Contains", "Snares", "Snares/Hat.wav", false},
        {name, "Contains", "kick", "Kicks", true},
        {name, "Starts with", "kick", "Kick.wav", false},
        {name, "Starts with", "Kick", "Kick.wav", true},
        {name, "Ends with", "wav", "Kick.wav", true},
        {name, "Ends with", "WAV", "Kick.wav", false},
        {name, "Is", "Kick", "Kick.wav", false},
        {name, "Is", "Kick.wav", "Kick.wav", true},
        {name, "Does not contain", "snare", "Kick.wav", true},
        {name, "Does not contain", "ICK", "Kick.wav", false},
        {name, "Does not start with", "Kick", "Kick.wav", false},
        {name, "Does not start with", "kick", "Kick.wav", true},
        {name, "Does not end with", ".wav", "Kick.wav", false},
        {name, "Does not end with", ".aif", "Kick.wav", true},
        {name, "Is not", "Kick", "Kick.wav", true},
        {name, "Is not", "Kick.wav", "Kick.wav", false},
        {name, "contains", "kick", "Kick.wav", false},
        {name, "Greater than (sec)", "0", "Kick.wav", false},
        // 44,100 frames at 44.1 kHz are one second exactly.
        {length, "Is (sec)", "1", "Kick.wav", true},
        {length, "Is (sec)", "1.0", "Kick.wav", true},
        {length, "Greater than (sec)", "1", "Kick.wav", false},
        {length, "Less than (sec)", "1", "Kick.wav", false},
        {length, "Less than (sec)", "1.5", "Kick.wav", true},
        {length, "Greater than (sec)", "0.99", "Kick.wav", true},
        {length, "Is (sec)", "0.5", "Half.wav", true},
        {length, "Greater than (sec)", "1.5", "Long.aif", true},
        {length, "Less than (sec)", "2", "Long.aif", false},
        // A term without a number is 0.
        {length, "Greater than (sec)", "abc", "Kick.wav", true},
        // Nothing to open: a text file named like a sound, REX without its
        // library, a text file, a folder.
        {length, "Greater than (sec)", "0.0001", "Text.wav", false},
        {length, "Less than (sec)", "100", "Text.wav", false},
        {length, "Is (sec)", "0", "Text.wav", false},
        {length, "Greater than (sec)", "0.0001", "Loop.rx2", false},
        {length, "Less than (sec)", "100", "Notes.txt", false},
        {length, "Less than (sec)", "100", "Kicks", false},
        {length, "Is (Mb)", "1", "Kick.wav", false},
        // 1,048,576 bytes are one megabyte exactly.
        {size, "Is (Mb)", "1", "Exact.bin", true},
        {size, "Is (Mb)", "1.0", "Exact.bin", true},
        {size, "Greater than (Mb)", "1", "Exact.bin", false},
        {size, "Less than (Mb)", "1", "Exact.bin", false},
        {size, "Is (Mb)", "1", "Plus.bin", false},
        {size, "Greater than (Mb)", "1", "Plus.bin", true},
        {size, "Less than (Mb)", "0.001", "Notes.txt", true},
        {size, "Is", "1", "Exact.bin", false},
        {kind, "Audio", "", "Kick.wav", true},
        {kind, "Audio", "", "Long.aif", true},
        {kind, "Audio", "", "Loop.rx2", true},
        {kind, "Audio", "", "Notes.txt", false},
        {kind, "Audio", "", "Kicks", false},
        {kind, "MIDI / Patterns", "", "Groove.mid", true},
        {kind, "MIDI / Patterns", "", "Beat.torvapattern", true},
        {kind, "MIDI / Patterns", "", "Kick.wav", false},
        {kind, "Torva Files", "ignored", "Kit.torvakit", true},
        {kind, "Torva Files", "", "Beat.torvapattern", true},
        {kind, "Torva Files", "", "Groove.mid", false},
        {kind, "Folder", "", "Kicks", true},
        {kind, "Folder", "", "Kick.wav", false},
        {kind, "Video", "", "Kick.wav", false},
        {static_cast<Options::ESearchTypes>(7), "Contains", "kick", "Kick.wav", false},
        {static_cast<Options::ESearchTypes>(-1), "Contains", "kick", "Kick.wav", false},
    };
    // Sizes are compared as fractions of a megabyte, unrounded: Plus.bin is 1 + 1/1,048,576, which
    // must be greater than 1 and not equal to it, while the 6 bytes of Notes.txt are about
    // 0.000006 and so below 0.001.
    for (const Case& c : cases)
        EXPECT_EQ(Criterion(c.type, c.subOption, c.term)->MatchesFile(Entry(c.file)), c.matches)
            << c.type << " \"" << c.subOption << "\" '" << c.term << "' on " << c.file;
}

// Covers the static lookups between type names, type values, operators and terms, above all what
// they do with names and values outside the table.
TEST_F(BrowserSearchCriteria, TypesOperatorsAndTermsFollowTheTable)
{
    EXPECT_EQ(Options::SearchTypeAsString(Options::kSearchTypeFileSize).StdString(), "File size");
    // The two directions treat the unknown differently: a value outside the table gives the text
    // "ERROR!", while an unknown name quietly becomes the file-name type.
    EXPECT_EQ(Options::SearchTypeAsString(static_cast<Options::ESearchTypes>(4)).StdString(), "ERROR!");
    EXPECT_EQ(Options::SearchTypeFromString(SString("File type")), Options::kSearchTypeFileType);
    EXPECT_EQ(Options::SearchTypeFromString(SString("file type")), Options::kSearchTypeFileName) << "case counts";
    EXPECT_EQ(Options::SearchTypeFromString(SString("Tempo")), Options::kSearchTypeFileName);

    StringArray types;
    Options::GetSearchTypes(types);
    // The order is checked along with the names, as Texts keeps the array's sequence.
    EXPECT_EQ(Texts(types), (std::vector<std::string>{"File name", "Audio length", "File size", "File type"}));
    StringArray kinds, byName, none;
    Options::GetSubOptionsForSearchType(Options::kSearchTypeFileType, kinds);
    EXPECT_EQ(Texts(kinds), (std::vector<std::string>{"Audio", "MIDI / Patterns", "Torva Files", "Folder"}));
    // The overload taking a name follows the same fallback, so "Tempo" lists the eight file-name
    // operators. The overload taking a value has no fallback, and 9 adds nothing to the array.
    Options::GetSubOptionsForSearchType(SString("Tempo"), byName);
    EXPECT_EQ(byName.Count(), 8u) << "a name outside the table lists the file-name operators";
    EXPECT_EQ(byName[7]->StdString(), "Is not");
    Options::GetSubOptionsForSearchType(static_cast<Options::ESearchTypes>(9), none);
    EXPECT_TRUE(none.IsEmpty());

    // A file type is chosen through its operator alone, so it takes no term. "Tempo" does take
    // one, because it counts as a file name.
    EXPECT_FALSE(Options::DoesTypeSupportSearchTerm(SString("File type")));
    EXPECT_TRUE(Options::DoesTypeSupportSearchTerm(SString("Audio length")));
    EXPECT_TRUE(Options::DoesTypeSupportSearchTerm(SString("Tempo")));

    struct Case
    {
        const char* term;
        const char* type;
        bool valid;
    };
    // Only "Audio length" and "File size" demand a number above zero. Text after the number and
    // blanks before it are accepted: "2.5MB" reads as 2.5 and " 3" as 3. "nan" needs its own row
    // because a check written as "not <= 0" would let a parsed NaN through. "file size" in lower
    // case is no known type, so it follows the file-name rule and accepts "0".
    const Case cases[] = {
        {"0", "Audio length", false}, {"-2", "Audio length", false}, {"abc", "Audio length", false},
        {"0", "File size", false},    {"-2", "File size", false},    {"abc", "File size", false},
        {"", "File size", false},     {"nan", "File size", false},   {"2.5MB", "File size", true},
        {" 3", "Audio length", true}, {"0", "File name", true},      {"", "File type", true},
        {"0", "Tempo", true},         {"0", "file size", true},
    };
    for (const Case& c : cases)
    {
        // The marker text shows whether the call wrote to its output strings: a valid term must
        // leave both alone, a refused one must fill both.
        SString error("untouched"), suggestion("untouched");
        EXPECT_EQ(Options::IsSearchTermValid(SString(c.term), SString(c.type), SString("Is"), error, suggestion),
                  c.valid)
            << c.type << " '" << c.term << "'";
        EXPECT_EQ(error.StdString(), c.valid ? "untouched" : "The value entered must be greater than zero");
        EXPECT_EQ(suggestion.StdString(), c.valid ? "untouched" : "1.0");
    }
    // Exact comparison works here because 2.5, 1.5 and 0 have exact binary representations.
    EXPECT_EQ(Options::TermNumber(SString("2.5MB")), 2.5f);
    EXPECT_EQ(Options::TermNumber(SString("  1.5")), 1.5f);
    EXPECT_EQ(Options::TermNumber(SString("MB")), 0.0f);
}

// The search takes its title from the first criterion whose term holds more than blanks, and from
// a fixed text when there is none.
TEST_F(BrowserSearchCriteria, TheCurrentTermIsTheFirstUsableOne)
{
    struct Case
    {
        std::vector<const char*> terms;
        const char* expected;
    };
    // Blank terms are skipped, but the chosen one is returned untrimmed: " kick " keeps its
    // spaces. An empty list and a list of blanks both give "New Search".
    const Case cases[] = {
        {{"  ", "snare"}, "snare"},
        {{"", "\t", " kick "}, " kick "},
        {{"", "  "}, "New Search"},
        {{}, "New Search"},
    };
    for (const Case& c : cases)
    {
        BrowserSearchObject search;
        // A new search object starts without a criteria array, so it is created here; the object
        // after the loop leaves it out to cover that case.
        search.SearchOptions = BrowserSearchObject::OptionArray::NewTyped();
        for (const char* term : c.terms)
            search.SearchOptions->AddObjectTyped(Criterion(Options::kSearchTypeFileName, "Contains", term));
        EXPECT_EQ(search.GetCurrentSearchTerm().StdString(), c.expected);
    }
    BrowserSearchObject without;
    EXPECT_EQ(without.GetCurrentSearchTerm().StdString(), "New Search") << "no criteria array";
}

// ---- The saved-search file

VObjectRef<VFileInfo> FileInfo(const char* path, bool folder, uint64_t bytes)
{
    // Fills the entry by hand instead of reading a disk, so the paths need not exist and the
    // written file is the same on every machine.
    auto info = VFileInfo::NewTyped();
    info->filename = path;
    info->isDirectory = folder;
    info->isSymDirectory = false;
    info->isWritable = true;
    info->isReadable = true;
    info->isHidden = false;
    info->isSymlink = false;
    info->lengthInBytes = bytes;
    // Three different dates, so that a writer or reader which swaps two of them is caught.
    info->modificationDate = 1767225600;
    info->creationDate = 1767225601;
    info->accessDate = 1767225602;
    return info;
}

// Builds the object that the golden texts describe; a change here needs the same change in both of
// them. Without matches only the MatchedItems element differs.
VObjectRef<BrowserSearchObject> ExampleSearch(bool withMatches)
{
    auto search = BrowserSearchObject::NewTyped();
    search->MatchAllTerms = true;
    search->SearchOptions = BrowserSearchObject::OptionArray::NewTyped();
    // The ampersand and angle brackets have to be escaped in XML; the golden text holds them as
    // &amp;, &lt; and &gt;, and loading must turn them back.
    search->SearchOptions->AddObjectTyped(Criterion(Options::kSearchTypeFileName, "Contains", "kick & <snare>"));
    // An empty term is still written, as string="", and not left out.
    search->SearchOptions->AddObjectTyped(Criterion(Options::kSearchTypeFileType, "Folder", ""));
    search->SearchPaths = BrowserSearchObject::LocationArray::NewTyped();
    auto place = BrowserSearchLocations::NewTyped();
    place->Location = "/music/Drums";
    place->Recursive = true;
    search->SearchPaths->AddObjectTyped(place);
    // Recursive is not set here, so the "false" in the golden text also pins the default of a new
    // location.
    auto flat = BrowserSearchLocations::NewTyped();
    flat->Location = "/music/Loops";
    search->SearchPaths->AddObjectTyped(flat);
    if (withMatches)
    {
        // MatchedItems is used without being created, since a new search object already brings
        // this array, unlike the criteria and the paths.
        search->MatchedItems->AddObjectTyped(FileInfo("/music/Drums/Kicks/Kick 1.wav", false, 88244));
        search->MatchedItems->AddObjectTyped(FileInfo("/music/Drums/Kicks", true, 4096));
    }
    return search;
}

// The saved-search file as a musician's disk holds it; checked against the
// layout element by element.
const char kGoldenWithMatches[] = R"(<root>
    <BrowserSearchObject name="BrowserSearchObject" MatchAllTerms="true">
        <VObjectArray_BrowserSearchOptions name="SearchOptions" count="2">
            <BrowserSearchOptions>
                <VString name="SearchFor" string="kick &amp; &lt;snare&gt;" />
                <VString name="SubOption" string="Contains" />
                <VString name="SearchType" string="File name" />
            </BrowserSearchOptions>
            <BrowserSearchOptions>
                <VString name="SearchFor" string="" />
                <VString name="SubOption" string="Folder" />
                <VString name="SearchType" string="File type" />
            </BrowserSearchOptions>
        </VObjectArray_BrowserSearchOptions>
        <VObjectArray_BrowserSearchLocations name="SearchPaths" count="2">
            <BrowserSearchLocations Recursive="true">
                <VString name="Location" string="/music/Drums" />
            </BrowserSearchLocations>
            <BrowserSearchLocations Recursive="false">
                <VString name="Location" string="/music/Loops" />
            </BrowserSearchLocations>
        </VObjectArray_BrowserSearchLocations>
        <VObjectArray_VFileInfo name="MatchedItems" count="2">
            <VFileInfo accessDate="1767225602" creationDate="1767225601" filename="/music/Drums/Kicks/Kick 1.wav" isDirectory="false" isHidden="false" isReadable="true" isSymDirectory="false" isSymlink="false" isWritable="true" lengthInBytes="88244" modificationDate="1767225600" />
            <VFileInfo accessDate="1767225602" creationDate="1767225601" filename="/music/Drums/Kicks" isDirectory="true" isHidden="false" isReadable="true" isSymDirectory="false" isSymlink="false" isWritable="true" lengthInBytes="4096" modificationDate="1767225600" />
        </VObjectArray_VFileInfo>
    </BrowserSearchObject>
</root>
)";
// Differs from the text above only in MatchedItems: the empty array is still written, with
// count="0", as a single self-closing element.
const char kGoldenWithoutMatches[] = R"(<root>
    <BrowserSearchObject name="BrowserSearchObject" MatchAllTerms="true">
        <VObjectArray_BrowserSearchOptions name="SearchOptions" count="2">
            <BrowserSearchOptions>
                <VString name="SearchFor" string="kick &amp; &lt;snare&gt;" />
                <VString name="SubOption" string="Contains" />
                <VString name="SearchType" string="File name" />
            </BrowserSearchOptions>
            <BrowserSearchOptions>
                <VString name="SearchFor" string="" />
                <VString name="SubOption" string="Folder" />
                <VString name="SearchType" string="File type" />
            </BrowserSearchOptions>
        </VObjectArray_BrowserSearchOptions>
        <VObjectArray_BrowserSearchLocations name="SearchPaths" count="2">
            <BrowserSearchLocations Recursive="true">
                <VString name="Location" string="/music/Drums" />
            </BrowserSearchLocations>
            <BrowserSearchLocations Recursive="false">
                <VString name="Location" string="/music/Loops" />
            </BrowserSearchLocations>
        </VObjectArray_BrowserSearchLocations>
        <VObjectArray_VFileInfo name="MatchedItems" count="0" />
    </BrowserSearchObject>
</root>
)";

// Checks the writer against fixed text first and only then the reader. A plain round trip would
// also pass if both sides changed the layout together, and saved searches already on disk would
// then no longer fit.
TEST_F(BrowserSearchCriteria, SavedSearchFileIsWrittenAsGoldenAndReadsBack)
{
    for (const bool withMatches : {true, false})
    {
        const std::string path = s_tree->At(withMatches ? "Golden.searchcache" : "Empty.searchcache");
        ASSERT_TRUE(ExampleSearch(withMatches)->SaveToFile(SString(path)));
        // Compares the whole file, so indentation, attribute order and the final line break count
        // too.
        EXPECT_EQ(ReadWholeFile(path), withMatches ? kGoldenWithMatches : kGoldenWithoutMatches);

        // Loads into a new object, so nothing checked below can be left over from the one that was
        // saved.
        auto loaded = BrowserSearchObject::NewTyped();
        ASSERT_TRUE(loaded->LoadFromFile(SString(path)));
        EXPECT_TRUE(loaded->MatchAllTerms);
        // The counts are fatal checks because the lines after them index into the arrays.
        ASSERT_EQ(loaded->SearchOptions->Count(), 2u);
        EXPECT_EQ(loaded->SearchOptions->ObjectAtIndex(0)->SearchFor.StdString(), "kick & <snare>");
        EXPECT_EQ(loaded->SearchOptions->ObjectAtIndex(0)->SubOption.StdString(), "Contains");
        // The file stores the type as the text "File type", not as a number, so reordering the
        // enumeration leaves saved files readable while rewording a type name does not.
        EXPECT_EQ(loaded->SearchOptions->ObjectAtIndex(1)->SearchType, Options::kSearchTypeFileType);
        EXPECT_EQ(loaded->SearchOptions->ObjectAtIndex(1)->SubOption.StdString(), "Folder");
        ASSERT_EQ(loaded->SearchPaths->Count(), 2u);
        EXPECT_EQ(loaded->SearchPaths->ObjectAtIndex(0)->Location.StdString(), "/music/Drums");
        EXPECT_TRUE(loaded->SearchPaths->ObjectAtIndex(0)->Recursive);
        // The second path is the non-recursive one; checking both shows that the flag is read for
        // each location separately.
        EXPECT_FALSE(loaded->SearchPaths->ObjectAtIndex(1)->Recursive);
        // For the search without matches the array has to exist and be empty, not be missing.
        ASSERT_EQ(loaded->MatchedItems->Count(), withMatches ? 2u : 0u);
        if (withMatches)
        {
            // The folder is checked for its flag and size and the file for its date, so both
            // entries must come back in their saved order.
            const VFileInfo& folder = *loaded->MatchedItems->ObjectAtIndex(1);
            EXPECT_EQ(folder.filename.StdString(), "/music/Drums/Kicks");
            EXPECT_TRUE(folder.isDirectory);
            EXPECT_EQ(folder.lengthInBytes, 4096u);
            EXPECT_EQ(loaded->MatchedItems->ObjectAtIndex(0)->modificationDate, 1767225600u);
        }
    }
}

// Feeds hand-written XML to the reader that differs from what SaveToFile produces: an XML
// declaration, version attributes, text inside elements, missing nodes and unknown names. Each of
// these must still load with a true result.
TEST_F(BrowserSearchCriteria, SavedSearchReadingTakesChildTextMissingNodesAndUnknownNames)
{
    struct Case
    {
        const char* label;
        const char* body; // inside <root>
        // Set before loading, so that a value taken from the file can be told from one left alone:
        // the first case goes from true to false, the third from false to true, and the second has
        // no attribute and keeps true.
        bool matchAllBefore;
        bool matchAll;
        // One string per criterion, so "File name||" means the file-name type with an empty
        // operator and an empty term.
        std::vector<std::string> criteria; // type name | operator | term
        size_t places;
        size_t matches;
    };
    // In the first case the array declares count="2" but yields one criterion, because NoSuchClass
    // is skipped without ending the load. Its term is "snare" and not "ignored", since text inside
    // the element outranks the string attribute, and "Tempo" becomes "File name". In the third
    // case empty elements still add an object each, with default fields: one criterion and one
    // place.
    const Case cases[] = {
        {"child text wins, an unknown type name reads as a file name, an unknown class is skipped",
         R"(<BrowserSearchObject name="BrowserSearchObject" version="1" MatchAllTerms="false">
  <VObjectArray_BrowserSearchOptions name="SearchOptions" version="1" count="2">
    <NoSuchClass name="" version="1" />
    <BrowserSearchOptions name="" version="1">
      <VString name="SearchFor" version="1" string="ignored">snare</VString>
      <VString name="SubOption" version="1" string="Is" />
      <VString name="SearchType" version="1" string="Tempo" />
    </BrowserSearchOptions>
  </VObjectArray_BrowserSearchOptions>
</BrowserSearchObject>)",
         true, false, {"File name|Is|snare"}, 0, 0},
        {"missing attribute and arrays keep what there was, the arrays made empty",
         R"(<BrowserSearchObject name="" version="1" />)", true, true, {}, 0, 0},
        {"a criterion missing its children keeps a new criterion's fields",
         R"(<BrowserSearchObject name="" version="1" MatchAllTerms="true">
  <VObjectArray_BrowserSearchOptions name="SearchOptions" version="1" count="1">
    <BrowserSearchOptions name="" version="1" />
  </VObjectArray_BrowserSearchOptions>
  <VObjectArray_BrowserSearchLocations name="SearchPaths" version="1" count="1">
    <BrowserSearchLocations name="" version="1" />
  </VObjectArray_BrowserSearchLocations>
</BrowserSearchObject>)",
         false, true, {"File name||"}, 1, 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = s_tree->At("Read.searchcache");
        // The bodies hold only the search object; the declaration and the root element, which the
        // reader needs, are added here. The same file is overwritten for each case.
        WriteWholeFile(path, std::string("<?xml version=\"1.0\" ?>\n<root name=\"\" version=\"1\">\n") + c.body +
                                 "\n</root>\n");
        BrowserSearchObject search;
        search.MatchAllTerms = c.matchAllBefore;
        ASSERT_TRUE(search.LoadFromFile(SString(path))) << c.label;
        EXPECT_EQ(search.MatchAllTerms, c.matchAll) << c.label;
        // All three arrays must exist after a successful load, even when the file names none of
        // them, as in the second case. The loops and counts below dereference them.
        ASSERT_TRUE(search.SearchOptions && search.SearchPaths && search.MatchedItems) << c.label;
        std::vector<std::string> criteria;
        // Turns each criterion back into the "type|operator|term" form of the table, with the type
        // as its name, so one comparison covers number, order and content.
        for (const auto& option : *search.SearchOptions)
            criteria.push_back(Options::SearchTypeAsString(option->SearchType).StdString() + "|" +
                               option->SubOption.StdString() + "|" + option->SearchFor.StdString());
        EXPECT_EQ(criteria, c.criteria) << c.label;
        EXPECT_EQ(search.SearchPaths->Count(), c.places) << c.label;
        EXPECT_EQ(search.MatchedItems->Count(), c.matches) << c.label;
    }
}

// A load that fails must leave the object as it was, so a search already in use survives a bad
// file. The five paths fail at different stages: no file, too large, not well-formed, the wrong
// root, and a right root without a search object.
TEST_F(BrowserSearchCriteria, BadSavedSearchFilesLoadFalseAndChangeNothing)
{
    // Breaks off in the middle of an attribute name, so parsing fails after the search element has
    // already begun.
    const std::string malformed = s_tree->Text("Malformed.searchcache", "<root><BrowserSearchObject MatchAll");
    // Well-formed and holding a complete search object, so the name of the root element is the
    // only reason to refuse it.
    const std::string otherRoot = s_tree->Text(
        "Other.searchcache", "<other><BrowserSearchObject name=\"\" version=\"1\" MatchAllTerms=\"true\" /></other>");
    const std::string empty = s_tree->Text("Nothing.searchcache", "<root name=\"\" version=\"1\" />");
    // Larger than the XML reader takes: a sparse file, so nothing is written.
    const std::string oversized = s_tree->Text("Huge.searchcache", "<root>");
    // Extends the short file to 65 MiB; the added part reads as zero bytes.
    ASSERT_EQ(truncate(oversized.c_str(), 65 * 1024 * 1024), 0);
    for (const std::string& path : {malformed, otherRoot, empty, oversized, s_tree->At("Missing.searchcache")})
    {
        // A filled object is used because a partial overwrite or a clearing would not show on an
        // empty one.
        auto search = ExampleSearch(true);
        // Keeps a reference to the criteria array, so the later comparison asks for the very same
        // array and not for an equal one built anew. Holding it also keeps its address from being
        // reused.
        const auto options = search->SearchOptions;
        EXPECT_FALSE(search->LoadFromFile(SString(path))) << path;
        EXPECT_TRUE(search->MatchAllTerms) << path;
        EXPECT_EQ(search->SearchOptions, options) << path;
        EXPECT_EQ(search->MatchedItems->Count(), 2u) << path;
    }
}

} // namespace
