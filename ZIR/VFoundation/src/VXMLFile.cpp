/*
 * Loads serialization trees from XML and saves them with TinyXML, either whole through VXMLFile or
 * step by step through the cursor VXMLFileIOTinyXml. A load takes the text in under a size cap,
 * measures it, parses it, converts it into a temporary node and only then hands the content to the
 * caller's root. A save prints the tree to memory and checks that text against the same caps
 * before it is written or returned. The size and element caps come from process-wide atomics,
 * which a thread can override for a scope while they stand at their defaults. The cursor owns one
 * document and a current node, and in write mode it produces the file in CloseFile.
 */
#include "VXMLFile.h"

#include "PlatformAtomicFile.h"
#include "SerializationNode.h"
#include "VLog.h"
#include "VObject.h"
#include "VXMLFileReader.h"

#include <tinyxml.h>

#include <atomic>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace VFoundation {

namespace {

// Relaxed access is enough for these two: each is a number on its own and orders no other data.
std::atomic<uint64_t> s_maximumFileSize{VXMLFile::kDefaultMaximumFileSize};
std::atomic<uint64_t> s_maximumElementCount{VXMLFile::kDefaultMaximumElementCount};

// Built anew for each measurement, because the element cap can change at run time and can differ
// between threads.
XMLReading::Limits ReadingLimits()
{
    return {VXMLFile::kMaximumDepth, VXMLFile::GetMaximumElementCount(), VXMLFile::kMaximumAttributesPerElement,
            VXMLFile::kMaximumAttributePairs, VXMLFile::kLinearAttributes};
}

// One trace line per refused document, in the words of each cap.
bool ReportRefusal(XMLReading::Measure measure, const char* path)
{
    switch (measure)
    {
    case XMLReading::Measure::kTooDeep:
        VLog::Trace("VXMLFile: \"%s\" nests elements deeper than %d levels, not read\n", path, VXMLFile::kMaximumDepth);
        return true;
    case XMLReading::Measure::kTooManyElements:
        VLog::Trace("VXMLFile: \"%s\" holds more than %llu elements, not read\n", path,
                    static_cast<unsigned long long>(VXMLFile::GetMaximumElementCount()));
        return true;
    case XMLReading::Measure::kTooManyAttributes:
        VLog::Trace("VXMLFile: \"%s\" has an element with more than %llu attributes, or more than %llu pairs of "
                    "attributes on its elements of over %llu, not read\n",
                    path, static_cast<unsigned long long>(VXMLFile::kMaximumAttributesPerElement),
                    static_cast<unsigned long long>(VXMLFile::kMaximumAttributePairs),
                    static_cast<unsigned long long>(VXMLFile::kLinearAttributes));
        return true;
    case XMLReading::Measure::kMalformed:
        VLog::Trace("VXMLFile: \"%s\" has a declaration with a quoted '>', not read\n", path);
        return true;
    case XMLReading::Measure::kOk:
        break;
    }
    // Reached for kOk. False means "not refused" here, so callers stop on true, the reverse of
    // ReportReading.
    return false;
}

// What a save is about to write must read back under the same caps: a text
// a reader would refuse is not written (the old file, or no chunk, stays).
bool RefusedForSaving(const char* text, size_t length, const char* name)
{
    // The length is compared first because it costs nothing, while measuring walks the text. A
    // text of exactly the maximum size passes.
    if (length > VXMLFile::GetMaximumFileSize())
    {
        VLog::Trace("VXMLFile: \"%s\" would take %zu bytes, more than the %llu a load reads, not saved\n", name,
                    length, static_cast<unsigned long long>(VXMLFile::GetMaximumFileSize()));
        return true;
    }
    switch (XMLReading::MeasureDocument(text, length, ReadingLimits()))
    {
    case XMLReading::Measure::kOk:
        return false;
    case XMLReading::Measure::kTooManyElements:
        VLog::Trace("VXMLFile: \"%s\" would hold more than the %llu elements a load reads, not saved\n", name,
                    static_cast<unsigned long long>(VXMLFile::GetMaximumElementCount()));
        return true;
    default:
        VLog::Trace("VXMLFile: \"%s\" would break a cap of the reader, not saved\n", name);
        return true;
    }
}

// Returns true when the text may be used. kFailed gives false without a trace line; only the size
// cap is reported here.
bool ReportReading(XMLReading::DocumentText::Result result, const char* path, uint64_t maximum)
{
    switch (result)
    {
    case XMLReading::DocumentText::Result::kFailed:
        return false;
    case XMLReading::DocumentText::Result::kTooLarge:
        VLog::Trace("VXMLFile: \"%s\" is larger than %llu bytes, not read\n", path,
                    static_cast<unsigned long long>(maximum));
        return false;
    case XMLReading::DocumentText::Result::kOk:
        break;
    }
    return true;
}

bool ReadFileText(XMLReading::DocumentText& text, const char* path)
{
    // Fetched once, so the cap that is applied and the one named in the trace line agree even if
    // another thread changes it meanwhile.
    const uint64_t maximum = VXMLFile::GetMaximumFileSize();
    return ReportReading(text.Read(path, maximum), path, maximum);
}

// The static local runs the setting once, even with several threads arriving together. It has to
// be called before a parse, since TinyXML applies the setting while reading text.
void KeepWhiteSpace()
{
    // Process-wide TinyXML setting; element text keeps its white space.
    static const bool s_done = (TiXmlBase::SetCondenseWhiteSpace(false), true);
    (void)s_done;
}

// TinyXML's texts are moved into the tree: the document is dropped after.
// A reference to NUL ends a text, as it ends every text the tree is given.
std::string&& Taken(const std::string& text)
{
    // The cast is allowed because the strings belong to a document that is not const. The function
    // moves nothing itself; the string is emptied when the caller builds an SString from the
    // result, so each text can be taken once. A value of five characters "ab", NUL, "cd" is cut to
    // "ab".
    std::string& taken = const_cast<std::string&>(text);
    const size_t nul = taken.find('\0');
    if (nul != std::string::npos) taken.resize(nul);
    return std::move(taken);
}

// keepVersion: "version" stays an ordinary attribute.
void ConvertAttributes(TiXmlElement& element, SerializationNode& node, bool keepVersion)
{
    for (TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        // A reference into the attribute, not a copy: it must be compared with the special names
        // before the last branch moves its text away.
        const std::string& name = attribute->NameTStr();
        if (name == "name")
            node.SetInstanceName(SString(Taken(attribute->ValueStr())));
        else if (name == "version" && !keepVersion)
            node.SetVersion(static_cast<unsigned int>(
                SerializationNode::ReadUnsigned(SString(Taken(attribute->ValueStr())), UINT_MAX)));
        else
            // TinyXML refuses a repeated attribute, so every name is new.
            node.AddLoadedAttribute(SString(Taken(name)), SString(Taken(attribute->ValueStr())));
    }
}

// The child elements of `element`, at `depth` (the root's children are at 2,
// as the cursor counts), with their attributes, first texts and children.
bool ConvertChildren(TiXmlElement& element, SerializationNode& node, int depth, bool keepVersion)
{
    // Counting first allows a single reserve. It also lets a leaf at the deepest allowed level
    // pass: the call for its children comes with a depth of kMaximumDepth + 1, finds none and
    // returns before the depth test.
    size_t count = 0;
    for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) ++count;
    if (count == 0) return true;
    if (depth > VXMLFile::kMaximumDepth)
    {
        VLog::Trace("VXMLFile: elements nest deeper than %d levels\n", VXMLFile::kMaximumDepth);
        return false;
    }
    node.children.reserve(node.children.size() + count);
    for (TiXmlElement* item = element.FirstChildElement(); item; item = item->NextSiblingElement())
    {
        // An empty instance name and version 1 stand for absent attributes; ConvertAttributes
        // replaces them where the element has its own.
        auto child = std::make_shared<SerializationNode>(SString(Taken(item->ValueStr())), SString(), 1);
        ConvertAttributes(*item, *child, keepVersion);
        // Only the first text directly under the element is kept. For <a>x<b/>y</a> the node of a
        // gets "x", and "y" is dropped. LoadDocument does not come through here for the root, so
        // the root's own text is not loaded.
        for (TiXmlNode* text = item->FirstChild(); text; text = text->NextSibling())
        {
            if (!text->ToText()) continue;
            child->SetAttribute(SString(VXMLFile::kChildTextTag), SString(Taken(text->ValueStr())), nullptr);
            break;
        }
        // A child joins the tree after its whole subtree has been converted. On failure the shared
        // pointer frees it, and the false travels up to LoadDocument, which discards the rest.
        if (!ConvertChildren(*item, *child, depth + 1, keepVersion)) return false;
        // This stores the address of node, so node has to stay in place while its children are
        // being built.
        child->parent = &node;
        node.children.push_back(std::move(child));
    }
    return true;
}

