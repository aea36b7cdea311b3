#include "ZOQLACDecompressJob.h"

#include "VException.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"
#include "VRiffWav.h"
#include "VSoundIOFLAC.h"
#include "VSoundIOZOQLAC.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VFoundation;
using namespace VAudio;

V_IMPLEMENT_CLASS_RECORD(ZOQLACDecompressJob, VJob, "ZOQLACDecompressJob")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(ZOQLACDecompressJob)
VObjectRef<VObject> ZOQLACDecompressJob::New()
{
    return VObjectRefCast<VObject>(MakeRef<ZOQLACDecompressJob>(nullptr, nullptr));
}

ZOQLACDecompressJob::ZOQLACDecompressJob(IVJobDelegate* jobDelegate, VClass* cls)
    : VJob(jobDelegate, cls ? cls : ZOQLACDecompressJob::TheClass())
{
}

void ZOQLACDecompressJob::SetPaths(const SString& source, const SString& destination, bool container)
{
    m_sourcePath = source;
    m_destinationPath = destination;
    m_container = container;
}

bool ZOQLACDecompressJob::AbortJob()
{
    RequestAbort();
    return true;
}

SString ZOQLACDecompressJob::DescribeForLog() const
{
    SString destination = m_destinationPath;
    VPath::DeletePathExtension(destination);
    return SString(std::string("CopyDirectory, Src=") + m_sourcePath.StdString() + " Dst=" + destination.StdString());
}

SString ZOQLACDecompressJob::OutputPath() const
{
    SString path = m_destinationPath;
    VPath::DeletePathExtension(path);
    VPath::AppendPathExtension(path, m_container ? VSoundIOZOQLAC::ms_extension : "wav");
    return path;
}

ZOQLACDecodeWorkspace::ZOQLACDecodeWorkspace() : m_samples(VAudioBuffer::NewTyped()) {}

void ZOQLACDecodeWorkspace::Release()
{
    m_samples = VAudioBuffer::NewTyped();
}

namespace {

bool Fail(const SString& source, const char* why)
{
    VLog::Trace("ZOQLACDecompressJob: %s: %s\n", source.CString(), why);
    return false;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

} // namespace

bool ZOQLACDecompressJob::DoJob()
{
    try
    {
        std::optional<ZOQLACDecodeWorkspace> own;
        ZOQLACDecodeWorkspace& work = m_workspace ? *m_workspace : own.emplace();

        // Read in pieces as the decoder asks: the coded bytes are never held whole.
        FileDescriptor source(::open(m_sourcePath.CString(), O_RDONLY | O_CLOEXEC));
        struct stat status {};
        if (source.Get() < 0 || ::fstat(source.Get(), &status) != 0 || S_ISDIR(status.st_mode))
            return Fail(m_sourcePath, "cannot be read");

        // The work buffer is sized from the stream's own description, so
        // nothing is cut and the output keeps the stream's rate.
        VSoundIOFLAC flac;
        VSoundIOFLAC::StreamInfo info;
        if (!flac.ReadStreamInfoFromFile(source.Get(), info) || info.channels == 0 || info.sampleRate == 0)
            return Fail(m_sourcePath, "no FLAC stream information");
        const uint64_t frameBytes = uint64_t(info.channels) * 4;
        const uint64_t stated = info.totalSamples;
        if (stated > kMaxFrames || stated * frameBytes > kMaxSampleBytes)
            return Fail(m_sourcePath, "too long to decode");
        // A stream that does not state its length grows its buffer as it goes.
        const uint64_t initial = stated ? stated : std::min<uint64_t>(info.sampleRate, kMaxSampleBytes / frameBytes);
        if (!stated)
            flac.SetGrowthLimit(kMaxFrames, kMaxSampleBytes);

        // Not zeroed: the decode writes every frame it reports, and the
        // buffer is cut to those. The workspace's memory only grows. A WAV
        // file's samples are decoded packed as the file holds them.
        const VObjectRef<VAudioBuffer>& buffer = work.m_samples;
        const unsigned bits = m_container ? 32 : 24;
        if (!buffer->Init(VAudioBuffer::kAudioFormatInt, info.channels, unsigned(initial), float(info.sampleRate), bits,
                          true, 0, false))
            return Fail(m_sourcePath, "no memory for the samples");
        if (!flac.DecodeFromFile(source.Get(), buffer, 0))
            return Fail(m_sourcePath, "damaged FLAC stream");
        const uint32_t decoded = flac.GetLengthInSampleFrames();
        if (decoded == 0 || (stated && decoded != stated))
            return Fail(m_sourcePath, decoded ? "FLAC stream shorter than stated" : "FLAC stream holds no audio");
        source.Close();
        // Cut to what was decoded; the memory stays as it is.
        buffer->Init(VAudioBuffer::kAudioFormatInt, buffer->GetChannelCount(), decoded, float(info.sampleRate), bits,
                     true, 0, false);

        // Both writers replace the output only once it is whole.
        const SString output = OutputPath();
        bool written;
        if (m_container)
        {
            VSoundIOZOQLAC container;
            written = container.Write(*buffer, output, 64);
        }
        else
        {
            // Written in one piece from where they were decoded.
            VObjectRef<VRiffWav> wav = MakeRef<VRiffWav>();
            wav->SetAudioBuffer(buffer);
            written = wav->Save(output);
        }
        return written ? true : Fail(m_sourcePath, "the output could not be written");
    }
    catch (const VException&)
    {
        return Fail(m_sourcePath, "out of memory");
    }
}
