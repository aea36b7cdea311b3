#include "VXMLFileReader.h"

#include "SerializationNode.h"
#include "VXMLFile.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VFoundation {

namespace XMLReading {

namespace {

// TinyXML's own character tables and conversions, so that both readers step
// through text alike.
struct TinyXmlRules : TiXmlBase
{
    static int Utf8Length(unsigned char lead) { return utf8ByteTable[lead]; }
    static int Utf8Encode(unsigned long code, char* out)
    {
        int length = 0;
        ConvertUTF32ToUTF8(code, out, &length);
        return length;
    }
};

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlpha(unsigned char c) { return c >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlphaNum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
bool IsNameStart(unsigned char c) { return IsAlpha(c) || c == '_'; }
bool IsNameByte(unsigned char c) { return IsAlphaNum(c) || c == '_' || c == '-' || c == '.' || c == ':'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

// Prefix test that stops at the text's terminator.
bool StartsWith(const char* p, const char* tag, bool ignoreCase)
{
    for (; *tag; ++p, ++tag)
    {
        if (!*p) return false;
        if (ignoreCase ? Lower(*p) != Lower(*tag) : *p != *tag) return false;
    }
    return true;
}
// TinyXML's white-space skip: with UTF-8 it also passes over byte-order
// marks and the two non-characters U+FFFE and U+FFFF.
const char* SkipSpace(const char* p, bool utf8)
{
    for (;;)
    {
        const unsigned char c = Byte(p);
        if (IsSpace(c))
        {
            ++p;
            continue;
        }
        if (c == 0xEF && utf8)
        {
            const unsigned char c1 = Byte(p + 1), c2 = Byte(p + 2);
            if ((c1 == 0xBB && c2 == 0xBF) || (c1 == 0xBF && (c2 == 0xBE || c2 == 0xBF)))
            {
                p += 3;
                continue;
            }
        }
        return p;
    }
}

bool StartsWith(const char* p, std::string_view tag)
{
    for (const char c : tag)
        if (*p++ != c) return false; // a terminator differs from every name byte
    return true;
}

// ---------------------------------------------------------------------------
// Depth and element count, measured before TinyXML parses a document. The
// scan follows TinyXML's tokenizing rules (which bytes start and end tags,
// quoted values, comments, character steps of UTF-8 text), so what it finds
// is what TinyXML would reach.

class DocumentMeasure
{
public:
    DocumentMeasure(const char* text, const Limits& limits) : m_p(text), m_limits(limits) {}

    Measure Run()
    {
        const unsigned char* u = reinterpret_cast<const unsigned char*>(m_p);
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) m_utf8 = m_encodingKnown = true;
        m_p = SkipSpace(m_p);
        while (*m_p)
        {
            if (*m_p != '<') return Measure::kOk; // TinyXML stops at top-level text
            const Measure result = Node(true);
            if (result != Measure::kOk) return result;
            if (m_stopped) return Measure::kOk;
            m_p = SkipSpace(m_p);
        }
        return Measure::kOk;
    }

private:
    const char* SkipSpace(const char* p) const { return XMLReading::SkipSpace(p, m_utf8); }

    static const char* ReadName(const char* p)
    {
        if (!IsNameStart(Byte(p))) return nullptr;
        while (*p && IsNameByte(Byte(p))) ++p;
        return p;
    }

    // One character step of TinyXML's text reading; null where TinyXML fails.
    // `out` receives the decoded byte of a one-byte step (for the encoding
    // declaration), or nothing.
    const char* Step(const char* p, std::string* out) const
    {
        int length = m_utf8 ? TinyXmlRules::Utf8Length(Byte(p)) : 1;
        if (length == 0) return nullptr;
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
        while (*p && !IsSpace(Byte(p)) && *p != '/' && *p != '>')
        {
            if (*p == '\'' || *p == '"') return nullptr;
            if (value) value->push_back(*p);
            ++p;
        }
        return p;
    }

    static bool IsOtherNode(const char* p)
    {
        return StartsWith(p, "<?xml", true) || StartsWith(p, "<!--", false) || StartsWith(p, "<![CDATA[", false) ||
               StartsWith(p, "<!", false) || !IsNameStart(Byte(p + 1));
    }

    // The node at m_p ('<' expected). Elements open a level; their content is
    // walked by the loop in Element.
    Measure Node(bool topLevel)
    {
        const char* p = m_p;
        if (StartsWith(p, "<?xml", true)) return Declaration(topLevel);
        if (StartsWith(p, "<!--", false)) return SkipTo(p + 4, "-->", topLevel);
        if (StartsWith(p, "<![CDATA[", false)) return SkipTo(p + 9, "]]>", topLevel);
        if (StartsWith(p, "<!", false) || !IsNameStart(Byte(p + 1))) return SkipTo(p + 1, ">", topLevel);
        return Element();
    }

    Measure SkipTo(const char* p, const char* end, bool topLevel)
    {
        const char* found = std::strstr(p, end);
        if (!found)
        {
            m_p = p + std::strlen(p);
            m_stopped = true;
            return topLevel ? Measure::kOk : Measure::kMalformed;
        }
        m_p = found + std::strlen(end);
        return Measure::kOk;
    }

    Measure Declaration(bool topLevel)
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
                return Measure::kOk;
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
                while (*p && *p != '>' && !IsSpace(Byte(p))) ++p;
            }
        }
        // TinyXML ends the document (or fails the element) here.
        m_stopped = true;
        return topLevel ? Measure::kOk : Measure::kMalformed;
    }

