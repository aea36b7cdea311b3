#include "VSound.h"

#include "VFileManager.h"
#include "VLog.h"

#include <cmath>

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

bool VSound::PrepareBuffer(eAudioFormat format, int bitDepth, unsigned paddingFrames)
{
    frameCount = io->GetLengthInSampleFrames();
    if (!audioBuffer)
        audioBuffer = VAudioBuffer::NewTyped();
    return audioBuffer->Init(format, io->GetChannelCount(), frameCount, io->GetSampleRate(),
                             static_cast<unsigned>(bitDepth), true, paddingFrames, true);
}

uint32_t VSound::ReadInto(uint32_t start, uint32_t frames, eAudioFormat format, int bitDepth, bool& supported)
{
    const uint64_t channels = audioBuffer->GetChannelCount();
    const uint64_t offset = uint64_t(start) * channels;
    supported = true;
    if (format == VAudioBuffer::kAudioFormatInt && bitDepth == 32)
    {
        int32_t* p = audioBuffer->MutableChanDataAsInt32s(0);
        return p ? io->ReadInt32s(start, frames, p + offset, nullptr) : 0;
    }
    if (format == VAudioBuffer::kAudioFormatInt && bitDepth == 16)
    {
        int16_t* p = audioBuffer->MutableChanDataAsInt16s(0);
        return p ? io->ReadInt16s(start, frames, p + offset, nullptr) : 0;
    }
    if (format == VAudioBuffer::kAudioFormatFloat && bitDepth == 32)
    {
        float* p = audioBuffer->MutableChanDataAsFloat32s(0);
        return p ? io->ReadFloat32s(start, frames, p + offset, nullptr) : 0;
    }
    supported = false;
    return 0;
}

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
    if (!PrepareBuffer(format, bitDepth, paddingFrames))
    {
        io->Close();
        return false;
    }
    bool supported = false;
    const uint32_t read = ReadInto(0, frameCount, format, bitDepth, supported);
    io->Close();
    SetFilename(path);
    return read > 0;
}

bool VSound::LoadFromFileChunked(const char* path, eAudioFormat format, int bitDepth, std::atomic<float>& progress,
                                 std::atomic<bool>& abort, unsigned paddingFrames)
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
    if (!PrepareBuffer(format, bitDepth, paddingFrames))
    {
        io->Close();
        return false;
    }
    const uint32_t chunk = static_cast<uint32_t>(std::lround(io->GetSampleRate()));
    uint64_t delivered = 0;
    bool supported = false;
    if (chunk == 0 || uint64_t(frameCount) < 5ull * chunk)
    {
        delivered = ReadInto(0, frameCount, format, bitDepth, supported);
    }
    else
    {
        uint32_t position = 0;
        while (position < frameCount)
        {
            const uint32_t n = std::min(chunk, frameCount - position);
            delivered += ReadInto(position, n, format, bitDepth, supported);
            if (!supported)
                break;
            position += n;
            progress.store(static_cast<float>(double(position) / frameCount), std::memory_order_relaxed);
            if (abort.load(std::memory_order_relaxed))
            {
                io->Close();
                return true;
            }
        }
    }
    io->Close();
    return delivered > 0;
}

bool VSound::LoadFromFileChunked(const VString& path, eAudioFormat format, int bitDepth,
                                 std::atomic<float>& progress, std::atomic<bool>& abort, unsigned paddingFrames)
{
    if (!io)
    {
        VLog::TraceDebug("%s ERR: IO class is nullptr\n", "LoadFromFileChunked");
        return false;
    }
    return LoadFromFileChunked(path.CString(), format, bitDepth, progress, abort, paddingFrames);
}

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

int VSound::Init(eAudioFormat format, int bitDepth, unsigned frames, int channels, float sampleRate)
{
    if (!audioBuffer)
        audioBuffer = VAudioBuffer::NewTyped();
    audioBuffer->Init(format, static_cast<unsigned>(channels), frames, sampleRate, static_cast<unsigned>(bitDepth),
                      true, 0, true);
    frameCount = frames;
    return 0;
}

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
    return rate > 0 ? static_cast<float>(GetLengthInSampleFrames()) / rate : 0.0;
}

unsigned VSound::GetFrameSizeInBytes() const
{
    if (audioBuffer)
        return audioBuffer->GetFrameSizeInBytes();
    return io ? unsigned(io->GetChannelCount()) * io->GetBitDepth() / 8 : 0;
}

uint64_t VSound::GetLengthInBytes() const
{
    return audioBuffer && audioBuffer->GetData() ? audioBuffer->GetData()->Length() : 0;
}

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
    if (!path)
        return;
    if (!fileName)
        fileName = VString::NewString(path);
    else
        *fileName = path;
}

} // namespace VAudio
