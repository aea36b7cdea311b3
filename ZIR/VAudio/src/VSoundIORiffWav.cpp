/*
 * Serves reads of an open wav file by going to the file for each request and converting the words
 * it finds there. Open loads the file's structure into the VRiffWav model; each read then checks
 * that the model can be read, clips the request with Range, and fetches bytes through ReadFrames.
 * Where the file's words already match the destination they land there directly, otherwise Stream
 * passes them through a pooled staging buffer in pieces and a lambda converts each piece. The part
 * of a request past the last frame is filled with zeros. Saving uses a separate model, so it
 * leaves the open file alone.
 */
#include "VSoundIORiffWav.h"

#include "zirSIMD.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace VAudio {

using namespace VFoundation;

namespace {

// WAV integer samples read as floats at 2^-(depth - 1), as the whole-file
// read converts them: the most negative sample is exactly -1 and the largest
// falls just short of +1, so one file sounds the same by either road. (The
// AIFF reader scales 24-bit samples by 1/8388607 instead, so that its
// largest sample is exactly +1; each keeps the scale its files have always
// been read with.)
constexpr float kWavInt16ToFloat = 1.0f / 32768.0f;
constexpr float kWavInt24ToFloat = 1.0f / 8388608.0f;

// The kernels convert 16- and 24-bit integers and 32-bit floats to floats;
// the reader converts the other words itself.
bool KernelConvertsToFloats(bool isFloat, unsigned bits)
{
    return isFloat ? bits == 32 : (bits == 16 || bits == 24);
}

// Callers reach this with 16 or 24 alone: 32-bit floats pass KernelConvertsToFloats too, but both
// float reads take them out beforehand, so they need no scale here.
float KernelScale(unsigned bits)
{
    return bits == 16 ? kWavInt16ToFloat : kWavInt24ToFloat;
}

// count words the kernels leave to the reader, as floats: 8-bit offset
// binary and 32-bit integers at 2^-(depth - 1), the scale the whole-file
// read's buffer converts them with, and 64-bit floats rounded to single
// precision.
void OtherWordsToFloats(bool isFloat, unsigned bits, const uint8_t* p, float* destination, uint64_t count)
{
    if (isFloat)
    {
        // The word is built from its last byte down, which reads the file's little-endian order
        // the same on any host. memcpy then moves the bits into the double without breaking
        // aliasing rules.
        for (uint64_t i = 0; i < count; ++i, p += 8)
        {
            uint64_t word = 0;
            for (int b = 7; b >= 0; --b)
                word = (word << 8) | p[b];
            double value;
            std::memcpy(&value, &word, sizeof value);
            destination[i] = static_cast<float>(value);
        }
        return;
    }
    // Flipping the top bit turns offset binary into two's complement: 0 becomes -128 and reads as
    // -1, 128 becomes 0, and 255 becomes 127, which reads as 0.9921875.
    if (bits == 8)
    {
        for (uint64_t i = 0; i < count; ++i)
            destination[i] = static_cast<float>(int8_t(p[i] ^ 0x80)) * (1.0f / 128.0f);
        return;
    }
    for (uint64_t i = 0; i < count; ++i, p += 4)
    {
        // The bytes are widened to unsigned before the shifts, so a set top bit is not shifted
        // into a signed int. 0x80000000 reads as -1; 0x7FFFFFFF rounds up when it becomes a float
        // and reads as exactly 1.
        const int32_t value =
            static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        destination[i] = static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
}

// Raw bytes per pass: a short hit is read with one call, a long file in
// pieces that stay in the cache while they are converted.
constexpr uint64_t kStagingBytes = 128 * 1024;

// Staging buffers lent to the reading threads and kept: a kit's thousand
// loads all read through memory the first ones touched, where a buffer per
// reader would touch new pages for every sample the kit keeps. A pool, not a
// thread-local buffer: a thread-local object with a destructor keeps a
// plug-in mapped after the host's dlclose. Not zeroed: every byte is read
// before it is converted.
class StagingLease
{
public:
    // Takes the buffer returned last, if there is one, and replaces it when it is too small. The
    // lock covers the pool alone, so an allocation does not hold up other readers. The pool ends
    // up with as many buffers as there were leases alive at once.
    explicit StagingLease(uint64_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(PoolMutex());
            std::vector<Buffer>& pool = Pool();
            if (!pool.empty())
            {
                m_buffer = std::move(pool.back());
                pool.pop_back();
            }
        }
        if (m_buffer.size < bytes)
        {
            // Plain new[] leaves the bytes uninitialised, where make_unique would clear them. The
            // old contents are dropped, not copied, since a lease starts with nothing worth
            // keeping.
            m_buffer.bytes.reset(new uint8_t[bytes]);
            m_buffer.size = bytes;
        }
    }
    // The buffer goes back at its full size, so later leases that ask for less reuse it without
    // allocating.
    ~StagingLease()
    {
        std::lock_guard<std::mutex> lock(PoolMutex());
        Pool().push_back(std::move(m_buffer));
    }
    StagingLease(const StagingLease&) = delete;
    StagingLease& operator=(const StagingLease&) = delete;
    uint8_t* Data() const { return m_buffer.bytes.get(); }

private:
    // size is the capacity in bytes, 0 for a lease that found the pool empty. A move empties the
    // pointer but leaves size as it was, so a moved-from Buffer must not be used again; here it is
    // popped or destroyed straight after.
    struct Buffer
    {
        std::unique_ptr<uint8_t[]> bytes;
        uint64_t size = 0;
    };
    static std::mutex& PoolMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    // Built on first use. The vector has no protection of its own: hold PoolMutex for as long as
    // the returned reference is used.
    static std::vector<Buffer>& Pool()
    {
        static std::vector<Buffer> pool;
        return pool;
    }

    Buffer m_buffer;
};

} // namespace