    // A start tag at m_p; returns with m_p after it. Sets `opened` when the
    // tag was not empty.
    Measure StartTag(std::string_view& name, bool& opened)
    {
        if (++m_elements > m_limits.maximumElements) return Measure::kTooManyElements;
        const char* p = SkipSpace(m_p + 1);
        const char* nameEnd = ReadName(p);
        if (!nameEnd || !*nameEnd) return Measure::kMalformed;
        name = std::string_view(p, static_cast<size_t>(nameEnd - p));
        p = nameEnd;
        for (;;)
        {
            p = SkipSpace(p);
            if (!*p) return Measure::kMalformed;
            if (*p == '/')
            {
                if (p[1] != '>') return Measure::kMalformed;
                m_p = p + 2;
                opened = false;
                return Measure::kOk;
            }
            if (*p == '>')
            {
                m_p = p + 1;
                opened = true;
                return Measure::kOk;
            }
            p = Attribute(p, nullptr);
            if (!p || !*p) return Measure::kMalformed;
        }
    }

    // An element and everything inside it, without recursion.
    Measure Element()
    {
        std::vector<std::string_view> open;
        std::string_view name;
        bool opened = false;
        Measure result = StartTag(name, opened);
        if (result != Measure::kOk || !opened) return result;
        open.push_back(name);
        while (!open.empty())
        {
            const char* withSpace = m_p;
            const char* p = SkipSpace(m_p);
            if (!*p) return Measure::kMalformed;
            if (*p != '<')
            {
                // Text runs to the next '<' at a character boundary.
                const char* q = withSpace;
                while (*q && *q != '<')
                {
                    q = Step(q, nullptr);
                    if (!q) return Measure::kMalformed;
                }
                if (!*q) return Measure::kMalformed;
                m_p = q;
                continue;
            }
            if (p[1] == '/')
            {
                const std::string_view top = open.back();
                if (!StartsWith(p + 2, top)) return Measure::kMalformed;
                p = SkipSpace(p + 2 + top.size());
                if (*p != '>') return Measure::kMalformed;
                m_p = p + 1;
                open.pop_back();
                continue;
            }
            m_p = p;
            if (IsOtherNode(p))
            {
                result = Node(false);
                if (result != Measure::kOk) return result;
                continue;
            }
            if (static_cast<int>(open.size()) >= m_limits.maximumDepth) return Measure::kTooDeep;
            result = StartTag(name, opened);
            if (result != Measure::kOk) return result;
            if (opened) open.push_back(name);
        }
        return Measure::kOk;
    }

