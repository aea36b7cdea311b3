/*
 * Decodes FLAC from memory or from a file descriptor into an audio buffer, and saves a sound's
 * buffer as a FLAC file. The public decode and stream-info calls set exactly one source, reset the
 * per-run state and go through Run, which drives a libFLAC decoder whose callbacks work on the
 * object's members. Read pulls bytes at m_readPosition, Metadata fills m_streamInfo, and Write
 * hands each block to TakeFrame, which stores it at m_writePosition. Failures inside callbacks are
 * left in flags that the calling method weighs after the run. Since all this state lives in the
 * object, one object can serve only one run at a time.
 */
#include "VSoundIOFLAC.h"

#include "VSound.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace VAudio {

using namespace VFoundation;

namespace {

// The encoder is fed this many frames at a time.
constexpr unsigned kSaveBlockFrames = 512;

// The sample of an integer or floating-point buffer as the encoder takes it.
class SampleSource
{
public:
    // Keeps a reference, so the buffer must outlive this object; SaveToFile holds it for the whole
    // save.
    explicit SampleSource(const VAudioBuffer& buffer) : m_buffer(buffer)
    {
        m_isFloat = buffer.GetFormat() == VAudioBuffer::kAudioFormatFloat;
        m_bits = buffer.GetBitDepth();
    }

    bool Supported() const
    {
        if (m_isFloat)
            return m_bits == 32 || m_bits == 64;
        return m_buffer.GetFormat() == VAudioBuffer::kAudioFormatInt &&
               (m_bits == 8 || m_bits == 16 || m_bits == 24 || m_bits == 32);
    }
    // Floating-point samples are scaled to 32-bit integers by At, so the encoder is told 32 for
    // them, even when they are 64 bits wide.
    unsigned EncoderBits() const { return m_isFloat ? 32 : m_bits; }

    int32_t At(unsigned channel, uint64_t frame) const
    {
        // The step counts samples, not bytes: a channel's neighbouring samples lie that many
        // samples apart.
        const uint64_t at = frame * m_buffer.GetSampleInterleaveStepForChan(channel);
        if (m_isFloat)
        {
            // Full scale maps to 2147483647, so 0.5 becomes 1073741823 after truncation.
            const double scaled = m_buffer.GetNormalizedSample(int(channel), int(frame)) * 2147483647.0;
            // Only NaN differs from itself. It would pass through the clamp, and converting it to
            // an integer is undefined, so it becomes silence.
            if (scaled != scaled)
                return 0;
            return int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
        }
        switch (m_bits)
        {
        case 8: return m_buffer.ChanDataAsInt8s(channel)[at];
        case 16: return m_buffer.ChanDataAsInt16s(channel)[at];
        case 24:
        {
            // The three bytes, lowest first, go to the top of a 32-bit word, and the arithmetic
            // shift back extends the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(m_buffer.ChanDataAsInt8s(channel)) + at * 3;
            return int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
        }
        default: return m_buffer.ChanDataAsInt32s(channel)[at];
        }
    }

private:
    const VAudioBuffer& m_buffer;
    bool m_isFloat = false;
    unsigned m_bits = 0;
};

} // namespace