bool WriteFile(TiXmlPrinter& printer, const std::string& path);

// Prints a tree with TinyXML's printer one element at a time: each element
// is made as a TinyXML element with the tree's attributes and handed to the
// printer as TinyXML's own walk of a document would hand it, then dropped.
// The bytes are those of printing the whole document, without holding one.
class TreePrinter
{
public:
    // False when the tree has a nameless attribute or is too deep to be
    // read back.
    bool Print(const SerializationNode& root) { return Element(root, 1); }
    TiXmlPrinter& Printer() { return m_printer; }

private:
    bool Element(const SerializationNode& node, int depth)
    {
        // The root counts as level 1 and its children as level 2, the same count that
        // ConvertChildren uses, so a tree that passes here is not too deep for a load.
        if (depth > VXMLFile::kMaximumDepth)
        {
            VLog::Trace("VXMLFile: tree nests deeper than %d levels, not saved\n", VXMLFile::kMaximumDepth);
            return false;
        }
        TiXmlElement element(node.GetClassName().CString());
        if (!node.GetInstanceName().IsEmpty()) element.SetAttribute("name", node.GetInstanceName().CString());
        // Version 1 is left out because a child without the attribute is loaded as version 1.
        // Version 3 is written as version="3", and 0 is written too.
        if (node.GetVersion() != 1)
            element.SetAttribute("version", SerializationNode::IntegerText(node.GetVersion()).CString());
        for (const auto& [name, attribute] : node.GetAttributes())
        {
            // TinyXML cannot hold a nameless attribute beside others.
            if (!*name.CString())
            {
                VLog::Trace("VXMLFile: an attribute without a name cannot be saved\n");
                return false;
            }
            element.SetAttribute(name.CString(), attribute.first.CString());
        }
        bool hasChildren = false;
        // Child slots can be null. A node whose slots are all null is printed as an element
        // without children.
        for (size_t i = 0; i < node.GetChildCount() && !hasChildren; ++i) hasChildren = node.GetChildAtIndex(i);
        if (!hasChildren) return element.Accept(&m_printer);

        // The printer asks only whether an element has children; the
        // children themselves are made and printed one after the other.
        element.LinkEndChild(new TiXmlElement(""));
        m_printer.VisitEnter(element, element.FirstAttribute());
        for (size_t i = 0; i < node.GetChildCount(); ++i)
        {
            const SerializationNode* child = node.GetChildAtIndex(i);
            // Stopping here leaves an opened element without its end tag in the printer, so the
            // text is of no use after a false; Save and SaveToText both drop it.
            if (child && !Element(*child, depth + 1)) return false;
        }
        return m_printer.VisitExit(element);
    }

