#pragma once
// The standalone's MIDI preferences: the inputs, each with an Enable and a
// Clock box, the outputs of which one is chosen, and whether the shell
// follows MIDI clock. It keeps no settings: every click goes to its
// delegate (the shell) and the tables show the delegate's answers one tick
// later. Its layout is the skin the instrument names. Main thread.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlPanel.h"
#include "CtrlTableView.h"
#include "IMIDIOptionsDelegate.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

class MIDIOptionsWindow : public VCtrl::VWindow, public VCtrl::VWindowDelegate, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(MIDIOptionsWindow)

    // Makes no native window yet: InitialiseWindow with Attributes() does.
    explicit MIDIOptionsWindow(IMIDIOptionsDelegate* delegate);
    ~MIDIOptionsWindow() override;
    // "MIDI preferences", of the skin record's size.
    const VCtrl::VWindowAttributes& Attributes() const { return m_windowAttributes; }

    bool CreateControls() override;
    // The controls in a root of the caller's (the window's own, or one drawn
    // off-screen); true, also when the skin path is empty and it stays empty.
    bool BuildControls(VCtrl::Ctrl& root);
    // The close button hides the window; the shell keeps it.
    bool WindowClosed(VCtrl::VWindow* window) override;
    // Rebuilds a table one tick after a click in it.
    void ATC_Tick() override;

    void UpdateOutputDevices();
    void UpdateInputDevices();

    VCtrl::CtrlTableView* InputTable() const { return m_inputTable.get(); }
    VCtrl::CtrlTableView* OutputTable() const { return m_outputTable.get(); }
    VCtrl::CtrlButton* SyncButton() const { return m_sync.get(); }
    VCtrl::CtrlButton* RefreshButton() const { return m_refresh.get(); }
    VCtrl::CtrlButton* CloseButton() const { return m_close.get(); }

private:
    void OnRefresh();
    void OnClose();
    // A row built before the device list changed under it asks nothing of
    // an input that is gone.
    bool HasInput(int index) const;

    IMIDIOptionsDelegate* m_delegate; // not owned
    VCtrl::VWindowAttributes m_windowAttributes;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_panel;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_close;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_refresh;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_sync;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_inputTable;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_outputTable;
    // Made on first use and kept for the window's life.
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_inputEnableColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_inputClockColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_inputDescriptionColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_outputEnableColumn;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_outputDescriptionColumn;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_checkBoxStyle;
    bool m_inputRefresh = false;
    bool m_outputRefresh = false;
};
