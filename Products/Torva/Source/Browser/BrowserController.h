#pragma once
// The model behind every browser panel, the pad editor and the slicer page:
// the six category lists (content packs, places, drives, favourites, saved
// searches, shortlists) with the four databases that keep them, the install
// lists an installer leaves behind, the observers, and the edits and tests of
// entries, and the search controller. Panels see it as IBrowserDelegate.
// Navigation with its history, filter and display switches, the shortlist
// files, and the hand-off of clicked, requested and dropped files to the
// allocation manager live in BrowserControllerNavigation.cpp,
// BrowserControllerShortlists.cpp and BrowserControllerLoading.cpp. Editor
// thread only; it takes no locks.

#include "BrowserObject.h"
#include "BrowserSearchController.h"
#include "ContentPackBrowserObject.h"
#include "EditorDelegateUser.h"
#include "IBrowserChangeDelegate.h"
#include "IBrowserDelegate.h"
#include "SString.h"
#include "VDiskInfo.h"
#include "VObject.h"

#include <vector>

class AudioFileManager;

class BrowserController : public IBrowserDelegate,
                          public VFoundation::VObject,
                          public EditorDelegateUser,
                          public VFoundation::VDiskInfoDelegate
{
public:
    V_DECLARE_CLASS(BrowserController)

    // The browser icon font's glyphs (UTF-8 of one private-use character each).
    static constexpr const char kGlyphLocalDocuments[] = "\xEE\xA4\x80";  // U+E900
    static constexpr const char kGlyphRemovableDrive[] = "\xEE\xA4\x81";  // U+E901
    static constexpr const char kGlyphLocalDrive[] = "\xEE\xA4\x82";      // U+E902
    static constexpr const char kGlyphFavouriteFolder[] = "\xEE\xA4\x83"; // U+E903
    static constexpr const char kGlyphDesktop[] = "\xEE\xA4\x84";         // U+E904
    static constexpr const char kGlyphOpticalDrive[] = "\xEE\xA4\x85";    // U+E905
    static constexpr const char kGlyphShortlist[] = "\xEE\xA4\x86";       // U+E906
    static constexpr const char kGlyphNetworkDrive[] = "\xEE\xA4\x87";    // U+E907
    static constexpr const char kGlyphSavedSearch[] = "\xEE\xA4\x95";     // U+E915
    static constexpr const char kGlyphContentPack[] = "\xEE\xA4\x9A";     // U+E91A

    static constexpr const char kInstallListName[] = "InstallPaths.install";
    // Install lists are another program's files: bounds on what is read.
    static constexpr unsigned long kMaximumInstallListBytes = 64 * 1024;
    static constexpr unsigned kMaximumInstallListLines = 1000;
    // The previous version's preference domain and the default that marks its
    // documents setting as absent.
    static constexpr const char kPreviousRegistryRoot[] = "com.Vendrasil.Torva";
    static constexpr const char kPreviousDocumentsDefault[] = "DOES-NOT-EXIST";

    // Makes the search controller first (navigating away aborts through
    // it), then the icon font, loads the databases (with the install lists)
    // and scans places and drives.
    BrowserController();
    // Stops the searches first, then writes the four databases.
    ~BrowserController() override;
    BrowserController(const BrowserController&) = delete;
    BrowserController& operator=(const BrowserController&) = delete;

    // Filled in by the editor shell; none is owned.
    void SetDelegate(IEditorDelegate* delegate) override { EditorDelegateUser::SetDelegate(delegate); }
    void SetAudioFileManager(AudioFileManager* files) { m_audioFiles = files; }
    AudioFileManager* GetAudioFileManager() const { return m_audioFiles; }
    void SetMessagePort(Port* port) { m_port = port; }
    void SetAllocationManager(IAllocationManager* allocation) { m_allocation = allocation; }

    // ---- Category lists and databases
    bool GetContentPackBrowserObjects(BrowserObjectArray& list) override;
    bool GetPlacesBrowserObjects(BrowserObjectArray& list) override;
    bool GetDriveBrowserObjects(BrowserObjectArray& list) override;
    bool GetFavouriteBrowserObjects(BrowserObjectArray& list) override;
    bool GetSearchBrowserObjects(BrowserObjectArray& list) override;
    bool GetShorlistBrowserObjects(BrowserObjectArray& list) override;
    bool GetBrowserObjectsOfType(BrowserObjectArray& list, const VFoundation::SString& category) override;
    bool AddItemsToBrowserObjectArrays(const VFoundation::SString& category, const PathArray& paths) override;
    bool AddItemsToBrowserObjectArrays(const VFoundation::SString& category, const FileInfoArray& items) override;

    // A file that exists but does not load is moved aside to "<path>.bak"
    // and the list starts empty, so the next save cannot replace the
    // user's entries with nothing.
    bool LoadDatabase(BrowserObjectArray& list, const VFoundation::SString& arrayName,
                      const VFoundation::SString& description, const VFoundation::SString& path,
                      const VFoundation::SString& alternativeClass);
    bool SaveDatabase(BrowserObjectArray& list, const VFoundation::SString& arrayName,
                      const VFoundation::SString& description, const VFoundation::SString& path);
    bool LoadContent();
    bool LoadFavourites();
    bool LoadSearches();
    bool LoadShortlists();
    bool SaveContent();
    bool SaveFavourites();
    bool SaveSearches();
    bool SaveShortlists();
    // Reads and deletes one install list. Only a regular file of this user,
    // not a link, of at most kMaximumInstallListBytes and
    // kMaximumInstallListLines is read; each line is taken as it stands and
    // must be an absolute path of an existing folder.
    void ReadInstallPacksOnPath(const VFoundation::SString& path);
    void ScanForPlaces();
    void ScanForDisks();
    void UpdateIconStrings(BrowserObjectArray& list, const VFoundation::SString& glyph);
    // Sorts by name in byte order and tells the list's observers.
    void SortDatabaseAndNotifyDelegates(BrowserObjectArray& list);
    // The glyph of a drive kind; empty for a kind that is not supported.
    static VFoundation::SString GlyphForDriveKind(int32_t kind);

    // ---- Entry edits and tests
    bool RemoveItemsFromBrowserObjectArrays(const BrowserObject& entry) override;
    void SetColourOfBrowserObject(const BrowserObject& entry, const VCtrl::VColour& colour) override;
    void SetNameOfBrowserObject(const BrowserObject& entry, const VFoundation::SString& name) override;
    bool IsFileTypeSupported(const VFoundation::VFileInfo& item) override;
    VFoundation::SString GetFileIconString(const VFoundation::VFileInfo& item) override;
    VFoundation::VObjectRef<VCtrl::VFont> GetIconFont() override;
    VFoundation::SString GetFileTypeDescription(const VFoundation::VFileInfo& item) override;
    bool IsFolderInFavourites(const VFoundation::VFileInfo& item) override;
    bool IsFolderSliceable(const VFoundation::SString& path) override;
    // The browser's own icon font, handed to the entries.
    const VFoundation::VObjectRef<VCtrl::VFont>& GetBrowserIconFont() const { return m_iconFont; }

    // ---- Shortlists. Names from outside (typed, renamed, a dropped file's)
    // become one safe file name in the shortlists folder; a file is never
    // replaced: a taken name gets the next free " %d" counter.
    static constexpr int kMaximumNameTries = 10000;
    // Export copies no deeper than this below a listed folder.
    static constexpr int kMaximumExportDepth = 32;
    static constexpr const char kExportPrompt[] = "Please choose a location to export to";
    static constexpr const char kExportButton[] = "Export";
    VFoundation::SString CreateNewShortlist() override;
    VFoundation::SString CreateNewShortlist(const VFoundation::SString& name) override;
    void AddToShortlist(const FileInfoArray& items, const VFoundation::SString& name) override;
    void RemoveFromShortlist(const FileInfoArray& items, const VFoundation::SString& name) override;
    VFoundation::VObjectRef<FileInfoArray> GetShortlistContents(const VFoundation::SString& name) override;
    void ExportShortlist(const VFoundation::SString& name, bool addToFavourites) override;
    // Move the named file to the new name in its folder and return the path
    // it now has (the old one when the move failed).
    VFoundation::SString ChangeShortlistName(const VFoundation::SString& newName, const VFoundation::SString& oldName);
    VFoundation::SString ChangeSearchName(const VFoundation::SString& newName, const VFoundation::SString& oldName);
    // The shortlist file of that name (made safe) in the shortlists folder.
    static VFoundation::SString ShortlistPathFor(const VFoundation::SString& name);

    // ---- Observers: told in registration order from a copy of the list;
    // one unregistered meanwhile is not told.
    int RegisterChangeDelegate(IBrowserChangeDelegate* observer) override;
    void UnRegisterChangeDelegate(IBrowserChangeDelegate* observer) override;

    // ---- Navigation. Pseudo paths ("No-Path", "Search-Path",
    // "Shortlist-Path<name>") never enter the history.
    static constexpr const char kListingFailedLine[] = "%s, Failed to aquire directory contents for path %s\n";
    static bool IsPseudoPath(const VFoundation::SString& path);
    void NavigateToLastRegistryLocation() override;
    void RefreshCurrentPath() override;
    // Aborts a running search; a path that is no folder shows Documents.
    void NavigateToPath(const VFoundation::SString& path, bool flag) override;
    void NavigateToParentOfPath() override;
    const FileInfoArray& GetCurrentPathData() override { return m_currentItems; }
    const VFoundation::VString& GetCurrentPath() const override { return m_currentPath; }
    VFoundation::SString GetPreviousLocation() override;
    VFoundation::SString GetNextLocation() override;
    void MoveToNextLocation() override;
    void MoveToPreviousLocation() override;
    bool HasNextLocations() override { return !m_forwardHistory.empty(); }
    bool HasPreviousLocations() override { return !m_backHistory.empty(); }
    void SetSearchFilter(const VFoundation::SString& text) override;
    const VFoundation::VString& GetSearchFilter() override { return m_searchFilter; }
    void DisplaySearchResults(const VFoundation::SString& savedSearchPath) override;
    void DisplaySearchResults(const VFoundation::VObjectRef<FileInfoArray>& results) override;
    void DisplayShortlist(const VFoundation::SString& name) override;
    const std::vector<VFoundation::SString>& GetBackHistory() const { return m_backHistory; }
    const std::vector<VFoundation::SString>& GetForwardHistory() const { return m_forwardHistory; }
    BrowserSearchController* GetSearchController() override { return m_searchController.get(); }
    void GetDisplayFilteringOptions(bool* flags) override;
    void SetDisplayFilteringOptions(const bool* flags) override;
    VFoundation::SString DisplayTypeToString(EBrowserViewTypes type) override;

    // ---- Preview, load and drop: decided here, done by the allocation
    // manager; nothing without it or without an editor delegate.
    static constexpr const char kNoFreeLayerAlert[] = "No available layers on selected pad!";
    static constexpr int kLayerCodeFirstLayer = 9;
    static constexpr int kLayerCodeFirstFreeLayer = 10;
    void HandleFileClick(const VFoundation::VFileInfo& item, bool useFirstFreeLayer, bool load) override;
    void HandleLoadRequest(const VFoundation::VFileInfo& item, int pad) override;
    void HandleLoadRequest(const std::vector<FileTarget>& requests) override;
    void HandleDragAndDrop(const VFoundation::VFileInfo& item, int engine, int index, int layerCode) override;
    Port* GetMessagePort() override { return m_port; }
    // Master (1) without an editor delegate.
    int32_t GetPreviewOutputLocation() override;
    bool IsDragAndDropPermitted() override;
    IAllocationManager* GetAllocationManager() override { return m_allocation; }

    void VolumesChanged() override;

private:
    enum class Change
    {
        kNone,
        kContentPacks,
        kFavourites,
        kSearches,
        kShortlists,
        kPath,
        kSearchFilter,
    };

    // The new entry's kind, glyph and font set up for the path.
    VFoundation::VObjectRef<BrowserObject> MakeEntry(bool contentPack, const char* glyph,
                                                     const VFoundation::SString& path) const;
    Change ChangeOf(const BrowserObjectArray& list) const;
    void ReadDisplaySwitches();
    void WriteDisplaySwitches() const;
    void WriteLastLocation() const;
    // Navigation steps.
    void RecordCurrentPath(std::vector<VFoundation::SString>& history) const;
    void ShowPath(const VFoundation::SString& path);
    // False, with the log line and no notice, when the folder cannot be listed.
    bool ListCurrentItems();
    void HideByDisplaySwitches();
    // The items, in listing order, that a pass collected.
    void RemoveCollected(const std::vector<VFoundation::VFileInfo*>& removals);
    void DisplayShortlistItems(const VFoundation::SString& name, bool record);
    void ShowItems(const VFoundation::SString& pseudoPath, const VFoundation::VObjectRef<FileInfoArray>& items);
    // Hand-off helpers: -1 when the pad is missing or full.
    int FirstFreeLayer(int engine, int pad) const;
    int SelectedLayer(int engine, int pad) const;
    // Shortlist files.
    static bool WriteShortlistFile(const VFoundation::SString& path, const FileInfoArray& items);
    static bool ReadShortlistFile(const VFoundation::SString& path, FileInfoArray& items);
    VFoundation::SString RenameConfined(const VFoundation::SString& newName, const VFoundation::SString& oldName,
                                        const VFoundation::SString& folder, const char* extension);
    void Notify(Change change);
    bool SaveListOf(const BrowserObjectArray& list);
    // The first entry equal to `entry` in favourites, searches, shortlists
    // and content packs; null when none is.
    BrowserObject* FindEntry(const BrowserObject& entry, BrowserObjectArray*& holder);
    // Deletes a saved search's or shortlist's file only when the path, links
    // not followed, names a file directly inside `folder` with `extension`.
    static void DeleteConfinedFile(const VFoundation::SString& path, const VFoundation::SString& folder,
                                   const char* extension);

    VFoundation::VObjectRef<BrowserSearchController> m_searchController;
    AudioFileManager* m_audioFiles = nullptr;
    Port* m_port = nullptr;
    IAllocationManager* m_allocation = nullptr;

    BrowserObjectArray m_contentPacks;
    BrowserObjectArray m_places;
    BrowserObjectArray m_drives;
    BrowserObjectArray m_favourites;
    BrowserObjectArray m_searches;
    BrowserObjectArray m_shortlists;
    VFoundation::VObjectRef<VCtrl::VFont> m_iconFont;

    std::vector<IBrowserChangeDelegate*> m_observers;
    // Databases whose unreadable file could not be moved aside: never
    // written over.
    std::vector<VFoundation::SString> m_unsavableDatabases;

    VFoundation::VString m_currentPath;
    FileInfoArray m_currentItems;
    VFoundation::VString m_searchFilter;
    std::vector<VFoundation::SString> m_backHistory;
    std::vector<VFoundation::SString> m_forwardHistory;
    bool m_displaySwitches[kNumberOfViewTypes];
};