// libFLAC's C callbacks, forwarding to the object in the client data. No
// exception may cross back into libFLAC.
struct VSoundIOFLAC::Callbacks
{
    static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                              void* client)
    {
        VSoundIOFLAC& self = *static_cast<VSoundIOFLAC*>(client);
        // A descriptor takes precedence over in-memory data, which is why the in-memory entry
        // points set m_fd to -1.
        if (self.m_fd >= 0)
        {
            ssize_t got;
            // pread takes its position from m_readPosition and leaves the descriptor's own offset
            // alone, so each run starts at byte 0 wherever the caller's offset stands. A call
            // interrupted by a signal is repeated.
            do
                got = ::pread(self.m_fd, buffer, *bytes, off_t(self.m_readPosition));
            while (got < 0 && errno == EINTR);
            if (got < 0)
            {
                // Recorded apart from the abort, so that an I/O error also fails a metadata pass,
                // whose result from Run is not looked at.
                self.m_readFailed = true;
                *bytes = 0;
                return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
            }
            *bytes = size_t(got);
            self.m_readPosition += uint64_t(got);
            return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                            : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        }
        if (!self.m_source)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        const uint64_t length = self.m_source->Length();
        if (self.m_readPosition >= length)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        // The copy is bounded both by libFLAC's buffer and by what remains of the source: with 100
        // bytes left and a request for 8192, it delivers 100.
        const size_t n = size_t(std::min<uint64_t>(*bytes, length - self.m_readPosition));
        std::memcpy(buffer, self.m_source->Bytes() + self.m_readPosition, n);
        self.m_readPosition += n;
        *bytes = n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* client)
    {
        VSoundIOFLAC& self = *static_cast<VSoundIOFLAC*>(client);
        try
        {
            if (self.TakeFrame(frame->header.channels, frame->header.bits_per_sample, frame->header.blocksize,
                               buffer))
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        catch (...)
        {
            self.m_overflow = true; // no memory to grow into
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        VSoundIOFLAC& self = *static_cast<VSoundIOFLAC*>(client);
        // Only STREAMINFO carries the length and format used here. Seeing it also sets
        // m_haveStreamInfo, which tells a stream of unknown length (total 0) from one without the
        // block.
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        self.m_streamInfo.totalSamples = info.total_samples;
        self.m_streamInfo.channels = info.channels;
        self.m_streamInfo.sampleRate = info.sample_rate;
        self.m_streamInfo.bitsPerSample = info.bits_per_sample;
        self.m_haveStreamInfo = true;
    }

    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        // The decoder may resynchronise after an error and run on to the end, so the flag is what
        // makes DecodeFromSource report the damage.
        static_cast<VSoundIOFLAC*>(client)->m_decoderError = true;
    }
};

V_IMPLEMENT_CLASS(VSoundIOFLAC, ISoundIO)

VSoundIOFLAC::VSoundIOFLAC(VClass* cls) : ISoundIO(cls ? cls : VSoundIOFLAC::TheClass()) {}

VSoundIOFLAC::~VSoundIOFLAC() = default;

bool VSoundIOFLAC::SupportsFilesWithExtension(const SString& text) const
{
    // Takes either the bare lower-case word or a name whose last extension is flac in any case:
    // "flac" and "a.FLAC" pass, "FLAC" without a dot and "a.flac.bak" do not.
    const std::string& s = text.StdString();
    if (s == "flac")
        return true;
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos || s.size() - dot - 1 != 4)
        return false;
    const char* lower = "flac";
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(s[dot + 1 + i])) != lower[i])
            return false;
    return true;
}

bool VSoundIOFLAC::Run(bool metadataOnly)
{
    // The decoder lives for this one call and is deleted on every path. The caller must have set
    // the source and reset the flags before, since the callbacks read them from the first byte on.
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder)
        return false;
    if (FLAC__stream_decoder_init_stream(decoder, &Callbacks::Read, nullptr, nullptr, nullptr, nullptr,
                                         &Callbacks::Write, &Callbacks::Metadata, &Callbacks::Error,
                                         this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        FLAC__stream_decoder_delete(decoder);
        return false;
    }
    // The answers of the two passes say little (an empty stream ends in the
    // metadata search): the decoder's state at the end tells whether it
    // stopped for a reason of its own or of ours.
    FLAC__stream_decoder_process_until_end_of_metadata(decoder);
    if (!metadataOnly)
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
    // Read before finishing, because finish returns the decoder to its uninitialised state and the
    // reason it stopped would be lost.
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder);
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    return state != FLAC__STREAM_DECODER_ABORTED && state != FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR &&
           state != FLAC__STREAM_DECODER_SEEK_ERROR;
}

bool VSoundIOFLAC::ReadStreamInfo(VObjectRef<VData> source, StreamInfo& info)
{
    if (!source)
        return false;
    // The source is held only for the run and dropped afterwards, so the object does not keep the
    // caller's data alive.
    m_source = source;
    m_fd = -1;
    const bool found = ReadStreamInfoFromSource(info);
    m_source = nullptr;
    return found;
}

bool VSoundIOFLAC::ReadStreamInfoFromFile(int fd, StreamInfo& info)
{
    if (fd < 0)
        return false;
    m_source = nullptr;
    // The descriptor is borrowed: it is neither closed here nor remembered after the call.
    m_fd = fd;
    const bool found = ReadStreamInfoFromSource(info);
    m_fd = -1;
    return found;
}

