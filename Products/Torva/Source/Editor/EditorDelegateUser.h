#pragma once
// The mixin through which a panel or a job holds the main object's editor
// delegate. Panels override SetDelegate to finish their set-up once the
// delegate is known. Editor thread.

class IEditorDelegate;

class EditorDelegateUser
{
public:
    virtual ~EditorDelegateUser() = default;

    // Not owned; null until set.
    virtual void SetDelegate(IEditorDelegate* delegate) { m_delegate = delegate; }
    IEditorDelegate* GetDelegate() const { return m_delegate; }

protected:
    IEditorDelegate* m_delegate = nullptr;
};
