#pragma once
// A sound: one audio buffer with its description, loaded and saved through
// the reader and writer of the file's format.

#include "ISoundIO.h"
#include "VAudioBuffer.h"
#include "VString.h"

#include <atomic>
#include <vector>

namespace VAudio {

class ISound
{
public:
    virtual ~ISound();
    virtual int Init(eAudioFormat format, int bitDepth, unsigned frames, int channels, float sampleRate) = 0;
    virtual bool LoadFromFile(const char* path, eAudioFormat format, int bitDepth, unsigned paddingFrames) = 0;
    virtual bool SaveToFile(const char* path, eAudioFormat format, int bitDepth) = 0;
    virtual uint16_t GetBitDepth() const = 0;
    virtual eAudioFormat GetFormat() const = 0;
    virtual uint16_t GetChannelCount() const = 0;
    virtual float GetSampleRate() const = 0;
    virtual double GetDuration() const = 0;
    virtual VObjectRef<VAudioBuffer> GetAudioBuffer() const;
    virtual unsigned GetFrameSizeInBytes() const = 0;
    virtual uint64_t GetLengthInBytes() const = 0;
    virtual unsigned GetLengthInSampleFrames() const = 0;
    virtual int SetFormat(eAudioFormat format) = 0;
    virtual void SetSampleRate(float rate) = 0;
    virtual void SetAudioBuffer(VObjectRef<VAudioBuffer> buffer) = 0;

protected:
    VObjectRef<VAudioBuffer> audioBuffer;
};

class VSound : public VObject, public ISound
{
public:
    V_DECLARE_CLASS(VSound)

    explicit VSound(VClass* cls = nullptr);
    VSound(VClass* cls, VClass* ioClass);
    ~VSound() override;

    static void SetDefaultSoundIOClass(VClass* ioClass);
    static VClass* GetDefaultSoundIOClass();

    bool Open(const char* path);
    bool LoadFromFile(const char* path, eAudioFormat format, int bitDepth, unsigned paddingFrames) override;
    // Reads one second of audio per call; progress and abort are shared with
    // the thread that asked for the load. With interleaved false the buffer
    // is planar from the start: each second is spread to the channels as it
    // is read, the same samples as a load followed by SetInterleaved(false)
    // without the second block and pass.
    bool LoadFromFileChunked(const char* path, eAudioFormat format, int bitDepth, std::atomic<float>& progress,
                             std::atomic<bool>& abort, unsigned paddingFrames, bool interleaved = true);
    bool LoadFromFileChunked(const VFoundation::VString& path, eAudioFormat format, int bitDepth,
                             std::atomic<float>& progress, std::atomic<bool>& abort, unsigned paddingFrames,
                             bool interleaved = true);
    bool SaveToFile(const SString& path, eAudioFormat format, int bitDepth);
    bool SaveToFile(const char* path, eAudioFormat format, int bitDepth) override;

    int Init(eAudioFormat format, int bitDepth, unsigned frames, int channels, float sampleRate) override;
    uint16_t GetBitDepth() const override;
    eAudioFormat GetFormat() const override;
    uint16_t GetChannelCount() const override;
    virtual uint16_t GetChannelCountMemory() const;
    float GetSampleRate() const override;
    double GetDuration() const override;
    unsigned GetFrameSizeInBytes() const override;
    uint64_t GetLengthInBytes() const override;
    unsigned GetLengthInSampleFrames() const override;
    int SetFormat(eAudioFormat format) override;
    void SetSampleRate(float rate) override;
    void SetAudioBuffer(VObjectRef<VAudioBuffer> buffer) override;
    void SetFilename(const char* path);
    const VFoundation::VString* GetFilename() const { return fileName.get(); }
    ISoundIO* GetSoundIO() const { return io.get(); }

private:
    bool PrepareBuffer(eAudioFormat format, int bitDepth, unsigned paddingFrames, bool interleaved);
    uint32_t ReadTo(void* destination, uint32_t start, uint32_t frames, eAudioFormat format, int bitDepth);
    // Frames from start into the buffer in its layout; frames a read does not
    // deliver are zeroed.
    uint32_t ReadInto(uint32_t start, uint32_t frames, eAudioFormat format, int bitDepth, bool& supported,
                      std::vector<uint8_t>& staging);

    VObjectRef<VFoundation::VString> fileName;
    unsigned frameCount = 0;
    VObjectRef<ISoundIO> io;

    static VClass* ms_defaultIOClass;
};

} // namespace VAudio
