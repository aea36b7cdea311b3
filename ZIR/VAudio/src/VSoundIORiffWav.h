#pragma once
// The sound-file reader and writer for the extension "wav": opens a file with
// the format-only walk and reads the asked frames straight from the file.

#include "ISoundIO.h"
#include "SampleKernels.h"
#include "VRiffWav.h"

namespace VAudio {

class VSoundIORiffWav : public ISoundIO
{
public:
    V_DECLARE_CLASS(VSoundIORiffWav)

    static const char* const ms_wavFileExtension;

    explicit VSoundIORiffWav(VClass* cls = nullptr);
    ~VSoundIORiffWav() override;

    bool Open(const SString& path) override;
    bool Close() override;
    void SetAbortRead(bool) override {}
    bool IsReadAborted() const override { return false; }
    bool SaveToFile(const SString& path, const ISound& sound, eAudioFormat format, int bitDepth) override;
    bool SupportsFilesWithExtension(const SString& text) const override;
    uint32_t ReadFloat32s(uint32_t startFrame, uint32_t frameCount, float* destination,
                          Statistics* statistics) override;
    uint32_t ReadFloat32sPlanar(uint32_t startFrame, uint32_t frameCount, float* const* channels,
                                Statistics* statistics) override;
    uint32_t ReadInt16s(uint32_t startFrame, uint32_t frameCount, int16_t* destination,
                        Statistics* statistics) override;
    uint32_t ReadInt32s(uint32_t startFrame, uint32_t frameCount, int32_t* destination,
                        Statistics* statistics) override;
    uint32_t GetLengthInSampleFrames() const override;
    uint16_t GetChannelCount() const override;
    float GetSampleRate() const override;
    uint16_t GetBitDepth() const override;
    eAudioFormat GetFormat() const override;
    uint32_t GetSampleFramesConverted() const override { return 0; }
    bool IsInitialized() const override;

    const VRiffWav& Model() const { return *wav; }

private:
    // True while the open walk has left a format and a data chunk to read.
    bool CanRead() const;
    // The depths the whole-file read takes: 8-bit unsigned, 16-, 24- and
    // 32-bit integers, 32- and 64-bit floats.
    bool Readable() const;
    // The file's sample word.
    SampleKernels::Word FileWord() const;
    // The delivered range: available samples and the samples asked for.
    bool Range(uint32_t start, uint32_t& count, uint64_t& available, uint64_t& asked) const;
    // The bytes of whole frames of the data chunk; what the file no longer
    // holds reads as zeros. False when the file cannot be read.
    bool ReadFrames(uint64_t first, uint64_t frames, uint8_t* destination);
    // The frames pass through the thread's staging buffer; convert gets each
    // piece with its first frame and its frame count.
    template <typename Convert>
    bool Stream(uint64_t first, uint64_t frames, Convert&& convert);
    // Stream for 64-bit floats: convert gets them as single floats with
    // their first sample's index and their count.
    template <typename ConvertFloats>
    bool StreamAsFloats(uint64_t first, uint64_t frames, ConvertFloats&& convert);

    VObjectRef<VRiffWav> wav;
};

} // namespace VAudio
