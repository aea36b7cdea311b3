// The browser's category lists: the four database files, the install lists
// read at start, places and drives, and additions to a category.

#include "BrowserController.h"

#include "ApplicationFolders.h"
#include "Defines.h"
#include "FileTypes.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "VDiskInfo.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"
#include "VRegistry.h"
#include "VXMLFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFileManager;
using VFoundation::VLog;
using VFoundation::VObjectRef;

namespace {

// Instance names of the arrays inside the database files. Saving stores an array under this name
// and loading looks it up by the same name, so a changed name finds no node: the load still
// reports success with an empty list, and the next save writes that empty list over the old
// entries.
constexpr const char kContentPacksArray[] = "contentpacks";
constexpr const char kFavouritesArray[] = "favourites";
constexpr const char kSearchesArray[] = "searches";
constexpr const char kShortlistsArray[] = "shortlists";
constexpr const char kContentDescription[] = "Content Pack database";
constexpr const char kFavouritesDescription[] = "Favourites database";
constexpr const char kSearchesDescription[] = "Search database";
constexpr const char kShortlistsDescription[] = "Shortlist database";
// Class name that LoadContent passes as the alternative, so a content pack array stored under this
// name is found as well as one stored under the list's own class name.
constexpr const char kAlternativeArrayClass[] = "VObjectArray";

// Strict "less than" for the sort. "Zebra" comes before "apple" because 0x5A is below 0x61, and
// "Kick" before "Kicks". Both pointers are dereferenced, so neither may be null.
bool ByName(const BrowserObject* a, const BrowserObject* b)
{
    // Bytes as unsigned, shorter prefix first: capitals before small letters, no locale.
    return a->GetName().StdString() < b->GetName().StdString();
}

// The sort is stable, so entries with the same name keep the order in which they were added. Lists
// of none or one are left alone.
void SortByName(VFoundation::VObjectArrayTmpl<BrowserObject>& list)
{
    if (list.Count() >= 2) list.StableSortWithComparisonFn(&ByName);
}

// A linear scan that passes over null slots. Callers use it before adding, so it has to run
// against the list as it stands at that moment, after the database has been loaded.
bool HasEntryWithPath(const VFoundation::VObjectArrayTmpl<BrowserObject>& list, const SString& path)
{
    for (const VObjectRef<BrowserObject>& entry : list)
        if (entry && entry->GetPath() == path) return true;
    return false;
}

// Reads an install list when it is safe to: a regular file (no link
// followed) of this user within the size bound. False, and a trace line, when
// it is refused; `present` tells whether there was anything at the path.
bool ReadInstallList(const std::string& path, std::string& text, bool& present)
{
    present = false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    present = true;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging on a named
    // pipe that has no writer. The editor thread runs this, so a blocking open would freeze the
    // program.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        VLog::Trace("%s, Failed to open the install list %s\n", "ReadInstallPacksOnPath", path.c_str());
        return false;
    }
    // Tested on the open descriptor and not on the path, so the answers hold for the very file
    // that is read below even if the path is replaced in between.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
              static_cast<unsigned long>(st.st_size) <= BrowserController::kMaximumInstallListBytes;
    if (!ok)
        VLog::Trace("%s, Refused the install list %s: no file of this user of at most %lu bytes\n",
                    "ReadInstallPacksOnPath", path.c_str(), BrowserController::kMaximumInstallListBytes);
    text.clear();
    char buffer[8192];
    while (ok)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is repeated; it is neither an end of file nor an error.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            // Zero is the end of the file and keeps the result true; a negative count is a read
            // error and turns it false.
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        // The size is checked again because the file can grow after fstat. The loop stops on the
        // first block that passes 65536 bytes, so `text` never holds more than one 8192 byte
        // buffer beyond the bound.
        if (text.size() > BrowserController::kMaximumInstallListBytes) ok = false;
    }
    close(fd);
    return ok;
}

} // namespace

// ---- Database files

