/*
 * Sorts file names and directory entries into kinds, categories, loader codes, texts and glyphs by
 * matching extensions against fixed lists. Functions that take an entry look at its folder flags
 * first and fall back on the extension of its last path component, which goes through the
 * extension-only functions. Each question has its own list or chain of tests, so a new extension
 * has to be added in several places to be handled alike everywhere. The shared icon font and its
 * mutex are the only state that changes: InitializeClass has to run before GetIconFont can return
 * a font, and UninitializeClass empties the holder again.
 */
#include "FileTypes.h"

#include "Defines.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VexoFileImporter.h"

#include <ctime>
#include <initializer_list>
#include <mutex>
#include <new>

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VFileManager;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS_RECORD(FileTypes, VFoundation::VObject, "FileTypes")
V_IMPLEMENT_CLASS_NO_FACTORY(FileTypes)

namespace {

constexpr const char kAppExtension[] = "app";

// The browser icon font's code points, kinds 0 .. 19, as UTF-8. The sampler's
// file (18) has none.
constexpr const char* kGlyphs[FileTypes::kNumberOfGlyphs] = {
    "\uE903", "\uE918", "\uE917", "\uE917", "\uE917", "\uE919", "\uE919", "\uE90D", "\uE90E", "\uE90C",
    "\uE90F", "\uE908", "\uE909", "\uE914", "\uE913", "\uE90B", "\uE90A", "\uE912", "",       "\uE906",
};

// Read by both IsSupportedAudioFile and GetAudioFileExtensions, so an addition changes what is
// accepted and what is reported together. The dialog filters, descriptions and item kinds keep
// their own lists.
const char* const kAudioExtensions[] = {"wav", "aif", "aiff", "rcy", "rx2", "rex", "rex2", "rcso",
                                        Defines::kFileExtensionSampler};
const char* const kREXExtensions[] = {"rcy", "rx2", "rex", "rex2", "rcso"};

// Guards the reference held by IconFont(), not the use of the font itself. Each access to that
// reference in this code takes this lock first.
std::mutex& IconFontMutex()
{
    // As the font: outlives the static destructors, in static storage so an
    // unloaded module leaves no heap block behind.
    alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
    // A local static is initialised once even when threads race here, so the placement new runs a
    // single time. Later calls just return the same object.
    static std::mutex* mutex = new (storage) std::mutex();
    return *mutex;
}

// Never destroyed: the library's stop at module exit releases the font after
// the static destructors have run.
VObjectRef<VCtrl::VFont>& IconFont()
{
    alignas(VObjectRef<VCtrl::VFont>) static unsigned char storage[sizeof(VObjectRef<VCtrl::VFont>)];
    // Starts as an empty reference, which InitializeClass takes as the sign that the font has
    // still to be made.
    static auto* font = new (storage) VObjectRef<VCtrl::VFont>();
    return *font;
}

bool Is(const SString& extension, const char* candidate)
{
    return SString::stricmp(extension.CString(), candidate) == 0;
}

// For lists written at the call, which may mix constants from Defines and VexoFileImporter. The
// array overload below serves the named tables.
bool IsOneOf(const SString& extension, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates)
        if (Is(extension, candidate)) return true;
    return false;
}

// N is deduced from the table, so entries can be added to a table without a count to keep in step.
template <size_t N>
bool IsOneOf(const SString& extension, const char* const (&candidates)[N])
{
    for (const char* candidate : candidates)
        if (Is(extension, candidate)) return true;
    return false;
}

// The listing reports a link to a folder as a followed folder with the link
// mark; older entries carry the dedicated flag.
bool IsFolderLink(const VFileInfo& entry)
{
    // A symlink flag alone is not enough: with isSymlink set and both directory flags clear, the
    // entry is handled as a file and judged by its extension.
    return entry.isSymDirectory || (entry.isSymlink && entry.isDirectory);
}

bool IsPlainFolder(const VFileInfo& entry)
{
    // Links to folders can have isDirectory set too, so they are excluded here to keep the two
    // folder kinds apart.
    return entry.isDirectory && !IsFolderLink(entry);
}

} // namespace

void FileTypes::InitializeClass()
{
    std::lock_guard<std::mutex> guard(IconFontMutex());
    // The test makes a repeated call keep the existing font, so references already handed out and
    // later ones share one object.
    if (!IconFont()) IconFont() = VFoundation::MakeRef<VCtrl::VFont>(kIconFontName, kIconFontSize);
}

