/*
 * Keeps the browser's content packs, favourites, saved searches and shortlists, and writes a list
 * back when one of its entries is edited. An edit looks for the controller's own object equal to
 * the given entry, changes that object and saves the list holding it. A list is recognised by its
 * address, and the same mapping picks both the save method and the kind of change. Settings are
 * read at construction and written at destruction, after the search controller has gone. Observers
 * are plain pointers that have to unregister before they die.
 */
#include "BrowserController.h"

#include "ApplicationFolders.h"
#include "Defines.h"
#include "FileTypes.h"
#include "IEditorDelegate.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VFileManager;
using VFoundation::VLog;
using VFoundation::VObjectRef;

namespace {

// Indexed by the view type, so the order must follow the enum. A missing name would leave a null
// pointer, which DisplaySwitchKey cannot turn into a string. The names are part of the option keys
// too: rename one and its stored switch is no longer found.
constexpr const char* kViewTypeNames[IBrowserDelegate::kNumberOfViewTypes] = {
    "Audio",    "Presets",      "Engines",           "Kits",         "Pads",    "Patterns",      "Pattern Bank",
    "MIDI",     "Vexo Kit",     "Vexo Pattern",      "Vexo Pattern Bank",      "Vexo Presets",  "Folders",
    "Sample Folders"};

// "Show" and the switch's name, spaces made "_".
SString DisplaySwitchKey(int index)
{
    // Index 6 gives "ShowPattern Bank" and then "ShowPattern_Bank".
    std::string key = std::string("Show") + kViewTypeNames[index];
    std::replace(key.begin(), key.end(), ' ', '_');
    return SString(key);
}

} // namespace

V_IMPLEMENT_CLASS(BrowserController, VFoundation::VObject)

BrowserController::BrowserController() : VObject(TheClass()), m_searchController(BrowserSearchController::NewTyped())
{
    // Gives the switches a defined value while the lists load; ReadDisplaySwitches replaces them
    // at the end of the constructor.
    std::fill(std::begin(m_displaySwitches), std::end(m_displaySwitches), true);
    // The content-pack file names its entries' class: it must be known.
    ContentPackBrowserObject::TheClass();
    m_iconFont = VFoundation::MakeRef<VCtrl::VFont>(SString(FileTypes::kIconFontName), FileTypes::kIconFontSize);
    LoadContent();
    ScanForDisks();
    ScanForPlaces();
    LoadFavourites();
    LoadSearches();
    LoadShortlists();
    ReadDisplaySwitches();
}

BrowserController::~BrowserController()
{
    // No search may report to a panel while the rest goes.
    m_searchController.reset();
    SaveContent();
    SaveFavourites();
    SaveSearches();
    SaveShortlists();
    WriteDisplaySwitches();
    WriteLastLocation();
}

// ---- Settings: read once at construction, written once at destruction

void BrowserController::ReadDisplaySwitches()
{
    // A switch that was never stored counts as on, so on a first start no view type is hidden.
    for (int index = 0; index < kNumberOfViewTypes; ++index)
        m_displaySwitches[index] = Options::ReadBoolean(DisplaySwitchKey(index), true);
}

void BrowserController::WriteDisplaySwitches() const
{
    for (int index = 0; index < kNumberOfViewTypes; ++index)
        Options::WriteBoolean(DisplaySwitchKey(index), m_displaySwitches[index]);
}

void BrowserController::WriteLastLocation() const
{
    // Nothing was ever shown: the remembered folder stays for the next start.
    if (m_currentPath.IsEmpty()) return;
    // The no-path marker is not a folder one could return to, so the user's documents folder is
    // stored in its place.
    const SString location = m_currentPath == Defines::kPathNavigatorNoPath
                                 ? VFoundation::ApplicationFolders::GetUserDocumentsFolder()
                                 : SString(m_currentPath);
    Options::WriteString(SString(OptionKeys::kOptionKeyBrowserLastPath), location);
}

