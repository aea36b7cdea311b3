// Pattern templates: template files written by Python's xml.etree into a
// bundle of the test's own, the catalogue built from them once, the preview
// images probed pixel by pixel, copies sharing their preview, a saved
// template read back by Python, and the factory set the build writes.
#include "Application.h"
#include "FactoryTemplates.h"
#include "InsertablePatterns.h"
#include "ToolRunner.h"
#include "VColour.h"

#include <set>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes each "name:flags" (flags as 1 and 0) as a template file into the
// folder; a name ending in "!" gets a file cut off halfway.
const char* const kWriteTemplates = R"(import sys, xml.etree.ElementTree as ET
folder = sys.argv[1]
for entry in sys.argv[2:]:
    name, flags = entry.split(':')
    broken = name.endswith('!')
    name = name.rstrip('!')
    root = ET.Element('root')
    node = ET.SubElement(root, 'InsertablePattern', {'name': '', 'version': '2'})
    ET.SubElement(node, 'VFixedString_64', {'name': 'PatternName', 'string': name})
    for i, f in enumerate(flags):
        node.set('Element%d' % i, 'true' if f == '1' else 'false')
    text = ET.tostring(root, encoding='unicode')
    if broken:
        text = text[:len(text) // 2]
    open(folder + '/' + name + '.patterntemplate', 'w').write(text)
)";

// Each test gets its own folder and an empty catalogue. The catalogue is static state shared by
// the whole program, so the fixture drops it before and after every test, and the first query
// inside a test builds it from the folder as it stands then. Files must therefore be written
// before that query.
class PatternTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A bundle of each test's own.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test's name is part of the path, so two tests never see each other's template files.
        const std::string bundle = TestTools::TempPath(test + "/Plug-Ins/Torva2.vst/Contents");
        fs::create_directories(bundle + "/x86_64-linux");
        // Resources lies beside x86_64-linux under Contents. The application path set below names
        // only the binary, so the catalogue has to find this folder relative to it.
        m_folder = bundle + "/Resources/Pattern Templates";
        fs::create_directories(m_folder);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           (bundle + "/x86_64-linux/Torva2.so").c_str());
        InsertablePatterns::UninitializeClass(); // start-up read the test program's own bundle
    }
    void TearDown() override
    {
        // Both steps are needed: without them a later reader would keep this test's patterns, or
        // build a new list from this test's bundle.
        InsertablePatterns::UninitializeClass();
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, "");
    }
    void Write(const std::vector<std::string>& entries)
    {
        // The script takes the folder as its first argument and treats everything after it as an
        // entry, so the folder has to lead.
        std::vector<std::string> arguments{m_folder};
        arguments.insert(arguments.end(), entries.begin(), entries.end());
        // A fatal assertion in a helper leaves only the helper. The calling test is marked failed
        // but runs on.
        ASSERT_EQ(TestTools::RunPython("templates", kWriteTemplates, arguments), 0);
    }
    static std::vector<bool> Flags(const std::string& text)
    {
        std::vector<bool> flags;
        // Any character other than '1' counts as off, and the result is as long as the text: "101"
        // gives true, false, true.
        for (char c : text) flags.push_back(c == '1');
        return flags;
    }

    std::string m_folder;
};

} // namespace

TEST_F(PatternTemplates, GoodFilesLoadInFolderOrderOnce)
{
    // The entries are deliberately out of name order. The list comes back as Eighths, Four,
    // Offbeat, and the truncated Broken file takes no index.
    Write({"Offbeat:0010001000100010", "Broken!:1111", "Four:1000100010001000", "Eighths:10101010"});
    TestTools::WriteText(m_folder + "/.Hidden.patterntemplate", "<root/>");
    TestTools::WriteText(m_folder + "/notes.txt", "not a template");

    ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 3u);
    EXPECT_EQ(InsertablePatterns::GetPatternAtIndex(0), Flags("10101010"));
    EXPECT_EQ(InsertablePatterns::GetPatternAtIndex(1), Flags("1000100010001000"));
    EXPECT_EQ(InsertablePatterns::GetPatternAtIndex(2), Flags("0010001000100010"));
    EXPECT_EQ(InsertablePatterns::GetPatternAtIndex(3), Flags("10101010")); // past the end: the first

    // The folder is read once.
    Write({"Triplets:100100100100"});
    // Triplets is a valid file in the right folder, yet an explicit build leaves the count at 3,
    // because a list that is already built is kept until UninitializeClass drops it.
    InsertablePatterns::BuildPatternList();
    EXPECT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 3u);
}

