// Shortlist files: made, filled, emptied, read, renamed and exported; and the
// renaming of saved-search files, which works the same way. Every name from
// outside becomes one safe file name inside the browser's own folder, and no
// file is ever replaced.

#include "BrowserController.h"

#include "ApplicationFolders.h"
#include "BrowserNames.h"
#include "Defines.h"
#include "FileDialog.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"
#include "VXMLFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VFileManager;
using VFoundation::VLog;
using VFoundation::VObjectRef;

namespace {

// Stores each shortlist as an XML file holding a serialized array of file entries. Adding or
// removing reads the whole list, changes it in memory and writes it back. Creating, renaming and
// exporting try numbered names up to kMaximumNameTries, and let the file operation itself decide
// whether a name is taken instead of checking beforehand. Export runs in the dialog's callback,
// copies files and folder trees, and counts the outcome for the trace.
constexpr const char kShortlistNode[] = "Shortlist";

SString InFolder(const SString& folder, const SString& name)
{
    SString path = folder;
    VFoundation::VPath::AppendPathComponent(path, name);
    return path;
}

// The n-th candidate of a base name: the name itself, then "name 1", ...
SString Counted(const SString& base, int counter)
{
    if (counter == 0) return base;
    return SString::WithFormat<512>("%s %d", base.CString(), counter);
}

// Asks about the entry itself, so a link whose target is gone still counts as a taken name; stat
// would report nothing there.
bool LinkExists(const SString& path)
{
    struct stat st {};
    return lstat(path.CString(), &st) == 0;
}

// Copy counts for the trace.
struct ExportTally
{
    // Regular files only: a folder made on the way is not counted. The skipped count covers links,
    // pipes and devices inside folders, and folders beyond the depth bound.
    int copied = 0;
    int failed = 0;
    int skipped = 0;
};

// One regular file into a new file that must not exist yet; a copy cut short
// leaves nothing behind. A source that is no regular file (a pipe, a device;
// with noFollow a link) is refused without blocking.
bool CopyFileExclusive(const std::string& source, const std::string& destination, bool noFollow)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so the check below can
    // refuse it.
    const int in = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (in < 0) return false;
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path changes meanwhile.
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(in);
        return false;
    }
    // O_EXCL fails on an existing entry, so past this point the destination is known to be this
    // call's own file, and the unlink below cannot hit another.
    const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
    {
        close(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    while (ok)
    {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        // A read broken off by a signal is no error and is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
        {
            // Zero is the end of the file and success; a negative count is a read error.
            ok = got == 0;
            break;
        }
        // One write may take less than it was given: of 65536 bytes it may take 40000, and the
        // next round sends the remaining 25536 from there.
        for (ssize_t done = 0; done < got && ok;)
        {
            const ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) ok = false;
            else done += put;
        }
    }
    // A write error may first show up on closing, so a failed close counts as a failed copy.
    if (close(out) != 0) ok = false;
    close(in);
    if (!ok) unlink(destination.c_str());
    return ok;
}

// A folder's visible contents into a new folder; links inside are not
// followed (nor copied), nor is anything deeper than the bound.
void CopyTree(const std::string& source, const std::string& destination, int depth, ExportTally& tally)
{
    // ExportItem starts at depth 1. The caller has already made the destination folder for this
    // level, so a branch cut off here leaves an empty folder.
    if (depth > BrowserController::kMaximumExportDepth)
    {
        VLog::Trace("%s, Not copying %s: deeper than %d folders\n", "ExportShortlist", source.c_str(),
                    BrowserController::kMaximumExportDepth);
        ++tally.skipped;
        return;
    }
    DIR* folder = opendir(source.c_str());
    if (!folder)
    {
        ++tally.failed;
        return;
    }
    std::vector<std::string> names;
    // All names are read and the folder closed before descending, so deep trees do not hold one
    // open folder per level. Skipping names with a leading dot also drops "." and "..", which
    // would otherwise lead the recursion back to itself and upwards.
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(folder);
    for (const std::string& name : names)
    {
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        struct stat st {};
        // lstat shows a link as a link, which sends it to the skipped branch below.
        if (lstat(from.c_str(), &st) != 0)
        {
            ++tally.failed;
            continue;
        }
        if (S_ISDIR(st.st_mode))
        {
            if (mkdir(to.c_str(), 0777) != 0)
            {
                // A folder that cannot be made counts as one failure, however much it holds.
                ++tally.failed;
                continue;
            }
            CopyTree(from, to, depth + 1, tally);
        }
        else if (S_ISREG(st.st_mode))
        {
            // Links are refused here too, in case the entry was swapped for one since the lstat.
            ++(CopyFileExclusive(from, to, true) ? tally.copied : tally.failed);
        }
        else
        {
            ++tally.skipped; // links, pipes, devices
        }
    }
}

