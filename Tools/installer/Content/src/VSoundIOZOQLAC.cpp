/*
 * Writes and reads a big-endian chunked file of coded audio frames. Write codes the whole buffer
 * in memory and then stores the format, the frame index and the coded bytes. Open walks those
 * chunks, checks them against each other and keeps only the path, the format values, the index and
 * the place of the data. The three reads all go through Decode, which uses the index to find the
 * coded bytes, opens the file anew by its path and delivers interleaved 32-bit samples. Nothing
 * can be read until an Open has succeeded, and a failed Open leaves the reader empty.
 */
#include "VSoundIOZOQLAC.h"

#include "VException.h"
#include "VLog.h"
#include "VSound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace VAudio {

using namespace VFoundation;

namespace {

constexpr uint32_t kIdContainer = AIFileFourCC("ZOQC");
constexpr uint32_t kIdFormat = AIFileFourCC("fmt ");
constexpr uint32_t kIdIndex = AIFileFourCC("Indx");
constexpr uint32_t kIdData = AIFileFourCC("data");

// Each byte is widened before the shift, since a first byte of 0x80 or more would not fit a signed
// int when shifted by 24. The bytes 00 00 20 00 give 8192.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

const char* const VSoundIOZOQLAC::ms_extension = "zoqlac";

V_IMPLEMENT_CLASS(VSoundIOZOQLAC, ISoundIO)

VSoundIOZOQLAC::VSoundIOZOQLAC(VClass* cls)
    : ISoundIO(cls ? cls : VSoundIOZOQLAC::TheClass()), m_index(MakeRef<FrameIndex>())
{
}

VSoundIOZOQLAC::~VSoundIOZOQLAC() = default;

// Back to the state before any Open, with an index of no entries so that Lookup finds nothing.
// m_everOpened is left alone on purpose of Close, which reports it.
void VSoundIOZOQLAC::Forget()
{
    m_initialized = false;
    m_path.Clear();
    m_channels = 0;
    m_sampleRate = 0;
    m_bitsPerSample = 0;
    m_length = 0;
    m_index->Init(kIndexStep, 0);
    m_dataStart = 0;
    m_dataLength = 0;
}

bool VSoundIOZOQLAC::Open(const SString& path)
{
    Forget();
    const int fd = ::open(path.CString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        VLog::Trace("Error opening file at path: %s\n", path.CString());
        throw VException(1, this, "Error opening file");
    }
    struct stat info;
    const bool examined = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!examined)
        throw VException(1, this, "error fstating file");

    // The descriptor above only separates the failures that raise from those that return false;
    // the chunks are read through m_file.
    if (!m_file)
        m_file = std::make_unique<VAIFile>();
    if (!m_file->Open(path.CString(), kAIFileRead))
        return false;
    const int64_t fileLength = m_file->GetFileLength();
    uint8_t header[16];
    if (m_file->ReadAt(header, 8, 0) != 8 || BigEndian32(header) != kIdContainer)
    {
        m_file->Close();
        return false;
    }
    // Every chunk lies within the outer one, and the outer one within the file.
    const int64_t end = 8 + int64_t(BigEndian32(header + 4));
    bool haveFormat = false, haveIndex = false, haveData = false, sound = end <= fileLength;
    // Kept at full width until it is checked: cut to 16 bits first, a stored count of 65537 would
    // pass as 1.
    uint32_t channels = 0;
    // Chunks may come in any order, and ones with other ids are stepped over. Fewer than 8 bytes
    // left before the end cannot hold a chunk header and end the walk.
    for (int64_t at = 8; sound && at + 8 <= end;)
    {
        if (m_file->ReadAt(header, 8, at) != 8)
        {
            sound = false;
            break;
        }
        const uint32_t id = BigEndian32(header);
        const int64_t body = at + 8;
        const int64_t length = BigEndian32(header + 4);
        // Compared by subtraction from the end, so the body is known to lie inside the container
        // before it is read or its place stored.
        if (length > end - body)
        {
            sound = false;
            break;
        }
        // The 16 bytes overwrite the chunk header in the same array, which is why id and length
        // were taken out of it first.
        if (id == kIdFormat)
        {
            sound = length >= 16 && m_file->ReadAt(header, 16, body) == 16;
            m_bitsPerSample = BigEndian32(header);
            channels = BigEndian32(header + 4);
            m_length = BigEndian32(header + 8);
            m_sampleRate = BigEndian32(header + 12);
            haveFormat = sound;
        }
        else if (id == kIdIndex)
        {
            sound = m_index->Read(*m_file, body, uint64_t(length));
            haveIndex = sound;
        }
        else if (id == kIdData)
        {
            m_dataStart = body;
            m_dataLength = uint64_t(length);
            haveData = true;
        }
        // Chunks follow each other without padding, also after an odd length.
        at = body + length;
    }
    m_file->Close();

