/*
 * Writes a small model object to XML files in a temporary folder and loads it back, checking the
 * class record, the file's layout, refused input and failed saves. SavedThing supplies Serialize,
 * through which the inherited SaveToFile and LoadFromFile move its fields in both directions. The
 * refusal tests first give the object values that are not its defaults, then have ExpectUntouched
 * confirm that the failed load changed none of them. The reader's size limit is shared static
 * state, so the test that lowers it also puts it back.
 */
#include "SelfSerializableObject.h"

#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <string>

using VFoundation::SerializationNode;
using VFoundation::SString;

// A small model object: a name, a level and a count, each with a default.
class SavedThing : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(SavedThing)

    SavedThing() : SelfSerializableObject(TheClass()) {}

    // One method serves both directions, with the mode choosing the branch. The name goes through
    // a single call that handles either mode, while level and count spell out the two halves, so a
    // default changed in one half must be changed in the other and in the member initialisers.
    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override
    {
        node.SerializeAttribute(SString("Name"), m_name, mode, SString("Untitled"));
        if (VFoundation::IsStoring(mode))
        {
            // The last argument is the default, and a value equal to it is not written: a level of
            // 0.5 leaves no attribute, a count of 12 does.
            node.SetAttribute(SString("Level"), m_level, 0.5f);
            node.SetAttribute(SString("Count"), m_count, 0);
        }
        else
        {
            // A missing attribute means the default, not "keep what is there". Without this
            // fallback an object holding 0.9 would keep it after loading a file saved at 0.5.
            m_level = node.HasAttributeNamed(SString("Level")) ? node.GetAttribute<float>(SString("Level")) : 0.5f;
            m_count = node.HasAttributeNamed(SString("Count")) ? node.GetAttribute<int>(SString("Count")) : 0;
        }
    }

    SString m_name = "Untitled";
    float m_level = 0.5f;
    int m_count = 0;
};

V_IMPLEMENT_CLASS(SavedThing, SelfSerializableObject)

namespace {

std::string PathFor(const char* name)
{
    return TestTools::TempPath(name);
}

// None of these values is a default or appears in a test file, so a load that reset the object
// before failing is caught as well as one that applied part of the file. 0.25 is exact in binary,
// so plain equality works.
void ExpectUntouched(const SavedThing& thing)
{
    EXPECT_EQ(thing.m_name, SString("Kept"));
    EXPECT_EQ(thing.m_level, 0.25f);
    EXPECT_EQ(thing.m_count, 3);
}

} // namespace

TEST(SelfSerializableObject, TheBaseRecordCannotBeCreatedByName)
{
    VFoundation::VClass* cls = SelfSerializableObject::TheClass();
    EXPECT_STREQ(cls->Name(), "SelfSerializableObject");
    EXPECT_EQ(cls->Parent(), VFoundation::VObject::TheClass());
    EXPECT_EQ(cls->Version(), 1);
    EXPECT_TRUE(cls->NewInstance().IsEmpty());
    EXPECT_TRUE(SavedThing::TheClass()->IsSubClassOfClass(cls));
}

TEST(SelfSerializableObject, SavesARootWithOneChildNamedByTheClassAndLoadsItBack)
{
    const std::string path = PathFor("thing.xml");
    SavedThing saved;
    // The ampersand and angle brackets have to be escaped in the file and restored by both
    // readers.
    saved.m_name = "Snare & <Rim>";
    saved.m_count = 12; // the level stays at its default
    ASSERT_TRUE(saved.SaveToFile(SString(path)));

    // Read by another XML reader: one child of the root, default left out.
    const int status = TestTools::Run(
        {"/usr/bin/python3", "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "r = E.parse(sys.argv[1]).getroot()\n"
         "assert r.tag == 'root' and not r.attrib, (r.tag, r.attrib)\n"
         "c = list(r)\n"
         "assert [e.tag for e in c] == ['SavedThing'], c\n"
         "assert c[0].attrib == {'Name': 'Snare & <Rim>', 'Count': '12'}, c[0].attrib\n",
         path});
    EXPECT_EQ(status, 0) << TestTools::ReadText(path);

    SavedThing loaded;
    // Moved off the default so that the load has to set it back, as the file holds no level.
    loaded.m_level = 0.9f;
    ASSERT_TRUE(loaded.LoadFromFile(SString(path)));
    EXPECT_EQ(loaded.m_name, saved.m_name);
    EXPECT_EQ(loaded.m_level, 0.5f);
    EXPECT_EQ(loaded.m_count, 12);
}