void FileTypes::UninitializeClass()
{
    // Declared outside the locked block so that it is destroyed after the mutex is released. If
    // this was the last reference, the font's own teardown then runs without the lock held.
    VObjectRef<VCtrl::VFont> font;
    {
        std::lock_guard<std::mutex> guard(IconFontMutex());
        font = std::move(IconFont());
    }
}

SString FileTypes::NameOf(const VFileInfo& entry)
{
    return entry.filename.GetLastPathComponent();
}

bool FileTypes::IsSupportedFileType(const VFileInfo& entry)
{
    const SString name = NameOf(entry);
    // Folders are settled before the hidden-name test, so a folder called ".samples" is still
    // listed, while one called "Synth.app" is not.
    if (CanFileIdentifiedBeTreatedAsFolder(entry)) return !name.HasPathExtension(kAppExtension, false);
    // The second test looks for the text anywhere in the name, not just for a whole match: "old
    // DS_Store.wav" is turned away despite its audio extension.
    if (name.HasPrefix(".", false) || name.GetIndexOfSubString("DS_Store", 0) >= 0) return false;
    const SString extension = name.GetPathExtension();
    return IsSupportedAudioFile(extension) || IsSupportedPatternFile(extension) || IsSupportedFile(extension);
}

bool FileTypes::IsSupportedAudioFile(const SString& extension)
{
    return IsOneOf(extension, kAudioExtensions);
}

bool FileTypes::IsSupportedPatternFile(const SString& extension)
{
    return IsOneOf(extension, {Defines::kFileExtensionMIDI, Defines::kFileExtensionPattern,
                               VexoFileImporter::kFileExtensionVexoPattern, Defines::kFileExtensionPatternBank,
                               VexoFileImporter::kFileExtensionVexoPatternBank});
}

bool FileTypes::IsSupportedFile(const SString& extension)
{
    // Not a complete list on its own: audio, MIDI and the current pattern bank are missing and are
    // covered by the other two tests in IsSupportedFileType. The pattern extensions that appear in
    // both lists do no harm, as the results are joined with "or".
    return IsOneOf(extension, {Defines::kFileExtensionPad, Defines::kFileExtensionKit, Defines::kFileExtensionPattern,
                               Defines::kFileExtensionEngine, Defines::kFileExtensionPreset,
                               VexoFileImporter::kFileExtensionVexoPattern,
                               VexoFileImporter::kFileExtensionVexoPatternBank, VexoFileImporter::kFileExtensionVexoKit,
                               VexoFileImporter::kFileExtensionVexoPreset});
}

SString FileTypes::GetFileTypeDescription(const VFileInfo& entry)
{
    // Links to folders get the same text as folders here, unlike in GetFileType and
    // GetKnownItemType, which tell them apart.
    if (CanFileIdentifiedBeTreatedAsFolder(entry)) return SString("Folder");
    const SString extension = NameOf(entry).GetPathExtension();
    struct Description
    {
        const char* extension;
        const char* text;
    };
    // Searched from top to bottom and the first match wins. An extension without a row, "mp3" for
    // instance, ends as "Unknown".
    static const Description descriptions[] = {
        {"wav", "Wave"},
        {"aif", "AIF"},
        {"aiff", "AIFF"},
        {"rcy", "Recycle"},
        {"rex", "Recycle"},
        {"rcso", "Recycle"},
        {"rx2", "REX 2"},
        {"rex2", "REX 2"},
        {Defines::kFileExtensionMIDI, "MIDI"},
        {Defines::kFileExtensionPad, "Pad"},
        {Defines::kFileExtensionKit, "Kit"},
        {Defines::kFileExtensionPattern, "Pattern"},
        {Defines::kFileExtensionPatternBank, "Bank"},
        {Defines::kFileExtensionEngine, "Engine"},
        {Defines::kFileExtensionPreset, "Preset"},
        {VexoFileImporter::kFileExtensionVexoPreset, "Vexo song"},
        {VexoFileImporter::kFileExtensionVexoKit, "Vexo kit"},
        {VexoFileImporter::kFileExtensionVexoPattern, "Vexo V01"},
        {VexoFileImporter::kFileExtensionVexoPatternBank, "Vexo V24"},
        {Defines::kFileExtensionSampler, "Internal sampler format"},
    };
    for (const Description& description : descriptions)
        if (Is(extension, description.extension)) return SString(description.text);
    return SString("Unknown");
}

