#include "BrowserSearchJob.h"

#include "FileTypes.h"
#include "VFileManager.h"

#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

using VFoundation::VFileInfo;
using VFoundation::VFileManager;
using VFoundation::VObjectRef;
using FileInfoArray = VFoundation::VObjectArrayTmpl<VFileInfo>;

V_IMPLEMENT_CLASS(BrowserSearchJob, VFoundation::VJob)

namespace {

// A folder as the file system knows it: a bind mount or a second path to it
// has the same pair.
using FolderIdentity = std::pair<dev_t, ino_t>;

bool IdentityOf(const char* path, FolderIdentity& identity)
{
    struct stat status {};
    if (stat(path, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

// Folders first, each group in byte order; hidden entries left out; links
// listed as they are, never resolved. Null for no readable folder.
VObjectRef<FileInfoArray> ListFolder(const VFoundation::SString& path)
{
    return VFileManager::DirectoryContentsAtPath(path.CString(), nullptr, true, true, true, false);
}

} // namespace

BrowserSearchJob::BrowserSearchJob(VFoundation::IVJobDelegate* delegate) : VJob(delegate, TheClass()) {}

BrowserSearchJob::~BrowserSearchJob() = default;

bool BrowserSearchJob::AbortJob()
{
    m_aborted.store(true, std::memory_order_relaxed);
    return true;
}

void BrowserSearchJob::PrepareForRepeat()
{
    m_search.MatchedItems = BrowserSearchObject::FileInfoArray::NewTyped();
    m_aborted.store(false, std::memory_order_relaxed);
    abortRequested.store(false);
}

bool BrowserSearchJob::DoJob()
{
    if (!m_search.SearchPaths || !m_search.SearchOptions) return false;
    if (!m_search.MatchedItems) m_search.MatchedItems = BrowserSearchObject::FileInfoArray::NewTyped();
    for (const auto& place : *m_search.SearchPaths)
    {
        if (IsAborted()) break;
        if (place) ScanLocation(*place);
    }
    return true;
}

void BrowserSearchJob::ScanLocation(const BrowserSearchLocations& place)
{
    if (IsAborted()) return;
    // One level of the walk: its listing, the next entry to look at, and the
    // folder entry it was entered for, which is tested once its contents are.
    struct Level
    {
        VObjectRef<FileInfoArray> listing;
        uint64_t next = 0;
        VObjectRef<VFileInfo> folder;
    };
    std::set<FolderIdentity> entered;
    std::vector<Level> levels;

    FolderIdentity identity;
    if (!IdentityOf(place.Location.CString(), identity)) return;
    VObjectRef<FileInfoArray> top = ListFolder(place.Location);
    if (!top || IsAborted()) return;
    entered.insert(identity);
    levels.push_back(Level{top, 0, {}});

    while (!levels.empty())
    {
        if (IsAborted()) return;
        Level& level = levels.back();
        if (level.next >= level.listing->Count())
        {
            const VObjectRef<VFileInfo> folder = std::move(level.folder);
            levels.pop_back();
            if (folder && DoesItemMatchTerms(*folder)) m_search.MatchedItems->AddObjectTyped(folder);
            continue;
        }
        const VObjectRef<VFileInfo>& entry = level.listing->ObjectAtIndex(level.next++);
        if (!entry) continue;
        if (place.Recursive && FileTypes::CanFileIdentifiedBeTreatedAsFolder(*entry) && !entry->isSymlink &&
            IdentityOf(entry->filename.CString(), identity) && entered.insert(identity).second)
        {
            // An unreadable folder lists nothing but is still tested itself.
            VObjectRef<FileInfoArray> inner = ListFolder(entry->filename);
            if (!inner) inner = FileInfoArray::NewTyped();
            const VObjectRef<VFileInfo> folder = entry; // the push may move the level
            levels.push_back(Level{inner, 0, folder});
            continue;
        }
        if (DoesItemMatchTerms(*entry)) m_search.MatchedItems->AddObjectTyped(entry);
    }
}

bool BrowserSearchJob::DoesItemMatchTerms(const VFileInfo& entry) const
{
    const auto& options = m_search.SearchOptions;
    if (!options || options->IsEmpty()) return false;
    bool any = false;
    for (const auto& option : *options)
    {
        if (IsAborted()) return false;
        const bool matches = option && option->MatchesFile(entry);
        if (m_search.MatchAllTerms)
        {
            if (!matches) return false;
        }
        else
            any = any || matches;
    }
    return m_search.MatchAllTerms || any;
}
