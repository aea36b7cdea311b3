#pragma once
// The pattern page: one tab of the editor. It reads its skin, finds the step
// editor (and the toolbar, once there is one) in it and hands them the
// instrument. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "Message.h"
#include "MessagePort.h"

class PatternEditor;

class PatternPanel : public VCtrl::CtrlPanel, public EditorDelegateUser, public VMessaging::IMessageHandler
{
public:
    V_DECLARE_CLASS(PatternPanel)

    PatternPanel();
    ~PatternPanel() override;

    void LoadSkin();
    void SetDelegate(IEditorDelegate* delegate) override;
    // The page registers no handler: its editor hears the port itself.
    void HandleMessage(VMessaging::Message*) override {}

    PatternEditor* GetEditor() const { return m_editor; }

private:
    PatternEditor* m_editor = nullptr; // owned by the tree
    bool m_loaded = false;
};
