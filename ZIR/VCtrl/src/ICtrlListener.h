#pragma once
// Hears a control's events. Owned by whoever implements it (usually the
// panel that owns the controls): a listener that goes away removes itself
// from the controls it listens to.

namespace VCtrl {

class CtrlEvent;

class ICtrlListener
{
public:
    virtual ~ICtrlListener() = default;
    virtual void HandleControlEvent(const CtrlEvent& event) = 0;
};

} // namespace VCtrl