    // Gathers the text of all elements across the recursion, along with the current indentation,
    // so one TreePrinter serves one tree.
    TiXmlPrinter m_printer;
};

// Prints the document with TinyXML's printer (the layout of its file
// printing) and replaces the file at `path` with it.
bool PrintDocument(const TiXmlDocument& document, const std::string& path)
{
    // Used by the cursor, which already holds a complete document; VXMLFile's own saves go through
    // TreePrinter instead.
    TiXmlPrinter printer;
    document.Accept(&printer);
    return WriteFile(printer, path);
}

bool WriteFile(TiXmlPrinter& printer, const std::string& path)
{
    Platform::AtomicFile file;
    // The steps stop at the first failure, and Commit is reached only after the full text was
    // written. A failure at any of them, Open included, ends in Abandon and one trace line.
    if (file.Open(path) && file.Write(printer.CStr(), printer.Size()) && file.Commit()) return true;
    file.Abandon();
    VLog::Trace("VXMLFile: could not write \"%s\"\n", path.c_str());
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Cursor

VXMLFileIOTinyXml::VXMLFileIOTinyXml()
    : m_document(nullptr)
    , m_current(nullptr)
    , m_mode(kClosed)
    , m_depth(0)
{
    // The cursor can parse without passing through VXMLFile's load functions, so it has to apply
    // the white space setting itself.
    KeepWhiteSpace();
    VObject__CheckIsNotForbiddenThreadID_Release();
    m_document = new TiXmlDocument();
}

VXMLFileIOTinyXml::~VXMLFileIOTinyXml() { delete m_document; }

void VXMLFileIOTinyXml::Reset()
{
    // The current node points into the document, so it is cleared before the document goes.
    m_path.clear();
    m_mode = kClosed;
    m_current = nullptr;
    m_depth = 0;
    // A fresh document: Clear() would keep flags of the last parse (its BOM).
    delete m_document;
    // Cleared before the allocation: if new throws, the destructor deletes a null pointer and not
    // the old document a second time.
    m_document = nullptr;
    m_document = new TiXmlDocument();
}

bool VXMLFileIOTinyXml::OpenFileForRead(const char* path)
{
    // Resetting first means that a failed open leaves a closed cursor, and that anything written
    // but not yet closed is discarded.
    Reset();
    if (!path) return false;
    XMLReading::DocumentText text;
    if (!ReadFileText(text, path)) return false;
    return ParseText(path, text);
}

bool VXMLFileIOTinyXml::ParseData(const void* data, size_t length)
{
    Reset();
    static constexpr char kName[] = "(memory)";
    if (!data || length == 0) return false;
    // The text is copied into a terminated buffer of its own, so bytes
    // without a final NUL are read to their end and no further.
    XMLReading::DocumentText text;
    try
    {
        const uint64_t maximum = VXMLFile::GetMaximumFileSize();
        if (!ReportReading(text.Assign(static_cast<const char*>(data), length, maximum), kName, maximum)) return false;
    }
    catch (const std::bad_alloc&)
    {
        VLog::Trace("VXMLFile: not enough memory to read %zu bytes\n", length);
        return false;
    }
    return ParseText(kName, text);
}

bool VXMLFileIOTinyXml::ParseText(const char* path, const XMLReading::DocumentText& text)
{
    Reset();
    // Measuring comes before parsing, so a text over the caps does not reach TinyXML, whose parser
    // recurses with the nesting.
    if (ReportRefusal(XMLReading::MeasureDocument(text.Text(), text.Length(), ReadingLimits()), path)) return false;
    m_document->Parse(text.Text(), nullptr, TIXML_DEFAULT_ENCODING);
    if (m_document->Error())
    {
        // Drops the part of the document that was parsed before the error, leaving the cursor
        // closed.
        Reset();
        return false;
    }
    m_path = path;
    m_mode = kReading;
    // The cursor starts on the document itself at depth 0; opening the first child element moves
    // it to the root element at depth 1.
    m_current = m_document;
    return true;
}

// Nothing on disk is touched yet, hence the constant true. Whether the path can be written shows
// in CloseFile, and a null path is kept as an empty one until then.
bool VXMLFileIOTinyXml::OpenFileForWrite(const char* path)
{
    Reset();
    m_path = path ? path : "";
    m_mode = kWriting;
    m_current = m_document;
    return true;
}

bool VXMLFileIOTinyXml::CloseFile()
{
    // A null current node marks a closed cursor, so a second CloseFile returns false.
    if (!m_current) return false;
    bool result = true;
    if (m_mode == kWriting)
        result = PrintDocument(*m_document, m_path);
    // Must follow the printing, which still needs the document and the path. The cursor is closed
    // even when writing failed.
    Reset();
    return result;
}

bool VXMLFileIOTinyXml::OpenFirstChildElement(const char* name) { return OpenElement(name, true); }

bool VXMLFileIOTinyXml::OpenNextSiblingElement(const char* name) { return OpenElement(name, false); }

bool VXMLFileIOTinyXml::OpenFirstChildText() { return OpenText(true); }

// With first set it goes below the current node, otherwise to a later sibling. Writing appends a
// new element, while reading searches for one that exists.
bool VXMLFileIOTinyXml::OpenElement(const char* name, bool first)
{
    if (!m_current) return false;
    if (m_mode == kWriting)
    {
        // A sibling is added by climbing to the parent and appending there: from depth 2 the
        // cursor goes to 1 and back to 2. On the document, which has no parent, the new element is
        // appended below it as for a first child.
        if (!first && m_current->Parent())
        {
            m_current = m_current->Parent();
            --m_depth;
        }
        // The parent takes ownership of the new node, so the document frees it in the end.
        m_current = m_current->LinkEndChild(new TiXmlElement(name ? name : ""));
        ++m_depth;
        return m_current != nullptr;
    }
    if (m_mode != kReading) return false;
    // Comments and texts are passed over, a null name accepts any element, and names match without
    // regard to case. If nothing fits, the cursor has not moved, which ReadChildren relies on.
    for (TiXmlNode* node = first ? m_current->FirstChild() : m_current->NextSibling(); node;
         node = node->NextSibling())
    {
        if (!node->ToElement()) continue;
        if (name && SString::stricmp(node->Value(), name) != 0) continue;
        m_current = node;
        if (first) ++m_depth;
        return true;
    }
    return false;
}

// Works as OpenElement does, but for text nodes. A text counts as a level of its own, so it takes
// a CloseChild to get back to its element. In write mode the new text is empty.
bool VXMLFileIOTinyXml::OpenText(bool first)
{
    if (!m_current) return false;
    if (m_mode == kWriting)
    {
        if (!first && m_current->Parent())
        {
            m_current = m_current->Parent();
            --m_depth;
        }
        m_current = m_current->LinkEndChild(new TiXmlText(""));
        ++m_depth;
        return m_current != nullptr;
    }
    if (m_mode != kReading) return false;
    for (TiXmlNode* node = first ? m_current->FirstChild() : m_current->NextSibling(); node;
         node = node->NextSibling())
    {
        if (!node->ToText()) continue;
        m_current = node;
        if (first) ++m_depth;
        return true;
    }
    return false;
}

bool VXMLFileIOTinyXml::CloseChild()
{
    // The document has no parent, so closing stops there and the depth does not fall below 0.
    // Moving to a sibling replaces the current node, so a run of siblings needs one CloseChild in
    // total.
    if (!m_current || !m_current->Parent()) return false;
    m_current = m_current->Parent();
    --m_depth;
    return true;
}

// The pointer belongs to the current node and is valid until the document is replaced or the
// node's value changes.
const char* VXMLFileIOTinyXml::GetNodeName() const { return m_current ? m_current->Value() : ""; }

bool VXMLFileIOTinyXml::WriteAttribute(const char* name, const char* value)
{
    TiXmlElement* element = m_current ? m_current->ToElement() : nullptr;
    // TinyXML cannot hold a nameless attribute beside others.
    if (!element || !name || !*name) return false;
    element->SetAttribute(name, value ? value : "");
    return true;
}

bool VXMLFileIOTinyXml::ReadAllAttributes(std::map<std::string, std::string>& attributes) const
{
    const TiXmlElement* element = m_current ? m_current->ToElement() : nullptr;
    if (!element) return false;
    // The map is not cleared, and emplace keeps an entry that is already there. Iterating it later
    // gives the attributes sorted by name and not in document order.
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        attributes.emplace(attribute->Name(), attribute->Value());
    return true;
}

bool VXMLFileIOTinyXml::ReadText(const char*& text) const
{
    const TiXmlText* node = m_current ? m_current->ToText() : nullptr;
    if (!node) return false;
    // Points into the document. On false the argument is left alone, so callers should set it
    // beforehand.
    text = node->Value();
    return true;
}

// ---------------------------------------------------------------------------
// Files

namespace {

// The caps of the innermost ScopedCaps of this thread; 0 without one.
thread_local uint64_t t_scopedFileSize = 0;
// Kept apart for each thread, so a scope on one thread leaves loads on the others under their own
// caps.
thread_local uint64_t t_scopedElementCount = 0;

} // namespace

// Scopes nest by saving what they replace: with 10 outside and 20 inside, 20 holds until the inner
// one ends, then 10 again. They must end in reverse order and on the thread that made them.
// Passing 0 for one cap leaves that cap to the process value.
VXMLFile::ScopedCaps::ScopedCaps(uint64_t bytes, uint64_t elements)
    : m_previousBytes(t_scopedFileSize), m_previousElements(t_scopedElementCount)
{
    t_scopedFileSize = bytes;
    t_scopedElementCount = elements;
}

VXMLFile::ScopedCaps::~ScopedCaps()
{
    t_scopedFileSize = m_previousBytes;
    t_scopedElementCount = m_previousElements;
}

void VXMLFile::SetMaximumFileSize(uint64_t bytes) { s_maximumFileSize.store(bytes, std::memory_order_relaxed); }

uint64_t VXMLFile::GetMaximumFileSize()
{
    const uint64_t process = s_maximumFileSize.load(std::memory_order_relaxed);
    // A process value other than the default wins over the scope. With a scope of 5000 bytes, the
    // result is 5000 while the process value is the default, but 1000 once that is set to 1000.
    // Setting the default value explicitly counts as not set.
    return t_scopedFileSize != 0 && process == kDefaultMaximumFileSize ? t_scopedFileSize : process;
}

void VXMLFile::SetMaximumElementCount(uint64_t elements)
{
    s_maximumElementCount.store(elements, std::memory_order_relaxed);
}

uint64_t VXMLFile::GetMaximumElementCount()
{
    const uint64_t process = s_maximumElementCount.load(std::memory_order_relaxed);
    // Same precedence as for the file size: the scope counts only while the process value is the
    // default.
    return t_scopedElementCount != 0 && process == kDefaultMaximumElementCount ? t_scopedElementCount : process;
}

bool VXMLFile::Load(const SString& path, SerializationNode& root)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    try
    {
        // Running out of memory becomes a plain false here; other exceptions pass through to the
        // caller.
        return LoadInto(path, root);
    }
    catch (const std::bad_alloc&)
    {
        // Whatever was read is gone again; the node was not touched.
        VLog::Trace("VXMLFile: not enough memory to read \"%s\"\n", path.CString());
        return false;
    }
}

