// Pattern templates: template files written by Python's xml.etree into a
// bundle of the test's own, the catalogue built from them once, the preview
// images, and a saved template read back by Python.
#include "Application.h"
#include "InsertablePatterns.h"
#include "ToolRunner.h"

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

class PatternTemplates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A bundle of each test's own.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string bundle = TestTools::TempPath(test + "/Plug-Ins/Torva2.vst/Contents");
        fs::create_directories(bundle + "/x86_64-linux");
        m_folder = bundle + "/Resources/Pattern Templates";
        fs::create_directories(m_folder);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           (bundle + "/x86_64-linux/Torva2.so").c_str());
        InsertablePatterns::UninitializeClass(); // start-up read the test program's own bundle
    }
    void TearDown() override
    {
        InsertablePatterns::UninitializeClass();
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, "");
    }
    void Write(const std::vector<std::string>& entries)
    {
        std::vector<std::string> arguments{m_folder};
        arguments.insert(arguments.end(), entries.begin(), entries.end());
        ASSERT_EQ(TestTools::RunPython("templates", kWriteTemplates, arguments), 0);
    }
    static std::vector<bool> Flags(const std::string& text)
    {
        std::vector<bool> flags;
        for (char c : text) flags.push_back(c == '1');
        return flags;
    }

    std::string m_folder;
};

} // namespace

TEST_F(PatternTemplates, GoodFilesLoadInFolderOrderOnce)
{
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
    InsertablePatterns::BuildPatternList();
    EXPECT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 3u);
}

TEST_F(PatternTemplates, ImagesAreDrawnOnlyOnRequest)
{
    Write({"A:1001", "B:0110111"});
    ASSERT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 2u);
    EXPECT_FALSE(InsertablePatterns::GetImageAtIndex(0));
    InsertablePatterns::GenerateImages();
    EXPECT_FALSE(InsertablePatterns::GetImageAtIndex(2));

    for (unsigned index : {0u, 1u})
    {
        SCOPED_TRACE(index);
        const std::vector<bool>& flags = InsertablePatterns::GetPatternAtIndex(index);
        VFoundation::VObjectRef<VCtrl::VImage> image = InsertablePatterns::GetImageAtIndex(index);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetWidth(), 11u * flags.size());
        ASSERT_EQ(image->GetHeight(), 8u);
        for (unsigned step = 0; step < flags.size(); ++step)
        {
            unsigned lit = 0;
            for (unsigned y = 0; y < 8; ++y)
                for (unsigned x = 11 * step; x < 11 * step + 11; ++x) lit += image->GetPixel(x, y) != 0;
            // A box inside its cell, one pixel in from each side, or nothing.
            EXPECT_EQ(lit, flags[step] ? 9u * 6u : 0u) << step;
            EXPECT_EQ(image->GetPixel(11 * step, 4), 0u);
        }
    }
    // A second request keeps the images drawn.
    VCtrl::VImage* first = InsertablePatterns::GetImageAtIndex(0).get();
    InsertablePatterns::GenerateImages();
    EXPECT_EQ(InsertablePatterns::GetImageAtIndex(0).get(), first);
}

TEST_F(PatternTemplates, AMissingFolderGivesNoTemplates)
{
    fs::remove_all(m_folder);
    EXPECT_EQ(InsertablePatterns::GetNumberOfInsertablePatterns(), 0u);
    EXPECT_TRUE(fs::is_directory(m_folder)); // made for the user to fill
    EXPECT_TRUE(InsertablePatterns::GetPatternAtIndex(0).empty());
    EXPECT_FALSE(InsertablePatterns::GetImageAtIndex(0));
    InsertablePatterns::GenerateImages();
}

TEST_F(PatternTemplates, ATemplateSavesAndReadsAtMost128Steps)
{
    std::string many(140, '0');
    for (size_t i = 0; i < many.size(); i += 3) many[i] = '1';
    Write({"Long:" + many});
    InsertablePattern loaded;
    ASSERT_TRUE(loaded.LoadFromFile(VFoundation::SString((m_folder + "/Long.patterntemplate").c_str())));
    EXPECT_STREQ(loaded.GetName().CString(), "Long");
    EXPECT_EQ(loaded.GetSteps(), Flags(many.substr(0, 128)));

    // What we save, Python reads: the name and one element per step.
    const std::string saved = TestTools::TempPath("Saved.patterntemplate");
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
