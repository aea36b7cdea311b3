#pragma once
// RIFF WAVE files: the file model with its metadata records. The sound-file
// reader and writer for the extension "wav" is VSoundIORiffWav.

#include "ISoundIO.h"
#include "VRiffFile.h"
#include "VSound.h"
#include "VString.h"

#include <functional>
#include <map>
#include <vector>

namespace VAudio {

struct SWavCuePoint
{
    uint32_t cuePointID = 0;
    uint32_t position = 0;
    uint32_t chunkID = 0;
    uint32_t chunkStart = 0;
    uint32_t blockStart = 0;
    uint32_t sampleOffset = 0;
};

struct SWavLabel
{
    uint32_t cuePointID = 0;
    char* text = nullptr;
};

struct SWavLabelText
{
    uint32_t cuePointID = 0;
    uint32_t sampleLength = 0;
    uint32_t purpose = 0;
    uint16_t country = 0;
    uint16_t language = 0;
    uint16_t dialect = 0;
    uint16_t codePage = 0;
    char* text = nullptr;
};

struct SWavSampleLoop
{
    uint32_t cuePointID = 0;
    uint32_t type = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t fraction = 0;
    uint32_t playCount = 0;
};

struct SWavPlaylistSegment
{
    uint32_t cuePointID = 0;
    uint32_t length = 0;
    uint32_t repeats = 0;
};

class wavLabel : public VObject, public SWavLabel
{
public:
    V_DECLARE_CLASS(wavLabel)
    explicit wavLabel(VClass* cls = nullptr);
    ~wavLabel() override;
    wavLabel(const wavLabel&) = delete;
    wavLabel& operator=(const wavLabel&) = delete;
};

class wavCuePoint : public VObject, public SWavCuePoint
{
public:
    V_DECLARE_CLASS(wavCuePoint)
    explicit wavCuePoint(VClass* cls = nullptr);
};

class wavSampleLoop : public VObject, public SWavSampleLoop
{
public:
    V_DECLARE_CLASS(wavSampleLoop)
    explicit wavSampleLoop(VClass* cls = nullptr);
};

class wavSampler : public VObject
{
public:
    V_DECLARE_CLASS(wavSampler)
    explicit wavSampler(VClass* cls = nullptr);
    void AddLoop(VObjectRef<wavSampleLoop>& loop);

    uint32_t manufacturer = 0;
    uint32_t product = 0;
    uint32_t samplePeriod = 0;
    uint32_t midiUnityNote = 0;
    uint32_t midiPitchFraction = 0;
    uint32_t smpteFormat = 0;
    uint32_t smpteOffset = 0;
    uint32_t loopCount = 0;
    uint32_t samplerDataSize = 0;
    VObjectRef<VFoundation::VObjectArrayTmpl<wavSampleLoop>> loops;
};

class wavPlaylistSegment : public VObject, public SWavPlaylistSegment
{
public:
    V_DECLARE_CLASS(wavPlaylistSegment)
    explicit wavPlaylistSegment(VClass* cls = nullptr);
};

class wavFormat : public VObject
{
public:
    V_DECLARE_CLASS(wavFormat)
    explicit wavFormat(VClass* cls = nullptr);

    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

class wavLabelText : public VObject, public SWavLabelText
{
public:
    V_DECLARE_CLASS(wavLabelText)
    explicit wavLabelText(VClass* cls = nullptr);
    ~wavLabelText() override;
    wavLabelText(const wavLabelText&) = delete;
    wavLabelText& operator=(const wavLabelText&) = delete;
};

class VRiffWav : public VRiffFile, public ISound
{
public:
    V_DECLARE_CLASS(VRiffWav)

    enum eInfoElement : int
    {
        kInfoArtist = 0,
        kInfoComment = 1,
        kInfoCopyright = 2,
        kInfoCreationDate = 3,
        kInfoEngineer = 4,
        kInfoName = 5,
        kInfoProduct = 6,
        kInfoSoftware = 7,
    };

    explicit VRiffWav(VClass* cls = nullptr);
    ~VRiffWav() override;

    bool Save(const SString& path) const override;
    bool Save(const SString& path, unsigned firstFrame, unsigned endFrame) const;
    bool Load(const SString& path) override;
    bool Serialize(VFoundation::IAIFile& file);
    using VObject::Serialize;
    bool Serialize_Load(VFoundation::IAIFile& file, bool formatOnly);
    void WriteHeader(VFoundation::IAIFile& file) const;
    void WriteXBuffers(VFoundation::IAIFile& file) const;
    bool WriteData(VFoundation::IAIFile& file) const;

