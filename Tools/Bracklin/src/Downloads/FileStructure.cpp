#include "FileStructure.h"

#include "SerializationNode.h"
#include "VString.h"

#include <cerrno>
#include <cstdlib>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(FileStructure, VFoundation::VObject)

namespace {

const SString kFilePath("FilePath");
const SString kCRC("CRC");
const SString kSize("Size");
const SString kSHA256("SHA256");

bool ParseUnsigned(const SString& text, uint64_t maximum, uint64_t& value)
{
    const char* start = text.CString();
    if (*start < '0' || *start > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(start, &end, 10);
    if (errno != 0 || *end != '\0' || parsed > maximum) return false;
    value = parsed;
    return true;
}

} // namespace

// A record made with a path carries its CRC; New's empty one gets its values
// from the restore.
FileStructure::FileStructure(const SString& filePath, uint32_t crc, VFoundation::VClass* cls)
    : VObject(cls ? cls : FileStructure::TheClass()), m_filePath(filePath), m_crc(crc), m_hasCRC(!filePath.IsEmpty())
{
}

bool FileStructure::IsSHA256Text(const std::string& text)
{
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void FileStructure::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        VString path(m_filePath);
        node.AddChildNode(kFilePath, static_cast<VFoundation::VObject*>(&path));
        node.SetAttribute(kCRC, m_crc);
        if (m_hasSize) node.SetAttribute(kSize, m_size);
        if (!m_sha256.empty()) node.SetAttribute(kSHA256, SString(m_sha256));
        return;
    }
    if (SerializationNode* child = node.GetChildWithClassAndInstanceName("VString", kFilePath))
    {
        VString path;
        path.Serialize(*child, mode);
        m_filePath = path;
    }
    SString text;
    uint64_t value = 0;
    if (node.GetAttributeAsStringIfExists(kCRC, text))
    {
        m_valid = m_valid && ParseUnsigned(text, 0xFFFFFFFFu, value);
        m_crc = static_cast<uint32_t>(value);
        m_hasCRC = true;
    }
    if (node.GetAttributeAsStringIfExists(kSize, text))
    {
        m_valid = m_valid && ParseUnsigned(text, UINT64_MAX, value);
        m_size = value;
        m_hasSize = true;
    }
    if (node.GetAttributeAsStringIfExists(kSHA256, text))
    {
        m_valid = m_valid && IsSHA256Text(text.StdString());
        m_sha256 = text.StdString();
    }
}

VInternet::FileChecks FileStructure::GetChecks() const
{
    VInternet::FileChecks checks;
    checks.hasCRC = m_hasCRC;
    checks.crc = m_crc;
    checks.hasSize = m_hasSize;
    checks.size = m_size;
    checks.sha256 = m_sha256;
    return checks;
}