// One listed item into the destination under its own (made safe) name;
// a taken name gets " %d" before the extension.
void ExportItem(const VFileInfo& item, const SString& destination, ExportTally& tally)
{
    const SString source = item.filename;
    struct stat st {};
    // The listed item itself is what the user shortlisted: followed.
    if (source.IsEmpty() || stat(source.CString(), &st) != 0 || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)))
    {
        ++tally.failed;
        return;
    }
    const SString leaf = BrowserNames::SafeFileName(source.GetLastPathComponent());
    // A folder's name is not split at the dot: "Kit 1.2" is tried next as "Kit 1.2 1", while the
    // file "Snare.wav" becomes "Snare 1.wav".
    const SString extension = S_ISDIR(st.st_mode) ? SString() : leaf.GetPathExtension();
    const SString stem = extension.IsEmpty() ? leaf : leaf.CopyWithPathExtensionDeleted();
    for (int counter = 0; counter < BrowserController::kMaximumNameTries; ++counter)
    {
        const SString name = BrowserNames::SafeFileName(Counted(stem, counter), extension);
        const std::string target = InFolder(destination, name).StdString();
        if (S_ISDIR(st.st_mode))
        {
            // mkdir fails on a taken name, so an item's folder is never merged into one already
            // there.
            if (mkdir(target.c_str(), 0777) == 0)
            {
                CopyTree(source.StdString(), target, 1, tally);
                return;
            }
        }
        else
        {
            if (CopyFileExclusive(source.StdString(), target, false))
            {
                ++tally.copied;
                return;
            }
        }
        // An entry under the target name means it was taken, and the next number is tried. No
        // entry means another cause, such as an unreadable source or a full disk, which a new
        // number would not cure.
        if (!LinkExists(SString(target)))
            break; // failed for another reason than a taken name
    }
    ++tally.failed;
}

} // namespace

// Reading, adding and removing all come through here, so a given name leads them to the same file.
SString BrowserController::ShortlistPathFor(const SString& name)
{
    return InFolder(Paths::GetShortlistsPath(false),
                    BrowserNames::SafeFileName(name, SString(Defines::kFileExtensionShortlist)));
}

bool BrowserController::WriteShortlistFile(const SString& path, const FileInfoArray& items)
{
    SerializationNode root(SString("root"), SString(""), 1);
    FileInfoArray copy;
    copy.AddObjects(items);
    root.SerializeChild(SString(kShortlistNode), copy, VFoundation::ISerializable::kSerializeStore);
    if (VFoundation::VXMLFile::Save(path, root)) return true;
    VLog::Trace("%s, Failed to write the shortlist %s\n", "WriteShortlistFile", path.CString());
    return false;
}

