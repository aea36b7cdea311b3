#include "VXMLFile.h"

#include "SerializationNode.h"
#include "VLog.h"
#include "VObject.h"
#include "VXMLFileReader.h"

#include <tinyxml.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace {

std::atomic<uint64_t> s_maximumFileSize{VXMLFile::kDefaultMaximumFileSize};
std::atomic<uint64_t> s_maximumElementCount{VXMLFile::kDefaultMaximumElementCount};

XMLReading::Limits ReadingLimits()
{
    return {VXMLFile::kMaximumDepth, VXMLFile::GetMaximumElementCount()};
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
    case XMLReading::Measure::kMalformed:
        return true;
    case XMLReading::Measure::kOk:
        break;
    }
    return false;
}

bool ReadFileText(XMLReading::DocumentText& text, const char* path)
{
    const uint64_t maximum = VXMLFile::GetMaximumFileSize();
    switch (text.Read(path, maximum))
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

void KeepWhiteSpace()
{
    // Process-wide TinyXML setting; element text keeps its white space.
    static const bool s_done = (TiXmlBase::SetCondenseWhiteSpace(false), true);
    (void)s_done;
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes the file beside `path` through `write` (given the open stream) and
// renames it over the old file once it is safely on disk.
template <class Writer>
bool ReplaceFile(const std::string& path, Writer&& write)
{
    std::string target = path;
    struct stat linkInfo;
    if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode))
    {
        // Saving through a link replaces the file it points to, not the link.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) target = resolved;
    }
    const std::string directory = DirectoryOf(target);
    std::string base = target.substr(target.find_last_of('/') == std::string::npos ? 0 : target.find_last_of('/') + 1);
    if (base.size() > 200) base.resize(200);

    static std::atomic<unsigned long> s_counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        const unsigned long stamp = static_cast<unsigned long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%lx.tmp", static_cast<long>(::getpid()),
                      s_counter.fetch_add(1), stamp & 0xFFFFFFUL);
        temporary = directory + "/." + base + suffix;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    struct stat oldInfo;
    if (::stat(target.c_str(), &oldInfo) == 0 && S_ISREG(oldInfo.st_mode))
        (void)::fchmod(fd, oldInfo.st_mode & 07777);

    FILE* file = ::fdopen(fd, "wb");
    if (!file)
    {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = false;
    try
    {
        ok = write(file);
    }
    catch (...)
    {
        std::fclose(file);
        ::unlink(temporary.c_str());
        throw;
    }
    ok = (std::fflush(file) == 0) && ok;
    ok = (::fsync(::fileno(file)) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok)
    {
        ::unlink(temporary.c_str());
        VLog::Trace("VXMLFile: could not write \"%s\"\n", path.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        VLog::Trace("VXMLFile: could not replace \"%s\"\n", path.c_str());
        return false;
    }
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0)
    {
        (void)::fsync(directoryFd);
        ::close(directoryFd);
    }
    return true;
}

// Prints a tree as TinyXML's document printing lays it out, without making a
// TinyXML document first: one element per line, four spaces per level, an
// element without children closed in its own tag, element names as they are.
// Attributes go through TinyXML's own attribute printer (its escaping and its
// choice of quotes) unless every byte is one its escaping leaves alone.
// Attribute order and replacement follow the cursor's writes: "name",
// "version", then the node's attributes, a repeated name replacing the value
// in place. Texts end at a NUL byte, as TinyXML's copies of them do.
class TreePrinter
{
public:
    explicit TreePrinter(FILE* file) : m_file(file) { m_out.reserve(kChunk + 4096); }

    // False when the tree is too deep to be read back, or a write failed.
    bool Print(const SerializationNode& root)
    {
        if (!Element(root, 0)) return false;
        m_out.push_back('\n');
        return Flush();
    }

private:
    static constexpr size_t kChunk = 256 * 1024;

    struct Pending
    {
        const char* name;
        const char* value;
    };

    // Bytes that TinyXML's escaping copies unchanged, found by asking it.
    static bool IsPlain(const char* text)
    {
        static const auto s_plain = [] {
            std::array<bool, 256> plain{};
            for (int c = 1; c < 256; ++c)
            {
                const std::string in(1, static_cast<char>(c));
                std::string out;
                TiXmlBase::EncodeString(in, &out);
                plain[static_cast<size_t>(c)] = out == in && c != '"' && c != '&';
            }
            return plain;
        }();
        for (; *text; ++text)
            if (!s_plain[static_cast<unsigned char>(*text)]) return false;
        return true;
    }

    void Set(const char* name, const char* value, bool search)
    {
        if (search)
        {
            for (Pending& pending : m_attributes)
            {
                if (std::strcmp(pending.name, name) == 0)
                {
                    pending.value = value;
                    return;
                }
            }
        }
        m_attributes.push_back({name, value});
    }

