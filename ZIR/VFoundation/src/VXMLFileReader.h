#pragma once
// The reading half of VXMLFile, private to it: the file's bytes as TinyXML's
// loader prepares them, the depth and element count a parse would reach, and
// a direct reader that builds the serialization tree from the bytes in one
// pass for the documents it knows to read exactly as TinyXML reads them.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace VFoundation {

class SerializationNode;

namespace XMLReading {

struct Limits
{
    int maximumDepth;
    uint64_t maximumElements;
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
    const char* Text() const { return m_bytes.get(); }
    size_t Length() const { return m_length; }

private:
    std::unique_ptr<char[]> m_bytes;
    size_t m_length = 0;
};

enum class Measure
{
    kOk,
    kTooDeep,
    kTooManyElements,
    kMalformed,
};

// The nesting depth and element count TinyXML's parse of the text would
// reach, found by following its tokenizing rules without building anything.
// TinyXML recurses once per level and builds every element, so both are
// checked before it parses.
Measure MeasureDocument(const char* text, const Limits& limits);

enum class Outcome
{
    kRead,            // `into` holds the root element's attributes and children
    kNoRoot,          // well-formed, but no top-level element has the root's name
    kTooDeep,
    kTooManyElements,
    kUnsure,          // something this reader leaves to TinyXML; `into` is to be dropped
};

// Reads the document straight into `into`, whose class name picks the root
// element (ASCII case aside). Only the plain forms of XML are read here;
// anything else (CDATA, unknown entities, declarations inside elements,
// character references to NUL, malformed text) gives kUnsure, and the caller
// reads the document through TinyXML instead, so the result never differs
// from TinyXML's. Throws std::bad_alloc when memory runs out.
Outcome ReadDocument(const char* text, SerializationNode& into, const Limits& limits);

} // namespace XMLReading

} // namespace VFoundation
