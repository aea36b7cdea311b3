#include "BrowserNames.h"

#include <string>

namespace BrowserNames {

namespace {

// Length of the valid UTF-8 sequence at text[i] (overlong forms, surrogates
// and code points past U+10FFFF are invalid); 0 when there is none.
size_t SequenceLength(const std::string& text, size_t i)
{
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned minimum;
    unsigned codePoint;
    if ((lead & 0xE0) == 0xC0)
    {
        length = 2, minimum = 0x80, codePoint = lead & 0x1Fu;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3, minimum = 0x800, codePoint = lead & 0x0Fu;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
    }
    else
    {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    // The C1 controls.
    if (codePoint >= 0x80 && codePoint <= 0x9F) return 0;
    return length;
}

// Characters kept whole; everything unsafe becomes "_".
std::string Clean(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
        {
            out += (c < 0x20 || c == 0x7F || c == '/') ? '_' : static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = SequenceLength(text, i);
        if (length == 0)
        {
            out += '_';
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    for (char& c : out)
    {
        if (c != '.') break;
        c = '_';
    }
    return out;
}

// The longest prefix of at most `bytes` bytes that ends at a character boundary.
std::string CutAtBoundary(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

} // namespace

VFoundation::SString SafeFileName(const VFoundation::SString& text, const VFoundation::SString& extension)
{
    std::string ext = Clean(extension.StdString());
    // An extension that would leave no room for a name is cut too.
    ext = CutAtBoundary(ext, kMaximumFileNameBytes / 2);
    std::string name = Clean(text.StdString());
    if (name.empty()) name = "Untitled";
    const size_t room = kMaximumFileNameBytes - (ext.empty() ? 0 : ext.size() + 1);
    name = CutAtBoundary(name, room);
    if (!ext.empty()) name += "." + ext;
    return VFoundation::SString(name);
}

} // namespace BrowserNames