TEST(SelfSerializableObject, BadFilesLeaveTheObjectUnchanged)
{
    // Every tag is closed and the root and child names are right, so only the 300 nested elements
    // give a reason to refuse it.
    const std::string deep = [] {
        std::string text = "<root><SavedThing Name=\"Deep\">";
        for (int i = 0; i < 300; ++i) text += "<a>";
        for (int i = 0; i < 300; ++i) text += "</a>";
        return text + "</SavedThing></root>";
    }();
    struct Case
    {
        const char* what;
        const char* file;
        std::string text; // not written when empty
    };
    // The malformed text breaks off after a complete Name, which would show if attributes were
    // applied while parsing. The binary text passes its length, 16, because a plain C string would
    // end at the first zero byte.
    const Case cases[] = {
        {"missing", "missing.xml", ""},
        {"malformed", "cut.xml", "<root><SavedThing Name=\"Cut\" Count=\"9"},
        {"not XML", "binary.xml", std::string("RIFF\0\0\0\0WAVEfmt ", 16)},
        {"another root", "kit.xml", "<torvakit><SavedThing Name=\"Other\" Count=\"9\"/></torvakit>"},
        {"no child of this class", "empty.xml", "<root><Pad Name=\"Other\"/></root>"},
        {"too deep", "deep.xml", deep},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = PathFor(c.file);
        if (!c.text.empty()) TestTools::WriteText(path, c.text);
        SavedThing thing;
        thing.m_name = "Kept";
        thing.m_level = 0.25f;
        thing.m_count = 3;
        EXPECT_FALSE(thing.LoadFromFile(SString(path)));
        ExpectUntouched(thing);
    }
}

TEST(SelfSerializableObject, FilesOverTheReadersSizeLimitAreRefused)
{
    const std::string path = PathFor("big.xml");
    SavedThing big;
    big.m_name = SString(std::string(4096, 'x'));
    ASSERT_TRUE(big.SaveToFile(SString(path)));

    const uint64_t limit = VFoundation::VXMLFile::GetMaximumFileSize();
    // Lowered only after the save, so that just the load meets it; the 4096-character name alone
    // exceeds 1024 bytes. The old limit returns before any check, so later tests read under the
    // usual one.
    VFoundation::VXMLFile::SetMaximumFileSize(1024);
    SavedThing thing;
    thing.m_name = "Kept";
    thing.m_level = 0.25f;
    thing.m_count = 3;
    const bool loaded = thing.LoadFromFile(SString(path));
    VFoundation::VXMLFile::SetMaximumFileSize(limit);
    EXPECT_FALSE(loaded);
    ExpectUntouched(thing);
}

TEST(SelfSerializableObject, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    SavedThing thing;
    EXPECT_FALSE(thing.SaveToFile(SString(PathFor("no such folder/thing.xml"))));

    const std::string path = PathFor("kept.xml");
    thing.m_name = "First";
    ASSERT_TRUE(thing.SaveToFile(SString(path)));
    const std::string before = TestTools::ReadText(path);
    // A folder in the way of the new file's name makes the save fail.
    EXPECT_FALSE(thing.SaveToFile(SString(PathFor(""))));
    EXPECT_EQ(TestTools::ReadText(path), before);
}