bool VSoundIOFLAC::ReadStreamInfoFromSource(StreamInfo& info)
{
    // No destination is needed, because the metadata pass ends before the first audio frame and so
    // never reaches TakeFrame.
    m_destination = nullptr;
    m_readPosition = 0;
    m_haveStreamInfo = false;
    m_streamInfo = StreamInfo();
    m_decoderError = false;
    m_readFailed = false;
    Run(true);
    info = m_streamInfo;
    // Success rests on the stream information having arrived without a read error. On failure the
    // caller's info still gets overwritten, with default values if no block was seen.
    return m_haveStreamInfo && !m_readFailed;
}

bool VSoundIOFLAC::DecodeFromData(VObjectRef<VData> source, VObjectRef<VAudioBuffer> destination,
                                  uint32_t startFrame)
{
    // Cleared before the checks, so a refused call reports no frames instead of those of the
    // previous decode.
    m_decodedFrames = 0;
    if (!source || !destination)
        return false;
    m_source = source;
    m_fd = -1;
    const bool decoded = DecodeFromSource(destination, startFrame);
    m_source = nullptr;
    return decoded;
}

bool VSoundIOFLAC::DecodeFromFile(int fd, VObjectRef<VAudioBuffer> destination, uint32_t startFrame)
{
    m_decodedFrames = 0;
    if (fd < 0 || !destination)
        return false;
    m_source = nullptr;
    m_fd = fd;
    const bool decoded = DecodeFromSource(destination, startFrame);
    m_fd = -1;
    return decoded;
}

bool VSoundIOFLAC::DecodeFromSource(VObjectRef<VAudioBuffer> destination, uint32_t startFrame)
{
    // The samples go in as 32-bit integers, or packed 24-bit interleaved
    // ones: no other buffer form is written.
    const unsigned bits = destination->GetBitDepth();
    if (destination->GetFormat() != VAudioBuffer::kAudioFormatInt ||
        (bits != 32 && !(bits == 24 && destination->IsInterleaved())))
        return false;
    m_destination = destination;
    // Writing starts at startFrame, and m_decodedFrames later takes this position, not a count: 50
    // frames stored from frame 100 on give 150.
    m_writePosition = startFrame;
    m_readPosition = 0;
    // Zero marks that no block has arrived yet; TakeFrame fits the buffer to the stream when it
    // finds it so.
    m_channels = 0;
    m_streamInfo = StreamInfo();
    m_haveStreamInfo = false;
    m_decoderError = false;
    m_readFailed = false;
    m_overflow = false;
    m_streamFrames = 0;

    const bool ran = Run(false);
    m_decodedFrames = uint32_t(std::min<uint64_t>(m_writePosition, UINT32_MAX));
    m_destination = nullptr;
    // An empty source is an empty stream (nothing was read); bytes without
    // stream information are no FLAC stream.
    const bool whole = m_haveStreamInfo ? m_streamInfo.totalSamples == 0 || m_streamFrames == m_streamInfo.totalSamples
                                        : m_readPosition == 0;
    return ran && !m_decoderError && !m_readFailed && !m_overflow && whole;
}

bool VSoundIOFLAC::MakeRoom(uint64_t frames)
{
    VAudioBuffer& d = *m_destination;
    const uint64_t length = d.GetLengthInSampleFrames();
    if (frames <= length)
        return true;
    const uint64_t frameBytes = d.GetFrameSizeInBytes();
    if (!d.IsInterleaved() || frameBytes == 0)
        return false;
    // The tightest of the caller's frame limit, the byte limit in whole frames and what Init's
    // unsigned length can hold.
    const uint64_t limit = std::min<uint64_t>({m_growFrames, m_growBytes / frameBytes, UINT_MAX});
    if (frames > limit)
        return false;
    // At least doubling keeps the number of regrowths small on long streams. A buffer of 70000
    // frames that needs 74096 grows to 140000, or to 100000 if that is the limit; small buffers go
    // straight to 65536.
    const uint64_t target = std::min(limit, std::max({frames, length * 2, uint64_t(65536)}));
    return d.Init(d.GetFormat(), d.GetChannelCount(), unsigned(target), d.GetSampleRate(), d.GetBitDepth(), true,
                  d.GetPaddingFrames(), false);
}

