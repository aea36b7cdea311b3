/*
 * Checks how SerializationNode trees become XML and come back, through VXMLFile's file functions,
 * its in-memory functions and the cursor class VXMLFileIOTinyXml. The tests build trees or raw
 * text, then compare the bytes with golden strings and the trees with ExpectSameTree. Refused
 * input is checked from two sides: the target node keeps its content on a failed load, and the
 * file on disk keeps its bytes on a failed save. The size and element caps are static settings
 * that outlive a test, so a test that changes one depends on it being put back. The file relies on
 * POSIX calls for pipes, modes and resource limits.
 */
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VFoundation;
namespace fs = std::filesystem;

namespace {

class XMLFileTest : public ::testing::Test
{
protected:
    // The test's own name ends the path, so tests of this fixture don't see each other's files.
    // With the variable unset, one folder is /tmp/xml/CursorReportsWrongNodeKinds.
    void SetUp() override
    {
        const char* root = std::getenv("TORVA_TEST_ROOT");
        m_folder = fs::path(root ? root : "/tmp") / "xml" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers of an earlier run have to go first: FilesInFolder counts every entry, and
        // mkfifo and create_symlink fail when the name is already taken.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    // GoogleTest runs this even after a failed ASSERT has left the test body early, so a cap of 64
    // bytes can't reach the next test.
    void TearDown() override { VXMLFile::SetMaximumFileSize(VXMLFile::kDefaultMaximumFileSize); }

    std::string PathOf(const char* name) const { return (m_folder / name).string(); }

    // Binary mode keeps line ends as they are on disk, which the golden comparisons need. A file
    // that can't be opened gives an empty string, not a failure.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        // The stream is flushed and closed by its destructor on return, so a load right after the
        // call sees the whole text.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Each call overwrites the same in.xml. The node is passed straight on to Load, so callers can
    // check what a refused load left in it.
    bool LoadText(const std::string& text, SerializationNode& root)
    {
        const std::string path = PathOf("in.xml");
        WriteFile(path, text);
        return VXMLFile::Load(SString(path), root);
    }
    // Counts direct entries of whatever kind, so a temporary file left behind by a save shows up
    // as one too many.
    size_t FilesInFolder() const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder)) ++count;
        return count;
    }

    fs::path m_folder;
};

std::string Attr(const SerializationNode& node, const char* name)
{
    return node.GetAttributeAsString(name).StdString();
}

// Same names, version, attribute values and children, recursively.
void ExpectSameTree(const SerializationNode& a, const SerializationNode& b, const std::string& where = "root")
{
    // The top node's class name is left out because a load matches it without case and keeps the
    // node's own spelling: a tree saved as "Kit" may be loaded into a node named "kit".
    if (where != "root")
    {
        EXPECT_EQ(a.GetClassName().StdString(), b.GetClassName().StdString()) << where;
    }
    EXPECT_EQ(a.GetInstanceName().StdString(), b.GetInstanceName().StdString()) << where;
    EXPECT_EQ(a.GetVersion(), b.GetVersion()) << where;
    // ASSERT returns from this call only, and the caller carries on. The walk below goes over the
    // names in a, so this count is what catches an extra attribute in b.
    ASSERT_EQ(a.GetAttributes().size(), b.GetAttributes().size()) << where;
    for (const auto& [name, attribute] : a.GetAttributes())
        EXPECT_EQ(attribute.first.StdString(), b.GetAttributeAsString(name).StdString()) << where << "@" << name.CString();
    // Must stop here on a mismatch, since the loop uses a's count to index into b.
    ASSERT_EQ(a.GetChildCount(), b.GetChildCount()) << where;
    for (size_t i = 0; i < a.GetChildCount(); ++i)
        ExpectSameTree(*a.GetChildAtIndex(i), *b.GetChildAtIndex(i), where + "/" + a.GetChildAtIndex(i)->GetClassName().StdString());
}

