/*
 * Reads and writes WAV files. Loading runs from Load through Serialize to WalkChunks, which hands
 * each chunk to its reader and fills the format record, the metadata and one interleaved audio
 * buffer. Saving writes the header, the kept chunks and then the samples, either from a whole
 * buffer (Save) or converted a few frames at a time (SaveInSteps). These routes share status,
 * file, audioBuffer and format; where a buffer exists it outranks the format record. Both saving
 * routes end in FinishWrite, which needs status to be settled first.
 */
#include "VRiffWav.h"

#include "SampleKernels.h"
#include "VException.h"
#include "VLog.h"
#include "zirSIMD.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <vector>

#include <unistd.h>

namespace VAudio {

using namespace VFoundation;

namespace {

constexpr uint32_t kIdRIFF = AIFileFourCC("RIFF");
constexpr uint32_t kIdWAVE = AIFileFourCC("WAVE");
constexpr uint32_t kIdFmt = AIFileFourCC("fmt ");
constexpr uint32_t kIdData = AIFileFourCC("data");
constexpr uint32_t kIdCue = AIFileFourCC("cue ");
constexpr uint32_t kIdPlst = AIFileFourCC("plst");
constexpr uint32_t kIdSmpl = AIFileFourCC("smpl");
constexpr uint32_t kIdList = AIFileFourCC("LIST");
constexpr uint32_t kIdInst = AIFileFourCC("inst");
constexpr uint32_t kIdAdtl = AIFileFourCC("adtl");
constexpr uint32_t kIdInfo = AIFileFourCC("INFO");
constexpr uint32_t kIdLabl = AIFileFourCC("labl");

constexpr uint32_t kInfoCodes[8] = {AIFileFourCC("IART"), AIFileFourCC("ICMT"), AIFileFourCC("ICOP"),
                                    AIFileFourCC("ICRD"), AIFileFourCC("IENG"), AIFileFourCC("INAM"),
                                    AIFileFourCC("IPRD"), AIFileFourCC("ISFT")};

// Ids are packed with the first character in the top byte, so 0x52494646 gives R, I, F, F whatever
// the byte order of the file.
void IdChars(uint32_t id, char out[4])
{
    out[0] = char(id >> 24);
    out[1] = char(id >> 16);
    out[2] = char(id >> 8);
    out[3] = char(id);
}

uint32_t ReadU32(IAIFile& file)
{
    unsigned int v = 0;
    file >> v;
    return v;
}

uint16_t ReadU16(IAIFile& file)
{
    unsigned short v = 0;
    file >> v;
    return v;
}

// Four characters read and counted against the open chunk.
uint32_t ReadFourCC(IAIFile& file)
{
    // Zeroed so that bytes a short read leaves untouched are 0 and not indeterminate.
    uint8_t b[4] = {0, 0, 0, 0};
    file.Read(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// An extensible header's sub-format is a GUID whose first two bytes are the
// plain format tag and whose other fourteen are these.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Expects the tag already reduced to 1 or 3, since a tag other than 1 is judged as float. Integer
// samples may have 8, 16, 24 or 32 bits, floats 32 or 64.
bool ValidDepth(uint16_t tag, uint16_t bits)
{
    if (tag == 1)
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return bits == 32 || bits == 64;
}

// A rate as the whole Hz of the fmt field, truncated: a rate read from a file
// as the largest field comes back as a float just past it.
uint32_t WholeHz(float rate)
{
    // Written as a negation so that NaN also ends here; casting NaN or a negative rate to an
    // unsigned integer would be undefined.
    if (!(rate > 0))
        return 0;
    return rate >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
}

// Asks for the exact class, not a derived one: a subclass may override the virtual accessors, and
// the code behind this test computes offsets into the block itself.
bool PlainBuffer(const VAudioBuffer& buffer)
{
    return typeid(buffer) == typeid(VAudioBuffer);
}

// A planar block that SetInterleavedWithDestData takes as it is.
bool Interleavable(const VAudioBuffer& buffer)
{
    // Taken as 64 bits so the size product below does not wrap. 1,000 stereo frames of 16 bits
    // need 1000 * 2 * 2 = 4,000 bytes in the block.
    const uint64_t bps = buffer.GetBytesPerSample();
    const bool known = (buffer.GetFormat() == VAudioBuffer::kAudioFormatInt &&
                        (bps == 1 || bps == 2 || bps == 3 || bps == 4)) ||
                       (buffer.GetFormat() == VAudioBuffer::kAudioFormatFloat && (bps == 4 || bps == 8));
    return known && uint64_t(buffer.GetLengthInSampleFrames()) * buffer.GetChannelCount() * bps <=
                        buffer.GetData()->Length();
}

// The samples in the order they are written: interleaved.
VObjectRef<VAudioBuffer> Interleaved(const VObjectRef<VAudioBuffer>& buffer)
{
    // One channel has the same order in both layouts. The very same object comes back here, and
    // SaveToFile compares references to see whether a copy was made; a null buffer comes back as
    // null.
    if (!buffer || buffer->IsInterleaved() || buffer->GetChannelCount() < 2)
        return buffer;
    if (PlainBuffer(*buffer) && Interleavable(*buffer))
    {
        // The copy's block is written once, in frame order; only what lies
        // beyond the samples is cleared.
        VObjectRef<VAudioBuffer> copy = VAudioBuffer::NewTyped();
        VObjectRef<VData> block = MakeRef<VData>();
        block->SetLength(buffer->GetData()->Length(), false);
        buffer->SetInterleavedWithDestData(true, *block);
        const uint64_t used = uint64_t(buffer->GetLengthInSampleFrames()) * buffer->GetFrameSizeInBytes();
        if (block->Length() > used)
            std::memset(block->Bytes() + used, 0, block->Length() - used);
        // SetData hands over the bytes and leaves the description to the caller, so Init must
        // follow to mark the copy as interleaved. Its last argument is false because the samples
        // are already in place.
        copy->SetData(block);
        copy->Init(buffer->GetFormat(), buffer->GetChannelCount(), buffer->GetLengthInSampleFrames(),
                   buffer->GetSampleRate(), buffer->GetBitDepth(), true, 0, false);
        return copy;
    }
    // Derived buffers and blocks too short for their frames come this way: the buffer's own Copy
    // makes the samples, which are then put in frame order in a second block.
    VObjectRef<VAudioBuffer> copy = VObjectRefCast<VAudioBuffer>(buffer->Copy());
    VObjectRef<VData> block = MakeRef<VData>(copy->GetData()->Length());
    copy->SetInterleavedWithDestData(true, *block);
    copy->SetData(block);
    copy->Init(copy->GetFormat(), copy->GetChannelCount(), copy->GetLengthInSampleFrames(), copy->GetSampleRate(),
               copy->GetBitDepth(), true, 0, false);
    return copy;
}

// The samples of a buffer in frame order and another format, a few frames at
// a time: a planar block is put in frame order in a small buffer and
// converted from there, so interleaving and conversion take one pass.
class FrameConverter
{
public:
    FrameConverter(const VAudioBuffer& source, eAudioFormat wanted, unsigned depth)
        : source(source), wanted(wanted), depth(depth), from(MakeRef<VData>()), to(MakeRef<VData>())
    {
        channels = source.GetChannelCount();
        fromBytes = source.GetBytesPerSample();
        const bool known = wanted == VAudioBuffer::kAudioFormatInt || wanted == VAudioBuffer::kAudioFormatFloat;
        // Whole bytes per output sample, 3 for 24 bits; an unknown format gives 0, so
        // OutputFrameBytes() is 0 as well and callers must not divide by it unguarded.
        toBytes = known ? depth / 8 : 0;
        planar = !source.IsInterleaved() && channels >= 2;
        // Stereo floats to 24-bit little-endian: one kernel reads both
        // channels and writes the frames.
        stereoFloatTo24 = planar && channels == 2 && source.GetFormat() == VAudioBuffer::kAudioFormatFloat &&
                          source.GetBitDepth() == 32 && wanted == VAudioBuffer::kAudioFormatInt && depth == 24;
        // As many frames as fit in 32,768 source bytes, but at least one. Stereo 32-bit floats
        // take 8 bytes a frame, which gives 4,096 frames a step.
        step = channels && fromBytes ? std::max<uint64_t>(1, 32768 / (channels * fromBytes)) : 1;
        if (planar && !stereoFloatTo24)
        {
            // Holds one step, or the whole source when that is shorter: 100 frames of six 16-bit
            // channels need 1,200 bytes. Convert does not check its count against this, so the
            // limit of Step() is the caller's to keep.
            staging.resize(std::min<uint64_t>(step, source.GetLengthInSampleFrames()) * channels * fromBytes);
            runs.resize(channels);
        }
    }

    // An empty conversion answers whether the pair is supported.
    bool Supported()
    {
        return VAudioBuffer::ConvertData(to.get(), true, depth, wanted, from.get(), true, source.GetBitDepth(),
                                         source.GetFormat());
    }
    uint64_t Step() const { return step; }
    uint64_t OutputFrameBytes() const { return channels * toBytes; }

    // Frames first .. first + count - 1 (count at most Step()) into destination.
    void Convert(uint64_t first, uint64_t count, uint8_t* destination)
    {
        const uint64_t frames = source.GetLengthInSampleFrames();
        // GetData packs the channel runs first, so channel c starts exactly c * frames samples
        // into the block. The offsets below would be wrong for runs spaced by a reserved capacity.
        const uint8_t* bytes = source.GetData()->Bytes();
        if (stereoFloatTo24)
        {
            const float* left = reinterpret_cast<const float*>(bytes);
            // The right run follows the left one. With 1,000 frames and first at 200, the kernel
            // reads from floats 200 and 1,200.
            SampleKernels::InterleaveFloatToInt24LE(left + first, left + frames + first, count, destination);
            return;
        }
        if (planar)
        {
            for (uint64_t c = 0; c < channels; ++c)
                runs[c] = bytes + (c * frames + first) * fromBytes;
            SampleKernels::InterleaveFromChannels(runs.data(), unsigned(channels), unsigned(fromBytes), count,
                                                  staging.data());
            from->AttachData(staging.data(), count * channels * fromBytes, false, false);
        }
        else
        {
            // Interleaved and mono samples already lie in frame order, so the source is read where
            // it is. The const_cast only satisfies AttachData; the view is then passed to
            // ConvertData as its const source.
            from->AttachData(const_cast<uint8_t*>(bytes) + first * channels * fromBytes,
                             count * channels * fromBytes, false, false);
        }
        // The view lies over the caller's memory, which must have room for count *
        // OutputFrameBytes() bytes.
        to->AttachData(destination, count * channels * toBytes, false, false);
        // The answer is not passed on, so Supported() has to be asked before the first step.
        VAudioBuffer::ConvertData(to.get(), true, depth, wanted, from.get(), true, source.GetBitDepth(),
                                  source.GetFormat());
    }

private:
    // Held by reference: the buffer must outlive the converter and keep its length and layout,
    // because the constructor derives the step, the staging size and the path from them.
    const VAudioBuffer& source;
    eAudioFormat wanted;
    unsigned depth;
    VObjectRef<VData> from;
    VObjectRef<VData> to;
    uint64_t channels = 0;
    uint64_t fromBytes = 0;
    uint64_t toBytes = 0;
    uint64_t step = 1;
    bool planar = false;
    bool stereoFloatTo24 = false;
    std::vector<uint8_t> staging;
    std::vector<const uint8_t*> runs;
};

// Conversion in steps reads the source's block directly: a plain buffer
// whose block holds all its frames in a layout the steps know.
bool ConvertibleInSteps(const VAudioBuffer& buffer)
{
    if (!PlainBuffer(buffer))
        return false;
    // Only planar blocks with two or more channels need the interleaving test; a mono block counts
    // as frame-ordered and just has to be long enough.
    if (!buffer.IsInterleaved() && buffer.GetChannelCount() >= 2)
        return Interleavable(buffer);
    return uint64_t(buffer.GetLengthInSampleFrames()) * buffer.GetFrameSizeInBytes() <= buffer.GetData()->Length();
}

} // namespace

// ---- records -----------------------------------------------------------------

V_IMPLEMENT_CLASS(wavLabel, VObject)
V_IMPLEMENT_CLASS(wavCuePoint, VObject)
V_IMPLEMENT_CLASS(wavSampler, VObject)
V_IMPLEMENT_CLASS(wavPlaylistSegment, VObject)
V_IMPLEMENT_CLASS(wavFormat, VObject)
V_IMPLEMENT_CLASS(wavSampleLoop, VObject)
V_IMPLEMENT_CLASS(wavLabelText, VObject)

wavLabel::wavLabel(VClass* cls) : VObject(cls ? cls : wavLabel::TheClass()) {}
wavLabel::~wavLabel()
{
    // The label owns its text, which must come from new char[] to match this delete[], as in
    // ReadListChunk.
    delete[] text;
}
wavCuePoint::wavCuePoint(VClass* cls) : VObject(cls ? cls : wavCuePoint::TheClass()) {}
wavSampleLoop::wavSampleLoop(VClass* cls) : VObject(cls ? cls : wavSampleLoop::TheClass()) {}
wavSampler::wavSampler(VClass* cls) : VObject(cls ? cls : wavSampler::TheClass()) {}
wavPlaylistSegment::wavPlaylistSegment(VClass* cls) : VObject(cls ? cls : wavPlaylistSegment::TheClass()) {}
wavFormat::wavFormat(VClass* cls) : VObject(cls ? cls : wavFormat::TheClass()) {}
wavLabelText::wavLabelText(VClass* cls) : VObject(cls ? cls : wavLabelText::TheClass()) {}
wavLabelText::~wavLabelText()
{
    delete[] text;
}

// Creates the array with the first loop, so a null array means that no loop was added. The
// caller's reference is cleared afterwards; code that still needs the loop must fetch it from the
// array.
void wavSampler::AddLoop(VObjectRef<wavSampleLoop>& loop)
{
    if (!loops)
        loops = MakeRef<VObjectArrayTmpl<wavSampleLoop>>(0);
    loops->AddObjectTyped(loop);
    loop.reset();
}

// ---- VRiffWav ------------------------------------------------------------------

V_IMPLEMENT_CLASS_RECORD(VRiffWav, VRiffFile, "VRiffWav")
V_IMPLEMENT_CLASS_FACTORY(VRiffWav)
void VRiffWav::InitializeClass()
{
    wavLabel::TheClass();
    wavCuePoint::TheClass();
    wavSampler::TheClass();
    wavPlaylistSegment::TheClass();
    wavFormat::TheClass();
    wavSampleLoop::TheClass();
    wavLabelText::TheClass();
}
void VRiffWav::UninitializeClass() {}

VRiffWav::VRiffWav(VClass* cls) : VRiffFile(cls ? cls : VRiffWav::TheClass())
{
    // Must exist before SetFormat, which initialises the buffer and sets audioBufferReady only
    // when there is one. A new model therefore describes 16-bit stereo at 44,100 Hz and can be
    // saved.
    audioBuffer = VAudioBuffer::NewTyped();
    SetFormat(VAudioBuffer::kAudioFormatInt, 2, 16, 44100.0f);
}

VRiffWav::~VRiffWav()
{
    FreeMem();
    labels.reset();
    infoTexts.clear();
    audioBuffer.reset();
}

// Drops the format record, sampler data, cue points, playlist, kept chunks and path, but keeps the
// audio buffer, labels and info texts, which the destructor releases itself. It also sets status
// to 0, so a caller reporting an error has to set its code afterwards.
bool VRiffWav::FreeMem()
{
    status = 0;
    VRiffFile::FreeMem();
    format.reset();
    sampler.reset();
    cuePoints.reset();
    playlist.reset();
    audioBufferReady = false;
    path.Clear();
    return true;
}

// Describes the format in both the record and the buffer. The buffer keeps its frame count but is
// initialised with clearing requested, so this is no conversion; LoadFromFile and SaveToFile
// convert samples.
void VRiffWav::SetFormat(eAudioFormat newFormat, uint16_t channels, uint16_t bitDepth, float sampleRate)
{
    if (!format)
        format = MakeRef<wavFormat>();
    format->formatTag = newFormat == VAudioBuffer::kAudioFormatFloat ? 3 : 1;
    format->channels = channels;
    format->sampleRate = WholeHz(sampleRate);
    // Bits are multiplied out before the shift to bytes: 44100 * (16 * 2) >> 3 is 176,400 bytes a
    // second, and the block align below is 32 >> 3 = 4.
    format->bytesPerSecond = (format->sampleRate * (uint32_t(bitDepth) * channels)) >> 3;
    format->blockAlign = static_cast<uint16_t>((uint32_t(bitDepth) * channels) >> 3);
    format->bitsPerSample = bitDepth;
    format->extraSize = 0;
    if (audioBuffer)
    {
        audioBufferReady = true;
        audioBuffer->Init(newFormat, channels, audioBuffer->GetLengthInSampleFrames(), sampleRate, bitDepth, true, 0,
                          true);
    }
}

int VRiffWav::SetFormat(eAudioFormat newFormat)
{
    SetFormat(newFormat, GetChannelCount(), GetBitDepth(), GetSampleRate());
    return 1;
}

// The buffer answers first, here and in the getters below. The format record serves after a
// format-only read, which drops the buffer.
eAudioFormat VRiffWav::GetFormat() const
{
    if (audioBuffer)
        return audioBuffer->GetFormat();
    return format && format->formatTag == 3 ? VAudioBuffer::kAudioFormatFloat : VAudioBuffer::kAudioFormatInt;
}

uint16_t VRiffWav::GetChannelCount() const
{
    if (audioBuffer)
        return static_cast<uint16_t>(audioBuffer->GetChannelCount());
    return format ? format->channels : 0;
}

uint16_t VRiffWav::GetBitDepth() const
{
    if (audioBuffer)
        return static_cast<uint16_t>(audioBuffer->GetBitDepth());
    return format ? format->bitsPerSample : 0;
}

float VRiffWav::GetSampleRate() const
{
    if (audioBuffer)
        return audioBuffer->GetSampleRate();
    return format ? static_cast<float>(format->sampleRate) : 0.0f;
}

unsigned VRiffWav::GetLengthInSampleFrames() const
{
    // Without a buffer this is the count that ReadDataChunk worked out from the size of the data
    // chunk.
    return audioBuffer ? audioBuffer->GetLengthInSampleFrames() : frameCount;
}

unsigned VRiffWav::GetFrameSizeInBytes() const
{
    return audioBuffer ? audioBuffer->GetFrameSizeInBytes() : 0;
}

// Size of the block, not of the frames: a loaded data chunk of three 8-bit mono samples is stored
// with its pad byte and gives 4.
uint64_t VRiffWav::GetLengthInBytes() const
{
    return audioBuffer && audioBuffer->GetData() ? audioBuffer->GetData()->Length() : 0;
}

double VRiffWav::GetDuration() const
{
    if (audioBuffer)
    {
        const float rate = audioBuffer->GetSampleRate();
        // A rate of 0 answers 0 instead of dividing. 22,050 frames at 44,100 Hz give 0.5 seconds.
        return rate > 0 ? static_cast<float>(audioBuffer->GetLengthInSampleFrames()) / rate : 0.0;
    }
    const double rate = GetSampleRate();
    return rate > 0 ? GetLengthInSampleFrames() / rate : 0.0;
}

// Relabels the rate without resampling: 44,100 frames last one second at 44,100 Hz and two after a
// change to 22,050.
void VRiffWav::SetSampleRate(float rate)
{
    if (audioBuffer)
        audioBuffer->SetSampleRate(rate);
    if (format)
        format->sampleRate = WholeHz(rate);
}

// Shares the given buffer instead of copying it, so later changes to it show in the model. A null
// buffer sets the frame count to 0 and leaves the format record as it was.
void VRiffWav::SetAudioBuffer(VObjectRef<VAudioBuffer> buffer)
{
    audioBuffer = buffer;
    frameCount = buffer ? buffer->GetLengthInSampleFrames() : 0;
    if (format && buffer)
    {
        format->sampleRate = WholeHz(buffer->GetSampleRate());
        format->channels = static_cast<uint16_t>(buffer->GetChannelCount());
        format->bitsPerSample = static_cast<uint16_t>(buffer->GetBitDepth());
        // The frame size comes from the buffer, and the byte rate from it: stereo 24-bit at 48,000
        // Hz gives 6 and 288,000.
        format->blockAlign = static_cast<uint16_t>(buffer->GetFrameSizeInBytes());
        format->bytesPerSecond = uint32_t(format->blockAlign) * format->sampleRate;
    }
}

int VRiffWav::Init(eAudioFormat newFormat, int bitDepth, unsigned frames, int channels, float sampleRate)
{
    frameCount = 0;
    status = 0;
    // Tested before FreeMem, so refused arguments leave the format record, metadata and samples in
    // place. A depth of 64 is refused here, although a float file of that depth can be loaded.
    if ((bitDepth != 8 && bitDepth != 16 && bitDepth != 24 && bitDepth != 32) || channels < 1)
    {
        status = 264;
        return 0;
    }
    FreeMem();
    if (!format)
        format = MakeRef<wavFormat>();
    if (!audioBuffer)
        audioBuffer = VAudioBuffer::NewTyped();
    if (!audioBuffer->Init(newFormat, unsigned(channels), frames, sampleRate, unsigned(bitDepth), true, 0, true))
    {
        status = 5;
        return 0;
    }
    // Needed for more than the record: FreeMem cleared audioBufferReady and SetFormat sets it
    // again. Without that, Save would stop with status 261.
    SetFormat(newFormat, uint16_t(channels), uint16_t(bitDepth), sampleRate);
    path.Clear();
    frameCount = frames;
    return 1;
}

// Takes the point over and clears the caller's reference, like AddPlaylistSegment and AddLabel
// below; each creates its array at the first entry.
void VRiffWav::AddCuePoint(VObjectRef<wavCuePoint>& point)
{
    if (!cuePoints)
        cuePoints = MakeRef<VObjectArrayTmpl<wavCuePoint>>(0);
    cuePoints->AddObjectTyped(point);
    point.reset();
}

void VRiffWav::AddPlaylistSegment(VObjectRef<wavPlaylistSegment>& segment)
{
    if (!playlist)
        playlist = MakeRef<VObjectArrayTmpl<wavPlaylistSegment>>(0);
    playlist->AddObjectTyped(segment);
    segment.reset();
}

void VRiffWav::AddLabel(VObjectRef<wavLabel>& label)
{
    if (!labels)
        labels = MakeRef<VObjectArrayTmpl<wavLabel>>(0);
    labels->AddObjectTyped(label);
    label.reset();
}

void VRiffWav::SetInfoTextElement(eInfoElement element, const SString& text)
{
    // The first text given for an element stays.
    infoTexts.try_emplace(int(element), VString::NewString(text.CString()));
}

// Null means no text was given for the element. The string belongs to the map, so the pointer must
// not be deleted or kept beyond the model.
const VString* VRiffWav::GetInfoTextElement(eInfoElement element) const
{
    auto it = infoTexts.find(int(element));
    return it == infoTexts.end() ? nullptr : it->second.get();
}

// ---- loading -----------------------------------------------------------------

bool VRiffWav::Load(const SString& filePath)
{
    status = 0;
    bool ok = false;
    if (!file.Open(filePath.CString(), kAIFileRead | kAIFileChunkSafe | kAIFileLittleEndian | kAIFilePadToEven))
        status = 2;
    else
        ok = Serialize(file);
    if (IsFileOpen())
        file.Close();
    // Both are tested because a reader can report trouble through status alone. On failure the
    // sample memory is released and the buffer is marked as not ready, so a later Save refuses
    // instead of writing half-read samples.
    if (!ok || status != 0)
    {
        if (audioBuffer)
            audioBuffer->FreeMem();
        audioBufferReady = false;
        return false;
    }
    path = filePath;
    return true;
}

bool VRiffWav::Serialize(IAIFile& f)
{
    // The stream decides the direction; the rest of the method is the saving side.
    if (f.IsLoading())
        return Serialize_Load(f, false);
    const bool wasLE = f.IsLE();
    f.SetLE(true);
    status = 0;
    WriteHeader(f);
    WriteXBuffers(f);
    WriteData(f);
    // Ends the RIFF chunk that WriteHeader left open; the chunks written in between lie inside it.
    f.CloseChunk();
    f.SetLE(wasLE);
    return true;
}

// Wraps the walk so that the stream gets its byte order back even when a reader throws.
bool VRiffWav::Serialize_Load(IAIFile& f, bool formatOnly)
{
    frameCount = 0;
    status = 0;
    const bool wasLE = f.IsLE();
    f.SetLE(true);
    bool walking = true;
    bool result = false;
    try
    {
        result = WalkChunks(f, formatOnly, walking);
    }
    catch (...)
    {
        VLog::Trace("%s\n", "Exception when loading a RIFF wav!");
        // ReadUnknownChunk sets status before it throws, so a bad length still answers false.
        result = status == 0;
    }
    f.SetLE(wasLE);
    return result;
}

bool VRiffWav::WalkChunks(IAIFile& f, bool formatOnly, bool& walking)
{
    uint32_t id = 0, size = 0;
    if (!f.ReadChunkHeader(&id, &size))
    {
        VLog::Trace("%s\n", "RiffWav: error reading RIFF chunk header.");
        status = 6;
        return false;
    }
    if (id != kIdRIFF)
    {
        VLog::Trace("%s\n", "RiffWav: RIFF chunk header not found at start of file.");
        status = 6;
        return false;
    }
    if (ReadFourCC(f) != kIdWAVE)
    {
        VLog::Trace("%s\n", "RiffWav: WAVE chunk header not found at start of file + 8.");
        status = 6;
        return false;
    }
    // A negative offset means that no data chunk has been met; the format-only test after the loop
    // relies on it.
    dataOffset = -1;
    dataSize = 0;
    while (walking && f.ChunkRemaining() > 0 && status == 0)
    {
        const int64_t headerPos = f.GetPos();
        // An unreadable header ends the walk without setting status, so what was read up to there
        // still counts.
        if (!f.ReadChunkHeader(&id, &size))
        {
            VLog::Trace("RiffWav: Error reading chunk header. (pos: %d)\n", static_cast<int>(headerPos));
            break;
        }
        // Nothing is sized or read from a length the file cannot back.
        const int64_t left = f.GetFileRemaining();
        // Widened to signed 64 bits, so a size above 2 GB does not turn negative in the
        // comparison.
        const bool pastEnd = int64_t(size) > left;
        char chars[4];
        IdChars(id, chars);
        if (id == kIdFmt || id == kIdData || id == kIdCue || id == kIdPlst || id == kIdSmpl || id == kIdList)
        {
            // In format-only mode an overlong metadata chunk is let through, since it will not be
            // read; fmt and data must still fit. Unknown chunks are checked in ReadUnknownChunk.
            if (pastEnd && !(formatOnly && id != kIdFmt && id != kIdData))
            {
                VLog::Trace("Chunk with tag \"%c%c%c%c\" at position %d has length %u beyond end of file\n",
                            chars[0], chars[1], chars[2], chars[3], static_cast<int>(f.GetPos()), size);
                status = 6;
                f.CloseChunk();
                break;
            }
        }
        if (id == kIdFmt)
        {
            // False leaves the walk at once. Some bad fields return true with status 6 instead;
            // the chunk is then closed below and the loop condition ends the walk.
            if (!ReadFormatChunk(f, size, formatOnly))
                return false;
        }
        else if (id == kIdData)
        {
            // Takes its sample layout from the format record, so a fmt chunk has to come earlier
            // in the file to have effect.
            ReadDataChunk(f, size, formatOnly);
            if (formatOnly)
            {
                f.CloseChunk();
                break;
            }
        }
        else if (formatOnly)
        {
            // Metadata and extra chunks are not read in format-only mode.
        }
        else if (id == kIdCue)
            ReadCueChunk(f, size);
        else if (id == kIdPlst)
            ReadPlaylistChunk(f, size);
        else if (id == kIdSmpl)
            ReadSamplerChunk(f);
        else if (id == kIdList)
            ReadListChunk(f, size);
        else if (id == kIdInst)
        {
        }
        else
            ReadUnknownChunk(f, id, size);
        // Readers may stop early or, as for inst, read nothing. Closing the chunk here is what
        // lets the next pass start at a header.
        f.CloseChunk();
    }
    if (status == 0 && audioBuffer && audioBuffer->GetLengthInSampleFrames() == 0 && !formatOnly)
    {
        // In this order because FreeMem sets status back to 0 and would wipe out the error.
        FreeMem();
        status = 267;
    }
    if (formatOnly && status == 0 && (!format || dataOffset < 0))
    {
        // Without a data chunk there is nothing to read.
        if (dataOffset < 0 && format)
            status = 267;
    }
    f.CloseChunk();
    if (status == 0)
        audioBufferReady = true;
    return status == 0;
}

bool VRiffWav::ReadFormatChunk(IAIFile& f, uint32_t size, bool formatOnly)
{
    // The six fields read below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    if (size < 16)
    {
        VLog::Trace("RiffWav: fmt chunk too short. (length: %d vs minimum of 16)\n", static_cast<int>(size));
        status = 6;
        return true;
    }
    if (!format)
        format = MakeRef<wavFormat>();
    format->formatTag = ReadU16(f);
    format->channels = ReadU16(f);
    format->sampleRate = ReadU32(f);
    format->bytesPerSecond = ReadU32(f);
    format->blockAlign = ReadU16(f);
    format->bitsPerSample = ReadU16(f);
    // A plain 16-byte chunk ends before this field, which then counts as 0.
    format->extraSize = f.ChunkRemaining() >= 2 ? ReadU16(f) : 0;
    // Runs before the tag test because it replaces the extensible tag by the plain one from the
    // sub-format; the checks below then see 1 or 3.
    if (format->formatTag == kTagExtensible && !ReadExtensibleFormat(f))
    {
        status = 6;
        return false;
    }
    if (format->formatTag != kTagPCM && format->formatTag != kTagFloat)
    {
        VLog::Trace("RiffWav: fmt chunk format tag 0x%04x is not PCM or IEEE float\n", format->formatTag);
        status = 6;
        return false;
    }
    // Sample bits must fill the frame exactly. Stereo 16-bit gives 32 >> 3 = 4, while 12-bit mono
    // in two-byte samples gives 1 against a block align of 2 and is refused.
    const uint32_t expected = (uint32_t(format->bitsPerSample) * format->channels) >> 3;
    if (expected != format->blockAlign)
    {
        VLog::Trace("RiffWav: fmt chunk block align (%i) != bits (%i/8) x chans (%i)\n", format->blockAlign,
                    format->bitsPerSample, format->channels);
        status = 6;
        return true;
    }
    // A frame of 0 bytes, no channels, no rate or a depth no buffer holds.
    if (format->channels == 0 || format->blockAlign == 0 || format->sampleRate == 0 ||
        !ValidDepth(format->formatTag, format->bitsPerSample))
    {
        VLog::Trace("RiffWav: fmt chunk unusable (channels %i, rate %u, bits %i)\n", format->channels,
                    format->sampleRate, format->bitsPerSample);
        status = 6;
        return true;
    }
    // With the buffer gone, the getters answer from the format record and the frame count of this
    // file, not from samples loaded earlier.
    if (formatOnly)
        audioBuffer.reset();
    return true;
}

bool VRiffWav::ReadExtensibleFormat(IAIFile& f)
{
    // The extension is 2 bytes of valid bits, 4 of speaker positions and 16 of GUID, together 22.
    // Both the announced size and the bytes really left must cover it.
    if (format->extraSize < 22 || f.ChunkRemaining() < 22)
    {
        VLog::Trace("RiffWav: extensible fmt chunk too short (extra size %d)\n", static_cast<int>(format->extraSize));
        return false;
    }
    const uint16_t validBits = ReadU16(f);
    ReadU32(f); // the speaker positions: the channels are read in file order
    uint8_t guid[16] = {};
    f.Read(guid, sizeof guid);
    // The tag is stored low byte first: bytes 03 00 give 3, float.
    const uint16_t subTag = static_cast<uint16_t>(guid[0] | (guid[1] << 8));
    if ((subTag != kTagPCM && subTag != kTagFloat) ||
        std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0)
    {
        VLog::Trace("RiffWav: extensible fmt sub-format %02x%02x%02x%02x-... is not PCM or IEEE float\n", guid[3],
                    guid[2], guid[1], guid[0]);
        return false;
    }
    // Fewer valid bits sit in the high bits of the container and read as it.
    if (validBits == 0 || validBits > format->bitsPerSample)
    {
        VLog::Trace("RiffWav: extensible fmt valid bits %d do not fit the %d-bit samples\n", validBits,
                    format->bitsPerSample);
        return false;
    }
    // From here on the rest of the code treats the file like one with a plain header.
    format->formatTag = subTag;
    return true;
}

void VRiffWav::ReadDataChunk(IAIFile& f, uint32_t size, bool formatOnly)
{
    // Chunks are padded to even length: 5 becomes 6 and 6 stays 6. The 64-bit sum keeps the
    // largest 32-bit size from wrapping to 0.
    const uint64_t rounded = (uint64_t(size) + 1) & ~uint64_t(1);
    // Used when no fmt chunk came first: the data is taken as 16-bit mono integers at 44,100 Hz,
    // hence size / 2 frames.
    uint16_t channels = 1, bits = 16, tag = 1;
    uint32_t rate = 44100;
    uint64_t frames = size / 2;
    if (format)
    {
        channels = format->channels;
        bits = format->bitsPerSample;
        rate = format->sampleRate;
        tag = format->formatTag;
        // Whole frames of the chunk: a pad byte is not a sample.
        frames = format->blockAlign ? uint64_t(size) / format->blockAlign : 0;
    }
    // With a block align of 4, a chunk of 10 bytes gives 2 frames; the odd 2 bytes are not
    // counted.
    frameCount = static_cast<uint32_t>(std::min<uint64_t>(frames, 0xFFFFFFFFu));
    dataOffset = f.GetPos();
    dataSize = size;
    if (formatOnly)
        return;
    if (!audioBuffer)
        audioBuffer = VAudioBuffer::NewTyped();
    if (tag != 1 && tag != 3)
    {
        status = 266;
        return;
    }
    const eAudioFormat sampleFormat = tag == 3 ? VAudioBuffer::kAudioFormatFloat : VAudioBuffer::kAudioFormatInt;
    audioBuffer->Init(sampleFormat, channels, frameCount, static_cast<float>(rate), bits, true, 0, true);
    VData* block = audioBuffer->GetData();
    // Init sized the block for whole frames. It is set to the even chunk size so that the read
    // below also has room for a partial frame and the pad byte; LoadFromFile, SaveToFile and
    // WriteData limit themselves to the frames.
    block->SetLength(rounded, true);
    f.Read(block->Bytes(), rounded);
    // WAV stores 8-bit samples unsigned, the buffer holds them signed: file byte 128, silence,
    // becomes 0. WriteData and SaveInSteps flip them back.
    if (bits == 8 && tag == 1)
        SampleKernels::FlipEightBitSigns(block->Bytes(), rounded);
}

bool VRiffWav::ReadCueChunk(IAIFile& f, uint32_t size)
{
    const uint32_t count = ReadU32(f);
    // Each point has six 32-bit fields, 24 bytes, after the 4-byte count, so 3 points need 76.
    // Testing in 64 bits before anything is created keeps a huge count from wrapping or from
    // sizing the array.
    if (uint64_t(size) < uint64_t(count) * 24 + 4)
    {
        status = 6;
        return false;
    }
    if (!cuePoints)
        cuePoints = MakeRef<VObjectArrayTmpl<wavCuePoint>>(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        VObjectRef<wavCuePoint> point = MakeRef<wavCuePoint>();
        point->cuePointID = ReadU32(f);
        point->position = ReadU32(f);
        point->chunkID = ReadU32(f);
        point->chunkStart = ReadU32(f);
        point->blockStart = ReadU32(f);
        point->sampleOffset = ReadU32(f);
        AddCuePoint(point);
    }
    return true;
}

bool VRiffWav::ReadPlaylistChunk(IAIFile& f, uint32_t size)
{
    const uint32_t count = ReadU32(f);
    // Three 32-bit fields a segment: two segments need 2 * 12 + 4 = 28 bytes. Status 6 makes
    // WalkChunks stop after this chunk.
    if (uint64_t(size) < uint64_t(count) * 12 + 4)
    {
        status = 6;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        VObjectRef<wavPlaylistSegment> segment = MakeRef<wavPlaylistSegment>();
        segment->cuePointID = ReadU32(f);
        segment->length = ReadU32(f);
        segment->repeats = ReadU32(f);
        AddPlaylistSegment(segment);
    }
    return true;
}

void VRiffWav::ReadSamplerChunk(IAIFile& f)
{
    // A second sampler chunk replaces the first, whereas cue points, segments and labels add up.
    sampler = MakeRef<wavSampler>();
    sampler->manufacturer = ReadU32(f);
    sampler->product = ReadU32(f);
    sampler->samplePeriod = ReadU32(f);
    sampler->midiUnityNote = ReadU32(f);
    sampler->midiPitchFraction = ReadU32(f);
    sampler->smpteFormat = ReadU32(f);
    sampler->smpteOffset = ReadU32(f);
    sampler->loopCount = ReadU32(f);
    sampler->samplerDataSize = ReadU32(f);
    // Loops past the chunk read as zeros; a damaged count must not make
    // millions of them, so at most one loop more than the chunk holds.
    const uint64_t loops = std::min<uint64_t>(sampler->loopCount, f.ChunkRemaining() / 24 + 1);
    // With 48 bytes left and a count of 1,000,000, 48 / 24 + 1 = 3 loops are made. loopCount keeps
    // the number from the file, so the loops array tells how many exist.
    for (uint64_t i = 0; i < loops; ++i)
    {
        VObjectRef<wavSampleLoop> loop = MakeRef<wavSampleLoop>();
        loop->cuePointID = ReadU32(f);
        loop->type = ReadU32(f);
        loop->start = ReadU32(f);
        loop->end = ReadU32(f);
        loop->fraction = ReadU32(f);
        loop->playCount = ReadU32(f);
        sampler->AddLoop(loop);
    }
}

bool VRiffWav::ReadListChunk(IAIFile& f, uint32_t size)
{
    if (size < 4)
        return true;
    const uint32_t type = ReadFourCC(f);
    // Lists of another type are not an error; the caller closes the chunk and they are dropped.
    if (type != kIdAdtl && type != kIdInfo)
        return true;
    uint64_t count = size - 4;
    while (count != 0 && f.ChunkRemaining() > 0)
    {
        // Taken before the header is read, because that opens the sub-chunk and ChunkRemaining
        // then speaks of it instead of the list.
        const uint64_t parentLeft = f.ChunkRemaining();
        uint32_t id = 0, subSize = 0;
        if (!f.ReadChunkHeader(&id, &subSize))
            break;
        // The sub-chunk header takes 8 bytes: with 20 left, a size of 12 fits and 13 is refused.
        // The first test keeps the unsigned subtraction from wrapping.
        if (parentLeft < 8 || subSize > parentLeft - 8)
        {
            // A sub-chunk reaching past its list: nothing is sized from it.
            status = 6;
            f.CloseChunk();
            return false;
        }
        if (type == kIdAdtl)
        {
            if (id == kIdLabl && subSize >= 4)
            {
                VObjectRef<wavLabel> label = MakeRef<wavLabel>();
                label->cuePointID = ReadU32(f);
                // The 4-byte cue id is part of subSize, so the text has subSize - 4 bytes plus a
                // terminator. The zero-filled array supplies that terminator; a size of 4 gives an
                // empty string.
                label->text = new char[subSize - 3]();
                f.Read(label->text, subSize - 4);
                AddLabel(label);
            }
        }
        else
        {
            const uint64_t even = (uint64_t(subSize) + 1) & ~uint64_t(1);
            for (int element = 0; element < 8; ++element)
            {
                if (kInfoCodes[element] != id)
                    continue;
                // Reads the padded length and adds one zero byte as terminator: a text of 5 bytes
                // reads 6 into a vector of 7.
                std::vector<char> text(even + 1, 0);
                f.Read(text.data(), even);
                SetInfoTextElement(eInfoElement(element), SString(text.data()));
                break;
            }
        }
        f.CloseChunk();
        uint64_t taken = uint64_t(subSize) + 8;
        if (type == kIdInfo)
            taken = ((uint64_t(subSize) + 1) & ~uint64_t(1)) + 8;
        // Stops at 0 instead of wrapping when the last sub-chunk takes more than is left, as a pad
        // byte missing from the list size can cause.
        count = taken >= count ? 0 : count - taken;
    }
    return true;
}

// Keeps a chunk this class does not interpret as raw bytes, so that WriteXBuffers can put it into
// the next saved file. Empty chunks are not kept.
void VRiffWav::ReadUnknownChunk(IAIFile& f, uint32_t id, uint32_t size)
{
    char chars[4];
    IdChars(id, chars);
    if (int64_t(size) > f.GetFileRemaining())
    {
        VLog::Trace("Unknown chunk with tag \"%c%c%c%c\" at position %d has length %d beyond end of file\n",
                    chars[0], chars[1], chars[2], chars[3], static_cast<int>(f.GetPos()), static_cast<int>(size));
        // FreeMem clears status, so the code is set after it and before the throw; Serialize_Load
        // catches the exception and answers from status.
        FreeMem();
        audioBufferReady = false;
        status = 6;
        throw VException(6, this, "RiffWav Bad chunk length", -1);
    }
    if (size == 0)
        return;
    VObjectRef<VData> data = MakeRef<VData>(size);
    f.Read(data->Bytes(), size);
    const char text[5] = {chars[0], chars[1], chars[2], chars[3], 0};
    // Shared, not copied: the block was made just above and has no other user.
    XBufferAdd(text, data, true);
}

bool VRiffWav::LoadFromFile(const char* filePath, eAudioFormat wanted, int bitDepth, unsigned)
{
    if (!filePath || !Load(SString(filePath)))
        return false;
    if (audioBuffer->GetFormat() == wanted && int(audioBuffer->GetBitDepth()) == bitDepth)
        return true;
    VObjectRef<VAudioBuffer> converted = VAudioBuffer::NewTyped();
    converted->Init(wanted, audioBuffer->GetChannelCount(), audioBuffer->GetLengthInSampleFrames(),
                    audioBuffer->GetSampleRate(), unsigned(bitDepth), true, 0, true);
    // Only the frames, not the pad byte the block may hold.
    VObjectRef<VData> source = audioBuffer->GetData()->TemporaryDataWrapper(
        0, uint64_t(audioBuffer->GetLengthInSampleFrames()) * audioBuffer->GetFrameSizeInBytes());
    if (!VAudioBuffer::ConvertData(converted->GetData(), true, unsigned(bitDepth), wanted, source.get(), true,
                                   audioBuffer->GetBitDepth(), audioBuffer->GetFormat()))
        return false;
    // Installed only once the conversion has succeeded. After a false answer above, the model
    // still holds the file's samples in their own format.
    audioBuffer = converted;
    if (format)
    {
        format->bitsPerSample = uint16_t(bitDepth);
        format->blockAlign = static_cast<uint16_t>(converted->GetChannelCount() * (unsigned(bitDepth) / 8));
        format->bytesPerSecond = uint32_t(format->blockAlign) * WholeHz(converted->GetSampleRate());
    }
    return true;
}

// Changes the model as well as writing the file: interleaved or converted samples are installed as
// the audio buffer, and the getters then report the new format.
bool VRiffWav::SaveToFile(const char* filePath, eAudioFormat wanted, int bitDepth)
{
    if (!filePath || !audioBuffer)
        return false;
    const bool sameSamples = audioBuffer->GetFormat() == wanted && int(audioBuffer->GetBitDepth()) == bitDepth;
    if (!sameSamples && !audioBuffer->IsInterleaved() && audioBuffer->GetChannelCount() >= 2 &&
        ConvertibleInSteps(*audioBuffer))
    {
        // Interleaving and conversion fused: no interleaved copy is made.
        FrameConverter converter(*audioBuffer, wanted, unsigned(bitDepth));
        if (!converter.Supported())
            return false;
        VObjectRef<VAudioBuffer> converted = VAudioBuffer::NewTyped();
        if (!converted->Init(wanted, audioBuffer->GetChannelCount(), audioBuffer->GetLengthInSampleFrames(),
                             audioBuffer->GetSampleRate(), unsigned(bitDepth), true, 0, false))
            return false;
        const uint64_t frames = audioBuffer->GetLengthInSampleFrames();
        // The last step is cut to what is left: 10,000 frames in steps of 4,096 run as 4,096,
        // 4,096 and 1,808.
        for (uint64_t f = 0; f < frames; f += converter.Step())
            converter.Convert(f, std::min(converter.Step(), frames - f),
                              converted->GetData()->Bytes() + f * converter.OutputFrameBytes());
        // The converter refers to the old buffer, which this call may release, so no step may
        // follow.
        SetAudioBuffer(converted);
        return Save(SString(filePath));
    }
    VObjectRef<VAudioBuffer> source = Interleaved(audioBuffer);
    if (source->GetFormat() == wanted && int(source->GetBitDepth()) == bitDepth)
    {
        // A different object means that Interleaved made a copy, which has to be installed because
        // Save writes audioBuffer.
        if (source != audioBuffer)
            SetAudioBuffer(source);
        return Save(SString(filePath));
    }
    // The conversion writes every byte of the new block.
    VObjectRef<VAudioBuffer> converted = VAudioBuffer::NewTyped();
    converted->Init(wanted, source->GetChannelCount(), source->GetLengthInSampleFrames(), source->GetSampleRate(),
                    unsigned(bitDepth), true, 0, false);
    // Cuts off a loaded file's pad byte and partial frame, so the source matches the frames for
    // which the new block was sized.
    VObjectRef<VData> samples = source->GetData()->TemporaryDataWrapper(
        0, uint64_t(source->GetLengthInSampleFrames()) * source->GetFrameSizeInBytes());
    // Samples that cannot be converted are never written as silence.
    if (!VAudioBuffer::ConvertData(converted->GetData(), true, unsigned(bitDepth), wanted, samples.get(), true,
                                   source->GetBitDepth(), source->GetFormat()))
        return false;
    SetAudioBuffer(converted);
    return Save(SString(filePath));
}

// ---- saving ------------------------------------------------------------------

bool VRiffWav::Save(const SString& filePath) const
{
    return Save(filePath, 0, GetLengthInSampleFrames());
}

// Writes frames from firstFrame up to, not including, endFrame, which must not be smaller because
// the difference is unsigned. An empty name falls back to the path of the model.
bool VRiffWav::Save(const SString& filePath, unsigned firstFrame, unsigned endFrame) const
{
    status = 0;
    const SString name = filePath.IsEmpty() ? path : filePath;
    if (!audioBufferReady)
    {
        status = 261;
        return false;
    }
    if (name.IsEmpty())
    {
        status = 257;
        return false;
    }
    if (!file.Open(name.CString(), kAIFileWrite | kAIFileChunkSafe | kAIFileLittleEndian | kAIFilePadToEven))
    {
        status = 2;
        return false;
    }
    VObjectRef<VData> whole;
    if (endFrame - firstFrame != GetLengthInSampleFrames() && audioBuffer && format)
    {
        whole = audioBuffer->GetData();
        const uint64_t align = format->blockAlign;
        // Offset and length are clamped to the block. Frames 100 to 300 with a block align of 4
        // give offset 400 and length 800; the offset arithmetic expects interleaved frames.
        const uint64_t offset = std::min<uint64_t>(uint64_t(firstFrame) * align, whole->Length());
        const uint64_t length = std::min<uint64_t>(uint64_t(endFrame - firstFrame) * align, whole->Length() - offset);
        // The cut stands in for the block while writing. The buffer still reports its full frame
        // count, but WriteData takes the smaller of block and frame bytes, here 800.
        audioBuffer->SetData(whole->TemporaryDataWrapper(offset, length));
    }
    file.SetLE(true);
    WriteHeader(file);
    WriteXBuffers(file);
    const bool dataOK = WriteData(file);
    const bool closed = file.CloseChunk();
    // Put back before the method answers, whether or not the writing succeeded; otherwise the
    // model would keep just the cut.
    if (whole)
        audioBuffer->SetData(whole);
    if (!dataOK || !closed)
        status = 267;
    FinishWrite();
    return status == 0;
}

// Streams a conversion without holding the result in full. The source must pass
// ConvertibleInSteps, as SaveBuffer checks, and must be kept alive by the caller, because
// SaveInSteps replaces the model's own reference.
bool VRiffWav::SaveConverted(const SString& filePath, const VAudioBuffer& source, eAudioFormat wanted,
                             unsigned bitDepth)
{
    if (filePath.IsEmpty())
        return false;
    FrameConverter converter(source, wanted, bitDepth);
    // Pairs that cannot be converted are never written as silence.
    if (!converter.Supported())
        return false;
    // A few hundred kilobytes per write: few calls, and the bytes are still
    // in the cache when the system copies them.
    const uint64_t frameBytes = converter.OutputFrameBytes();
    // Never 0, since it is a divisor below. Stereo floats to 16 bits take 4,096 * 4 = 16,384 bytes
    // a step, so 16 steps or 65,536 frames go into one write.
    const uint64_t stepBytes = std::max<uint64_t>(1, converter.Step() * frameBytes);
    const uint64_t perWrite = converter.Step() * std::max<uint64_t>(1, (256 * 1024) / stepBytes);
    return SaveInSteps(filePath, source, wanted, bitDepth, source.GetLengthInSampleFrames(), perWrite, frameBytes,
                       [&](uint64_t first, uint64_t count, uint8_t* out) {
                           for (uint64_t g = 0; g < count; g += converter.Step())
                               converter.Convert(first + g, std::min(converter.Step(), count - g),
                                                 out + g * frameBytes);
                           return true;
                       });
}

bool VRiffWav::SaveStereoFloats(const SString& filePath, float sampleRate, uint64_t frames, eAudioFormat wanted,
                                int bitDepth, const StereoFill& fill)
{
    if (filePath.IsEmpty() || bitDepth <= 0)
        return false;
    // One run of planar floats, refilled for each write: 8,192 frames keep
    // the buffer and its converted bytes small; the file is the same.
    const uint64_t run = std::max<uint64_t>(1, std::min<uint64_t>(frames, kStereoFloatsRun));
    VObjectRef<VAudioBuffer> source = VAudioBuffer::NewTyped();
    if (!source->Init(VAudioBuffer::kAudioFormatFloat, 2, unsigned(run), sampleRate, 32, false, 0, false))
        return false;
    FrameConverter converter(*source, wanted, unsigned(bitDepth));
    if (!converter.Supported())
        return false;
    const uint64_t frameBytes = converter.OutputFrameBytes();
    // Fetched once and handed to each fill; they stay right because the source is not resized
    // while saving.
    float* left = source->MutableChanDataAsFloat32s(0);
    float* right = source->MutableChanDataAsFloat32s(1);
    // Several runs to a write: a few hundred kilobytes a write cost the
    // kernel less a byte than one run's, and pass the file's own buffer by.
    const uint64_t runsPerWrite = std::max<uint64_t>(1, (256 * 1024) / std::max<uint64_t>(1, run * frameBytes));
    // For 24-bit output, a full run of 8,192 frames makes 49,152 bytes, so 5 runs or 40,960 frames
    // form one write.
    return SaveInSteps(filePath, *source, wanted, unsigned(bitDepth), frames, run * runsPerWrite, frameBytes,
                       [&](uint64_t first, uint64_t count, uint8_t* out) {
                           for (uint64_t r = 0; r < count; r += run)
                           {
                               const uint64_t n = std::min(run, count - r);
                               // A false answer from the caller's fill ends the saving with status
                               // 267, and the new file is abandoned.
                               if (!fill(first + r, n, left, right))
                                   return false;
                               uint8_t* into = out + r * frameBytes;
                               // Counts from 0 because each fill starts at the head of the source.
                               // After a shorter last fill the right channel still begins run
                               // floats in, as the source keeps its full length.
                               for (uint64_t g = 0; g < n; g += converter.Step())
                                   converter.Convert(g, std::min(converter.Step(), n - g), into + g * frameBytes);
                           }
                           return true;
                       });
}

bool VRiffWav::SaveInSteps(const SString& filePath, const VAudioBuffer& layout, eAudioFormat wanted, unsigned bitDepth,
                           uint64_t frames, uint64_t step, uint64_t frameBytes,
                           const std::function<bool(uint64_t first, uint64_t count, uint8_t* out)>& convert)
{
    // The file holds what SaveToFile writes: the converted samples pass to the
    // file a few frames at a time and are never held in full. The buffer left
    // installed only describes them.
    VObjectRef<VAudioBuffer> description = VAudioBuffer::NewTyped();
    // Has 0 frames: WriteHeader needs just the format, channels, rate and depth, and the sizes
    // come from the chunks themselves. After the save the model therefore reports a length of 0.
    description->Init(wanted, layout.GetChannelCount(), 0, layout.GetSampleRate(), bitDepth, true, 0, false);
    SetAudioBuffer(description);
    status = 0;
    if (!audioBufferReady)
    {
        status = 261;
        return false;
    }
    if (!file.Open(filePath.CString(), kAIFileWrite | kAIFileChunkSafe | kAIFileLittleEndian | kAIFilePadToEven))
    {
        status = 2;
        return false;
    }
    file.SetLE(true);
    WriteHeader(file);
    WriteXBuffers(file);
    // The same depths as in WriteData, so 64-bit floats are refused and no data chunk is opened
    // for them.
    bool dataOK = (bitDepth == 8 || bitDepth == 16 || bitDepth == 24 || bitDepth == 32) && file.OpenChunk(kIdData);
    if (dataOK)
    {
        // The file's whole length is known before its samples: its room is
        // reserved at once.
        const uint64_t dataBytes = frames * frameBytes;
        // Counts the pad byte of an odd chunk: three 24-bit mono frames take 9 bytes plus 1.
        file.Reserve(uint64_t(file.GetPos()) + dataBytes + (dataBytes & 1));
        std::vector<uint8_t> out(std::min(step, frames) * frameBytes);
        for (uint64_t f = 0; f < frames && dataOK; f += step)
        {
            const uint64_t n = std::min(step, frames - f);
            const uint64_t bytes = n * frameBytes;
            dataOK = convert(f, n, out.data());
            // The conversion yields signed samples and the file wants them unsigned. Flipping
            // happens in the output buffer, so the source keeps its values.
            if (dataOK && bitDepth == 8)
                SampleKernels::FlipEightBitSigns(out.data(), bytes);
            // An empty write is no failure, whatever Write answers for 0 bytes.
            dataOK = dataOK && (file.Write(out.data(), bytes) || bytes == 0);
        }
        // CloseChunk stands first so that the chunk is closed even when a write has failed; the
        // other way round, && would skip it.
        dataOK = file.CloseChunk() && dataOK;
    }
    // This one closes the RIFF chunk opened by WriteHeader.
    const bool closed = file.CloseChunk();
    if (!dataOK || !closed)
        status = 267;
    FinishWrite();
    return status == 0;
}

// Expects the caller to have set status for the writing so far. Closing can fail too and then sets
// 267, so callers must read status after this call, not before.
void VRiffWav::FinishWrite() const
{
    // The old file is replaced only by a complete new one.
    if (status != 0)
        file.Abandon();
    else if (!file.Close())
        status = 267;
}

bool VRiffWav::SaveBuffer(const SString& filePath, const VObjectRef<VAudioBuffer>& buffer, eAudioFormat wanted,
                          int bitDepth)
{
    if (!buffer)
        return false;
    // Installed first so that SaveToFile works on it; kept chunks of the model are written along
    // with it.
    SetAudioBuffer(buffer);
    const bool sameSamples = buffer->GetFormat() == wanted && int(buffer->GetBitDepth()) == bitDepth;
    // Stepping is worthwhile only for a conversion and possible only for plain, complete blocks;
    // matching samples and other buffers go through SaveToFile.
    if (!sameSamples && ConvertibleInSteps(*buffer))
        return SaveConverted(filePath, *buffer, wanted, unsigned(bitDepth));
    return SaveToFile(filePath.CString(), wanted, bitDepth);
}

// Leaves the RIFF chunk open on purpose: the caller adds the other chunks and closes it. The
// fields come from the getters, so they follow the installed buffer rather than the format record.
void VRiffWav::WriteHeader(IAIFile& f) const
{
    f.OpenChunk(kIdRIFF);
    // Written high byte first even in a little-endian file, so the packed letters appear in
    // reading order.
    f.Write32BitBE(kIdWAVE);
    f.OpenChunk(kIdFmt);
    const eAudioFormat sampleFormat = GetFormat();
    const uint16_t tag = sampleFormat == VAudioBuffer::kAudioFormatFloat ? 3 : 1;
    const uint32_t channels = GetChannelCount();
    const uint32_t bits = GetBitDepth();
    const uint32_t rate = WholeHz(GetSampleRate());
    f.Write16Bit(tag);
    f.Write16Bit(static_cast<uint16_t>(channels));
    f.Write32Bit(rate);
    f.Write32Bit((rate * (channels * bits)) >> 3);
    f.Write16Bit(static_cast<uint16_t>((channels * bits) >> 3));
    f.Write16Bit(static_cast<uint16_t>(bits));
    // Float files get an extension size of 0, making their fmt chunk 18 bytes against 16 for
    // integers; ReadFormatChunk accepts both.
    if (tag != 1)
        f.Write16Bit(0);
    f.CloseChunk();
}

void VRiffWav::WriteXBuffers(IAIFile& f) const
{
    for (const auto& chunk : *extraChunks)
    {
        if (!chunk)
            continue;
        // Header and bytes are written by hand instead of through OpenChunk, so the pad byte is
        // added here too: a 5-byte chunk takes 8 + 5 + 1 = 14 bytes.
        f.Write(chunk->id, 4);
        f.Write32Bit(chunk->length);
        if (chunk->data && chunk->length)
            f.Write(chunk->data->Bytes(), std::min<uint64_t>(chunk->length, chunk->data->Length()));
        if (chunk->length & 1)
            f.Write8Bit(0);
    }
}

bool VRiffWav::WriteData(IAIFile& f) const
{
    // No buffer means no data chunk, which is not counted as a failure.
    if (!audioBuffer)
        return true;
    const unsigned bits = audioBuffer->GetBitDepth();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const VData* block = audioBuffer->GetData();
    if (!f.OpenChunk(kIdData))
        return false;
    // Whole frames only: the block may also hold a loaded file's pad byte
    // and a partial frame, which are no samples.
    const uint64_t bytes = std::min<uint64_t>(
        block->Length(), uint64_t(audioBuffer->GetLengthInSampleFrames()) * audioBuffer->GetFrameSizeInBytes());
    bool ok = true;
    if (bits == 8)
    {
        // Flipped in a copy, because flipping the block itself would change the samples of the
        // model with each save.
        std::vector<uint8_t> unsignedSamples(block->Bytes(), block->Bytes() + bytes);
        SampleKernels::FlipEightBitSigns(unsignedSamples.data(), unsignedSamples.size());
        ok = f.Write(unsignedSamples.data(), unsignedSamples.size()) || unsignedSamples.empty();
    }
    else if (bytes)
    {
        ok = f.Write(block->Bytes(), bytes);
    }
    // The chunk is closed before ok is looked at, so a failed write does not leave it open.
    return f.CloseChunk() && ok;
}

} // namespace VAudio
