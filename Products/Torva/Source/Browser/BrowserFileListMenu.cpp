// The file list's row menu and the actions behind it.
//
// A right press on a row that is not selected adds it to the selection for
// the menu; the session below takes it out again when the menu closes
// without a choice (a press outside, a right press outside, Escape) and at
// the end of every restoring action. The toolkit closes the menu before it
// fires the chosen row, so a closing first restores and the action, when it
// comes, puts the row back for itself; the tests choose rows both ways.

#include "Browser.h"
#include "BrowserFileList.h"
#include "BrowserFileSafety.h"
#include "BrowserHeader.h"
#include "BrowserObject.h"
#include "BrowserSearchPane.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlTableColumn.h"
#include "Defines.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "IBrowserDelegate.h"
#include "SliceAnalysis.h"
#include "VFileManager.h"
#include "VLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;

namespace {

bool IsFolder(const VFileInfo& entry)
{
    return FileTypes::CanFileIdentifiedBeTreatedAsFolder(entry);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsSearchPath(const std::string& path)
{
    return path == Defines::kPathSearchPath;
}

bool IsShortlistPath(const std::string& path)
{
    return StartsWith(path, Defines::kPathShortlistPath);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// What one open menu restores. The items and the watcher share it; the list
// forgets it when its rows are rebuilt or it goes.
class BrowserFileList::RowMenuSession
{
public:
    RowMenuSession(BrowserFileList* list, unsigned row, bool added) : m_list(list), m_row(row), m_added(added) {}

    // The menu closed: without a choice this is the restore.
    void MenuClosed()
    {
        if (m_done || !m_added || m_restored) return;
        Toggle();
        m_restored = true;
    }
    // A chosen row acts on the selection the menu was opened with.
    void BeforeAction()
    {
        if (m_done || !m_added || !m_restored) return;
        Toggle();
        m_restored = false;
    }
    void AfterAction(bool restoring)
    {
        if (m_done) return;
        m_done = true;
        if (restoring && m_added && !m_restored) Toggle();
    }
    // The rows were rebuilt or the list goes: nothing is left to restore.
    void Disarm() { m_done = true; }
    BrowserFileList* List() const { return m_done ? nullptr : m_list; }

private:
    void Toggle()
    {
        VCtrl::CtrlTableView* table = m_list->GetTableView();
        if (!table || m_row >= m_list->GetNumberOfRows()) return;
        table->ToggleRowSelection(m_row);
        table->Invalidate();
    }

    BrowserFileList* m_list; // not owned: disarmed before the list goes
    unsigned m_row;
    bool m_added;
    bool m_restored = false;
    bool m_done = false;
};

namespace {

// A bare child of the open menu: the menu leaving its window takes it out
// too, which is the one notice every way of closing the menu gives.
class MenuCloseWatcher : public VCtrl::CtrlPanel
{
public:
    explicit MenuCloseWatcher(std::function<void()> closed) : m_closed(std::move(closed))
    {
        SetRect(0, 0, 0, 0);
        SetVisibleFlag(false);
    }
    void DisconnectedFromRoot() override
    {
        CtrlPanel::DisconnectedFromRoot();
        // Once: the watcher is also taken out when the menu is next emptied.
        if (std::function<void()> closed = std::exchange(m_closed, {})) closed();
    }

private:
    std::function<void()> m_closed;
};

} // namespace

void BrowserFileList::DisarmRowMenu()
{
    if (m_menuSession) m_menuSession->Disarm();
    m_menuSession.reset();
}

bool BrowserFileList::IsPseudoPathShown() const
{
    if (!m_browserDelegate) return true;
    const std::string path = m_browserDelegate->GetCurrentPath().StdString();
    return path.empty() || path[0] != '/';
}

bool BrowserFileList::IsSelectionExclusivelyFiles() const
{
    const VObjectRef<Entries> selected = GetSelectedItems();
    for (uint64_t i = 0; i < selected->Count(); ++i)
        if (const VObjectRef<VFileInfo>& entry = selected->ObjectAtIndex(i); entry && IsFolder(*entry)) return false;
    return selected->Count() > 0;
}

bool BrowserFileList::IsSelectionExclusivelyFolders() const
{
    const VObjectRef<Entries> selected = GetSelectedItems();
    for (uint64_t i = 0; i < selected->Count(); ++i)
        if (const VObjectRef<VFileInfo>& entry = selected->ObjectAtIndex(i); !entry || !IsFolder(*entry)) return false;
    return selected->Count() > 0;
}

void BrowserFileList::RowRightMouseDown(const CtrlEvent& event, VCtrl::CtrlTableColumn* column)
{
    column->HandleControlEvent(event);
    ShowRowMenu(event);
}

void BrowserFileList::ShowRowMenu(const CtrlEvent& event)
{
    VCtrl::Ctrl* sender = event.GetSender();
    VCtrl::CtrlRoot* root = GetRoot();
    if (!sender || !root || !m_table || sender->ID() < 0) return;
    const unsigned row = static_cast<unsigned>(sender->ID());
    // The menu names and opens at the row's Name cell, whichever cell was pressed.
    BrowserFileListItem* nameCell = GetItemAt(row);
    if (!nameCell || !nameCell->GetEntry()) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
    if (!menu) return;

    DisarmRowMenu();
    const bool added = !m_table->IsRowSelected(row);
    if (added)
    {
        m_table->ToggleRowSelection(row);
        m_table->Invalidate();
    }
    auto session = std::make_shared<RowMenuSession>(this, row, added);
    m_menuSession = session;

    const VObjectRef<Entries> selected = GetSelectedItems();
    const uint64_t n = selected->Count();
    const bool plural = n >= 2;
    const VFileInfo& clicked = *nameCell->GetEntry();
    const SString rowName = nameCell->GetName();
    const char* rowText = rowName.CString();
    const std::string path = m_browserDelegate ? m_browserDelegate->GetCurrentPath().StdString() : std::string();
    const bool inSearch = IsSearchPath(path);
    const bool inShortlist = IsShortlistPath(path);
    const bool inFolderView = !inSearch && !inShortlist;
    const bool onlyFiles = IsSelectionExclusivelyFiles();
    const char* fileBrowser = Defines::kHostFileBrowserName;

    // Every row runs through here: the selection of the menu, the action,
    // then the restore where the action is a restoring one.
    auto item = [session](std::function<void(BrowserFileList&)> action, bool restoring) {
        return [session, action = std::move(action), restoring](const CtrlEvent&) {
            BrowserFileList* list = session->List();
            if (!list) return;
            session->BeforeAction();
            // Kept alive: an action may rebuild the rows or close the editor's page.
            const VObjectRef<BrowserFileList> keep(list);
            if (!restoring) session->AfterAction(false);
            action(*list);
            if (restoring) session->AfterAction(true);
        };
    };

    menu->AddItem(SString(kSelectAllItem),
                  [session](const CtrlEvent& chosen) {
                      BrowserFileList* list = session->List();
                      if (!list) return;
                      session->AfterAction(false);
                      list->m_table->SelectAllRows();
                      list->m_table->Invalidate();
                      list->NotifyDelegateOfSelection((chosen.GetModifiers() & CtrlEvent::kOption) != 0);
                  },
                  true, nullptr);
    menu->AddDivider();

    const SString analysis(SliceAnalysis::ConvertAudioFileNameToTSAFileName(clicked.filename).CString());
    menu->AddItem(SString(kDeleteSliceItem), item([](BrowserFileList& l) { l.DoDeleteSliceAnalysis(); }, true),
                  !IsFolder(clicked) && IsRegularFile(analysis.StdString()), nullptr);
    menu->AddItem(SString(kDeleteAllSliceItem), item([](BrowserFileList& l) { l.DoDeleteAllSliceAnalysis(); }, true),
                  true, nullptr);
    if (inFolderView && m_browserDelegate)
    {
        const bool sliceable = m_browserDelegate->IsFolderSliceable(SString(path.c_str()));
        menu->AddItem(SString(sliceable ? kDisallowSlicingItem : kAllowSlicingItem),
                      item([sliceable](BrowserFileList& l) { l.DoChangeNoSliceFile(sliceable); }, true), true,
                      nullptr);
    }
    menu->AddDivider();

    menu->AddItem(plural ? SString::WithFormat<512>("Reveal selected items in %s", fileBrowser)
                         : SString::WithFormat<512>("Reveal \"%s\" in %s", rowText, fileBrowser),
                  item([](BrowserFileList& l) { l.DoRevealSelected(); }, true), true, nullptr);
    menu->AddItem(SString::WithFormat<512>("Reveal current folder in %s", fileBrowser),
                  item([](BrowserFileList& l) {
                      if (l.IsPseudoPathShown()) return;
                      VCtrl::FileDialog::NavigateToItemInFileBrowser(SString(l.m_browserDelegate->GetCurrentPath()));
                  },
                       true),
                  inFolderView, nullptr);
    menu->AddDivider();

    auto shortlists = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    IBrowserDelegate::BrowserObjectArray lists;
    if (m_browserDelegate) m_browserDelegate->GetShorlistBrowserObjects(lists);
    for (uint64_t i = 0; i < lists.Count(); ++i)
    {
        const VObjectRef<BrowserObject>& shortlist = lists.ObjectAtIndex(i);
        if (!shortlist) continue;
        const SString name(shortlist->GetName());
        shortlists->AddItem(name, item([name](BrowserFileList& l) { l.DoAddSelectedToShortlist(name); }, true),
                            onlyFiles, nullptr);
    }
    if (plural || lists.Count() > 0) shortlists->AddDivider();
    shortlists->AddItem(SString(kAddToNewShortlistItem), item([](BrowserFileList& l) {
                            if (l.m_header) l.m_header->CreateNewShortlist(true);
                        },
                                                                   true),
                        onlyFiles, nullptr);
    menu->AddSubMenu(plural ? SString("Add selected to shortlist")
                            : SString::WithFormat<512>("Add %s to shortlist", rowName.CopyWithPathExtensionDeleted().CString()),
                     shortlists, true, nullptr);
    if (inShortlist)
        menu->AddItem(plural ? SString("Remove selected items from this shortlist")
                             : SString::WithFormat<512>("Remove \"%s\" from this shortlist", rowText),
                      item([](BrowserFileList& l) {
                          if (!l.m_browserDelegate) return;
                          const std::string current = l.m_browserDelegate->GetCurrentPath().StdString();
                          if (!IsShortlistPath(current)) return;
                          const SString name(current.substr(std::strlen(Defines::kPathShortlistPath)).c_str());
                          l.m_browserDelegate->RemoveFromShortlist(*l.GetSelectedItems(), name);
                          l.m_browserDelegate->RefreshCurrentPath();
                      },
                           false),
                      true, nullptr);
    menu->AddDivider();

    menu->AddItem(plural ? SString("Add selected items to favourites")
                         : SString::WithFormat<512>("Add \"%s\" to favourites", rowText),
                  item([](BrowserFileList& l) { l.DoAddSelectedToFavourites(); }, true),
                  IsSelectionExclusivelyFolders(), nullptr);
    if (inSearch)
        menu->AddItem(SString(kSaveSearchItem), item([](BrowserFileList& l) { l.DoSaveSearch(); }, true), true,
                      nullptr);
    if (inFolderView)
        menu->AddItem(SString(kAddCurrentToFavouritesItem),
                      item([](BrowserFileList& l) { l.DoAddCurrentToFavourites(); }, true), true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString(kRandomSoundsItem), item([](BrowserFileList& l) { l.DoLoadRandomSoundsToPads(); }, false),
                  true, nullptr);

    // A left press outside tells the menu; a right press outside and Escape
    // tell nobody, so the watcher closes the session for every way out.
    menu->SetListener(CtrlEvent::eFocusLost, [session](const CtrlEvent&) { session->MenuClosed(); });
    menu->Appear(event.GetPoint(), nameCell, 0);
    if (!menu->IsOpen())
    {
        session->MenuClosed();
        session->Disarm();
        return;
    }
    menu->AddChild(VFoundation::MakeRef<MenuCloseWatcher>([session] { session->MenuClosed(); }).get());
}

// --- the actions

void BrowserFileList::DoDeleteSliceAnalysis()
{
    // Taken now: the question is about the rows the musician sees selected.
    std::vector<SString> analyses;
    const VObjectRef<Entries> selected = GetSelectedItems();
    for (uint64_t i = 0; i < selected->Count(); ++i)
        if (const VObjectRef<VFileInfo>& entry = selected->ObjectAtIndex(i); entry && !IsFolder(*entry))
            analyses.emplace_back(SliceAnalysis::ConvertAudioFileNameToTSAFileName(entry->filename).CString());
    VCtrl::FileDialog::DialogYesNo(this, kDeleteSliceQuestion, [analyses](int answer) {
        if (answer == VCtrl::FileDialog::kNo) return;
        // Regular files only: a link named like an analysis is left alone.
        for (const SString& analysis : analyses)
            if (IsRegularFile(analysis.StdString())) VFoundation::VFileManager::RemoveFileAtPath(analysis, true);
    });
}

void BrowserFileList::DoDeleteAllSliceAnalysis()
{
    if (!m_browserDelegate || IsPseudoPathShown()) return;
    const SString folder(m_browserDelegate->GetCurrentPath());
    VCtrl::FileDialog::DialogYesNo(this, kDeleteAllSliceQuestion, [folder](int answer) {
        if (answer != VCtrl::FileDialog::kNo) BrowserFileSafety::TrashSliceAnalysisFiles(folder);
    });
}

void BrowserFileList::DoChangeNoSliceFile(bool create)
{
    // A pseudo path (no folder, search results, a shortlist) has no folder
    // to mark: nothing may land in the process's working folder.
    if (!m_browserDelegate || IsPseudoPathShown()) return;
    const SString folder(m_browserDelegate->GetCurrentPath());
    if (create)
    {
        if (!BrowserFileSafety::CreateNoSliceMarker(folder)) VCtrl::FileDialog::AlertBox(this, kNoSliceFileAlert);
    }
    else
        BrowserFileSafety::TrashNoSliceMarker(folder);
    m_browserDelegate->RefreshCurrentPath();
}

void BrowserFileList::DoRevealSelected()
{
    std::vector<SString> paths;
    const VObjectRef<Entries> selected = GetSelectedItems();
    for (uint64_t i = 0; i < selected->Count(); ++i)
    {
        const VObjectRef<VFileInfo>& entry = selected->ObjectAtIndex(i);
        if (!entry) continue;
        SString path = entry->filename;
        bool folder = false;
        if (VFoundation::VFileManager::FileExistsAtPath(path, &folder) && folder && !path.StdString().ends_with('/'))
            path = SString((path.StdString() + "/").c_str());
        paths.push_back(path);
    }
    auto reveal = [paths] {
        for (const SString& path : paths) VCtrl::FileDialog::NavigateToItemInFileBrowser(path);
    };
    const int k = static_cast<int>(paths.size());
    if (k <= kRevealWithoutAsking) return reveal();
    VCtrl::FileDialog::DialogYesNo(
        this, SString::WithFormat<512>(kRevealManyQuestion, k, Defines::kHostFileBrowserName).CString(),
        [reveal](int answer) {
            if (answer == VCtrl::FileDialog::kYes) reveal();
        });
}

void BrowserFileList::DoAddSelectedToShortlist(const SString& name)
{
    if (!m_browserDelegate) return;
    m_browserDelegate->AddToShortlist(*GetSelectedItems(), name);
}

void BrowserFileList::DoAddSelectedToFavourites()
{
    if (!m_browserDelegate) return;
    IBrowserDelegate::PathArray paths;
    const VObjectRef<Entries> selected = GetSelectedItems();
    for (uint64_t i = 0; i < selected->Count(); ++i)
    {
        const VObjectRef<VFileInfo>& entry = selected->ObjectAtIndex(i);
        if (!entry || m_browserDelegate->IsFolderInFavourites(*entry)) continue;
        paths.AddObject(VFoundation::MakeRef<VFoundation::VString>(entry->filename.CString()));
    }
    m_browserDelegate->AddItemsToBrowserObjectArrays(SString(Defines::kBrowserSourceListCategoryFavourites), paths);
}

void BrowserFileList::DoAddCurrentToFavourites()
{
    if (!m_browserDelegate)
    {
        VFoundation::VLog::Trace("Failed because delegate is NULL\n");
        return;
    }
    if (IsPseudoPathShown()) return;
    IBrowserDelegate::PathArray paths;
    paths.AddObject(VFoundation::MakeRef<VFoundation::VString>(m_browserDelegate->GetCurrentPath()));
    m_browserDelegate->AddItemsToBrowserObjectArrays(SString(Defines::kBrowserSourceListCategoryFavourites), paths);
}

void BrowserFileList::DoSaveSearch()
{
    for (VCtrl::Ctrl* up = GetParent(); up; up = up->GetParent())
        if (up->IsKindOfClass(Browser::TheClass()))
        {
            if (BrowserSearchPane* pane = static_cast<Browser*>(up)->GetSearchPane()) pane->SaveLastSearch();
            return;
        }
}

bool BrowserFileList::ListForRandomPick(const SString& folder, std::vector<PickEntry>& entries)
{
    entries.clear();
    // Hidden entries skipped, links listed as themselves, sorted folders
    // first by name: one generator's seed draws the same sounds whatever
    // order the folder was read in.
    const VObjectRef<VFoundation::VFileManager::FileInfoArray> listing =
        VFoundation::VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, true, true, true, false);
    if (!listing) return false;
    entries.reserve(listing->Count());
    for (size_t i = 0; i < listing->Count(); ++i)
        if (const VFileInfo* info = listing->ObjectPtrAtIndex(i))
            entries.push_back({info->filename.StdString(), info->isDirectory});
    return true;
}

std::vector<IAllocationManager::FileTarget> BrowserFileList::PickRandomSounds(const std::vector<PickEntry>& listing,
                                                                               std::mt19937& generator)
{
    std::vector<const PickEntry*> pool;
    pool.reserve(listing.size());
    for (const PickEntry& entry : listing) pool.push_back(&entry);
    std::vector<IAllocationManager::FileTarget> requests;
    while (!pool.empty() && requests.size() < static_cast<size_t>(kMaxRandomSounds))
    {
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        const size_t index = pick(generator);
        const PickEntry* entry = pool[index];
        // Out of the pool in constant time: the order of the rest is random anyway.
        pool[index] = pool.back();
        pool.pop_back();
        if (entry->isFolder) continue;
        const SString path(entry->path.c_str());
        if (!FileTypes::IsSupportedAudioFile(path.GetPathExtension())) continue;
        requests.emplace_back(path, 0u, static_cast<uint32_t>(requests.size()), 0u);
    }
    return requests;
}

void BrowserFileList::DoLoadRandomSoundsToPads()
{
    if (!m_browserDelegate || IsPseudoPathShown()) return;
    std::vector<PickEntry> listing;
    if (!ListForRandomPick(SString(m_browserDelegate->GetCurrentPath()), listing)) return;
    std::random_device device;
    std::mt19937 generator(device());
    const std::vector<IAllocationManager::FileTarget> requests = PickRandomSounds(listing, generator);
    if (!requests.empty()) m_browserDelegate->HandleLoadRequest(requests);
}
