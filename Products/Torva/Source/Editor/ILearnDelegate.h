#pragma once
// What a panel answers for one of its learnable controls: the binding that a
// learn or a host gesture on that control makes. Editor thread.

#include "VObject.h"

class Binding;
namespace VCtrl {
class Ctrl;
}

class ILearnDelegate
{
public:
    virtual ~ILearnDelegate() = default;
    // Releases what binding holds and puts the control's binding there.
    virtual void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) = 0;
};
