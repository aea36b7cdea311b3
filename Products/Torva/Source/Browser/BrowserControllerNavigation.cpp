// The browser's current path and items: folders, the pseudo paths of search
// results and shortlists, the back and forward history, the search filter
// and the display switches.

#include "BrowserController.h"

#include "ApplicationFolders.h"
#include "BrowserSearchObject.h"
#include "Defines.h"
#include "FileTypes.h"
#include "OptionKeys.h"
#include "Options.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VexoFileImporter.h"

#include <cstring>
#include <string>

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VFileManager;
using VFoundation::VLog;
using VFoundation::VObjectRef;

namespace {

// Keeps one current path with its item list, and two stacks of earlier and later folders. A new
// destination records the old path, drops the forward stack, replaces path and items, and then
// notifies observers. Real folders go through ShowPath and ListCurrentItems, which apply the text
// filter and then the display switches; search results and shortlists arrive as ready lists
// through ShowItems and get the switches alone. Pseudo paths stay out of the history, so going
// back leads to a folder.
bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

bool Is(const SString& extension, const char* wanted)
{
    return FileTypes::DoesFileHaveExtension(extension, SString(wanted));
}

} // namespace

bool BrowserController::IsPseudoPath(const SString& path)
{
    // The shortlist test is by prefix because the list's name follows it in the path.
    return path == Defines::kPathNavigatorNoPath || path == Defines::kPathSearchPath ||
           path.HasPrefix(Defines::kPathShortlistPath, false);
}

// Must run before m_currentPath is overwritten. From folder A to search results to folder B, the
// back history gains A and nothing for the results, so one step back from B shows A.
void BrowserController::RecordCurrentPath(std::vector<SString>& history) const
{
    if (m_currentPath.IsEmpty() || IsPseudoPath(m_currentPath)) return;
    history.push_back(m_currentPath);
}

void BrowserController::NavigateToPath(const SString& path, bool)
{
    // A search still running is stopped before the view moves on to another place.
    if (m_searchController) m_searchController->AbortSearch();
    RecordCurrentPath(m_backHistory);
    m_forwardHistory.clear();
    ShowPath(path);
}

void BrowserController::ShowPath(const SString& path)
{
    // A pseudo path is never a folder here, even when one of that name lies
    // in the working folder.
    const bool folder = !path.IsEmpty() && !IsPseudoPath(path) && VFileManager::DirectoryExistsAtPath(path);
    // An empty, pseudo or vanished path ends in the documents folder, so history entries may name
    // folders since deleted.
    m_currentPath = folder ? path : VFoundation::ApplicationFolders::GetUserDocumentsFolder();
    if (ListCurrentItems()) Notify(Change::kPath);
    WriteLastLocation();
}

// Rebuilds the items from disk for the current path. False means nothing was listed and the items
// are empty; callers then skip the path notification.
bool BrowserController::ListCurrentItems()
{
    m_currentItems.RemoveAllObjects();
    const bool listed = !IsPseudoPath(m_currentPath) &&
                        VFileManager::DirectoryContentsAtPath(m_currentItems, m_currentPath.CString(), nullptr, true,
                                                              true, true, false);
    if (!listed)
    {
        m_currentItems.RemoveAllObjects();
        VLog::Trace(kListingFailedLine, "GetCurrentPathContents", m_currentPath.CString());
        return false;
    }
    // A filter of nothing but white space hides nothing. Any other is matched as typed, spaces
    // included, without regard to case: "KICK" finds "Kick 01.wav", but " kick" does not.
    if (!IsBlank(m_searchFilter.StdString()))
    {
        const std::string filter = SString(m_searchFilter).CopyWithLowerCase().StdString();
        std::vector<VFileInfo*> removals;
        for (const VObjectRef<VFileInfo>& item : m_currentItems)
        {
            const std::string name = item->filename.GetLastPathComponent().CopyWithLowerCase().StdString();
            if (name.find(filter) == std::string::npos) removals.push_back(item.get());
        }
        RemoveCollected(removals);
    }
    HideByDisplaySwitches();
    return true;
}

