// The file-change scan: samples stay in memory while other programs edit or
// move their files. Changed files are reloaded in place, so every layer that
// plays one follows without being touched; removed files are located anew or
// unloaded. Inside a plug-in the questions are overlays answered through
// completions, so the host's idle call never waits on the user and the cache
// lock is never held while a question is open: each answer takes the lock
// and looks at its files again, as a load, an unload or another program may
// have changed them meanwhile. Modal questions hold the lock for the whole
// scan, so no load job sees the cache half way.
#include "AudioFileManager.h"

#include "AudioFileAllocationMessage.h"
#include "Defines.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "MessageType.h"
#include "Torva.h"
#include "UndoManager.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VThread.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr unsigned kUnloadPauseMs = 100;

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The file on disk behind a cached path: a truncated REX copy is its loop.
SString DiskPath(const SString& cached)
{
    SString path(cached);
    if (path.GetLastPathComponent().HasPathExtension(Defines::kFileExtensionTruncated, true))
        path.DeletePathExtension();
    VFoundation::VFileManager::MakePathUseHostSeparator(path);
    return path;
}

SString WithHostSeparators(const SString& path)
{
    SString converted(path);
    VFoundation::VFileManager::MakePathUseHostSeparator(converted);
    return converted;
}

// Now, or the file's own date when that is later: the clock behind time()
// can trail the one that stamps a write by a tick, so a file written just
// before a second turns over would otherwise look changed after it.
int64_t DateNowOrLater(const SString& diskPath)
{
    struct stat info{};
    const int64_t now = Now();
    if (::stat(diskPath.CString(), &info) != 0) return now;
    return std::max(now, static_cast<int64_t>(info.st_mtime));
}

void DateNow(const std::vector<VObjectRef<AudioFile>>& files)
{
    for (const auto& file : files) file->SetModificationDate(DateNowOrLater(DiskPath(file->GetPath())));
}

} // namespace

void AudioFileManager::ResetModificationDateForFile(const SString& path)
{
    const SString wanted = WithHostSeparators(path);
    Scope scope(m_lock);
    for (const auto& file : m_files)
        if (file && file->GetPath().StdString() == wanted.StdString())
            file->SetModificationDate(DateNowOrLater(DiskPath(file->GetPath())));
}

struct AudioFileManager::FileChangeScan : std::enable_shared_from_this<FileChangeScan>
{
    // A file as its question named it, found again by object and path: a
    // file unloaded meanwhile is left alone.
    struct Entry
    {
        const AudioFile* file;
        std::string path;
    };
    enum class OnDisk
    {
        kMissing,
        kUnchanged,
        kChanged,
    };

    FileChangeScan(AudioFileManager& manager, VCtrl::Ctrl* owner, bool modal, std::function<void()> done)
        : m_manager(manager), m_owner(owner), m_modal(modal), m_done(std::move(done))
    {
    }

    void Start()
    {
        {
            Scope scope(m_manager.m_lock);
            for (const auto& file : m_manager.m_files)
            {
                if (!file || file->GetPath().IsEmpty()) continue;
                // The sampler's take that was never saved has no file.
                if (DiskPath(file->GetPath()).StdString() == Defines::kSampleInMemoryFilename) continue;
                // One stat a file: the scan runs every ten seconds over the whole kit.
                const OnDisk state = Look(*file);
                if (state == OnDisk::kMissing)
                    m_removed.push_back({file.get(), file->GetPath().StdString()});
                else if (state == OnDisk::kChanged)
                    m_changed.push_back({file.get(), file->GetPath().StdString()});
            }
        }
        if (!m_changed.empty())
        {
            const std::string question = std::string("The following audio file(s) have been changed outside of ") +
                                         Defines::kName + "\n\n" + Listing(m_changed) +
                                         "\nDo you want to reload these file(s)?";
            AskYesNo(question, &FileChangeScan::ReloadAnswered);
            return;
        }
        AskAboutRemoved();
    }

