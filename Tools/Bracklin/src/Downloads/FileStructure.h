#pragma once
// One file of a download package: its path relative to the package folder
// and the values the downloaded file must match. "Size" and "SHA256" are
// written after "CRC" and read when present, so older packages still read.

#include "FileDownloader.h"
#include "SString.h"
#include "VObject.h"

#include <cstdint>
#include <string>

class FileStructure : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(FileStructure)

    explicit FileStructure(const VFoundation::SString& filePath = "", uint32_t crc = 0,
                           VFoundation::VClass* cls = nullptr);

    // Store: the child VString "FilePath", then "CRC" (and "Size" and
    // "SHA256" when set). Restore: each only when it is there; a value that
    // is no number of its type, or no SHA-256 in lower-case hex, marks the
    // record invalid.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    const VFoundation::SString& GetFilePath() const { return m_filePath; }
    uint32_t GetCRC() const { return m_crc; }
    bool HasCRC() const { return m_hasCRC; }
    void SetSize(uint64_t size)
    {
        m_size = size;
        m_hasSize = true;
    }
    void SetSHA256(const std::string& digest) { m_sha256 = digest; }
    bool IsValid() const { return m_valid; }
    // The checks a download of this file makes.
    VInternet::FileChecks GetChecks() const;

    static bool IsSHA256Text(const std::string& text);

private:
    VFoundation::SString m_filePath;
    uint32_t m_crc = 0;
    bool m_hasCRC = false;
    uint64_t m_size = 0;
    bool m_hasSize = false;
    std::string m_sha256;
    bool m_valid = true;
};
