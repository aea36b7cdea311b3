/*
 * Turns paths into shared audio file objects: a path is converted to host separators, looked up in
 * the cache, read outside the lock if absent, then entered under the lock after a second lookup.
 * Reloading keeps the cached object and swaps its samples while the synth thread is held, so those
 * who hold the object need no new reference. The byte total follows entries, removals and swaps
 * under the same lock and is reported to the editor. Saving and restoring walk this cache too,
 * with the delegate converting paths between their full and stored forms.
 */
#include "AudioFileManager.h"

#include "AudioFileAllocationMessage.h"
#include "Defines.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "SerializationNode.h"
#include "SoundFileReader.h"
#include "Torva.h"
#include "VException.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VString.h"
#include "VThread.h"

#include <sys/stat.h>

#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <ctime>
#include <strings.h>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_ABSTRACT_CLASS(AudioFileManager, VFoundation::VObject)

namespace {

// Six sleeps of 125 ms bound a wait to about 750 ms. HoldSynthThread waits twice, for the token
// and then for the lock, so it can block its caller for about 1.5 s.
constexpr int kSynthPolls = 6;
// The alert's words for a read that failed inside the sound reader.
constexpr const char kUnreadableReason[] = "Its audio could not be read";
constexpr unsigned kSynthPollMs = 125;

// Each thread's last failed load, with the manager it failed in: a loading
// job reads its own failure's words even while another thread fails too.
struct ThreadFailure
{
    uint64_t manager = 0;
    std::string error;
    std::string reason;
};
thread_local ThreadFailure t_lastFailure;
// Incremented before use, so the first manager gets 1 and the 0 in an untouched ThreadFailure
// matches no manager.
std::atomic<uint64_t> s_managers{0};

uint64_t ConfiguredMaximumFileSize()
{
    const int32_t megabytes = Options::ReadInteger(SString(OptionKeys::kOptionKeyMaximumSampleFileSize),
                                                   static_cast<int32_t>(SoundFileReader::kDefaultMaximumBytes >> 20));
    // Widened to 64 bits before the shift: 500 gives 524288000 bytes, and 4096 gives 2^32, which
    // 32 bits could not hold. A zero or negative setting falls back to the default.
    return megabytes > 0 ? static_cast<uint64_t>(megabytes) << 20 : SoundFileReader::kDefaultMaximumBytes;
}

bool IsRegularFile(const SString& path)
{
    struct stat info{};
    // stat follows symbolic links, so a link to a regular file passes, while a folder, a pipe or a
    // dangling link does not.
    return !path.IsEmpty() && ::stat(path.CString(), &info) == 0 && S_ISREG(info.st_mode);
}

SString WithHostSeparators(const SString& path)
{
    SString converted(path);
    VFoundation::VFileManager::MakePathUseHostSeparator(converted);
    return converted;
}

bool HasTruncatedExtension(const std::string& text)
{
    // A dot counts only after the last slash, so one in a folder name is not taken for an
    // extension. The comparison ignores case.
    const size_t slash = text.find_last_of('/');
    const size_t dot = text.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
           ::strcasecmp(text.c_str() + dot + 1, Defines::kFileExtensionTruncated) == 0;
}

// The text without the extension of its last component, if it has one.
std::string WithoutExtension(const std::string& text)
{
    const size_t slash = text.find_last_of('/');
    const size_t dot = text.find_last_of('.');
    // "kits.v2/snare.wav" becomes "kits.v2/snare", while "kits.v2/snare" comes back whole because
    // its dot lies before the slash.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return text;
    return text.substr(0, dot);
}

SString Indexed(const char* format, int i)
{
    // Room for the longest child name: "AudioFile", up to 11 characters of number and "Path" make
    // 24, plus the terminator.
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return SString(name);
}

} // namespace

AudioFileManager::AudioFileManager(IAudioFileManagerDelegate* delegate, Torva* instrument)
    : VObject(TheClass())
    , m_delegate(delegate)
    , m_instrument(instrument)
    , m_maximumFileSize(ConfiguredMaximumFileSize())
    , m_lock(VFoundation::MakeRef<VFoundation::VCriticalSection>())
    , m_id(++s_managers)
{
    LifecycleTrace::Record("+AudioFileManager");
}

