// Loading and saving against TinyXML used step by step: whatever a file
// holds, loading gives what walking TinyXML's document with the cursor gives,
// and saving writes the bytes TinyXML's own file printing writes.
#include "SerializationNode.h"
#include "TestTiming.h"
#include "VXMLFile.h"
#include "VXMLFileReader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace VFoundation;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder named after it and puts the default element cap back afterwards, since
// some tests change that cap for all later loads.
class XMLReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("TORVA_TEST_ROOT");
        m_folder = fs::path(root ? root : "/tmp") / "xmlreader" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, so that a check for a file that must not exist cannot
        // trip over an old one. Nothing is deleted after the test.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { VXMLFile::SetMaximumElementCount(VXMLFile::kDefaultMaximumElementCount); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    // Binary mode keeps \r\n as written. The stream is a temporary that closes at the end of its
    // statement, so the file is complete when the path is returned. Calls without a name share
    // in.xml, and each replaces the previous content.
    std::string Write(const std::string& text, const std::string& name = "in.xml") const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path m_folder;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes bytes outside printable ASCII, quotes and backslashes as \x and two hex digits: a line
// feed becomes \x0A. As the backslash itself is escaped, two different texts never look the same
// in a comparison.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text)
    {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

// Everything a node holds, as one text, so two trees compare with one
// readable difference.
std::string Dump(const SerializationNode& node, int depth = 0)
{
    std::string out(static_cast<size_t>(depth) * 2, ' ');
    out += Quoted(node.GetClassName().StdString()) + " name=" + Quoted(node.GetInstanceName().StdString()) +
           " version=" + std::to_string(node.GetVersion());
    for (const auto& [name, attribute] : node.GetAttributes())
    {
        out += " " + Quoted(name.StdString()) + "=" + Quoted(attribute.first.StdString());
        // The second half of an attribute is an optional default text. It goes into the dump, so
        // trees that differ only there do not compare as equal.
        if (attribute.second) out += "(default " + Quoted(attribute.second->StdString()) + ")";
    }
    out += "\n";
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const SerializationNode* child = node.GetChildAtIndex(i);
        // Parent links do not show in the text, so each is checked during the walk and reported
        // even when the two dumps match.
        EXPECT_EQ(child->GetParentNode(), &node);
        out += Dump(*child, depth + 1);
    }
    return out;
}

// Reading through TinyXML alone, step by step as the cursor walks a file.
bool ReferenceLoad(const std::string& path, SerializationNode& root)
{
    // The walk opens the first element named like the root, takes its attributes, then its
    // children, and closes in reverse order. The first step that fails ends it with false, and
    // nothing here undoes what earlier steps stored in root.
    VXMLFileIOTinyXml cursor;
    if (!cursor.OpenFileForRead(path.c_str())) return false;
    if (!cursor.OpenFirstChildElement(root.GetClassName().CString())) return false;
    if (!VXMLFile::ReadAttributes(cursor, root, false)) return false;
    if (!VXMLFile::ReadChildren(cursor, root, false)) return false;
    if (!cursor.CloseChild()) return false;
    return cursor.CloseFile();
}

// A TinyXML document built from the tree in the test and saved by TinyXML;
// false where the tree cannot be saved (a nameless attribute).
bool AddReferenceElement(TiXmlNode& parent, SerializationNode& node)
{
    // LinkEndChild hands the element to its parent, so the early returns below leak nothing: the
    // document deletes the partial tree.
    auto* element = new TiXmlElement(node.GetClassName().CString());
    parent.LinkEndChild(element);
    // An empty instance name and version 1 are left out of the file. Both are set before the
    // node's own attributes because SetAttribute replaces a value of the same name: an attribute
    // called "version" overrides the node's version.
    if (!node.GetInstanceName().IsEmpty()) element->SetAttribute("name", node.GetInstanceName().CString());
    if (node.GetVersion() != 1) element->SetAttribute("version", std::to_string(node.GetVersion()).c_str());
    for (const auto& [name, attribute] : node.GetAttributes())
    {
        // CString ends at the first NUL byte, so a name that begins with one counts as nameless
        // too.
        if (!*name.CString()) return false;
        element->SetAttribute(name.CString(), attribute.first.CString());
    }
    for (size_t i = 0; i < node.GetChildCount(); ++i)
        if (!AddReferenceElement(*element, *node.GetChildAtIndex(i))) return false;
    return true;
}

