/*
 * Implements the plumbing shared by RIFF file models: opening and closing the chunked file,
 * reading the leading headers, and keeping uninterpreted chunks in an array. Failures are recorded
 * in status, and most methods answer whether it is 0. Closing or freeing empties the kept chunks,
 * so a caller must be done with them first.
 */
#include "VRiffFile.h"

#include <cstring>

namespace VAudio {

using namespace VFoundation;

V_IMPLEMENT_CLASS(VRiffFile::RiffChunk, VObject)

V_IMPLEMENT_CLASS_RECORD(VRiffFile, VObject, "VRiffFile")
V_IMPLEMENT_CLASS_NO_FACTORY(VRiffFile)
void VRiffFile::InitializeClass()
{
    RiffChunk::TheClass();
}
void VRiffFile::UninitializeClass() {}

VRiffFile::RiffChunk::RiffChunk(VClass* cls) : VObject(cls ? cls : RiffChunk::TheClass()) {}

VRiffFile::VRiffFile(VClass* cls)
    : VObject(cls ? cls : VRiffFile::TheClass()), extraChunks(MakeRef<VObjectArrayTmpl<RiffChunk>>(0))
{
}

VRiffFile::~VRiffFile() = default;

// The base knows no sample layout, so it writes nothing and answers false; a derived model
// overrides it.
bool VRiffFile::Save(const SString&) const
{
    return false;
}

void VRiffFile::FreeMem()
{
    extraChunks->RemoveAllObjects();
}

bool VRiffFile::Open(const SString& filePath, int mode)
{
    if (!file.Open(filePath.CString(),
                   uint32_t(mode) | kAIFileChunkSafe | kAIFileLittleEndian | kAIFilePadToEven))
    {
        status = 2;
        return false;
    }
    return status == 0;
}

bool VRiffFile::Close()
{
    if (IsFileOpen())
        file.Close();
    extraChunks->RemoveAllObjects();
    return status == 0;
}

// Reads the RIFF header, the four-byte form type and the header of the first chunk inside, whose
// id and length go to headerId and headerLength. On success the file stays open for further
// reading.
bool VRiffFile::Load(const SString& filePath)
{
    path = filePath;
    if (!file.Open(filePath.CString(), kAIFileRead | kAIFileChunkSafe | kAIFileLittleEndian | kAIFilePadToEven))
    {
        status = 2;
        return false;
    }
    uint32_t id = 0, length = 0;
    if (!file.ReadChunkHeader(&id, &length))
    {
        status = 3;
        return false;
    }
    if (id != CHUNKID_GLOBAL)
    {
        status = 6;
        return false;
    }
    uint8_t form[4];
    if (!file.Read(form, 4) || !file.ReadChunkHeader(&id, &length))
    {
        status = 3;
        return false;
    }
    const char chars[4] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
    std::memcpy(headerId, chars, 4);
    headerLength = length;
    return status == 0;
}

bool VRiffFile::XBufferAdd(const char* id, VObjectRef<VData> data, bool share)
{
    status = 0;
    VObjectRef<RiffChunk> chunk = MakeRef<RiffChunk>();
    // Stops at the fourth character or the terminator, so "ab" is stored as a, b, 0, 0.
    for (int i = 0; i < 4 && id && id[i]; ++i)
        chunk->id[i] = id[i];
    chunk->data = share || !data ? data : data->Copy();
    chunk->length = chunk->data ? static_cast<uint32_t>(chunk->data->Length()) : 0;
    extraChunks->AddObjectTyped(chunk);
    return status == 0;
}

} // namespace VAudio
