#pragma once
// The reading half of VXMLFile, private to it: the file's bytes as TinyXML's
// loader prepares them, and the caps a document must meet before TinyXML
// parses it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace VFoundation {

namespace XMLReading {

struct Limits
{
    int maximumDepth;
    uint64_t maximumElements;
    uint64_t maximumAttributes; // on one element
    // The pairs of attributes TinyXML compares on the elements holding more
    // than linearAttributes, summed over the document.
    uint64_t maximumAttributePairs;
    uint64_t linearAttributes;
};

// The whole file in one buffer: cut at the first NUL, every CR LF and lone CR
// made a line feed (in place), followed by terminators so that a character
// step of up to four bytes never runs past the end.
class DocumentText
{
public:
    enum class Result
    {
        kOk,
        kFailed,
        kTooLarge,
    };
    static constexpr size_t kPadding = 8;

    Result Read(const char* path, uint64_t maximumSize);
    // The same preparation of bytes held in memory (a host's chunk).
    Result Assign(const char* bytes, size_t length, uint64_t maximumSize);
    const char* Text() const { return m_bytes.get(); }
    size_t Length() const { return m_length; }

private:
    // Cuts, folds line ends and pads the `used` bytes read into `bytes`.
    void Take(std::unique_ptr<char[]> bytes, size_t used);

    std::unique_ptr<char[]> m_bytes;
    size_t m_length = 0;
};

enum class Measure
{
    kOk,
    kTooDeep,
    kTooManyElements,
    kTooManyAttributes,
    kMalformed,
};

// Bounds of the nesting depth, element count and attributes on one element a
// TinyXML parse of the text would reach, found from where tags begin and end
// (an attribute needs an '=' outside quotes), and the attribute pairs of the
// document's wide elements. TinyXML recurses once per level, builds every
// element and compares each attribute with the element's earlier ones, so
// all of them are checked before it parses. The
// bounds may exceed what TinyXML reaches in broken documents, never fall
// short of it; a declaration with a quoted '>' is kMalformed.
Measure MeasureDocument(const char* text, size_t length, const Limits& limits);

} // namespace XMLReading

} // namespace VFoundation
