#pragma once
// XML files of serialization trees: a node is an element named by its class
// name, its instance name and version are the attributes "name" and "version",
// its attributes follow in name order, its children are child elements.
// TinyXML parses and prints: a load reads the file into one buffer, checks
// its caps, lets TinyXML parse the buffer and moves TinyXML's texts into the
// tree; a save builds TinyXML elements from the tree, lets TinyXML's printer
// print them and replaces the file atomically.

#include "SString.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace VFoundation {

namespace XMLReading {
class DocumentText;
}

class SerializationNode;

// Walks a TinyXML document element by element, reading or writing.
class VXMLFileIOTinyXml
{
public:
    VXMLFileIOTinyXml();
    virtual ~VXMLFileIOTinyXml();
    VXMLFileIOTinyXml(const VXMLFileIOTinyXml&) = delete;
    VXMLFileIOTinyXml& operator=(const VXMLFileIOTinyXml&) = delete;

    bool OpenFileForRead(const char* path);
    // Resets the reader and parses the bytes held in memory (a final NUL is
    // not needed); on success the reader is open at the document.
    bool ParseData(const void* data, size_t length);
    bool OpenFileForWrite(const char* path);
    bool CloseFile();

    bool OpenFirstChildElement(const char* name);
    bool OpenNextSiblingElement(const char* name);
    bool OpenFirstChildText();
    bool OpenElement(const char* name, bool first);
    bool OpenText(bool first);
    bool CloseChild();

    const char* GetNodeName() const;
    // False when the current node is not an element or the name is empty.
    bool WriteAttribute(const char* name, const char* value);
    bool ReadAllAttributes(std::map<std::string, std::string>& attributes) const;
    bool ReadText(const char*& text) const;

    // Elements between the document and the current node (0 on the document).
    int GetDepth() const { return m_depth; }

private:
    // Parses a file's text; `path` names it in trace lines.
    bool ParseText(const char* path, const XMLReading::DocumentText& text);

    enum Mode : int32_t
    {
        kClosed = 0,
        kReading = 1,
        kWriting = 2,
    };

    void Reset();

    TiXmlDocument* m_document;
    TiXmlNode* m_current;
    Mode m_mode;
    std::string m_path;
    int m_depth;
};

class VXMLFile
{
public:
    // The attribute under which an element's text content arrives.
    static constexpr const char kChildTextTag[] = "child-text";
    // Deeper files are refused: parsing and walking them recurse per level.
    static constexpr int kMaximumDepth = 256;
    static constexpr uint64_t kDefaultMaximumFileSize = 64ULL * 1024 * 1024;
    // Every element costs a node: a small file of many tiny elements would
    // otherwise take gigabytes.
    static constexpr uint64_t kDefaultMaximumElementCount = 1000000;
    // TinyXML checks each attribute against the element's earlier ones (a
    // walk of a list, about 8 ns a pair): tens of thousands on one element
    // take seconds, and so do hundreds of elements of thousands each. One
    // element holds at most kMaximumAttributesPerElement; the elements with
    // more than kLinearAttributes (a step, the widest element a file holds
    // many of, has 94) hold at most kMaximumAttributePairs pairs between them
    // in one document: those of one element at the cap, about 70 ms of
    // TinyXML's comparing.
    static constexpr uint64_t kMaximumAttributesPerElement = 4096;
    static constexpr uint64_t kLinearAttributes = 128;
    static constexpr uint64_t kMaximumAttributePairs = kMaximumAttributesPerElement * (kMaximumAttributesPerElement - 1) / 2;

    // False, with the node as it was, when the file cannot be read, is no
    // XML, has no root element of the node's class name, breaks a cap or
    // does not fit in memory.
    static bool Load(const SString& path, SerializationNode& root);
    // Writes beside the old file and renames over it, so a failed save leaves
    // the old file as it was. A tree deeper than kMaximumDepth, or with an
    // attribute without a name, is refused: no reader would take the file.
    // Both: any thread; different threads may load and save different files
    // at once.
    static bool Save(const SString& path, SerializationNode& root);
    // The memory road: the bytes Save would write, and the reading of such
    // bytes under the same caps (the size cap counts the bytes given).
    static bool SaveToText(SerializationNode& root, std::string& text);
    static bool LoadFromText(const char* bytes, size_t length, SerializationNode& root);
    // The same road for an XML text: the root element must have the node's
    // class name; keepVersion leaves "version" an ordinary attribute. An
    // empty text fails.
    static bool LoadInMemory(const SString& text, SerializationNode& node, bool keepVersion);

    static bool ReadAttributes(VXMLFileIOTinyXml& cursor, SerializationNode& node, bool keepVersion);
    static bool ReadChildren(VXMLFileIOTinyXml& cursor, SerializationNode& node, bool keepVersion);
    static bool WriteChild(VXMLFileIOTinyXml& cursor, SerializationNode& node);

    // Caps of this thread's loads and saves while it lives, in place of the
    // process's defaults, for a kind of file that is far larger than the rest
    // (an instrument's whole state). A process-wide cap set away from its
    // default (a test's) still holds. Nests.
    class ScopedCaps
    {
    public:
        ScopedCaps(uint64_t bytes, uint64_t elements);
        ~ScopedCaps();
        ScopedCaps(const ScopedCaps&) = delete;
        ScopedCaps& operator=(const ScopedCaps&) = delete;

    private:
        uint64_t m_previousBytes;
        uint64_t m_previousElements;
    };

    // Larger files are refused before they are read (bytes).
    static void SetMaximumFileSize(uint64_t bytes);
    static uint64_t GetMaximumFileSize();
    // Files with more elements are refused before the tree grows further.
    static void SetMaximumElementCount(uint64_t elements);
    static uint64_t GetMaximumElementCount();

private:
    static bool LoadInto(const SString& path, SerializationNode& root);
    static bool LoadFromText(const char* bytes, size_t length, SerializationNode& root, bool keepVersion);
    static bool LoadDocument(XMLReading::DocumentText& text, const char* name, SerializationNode& root,
                             bool keepVersion);
};

} // namespace VFoundation