    bool Finished() const { return m_finished; }

private:
    using Step = void (FileChangeScan::*)(bool yes);
    // After a located file: its dialog again, the next file, or the end.
    enum class Then
    {
        kAskAgain,
        kNextFile,
        kEnd,
    };

    static OnDisk Look(const AudioFile& file)
    {
        const SString path = DiskPath(file.GetPath());
        struct stat info{};
        if (::stat(path.CString(), &info) != 0 || S_ISDIR(info.st_mode)) return OnDisk::kMissing;
        return static_cast<int64_t>(info.st_mtime) > file.GetModificationDate() ? OnDisk::kChanged
                                                                                 : OnDisk::kUnchanged;
    }

    // The first path, and a line for the others.
    static std::string Listing(const std::vector<Entry>& entries)
    {
        std::string text = DiskPath(SString(entries.front().path.c_str())).StdString() + "\n";
        if (entries.size() >= 2)
        {
            char others[64];
            std::snprintf(others, sizeof others, "Plus %d others\n", static_cast<int>(entries.size() - 1));
            text += others;
        }
        return text;
    }

    // Under the lock: the cached file the entry names, else empty.
    VObjectRef<AudioFile> Cached(const Entry& entry) const
    {
        for (const auto& file : m_manager.m_files)
            if (file.get() == entry.file && file->GetPath().StdString() == entry.path) return file;
        return {};
    }
    // Under the lock: the files of the entries still cached, those whose
    // file is now in the given state when one is given.
    FileList Still(const std::vector<Entry>& entries, const OnDisk* state) const
    {
        FileList files;
        for (const Entry& entry : entries)
            if (VObjectRef<AudioFile> file = Cached(entry); file && (!state || Look(*file) == *state))
                files.push_back(file);
        return files;
    }
    std::vector<Entry> Entries(const FileList& files) const
    {
        std::vector<Entry> entries;
        for (const auto& file : files) entries.push_back({file.get(), file->GetPath().StdString()});
        return entries;
    }

    // --- asking: modal, or an overlay in the owner's window whose answer
    // carries the scan on.
    void AskYesNo(const std::string& text, Step step)
    {
        if (m_modal)
        {
            (this->*step)(VCtrl::FileDialog::DialogYesNo(text.c_str()) == VCtrl::FileDialog::kYes);
            return;
        }
        VCtrl::FileDialog::DialogYesNo(m_owner, text.c_str(), [self = shared_from_this(), step](int answer) {
            ((*self).*step)(answer == VCtrl::FileDialog::kYes);
        });
    }
    void Alert(const char* text)
    {
        if (m_modal)
            VCtrl::FileDialog::AlertBox(text);
        else
            VCtrl::FileDialog::AlertBox(m_owner, text);
    }
    void AskForRemovedFile()
    {
        const SString path = DiskPath(SString(m_removed[m_next].path.c_str()));
        const SString name = path.GetLastPathComponent();
        const auto filters = VCtrl::FileDialog::FileFilter::GetSingleFilters(path.GetPathExtension(),
                                                                             SString("Audio files"));
        const SString title(("Please choose the audio file to load to replace " + name.StdString()).c_str());
        if (m_modal)
        {
            SString chosen(name);
            const bool confirmed =
                VCtrl::FileDialog::RunOpenFileDialog(title, path.GetDirectoryComponent(), filters, chosen);
            Located(confirmed, chosen);
            return;
        }
        VCtrl::FileDialog::RunOpenFileDialog(m_owner, title, path.GetDirectoryComponent(), filters, name,
                                             [self = shared_from_this()](bool confirmed, const SString& chosen) {
                                                 self->Located(confirmed, chosen);
                                             });
    }

    // --- the changed files
    void ReloadAnswered(bool yes)
    {
        bool goOn = false;
        {
            Scope scope(m_manager.m_lock);
            goOn = yes && Reload();
            // Declined: not asked again until the file changes again.
            if (!yes) DateNow(Still(m_changed, nullptr));
        }
        // Declined, or the reload ended early: the removed files wait for the next scan.
        if (goOn)
            AskAboutRemoved();
        else
            Finish();
    }

