/*
 * Loads, holds and saves one sound through a format-specific ISoundIO. A load opens the io, lays
 * the buffer out with PrepareBuffer, pulls samples in with ReadInto and closes the io again. The
 * new block is not zeroed up front; an UnreadZeroer built after the layout clears whatever the
 * reads did not fill, on success, failure and abort alike. Most getters answer from the buffer
 * when there is one and fall back to the io, so after a load they describe the samples in memory
 * and not the file.
 */
#include "VSound.h"

#include "SampleKernels.h"
#include "VFileManager.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The pages the read is about to fill, each faulted in on its own as the
// decode first writes it: made present in one call instead. Whole pages
// inside the buffer only, every one of them written by the read or zeroed
// after it, so nothing is made present that would not be.
void PopulateForWriting(VAudio::VAudioBuffer& buffer)
{
#ifdef MADV_POPULATE_WRITE
    VFoundation::VData* data = buffer.GetData();
    if (!data || !data->Bytes()) return;
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so pages shared with neighbouring memory stay out.
    // With 4096-byte pages, a block from 0x1010 to 0x5100 gives 0x2000 to 0x5000. A block that
    // covers no whole page makes end <= begin and is skipped.
    const auto begin = (reinterpret_cast<uintptr_t>(data->Bytes()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data->Bytes()) + data->Length()) & ~(page - 1);
    // The result is dropped because this is only a speed-up: if the call fails, the pages are
    // faulted in by the first write as usual.
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)buffer;
#endif
}

} // namespace

namespace VAudio {

using namespace VFoundation;

ISound::~ISound() = default;

VObjectRef<VAudioBuffer> ISound::GetAudioBuffer() const
{
    return audioBuffer;
}

VClass* VSound::ms_defaultIOClass = nullptr;

V_IMPLEMENT_CLASS(VSound, VObject)

VSound::VSound(VClass* cls) : VSound(cls, ms_defaultIOClass) {}

// A null ioClass leaves io empty. Open can then pick a reader from the path, but
// LoadFromFileChunked needs io to be set already.
VSound::VSound(VClass* cls, VClass* ioClass) : VObject(cls ? cls : VSound::TheClass())
{
    if (ioClass)
        io = VObjectRefCast<ISoundIO>(ioClass->NewInstance());
}

VSound::~VSound()
{
    io.reset();
    fileName.reset();
    audioBuffer.reset();
}

void VSound::SetDefaultSoundIOClass(VClass* ioClass)
{
    ms_defaultIOClass = ioClass;
}

VClass* VSound::GetDefaultSoundIOClass()
{
    return ms_defaultIOClass;
}

// Leaves the io open on success, so the caller has to close it; LoadFromFile does so on each of
// its later exits. The checks before the io is touched exist to log a distinct reason for each
// kind of bad path.
bool VSound::Open(const char* path)
{
    if (!path)
    {
        VLog::TraceDebug("VSound::Open ERR: filename is nullptr\n");
        return false;
    }
    bool isFolder = false;
    if (!VFileManager::FileExistsAtPath(SString(path), &isFolder))
    {
        VLog::TraceDebug("VSound::Open ERR: file not present: %s\n", path);
        return false;
    }
    if (isFolder)
    {
        VLog::TraceDebug("VSound::Open ERR: filepath is a directory: %s\n", path);
        return false;
    }
    if (!VFileManager::IsReadableFileAtPath(path))
    {
        VLog::TraceDebug("VSound::Open ERR: file not readable: %s\n", path);
        return false;
    }
    frameCount = 0;
    // A reader is looked up only while io is null. Once chosen, here or in the constructor, the
    // same instance serves later opens too.
    if (!io)
    {
        if (VClass* cls = ISoundIO::FindSoundIOClassThatSupportsFile(SString(path)))
            io = VObjectRefCast<ISoundIO>(cls->NewInstance());
    }
    if (!io)
    {
        VLog::TraceDebug("VSound::Open ERR: IO class is nullptr\n");
        return false;
    }
    // Anything the reader throws becomes a plain false, and frameCount is still 0 from the reset
    // above.
    try
    {
        const bool ok = io->Open(SString(path));
        frameCount = ok ? io->GetLengthInSampleFrames() : 0;
        return ok;
    }
    catch (...)
    {
        return false;
    }
}

namespace {

// A load leaves its buffer as if it had been zeroed before the reads: the
// reads write the samples they deliver once, and this clears the rest (the
// padding frames, frames not read, bytes past the samples) on every way out
// of the load.
class UnreadZeroer
{
public:
    // Takes the layout once, so the buffer must be initialised before this object is built and
    // must keep its layout and stay alive until it is destroyed.
    explicit UnreadZeroer(VAudioBuffer& buffer) : buffer(buffer)
    {
        const uint64_t channels = buffer.GetChannelCount();
        const uint64_t bps = buffer.GetBytesPerSample();
        // Padding lies both before and after the samples, hence twice. For planar 16-bit stereo
        // with 100 frames and 8 padding frames: 116 frames, frameBytes 2, runBytes 232, head 16,
        // and two runs.
        const uint64_t frames = uint64_t(buffer.GetLengthInSampleFrames()) + 2ull * buffer.GetPaddingFrames();
        // One run of all channels interleaved, or one run per channel.
        runs = buffer.IsInterleaved() ? 1 : channels;
        frameBytes = buffer.IsInterleaved() ? channels * bps : bps;
        runBytes = frames * frameBytes;
        head = uint64_t(buffer.GetPaddingFrames()) * frameBytes;
    }
    ~UnreadZeroer()
    {
        // Each run is cleared in front of the samples and behind the last filled frame. In the
        // example above, Filled(100) clears bytes 0 to 16 and 216 to 232 of each run. If Filled
        // was never called, the two ranges meet and the whole run is cleared.
        for (uint64_t r = 0; r < runs; ++r)
        {
            Clear(r * runBytes, r * runBytes + head);
            Clear(r * runBytes + head + filled * frameBytes, (r + 1) * runBytes);
        }
        // The open-ended limit is cut to the data length by Clear, so this covers any bytes the
        // block has beyond its last run.
        Clear(runs * runBytes, ~uint64_t(0));
    }
    UnreadZeroer(const UnreadZeroer&) = delete;
    UnreadZeroer& operator=(const UnreadZeroer&) = delete;

