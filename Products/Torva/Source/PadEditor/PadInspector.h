#pragma once
// The pad and layer inspector ("PadInspector" in the root skin). Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class PadInspector : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(PadInspector)

    PadInspector();
    ~PadInspector() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }
    // Its layer page's waveform display; none in this form.
    VCtrl::Ctrl* GetLayerWaveDisplay()
    {
        m_calls.Count("GetLayerWaveDisplay");
        return nullptr;
    }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
};