bool BrowserController::LoadDatabase(BrowserObjectArray& list, const SString& arrayName, const SString& description,
                                     const SString& path, const SString& alternativeClass)
{
    // Emptied before anything can fail, so each return of false leaves an empty list and never the
    // entries of an earlier load.
    list.RemoveAllObjects();
    struct stat st {};
    // A dangling link is there all the same, and is moved aside below.
    if (lstat(path.CString(), &st) != 0)
    {
        // A file that is not there is simply reported: nothing is moved aside and the path stays
        // writable, so the next save can create it.
        VLog::Trace("Failed to open %s file for read on path %s\n", description.CString(), path.CString());
        return false;
    }
    SerializationNode root(SString("root"), SString(""), 1);
    // Version 1 is the newest format accepted. A file marked 2 counts as not loaded even when its
    // XML is well formed, and is moved aside like a damaged one, so a later format is not cut down
    // by a save from here.
    const bool loaded = VFoundation::VXMLFile::Load(path, root) && root.GetVersion() <= 1;
    if (!loaded)
    {
        VLog::Trace("Failed to open %s file for read on path %s\n", description.CString(), path.CString());
        // Kept for the user: the next save would otherwise replace the
        // entries with an empty list.
        SString aside = path;
        aside << ".bak";
        // rename replaces an existing file of that name, so just the latest set-aside copy is
        // kept. For a link it moves the link itself, not the file it points to.
        if (std::rename(path.CString(), aside.CString()) == 0)
        {
            VLog::Trace("%s, Moved the %s that does not load aside to %s\n", "LoadDatabase", description.CString(),
                        aside.CString());
        }
        else
        {
            VLog::Trace("%s, Could not move the %s aside: it will not be written over\n", "LoadDatabase",
                        description.CString());
            // Remembered by path for the life of this controller. SaveDatabase looks the path up
            // here, so both must be given the same path text for the protection to work.
            m_unsavableDatabases.push_back(path);
        }
        return false;
    }
    SerializationNode* node = nullptr;
    // The alternative class is tried first, then the list's own class name. When neither node
    // exists the list stays empty and the load still counts as a success, since the file itself
    // was readable.
    if (!alternativeClass.IsEmpty()) node = root.GetChildWithClassAndInstanceName(alternativeClass, arrayName);
    if (!node) node = root.GetChildWithClassAndInstanceName(SString(BrowserObjectArray::TheClass()->Name()), arrayName);
    // The array restores only entries (classes that are BrowserObject or
    // derive from it) and reserves nothing from the stored count.
    if (node) list.Serialize(*node, VFoundation::ISerializable::kSerializeRestore);
    SortByName(list);
    return true;
}

bool BrowserController::SaveDatabase(BrowserObjectArray& list, const SString& arrayName, const SString& description,
                                     const SString& path)
{
    // Has to come before any write: the file on disk is then the sole copy of the user's entries,
    // while the list in memory started empty.
    if (std::find(m_unsavableDatabases.begin(), m_unsavableDatabases.end(), path) != m_unsavableDatabases.end())
    {
        VLog::Trace("%s, Not writing the %s over the file that did not load on path %s\n", "SaveDatabase",
                    description.CString(), path.CString());
        return false;
    }
    // The version written must stay within what LoadDatabase accepts. Raising it here alone would
    // make the next start move the freshly saved file aside.
    SerializationNode root(SString("root"), SString(""), 1);
    root.SerializeChild(arrayName, list, VFoundation::ISerializable::kSerializeStore);
    SString folder = path;
    folder.DeleteLastPathComponent();
    // The folder may not exist yet on a first save, so it is made before the file is written.
    Paths::ConstructFolderAsRequired(folder);
    if (!VFoundation::VXMLFile::Save(path, root))
    {
        VLog::Trace("%s, Failed to open %s file for write on path %s\n", "SaveDatabase", description.CString(),
                    path.CString());
        return false;
    }
    return true;
}

bool BrowserController::LoadFavourites()
{
    if (!LoadDatabase(m_favourites, SString(kFavouritesArray), SString(kFavouritesDescription), Paths::GetFavouritesPath(),
                      SString()))
        return false;
    // The glyph and font are set again after each load, so what the entries show follows the
    // current icon font and not whatever was stored. The same holds for searches and shortlists;
    // after a failed load there are no entries to update.
    UpdateIconStrings(m_favourites, SString(kGlyphFavouriteFolder));
    return true;
}

bool BrowserController::LoadSearches()
{
    if (!LoadDatabase(m_searches, SString(kSearchesArray), SString(kSearchesDescription), Paths::GetSearchDatabasePath(),
                      SString()))
        return false;
    UpdateIconStrings(m_searches, SString(kGlyphSavedSearch));
    return true;
}

bool BrowserController::LoadShortlists()
{
    if (!LoadDatabase(m_shortlists, SString(kShortlistsArray), SString(kShortlistsDescription),
                      Paths::GetShortlistsDatabasePath(), SString()))
        return false;
    UpdateIconStrings(m_shortlists, SString(kGlyphShortlist));
    return true;
}