AudioFileManager::~AudioFileManager()
{
    LifecycleTrace::Record("-AudioFileManager");
}

// ---- loading

VObjectRef<AudioFile> AudioFileManager::LoadSample(const SString& path, std::atomic<float>& progress,
                                                   std::atomic<bool>& abort, bool addToCache, bool withSliceAnalysis)
{
    // The text is dropped here, but Load has already recorded it for GetLastError.
    std::string error;
    return Load(path, progress, abort, addToCache, withSliceAnalysis, error);
}

VObjectRef<AudioFile> AudioFileManager::LoadSample(const SString& path)
{
    return LoadSample(path, true, true);
}

VObjectRef<AudioFile> AudioFileManager::LoadSample(const SString& path, bool addToCache, bool withSliceAnalysis)
{
    std::string error;
    return LoadSample(path, addToCache, withSliceAnalysis, error);
}

VObjectRef<AudioFile> AudioFileManager::LoadSample(const SString& path, bool addToCache, bool withSliceAnalysis,
                                                   std::string& error)
{
    std::atomic<float> progress{0.0f};
    std::atomic<bool> abort{false};
    return Load(path, progress, abort, addToCache, withSliceAnalysis, error);
}

VObjectRef<AudioFile> AudioFileManager::Load(const SString& path, std::atomic<float>& progress,
                                             std::atomic<bool>& abort, bool addToCache, bool withSliceAnalysis,
                                             std::string& error)
{
    error.clear();
    const SString p = WithHostSeparators(path);
    // A hit is returned whatever the two flags say; they shape only a fresh read. The error stays
    // empty.
    if (VObjectRef<AudioFile> cached = GetAudioFileWithNameFromCache(p)) return cached;

    std::string reason;
    VObjectRef<AudioFile> file = Read(p, progress, abort, withSliceAnalysis, error, reason);
    if (!file)
    {
        SetLastError(error, reason);
        return {};
    }
    // An aborted read: the caller discards it, and it never enters the cache.
    if (!file->HasAudioBuffer() || !addToCache) return file;

    int64_t total = 0;
    {
        Scope scope(m_lock);
        // Another thread loaded the same path meanwhile: one entry per path.
        for (const auto& other : m_files)
            if (other->GetPath().StdString() == file->GetPath().StdString()) return other;
        // The entry and its bytes go in under one lock, so the total matches the list whenever
        // another thread can look.
        m_files.push_back(file);
        m_memoryUsage += static_cast<int64_t>(file->GetSampleDataSize());
        total = m_memoryUsage;
        // Posted under the lock, so the notices keep the order of the totals.
        if (file->GetSampleDataSize() > 0) PostMemoryNotice(total);
    }
    return file;
}

VObjectRef<AudioFile> AudioFileManager::Read(const SString& path, std::atomic<float>& progress,
                                             std::atomic<bool>& abort, bool withSliceAnalysis, std::string& error,
                                             std::string& reason)
{
    auto file = AudioFile::NewTyped();
    // The date is taken before the samples are read: if the file is rewritten during the read, the
    // disk then shows a newer date than the one kept.
    file->SetModificationDate(static_cast<int64_t>(FileTypes::GetLastFileModificationDate(path)));
    const bool ok = FileTypes::IsREXFile(path) ? LoadViaREX(path, file, error)
                                               : LoadViaVSound(path, file, progress, abort, error, reason);
    if (!ok) return {};
    // An aborted read counts as success but leaves no buffer, so there is nothing to analyse.
    if (withSliceAnalysis && file->HasAudioBuffer()) file->LoadSliceAnalysis(path, nullptr, 0.0f, 1.0f);
    return file;
}

bool AudioFileManager::LoadViaVSound(const SString& path, VObjectRef<AudioFile>& file, std::atomic<float>& progress,
                                     std::atomic<bool>& abort)
{
    std::string error, reason;
    const bool ok = LoadViaVSound(path, file, progress, abort, error, reason);
    if (!ok) SetLastError(error, reason);
    return ok;
}

bool AudioFileManager::LoadViaREX(const SString& path, VObjectRef<AudioFile>& file)
{
    std::string error;
    const bool ok = LoadViaREX(path, file, error);
    // With no reason given, SetLastError uses the error text for both GetLastError and
    // GetLastReason.
    if (!ok) SetLastError(error, {});
    return ok;
}