bool VSoundIOFLAC::TakeFrame(unsigned channels, unsigned bitsPerSample, unsigned blockSize,
                             const int32_t* const* samples)
{
    VAudioBuffer& d = *m_destination;
    // Growth needs both limits to be nonzero; with either at 0 the buffer keeps its size and later
    // frames are dropped.
    const bool growing = m_growFrames && m_growBytes;
    // Counts what the stream delivered, stored or not, since DecodeFromSource compares it with the
    // stated total. A full buffer alone therefore does not make a decode fail.
    m_streamFrames += blockSize;
    if (m_channels == 0)
    {
        m_channels = channels;
        if (d.GetChannelCount() != channels && (d.GetLengthInSampleFrames() != 0 || growing) &&
            !d.SetNumChannels(channels))
            return false;
        // The buffer takes as many frames as its memory holds: memory is
        // never shrunk, so a work buffer serves any channel count.
        const uint64_t frameBytes = d.GetFrameSizeInBytes();
        if (frameBytes)
        {
            // With no padding, a stereo 32-bit buffer of 88200 frames holds 705600 bytes, which
            // serve a mono stream as 176400 frames. Padding lies at both ends and is taken off,
            // with 0 as the floor so the subtraction cannot wrap.
            const uint64_t held = d.GetData()->Length() / frameBytes;
            const uint64_t margins = 2ull * d.GetPaddingFrames();
            const uint64_t frames = std::min<uint64_t>(held > margins ? held - margins : 0, UINT_MAX);
            d.Init(d.GetFormat(), d.GetChannelCount(), unsigned(frames), d.GetSampleRate(), d.GetBitDepth(),
                   d.IsInterleaved(), d.GetPaddingFrames(), false);
        }
    }
    else if (channels != m_channels)
    {
        // The buffer is laid out for the first block's channels, so a stream that changes its
        // count midway is refused, which aborts the decode.
        return false;
    }
    if (bitsPerSample < 1 || bitsPerSample > 32)
        return false;
    // Moves the stream's top bit to bit 31, so every depth fills the same scale: 16-bit 0x1234 is
    // shifted by 16 to 0x12340000. The check above keeps the shift between 0 and 31, where it is
    // defined.
    const unsigned shift = 32 - bitsPerSample;

    // Growth comes before the length and the data pointers are read, because Init changes the
    // length and may move the memory.
    if (growing && !MakeRoom(m_writePosition + blockSize))
    {
        m_overflow = true;
        return false;
    }
    const uint64_t length = d.GetLengthInSampleFrames();
    // A block that crosses the end is cut, and one past the end stores nothing. With 1000 frames
    // and position 900, a block of 4096 stores 100, and the next one 0.
    const uint64_t n = m_writePosition < length ? std::min<uint64_t>(blockSize, length - m_writePosition) : 0;
    // A buffer that kept another channel count takes the channels both have.
    const unsigned bufferChannels = d.GetChannelCount();
    const unsigned shared = std::min(channels, bufferChannels);
    if (n && d.GetBitDepth() == 24)
    {
        // Each sample's top three bytes once at the top of 32 bits, packed
        // as a WAV file holds them.
        uint8_t* out = reinterpret_cast<uint8_t*>(d.MutableChanDataAsInt8s(0)) + m_writePosition * bufferChannels * 3;
        // 16-bit 0x1234 becomes 0x123400, stored as 00 34 12 on a little-endian machine. The
        // unsigned shift clears the bits above 24, so a negative left sample cannot spill into the
        // right one when the two are combined below.
        const auto packed = [shift](int32_t sample) { return uint64_t((uint32_t(sample) << shift) >> 8); };
        if (bufferChannels == 2 && shared == 2)
        {
            const int32_t* left = samples[0];
            const int32_t* right = samples[1];
            for (uint64_t i = 0; i < n; ++i)
            {
                const uint64_t frame = packed(left[i]) | (packed(right[i]) << 24);
                std::memcpy(out + 6 * i, &frame, 6);
            }
        }
        else
        {
            for (unsigned c = 0; c < shared; ++c)
            {
                // Stepping by the buffer's own channel count keeps frames aligned when it differs
                // from the stream's; channels the stream lacks are left untouched.
                const int32_t* in = samples[c];
                for (uint64_t i = 0; i < n; ++i)
                {
                    const uint64_t value = packed(in[i]);
                    std::memcpy(out + (i * bufferChannels + c) * 3, &value, 3);
                }
            }
        }
    }
    else if (n && d.IsInterleaved())
    {
        int32_t* out = d.MutableChanDataAsInt32s(0) + m_writePosition * bufferChannels;
        if (bufferChannels == 2 && shared == 2)
        {
            const int32_t* left = samples[0];
            const int32_t* right = samples[1];
            for (uint64_t i = 0; i < n; ++i)
            {
                out[2 * i] = int32_t(uint32_t(left[i]) << shift);
                out[2 * i + 1] = int32_t(uint32_t(right[i]) << shift);
            }
        }
        else
        {
            for (unsigned c = 0; c < shared; ++c)
            {
                const int32_t* in = samples[c];
                for (uint64_t i = 0; i < n; ++i)
                    out[i * bufferChannels + c] = int32_t(uint32_t(in[i]) << shift);
            }
        }
    }
    else if (n)
    {
        for (unsigned c = 0; c < shared; ++c)
        {
            int32_t* out = d.MutableChanDataAsInt32s(c) + m_writePosition;
            for (uint64_t i = 0; i < n; ++i)
                out[i] = int32_t(uint32_t(samples[c][i]) << shift);
        }
    }
    // Advances by what was stored, so the position stops at the buffer's end, and true is still
    // returned to let the stream be checked to its end.
    m_writePosition += n;
    return true;
}