    // The index must be the one the format implies: one entry per step,
    // rising offsets that begin at 0 and stay within the coded bytes.
    sound = sound && haveFormat && haveIndex && haveData && channels >= 1 && channels <= 255 &&
            m_index->GetStep() == kIndexStep &&
            m_index->GetCount() == (uint64_t(m_length) + kIndexStep - 1) / kIndexStep;
    // Strictly rising offsets let Decode take the next entry as the end of a step. For 20000
    // frames the count above must be 3, with steps starting at frames 0, 8192 and 16384.
    const std::vector<uint32_t>& offsets = m_index->Offsets();
    for (size_t i = 0; sound && i < offsets.size(); ++i)
        sound = offsets[i] < m_dataLength && (i == 0 ? offsets[i] == 0 : offsets[i] > offsets[i - 1]);
    // The walk has already stored format values and index entries, so a refused file has to be
    // wiped again.
    if (!sound)
    {
        Forget();
        return false;
    }
    m_channels = uint16_t(channels);
    m_path = path;
    m_initialized = true;
    m_everOpened = true;
    return true;
}

// Holds no handle to release, since Open and Decode each close the file they use. The result tells
// whether any Open has succeeded so far, even if a later one failed.
bool VSoundIOZOQLAC::Close()
{
    return m_everOpened;
}

// Takes the bare extension only, and the letter case must match.
bool VSoundIOZOQLAC::SupportsFilesWithExtension(const SString& text) const
{
    return text.StdString() == ms_extension;
}

bool VSoundIOZOQLAC::SaveToFile(const SString& path, const ISound& sound, eAudioFormat, int)
{
    VObjectRef<VAudioBuffer> buffer = sound.GetAudioBuffer();
    return buffer && Write(*buffer, path, 64);
}

bool VSoundIOZOQLAC::Write(const VAudioBuffer& buffer, const SString& path, unsigned blockSize)
{
    if (path.IsEmpty())
        return false;
    // Coding comes before the file is opened, so a buffer that EncodeFrames refuses never touches
    // the path.
    VObjectRef<VData> coded = MakeRef<VData>();
    VObjectRef<FrameIndex> index = MakeRef<FrameIndex>();
    try
    {
        if (!EncodeFrames(buffer, *coded, *index, blockSize))
            return false;
    }
    catch (const VException&)
    {
        return false; // no memory for the coded frames
    }
    const float rate = buffer.GetSampleRate();
    // The range test keeps the conversion to an integer defined; a negative, huge or NaN rate is
    // stored as 0, and a fraction is dropped.
    const uint32_t wholeRate = rate >= 0.0f && rate < 4.0e9f ? uint32_t(rate) : 0;

    // The file appears at the path only when every write and the close
    // succeeded; otherwise nothing is left there.
    VAIFile file;
    if (!file.Open(path.CString(), kAIFileWrite))
        return false;
    // The order of the four format words is the one Open reads back at bytes 0, 4, 8 and 12. The
    // depth comes out as 24, because only 32-bit buffers get this far. Chunks nest, so the last
    // CloseChunk ends the container.
    bool ok = file.OpenChunk(kIdContainer) && file.OpenChunk(kIdFormat) &&
              file.Write32Bit(std::min(buffer.GetBitDepth(), 24u)) && file.Write32Bit(buffer.GetChannelCount()) &&
              file.Write32Bit(buffer.GetLengthInSampleFrames()) && file.Write32Bit(wholeRate) && file.CloseChunk() &&
              file.OpenChunk(kIdIndex) && index->Write(file) && file.CloseChunk() && file.OpenChunk(kIdData) &&
              (coded->Length() == 0 || file.Write(coded->Bytes(), coded->Length())) && file.CloseChunk() &&
              file.CloseChunk();
    if (!ok)
    {
        file.Abandon();
        return false;
    }
    return file.Close();
}