bool VXMLFile::LoadInto(const SString& path, SerializationNode& root)
{
    XMLReading::DocumentText text;
    if (!ReadFileText(text, path.CString())) return false;
    // For files "version" is read as the node's version. LoadInMemory is the entry that lets a
    // caller keep it as an attribute.
    return LoadDocument(text, path.CString(), root, false);
}

bool VXMLFile::LoadFromText(const char* bytes, size_t length, SerializationNode& root)
{
    return LoadFromText(bytes, length, root, false);
}

bool VXMLFile::LoadInMemory(const SString& text, SerializationNode& node, bool keepVersion)
{
    return LoadFromText(text.CString(), text.GetLength(), node, keepVersion);
}

bool VXMLFile::LoadFromText(const char* bytes, size_t length, SerializationNode& root, bool keepVersion)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    static constexpr char kName[] = "(memory)";
    try
    {
        XMLReading::DocumentText text;
        const uint64_t maximum = GetMaximumFileSize();
        // The trace lines need a name where there is no path, so "(memory)" stands in for one.
        if (!ReportReading(text.Assign(bytes, length, maximum), kName, maximum)) return false;
        return LoadDocument(text, kName, root, keepVersion);
    }
    catch (const std::bad_alloc&)
    {
        VLog::Trace("VXMLFile: not enough memory to read %zu bytes\n", length);
        return false;
    }
}