    void Attribute(const Pending& attribute)
    {
        m_out.push_back(' ');
        if (IsPlain(attribute.name) && IsPlain(attribute.value))
        {
            m_out.append(attribute.name);
            m_out.append("=\"");
            m_out.append(attribute.value);
            m_out.push_back('"');
            return;
        }
        m_tinyAttribute.SetName(attribute.name);
        m_tinyAttribute.SetValue(attribute.value);
        m_tinyAttribute.Print(nullptr, 0, &m_out);
    }

    bool Element(const SerializationNode& node, int depth)
    {
        if (depth >= VXMLFile::kMaximumDepth)
        {
            // Such a file could not be read back.
            VLog::Trace("VXMLFile: tree nests deeper than %d levels, not saved\n", VXMLFile::kMaximumDepth);
            return false;
        }
        const char* name = node.GetClassName().CString();
        m_out.append(static_cast<size_t>(depth) * 4, ' ');
        m_out.push_back('<');
        m_out.append(name);

        m_attributes.clear();
        if (!node.GetInstanceName().IsEmpty()) Set("name", node.GetInstanceName().CString(), false);
        char version[16];
        if (node.GetVersion() != 1)
        {
            std::snprintf(version, sizeof version, "%u", node.GetVersion());
            Set("version", version, false);
        }
        bool cut = false;
        for (const auto& [attributeName, attribute] : node.GetAttributes())
        {
            const char* text = attributeName.CString();
            // Only a name cut short by a NUL can meet another one.
            cut = cut || std::strlen(text) != attributeName.GetLength();
            Set(text, attribute.first.CString(),
                cut || std::strcmp(text, "name") == 0 || std::strcmp(text, "version") == 0);
        }
        for (const Pending& attribute : m_attributes)
        {
            if (!*attribute.name)
            {
                VLog::Trace("VXMLFile: an attribute without a name cannot be saved\n");
                return false;
            }
            Attribute(attribute);
        }

        bool hasChildren = false;
        for (size_t i = 0; i < node.GetChildCount(); ++i)
        {
            const SerializationNode* child = node.GetChildAtIndex(i);
            if (!child) continue;
            if (!hasChildren) m_out.push_back('>');
            hasChildren = true;
            m_out.push_back('\n');
            if (!Element(*child, depth + 1)) return false;
        }
        if (!hasChildren)
        {
            m_out.append(" />");
        }
        else
        {
            m_out.push_back('\n');
            m_out.append(static_cast<size_t>(depth) * 4, ' ');
            m_out.append("</");
            m_out.append(name);
            m_out.push_back('>');
        }
        return m_out.size() < kChunk || Flush();
    }

    bool Flush()
    {
        if (m_out.empty()) return true;
        const bool ok = std::fwrite(m_out.data(), 1, m_out.size(), m_file) == m_out.size();
        m_out.clear();
        return ok;
    }

    FILE* m_file;
    std::string m_out;
    std::vector<Pending> m_attributes;
    TiXmlAttribute m_tinyAttribute;
};

} // namespace

// ---------------------------------------------------------------------------
// Cursor

VXMLFileIOTinyXml::VXMLFileIOTinyXml()
    : m_document(nullptr)
    , m_current(nullptr)
    , m_mode(kClosed)
    , m_depth(0)
{
    KeepWhiteSpace();
    VObject__CheckIsNotForbiddenThreadID_Release();
    m_document = new TiXmlDocument();
}

VXMLFileIOTinyXml::~VXMLFileIOTinyXml() { delete m_document; }

void VXMLFileIOTinyXml::Reset()
{
    m_path.clear();
    m_mode = kClosed;
    m_current = nullptr;
    m_depth = 0;
    // A fresh document: Clear() would keep flags of the last parse (its BOM).
    delete m_document;
    m_document = nullptr;
    m_document = new TiXmlDocument();
}

bool VXMLFileIOTinyXml::OpenFileForRead(const char* path)
{
    Reset();
    if (!path) return false;
    XMLReading::DocumentText text;
    if (!ReadFileText(text, path)) return false;
    return ParseText(path, text.Text());
}

bool VXMLFileIOTinyXml::ParseText(const char* path, const char* text)
{
    Reset();
    if (ReportRefusal(XMLReading::MeasureDocument(text, ReadingLimits()), path)) return false;
    m_document->Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    if (m_document->Error())
    {
        Reset();
        return false;
    }
    m_path = path;
    m_mode = kReading;
    m_current = m_document;
    return true;
}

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
    if (!m_current) return false;
    bool result = true;
    if (m_mode == kWriting)
        result = ReplaceFile(m_path, [this](FILE* file) { return m_document->SaveFile(file); });
    Reset();
    return result;
}

