#pragma once
// The installer's FLAC codec over libFLAC: decodes a whole FLAC stream held
// in memory into an audio buffer, and saves an audio buffer as a FLAC file.
// A sound reader and writer class beside the WAV and AIFF ones, but only
// the decode from memory and the save are real; its reads are placeholders.

#include "ISoundIO.h"
#include "VData.h"

#include <cstdint>

namespace VAudio {

class VSoundIOFLAC : public ISoundIO
{
public:
    V_DECLARE_CLASS(VSoundIOFLAC)

    // The stream's STREAMINFO block; totalSamples 0 when the stream does not
    // state its length.
    struct StreamInfo
    {
        uint64_t totalSamples = 0;
        unsigned channels = 0;
        unsigned sampleRate = 0;
        unsigned bitsPerSample = 0;
    };

    explicit VSoundIOFLAC(VClass* cls = nullptr);
    ~VSoundIOFLAC() override;

    bool Open(const SString&) override { return false; }
    bool Close() override { return false; }
    void SetAbortRead(bool) override {}
    bool IsReadAborted() const override { return false; }
    // Saves the sound's buffer as FLAC at its own depth (32 for floating
    // point), fed in blocks of 512 frames; the format and depth arguments
    // are not used. False, with no file left, when libFLAC refuses the
    // settings or a block, or the file cannot be finished.
    bool SaveToFile(const SString& path, const ISound& sound, eAudioFormat format, int bitDepth) override;
    // "flac" itself, or a name whose extension is flac in any letter case.
    bool SupportsFilesWithExtension(const SString& text) const override;
    uint32_t ReadFloat32s(uint32_t, uint32_t, float*, Statistics*) override { return 0; }
    uint32_t ReadInt16s(uint32_t, uint32_t, int16_t*, Statistics*) override { return 0; }
    uint32_t ReadInt32s(uint32_t, uint32_t, int32_t*, Statistics*) override { return 0; }
    // The frames the last decode wrote.
    uint32_t GetLengthInSampleFrames() const override { return m_decodedFrames; }
    uint16_t GetChannelCount() const override { return 0; }
    float GetSampleRate() const override { return 44100.0f; }
    uint16_t GetBitDepth() const override { return 0; }
    eAudioFormat GetFormat() const override { return eAudioFormat(0); }
    uint32_t GetSampleFramesConverted() const override { return 0; }
    bool IsInitialized() const override { return false; }

    // Decodes the whole stream into the interleaved or planar 32-bit integer
    // buffer from the start frame on, each sample shifted to the top of its
    // 32 bits. On the first frame a buffer of another channel count (and a
    // length) takes the stream's channel count over the same memory, and
    // every buffer takes as many frames as its memory holds; what does not
    // fit is cut, unless a growth limit is set. True when the stream decoded
    // cleanly, also when it was cut or empty; false for a missing reference,
    // a buffer of another form, a decoder that cannot start, a decoder
    // error, or fewer or more frames than the stream's STREAMINFO states.
    // An interleaved 24-bit integer buffer takes each such sample's top three
    // bytes, packed little-endian as a WAV file's data holds them.
    bool DecodeFromData(VObjectRef<VData> source, VObjectRef<VAudioBuffer> destination, uint32_t startFrame);
    // The same decode reading an open file from its start in small pieces,
    // so the coded bytes are never held whole. A read error is a decoder
    // error. The descriptor's offset is not used.
    bool DecodeFromFile(int fd, VObjectRef<VAudioBuffer> destination, uint32_t startFrame);

    // Reads only the metadata: false when the stream has no STREAMINFO.
    bool ReadStreamInfo(VObjectRef<VData> source, StreamInfo& info);
    bool ReadStreamInfoFromFile(int fd, StreamInfo& info);

    // With limits set, an interleaved destination too short for the stream
    // grows (doubling) up to maxFrames and maxBytes of samples; a stream
    // past them fails the decode. 0, 0 (the default) cuts instead.
    void SetGrowthLimit(uint64_t maxFrames, uint64_t maxBytes)
    {
        m_growFrames = maxFrames;
        m_growBytes = maxBytes;
    }

    // What the last decode found: its STREAMINFO (when it had one), whether
    // libFLAC reported an error, and the frames the stream yielded (those
    // cut included).
    const StreamInfo& GetStreamInfo() const { return m_streamInfo; }
    bool HasStreamInfo() const { return m_haveStreamInfo; }
    bool HadDecoderError() const { return m_decoderError; }
    uint64_t GetStreamFrames() const { return m_streamFrames; }
    // The blocks the last save fed to the encoder.
    uint32_t GetSavedBlockCount() const { return m_savedBlocks; }

private:
    struct Callbacks;
    friend struct Callbacks;

    // One decoder run over the source; metadataOnly stops after the metadata.
    bool Run(bool metadataOnly);
    bool ReadStreamInfoFromSource(StreamInfo& info);
    // The decode over the source set (bytes or file), shared by both forms.
    bool DecodeFromSource(VObjectRef<VAudioBuffer> destination, uint32_t startFrame);
    // The write callback's work for one frame; false aborts the stream.
    bool TakeFrame(unsigned channels, unsigned bitsPerSample, unsigned blockSize, const int32_t* const* samples);
    // Gives the destination room for the frames; false when it cannot grow.
    bool MakeRoom(uint64_t frames);

    uint32_t m_decodedFrames = 0;
    unsigned m_channels = 0;
    uint64_t m_readPosition = 0;
    uint64_t m_writePosition = 0;
    VObjectRef<VData> m_source;
    int m_fd = -1;
    bool m_readFailed = false;
    VObjectRef<VAudioBuffer> m_destination;

    StreamInfo m_streamInfo;
    bool m_haveStreamInfo = false;
    bool m_decoderError = false;
    bool m_overflow = false;
    uint64_t m_streamFrames = 0;
    uint64_t m_growFrames = 0;
    uint64_t m_growBytes = 0;
    uint32_t m_savedBlocks = 0;
};

} // namespace VAudio