// The requested format and depth are not used: the stream takes the buffer's own depth, or 32 bits
// for floating-point samples.
bool VSoundIOFLAC::SaveToFile(const SString& path, const ISound& sound, eAudioFormat, int)
{
    m_savedBlocks = 0;
    VObjectRef<VAudioBuffer> buffer = sound.GetAudioBuffer();
    if (!buffer || path.IsEmpty())
        return false;
    const SampleSource source(*buffer);
    const unsigned channels = buffer->GetChannelCount();
    if (!source.Supported() || channels == 0)
        return false;
    const uint64_t frames = buffer->GetLengthInSampleFrames();
    const float rate = buffer->GetSampleRate();

    // The file is written beside the target and replaces it only when whole:
    // a failed save keeps what was there.
    const std::string partial = path.StdString() + ".partial-" + std::to_string(::getpid());
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (!encoder)
        return false;
    bool ok = FLAC__stream_encoder_set_channels(encoder, channels) &&
              FLAC__stream_encoder_set_bits_per_sample(encoder, source.EncoderBits()) &&
              FLAC__stream_encoder_set_sample_rate(encoder, rate > 0.0f && rate < 4.0e9f ? unsigned(rate) : 0) &&
              FLAC__stream_encoder_set_total_samples_estimate(encoder, frames) &&
              FLAC__stream_encoder_init_file(encoder, partial.c_str(), nullptr, nullptr) ==
                  FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (!ok)
    {
        FLAC__stream_encoder_delete(encoder);
        std::remove(partial.c_str()); // libFLAC opens the file before it checks its settings
        return false;
    }
    std::vector<int32_t> block(size_t(channels) * kSaveBlockFrames);
    for (uint64_t first = 0; first < frames && ok; first += kSaveBlockFrames)
    {
        // The last block may be shorter: 88200 frames make 172 full blocks and one of 136.
        const unsigned n = unsigned(std::min<uint64_t>(kSaveBlockFrames, frames - first));
        for (unsigned i = 0; i < n; ++i)
            for (unsigned c = 0; c < channels; ++c)
                block[size_t(i) * channels + c] = source.At(c, first + i);
        ok = FLAC__stream_encoder_process_interleaved(encoder, block.data(), n);
        if (ok)
            ++m_savedBlocks;
    }
    // Finishing writes the last frames and the stream's length: a failure
    // there is a failed save too.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    FLAC__stream_encoder_delete(encoder);
    ok = ok && std::rename(partial.c_str(), path.CString()) == 0;
    if (!ok)
        std::remove(partial.c_str());
    return ok;
}

} // namespace VAudio