bool VXMLFileIOTinyXml::OpenFirstChildElement(const char* name) { return OpenElement(name, true); }

bool VXMLFileIOTinyXml::OpenNextSiblingElement(const char* name) { return OpenElement(name, false); }

bool VXMLFileIOTinyXml::OpenFirstChildText() { return OpenText(true); }

bool VXMLFileIOTinyXml::OpenElement(const char* name, bool first)
{
    if (!m_current) return false;
    if (m_mode == kWriting)
    {
        if (!first && m_current->Parent())
        {
            m_current = m_current->Parent();
            --m_depth;
        }
        m_current = m_current->LinkEndChild(new TiXmlElement(name ? name : ""));
        ++m_depth;
        return m_current != nullptr;
    }
    if (m_mode != kReading) return false;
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
    if (!m_current || !m_current->Parent()) return false;
    m_current = m_current->Parent();
    --m_depth;
    return true;
}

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
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        attributes.emplace(attribute->Name(), attribute->Value());
    return true;
}

bool VXMLFileIOTinyXml::ReadText(const char*& text) const
{
    const TiXmlText* node = m_current ? m_current->ToText() : nullptr;
    if (!node) return false;
    text = node->Value();
    return true;
}

// ---------------------------------------------------------------------------
// Files

void VXMLFile::SetMaximumFileSize(uint64_t bytes) { s_maximumFileSize.store(bytes, std::memory_order_relaxed); }

uint64_t VXMLFile::GetMaximumFileSize() { return s_maximumFileSize.load(std::memory_order_relaxed); }

void VXMLFile::SetMaximumElementCount(uint64_t elements)
{
    s_maximumElementCount.store(elements, std::memory_order_relaxed);
}

uint64_t VXMLFile::GetMaximumElementCount() { return s_maximumElementCount.load(std::memory_order_relaxed); }

bool VXMLFile::Load(const SString& path, SerializationNode& root)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    try
    {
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

    // Both readers fill a node of their own, which the root takes over only
    // when the whole file has been read.
    {
        SerializationNode loaded(root.GetClassName(), root.GetInstanceName(), root.GetVersion());
        switch (XMLReading::ReadDocument(text.Text(), loaded, ReadingLimits()))
        {
        case XMLReading::Outcome::kRead:
            root.AdoptLoadedContent(loaded);
            return true;
        case XMLReading::Outcome::kNoRoot:
            return false;
        case XMLReading::Outcome::kTooDeep:
            ReportRefusal(XMLReading::Measure::kTooDeep, path.CString());
            return false;
        case XMLReading::Outcome::kTooManyElements:
            ReportRefusal(XMLReading::Measure::kTooManyElements, path.CString());
            return false;
        case XMLReading::Outcome::kUnsure:
            break;
        }
    }

    // TinyXML reads what the direct reader leaves to it.
    SerializationNode loaded(root.GetClassName(), root.GetInstanceName(), root.GetVersion());
    VXMLFileIOTinyXml cursor;
    if (!cursor.ParseText(path.CString(), text.Text())) return false;
    if (!cursor.OpenFirstChildElement(root.GetClassName().CString())) return false;
    if (!ReadAttributes(cursor, loaded, false)) return false;
    if (!ReadChildren(cursor, loaded, false)) return false;
    if (!cursor.CloseChild()) return false;
    if (!cursor.CloseFile()) return false;
    root.AdoptLoadedContent(loaded);
    return true;
}

bool VXMLFile::Save(const SString& path, SerializationNode& root)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    return ReplaceFile(path.StdString(), [&root](FILE* file) {
        // The printer hands over large pieces; stdio need not copy them again.
        std::setvbuf(file, nullptr, _IONBF, 0);
        return TreePrinter(file).Print(root);
    });
}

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
    if (!cursor.OpenFirstChildElement(nullptr)) return true;
    if (cursor.GetDepth() > kMaximumDepth)
    {
        VLog::Trace("VXMLFile: elements nest deeper than %d levels\n", kMaximumDepth);
        return false;
    }
    do
    {
        SerializationNode* child = node.AddChildNode(SString(cursor.GetNodeName()), SString(""), 1);
        if (!ReadAttributes(cursor, *child, keepVersion)) return false;
        if (cursor.OpenFirstChildText())
        {
            const char* text = "";
            cursor.ReadText(text);
            child->SetAttribute(SString(kChildTextTag), SString(text), nullptr);
            if (!cursor.CloseChild()) return false;
        }
        if (!ReadChildren(cursor, *child, keepVersion)) return false;
    } while (cursor.OpenNextSiblingElement(nullptr));
    return cursor.CloseChild();
}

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
        if (child && !WriteChild(cursor, *child)) return false;
    }
    return cursor.CloseChild();
}

} // namespace VFoundation