bool FileTypes::DoesFileHaveExtension(const SString& extension, const SString& other)
{
    return SString::stricmp(extension.CString(), other.CString()) == 0;
}

FileTypes::EFileCategory FileTypes::GetFileType(const VFileInfo& entry)
{
    // The folder tests must precede the extension tests, or a folder named "Loops.wav" would be
    // put in the audio category.
    if (IsPlainFolder(entry)) return kCategoryFolder;
    if (IsFolderLink(entry)) return kCategoryFolderLink;
    const SString extension = NameOf(entry).GetPathExtension();
    if (IsSupportedAudioFile(extension)) return kCategoryAudio;
    if (IsSupportedPatternFile(extension)) return kCategoryPattern;
    // Pattern files have already returned above, so this list holds just the pad, kit, engine and
    // preset formats, current and older.
    if (IsOneOf(extension, {Defines::kFileExtensionPad, Defines::kFileExtensionKit, Defines::kFileExtensionEngine,
                            Defines::kFileExtensionPreset, VexoFileImporter::kFileExtensionVexoKit,
                            VexoFileImporter::kFileExtensionVexoPreset}))
        return kCategoryPreset;
    return kCategoryOther;
}

void FileTypes::GetAudioFileFilters(std::vector<FileFilter>& filters)
{
    // Pairs of extension and dialog text. The sampler's own extension is accepted by
    // IsSupportedAudioFile but is not offered as a filter.
    static const char* const audioFilters[][2] = {
        {"wav", "Microsoft Wave File"}, {"aif", "AIF File"},      {"aiff", "AIFF File"},
        {"rcy", "Recycle File"},        {"rex", "Recycle File"},  {"rx2", "Recycle File"},
        {"rex2", "Recycle File"},       {"rcso", "Recycle File"},
    };
    for (const auto& filter : audioFilters) FileFilter::GetSingleFilters(filters, SString(filter[0]), SString(filter[1]));
}

bool FileTypes::IsREXFile(const SString& path)
{
    // Taking the last component first keeps dots in folder names out of it: "/set.rex/loop" has no
    // extension and is not a REX file.
    const SString extension = path.GetLastPathComponent().GetPathExtension();
    if (IsOneOf(extension, kREXExtensions)) return true;
    // Only the final extension is seen, so "loop.rx2.truncated" misses the REX table and is
    // recognised here.
    return Is(extension, Defines::kFileExtensionTruncated);
}

SString FileTypes::GetIconStringForFileType(const VFileInfo& entry)
{
    const EKnownItemType kind = GetKnownItemType(entry);
    // kItemUnknown has the value 20, the same as kNumberOfGlyphs, so this check is what stops an
    // unknown entry from reading past the end of kGlyphs. A new kind needs a table row at its own
    // index, with both constants moved up.
    if (kind < 0 || kind >= kNumberOfGlyphs) return SString(); // no glyph beyond the table
    return SString(kGlyphs[kind]);
}

FileTypes::EKnownItemType FileTypes::GetKnownItemType(const VFileInfo& entry)
{
    if (IsPlainFolder(entry)) return kItemFolder;
    if (IsFolderLink(entry)) return kItemFolderLink;
    const SString extension = NameOf(entry).GetPathExtension();
    // The three lookups form a chain in which kItemUnknown means "try the next". Each of them must
    // return exactly that value for an extension it does not know.
    EKnownItemType kind = GetKnownItemTypeForAudioFile(extension);
    if (kind == kItemUnknown) kind = GetKnownItemTypeForPatternFile(extension);
    if (kind == kItemUnknown) kind = GetKnownItemTypeForPresetFile(extension);
    return kind;
}

FileTypes::EKnownItemType FileTypes::GetKnownItemTypeForAudioFile(const SString& extension)
{
    if (Is(extension, "wav")) return kItemWave;
    if (IsOneOf(extension, {"aif", "aiff"})) return kItemAIFF;
    // This kind exists for display; "mp3" is not in kAudioExtensions, so a kind other than unknown
    // does not mean that IsSupportedFileType accepts the entry.
    if (Is(extension, "mp3")) return kItemMP3;
    if (IsOneOf(extension, {"rcy", "rex", "rcso"})) return kItemRecycle;
    if (IsOneOf(extension, {"rx2", "rex2"})) return kItemREX2;
    if (Is(extension, Defines::kFileExtensionSampler)) return kItemSampler;
    return kItemUnknown;
}