bool VXMLFile::LoadDocument(XMLReading::DocumentText& text, const char* name, SerializationNode& root,
                            bool keepVersion)
{
    // The caps are checked on the raw text, before TinyXML allocates a node for each element.
    if (ReportRefusal(XMLReading::MeasureDocument(text.Text(), text.Length(), ReadingLimits()), name)) return false;

    KeepWhiteSpace();
    TiXmlDocument document;
    document.Parse(text.Text(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) return false;
    // The parsed document has its own copies of the strings, so the raw text is freed before the
    // tree is built, which lowers the peak memory.
    text = XMLReading::DocumentText();
    TiXmlElement* element = document.FirstChildElement();
    // Top-level elements with another name are skipped, and case is ignored. If none matches the
    // root's class name, the load fails without a trace line.
    while (element && SString::stricmp(element->Value(), root.GetClassName().CString()) != 0)
        element = element->NextSiblingElement();
    if (!element) return false;

    // The root takes over the loaded content only when all of it is there.
    SerializationNode loaded(root.GetClassName(), root.GetInstanceName(), root.GetVersion());
    // The temporary node starts with the caller's instance name and version, so a root element
    // without those attributes leaves them as they were.
    ConvertAttributes(*element, loaded, keepVersion);
    if (!ConvertChildren(*element, loaded, 2, keepVersion)) return false;
    // The first change to the caller's node; each failure before this point returns with it
    // untouched.
    root.AdoptLoadedContent(loaded);
    return true;
}

bool VXMLFile::Save(const SString& path, SerializationNode& root)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    try
    {
        KeepWhiteSpace();
        TreePrinter printer;
        // The order matters: the tree is printed completely, then checked against the reading
        // caps, and only then is the file opened. A failure in the first two steps leaves an
        // existing file alone.
        return printer.Print(root) &&
               !RefusedForSaving(printer.Printer().CStr(), printer.Printer().Size(), path.CString()) &&
               WriteFile(printer.Printer(), path.StdString());
    }
    catch (const std::bad_alloc&)
    {
        VLog::Trace("VXMLFile: not enough memory to save \"%s\"\n", path.CString());
        return false;
    }
}

