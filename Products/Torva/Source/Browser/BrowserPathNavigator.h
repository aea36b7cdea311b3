#pragma once
// The breadcrumb bar over the file list: one button per folder of the
// current path, clicked to go there, right-clicked for that folder's menu
// (slice information, slicing permission, copy path, reveal, favourites).
// A path too long for the bar loses its leading folders into one ".."
// button. Buttons are made on demand and reused; their ids are the indices
// of the segments they stand for. Editor thread only.

#include "CtrlButton.h"
#include "CtrlPanel.h"
#include "ICtrlListener.h"
#include "SString.h"
#include "TRect.h"
#include "VString.h"

#include <vector>

class IBrowserDelegate;

class BrowserPathNavigator : public VCtrl::CtrlPanel, public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(BrowserPathNavigator)

    static constexpr const char kEllipsisText[] = "..";
    static constexpr const char kParentDisplayName[] = "Navigate to parent folder";
    static constexpr const char kNoSliceSuffix[] = " (No slice)";
    static constexpr const char kSearchResultsText[] = "Search Results";
    static constexpr const char kDeleteSliceInfoItem[] = "Delete all slice information in this folder";
    static constexpr const char kDeleteSliceInfoQuestion[] =
        "Are you sure you want to remove the slice information for all the files in this folder? This action cannot "
        "be undone!\nDefault slice information in REX files is retained (the REX file is not changed) and any audio "
        "data will remain unchanged. Are you sure you wish to proceed?";
    static constexpr const char kDisallowSlicingItem[] = "Disallow slicing of files in this folder";
    static constexpr const char kAllowSlicingItem[] = "Allow slicing of files in this folder";
    static constexpr const char kNoSliceFileAlert[] =
        "Could not create no slice file in this location. Do you have right permission for this location?";
    static constexpr const char kCopyPathItem[] = "Copy path";

    struct Segment
    {
        VFoundation::SString name;
        int width = 0;
    };

    explicit BrowserPathNavigator(VFoundation::VClass* cls = nullptr);
    ~BrowserPathNavigator() override;

    // Not owned; the page sets it.
    void SetBrowserDelegate(IBrowserDelegate* delegate) { m_browserDelegate = delegate; }
    IBrowserDelegate* GetBrowserDelegate() const { return m_browserDelegate; }

    void SetDisplayPath(const VFoundation::VString& path);
    using VCtrl::CtrlPanel::SetRect;
    void SetRect(int x, int y, int width, int height) override;

    void DividePath();
    void UpdatePath();
    // Index k leads to segment k's folder, -1 deletes every component.
    void NavigateToPathIndex(int index);
    // The folder the button of that id stands for: the display path cut as
    // NavigateToPathIndex cuts it; the display path itself without segments.
    VFoundation::SString FolderForIndex(int index) const;
    // The folder menu of a button, in the root's option menu at the point.
    void ShowFolderMenu(VCtrl::CtrlButton* button, const VCtrl::TPoint<int>& point);

    VCtrl::CtrlButton* ConstructButton(int index, const VCtrl::TRect<int>& rect, const VFoundation::VString& text,
                                       const VFoundation::VString& displayName, bool, bool, bool);

    // ICtrlListener, for the buttons' events.
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void Draw(VCtrl::GraphicsContext& context) override;

    // For tests, benchmarks and the pane.
    const VFoundation::SString& GetDisplayPath() const { return m_displayPath; }
    const std::vector<Segment>& GetSegments() const { return m_segments; }
    int GetTotalWidth() const { return m_totalWidth; }
    VCtrl::TSize<int> GetEllipsisSize() const { return m_ellipsisSize; }
    // Every button made so far, shown or hidden, in creation order.
    std::vector<VCtrl::CtrlButton*> GetButtons() const;

private:
    void MeasureEllipsis();
    int TextWidth(const VFoundation::SString& text) const;
    void PlaceButton(VCtrl::CtrlButton* button, int id, const VCtrl::TRect<int>& rect, const VFoundation::SString& text,
                     const VFoundation::SString& displayName, bool value);
    bool IsNoPath() const;

    IBrowserDelegate* m_browserDelegate = nullptr; // not owned
    VFoundation::SString m_displayPath;
    std::vector<Segment> m_segments;
    int m_totalWidth = 0;
    VCtrl::TSize<int> m_ellipsisSize;
};
