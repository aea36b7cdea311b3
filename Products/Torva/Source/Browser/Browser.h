#pragma once
// The browser page of the editor's utility column: the header with the
// search box on top, the advanced search pane that slides in under it, the
// breadcrumb with the two location buttons, and a split view holding the
// source list above the file-list pane. The page wires the five panels to
// one browser controller, hands the browser's editor messages to the pane,
// slides the search pane open and shut, springs a splitter dragged shut back
// open, follows the selected pad's remembered folder when asked to, and
// disables its panels during MIDI learn. Editor thread only.

#include "CtrlPanel.h"
#include "CtrlSplitterPanel.h"
#include "EditorDelegateUser.h"
#include "Message.h"
#include "PortRegistration.h"

#include <memory>

namespace VCtrl {
class Animation;
class CtrlButton;
class CtrlEvent;
} // namespace VCtrl

class BrowserHeader;
class BrowserPane;
class BrowserPathNavigator;
class BrowserSearchPane;
class BrowserSourceList;
class IBrowserDelegate;

class Browser : public VCtrl::CtrlPanel, public VMessaging::IMessageHandler, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(Browser)

    static constexpr const char kSkinFolder[] = "Browser";
    static constexpr const char kSkinName[] = "Browser.skin";
    static constexpr int kSearchPaneHeight = 125;
    static constexpr float kSlideMs = 750.0f;
    static constexpr float kSpringBackSeconds = 0.1f;

    // Without a class record the page's own is used.
    explicit Browser(IBrowserDelegate* delegate = nullptr,
                     const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style = VFoundation::VObjectRef<VCtrl::CtrlStyle>(),
                     VFoundation::VClass* cls = nullptr);
    // Leaves the port and the spring-back timer's list.
    ~Browser() override;

    // Passes the delegate to the header and the pane, then registers for the
    // instrument's messages and the playback notices.
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    // Shown and enabled; with a root, the panels follow its learn state.
    void SetUserEnableState(bool enabled) override;

    // Open exactly while the pane is taller than 0.
    bool IsSearchPaneOpen() const;
    // Slides the pane, the breadcrumb, the location buttons and the split
    // view over 750 ms; nothing when the pane is (or is going) that way.
    void DoToggleSearchPane(bool open);
    // The breadcrumb's and the split view's top edges for that state.
    void SetSubPanelResizeModes(bool open);

    // For the shell and tests.
    IBrowserDelegate* GetBrowserDelegate() const { return m_browserDelegate; }
    VCtrl::CtrlSplitterPanel* GetSplitView() const { return m_splitView.get(); }
    BrowserSourceList* GetSourceList() const { return m_sourceList.get(); }
    BrowserHeader* GetHeader() const { return m_header.get(); }
    BrowserPane* GetPane() const { return m_pane.get(); }
    BrowserPathNavigator* GetNavigator() const { return m_navigator.get(); }
    BrowserSearchPane* GetSearchPane() const { return m_searchPane.get(); }
    VCtrl::CtrlButton* GetNextLocationButton() const { return m_nextLocation; }
    VCtrl::CtrlButton* GetPreviousLocationButton() const { return m_previousLocation; }
    bool IsFollowingPads() const { return m_padsTrackBrowser; }
    int GetRememberedSplitterPosition() const { return m_rememberedSplitterPosition; }
    // The running slide, or null.
    const std::shared_ptr<VCtrl::Animation>& GetSlide() const { return m_slide; }

protected:
    // A page leaving its root ends its slide there: the block holds the panels,
    // and a root or page freed later must not free them after their controller.
    void AboutToBeDisconnectedFromRoot() override;

private:
    void FinishSlide();
    void ConnectChildren();
    void SplitViewRectChanged(const VCtrl::CtrlEvent& event);
    void ReadPadsTrackBrowser();
    void FollowSelectedPad();
    void EnableForLearnState(bool learning, bool withPane);
    int HeaderBottom() const;
    // Run by the shared timer: every page that asked gets its splitter back.
    static void SpringBackWaitingPages();

    IBrowserDelegate* m_browserDelegate = nullptr; // not owned
    VFoundation::VObjectRef<VCtrl::CtrlSplitterPanel> m_splitView;
    VFoundation::VObjectRef<BrowserSourceList> m_sourceList;
    VFoundation::VObjectRef<BrowserHeader> m_header;
    VFoundation::VObjectRef<BrowserPane> m_pane;
    VFoundation::VObjectRef<BrowserPathNavigator> m_navigator;
    VFoundation::VObjectRef<BrowserSearchPane> m_searchPane;
    bool m_padsTrackBrowser = false;
    int m_rememberedSplitterPosition = -1;
    VCtrl::CtrlButton* m_nextLocation = nullptr;     // a child of the page
    VCtrl::CtrlButton* m_previousLocation = nullptr; // a child of the page
    std::shared_ptr<VCtrl::Animation> m_slide;
    bool m_slidingOpen = false;
    PortRegistration m_mainRegistration;
    PortRegistration m_playbackRegistration;
};