bool AudioFileManager::LoadViaVSound(const SString& path, VObjectRef<AudioFile>& file, std::atomic<float>& progress,
                                     std::atomic<bool>& abort, std::string& error, std::string& reason)
{
    if (!file) return false;
    try
    {
        SoundFileReader::Result read = SoundFileReader::ReadChunked(path, GetMaximumFileSize(), progress, abort);
        if (!read.sound)
        {
            // The reader's own refusals keep the manager's text as the last
            // error; the checks before it (not a regular file, too large)
            // say what they found. The alert reads the reader's reason.
            reason = read.reason;
            if (read.unreadable)
            {
                VFoundation::VLog::Trace("%s, Failed because the VSound failed to initialize\n", "LoadViaVSound");
                error = kVSoundFailedText;
            }
            else
            {
                error = read.error;
            }
            VFoundation::VLog::Trace("Error: %s\n", read.error.c_str());
            return false;
        }
        // True without a buffer is how an aborted read is reported; Load and ReadSample recognise
        // it by HasAudioBuffer. The flag is looked at again between the steps below, and the
        // buffer is attached only after the last look.
        if (abort.load()) return true;
        file->SetFileName(path);
        VObjectRef<VAudio::VAudioBuffer> buffer = read.sound->GetAudioBuffer();
        if (abort.load()) return true;
        // The channels are separated before the file takes the buffer, so ComputePeak and later
        // users of the file meet one layout.
        if (buffer->IsInterleaved()) buffer->SetInterleaved(false);
        if (abort.load()) return true;
        file->SetAudioBuffer(std::move(buffer));
        file->ComputePeak();
        progress.store(1.0f);
        return true;
    }
    catch (const VFoundation::VException&)
    {
        // A VException is reported as a lack of memory. Clearing the reason makes SetLastError
        // show this text in both forms.
        error = kOutOfMemoryText;
        reason.clear();
    }
    catch (...)
    {
        // Whatever else is thrown ends here as a plain failure, so it does not escape into the
        // thread that asked for the load.
        error = kVSoundFailedText;
        reason = kUnreadableReason;
    }
    return false;
}

void AudioFileManager::SetLastError(const std::string& error, const std::string& reason)
{
    const std::string& words = reason.empty() ? error : reason;
    // A thread has one record, written without the lock because no other thread can see it. If a
    // second manager fails on the same thread it overwrites the record, and the first manager's
    // getters then fall back on the shared copy below.
    t_lastFailure = {m_id, error, words};
    Scope scope(m_lock);
    m_lastError = error;
    m_lastReason = words;
}

SString AudioFileManager::GetLastError() const
{
    // A later successful load does not clear the record, so the answer has meaning only right
    // after a failure.
    if (t_lastFailure.manager == m_id) return SString(t_lastFailure.error);
    Scope scope(m_lock);
    return SString(m_lastError);
}

SString AudioFileManager::GetLastReason() const
{
    if (t_lastFailure.manager == m_id) return SString(t_lastFailure.reason);
    Scope scope(m_lock);
    return SString(m_lastReason);
}

int64_t AudioFileManager::GetMemoryUsage() const
{
    Scope scope(m_lock);
    return m_memoryUsage;
}

size_t AudioFileManager::GetNumberOfCachedFiles() const
{
    Scope scope(m_lock);
    return m_files.size();
}

std::vector<SString> AudioFileManager::GetUnresolvedPaths() const
{
    // The list is copied under the lock, so the caller can walk it while another restore changes
    // the member.
    Scope scope(m_lock);
    return m_unresolvedPaths;
}

void AudioFileManager::PostMemoryNotice(int64_t total) const
{
    // Loaded once into a local: the port may be cleared from another thread between the test and
    // the post, and a second load could then give null.
    Port* port = GetMessagePort();
    if (!port) return;
    // Value 0 saturates rather than wraps past 2 GiB; value 1 is exact.
    const int saturated = static_cast<int>(std::min<int64_t>(std::max<int64_t>(total, 0), INT_MAX));
    // A total of 3 GiB sends 2147483647 as value 0 and 3221225472 as value 1; a double holds whole
    // numbers exactly up to 2^53.
    port->PostGlobalMessageToEditor(MessageType::e_updateMemoryUsage,
                                    {VFoundation::VValue(saturated), VFoundation::VValue(static_cast<double>(total))});
}

