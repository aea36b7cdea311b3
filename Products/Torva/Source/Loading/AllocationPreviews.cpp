// File previews: a preview job loads the file, its completion posts the
// file to the preview voice.
#include "AllocationManager.h"

#include "AudioFile.h"
#include "AudioFileAllocationMessage.h"
#include "AudioFileManager.h"
#include "Defines.h"
#include "FileTypes.h"
#include "MessageType.h"
#include "VFileManager.h"
#include "VLog.h"

#include <algorithm>

using VFoundation::SString;
using VFoundation::VJob;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MT = MessageType::EMessageType;

void AllocationManager::DoPreviewFile(const VString& path, bool loop, const AudioFileMarkers& loopRegion)
{
    if (!FileTypes::IsSupportedAudioFile(path.GetPathExtension())) return;
    auto job = MakeJob<LoadingData>([this](LoadingData& d, std::atomic<float>& p,
                                           std::atomic<bool>& a) { return PreviewBody(d, p, a); },
                                    LoadingData(path, loop, loopRegion));
    job->data.completedCallback = [this](LoadingData& d) { PreviewCompletion(d); };
    job->data.progressCallback = [](LoadingData&, float) {};
    // A preview shows no progress, so its end is not announced either.
    job->data.failedCallback = [this](LoadingData& d) { StandardFailure(d); };
    // A new preview replaces the earlier ones only: a kit or a list of files
    // still loading is left alone.
    std::erase_if(m_previewJobs, [](const VObjectRef<VJob>& earlier) {
        return earlier->GetState() != VJob::kStateNew && earlier->GetState() != VJob::kStateQueued &&
               earlier->GetState() != VJob::kStateRunning;
    });
    if (m_jobServer)
        for (const VObjectRef<VJob>& earlier : m_previewJobs) m_jobServer->KillJob(earlier.get());
    m_previewJobs.clear();
    m_previewJobs.emplace_back(job);
    QueueJob(job, false);
}

bool AllocationManager::PreviewBody(LoadingData& d, std::atomic<float>&, std::atomic<bool>& a)
{
    if (!FileExists(d.path))
    {
        d.errorText = SString(kFileMissingText);
        return false;
    }
    if (a) return true;
    SString name = d.path;
    // A REX loop is heard whole, as its truncated copy.
    if (FileTypes::IsREXFile(name) && !name.HasPathExtension(Defines::kFileExtensionTruncated, true))
        name.AppendPathExtension(Defines::kFileExtensionTruncated);
    if (a) return true;
    VObjectRef<AudioFile> file = m_audioFiles ? m_audioFiles->LoadSample(name) : VObjectRef<AudioFile>();
    d.loadedObject = VFoundation::VObjectRefCast<VFoundation::VObject>(file);
    if (file) return true;
    d.errorText = m_audioFiles ? m_audioFiles->GetLastReason() : SString();
    return false;
}

void AllocationManager::PreviewCompletion(LoadingData& d)
{
    // A preview asked for after this one finished, but before it could
    // sound, replaces it all the same.
    const bool latest = !m_previewJobs.empty() && RecordOf(m_previewJobs.back().get()) == &d;
    if (!latest)
    {
        d.Reset();
        return;
    }
    VObjectRef<AudioFile> file = VFoundation::VObjectRefCast<AudioFile>(d.loadedObject);
    DoPreviewAudioFile(file, AudioFileMarkers(file.get()), d.loopPreview, d.previewMarkers, true);
    d.Reset();
}

void AllocationManager::DoPreviewAudioFile(VObjectRef<AudioFile> file, bool loop, const AudioFileMarkers& loopRegion)
{
    DoPreviewAudioFile(file, AudioFileMarkers(file.get()), loop, loopRegion, true);
}

void AllocationManager::DoPreviewAudioFile(VObjectRef<AudioFile> file, const AudioFileMarkers& region, bool loop,
                                           const AudioFileMarkers& loopRegion, bool flag)
{
    Port* port = GetMessagePort();
    if (!file || !port) return;
    VObjectRef<AudioFileAllocationMessage> message = VFoundation::VObjectRefCast<AudioFileAllocationMessage>(
        port->GetMessage(AudioFileAllocationMessage::TheClass()));
    if (!message) return;
    message->SetMessageType(MT::e_previewVoice);
    message->SetAudioFile(file);
    message->GetFileRegion() = region;
    message->GetSecondRegion() = loopRegion;
    message->GetMessageValue(0).SetValueToBool(loop);
    message->GetMessageValue(1).SetValueToBool(flag);
    message->GetMessageValue(2) = VFoundation::SValue();
    if (!port->PostMessageToSynthDerived(message)) VFoundation::VLog::Trace("AllocationManager: the preview did not reach the synth\n");
}
