#pragma once
// The one vocabulary of file kinds: every decision is made on the name's
// extension (after the last "." of the last component), compared without
// regard to case except where said. Used by the browser (what to list, glyph,
// description, category), the loading hub (which loader), file dialogs (audio
// filters) and the audio-file manager (REX paths, modification dates).

#include "FileDialog.h"
#include "SString.h"
#include "VFont.h"
#include "VObject.h"

#include <cstdint>
#include <vector>

namespace VFoundation {
class VFileInfo;
}

class FileTypes : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(FileTypes)

    // The browser's kind of a listed entry (GetKnownItemType).
    enum EKnownItemType : int
    {
        kItemFolder = 0,
        kItemFolderLink = 1,
        kItemWave = 2,
        kItemAIFF = 3,
        kItemMP3 = 4,
        kItemRecycle = 5,
        kItemREX2 = 6,
        kItemMIDI = 7,
        kItemPad = 8,
        kItemKit = 9,
        kItemPattern = 10,
        kItemBank = 11,
        kItemEngine = 12,
        kItemPreset = 13,
        kItemVexoSong = 14,
        kItemVexoKit = 15,
        kItemVexoPattern = 16,
        kItemVexoPatternBank = 17,
        kItemSampler = 18,
        kItemSpare = 19, // a glyph without an entry
        kItemUnknown = 20,
        kNumberOfGlyphs = 20,
    };

    // The browser's categories (GetFileType).
    enum EFileCategory : int
    {
        kCategoryAudio = 0,
        kCategoryPattern = 1,
        kCategoryPreset = 2,
        kCategoryFolder = 3,
        kCategoryFolderLink = 4,
        kCategoryOther = 5,
    };

    // The codes the loading hub switches on (GetFileTypeForExtension).
    enum ELoaderType : int
    {
        kLoadPreset = 0,
        kLoadEngine = 1,
        kLoadKit = 2,
        kLoadPad = 3,
        kLoadAudio = 4, // also every extension not listed
        kLoadPattern = 5,
        kLoadPatternBank = 6,
        kLoadMIDI = 7,
        kLoadVexoPreset = 8,
        kLoadVexoKit = 9,
        kLoadVexoPattern = 10,
        kLoadVexoPatternBank = 11,
    };

    // One filter of a host file dialog.
    using FileFilter = VCtrl::FileDialog::FileFilter;

    static constexpr const char kIconFontName[] = "Vendrasil-Torva2-Browser";
    static constexpr int kIconFontSize = 32;

    // The class hooks (InitializeClass, UninitializeClass): the first makes
    // the icon font when there is none yet, the second lets it go. Editor thread.

    // Folders (and links to folders) unless named with the extension "app" in
    // exactly that case; other entries unless hidden (a leading ".") or
    // "DS_Store", when they are audio, pattern or own or older preset files.
    static bool IsSupportedFileType(const VFoundation::VFileInfo& entry);
    static bool IsSupportedAudioFile(const VFoundation::SString& extension);
    static bool IsSupportedPatternFile(const VFoundation::SString& extension);
    static bool IsSupportedFile(const VFoundation::SString& extension);
    static VFoundation::SString GetFileTypeDescription(const VFoundation::VFileInfo& entry);
    static bool DoesFileHaveExtension(const VFoundation::SString& extension, const VFoundation::SString& other);
    static EFileCategory GetFileType(const VFoundation::VFileInfo& entry);
    // Appends the 8 audio filters.
    static void GetAudioFileFilters(std::vector<FileFilter>& filters);
    // A REX extension, or a REX path with "truncated" after it.
    static bool IsREXFile(const VFoundation::SString& path);
    // The glyph (one character of the icon font, UTF-8) of the entry's kind;
    // empty for the sampler's file and for unknown entries.
    static VFoundation::SString GetIconStringForFileType(const VFoundation::VFileInfo& entry);
    static EKnownItemType GetKnownItemType(const VFoundation::VFileInfo& entry);
    static EKnownItemType GetKnownItemTypeForAudioFile(const VFoundation::SString& extension);
    static EKnownItemType GetKnownItemTypeForPatternFile(const VFoundation::SString& extension);
    static EKnownItemType GetKnownItemTypeForPresetFile(const VFoundation::SString& extension);
    // Empty until the class is initialised. Editor thread.
    static VFoundation::VObjectRef<VCtrl::VFont> GetIconFont();
    static bool CanFileIdentifiedBeTreatedAsFolder(const VFoundation::VFileInfo& entry);
    // "V01" gives "torvapattern", "V24" "torvabank", "KIT" "torvakit", "VXO"
    // "torva"; empty for anything else.
    static VFoundation::SString GetFileExtensionForVexoFile(const VFoundation::SString& path);
    // Appends the 9 audio extensions.
    static void GetAudioFileExtensions(std::vector<VFoundation::SString>& extensions);
    // Seconds since 1970 of the file's last change (a "truncated" path asks
    // for its loop); the current time for a missing file, a folder or a
    // status that cannot be read.
    static uint64_t GetLastFileModificationDate(const VFoundation::SString& path);
    static ELoaderType GetFileTypeForExtension(const VFoundation::SString& extension);

private:
    static VFoundation::SString NameOf(const VFoundation::VFileInfo& entry);
};