// The border colour as the preview's 32-bit pixels hold it (opaque, so
// premultiplying changes nothing).
uint32_t BorderPixel()
{
    const VCtrl::SColour c(VCtrl::VColour::StandardControlBorder());
    // Packs alpha, red, green and blue from the top byte down: red 0x12, green 0x34 and blue 0x56
    // give 0xFF123456. The casts to unsigned come before the shifts, which bind tighter than the
    // ors.
    return 0xFF000000u | static_cast<uint32_t>(c.iRed()) << 16 | static_cast<uint32_t>(c.iGreen()) << 8 |
           static_cast<uint32_t>(c.iBlue());
}

TEST_F(PatternTemplates, ImagesAreDrawnOnlyOnRequest)
{
    Write({"A:101", "B:0110111"});
    ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 2u);
    // Counting has already loaded the patterns, so an empty reference here shows that loading
    // alone draws nothing.
    EXPECT_FALSE(InsertablePatterns::GetImageAtIndex(0));
    InsertablePatterns::GenerateImages();
    // An index past the end gives no image, unlike GetPatternAtIndex, which falls back to the
    // first pattern.
    EXPECT_FALSE(InsertablePatterns::GetImageAtIndex(2));
    for (unsigned index : {0u, 1u})
    {
        SCOPED_TRACE(index);
        const std::vector<bool>& flags = InsertablePatterns::GetPatternAtIndex(index);
        VFoundation::VObjectRef<VCtrl::VImage> image = InsertablePatterns::GetImageAtIndex(index);
        ASSERT_TRUE(image);
        // The strip is sized at 11 pixels a step: 33 for the three steps of A and 77 for the seven
        // of B.
        EXPECT_EQ(image->GetWidth(), 11u * flags.size());
        EXPECT_EQ(image->GetHeight(), 8u);
    }
    // A second request keeps the images drawn.
    VCtrl::VImage* first = InsertablePatterns::GetImageAtIndex(0).get();
    InsertablePatterns::GenerateImages();
    EXPECT_EQ(InsertablePatterns::GetImageAtIndex(0).get(), first);
}

TEST_F(PatternTemplates, ThePreviewOutlinesEachCellAndFillsTheOnesThatAreOn)
{
    InsertablePattern pattern;
    pattern.SetSteps(Flags("101"));
    pattern.GenerateImage();
    const VFoundation::VObjectRef<VCtrl::VImage> image = pattern.GetImage();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetWidth(), 33u);
    ASSERT_EQ(image->GetHeight(), 8u);
    const uint32_t border = BorderPixel();
    struct Probe
    {
        unsigned x, y;
        uint32_t pixel;
        const char* what;
    };
    // Neighbouring cells share an edge, so cell i runs from x = 10i to 10i + 10 and three cells
    // end at x = 30. The image is 33 wide, which leaves columns 31 and 32 clear. An on cell holds
    // a box from 2 to 8 across and 2 to 5 down, counted from its corner, so the third box covers
    // 22 to 28. An expected pixel of 0 is fully transparent.
    const Probe probes[] = {
        {0, 0, border, "the first cell's corner"},      {0, 4, border, "its left edge"},
        {5, 0, border, "its top edge"},                 {5, 7, border, "its bottom edge"},
        {10, 4, border, "the edge the first two share"}, {20, 4, border, "the edge the last two share"},
        {30, 4, border, "the last cell's right edge"},   {1, 1, 0u, "between the edge and the box"},
        {2, 2, border, "the first box's corner"},        {8, 5, border, "its far corner"},
        {9, 4, 0u, "past the box"},                      {2, 6, 0u, "below the box"},
        {15, 4, 0u, "inside the off cell"},              {25, 4, border, "inside the third box"},
        {31, 4, 0u, "beyond the last cell"},             {32, 0, 0u, "the strip's spare end"},
    };
    for (const Probe& p : probes) EXPECT_EQ(image->GetPixel(p.x, p.y), p.pixel) << p.what << " at " << p.x << "," << p.y;

    // With no steps, drawing still yields an image object, only one of zero width, so callers need
    // not treat it as undrawn.
    InsertablePattern empty;
    empty.GenerateImage();
    ASSERT_TRUE(empty.GetImage());
    EXPECT_EQ(empty.GetImage()->GetWidth(), 0u);
}

