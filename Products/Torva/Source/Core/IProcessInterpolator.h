#pragma once
// Advances the interpolating host-parameter bindings once per sub-block.

class IProcessInterpolator
{
public:
    virtual ~IProcessInterpolator() = default;
    // Audio thread.
    virtual void UpdateInterpolatedParameters() noexcept = 0;
};
