#pragma once
// The registry of learnable controls, kept by the root control. Panels add
// their controls with the delegate that answers each one's binding. Editor
// thread.

class ILearnDelegate;
namespace VCtrl {
class Ctrl;
}

class ILearningController
{
public:
    virtual ~ILearningController() = default;
    // Immediate asks the delegate for the binding now; otherwise it is asked
    // at the next update of the current bindings.
    virtual void AddLearnableControl(VCtrl::Ctrl* control, ILearnDelegate* delegate, bool immediate) = 0;
    // Asks the control's delegate again.
    virtual void RebindLearnableControl(VCtrl::Ctrl* control) = 0;
    virtual void RemoveLearnableControl(VCtrl::Ctrl* control, bool removeBindings) = 0;
    // Every control without a binding (with force: every control) asks its
    // delegate.
    virtual void UpdateCurrentBindings(bool force) = 0;
};