// ---- lookups

VObjectRef<AudioFile> AudioFileManager::GetAudioFileWithNameFromCache(const SString& path) const
{
    const std::string& wanted = path.StdString();
    // The returned reference is made while the lock is held, so the count is already above 1 when
    // UnloadSingleRefSamples next looks at the file.
    Scope scope(m_lock);
    for (const auto& file : m_files)
        if (file->GetPath().StdString() == wanted) return file;
    return {};
}

bool AudioFileManager::IsFileAtPathLoaded(const SString& path) const
{
    return static_cast<bool>(GetAudioFileWithNameFromCache(path));
}

VObjectRef<AudioFile> AudioFileManager::GetFileWithIdentity(const SString& identity)
{
    // A stored path that could not be converted names no file at all.
    if (identity.IsEmpty()) return {};
    const std::string& text = identity.StdString();
    const SString onDisk = WithHostSeparators(SString(HasTruncatedExtension(text) ? WithoutExtension(text) : text));
    // A truncated copy is loaded as such: the identity keeps its extension.
    if (IsRegularFile(onDisk)) return LoadSample(identity, true, true);
    // Reached only when no regular file is there. If one exists but cannot be read, the empty
    // result of the load stands and the cache is not searched by name.
    return GetAudioFileWithIdentityFromCache(identity);
}

VObjectRef<AudioFile> AudioFileManager::GetAudioFileWithIdentityFromCache(const SString& identity) const
{
    const std::string& wanted = identity.StdString();
    if (wanted.empty()) return {};
    // "kits/snare.wav" matches a file named "kits/snare.wav" or "kits/snare", or one whose path is
    // "kits/snare.wav". The first match in cache order wins, even if a later entry would match
    // more closely.
    const std::string withoutExtension = WithoutExtension(wanted);
    Scope scope(m_lock);
    for (const auto& file : m_files)
    {
        const std::string& name = file->GetName().StdString();
        if (name == wanted || name == withoutExtension || file->GetPath().StdString() == wanted) return file;
    }
    return {};
}

// ---- unloading

void AudioFileManager::ForgetFiles(const std::vector<VObjectRef<AudioFile>>& files)
{
    // The caller's list must be separate from m_files and hold references of its own: it keeps a
    // file alive while its entry is erased and its size is read. Files that are not cached are
    // skipped.
    for (const auto& file : files)
    {
        const auto entry = std::find(m_files.begin(), m_files.end(), file);
        if (entry == m_files.end()) continue;
        // A file without samples leaves the total as it is, so it goes without a notice.
        if (const uint64_t size = file->GetSampleDataSize())
        {
            m_memoryUsage -= static_cast<int64_t>(size);
            PostMemoryNotice(m_memoryUsage);
        }
        m_files.erase(entry);
    }
}

void AudioFileManager::UnloadSingleRefSamples()
{
    // Declared before the lock and so destroyed after it, which is why the list is cleared by hand
    // below. A count of 1 means the cache's own reference, read before the copy into this list
    // raises it to 2. The lock spans both count and removal, so no lookup can hand the file out in
    // between.
    std::vector<VObjectRef<AudioFile>> unused;
    Scope scope(m_lock);
    for (const auto& file : m_files)
        if (file->RetainCount() == 1) unused.push_back(file);
    if (unused.empty()) return;
    ForgetFiles(unused);
    // The files go with `unused`, before the lock is left.
    unused.clear();
}

// ---- reload in place

VObjectRef<AudioFile> AudioFileManager::LoadSampleReplacing(const SString& path)
{
    const SString p = WithHostSeparators(path);
    VObjectRef<AudioFile> old = GetAudioFileWithNameFromCache(p);
    if (!old) return LoadSample(path);
    // The read runs inside the hold, so a synth thread that does not answer costs no read, but a
    // long read keeps the audio side held for its whole length.
    return ReplaceWhileHeld(old, [&] { return ReadForReplacement(p); });
}

