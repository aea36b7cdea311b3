/*
 * Declares the state that RIFF-based models share: one chunked file, a status code and a list of
 * chunks carried along as raw bytes. Load and Save are virtual, and derived models fill or write
 * the same protected members. The file and the status are mutable so that a const Save can work
 * with them.
 */
#pragma once
// Base of file models stored in the RIFF container: the chunked file, a
// status code, the model's path and the chunks kept without interpretation.

#include "SString.h"
#include "VAIFile.h"
#include "VData.h"
#include "VObject.h"
#include "VObjectArray.h"

namespace VAudio {

using VFoundation::SString;
using VFoundation::VClass;
using VFoundation::VData;
using VFoundation::VObject;
using VFoundation::VObjectRef;

class VRiffFile : public VObject
{
public:
    V_DECLARE_CLASS(VRiffFile)

    static constexpr uint32_t CHUNKID_GLOBAL = VFoundation::AIFileFourCC("RIFF");

    class RiffChunk : public VObject
    {
    public:
        V_DECLARE_CLASS(RiffChunk)
        explicit RiffChunk(VClass* cls = nullptr);
        // Four raw characters without a terminator; not to be passed on as a C string.
        char id[4] = {0, 0, 0, 0};
        // Taken from the block when the chunk is added, and 0 without one.
        uint32_t length = 0;
        VObjectRef<VData> data;
    };

    explicit VRiffFile(VClass* cls = nullptr);
    ~VRiffFile() override;

    virtual bool Save(const SString& path) const;
    virtual bool Load(const SString& path);

    void FreeMem();
    bool IsAudioBufferInit() const { return audioBufferReady; }
    bool Open(const SString& path, int mode);
    bool IsFileOpen() const { return file.IsOpen(); }
    bool Close();
    bool XBufferAdd(const char* id, VObjectRef<VData> data, bool share);

    int32_t GetStatus() const { return status; }
    const VFoundation::VObjectArrayTmpl<RiffChunk>& ExtraChunks() const { return *extraChunks; }
    const SString& GetPath() const { return path; }

protected:
    VObjectRef<VFoundation::VObjectArrayTmpl<RiffChunk>> extraChunks;
    mutable VFoundation::VAIFile file;
    // 0 means success; any other value makes Open, Load and Close answer false.
    mutable int32_t status = 0;
    bool audioBufferReady = false;
    char headerId[4] = {0, 0, 0, 0};
    uint32_t headerLength = 0;
    SString path;
};

} // namespace VAudio