    // Under the lock. False when the scan ends here.
    bool Reload()
    {
        static constexpr OnDisk kChanged = OnDisk::kChanged;
        // A file unloaded, reset or reloaded meanwhile is not reloaded now.
        const FileList changed = Still(m_changed, &kChanged);
        if (changed.empty()) return true;
        Port* port = m_manager.GetMessagePort();
        if (!port || !m_manager.m_instrument)
        {
            Alert(kNoControlText);
            DateNow(changed);
            return false;
        }
        if (!m_manager.HoldSynthThread(*port))
        {
            DateNow(changed);
            return false;
        }
        bool swapped = false, noMessage = false;
        for (const auto& cached : changed)
        {
            // A truncated copy keeps its extension: it is read as one again.
            VObjectRef<AudioFile> fresh = m_manager.ReadForReplacement(WithHostSeparators(cached->GetPath()));
            // A failed read keeps its date: the file is offered again next time.
            if (!fresh || fresh->GetSampleDataSize() == 0 || cached->GetSampleDataSize() == 0) continue;
            if (!m_manager.SwapAndAnnounce(cached, *fresh, *port, nullptr))
            {
                noMessage = true;
                break;
            }
            swapped = true;
        }
        m_manager.ReleaseSynthThread(*port);
        if (swapped) m_manager.PostMemoryNotice(m_manager.m_memoryUsage);
        return !noMessage;
    }

    // --- the removed files
    void AskAboutRemoved()
    {
        static constexpr OnDisk kMissing = OnDisk::kMissing;
        {
            Scope scope(m_manager.m_lock);
            // Those found again or unloaded while the first question was open are not asked about.
            m_removed = Entries(Still(m_removed, &kMissing));
        }
        if (m_removed.empty())
        {
            Finish();
            return;
        }
        const std::string question =
            "The following audio file(s) have been removed from the original location\n\n" + Listing(m_removed) +
            "\nDo you wish to find these files? (Clicking no will cause the samples to be unloaded from memory and "
            "the undo history to be cleared)";
        AskYesNo(question, &FileChangeScan::FindAnswered);
    }

    void FindAnswered(bool yes)
    {
        if (yes)
        {
            m_next = 0;
            LocateNext();
            return;
        }
        static constexpr OnDisk kMissing = OnDisk::kMissing;
        {
            Scope scope(m_manager.m_lock);
            const FileList removed = Still(m_removed, &kMissing);
            if (!removed.empty()) Unload(removed);
        }
        Finish();
    }

    // Under the lock.
    void Unload(const FileList& removed)
    {
        if (m_manager.m_instrument)
            if (UndoManager* undo = m_manager.m_instrument->GetUndoManager()) undo->DoForceClear();
        if (Port* port = m_manager.GetMessagePort())
            for (const auto& file : removed)
                port->PostGlobalMessageToSynth(MessageType::e_deallocateSpecifiedSample,
                                               {VFoundation::VValue(static_cast<VFoundation::VObject*>(file.get()))});
        // The audio side takes the files off its layers meanwhile.
        VFoundation::VThread::Sleep(kUnloadPauseMs);
        m_manager.ForgetFiles(removed);
    }

    // The next removed file still cached and still gone, asked for.
    void LocateNext()
    {
        for (; m_next < m_removed.size(); ++m_next)
        {
            Scope scope(m_manager.m_lock);
            const VObjectRef<AudioFile> cached = Cached(m_removed[m_next]);
            if (cached && Look(*cached) == OnDisk::kMissing) break;
        }
        if (m_next >= m_removed.size())
        {
            Finish();
            return;
        }
        AskForRemovedFile();
    }

    void Located(bool confirmed, const SString& chosen)
    {
        if (!confirmed)
        {
            const std::string sure = "Are you sure you want to cancel? This will cause\n" +
                                     DiskPath(SString(m_removed[m_next].path.c_str())).StdString() +
                                     "\nto be unloaded";
            AskYesNo(sure, &FileChangeScan::CancelAnswered);
            return;
        }
        Then then = Then::kNextFile;
        {
            Scope scope(m_manager.m_lock);
            then = Replace(chosen);
        }
        if (then == Then::kEnd)
        {
            Finish();
            return;
        }
        if (then == Then::kNextFile) ++m_next;
        LocateNext();
    }

