#pragma once
// The standalone's audio preferences: sample rate, buffer size, the input
// and output devices and the channel pair the instrument uses. It keeps no
// settings: every choice goes to its delegate (the shell), which restarts
// the stream, and the window shows what the delegate answers. Its layout is
// the skin the instrument names. Main thread.

#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "IAudioOptionsDelegate.h"
#include "OptionsWindowParts.h"

#include <vector>

class AudioOptionsWindow : public OptionsWindowParts::WindowBase
{
public:
    V_DECLARE_CLASS(AudioOptionsWindow)

    static constexpr int kIOInputs = 0;

    // "Audio preferences", of the skin record's size.
    explicit AudioOptionsWindow(IAudioOptionsDelegate* delegate);

    bool BuildControls(VCtrl::Ctrl& root) override;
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
    bool TableRefreshPending() const { return m_tableRefresh; }

private:
    AudioOptionsWindow(IAudioOptionsDelegate* delegate, const VendorSkinRecord& skin);
    VCtrl::VWindow* OwnerWindow() const override;
    void OnRefresh() override;
    void OnSettingsChanged();
    void OnChannelChanged(int row, int rows, bool outputs);

    IAudioOptionsDelegate* m_delegate; // not owned
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_sampleRate;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_bufferSize;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_inDevice;
    VFoundation::VObjectRef<VCtrl::CtrlPopupButton> m_outDevice;
    VFoundation::VObjectRef<VCtrl::CtrlButtonGroup> m_ioGroup;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_ioTable;
    // Made on first use and kept for the window's life.
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_enabledColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_descriptionColumn;
    bool m_tableRefresh = false;
};