// The tree is built completely before SaveFile runs, so a refused tree never creates a file.
bool ReferenceSave(const std::string& path, SerializationNode& root)
{
    TiXmlDocument document;
    return AddReferenceElement(document, root) && document.SaveFile(path.c_str());
}

// Reads the element cap on each call, so a cap changed by a test applies to later measurements.
XMLReading::Limits DefaultLimits()
{
    return {VXMLFile::kMaximumDepth, VXMLFile::GetMaximumElementCount(), VXMLFile::kMaximumAttributesPerElement,
            VXMLFile::kMaximumAttributePairs, VXMLFile::kLinearAttributes};
}

// Runs only the measuring step on a file, without building nodes, so a test can see which limit a
// document breaks and not merely that loading fails. The read is checked with EXPECT because
// ASSERT cannot be used in a function that returns a value.
XMLReading::Measure MeasureFile(const std::string& path)
{
    XMLReading::DocumentText text;
    EXPECT_EQ(text.Read(path.c_str(), VXMLFile::GetMaximumFileSize()), XMLReading::DocumentText::Result::kOk);
    return XMLReading::MeasureDocument(text.Text(), text.Length(), DefaultLimits());
}

// Loads one file both ways into nodes that already hold something, and
// compares.
void ExpectSameLoad(const std::string& path, const std::string& what)
{
    // Both nodes start with an attribute most files lack, one that many files set again, and a
    // child. The dumps then also show how loading treats content that was already there.
    auto prepared = [](SerializationNode& node) {
        node.SetAttribute("old", "kept");
        node.SetAttribute("a", "replaced?");
        node.AddChildNode("Old", "", 1);
    };
    SerializationNode expected("root", "before", 9), actual("root", "before", 9);
    prepared(expected);
    prepared(actual);
    const bool expectedOk = ReferenceLoad(path, expected);
    EXPECT_EQ(VXMLFile::Load(SString(path), actual), expectedOk) << what;
    // Compared after a failed load as well, so the two ways must also agree on what a refused file
    // leaves in the node.
    EXPECT_EQ(Dump(actual), Dump(expected)) << what;
}

struct Case
{
    const char* what;
    std::string text;
};

} // namespace