void BrowserController::HideByDisplaySwitches()
{
    bool allOn = true;
    for (bool on : m_displaySwitches) allOn = allOn && on;
    // With all switches on the list stays untouched, so files of kCategoryOther show in that case
    // alone; one switch turned off hides them too.
    if (allOn) return;

    // Answers true for an item to be hidden.
    const auto hidden = [this](const VFileInfo& item) {
        const SString extension = item.filename.GetLastPathComponent().GetPathExtension();
        switch (FileTypes::GetFileType(item))
        {
        case FileTypes::kCategoryFolder:
        case FileTypes::kCategoryFolderLink:
            // Folders switched off hides sample folders as well; their own switch matters just
            // while folders are shown.
            if (!m_displaySwitches[kViewFolders]) return true;
            return !m_displaySwitches[kViewSampleFolders] && Is(extension, Defines::kFileExtensionSamplesFolder);
        case FileTypes::kCategoryAudio: return !m_displaySwitches[kViewAudio];
        case FileTypes::kCategoryPattern:
            if (Is(extension, Defines::kFileExtensionMIDI)) return !m_displaySwitches[kViewMIDI];
            if (Is(extension, Defines::kFileExtensionPattern)) return !m_displaySwitches[kViewPatterns];
            if (Is(extension, Defines::kFileExtensionPatternBank)) return !m_displaySwitches[kViewPatternBank];
            if (Is(extension, VexoFileImporter::kFileExtensionVexoPattern)) return !m_displaySwitches[kViewVexoPattern];
            if (Is(extension, VexoFileImporter::kFileExtensionVexoPatternBank))
                return !m_displaySwitches[kViewVexoPatternBank];
            // A pattern file whose extension matches none of the above has no switch and stays
            // visible. Presets below work likewise.
            return false;
        case FileTypes::kCategoryPreset:
            if (Is(extension, Defines::kFileExtensionPad)) return !m_displaySwitches[kViewPads];
            if (Is(extension, Defines::kFileExtensionKit)) return !m_displaySwitches[kViewKits];
            if (Is(extension, Defines::kFileExtensionEngine)) return !m_displaySwitches[kViewEngines];
            if (Is(extension, Defines::kFileExtensionPreset)) return !m_displaySwitches[kViewPresets];
            if (Is(extension, VexoFileImporter::kFileExtensionVexoKit)) return !m_displaySwitches[kViewVexoKit];
            if (Is(extension, VexoFileImporter::kFileExtensionVexoPreset)) return !m_displaySwitches[kViewVexoPresets];
            return false;
        case FileTypes::kCategoryOther: return true;
        }
        // Reached for a category the switch does not name: hidden.
        return true;
    };
    // Collected first: removing while walking would skip the next item.
    std::vector<VFileInfo*> removals;
    // A null item is collected as a null pointer, which RemoveCollected matches like the others.
    for (const VObjectRef<VFileInfo>& item : m_currentItems)
        if (!item || hidden(*item)) removals.push_back(item.get());
    RemoveCollected(removals);
}

// The pointers must stand in the same order as the items, since one cursor walks both. From a, b,
// c, d with removals b, d it keeps a, c; given d, b it would wait for d and let b through.
void BrowserController::RemoveCollected(const std::vector<VFileInfo*>& removals)
{
    if (removals.empty()) return;
    // One pass keeps the order and avoids a search per removal on large lists.
    FileInfoArray kept;
    size_t next = 0;
    for (const VObjectRef<VFileInfo>& item : m_currentItems)
    {
        if (next < removals.size() && item.get() == removals[next])
        {
            ++next;
            continue;
        }
        kept.AddObjectTyped(item);
    }
    m_currentItems.RemoveAllObjects();
    m_currentItems.AddObjects(kept);
}

// With A and B behind and C current, this shows B, leaves A behind and puts C ahead. It calls
// ShowPath because NavigateToPath would clear the forward history just written.
void BrowserController::MoveToPreviousLocation()
{
    if (m_backHistory.empty()) return;
    // Copied, not referenced: pop_back destroys the stored string.
    const SString path = m_backHistory.back();
    m_backHistory.pop_back();
    RecordCurrentPath(m_forwardHistory);
    ShowPath(path);
}

void BrowserController::MoveToNextLocation()
{
    if (m_forwardHistory.empty()) return;
    const SString path = m_forwardHistory.back();
    m_forwardHistory.pop_back();
    RecordCurrentPath(m_backHistory);
    ShowPath(path);
}