bool BrowserController::SaveContent()
{
    return SaveDatabase(m_contentPacks, SString(kContentPacksArray), SString(kContentDescription),
                        Paths::GetContentPackDatabasePath());
}

bool BrowserController::SaveFavourites()
{
    return SaveDatabase(m_favourites, SString(kFavouritesArray), SString(kFavouritesDescription),
                        Paths::GetFavouritesPath());
}

bool BrowserController::SaveSearches()
{
    return SaveDatabase(m_searches, SString(kSearchesArray), SString(kSearchesDescription),
                        Paths::GetSearchDatabasePath());
}

bool BrowserController::SaveShortlists()
{
    return SaveDatabase(m_shortlists, SString(kShortlistsArray), SString(kShortlistsDescription),
                        Paths::GetShortlistsDatabasePath());
}

// ---- Content packs and the install lists

bool BrowserController::LoadContent()
{
    // The result is kept for the return value and does not end the method: with no database the
    // install lists and the option below can still fill the list. The load must come first,
    // because it empties the list and because the duplicate checks compare against its entries.
    const bool loaded = LoadDatabase(m_contentPacks, SString(kContentPacksArray), SString(kContentDescription),
                                     Paths::GetContentPackDatabasePath(), SString(kAlternativeArrayClass));
    if (!loaded) VLog::Trace("%s, Failed to load the content database!\n", "LoadContent");

    SString ours = Paths::GetTempPath();
    if (!ours.IsEmpty())
    {
        VFoundation::VPath::AppendPathComponent(ours, SString(kInstallListName));
        ReadInstallPacksOnPath(ours);
    }
    // The previous version's Temp folder; never created here.
    SString previous = VFoundation::ApplicationFolders::GetUserApplicationSupportFolder();
    if (!previous.IsEmpty())
    {
        // Appends one component at a time: support folder, developer name, "Torva", temp folder
        // name, then the list's file name. No step creates a folder, and a missing list makes the
        // read return quietly.
        for (const char* component : {Defines::kDeveloperName, "Torva", Paths::kTempFolderName, kInstallListName})
            VFoundation::VPath::AppendPathComponent(previous, SString(component));
        ReadInstallPacksOnPath(previous);
    }

    const SString installKey(OptionKeys::kOptionKeyInstallThisPack);
    const SString pack = Options::ReadString(installKey, SString());
    if (!pack.IsEmpty())
    {
        // A pack named through the option is added when its folder exists and is not listed yet,
        // which covers a folder that one of the install lists has just added.
        if (VFileManager::DirectoryExistsAtPath(pack) && !HasEntryWithPath(m_contentPacks, pack))
        {
            VObjectRef<BrowserObject> entry = MakeEntry(true, kGlyphContentPack, pack);
            if (entry) m_contentPacks.AddObjectTyped(entry);
        }
        // Cleared whether or not the pack was added, so the request is handled once and a folder
        // that does not exist is not tried again at each start.
        Options::WriteString(installKey, SString());
    }

    // Also gives the glyph to packs from the install lists, which are made with an empty one. It
    // must therefore run after both lists and the option have been handled.
    UpdateIconStrings(m_contentPacks, SString(kGlyphContentPack));
    for (const VObjectRef<BrowserObject>& entry : m_contentPacks)
    {
        // A hand-edited file may hold plain entries among the packs.
        if (entry && entry->IsKindOfClass(ContentPackBrowserObject::TheClass()))
            static_cast<ContentPackBrowserObject*>(entry.get())->UpdateAndConfirmImageAndTag();
    }
    // LoadDatabase has already sorted the stored entries, but packs added since then stand at the
    // end. Nothing is saved here: new packs reach the disk with the next SaveContent.
    SortByName(m_contentPacks);
    return loaded;
}

