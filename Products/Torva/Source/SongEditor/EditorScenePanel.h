#pragma once
// The scene page. Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class IEditorDelegate;
class SceneManager;

class EditorScenePanel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(EditorScenePanel)

    EditorScenePanel();
    ~EditorScenePanel() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }
    void SetEditorDelegate(IEditorDelegate* delegate)
    {
        m_editorDelegate = delegate;
        m_calls.Count("SetEditorDelegate");
    }
    void SetSceneEditorDelegate(SceneManager* scenes)
    {
        m_scenes = scenes;
        m_calls.Count("SetSceneEditorDelegate");
    }
    void PostMessagingInitialized() { m_calls.Count("PostMessagingInitialized"); }
    IEditorDelegate* GetEditorDelegate() const { return m_editorDelegate; }
    SceneManager* GetSceneEditorDelegate() const { return m_scenes; }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    IEditorDelegate* m_editorDelegate = nullptr;
    SceneManager* m_scenes = nullptr;
};