// Version comes first and the other attributes follow in name order, not in the order they were
// set. Pad has version 1, which is not written.
const char kSimpleGolden[] = R"(<root version="3000" Alpha="1" beta="2">
    <Pad name="Pad0" />
</root>
)";

// Name stands in single quotes because its value holds double ones. Line feed and tab are written
// as character references, and the ampersand in Ref is escaped so that reading gives back the
// literal "&#x41;" and not "A". Gain shows the float 0.1f widened to double, hence the digits
// after 0.1.
const char kRichGolden[] = R"(<Kit version="2" Gain="0.1000000014901161" Lines="one&#x0A;two&#x09;three" Name='A&amp;B &lt;&quot;x&quot;&gt; &apos;y&apos;' Ref="&amp;#x41; stays" Size="Größe">
    <Engine name="e0" Tempo="120.5">
        <Pad child-text="  hi  " />
        <Empty />
    </Engine>
    <Note />
</Kit>
)";

// Builds the tree behind kRichGolden, with attributes that each strain the writer differently:
// quotes and markup, float digits, a default value, non-ASCII bytes, control characters, and text
// that looks like a reference.
void BuildRichTree(SerializationNode& root)
{
    root.SetAttribute("Name", "A&B <\"x\"> 'y'");
    // The last argument is the default. 0.1 differs from 1.0, so Gain is kept, whereas Level below
    // equals its default.
    root.SetAttribute<float>("Gain", 0.1f, 1.0f);
    root.SetAttribute<int>("Level", 0, 0); // at its default: not saved
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the "e" would become part of \x9F.
    root.SetAttribute("Size", "Gr\xC3\xB6\xC3\x9F" "e");
    root.SetAttribute("Lines", "one\ntwo\tthree");
    root.SetAttribute("Ref", "&#x41; stays");
    SerializationNode* engine = root.AddChildNode("Engine", "e0", 1);
    engine->SetAttribute<double>("Tempo", 120.5, 120.0);
    engine->AddChildNode("Pad", "", 1)->SetAttribute(VXMLFile::kChildTextTag, "  hi  ");
    engine->AddChildNode("Empty", "", 1);
    root.AddChildNode("Note", "", 1);
}

} // namespace

TEST_F(XMLFileTest, SavesExactlyAsTinyXmlPrintsAndLoadsBackEqual)
{
    SerializationNode simple("root", "", 3000);
    simple.SetAttribute("beta", "2");
    simple.SetAttribute("Alpha", "1");
    simple.AddChildNode("Pad", "Pad0", 1);
    ASSERT_TRUE(VXMLFile::Save(SString(PathOf("simple.xml")), simple));
    EXPECT_EQ(ReadFile(PathOf("simple.xml")), kSimpleGolden);
    SerializationNode simpleLoaded;
    ASSERT_TRUE(VXMLFile::Load(SString(PathOf("simple.xml")), simpleLoaded));
    ExpectSameTree(simple, simpleLoaded);

    SerializationNode rich("Kit", "", 2);
    BuildRichTree(rich);
    // Level has to leave the tree in memory too, as ExpectSameTree compares attribute counts with
    // the loaded tree, which has no Level.
    rich.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VXMLFile::Save(SString(PathOf("rich.xml")), rich));
    EXPECT_EQ(ReadFile(PathOf("rich.xml")), kRichGolden);
    SerializationNode richLoaded("kit"); // the root's name compares without case
    ASSERT_TRUE(VXMLFile::Load(SString(PathOf("rich.xml")), richLoaded));
    EXPECT_EQ(richLoaded.GetClassName().StdString(), "kit");
    ExpectSameTree(rich, richLoaded);
    EXPECT_EQ(Attr(richLoaded, "Ref"), "&#x41; stays");
    EXPECT_EQ(Attr(richLoaded, "Lines"), "one\ntwo\tthree");
    EXPECT_EQ(Attr(richLoaded, "Name"), "A&B <\"x\"> 'y'");
    EXPECT_FALSE(richLoaded.HasAttributeNamed("Level"));
}