void BrowserController::ReadInstallPacksOnPath(const SString& path)
{
    std::string text;
    bool present = false;
    if (!ReadInstallList(path.StdString(), text, present)) return;

    // Lines are counted before any is used, so a list that is too long is refused whole and not
    // half applied. "/a\n/b" and "/a\n/b\n" both count 2, as a final newline starts no further
    // line; 1000 lines pass and 1001 do not.
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); ++lines)
    {
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (lines > kMaximumInstallListLines)
    {
        VLog::Trace("%s, Refused the install list %s: more than %u lines\n", "ReadInstallPacksOnPath", path.CString(),
                    kMaximumInstallListLines);
        return;
    }

    for (size_t at = 0; at < text.size();)
    {
        const size_t end = text.find('\n', at);
        // Split exactly as in the count above. A carriage return stays part of the line, so
        // "/Packs\r" means a folder whose name ends in that character. Lines with a zero byte are
        // skipped because file calls would see just the part before it.
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // Taken as it stands: nothing is trimmed, and only absolute folders count.
        if (line.empty() || line[0] != '/' || line.find('\0') != std::string::npos) continue;
        const SString folder(line);
        if (!VFileManager::DirectoryExistsAtPath(folder)) continue;
        if (!HasEntryWithPath(m_contentPacks, folder))
        {
            VObjectRef<BrowserObject> entry = MakeEntry(true, "", folder);
            if (entry) m_contentPacks.AddObjectTyped(entry);
        }
        // Done for folders that are already listed too, so with several valid lines the browser
        // moves through them in order and ends on the last one.
        Options::WriteString(SString(OptionKeys::kOptionKeyBrowserLastPath), folder);
        NavigateToPath(folder, true);
    }
    // Reached even when no line named a folder, so a list that was read is used once. A refused
    // list returns earlier and stays on disk.
    if (unlink(path.CString()) != 0)
        VLog::Trace("%s, Failed to delete the install list %s\n", "ReadInstallPacksOnPath", path.CString());
}

// ---- Places and drives

void BrowserController::ScanForPlaces()
{
    // Appends to m_places without emptying it, so a second scan would list each place twice. The
    // entries keep the order of the calls below; this list is not sorted. Folders are not tested
    // for existence in here, so a caller that cares must do so first.
    const auto add = [this](const char* glyph, const SString& path) {
        if (path.IsEmpty()) return; // the platform names no such folder
        VObjectRef<BrowserObject> entry = BrowserObject::NewTyped();
        if (!entry) return;
        entry->SetupItem(SString(glyph), m_iconFont.get(), VCtrl::VColour::Transparent(), path);
        m_places.AddObjectTyped(entry);
    };
    const SString documents = Paths::GetUserLocalDocumentsPath();
    add(kGlyphLocalDocuments, documents);

    VFoundation::VRegistry previous{SString(kPreviousRegistryRoot)};
    // The default is a marker that tells a missing setting from a stored one. The folder is added
    // as a second documents entry only if the setting was present and the folder still exists.
    const SString previousDocuments = previous.ReadStringForKey(SString(OptionKeys::kOptionKeyGlobalLocalPath),
                                                                SString(kPreviousDocumentsDefault));
    if (previousDocuments != SString(kPreviousDocumentsDefault) && VFileManager::DirectoryExistsAtPath(previousDocuments))
        add(kGlyphLocalDocuments, previousDocuments);

    if (!documents.IsEmpty())
    {
        SString captures = documents;
        VFoundation::VPath::AppendPathComponent(captures, SString("Sampler Captures"));
        add(kGlyphFavouriteFolder, captures);
    }
    add(kGlyphFavouriteFolder, VFoundation::ApplicationFolders::GetUserDocumentsFolder());
    add(kGlyphDesktop, VFoundation::ApplicationFolders::GetDesktopFolder());
}

// An empty result doubles as "leave this drive out": ScanForDisks skips the volume. Kind 4 gives
// the optical glyph, while 0, 1 or 7 fall to the default and give nothing.
SString BrowserController::GlyphForDriveKind(int32_t kind)
{
    switch (kind)
    {
    case 2: return SString(kGlyphLocalDrive);
    case 3: return SString(kGlyphRemovableDrive);
    case 4: return SString(kGlyphOpticalDrive);
    case 5: return SString(kGlyphNetworkDrive);
    case 6: return SString(kGlyphLocalDocuments);
    default: return SString();
    }
}

