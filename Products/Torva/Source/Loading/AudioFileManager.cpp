#include "AudioFileManager.h"

#include "LifecycleTrace.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "SoundFileReader.h"
#include "VLog.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(AudioFileManager, VFoundation::VObject)

namespace {
uint64_t ConfiguredMaximumFileSize()
{
    const int32_t megabytes = Options::ReadInteger(SString(OptionKeys::kOptionKeyMaximumSampleFileSize),
                                                   static_cast<int32_t>(SoundFileReader::kDefaultMaximumBytes >> 20));
    return megabytes > 0 ? static_cast<uint64_t>(megabytes) << 20 : SoundFileReader::kDefaultMaximumBytes;
}

bool IsRegularFile(const SString& path)
{
    struct stat info{};
    return !path.IsEmpty() && ::stat(path.CString(), &info) == 0 && S_ISREG(info.st_mode);
}

SString IdentityOf(const SString& path)
{
    AudioFile probe;
    probe.SetFileName(path);
    return probe.GetIdentity();
}
} // namespace

AudioFileManager::AudioFileManager(IAudioFileManagerDelegate* delegate)
    : VObject(TheClass())
    , m_delegate(delegate)
    , m_maximumFileSize(ConfiguredMaximumFileSize())
{
    LifecycleTrace::Record("+AudioFileManager");
}

AudioFileManager::~AudioFileManager()
{
    LifecycleTrace::Record("-AudioFileManager");
}

VObjectRef<AudioFile> AudioFileManager::FindLoaded(const SString& path, bool byIdentity) const
{
    const SString identity = byIdentity ? IdentityOf(path) : SString();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& file : m_files)
    {
        if (byIdentity ? file->GetIdentity().StdString() == identity.StdString()
                       : file->GetPath().StdString() == path.StdString())
            return file;
    }
    return {};
}

VObjectRef<AudioFile> AudioFileManager::LoadSample(const SString& path, bool keepInCache, bool inBackground)
{
    std::string error;
    return LoadSample(path, keepInCache, inBackground, error);
}

VObjectRef<AudioFile> AudioFileManager::LoadSample(const SString& path, bool, bool, std::string& error)
{
    error.clear();
    if (VObjectRef<AudioFile> loaded = FindLoaded(path, false)) return loaded;
    SoundFileReader::Result read = SoundFileReader::Read(path, GetMaximumFileSize());
    if (!read.sound)
    {
        error = read.error;
        VFoundation::VLog::Trace("Error: %s\n", read.error.c_str());
        return {};
    }
    auto file = AudioFile::NewTyped();
    file->SetSource(path, std::move(read.sound));
    if (read.hasLoop) file->SetLoopMarkers(AudioFileMarkers(read.loopStart, read.loopEnd));

    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have loaded the same path meanwhile: keep one object.
    for (const auto& other : m_files)
        if (other->GetPath().StdString() == path.StdString()) return other;
    m_files.push_back(file);
    return file;
}

VObjectRef<AudioFile> AudioFileManager::GetFileWithIdentity(const SString& path)
{
    // A truncated copy of a loop is made from the loop's own file.
    std::string source = path.StdString();
    const size_t dot = source.find_last_of("./");
    if (dot != std::string::npos && source[dot] == '.' && ::strcasecmp(source.c_str() + dot + 1, "truncated") == 0)
        source.resize(dot);
    if (IsRegularFile(SString(source)))
        if (VObjectRef<AudioFile> file = LoadSample(SString(source), true, false)) return file;
    return FindLoaded(path, true);
}

void AudioFileManager::UnloadUnusedFiles()
{
    std::vector<VObjectRef<AudioFile>> unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto keep = std::stable_partition(m_files.begin(), m_files.end(),
                                          [](const VObjectRef<AudioFile>& f) { return f->RetainCount() > 1; });
        unused.assign(std::make_move_iterator(keep), std::make_move_iterator(m_files.end()));
        m_files.erase(keep, m_files.end());
    }
    // Freed here, outside the lock.
}

void AudioFileManager::RequestAudioFileLoad(const AudioFileLoadRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
}

std::vector<AudioFileLoadRequest> AudioFileManager::GetAudioFileRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void AudioFileManager::ClearAudioFileRequests()
{
    std::vector<AudioFileLoadRequest> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_requests);
}

void AudioFileManager::StartFileRequestRoutine()
{
    Port* port = GetMessagePort();
    if (!port) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_requests.empty()) return;
    }
    port->PostGlobalMessageToEditor(MessageType::e_runFindFile, {});
}