VObjectRef<AudioFile> AudioFileManager::ReplaceWhileHeld(const VObjectRef<AudioFile>& old,
                                                         const std::function<VObjectRef<AudioFile>()>& fresh)
{
    if (!old->HasAudioBuffer()) return {};
    Port* port = GetMessagePort();
    if (!m_instrument || !port) return {};
    if (!HoldSynthThread(*port)) return {};
    const VObjectRef<AudioFile> replacement = fresh();
    bool swapped = false, noMessage = false;
    // Three outcomes: a swap gives swapped and returns the old object with new samples; a refused
    // swap gives noMessage and returns empty; a failed read or an empty file sets neither flag and
    // returns the old object unchanged.
    if (replacement && replacement->GetSampleDataSize() > 0 && old->GetSampleDataSize() > 0)
        noMessage = !(swapped = SwapAndAnnounce(old, *replacement, *port, nullptr));
    // From the successful hold to this line there must be no early return, or the token and the
    // lock would stay taken.
    ReleaseSynthThread(*port);
    if (swapped) PostMemoryNotice(GetMemoryUsage());
    if (noMessage) return {};
    return old;
}

VObjectRef<AudioFile> AudioFileManager::ReadSample(const SString& path, std::atomic<float>& progress,
                                                   std::atomic<bool>& abort, std::string& error)
{
    error.clear();
    std::string reason;
    // Failure text goes to the caller's error alone; SetLastError is not called, so GetLastError
    // knows nothing of it.
    VObjectRef<AudioFile> file = Read(WithHostSeparators(path), progress, abort, true, error, reason);
    if (!file) return {};
    // Unlike Load, which hands back a file without samples, an abort here becomes an empty result
    // with a text.
    if (!file->HasAudioBuffer())
    {
        error = "The read was aborted";
        return {};
    }
    return file;
}

VObjectRef<AudioFile> AudioFileManager::LoadSampleReplacing(const VObjectRef<AudioFile>& read)
{
    if (!read || read->GetSampleDataSize() == 0) return {};
    VObjectRef<AudioFile> old;
    {
        // The search and the entry share one lock, so another thread cannot enter the same path
        // between them.
        Scope scope(m_lock);
        for (const auto& other : m_files)
            if (other->GetPath().StdString() == read->GetPath().StdString())
            {
                old = other;
                break;
            }
        if (!old)
        {
            m_files.push_back(read);
            m_memoryUsage += static_cast<int64_t>(read->GetSampleDataSize());
            PostMemoryNotice(m_memoryUsage);
            return read;
        }
    }
    // The file is already the cached object, and a swap with itself would hold the audio side for
    // nothing.
    if (old.get() == read.get()) return old;
    // By now the lock has been left. Keeping it through the wait for the synth thread would stop
    // other threads' cache lookups for as long.
    return ReplaceWhileHeld(old, [&] { return read; });
}

bool AudioFileManager::SwapAndAnnounce(const VObjectRef<AudioFile>& cached, AudioFile& fresh, Port& port,
                                       const SString* newPath)
{
    // The message first: without it the layers could not be told, and a
    // shorter buffer must never sit behind markers nobody clipped.
    VObjectRef<VMessaging::Message> message = port.GetMessage(AudioFileAllocationMessage::TheClass());
    auto* replaced = static_cast<AudioFileAllocationMessage*>(message.get());
    if (!replaced) return false;
    // Held from the saved values to the end of the undo, so no other thread sees a total that
    // disagrees with the samples.
    Scope scope(m_lock);
    const int64_t before = m_memoryUsage;
    const int64_t date = cached->GetModificationDate();
    const SString path = cached->GetPath();
    // Worked out before the swap, because afterwards the two sizes have changed places. With 10 MB
    // cached and 4 MB fresh the total drops by 6 MB.
    m_memoryUsage += static_cast<int64_t>(fresh.GetSampleDataSize()) - static_cast<int64_t>(cached->GetSampleDataSize());
    cached->Swap(fresh);
    cached->SetModificationDate(static_cast<int64_t>(std::time(nullptr)));
    if (newPath) cached->SetFileName(*newPath);
    replaced->SetMessageType(MessageType::e_audioReplaced);
    // Set after the swap, since the region built from the file must span the new samples.
    replaced->SetAudioFile(cached);
    // The analyses are trimmed only once the post has succeeded: the undo below swaps the samples
    // back but could not bring back dropped slices.
    if (port.PostMessageToSynth(message))
    {
        // The analyses stay with the cached file: a shorter one drops the
        // slices past its end.
        cached->HoldAnalysesToFile();
        return true;
    }
    // The queue refused it: nothing changes after all.
    cached->Swap(fresh);
    // The second swap has returned the old samples to the cached file and the new ones to fresh;
    // date, path and total follow from the saved values.
    cached->SetModificationDate(date);
    if (newPath) cached->SetFileName(path);
    m_memoryUsage = before;
    return false;
}

