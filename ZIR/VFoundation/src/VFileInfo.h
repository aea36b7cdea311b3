#pragma once
// The description of one directory entry, as listings hand it out.

#include "SString.h"
#include "VObject.h"

#include <cstdint>

namespace VFoundation {

class VFileInfo : public VObject
{
public:
    V_DECLARE_CLASS(VFileInfo)

    explicit VFileInfo(VClass* cls = nullptr);
    ~VFileInfo() override;

    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    // Compares everything but isSymDirectory, creationDate and accessDate.
    bool IsEqual(const VObject& other) const override;

    SString filename;
    bool isDirectory;
    bool isSymDirectory;
    bool isWritable;
    bool isReadable;
    bool isHidden;
    bool isSymlink;
    uint64_t lengthInBytes;
    // Whole seconds since 1970-01-01 00:00 UTC.
    uint64_t modificationDate;
    uint64_t creationDate;
    uint64_t accessDate;
};

} // namespace VFoundation
