#pragma once
// The editor's root control: it holds the instrument for every panel, keeps
// the registry of learnable controls with the binding each one's delegate
// answered, and knows whether it runs inside the maker's standalone shell and
// which host parameter's control the user is dragging. Editor thread unless
// said otherwise.

#include "Ctrl.h"
#include "CtrlRoot.h"
#include "EditorDelegateUser.h"
#include "ILearningController.h"
#include "VObject.h"

#include <atomic>
#include <vector>

class Binding;
class ILearnDelegate;
class Torva;

class RootControl : public VCtrl::CtrlRoot, public EditorDelegateUser, public ILearningController
{
public:
    RootControl(IScalingFactorDelegate* delegate, const VCtrl::TRect<int>& rect, bool inStandalone);
    ~RootControl() override;

    // The instrument; with it the standalone flag is read again from its
    // host's answers.
    void SetTorva(Torva* torva);
    Torva* GetTorva() const { return m_torva; }

    // True when the host's product text is "Standalone" and its vendor text
    // "Vendrasil".
    bool IsInStandalone() const { return m_inStandalone; }
    // -1 when no host-parameter control is being dragged. Any thread (the
    // host's automation echo reads it).
    int GetDraggedHostParameter() const noexcept { return m_draggedParameter.load(std::memory_order_relaxed); }
    void SetDraggedHostParameter(int index) noexcept { m_draggedParameter.store(index, std::memory_order_relaxed); }

    void AddLearnableControl(VCtrl::Ctrl* control, ILearnDelegate* delegate, bool immediate) override;
    void RebindLearnableControl(VCtrl::Ctrl* control) override;
    void RemoveLearnableControl(VCtrl::Ctrl* control, bool removeBindings) override;
    void UpdateCurrentBindings(bool force) override;
    // After the first open's set-up: every control registered so far asks
    // for its binding.
    void PostInitializeUpdateBindings() { UpdateCurrentBindings(true); }
    bool IsLearnable(const VCtrl::Ctrl* control) const;
    // The binding the control's delegate answered last; null before.
    Binding* GetBindingOf(const VCtrl::Ctrl* control) const;
    int GetLearnableCount() const { return static_cast<int>(m_learnables.size()); }

    // The registered controls go with the children.
    bool RemoveAllChildren() override;

    // True when the host's answers name the maker's standalone shell.
    static bool IsStandaloneHost(const char* product, const char* vendor);

private:
    struct Learnable
    {
        VCtrl::Ctrl* control;
        ILearnDelegate* delegate;
        VFoundation::VObjectRef<Binding> binding;
    };
    void AskBinding(Learnable& entry);

    Torva* m_torva = nullptr;
    bool m_inStandalone;
    std::atomic<int> m_draggedParameter{-1};
    std::vector<Learnable> m_learnables;
};
