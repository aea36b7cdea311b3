#pragma once
// Audio samples in memory: format, depth, channels, frames, rate, layout and
// padding frames, owned in one byte block; normalised access, layout changes,
// editing, statistics and the one routine that converts sample blocks.

#include "VData.h"
#include "VObject.h"
#include "VRange.h"

#include <cstdint>

namespace VAudio {

using VFoundation::VClass;
using VFoundation::VData;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VRange;

class VAudioBuffer : public VFoundation::VCopyableObject
{
public:
    V_DECLARE_CLASS(VAudioBuffer)

    enum eAudioFormat : int32_t
    {
        kAudioFormatInt = 1,
        kAudioFormatFloat = 2,
    };

    static const float invInt16ScalarPos;
    static const float invInt24ScalarPos;

    VAudioBuffer(unsigned channels = 0, unsigned frames = 0, VClass* cls = nullptr);
    ~VAudioBuffer() override;
    VAudioBuffer& operator=(const VAudioBuffer& other);

    bool Init(eAudioFormat format, unsigned channels, unsigned frames, float sampleRate, unsigned bitDepth,
              bool interleaved, unsigned paddingFrames, bool zero);
    bool AllocMemory(unsigned channels, unsigned frames);
    void FreeMem();

    VObjectRef<VObject> Copy() const override;
    virtual unsigned GetSampleInterleaveStep() const;
    virtual unsigned GetSampleInterleaveStepForChan(unsigned channel) const;
    virtual unsigned GetLengthInSampleFramesForChan(unsigned channel) const;
    virtual unsigned GetFrameSizeInBytes() const;
    virtual double* MutableChanDataAsFloat64s(unsigned channel);
    virtual float* MutableChanDataAsFloat32s(unsigned channel);
    virtual int32_t* MutableChanDataAsInt32s(unsigned channel);
    virtual int16_t* MutableChanDataAsInt16s(unsigned channel);
    virtual int8_t* MutableChanDataAsInt8s(unsigned channel);
    virtual const float* ChanDataAsFloat32s(unsigned channel) const;
    virtual const int32_t* ChanDataAsInt32s(unsigned channel) const;
    virtual const int16_t* ChanDataAsInt16s(unsigned channel) const;
    virtual const int8_t* ChanDataAsInt8s(unsigned channel) const;
    virtual unsigned GetChannelCount() const { return channelCount; }
    virtual unsigned GetLengthInSampleFrames() const { return frameCount; }
    virtual eAudioFormat GetFormat() const { return format; }
    virtual unsigned GetBitDepth() const { return bitDepth; }

    float GetSampleRate() const { return sampleRate; }
    void SetSampleRate(float rate) { sampleRate = rate; }
    bool IsInterleaved() const { return interleaved; }
    unsigned GetPaddingFrames() const { return paddingFrames; }
    unsigned GetBytesPerSample() const;
    // The block in its plain layout (channel runs of exactly the frame count).
    VData* GetData() const
    {
        Compact();
        return data.get();
    }
    // Hands the block over; the description is left to the caller.
    void SetData(VObjectRef<VData> block)
    {
        data = block ? block : VObjectRef<VData>(new VData());
        m_strideFrames = 0;
    }

    void SetNormalizedSample(int channel, int frame, double value);
    double GetNormalizedSample(int channel, int frame) const;

    float GetPeakSample() const;
    void GetNormalizedSampleMinMaxOverRange(int channel, int start, int count, double& minimum, double& maximum) const;

    // keep on a planar buffer without padding reserves room geometrically:
    // the channel runs are spaced by a capacity, so a growing take is not
    // copied whole at every growth. Every raw view of the block (GetData,
    // copies, crops, layout changes) first packs it back.
    bool SetLengthInSampleFrames(unsigned frames, bool keep);
    // A new channel count over the same memory (grown when too small, never
    // shrunk); format, length, rate, depth, layout and padding are kept and
    // every sample is cleared. False when the memory could not grow.
    bool SetNumChannels(unsigned channels);
    bool CropSampleFramesToRange(const VRange& range);
    void ScaleSampleFramesInRange(const VRange& range, double gain);
    bool FadeSampleFramesInRange(const VRange& range, double fromGain, double toGain);
    bool FadeOutSampleFramesSCurve(const VRange& range);

    void SetInterleavedWithDestData(bool interleave, VData& destination);
    void SetInterleaved(bool interleave);

    static bool ConvertData(VData* destination, bool destinationLE, unsigned destinationBitDepth,
                            eAudioFormat destinationFormat, const VData* source, bool sourceLE,
                            unsigned sourceBitDepth, eAudioFormat sourceFormat);

private:
    // Byte offset of a channel's first audio sample.
    uint64_t ChannelByteOffset(unsigned channel) const;
    uint8_t* ChannelBytes(unsigned channel) const;
    // Frames from one channel's run to the next's (planar layout).
    unsigned ChannelStride() const { return m_strideFrames ? m_strideFrames : frameCount; }
    // Back to runs of exactly the frame count, in a block of exactly that size.
    void Compact() const;

    eAudioFormat format = kAudioFormatFloat;
    unsigned bitDepth = 32;
    unsigned frameCount = 0;
    unsigned channelCount = 0;
    unsigned paddingFrames = 0;
    float sampleRate = 44100.0f;
    bool interleaved = false;
    mutable VObjectRef<VData> data;
    // The spacing of the channel runs while growth has reserved room; 0 when
    // the runs lie back to back.
    mutable unsigned m_strideFrames = 0;
};

using eAudioFormat = VAudioBuffer::eAudioFormat;

} // namespace VAudio