TEST_F(XMLReaderTest, LoadsEveryFileAsTinyXmlReadsIt)
{
    // 256 nested elements, the deepest nesting that is accepted. The last case puts one more start
    // tag in front and so reaches 257 levels.
    std::string deep;
    for (int i = 0; i < 256; ++i) deep += "<root>";
    for (int i = 0; i < 256; ++i) deep += "</root>";
    // Some literals are split, as in "\x9F" "e", because a hex escape takes in as many hex digits
    // as follow it: joined, the e would become part of the number.
    const Case cases[] = {
        {"plain", "<root version=\"3000\" Alpha=\"1\" beta=\"2\">\n    <Pad name=\"Pad0\" />\n</root>\n"},
        {"prolog", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- by hand -->\n<!DOCTYPE root>\n<ROOT z='1' a=\"2\"/>"},
        {"line ends", "<root a=\"x\r\ny\rz\">\r\n<T>one\r\ntwo\rthree</T>\r\n</root>\r\n"},
        {"entities", "<root a=\"&amp;&lt;&gt;&quot;&apos;&#x41;&#65;&#x7e;\"><T>&lt;b&gt; &amp; &#x20;</T></root>"},
        {"references above ASCII, no declaration", "<root a=\"&#xE9;&#233;&#x20AC;\"/>"},
        {"references above ASCII, byte-order mark", "\xEF\xBB\xBF<root a=\"&#xE9;&#233;&#x20AC;&#x1F600;\"/>"},
        {"references above ASCII, latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><root a=\"&#xE9;\"/>"},
        {"references above ASCII, utf-8", "<?xml version='1.0' encoding='utf-8'?><root a=\"&#xE9;\"/>"},
        {"encoding of a later declaration", "<!-- x --><?xml encoding=\"UTF8\"?><root a=\"&#xE9;\"/>"},
        {"UTF-8 text", "\xEF\xBB\xBF<root a=\"Gr\xC3\xB6\xC3\x9F" "e\"><T>\xE2\x82\xAC \xF0\x9F\x98\x80</T></root>"},
        {"lead byte swallows the quote", "\xEF\xBB\xBF<root a=\"x\xC3\"\" b=\"y\"/>"},
        {"lead byte is a byte without encoding", "<root a=\"x\xC3\" b=\"y\"/>"},
        {"marks between tags", "\xEF\xBB\xBF<root>\xEF\xBB\xBF<T>\xEF\xBF\xBE" "x</T>\xEF\xBF\xBF</root>"},
        {"marks without encoding", "<root>\xEF\xBB\xBF<T>x</T></root>"},
        {"unquoted values", "<root a=1 b=x/>"},
        {"quotes inside", "<root a='say \"hi\"' b=\"it's\"/>"},
        {"attributes touching", "<root a=\"1\"b='2'/>"},
        {"spaces in tags", "<root\n\ta = \"1\"\n><T >x</T\n><U  /></root  >"},
        {"space after the slash", "<root><U / ></root>"},
        {"odd nodes inside", "<root><!-- <a> --><?pi x?><!ELEMENT x><1x><T>t</T></root>"},
        {"first text among children", "<root><a>  <b/> x &#x20;<c/> y </a><d>&#x20;</d><e> \n </e></root>"},
        {"child-text attribute and text", "<root><a child-text=\"attr\">text</a><b child-text=\"only\"/></root>"},
        {"root text is not read", "<root>text<a/></root>"},
        {"versions and names", "<root name=\"\" version=\" 12x\"><a version=\"abc\"/><b version=\"\" name=\"n\"/>"
                               "<c version=\"99999999999\"/></root>"},
        {"other top-level elements", "<other a=\"1\"><x/></other><Root b=\"2\"><y/></Root><root c=\"3\"/>"},
        {"garbage after the root", "<root a=\"1\"/>junk <b"},
        {"names", "<root><a.b-c:d_e/><_x/><\xC3\xA9t\xC3\xA9/><x\x7F/></root>"},
        {"no root of that name", "<tree a=\"1\"/>"},
        {"deepest allowed", deep},
        {"CDATA", "<root><a><![CDATA[<x>]]></a></root>"},
        {"unknown entity", "<root a=\"&foo;x\"/>"},
        {"reference to NUL", "<root a=\"x&#0;y\"/>"},
        {"reference without end", "<root a=\"&#x41\"/><!-- ; -->"},
        {"upper-case x", "<root a=\"&#X41;\"/>"},
        {"duplicate attribute", "<root a=\"1\" a=\"2\"/>"},
        {"duplicate name", "<root><x name=\"1\" name=\"2\"/></root>"},
        {"declaration inside", "<root><?xml version=\"1.0\"?></root>"},
        {"wrong end tag", "<root><a></b></root>"},
        {"longer end tag", "<root><a></ab></root>"},
        {"unterminated", "<root a=\"1\"><Pad>"},
        {"unterminated value", "<root a=\"1"},
        {"unterminated comment", "<root/><!-- x"},
        {"empty", ""},
        {"white space only", " \n "},
        {"text only", "hello"},
        {"too deep", deep.substr(0, 6) + deep},
    };
    for (const Case& c : cases)
    {
        ExpectSameLoad(Write(c.text), c.what);
    }
}