void BrowserController::ScanForDisks()
{
    // Rebuilt from nothing on each call, unlike the places, so it can run again whenever volumes
    // come or go.
    m_drives.RemoveAllObjects();
    std::vector<VFoundation::VDiskInfo> volumes;
    VFoundation::VDiskInfo::GetDiskInfos(volumes);
    VObjectRef<VCtrl::VFont> font = GetIconFont();
    if (!font) font = m_iconFont; // the file kinds' font is made with the editor
    for (const VFoundation::VDiskInfo& volume : volumes)
    {
        // Passed over before the kind is looked up, so these two names leave no trace line.
        if (volume.path == SString("net") || volume.path == SString("home")) continue;
        const SString glyph = GlyphForDriveKind(volume.kind);
        if (glyph.IsEmpty())
        {
            VLog::Trace("%s, Failed to find information about drive named %s - its type is not something we support?\n",
                        "ScanForDisks", volume.path.CString());
            continue;
        }
        VObjectRef<BrowserObject> entry = BrowserObject::NewTyped();
        if (!entry) continue;
        entry->SetupItem(glyph, font.get(), VCtrl::VColour::Transparent(), volume.path);
        m_drives.AddObjectTyped(entry);
    }
    SortByName(m_drives);
}

void BrowserController::VolumesChanged()
{
    ScanForDisks();
}

// ---- Lists

void BrowserController::UpdateIconStrings(BrowserObjectArray& list, const SString& glyph)
{
    for (const VObjectRef<BrowserObject>& entry : list)
        if (entry) entry->SetIconString(glyph, m_iconFont.get());
}

void BrowserController::SortDatabaseAndNotifyDelegates(BrowserObjectArray& list)
{
    // Sorted before the notice goes out, so an observer that reads the list in answer already sees
    // the final order.
    SortByName(list);
    Notify(ChangeOf(list));
}

// Returns a null reference when the entry could not be made, which callers must test. With
// `contentPack` true the object is a ContentPackBrowserObject, and the cast in
// AddItemsToBrowserObjectArrays relies on that.
VObjectRef<BrowserObject> BrowserController::MakeEntry(bool contentPack, const char* glyph, const SString& path) const
{
    VObjectRef<BrowserObject> entry;
    if (contentPack)
        entry = ContentPackBrowserObject::NewTyped();
    else
        entry = BrowserObject::NewTyped();
    if (!entry) return entry;
    entry->SetupItem(SString(glyph), m_iconFont.get(), VCtrl::VColour::Transparent(), path);
    entry->ConfirmPath();
    return entry;
}

// Appends to the caller's list without emptying it, as do the five getters after it; a caller that
// reuses a list has to clear it first. True does not mean that anything was added.
bool BrowserController::GetContentPackBrowserObjects(BrowserObjectArray& list)
{
    list.AddObjects(m_contentPacks);
    return true;
}

bool BrowserController::GetPlacesBrowserObjects(BrowserObjectArray& list)
{
    list.AddObjects(m_places);
    return true;
}

bool BrowserController::GetDriveBrowserObjects(BrowserObjectArray& list)
{
    list.AddObjects(m_drives);
    return true;
}

bool BrowserController::GetFavouriteBrowserObjects(BrowserObjectArray& list)
{
    list.AddObjects(m_favourites);
    return true;
}

bool BrowserController::GetSearchBrowserObjects(BrowserObjectArray& list)
{
    list.AddObjects(m_searches);
    return true;
}

bool BrowserController::GetShorlistBrowserObjects(BrowserObjectArray& list)
{
    list.AddObjects(m_shortlists);
    return true;
}

// False means that the category is unknown, and the list is then untouched. A known category with
// no entries gives true.
bool BrowserController::GetBrowserObjectsOfType(BrowserObjectArray& list, const SString& category)
{
    if (category == SString(Defines::kBrowserSourceListCategoryContent)) return GetContentPackBrowserObjects(list);
    if (category == SString(Defines::kBrowserSourceListCategoryPlaces)) return GetPlacesBrowserObjects(list);
    if (category == SString(Defines::kBrowserSourceListCategoryDrives)) return GetDriveBrowserObjects(list);
    if (category == SString(Defines::kBrowserSourceListCategoryFavourites)) return GetFavouriteBrowserObjects(list);
    if (category == SString(Defines::kBrowserSourceListCategorySearches)) return GetSearchBrowserObjects(list);
    if (category == SString(Defines::kBrowserSourceListCategoryShortlists)) return GetShorlistBrowserObjects(list);
    return false;
}

