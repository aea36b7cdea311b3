#pragma once
// What the browser panels, the pad editor and the slicer page see of the
// browser controller. Editor thread only; nothing here locks.

#include "IAllocationManager.h"
#include "Message.h"
#include "MessagePort.h"
#include "SString.h"
#include "VColour.h"
#include "VFileInfo.h"
#include "VFont.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>
#include <vector>

class BrowserObject;
class BrowserSearchController;
class IBrowserChangeDelegate;

class IBrowserDelegate
{
public:
    using BrowserObjectArray = VFoundation::VObjectArrayTmpl<BrowserObject>;
    using FileInfoArray = VFoundation::VObjectArrayTmpl<VFoundation::VFileInfo>;
    using PathArray = VFoundation::VObjectArrayTmpl<VFoundation::VString>;
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;
    using FileTarget = IAllocationManager::FileTarget;

    // The kinds of items the lists show or hide, in the order of the display switches.
    enum EBrowserViewTypes : int
    {
        kViewAudio = 0,
        kViewPresets,
        kViewEngines,
        kViewKits,
        kViewPads,
        kViewPatterns,
        kViewPatternBank,
        kViewMIDI,
        kViewVexoKit,
        kViewVexoPattern,
        kViewVexoPatternBank,
        kViewVexoPresets,
        kViewFolders,
        kViewSampleFolders,
        kNumberOfViewTypes, // 14
    };

    virtual ~IBrowserDelegate() = default;

    // The category lists: each appends references to the caller's list.
    virtual bool GetContentPackBrowserObjects(BrowserObjectArray& list) = 0;
    virtual bool GetPlacesBrowserObjects(BrowserObjectArray& list) = 0;
    virtual bool GetDriveBrowserObjects(BrowserObjectArray& list) = 0;
    virtual bool GetFavouriteBrowserObjects(BrowserObjectArray& list) = 0;
    virtual bool GetSearchBrowserObjects(BrowserObjectArray& list) = 0;
    virtual bool GetShorlistBrowserObjects(BrowserObjectArray& list) = 0;
    // False for a name that is no category.
    virtual bool GetBrowserObjectsOfType(BrowserObjectArray& list, const VFoundation::SString& category) = 0;
    virtual bool AddItemsToBrowserObjectArrays(const VFoundation::SString& category, const PathArray& paths) = 0;
    virtual bool AddItemsToBrowserObjectArrays(const VFoundation::SString& category, const FileInfoArray& items) = 0;
    // Entries are found by equality in favourites, searches, shortlists and content packs.
    virtual bool RemoveItemsFromBrowserObjectArrays(const BrowserObject& entry) = 0;
    virtual void SetColourOfBrowserObject(const BrowserObject& entry, const VCtrl::VColour& colour) = 0;
    virtual void SetNameOfBrowserObject(const BrowserObject& entry, const VFoundation::SString& name) = 0;
    virtual bool IsFileTypeSupported(const VFoundation::VFileInfo& item) = 0;
    virtual VFoundation::SString GetFileIconString(const VFoundation::VFileInfo& item) = 0;
    virtual VFoundation::VObjectRef<VCtrl::VFont> GetIconFont() = 0;
    virtual VFoundation::SString GetFileTypeDescription(const VFoundation::VFileInfo& item) = 0;
    virtual bool IsFolderInFavourites(const VFoundation::VFileInfo& item) = 0;
    virtual bool IsFolderSliceable(const VFoundation::SString& path) = 0;

    // Shortlists.
    virtual VFoundation::SString CreateNewShortlist() = 0;
    virtual VFoundation::SString CreateNewShortlist(const VFoundation::SString& name) = 0;
    virtual void AddToShortlist(const FileInfoArray& items, const VFoundation::SString& name) = 0;
    virtual void RemoveFromShortlist(const FileInfoArray& items, const VFoundation::SString& name) = 0;
    virtual VFoundation::VObjectRef<FileInfoArray> GetShortlistContents(const VFoundation::SString& name) = 0;
    virtual void ExportShortlist(const VFoundation::SString& name, bool addToFavourites) = 0;

    // Observers: registering twice keeps one registration; the result is its position.
    virtual int RegisterChangeDelegate(IBrowserChangeDelegate* observer) = 0;
    virtual void UnRegisterChangeDelegate(IBrowserChangeDelegate* observer) = 0;

    // Navigation and the current items.
    virtual void NavigateToLastRegistryLocation() = 0;
    virtual void RefreshCurrentPath() = 0;
    virtual void NavigateToPath(const VFoundation::SString& path, bool flag) = 0;
    virtual void NavigateToParentOfPath() = 0;
    virtual const FileInfoArray& GetCurrentPathData() = 0;
    virtual const VFoundation::VString& GetCurrentPath() const = 0;
    virtual VFoundation::SString GetPreviousLocation() = 0;
    virtual VFoundation::SString GetNextLocation() = 0;
    virtual void MoveToNextLocation() = 0;
    virtual void MoveToPreviousLocation() = 0;
    virtual bool HasNextLocations() = 0;
    virtual bool HasPreviousLocations() = 0;
    virtual void SetSearchFilter(const VFoundation::SString& text) = 0;
    virtual const VFoundation::VString& GetSearchFilter() = 0;
    virtual void DisplaySearchResults(const VFoundation::SString& savedSearchPath) = 0;
    virtual void DisplaySearchResults(const VFoundation::VObjectRef<FileInfoArray>& results) = 0;
    virtual void DisplayShortlist(const VFoundation::SString& name) = 0;
    // The browser controller always has one.
    virtual BrowserSearchController* GetSearchController() = 0;
    // Both do nothing without an array of kNumberOfViewTypes flags.
    virtual void GetDisplayFilteringOptions(bool* flags) = 0;
    virtual void SetDisplayFilteringOptions(const bool* flags) = 0;
    virtual VFoundation::SString DisplayTypeToString(EBrowserViewTypes type) = 0;

    // Preview, load and drop through the allocation manager.
    virtual void HandleFileClick(const VFoundation::VFileInfo& item, bool useFirstFreeLayer, bool load) = 0;
    virtual void HandleLoadRequest(const VFoundation::VFileInfo& item, int pad) = 0;
    virtual void HandleLoadRequest(const std::vector<FileTarget>& requests) = 0;
    virtual void HandleDragAndDrop(const VFoundation::VFileInfo& item, int engine, int index, int layerCode) = 0;
    virtual Port* GetMessagePort() = 0;
    virtual int32_t GetPreviewOutputLocation() = 0;
    virtual bool IsDragAndDropPermitted() = 0;
    virtual IAllocationManager* GetAllocationManager() = 0;

    // A volume was mounted or unmounted: the drives are rebuilt.
    virtual void VolumesChanged() = 0;
};