TEST_F(XMLReaderTest, RandomFilesLoadAsTinyXmlReadsThem)
{
    // Pieces that meet every rule the readers follow; mutations then break
    // the documents in random places.
    static const char* const kTexts[] = {
        "a", " ", "\n", "\r\n", "\r", "\t", "\v", "&amp;", "&lt;", "&quot;", "&#x41;", "&#65;", "&#xE9;", "&#233;",
        "&#x20AC;", "&#x20;", "&foo;", "&", "&#", "&#x", "\xC3\xA9", "\xC3", "\xE2\x82\xAC", "\xEF\xBB\xBF", "\xEF\xBF\xBE",
        "'", "\"", ">", "]]>", "&#0;", "&#x;", "\x80", "\xFF", "/", "=",
    };
    // A short list makes repeated attribute names on one element frequent, and "name" and
    // "version" hit the two attributes that fill a node's own fields.
    static const char* const kNames[] = {"a", "b", "name", "version", "child-text", "x-y", "_z", "\xC3\xA9", "n:s", "A"};
    static const char* const kProlog[] = {
        "", "\xEF\xBB\xBF", "<?xml version=\"1.0\"?>", "<?xml version='1.0' encoding='ISO-8859-1'?>",
        "<?xml encoding=\"UTF-8\" ?>", "<!-- c -->", "<!DOCTYPE root>", " \n", "<?xml version=\"1.0\" standalone=yes?>",
    };
    static const char* const kOther[] = {"<!-- x -->", "<?pi x?>", "<![CDATA[c]]>", "<!X>", "<>", "< a>"};
    // The seed is fixed, but C++ leaves open which operand of + is evaluated first, so builds with
    // different compilers may produce different documents. The trace text, not the index,
    // identifies a failing one.
    std::mt19937 random(20261219);
    // Takes the list by reference to keep its array type, which std::size needs.
    auto pick = [&](auto& list) { return std::string(list[random() % std::size(list)]); };
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    auto text = [&](unsigned maximum) {
        std::string out;
        for (unsigned n = random() % (maximum + 1); n > 0; --n) out += chance(60) ? "x" : pick(kTexts);
        return out;
    };
    // Held in a std::function because the lambda calls itself for child elements. It returns
    // well-formed nesting; the broken structure comes from the pieces and from the mutations
    // applied later.
    std::function<std::string(int)> element = [&](int depth) {
        const std::string name = depth == 0 ? (chance(80) ? "root" : "ROOT") : pick(kNames);
        std::string out = "<" + name;
        for (unsigned n = random() % 4; n > 0; --n)
        {
            out += chance(80) ? " " : "\n";
            out += pick(kNames) + (chance(80) ? "=" : " = ");
            if (chance(10))
                out += "v" + std::to_string(random() % 10);
            else
                out += chance(70) ? "\"" + text(4) + "\"" : "'" + text(4) + "'";
        }
        // At depth 4 an element always closes itself, so the recursion ends with at most five
        // levels.
        if (depth > 3 || chance(30)) return out + (chance(90) ? "/>" : " />");
        out += ">";
        for (unsigned n = random() % 4; n > 0; --n)
        {
            // Of ten outcomes four give a child element, four give text and two give a comment,
            // CDATA or other odd markup.
            const unsigned kind = random() % 10;
            if (kind < 4)
                out += element(depth + 1);
            else if (kind < 8)
                out += text(3);
            else
                out += pick(kOther);
        }
        return out + "</" + name + (chance(90) ? ">" : " >");
    };

    const int kDocuments = 3000;
    for (int i = 0; i < kDocuments; ++i)
    {
        // One document in five gets a second top-level element, which the loader has to pass by or
        // stumble over just as TinyXML does.
        std::string document = pick(kProlog) + pick(kProlog) + element(0) + (chance(20) ? element(1) : "");
        if (chance(30))
        {
            for (unsigned n = 1 + random() % 3; n > 0; --n)
            {
                // The position may equal the size, which insert accepts as appending; replace
                // needs an existing character, hence the check below.
                const size_t at = random() % (document.size() + 1);
                // The literal has 17 characters, and index 17 is its terminator, so a NUL byte can
                // land in the document too.
                const std::string piece = chance(50) ? std::string(1, "<>/=\"'&;# \r\n\xC3\xEF!?-"[random() % 18]) : pick(kTexts);
                if (chance(50) && at < document.size())
                    document.replace(at, 1, piece);
                else
                    document.insert(at, piece);
            }
        }
        const std::string path = Write(document);
        SCOPED_TRACE(Quoted(document));
        // A quoted '>' in a declaration is refused before TinyXML parses.
        if (MeasureFile(path) == XMLReading::Measure::kMalformed)
        {
            SerializationNode refused;
            EXPECT_FALSE(VXMLFile::Load(SString(path), refused));
            continue;
        }
        ExpectSameLoad(path, "random document " + std::to_string(i));
        // Stops at the first document that differs, so that the report shows one text instead of
        // thousands.
        if (HasFailure()) break;
    }
}

TEST_F(XMLReaderTest, ElementCountIsCapped)
{
    // The root and these three make four elements. In the last form substr(4) drops one <a/> to
    // make room for <other/>, so each form counts four: a cap of 4 admits it and a cap of 3
    // refuses it.
    const std::string elements = "<a/><a/><a/>";
    const struct
    {
        const char* what;
        std::string text;
    } forms[] = {
        {"plain", "<root>" + elements + "</root>"},
        {"CDATA and comments do not count", "<root>" + elements + "<![CDATA[<x>]]><!-- <y> --></root>"},
        {"other top-level elements count", "<other/><root>" + elements.substr(4) + "</root>"},
    };
    // Checked before this test changes the cap, so it pins the default.
    EXPECT_EQ(VXMLFile::GetMaximumElementCount(), 1000000u);
    for (const auto& form : forms)
    {
        const std::string path = Write(form.text);
        VXMLFile::SetMaximumElementCount(4);
        SerializationNode fits;
        EXPECT_TRUE(VXMLFile::Load(SString(path), fits)) << form.what;
        VXMLFile::SetMaximumElementCount(3);
        SerializationNode refused("root", "keep", 5);
        EXPECT_FALSE(VXMLFile::Load(SString(path), refused)) << form.what;
        // A refused file must leave the node exactly as it was, name and version included.
        EXPECT_EQ(Dump(refused), Dump(SerializationNode("root", "keep", 5))) << form.what;
    }
}

