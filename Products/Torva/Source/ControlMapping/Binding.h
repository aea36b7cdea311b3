#pragma once
// One host-automation or MIDI-learn binding. Stand-in: its type only.

#include "VObject.h"

class Binding : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Binding)

    enum BindingType : int32_t
    {
        kContinuous = 0,
    };

    Binding();
    ~Binding() override;

    int32_t GetBindingType() const { return m_bindingType; }
    void SetBindingType(int32_t type) { m_bindingType = type; }

private:
    int32_t m_bindingType = kContinuous;
};
