#pragma once
// The sample container "zoqlac": a big-endian chunked file ("ZOQC" holding
// "fmt ", "Indx" and "data") of frames coded by ZOQLAC, read at random in
// whole index steps of 8192 sample frames. The reader trusts nothing it
// reads: every count, offset and block is checked before it is used.

#include "ISoundIO.h"
#include "VAIFile.h"
#include "ZOQLAC.h"

#include <memory>

namespace VAudio {

class VSoundIOZOQLAC : public ISoundIO, public ZOQLAC
{
public:
    V_DECLARE_CLASS(VSoundIOZOQLAC)

    static const char* const ms_extension;

    explicit VSoundIOZOQLAC(VClass* cls = nullptr);
    ~VSoundIOZOQLAC() override;

    // Raises VException (code 1) for a path that cannot be opened or
    // examined; false for a file that is no valid container.
    bool Open(const SString& path) override;
    bool Close() override;
    void SetAbortRead(bool) override {}
    bool IsReadAborted() const override { return false; }
    bool SaveToFile(const SString& path, const ISound& sound, eAudioFormat format, int bitDepth) override;
    bool SupportsFilesWithExtension(const SString& text) const override;
    // From a multiple of 8192 found in the index; 0 otherwise. The frames
    // past the end of the file are zeroed.
    uint32_t ReadFloat32s(uint32_t startFrame, uint32_t frameCount, float* destination,
                          Statistics* statistics) override;
    uint32_t ReadInt16s(uint32_t startFrame, uint32_t frameCount, int16_t* destination,
                        Statistics* statistics) override;
    uint32_t ReadInt32s(uint32_t startFrame, uint32_t frameCount, int32_t* destination,
                        Statistics* statistics) override;
    uint32_t GetLengthInSampleFrames() const override { return m_length; }
    uint16_t GetChannelCount() const override { return m_channels; }
    float GetSampleRate() const override { return float(m_sampleRate); }
    uint16_t GetBitDepth() const override { return 0; }
    eAudioFormat GetFormat() const override { return eAudioFormat(0); }
    uint32_t GetSampleFramesConverted() const override { return 0; }
    bool IsInitialized() const override { return m_initialized; }

    // Writes an interleaved 32-bit integer buffer (1 to 255 channels) as a
    // container. False, with nothing left at the path, when the block size
    // is not allowed, the buffer has another form, or any write fails.
    bool Write(const VAudioBuffer& buffer, const SString& path, unsigned blockSize);

    uint32_t GetFileBitsPerSample() const { return m_bitsPerSample; }
    const FrameIndex& GetFrameIndex() const { return *m_index; }

private:
    // Decodes frames [start, start + count) into interleaved 32-bit samples;
    // the frames delivered, 0 on failure.
    uint32_t Decode(uint32_t start, uint32_t count, int32_t* destination, Statistics* statistics);
    void Forget();

    std::unique_ptr<VFoundation::VAIFile> m_file;
    SString m_path;
    uint16_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_bitsPerSample = 0;
    uint32_t m_length = 0;
    VObjectRef<FrameIndex> m_index;
    int64_t m_dataStart = 0;
    uint64_t m_dataLength = 0;
    bool m_initialized = false;
    bool m_everOpened = false;
};

} // namespace VAudio
