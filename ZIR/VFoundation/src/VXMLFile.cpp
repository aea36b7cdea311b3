#include "VXMLFile.h"

#include "SerializationNode.h"
#include "VLog.h"
#include "VObject.h"

#include <tinyxml.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace {

std::atomic<uint64_t> s_maximumFileSize{VXMLFile::kDefaultMaximumFileSize};

void KeepWhiteSpace()
{
    // Process-wide TinyXML setting; element text keeps its white space.
    static const bool s_done = (TiXmlBase::SetCondenseWhiteSpace(false), true);
    (void)s_done;
}

// ---------------------------------------------------------------------------
// Nesting depth of a document, measured before TinyXML parses it: TinyXML's
// parser recurses once per element level, so a deep file would overflow the
// stack. The scan follows TinyXML's own tokenizing rules (which bytes start
// and end tags, quoted values, comments, character steps of UTF-8 text), so
// the depth it finds is the depth TinyXML would reach.

class DepthScanner
{
public:
    enum Result
    {
        kOk,
        kTooDeep,
        kMalformed,
    };

    DepthScanner(const char* text, int limit) : m_p(text), m_limit(limit) {}

    Result Run()
    {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(m_p);
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) m_utf8 = m_encodingKnown = true;
        m_p = SkipSpace(m_p);
        while (*m_p)
        {
            if (*m_p != '<') return kOk; // TinyXML stops at top-level text
            const Result result = Node(true);
            if (result != kOk) return result;
            if (m_stopped) return kOk;
            m_p = SkipSpace(m_p);
        }
        return kOk;
    }

