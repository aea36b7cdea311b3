#pragma once
// The standalone's audio preferences: sample rate, buffer size, the input
// and output devices and the channel pair the instrument uses. It keeps no
// settings: every choice goes to its delegate (the shell), which restarts
// the stream, and the window shows what the delegate answers. Its layout is
// the skin the instrument names. Main thread.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPanel.h"
#include "CtrlPopupButton.h"
#include "CtrlTableView.h"
#include "IAudioOptionsDelegate.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

#include <vector>

class AudioOptionsWindow : public VCtrl::VWindow, public VCtrl::VWindowDelegate, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(AudioOptionsWindow)

    static constexpr int kIOInputs = 0;

    // Makes no native window yet: InitialiseWindow with Attributes() does.
    explicit AudioOptionsWindow(IAudioOptionsDelegate* delegate);
    // "Audio preferences", of the skin record's size.
    const VCtrl::VWindowAttributes& Attributes() const { return m_windowAttributes; }
    ~AudioOptionsWindow() override;

    bool CreateControls() override;
    // The controls in a root of the caller's (the window's own, or one drawn
    // off-screen); true, also when the skin path is empty and it stays empty.
    bool BuildControls(VCtrl::Ctrl& root);
    // The close button hides the window; the shell keeps it.
    bool WindowClosed(VCtrl::VWindow* window) override;
    void WindowOpened(VCtrl::VWindow*) override {}
    // Rebuilds the channel table one tick after a change asked for it.
    void ATC_Tick() override;

    void UpdateAll();
    void UpdateSampleRateComboBox();
    void UpdateBlocksizeComboBox();
    void UpdateInputDeviceComboBox();
    void UpdateOutputDeviceComboBox();
    void UpdateIOTable();

    // The buffer sizes offered, in item order.
    static const std::vector<int>& BlockSizes();

    VCtrl::CtrlPopupButton* SampleRatePopup() const { return m_sampleRate.get(); }
    VCtrl::CtrlPopupButton* BufferSizePopup() const { return m_bufferSize.get(); }
    VCtrl::CtrlPopupButton* InputPopup() const { return m_inDevice.get(); }
    VCtrl::CtrlPopupButton* OutputPopup() const { return m_outDevice.get(); }
    VCtrl::CtrlButtonGroup* IOSwitch() const { return m_ioGroup.get(); }
    VCtrl::CtrlTableView* ChannelTable() const { return m_ioTable.get(); }
    VCtrl::CtrlButton* RefreshButton() const { return m_refresh.get(); }
    VCtrl::CtrlButton* CloseButton() const { return m_close.get(); }
    bool TableRefreshPending() const { return m_tableRefresh; }

private:
    void OnRefresh();
    void OnClose();
    void OnSettingsChanged();
    void OnChannelChanged(int row, int rows, bool outputs);

    IAudioOptionsDelegate* m_delegate; // not owned
    VCtrl::VWindowAttributes m_windowAttributes;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_panel;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_sampleRate;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_bufferSize;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_inDevice;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_outDevice;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_close;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_refresh;
    VFoundation::VObjectRef<VCtrl::CtrlButtonGroup> m_ioGroup;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_ioTable;
    // Made on first use and kept for the window's life.
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_enabledColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_descriptionColumn;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_checkBoxStyle;
    bool m_tableRefresh = false;
};