// ---- Observers

int BrowserController::RegisterChangeDelegate(IBrowserChangeDelegate* observer)
{
    // Returns the observer's place in the list, and the old place when it is already there, so
    // nobody is told twice. The number holds only until someone ahead leaves: of three observers
    // at 0, 1 and 2, the last moves to 1 once the first is gone. That is why unregistering takes
    // the pointer.
    if (!observer) return -1;
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end()) return static_cast<int>(found - m_observers.begin());
    m_observers.push_back(observer);
    return static_cast<int>(m_observers.size() - 1);
}

void BrowserController::UnRegisterChangeDelegate(IBrowserChangeDelegate* observer)
{
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end()) m_observers.erase(found);
}

void BrowserController::Notify(Change change)
{
    if (change == Change::kNone) return;
    // An observer may unregister itself or another while it is told.
    const std::vector<IBrowserChangeDelegate*> observers = m_observers;
    for (IBrowserChangeDelegate* observer : observers)
    {
        // The copy may still hold an observer that left during this round and no longer exists.
        // The search compares addresses without touching the object. One that joins during the
        // round is not in the copy and hears of the next change.
        if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) continue;
        switch (change)
        {
        case Change::kContentPacks: observer->ContentPacksDidChange(); break;
        case Change::kFavourites: observer->FavouritesDidChange(); break;
        case Change::kSearches: observer->SearchesDidChange(); break;
        case Change::kShortlists: observer->ShortlistsDidChange(); break;
        case Change::kPath: observer->BrowserPathDidChange(); break;
        case Change::kSearchFilter: observer->SearchFilterDidChange(); break;
        case Change::kNone: break;
        }
    }
}

// Compares addresses, not contents: two empty lists would otherwise be taken for each other. A
// copy of one of the lists therefore gives kNone, so callers must pass the member itself.
BrowserController::Change BrowserController::ChangeOf(const BrowserObjectArray& list) const
{
    if (&list == &m_contentPacks) return Change::kContentPacks;
    if (&list == &m_favourites) return Change::kFavourites;
    if (&list == &m_searches) return Change::kSearches;
    if (&list == &m_shortlists) return Change::kShortlists;
    return Change::kNone;
}

bool BrowserController::SaveListOf(const BrowserObjectArray& list)
{
    switch (ChangeOf(list))
    {
    case Change::kContentPacks: return SaveContent();
    case Change::kFavourites: return SaveFavourites();
    case Change::kSearches: return SaveSearches();
    case Change::kShortlists: return SaveShortlists();
    case Change::kNone:
    case Change::kPath:
    case Change::kSearchFilter: break;
    }
    // For any other list there is nothing to write, which does not count as a failure.
    return true;
}

// ---- Entry edits

BrowserObject* BrowserController::FindEntry(const BrowserObject& entry, BrowserObjectArray*& holder)
{
    // The order matters when equal entries sit in several lists: the first match wins, so a
    // favourite is changed before an equal shortlist. The result stays owned by its list, and
    // holder is null exactly when nothing was found.
    for (BrowserObjectArray* list : {&m_favourites, &m_searches, &m_shortlists, &m_contentPacks})
    {
        for (const VObjectRef<BrowserObject>& candidate : *list)
        {
            if (candidate && *candidate == entry)
            {
                holder = list;
                return candidate.get();
            }
        }
    }
    holder = nullptr;
    return nullptr;
}

namespace {

// Searches one list only. Removal has to clear an entry from each list that has it, where
// FindEntry would stop at the first.
BrowserObject* FirstEqual(const VFoundation::VObjectArrayTmpl<BrowserObject>& list, const BrowserObject& entry)
{
    for (const VObjectRef<BrowserObject>& candidate : list)
        if (candidate && *candidate == entry) return candidate.get();
    return nullptr;
}

} // namespace

