/*
 * Opens a sample path once, checks the open file and its header, and only then reads the audio.
 * ReadChunked runs its tests from cheap to costly: file type, size limit, a probe of the header by
 * the format's reader, then the full load. One descriptor stays open throughout, and the readers
 * get a name that leads back to it, so every step sees the same file. A failed step returns at
 * once with an empty sound and both messages set.
 */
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

constexpr const char kTruncated[] = "is truncated: the file ends before its audio does";
constexpr const char kTruncatedReason[] = "The file is cut short: it ends before its audio does";
constexpr const char kNotSoundReason[] = "It is not a WAV or AIFF file this can read";

std::string Quoted(const VFoundation::SString& path)
{
    return std::string("\"") + path.CString() + "\"";
}

// A refusal: the log's line names the file, the alert's reason does not
// (the alert names the file itself).
void Refuse(Result& result, const VFoundation::SString& path, const std::string& what, const char* reason,
            bool unreadable)
{
    // The text in what starts with a verb, since it follows the quoted path in one sentence.
    result.error = "Sample " + Quoted(path) + " " + what;
    result.reason = reason;
    result.unreadable = unreadable;
}

// Closes the file on every return path of ReadChunked. Copying is off because two owners would
// close the same number twice.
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
    // The name is used only if it leads to the same inode on the same device; where /proc is not
    // available, the plain path has to do.
    struct stat viaProc{}, viaFd{};
    if (::stat(name, &viaProc) == 0 && ::fstat(fd, &viaFd) == 0 && viaProc.st_ino == viaFd.st_ino &&
        viaProc.st_dev == viaFd.st_dev)
        return name;
    return path.CString();
}

uint32_t Little32(const uint8_t* b)
{
    // Each byte is widened before the shift, as a shift by 24 in plain int could overflow.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t Big32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// A RIFF or FORM container that says it is longer than the file was cut
// short; the readers would hand out its missing samples as silence.
bool ContainerIsCut(int fd, uint64_t size)
{
    // The stored size leaves out the 8 bytes of tag and size, so a file of 1000 bytes may claim at
    // most 992. The sum is 64 bits wide, so a claim near 4 GB does not wrap. RIFF stores it
    // little-endian, FORM big-endian.
    uint8_t header[8];
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    if (std::memcmp(header, "RIFF", 4) == 0) return uint64_t(Little32(header + 4)) + 8 > size;
    if (std::memcmp(header, "FORM", 4) == 0) return uint64_t(Big32(header + 4)) + 8 > size;
    return false;
}

} // namespace

Result ReadChunked(const VFoundation::SString& path, uint64_t maximumBytes, std::atomic<float>& progress,
                   std::atomic<bool>& abort)
{
    Result result;
    if (path.IsEmpty())
    {
        result.error = result.reason = "No sample path given";
        return result;
    }
    // O_NONBLOCK makes opening a FIFO return at once, so the test below gets to refuse it.
    // O_NOCTTY keeps a terminal named here from becoming the controlling one.
    Descriptor fd(::open(path.CString(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0)
    {
        // errno is read first, before another call can change it.
        const std::string why = std::strerror(errno);
        result.error = "Cannot open sample " + Quoted(path) + ": " + why;
        result.reason = "The file cannot be opened: " + why;
        return result;
    }
    struct stat info{};
    // A folder opens for reading without an error, so success above does not yet mean a file.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        Refuse(result, path, "is not a regular file", "It is not a regular file (a folder, a pipe or a device)", false);
        return result;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > maximumBytes)
    {
        Refuse(result, path, "is larger than the limit of " + std::to_string(maximumBytes) + " bytes", "", false);
        // Whole megabytes read better in the alert: 2147483648 shows as 2048 MB, while 1500000
        // stays in bytes.
        const bool wholeMegabytes = maximumBytes >= (uint64_t{1} << 20) && maximumBytes % (uint64_t{1} << 20) == 0;
        result.reason = "The file is larger than the largest sample allowed (" +
                        (wholeMegabytes ? std::to_string(maximumBytes >> 20) + " MB)"
                                        : std::to_string(maximumBytes) + " bytes)");
        return result;
    }

    // The lookup gets the original path, as the descriptor's name carries no extension. The same
    // class later loads the sound.
    VFoundation::VClass* ioClass = VAudio::ISoundIO::FindSoundIOClassThatSupportsFile(path);
    if (!ioClass) ioClass = VAudio::VSound::GetDefaultSoundIOClass();
    auto probe = ioClass ? VFoundation::VObjectRefCast<VAudio::ISoundIO>(ioClass->NewInstance())
                         : VFoundation::VObjectRef<VAudio::ISoundIO>();
    // This name works only while fd is open, so fd must outlive both the probe and the load.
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
        // A reader may fail because the file was cut, so that is tested first to give the more
        // exact message.
        if (ContainerIsCut(fd.Get(), size))
            Refuse(result, path, kTruncated, kTruncatedReason, true);
        else
            Refuse(result, path, "is not a readable WAV or AIFF file", kNotSoundReason, true);
        return result;
    }
    const uint64_t frames = probe->GetLengthInSampleFrames();
    const uint64_t channels = probe->GetChannelCount();
    // Rounded up to whole bytes: 24 bits give 3 and 12 bits give 2.
    const uint64_t bytesPerSample = (static_cast<uint64_t>(probe->GetBitDepth()) + 7) / 8;
    const float rate = probe->GetSampleRate();
    // A header claiming 44100 stereo frames of 16 bits needs 176400 bytes; a smaller file cannot
    // hold them. The verdict waits until the format and frame tests are through, so a broken
    // header is not reported as a cut file.
    bool truncated = frames * channels * bytesPerSample > size || ContainerIsCut(fd.Get(), size);
    if (auto* wav = dynamic_cast<VAudio::VSoundIORiffWav*>(probe.get()))
    {
        const VAudio::VRiffWav& model = wav->Model();
        // The model belongs to the probe, so it is read before the probe is closed.
        truncated = truncated || model.GetDataOffset() < 0 ||
                    static_cast<uint64_t>(model.GetDataOffset()) + model.GetDataSize() > size;
    }
    probe->Close();
    // Without channels or a rate the header says nothing of the audio: a
    // format chunk missing or cut, not a sound that happens to be empty.
    if (channels == 0 || !(rate > 0.0f))
    {
        Refuse(result, path, "is not a readable WAV or AIFF file", kNotSoundReason, true);
        return result;
    }
    if (frames == 0)
    {
        Refuse(result, path, "holds no audio", "The file holds no audio", true);
        return result;
    }
    if (truncated)
    {
        Refuse(result, path, kTruncated, kTruncatedReason, true);
        return result;
    }

    auto sound = VFoundation::MakeRef<VAudio::VSound>(nullptr, ioClass);
    if (!sound->LoadFromFileChunked(source.c_str(), VAudio::VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0,
                                    false) ||
        !sound->GetAudioBuffer())
    {
        Refuse(result, path, "could not be read", "Its audio could not be read", true);
        return result;
    }
    // The load went through the descriptor's name, which means nothing after this returns, so the
    // sound is given the real path.
    sound->SetFilename(path.CString());
    result.sound = std::move(sound);
    return result;
}

} // namespace SoundFileReader