    bool LoadFromFile(const char* path, eAudioFormat format, int bitDepth, unsigned paddingFrames) override;
    bool SaveToFile(const char* path, eAudioFormat format, int bitDepth) override;
    double GetDuration() const override;
    uint16_t GetBitDepth() const override;
    unsigned GetFrameSizeInBytes() const override;
    uint64_t GetLengthInBytes() const override;
    unsigned GetLengthInSampleFrames() const override;
    uint16_t GetChannelCount() const override;
    float GetSampleRate() const override;
    void SetSampleRate(float rate) override;
    void SetFormat(eAudioFormat format, uint16_t channels, uint16_t bitDepth, float sampleRate);
    int SetFormat(eAudioFormat format) override;
    eAudioFormat GetFormat() const override;
    void SetAudioBuffer(VObjectRef<VAudioBuffer> buffer) override;
    int Init(eAudioFormat format, int bitDepth, unsigned frames, int channels, float sampleRate) override;
    bool FreeMem();

    void AddCuePoint(VObjectRef<wavCuePoint>& point);
    void AddPlaylistSegment(VObjectRef<wavPlaylistSegment>& segment);
    void AddLabel(VObjectRef<wavLabel>& label);
    void SetInfoTextElement(eInfoElement element, const SString& text);

    // Read access to what a load found.
    const wavFormat* GetFormatRecord() const { return format.get(); }
    const VFoundation::VObjectArrayTmpl<wavCuePoint>* GetCuePoints() const { return cuePoints.get(); }
    const VFoundation::VObjectArrayTmpl<wavLabel>* GetLabels() const { return labels.get(); }
    const VFoundation::VObjectArrayTmpl<wavPlaylistSegment>* GetPlaylist() const { return playlist.get(); }
    const wavSampler* GetSampler() const { return sampler.get(); }
    // The INFO text of an element, or null when the file had none.
    const VFoundation::VString* GetInfoTextElement(eInfoElement element) const;

    // Where the samples of the format-only walk lie in the file.
    int64_t GetDataOffset() const { return dataOffset; }
    uint32_t GetDataSize() const { return dataSize; }
    VFoundation::VAIFile& File() { return file; }

    // What the sound-file writer saves: the buffer's samples as the format
    // and depth asked, converted on the way to the file when it can be.
    bool SaveBuffer(const SString& path, const VObjectRef<VAudioBuffer>& buffer, eAudioFormat format, int bitDepth);
    // Fills planar stereo floats for frames first .. first + count - 1;
    // false stops the save.
    using StereoFill = std::function<bool(uint64_t first, uint64_t count, float* left, float* right)>;
    // The frames SaveStereoFloats asks its fill for at a time.
    static constexpr uint64_t kStereoFloatsRun = 8192;
    // The file SaveBuffer writes for a planar stereo float buffer of frames
    // frames, its samples taken from fill a few thousand frames at a time, so
    // they are never held in full.
    bool SaveStereoFloats(const SString& path, float sampleRate, uint64_t frames, eAudioFormat format, int bitDepth,
                          const StereoFill& fill);

private:
    friend class VSoundIORiffWav;
    // Writes the file SaveToFile (path, wanted, bit depth) writes for source,
    // converting on the way to the file.
    bool SaveConverted(const SString& path, const VAudioBuffer& source, eAudioFormat wanted, unsigned bitDepth);
    // SaveConverted's file for frames frames: convert writes frames first ..
    // first + count - 1 (count at most step) as the file holds them.
    bool SaveInSteps(const SString& path, const VAudioBuffer& layout, eAudioFormat wanted, unsigned bitDepth,
                     uint64_t frames, uint64_t step, uint64_t frameBytes,
                     const std::function<bool(uint64_t first, uint64_t count, uint8_t* out)>& convert);
    // Closes the file being written: committed when the save succeeded,
    // dropped (the old file kept) when it did not.
    void FinishWrite() const;
    bool WalkChunks(VFoundation::IAIFile& file, bool formatOnly, bool& walking);
    bool ReadFormatChunk(VFoundation::IAIFile& file, uint32_t size, bool formatOnly);
    // The extension of an extensible fmt chunk, after its extra size: false
    // for a sub-format other than PCM or IEEE float or valid bits that do
    // not fit; otherwise the format record takes the sub-format's tag.
    bool ReadExtensibleFormat(VFoundation::IAIFile& file);
    void ReadDataChunk(VFoundation::IAIFile& file, uint32_t size, bool formatOnly);
    bool ReadCueChunk(VFoundation::IAIFile& file, uint32_t size);
    bool ReadPlaylistChunk(VFoundation::IAIFile& file, uint32_t size);
    void ReadSamplerChunk(VFoundation::IAIFile& file);
    bool ReadListChunk(VFoundation::IAIFile& file, uint32_t size);
    void ReadUnknownChunk(VFoundation::IAIFile& file, uint32_t id, uint32_t size);

    VObjectRef<wavFormat> format;
    uint32_t frameCount = 0;
    std::map<int, VObjectRef<VFoundation::VString>> infoTexts;
    VObjectRef<wavSampler> sampler;
    VObjectRef<VFoundation::VObjectArrayTmpl<wavPlaylistSegment>> playlist;
    VObjectRef<VFoundation::VObjectArrayTmpl<wavCuePoint>> cuePoints;
    VObjectRef<VFoundation::VObjectArrayTmpl<wavLabel>> labels;
    int64_t dataOffset = -1;
    uint32_t dataSize = 0;
};

} // namespace VAudio