TEST_F(XMLReaderTest, CapsBoundWhatTinyXmlReaches)
{
    auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // One element with n attributes, each value holding `value`.
    auto attributes = [](int n, const std::string& value) {
        // The names a0, a1 and so on are distinct, so a refusal comes from the number of
        // attributes and not from a duplicate.
        std::string out = "<r";
        for (int i = 0; i < n; ++i) out += " a" + std::to_string(i) + "=\"" + value + "\"";
        return out + "/>";
    };
    using M = XMLReading::Measure;
    // An element with n attributes has n * (n - 1) / 2 pairs. 2000 attributes make 1,999,000, so
    // four siblings reach 7,996,000 and pass while five reach 9,995,000 and fail; a single element
    // of 4096 has 8,386,560 and passes. 3000 elements of 128 would have 24,384,000, yet pass
    // because elements that narrow add nothing.
    const struct
    {
        const char* what;
        std::string text;
        M expected;
    } cases[] = {
        {"deepest allowed", repeat("<a>", 256) + repeat("</a>", 256), M::kOk},
        {"one level deeper", repeat("<a>", 257) + repeat("</a>", 257), M::kTooDeep},
        {"empty elements do not nest", "<r>" + repeat("<a/><b x='1' />", 400) + "</r>", M::kOk},
        {"markup in comments, CDATA and values", "<r>" + repeat("<!-- <a> --><![CDATA[<a>]]><b v='<a>' w=\"/>\">", 300) +
                                                     repeat("</b>", 300) + "</r>",
         M::kTooDeep},
        {"ends inside values are not ends", "<r>" + repeat("<a v=\"</a>\">", 300), M::kTooDeep},
        // With UTF-8 a lead byte takes the '<' after it into the text, so
        // TinyXML nests what looks closed byte by byte.
        {"lead byte hides an end tag", bom + "<r>" + repeat("<a>\xC3</a>", 300), M::kTooDeep},
        {"lead byte hides a quote", bom + "<r>" + repeat("<a v=\"\xC3\"</a>\">", 300), M::kTooDeep},
        {"lead byte without encoding", "<r>" + repeat("<a>\xC3</a>", 300) + "</r>", M::kOk},
        {"lead byte after a declaration", "<?xml version='1.0'?><r>" + repeat("<a>\xC3</a>", 300), M::kTooDeep},
        {"quoted '>' in a declaration", "<?xml version=\"1>\"?><r/>", M::kMalformed},
        {"most attributes on one element", attributes(4096, "1"), M::kOk},
        {"one attribute more", attributes(4097, "1"), M::kTooManyAttributes},
        {"'=' inside values does not count", attributes(4096, "a=b=c"), M::kOk},
        {"four wide siblings stay within the document's pairs", "<r>" + repeat(attributes(2000, "1"), 4) + "</r>",
         M::kOk},
        {"the pairs of wide siblings add up", "<r>" + repeat(attributes(2000, "1"), 5) + "</r>",
         M::kTooManyAttributes},
        {"narrow elements add no pairs", "<r>" + repeat(attributes(128, "1"), 3000) + "</r>", M::kOk},
        {"one attribute more on each makes them wide", "<r>" + repeat(attributes(129, "1"), 3000) + "</r>",
         M::kTooManyAttributes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeasureFile(Write(c.text)), c.expected) << c.what;

    // Whatever is refused, TinyXML itself would have nested deeper than the cap.
    const std::string hidden = Write(bom + "<root>" + repeat("<a>\xC3</a>", 300) + repeat("</a>", 300) + "</root>");
    SerializationNode root("root", "keep", 5);
    EXPECT_FALSE(VXMLFile::Load(SString(hidden), root));
    EXPECT_EQ(Dump(root), Dump(SerializationNode("root", "keep", 5)));
    // Parses the same file with TinyXML alone, without the caps, to show that the refusal was
    // justified.
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(hidden.c_str()));
    int depth = 0;
    // Follows the first child element down. Each lead byte takes the '<' of its end tag into the
    // text, so the 300 elements nest inside the root and the count is 301, above the cap of 256.
    for (const TiXmlElement* e = document.RootElement(); e; e = e->FirstChildElement()) ++depth;
    EXPECT_GT(depth, VXMLFile::kMaximumDepth);
}

