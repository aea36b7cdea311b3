#include "SoundFileReader.h"

#include "ISoundIO.h"
#include "VRiffWav.h"
#include "VSoundIORiffWav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace SoundFileReader {

namespace {

std::string Quoted(const VFoundation::SString& path)
{
    return std::string("\"") + path.CString() + "\"";
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The open file itself by a name the readers can open, so that what was
// checked is what gets read even if the path is replaced meanwhile.
std::string PathOfDescriptor(int fd, const VFoundation::SString& path)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
    struct stat viaProc{}, viaFd{};
    if (::stat(name, &viaProc) == 0 && ::fstat(fd, &viaFd) == 0 && viaProc.st_ino == viaFd.st_ino &&
        viaProc.st_dev == viaFd.st_dev)
        return name;
    return path.CString();
}

} // namespace

Result Read(const VFoundation::SString& path, uint64_t maximumBytes)
{
    Result result;
    if (path.IsEmpty())
    {
        result.error = "No sample path given";
        return result;
    }
    Descriptor fd(::open(path.CString(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0)
    {
        result.error = "Cannot open sample " + Quoted(path) + ": " + std::strerror(errno);
        return result;
    }
    struct stat info{};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        result.error = "Sample " + Quoted(path) + " is not a regular file";
        return result;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > maximumBytes)
    {
        result.error = "Sample " + Quoted(path) + " is larger than the limit of " + std::to_string(maximumBytes) +
                       " bytes";
        return result;
    }

    VFoundation::VClass* ioClass = VAudio::ISoundIO::FindSoundIOClassThatSupportsFile(path);
    if (!ioClass) ioClass = VAudio::VSound::GetDefaultSoundIOClass();
    auto probe = ioClass ? VFoundation::VObjectRefCast<VAudio::ISoundIO>(ioClass->NewInstance())
                         : VFoundation::VObjectRef<VAudio::ISoundIO>();
    const std::string source = PathOfDescriptor(fd.Get(), path);
    bool opened = false;
    try
    {
        opened = probe && probe->Open(VFoundation::SString(source));
    }
    catch (...)
    {
        opened = false;
    }
    if (!opened)
    {
        if (probe) probe->Close();
        result.error = "Sample " + Quoted(path) + " is not a readable WAV or AIFF file";
        return result;
    }
    const uint64_t frames = probe->GetLengthInSampleFrames();
    const uint64_t channels = probe->GetChannelCount();
    const uint64_t bytesPerSample = (static_cast<uint64_t>(probe->GetBitDepth()) + 7) / 8;
    const float rate = probe->GetSampleRate();
    bool truncated = frames * channels * bytesPerSample > size;
    if (auto* wav = dynamic_cast<VAudio::VSoundIORiffWav*>(probe.get()))
    {
        const VAudio::VRiffWav& model = wav->Model();
        truncated = truncated || model.GetDataOffset() < 0 ||
                    static_cast<uint64_t>(model.GetDataOffset()) + model.GetDataSize() > size;
        const VAudio::wavSampler* sampler = model.GetSampler();
        if (sampler && sampler->loops && !sampler->loops->IsEmpty())
        {
            const VAudio::wavSampleLoop* loop = sampler->loops->ObjectPtrAtIndex(0);
            if (loop && loop->start <= loop->end)
            {
                result.hasLoop = true;
                result.loopStart = static_cast<uint32_t>(std::min<uint64_t>(loop->start, frames));
                // The file names the loop's last frame; ours is exclusive.
                result.loopEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(loop->end) + 1, frames));
            }
        }
    }
    probe->Close();
    if (frames == 0 || channels == 0 || !(rate > 0.0f))
    {
        result.error = "Sample " + Quoted(path) + " holds no audio";
        result.hasLoop = false;
        return result;
    }
    if (truncated)
    {
        result.error = "Sample " + Quoted(path) + " is truncated: its header promises more audio than it holds";
        result.hasLoop = false;
        return result;
    }

    auto sound = VFoundation::MakeRef<VAudio::VSound>(nullptr, ioClass);
    if (!sound->LoadFromFile(source.c_str(), VAudio::VAudioBuffer::kAudioFormatFloat, 32, 0) || !sound->GetAudioBuffer())
    {
        result.error = "Sample " + Quoted(path) + " could not be read";
        result.hasLoop = false;
        return result;
    }
    sound->SetFilename(path.CString());
    result.sound = std::move(sound);
    return result;
}

} // namespace SoundFileReader