TEST_F(PatternTemplates, CopiesShareThePreviewAndNewByNameIsEmpty)
{
    InsertablePattern source;
    source.SetName(VFoundation::VFixedString<64>("Three"));
    source.SetSteps(Flags("101"));
    source.GenerateImage();
    const InsertablePattern copy(source);
    EXPECT_STREQ(copy.GetName().CString(), "Three");
    EXPECT_EQ(copy.GetSteps(), Flags("101"));
    EXPECT_EQ(copy.GetImage().get(), source.GetImage().get()) << "shared, not drawn again";

    InsertablePattern assigned;
    // The target starts with a step of its own, so the check below fails if assignment adds to the
    // old steps instead of replacing them.
    assigned.SetSteps(Flags("1"));
    assigned = source;
    EXPECT_EQ(assigned.GetSteps(), Flags("101"));
    EXPECT_EQ(assigned.GetImage().get(), source.GetImage().get());
    InsertablePattern& self = assigned;
    // Going through a reference keeps compilers from warning about a plain self-assignment. The
    // steps and the shared image must both survive it.
    assigned = self;
    EXPECT_EQ(assigned.GetSteps(), Flags("101"));
    EXPECT_EQ(assigned.GetImage().get(), source.GetImage().get());

    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("InsertablePattern");
    ASSERT_NE(cls, nullptr);
    // The instance is made from the class name alone, and the cast gives an empty reference if the
    // object is of another type.
    const auto made = VFoundation::VObjectRefCast<InsertablePattern>(cls->NewInstance());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetSteps().empty());
    EXPECT_STREQ(made->GetName().CString(), "");
    EXPECT_FALSE(made->GetImage());
}

TEST_F(PatternTemplates, AMissingFolderGivesNoTemplates)
{
    fs::remove_all(m_folder);
    EXPECT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 0u);
    EXPECT_TRUE(fs::is_directory(m_folder)); // made for the user to fill
    // The fallback to the first pattern has nothing to return here, so the result is an empty
    // vector.
    EXPECT_TRUE(InsertablePatterns::GetPatternAtIndex(0).empty());
    EXPECT_FALSE(InsertablePatterns::GetImageAtIndex(0));
    // Nothing is checked afterwards: the call only has to get through an empty list.
    InsertablePatterns::GenerateImages();
}

