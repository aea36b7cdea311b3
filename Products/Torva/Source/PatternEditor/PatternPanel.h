#pragma once
// The pattern page: one tab of the editor. It reads its skin, finds the
// toolbar and the step editor in it, introduces them and hands them the
// instrument. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "Message.h"
#include "MessagePort.h"

class PatternEditor;
class PatternEditorToolBar;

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
    PatternEditorToolBar* GetToolBar() const { return m_toolBar; }

private:
    PatternEditor* m_editor = nullptr; // owned by the tree
    PatternEditorToolBar* m_toolBar = nullptr; // owned by the tree
    bool m_loaded = false;
};
