#pragma once
// One row's Name cell in the browser's file list: the kind's glyph, the name,
// the no-slice star, the load bar, a content pack's small icon, and grey
// text once a press found the file gone. Editor thread.

#include "CtrlCell.h"
#include "LayoutString.h"
#include "VFileInfo.h"
#include "VFont.h"
#include "VImage.h"

#include <string>
#include <unordered_map>

class IBrowserDelegate;

// What the rows of one listing share, so that a folder's pack icon is read
// and its sliceability asked once per listing, not per row per draw.
struct BrowserFileListCache
{
    std::unordered_map<std::string, VFoundation::VObjectRef<VCtrl::VImage>> packIcons;
    std::unordered_map<std::string, bool> sliceable;
    void Clear()
    {
        packIcons.clear();
        sliceable.clear();
    }
};

class BrowserFileListItem : public VCtrl::CtrlCell
{
public:
    V_DECLARE_CLASS(BrowserFileListItem)

    explicit BrowserFileListItem(VFoundation::VClass* cls = nullptr);
    ~BrowserFileListItem() override;

    void SetBrowserDelegate(IBrowserDelegate* delegate) { m_browserDelegate = delegate; }
    // Not owned; without one every row asks for itself.
    void SetCache(BrowserFileListCache* cache) { m_cache = cache; }
    void SetEntry(const VFoundation::VObjectRef<VFoundation::VFileInfo>& entry) { m_entry = entry; }
    const VFoundation::VObjectRef<VFoundation::VFileInfo>& GetEntry() const { return m_entry; }

    // Icon, font, name and pack icon from the delegate and the entry.
    void UpdateFromDelegate();
    void SetLoadingPercentage(float percentage);
    float GetLoadingPercentage() const { return m_loadingPercentage; }
    void PreviewStarted();
    void PreviewStopped();
    bool IsPreviewing() const { return m_previewing; }
    bool FileExists() const { return m_fileExists; }
    const VFoundation::SString& GetName() const override { return m_name; }
    bool HasPackIcon() const { return static_cast<bool>(m_packIcon); }

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawNoSlice(VCtrl::GraphicsContext& context);

    // The star's outline in cell coordinates: centre (10, 8), one point up.
    static constexpr int kStarPoints = 11;
    static const float kStarX[kStarPoints];
    static const float kStarY[kStarPoints];

private:
    // A pressed file that has gone greys its row; folders are never tested.
    void CheckFileExists();

    bool IsSliceable(const VFoundation::SString& folder);

    IBrowserDelegate* m_browserDelegate = nullptr; // not owned
    BrowserFileListCache* m_cache = nullptr;       // not owned
    VFoundation::VObjectRef<VCtrl::VImage> m_packIcon;
    VFoundation::VObjectRef<VFoundation::VFileInfo> m_entry;
    VFoundation::SString m_name;
    bool m_fileExists = true;
    float m_loadingPercentage = 0.0f;
    bool m_previewing = false;
    VCtrl::LayoutString m_nameLayout;
    VFoundation::VObjectRef<VCtrl::VFont> m_iconFont;
    VCtrl::LayoutString m_iconLayout;
};