TEST_F(XMLFileTest, ReadingFollowsTheFileFormat)
{
    SerializationNode root;
    // A byte order mark, a declaration and a comment may all precede the root, and ROOT is
    // accepted for a node named "root".
    ASSERT_TRUE(LoadText("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
                         "<ROOT name=\"top\" version=\"7\" z=\"1\" a=\"2\">\n"
                         "  <Label> hello </Label>\n"
                         "  <Blank>   \n  </Blank>\n"
                         "  <pad child-text=\"attr\">text<Sub version=\"\"/><Sub version=\"abc\"/></pad>\n"
                         "  <Pad/>\n"
                         "</ROOT>\n",
                         root));
    EXPECT_EQ(root.GetClassName().StdString(), "root");
    EXPECT_EQ(root.GetInstanceName().StdString(), "top");
    EXPECT_EQ(root.GetVersion(), 7u);
    EXPECT_FALSE(root.HasAttributeNamed("child-text")); // the root's own text is not read
    // "name" and "version" are missing from this list because they went into the instance name and
    // version. The rest come out sorted, though z stands first in the text.
    std::vector<std::string> names;
    for (const auto& entry : root.GetAttributes()) names.push_back(entry.first.StdString());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "z"}));

    ASSERT_EQ(root.GetChildCount(), 4u);
    EXPECT_EQ(root.GetChildAtIndex(0)->GetClassName().StdString(), "Label");
    EXPECT_EQ(Attr(*root.GetChildAtIndex(0), "child-text"), " hello ");
    // Text made only of white space gives no child-text, while " hello " above keeps its outer
    // spaces.
    EXPECT_FALSE(root.GetChildAtIndex(1)->HasAttributeNamed("child-text"));
    const SerializationNode* pad = root.GetChildAtIndex(2);
    EXPECT_EQ(pad->GetClassName().StdString(), "pad"); // child names stay as written
    // The element has both a child-text attribute and real text, and the real text wins.
    EXPECT_EQ(Attr(*pad, "child-text"), "text");
    ASSERT_EQ(pad->GetChildCount(), 2u);
    // An empty or non-numeric version reads as 0 and does not fail the load.
    EXPECT_EQ(pad->GetChildAtIndex(0)->GetVersion(), 0u);
    EXPECT_EQ(pad->GetChildAtIndex(1)->GetVersion(), 0u);
    EXPECT_EQ(root.GetChildAtIndex(3)->GetClassName().StdString(), "Pad");
    // This lookup minds case: it passes over "pad" at index 2 and finds "Pad" at index 3.
    EXPECT_EQ(root.GetChildWithClassName("Pad"), root.GetChildAtIndex(3));

    // Saving writes child-text as an ordinary attribute.
    ASSERT_TRUE(VXMLFile::Save(SString(PathOf("out.xml")), *root.GetChildAtIndex(0)));
    EXPECT_EQ(ReadFile(PathOf("out.xml")), "<Label child-text=\" hello \" />\n");
}

