// Small helpers of the foundation: path and string texts, byte buffers, the
// disk record, XML held in memory and lookups of children by class.

#include "SerializationNode.h"
#include "VData.h"
#include "VDate.h"
#include "VDiskInfo.h"
#include "VPath.h"
#include "VString.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace VFoundation;

// Each case starts from a text already in the buffer, appends one component and compares the whole
// result, so the choice of separator and the cut at the end are checked together.
TEST(PathHelpers, AppendComponentIntoABufferNeverOverruns)
{
    struct Case
    {
        const char* start;
        const char* component;
        size_t capacity;
        const char* expected;
    };
    // The separator added follows the one already in use, and none is added when either side
    // brings its own. Capacity 12 leaves 11 characters: "/base/" takes six, so five of the ten
    // letters fit. With capacity 7 the separator takes the last free place and "x" is dropped;
    // with 6 the start and its terminator already fill the buffer.
    const Case cases[] = {
        {"", "a", 16, "a"},
        {"/base", "file", 16, "/base/file"},
        {"/base/", "file", 16, "/base/file"},
        {"c:\\base\\", "file", 16, "c:\\base\\file"},
        {"/base", "/file", 16, "/base/file"},
        {"/base", "\\file", 16, "/base\\file"},
        {"/base", "abcdefghij", 12, "/base/abcde"}, // cut to capacity - 1
        {"/base", "x", 8, "/base/x"},
        {"/base", "x", 7, "/base/"},
        {"/base", "x", 6, "/base"}, // no room for the separator
    };
    for (const Case& c : cases)
    {
        // Four guard bytes of '#' lie behind the stated capacity. A character or terminator
        // written one too far lands in memory the test owns and shows up at buffer[c.capacity].
        std::vector<char> buffer(c.capacity + 4, '#');
        std::strcpy(buffer.data(), c.start);
        VPath::CStringAppendPathComponent(buffer.data(), c.capacity, c.component);
        EXPECT_STREQ(buffer.data(), c.expected) << c.start << " + " << c.component;
        EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the capacity";
    }
    char untouched[8] = "abc";
    VPath::CStringAppendPathComponent(untouched, sizeof untouched, nullptr);
    // A null component and a null buffer both have to be harmless; the text from the call before
    // must come through unchanged.
    VPath::CStringAppendPathComponent(nullptr, 8, "x");
    EXPECT_STREQ(untouched, "abc");
}

TEST(PathHelpers, LastComponentWithAChosenSeparator)
{
    // A trailing separator means that the last component is empty; the name before it, "b", is not
    // returned instead.
    EXPECT_EQ(VPath::GetLastPathComponent("/a/b/", '/'), "");
    EXPECT_EQ(VPath::GetLastPathComponent("abc", '/'), "abc");
    EXPECT_EQ(VPath::GetLastPathComponent("/a/b.wav", '/'), "b.wav");
    EXPECT_EQ(VPath::GetLastPathComponent("Kits:Acoustic:Snare", ':'), "Snare");
}

TEST(StringHelpers, CountedConstructionConcatenationAndSuffixes)
{
    // The count is an upper limit: three of six characters are taken, while ten asked of a
    // two-character text stop at its terminator.
    EXPECT_EQ(SString("abcdef", 3), "abc");
    EXPECT_EQ(SString("ab", 10), "ab");
    // The cast gives the null pointer the type of a text, so the counted constructor is chosen;
    // the count of 4 must not make it read anything.
    EXPECT_EQ(SString(static_cast<const char*>(nullptr), 4), "");
    const VString counted("abcdef", 4u);
    EXPECT_EQ(counted, "abcd");
    EXPECT_EQ(counted.Class(), VString::TheClass());

    char buffer[16] = "ab";
    // The third argument counts the characters to append, not the size of the buffer: "ab" plus
    // three of "cdefgh" gives "abcde".
    EXPECT_TRUE(SString::strncat(buffer, "cdefgh", 3));
    EXPECT_STREQ(buffer, "abcde");

    // A suffix goes only when the whole of it, dot included, ends the text in the same case.
    // "part" is shorter than ".part", so the lengths have to be compared before the characters.
    EXPECT_EQ(SString("x.zip.part").CopyWithSuffixRemoved(".part"), "x.zip");
    EXPECT_EQ(SString("part").CopyWithSuffixRemoved(".part"), "part");
    EXPECT_EQ(SString("x.part.zip").CopyWithSuffixRemoved(".part"), "x.part.zip");
    EXPECT_EQ(SString("x.PART").CopyWithSuffixRemoved(".part"), "x.PART");
}

TEST(DataHelpers, EqualityAndFreeingAnAlignedBuffer)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    VData a(bytes, 4);
    VData b(bytes, 4);
    // Three of the same four bytes: the contents agree as far as they go, and the length alone
    // makes the two unequal.
    VData longer(bytes, 3);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == longer);
    // If both objects merely pointed at the array, this write would show in both and they would
    // still compare equal. The check after it therefore also proves that they have separate
    // storage.
    b.Bytes()[3] = 9;
    EXPECT_FALSE(a == b);
    // A buffer of none with the same length counts as equal.
    VData none;
    none.AttachData(nullptr, 4, false, false);
    EXPECT_TRUE(a == none);
    EXPECT_TRUE(a == a);

    // Owned and aligned: freed from its true start (the sanitizers check).
    VData aligned(uint64_t{33});
    ASSERT_TRUE(aligned.OwnsBytes());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.Bytes()) % 16, 0u);
    aligned.FreeMem();
    EXPECT_EQ(aligned.Bytes(), nullptr);
    EXPECT_EQ(aligned.Length(), 0u);
    EXPECT_FALSE(aligned.OwnsBytes());
    EXPECT_FALSE(aligned.AllocatedAsArray());
    // The first call cleared pointer, length and both flags, so the second finds nothing to
    // release. Without that reset this would free the same block twice.
    aligned.FreeMem();

    // A view is let go, never freed.
    uint8_t outside[8] = {};
    VData view;
    view.AttachData(outside, 8, false, false);
    view.FreeMem();
    EXPECT_EQ(view.Bytes(), nullptr);
}