SString BrowserController::GetPreviousLocation()
{
    return m_backHistory.empty() ? SString() : m_backHistory.back();
}

SString BrowserController::GetNextLocation()
{
    return m_forwardHistory.empty() ? SString() : m_forwardHistory.back();
}

void BrowserController::NavigateToParentOfPath()
{
    // While a filter is set, the first call just clears it and stays in the folder; the next one
    // goes up.
    if (!m_searchFilter.IsEmpty())
    {
        SetSearchFilter(SString());
        return;
    }
    if (IsPseudoPath(m_currentPath))
    {
        // Emptied first so the observers, told once, see the final history;
        // with nowhere to go back to they are told all the same.
        m_forwardHistory.clear();
        if (m_backHistory.empty()) Notify(Change::kPath);
        else MoveToPreviousLocation();
        return;
    }
    SString parent = m_currentPath;
    parent.DeleteLastPathComponent();
    // ShowPath would answer an empty path with the documents folder, so the root is named
    // outright.
    if (parent.IsEmpty()) parent = "/";
    NavigateToPath(parent, true);
}

void BrowserController::RefreshCurrentPath()
{
    // Nothing shown yet: nothing to rebuild.
    if (m_currentPath.IsEmpty()) return;
    if (m_currentPath == Defines::kPathNavigatorNoPath)
    {
        if (m_searchController) m_searchController->RepeatLastSearch();
        return;
    }
    if (m_currentPath.HasPrefix(Defines::kPathShortlistPath, false))
    {
        // Cuts the prefix off to get the bare name, since DisplayShortlistItems puts it on again.
        const std::string rest = m_currentPath.StdString().substr(std::strlen(Defines::kPathShortlistPath));
        DisplayShortlistItems(SString(rest), false);
        return;
    }
    if (ListCurrentItems()) Notify(Change::kPath);
}

void BrowserController::NavigateToLastRegistryLocation()
{
    // With no stored location the default is an empty path, which ShowPath turns into the
    // documents folder.
    NavigateToPath(Options::ReadString(SString(OptionKeys::kOptionKeyBrowserLastPath), SString()), true);
}

void BrowserController::SetSearchFilter(const SString& text)
{
    m_searchFilter = text;
    if (ListCurrentItems()) Notify(Change::kPath);
    // Sent even when the listing failed, and after the path change, so observers of the filter
    // find the items already rebuilt.
    Notify(Change::kSearchFilter);
}

void BrowserController::DisplaySearchResults(const SString& savedSearchPath)
{
    VObjectRef<BrowserSearchObject> search = BrowserSearchObject::NewTyped();
    // A saved search that cannot be loaded leaves path, items and history as they were.
    if (!search->LoadFromFile(savedSearchPath)) return;
    DisplaySearchResults(search->MatchedItems);
}

void BrowserController::DisplaySearchResults(const VObjectRef<FileInfoArray>& results)
{
    ShowItems(SString(Defines::kPathSearchPath), results);
}

void BrowserController::DisplayShortlist(const SString& name)
{
    DisplayShortlistItems(name, true);
}

void BrowserController::DisplayShortlistItems(const SString& name, bool record)
{
    SString path(Defines::kPathShortlistPath);
    path << name;
    const VObjectRef<FileInfoArray> items = GetShortlistContents(name);
    if (record)
    {
        ShowItems(path, items);
        return;
    }
    // A refresh: the same list read again, the history as it was.
    m_currentPath = path;
    m_currentItems.RemoveAllObjects();
    if (items) m_currentItems.AddObjects(*items);
    HideByDisplaySwitches();
    Notify(Change::kPath);
}

// Shows a ready list under a pseudo path; a null list shows as empty. The last location is not
// written, so the stored one remains the last folder shown.
void BrowserController::ShowItems(const SString& pseudoPath, const VObjectRef<FileInfoArray>& items)
{
    RecordCurrentPath(m_backHistory);
    m_forwardHistory.clear();
    m_currentPath = pseudoPath;
    m_currentItems.RemoveAllObjects();
    if (items) m_currentItems.AddObjects(*items);
    HideByDisplaySwitches();
    Notify(Change::kPath);
}