TEST_F(XMLFileTest, RefusedFilesLeaveTheNodeUntouched)
{
    // The limit is 256 nested elements: okDeep sits exactly on it and tooDeep is one past.
    // hugeDeep has 200000 open tags and no closing ones, so the load has to give up on depth
    // without running out of stack.
    std::string okDeep, tooDeep, hugeDeep;
    for (int i = 0; i < 256; ++i) okDeep += "<a>";
    for (int i = 0; i < 256; ++i) okDeep += "</a>";
    for (int i = 0; i < 257; ++i) tooDeep += "<a>";
    for (int i = 0; i < 257; ++i) tooDeep += "</a>";
    for (int i = 0; i < 200000; ++i) hugeDeep += "<a>";

    // The last row ends in 0xF0, which starts a four-byte UTF-8 sequence whose other bytes are
    // absent, so a reader that steps by sequence length would run past the end.
    const struct
    {
        const char* what;
        std::string text;
    } refused[] = {
        {"other root", "<tree a=\"1\"><Pad/></tree>"},
        {"not XML", "<root a=\"1\"><Pad></root>"},
        {"empty", ""},
        {"too deep", tooDeep},
        {"far too deep", hugeDeep},
        {"unterminated", "<root a=\"1\"><Pad>\xF0"},
    };
    for (const auto& file : refused)
    {
        // Name, version and attribute are set to values none of the files contain, so even a
        // partly applied load shows.
        SerializationNode root("root", "keep", 5);
        root.SetAttribute("mine", "1");
        EXPECT_FALSE(LoadText(file.text, root)) << file.what;
        EXPECT_EQ(root.GetInstanceName().StdString(), "keep") << file.what;
        EXPECT_EQ(root.GetVersion(), 5u) << file.what;
        EXPECT_EQ(root.GetAttributes().size(), 1u) << file.what;
        EXPECT_EQ(root.GetChildCount(), 0u) << file.what;
    }

    // The node must be called "a" like the file's root, or the load would be refused for its name
    // and not test the depth.
    SerializationNode a("a");
    EXPECT_TRUE(LoadText(okDeep, a));

    SerializationNode missing;
    EXPECT_FALSE(VXMLFile::Load(SString(PathOf("missing.xml")), missing));
    EXPECT_FALSE(VXMLFile::Load(SString(m_folder.string()), missing)); // a folder
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(VXMLFile::Load(SString(fifo), missing)); // no hang waiting for a writer

    VXMLFile::SetMaximumFileSize(64);
    SerializationNode big;
    // This text is 9 + 100 + 3 = 112 bytes, over the cap of 64. The one loaded next is 13 bytes
    // and passes.
    EXPECT_FALSE(LoadText("<root a=\"" + std::string(100, 'x') + "\"/>", big));
    EXPECT_TRUE(big.GetAttributes().empty());
    EXPECT_TRUE(LoadText("<root a=\"x\"/>", big));
    EXPECT_EQ(VXMLFile::GetMaximumFileSize(), 64u);
}

// Whatever a save writes, a load reads: a tree past the reading caps is
// refused before it is written, and the old file stays.
TEST_F(XMLFileTest, ASaveThatALoadWouldRefuseIsNotWritten)
{
    const std::string path = PathOf("state.xml");
    SerializationNode old;
    old.SetAttribute("n", "old");
    ASSERT_TRUE(VXMLFile::Save(SString(path), old));

    const auto tree = [](int children, size_t text) {
        auto root = std::make_unique<SerializationNode>();
        root->SetAttribute("t", std::string(text, 'x').c_str());
        for (int i = 0; i < children; ++i)
        {
            char name[16];
            std::snprintf(name, sizeof name, "S%d", i);
            root->AddChildNode(SString("Step"), SString(name));
        }
        return root;
    };
    // Nine children plus the root make 10 elements, just at the cap, and ten make 11. The text
    // lengths stay far enough from 4096 that the few bytes of markup don't decide the result.
    const struct
    {
        const char* what;
        int children;
        size_t text;
        bool saved;
    } rows[] = {
        {"at the element cap", 9, 0, true},
        {"past the element cap", 10, 0, false},
        {"under the size cap", 0, 3000, true},
        {"past the size cap", 0, 5000, false},
    };
    VXMLFile::SetMaximumElementCount(10); // the root counts
    VXMLFile::SetMaximumFileSize(4096);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        auto root = tree(row.children, row.text);
        // Taken anew for each row, because a saved row changes the file: a refused row is compared
        // with the last tree that was saved, not with the first one.
        const std::string before = ReadFile(path);
        std::string text;
        // Both ways of saving must give the same verdict, or text accepted in memory could be
        // refused on disk.
        EXPECT_EQ(VXMLFile::SaveToText(*root, text), row.saved);
        EXPECT_EQ(VXMLFile::Save(SString(path), *root), row.saved);
        if (!row.saved)
        {
            EXPECT_EQ(ReadFile(path), before);
            continue;
        }
        SerializationNode back;
        EXPECT_TRUE(VXMLFile::Load(SString(path), back));
        EXPECT_TRUE(VXMLFile::LoadFromText(text.data(), text.size(), back));
    }
    // TearDown resets only the size cap, so this one is put back here. Since it was lowered the
    // test has used only EXPECT, which doesn't return early, so a failed check still gets here.
    VXMLFile::SetMaximumElementCount(VXMLFile::kDefaultMaximumElementCount);
}