TEST_F(PatternTemplates, ATemplateSavesAndReadsAtMost128Steps)
{
    std::string many(140, '0');
    // Sets steps 0, 3, 6 and so on up to 138. The load keeps indices 0 to 127, so the last hit to
    // survive is 126.
    for (size_t i = 0; i < many.size(); i += 3) many[i] = '1';
    Write({"Long:" + many});
    InsertablePattern loaded;
    ASSERT_TRUE(loaded.LoadFromFile(VFoundation::SString((m_folder + "/Long.patterntemplate").c_str())));
    EXPECT_STREQ(loaded.GetName().CString(), "Long");
    EXPECT_EQ(loaded.GetSteps(), Flags(many.substr(0, 128)));

    // What we save, Python reads: the name and one element per step.
    const std::string saved = TestTools::TempPath("Saved.patterntemplate");
    // Going from 128 steps to four shows that saving writes the current steps only. The script
    // looks for elements up to 199, so any left over would lengthen the string it writes.
    loaded.SetSteps(Flags("1001"));
    ASSERT_TRUE(loaded.SaveToFile(VFoundation::SString(saved.c_str())));
    const std::string out = TestTools::TempPath("saved.txt");
    ASSERT_EQ(TestTools::RunPython("readtemplate", R"(import sys, xml.etree.ElementTree as ET
node = ET.parse(sys.argv[1]).getroot().find('InsertablePattern')
name = node.find("*[@name='PatternName']").get('string')
flags = ''.join('1' if node.get('Element%d' % i) == 'true' else '0' for i in range(200) if node.get('Element%d' % i))
open(sys.argv[2], 'w').write(node.get('version') + ' ' + name + ' ' + flags)
)",
                                   {saved, out}),
              0);
    EXPECT_EQ(TestTools::ReadText(out), "2 Long 1001");
}

// The set the build writes into the bundle, read through the list as the
// instrument reads it.
TEST_F(PatternTemplates, TheBuiltFactoryFolderLoadsWithEveryName)
{
    // The link can't be created while SetUp's folder occupies the path. remove_all doesn't follow
    // links, so a link found here would go without its target being touched.
    fs::remove_all(m_folder);
    fs::create_directory_symlink(TORVA_TEMPLATE_FOLDER, m_folder);
    const std::vector<FactoryTemplates::Template> factory = FactoryTemplates::All();
    // The loop below indexes both lists together, so the sizes must agree first, and
    // FactoryTemplates::All must give its templates in the order the folder is listed.
    ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), factory.size());
    std::set<std::vector<bool>> distinct;
    for (unsigned i = 0; i < factory.size(); ++i)
    {
        SCOPED_TRACE(factory[i].name);
        EXPECT_EQ(InsertablePatterns::GetPatternAtIndex(i), factory[i].steps);
        distinct.insert(factory[i].steps);
    }
    EXPECT_EQ(distinct.size(), factory.size()) << "no two alike";
    for (const char* name : {"Every 2nd step", "Every 3rd step", "Every 4th step", "3 in 8", "5 in 8", "5 in 12",
                             "7 in 16", "2 in 3"})
        EXPECT_TRUE(std::any_of(factory.begin(), factory.end(), [&](const auto& t) { return t.name == name; })) << name;
    const auto find = [&](const char* name) {
        return std::find_if(factory.begin(), factory.end(), [&](const auto& t) { return t.name == name; })->steps;
    };
    // Three hits in eight steps fall on 0, 3 and 6, with gaps of 3, 3 and, round the end, 2.
    EXPECT_EQ(find("3 in 8"), Flags("10010010"));
    EXPECT_EQ(find("Every 3rd step"), Flags("100"));
    // Each starts on its first step and spreads its hits evenly: the gaps
    // between them (round the end too) differ by one step at most.
    for (const auto& t : factory)
    {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(t.steps.front());
        std::vector<size_t> hits;
        for (size_t i = 0; i < t.steps.size(); ++i)
            if (t.steps[i]) hits.push_back(i);
        // The starting values are the reverse of the extremes, so the first gap measured replaces
        // both. With no hits longest would stay 0, and the unsigned subtraction below would wrap
        // to a huge number and fail the check.
        size_t shortest = t.steps.size(), longest = 0;
        for (size_t h = 0; h < hits.size(); ++h)
        {
            // The last hit is measured to the first one of the next round: in 10010010 that is 0 +
            // 8 - 6 = 2. A single hit, as in 100, is measured to itself and gives the full length,
            // 3.
            const size_t next = h + 1 < hits.size() ? hits[h + 1] : hits[0] + t.steps.size();
            shortest = std::min(shortest, next - hits[h]);
            longest = std::max(longest, next - hits[h]);
        }
        EXPECT_LE(longest - shortest, 1u);
    }
}
