/*
 * Walks a folder tree, loads files whose names match open requests, and delivers them to the
 * instrument once the walk has ended. DoJob drives it: SearchLocation recurses through folders,
 * MatchFile tests each file against the requests, and each hit is stored in m_found with a copy of
 * its request. Only then does the static SendAllocationMessage allocate the layers and post their
 * settings. The abort flag and the progress are atomics and the current path sits under a mutex,
 * because another thread uses them during the walk.
 */
#include "FileFindJob.h"

#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "Defines.h"
#include "Layer.h"
#include "MessageType.h"
#include "Torva.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VLog.h"

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_ABSTRACT_CLASS(FileFindJob, VFoundation::VJob)

namespace {

// The request's path as it names a file on disk, and whether it asked for a
// REX loop's truncated copy.
SString OnDiskPath(const SString& requested, bool& truncated)
{
    SString path(requested);
    // The flag has to be read before the extension is removed, as it is the only trace left of it;
    // MatchFile uses it to put the extension back for loading.
    truncated = path.HasPathExtension(Defines::kFileExtensionTruncated, true);
    if (truncated) path.DeletePathExtension();
    VFoundation::VFileManager::MakePathUseHostSeparator(path);
    return path;
}

// Addresses the message with the request's engine, pad and layer. A failed post is only logged, so
// the caller goes on with its remaining messages.
void Post(Torva::Port& port, uint32_t type, const AudioFileLoadRequest& request,
          std::initializer_list<VFoundation::VValue> values)
{
    const auto e = static_cast<int32_t>(request.GetEngineIndex());
    const auto p = static_cast<int32_t>(request.GetPadIndex());
    const auto l = static_cast<int32_t>(request.GetLayerIndex());
    // The type is compared with the table size before it indexes the name table; a type beyond the
    // table is logged as "a message".
    if (!port.PostMessageToSynth(type, {e, p, l}, values))
        VFoundation::VLog::Trace("%s, Could not post %s for %s\n", "SendAllocationMessage",
                                 type < MessageType::kNumberOfMessageTypeStrings ? MessageType::kMessageTypeStrings[type]
                                                                                 : "a message",
                                 request.GetPath().CString());
}

} // namespace

FileFindJob::FileFindJob(VFoundation::IVJobDelegate* delegate) : VJob(delegate, TheClass()) {}

FileFindJob::~FileFindJob() = default;

bool FileFindJob::DoJob()
{
    abortRequested.store(false);
    // The root carries the whole progress weight of 1, which the recursion divides among its
    // entries.
    SearchLocation(m_searchRoot, 1.0f);
    // What was found before an abort still reaches its layers.
    for (const Found& found : m_found)
        SendAllocationMessage(m_instrument, found.first, found.second, found.second.GetSampleRegion(),
                              found.second.GetLoopRegion());
    // An aborted search also ends with true, so the result does not tell whether the whole tree
    // was visited.
    return true;
}

bool FileFindJob::AbortJob()
{
    abortRequested.store(true);
    return true;
}

SString FileFindJob::GetCurrentPath() const
{
    // The string is copied out under the lock because the job thread may be assigning it at the
    // same moment.
    std::lock_guard<std::mutex> lock(m_pathLock);
    return m_currentPath;
}

void FileFindJob::SetCurrentPath(const SString& path)
{
    std::lock_guard<std::mutex> lock(m_pathLock);
    m_currentPath = path;
}

void FileFindJob::SearchLocation(const SString& folder, float weight)
{
    SearchLocation(folder, weight, 0);
}

void FileFindJob::SearchLocation(const SString& folder, float weight, int depth)
{
    // The root is depth 0, so folders at depths 0 to 63 are listed and one at depth 64 is left
    // unread.
    if (depth >= kMaximumDepth) return;
    // Links are listed as plain entries and never entered: a link loop ends.
    VObjectRef<VFoundation::VFileManager::FileInfoArray> listing =
        VFoundation::VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, true, true, true, false);
    if (!listing || listing->GetCount() == 0) return;
    // Each entry gets an equal part of its folder's weight. With four entries in the root each is
    // worth 0.25, and a subfolder among them holding five files adds 0.05 per file.
    const float share = weight / static_cast<float>(listing->GetCount());
    // The index is unsigned, so it is tested before it is decremented: with three entries the body
    // sees 2, 1, 0 and the loop ends without wrapping. The abort flag is looked at before each
    // entry.
    for (uint64_t i = listing->GetCount(); i-- > 0 && !Aborted();)
    {
        const VFoundation::VFileInfo& entry = *(*listing)[i];
        if (entry.isDirectory)
        {
            SetCurrentPath(entry.filename);
            SearchLocation(entry.filename, share, depth + 1);
            continue;
        }
        // A separate load and store is enough because the walk is the only writer; the editor
        // thread just reads the value.
        m_progress.store(m_progress.load(std::memory_order_relaxed) + share, std::memory_order_relaxed);
        if (!MatchFile(entry.filename)) return;
    }
}