    const char* m_p;
    Limits m_limits;
    uint64_t m_elements = 0;
    bool m_utf8 = false;
    bool m_encodingKnown = false;
    bool m_stopped = false;
};

// ---------------------------------------------------------------------------
// The direct reader. Each step mirrors the TinyXML step of the same name
// (white space, names, attribute values, text, tags); wherever TinyXML would
// fail, or do something this reader does not copy, it answers kUnsure.

struct Unsure
{
};

struct LimitReached
{
    Outcome outcome;
};

class DirectReader
{
public:
    DirectReader(const char* text, SerializationNode& into, const Limits& limits)
        : m_text(text), m_into(into), m_limits(limits)
    {
        const char* name = into.GetClassName().CString();
        m_rootName = std::string_view(name, std::strlen(name));
    }

    Outcome Run()
    {
        try
        {
            return Document();
        }
        catch (const Unsure&)
        {
            return Outcome::kUnsure;
        }
    }

private:
    using ChildPtr = SerializationNode::ChildPtr;

    struct Frame
    {
        SerializationNode* node;
        std::string_view name;
        bool takesText; // the first text becomes "child-text" (not for the root)
    };

    [[noreturn]] static void GiveUp() { throw Unsure(); }

    const char* SkipSpace(const char* p) const { return XMLReading::SkipSpace(p, m_utf8); }

    // A name and the byte after it (which must not be the end).
    static std::string_view ReadName(const char*& p)
    {
        const char* start = p;
        if (!IsNameStart(Byte(p))) GiveUp();
        while (IsNameByte(Byte(p))) ++p;
        if (!*p) GiveUp();
        return std::string_view(start, static_cast<size_t>(p - start));
    }

    // A character reference or one of the five entities at p ('&'); appends
    // the decoded bytes and returns the byte after the reference.
    const char* Entity(const char* p, std::string& out) const
    {
        if (p[1] == '#')
        {
            const bool hex = p[2] == 'x';
            const char* q = hex ? p + 3 : p + 2;
            unsigned long code = 0;
            int digits = 0;
            for (;; ++q, ++digits)
            {
                const char c = *q;
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    break;
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            }
            // TinyXML sums the digits in 32 bits and reads to the first ';'
            // anywhere after: only short, terminated references are taken.
            if (*q != ';' || digits == 0 || digits > (hex ? 7 : 9)) GiveUp();
            char bytes[4] = {static_cast<char>(code), 0, 0, 0};
            const int length = m_utf8 ? TinyXmlRules::Utf8Encode(code, bytes) : 1;
            for (int i = 0; i < length; ++i)
                if (bytes[i] == '\0') GiveUp(); // the cursor's texts would end there
            out.append(bytes, static_cast<size_t>(length));
            return q + 1;
        }
        static const struct
        {
            const char* text;
            size_t length;
            char value;
        } kEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
        for (const auto& entity : kEntities)
        {
            if (std::strncmp(entity.text, p, entity.length) == 0)
            {
                out.push_back(entity.value);
                return p + entity.length;
            }
        }
        GiveUp();
    }

    // Text up to `end` (a quote, or '<' for element text), entities decoded,
    // UTF-8 stepped as TinyXML steps it. Returns the position of `end`.
    const char* Text(const char* p, char end, std::string& out) const
    {
        const char* run = p;
        for (;;)
        {
            const unsigned char c = Byte(p);
            if (c == static_cast<unsigned char>(end))
            {
                out.append(run, static_cast<size_t>(p - run));
                return p;
            }
            if (c == 0) GiveUp();
            if (c == '&')
            {
                out.append(run, static_cast<size_t>(p - run));
                p = Entity(p, out);
                run = p;
                continue;
            }
            if (c >= 0x80 && m_utf8)
            {
                const int length = TinyXmlRules::Utf8Length(c);
                if (length == 0) GiveUp();
                // A lead byte takes its whole sequence, whatever follows it.
                for (int i = 1; i < length; ++i)
                    if (p[i] == '\0') GiveUp();
                p += length;
                continue;
            }
            ++p;
        }
    }