bool VXMLFile::SaveToText(SerializationNode& root, std::string& text)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    try
    {
        KeepWhiteSpace();
        TreePrinter printer;
        if (!printer.Print(root) || RefusedForSaving(printer.Printer().CStr(), printer.Printer().Size(), "(memory)"))
            return false;
        // Assigned after printing and checking have succeeded, so a refused tree leaves the
        // caller's string as it was.
        text.assign(printer.Printer().CStr(), printer.Printer().Size());
        return true;
    }
    catch (const std::bad_alloc&)
    {
        VLog::Trace("VXMLFile: not enough memory to print a tree\n");
        return false;
    }
}

// The cursor's counterpart of ConvertAttributes, with the same special names. It copies the
// strings, because the cursor's document stays in use.
bool VXMLFile::ReadAttributes(VXMLFileIOTinyXml& cursor, SerializationNode& node, bool keepVersion)
{
    std::map<std::string, std::string> attributes;
    if (!cursor.ReadAllAttributes(attributes)) return false;
    for (const auto& [name, value] : attributes)
    {
        if (name == "name")
            node.SetInstanceName(SString(value));
        else if (name == "version" && !keepVersion)
            node.SetVersion(static_cast<unsigned int>(SerializationNode::ReadUnsigned(SString(value), UINT_MAX)));
        else
            node.SetAttribute(SString(name), SString(value), nullptr);
    }
    return true;
}