const char* const VSoundIORiffWav::ms_wavFileExtension = "wav";

V_IMPLEMENT_CLASS(VSoundIORiffWav, ISoundIO)

VSoundIORiffWav::VSoundIORiffWav(VClass* cls)
    : ISoundIO(cls ? cls : VSoundIORiffWav::TheClass()), wav(MakeRef<VRiffWav>())
{
}

VSoundIORiffWav::~VSoundIORiffWav()
{
    Close();
}

bool VSoundIORiffWav::Open(const SString& filePath)
{
    wav->status = 0;
    // The qualified name calls the base version without virtual dispatch, so opening the file and
    // loading its structure stay two separate steps here.
    if (!wav->VRiffFile::Open(filePath, kAIFileRead))
        return false;
    if (!wav->Serialize_Load(wav->file, true))
    {
        // A failed load gives the file back at once, so that CanRead does not find an open file
        // behind a refused Open.
        wav->Close();
        return false;
    }
    return true;
}

bool VSoundIORiffWav::Close()
{
    return wav->Close();
}

bool VSoundIORiffWav::SupportsFilesWithExtension(const SString& text) const
{
    return MatchesExtension(text, ms_wavFileExtension);
}

bool VSoundIORiffWav::SaveToFile(const SString& filePath, const ISound& sound, eAudioFormat wanted, int bitDepth)
{
    VObjectRef<VAudioBuffer> buffer = sound.GetAudioBuffer();
    if (!buffer)
        return false;
    // A fresh model does the writing, so saving while another file is open for reading does not
    // disturb wav.
    return MakeRef<VRiffWav>()->SaveBuffer(filePath, buffer, wanted, bitDepth);
}

bool VSoundIORiffWav::CanRead() const
{
    // A zero blockAlign has to be refused here because Stream divides by it, and a negative
    // dataOffset would place the reads before the start of the file.
    return wav->IsFileOpen() && wav->format && wav->format->blockAlign && wav->dataOffset >= 0;
}

// 64-bit floats also come out as kFloat32LE, so a caller must branch on that depth before it hands
// the word to a kernel. The reads below do so, and use the word for integer samples.
SampleKernels::Word VSoundIORiffWav::FileWord() const
{
    using SampleKernels::Word;
    if (GetFormat() == VAudioBuffer::kAudioFormatFloat)
        return Word::kFloat32LE;
    switch (GetBitDepth())
    {
    case 8: return Word::kUInt8;
    case 16: return Word::kInt16LE;
    case 24: return Word::kInt24LE;
    default: return Word::kInt32LE;
    }
}

