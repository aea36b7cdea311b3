#pragma once
// AIFF and AIFC files: read whole on the first read and served from memory;
// written as AIFF, and as AIFC "fl32" for 32-bit float samples.

#include "ISoundIO.h"
#include "VAIFile.h"
#include "VAudioBuffer.h"

namespace VAudio {

class VSoundIOAiff : public ISoundIO
{
public:
    V_DECLARE_CLASS(VSoundIOAiff)

    explicit VSoundIOAiff(VClass* cls = nullptr);
    ~VSoundIOAiff() override;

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

    class Internal;

    // 80-bit extended sample rate: encoding of the whole rate, and decoding
    // (false for exponents the reader refuses).
    static void EncodeSampleRate(double rate, uint8_t out[10]);
    static bool DecodeSampleRate(const uint8_t in[10], double& rate);

private:
    Internal* internal;
};

} // namespace VAudio