bool VXMLFile::ReadChildren(VXMLFileIOTinyXml& cursor, SerializationNode& node, bool keepVersion)
{
    // Without a child element the cursor has not moved, so there is nothing to close.
    if (!cursor.OpenFirstChildElement(nullptr)) return true;
    if (cursor.GetDepth() > kMaximumDepth)
    {
        VLog::Trace("VXMLFile: elements nest deeper than %d levels\n", kMaximumDepth);
        return false;
    }
    do
    {
        // Each child is attached before it is read, so a later failure leaves node with the
        // children read so far, unlike LoadDocument, which fills a temporary node.
        SerializationNode* child = node.AddChildNode(SString(cursor.GetNodeName()), SString(""), 1);
        if (!ReadAttributes(cursor, *child, keepVersion)) return false;
        if (cursor.OpenFirstChildText())
        {
            const char* text = "";
            cursor.ReadText(text);
            child->SetAttribute(SString(kChildTextTag), SString(text), nullptr);
            // The cursor must return from the text to its element first; otherwise ReadChildren
            // would look for child elements below the text.
            if (!cursor.CloseChild()) return false;
        }
        if (!ReadChildren(cursor, *child, keepVersion)) return false;
    } while (cursor.OpenNextSiblingElement(nullptr));
    // The loop ends on the last sibling, since a failed move stays put. One step up therefore
    // returns to the element the cursor stood on at entry, as the recursive caller expects.
    return cursor.CloseChild();
}