    // Under the lock: the chosen file in place of the removed one.
    Then Replace(const SString& chosen)
    {
        // Unloaded while the dialog was open: nothing to replace.
        const VObjectRef<AudioFile> cached = Cached(m_removed[m_next]);
        if (!cached) return Then::kNextFile;
        VObjectRef<AudioFile> fresh = m_manager.ReadForReplacement(chosen);
        if (!fresh || fresh->GetSampleDataSize() == 0 || cached->GetSampleDataSize() == 0) return Then::kAskAgain;
        Port* port = m_manager.GetMessagePort();
        if (!port || !m_manager.m_instrument)
        {
            Alert(kNoControlText);
            return Then::kNextFile;
        }
        // Not held: this file stays as it was.
        if (!m_manager.HoldSynthThread(*port)) return Then::kNextFile;
        const bool swapped = m_manager.SwapAndAnnounce(cached, *fresh, *port, &chosen);
        m_manager.ReleaseSynthThread(*port);
        if (!swapped) return Then::kEnd;
        m_manager.PostMemoryNotice(m_manager.m_memoryUsage);
        return Then::kNextFile;
    }

    void CancelAnswered(bool sure)
    {
        // Not sure: asked for the file again.
        if (!sure)
        {
            LocateNext();
            return;
        }
        {
            Scope scope(m_manager.m_lock);
            // The file leaves the cache once nothing holds it.
            const VObjectRef<AudioFile> cached = Cached(m_removed[m_next]);
            Port* port = m_manager.GetMessagePort();
            if (cached && port)
                port->PostGlobalMessageToSynth(MessageType::e_deallocateSpecifiedSample,
                                               {VFoundation::VValue(static_cast<VFoundation::VObject*>(cached.get()))});
        }
        ++m_next;
        LocateNext();
    }

    void Finish()
    {
        m_finished = true;
        m_changed.clear();
        m_removed.clear();
        std::function<void()> done;
        done.swap(m_done);
        if (done) done();
    }

    AudioFileManager& m_manager;
    VCtrl::Ctrl* const m_owner; // held by its overlay while a question is open
    const bool m_modal;
    std::function<void()> m_done;
    std::vector<Entry> m_changed, m_removed;
    size_t m_next = 0; // the removed file being located
    bool m_finished = false;
};

void AudioFileManager::ScanForFileChanges(VCtrl::Ctrl* owner, std::function<void()> done)
{
    // Without dialogs nobody can answer: a headless run neither unloads nor
    // reloads behind the user's back, nor waits on a question for ever.
    if (!VCtrl::FileDialog::GetBackend() || IsScanOpen())
    {
        if (done) done();
        return;
    }
    const bool modal = !owner || VCtrl::FileDialog::OwnsProcess();
    auto scan = std::make_shared<FileChangeScan>(*this, owner, modal, std::move(done));
    if (modal)
    {
        // Every question is answered before Start returns.
        Scope scope(m_lock);
        scan->Start();
        return;
    }
    m_openScan = scan;
    scan->Start();
}

bool AudioFileManager::IsScanOpen() const
{
    const std::shared_ptr<FileChangeScan> scan = m_openScan.lock();
    return scan && !scan->Finished();
}

VObjectRef<AudioFile> AudioFileManager::ReadForReplacement(const SString& path)
{
    auto fresh = AudioFile::NewTyped();
    std::atomic<float> progress{0.0f};
    std::atomic<bool> abort{false};
    std::string error, reason;
    const bool loaded = FileTypes::IsREXFile(path) ? LoadViaREX(path, fresh, error)
                                                   : LoadViaVSound(path, fresh, progress, abort, error, reason);
    if (!loaded)
    {
        SetLastError(error, reason);
        VFoundation::VLog::Trace("Failed to reload file on path %s\n", path.CString());
        return {};
    }
    fresh->ComputePeak();
    return fresh;
}