// With a blockAlign of 4 and 100 bytes held, frames 20 to 29 begin at byte 80 and need 40 bytes:
// 20 are read and the last 20 are cleared.
bool VSoundIORiffWav::ReadFrames(uint64_t first, uint64_t frames, uint8_t* destination)
{
    const uint64_t align = wav->format->blockAlign;
    const uint64_t begin = first * align;
    const uint64_t size = frames * align;
    VAIFile& f = wav->file;
    // The length was taken when the file was opened.
    const int64_t inFile = std::max<int64_t>(0, f.GetFileLength() - wav->dataOffset);
    // The smaller of the chunk's stated size and the bytes that follow its offset. A file that
    // ends before dataOffset gives a negative length, which is raised to 0 above because it would
    // turn into a huge unsigned number here.
    const uint64_t held = std::min<uint64_t>(wav->dataSize, uint64_t(inFile));
    // begin is compared first, since held - begin is unsigned and would wrap for a range that
    // starts past the end.
    const uint64_t n = begin >= held ? 0 : std::min(size, held - begin);
    const int64_t got = n ? f.ReadAt(destination, n, wav->dataOffset + int64_t(begin)) : 0;
    if (got < 0)
        return false;
    if (uint64_t(got) < size)
        std::memset(destination + got, 0, size - uint64_t(got));
    return true;
}

// A pass holds whole frames, so no sample is split between two calls of convert. 24-bit stereo has
// 6-byte frames, which makes 21845 frames a pass. The frame given to convert counts from the start
// of the request, not of the file. If a later pass fails, the earlier pieces are already in the
// destination.
template <typename Convert>
bool VSoundIORiffWav::Stream(uint64_t first, uint64_t frames, Convert&& convert)
{
    const uint64_t align = wav->format->blockAlign;
    // At least one frame a pass: with 0 the loop below would not advance.
    const uint64_t perPass = std::max<uint64_t>(1, kStagingBytes / align);
    const StagingLease lease(std::min(perPass, frames) * align);
    uint8_t* staging = lease.Data();
    for (uint64_t done = 0; done < frames;)
    {
        const uint64_t n = std::min(perPass, frames - done);
        if (!ReadFrames(first + done, n, staging))
            return false;
        convert(staging, done, n);
        done += n;
    }
    return true;
}

// count is cut in place, while asked keeps the original size so that callers know how much to
// clear. With 100 stereo frames, start 95 and count 10 give count 5, available 10 and asked 20.
// The sum is taken in 64 bits, so a start and count near the 32-bit limit do not wrap.
bool VSoundIORiffWav::Range(uint32_t start, uint32_t& count, uint64_t& available, uint64_t& asked) const
{
    const uint64_t channels = GetChannelCount();
    const uint64_t frames = GetLengthInSampleFrames();
    asked = uint64_t(count) * channels;
    if (start >= frames)
    {
        count = 0;
        available = 0;
        return false;
    }
    if (uint64_t(start) + count > frames)
        count = static_cast<uint32_t>(frames - start);
    available = uint64_t(count) * channels;
    return true;
}

// The reads must ask this first: OtherWordsToFloats takes any float as 64-bit and any integer
// other than 8-bit as 32-bit, so another depth would be read at the wrong width.
bool VSoundIORiffWav::Readable() const
{
    const unsigned bits = GetBitDepth();
    if (GetFormat() == VAudioBuffer::kAudioFormatFloat)
        return bits == 32 || bits == 64;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The reads go to the file each time: only the asked frames are read, through
// a reused buffer, and converted straight into the destination.
uint32_t VSoundIORiffWav::ReadFloat32s(uint32_t start, uint32_t count, float* destination, Statistics*)
{
    if (!destination || !CanRead() || !Readable())
        return 0;
    uint64_t available = 0, asked = 0;
    if (!Range(start, count, available, asked))
        return 0;
    const unsigned bits = GetBitDepth();
    const bool isFloat = GetFormat() == VAudioBuffer::kAudioFormatFloat;
    const SampleKernels::Word word = FileWord();
    const uint64_t channels = GetChannelCount();
    bool ok;
    // The file's words are already the floats wanted, so the bytes go into the destination with no
    // staging and no scaling. This counts on a little-endian host.
    if (isFloat && bits == 32)
        ok = ReadFrames(start, count, reinterpret_cast<uint8_t*>(destination));
    else if (KernelConvertsToFloats(isFloat, bits))
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            SampleKernels::WordsToFloats(word, bytes, destination + at * channels, n * channels, KernelScale(bits));
        });
    else
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            OtherWordsToFloats(isFloat, bits, bytes, destination + at * channels, n * channels);
        });
    if (!ok)
        return 0;
    // available and asked count samples, so this clears what follows the last delivered frame in
    // every channel. The return value counts the delivered frames without these zeros.
    if (asked > available)
        std::memset(destination + available, 0, (asked - available) * sizeof(float));
    return count;
}

