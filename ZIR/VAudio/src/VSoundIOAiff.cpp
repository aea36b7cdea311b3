/*
 * Reads AIFF and AIFC files and writes them from a sound's buffer. Open parses only the header;
 * the first read loads the sound data as the file stores it, and the read methods then convert
 * ranges of that memory to the type asked for. Internal holds the parsed fields, the raw samples
 * and the word that says how they are stored, until Close resets them. SaveToFile uses none of
 * this state and writes through a file object of its own.
 */
#include "VSoundIOAiff.h"

#include "SampleKernels.h"
#include "VLog.h"
#include "VSound.h"
#include "zirSIMD.h"

#include <algorithm>
#include <cstring>

namespace VAudio {

using namespace VFoundation;

namespace {

// Chunk ids are compared as 32-bit big-endian numbers, so each code is built once here and matched
// against what Read32BitBE returns.
constexpr uint32_t kIdFORM = AIFileFourCC("FORM");
constexpr uint32_t kIdAIFF = AIFileFourCC("AIFF");
constexpr uint32_t kIdAIFC = AIFileFourCC("AIFC");
constexpr uint32_t kIdCOMM = AIFileFourCC("COMM");
constexpr uint32_t kIdSSND = AIFileFourCC("SSND");
constexpr uint32_t kIdFVER = AIFileFourCC("FVER");
constexpr uint32_t kIdCOMT = AIFileFourCC("COMT");
constexpr uint32_t kAIFCVersion1 = 0xA2805140;
constexpr int32_t kErrNotForm = 10;

} // namespace

// The open file together with what its header said. ReadHeader fills the fields, ReadData fills
// samples and word, and dataLoaded tells whether the latter two may be used.
class VSoundIOAiff::Internal : public VAIFile
{
public:
    bool ReadHeader();
    bool ReadData();
    // Leaves samples and word alone; dataLoaded being false is what marks them as stale. lastError
    // is kept too, because Close reports it after calling this.
    void Reset()
    {
        dataLoaded = false;
        dataOffset = -1;
        channels = 0;
        frames = 0;
        bitDepth = 0;
        bytesPerFrame = 0;
        sampleRate = 0;
        littleEndian = false;
        format = VAudioBuffer::kAudioFormatInt;
    }