bool AudioFileManager::HoldSynthThread(Port& port)
{
    // One holder of the audio side at a time, within the same budget.
    bool holding = false;
    for (int poll = 0; poll < kSynthPolls && !(holding = m_instrument->TryTakeHoldToken()); ++poll)
        VFoundation::VThread::Sleep(kSynthPollMs);
    // The token was not obtained, so there is nothing to release; calling ReleaseSynthThread here
    // would give back another holder's token.
    if (!holding)
    {
        VCtrl::FileDialog::AlertBox(kNoControlText);
        return false;
    }
    // Sent ahead of the lock so that the panic is handled while the synth thread still processes
    // messages. The results of both posts are ignored: a lost lock message shows up as the flag
    // not being set within the wait below.
    port.PostMessageToSynth(MessageType::e_panic, {}, {});
    port.PostMessageToSynth(MessageType::e_lockSynthThread, {}, {});
    bool locked = false;
    for (int poll = 0; poll < kSynthPolls && !(locked = m_instrument->IsSynthThreadLocked()); ++poll)
        VFoundation::VThread::Sleep(kSynthPollMs);
    if (!locked)
    {
        VCtrl::FileDialog::AlertBox(kNoControlText);
        // The lock message may still be in the queue. The unlock posted behind it cancels it when
        // the synth thread gets there, and the token goes back as well.
        ReleaseSynthThread(port);
        return false;
    }
    return true;
}

void AudioFileManager::ReleaseSynthThread(Port& port)
{
    const bool unlockPosted = port.PostMessageToSynth(MessageType::e_unlockSynthThread, {}, {});
    port.PostMessageToEditor(MessageType::e_removeDialog, {}, {});
    m_instrument->ProcessMessages();
    // A full queue must not leave the audio side silent for good.
    if (!unlockPosted) m_instrument->SetSynthThreadLocked(false);
    // Given back last, so the next holder cannot post its lock before this release has posted its
    // unlock.
    m_instrument->GiveBackHoldToken();
}

// ---- the whole-state child

void AudioFileManager::SerializeToData(SerializationNode& node)
{
    if (!m_delegate) return;
    node.SetVersion(2);
    Scope scope(m_lock);
    // The count covers the whole cache, not just the children written: five cached files with two
    // in use give 5 and the children 0 and 1. Since n moves on only after a child is written, the
    // numbers have no gaps and stay below the count that SerializeFromData checks against.
    node.SetAttribute(SString("NumberOfSamples"), static_cast<uint32_t>(m_files.size()));
    int n = 0;
    for (const auto& file : m_files)
    {
        const SString& path = file->GetPath();
        // Samples that exist only in memory share this name and have no file that a restore could
        // load.
        if (path.StdString() == Defines::kSampleInMemoryFilename) continue;
        if (!m_delegate->IsAudioFileBeingUsedByEngines(file))
        {
            VFoundation::VLog::Trace("Skipping audio file on path %s because its not in use (in undo stack?)\n",
                                     path.CString());
            continue;
        }
        // True converts to the stored form; SerializeFromData passes false for the way back. An
        // empty result leaves the file out.
        const SString stored = m_delegate->ConvertSamplePath(path, true);
        if (stored.IsEmpty()) continue;
        VFoundation::VString text(stored);
        node.AddChildNode(Indexed("AudioFile%dPath", n), static_cast<VFoundation::VObject&>(text));
        m_delegate->SaveAudioFile(*file);
        ++n;
    }
}