uint32_t VSoundIORiffWav::ReadFloat32sPlanar(uint32_t start, uint32_t count, float* const* channelRuns,
                                             Statistics* statistics)
{
    const unsigned bits = GetBitDepth();
    const bool isFloat = GetFormat() == VAudioBuffer::kAudioFormatFloat;
    const unsigned channels = GetChannelCount();
    // 32-bit floats need no conversion and go to the base class, as do unusable requests. More
    // than 256 channels go there too, because runs below has room for 256 pointers.
    if (!channelRuns || !CanRead() || !Readable() || (isFloat && bits == 32) || channels > 256)
        return ISoundIO::ReadFloat32sPlanar(start, count, channelRuns, statistics);
    const uint32_t asked = count;
    uint64_t available = 0, askedSamples = 0;
    if (!Range(start, count, available, askedSamples))
        return 0;
    const SampleKernels::Word word = FileWord();
    const bool kernel = KernelConvertsToFloats(isFloat, bits);
    const uint64_t width = bits / 8;
    // Rebuilt for each pass from the caller's pointers plus the frames already done, so the
    // caller's own table stays unchanged.
    float* runs[256];
    const bool ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
        for (unsigned c = 0; c < channels; ++c)
            runs[c] = channelRuns[c] + at;
        if (kernel)
        {
            SampleKernels::WordsToFloatChannels(word, bytes, channels, n, KernelScale(bits), runs);
            return;
        }
        // Samples are picked out of the interleaved frames one at a time. In 32-bit stereo, frame
        // 3 of channel 1 is word 7, at byte 28.
        for (uint64_t f = 0; f < n; ++f)
            for (unsigned c = 0; c < channels; ++c)
                OtherWordsToFloats(isFloat, bits, bytes + (f * channels + c) * width, runs[c] + f, 1);
    });
    if (!ok)
        return 0;
    for (unsigned c = 0; c < channels && count < asked; ++c)
        std::memset(channelRuns[c] + count, 0, uint64_t(asked - count) * sizeof(float));
    return count;
}

template <typename ConvertFloats>
bool VSoundIORiffWav::StreamAsFloats(uint64_t first, uint64_t frames, ConvertFloats&& convert)
{
    // 64-bit floats pass through single precision, a piece at a time.
    const uint64_t channels = GetChannelCount();
    // A piece need not end on a frame: with 3 channels, 1024 samples are 341 frames and one sample
    // more. This is why convert gets a sample index here, where Stream gives a frame.
    return Stream(first, frames, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
        constexpr uint64_t kPiece = 1024;
        float piece[kPiece];
        const uint64_t samples = n * channels;
        for (uint64_t done = 0; done < samples; done += kPiece)
        {
            const uint64_t m = std::min(kPiece, samples - done);
            OtherWordsToFloats(true, 64, bytes + done * 8, piece, m);
            convert(piece, at * channels + done, m);
        }
    });
}