private:
    static bool IsSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    static bool IsAlpha(unsigned char c)
    {
        return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    static bool IsAlphaNum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

    static bool StartsWith(const char* p, const char* tag, bool ignoreCase)
    {
        for (; *tag; ++p, ++tag)
        {
            if (!*p) return false;
            if (ignoreCase ? Lower(*p) != Lower(*tag) : *p != *tag) return false;
        }
        return true;
    }
    static bool StartsWith(const char* p, std::string_view tag)
    {
        return std::strncmp(p, tag.data(), tag.size()) == 0 && std::memchr(p, 0, tag.size()) == nullptr;
    }

    const char* SkipSpace(const char* p) const
    {
        while (*p)
        {
            const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
            if (m_utf8 && u[0] == 0xEF &&
                ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF))))
            {
                p += 3;
                continue;
            }
            if (!IsSpace(*p)) break;
            ++p;
        }
        return p;
    }

    static const char* ReadName(const char* p)
    {
        if (!(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_')) return nullptr;
        while (*p && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
            ++p;
        return p;
    }

    // One character step of TinyXML's text reading; null where TinyXML fails.
    // `out` receives the decoded byte of a one-byte step (for the encoding
    // declaration), or nothing.
    const char* Step(const char* p, std::string* out) const
    {
        static const int kUtf8Length[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};
        const unsigned char c = static_cast<unsigned char>(*p);
        int length = 1;
        if (m_utf8)
        {
            length = kUtf8Length[c >> 4];
            if (c == 0xC0 || c == 0xC1 || c >= 0xF5) length = 1;
        }
        if (length > 1) return p + length; // may step over a terminator: the buffer is padded
        if (*p != '&')
        {
            if (out) out->push_back(*p);
            return p + 1;
        }
        if (p[1] == '#' && p[2])
        {
            const bool hex = p[2] == 'x';
            if (hex && !p[3]) return nullptr;
            const char* semicolon = std::strchr(hex ? p + 3 : p + 2, ';');
            if (!semicolon) return nullptr;
            unsigned long code = 0;
            unsigned long multiplier = 1;
            for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q)
            {
                int digit;
                if (*q >= '0' && *q <= '9')
                    digit = *q - '0';
                else if (hex && *q >= 'a' && *q <= 'f')
                    digit = *q - 'a' + 10;
                else if (hex && *q >= 'A' && *q <= 'F')
                    digit = *q - 'A' + 10;
                else
                    return nullptr;
                code += multiplier * static_cast<unsigned long>(digit);
                multiplier *= hex ? 16 : 10;
            }
            if (out) out->push_back(static_cast<char>(code));
            return semicolon + 1;
        }
        static const struct
        {
            const char* text;
            char value;
        } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& entity : kEntities)
        {
            if (std::strncmp(entity.text, p, std::strlen(entity.text)) == 0)
            {
                if (out) out->push_back(entity.value);
                return p + std::strlen(entity.text);
            }
        }
        return p + 1; // an unknown entity's '&' is dropped
    }

    // Reads text up to `end`; returns the byte after it, the terminator when
    // it is missing, or null where TinyXML fails.
    const char* TextUntil(const char* p, const char* end, std::string* out) const
    {
        while (*p && !StartsWith(p, end, false))
        {
            p = Step(p, out);
            if (!p) return nullptr;
        }
        return *p ? p + std::strlen(end) : p;
    }

    // name = value; returns the byte after it or null.
    const char* Attribute(const char* p, std::string* value) const
    {
        p = SkipSpace(p);
        if (!*p) return nullptr;
        p = ReadName(p);
        if (!p || !*p) return nullptr;
        p = SkipSpace(p);
        if (*p != '=') return nullptr;
        p = SkipSpace(p + 1);
        if (!*p) return nullptr;
        if (*p == '\'' || *p == '"')
        {
            const char end[2] = {*p, 0};
            return TextUntil(p + 1, end, value);
        }
        while (*p && !IsSpace(*p) && *p != '/' && *p != '>')
        {
            if (*p == '\'' || *p == '"') return nullptr;
            if (value) value->push_back(*p);
            ++p;
        }
        return p;
    }

    // The node at m_p ('<' expected). Elements open a level; their content is
    // walked by the loop in Element.
    Result Node(bool topLevel)
    {
        const char* p = m_p;
        if (StartsWith(p, "<?xml", true)) return Declaration(topLevel);
        if (StartsWith(p, "<!--", false)) return SkipTo(p + 4, "-->", topLevel);
        if (StartsWith(p, "<![CDATA[", false)) return SkipTo(p + 9, "]]>", topLevel);
        if (StartsWith(p, "<!", false) || !(IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_'))
            return SkipTo(p + 1, ">", topLevel);
        return Element();
    }

    Result SkipTo(const char* p, const char* end, bool topLevel)
    {
        const char* found = std::strstr(p, end);
        if (!found)
        {
            m_p = p + std::strlen(p);
            m_stopped = true;
            return topLevel ? kOk : kMalformed;
        }
        m_p = found + std::strlen(end);
        return kOk;
    }

    Result Declaration(bool topLevel)
    {
        const char* p = m_p + 5;
        std::string encoding;
        bool sawEncoding = false;
        while (*p)
        {
            if (*p == '>')
            {
                m_p = p + 1;
                if (topLevel && !m_encodingKnown)
                {
                    // TinyXML decides the encoding from the first declaration.
                    m_encodingKnown = true;
                    m_utf8 = !sawEncoding || encoding.empty() || StartsWith(encoding.c_str(), "UTF-8", true) ||
                             StartsWith(encoding.c_str(), "UTF8", true);
                }
                return kOk;
            }
            p = SkipSpace(p);
            const bool isEncoding = StartsWith(p, "encoding", true);
            if (StartsWith(p, "version", true) || isEncoding || StartsWith(p, "standalone", true))
            {
                std::string value;
                p = Attribute(p, &value);
                if (!p) break;
                if (isEncoding)
                {
                    encoding = value;
                    sawEncoding = true;
                }
            }
            else
            {
                while (*p && *p != '>' && !IsSpace(*p)) ++p;
            }
        }
        // TinyXML ends the document (or fails the element) here.
        m_stopped = true;
        return topLevel ? kOk : kMalformed;
    }

    // A start tag at m_p; returns with m_p after it. Sets `opened` when the
    // tag was not empty.
    Result StartTag(std::string_view& name, bool& opened)
    {
        const char* p = SkipSpace(m_p + 1);
        const char* nameEnd = ReadName(p);
        if (!nameEnd || !*nameEnd) return kMalformed;
        name = std::string_view(p, static_cast<size_t>(nameEnd - p));
        p = nameEnd;
        for (;;)
        {
            p = SkipSpace(p);
            if (!*p) return kMalformed;
            if (*p == '/')
            {
                if (p[1] != '>') return kMalformed;
                m_p = p + 2;
                opened = false;
                return kOk;
            }
            if (*p == '>')
            {
                m_p = p + 1;
                opened = true;
                return kOk;
            }
            p = Attribute(p, nullptr);
            if (!p || !*p) return kMalformed;
        }
    }

    // An element and everything inside it, without recursion.
    Result Element()
    {
        std::vector<std::string_view> open;
        std::string_view name;
        bool opened = false;
        Result result = StartTag(name, opened);
        if (result != kOk || !opened) return result;
        open.push_back(name);
        while (!open.empty())
        {
            if (static_cast<int>(open.size()) > m_limit) return kTooDeep;
            const char* withSpace = m_p;
            const char* p = SkipSpace(m_p);
            if (!*p) return kMalformed;
            if (*p != '<')
            {
                // Text runs to the next '<' at a character boundary.
                const char* q = withSpace;
                while (*q && *q != '<')
                {
                    q = Step(q, nullptr);
                    if (!q) return kMalformed;
                }
                if (!*q) return kMalformed;
                m_p = q;
                continue;
            }
            if (p[1] == '/')
            {
                const std::string_view top = open.back();
                if (!StartsWith(p + 2, top)) return kMalformed;
                p = SkipSpace(p + 2 + top.size());
                if (*p != '>') return kMalformed;
                m_p = p + 1;
                open.pop_back();
                continue;
            }
            m_p = p;
            if (StartsWith(p, "<?xml", true) || StartsWith(p, "<!--", false) || StartsWith(p, "<![CDATA[", false) ||
                StartsWith(p, "<!", false) || !(IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_'))
            {
                result = Node(false);
                if (result != kOk) return result;
                continue;
            }
            result = StartTag(name, opened);
            if (result != kOk) return result;
            if (opened) open.push_back(name);
        }
        return kOk;
    }

    const char* m_p;
    int m_limit;
    bool m_utf8 = false;
    bool m_encodingKnown = false;
    bool m_stopped = false;
};

// The whole file as TinyXML's loader prepares it: cut at the first NUL, line
// ends made line feeds, padded with terminators.
enum class ReadResult
{
    kOk,
    kFailed,
    kTooLarge,
};

ReadResult ReadDocumentText(const char* path, uint64_t maximum, std::string& text)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ReadResult::kFailed;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return ReadResult::kFailed;
    }
    if (static_cast<uint64_t>(info.st_size) > maximum)
    {
        ::close(fd);
        return ReadResult::kTooLarge;
    }
    std::string raw;
    raw.resize(static_cast<size_t>(info.st_size));
    size_t used = 0;
    for (;;)
    {
        if (used == raw.size())
        {
            // The file grew since fstat: go on, but never past the limit.
            if (used > maximum)
            {
                ::close(fd);
                return ReadResult::kTooLarge;
            }
            raw.resize(used + 4096);
        }
        const ssize_t n = ::read(fd, raw.data() + used, raw.size() - used);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::kFailed;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (used > maximum) return ReadResult::kTooLarge;
    raw.resize(used);

    text.clear();
    text.reserve(used + 8);
    for (size_t i = 0; i < used && raw[i] != '\0'; ++i)
    {
        if (raw[i] == '\r')
        {
            text.push_back('\n');
            if (i + 1 < used && raw[i + 1] == '\n') ++i;
        }
        else
        {
            text.push_back(raw[i]);
        }
    }
    text.append(8, '\0');
    return ReadResult::kOk;
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes the document beside `path` and renames it over the old file once it
// is safely on disk.
bool SaveDocument(const TiXmlDocument& document, const std::string& path)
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
    bool ok = document.SaveFile(file);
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
    m_document = new TiXmlDocument();
}

bool VXMLFileIOTinyXml::OpenFileForRead(const char* path)
{
    Reset();
    if (!path) return false;
    std::string text;
    const uint64_t maximum = VXMLFile::GetMaximumFileSize();
    switch (ReadDocumentText(path, maximum, text))
    {
    case ReadResult::kFailed:
        return false;
    case ReadResult::kTooLarge:
        VLog::Trace("VXMLFile: \"%s\" is larger than %llu bytes, not read\n", path,
                    static_cast<unsigned long long>(maximum));
        return false;
    case ReadResult::kOk:
        break;
    }
    switch (DepthScanner(text.c_str(), VXMLFile::kMaximumDepth).Run())
    {
    case DepthScanner::kTooDeep:
        VLog::Trace("VXMLFile: \"%s\" nests elements deeper than %d levels, not read\n", path,
                    VXMLFile::kMaximumDepth);
        return false;
    case DepthScanner::kMalformed:
        return false;
    case DepthScanner::kOk:
        break;
    }
    m_document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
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
    if (m_mode == kWriting) result = SaveDocument(*m_document, m_path);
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
    if (!element || !name) return false;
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

bool VXMLFile::Load(const SString& path, SerializationNode& root)
{
    VXMLFileIOTinyXml cursor;
    if (!cursor.OpenFileForRead(path.CString())) return false;
    if (!cursor.OpenFirstChildElement(root.GetClassName().CString())) return false;
    if (!ReadAttributes(cursor, root, false)) return false;
    if (!ReadChildren(cursor, root, false)) return false;
    if (!cursor.CloseChild()) return false;
    return cursor.CloseFile();
}

bool VXMLFile::Save(const SString& path, SerializationNode& root)
{
    VXMLFileIOTinyXml cursor;
    if (!cursor.OpenFileForWrite(path.CString())) return false;
    if (!WriteChild(cursor, root)) return false; // nothing reaches the disk
    return cursor.CloseFile();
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
