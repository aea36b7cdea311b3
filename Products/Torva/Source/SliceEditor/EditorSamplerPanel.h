#pragma once
// The sampler page the pad panel hosts in its splitter's first pane.
// Stand-in: an empty panel that counts the calls the pad panel makes (see
// STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "StubCalls.h"

class AllocationManager;
class IEditorDelegate;
class IMemoryManagerDelegate;
class Sampler;

class EditorSamplerPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(EditorSamplerPanel)

    EditorSamplerPanel();
    ~EditorSamplerPanel() override;

    void SetAllocationManager(AllocationManager* manager)
    {
        m_allocation = manager;
        m_calls.Count("SetAllocationManager");
    }
    void SetEditorDelegate(IEditorDelegate* delegate)
    {
        m_delegate = delegate;
        m_calls.Count("SetEditorDelegate");
    }
    void SetMemoryManagerDelegate(IMemoryManagerDelegate* memory)
    {
        m_memory = memory;
        m_calls.Count("SetMemoryManagerDelegate");
    }
    void SetSamplerDelegate(Sampler* sampler)
    {
        m_sampler = sampler;
        m_calls.Count("SetSamplerDelegate");
    }
    // The shared waveform display the page shows its take in; held untouched.
    void SetWaveDisplay(VCtrl::Ctrl* display)
    {
        m_waveDisplay = display;
        m_calls.Count("SetWaveDisplay");
    }
    void PostMessagingInitialized() { m_calls.Count("PostMessagingInitialized"); }
    void ATC_Tick_After_Messages() { m_calls.Count("ATC_Tick_After_Messages"); }

    AllocationManager* GetAllocationManager() const { return m_allocation; }
    IEditorDelegate* GetEditorDelegate() const { return m_delegate; }
    IMemoryManagerDelegate* GetMemoryManagerDelegate() const { return m_memory; }
    Sampler* GetSamplerDelegate() const { return m_sampler; }
    VCtrl::Ctrl* GetWaveDisplay() const { return m_waveDisplay; }
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    AllocationManager* m_allocation = nullptr;
    IEditorDelegate* m_delegate = nullptr;
    IMemoryManagerDelegate* m_memory = nullptr;
    Sampler* m_sampler = nullptr;
    VCtrl::Ctrl* m_waveDisplay = nullptr;
};