    static bool IsBlank(const std::string& text)
    {
        for (const char c : text)
            if (!IsSpace(static_cast<unsigned char>(c))) return false;
        return true;
    }

    bool IsRootName(std::string_view name) const
    {
        if (name.size() != m_rootName.size()) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (Lower(name[i]) != Lower(m_rootName[i])) return false;
        return true;
    }

    // The element name of a start tag at p ('<' and a name byte); p moves
    // past it.
    std::string_view TagName(const char*& p) const
    {
        p = SkipSpace(p + 1);
        return ReadName(p);
    }

    // The rest of a start tag after its name: the attributes go into `node`.
    // Returns the byte after the tag; `opened` tells whether content and an
    // end tag follow.
    const char* TagAttributes(const char* p, SerializationNode& node, bool& opened)
    {
        bool sawName = false, sawVersion = false;
        std::string value;
        for (;;)
        {
            p = SkipSpace(p);
            if (!*p) GiveUp();
            if (*p == '/')
            {
                if (p[1] != '>') GiveUp();
                opened = false;
                return p + 2;
            }
            if (*p == '>')
            {
                opened = true;
                return p + 1;
            }
            const std::string_view attribute = ReadName(p);
            p = SkipSpace(p);
            if (*p != '=') GiveUp();
            p = SkipSpace(p + 1);
            value.clear();
            if (*p == '"' || *p == '\'')
            {
                p = Text(p + 1, *p, value) + 1;
                if (!*p) GiveUp();
            }
            else
            {
                const char* start = p;
                while (*p && !IsSpace(Byte(p)) && *p != '/' && *p != '>')
                {
                    if (*p == '"' || *p == '\'') GiveUp();
                    ++p;
                }
                if (!*p) GiveUp();
                value.assign(start, static_cast<size_t>(p - start));
            }
            // TinyXML refuses a second attribute of the same name.
            if (attribute == "name")
            {
                if (sawName) GiveUp();
                sawName = true;
                node.SetInstanceName(SString(std::move(value)));
            }
            else if (attribute == "version")
            {
                if (sawVersion) GiveUp();
                sawVersion = true;
                node.SetVersion(static_cast<unsigned int>(SerializationNode::ReadUnsigned(SString(value), UINT_MAX)));
            }
            else if (!node.AddLoadedAttribute(SString(std::string(attribute)), SString(std::move(value))))
            {
                GiveUp();
            }
            value = std::string();
        }
    }

    static bool IsOtherNode(const char* p)
    {
        return p[1] == '!' || p[1] == '?' || !IsNameStart(Byte(p + 1));
    }

    // A comment or unknown node at p ('<'); returns the byte after it.
    // Declarations and CDATA are left to TinyXML.
    static const char* OtherNode(const char* p)
    {
        if (StartsWith(p, "<?xml", true) || StartsWith(p, "<![CDATA[", false)) GiveUp();
        if (StartsWith(p, "<!--", false))
        {
            const char* end = std::strstr(p + 4, "-->");
            if (!end) GiveUp();
            return end + 3;
        }
        const char* end = std::strchr(p + 1, '>');
        if (!end) GiveUp();
        return end + 1;
    }