void AudioFileManager::SerializeFromData(SerializationNode& node)
{
    // Files left over from the earlier state go first, unless something besides the cache still
    // holds them.
    UnloadSingleRefSamples();
    {
        Scope scope(m_lock);
        m_unresolvedPaths.clear();
    }
    const SString count("NumberOfSamples");
    if (!node.HasAttributeNamed(count)) return;
    const uint32_t n = node.GetAttribute<uint32_t>(count);
    // The count comes from a file: only the numbers of the children present
    // are walked, in order, so a huge count with few children costs nothing.
    std::set<uint32_t> present;
    for (size_t c = 0; c < node.GetChildCount(); ++c)
    {
        const SerializationNode* child = node.GetChildAtIndex(c);
        unsigned index = 0;
        // The name is rebuilt from the number and compared in full. "AudioFile3Path" passes, while
        // "AudioFile03Path" and "AudioFile3PathX" also scan as 3 but differ from the rebuilt name
        // and are ignored.
        if (child && std::sscanf(child->GetInstanceName().CString(), "AudioFile%u", &index) == 1 && index < n &&
            child->GetInstanceName().StdString() == Indexed("AudioFile%dPath", static_cast<int>(index)).StdString())
            present.insert(index);
    }
    for (const uint32_t i : present)
    {
        const SString name = Indexed("AudioFile%dPath", static_cast<int>(i));
        VFoundation::VString stored;
        if (!node.RestoreChildNode(name, static_cast<VFoundation::VObject&>(stored)) || stored.IsEmpty()) continue;
        const SString full = m_delegate ? m_delegate->ConvertSamplePath(stored, false) : SString(stored);
        // The returned reference is let go at once, so the file lives by its cache entry alone. A
        // layer has to take it before the next UnloadSingleRefSamples, or it is dropped again.
        if (full.IsEmpty() || !LoadSample(full))
        {
            Scope scope(m_lock);
            // The full path is listed when conversion gave one, otherwise the text as it was
            // stored.
            m_unresolvedPaths.push_back(full.IsEmpty() ? SString(stored) : full);
        }
    }
}

// ---- missing-file requests

void AudioFileManager::RequestAudioFileLoad(const AudioFileLoadRequest& request)
{
    Scope scope(m_lock);
    // Nothing is merged: two requests for the same path and place make two entries, and
    // CloseAudioFileRequests matches them one by one.
    m_requests.push_back(request);
}

std::vector<AudioFileLoadRequest> AudioFileManager::GetAudioFileRequests() const
{
    Scope scope(m_lock);
    return m_requests;
}

void AudioFileManager::ClearAudioFileRequests()
{
    // Declared before the lock so that it is destroyed after it: the requests may hold the last
    // references to their layers, and those are then released with the lock free.
    std::vector<AudioFileLoadRequest> dropped;
    Scope scope(m_lock);
    dropped.swap(m_requests);
    m_unresolvedPaths.clear();
}

void AudioFileManager::StartFileRequestRoutine()
{
    Port* port = GetMessagePort();
    if (!port) return;
    {
        Scope scope(m_lock);
        // The lock covers just this test and is left before the post.
        if (m_requests.empty()) return;
    }
    port->PostGlobalMessageToEditor(MessageType::e_runFindFile, {});
}

void AudioFileManager::CloseAudioFileRequests(const std::vector<AudioFileLoadRequest>& closed)
{
    Scope scope(m_lock);
    for (const AudioFileLoadRequest& done : closed)
    {
        // An entry still open in the given list was not settled, so its counterpart here stays.
        if (done.IsOpen()) continue;
        // The request's == compares paths alone, so the three indices are needed to tell apart two
        // layers waiting for the same file. They outlive Close, which makes the match possible.
        // The break closes one request per entry: two identical requests need two closed entries.
        for (AudioFileLoadRequest& request : m_requests)
            if (request.IsOpen() && request == done && request.GetEngineIndex() == done.GetEngineIndex() &&
                request.GetPadIndex() == done.GetPadIndex() && request.GetLayerIndex() == done.GetLayerIndex())
            {
                request.Close();
                break;
            }
    }
    // Requests filed without a layer count as closed and go too. Closed requests hold no layer, so
    // erasing them under the lock releases none.
    std::erase_if(m_requests, [](const AudioFileLoadRequest& request) { return !request.IsOpen(); });
}
