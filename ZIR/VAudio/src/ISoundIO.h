#pragma once
// The reader and writer of one sound-file format, and the process-wide
// registry that finds a format's class by file extension.

#include "SString.h"
#include "VAudioBuffer.h"
#include "VObject.h"
#include "VObjectArray.h"

#include <cstdint>

namespace VAudio {

using VFoundation::SString;

class ISound;

class ISoundIO : public VObject
{
public:
    V_DECLARE_CLASS(ISoundIO)

    // Time spent by the reads it is passed to, added up.
    struct Statistics
    {
        uint32_t reserved = 0;
        double readSeconds = 0;
        double decodeSeconds = 0;
    };

    explicit ISoundIO(VClass* cls);
    ~ISoundIO() override;

    virtual bool Open(const SString& path) = 0;
    virtual bool Close() = 0;
    virtual void SetAbortRead(bool abort) = 0;
    virtual bool IsReadAborted() const = 0;
    virtual bool SaveToFile(const SString& path, const ISound& sound, eAudioFormat format, int bitDepth) = 0;
    virtual bool SupportsFilesWithExtension(const SString& text) const = 0;
    // Interleaved frames from the start frame; the rest of the request is zeroed.
    virtual uint32_t ReadFloat32s(uint32_t startFrame, uint32_t frameCount, float* destination,
                                  Statistics* statistics) = 0;
    // The same frames as ReadFloat32s, each channel into its own run
    // (channels[c] receives frameCount samples). Readers that can convert
    // straight into the runs do; this one reads frames in order and spreads
    // them.
    virtual uint32_t ReadFloat32sPlanar(uint32_t startFrame, uint32_t frameCount, float* const* channels,
                                        Statistics* statistics);
    virtual uint32_t ReadInt16s(uint32_t startFrame, uint32_t frameCount, int16_t* destination,
                                Statistics* statistics) = 0;
    virtual uint32_t ReadInt32s(uint32_t startFrame, uint32_t frameCount, int32_t* destination,
                                Statistics* statistics) = 0;
    virtual uint32_t GetLengthInSampleFrames() const = 0;
    virtual uint16_t GetChannelCount() const = 0;
    virtual uint16_t GetChannelCountMemory() const { return GetChannelCount(); }
    virtual float GetSampleRate() const = 0;
    virtual uint16_t GetBitDepth() const = 0;
    virtual eAudioFormat GetFormat() const = 0;
    virtual uint32_t GetSampleFramesConverted() const = 0;
    virtual bool IsInitialized() const = 0;

    static void RegisterVSoundIOClass(VClass* cls);
    static VClass* FindSoundIOClassThatSupportsFile(const SString& path);
    // True when the text's extension, or the text itself, is the extension.
    static bool MatchesExtension(const SString& text, const char* extension);

private:
    static VObjectRef<VFoundation::VObjectArrayTmpl<ISoundIO>> ms_registry;
};

} // namespace VAudio