    // An element at p and everything inside it, without recursion. `node`
    // receives its attributes and children.
    const char* Element(const char* p, SerializationNode& node)
    {
        bool opened = false;
        CountElement(1);
        std::string_view name = TagName(p);
        p = TagAttributes(p, node, opened);
        if (!opened) return p;

        m_stack.clear();
        m_stack.push_back({&node, name, false});
        std::string text;
        const char* withSpace = p;
        for (;;)
        {
            p = SkipSpace(withSpace);
            if (!*p) GiveUp();
            Frame& top = m_stack.back();
            if (*p != '<')
            {
                text.clear();
                p = Text(withSpace, '<', text);
                if (top.takesText && !IsBlank(text))
                {
                    top.node->SetStringAttribute(SString(VXMLFile::kChildTextTag), SString(std::move(text)), nullptr);
                    text = std::string();
                    top.takesText = false;
                }
                withSpace = p;
                continue;
            }
            if (p[1] == '/')
            {
                if (!StartsWith(p + 2, top.name)) GiveUp();
                p = SkipSpace(p + 2 + top.name.size());
                if (*p != '>') GiveUp();
                ++p;
                CloseFrame();
                if (m_stack.empty()) return p;
                withSpace = p;
                continue;
            }
            if (IsOtherNode(p))
            {
                withSpace = OtherNode(p);
                continue;
            }
            CountElement(static_cast<int>(m_stack.size()) + 1);
            name = TagName(p);
            auto child = std::make_shared<SerializationNode>(SString(std::string(name)), SString(), 1);
            SerializationNode* childNode = child.get();
            p = TagAttributes(p, *childNode, opened);
            child->parent = top.node;
            PendingOf(m_stack.size()).push_back(std::move(child));
            if (opened) m_stack.push_back({childNode, name, true});
            withSpace = p;
        }
    }

    void CountElement(int depth)
    {
        if (++m_elements > m_limits.maximumElements) throw LimitReached{Outcome::kTooManyElements};
        if (depth > m_limits.maximumDepth) throw LimitReached{Outcome::kTooDeep};
    }

    // Children wait in one list per level until their parent closes, so each
    // parent gets its list in one allocation of the right size.
    std::vector<ChildPtr>& PendingOf(size_t level)
    {
        if (m_pending.size() < level) m_pending.resize(level);
        return m_pending[level - 1];
    }

    void CloseFrame()
    {
        const size_t level = m_stack.size();
        if (m_pending.size() >= level && !m_pending[level - 1].empty())
        {
            std::vector<ChildPtr>& pending = m_pending[level - 1];
            auto& children = m_stack.back().node->children;
            children.reserve(children.size() + pending.size());
            for (ChildPtr& child : pending) children.push_back(std::move(child));
            pending.clear();
        }
        m_stack.pop_back();
    }

    // The document's top level: declarations, comments and elements.
    Outcome Document()
    {
        const char* p = m_text;
        if (Byte(p) == 0xEF && Byte(p + 1) == 0xBB && Byte(p + 2) == 0xBF) m_utf8 = m_encodingKnown = true;
        p = SkipSpace(p);
        if (*p != '<') GiveUp(); // empty, or text only: TinyXML's error to report
        bool found = false;
        try
        {
            while (*p == '<')
            {
                if (StartsWith(p, "<?xml", true))
                {
                    p = Declaration(p);
                }
                else if (IsOtherNode(p))
                {
                    p = OtherNode(p);
                }
                else if (!found && IsRootName(ElementName(p)))
                {
                    found = true;
                    p = Element(p, m_into);
                }
                else
                {
                    // Read in full, as TinyXML does, then dropped.
                    SerializationNode other;
                    p = Element(p, other);
                }
                p = SkipSpace(p);
            }
        }
        catch (const LimitReached& reached)
        {
            return reached.outcome;
        }
        // TinyXML stops quietly at top-level text after the first node.
        return found ? Outcome::kRead : Outcome::kNoRoot;
    }

    std::string_view ElementName(const char* p) const
    {
        p = SkipSpace(p + 1);
        return ReadName(p);
    }