// Returns the samples asked for, cleared ones included, where ReadFloat32s returns the frames
// delivered: 10 stereo frames asked for 5 before the end return 20. A start at or past the end
// returns 0 and leaves the destination as it was.
uint32_t VSoundIORiffWav::ReadInt16s(uint32_t start, uint32_t count, int16_t* destination, Statistics*)
{
    if (!destination || !CanRead() || !Readable())
        return 0;
    uint64_t available = 0, asked = 0;
    if (!Range(start, count, available, asked))
        return 0;
    const unsigned bits = GetBitDepth();
    const bool isFloat = GetFormat() == VAudioBuffer::kAudioFormatFloat;
    const SampleKernels::Word word = FileWord();
    const uint64_t channels = GetChannelCount();
    bool ok;
    // Tested before the plain float branch, which would take each 8-byte word for two 32-bit
    // floats.
    if (isFloat && bits == 64)
        ok = StreamAsFloats(start, count, [&](const float* floats, uint64_t at, uint64_t n) {
            // at already counts samples here, so it is not multiplied by the channel count as in
            // the branches below.
            zirSIMD_ConvertFloat32ToInt16(floats, destination + at, static_cast<unsigned>(n), false);
        });
    else if (isFloat)
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            zirSIMD_ConvertFloat32ToInt16(reinterpret_cast<const float*>(bytes), destination + at * channels,
                                          static_cast<unsigned>(n * channels), false);
        });
    else if (bits == 16)
        ok = ReadFrames(start, count, reinterpret_cast<uint8_t*>(destination));
    else
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            SampleKernels::WordsToInt16(word, bytes, destination + at * channels, n * channels);
        });
    if (!ok)
        return 0;
    if (asked > available)
        std::memset(destination + available, 0, (asked - available) * sizeof(int16_t));
    return static_cast<uint32_t>(asked);
}

// Counts its result as ReadInt16s does. Narrower integers are placed at the top of the 32-bit
// word, and 32-bit integers are read straight into the destination.
uint32_t VSoundIORiffWav::ReadInt32s(uint32_t start, uint32_t count, int32_t* destination, Statistics*)
{
    if (!destination || !CanRead() || !Readable())
        return 0;
    uint64_t available = 0, asked = 0;
    if (!Range(start, count, available, asked))
        return 0;
    const unsigned bits = GetBitDepth();
    const bool isFloat = GetFormat() == VAudioBuffer::kAudioFormatFloat;
    const SampleKernels::Word word = FileWord();
    const uint64_t channels = GetChannelCount();
    bool ok;
    if (isFloat && bits == 64)
        ok = StreamAsFloats(start, count, [&](const float* floats, uint64_t at, uint64_t n) {
            zirSIMD_VectorConvertFloatToInt32Clip(destination + at, floats, static_cast<unsigned>(n));
        });
    else if (isFloat)
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            zirSIMD_VectorConvertFloatToInt32Clip(destination + at * channels, reinterpret_cast<const float*>(bytes),
                                                  static_cast<unsigned>(n * channels));
        });
    else if (bits == 32)
        ok = ReadFrames(start, count, reinterpret_cast<uint8_t*>(destination));
    else if (bits == 8)
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            // Shifted to the top, as the wider words are.
            int32_t* out = destination + at * channels;
            // 0xFF becomes 0x7F000000 and 0x00 becomes 0x80000000. The shift is done on an
            // unsigned value because the sample may be negative.
            for (uint64_t i = 0; i < n * channels; ++i)
                out[i] = static_cast<int32_t>(uint32_t(int32_t(int8_t(bytes[i] ^ 0x80))) << 24);
        });
    else
        ok = Stream(start, count, [&](const uint8_t* bytes, uint64_t at, uint64_t n) {
            SampleKernels::WordsToInt32(word, bytes, destination + at * channels, n * channels);
        });
    if (!ok)
        return 0;
    if (asked > available)
        std::memset(destination + available, 0, (asked - available) * sizeof(int32_t));
    return static_cast<uint32_t>(asked);
}

// Range clips requests to this count; ReadFrames checks separately how many bytes the file holds.
uint32_t VSoundIORiffWav::GetLengthInSampleFrames() const
{
    return wav->GetLengthInSampleFrames();
}

uint16_t VSoundIORiffWav::GetChannelCount() const
{
    return wav->GetChannelCount();
}

float VSoundIORiffWav::GetSampleRate() const
{
    return wav->GetSampleRate();
}

uint16_t VSoundIORiffWav::GetBitDepth() const
{
    return wav->GetBitDepth();
}

eAudioFormat VSoundIORiffWav::GetFormat() const
{
    return wav->GetFormat();
}

// Asks about the model's audio buffer. ReadFrames fills the caller's memory and not that buffer,
// so a successful read through it does not change the answer.
bool VSoundIORiffWav::IsInitialized() const
{
    return wav->IsAudioBufferInit();
}

} // namespace VAudio