TEST_F(XMLFileTest, SavingReplacesTheOldFileOnlyWhenTheNewOneIsComplete)
{
    const std::string path = PathOf("kit.xml");
    SerializationNode first;
    first.SetAttribute("n", "1");
    ASSERT_TRUE(VXMLFile::Save(SString(path), first));
    ::chmod(path.c_str(), 0640);
    SerializationNode second;
    second.SetAttribute("n", "2");
    ASSERT_TRUE(VXMLFile::Save(SString(path), second));
    EXPECT_EQ(ReadFile(path), "<root n=\"2\" />\n");
    // The new file takes over the mode of the one it replaces, here the 0640 set between the two
    // saves.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(FilesInFolder(), 1u);

    // Save does not create missing parent folders.
    EXPECT_FALSE(VXMLFile::Save(SString(PathOf("no/such/folder/kit.xml")), first));

    // A tree too deep to be read back is refused before anything is written.
    SerializationNode deep;
    SerializationNode* node = &deep;
    // AddChildNode returns the new child, so each turn goes one level down and the chain ends 300
    // levels below the root, past the 256 a load accepts.
    for (int i = 0; i < 300; ++i) node = node->AddChildNode("a", "", 1);
    EXPECT_FALSE(VXMLFile::Save(SString(path), deep));
    EXPECT_EQ(ReadFile(path), "<root n=\"2\" />\n");

    // A write that fails half-way (file size limit) keeps the old file whole.
    SerializationNode large;
    large.SetAttribute("blob", std::string(100000, 'x').c_str());
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error that Save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. With the hard limit unchanged, the process may raise it
    // again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is restored: the limit holds for the
    // whole process, including a test log sent to a file, and a check that returned early would
    // leave it in force.
    const bool saved = VXMLFile::Save(SString(path), large);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), "<root n=\"2\" />\n");
    EXPECT_EQ(FilesInFolder(), 1u); // no temporary file left behind

    // Saving through a link replaces the file it points to and keeps the link.
    const std::string link = PathOf("link.xml");
    fs::create_symlink(path, link);
    ASSERT_TRUE(VXMLFile::Save(SString(link), first));
    // Renaming a new file onto the link's own path would turn the link into a plain file, so the
    // save has to work on the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(path), "<root n=\"1\" />\n");
}

TEST_F(XMLFileTest, CursorReportsWrongNodeKinds)
{
    VXMLFileIOTinyXml cursor;
    EXPECT_FALSE(cursor.CloseFile()); // nothing open
    EXPECT_STREQ(cursor.GetNodeName(), "");
    const std::string path = PathOf("cursor.xml");
    ASSERT_TRUE(cursor.OpenFileForWrite(path.c_str()));
    EXPECT_FALSE(cursor.WriteAttribute("a", "1")); // on the document, not an element
    // While writing, opening a child creates it and moves the cursor into it.
    ASSERT_TRUE(cursor.OpenFirstChildElement("root"));
    EXPECT_TRUE(cursor.WriteAttribute("a", "1"));
    // Writing the same name again replaces the value, so the file ends up with a="2".
    EXPECT_TRUE(cursor.WriteAttribute("a", "2"));
    ASSERT_TRUE(cursor.OpenFirstChildElement("one"));
    // A sibling takes the place of "one" at the same depth. Two CloseChild calls therefore lead
    // from "two" through the root to the document, where a third has nothing to close.
    ASSERT_TRUE(cursor.OpenNextSiblingElement("two"));
    ASSERT_TRUE(cursor.CloseChild());
    ASSERT_TRUE(cursor.CloseChild());
    EXPECT_FALSE(cursor.CloseChild());
    ASSERT_TRUE(cursor.CloseFile());
    EXPECT_EQ(ReadFile(path), "<root a=\"2\">\n    <one />\n    <two />\n</root>\n");

    ASSERT_TRUE(cursor.OpenFileForRead(path.c_str()));
    // While reading, the same call searches for an existing element, ignoring case. GetNodeName
    // below still gives the spelling in the file.
    ASSERT_TRUE(cursor.OpenFirstChildElement("ROOT"));
    const char* text = nullptr;
    // The cursor stands on an element, not on a text node, so there is no text to read.
    EXPECT_FALSE(cursor.ReadText(text));
    EXPECT_FALSE(cursor.OpenFirstChildText());
    ASSERT_TRUE(cursor.OpenFirstChildElement("TWO"));
    EXPECT_STREQ(cursor.GetNodeName(), "two");
    EXPECT_FALSE(cursor.OpenNextSiblingElement(nullptr));
    // Closing works from inside nested elements; the cursor need not climb back first.
    EXPECT_TRUE(cursor.CloseFile());
}