uint32_t VSoundIOZOQLAC::Decode(uint32_t start, uint32_t count, int32_t* destination, Statistics* statistics)
{
    if (!m_initialized || !destination || count == 0)
        return 0;
    const std::optional<uint32_t> from = m_index->Lookup(start);
    if (!from || start >= m_length)
        return 0;
    const uint32_t frames = std::min(count, m_length - start);
    // The end of the request rounded up to a whole step, in 64 bits so that the sum cannot wrap.
    // Frames 8192 to 8291 give 16384, so the coded bytes run from entry 1 up to entry 2.
    const uint64_t stepEnd = (uint64_t(start) + frames + kIndexStep - 1) / kIndexStep * kIndexStep;
    uint64_t to = m_dataLength;
    // When the rounded end reaches the file's last frame there is no later entry, and the coded
    // bytes run to the end of the data.
    if (count < m_length && stepEnd < m_length)
    {
        const std::optional<uint32_t> entry = m_index->Lookup(uint32_t(stepEnd));
        if (!entry)
            return 0;
        to = *entry;
    }
    if (to <= *from)
        return 0;

    const auto readStart = std::chrono::steady_clock::now();
    std::vector<uint8_t> bytes(to - *from);
    VAIFile file;
    if (!file.Open(m_path.CString(), kAIFileRead))
        return 0;
    const int64_t got = file.ReadAt(bytes.data(), bytes.size(), m_dataStart + int64_t(*from));
    file.Close();
    if (statistics)
        statistics->readSeconds += SecondsSince(readStart);
    // A file that has become shorter since Open gives a short read here.
    if (got != int64_t(bytes.size()))
        return 0;

    const auto decodeStart = std::chrono::steady_clock::now();
    const bool decoded = DecodeFrames(bytes.data(), bytes.size(), destination, frames, m_channels);
    if (statistics)
        statistics->decodeSeconds += SecondsSince(decodeStart);
    if (!decoded)
        return 0;
    // The destination must hold all count frames, not just those delivered: with 100 left of 300
    // asked for, the last 200 are zeroed.
    std::fill(destination + size_t(frames) * m_channels, destination + size_t(count) * m_channels, 0);
    return frames;
}

uint32_t VSoundIOZOQLAC::ReadInt32s(uint32_t start, uint32_t count, int32_t* destination, Statistics* statistics)
{
    return Decode(start, count, destination, statistics);
}

namespace {

// Converts count × channels 32-bit samples with the audio library.
template <typename T>
bool ConvertInt32s(const int32_t* source, T* destination, size_t samples, unsigned bits, eAudioFormat format)
{
    // The bits must match T, 32 for float and 16 for int16_t, because the attached length is
    // computed from sizeof(T).
    VData from;
    from.AttachData(const_cast<int32_t*>(source), samples * 4, false, false);
    VData to;
    to.AttachData(destination, samples * sizeof(T), false, false);
    return VAudioBuffer::ConvertData(&to, true, bits, format, &from, true, 32, VAudioBuffer::kAudioFormatInt);
}

} // namespace

uint32_t VSoundIOZOQLAC::ReadFloat32s(uint32_t start, uint32_t count, float* destination, Statistics* statistics)
{
    if (!destination || !m_initialized)
        return 0;
    // Sized for the full request, since Decode zeroes the tail and the conversion covers that tail
    // too.
    std::vector<int32_t> samples(size_t(count) * m_channels);
    const uint32_t frames = Decode(start, count, samples.data(), statistics);
    if (!frames || !ConvertInt32s(samples.data(), destination, samples.size(), 32, VAudioBuffer::kAudioFormatFloat))
        return 0;
    return frames;
}

uint32_t VSoundIOZOQLAC::ReadInt16s(uint32_t start, uint32_t count, int16_t* destination, Statistics* statistics)
{
    if (!destination || !m_initialized)
        return 0;
    std::vector<int32_t> samples(size_t(count) * m_channels);
    const uint32_t frames = Decode(start, count, samples.data(), statistics);
    if (!frames || !ConvertInt32s(samples.data(), destination, samples.size(), 16, VAudioBuffer::kAudioFormatInt))
        return 0;
    return frames;
}

} // namespace VAudio