TEST(DataHelpers, DateSelfAssignmentAndDiskDefaults)
{
    VDate date(int64_t{1234567});
    // Going through a reference gives a true self-assignment without writing date = date, which
    // compilers can warn about.
    VDate& same = date;
    date = same;
    EXPECT_EQ(date.Seconds(), 1234567);

    const VDiskInfo info;
    EXPECT_EQ(info.freeBytes, 0u);
    EXPECT_EQ(info.usedBytes, 0u);
    EXPECT_EQ(info.totalBytes, 0u);
    EXPECT_EQ(info.kind, 0);
    EXPECT_EQ(info.name, "Unknown");
    EXPECT_TRUE(info.path.IsEmpty());
}

TEST(XMLInMemory, LoadsWithAndWithoutKeepingTheVersion)
{
    // The Other element stands between the two Product elements so that the lookup by class has
    // something to pass over.
    const SString text(R"(<?xml version="1.0"?><Products name="list" version="3" vendor="v">)"
                       R"(<Product name="a" version="7"/><Other/><Product name="b"/></Products>)");
    SerializationNode plain("Products");
    // With false as the last argument, the version attribute becomes the version number of the
    // node and is gone from its attributes, for the root (3) and for children (7).
    ASSERT_TRUE(VXMLFile::LoadInMemory(text, plain, false));
    EXPECT_EQ(plain.GetInstanceName(), "list");
    EXPECT_EQ(plain.GetVersion(), 3u);
    EXPECT_EQ(plain.GetAttributeAsString("vendor"), "v");
    EXPECT_FALSE(plain.HasAttributeNamed("version"));
    EXPECT_EQ(plain.GetChildAtIndex(0)->GetVersion(), 7u);

    SerializationNode kept("Products");
    ASSERT_TRUE(VXMLFile::LoadInMemory(text, kept, true));
    // With true, the attribute stays an ordinary text, and the number of the node remains 1
    // instead of becoming 3.
    EXPECT_EQ(kept.GetVersion(), 1u);
    EXPECT_EQ(kept.GetAttributeAsString("version"), "3");
    EXPECT_EQ(kept.GetChildAtIndex(0)->GetAttributeAsString("version"), "7");

    // Children by class, in child order.
    const std::vector<SerializationNode*> products = plain.GetChildrenWithClassName("Product");
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0]->GetInstanceName(), "a");
    EXPECT_EQ(products[1]->GetInstanceName(), "b");
    // Class names are compared with their case, and a name without a match gives an empty list,
    // not an error.
    EXPECT_TRUE(plain.GetChildrenWithClassName("product").empty());
    EXPECT_TRUE(plain.GetChildrenWithClassName("Missing").empty());
}

TEST(XMLInMemory, EmptyWrongRootAndBrokenTextsFail)
{
    SerializationNode node("Products");
    // Set before the failing loads, this attribute shows at the end that none of them emptied or
    // replaced the node.
    node.SetAttribute("kept", "yes");
    EXPECT_FALSE(VXMLFile::LoadInMemory(SString(""), node, false));
    EXPECT_FALSE(VXMLFile::LoadInMemory(SString("<Other/>"), node, false));
    // The closing Products tag meets an element that is still open, so the right root name alone
    // is not enough.
    EXPECT_FALSE(VXMLFile::LoadInMemory(SString("<Products><unclosed></Products>"), node, false));
    EXPECT_EQ(node.GetAttributeAsString("kept"), "yes");
}

TEST(XMLInMemory, ParsesBytesWithoutATerminatingZero)
{
    const std::string text = "<Root a=\"1\"><Child/></Root>";
    // Exactly the bytes, with no NUL after them: the sanitizer sees any read past.
    std::unique_ptr<char[]> bytes(new char[text.size()]);
    std::memcpy(bytes.get(), text.data(), text.size());
    VXMLFileIOTinyXml reader;
    ASSERT_TRUE(reader.ParseData(bytes.get(), text.size()));
    ASSERT_TRUE(reader.OpenFirstChildElement("Root"));
    // Opening an element moves the reader into it, so Child is looked up below Root and not at the
    // top of the text.
    ASSERT_TRUE(reader.OpenFirstChildElement("Child"));
    EXPECT_STREQ(reader.GetNodeName(), "Child");
    EXPECT_TRUE(reader.CloseFile());

    // The reader starts over on each parse, and refuses what is no XML.
    EXPECT_FALSE(reader.ParseData("<Root", 5));
    // After a failed parse, the Root of the earlier good text must no longer be found.
    EXPECT_FALSE(reader.OpenFirstChildElement("Root"));
    EXPECT_FALSE(reader.ParseData(nullptr, 0));
    ASSERT_TRUE(reader.ParseData(text.data(), text.size()));
    EXPECT_TRUE(reader.OpenFirstChildElement("Root"));
}
