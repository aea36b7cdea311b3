#pragma once
// The standalone's MIDI preferences: the inputs, each with an Enable and a
// Clock box, the outputs of which one is chosen, and whether the shell
// follows MIDI clock. It keeps no settings: every click goes to its
// delegate (the shell) and the tables show the delegate's answers one tick
// later. Its layout is the skin the instrument names. Main thread.

#include "IMIDIOptionsDelegate.h"
#include "OptionsWindowParts.h"

class MIDIOptionsWindow : public OptionsWindowParts::WindowBase
{
public:
    V_DECLARE_CLASS(MIDIOptionsWindow)

    // "MIDI preferences", of the skin record's size.
    explicit MIDIOptionsWindow(IMIDIOptionsDelegate* delegate);

    bool BuildControls(VCtrl::Ctrl& root) override;
    // Rebuilds a table one tick after a click in it.
    void ATC_Tick() override;

    void UpdateOutputDevices();
    void UpdateInputDevices();

    VCtrl::CtrlTableView* InputTable() const { return m_inputTable.get(); }
    VCtrl::CtrlTableView* OutputTable() const { return m_outputTable.get(); }
    VCtrl::CtrlButton* SyncButton() const { return m_sync.get(); }

private:
    MIDIOptionsWindow(IMIDIOptionsDelegate* delegate, const VendorSkinRecord& skin);
    VCtrl::VWindow* OwnerWindow() const override;
    void OnRefresh() override;
    // A row built before the device list changed under it asks nothing of
    // an input that is gone.
    bool HasInput(int index) const;

    IMIDIOptionsDelegate* m_delegate; // not owned
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_sync;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_inputTable;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_outputTable;
    // Made on first use and kept for the window's life.
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_inputEnableColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_inputClockColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_inputDescriptionColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_outputEnableColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_outputDescriptionColumn;
    bool m_inputRefresh = false;
    bool m_outputRefresh = false;
};