    // A declaration at the top level: only its encoding matters, and only the
    // first one's (when the text has no byte-order mark).
    const char* Declaration(const char* p)
    {
        p += 5;
        std::string encoding;
        bool sawEncoding = false;
        for (;;)
        {
            if (*p == '>') break;
            p = SkipSpace(p);
            if (!*p) GiveUp();
            const bool isEncoding = StartsWith(p, "encoding", true);
            if (isEncoding || StartsWith(p, "version", true) || StartsWith(p, "standalone", true))
            {
                ReadName(p);
                p = SkipSpace(p);
                if (*p != '=') GiveUp();
                p = SkipSpace(p + 1);
                if (*p != '"' && *p != '\'') GiveUp();
                std::string value;
                p = Text(p + 1, *p, value) + 1;
                if (!*p) GiveUp();
                if (isEncoding)
                {
                    encoding = std::move(value);
                    sawEncoding = true;
                }
            }
            else
            {
                while (*p && *p != '>' && !IsSpace(Byte(p))) ++p;
                if (!*p) GiveUp();
            }
        }
        if (!m_encodingKnown)
        {
            m_encodingKnown = true;
            m_utf8 = !sawEncoding || encoding.empty() || StartsWith(encoding.c_str(), "UTF-8", true) ||
                     StartsWith(encoding.c_str(), "UTF8", true);
        }
        return p + 1;
    }

    const char* m_text;
    SerializationNode& m_into;
    Limits m_limits;
    std::string_view m_rootName;
    bool m_utf8 = false;
    bool m_encodingKnown = false;
    uint64_t m_elements = 0;
    std::vector<Frame> m_stack;
    std::vector<std::vector<ChildPtr>> m_pending;
};

} // namespace

// ---------------------------------------------------------------------------

DocumentText::Result DocumentText::Read(const char* path, uint64_t maximumSize)
{
    m_bytes.reset();
    m_length = 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Result::kFailed;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Result::kFailed;
    if (static_cast<uint64_t>(info.st_size) > maximumSize) return Result::kTooLarge;

    size_t capacity = static_cast<size_t>(info.st_size);
    std::unique_ptr<char[]> bytes(new char[capacity + kPadding]);
    size_t used = 0;
    for (;;)
    {
        if (used == capacity)
        {
            // The file grew since fstat: go on, but never past the limit.
            if (used > maximumSize) return Result::kTooLarge;
            const size_t larger = capacity + capacity / 2 + 4096;
            std::unique_ptr<char[]> grown(new char[larger + kPadding]);
            std::memcpy(grown.get(), bytes.get(), used);
            bytes = std::move(grown);
            capacity = larger;
        }
        const ssize_t n = ::read(fd, bytes.get() + used, capacity - used);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return Result::kFailed;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    if (used > maximumSize) return Result::kTooLarge;

    char* text = bytes.get();
    if (const void* nul = std::memchr(text, '\0', used)) used = static_cast<size_t>(static_cast<const char*>(nul) - text);
    if (char* cr = static_cast<char*>(std::memchr(text, '\r', used)))
    {
        // CR LF and a lone CR become LF; the text only gets shorter.
        char* out = cr;
        const char* in = cr;
        const char* end = text + used;
        while (in < end)
        {
            if (*in == '\r')
            {
                *out++ = '\n';
                ++in;
                if (in < end && *in == '\n') ++in;
            }
            else
            {
                *out++ = *in++;
            }
        }
        used = static_cast<size_t>(out - text);
    }
    std::memset(text + used, 0, kPadding);
    m_bytes = std::move(bytes);
    m_length = used;
    return Result::kOk;
}

Measure MeasureDocument(const char* text, const Limits& limits)
{
    return DocumentMeasure(text, limits).Run();
}

Outcome ReadDocument(const char* text, SerializationNode& into, const Limits& limits)
{
    return DirectReader(text, into, limits).Run();
}

} // namespace XMLReading

} // namespace VFoundation