// On each false return the items are empty, as they are cleared first and filled last.
bool BrowserController::ReadShortlistFile(const SString& path, FileInfoArray& items)
{
    items.RemoveAllObjects();
    struct stat st {};
    // Only a plain file: a pipe put there would block the editor.
    if (lstat(path.CString(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    if (!VFoundation::VXMLFile::Load(path, root)) return false;
    // Looks for the class and node name that WriteShortlistFile stores; change either and existing
    // shortlists no longer load.
    SerializationNode* node =
        root.GetChildWithClassAndInstanceName(SString(FileInfoArray::TheClass()->Name()), SString(kShortlistNode));
    if (!node) return false;
    items.Serialize(*node, VFoundation::ISerializable::kSerializeRestore);
    return true;
}

SString BrowserController::CreateNewShortlist()
{
    return CreateNewShortlist(SString("Shortlist"));
}

// Gives back the name actually used, without extension, or an empty string on failure. It may
// differ from the one given, by cleaning or by a number.
SString BrowserController::CreateNewShortlist(const SString& given)
{
    const SString folder = Paths::GetShortlistsPath(false);
    // The open below can create a file but not its folder.
    Paths::ConstructFolderAsRequired(folder);
    const SString extension(Defines::kFileExtensionShortlist);
    const SString base = BrowserNames::SafeFileName(given);
    for (int counter = 0; counter < kMaximumNameTries; ++counter)
    {
        const SString path = InFolder(folder, BrowserNames::SafeFileName(Counted(base, counter), extension));
        // Taken at once, so a shortlist made meanwhile is never written over.
        const int descriptor = open(path.CString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor < 0)
        {
            // Only a taken name moves on to the next number: with "Shortlist" and "Shortlist 1"
            // present, "Shortlist 2" is made. Other errors end the attempt.
            if (errno == EEXIST) continue;
            VLog::Trace("%s, Failed to create the shortlist %s\n", "CreateNewShortlist", path.CString());
            return SString();
        }
        close(descriptor);
        // The file just claimed has no content; an empty list gives it the node ReadShortlistFile
        // looks for.
        WriteShortlistFile(path, FileInfoArray());
        VObjectRef<BrowserObject> entry = MakeEntry(false, kGlyphShortlist, path);
        if (entry) m_shortlists.AddObjectTyped(entry);
        // Written now: a crash would otherwise lose the new entry.
        SaveShortlists();
        return path.GetLastPathComponent().CopyWithPathExtensionDeleted();
    }
    VLog::Trace("%s, No free name for the shortlist %s\n", "CreateNewShortlist", base.CString());
    return SString();
}

void BrowserController::AddToShortlist(const FileInfoArray& items, const SString& name)
{
    const SString path = ShortlistPathFor(name);
    FileInfoArray list;
    // Stopping here keeps an unreadable file as it is; going on would replace it with just the new
    // items. A missing shortlist is not created either.
    if (!ReadShortlistFile(path, list)) return;
    // Each entry is a new VFileInfo, so the stored list shares no object with the caller's. Items
    // already listed are added again.
    for (const VObjectRef<VFileInfo>& item : items)
        if (item) list.AddObjectTyped(VFoundation::MakeRef<VFileInfo>(*item));
    WriteShortlistFile(path, list);
}

// Each given item takes out one equal entry: if a file is listed twice and given once, one entry
// stays.
void BrowserController::RemoveFromShortlist(const FileInfoArray& items, const SString& name)
{
    const SString path = ShortlistPathFor(name);
    FileInfoArray list;
    if (!ReadShortlistFile(path, list)) return;
    for (const VObjectRef<VFileInfo>& item : items)
    {
        if (!item) continue;
        for (const VObjectRef<VFileInfo>& stored : list)
        {
            if (stored && stored->IsEqual(*item))
            {
                list.RemoveObject(stored.get());
                // Needed, not just quicker: the removal changes the list this loop is walking.
                break;
            }
        }
    }
    WriteShortlistFile(path, list);
}

// Never null: a missing or unreadable shortlist comes back as an empty list.
VObjectRef<BrowserController::FileInfoArray> BrowserController::GetShortlistContents(const SString& name)
{
    VObjectRef<FileInfoArray> list = FileInfoArray::NewTyped();
    if (!ReadShortlistFile(ShortlistPathFor(name), *list)) list->RemoveAllObjects();
    return list;
}

void BrowserController::ExportShortlist(const SString& name, bool addToFavourites)
{
    // The controller stays while the dialog is up, whoever lets it go.
    VObjectRef<BrowserController> self(this);
    // A copy for the callback, because the reference may be gone by the time the dialog is
    // answered.
    const SString shortlist = name;
    VCtrl::FileDialog::RunChooseDirectoryDialog(
        nullptr, SString(kExportPrompt), VFoundation::ApplicationFolders::GetDesktopFolder(), SString(kExportPrompt),
        SString(kExportButton), true, [self, shortlist, addToFavourites](bool confirmed, const SString& chosen) {
            if (!confirmed || chosen.IsEmpty()) return;
            const SString destination = InFolder(chosen, BrowserNames::SafeFileName(shortlist));
            struct stat st {};
            // Whatever already has that name must be a real folder, as lstat does not follow a
            // link; if there is nothing, the folder must be made. An existing one is used again,
            // so a second export puts "Snare 1.wav" beside "Snare.wav".
            if (lstat(destination.CString(), &st) == 0 ? !S_ISDIR(st.st_mode) : mkdir(destination.CString(), 0777) != 0)
            {
                VLog::Trace("%s, Cannot export into %s\n", "ExportShortlist", destination.CString());
                return;
            }
            ExportTally tally;
            // Read once the dialog is confirmed, so changes made while it was open are exported
            // too.
            const VObjectRef<FileInfoArray> items = self->GetShortlistContents(shortlist);
            for (const VObjectRef<VFileInfo>& item : *items)
                if (item) ExportItem(*item, destination, tally);
            VLog::Trace("%s, Exported %s to %s: %d copied, %d failed, %d skipped\n", "ExportShortlist",
                        shortlist.CString(), destination.CString(), tally.copied, tally.failed, tally.skipped);
            // The folder becomes a favourite even if some items failed to copy.
            if (!addToFavourites) return;
            PathArray paths;
            paths.AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>(destination));
            self->AddItemsToBrowserObjectArrays(SString(Defines::kBrowserSourceListCategoryFavourites), paths);
        });
}

// Returns the full path the file has afterwards: the new one, or the old one when nothing was
// renamed.
SString BrowserController::RenameConfined(const SString& newName, const SString& oldName, const SString& folder,
                                          const char* extension)
{
    const SString ext(extension);
    const SString oldPath = InFolder(folder, BrowserNames::SafeFileName(oldName, ext));
    const SString base = BrowserNames::SafeFileName(newName);
    for (int counter = 0; counter < kMaximumNameTries; ++counter)
    {
        const SString path = InFolder(folder, BrowserNames::SafeFileName(Counted(base, counter), ext));
        // Reached when the name is unchanged, or when counting arrives at the file itself:
        // renaming "Drums 1" to "Drums" while "Drums" exists fails at 0, meets its own name at 1
        // and stays as it is.
        if (path == oldPath) return oldPath;
        // Never replaces: another shortlist or search of that name stays.
        if (VFileManager::RenameItemAtPath(oldPath, path)) return path;
        // As in ExportItem, a failure with nothing under the new name has another cause, so more
        // numbers are pointless.
        if (!LinkExists(path)) break;
    }
    VLog::Trace("%s, Failed to rename %s to %s\n", "SetNameOfBrowserObject", oldPath.CString(), newName.CString());
    return oldPath;
}

SString BrowserController::ChangeShortlistName(const SString& newName, const SString& oldName)
{
    return RenameConfined(newName, oldName, Paths::GetShortlistsPath(false), Defines::kFileExtensionShortlist);
}

SString BrowserController::ChangeSearchName(const SString& newName, const SString& oldName)
{
    return RenameConfined(newName, oldName, Paths::GetSearchesPath(), Defines::kFileExtensionSearchCache);
}
