// The file-change scan: samples stay in memory while other programs edit or
// move their files. Changed files are reloaded in place, so every layer that
// plays one follows without being touched; removed files are located anew or
// unloaded. The cache lock is held for the whole scan, its questions
// included, so no load job sees the cache half way.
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

// The first path, and a line for the others.
std::string Listing(const std::vector<VObjectRef<AudioFile>>& files)
{
    std::string text = DiskPath(files.front()->GetPath()).StdString() + "\n";
    if (files.size() >= 2)
    {
        char others[64];
        std::snprintf(others, sizeof others, "Plus %d others\n", static_cast<int>(files.size() - 1));
        text += others;
    }
    return text;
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

void AudioFileManager::ScanForFileChanges()
{
    // Without dialogs nobody can answer: a headless run neither unloads nor
    // reloads behind the user's back, nor waits on a question for ever.
    if (!VCtrl::FileDialog::GetBackend()) return;
    Scope scope(m_lock);
    FileList changed, removed;
    for (const auto& file : m_files)
    {
        if (!file || file->GetPath().IsEmpty()) continue;
        SString path(file->GetPath());
        if (path.GetLastPathComponent().HasPathExtension(Defines::kFileExtensionTruncated, true))
            path.DeletePathExtension();
        // The sampler's take that was never saved has no file.
        if (path.StdString() == Defines::kSampleInMemoryFilename) continue;
        VFoundation::VFileManager::MakePathUseHostSeparator(path);
        // One stat a file: the scan runs every ten seconds over the whole kit.
        struct stat info{};
        if (::stat(path.CString(), &info) != 0 || S_ISDIR(info.st_mode))
            removed.push_back(file);
        else if (static_cast<int64_t>(info.st_mtime) > file->GetModificationDate())
            changed.push_back(file);
    }
    Port* port = GetMessagePort();
    if (!changed.empty() && !HandleChangedFiles(changed, port)) return;
    if (!removed.empty()) HandleRemovedFiles(removed, port);
}

bool AudioFileManager::HandleChangedFiles(const FileList& changed, Port* port)
{
    const std::string question = std::string("The following audio file(s) have been changed outside of ") +
                                 Defines::kName + "\n\n" + Listing(changed) +
                                 "\nDo you want to reload these file(s)?";
    if (VCtrl::FileDialog::DialogYesNo(question.c_str()) != VCtrl::FileDialog::kYes)
    {
        // Not asked again until the file changes again.
        DateNow(changed);
        return false;
    }
    if (!port || !m_instrument)
    {
        VCtrl::FileDialog::AlertBox(kNoControlText);
        DateNow(changed);
        return false;
    }
    if (!HoldSynthThread(*port))
    {
        DateNow(changed);
        return false;
    }
    bool swapped = false, noMessage = false;
    for (const auto& cached : changed)
    {
        // A truncated copy keeps its extension: it is read as one again.
        VObjectRef<AudioFile> fresh = ReadForReplacement(WithHostSeparators(cached->GetPath()));
        // A failed read keeps its date: the file is offered again next time.
        if (!fresh || fresh->GetSampleDataSize() == 0 || cached->GetSampleDataSize() == 0) continue;
        if (!SwapAndAnnounce(cached, *fresh, *port, nullptr))
        {
            noMessage = true;
            break;
        }
        swapped = true;
    }
    ReleaseSynthThread(*port);
    if (swapped) PostMemoryNotice(m_memoryUsage);
    return !noMessage;
}

void AudioFileManager::HandleRemovedFiles(const FileList& removed, Port* port)
{
    const std::string question =
        "The following audio file(s) have been removed from the original location\n\n" + Listing(removed) +
        "\nDo you wish to find these files? (Clicking no will cause the samples to be unloaded from memory and the "
        "undo history to be cleared)";
    if (VCtrl::FileDialog::DialogYesNo(question.c_str()) != VCtrl::FileDialog::kYes)
    {
        if (m_instrument)
            if (UndoManager* undo = m_instrument->GetUndoManager()) undo->DoForceClear();
        if (port)
            for (const auto& file : removed)
                port->PostGlobalMessageToSynth(MessageType::e_deallocateSpecifiedSample,
                                               {VFoundation::VValue(static_cast<VFoundation::VObject*>(file.get()))});
        // The audio side takes the files off its layers meanwhile.
        VFoundation::VThread::Sleep(kUnloadPauseMs);
        ForgetFiles(removed);
        return;
    }
    for (const auto& cached : removed)
    {
        const SString path = DiskPath(cached->GetPath());
        const SString name = path.GetLastPathComponent();
        const auto filters = VCtrl::FileDialog::FileFilter::GetSingleFilters(path.GetPathExtension(),
                                                                             SString("Audio files"));
        const std::string title = "Please choose the audio file to load to replace " + name.StdString();
        bool handled = false;
        while (!handled)
        {
            SString chosen(name);
            if (!VCtrl::FileDialog::RunOpenFileDialog(SString(title.c_str()), path.GetDirectoryComponent(), filters,
                                                      chosen))
            {
                const std::string sure =
                    "Are you sure you want to cancel? This will cause\n" + path.StdString() + "\nto be unloaded";
                if (VCtrl::FileDialog::DialogYesNo(sure.c_str()) != VCtrl::FileDialog::kYes) continue;
                // The file leaves the cache once nothing holds it.
                if (port)
                    port->PostGlobalMessageToSynth(
                        MessageType::e_deallocateSpecifiedSample,
                        {VFoundation::VValue(static_cast<VFoundation::VObject*>(cached.get()))});
                handled = true;
                continue;
            }
            VObjectRef<AudioFile> fresh = ReadForReplacement(chosen);
            if (!fresh || fresh->GetSampleDataSize() == 0 || cached->GetSampleDataSize() == 0) continue;
            if (!port || !m_instrument)
            {
                VCtrl::FileDialog::AlertBox(kNoControlText);
                break;
            }
            // Not held: this file stays as it was.
            if (!HoldSynthThread(*port)) break;
            const bool swapped = SwapAndAnnounce(cached, *fresh, *port, &chosen);
            ReleaseSynthThread(*port);
            if (!swapped) return;
            PostMemoryNotice(m_memoryUsage);
            handled = true;
        }
    }
}

VObjectRef<AudioFile> AudioFileManager::ReadForReplacement(const SString& path)
{
    auto fresh = AudioFile::NewTyped();
    std::atomic<float> progress{0.0f};
    std::atomic<bool> abort{false};
    std::string error;
    const bool loaded =
        FileTypes::IsREXFile(path) ? LoadViaREX(path, fresh, error) : LoadViaVSound(path, fresh, progress, abort, error);
    if (!loaded)
    {
        SetLastError(error);
        VFoundation::VLog::Trace("Failed to reload file on path %s\n", path.CString());
        return {};
    }
    fresh->ComputePeak();
    return fresh;
}
