#include "VXMLFileReader.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace VFoundation {

namespace XMLReading {

namespace {

// TinyXML's table of UTF-8 sequence lengths: in UTF-8 documents it steps
// through texts and quoted values by it, so a lead byte hides the markup
// byte after it.
struct TinyXmlSteps : TiXmlBase
{
    static int Length(unsigned char lead) { return utf8ByteTable[lead]; }
};

bool IsNameStart(unsigned char c) { return c >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWith(const char* p, const char* end, std::string_view tag, bool ignoreCase)
{
    if (static_cast<size_t>(end - p) < tag.size()) return false;
    for (const char c : tag)
    {
        const char b = *p++;
        if (ignoreCase ? (b | 0x20) != (c | 0x20) : b != c) return false;
    }
    return true;
}

const char* Find(const char* p, const char* end, std::string_view what)
{
    const void* found = ::memmem(p, static_cast<size_t>(end - p), what.data(), what.size());
    return found ? static_cast<const char*>(found) + what.size() : nullptr;
}

const char* After(const char* p, const char* end, char c)
{
    const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
    return found ? static_cast<const char*>(found) + 1 : nullptr;
}

// One pass of the limit check, with or without UTF-8 steps. Not a parser:
// it only finds where tags begin and end. Where it reads a byte otherwise
// than TinyXML would, TinyXML fails there and stops parsing, so the counts
// are never below what TinyXML reaches.
class LimitPass
{
public:
    LimitPass(const char* text, size_t length, bool utf8) : m_p(text), m_end(text + length), m_utf8(utf8) {}

    Measure Run(const Limits& limits)
    {
        int depth = 0;
        uint64_t elements = 0;
        uint64_t pairs = 0;
        while (m_p && m_p < m_end)
        {
            const char* open = static_cast<const char*>(std::memchr(m_p, '<', static_cast<size_t>(m_end - m_p)));
            if (!open) break;
            if (m_utf8)
            {
                const char* reached = Step(m_p, open);
                if (!reached) break;
                if (reached > open)
                {
                    m_p = reached; // the '<' is inside a character
                    continue;
                }
            }
            const char* p = open;
            if (StartsWith(p, m_end, "<!--", false))
            {
                m_p = Find(p + 4, m_end, "-->");
            }
            else if (StartsWith(p, m_end, "<![CDATA[", false))
            {
                m_p = Find(p + 9, m_end, "]]>");
            }
            else if (p + 1 < m_end && p[1] == '/')
            {
                depth = std::max(depth - 1, 0);
                m_p = After(p, m_end, '>');
            }
            else if (StartsWith(p, m_end, "<?xml", true))
            {
                // A quoted '>' in a declaration could end it or not, by
                // rules of TinyXML this pass does not follow.
                m_sawDeclaration = true;
                m_p = After(p, m_end, '>');
                const char* quoted = TagEnd(p + 1);
                if (m_p && quoted != m_p) return Measure::kMalformed;
            }
            else if (p + 1 < m_end && IsNameStart(static_cast<unsigned char>(p[1])))
            {
                if (++elements > limits.maximumElements) return Measure::kTooManyElements;
                uint64_t equals = 0;
                m_p = TagEnd(p + 1, &equals);
                if (equals > limits.maximumAttributes) return Measure::kTooManyAttributes;
                if (equals > limits.linearAttributes)
                {
                    pairs += equals * (equals - 1) / 2;
                    if (pairs > limits.maximumAttributePairs) return Measure::kTooManyAttributes;
                }
                if (m_p && m_p[-2] != '/' && ++depth > limits.maximumDepth) return Measure::kTooDeep;
            }
            else
            {
                m_p = After(p, m_end, '>'); // TinyXML reads other nodes up to '>'
            }
        }
        return Measure::kOk;
    }

    bool SawDeclaration() const { return m_sawDeclaration; }

private:
    // Steps through text from p as TinyXML does until `to` is reached or
    // passed; null where TinyXML fails on a byte.
    const char* Step(const char* p, const char* to) const
    {
        while (p < to)
        {
            const int length = TinyXmlSteps::Length(static_cast<unsigned char>(*p));
            if (length <= 0) return nullptr;
            p += length;
        }
        return p;
    }

    // The byte after the '>' that ends a tag, skipping quoted values; null
    // when the tag does not end. `equals` counts the '=' outside quotes.
    const char* TagEnd(const char* p, uint64_t* equals = nullptr) const
    {
        while (p < m_end)
        {
            const char c = *p;
            if (c == '>') return p + 1;
            if (c != '"' && c != '\'')
            {
                if (c == '=' && equals) ++*equals;
                ++p;
                continue;
            }
            ++p;
            if (!m_utf8)
            {
                p = After(p, m_end, c);
                if (!p) return nullptr;
                continue;
            }
            while (p < m_end && *p != c)
            {
                const int length = TinyXmlSteps::Length(static_cast<unsigned char>(*p));
                if (length <= 0) return nullptr;
                p += length;
            }
            if (p >= m_end) return nullptr;
            ++p;
        }
        return nullptr;
    }

    const char* m_p;
    const char* m_end;
    bool m_utf8;
    bool m_sawDeclaration = false;
};

} // namespace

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
    Take(std::move(bytes), used);
    return Result::kOk;
}

DocumentText::Result DocumentText::Assign(const char* bytes, size_t length, uint64_t maximumSize)
{
    m_bytes.reset();
    m_length = 0;
    if (!bytes && length) return Result::kFailed;
    if (static_cast<uint64_t>(length) > maximumSize) return Result::kTooLarge;
    std::unique_ptr<char[]> copy(new char[length + kPadding]);
    if (length) std::memcpy(copy.get(), bytes, length);
    Take(std::move(copy), length);
    return Result::kOk;
}

void DocumentText::Take(std::unique_ptr<char[]> bytes, size_t used)
{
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
}

Measure MeasureDocument(const char* text, size_t length, const Limits& limits)
{
    // TinyXML steps through UTF-8 after a byte-order mark or a declaration
    // that names UTF-8 or no encoding, and byte by byte otherwise. Where
    // either may apply, both readings must stay in bounds.
    LimitPass bytes(text, length, false);
    const Measure measure = bytes.Run(limits);
    if (measure != Measure::kOk) return measure;
    const bool bom = length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0;
    if (!bom && !bytes.SawDeclaration()) return Measure::kOk;
    return LimitPass(text, length, true).Run(limits);
}

} // namespace XMLReading

} // namespace VFoundation