bool FileFindJob::MatchFile(const SString& path)
{
    // Without an instrument there is no manager, so a matching file counts as failed to load and
    // its request is closed.
    AudioFileManager* manager = m_instrument ? m_instrument->GetAudioFileManager() : nullptr;
    const std::string name = path.GetLastPathComponent().StdString();
    for (AudioFileLoadRequest& request : m_requests)
    {
        if (Aborted()) break;
        if (!request.IsOpen()) continue;
        bool truncated = false;
        const SString wanted = OnDiskPath(request.GetPath(), truncated);
        SetCurrentPath(path);
        // Only the last path component is compared, and exactly: the folder stored in the request
        // plays no part, but a difference in letter case prevents a match.
        if (wanted.GetLastPathComponent().StdString() != name) continue;
        const SString load = truncated ? path.CopyWithPathExtensionAppended(Defines::kFileExtensionTruncated) : path;
        VObjectRef<AudioFile> file = manager ? manager->LoadSample(load) : VObjectRef<AudioFile>();
        if (!file)
        {
            // Given up: a good copy further on is not looked for.
            VFoundation::VLog::Trace("%s, Failed to load sample %s\n", "SearchLocation", load.CString());
            request.Close();
            continue;
        }
        const std::string& stored = wanted.StdString();
        // Recorded before Close, so the copy that goes into m_found is taken while the request is
        // still open.
        SendAllocationMessage(file, request);
        request.Close();
        // Other open requests with the same path text share the file just loaded, which spares a
        // second load. Each is recorded separately because each names its own layer.
        for (AudioFileLoadRequest& other : m_requests)
        {
            if (!other.IsOpen() || other.GetPath().StdString() != stored) continue;
            SendAllocationMessage(file, other);
            other.Close();
        }
        if (!AnyRequestOpen()) return false;
    }
    return true;
}

bool FileFindJob::AnyRequestOpen() const
{
    for (const AudioFileLoadRequest& request : m_requests)
        if (request.IsOpen()) return true;
    return false;
}

void FileFindJob::SendAllocationMessage(const VObjectRef<AudioFile>& file, const AudioFileLoadRequest& request)
{
    // Nothing reaches the instrument here. The pair holds a reference to the file and its own copy
    // of the request, so later changes to m_requests do not touch it.
    m_found.emplace_back(file, request);
}

void FileFindJob::SendAllocationMessage(Torva* instrument, const VObjectRef<AudioFile>& file,
                                        const AudioFileLoadRequest& request, const AudioFileMarkers& sampleRegion,
                                        const AudioFileMarkers& loopRegion)
{
    if (!instrument || !file) return;
    Torva::Port* port = instrument->GetMessagePort();
    AllocationManager* allocation = instrument->GetAllocationManager();
    if (!port || !allocation) return;
    // Allocation comes first because the messages below address the same engine, pad and layer and
    // are meant for the new one. The flags ask for no undo step, no forced pad name, the old
    // layer's settings kept and no pad naming.
    allocation->DoAllocateAudioFile(file, sampleRegion, static_cast<int>(request.GetEngineIndex()),
                                    static_cast<int>(request.GetPadIndex()), static_cast<int>(request.GetLayerIndex()),
                                    false, false, true, false);
    Post(*port, MessageType::e_setLayerAudioFileLoopStartSample, request,
         {VFoundation::VValue(static_cast<int>(loopRegion.GetStartSample()))});
    Post(*port, MessageType::e_setLayerAudioFileLoopEndSample, request,
         {VFoundation::VValue(static_cast<int>(loopRegion.GetEndSample()))});
    // A request without a waiting layer gets the file and its loop points only.
    if (Layer* waiting = request.GetLayer())
    {
        // The new layer takes the envelopes of the one that waited; a
        // negative hold is the layer's "no hold" and is not sent.
        for (int row = Layer::AmpEnvAttack; row <= Layer::FreeEnvReleaseCurve; ++row)
        {
            // The loop relies on the enum keeping the envelope parameters together between its two
            // bounds; a parameter inserted there would be sent as well.
            const auto parameter = static_cast<Layer::LayerParameters>(row);
            const float value = waiting->GetLayerParameter(parameter, Defines::ActualParameter);
            if ((parameter == Layer::AmpEnvHold || parameter == Layer::FreeEnvHold) && value < 0.0f) continue;
            Post(*port, MessageType::e_setLayerParameter, request,
                 {VFoundation::VValue(row), VFoundation::VValue(value), VFoundation::VValue(0)});
        }
        // Sent after the envelope values, with the waiting layer itself as the message's object
        // value.
        if (request.GetCopyLayer())
            Post(*port, MessageType::e_copyLayer, request, {VFoundation::VValue(static_cast<VFoundation::VObject*>(waiting))});
    }
}