    // The frames up to start + frames have been written.
    void Filled(uint64_t end) { filled = end; }

private:
    void Clear(uint64_t from, uint64_t to)
    {
        VData* data = buffer.GetData();
        if (!data)
            return;
        // Without this clamp a block shorter than the computed layout would be written past its
        // end.
        to = std::min<uint64_t>(to, data->Length());
        if (from < to)
            std::memset(data->Bytes() + from, 0, to - from);
    }

    VAudioBuffer& buffer;
    uint64_t runs = 0;
    uint64_t frameBytes = 0;
    uint64_t runBytes = 0;
    uint64_t head = 0;
    // Counted in frames from the first real sample, front padding excluded; it applies to all runs
    // alike.
    uint64_t filled = 0;
};

// Bounds the pointer array on the stack in ReadInto. Float buffers with more channels take the
// staging path instead.
constexpr unsigned kMaxPlanarChannels = 64;

// The sample type the reads deliver for a format and depth, 0 when none.
unsigned ReadSampleBytes(eAudioFormat format, int bitDepth)
{
    if (format == VAudioBuffer::kAudioFormatInt && (bitDepth == 32 || bitDepth == 16))
        return unsigned(bitDepth) / 8;
    if (format == VAudioBuffer::kAudioFormatFloat && bitDepth == 32)
        return 4;
    return 0;
}

} // namespace

// Needs an open io, since length, channels and rate come from it. An existing buffer object is
// initialised again and not replaced, so a reference obtained earlier from GetAudioBuffer shows
// the new contents.
bool VSound::PrepareBuffer(eAudioFormat format, int bitDepth, unsigned paddingFrames, bool interleaved)
{
    frameCount = io->GetLengthInSampleFrames();
    if (!audioBuffer)
        audioBuffer = VAudioBuffer::NewTyped();
    // Not zeroed here: the reads write each sample once and UnreadZeroer
    // clears the rest.
    return audioBuffer->Init(format, io->GetChannelCount(), frameCount, io->GetSampleRate(),
                             static_cast<unsigned>(bitDepth), interleaved, paddingFrames, false);
}

// Writes interleaved frames to destination. Whatever is not 32-bit or 16-bit integer falls through
// to float, which holds because ReadInto has already turned away the formats ReadSampleBytes does
// not know.
uint32_t VSound::ReadTo(void* destination, uint32_t start, uint32_t frames, eAudioFormat format, int bitDepth)
{
    if (!destination)
        return 0;
    if (format == VAudioBuffer::kAudioFormatInt && bitDepth == 32)
        return io->ReadInt32s(start, frames, static_cast<int32_t*>(destination), nullptr);
    if (format == VAudioBuffer::kAudioFormatInt && bitDepth == 16)
        return io->ReadInt16s(start, frames, static_cast<int16_t*>(destination), nullptr);
    return io->ReadFloat32s(start, frames, static_cast<float*>(destination), nullptr);
}

// Returns the frames the reader reports, and tells the caller through supported whether the sample
// type can be read at all. With supported false nothing is written and the caller must not call
// Filled, so the zeroer clears the whole range. Zero frames of a known type return 0 with
// supported true.
uint32_t VSound::ReadInto(uint32_t start, uint32_t frames, eAudioFormat format, int bitDepth, bool& supported,
                          std::vector<uint8_t>& staging)
{
    const unsigned bps = ReadSampleBytes(format, bitDepth);
    supported = bps != 0;
    if (!supported || frames == 0)
        return 0;
    const uint64_t channels = audioBuffer->GetChannelCount();
    // The channel pointers of the sample type asked for.
    auto channel = [&](unsigned c) -> uint8_t* {
        if (bps == 4 && format == VAudioBuffer::kAudioFormatFloat)
            return reinterpret_cast<uint8_t*>(audioBuffer->MutableChanDataAsFloat32s(c));
        if (bps == 4)
            return reinterpret_cast<uint8_t*>(audioBuffer->MutableChanDataAsInt32s(c));
        return reinterpret_cast<uint8_t*>(audioBuffer->MutableChanDataAsInt16s(c));
    };
    uint8_t* first = channel(0);
    if (!first)
        return 0;
    // A single planar channel has the same layout as interleaved data, so both are read in place.
    // The offset counts whole frames: start 44100 in 16-bit stereo is byte 176400.
    if (audioBuffer->IsInterleaved() || channels < 2)
    {
        const uint32_t got = ReadTo(first + uint64_t(start) * channels * bps, start, frames, format, bitDepth);
        // The callers report these frames as filled whatever the result, so UnreadZeroer will skip
        // them and they have to be cleared here. After a short but non-zero read, the tail is left
        // to the reader, which VSoundIOAiff zeroes itself.
        if (got == 0)
            std::memset(first + uint64_t(start) * channels * bps, 0, uint64_t(frames) * channels * bps);
        return got;
    }
    if (format == VAudioBuffer::kAudioFormatFloat)
    {
        // Converted straight into the channels: no staging copy.
        float* runs[kMaxPlanarChannels];
        if (channels <= kMaxPlanarChannels)
        {
            for (unsigned c = 0; c < channels; ++c)
                runs[c] = reinterpret_cast<float*>(channel(c)) + start;
            const uint32_t got = io->ReadFloat32sPlanar(start, frames, runs, nullptr);
            if (got == 0)
                for (unsigned c = 0; c < channels; ++c)
                    std::memset(runs[c], 0, uint64_t(frames) * sizeof(float));
            return got;
        }
    }
    // Planar: the frames are read in frame order into staging and spread to
    // the channels in one pass.
    const uint64_t bytes = uint64_t(frames) * channels * bps;
    // Only ever grows, so a chunked load allocates for its first second and reuses the block for
    // the rest, including a shorter last piece.
    if (staging.size() < bytes)
        staging.resize(bytes);
    const uint32_t got = ReadTo(staging.data(), start, frames, format, bitDepth);
    // Staging may still hold the previous second, which would otherwise be spread to the channels
    // again.
    if (got == 0)
        std::memset(staging.data(), 0, bytes);
    // In a planar buffer each channel is contiguous, so the offset is start times the sample size,
    // without the channel count.
    std::vector<uint8_t*> runs(channels);
    for (unsigned c = 0; c < channels; ++c)
        runs[c] = channel(c) + uint64_t(start) * bps;
    SampleKernels::DeinterleaveToChannels(staging.data(), unsigned(channels), bps, frames, runs.data());
    return got;
}

// Loads the whole file in one read into an interleaved buffer. Returns false when no frame was
// delivered, though by then the buffer has been laid out and zeroed and the file name set.
bool VSound::LoadFromFile(const char* path, eAudioFormat format, int bitDepth, unsigned paddingFrames)
{
    if (!path)
    {
        VLog::TraceDebug("VSound::LoadFromFile ERR: filename is nullptr\n");
        return false;
    }
    frameCount = 0;
    if (!Open(path))
    {
        VLog::TraceDebug("VSound::LoadFromFile ERR: VSoundIO::Open failed\n");
        return false;
    }
    if (!PrepareBuffer(format, bitDepth, paddingFrames, true))
    {
        io->Close();
        return false;
    }
    bool supported = false;
    uint32_t read = 0;
    {
        UnreadZeroer zeroer(*audioBuffer);
        std::vector<uint8_t> staging;
        read = ReadInto(0, frameCount, format, bitDepth, supported, staging);
        // Told the full frame count even after a failed or short read, because the frames not
        // delivered were already zeroed on the way.
        if (supported)
            zeroer.Filled(frameCount);
    }
    io->Close();
    SetFilename(path);
    return read > 0;
}

// Opens the io directly, so it neither picks a reader nor sets the file name as LoadFromFile does.
// A true result can also mean an aborted load: the buffer then has its full length, with silence
// after the last second read. The caller knows the difference from its own abort flag.
bool VSound::LoadFromFileChunked(const char* path, eAudioFormat format, int bitDepth, std::atomic<float>& progress,
                                 std::atomic<bool>& abort, unsigned paddingFrames, bool interleaved)
{
    if (!path)
    {
        VLog::TraceDebug("VSound::LoadFromFile ERR: filename is nullptr\n");
        return false;
    }
    frameCount = 0;
    if (!io)
    {
        VLog::TraceDebug("VSound::LoadFromFile ERR: IO class is nullptr\n");
        return false;
    }
    if (!io->Open(SString(path)))
    {
        VLog::TraceDebug("VSound::LoadFromFile ERR: VSoundIO::Open failed\n");
        return false;
    }
    if (!PrepareBuffer(format, bitDepth, paddingFrames, interleaved))
    {
        io->Close();
        return false;
    }
    PopulateForWriting(*audioBuffer);
    // One second of frames, for example 44100. It also sets the threshold below: a file under
    // 220500 frames at that rate is read in one go, with progress and abort left untouched.
    const uint32_t chunk = static_cast<uint32_t>(std::lround(io->GetSampleRate()));
    uint64_t delivered = 0;
    bool supported = false;
    {
        UnreadZeroer zeroer(*audioBuffer);
        std::vector<uint8_t> staging;
        // A rate that rounds to 0 would give a loop that never advances, so it takes the single
        // read. The product is formed in 64 bits because 5 * chunk could overflow 32.
        if (chunk == 0 || uint64_t(frameCount) < 5ull * chunk)
        {
            delivered = ReadInto(0, frameCount, format, bitDepth, supported, staging);
            if (supported)
                zeroer.Filled(frameCount);
        }
        else
        {
            uint32_t position = 0;
            while (position < frameCount)
            {
                const uint32_t n = std::min(chunk, frameCount - position);
                delivered += ReadInto(position, n, format, bitDepth, supported, staging);
                if (!supported)
                    break;
                // Advances by the frames asked for and not by those delivered, so a short read
                // cannot stall the loop.
                position += n;
                zeroer.Filled(position);
                // Relaxed order is enough: both atomics carry only their own value, and no other
                // data is handed over through them. Reading 44100 of 441000 frames stores 0.1.
                progress.store(static_cast<float>(double(position) / frameCount), std::memory_order_relaxed);
                if (abort.load(std::memory_order_relaxed))
                {
                    // The return runs the zeroer's destructor, which clears everything after
                    // position, so no uninitialised samples remain.
                    io->Close();
                    return true;
                }
            }
        }
    }
    io->Close();
    return delivered > 0;
}

bool VSound::LoadFromFileChunked(const VString& path, eAudioFormat format, int bitDepth,
                                 std::atomic<float>& progress, std::atomic<bool>& abort, unsigned paddingFrames,
                                 bool interleaved)
{
    if (!io)
    {
        VLog::TraceDebug("%s ERR: IO class is nullptr\n", "LoadFromFileChunked");
        return false;
    }
    return LoadFromFileChunked(path.CString(), format, bitDepth, progress, abort, paddingFrames, interleaved);
}

// Uses the current io when it handles the path's extension; otherwise a writer of a matching class
// is made for this one save, and io stays as it was.
bool VSound::SaveToFile(const SString& path, eAudioFormat format, int bitDepth)
{
    if (io && io->SupportsFilesWithExtension(path))
        return io->SaveToFile(path, *this, format, bitDepth);
    VClass* cls = ISoundIO::FindSoundIOClassThatSupportsFile(path);
    if (!cls)
        return false;
    VObjectRef<ISoundIO> writer = VObjectRefCast<ISoundIO>(cls->NewInstance());
    return writer && writer->SaveToFile(path, *this, format, bitDepth);
}

bool VSound::SaveToFile(const char* path, eAudioFormat format, int bitDepth)
{
    if (!path)
        return false;
    return SaveToFile(SString(path), format, bitDepth);
}

// Gives a zeroed, interleaved buffer without padding, ready to be filled by the caller. A load
// instead asks for an unzeroed block.
int VSound::Init(eAudioFormat format, int bitDepth, unsigned frames, int channels, float sampleRate)
{
    if (!audioBuffer)
        audioBuffer = VAudioBuffer::NewTyped();
    audioBuffer->Init(format, static_cast<unsigned>(channels), frames, sampleRate, static_cast<unsigned>(bitDepth),
                      true, 0, true);
    frameCount = frames;
    return 0;
}

// The buffer's depth wins: a 24-bit file loaded as 32-bit float reports 32 here, and its own 24
// only while there is no buffer.
uint16_t VSound::GetBitDepth() const
{
    if (audioBuffer)
        return static_cast<uint16_t>(audioBuffer->GetBitDepth());
    return io ? io->GetBitDepth() : 0;
}

eAudioFormat VSound::GetFormat() const
{
    if (audioBuffer)
        return audioBuffer->GetFormat();
    return io ? io->GetFormat() : eAudioFormat(0);
}

uint16_t VSound::GetChannelCount() const
{
    if (audioBuffer)
        return static_cast<uint16_t>(audioBuffer->GetChannelCount());
    return io ? io->GetChannelCount() : 0;
}

// Unlike GetChannelCount, the io is asked only once it reports itself initialised.
uint16_t VSound::GetChannelCountMemory() const
{
    if (audioBuffer)
        return static_cast<uint16_t>(audioBuffer->GetChannelCount());
    if (io && io->IsInitialized())
        return io->GetChannelCountMemory();
    return 0;
}

float VSound::GetSampleRate() const
{
    if (audioBuffer)
        return audioBuffer->GetSampleRate();
    return io ? io->GetSampleRate() : 0;
}

double VSound::GetDuration() const
{
    const float rate = GetSampleRate();
    // The rate is 0 with neither buffer nor io, and the test keeps that from dividing by zero.
    // 66150 frames at 44100 give 1.5 seconds.
    return rate > 0 ? static_cast<float>(GetLengthInSampleFrames()) / rate : 0.0;
}

unsigned VSound::GetFrameSizeInBytes() const
{
    if (audioBuffer)
        return audioBuffer->GetFrameSizeInBytes();
    // Multiplied before dividing: 2 channels of 24 bits give 48 / 8 = 6 bytes.
    return io ? unsigned(io->GetChannelCount()) * io->GetBitDepth() / 8 : 0;
}

uint64_t VSound::GetLengthInBytes() const
{
    return audioBuffer && audioBuffer->GetData() ? audioBuffer->GetData()->Length() : 0;
}

// Asks the io first, the reverse of the other getters, but only while it is initialised.
// VSoundIOAiff is so only between its first read and Close, so after a finished load of such a
// file the buffer answers.
unsigned VSound::GetLengthInSampleFrames() const
{
    if (io && io->IsInitialized())
        return io->GetLengthInSampleFrames();
    if (audioBuffer)
        return audioBuffer->GetLengthInSampleFrames();
    return frameCount;
}

int VSound::SetFormat(eAudioFormat)
{
    return 0;
}

void VSound::SetSampleRate(float rate)
{
    if (audioBuffer)
        audioBuffer->SetSampleRate(rate);
}

void VSound::SetAudioBuffer(VObjectRef<VAudioBuffer> buffer)
{
    audioBuffer = buffer;
}

void VSound::SetFilename(const char* path)
{
    // A null path keeps the name already set. Otherwise an existing string is overwritten in
    // place, so a pointer from GetFilename sees the new text.
    if (!path)
        return;
    if (!fileName)
        fileName = VString::NewString(path);
    else
        *fileName = path;
}

} // namespace VAudio