    // The sound data as the file stores it: word says how.
    VAudioBuffer samples;
    SampleKernels::Word word = SampleKernels::Word::kInt16BE;
    bool dataLoaded = false;
    // Stays -1 until an SSND chunk is found, which ReadData takes as the sign that the header must
    // be parsed.
    int64_t dataOffset = -1;
    int32_t channels = 0;
    int64_t frames = 0;
    int32_t bitDepth = 0;
    int32_t bytesPerFrame = 0;
    double sampleRate = 0;
    bool littleEndian = false;
    eAudioFormat format = VAudioBuffer::kAudioFormatInt;

private:
    bool ReadCOMM(uint32_t length);
    bool FileWord(SampleKernels::Word& kind) const;
};

// The rate is an 80-bit extended float: two bytes of sign and exponent with a bias of 16383, then
// the mantissa, of which the top 32 bits are used. The accepted exponents, 0x4000 to 0x401C, cover
// rates from 2 to just below 2^30 and keep the shift below between 2 and 30.
bool VSoundIOAiff::DecodeSampleRate(const uint8_t in[10], double& rate)
{
    if (in[0] != 0x40 || in[1] > 0x1C)
        return false;
    const uint32_t mantissa = (uint32_t(in[2]) << 24) | (uint32_t(in[3]) << 16) | (uint32_t(in[4]) << 8) | in[5];
    const int exponent = (in[0] << 8) | in[1];
    // A mantissa with its top bit at 31 stands for 2^31 when the exponent is 0x401E, so the
    // difference is the shift. 44100 is stored as 0x400E with 0xAC440000: shifted right by 16 this
    // gives 0xAC44, or 44100. Any fraction of a hertz is cut off.
    rate = static_cast<double>(mantissa >> (0x401E - exponent));
    return true;
}

// The inverse of DecodeSampleRate for whole rates. Negative rates count as 0 and fractions are
// dropped before encoding; the last four bytes stay zero because 32 mantissa bits hold any such
// integer.
void VSoundIOAiff::EncodeSampleRate(double rate, uint8_t out[10])
{
    std::memset(out, 0, 10);
    const double whole = rate >= 0 ? rate : 0;
    if (whole >= double(1u << 30))
    {
        out[0] = 0x40;
        out[1] = 0x1D;
        return;
    }
    const uint32_t n = static_cast<uint32_t>(whole);
    // Zero must not reach __builtin_clz, whose result is undefined for it. Both 0 and 1 are
    // written as 1.0.
    if (n <= 1)
    {
        out[0] = 0x3F;
        out[1] = 0xFF;
        out[2] = 0x80;
        return;
    }
    // The highest set bit gives the exponent, and the number is shifted until that bit is at 31.
    // For 48000, top is 15, the exponent 16398 (0x400E) and the mantissa 0xBB800000.
    const int top = 31 - __builtin_clz(n);
    const int exponent = 16383 + top;
    const uint32_t mantissa = n << (31 - top);
    out[0] = uint8_t(exponent >> 8);
    out[1] = uint8_t(exponent);
    out[2] = uint8_t(mantissa >> 24);
    out[3] = uint8_t(mantissa >> 16);
    out[4] = uint8_t(mantissa >> 8);
    out[5] = uint8_t(mantissa);
}

// Reads channels, frame count, depth and rate in the order the chunk stores them, which the
// short-circuit chain below relies on. The count and size fields are set only after all checks
// pass, and a false result makes ReadHeader refuse the file.
bool VSoundIOAiff::Internal::ReadCOMM(uint32_t length)
{
    uint16_t c = 0, bits = 0;
    uint32_t n = 0;
    uint8_t rate[10];
    if (length < 18 || !Read16BitBE(&c) || !Read32BitBE(&n) || !Read16BitBE(&bits) || !Read(rate, 10))
        return false;
    littleEndian = false;
    format = VAudioBuffer::kAudioFormatInt;
    // A plain AIFF chunk is exactly 18 bytes; a longer one carries an AIFC compression code next.
    // The name string after the code is not read, since ReadHeader seeks by chunk length.
    if (length > 18)
    {
        uint32_t compression = 0;
        if (!Read32BitBE(&compression))
            return false;
        switch (compression)
        {
        case AIFileFourCC("NONE"):
        case AIFileFourCC("twos"): break;
        // "sowt" is uncompressed PCM with its bytes in little-endian order; the codes above it are
        // big-endian.
        case AIFileFourCC("sowt"): littleEndian = true; break;
        case AIFileFourCC("FL32"):
        case AIFileFourCC("fl32"):
        case AIFileFourCC("fl64"): format = VAudioBuffer::kAudioFormatFloat; break;
        default: return false;
        }
    }
    double decoded = 0;
    if (!VSoundIOAiff::DecodeSampleRate(rate, decoded))
        return false;
    // Checks the header only. FileWord is stricter about what can be converted, so a 64-bit float
    // file still reports its format after Open but yields no samples.
    const bool depthOK = format == VAudioBuffer::kAudioFormatFloat
                             ? (bits == 32 || bits == 64)
                             : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    // No channels, no rate or a depth no buffer holds: nothing can be read.
    if (c == 0 || decoded <= 0 || !depthOK)
        return false;
    channels = c;
    frames = n;
    bitDepth = bits;
    // Multiplied before dividing: 24 bits in 2 channels give 6 bytes.
    bytesPerFrame = bits * c / 8;
    sampleRate = decoded;
    return true;
}

// Walks the chunks and keeps what it finds. Once the form is recognised, a truncated or odd chunk
// list ends the walk with true and the fields gathered so far; only a bad COMM chunk makes the
// result false.
bool VSoundIOAiff::Internal::ReadHeader()
{
    if (!Seek(0, 1))
        return false;
    uint32_t id = 0, length = 0, type = 0;
    if (!Read32BitBE(&id) || !Read32BitBE(&length))
        return false;
    if (id != kIdFORM)
    {
        lastError = kErrNotForm;
        return false;
    }
    if (!Read32BitBE(&type))
        return false;
    if (type != kIdAIFF && type != kIdAIFC)
        return true;
    const int64_t fileLength = GetFileLength();
    // The form length does not count the 8 bytes of the id and the length field themselves.
    const int64_t formEnd = 8 + int64_t(length);
    bool sawComm = false, sawSsnd = false, sawFver = false;
    int64_t commFrames = frames;
    // Frames are only what an SSND chunk and the file hold, whichever of
    // COMM and SSND comes first: a count alone sizes nothing.
    int64_t held = 0;
    // Run after COMM and after SSND, as either may come first; until both are known the result is
    // 0. If COMM claims 1000 frames of 4 bytes but only 2000 bytes are held, frames becomes 500.
    auto limitFrames = [&] {
        frames = bytesPerFrame > 0 && held > 0 ? std::min<int64_t>(commFrames, held / bytesPerFrame) : 0;
    };
    while (GetPos() < formEnd)
    {
        uint32_t chunkId = 0, chunkLength = 0;
        if (!Read32BitBE(&chunkId) || !Read32BitBE(&chunkLength))
            return true;
        const char name[5] = {char(chunkId >> 24), char(chunkId >> 16), char(chunkId >> 8), char(chunkId), 0};
        VLog::TraceDebug("Chunk name = %s", name);
        const int64_t start = GetPos();
        const int64_t end = start + int64_t(chunkLength);
        if (chunkId == kIdCOMM)
        {
            if (!ReadCOMM(chunkLength))
                return false;
            commFrames = frames;
            limitFrames();
            sawComm = true;
        }
        else if (chunkId == kIdSSND)
        {
            uint32_t offset = 0;
            if (!Read32BitBE(&offset))
                return true;
            // The offset counts from the end of the 8-byte SSND header. The position is now behind
            // its first half, so 4 more bytes skip the block size field.
            dataOffset = int64_t(offset) + GetPos() + 4;
            // Bytes the chunk and the file both really hold.
            held = std::min<int64_t>(end, fileLength) - dataOffset;
            limitFrames();
            sawSsnd = true;
        }
        else if (chunkId == kIdFVER)
        {
            uint32_t stamp = 0;
            Read32BitBE(&stamp);
            if (stamp != kAIFCVersion1 && stamp != 0)
                return true;
            sawFver = true;
        }
        else if (chunkId == kIdCOMT)
        {
            // Comments are not kept.
        }
        else
        {
            // Unknown chunks are stepped over while something is still wanted; once COMM, SSND and
            // FVER have been seen there is no need to go on.
            if ((sawComm && sawSsnd && sawFver) || end < GetPos() || Eof())
                return true;
        }
        if (end >= fileLength)
            return true;
        // Chunks start at even positions and the pad byte is not part of the length: a chunk
        // ending at 105 is followed by one at 106. Seeking from end also skips whatever the
        // branches above left unread.
        if (!Seek(end + (end & 1), 1))
            return true;
    }
    return true;
}

// Loads all the sound data at once. dataLoaded is set as the last step, so after any failure the
// next read tries again.
bool VSoundIOAiff::Internal::ReadData()
{
    if (dataOffset < 0 && !ReadHeader())
        return false;
    SampleKernels::Word kind;
    if (!FileWord(kind))
        return false;
    // The buffer serves as raw storage with a description: its bytes stay in file order, so they
    // must be read through word and not as host samples. It is not zeroed here because the read
    // fills it and the tail is cleared below.
    if (!samples.Init(format, unsigned(channels), unsigned(frames), float(sampleRate), unsigned(bitDepth), true, 0,
                      false))
        return false;
    const uint64_t bytes = uint64_t(frames) * uint64_t(bytesPerFrame);
    uint8_t* p = samples.GetData()->Bytes();
    // One read of the samples as the file stores them; the conversions read
    // the file's byte order. Bytes past the end of the file are zero.
    int64_t got = bytes && dataOffset >= 0 ? ReadAt(p, bytes, dataOffset) : 0;
    if (got < 0)
        got = 0;
    if (uint64_t(got) < samples.GetData()->Length())
        std::memset(p + got, 0, samples.GetData()->Length() - uint64_t(got));
    word = kind;
    dataLoaded = true;
    return true;
}

// Maps format, depth and byte order to the kernel word, or returns false for a combination the
// reads do not handle, in which case nothing is loaded. FloatPieces depends on the answer for
// floats always being a 4-byte word.
bool VSoundIOAiff::Internal::FileWord(SampleKernels::Word& kind) const
{
    using SampleKernels::Word;
    if (format == VAudioBuffer::kAudioFormatFloat)
    {
        if (bitDepth != 32 || littleEndian)
            return false;
        kind = Word::kFloat32BE;
        return true;
    }
    switch (bitDepth)
    {
    case 8:
        // Only little-endian files hold 8-bit samples the reads accept.
        if (!littleEndian)
            return false;
        kind = Word::kInt8;
        return true;
    case 16: kind = littleEndian ? Word::kInt16LE : Word::kInt16BE; return true;
    case 24: kind = littleEndian ? Word::kInt24LE : Word::kInt24BE; return true;
    case 32: kind = littleEndian ? Word::kInt32LE : Word::kInt32BE; return true;
    default: return false;
    }
}

// ---- VSoundIOAiff ------------------------------------------------------------------

V_IMPLEMENT_CLASS(VSoundIOAiff, ISoundIO)

VSoundIOAiff::VSoundIOAiff(VClass* cls) : ISoundIO(cls ? cls : VSoundIOAiff::TheClass()), internal(new Internal())
{
}

VSoundIOAiff::~VSoundIOAiff()
{
    Close();
    delete internal;
}

// The reset comes first, so a failed open leaves no fields of the previous file behind. Samples
// are not loaded yet, and IsInitialized stays false until the first read.
bool VSoundIOAiff::Open(const SString& path)
{
    internal->Reset();
    if (!internal->Open(path.CString(), kAIFileRead))
        return false;
    return internal->ReadHeader();
}

bool VSoundIOAiff::Close()
{
    // The reset after this makes all lengths 0 and forces a new ReadData, so anything needed from
    // the header must be fetched before closing.
    if (internal->IsOpen())
        internal->VAIFile::Close();
    internal->Reset();
    return internal->lastError == 0;
}

bool VSoundIOAiff::SupportsFilesWithExtension(const SString& text) const
{
    return MatchesExtension(text, "aif") || MatchesExtension(text, "aiff");
}

uint32_t VSoundIOAiff::GetLengthInSampleFrames() const
{
    return static_cast<uint32_t>(std::min<int64_t>(internal->frames, 0xFFFFFFFF));
}

uint16_t VSoundIOAiff::GetChannelCount() const
{
    return static_cast<uint16_t>(internal->channels);
}

float VSoundIOAiff::GetSampleRate() const
{
    return static_cast<float>(internal->sampleRate);
}

uint16_t VSoundIOAiff::GetBitDepth() const
{
    return static_cast<uint16_t>(internal->bitDepth);
}

eAudioFormat VSoundIOAiff::GetFormat() const
{
    return internal->format;
}

bool VSoundIOAiff::IsInitialized() const
{
    // True from the first successful load of the data until Close or the next Open;
    // VSound::GetLengthInSampleFrames uses it to choose between io and buffer.
    return internal->dataLoaded;
}

namespace {

// The frames a read delivers; false when nothing can be.
bool ReadRange(VSoundIOAiff::Internal& in, uint32_t start, uint32_t count, uint64_t& first, uint64_t& available,
               uint64_t& asked)
{
    // The first read of a file loads its data here. This also fixes internal->word, which callers
    // may use only after this function has returned true.
    if (!in.dataLoaded && !in.ReadData())
        return false;
    // A start of 2^31 or more turns negative in the cast and is refused; a count that large is
    // treated as 0 available frames below.
    if (int32_t(start) < 0 || int64_t(start) >= in.frames)
        return false;
    const int64_t frames = int32_t(count) < 0 ? 0 : std::min<int64_t>(count, in.frames - start);
    // The results are in samples, not frames. For 1000 stereo frames, start 900 and count 300 give
    // first 1800, available 200 and asked 600; callers zero the 400 in between.
    first = uint64_t(start) * uint64_t(in.channels);
    available = uint64_t(frames) * uint64_t(in.channels);
    asked = uint64_t(count) * uint64_t(in.channels);
    return true;
}

} // namespace

namespace {

// AIFF 24-bit samples read as floats at 1/8388607, so that the largest
// sample is exactly +1 and -8388608 just below -1. (The WAV reader scales by
// 2^-23 instead; each keeps the scale its files have always been read with.)
const float kAiffInt24ToFloat = VAudioBuffer::invInt24ScalarPos;

float FloatScale(int bitDepth)
{
    return bitDepth == 16 ? VAudioBuffer::invInt16ScalarPos : kAiffInt24ToFloat;
}

// The integer depths that can be read as floats. For 8-bit and 32-bit integer files ReadFloat32s
// returns 0; the scale in FloatScale is chosen between just these two.
bool IntegerFloatable(const VSoundIOAiff::Internal& in)
{
    return in.format == VAudioBuffer::kAudioFormatInt && (in.bitDepth == 16 || in.bitDepth == 24);
}

// Float samples in host order, a piece at a time, handed to convert.
template <typename Convert>
void FloatPieces(const VSoundIOAiff::Internal& in, const uint8_t* p, uint64_t count, Convert&& convert)
{
    // A small piece on the stack avoids a second buffer the size of the request. 2500 samples go
    // through as 1024, 1024 and 452.
    float piece[1024];
    for (uint64_t done = 0; done < count;)
    {
        const uint64_t n = std::min<uint64_t>(1024, count - done);
        // Float words are 4 bytes wide, so p advances by done * 4. The scale of 1 keeps the values
        // as stored, leaving the scaling to integers to convert.
        SampleKernels::WordsToFloats(in.word, p + done * 4, piece, n, 1.0f);
        convert(piece, done, n);
        done += n;
    }
}

} // namespace

// Converts straight from the loaded file data. The return value counts only frames the file really
// had, while destination is filled to the full count, with zeros after them.
uint32_t VSoundIOAiff::ReadFloat32s(uint32_t start, uint32_t count, float* destination, Statistics*)
{
    uint64_t first = 0, available = 0, asked = 0;
    if (!destination || !ReadRange(*internal, start, count, first, available, asked))
        return 0;
    const uint8_t* p = internal->samples.GetData()->Bytes();
    const bool isFloat = internal->format == VAudioBuffer::kAudioFormatFloat;
    if (!isFloat && !IntegerFloatable(*internal))
        return 0;
    const unsigned bytes = SampleKernels::WordBytes(internal->word);
    if (!SampleKernels::WordsToFloats(internal->word, p + first * bytes, destination, available,
                                      FloatScale(internal->bitDepth)))
        return 0;
    if (asked > available)
        std::memset(destination + available, 0, (asked - available) * sizeof(float));
    return static_cast<uint32_t>(available / uint64_t(internal->channels));
}

uint32_t VSoundIOAiff::ReadFloat32sPlanar(uint32_t start, uint32_t count, float* const* channelRuns,
                                          Statistics* statistics)
{
    // Before the first load only the channel limit and the pointer are tested here; the depth is
    // checked again once ReadRange has loaded the data. Cases this method does not take go to the
    // ISoundIO implementation.
    if (!channelRuns || (internal->dataLoaded && !IntegerFloatable(*internal)) || internal->channels > 256)
        return ISoundIO::ReadFloat32sPlanar(start, count, channelRuns, statistics);
    uint64_t first = 0, available = 0, asked = 0;
    if (!ReadRange(*internal, start, count, first, available, asked))
        return 0;
    if (!IntegerFloatable(*internal))
        return ISoundIO::ReadFloat32sPlanar(start, count, channelRuns, statistics);
    const unsigned channels = unsigned(internal->channels);
    const uint64_t frames = available / channels;
    const unsigned bytes = SampleKernels::WordBytes(internal->word);
    const uint8_t* p = internal->samples.GetData()->Bytes() + first * bytes;
    // Byte order, scaling and deinterleaving happen in one pass, with no interleaved float copy
    // between. FloatScale matches ReadFloat32s, so both give the same values for the same file.
    SampleKernels::WordsToFloatChannels(internal->word, p, channels, frames, FloatScale(internal->bitDepth),
                                        channelRuns);
    // Each channel gets its own zeroed tail when the request runs past the end of the file; with
    // nothing missing the loop does not start.
    for (unsigned c = 0; c < channels && frames < count; ++c)
        std::memset(channelRuns[c] + frames, 0, (count - frames) * sizeof(float));
    return static_cast<uint32_t>(frames);
}

namespace {

// Integer reads: float files through the vector conversions, integer files
// through the word conversions; the rest of the request is zeroed.
template <typename T, typename FromFloats, typename FromWords>
uint32_t ReadIntegers(VSoundIOAiff::Internal& in, uint32_t start, uint32_t count, T* destination,
                      FromFloats&& fromFloats, FromWords&& fromWords)
{
    // Shared by the 16-bit and 32-bit reads, which differ only in the two converters they pass.
    // The range is loaded and clipped as for the float reads.
    uint64_t first = 0, available = 0, asked = 0;
    if (!destination || !ReadRange(in, start, count, first, available, asked))
        return 0;
    const uint8_t* p = in.samples.GetData()->Bytes() + first * SampleKernels::WordBytes(in.word);
    // Floats need two steps, to host order and then to integers, so they go piece by piece, with
    // at placing each piece in destination. Integer words are converted in a single call.
    if (in.format == VAudioBuffer::kAudioFormatFloat)
        FloatPieces(in, p, available, [&](const float* x, uint64_t at, uint64_t n) {
            fromFloats(x, destination + at, static_cast<unsigned>(n));
        });
    else if (!fromWords(in.word, p, destination, available))
        return 0;
    if (asked > available)
        std::memset(destination + available, 0, (asked - available) * sizeof(T));
    return static_cast<uint32_t>(asked);
}

} // namespace

uint32_t VSoundIOAiff::ReadInt16s(uint32_t start, uint32_t count, int16_t* destination, Statistics*)
{
    return ReadIntegers(
        *internal, start, count, destination,
        [](const float* x, int16_t* d, unsigned n) { zirSIMD_ConvertFloat32ToInt16(x, d, n, false); },
        SampleKernels::WordsToInt16);
}

uint32_t VSoundIOAiff::ReadInt32s(uint32_t start, uint32_t count, int32_t* destination, Statistics*)
{
    // The lambda also puts the arguments in order: this conversion takes the destination first,
    // the 16-bit one takes the source first.
    return ReadIntegers(
        *internal, start, count, destination,
        [](const float* x, int32_t* d, unsigned n) { zirSIMD_VectorConvertFloatToInt32Clip(d, x, n); },
        SampleKernels::WordsToInt32);
}

// Converts the samples fully in memory before the file is opened, so a refused format, a failed
// conversion or a size over the limits leaves an existing file untouched.
bool VSoundIOAiff::SaveToFile(const SString& path, const ISound& sound, eAudioFormat format, int bitDepth)
{
    VObjectRef<VAudioBuffer> source = sound.GetAudioBuffer();
    if (!source)
        return false;
    // 32-bit floats go into an AIFC "fl32" form; a plain AIFF header would
    // label them as integers.
    const bool asFloat = format == VAudioBuffer::kAudioFormatFloat;
    if (asFloat && bitDepth != 32)
        return false;
    if (!asFloat && bitDepth != 8 && bitDepth != 16 && bitDepth != 24 && bitDepth != 32)
        return false;
    // The file holds interleaved frames. The work is done on a copy so that the caller's sound
    // keeps its planar layout; the interleaved samples land in block, which then becomes the
    // copy's data.
    if (!source->IsInterleaved() && source->GetChannelCount() > 1)
    {
        VObjectRef<VAudioBuffer> copy = VObjectRefCast<VAudioBuffer>(source->Copy());
        VObjectRef<VData> block = MakeRef<VData>(copy->GetData()->Length());
        copy->SetInterleavedWithDestData(true, *block);
        copy->SetData(block);
        source = copy;
    }
    const uint64_t channels = source->GetChannelCount();
    const uint64_t frames = source->GetLengthInSampleFrames();
    VAudioBuffer converted;
    converted.Init(format, unsigned(channels), unsigned(frames), source->GetSampleRate(), unsigned(bitDepth), true, 0,
                   true);
    // Limits the conversion to the bytes of the real frames, leaving out anything the block holds
    // beyond them.
    VObjectRef<VData> samples =
        source->GetData()->TemporaryDataWrapper(0, frames * channels * source->GetBytesPerSample());
    // The converted bytes are written unchanged further down, so depth, format and byte order must
    // all be settled by this call.
    if (!VAudioBuffer::ConvertData(converted.GetData(), false, unsigned(bitDepth), format, samples.get(), true,
                                   source->GetBitDepth(), source->GetFormat()))
        return false;
    // Three mono frames of 24 bits give d = 9 and padded = 10, as a chunk must end on an even
    // position.
    const uint64_t d = frames * (channels * unsigned(bitDepth) / 8);
    const uint64_t padded = d + (d & 1);
    // 46 is the form type (4), the COMM chunk (8 + 18) and the SSND header with its two fields (8
    // + 8). The float form adds an FVER chunk (12) and 6 bytes in COMM, which makes 64. Any change
    // to the chunks written below must change these sums too.
    const uint64_t formLength = padded + (asFloat ? 64 : 46);
    // The form length is a 32-bit field and the channel count a 16-bit one; larger values would be
    // cut off in the header.
    if (path.IsEmpty() || formLength > 0xFFFFFFFFull || channels > 0xFFFF)
        return false;
    VAIFile out;
    if (!out.Open(path.CString(), kAIFileWrite | kAIFileChunkSafe | kAIFilePadToEven))
        return false;
    uint8_t rate[10];
    EncodeSampleRate(source->GetSampleRate(), rate);
    out.Write32BitBE(kIdFORM);
    out.Write32BitBE(static_cast<uint32_t>(formLength));
    out.Write32BitBE(asFloat ? kIdAIFC : kIdAIFF);
    if (asFloat)
    {
        out.Write32BitBE(kIdFVER);
        out.Write32BitBE(4);
        out.Write32BitBE(kAIFCVersion1);
    }
    out.Write32BitBE(kIdCOMM);
    // 24 is the plain 18 plus the 4-byte compression code and a 2-byte empty name: a zero length
    // byte and its pad.
    out.Write32BitBE(asFloat ? 24 : 18);
    out.Write16Bit(static_cast<uint16_t>(channels));
    out.Write32Bit(static_cast<uint32_t>(frames));
    out.Write16Bit(static_cast<uint16_t>(bitDepth));
    out.Write(rate, 10);
    if (asFloat)
    {
        out.Write32BitBE(AIFileFourCC("fl32"));
        const uint8_t emptyName[2] = {0, 0};
        out.Write(emptyName, 2);
    }
    out.Write32BitBE(kIdSSND);
    // The pad byte counts, as in the form length.
    out.Write32BitBE(static_cast<uint32_t>(padded + 8));
    // Offset and block size. With offset 0 the samples follow directly, which is where ReadHeader
    // looks for them.
    out.Write32BitBE(0);
    out.Write32BitBE(0);
    // A sound without frames writes no samples and still counts as a success, leaving a file of
    // headers only.
    bool ok = d == 0 || out.Write(converted.GetData()->Bytes(), d);
    if (d & 1)
        ok = out.Write8Bit(0) && ok;
    // Any failed write leaves the old file as it was.
    if (!ok)
    {
        out.Abandon();
        return false;
    }
    // The final result is that of Close, so a save counts as done only once the file has been
    // closed successfully.
    return out.Close();
}

} // namespace VAudio