// Appends node below the cursor's current node and on success returns the cursor to where it was,
// so siblings can be written one after another. After a false the cursor may stand deeper.
bool VXMLFile::WriteChild(VXMLFileIOTinyXml& cursor, SerializationNode& node)
{
    if (!cursor.OpenFirstChildElement(node.GetClassName().CString())) return false;
    if (cursor.GetDepth() > kMaximumDepth)
    {
        // Such a file could not be read back.
        VLog::Trace("VXMLFile: tree nests deeper than %d levels, not saved\n", kMaximumDepth);
        return false;
    }
    if (!node.GetInstanceName().IsEmpty() && !cursor.WriteAttribute("name", node.GetInstanceName().CString()))
        return false;
    // Left out for version 1, which ReadChildren gives a child without the attribute.
    if (node.GetVersion() != 1)
    {
        if (!cursor.WriteAttribute("version", SerializationNode::IntegerText(node.GetVersion()).CString()))
            return false;
    }
    for (const auto& [name, attribute] : node.GetAttributes())
        if (!cursor.WriteAttribute(name.CString(), attribute.first.CString())) return false;
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        SerializationNode* child = node.GetChildAtIndex(i);
        // Null slots are skipped, so they leave no trace in the file and the children after them
        // move up by one index when read back.
        if (child && !WriteChild(cursor, *child)) return false;
    }
    return cursor.CloseChild();
}

} // namespace VFoundation