FileTypes::EKnownItemType FileTypes::GetKnownItemTypeForPatternFile(const SString& extension)
{
    if (Is(extension, Defines::kFileExtensionMIDI)) return kItemMIDI;
    if (Is(extension, Defines::kFileExtensionPattern)) return kItemPattern;
    if (Is(extension, Defines::kFileExtensionPatternBank)) return kItemBank;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPattern)) return kItemVexoPattern;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPatternBank)) return kItemVexoPatternBank;
    return kItemUnknown;
}

FileTypes::EKnownItemType FileTypes::GetKnownItemTypeForPresetFile(const SString& extension)
{
    if (Is(extension, Defines::kFileExtensionPad)) return kItemPad;
    if (Is(extension, Defines::kFileExtensionKit)) return kItemKit;
    if (Is(extension, Defines::kFileExtensionEngine)) return kItemEngine;
    if (Is(extension, Defines::kFileExtensionPreset)) return kItemPreset;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPreset)) return kItemVexoSong;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoKit)) return kItemVexoKit;
    return kItemUnknown;
}

VObjectRef<VCtrl::VFont> FileTypes::GetIconFont()
{
    std::lock_guard<std::mutex> guard(IconFontMutex());
    // The returned copy is made before the guard unlocks. It holds its own reference, so a
    // caller's font stays alive even if UninitializeClass runs afterwards.
    return IconFont();
}

bool FileTypes::CanFileIdentifiedBeTreatedAsFolder(const VFileInfo& entry)
{
    return entry.isDirectory || IsFolderLink(entry);
}

SString FileTypes::GetFileExtensionForVexoFile(const SString& path)
{
    const SString extension = path.GetLastPathComponent().GetPathExtension();
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPattern)) return SString(Defines::kFileExtensionPattern);
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPatternBank))
        return SString(Defines::kFileExtensionPatternBank);
    if (Is(extension, VexoFileImporter::kFileExtensionVexoKit)) return SString(Defines::kFileExtensionKit);
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPreset)) return SString(Defines::kFileExtensionPreset);
    // The empty result also tells the caller that the path is not in one of the four older
    // formats.
    return SString();
}

void FileTypes::GetAudioFileExtensions(std::vector<SString>& extensions)
{
    for (const char* extension : kAudioExtensions)
        extensions.emplace_back(extension);
}

uint64_t FileTypes::GetLastFileModificationDate(const SString& path)
{
    SString file(path);
    // The suffix is removed from a local copy: "loop.rx2.truncated" becomes "loop.rx2", and the
    // date is read from that file.
    if (file.GetLastPathComponent().HasPathExtension(Defines::kFileExtensionTruncated, true))
        file.DeletePathExtension();
    VFileInfo info;
    // The tests run from left to right, so an empty path or a folder never reaches GetFileInfo,
    // and info is read only after that call has succeeded.
    if (!file.IsEmpty() && !VFileManager::DirectoryExistsAtPath(file) &&
        VFileManager::GetFileInfo(file, info, VFileManager::kFileInfoModificationDate))
        return info.modificationDate;
    // This value moves with the clock: two calls for the same missing file can differ, and the
    // result alone does not show that the lookup failed.
    return static_cast<uint64_t>(std::time(nullptr));
}

FileTypes::ELoaderType FileTypes::GetFileTypeForExtension(const SString& extension)
{
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPreset)) return kLoadVexoPreset;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoKit)) return kLoadVexoKit;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPattern)) return kLoadVexoPattern;
    if (Is(extension, VexoFileImporter::kFileExtensionVexoPatternBank)) return kLoadVexoPatternBank;
    // One test covers the nine audio extensions, REX formats and the sampler's file included; they
    // all share one loader code.
    if (IsSupportedAudioFile(extension)) return kLoadAudio;
    if (Is(extension, Defines::kFileExtensionPattern)) return kLoadPattern;
    if (Is(extension, Defines::kFileExtensionPatternBank)) return kLoadPatternBank;
    if (Is(extension, Defines::kFileExtensionMIDI)) return kLoadMIDI;
    if (Is(extension, Defines::kFileExtensionEngine)) return kLoadEngine;
    if (Is(extension, Defines::kFileExtensionKit)) return kLoadKit;
    if (Is(extension, Defines::kFileExtensionPad)) return kLoadPad;
    if (Is(extension, Defines::kFileExtensionPreset)) return kLoadPreset;
    // Unknown and empty extensions get the same code as real audio files, so a caller that must
    // tell them apart has to ask IsSupportedAudioFile as well.
    return kLoadAudio;
}
