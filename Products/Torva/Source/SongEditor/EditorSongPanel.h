#pragma once
// The song page. Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class IMemoryManagerDelegate;
class SongSequencer;

class EditorSongPanel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(EditorSongPanel)

    EditorSongPanel();
    ~EditorSongPanel() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }
    void SetSongEditorDelegate(SongSequencer* song)
    {
        m_song = song;
        m_calls.Count("SetSongEditorDelegate");
    }
    void PostMessagingInitialized() { m_calls.Count("PostMessagingInitialized"); }
    void ATC_Tick_After_Messages() { m_calls.Count("ATC_Tick_After_Messages"); }
    SongSequencer* GetSongEditorDelegate() const { return m_song; }

    // Set directly by the editor.
    IMemoryManagerDelegate* m_memoryManagerDelegate = nullptr;

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    SongSequencer* m_song = nullptr;
};
