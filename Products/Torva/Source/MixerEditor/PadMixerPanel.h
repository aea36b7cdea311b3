#pragma once
// The pad mixer page. Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class PadMixerPanel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(PadMixerPanel)

    PadMixerPanel();
    ~PadMixerPanel() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
};