TEST_F(XMLFileTest, MemoryRoadHoldsTheFileBytesUnderTheSameCaps)
{
    SerializationNode rich("Kit", "", 2);
    BuildRichTree(rich);
    rich.RemoveDefaultAttributes(true);
    std::string text;
    ASSERT_TRUE(VXMLFile::SaveToText(rich, text));
    ASSERT_TRUE(VXMLFile::Save(SString(PathOf("rich.xml")), rich));
    EXPECT_EQ(text, ReadFile(PathOf("rich.xml")));
    EXPECT_EQ(text, kRichGolden);

    SerializationNode loaded("Kit");
    ASSERT_TRUE(VXMLFile::LoadFromText(text.data(), text.size(), loaded));
    ExpectSameTree(rich, loaded);
    // Line ends and a NUL are read as the file road reads them.
    const char crlf[] = "<root a=\"1\">\r\n<Pad />\r\n</root>\0<junk";
    // The explicit length keeps the NUL inside the literal and drops only the terminator. Reading
    // ends at that NUL, so the broken "<junk" after it does no harm.
    const std::string withNul(crlf, sizeof crlf - 1);
    SerializationNode folded;
    ASSERT_TRUE(VXMLFile::LoadFromText(withNul.data(), withNul.size(), folded));
    EXPECT_EQ(folded.GetChildCount(), 1u);

    std::string tooDeep;
    for (int i = 0; i < 257; ++i) tooDeep += "<a>";
    for (int i = 0; i < 257; ++i) tooDeep += "</a>";
    // The last entry needs its length spelled out, as its first byte is NUL and it would otherwise
    // be an empty string. "<tree/>" is well-formed and fails only on the root's name.
    const std::string refused[] = {tooDeep, "<root a=\"1\"><Pad>", "<tree/>", "", std::string("\x00\xFF\x13", 3)};
    for (const std::string& bytes : refused)
    {
        SerializationNode root("root", "keep", 5);
        EXPECT_FALSE(VXMLFile::LoadFromText(bytes.data(), bytes.size(), root)) << bytes.substr(0, 20);
        EXPECT_EQ(root.GetVersion(), 5u);
        EXPECT_EQ(root.GetChildCount(), 0u);
    }
    SerializationNode none;
    EXPECT_FALSE(VXMLFile::LoadFromText(nullptr, 4, none));

    VXMLFile::SetMaximumFileSize(64);
    const std::string big = "<root a=\"" + std::string(100, 'x') + "\"/>";
    SerializationNode capped;
    // The cap applies to the length passed in: 112 bytes against 64, refused with the node still
    // empty.
    EXPECT_FALSE(VXMLFile::LoadFromText(big.data(), big.size(), capped));
    EXPECT_TRUE(capped.GetAttributes().empty());
}