// Deletes a file only if it lies directly in the given folder and has the given extension. With
// the folder /S, a path /S/a/x has the parent /S/a and is kept. An empty folder is refused
// outright, as it would otherwise match a bare file name. The paths are compared as text, without
// following links.
void BrowserController::DeleteConfinedFile(const SString& path, const SString& folder, const char* extension)
{
    SString parent = path;
    parent.DeleteLastPathComponent();
    const SString name = path.GetLastPathComponent();
    struct stat st {};
    const bool confined = !folder.IsEmpty() && parent == folder && !name.IsEmpty() &&
                          FileTypes::DoesFileHaveExtension(name.GetPathExtension(), SString(extension));
    if (!confined)
    {
        VLog::Trace("%s, Not deleting %s: it is no %s file of %s\n", "RemoveItemsFromBrowserObjectArrays",
                    path.CString(), extension, folder.CString());
        return;
    }
    // lstat looks at the link itself. stat would follow it, and the link test below could never be
    // true.
    if (lstat(path.CString(), &st) != 0) return; // already gone: not an error
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    {
        VLog::Trace("%s, Not deleting %s: it is no file\n", "RemoveItemsFromBrowserObjectArrays", path.CString());
        return;
    }
    // A link goes itself; what it points at stays.
    if (unlink(path.CString()) != 0)
        VLog::Trace("%s, Failed to delete %s\n", "RemoveItemsFromBrowserObjectArrays", path.CString());
}

bool BrowserController::RemoveItemsFromBrowserObjectArrays(const BrowserObject& given)
{
    // The caller's entry may be one of ours and leave a list below: the
    // later lists are searched with a copy.
    const BrowserObject entry(given);

    if (BrowserObject* found = FirstEqual(m_favourites, entry))
    {
        // Only the entry goes; unlike saved searches and shortlists, no file is deleted for a
        // favourite.
        m_favourites.RemoveObject(found);
        // A failed save ends the whole removal: what was taken out so far stays out, and the lists
        // after this one are not searched.
        if (!SaveFavourites()) return false;
    }
    if (BrowserObject* found = FirstEqual(m_searches, entry))
    {
        // The path is read before RemoveObject, since the list may hold the last reference to the
        // found entry.
        DeleteConfinedFile(found->GetPath(), Paths::GetSearchesPath(), Defines::kFileExtensionSearchCache);
        m_searches.RemoveObject(found);
        if (!SaveSearches()) return false;
    }
    if (BrowserObject* found = FirstEqual(m_shortlists, entry))
    {
        DeleteConfinedFile(entry.GetPath(), Paths::GetShortlistsPath(false), Defines::kFileExtensionShortlist);
        m_shortlists.RemoveObject(found);
        // Written at once: after a crash the list would name a deleted file.
        if (!SaveShortlists()) return false;
    }
    if (BrowserObject* found = FirstEqual(m_contentPacks, entry))
    {
        m_contentPacks.RemoveObject(found);
        if (!SaveContent()) return false;
    }
    // Also true when no list had the entry, so true means that no save failed, not that something
    // was removed.
    return true;
}

void BrowserController::SetColourOfBrowserObject(const BrowserObject& entry, const VCtrl::VColour& colour)
{
    BrowserObjectArray* holder = nullptr;
    BrowserObject* found = FindEntry(entry, holder);
    if (!found) return;
    // Changes the list's own object; the caller's entry may be a mere copy. The holder is set
    // whenever an entry was found, so it can be used below without a test.
    found->SetColour(colour);
    SaveListOf(*holder);
}