// The result reports the save and not whether a path was accepted: ignored paths, and categories
// that take no additions, do not make it false. For the four categories that can grow, sorting,
// the notice and the save run once after the loop, even if each path was ignored.
bool BrowserController::AddItemsToBrowserObjectArrays(const SString& category, const PathArray& paths)
{
    const char* const function = "AddItemsToBrowserObjectArrays";
    if (category == SString(Defines::kBrowserSourceListCategoryContent))
    {
        for (const VObjectRef<VFoundation::VString>& path : paths)
        {
            if (!path) continue;
            if (!VFileManager::DirectoryExistsAtPath(*path))
            {
                VLog::Trace("%s, Warning attempt made to add either a non existant folder or a non folder to the "
                            "content packs. Path was\n%s\nPath is being ignored\n",
                            function, path->CString());
                continue;
            }
            VObjectRef<BrowserObject> entry = MakeEntry(true, kGlyphContentPack, *path);
            if (!entry) continue;
            // Its icon and tag now, as a start would read them: the list
            // shows the pack's picture as soon as it arrives.
            static_cast<ContentPackBrowserObject*>(entry.get())->UpdateAndConfirmImageAndTag();
            m_contentPacks.AddObjectTyped(entry);
        }
        SortDatabaseAndNotifyDelegates(m_contentPacks);
        return SaveContent();
    }
    if (category == SString(Defines::kBrowserSourceListCategoryDrives))
    {
        VLog::Trace("%s, Failed because you cannot add to drives\n", function);
        return true;
    }
    if (category == SString(Defines::kBrowserSourceListCategoryPlaces))
    {
        VLog::Trace("%s, Failed because you cannot add to place\n", function);
        return true;
    }
    if (category == SString(Defines::kBrowserSourceListCategoryFavourites))
    {
        for (const VObjectRef<VFoundation::VString>& path : paths)
        {
            if (!path) continue;
            if (!VFileManager::DirectoryExistsAtPath(*path))
            {
                VLog::Trace("%s, Warning attempt made to add either a non existant folder or a non folder to the "
                            "favourites. Path was\n%s\nPath is being ignored\n",
                            function, path->CString());
                continue;
            }
            VObjectRef<BrowserObject> entry = MakeEntry(false, kGlyphFavouriteFolder, *path);
            if (entry) m_favourites.AddObjectTyped(entry);
        }
        SortDatabaseAndNotifyDelegates(m_favourites);
        return SaveFavourites();
    }
    if (category == SString(Defines::kBrowserSourceListCategorySearches))
    {
        for (const VObjectRef<VFoundation::VString>& path : paths)
        {
            if (!path) continue;
            // A file or a folder will do here and for shortlists, whereas content packs and
            // favourites must be folders.
            if (!VFileManager::FileExistsAtPath(*path) && !VFileManager::DirectoryExistsAtPath(*path))
            {
                VLog::Trace("%s, Warning attempt made to add either a non existant folder or a non folder to the "
                            "searches. Path was\n%s\nPath is being ignored\n",
                            function, path->CString());
                continue;
            }
            VObjectRef<BrowserObject> entry = MakeEntry(false, kGlyphSavedSearch, *path);
            if (entry) m_searches.AddObjectTyped(entry);
        }
        SortDatabaseAndNotifyDelegates(m_searches);
        return SaveSearches();
    }
    if (category == SString(Defines::kBrowserSourceListCategoryShortlists))
    {
        for (const VObjectRef<VFoundation::VString>& path : paths)
        {
            if (!path) continue;
            if (!VFileManager::FileExistsAtPath(*path) && !VFileManager::DirectoryExistsAtPath(*path))
            {
                VLog::Trace("%s, Warning attempt made to add either a non existant file to the shortlists. Path "
                            "was\n%s\nPath is being ignored\n",
                            function, path->CString());
                continue;
            }
            // Checked against the list as it grows, so a shortlist that is already listed is
            // passed over without a trace line. The sort, notice and save still follow.
            if (HasEntryWithPath(m_shortlists, *path)) continue;
            VObjectRef<BrowserObject> entry = MakeEntry(false, kGlyphShortlist, *path);
            if (entry) m_shortlists.AddObjectTyped(entry);
        }
        SortDatabaseAndNotifyDelegates(m_shortlists);
        return SaveShortlists();
    }
    return true;
}

// Turns the items into plain paths, in their order and without null items, and leaves the checks,
// the notice and the save to the other overload.
bool BrowserController::AddItemsToBrowserObjectArrays(const SString& category, const FileInfoArray& items)
{
    VFoundation::VObjectArrayTmpl<VFoundation::VString> paths;
    for (const VObjectRef<VFoundation::VFileInfo>& item : items)
        if (item) paths.AddObjectTyped(VFoundation::VString::NewString(item->filename.CString()));
    return AddItemsToBrowserObjectArrays(category, paths);
}
