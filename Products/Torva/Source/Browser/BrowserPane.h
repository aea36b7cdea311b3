#pragma once
// The file-list half of the browser page: the file list with the buttons
// around it (next and previous file, refresh, enter, parent, the auto-load,
// slice and auto-preview switches, preview play/stop, preview volume) and
// the page's two location buttons. Each control becomes a call on the
// browser controller or the allocation manager, or a message to the audio
// thread; learned controllers fire the same actions through the editor
// messages the page forwards. The pane keeps no state of its own: switches
// show the allocation manager, the slider the instrument's preview volume.
// Editor thread only.

#include "CtrlButton.h"
#include "CtrlPanel.h"
#include "CtrlSlider.h"
#include "EditorDelegateUser.h"
#include "IBrowserChangeDelegate.h"
#include "IBrowserInterfaceDelegate.h"
#include "ICtrlToolTipProvider.h"
#include "ILearnDelegate.h"
#include "Message.h"

class BrowserFileList;
class BrowserPathNavigator;
class IAllocationManager;
class IBrowserDelegate;

class BrowserPane : public VCtrl::CtrlPanel,
                    public IBrowserChangeDelegate,
                    public IBrowserInterfaceDelegate,
                    public EditorDelegateUser,
                    public ILearnDelegate,
                    public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(BrowserPane)

    static constexpr const char kSkinFolder[] = "Browser";
    static constexpr const char kSkinName[] = "FileList.skin";
    // Drawn in the instrument's icon family (in the browser's these points are places).
    static constexpr const char kStartGlyph[] = "\xEE\xA4\x83"; // U+E903
    static constexpr const char kStopGlyph[] = "\xEE\xA4\x84";  // U+E904
    static constexpr const char kStartName[] = "Start Preview of the selected file";
    static constexpr const char kStopName[] = "Stop Preview of the selected file";
    static constexpr const char kBindingPath[] = "Browser";

    explicit BrowserPane(VFoundation::VClass* cls = nullptr);
    ~BrowserPane() override;

    // Given by the page; either may be null. The pane answers their tooltips.
    void SetNextPreviousLocationButtons(VCtrl::CtrlButton* next, VCtrl::CtrlButton* previous);
    void SetNavigator(BrowserPathNavigator* navigator);
    void SetDelegate(IBrowserDelegate* delegate);
    // Registers the twelve learnable controls, then shows the preview volume.
    void SetDelegate(IEditorDelegate* delegate) override;
    // The page forwards the browser's editor messages.
    void HandleMessage(VMessaging::Message* message);

    // IBrowserInterfaceDelegate
    void SelectNextFile() override;
    void SelectPreviousFile() override;
    void EnterSelectedFileFolder() override;

    // IBrowserChangeDelegate: only the path change acts.
    void BrowserPathDidChange() override;
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override {}
    void FavouritesDidChange() override {}
    void SearchesDidChange() override {}
    void ShortlistsDidChange() override {}
    void SearchFilterDidChange() override {}

    void UpdateFileLoadProgress(const VFoundation::VString& path, float progress);
    void PreviewStarted(const VFoundation::SString& path);
    void PreviewStopped();
    void UpdateStopButtonState();

    // ICtrlToolTipProvider, for the location buttons.
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    // ILearnDelegate
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    // For the page and tests.
    BrowserFileList* GetFileList() const { return m_fileList.get(); }
    VCtrl::CtrlButton* GetNextFileButton() const { return m_nextFileButton; }
    VCtrl::CtrlButton* GetPreviousFileButton() const { return m_previousFileButton; }
    VCtrl::CtrlButton* GetNextLocationButton() const { return m_nextLocationButton; }
    VCtrl::CtrlButton* GetPreviousLocationButton() const { return m_previousLocationButton; }
    VCtrl::CtrlButton* GetRefreshButton() const { return m_refreshButton; }
    VCtrl::CtrlButton* GetEnterButton() const { return m_enterButton; }
    VCtrl::CtrlButton* GetParentButton() const { return m_parentButton; }
    VCtrl::CtrlButton* GetPreviewButton() const { return m_previewButton; }
    VCtrl::CtrlButton* GetAutoAllocateButton() const { return m_autoAllocateButton; }
    VCtrl::CtrlButton* GetSliceModeButton() const { return m_sliceModeButton; }
    VCtrl::CtrlButton* GetStopButton() const { return m_stopButton; }
    VCtrl::CtrlSlider* GetPreviewVolume() const { return m_previewVolume; }
    BrowserPathNavigator* GetNavigator() const { return m_navigator.get(); }
    IBrowserDelegate* GetBrowserDelegate() const { return m_browserDelegate; }

private:
    void ConnectControls();
    IAllocationManager* GetAllocationManager() const;
    bool IsAutoPreviewOn() const;
    bool IsLearning() const;
    void RefreshLocationButtons();
    void ShowStopGlyph(bool stop);
    void MoveLocation(bool next);
    void PreviewVolumeChanged();
    void PreviewVolumeDoubleClicked();
    void StopButtonChanged();
    void PostToSynth(uint32_t type, const VFoundation::SValue& value0 = {});

    IBrowserDelegate* m_browserDelegate = nullptr; // not owned
    IBrowserInterfaceDelegate* m_fileListInterface = nullptr;
    VFoundation::VObjectRef<BrowserFileList> m_fileList;
    VCtrl::CtrlButton* m_nextFileButton = nullptr;
    VCtrl::CtrlButton* m_previousFileButton = nullptr;
    VCtrl::CtrlButton* m_nextLocationButton = nullptr;
    VCtrl::CtrlButton* m_previousLocationButton = nullptr;
    VCtrl::CtrlButton* m_refreshButton = nullptr;
    VCtrl::CtrlButton* m_enterButton = nullptr;
    VCtrl::CtrlButton* m_parentButton = nullptr;
    VCtrl::CtrlButton* m_previewButton = nullptr;
    VCtrl::CtrlButton* m_autoAllocateButton = nullptr;
    VCtrl::CtrlButton* m_sliceModeButton = nullptr;
    VCtrl::CtrlButton* m_stopButton = nullptr;
    VCtrl::CtrlSlider* m_previewVolume = nullptr;
    VFoundation::VObjectRef<BrowserPathNavigator> m_navigator;
};
