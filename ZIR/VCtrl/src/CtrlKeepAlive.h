#pragma once
// Holds a control alive across a call that may drop its last other
// reference; one still being built (count 0) is left alone, since a count
// taken and given back would free it.

#include "Ctrl.h"

namespace VCtrl {

class KeepAlive
{
public:
    explicit KeepAlive(const Ctrl* control) : m_control(control && control->RetainCount() > 0 ? control : nullptr)
    {
        if (m_control) m_control->Retain();
    }
    ~KeepAlive()
    {
        if (m_control) m_control->Release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    const Ctrl* m_control;
};

} // namespace VCtrl