void BrowserController::SetNameOfBrowserObject(const BrowserObject& entry, const SString& name)
{
    BrowserObjectArray* holder = nullptr;
    BrowserObject* found = FindEntry(entry, holder);
    if (!found) return;
    // A shortlist or saved search is found by its name: the entry takes the
    // name its file ended with (made safe, or counted on a clash).
    SString finalName = name;
    // An empty name and one of only spaces, tabs or line ends both count as blank, and neither
    // renames a file.
    const bool blank = name.StdString().find_first_not_of(" \t\r\n") == std::string::npos;
    if (!blank && (holder == &m_shortlists || holder == &m_searches))
    {
        // Runs before SetName, because the file is still looked up by the entry's old name.
        const SString moved = holder == &m_shortlists ? ChangeShortlistName(name, found->GetName())
                                                      : ChangeSearchName(name, found->GetName());
        found->SetPath(moved);
        found->ConfirmPath();
        // If the file ended as /S/Kit with an extension, the entry is called Kit, so name and file
        // keep matching for the next rename.
        finalName = moved.GetLastPathComponent().CopyWithPathExtensionDeleted();
    }
    found->SetName(finalName);
    SaveListOf(*holder);
    // A new name can change the entry's place in the order, so sorting follows here, unlike after
    // a change of colour.
    SortDatabaseAndNotifyDelegates(*holder);
}

// ---- Entry tests

bool BrowserController::IsFileTypeSupported(const VFileInfo& item)
{
    // This test and the three getters after it use no state of the controller; FileTypes gives the
    // answers.
    return FileTypes::IsSupportedFileType(item);
}

SString BrowserController::GetFileIconString(const VFileInfo& item)
{
    return FileTypes::GetIconStringForFileType(item);
}

VObjectRef<VCtrl::VFont> BrowserController::GetIconFont()
{
    return FileTypes::GetIconFont();
}

SString BrowserController::GetFileTypeDescription(const VFileInfo& item)
{
    return FileTypes::GetFileTypeDescription(item);
}

bool BrowserController::IsFolderInFavourites(const VFileInfo& item)
{
    // The whole path has to match, so a folder inside a favourite is not itself a favourite.
    for (const VObjectRef<BrowserObject>& favourite : m_favourites)
        if (favourite && favourite->GetPath() == item.filename) return true;
    return false;
}

bool BrowserController::IsFolderSliceable(const SString& path)
{
    SString folder = path;
    bool isFolder = false;
    // A file is judged by the folder it lies in: for /Loops/a.wav the marker is looked for in
    // /Loops. A path that does not exist is taken as a folder.
    if (VFileManager::FileExistsAtPath(path, &isFolder) && !isFolder) folder.DeleteLastPathComponent();
    SString marker = folder;
    VFoundation::VPath::AppendPathComponent(marker, SString(Defines::kNoSliceMarkerName));
    marker.AppendPathExtension(Defines::kFileExtensionNoSlice);
    // The marker forbids slicing, so its absence means yes. Only this one folder is looked at, not
    // those above it.
    return !VFileManager::FileExistsAtPath(marker);
}

// ---- Display switches

void BrowserController::GetDisplayFilteringOptions(bool* flags)
{
    // The caller's array must have room for kNumberOfViewTypes flags, since the copy has no other
    // limit.
    if (!flags) return;
    std::copy(std::begin(m_displaySwitches), std::end(m_displaySwitches), flags);
}

void BrowserController::SetDisplayFilteringOptions(const bool* flags)
{
    if (!flags) return;
    std::copy(flags, flags + kNumberOfViewTypes, std::begin(m_displaySwitches));
    // Shows the current folder again under the new switches. They are kept in memory only until
    // the destructor writes them to the options.
    RefreshCurrentPath();
}

SString BrowserController::DisplayTypeToString(EBrowserViewTypes type)
{
    // Guards the table lookup: kNumberOfViewTypes itself is already one past the last name and
    // gives an empty string.
    if (type < 0 || type >= kNumberOfViewTypes) return {};
    return SString(kViewTypeNames[type]);
}

int32_t BrowserController::GetPreviewOutputLocation()
{
    IEditorDelegate* delegate = GetDelegate();
    // Without an editor delegate the answer is a fixed 1.
    return delegate ? delegate->GetPreviewOutputLocation() : 1;
}