// TinyXML compares each attribute with the element's earlier ones: 30,000
// on one element would hold the caller for seconds. They are refused first.
TEST_F(XMLReaderTest, AnElementWithTensOfThousandsOfAttributesIsRefusedAtOnce)
{
    // 30,000 attributes would mean 449,985,000 comparisons of pairs.
    std::string text = "<root>\n<Engine";
    for (int i = 0; i < 30000; ++i) text += " p" + std::to_string(i) + "=\"0.5\"";
    text += "/>\n</root>\n";
    SerializationNode root("root", "keep", 5);
    // Counts the processor time of this thread only. The span covers both loads and also the
    // writing of the file between them.
    const auto start = TorvaTest::ThreadCpuClock::now();
    EXPECT_FALSE(VXMLFile::LoadFromText(text.data(), text.size(), root));
    EXPECT_FALSE(VXMLFile::Load(SString(Write(text)), root));
    EXPECT_LT(TorvaTest::ThreadCpuClock::now() - start,
              std::chrono::milliseconds(100) * TorvaTest::kSanitizerTimeScale);
    EXPECT_EQ(Dump(root), Dump(SerializationNode("root", "keep", 5)));
}

// Hundreds of elements of thousands of attributes each, up to the size cap:
// one rule for files and memory, and an answer within a quarter second where
// TinyXML alone would take minutes. Processor time, so a loaded machine
// running other tests beside this one does not count against it.
TEST_F(XMLReaderTest, ElementsOfThousandsOfAttributesUpToTheSizeCapAreRefusedAtOnce)
{
    // Three-character names, empty values: 1,900 elements of 4,000 stay
    // below the 64 MiB cap.
    std::string element = "<Engine";
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Counts in base 62 with a letter in front, so the names are valid and distinct. For i = 3999
    // the parts are 1, 2 and 31, which give "b2v". Each attribute takes 7 characters, so an
    // element is 28,010 bytes long and 1,900 of them make about 53 MB.
    for (int i = 0; i < 4000; ++i)
    {
        element += ' ';
        element += static_cast<char>('a' + i / (62 * 62) % 26);
        element += digits[i / 62 % 62];
        element += digits[i % 62];
        element += "=\"\"";
    }
    element += "/>\n";
    for (const int elements : {200, 1900})
    {
        std::string text = "<root>\n";
        text.reserve(element.size() * static_cast<size_t>(elements) + 32);
        for (int i = 0; i < elements; ++i) text += element;
        text += "</root>\n";
        // Above the size cap the text would be refused for its length, and the timing would say
        // nothing about attributes.
        ASSERT_LE(text.size(), VXMLFile::GetMaximumFileSize()) << elements;
        // Written before the clock starts, so that only the loads are timed.
        const std::string path = Write(text);
        SerializationNode root("root", "keep", 5);
        auto start = TorvaTest::ThreadCpuClock::now();
        EXPECT_FALSE(VXMLFile::LoadFromText(text.data(), text.size(), root)) << elements;
        EXPECT_LT(TorvaTest::ThreadCpuClock::now() - start,
                  std::chrono::milliseconds(250) * TorvaTest::kSanitizerTimeScale)
            << elements << " as text";
        start = TorvaTest::ThreadCpuClock::now();
        EXPECT_FALSE(VXMLFile::Load(SString(path), root)) << elements;
        EXPECT_LT(TorvaTest::ThreadCpuClock::now() - start,
                  std::chrono::milliseconds(250) * TorvaTest::kSanitizerTimeScale)
            << elements << " as a file";
        EXPECT_EQ(Dump(root), Dump(SerializationNode("root", "keep", 5)));
        // Removes a file of up to about 53 MB at once; the folder itself is not cleaned when the
        // test ends.
        std::filesystem::remove(path);
    }
    // Within the pairs a document may hold, TinyXML reads it in time too.
    std::string one = "<root>\n" + element + "</root>\n";
    // One such element has 7,998,000 pairs and passes, while two already have twice that. This
    // keeps the limit from refusing a single wide element.
    SerializationNode root("root", "", 1);
    const auto start = TorvaTest::ThreadCpuClock::now();
    EXPECT_TRUE(VXMLFile::LoadFromText(one.data(), one.size(), root));
    EXPECT_LT(TorvaTest::ThreadCpuClock::now() - start, std::chrono::milliseconds(250) * TorvaTest::kSanitizerTimeScale);
    ASSERT_EQ(root.GetChildCount(), 1u);
    EXPECT_EQ(root.GetChildAtIndex(0)->GetAttributes().size(), 4000u);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(XMLReaderTest, RunningOutOfMemoryIsAFailedLoad)
{
    // Millions of tiny elements, read in a child whose address space is
    // limited, so that parsing or building the tree runs out of memory.
    std::string many = "<root>";
    // Ten characters each, so about 30 MB of text grows into a far larger tree.
    for (int i = 0; i < 3000000; ++i) many += "<a b=\"1\"/>";
    const std::string plain = Write(many + "</root>", "plain.xml");
    // The same elements behind a CDATA section; substr(6) drops the first "<root>" so that it is
    // not written twice.
    const std::string withCData = Write("<root><![CDATA[x]]>" + many.substr(6) + "</root>", "tinyxml.xml");
    many = std::string();
    for (const std::string& path : {plain, withCData})
    {
        // The memory limit and the raised element cap stay in the child process, and the parent
        // learns the outcome only from its exit status.
        const pid_t child = ::fork();
        if (child == 0)
        {
            // Three million elements exceed the default cap of one million. Without this line the
            // load would be refused by the count and never run short of memory.
            VXMLFile::SetMaximumElementCount(100000000);
            SerializationNode root("root", "keep", 5);
            root.SetAttribute("mine", "1");
            struct rlimit limit;
            ::getrlimit(RLIMIT_AS, &limit);
            std::ifstream status("/proc/self/statm");
            // The first number in statm is the size of the whole address space in pages. The limit
            // is set 256 MiB above it, since the size at this point depends on the build and on
            // what ran before.
            unsigned long pages = 0;
            status >> pages;
            limit.rlim_cur = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + 256UL * 1024 * 1024;
            ::setrlimit(RLIMIT_AS, &limit);
            const bool loaded = VXMLFile::Load(SString(path), root);
            // A failed load must also leave the node as prepared: same name and version, its one
            // attribute and no children. Only both together give exit status 0.
            const bool untouched = root.GetInstanceName() == "keep" && root.GetVersion() == 5 &&
                                   root.GetAttributes().size() == 1 && root.GetChildCount() == 0;
            ::_exit(!loaded && untouched ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFEXITED rules out a child killed by a signal, as happens when an uncaught allocation
        // failure aborts it.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path << " status " << status;
    }
}
#endif

namespace {

// A random tree that meets every rule of the printer: bytes that need
// escaping, NUL bytes that cut texts short, attributes named like the
// instance name and version, versions other than 1.
void RandomTree(SerializationNode& node, std::mt19937& random, int depth)
{
    static const char* const kPieces[] = {
        "a", " ", "\n", "\t", "\r", "&", "&#x41;", "&#65;", "&amp;", "<", ">", "\"", "'", "\xC3\xA9", "\x7F",
        "\x80", "\xFF", "\x01", "\x1F", "]]>", "=", "/",
    };
    // The length is given because a constructor from a plain C string would stop at the NUL and
    // keep only "a".
    static const std::string kNul("a\0b", 3);
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    auto text = [&](unsigned maximum) {
        std::string out;
        for (unsigned n = random() % (maximum + 1); n > 0; --n)
        {
            if (chance(5))
                out += kNul;
            else
                out += chance(50) ? "v" : kPieces[random() % std::size(kPieces)];
        }
        return out;
    };
    static const char* const kNames[] = {"name", "version", "child-text", "Alpha", "beta", "a&b", "x\"y", "\xC3\xA9"};
    for (unsigned n = random() % 5; n > 0; --n)
    {
        std::string name = chance(70) ? kNames[random() % std::size(kNames)] : text(3);
        // The first two names are "name" and "version", so this builds an attribute such as
        // "name\0x". Read as a C string it is just "name", and it meets the instance name when
        // saved.
        if (chance(10)) name = std::string(kNames[random() % 2]) + std::string(1, '\0') + text(1);
        // Most empty names become "n"; two in a hundred stay empty, so trees that cannot be saved
        // occur but remain rare. The bounds on refused trees in the saving test depend on this
        // share.
        if (name.empty() && !chance(2)) name = "n";
        node.SetAttribute(SString(name), SString(text(6)), nullptr);
    }
    // Nodes at depth 4 get attributes but no children, which ends the recursion.
    if (depth >= 4) return;
    for (unsigned n = random() % 4; n > 0; --n)
    {
        static const char* const kClasses[] = {"Pad", "Layer", "a.b", "x-y", "\xC3\x9C", "", "with space"};
        const std::string className = chance(90) ? kClasses[random() % std::size(kClasses)] : text(2);
        const std::string instance = chance(50) ? "" : text(3);
        // 1 appears three times so that the version left out of the file is common; the last value
        // is the largest a 32-bit unsigned holds.
        static const unsigned kVersions[] = {1, 1, 1, 0, 2, 3000, 4294967295u};
        SerializationNode* child =
            node.AddChildNode(SString(className), SString(instance), kVersions[random() % std::size(kVersions)]);
        RandomTree(*child, random, depth + 1);
    }
}

} // namespace

TEST_F(XMLReaderTest, SavesTheBytesTinyXmlPrints)
{
    std::mt19937 random(19122026);
    int refused = 0;
    for (int i = 0; i < 400; ++i)
    {
        // Every third tree has an instance name, and trees alternate between version 7 and version
        // 1, so both the written and the omitted form of the root's attributes occur.
        SerializationNode root("root", i % 3 ? "" : "top", i % 2 ? 1 : 7);
        RandomTree(root, random, 0);
        const std::string expected = PathOf("expected.xml"), actual = PathOf("actual.xml");
        const bool saved = ReferenceSave(expected, root);
        // Both ways must agree on whether a tree can be saved before their bytes are compared.
        ASSERT_EQ(VXMLFile::Save(SString(actual), root), saved) << "tree " << i;
        if (saved)
        {
            ASSERT_EQ(Quoted(ReadFile(actual)), Quoted(ReadFile(expected))) << "tree " << i;
        }
        else
        {
            // Only a nameless attribute is refused; neither leaves a file.
            EXPECT_FALSE(fs::exists(actual)) << "tree " << i;
            ++refused;
        }
        // Both files go before the next round; a leftover would make the check for a missing file
        // fail on the next refused tree. Removing a file that is not there is no error.
        fs::remove(expected);
        fs::remove(actual);
    }
    // Guards the generator itself: some trees must be refused, but fewer than 100 of the 400, or
    // the byte comparison would cover too little.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 100);
    // And what one saves, the other loads alike.
    SerializationNode root;
    // Continues the same random sequence. A change to the generator or to the number of rounds
    // gives another tree here, and one with an empty attribute name would fail the save below.
    RandomTree(root, random, 0);
    ASSERT_TRUE(VXMLFile::Save(SString(PathOf("saved.xml")), root));
    ExpectSameLoad(PathOf("saved.xml"), "saved tree");
}

TEST_F(XMLReaderTest, ThreadsLoadAndSaveTheirOwnFilesAtOnce)
{
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    // One int per thread, so each writes only its own element and no lock is needed.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread keeps to its own path; whatever goes wrong then comes from state shared
            // inside loading and saving, not from two threads using one file.
            const SString path(PathOf("thread" + std::to_string(t) + ".xml"));
            for (int i = 0; i < 30; ++i)
            {
                SerializationNode root;
                for (int pad = 0; pad < 50; ++pad)
                {
                    SerializationNode* child = root.AddChildNode("Pad", SString::WithFormat<16>("Pad%d", pad), 1);
                    child->SetAttribute<int>("Thread", t);
                    child->SetAttribute("Text", "a <b> & \"c\"");
                }
                root.SetAttribute("round", std::to_string(i).c_str());
                SerializationNode loaded;
                // Load is tried only after a successful save, so it cannot read the previous
                // round's file by accident; the round number read back would also reveal an old
                // file.
                if (!VXMLFile::Save(path, root) || !VXMLFile::Load(path, loaded) ||
                    loaded.GetAttributeAsString("round") != std::to_string(i).c_str() || loaded.GetChildCount() != 50)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    }
    // Joining comes before the counters are read, which makes the threads' writes visible here.
    // Comparing the whole vector shows which thread failed and how often.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}
